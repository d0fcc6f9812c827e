/*
 * Runs the interactive commands of a drafting window: a registry maps names to factories, and one
 * current command at a time is built from it and fed the user's input step by step. SetCommand
 * resets the shared TEditorState and lets CreateCurrentCommand save, dispose and replace the old
 * command; CommandStep runs one step and then reads the cancel, repeat and finish flags to choose
 * what follows. A command can be replaced while its own method is still on the stack, so replaced
 * objects wait in EditorState().Retired until the outermost TCommandCallGuard ends. An active
 * automatic command takes a step first, then a step procedure, then the command itself.
 */
#include "draft2d/editor/VorCommands.h"

#include "draft2d/editor/AutoCommand.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/EditorDraftHooks.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/editor/KomLayersSeparation.h"
#include "draft2d/editor/KomService.h"
#include "draft2d/editor/Select.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "editing/ActionDataStorage.h"
#include "editing/ChildForm.h"
#include "editing/DynParameters.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QPointer>
#include <QSet>

#include <map>

namespace {

// The registry: filled on the main thread before the first window.
struct TRegistry
{
    // Held by unique_ptr so that the addresses handed out as TcmCommandClass stay valid when the
    // vector grows; commands are compared by that address.
    std::vector<std::unique_ptr<TcmCommandClassInfo>> Items;
};

TRegistry &Registry()
{
    static TRegistry r;
    return r;
}

TShowInfoFormHook &InfoFormHook()
{
    static TShowInfoFormHook h;
    return h;
}

TSpecznakStepHook &SignStepHook()
{
    static TSpecznakStepHook h;
    return h;
}

TChild2D *Window()
{
    return CurrentChild2D();
}

// The notice of a step that ended its command, shown once the default
// command has cleared the message line.
void ShowPendingNotice()
{
    // The notice waits until the default command is current, because creating a command clears the
    // message line and writes its own prompt there.
    TEditorState &st = EditorState();
    if (st.PendingNotice.isEmpty() || !st.Current || !st.Current->IsDefault())
        return;
    const QString text = std::move(st.PendingNotice);
    // A moved-from string has no guaranteed content, so it is cleared to keep the isEmpty test
    // above reliable and the notice from showing twice.
    st.PendingNotice.clear();
    TcmCommand::Hint(text, imkWarning);
    // Kept like a step's error: the click that ended the command does not
    // put the default command's prompt over it.
    st.CommandErrorState = true;
}

} // namespace

// ---------------------------------------------------------------------------
// Registry

TcmCommandClass RegisterCommandClass(const QString &Name,
                                     std::function<std::unique_ptr<TcmCommand>(IDynParameters *)> Make)
{
    // Registering a known name replaces only its factory and keeps the info object, so class
    // pointers taken earlier stay valid and still compare equal.
    for (auto &i : Registry().Items)
        if (i->Name == Name) {
            i->Make = std::move(Make);
            return i.get();
        }
    auto info = std::make_unique<TcmCommandClassInfo>();
    info->Name = Name;
    info->Make = std::move(Make);
    Registry().Items.push_back(std::move(info));
    return Registry().Items.back().get();
}

// Matches the exact name from the first entry on; null when the name is not registered.
TcmCommandClass FindCommandClass(const QString &Name)
{
    for (auto &i : Registry().Items)
        if (i->Name == Name)
            return i.get();
    return nullptr;
}

std::vector<TcmCommandClass> CommandClasses()
{
    std::vector<TcmCommandClass> r;
    for (auto &i : Registry().Items)
        r.push_back(i.get());
    return r;
}

// A default command registered earlier under this name wins; otherwise the built-in one is
// registered at the first request.
TcmCommandClass DefaultCommandClass()
{
    if (TcmCommandClass c = FindCommandClass(QStringLiteral("TcmDefault")))
        return c;
    return RegisterCommandClass(QStringLiteral("TcmDefault"), &MakeDefaultCommand);
}

// ---------------------------------------------------------------------------
// State

TEditorState &EditorState()
{
    static TEditorState s;
    return s;
}

TCommandCallGuard::TCommandCallGuard() noexcept
{
    ++EditorState().Depth;
}

// Only the outermost guard frees the retired commands. With two nested guards Depth goes 2, 1, 0:
// at 1 the inner guard leaves the list alone, since a retired command may still be running further
// up the stack.
TCommandCallGuard::~TCommandCallGuard()
{
    TEditorState &st = EditorState();
    if (--st.Depth == 0 && !st.Retired.empty()) {
        ++st.Depth;   // a destructor that calls back must not free again
        // The list is moved out first, so a command retired by one of these destructors lands in
        // the emptied member list and not in the vector being cleared. It is freed the next time
        // Depth falls to 0.
        auto gone = std::move(st.Retired);
        st.Retired.clear();
        gone.clear();
        --st.Depth;
    }
}

