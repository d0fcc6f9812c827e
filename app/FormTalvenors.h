// The program's main window: one door library, its designs by kind, and the
// workflow that edits a design through three copies of it (the library item;
// the working copy made whenever a design is selected and overwritten by
// Apply; the door parameter frame's own copy, written from the controls by
// Apply). Save stores the working copy into the library item, Cancel rebuilds
// the working copy from the item. The window also keeps its own state file
// ("Talvenor.xml" in the settings folder) with the recent libraries.
#pragma once

#include "app/TalvenorState.h"
#include "doors/DoorsClasses.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class IFormPreviewDoor;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class TDoorsLibrary;
class TFrmDoorParams;
class TVtParams;
class TVtParamsPath;
class TXBSDoc;
class TXBSNode;

class TFrmTalvenors : public QMainWindow
{
    Q_OBJECT
public:
    // The number of libraries the recent list keeps.
    static constexpr int MaxRecentFiles = TTalvenorState::MaxRecentFiles;
    // The kinds in the order of their tabs.
    static constexpr int KindCount = 5;

    // Arguments: the command line after the program's name; the first one
    // that is not the "/nologo" switch names a library to open.
    explicit TFrmTalvenors(const QStringList &Arguments = QStringList(), QWidget *Parent = nullptr);
    ~TFrmTalvenors() override;

    // Replaces the library by the file's content; an empty name gives a new
    // empty library. A file that cannot be read is reported in an error box.
    bool LoadLibrary(const QString &FileName);
    // Starts editing the current design (NewDoor: it was made by Add or Make
    // copy in this step, so Cancel removes it).
    void BeginEditDoor(bool NewDoor);
    // The design list's selection changed: a new working copy, shown read-only.
    void ComboDoorsListChange();
    // The kind tab changed.
    void TabControlDoorTypeChange();
    // Texts set by the window (all of them: none is left to the translator,
    // so design names in the list are never taken for texts to translate).
    void GTTranslate();
    // Names longer than this many characters are shown shortened in the
    // middle, in the design list and in the title.
    static constexpr int MaxShownNameLength = 60;

    TDoorsLibrary *DoorLibrary() const noexcept { return FDoorLibrary.get(); }
    const QString &DoorLibFileName() const noexcept { return FDoorLibFileName; }
    // The working copy (owned) and the library item it was made from; null
    // when the kind shown has no design.
    TDrParamsCustom *ActiveParams() const noexcept { return FActiveParams.get(); }
    TDrParamsCustom *ActiveParamsAddr() const noexcept { return FActiveParamsAddr; }
    // The class of the kind shown; null for a kind this program has no
    // designs of yet.
    TDrParamsClass ActiveDoorClass() const noexcept { return FActiveDoorClass; }
    bool Editing() const;
    const QStringList &RecentFiles() const noexcept { return FListOpenDoorLibs; }
    TFrmDoorParams *FrameDoorsParams() const noexcept { return FFrameDoorsParams; }
    IFormPreviewDoor *FormPreviewDoor() const noexcept { return FFormPreviewDoor.get(); }
    // The skin in use ("Default" for the style the program started with).
    const QString &CurrentSkinName() const noexcept { return FCurrentSkinName; }
    // The state file: the settings folder and "Talvenor.xml".
    static QString StateFileName();
    // The copy of the library kept while it has unsaved changes, so that a
    // crash or a kill loses nothing: in the autosave folder of the settings.
    // It holds the library as saved, the design being edited as its page
    // holds it (applied or not), and the name of the library's file
    // ("AutoSaveOf").
    static QString AutoSaveFileName();
    static constexpr int EditAutoSaveSeconds = 5;
    // Writes the copy when there is something unsaved (the library changed,
    // or a design changed while editing), removes it when there is nothing;
    // runs every few minutes (the settings' autosave time), after Apply and,
    // while a design is edited, every EditAutoSaveSeconds.
    // Nothing happens until a copy left behind by an earlier run has been
    // dealt with.
    void UpdateAutoSave();
    // A copy left behind by an earlier run: the user is asked whether to
    // restore it. Yes opens it as the unsaved library of its original file,
    // No deletes it. The program's start calls it once the window is up; a
    // window that never offers the copy neither writes nor removes one.
    void OfferAutoSave();
    // The same, as the program's start asks it: after the window's own
    // first-activation messages (a damaged settings file, the materials
    // base's left-out entries) are answered, never over one of them; at
    // once when they already were.
    void OfferAutoSaveAfterStart();

    // Actions, menus and controls, named as the window's parts are known.
    QAction *aNewLib = nullptr;
    QAction *aOpenLib = nullptr;
    QAction *aSaveLib = nullptr;
    QAction *aSaveAsLib = nullptr;
    QAction *aExit = nullptr;
    QAction *aAddNew = nullptr;
    QAction *aMakeCopy = nullptr;
    QAction *aEdit = nullptr;
    QAction *aDelete = nullptr;
    QAction *aChangeFastDir = nullptr;
    QAction *aChangeDoorDir = nullptr;
    QAction *aChangeMtBasePath = nullptr;
    QAction *aFurnDB = nullptr;
    QAction *aPreview = nullptr;
    QAction *aAbout = nullptr;
    QAction *aEditApply = nullptr;
    QAction *aEditSave = nullptr;
    QAction *aEditCancel = nullptr;
    // The save key (Ctrl+S) while a design is edited: the design is stored as
    // by aEditSave, then the library is saved. Out of editing the same key
    // belongs to aSaveLib.
    QAction *aSaveEdited = nullptr;

