// The drafting editor runs one command at a time. This unit holds the
// current command and the root of the command classes (TcmCommand), the
// registry that makes commands by their stored class names, and the step
// machinery: how a mouse move, click or key becomes one step of the current
// command or of the step routine it registered, how commands finish, cancel
// and repeat, their prompts, error state, panel buttons and settings.
//
// The framework's state is one editor-state object of the main thread; the
// drafting window (TChild2D) is the only source of its events.
#pragma once

#include "core/MessageList.h"
#include "draft2d/model/gprdat.h"
#include "editing/BaseAction.h"   // TShiftState

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IDynButton;
class IDynControl;
class IDynFloat;
class IDynInteger;
class IDynParameters;
class IDynSeparator;
class IMainForm;
class TActionDataStorage;
class TAutoCommand;
class TChild2D;
class TXmlNode;
class TcmCommand;

// The selection types of the editor's selection object.
enum TSelectType : uint8_t {
    stNil,
    stSelectRect,
    stUnSelectRect,
    stElement,
    stShtrih,
    stSelectText,
    stUnSelectText,
    stAll,
    stStruct
};

// ---------------------------------------------------------------------------
// Command classes

// A registered command class: its stored name ("TcmEditLine") and how it is
// made for a window's panel.
struct TcmCommandClassInfo
{
    QString Name;
    std::function<std::unique_ptr<TcmCommand>(IDynParameters *Params)> Make;
};
// A command class; null is no class.
using TcmCommandClass = const TcmCommandClassInfo *;

// Registers (or replaces the maker of) the class of that stored name; the
// entry lives for the run. Main thread, at start-up or in test set-up.
TcmCommandClass RegisterCommandClass(const QString &Name,
                                     std::function<std::unique_ptr<TcmCommand>(IDynParameters *)> Make);
template <class T>
TcmCommandClass RegisterCommandClass(const QString &Name)
{
    return RegisterCommandClass(Name, [](IDynParameters *P) { return std::unique_ptr<TcmCommand>(new T(P)); });
}
// The class of that name, null when it is not registered.
TcmCommandClass FindCommandClass(const QString &Name);
// The registered classes in the order of registration.
std::vector<TcmCommandClass> CommandClasses();
// The default command's class ("TcmDefault"), registered on first use.
TcmCommandClass DefaultCommandClass();
// The default command object; the editor's default-command unit gives it.
std::unique_ptr<TcmCommand> MakeDefaultCommand(IDynParameters *Params);

// ---------------------------------------------------------------------------
// The root of the commands

class TcmCommand
{
public:
    // Slot 3: keeps the panel; sub-command 1, first run, nothing finished.
    explicit TcmCommand(IDynParameters *Params);
    // Clears the message line, ends a step routine, refreshes the host and
    // takes the command's panel items off the panel.
    virtual ~TcmCommand();
    TcmCommand(const TcmCommand &) = delete;
    TcmCommand &operator=(const TcmCommand &) = delete;

    // The class the command was made as (set by the framework).
    TcmCommandClass ClassType() const noexcept { return FClass; }
    QString ClassName() const;
    bool IsDefault() const noexcept;

    // 0: the prompt of the current step. Base: empty, cursor 3.
    virtual void GetPrompt(QString &Text);
    // 1
    virtual TInfoMessageKind GetPromptKind() { return imkInfo; }
    // 2
    virtual void SetSubCommand(uint8_t Value) { FSubCommand = Value; }
    // 4: the panel and context-menu controls.
    virtual void AfterCreate();
    // 5: just before the framework frees the command.
    virtual void BeforeDestroy();
    // 6
    virtual void UpdateCtrls();
    // 7: one step when no step routine is registered.
    virtual void ComDrawProc(bool log) { FLastDraw = log; }
    // 8: after a left click was processed.
    virtual void DoMouseDown();
    // 9
    virtual int GetHelpContext() { return 1; }
    // 10: Esc cancels; Key 0 means consumed.
    virtual void KeyDown(uint16_t &Key, TShiftState Shift);
    // 11
    virtual void KeyUp(uint16_t &, TShiftState) {}
    // 12, 13
    virtual void MouseMiddleButtonDown() {}
    virtual void MouseMiddleButtonUp() {}
    // 14, 15: the class's own settings ("SubCommand").
    virtual void SaveTo(TXmlNode &Node);
    virtual void LoadFrom(TXmlNode &Node);
    // 16, 17: settings shared by a family, in the storage's root.
    virtual void SaveToRoot(TXmlNode &) {}
    virtual void LoadFromRoot(TXmlNode &) {}