// Prefers the main form of the current window and falls back to the global one; the result can be
// null, so callers here test it.
IMainForm *CommandHost()
{
    if (TChild2D *w = Window())
        if (w->MainForm())
            return w->MainForm();
    return MainFormIntf();
}

void RefreshHost()
{
    if (IMainForm *h = CommandHost())
        h->RefreshInterface();
}

// ---------------------------------------------------------------------------
// TcmCommand

TcmCommand::TcmCommand(IDynParameters *Params) : FParams(Params) {}

TcmCommand::~TcmCommand()
{
    Dispose();
}

// Runs early from CreateCurrentCommand, so that the controls leave the panel at once while the
// object itself still waits among the retired. The later call from the destructor must do nothing:
// it would otherwise wipe the message and the step mode of the command that has since taken over.
void TcmCommand::Dispose()
{
    if (FDisposed)
        return;
    FDisposed = true;
    if (FParams)
        for (IDynControl *i : FItems)
            FParams->ReleaseItem(i);
    FItems.clear();
    // The controls were released above, so the pointers are cleared; UpdateCtrls and
    // ShowFinishButton test for null and stay harmless on a disposed command.
    Separator1 = nullptr;
    ButtonOk = ButtonOkContext = ButtonCancel = ButtonCancelContext = ButtonCancelUnSelectContext = nullptr;
    // FClass is set only after the factory returns, so a command that failed during construction
    // leaves the message line and the step mode alone.
    if (FClass) {
        Hint(QString(), imkInfo);
        EditorState().StepProcMode = 0;
        RefreshHost();
    }
}

QString TcmCommand::ClassName() const
{
    return FClass ? FClass->Name : QString();
}

// False inside a command's constructor, because FClass is not assigned yet at that point.
bool TcmCommand::IsDefault() const noexcept
{
    return FClass && FClass == DefaultCommandClass();
}

// The counters and the first-point flag live in the shared editor state, so a new command sees
// what the previous one left unless it is reset. SwitchCommand zeroes CountSpl only after creating
// the command, so a value set during creation is lost there.
int TcmCommand::CountSpl()
{
    return EditorState().CountSpl;
}
void TcmCommand::SetCountSpl(int V)
{
    EditorState().CountSpl = V;
}
int TcmCommand::TekCount()
{
    return EditorState().TekCount;
}
void TcmCommand::SetTekCount(int V)
{
    EditorState().TekCount = V;
}
bool TcmCommand::FirstPoint()
{
    return EditorState().FirstPoint;
}
void TcmCommand::SetFirstPoint(bool V)
{
    EditorState().FirstPoint = V;
}

// The fallback for a command without a prompt of its own: empty text and cursor 3.
void TcmCommand::GetPrompt(QString &Text)
{
    Text.clear();
    SetCurN(3);
}

void TcmCommand::AfterCreate()
{
    // The handlers capture nothing and ask for the current command at the click. The guard keeps
    // the command that the click ends alive until the handler has returned.
    auto finish = [] {
        TCommandCallGuard guard;
        if (TcmCommand *c = CurrentCommand()) {
            c->SetCmdFinish(true);
            CommandStep(false);
        }
    };
    auto cancel = [] {
        TCommandCallGuard guard;
        CancelCommand();
    };
    auto cancelUnselect = [] {
        TCommandCallGuard guard;
        CancelCommand();
        ResetSelectionState();
    };
    // The default command gets no finish button and no cancel-with-unselect item, and its cancel
    // button starts hidden; UpdateCtrls shows it when there are shapes in ShapeList.
    const bool def = IsDefault();
    if (!def) {
        Separator1 = AddSeparator();
        ButtonOk = AddButton();
        ButtonOk->SetOnClick(finish);
        ButtonOk->SetImageIndex(265);
        ButtonOk->SetCaption(TranslateText("Закончить"));
        ButtonOk->SetVisible(false);
        ButtonOk->SetShowText(true);
    }
    ButtonCancel = AddButton();
    ButtonCancel->SetOnClick(cancel);
    ButtonCancel->SetImageIndex(266);
    ButtonCancel->SetCaption(TranslateText("Отмена"));
    ButtonCancel->SetVisible(!def);
    ButtonCancel->SetShowText(true);
    if (!def) {
        ButtonCancelUnSelectContext = AddContextItem(TranslateText("Отменить команду и выделение"));
        if (ButtonCancelUnSelectContext) {
            ButtonCancelUnSelectContext->SetOnClick(cancelUnselect);
            ButtonCancelUnSelectContext->SetVisible(true);
        }
    }
    ButtonCancelContext = AddContextItem(ButtonCancel->Caption());
    if (ButtonCancelContext)
        ButtonCancelContext->Assign(*ButtonCancel);
    if (!def) {
        ButtonOkContext = AddContextItem(ButtonOk->Caption());
        if (ButtonOkContext)
            ButtonOkContext->Assign(*ButtonOk);
    }
    // A nonzero mode means that a step procedure is already installed; SetProcCommand has shown
    // its prompt, which the command's own must not cover.
    if (EditorState().StepProcMode == 0) {
        QString prompt;
        GetPrompt(prompt);
        Hint(prompt, imkInfo);
    }
}

