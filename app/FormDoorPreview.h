// The door preview window: the design the main window has selected or
// applied, built into a cabinet niche of the size the user types and shown in
// a 3D view. Building is slow, so every update runs on a build thread of its
// own, on copies of the design, into a designer and model of its own; when a
// thread ends, its model is copied into the view and painted in the colours
// of its materials from the materials base.
//
// Builds are never stopped and several may run at once. Each carries the
// number of the update that started it: only the build of the latest update
// is shown, so a slow, older build that ends last never overwrites the newer
// picture. Each build keeps its own progress and setup errors; the window
// takes the findings of the build it shows.
#pragma once

#include "app/AppProviders.h"
#include "core/MaterialBase.h"
#include "core/ui/Forms.h"
#include "doors/DoorsCustomDoor.h"
#include "geometry/Geometry3D.h"
#include "platform/Threads.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;
class T3DObjectList;
class TDesigner3D;
class TDoorParamsCustom;
class TDoorParamsCutting;
class TDoorsLibrary;
class TDrParamsCustom;
class TControl3D;
class TMaterialList;
class TRailsParamsCustom;
class TXBSNode;

// The values of the "PreviewParams" node of the main window's state file.
struct TPreviewParamsState
{
    // The niche in millimetres.
    double Width = 2000;
    double Height = 2500;
    double Depth = 1000;
    // 1 to 5: the view buttons; another value is kept but changes nothing.
    int ViewStyle = 1;
    bool Nishe = true;
    bool Grid = true;

    // The values Root holds, the defaults for the missing ones and for sizes
    // that are no numbers or beyond any workshop. Raises the document's
    // errors for a value of the wrong kind.
    void LoadFromRoot(const TXBSNode *Root);
    // Empties Root, then writes the sizes always, "ViewStyle" when not 0 and
    // the two checks only when off.
    void SaveToRoot(TXBSNode *Root) const;
};

// What a build thread is handed.
struct TPreviewThreadParams
{
    // At most one set is given; the thread makes copies of its own.
    const TRailsParamsCustom *ParamsRails = nullptr;
    const TDoorParamsCustom *ParamsDoor = nullptr;
    const TDoorParamsCutting *ParamsCutting = nullptr;
    // The niche: width, height, depth in millimetres.
    TVector3d Gabs{0, 0, 0};
    // Called on the build thread: the maker's progress, and the end of a
    // stage with the thread as sender.
    TFormProgressEvent OnProgress;
    TNotifyEvent OnNextProgress;
    // The number of the update that asked for the build.
    int Generation = 0;
    // Runs on the build thread just before it builds (tests hold a build
    // back with it).
    std::function<void()> BeforeBuild;

    void Clear() { *this = TPreviewThreadParams(); }
};

// One build of a preview. Made suspended; Start runs it. Its end handler
// (OnTerminate) runs on the main thread while the thread waits, so the
// handler may read the thread's model.
class TPreviewThread : public TThread
{
public:
    explicit TPreviewThread(const TPreviewThreadParams &Data);
    // Stops the build at its next progress report and waits for it.
    ~TPreviewThread() override;

    const TPreviewThreadParams &Data() const noexcept { return FData; }
    // The thread's own designer and model; nothing of them is shared.
    TDesigner3D *DS() const noexcept { return FDS.get(); }
    // The findings of this build.
    TDoorSetupErrorList &SetupErrorList() noexcept { return FSetupErrorList; }
    // Remove the niche's panels after the build.
    bool DeleteGabPanels = true;

protected:
    void Execute() override;

private:
    void NextProgress(TObject *Sender);

    TPreviewThreadParams FData;
    std::unique_ptr<TDrParamsCustom> FParamsRails, FParamsDoor, FParamsCutting;
    std::unique_ptr<TDesigner3D> FDS;
    TDoorSetupErrorList FSetupErrorList;
};

