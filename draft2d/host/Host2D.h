// The small host of the drafting windows: a QMainWindow with the document
// area, a message line (errors in red), the active window's parameter panel,
// "Файл" (new sheet, open a sheet or a fragment, save, save as, insert a
// fragment or a sheet, close; changed sheets autosaved on a timer into a
// folder of this host's own, the copies of a crashed host offered back),
// "Правка" (undo and redo of the active sheet, the clipboard, delete),
// "Команды" (the registered commands under their Russian names, in groups,
// and the title-block and specification editors) and "Окно" (fit, cascade,
// tile, the open sheets). It gives the windows no more than IMainForm asks:
// the panels, the action data storage in the settings folder, the message
// line.
#pragma once

#include "editing/ChildForm.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

#include <functional>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QTimer;
class TActionDataStorage;
class TChild2D;
class TDynTBXParameters;
class TDynTBXPos;
class THostParams;

class THostAutoSaves;

class THost2D : public QMainWindow, public IMainForm
{
public:
    explicit THost2D(QWidget *Parent = nullptr);
    ~THost2D() override;

    // A sheet (.ldw) opened by a new window (LoadFromFile), a fragment (.frw)
    // into the current layer of a new window; then the whole drawing is
    // shown. False when the file cannot be read (the window goes again).
    // A file open already is not read again: its window comes to the front.
    bool OpenFile(const QString &FileName);
    // The window of that file (the same file by another path too), or null.
    TChild2D *WindowOfFile(const QString &FileName) const;
    // A new window with an empty sheet. DrawWhenSeen: for a sheet put into
    // it at once, drawn when first painted (see TChild2D::DrawWhenSeen).
    TChild2D *NewWindow(bool DrawWhenSeen = false);
    // "Новый": a new window with an empty sheet, fitted once it has its size.
    TChild2D *NewSheet();
    // The Russian name of a command class in the "Команды" menu (empty for
    // one not listed there).
    static QString CommandCaption(const QString &ClassName);
    TChild2D *ActiveChild() const;
    // MakeAutosave of every window whose sheet changed; a failure goes to
    // the message line and stops nothing.
    void AutoSaveAll();
    // The autosave timer set to the settings' AutoSaveTime (minutes; 0 off).
    void RestartAutoSave();
    QTimer *AutoSaveTimer() const noexcept { return FAutoSave; }
    // The copies of hosts that ended without closing their windows (and the
    // copies named the old way) offered back at start, each by its sheet's
    // name and time (HostRecovery): "Да" opens each one ticked as a changed
    // sheet without a file and deletes the rest, "Нет" deletes them all, a
    // box closed leaves them for the next start. Copies of running hosts are
    // never offered.
    // Answers the number of sheets opened.
    int RecoverAutoSaves();
    // A command of the program put into "Файл" above "Закрыть"; a failure
    // inside Work ends it with a message (RunCommandGuarded).
    QAction *AddFileAction(const QString &Caption, const std::function<void()> &Work);
    // The last guard around an event: Deliver's error, escaped from every
    // handler, goes to the host's UnexpectedError (a message box without a
    // host) instead of ending the program.
    static bool DeliverGuarded(const std::function<bool()> &Deliver);
    // The changed sheets written to their recovery copies, the running
    // command ended, then the error told.
    void UnexpectedError(const QString &Text);