void TcmCommand::BeforeDestroy()
{
    if (TChild2D *w = Window())
        w->DrawingState().Valid = false;
}

// In the default command cancelling makes sense only while ShapeList holds something. In other
// commands it is offered at any time, but the item that also drops the selection needs a filled
// selection buffer and a sheet that reports a selection.
void TcmCommand::UpdateCtrls()
{
    if (IsDefault()) {
        const bool grips = ShapeList().Count() > 0;
        if (ButtonCancel)
            ButtonCancel->SetVisible(grips);
        if (ButtonCancelContext)
            ButtonCancelContext->SetVisible(grips);
        return;
    }
    if (ButtonCancel)
        ButtonCancel->SetVisible(true);
    if (ButtonCancelContext)
        ButtonCancelContext->SetVisible(true);
    if (ButtonCancelUnSelectContext) {
        TOblOkn *sheet = DraftState().CurrentOblOkn;
        ButtonCancelUnSelectContext->SetVisible(TempBufer().Count() > 0 && sheet && sheet->EsOblSelect());
    }
}

void TcmCommand::DoMouseDown()
{
    const TEditorState &st = EditorState();
    TChild2D *w = Window();
    // The prompt is refreshed only when nothing more important holds the message line: not over an
    // error, a step procedure's prompt or that of an active automatic command.
    if (!st.CommandErrorState && st.StepProcMode == 0 && !(w && w->AwtoActive())) {
        QString prompt;
        GetPrompt(prompt);
        Hint(prompt, imkInfo);
    }
    UpdateCtrls();
}

// Escape works in two stages: in a running command it ends the command but does not reset the
// selection, and in the default command it resets the selection too. Zeroing Key marks the key as
// handled.
void TcmCommand::KeyDown(uint16_t &Key, TShiftState)
{
    if (Key != VK_ESCAPE)
        return;
    Key = 0;
    // CancelCommand can retire this very object; the guard keeps it alive until the method
    // returns.
    TCommandCallGuard guard;
    const bool wasDefault = IsDefault();
    CancelCommand();
    ShapeList().Cleer();
    if (wasDefault)
        ResetSelectionState();
}

void TcmCommand::SaveTo(TXmlNode &Node)
{
    Node.WriteInteger("SubCommand", FSubCommand, 0);
}

void TcmCommand::LoadFrom(TXmlNode &Node)
{
    // A damaged store may hold anything: out of the byte's range reads as 1.
    const int32_t v = Node.ReadInteger("SubCommand", 0);
    // A missing entry reads as 0 and therefore also gives 1. The range is tested before the cast
    // because 300 would otherwise wrap to 44 and pass for a real subcommand.
    SetSubCommand(v >= 1 && v <= 255 ? uint8_t(v) : uint8_t(1));
}

void TcmCommand::Hint(const QString &Value, TInfoMessageKind MtType)
{
    if (IMainForm *h = CommandHost())
        h->ShowStatus(Value, MtType);
}

// The flag outlives the message: until SetCommandStep clears it, DoMouseDown does not put the
// prompt back and CommandStep does not advance the step.
void TcmCommand::Error(const QString &Value)
{
    SetCommandError(true);
    Hint(Value, imkError);
}

// Entering the same step again rebuilds its prompt, and it also clears the error state.
void TcmCommand::UpdateHint()
{
    SetCommandStep(EditorState().CommandStepNo);
}

void TcmCommand::SetCurN(int Value)
{
    FCursor = Value;
    if (TChild2D *w = Window())
        w->SetTekCursor(Value);
}

// Buttons and number fields are used by the caller without a null test, so a missing panel throws
// here; separators and context items come back as null instead.
IDynButton *TcmCommand::AddButton()
{
    if (!FParams)
        throw Exception(TranslateText("Не найдена фабрика параметров"));
    return Own(FParams->AddButton(QString()));
}

IDynFloat *TcmCommand::AddFloat(const QString &Caption)
{
    if (!FParams)
        throw Exception(TranslateText("Не найдена фабрика параметров"));
    IDynFloat *f = Own(FParams->AddFloat(Caption, 0));
    f->SetCaption(Caption);
    f->SetAutoFocus(true);
    return f;
}