    QMenu *mFile = nullptr;
    QMenu *mEdit = nullptr;
    QMenu *mSettings = nullptr;
    QMenu *mHelp = nullptr;
    QMenu *mRecentFiles = nullptr;   // the recent libraries (File menu and toolbar)
    QMenu *mSkins = nullptr;         // "Стиль интерфейса"
    QActionGroup *SkinGroup = nullptr;   // its items: one of them is checked
    QToolBar *ToolBarMain = nullptr;
    QToolBar *ToolBarEdit = nullptr;
    QToolButton *ButtonOpen = nullptr;
    QTabBar *TabControlDoorType = nullptr;
    QLabel *LabelDoorName = nullptr;
    QComboBox *ComboDoorsList = nullptr;
    QLineEdit *EditDoorName = nullptr;
    QLabel *LabelDoorIsDoor = nullptr;
    QWidget *Panel22 = nullptr;
    QLabel *LabelNoPage = nullptr;   // a kind whose page is not built yet

protected:
    void closeEvent(QCloseEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    // Keys no shortcut took go to the door frame.
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateControls();
    void CreateSettings();
    void PlaceWindow();

    // The handlers; each runs guarded, its errors shown in an error box.
    void aNewLibExecute();
    void aOpenLibExecute();
    bool aSaveLibExecute();
    bool aSaveAsLibExecute();
    void aAddNewExecute();
    void aMakeCopyExecute();
    void aEditExecute();
    void aDeleteExecute();
    void aChangeFastDirExecute();
    void aChangeDoorDirExecute();
    void aChangeMtBasePathExecute();
    // The user picks Entry's folder.
    void ChangeFolder(TVtParamsPath &Entry);
    void aFurnDBExecute();
    void aPreviewExecute(bool Checked);
    void aEditApplyExecute();
    void aEditSaveExecute();
    void aEditCancelExecute();
    void aSaveEditedExecute();
    void FormActivate();

    // True when the window may close (or the library be replaced): not
    // editing, and a changed library saved or its changes given up.
    bool FormCloseQuery();
    void FormClose();
    bool ApplyDoor();
    void EndEditDoor();
    void UpdateLibActions(bool AEditing);
    void UpdateItemActions();
    void FillDoorsList(bool MarkChanged);
    void UpdatePreview();
    void UpdateCaption();
    bool SaveLibrary();
    // Makes Library the open library, named FileName, with the changed mark
    // Changed.
    void InstallLibrary(std::unique_ptr<TDoorsLibrary> Library, const QString &FileName, bool Changed);
    // The autosave copy's content: the library with the working copy of the
    // design being edited in place of its item.
    QByteArray AutoSaveContent();
    // The design under edit as the copy for recovery keeps it: the page's
    // when it holds changes, else the one last applied; null when there is
    // nothing of the edit to keep.
    TDrParamsCustom *EditedDesign() const;
    void RemoveAutoSave();
    bool SaveLibraryToFile(const QString &FileName);
    // The folder of a library the user took or wrote: the file dialogs start
    // there next time.
    void RememberLibraryFolder(const QString &FileName);
    void AddRecentFile(const QString &FileName);
    void LoadStateFile(const QString &FileName);
    void SaveStateFile(const QString &FileName);
    void LoadState(const TTalvenorState &State);
    void SaveState(TXBSNode *Root);
    void mRecentFilesPopup();
    void RecentFileClick(const QString &FileName);
    void SpTBXSubmenuItem7Popup();
    void SkinItemClick(const QString &Name);
    void PreviewFormClose();
    // Closes and frees the preview window, if one is open.
    void ClosePreview();
    // For a few seconds after the windows were placed: their outer frames
    // are kept inside the screen's work area. The window manager tells the
    // size of a frame only some time after the window is shown, and a window
    // placed before that would keep its title bar above the screen.
    // The kind shown has a page in the door frame.
    bool KindHasPage() const;

    std::unique_ptr<TXBSDoc> FXBSDoc;
    QString FApplTitle;
    TFrmDoorParams *FFrameDoorsParams = nullptr;
    QString FDoorLibFileName;
    std::unique_ptr<TDoorsLibrary> FDoorLibrary;
    bool FNeedShowPreview = true;
    std::unique_ptr<IFormPreviewDoor> FFormPreviewDoor;
    std::unique_ptr<TDrParamsCustom> FActiveParams;
    TDrParamsCustom *FActiveParamsAddr = nullptr;
    bool FFirstActivate = true;
    // The first activation's messages were all answered; the copy of an
    // earlier run waits for that.
    bool FActivated = false;
    bool FOfferAfterActivate = false;
    bool FVtParamsCreateBySelf = false;
    std::unique_ptr<TVtParams> FOwnParams;
    QStringList FListOpenDoorLibs;
    bool FNewDoor = false;
    // Whether the library was changed before the Add or Copy that made the
    // design being edited: a Cancel of that design gives it back.
    bool FChangedBeforeNew = false;
    TDrParamsClass FActiveDoorClass = nullptr;
    std::array<TDrParamsClass, KindCount> FKindClasses{};
    QString FCurrentSkinName;
    QString FStartStyleName;
    // A failure to open the library of the command line, shown with the window.
    bool FCreating = false;
    QString FPendingError;
    // The designs of the list, in its order.
    std::vector<TDrParamsCustom *> FListItems;
    // Autosave: armed once no copy of an earlier run waits; the bytes last
    // written (the copy is rewritten only when they change); a design
    // applied in the editing step under way.
    QTimer *FAutoSaveTimer = nullptr;
    QTimer *FEditAutoSaveTimer = nullptr;
    bool FAutoSaveArmed = false;
    QByteArray FAutoSaveBytes;
    bool FAppliedInEdit = false;
};