// What the preview's bodies look like: the sheets of the materials base by
// their material texts, and the folder their texture pictures lie in.
struct TPreviewMaterials
{
    TMaterialBase Base;
    QString TexturesFolder;
};
// The program's materials base and textures folder, read quietly: a missing
// base file gives the seed (it is written when a chooser first opens the
// base), a damaged one an empty base (the choosers tell the user).
TPreviewMaterials ProgramPreviewMaterials();
// The colour (a window colour, blue in the high byte) the preview gives a
// panel of the material text Name and Thickness: its sheet's colour in the
// base, else the colour of what its name says it is.
uint32_t PreviewPanelColor(const TPreviewMaterials &Looks, const QString &Name, double Thickness);

// The built objects of a preview into the view's model: the view's model is
// cleared, its identities advanced by 99, Built's children copied in by
// serialising, built, painted from Looks and fitted into every viewport.
void TakePreviewModel(const T3DObjectList *Built, TDesigner3D &View, const TPreviewMaterials &Looks = {});
// Every material the meshes under Root and their triangle lists use takes the
// look of the base's sheet of that material text (of the panel's thickness
// when the base holds several; a text of the name and the thickness, as
// "ДСП бук 16", finds that sheet too): its colour, or its texture when the
// picture is there, its transparency and reflection. A material the base does
// not hold looks like what its first body is: a panel like a board, or glass
// or a mirror as its name says, a profile like aluminium, a fitting like
// steel. A mesh without a material takes "MatPanel", "MatExtrusion" or
// "MatFastener" of Materials.
void PaintPreviewModel(T3DObjectList *Root, TMaterialList &Materials, const TPreviewMaterials &Looks);

// Triggers the action of Owner's window whose shortcut is Key, as if Key had
// been pressed there: an enabled window-wide action on a visible widget of
// that window (or in a menu it shows); the shortcuts of one page of the window
// need the focus in that page. Only a key with Ctrl or Alt counts, a plain key
// belongs to the window it is pressed in; no action, or more than one (an
// ambiguous key), does nothing. True when an action ran.
bool TriggerOwnerShortcut(QWidget *Owner, const QKeySequence &Key);

class TFormPreviewDoor : public TForm, public IFormPreviewDoor
{
    Q_OBJECT
public:
    // The bar's share of one build is split into this many stages.
    static constexpr int ProgressCount = 2;

    // Node: the "PreviewParams" node (may be null: the defaults). Parent:
    // the main window, which the preview stays above and is minimised with.
    explicit TFormPreviewDoor(TXBSNode *Node, QWidget *Parent = nullptr);
    // Waits for the builds still running; none of them is shown.
    ~TFormPreviewDoor() override;

    // --- IFormPreviewDoor ---------------------------------------------------
    QWidget *Window() override { return this; }
    // Rails designs go as the system, cutting designs as the cutting door,
    // the others as the door leaf.
    void UpdateDoor(const TDrParamsCustom *Params, TDoorsLibrary *Library) override;
    void SaveToRoot(TXBSNode *Root) override;

    // Starts a build of the one set given (the others null); the library is
    // not used.
    void UpdateDoor(const TDoorParamsCustom *ParamsDoor, const TRailsParamsCustom *ParamsRails,
                    const TDoorParamsCutting *ParamsCutting, TDoorsLibrary *ADoorLibrary);
    void LoadFromRoot(const TXBSNode *Node);

    // "Обновить": takes the three sizes; a size that is no number, not above
    // 100 mm or beyond the model's largest size is refused with a box of its
    // own naming the field, and becomes 0. Asks for an update (OnUpdateView)
    // only when all three are valid.
    void ButtonApplyClick();
    // A view button: the view's draw mode, without a rebuild.
    void ViewButtonClick(int Tag);

    double Width() const noexcept { return FWidth; }
    double Height() const noexcept { return FHeight; }
    double Depth() const noexcept { return FDepth; }
    int ViewIndex() const noexcept { return FViewIndex; }
    TControl3D *Control() const noexcept { return FControl; }
    // The findings of the build shown last.
    const TDoorSetupErrorList &SetupErrorList() const noexcept { return FSetupErrorList; }
    // Builds started and not yet freed.
    int RunningBuilds() const noexcept { return int(FThreads.size()); }
    // The number of the latest update, and of the update whose build is shown.
    int Generation() const noexcept { return FGeneration; }
    int ShownGeneration() const noexcept { return FShownGeneration; }
    // Handed to every build thread (see TPreviewThreadParams).
    std::function<void()> BeforeBuild;
    // The looks of the materials, asked for whenever a build is shown.
    std::function<TPreviewMaterials()> MaterialsSource = ProgramPreviewMaterials;