IDynInteger *TcmCommand::AddInteger(const QString &Caption)
{
    if (!FParams)
        throw Exception(TranslateText("Не найдена фабрика параметров"));
    IDynInteger *i = Own(FParams->AddInteger(Caption, 0));
    i->SetCaption(Caption);
    i->SetAutoFocus(true);
    return i;
}

IDynSeparator *TcmCommand::AddSeparator()
{
    return FParams ? Own(FParams->AddSeparator()) : nullptr;
}

IDynButton *TcmCommand::AddContextItem(const QString &Caption)
{
    return FParams ? Own(FParams->AddPopupTopItem(Caption)) : nullptr;
}

void TcmCommand::ShowFinishButton(bool Visible)
{
    if (ButtonOk)
        ButtonOk->SetVisible(Visible);
    if (ButtonOkContext)
        ButtonOkContext->SetVisible(Visible);
}

void TcmCommand::ReplayMouseMove()
{
    if (TChild2D *w = Window())
        w->ReplayMouseMove();
}

// ---------------------------------------------------------------------------
// The framework

TcmCommand *CurrentCommand()
{
    TEditorState &st = EditorState();
    if (!st.Current)
        CreateCurrentCommand(DefaultCommandClass());
    return st.Current.get();
}

TcmCommandClass CurrentCommandClass()
{
    TcmCommand *c = CurrentCommand();
    return c ? c->ClassType() : nullptr;
}

TAutoCommand *CurrentAutoCommand()
{
    TChild2D *w = Window();
    return w ? w->Awto() : nullptr;
}

// Only records the wanted class and asks the host to update its actions; the running command is
// not replaced inside this call.
void RequestCommand(TcmCommandClass Class)
{
    TCommandCallGuard guard;
    // A command on the selection asked for with none does not start, and
    // says why at once (a running command asking for itself again goes on).
    if (TempBufer().Count() == 0 && CommandNeedsSelection(Class) && Window()) {
        const TcmCommand *c = CurrentCommand();
        if (!c || c->ClassType() != Class) {
            TcmCommand::Hint(SelectionNeededText(), imkWarning);
            // As a step's error: the default command's prompt does not
            // cover it at the next click.
            if (c && c->IsDefault())
                EditorState().CommandErrorState = true;
            return;
        }
    }
    EditorState().RequestedCommandClass = Class;
    if (IMainForm *h = CommandHost())
        h->UpdateActions();
}

// Swaps the current command without touching the selection or the step number; SetCommand and
// SwitchCommand add those. Does nothing without a window, so an old command then stays in place.
void CreateCurrentCommand(TcmCommandClass Class)
{
    TChild2D *w = Window();
    if (!w)
        return;
    TCommandCallGuard guard;
    TEditorState &st = EditorState();
    RefreshHost();
    IDynParameters *panel = w->Params();
    TDynUpdateGuard update(panel);
    if (st.Current) {
        // Settings are saved first, while the old command is still current and has its controls.
        SaveCommandSettings(w->DataStorage(), st.Current.get());
        st.Current->BeforeDestroy();
        // Taken out of st.Current before disposal, so nothing called from Dispose can find the
        // dying command as the current one. It is retired and not deleted because its own method
        // may have asked for the change.
        std::unique_ptr<TcmCommand> old = std::move(st.Current);
        old->Dispose();
        st.Retired.push_back(std::move(old));
    }
    if (Class) {
        std::unique_ptr<TcmCommand> cmd = Class->Make(panel);
        // Should the factory throw, st.Current stays empty and the next CurrentCommand call makes
        // the default command.
        cmd->FClass = Class;
        st.Current = std::move(cmd);
        // Loaded before AfterCreate, so that the first prompt already reflects the stored
        // subcommand.
        LoadCommandSettings(w->DataStorage(), st.Current.get());
        st.Current->AfterCreate();
        w->UpdatePopupItems();
    } else
        ResetProcCommand();
    // With a null Class, ResetProcCommand goes through SetCommandStep, which normally asks
    // CurrentCommand and so makes the default command; the check catches the case where none came
    // of it.
    if (!st.Current)
        throw Exception(TranslateText("Класс текущей команды = Nil"));
}