    // IMainForm
    std::vector<TCustomChild *> EnumChildren() override;
    IDynParameters *GetChildParams() override;
    TActionDataStorage *GetActionDataStorage() override;
    void UpdateActions() override;
    void ChildDestroying(TCustomChild *Child) override;
    void ChildActivated(TCustomChild *Child) override;
    void ChildCaptionChanged(TCustomChild *Child) override;
    void OpenDocument(const QString &FileName, int Flags) override;
    // Starts AProgram (a bare name: beside this program) on AFileName; a
    // program that cannot be started is told in the message line.
    void RunCompanion(const QString &AProgram, const QString &AFileName, int Flags) override;
    QString GetStatusText() override;
    // This host's own autosave folder (see HostAutoSaves), made at first use.
    QString AutoSaveFolder() override;
    void ShowStatus(const QString &Text, TInfoMessageKind Kind) override;
    void PopupParams(const QPoint &P) override;
    void SetParamsDigits(int Digits) override;
    // While a drawing run makes its sheets the document area is not painted:
    // each new window, its title and its activation repainted the area at
    // every progress report, under a disabled main window and a modal
    // progress window. The area is painted once when the run ends, and
    // whenever the run asks or tells something in a window of its own, so
    // that the sheets made so far stand behind the question.
    void BeforeGeneration() override;
    void AfterGeneration() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    // The file menu and its separator before "Закрыть": actions of the
    // program go above it.
    QMenu *FFileMenu = nullptr;
    QAction *FProgramSeparator = nullptr;
    // A window's parameter panel: what the window holds (Lazy) and, once
    // it is first needed, the bar with its position fields and items.
    struct TPanel
    {
        TPanel();
        ~TPanel();
        TChild2D *Child = nullptr;
        QToolBar *Bar = nullptr;
        std::unique_ptr<TDynTBXPos> Pos;
        std::unique_ptr<TDynTBXParameters> Params;
        std::unique_ptr<THostParams> Lazy;
    };
    // The bar and its items made for the panel's window.
    TDynTBXParameters *BuildPanel(TPanel &Panel);
    void OpenWithDialog(int DialogType);
    void SaveActive(bool AskName);
    void SubWindowActivated(QMdiSubWindow *Window);
    void ShowPanelOf(TCustomChild *Child);
    void CloseWindow(TChild2D *Window);
    // A window made and numbered but not shown yet (see NewWindow).
    TChild2D *NewHiddenWindow();
    QMdiSubWindow *SubWindowOf(const TChild2D *Window) const;
    // "Следующее окно" (Step 1) and "Предыдущее окно" (-1): the windows in
    // the order they were opened, round.
    void StepWindow(int Step);
    // Cascade at a size that stays usable (the area's own cascade sizes
    // windows by their hints: mere title bars).
    void CascadeWindows();
    // "Выделить все" of "Правка": the active sheet all selected, as the
    // panel's button.
    void SelectAll();
    // A new window's size and place inside the visible area.
    void PlaceNewWindow(QMdiSubWindow *Sub);
    void DropLayoutRequests(QMdiSubWindow *Sub);
    // The running command of the window ended as by Esc, nothing selected.
    void EndCommand(TChild2D *Window);
    // The window's sheet changed outside a command: marked, counted again, drawn.
    void SheetChanged(TChild2D *Window);
    // Counted again and drawn, its marks left as they are.
    void SheetRedrawn(TChild2D *Window);
    // Undo (Back) or redo of the newest step of the active sheet.
    void UndoStep(bool Back);
    void UpdateEditActions();
    // The window's title in the area marked with "*" while its sheet is
    // edited since it was opened, saved or made; MarkSoon: for the active
    // window once the event under way is done.
    void ShowChangedMark(TChild2D *Window);
    void MarkSoon();
    bool FMarkQueued = false;
    void EditTitleBlock();
    void EditSpecification();
    void FillCommandsMenu();
    void MakeWindowMenu();
    // The open sheets at the end of "Окно", the active one checked.
    void FillWindowList();
    // The panels of windows gone, freed once the windows have let go of them.
    void FreeRetiredPanels();

    QMenu *FCommandsMenu = nullptr;
    QMenu *FWindowMenu = nullptr;
    QActionGroup *FWindowList = nullptr;
    QAction *FUndo = nullptr;
    QAction *FRedo = nullptr;
    int FPlacedWindows = 0;
    // Drawing runs under way (BeforeGeneration without its AfterGeneration).
    int FGenerating = 0;
    // The questions and messages shown during a run (see BeforeGeneration).
    std::vector<QPointer<QWidget>> FRunDialogs;
    // The area held from painting while a run goes on and nothing asks.
    void HoldArea();
    // The window in front when the run began: it stays current through the
    // run unless the run brings sheets of its own to the front.
    QPointer<QMdiSubWindow> FFrontBeforeRun;
    void KeepFrontOfRun();
    QMdiArea *FArea = nullptr;
    QLabel *FMessage;
    QTimer *FAutoSave;
    // The host's own autosave folder, removed on a normal exit.
    std::unique_ptr<THostAutoSaves> FAutoSaves;
    std::unique_ptr<TActionDataStorage> FStorage;
    // The panel made for the window being built, then by window.
    std::unique_ptr<TPanel> FPendingPanel;
    std::map<TCustomChild *, std::unique_ptr<TPanel>> FPanels;
    std::vector<std::unique_ptr<TPanel>> FRetiredPanels;
    QString FStatusText;
};

// The program's application object: every event is delivered through
// THost2D::DeliverGuarded.
class THostApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *Receiver, QEvent *Event) override;
};