    // The bar position for a build at Progress percent with Index of Count
    // stages finished: half the percentage plus 50 per finished stage for two.
    static int ProgressPosition(double Progress, int Count, int Index);
    // What the build of update Generation reported, on the main thread. Builds
    // of older updates, and a build already shown, change nothing.
    void PreviewProgress(int Generation, double Progress);
    void PreviewNextProgress(int Generation);

    // Controls, named as the window's parts are known.
    QToolButton *BtnView1 = nullptr;
    QToolButton *BtnView2 = nullptr;
    QToolButton *BtnView3 = nullptr;
    QToolButton *BtnView4 = nullptr;
    QToolButton *BtnView5 = nullptr;
    QToolButton *ItemSetup = nullptr;   // "Параметры предпросмотра >>>", hidden
    QCheckBox *ItemNisheVisible = nullptr;
    QCheckBox *ItemGridVisible = nullptr;
    QLineEdit *EditWidth = nullptr;
    QLineEdit *EditHeight = nullptr;
    QLineEdit *EditDepth = nullptr;
    QPushButton *ButtonApply = nullptr;
    QProgressBar *ProgressBar = nullptr;
    // Why the design shown was not built, when it was refused.
    QLabel *LabelRefused = nullptr;
    QMenu *PopupMenu = nullptr;   // the view's context menu

protected:
    void closeEvent(QCloseEvent *Event) override;
    // A shortcut of the owner (the main window) pressed here runs there: the
    // preview keeps Esc, Enter and Alt+F4 for itself and what its controls
    // take.
    void keyPressEvent(QKeyEvent *Event) override;
    // A resized view fits the door again while the user has not turned or
    // zoomed it since the last fit.
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // Escape closes the window like its close button.
    void reject() override;

private Q_SLOTS:
    // Runs what the build threads reported since the last call.
    void DrainBuildMail();

private:
    void CreateControls();
    void CreatePopupMenu();
    QToolButton *AddViewButton(QWidget *Bar, int Tag, const char *Name);
    // On a build thread: queued for the main thread.
    void ThreadProgress(int Generation, double Progress);
    void ThreadNextProgress(TObject *Sender);
    // The end handler, on the main thread, while the thread waits.
    void ThreadTerminate(TObject *Sender);
    void FreeThread(TPreviewThread *Thread);

    double FWidth = 0, FHeight = 0, FDepth = 0;
    int FViewIndex = 1;
    TControl3D *FControl = nullptr;
    QButtonGroup *FViewGroup = nullptr;
    std::unique_ptr<TDrParamsCustom> FParamsRails, FParamsDoor, FParamsCutting;
    int FProgressCount = ProgressCount;
    int FProgressIndex = 0;
    TDoorSetupErrorList FSetupErrorList;

    // The camera as the last fit left it (angles and zoom); no fit yet: none.
    struct TFittedCamera
    {
        double AngleX, AngleY, Scale;
    };
    std::optional<TFittedCamera> FFitted;
    void RememberFit();
    void FitView();

    int FGeneration = 0;
    int FShownGeneration = 0;
    bool FDestroying = false;
    std::vector<std::unique_ptr<TPreviewThread>> FThreads;

    // Reports of the build threads waiting for the main thread.
    struct TBuildMail
    {
        int Generation;
        bool Stage;   // a stage ended; else Progress
        double Progress;
    };
    // On a build thread: queues Mail and, unless a drain is already on its
    // way, asks the main thread for one.
    void PostBuildMail(const TBuildMail &Mail);
    std::mutex FMailLock;
    std::vector<TBuildMail> FMail;
    bool FMailPosted = false;
};