// Goes by the registered name; a null class needs no selection.
bool CommandNeedsSelection(TcmCommandClass Class)
{
    static const QSet<QString> Needs = {
        QStringLiteral("TscmClipboardCut"),      QStringLiteral("TscmClipboardCopy"),
        QStringLiteral("TscmFragmentSaveBLF"),   QStringLiteral("TscmDeleteSelected"),
        QStringLiteral("TscmBlockAdd"),          QStringLiteral("TscmFragmentSave"),
        QStringLiteral("TcmEditPovorotOs"),      QStringLiteral("TcmEditChangeLineTypeSelected"),
        QStringLiteral("TcmOperPovorotSdvig"),   QStringLiteral("TcmOperSloyRassloenie"),
        QStringLiteral("TcmOperPovorotTochka"),  QStringLiteral("TcmOperSimmetr"),
        QStringLiteral("TcmOperCopyOnLine"),     QStringLiteral("TcmOperCopyOnCircle"),
        QStringLiteral("TcmOperCopyOnPoint"),    QStringLiteral("TcmOperCopyOnGrid")};
    return Class && Needs.contains(Class->Name);
}

QString SelectionNeededText()
{
    return TranslateText("Сначала выделите элементы");
}

// The full start of a command: it resets the input state, the error state and the snap points,
// replaces the command, settles the selection and repaints if needed.
void SetCommand(TcmCommandClass Class)
{
    TChild2D *w = Window();
    if (!w)
        return;
    TCommandCallGuard guard;
    TEditorState &st = EditorState();
    w->MakeSheetCurrent();
    TcmCommand::Hint(QString(), imkInfo);
    st.PointGiven = false;
    st.SelectType = stNil;
    ShapeList().Cleer();
    // Must come before SetCommandStep, which would otherwise take the prompt from the step
    // procedure of the command being left.
    st.StepProcMode = 0;
    SetCommandStep(1);
    st.CountSpl = 0;
    st.PointGiven = false;
    DraftState().OrthoSnapped = false;
    st.OrthoSnapPending = false;
    if (VtParams)
        VtParams->Drawing()->AutoBinding()->AutoBindingEnabled = false;
    SetCommandError(false);
    // Cleared before creation, so the test after it sees only errors that arose while the new
    // command was being made.
    DraftState().PendingError.clear();
    st.RazmOrtho = false;
    st.RazmPlaced = false;
    w->SnapRasterReset();
    if (TempBufer().Count() > 0)
        CollectSelection();
    // What an ended or cancelled command left drawn (marks of its points,
    // its last preview) goes with it: the sheet is drawn anew.
    const bool leftOver = st.Current && !st.Current->IsDefault();
    CreateCurrentCommand(Class);
    // A command may do all its work while it is created and come out finished, or fail there; the
    // default command then takes its place at once.
    if (st.Current && (st.Current->CmdFinish() || !DraftState().PendingError.isEmpty()))
        CreateCurrentCommand(DefaultCommandClass());
    // Letters drawn again over their highlight keep a rim of its colour, so
    // a selection taken off is drawn anew too.
    const bool unhighlighted = PrepareCommandSelection();
    if (leftOver || unhighlighted)
        w->RepaintAll();
    RefreshHost();
    ShowPendingNotice();
}

// A lighter change than SetCommand: shapes, snap points, error state and highlight are left as
// they are. PendingError is not cleared either, so one set before the call also leads to the
// default command.
void SwitchCommand(TcmCommandClass Class)
{
    if (!Window())
        return;
    TCommandCallGuard guard;
    TEditorState &st = EditorState();
    if (TempBufer().Count() > 0)
        CollectSelection();
    CreateCurrentCommand(Class);
    st.PointGiven = false;
    SetCommandStep(1);
    st.CountSpl = 0;
    if (st.Current && (st.Current->CmdFinish() || !DraftState().PendingError.isEmpty()))
        CreateCurrentCommand(DefaultCommandClass());
}

bool PrepareCommandSelection()
{
    TOblOkn *sheet = DraftState().CurrentOblOkn;
    if (!sheet)
        return false;
    static const QSet<QString> Keep = {
        QStringLiteral("TscmClipboardCut"),      QStringLiteral("TscmClipboardCopy"),
        QStringLiteral("TscmFragmentSaveBLF"),   QStringLiteral("TscmDeleteSelected"),
        QStringLiteral("TscmBlockAdd"),          QStringLiteral("TscmBlockSelectByName"),
        QStringLiteral("TscmFragmentSave"),      QStringLiteral("TcmEditPovorotOs"),
        QStringLiteral("TcmOperPovorotSdvig"),   QStringLiteral("TcmOperSloyRassloenie"),
        QStringLiteral("TcmOperPovorotTochka"),  QStringLiteral("TcmOperSimmetr"),
        QStringLiteral("TcmOperCopyOnLine"),     QStringLiteral("TcmOperCopyOnCircle"),
        QStringLiteral("TcmOperCopyOnPoint"),    QStringLiteral("TcmOperCopyOnGrid"),
        QStringLiteral("TcmDefault"),            QStringLiteral("TcmOformTable"),
        QStringLiteral("TscmImportSVG")};
    // Pasting commands lose the highlight of the old selection but keep the selection buffer,
    // which is not cleared for them.
    static const QSet<QString> Paste = {QStringLiteral("TscmClipboardPaste"), QStringLiteral("TscmFragmentPasteNoExec"),
                                        QStringLiteral("TscmSheetPaste"), QStringLiteral("TscmFragmentPaste")};
    TcmCommand *cmd = CurrentCommand();
    const QString name = cmd ? cmd->ClassName() : QString();
    bool unhighlighted = false;
    if (!Keep.contains(name)) {
        unhighlighted = UnhighlightView();
        if (!Paste.contains(name))
            ClearSelBufer();
    }
    if (!sheet->TekBufer())
        if (TChild2D *w = Window())
            w->MakeSheetCurrent();
    if (TChild2D *w = Window())
        w->DrawingState().Valid = false;
    // True tells SetCommand that a highlight was taken off and the sheet must be repainted.
    return unhighlighted;
}