    bool CmdCancel() const noexcept { return FCmdCancel; }
    void SetCmdCancel(bool V) noexcept { FCmdCancel = V; }
    bool CmdRepeat() const noexcept { return FCmdRepeat; }
    void SetCmdRepeat(bool V) noexcept { FCmdRepeat = V; }
    bool CmdFinish() const noexcept { return FCmdFinish; }
    void SetCmdFinish(bool V) noexcept { FCmdFinish = V; }
    bool CmdFirstRun() const noexcept { return FCmdFirstRun; }
    void SetCmdFirstRun(bool V) noexcept { FCmdFirstRun = V; }
    uint8_t SubCommand() const noexcept { return FSubCommand; }
    int CurN() const noexcept { return FCursor; }
    bool LastDraw() const noexcept { return FLastDraw; }
    IDynParameters *Params() const noexcept { return FParams; }
    // The framework's shared counters, whatever command reads them.
    static int CountSpl();
    static void SetCountSpl(int V);
    static int TekCount();
    static void SetTekCount(int V);
    static bool FirstPoint();
    static void SetFirstPoint(bool V);

    // The host's message line.
    static void Hint(const QString &Value, TInfoMessageKind MtType);
    // The step's error: shown as an error, the step stays.
    static void Error(const QString &Value);
    // The current step's prompt again.
    void UpdateHint();
    // The cursor kind (1 picking, 3 point input, 5 panning) of the window.
    void SetCurN(int Value);
    // Panel items; AddButton raises "Не найдена фабрика параметров" without a panel.
    IDynButton *AddButton();
    IDynFloat *AddFloat(const QString &Caption);
    IDynInteger *AddInteger(const QString &Caption);
    IDynSeparator *AddSeparator();
    // Context items at the front of the top section.
    IDynButton *AddContextItem(const QString &Caption);
    void ShowFinishButton(bool Visible);
    // The window's mouse move replayed at the last cursor position.
    void ReplayMouseMove();

    IDynSeparator *Separator1 = nullptr;
    IDynButton *ButtonOk = nullptr;
    IDynButton *ButtonOkContext = nullptr;
    IDynButton *ButtonCancel = nullptr;
    IDynButton *ButtonCancelContext = nullptr;
    IDynButton *ButtonCancelUnSelectContext = nullptr;

protected:
    // An item of this command: taken off the panel with the command.
    template <class T>
    T *Own(T *Item)
    {
        if (Item)
            FItems.push_back(Item);
        return Item;
    }

    IDynParameters *FParams;
    bool FCmdFirstRun = true;
    bool FCmdRepeat = false;
    bool FCmdFinish = false;
    bool FCmdCancel = false;
    uint8_t FSubCommand = 1;
    int FCursor = 0;
    bool FLastDraw = false;

private:
    friend void CreateCurrentCommand(TcmCommandClass);
    // What freeing does at once (the memory may follow later): the message
    // line cleared, the step routine ended, the host refreshed, the panel
    // items taken off.
    void Dispose();
    TcmCommandClass FClass = nullptr;
    std::vector<IDynControl *> FItems;
    bool FDisposed = false;
};

// A command that does all its work while it is made: AfterCreate only marks
// it finished, so SetCommand puts the default command back at once.
class TcmCommandRunOnce : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void AfterCreate() override { FCmdFinish = true; }
    void UpdateCtrls() override {}
};

// ---------------------------------------------------------------------------
// The editor's state (main thread)

using TStepProc = std::function<void(bool log)>;

struct TEditorState
{
    std::unique_ptr<TcmCommand> Current;
    int CommandStepNo = 0;
    bool CommandErrorState = false;
    TcmCommandClass RequestedCommandClass = nullptr;
    TStepProc StepProc;
    uint8_t StepProcMode = 0;
    // The user gave a point (left click, Enter).
    bool PointGiven = false;
    int CountSpl = 0;
    int TekCount = 0;
    bool FirstPoint = false;
    // The selection object's type (the selection unit keeps the rest).
    TSelectType SelectType = stSelectRect;
    // The cursor point of the current window, sheet millimetres.
    Pnt CursorPoint;
    // Pending orthogonal snap of point picking, the dimension routines'
    // orthogonality option and placement flag: cleared on every switch.
    bool OrthoSnapPending = false;
    bool RazmOrtho = false;
    bool RazmPlaced = false;
    // The dimension edit's choice of the small arc (false: the large one).
    bool RazmSmallArc = true;
    // A notice for the message line once the default command is back (a
    // step routine that is not there yet ended its command).
    QString PendingNotice;
    // A command shows a modal dialog: the sign steps open none meanwhile.
    bool ModalDialog = false;
    // Framework calls now running; a command freed inside waits in Retired
    // until the outermost returns.
    int Depth = 0;
    std::vector<std::unique_ptr<TcmCommand>> Retired;
};
TEditorState &EditorState();