void ResetSelectionState()
{
    TCommandCallGuard guard;
    UnhighlightView();
    ClearSelBufer();
    TChild2D *w = Window();
    if (w)
        w->RepaintAll();
    EditorState().SelectType = stSelectRect;
    if (w)
        w->UpdatePopupItems();
    RefreshHost();
}

void CommandStep(bool log)
{
    TChild2D *w = Window();
    if (!w)
        return;
    TCommandCallGuard guard;
    // What the step drew reaches the screen also when no mouse event of the
    // window follows (a panel button, a key, a menu).
    struct TShowDrawn
    {
        // The step may destroy the paint box; QPointer then turns null and the update is skipped.
        // As a destructor, it runs on each return below and also when a step throws.
        QPointer<QWidget> Box;
        ~TShowDrawn()
        {
            if (Box)
                Box->update();
        }
    } shown{w->findChild<TDraftPaintBox *>(QString(), Qt::FindDirectChildrenOnly)};
    TEditorState &st = EditorState();
    if (!CurrentCommand())
        return;
    if (w->AwtoActive()) {
        // If the automatic command ends during its step, the same input goes on to the step
        // procedure or the command below.
        w->Awto()->ComDrawProc(log);
        if (w->AwtoActive())
            return;
    }
    if (st.StepProcMode != 0) {
        const uint8_t mode = st.StepProcMode;
        // Called through a copy, because the procedure may call SetProcCommand and so overwrite
        // st.StepProc while it is running.
        TStepProc proc = st.StepProc;
        if (proc)
            proc(log);
        // A procedure that installs another mode, say 3 followed by 5, has the new one run at once
        // with log true. Otherwise a command that the procedure finished is marked to start again.
        if (st.StepProcMode != 0 && st.StepProcMode != mode) {
            TStepProc next = st.StepProc;
            if (next)
                next(true);
        } else if (TcmCommand *c = CurrentCommand(); c && c->CmdFinish())
            c->SetCmdRepeat(true);
    }
    // Also reached when the procedure has just reset its mode to 0, so the command completes its
    // own part within the same step.
    if (st.StepProcMode == 0)
        if (TcmCommand *c = CurrentCommand())
            c->ComDrawProc(log);
    // Fetched again, since the step above may have replaced the command.
    TcmCommand *c = CurrentCommand();
    if (!c)
        return;
    // A finished command may have changed the sheet, so its snap points are collected anew.
    if (c->CmdFinish() && !c->IsDefault())
        if (TOblOkn *sheet = DraftState().CurrentOblOkn)
            sheet->SoberiPnt();
    // The order matters: CancelCommand sets finish as well as cancel, and cancel must win; repeat
    // is tested before finish because a repeating command is finished too. With no flag set, a
    // given point moves step 1 to 2, while an error keeps it at 1.
    if (c->CmdCancel())
        SetCommand(DefaultCommandClass());
    else if (c->CmdRepeat()) {
        if (!c->IsDefault())
            SetCommand(c->ClassType());
    } else if (c->CmdFinish()) {
        if (!c->IsDefault())
            SetCommand(DefaultCommandClass());
    } else if (!st.CommandErrorState && st.PointGiven)
        SetCommandStep(st.CommandStepNo + 1);
    // One point advances at most one step; without this the next call would count it again.
    st.PointGiven = false;
    ShowPendingNotice();
}

void FinishCommand()
{
    TCommandCallGuard guard;
    TcmCommand *c = CurrentCommand();
    if (!c)
        return;
    // Repeat would win over finish in CommandStep. A step procedure in charge sets it again there,
    // and the command then starts anew.
    c->SetCmdRepeat(false);
    c->SetCmdFinish(true);
    CommandStep(false);
}

void CancelCommand()
{
    TCommandCallGuard guard;
    TcmCommand *c = CurrentCommand();
    if (!c)
        return;
    // Both flags are set before the step runs, so the command's own drawing code can already see
    // that it is ending.
    c->SetCmdFinish(true);
    c->SetCmdCancel(true);
    CommandStep(false);
}

// Picks the prompt in the same order in which CommandStep hands out a step: automatic command,
// step procedure, command. A cursor of 0 from the automatic command leaves the present one.
void SetCommandStep(int n)
{
    TEditorState &st = EditorState();
    st.CommandStepNo = n;
    QString text;
    TInfoMessageKind kind = imkInfo;
    TChild2D *w = Window();
    if (w && w->AwtoActive()) {
        int cursor = 0;
        w->Awto()->GetPrompt(text, kind, cursor);
        if (cursor)
            w->SetTekCursor(cursor);
    } else if (st.StepProcMode != 0)
        ProcCommandPrompt(kind, text);
    else if (TcmCommand *c = CurrentCommand()) {
        c->GetPrompt(text);
        kind = c->GetPromptKind();
    } else
        return;
    TcmCommand::Hint(text, kind);
    st.CommandErrorState = false;
}

// Shows the present text again in its new kind, so only its look changes and no message is lost.
void SetCommandError(bool On)
{
    EditorState().CommandErrorState = On;
    if (IMainForm *h = CommandHost())
        h->ShowStatus(h->GetStatusText(), On ? imkError : imkInfo);
}

QString CommandFailureText(const std::exception *E)
{
    if (!E)
        return TranslateText("Команда прервана: непредвиденная ошибка.");
    if (dynamic_cast<const std::bad_alloc *>(E))
        return TranslateText("Команда прервана: недостаточно памяти.");
    const QString reason = ErrorReasonText(*E);
    // An exception without a usable reason gets the general text through one more call with null.
    return reason.isEmpty() ? CommandFailureText(nullptr) : TranslateFormat("Команда прервана: %s", reason);
}

// Must not throw, since it cleans up after another failure. The default command is not replaced,
// only its shapes and selection are dropped.
void EndFailedCommand() noexcept
{
    TEditorState &st = EditorState();
    try {
        if (Window()) {
            if (st.Current && !st.Current->IsDefault())
                SetCommand(DefaultCommandClass());
            ShapeList().Cleer();
            ResetSelectionState();
        }
    } catch (...) {
        // A command that can not end is dropped: the next call makes the
        // default one. It may still be on the stack of an outer call, so
        // it goes with the retired ones.
        try {
            if (st.Current)
                st.Retired.push_back(std::move(st.Current));
            ResetProcCommand();
        } catch (...) {
        }
    }
}

// Returns false for any exception. EAbort leaves the text empty, so the command ends without a
// message box.
bool RunCommandGuarded(const std::function<void()> &Work)
{
    QString text;
    try {
        Work();
        return true;
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        text = CommandFailureText(&e);
    } catch (...) {
        text = CommandFailureText(nullptr);
    }
    // Ended before the box opens, so that events handled while it is shown do not meet the failed
    // command.
    EndFailedCommand();
    if (!text.isEmpty())
        TDialogs::ErrBox(text);
    return false;
}

// Mode must be nonzero: 0 means that no step procedure is active, and Proc would then not be
// called. The mode is stored first because the prompt of step 1 depends on it.
void SetProcCommand(const TStepProc &Proc, uint8_t Mode)
{
    TEditorState &st = EditorState();
    st.StepProc = Proc;
    st.StepProcMode = Mode;
    SetCommandStep(1);
}

void ResetProcCommand()
{
    TEditorState &st = EditorState();
    TcmCommand::Hint(QString(), imkInfo);
    st.PointGiven = false;
    // The mode alone switches the procedure off; st.StepProc keeps its old value, which is not
    // called while the mode is 0.
    st.StepProcMode = 0;
    SetCommandStep(1);
}