// The editor's modal-dialog mark for the life of a scope: set on entry, the
// previous value given back however the scope ends (a dialog that throws
// leaves the sign steps free again).
class TModalDialogScope
{
public:
    TModalDialogScope() : FOld(std::exchange(EditorState().ModalDialog, true)) {}
    ~TModalDialogScope() { EditorState().ModalDialog = FOld; }
    TModalDialogScope(const TModalDialogScope &) = delete;
    TModalDialogScope &operator=(const TModalDialogScope &) = delete;

private:
    bool FOld;
};

// Keeps freed commands alive until the outermost framework call returns.
class TCommandCallGuard
{
public:
    TCommandCallGuard() noexcept;
    ~TCommandCallGuard();
    TCommandCallGuard(const TCommandCallGuard &) = delete;
    TCommandCallGuard &operator=(const TCommandCallGuard &) = delete;
};

// ---------------------------------------------------------------------------
// Module operations (quiet without a current drafting window)

// The host: the current window's, else MainFormIntf.
IMainForm *CommandHost();
// Asks the host to refresh its command-dependent controls.
void RefreshHost();
// Creates the default command when there is none.
TcmCommand *CurrentCommand();
TcmCommandClass CurrentCommandClass();
TAutoCommand *CurrentAutoCommand();
// A menu's request: stored, the host told through UpdateActions. A command
// on the selection with nothing selected is not stored: SelectionNeededText
// goes to the message line.
void RequestCommand(TcmCommandClass Class);
void SetCommand(TcmCommandClass Class);
// The commands that work on the selection, and what they say without one.
bool CommandNeedsSelection(TcmCommandClass Class);
QString SelectionNeededText();
void SwitchCommand(TcmCommandClass Class);
void CreateCurrentCommand(TcmCommandClass Class);
void CommandStep(bool log);
void FinishCommand();
void CancelCommand();
void SetCommandStep(int n);
void SetCommandError(bool On);
// Runs Work as one call into the editor from outside (a menu item, a key,
// a click, a queued start): an error escaping it ends the running command,
// tells the user in Russian and goes no further, so that the windows and
// the program go on. False when Work failed; EAbort ends the command
// without a word.
bool RunCommandGuarded(const std::function<void()> &Work);
// The running command of the current window ended after a failure, as by
// Esc; a command that fails even to end is dropped. Never throws.
void EndFailedCommand() noexcept;
// The Russian text of a failure that escaped a command (E null: not a
// standard exception).
QString CommandFailureText(const std::exception *E);
void SetProcCommand(const TStepProc &Proc, uint8_t Mode);
void ResetProcCommand();
void ProcCommandPrompt(TInfoMessageKind &Kind, QString &Text);
void SaveCommandSettings(TActionDataStorage *Storage, TcmCommand *Command);
void LoadCommandSettings(TActionDataStorage *Storage, TcmCommand *Command);
// The selection as the new current command takes it: highlights taken off
// and the selection emptied for a command that does not work on it; true
// when a highlight was taken off (the sheet is then to be drawn anew).
bool PrepareCommandSelection();
void ResetSelectionState();
// The default command's actions: the grips of the element under the cursor
// (every mouse move) and the edit command of the grip clicked.
void ShowElementGrips();
void EditElementUnderCursor();

// The measuring window of the geometry commands (read-outs 1, 2, 3, 22).
// Until they register theirs the message line says the function is missing.
using TShowInfoFormHook = std::function<void(int Kind)>;
void SetShowInfoFormHook(TShowInfoFormHook Hook);
void ShowInfoForm(int Kind);

// The step of the sign edit command (TcmEditSpecznak): the annotation's sign
// step procedure, installed at start-up by the library above the editor.
// RunSpecznakStep runs it with the step's draw flag and says false when none is
// installed.
using TSpecznakStepHook = std::function<void(bool log)>;
void SetSpecznakStepHook(TSpecznakStepHook Hook);
bool RunSpecznakStep(bool log);

// Registers the editor's drafting hooks (snap raster, content refresh,
// construction command, EditorDraftHooks.h) for the main thread, unless the
// hooks registered there answer for the editor already, and the editor's
// command classes. Called once by a host or test before the first window.
void RegisterDraftEditor();