void ProcCommandPrompt(TInfoMessageKind &Kind, QString &Text)
{
    const TEditorState &st = EditorState();
    Kind = imkInfo;
    Text.clear();
    // Read directly and not through CurrentCommand, so that asking for a prompt does not create a
    // command; without one the subcommand counts as 0.
    TcmCommand *c = st.Current.get();
    const int sub = c ? c->SubCommand() : 0;
    // In the two-point prompts any step other than 1 shows the second text.
    const bool first = st.CommandStepNo == 1;
    int cursor = 0;
    // The texts depend on mode, subcommand and step: mode 1 with subcommand 3 asks for an element
    // and sets cursor 1, while subcommand 1 asks for the window's diagonal and leaves the cursor.
    // An unlisted combination gives an empty prompt.
    switch (st.StepProcMode) {
    case 1:
        if (sub == 1 || sub == 2)
            Text = first ? "Укажите начало диагонали окна" : "Укажите конец диагонали окна";
        else if (sub == 3) {
            Text = "Укажите элемент";
            cursor = 1;
        } else if (sub == 4) {
            Text = "Укажите штриховку";
            cursor = 1;
        }
        break;
    case 2:
        Text = "Укажите базовую точку фрагмента";
        Kind = imkHint;
        cursor = 3;
        break;
    case 3:
        if (sub == 1)
            Text = "Укажите точку внутри контура";
        else if (sub == 5) {
            Text = "Укажите элемент для включения в контур";
            cursor = 1;
        }
        break;
    case 4:
        Text = first ? "Укажите начало диагонали окна" : "Укажите конец диагонали окна";
        break;
    case 5:
        Text = "Укажите элемент для редактирования";
        cursor = 1;
        break;
    case 6:
        Text = first ? "Укажите начальную точку оси вращения" : "Укажите конечную точку оси вращения";
        break;
    case 7:
        Text = first ? "Укажите первую линию" : "Укажите вторую линию";
        cursor = 1;
        break;
    case 10:
        Text = "Укажите размер для редактирования";
        cursor = 1;
        break;
    case 11:
        switch (st.CommandStepNo) {
        case 1: Text = "Укажите опорную точку для редактирования"; break;
        case 2: Text = "Укажите новое положение опорной точки"; break;
        case 3: Text = "Укажите положение размерной надписи"; break;
        case 4: Text = "Укажите направление полки"; break;
        default: break;
        }
        break;
    case 12:
        Text = first ? "Укажите точку, через которую должна пройти линия" : "Укажите угол наклона линии";
        break;
    case 14:
        cursor = 1;
        break;
    case 15:
        Text = "Укажите ось вращения";
        cursor = 1;
        break;
    default:
        break;
    }
    if (!Text.isEmpty())
        Text = TranslateText(Text);
    if (cursor && c)
        c->SetCurN(cursor);
}

// The root holds what commands share, the node named after the class what belongs to this one;
// loading reads them in the same order.
void SaveCommandSettings(TActionDataStorage *Storage, TcmCommand *Command)
{
    if (!Storage || !Command)
        return;
    TXmlNode root = Storage->Root();
    Command->SaveToRoot(root);
    TXmlNode node = Storage->NodeByName(Command->ClassName(), true);
    Command->SaveTo(node);
}

void LoadCommandSettings(TActionDataStorage *Storage, TcmCommand *Command)
{
    if (!Storage || !Command)
        return;
    TXmlNode root = Storage->Root();
    Command->LoadFromRoot(root);
    TXmlNode node = Storage->NodeByName(Command->ClassName(), true);
    Command->LoadFrom(node);
}

void SetShowInfoFormHook(TShowInfoFormHook Hook)
{
    InfoFormHook() = std::move(Hook);
}

void ShowInfoForm(int Kind)
{
    if (InfoFormHook()) {
        InfoFormHook()(Kind);
        return;
    }
    TcmCommand::Hint(TranslateText("Функция пока недоступна."), imkWarning);
}

void SetSpecznakStepHook(TSpecznakStepHook Hook)
{
    SignStepHook() = std::move(Hook);
}

// True means that a hook was there and was called, not that the step succeeded; false lets the
// caller handle a missing hook.
bool RunSpecznakStep(bool log)
{
    if (!SignStepHook())
        return false;
    SignStepHook()(log);
    return true;
}

// ---------------------------------------------------------------------------
// The editor's side of the drafting model

bool EditorBeginSnapRaster()
{
    return BeginCurrentSnapRaster();
}

void EditorAddSnapPoint(int Kind, const Pnt &P)
{
    AddCurrentSnapPoint(Kind, P);
}

void EditorUpdateContent()
{
    if (TChild2D *w = Window()) {
        w->DrawingState().Valid = false;
        w->UpdateContent();
    }
}

// Looks at st.Current directly, so a question from the drafting model does not create a default
// command.
bool EditorConstructionCommandActive()
{
    const TEditorState &st = EditorState();
    return st.Current && st.Current->ClassName() == QLatin1String("TcmStrVspomPostr");
}

void RegisterDraftEditor()
{
    // Hooks that answer for the editor already (the geometry commands' own
    // drawing joined with the editor's) stay.
    if (!dynamic_cast<IEditorDraftHooks *>(DraftState().Hooks)) {
        // Static because the drafting state keeps only a pointer to the hooks, which must outlive
        // this call.
        static TEditorDraftHooks<IDraftHooks> hooks;
        SetDraftHooks(&hooks);
    }
    DefaultCommandClass();
    RegisterEditCommands();
    RegisterLayerCommands();
    RegisterServiceCommands();
}
