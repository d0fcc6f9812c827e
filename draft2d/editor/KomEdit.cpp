/*
 * Turns panel clicks and typed values into steps of the commands that edit drawing elements,
 * stretch parts of the drawing, change line types and build construction lines. A constructor
 * creates the buttons and fields and binds their handlers; AfterCreate then prepares the command
 * for its start, and the handlers change flags and call ComDrawProc or CommandStep. ComDrawProc
 * runs the base class part first and then hands over to a step routine. A typed value stands in
 * for a pointed position: the handler sets the shared EditorState().PointGiven before the step. A
 * step may end the command, so several handlers test IsCurrent() before they go on.
 */
#include "draft2d/editor/KomEdit.h"

#include "draft2d/editor/Select.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeEl.h"
#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "platform/NativeXml.h"

#include <cmath>

// ---------------------------------------------------------------------------
// TcmPanelCommand

IDynButton *TcmPanelCommand::AddOption(int Image, const char *Caption, int Tag, bool AutoCheck, bool Checked)
{
    IDynButton *b = AddButton();
    b->SetImageIndex(Image);
    b->SetCaption(TranslateText(QString::fromUtf8(Caption)));
    // The hint is copied from the caption after translation, so both show the same text.
    b->SetHint(b->Caption());
    b->SetTag(Tag);
    b->SetAutoCheck(AutoCheck);
    // The preset check is made before the constructors bind a handler with OnChange, so it cannot
    // run a command's ButtonChange on a half-built panel.
    b->SetChecked(Checked);
    return b;
}

IDynFloat *TcmPanelCommand::AddField(const char *Caption, bool Shown)
{
    IDynFloat *f = AddFloat(TranslateText(QString::fromUtf8(Caption)));
    f->SetVisible(Shown);
    return f;
}

IDynInteger *TcmPanelCommand::AddIntField(const char *Caption, bool Shown)
{
    IDynInteger *f = AddInteger(TranslateText(QString::fromUtf8(Caption)));
    f->SetVisible(Shown);
    return f;
}

bool TcmPanelCommand::IsCurrent() const
{
    // Compares addresses, so another command of the same class that has taken over does not count
    // as this one.
    return EditorState().Current.get() == this;
}

bool TcmPanelCommand::Entered(const IDynFloat *F)
{
    // A field counts as entered once its value is fixed; a null field counts as not entered.
    return F && F->Fixed();
}

bool TcmPanelCommand::Entered(const IDynInteger *F)
{
    return F && F->Fixed();
}

int TcmPanelCommand::GripNo()
{
    // The number comes from the shared grip list at the moment of the call, so it is not a copy
    // kept by the command.
    return ShapeList().nom;
}

namespace {

void KomEditSetVisible(IDynControl *C, bool V)
{
    // Lets a rule run over items that were not created: a null item is skipped.
    if (C)
        C->SetVisible(V);
}

} // namespace

// ---------------------------------------------------------------------------
// TcmEditLine

TcmEditLine::TcmEditLine(IDynParameters *Params) : TcmPanelCommand(Params)
{
    // Zero matches none of the length and angle buttons, whose tags are 1 to 4. ButtonChange
    // ignores a tag equal to FSubCommand, so starting at 1 would make it skip the first activation
    // of EditL1.
    FSubCommand = 0;
    EditL1 = AddOption(229, "Изменение длины", 1, false, true);
    EditL2 = AddOption(230, "Симметричное изменение длины", 2, false);
    EditL3 = AddOption(231, "Изменение угла наклона", 3, false);
    EditL4 = AddOption(232, "Изменение длины и угла", 4, false);
    FParams->SetRadioGroup({EditL1, EditL2, EditL3, EditL4});
    Sep1 = AddSeparator();
    EditLSm = AddOption(233, "Редактировать смежные элементы", 0, true);
    Sep2 = AddSeparator();
    Length = AddField("&L", true);
    Angle = AddField("&Fi", true);
    for (IDynControl *b : {static_cast<IDynControl *>(EditL1), static_cast<IDynControl *>(EditL2),
                           static_cast<IDynControl *>(EditL3), static_cast<IDynControl *>(EditL4),
                           static_cast<IDynControl *>(EditLSm)})
        OnChange(b, &TcmEditLine::ButtonChange);
    OnChange(Length, &TcmEditLine::FieldChange);
    OnChange(Angle, &TcmEditLine::FieldChange);
}

void TcmEditLine::FieldRule()
{
    // Sub-command 3 changes the angle alone and hides the length; 4 shows both fields; 0, 1 and 2
    // show the length only.
    KomEditSetVisible(Length, FSubCommand != 3);
    KomEditSetVisible(Angle, FSubCommand == 3 || FSubCommand == 4);
}

void TcmEditLine::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    IDynButton *sub[] = {EditL1, EditL2, EditL3, EditL4};
    // An FSubCommand outside 1..4 falls back to the first button, which also keeps the index
    // inside the array: 3 picks sub[2], 0 picks EditL1.
    IDynButton *own = FSubCommand >= 1 && FSubCommand <= 4 ? sub[FSubCommand - 1] : EditL1;
    for (IDynButton *b : sub)
        b->SetChecked(b == own);
    ButtonChange(own);
    ButtonChange(EditLSm);
    // Needed when FSubCommand already equals the tag of the chosen button: ButtonChange then
    // returns before its own FieldRule call, and the fields would keep the visibility set in the
    // constructor.
    FieldRule();
}

void TcmEditLine::ButtonChange(IDynControl *Sender)
{
    const int tag = Sender->Tag();
    // Tag 0 belongs to the adjacent-elements switch, which is independent of the four modes. The
    // step runs once with the old SmezhnElem and once with the new one, so the assignment has to
    // stay between the two calls.
    if (tag == 0) {
        ComDrawProc(false);
        SmezhnElem = EditLSm->Checked();
        ComDrawProc(false);
        return;
    }
    // Choosing the mode that is already active must not run another logged step.
    if (tag == FSubCommand)
        return;
    FSubCommand = uint8_t(tag);
    FieldRule();
    UpdateHint();
    ComDrawProc(true);
}

void TcmEditLine::FieldChange(IDynControl *)
{
    // Sub-command 4 waits until both length and angle are entered; the other modes go on with
    // either one. With only a length typed, mode 1 steps at once while mode 4 returns.
    if (FSubCommand == 4 ? !(Entered(Length) && Entered(Angle)) : !(Entered(Length) || Entered(Angle)))
        return;
    // Both flags are set before the step, so that it takes the typed values as the given point and
    // as the end of the command.
    EditorState().PointGiven = true;
    FCmdFinish = true;
    CommandStep(true);
}

void TcmEditLine::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().EditLineStep(log);
}

void TcmEditLine::SaveTo(TXmlNode &Node)
{
    TcmPanelCommand::SaveTo(Node);
    Node.WriteBool("Smezhn_Elems", EditLSm->Checked(), false);
}

void TcmEditLine::LoadFrom(TXmlNode &Node)
{
    TcmPanelCommand::LoadFrom(Node);
    EditLSm->SetChecked(Node.ReadBool("Smezhn_Elems", false));
    // The step side uses the plain flag, so it is brought in line with the button as soon as the
    // settings are read.
    SmezhnElem = EditLSm->Checked();
}

// ---------------------------------------------------------------------------
// TcmEditCircle

TcmEditCircle::TcmEditCircle(IDynParameters *Params) : TcmPanelCommand(Params)
{
    OkrOsi = AddOption(205, "Построить оси", 4, true);
    Sep1 = AddSeparator();
    OkrVnutrRezba = AddOption(204, "Построить внутреннюю резьбу", 5, true);
    OkrNarRezba = AddOption(203, "Построить наружную резьбу", 6, true);
    Sep2 = AddSeparator();
    Diametr = AddField("&D", true);
    Dx = AddField("D&x", true);
    Dy = AddField("D&y", true);
    for (IDynButton *b : {OkrOsi, OkrVnutrRezba, OkrNarRezba})
        OnChange(b, &TcmEditCircle::ButtonChange);
    for (IDynFloat *f : {Diametr, Dx, Dy})
        OnChange(f, &TcmEditCircle::FieldChange);
}

void TcmEditCircle::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    // Grip 1 moves the centre and takes two offsets; with any other grip number the diameter field
    // is shown instead.
    const bool centre = GripNo() == 1;
    Diametr->SetVisible(!centre);
    Dx->SetVisible(centre);
    Dy->SetVisible(centre);
    // The axes button has tag 4, which reaches the default branch of ButtonChange, so the command
    // starts with RezbaOkr at 0.
    ButtonChange(OkrOsi);
}

void TcmEditCircle::ButtonChange(IDynControl *Sender)
{
    // An unchecked thread button builds no thread.
    switch (Sender->Tag()) {
    case 5:
        RezbaOkr = OkrVnutrRezba->Checked() ? 2 : 0;
        // The thread buttons are no radio group, because both may be off; each one clears the
        // other by hand. With the inner thread on (2), checking the outer one gives RezbaOkr 1 and
        // unchecks the inner button.
        OkrNarRezba->SetChecked(false);
        break;
    case 6:
        RezbaOkr = OkrNarRezba->Checked() ? 1 : 0;
        OkrVnutrRezba->SetChecked(false);
        break;
    default: RezbaOkr = 0; break;
    }
}

void TcmEditCircle::FieldChange(IDynControl *Sender)
{
    // A diameter is complete by itself, but an offset needs both Dx and Dy: typing only Dx returns
    // here and waits for Dy.
    if (Sender == Diametr ? !Entered(Diametr) : !(Entered(Dx) && Entered(Dy)))
        return;
    EditorState().PointGiven = true;
    FCmdFinish = true;
    ComDrawProc(true);
    // The flag is shared by the whole editor, so it is cleared before another command can be
    // requested and take it for its own point.
    EditorState().PointGiven = false;
    // A value the step refused (its error shown) keeps the command.
    if (IsCurrent() && !EditorState().CommandErrorState)
        RequestCommand(DefaultCommandClass());
}

void TcmEditCircle::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().EditCircleStep(log);
}

// ---------------------------------------------------------------------------
// TcmEditDug

TcmEditDug::TcmEditDug(IDynParameters *Params) : TcmPanelCommand(Params)
{
    EditDug1 = AddOption(234, "Редактирование радиуса", 1, true);
    EditDug2 = AddOption(235, "Редактирование угла", 2, true);
    EditDug3 = AddOption(236, "Симметричное редактирование угла", 3, true);
    Sep1 = AddSeparator();
    EditDugSm = AddOption(237, "Редактировать смежные элементы", 0, true);
    Sep2 = AddSeparator();
    Dx = AddField("D&x", false);
    Dy = AddField("D&y", false);
    Radius = AddField("&R", false);
    Angle = AddField("&Fi", false);
    for (IDynButton *b : {EditDug1, EditDug2, EditDug3, EditDugSm})
        OnChange(b, &TcmEditDug::ButtonChange);
    for (IDynFloat *f : {Dx, Dy, Radius, Angle})
        OnChange(f, &TcmEditDug::FieldChange);
}

// Derives the sub-command from the grip and the checked options, then shows what fits. Grips 2 and
// 3 allow the angle options, grip 4 the radius option, and grip 1 offers the two offsets. An
// option checked for another grip has no effect: with EditDug1 checked and grip 2, FSubCommand
// stays 0 unless an angle option is on.
void TcmEditDug::OptionRule()
{
    const int grip = GripNo();
    FSubCommand = 0;
    if (grip == 2 || grip == 3) {
        if (EditDug2->Checked())
            FSubCommand = 2;
        // Tested after EditDug2, so the symmetric mode wins if both are checked.
        if (EditDug3->Checked())
            FSubCommand = 3;
    } else if (grip == 4 && EditDug1->Checked())
        FSubCommand = 1;
    EditDug1->SetVisible(grip == 4);
    EditDug2->SetVisible(grip == 2 || grip == 3);
    EditDug3->SetVisible(grip == 2 || grip == 3);
    Dx->SetVisible(FSubCommand == 0 && grip == 1);
    Dy->SetVisible(FSubCommand == 0 && grip == 1);
    // At grip 4 the radius field is shown whether the radius option is on (1) or off (0).
    Radius->SetVisible(FSubCommand == 1 || (FSubCommand == 0 && grip == 4));
    Angle->SetVisible(FSubCommand == 2 || FSubCommand == 3);
}

void TcmEditDug::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    OptionRule();
}

void TcmEditDug::ButtonChange(IDynControl *Sender)
{
    FSubCommand = 0;
    // The two angle options exclude each other, yet both may be off, so the one not clicked is
    // cleared here instead of through a radio group.
    if (Sender == EditDug2 && EditDug3->Checked())
        EditDug3->SetChecked(false);
    else if (Sender == EditDug3 && EditDug2->Checked())
        EditDug2->SetChecked(false);
    if (Sender == EditDugSm) {
        ComDrawProc(false);
        ComDrawProc(false);
    } else {
        FSubCommand = uint8_t(Sender->Tag());
        // The value that counts comes from this call, since OptionRule works from the check
        // states. Unchecking EditDug2 at grip 2 sends tag 2, but the rule finds nothing checked
        // and leaves FSubCommand at 0.
        OptionRule();
    }
    UpdateHint();
    ComDrawProc(true);
}

void TcmEditDug::FieldChange(IDynControl *Sender)
{
    // An offset needs both of its parts, while radius and angle each suffice alone.
    if ((Sender == Dx || Sender == Dy) && !(Entered(Dx) && Entered(Dy)))
        return;
    // The cast relies on this handler being bound only to the four IDynFloat fields; binding it to
    // a button would break it.
    if (!Entered(static_cast<IDynFloat *>(Sender)))
        return;
    EditorState().PointGiven = true;
    ComDrawProc(true);
    EditorState().PointGiven = false;
    // If the step ended the command, no further command is requested from here; if it reported an
    // error, the command stays so that another value can be typed.
    if (IsCurrent() && !EditorState().CommandErrorState)
        RequestCommand(DefaultCommandClass());
}

void TcmEditDug::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().EditArcStep(log);
}

void TcmEditDug::SaveTo(TXmlNode &Node)
{
    TcmPanelCommand::SaveTo(Node);
    // Only the check states are stored. FSubCommand depends on the grip as well, so OptionRule
    // works it out anew for each edit.
    Node.WriteBool("EditDug_Elems1", EditDug1->Checked(), false);
    Node.WriteBool("EditDug_Elems2", EditDug2->Checked(), false);
    Node.WriteBool("EditDug_Elems3", EditDug3->Checked(), false);
    Node.WriteBool("EditDug_EditDugSm", EditDugSm->Checked(), false);
}

void TcmEditDug::LoadFrom(TXmlNode &Node)
{
    TcmPanelCommand::LoadFrom(Node);
    EditDug1->SetChecked(Node.ReadBool("EditDug_Elems1", false));
    EditDug2->SetChecked(Node.ReadBool("EditDug_Elems2", false));
    // A store that has both angle options keeps the symmetric one.
    EditDug3->SetChecked(Node.ReadBool("EditDug_Elems3", false));
    if (EditDug3->Checked())
        EditDug2->SetChecked(false);
    EditDugSm->SetChecked(Node.ReadBool("EditDug_EditDugSm", false));
}

// ---------------------------------------------------------------------------
// Spline, sign, raster, element pick

void TcmEditSpline::ComDrawProc(bool log)
{
    TcmCommand::ComDrawProc(log);
    DraftStepRoutines().EditSplinePoint(log);
    // The flag lasts for one step at most: whoever sets it must do so before the step, and the
    // next one starts with it off again.
    Zamknut = false;
}

void TcmEditSpecznak::ComDrawProc(bool log)
{
    TcmCommand::ComDrawProc(log);
    // The sign step reports whether it was handled; a false result goes to the common fallback for
    // a step without a routine.
    if (!RunSpecznakStep(log))
        StepRoutineMissing(log);
}

void TcmEditBitMap::ComDrawProc(bool log)
{
    TcmCommand::ComDrawProc(log);
    DraftStepRoutines().EditRasterStep(log);
}

void TcmEditElem::AfterCreate()
{
    TcmCommand::AfterCreate();
    SetProcCommand(&PickElementForEdit, 5);
}

void TcmEditElem::GetPrompt(QString &Text)
{
    TcmCommand::GetPrompt(Text);
    Text = TranslateText("Укажите точку элемента для редактирования");
    // Replaces the base prompt whatever the step number is, and sets the cursor together with it.
    SetCurN(1);
}

void TcmEditElem::ComDrawProc(bool log)
{
    TcmCommand::ComDrawProc(log);
    EditElemDrawStep(log);
    // The draw step may have handed over to another command, so the flags are touched only while
    // this one is still current. A finished pick then marks the command for repeat.
    if (EditorState().Current.get() == this)
        FCmdRepeat = FCmdFinish;
}

// ---------------------------------------------------------------------------
// TcmRazmEdit

TcmRazmEdit::TcmRazmEdit(IDynParameters *Params) : TcmPanelCommand(Params)
{
    EditMalDuga = AddOption(242, "Малая дуга", 1, false, true);
    EditBolshDuga = AddOption(243, "Большая дуга", 2, false);
    FParams->SetRadioGroup({EditMalDuga, EditBolshDuga});
    // EditOrto shares tag 1 with EditMalDuga, and EditNadpis shares tag 2 with EditBolshDuga. This
    // works because ArcChange, which reads the tag, is bound to the arc buttons only, while
    // OtherChange compares the sender itself.
    EditOrto = AddOption(239, "Ортогональность", 1, true, true);
    Sep1 = AddSeparator();
    EditNadpis = AddOption(244, "Редактирование надписи и полки", 2, false);
    // The whole panel starts hidden, the separator included.
    for (IDynControl *c : {static_cast<IDynControl *>(EditMalDuga), static_cast<IDynControl *>(EditBolshDuga),
                           static_cast<IDynControl *>(EditOrto), static_cast<IDynControl *>(Sep1),
                           static_cast<IDynControl *>(EditNadpis)})
        c->SetVisible(false);
    OnChange(EditMalDuga, &TcmRazmEdit::ArcChange);
    OnChange(EditBolshDuga, &TcmRazmEdit::ArcChange);
    OnChange(EditOrto, &TcmRazmEdit::OtherChange);
    OnChange(EditNadpis, &TcmRazmEdit::OtherChange);
}

void TcmRazmEdit::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    // The orthogonal and arc choices live in the shared editor state, so they are filled from the
    // buttons before the pick procedure is installed.
    EditorState().RazmOrtho = EditOrto->Checked();
    EditorState().RazmSmallArc = EditMalDuga->Checked();
    // The lambda looks the routine up at each call, so it uses the routine set in force at that
    // time and not the one at creation.
    SetProcCommand([](bool log) { DraftStepRoutines().PickRazmForEdit(log); }, 10);
}

void TcmRazmEdit::ArcChange(IDynControl *Sender)
{
    CommandStep(false);
    // Tag 1 is the small arc, so tag 2 gives false. The flag changes between two steps: the first
    // still sees the old arc, the second the new one.
    EditorState().RazmSmallArc = Sender->Tag() == 1;
    CommandStep(false);
}

void TcmRazmEdit::OtherChange(IDynControl *Sender)
{
    TEditorState &st = EditorState();
    // The orthogonal switch follows the same pattern as the arc choice, old state then new state.
    // The other button makes one logged step instead, with the point taken as given and the count
    // set to 7 beforehand.
    if (Sender == EditOrto) {
        CommandStep(false);
        st.RazmOrtho = EditOrto->Checked();
        CommandStep(false);
    } else {
        st.PointGiven = true;
        SetTekCount(7);
        CommandStep(true);
    }
    ReplayMouseMove();
    // Cleared only after the mouse move is replayed, so on the inscription path the replay still
    // runs with the point given.
    st.PointGiven = false;
}

void TcmRazmEdit::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    // A finished edit marks the command for repeat, so that the next dimension can be picked.
    FCmdRepeat = FCmdFinish;
}

void TcmRazmEdit::BeforeDestroy()
{
    // Released here, ahead of the base class teardown, and not left to the destructor. If this is
    // the last owner, what the scope puts back is back in place before the rest of the command is
    // taken down.
    EditScope.reset();
    FCmdFinish = false;
    // This flag outlives the command, so a value left set would reach whichever command comes
    // next.
    EditorState().PointGiven = false;
    TcmPanelCommand::BeforeDestroy();
}

void TcmRazmEdit::SaveTo(TXmlNode &Node)
{
    TcmPanelCommand::SaveTo(Node);
    Node.WriteBool("Size_Orto", EditOrto->Checked(), true);
}

void TcmRazmEdit::LoadFrom(TXmlNode &Node)
{
    TcmPanelCommand::LoadFrom(Node);
    // The default agrees with the constructor, which creates the button checked. The arc choice is
    // not kept in the settings.
    EditOrto->SetChecked(Node.ReadBool("Size_Orto", true));
}

// ---------------------------------------------------------------------------
// Rubber threads

namespace {

// Shared by both stretch commands. Only steps 2 and 3, the start and end of the base point, get
// their own text; in any other step the base class prompt stays.
void KomEditRubberPrompt(QString &Text)
{
    switch (EditorState().CommandStepNo) {
    case 2: Text = TranslateText("Укажите начальное положение базовой точки"); break;
    case 3: Text = TranslateText("Укажите конечное положение базовой точки"); break;
    default: break;
    }
}

} // namespace

TcmEditRezNitLin::TcmEditRezNitLin(IDynParameters *Params) : TcmPanelCommand(Params)
{
    Dx = AddField("D&x", false);
    Dy = AddField("D&y", false);
    OnChange(Dx, &TcmEditRezNitLin::FieldChange);
    OnChange(Dy, &TcmEditRezNitLin::FieldChange);
}

void TcmEditRezNitLin::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    // Opens the shared selection in rectangle mode; BeforeDestroy closes it again, so the two
    // calls must stay paired.
    Selection().Init(true, stSelectRect);
}

void TcmEditRezNitLin::BeforeDestroy()
{
    TcmPanelCommand::BeforeDestroy();
    Selection().Close();
}

void TcmEditRezNitLin::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    KomEditRubberPrompt(Text);
}

void TcmEditRezNitLin::FieldChange(IDynControl *)
{
    // Both values are copied before any step, even if only one field is entered so far; the other
    // then contributes its present value.
    FDx = Dx->Value();
    FDy = Dy->Value();
    ComDrawProc(false);
    ComDrawProc(true);
    // The command must still be current after the logged step above, and both offsets must be
    // fixed, before the typed displacement is passed on as a given point.
    if (IsCurrent() && Entered(Dx) && Entered(Dy)) {
        EditorState().PointGiven = true;
        ComDrawProc(false);
    }
}

void TcmEditRezNitLin::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    // Cleared before the step routine, which therefore never sees the first-run state.
    FCmdFirstRun = false;
    DraftStepRoutines().RezNitLinStep(log);
    FCmdRepeat = FCmdFinish;
}

TcmEditRezNitPoint::TcmEditRezNitPoint(IDynParameters *Params) : TcmPanelCommand(Params)
{
    Dx = AddField("D&x", false);
    Dy = AddField("D&y", false);
    OnChange(Dx, &TcmEditRezNitPoint::FieldChange);
    OnChange(Dy, &TcmEditRezNitPoint::FieldChange);
}

void TcmEditRezNitPoint::AfterCreate()
{
    TcmPanelCommand::AfterCreate();
    SetProcCommand(&PickWindowCorners, 4);
}

void TcmEditRezNitPoint::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    KomEditRubberPrompt(Text);
}

void TcmEditRezNitPoint::FieldChange(IDynControl *)
{
    // This step still works with the old FDx and FDy, the one after the assignments with the new
    // ones; moving the assignments above it would lose the step at the old offset.
    ComDrawProc(false);
    FDx = Dx->Value();
    FDy = Dy->Value();
    ComDrawProc(false);
    if (!(Entered(Dx) && Entered(Dy)))
        return;
    // PointGiven is switched between two unlogged steps, in the same way as the offsets above, and
    // the logged step comes last.
    ComDrawProc(false);
    EditorState().PointGiven = true;
    ComDrawProc(false);
    ComDrawProc(true);
    // Restarts the same command class for the next stretch, unless the logged step has already
    // ended this one.
    if (IsCurrent())
        RequestCommand(ClassType());
}

void TcmEditRezNitPoint::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().RezNitPointStep(log);
    FCmdRepeat = FCmdFinish;
}

// ---------------------------------------------------------------------------
// TcmEditPovorotOs

TcmEditPovorotOs::TcmEditPovorotOs(IDynParameters *Params) : TcmPanelCommand(Params)
{
    Angle = AddField("&Fi", true);
    // The same 45 degrees is the default in SaveTo and LoadFrom; change all three together, or a
    // missing stored value will no longer mean the starting angle.
    Angle->SetValue(45.0);
}

void TcmEditPovorotOs::GetPrompt(QString &Text)
{
    TcmPanelCommand::GetPrompt(Text);
    Text = TranslateText("Укажите ось вращения");
    SetCurN(1);
}

void TcmEditPovorotOs::ComDrawProc(bool log)
{
    TcmPanelCommand::ComDrawProc(log);
    DraftStepRoutines().RotateAboutAxisStep(log);
}

void TcmEditPovorotOs::SaveTo(TXmlNode &Node)
{
    TcmPanelCommand::SaveTo(Node);
    Node.WriteFloat("Angle", Angle->Value(), 45.0);
}

void TcmEditPovorotOs::LoadFrom(TXmlNode &Node)
{
    TcmPanelCommand::LoadFrom(Node);
    const double a = Node.ReadFloat("Angle", 45.0);
    // A stored NaN or infinity is replaced by the default, so it cannot reach the rotation through
    // the field.
    Angle->SetValue(std::isfinite(a) ? a : 45.0);
}

// ---------------------------------------------------------------------------
// Line types

TcmEditChangeLineType::TcmEditChangeLineType(IDynParameters *Params)
    : TcmPanelCommand(Params), LineTypeParams(std::make_unique<TLineTypeParams>())
{
}

void TcmEditChangeLineTypeSelected::AfterCreate()
{
    TcmEditChangeLineType::AfterCreate();
    // The dialog fills LineTypeParams, and the selected elements are changed only if it is
    // accepted.
    if (DraftStepRoutines().ShowTLChangeDialog(*LineTypeParams))
        DraftStepRoutines().ChangeSelectedLineTypes(*LineTypeParams);
    // The command is over either way: it has no picking steps, and a cancelled dialog ends it as
    // well.
    FCmdFinish = true;
}

TcmStrVspomPostr::TcmStrVspomPostr(IDynParameters *Params) : TcmEditChangeLineType(Params)
{
    VspomAngleLine = AddOption(190, "Линия под углом", 1, false, true);
    VspomAngleLineOtr = AddOption(191, "Линия под углом к отрезку", 2, false);
    VspomNormal = AddOption(192, "Нормаль к элементу", 3, false);
    VspomBissektr = AddOption(193, "Построение биссектрис", 4, false);
    VspomParallel = AddOption(194, "Параллельные линии", 5, false);
    Sep1 = AddSeparator();
    VspomIzmLineType = AddOption(195, "Изменение типа линий указанных элементов", 6, false);
    // All six buttons form one group although a separator sits between them: changing line types
    // excludes the five constructions.
    FParams->SetRadioGroup(
        {VspomAngleLine, VspomAngleLineOtr, VspomNormal, VspomBissektr, VspomParallel, VspomIzmLineType});
    Sep2 = AddSeparator();
    Angle = AddField("&Fi", false);
    Length = AddField("&L", false);
    for (IDynButton *b :
         {VspomAngleLine, VspomAngleLineOtr, VspomNormal, VspomBissektr, VspomParallel, VspomIzmLineType})
        OnChange(b, &TcmStrVspomPostr::ButtonChange);
    OnChange(Angle, &TcmStrVspomPostr::FieldChange);
    OnChange(Length, &TcmStrVspomPostr::FieldChange);
}

// Enables each construction only if the drawing has the elements it needs. With one line and one
// circle on the sheet, the parallel, the normal and the line at an angle to a segment are
// available, but the bisector is not, as it takes two lines. Without a current sheet all counts
// stay zero and only the plain angled line remains, as it needs no element.
void TcmStrVspomPostr::EnablingRule()
{
    TCountElems all{};
    bool frame = false;
    TCountElems near{};
    if (TOblOkn *sheet = DraftState().CurrentOblOkn) {
        all = sheet->CountElems();
        frame = sheet->EsRamka;
        TOblWid *view = sheet->TekView();
        TOblBufer *cur = sheet->TekBufer();
        if (cur)
            near = cur->CountElems();
        // Elements of the view's first buffer count as well as those of the current one. The
        // comparison keeps them from being added twice when the first buffer is the current one.
        if (view && view->Count() > 0 && view->Items(0) != cur) {
            const TCountElems base = view->Items(0)->CountElems();
            for (size_t i = 0; i < near.size(); ++i)
                near[i] += base[i];
        }
    }
    // Counts are stored from index 0 while the element kinds start at 1, hence the subtraction.
    const int lines = all[ekLin - 1];
    const bool curves = lines + all[ekOkr - 1] + all[ekDug - 1] > 0;
    // A sheet frame can serve in place of a line here, so an otherwise empty sheet with a frame
    // still offers these two; the normal and the bisector ignore it.
    VspomAngleLineOtr->SetEnabled(lines > 0 || frame);
    VspomParallel->SetEnabled(lines > 0 || frame);
    VspomNormal->SetEnabled(curves);
    VspomBissektr->SetEnabled(lines >= 2);
    // Uses the narrower counts of the current and first buffers, not those of the whole sheet:
    // lines found only elsewhere do not enable the line-type change.
    VspomIzmLineType->SetEnabled(near[ekLin - 1] + near[ekOkr - 1] + near[ekDug - 1] > 0);
    for (IDynButton *b : {VspomAngleLineOtr, VspomNormal, VspomBissektr, VspomParallel, VspomIzmLineType})
        if (!b->Enabled())
            b->SetChecked(false);
}

void TcmStrVspomPostr::AfterCreate()
{
    TcmEditChangeLineType::AfterCreate();
    // Must run before the choice below, which asks whether the remembered button is enabled.
    EnablingRule();
    IDynButton *sub[] = {VspomAngleLine, VspomAngleLineOtr, VspomNormal, VspomBissektr, VspomParallel};
    // Takes up the remembered construction if it is still possible. With FSubCommand 4 and a
    // single line on the sheet, the bisector is disabled and the plain angled line is used. Value
    // 6 is out of range on purpose of this test, so the dialog does not open at start.
    IDynButton *own = FSubCommand >= 1 && FSubCommand <= 5 && sub[FSubCommand - 1]->Enabled()
                          ? sub[FSubCommand - 1]
                          : VspomAngleLine;
    for (IDynButton *b : sub)
        b->SetChecked(b == own);
    VspomIzmLineType->SetChecked(false);
    ButtonChange(own);
}

void TcmStrVspomPostr::ButtonChange(IDynControl *Sender)
{
    Angle->SetVisible(false);
    Length->SetVisible(false);
    IsParamChanged = false;
    // Runs while FSubCommand still holds the old mode, so the old construction gets a last step
    // before the switch.
    ComDrawProc(false);
    FSubCommand = uint8_t(Sender->Tag());
    if (FSubCommand == 6) {
        Hint(QString(), imkInfo);
        // A cancelled dialog leaves sub-command 0, which has no prompt of its own and does not
        // show the finish button.
        if (!DraftStepRoutines().ShowTLChangeDialog(*LineTypeParams))
            FSubCommand = 0;
    }
    // Stops if another command has taken over meanwhile. With no current command at all it goes
    // on.
    if (!IsCurrent() && EditorState().Current)
        return;
    // Each mode starts from its own first pick, so a step number reached in the previous mode must
    // not carry over.
    SetCommandStep(1);
    ComDrawProc(true);
}

void TcmStrVspomPostr::FieldChange(IDynControl *)
{
    TEditorState &st = EditorState();
    st.PointGiven = true;
    // Set before the step, together with PointGiven, so the step can tell a typed value from a
    // mouse point.
    IsParamChanged = true;
    ComDrawProc(true);
    if (!IsCurrent())
        return;
    SetCommandStep(2);
    st.PointGiven = false;
    // Requests the same class again, so the next construction starts with a new command;
    // PointGiven is already cleared by then.
    RequestCommand(ClassType());
}

void TcmStrVspomPostr::ComDrawProc(bool log)
{
    TcmEditChangeLineType::ComDrawProc(log);
    DraftStepRoutines().ConstructionLineStep(log);
    FCmdRepeat = FCmdFinish;
}

void TcmStrVspomPostr::DoMouseDown()
{
    TcmEditChangeLineType::DoMouseDown();
    // The finish button belongs to the line-type change only and needs a CountSpl() above zero. It
    // is evaluated again after each click, once the base class has dealt with it.
    ShowFinishButton(CountSpl() > 0 && FSubCommand == 6);
}

void TcmStrVspomPostr::GetPrompt(QString &Text)
{
    TcmEditChangeLineType::GetPrompt(Text);
    const int step = EditorState().CommandStepNo;
    // A null text or a zero cursor leaves what the base class has set. In sub-command 2, step 1
    // sets both text and cursor, step 2 only the text, and step 4 would set neither.
    const char *t = nullptr;
    int cursor = 0;
    switch (FSubCommand) {
    case 1: t = step == 1 ? "Укажите точку, через которую должна пройти линия" : "Укажите угол наклона линии"; break;
    case 2:
        if (step == 1) {
            t = "Укажите отрезок, относительно которого задавать угол";
            cursor = 1;
        } else if (step == 2)
            t = "Укажите точку, через которую провести линию";
        else if (step == 3)
            t = "Введите угол наклона линии";
        break;
    case 3:
        if (step == 1) {
            t = "Укажите элемент, к которому построить нормаль";
            cursor = 1;
        } else
            t = "Укажите точку, через которую провести линию";
        break;
    case 4:
        if (step == 1)
            t = "Укажите первую линию";
        else {
            t = "Укажите вторую линию";
            cursor = 1;
        }
        break;
    case 5:
        if (step == 1) {
            t = "Укажите отрезок, параллельно которому проводить линию";
            cursor = 1;
        } else
            t = "Введите расстояние или положение параллельной";
        break;
    case 6:
        if (step > 0) {
            t = "Укажите элемент для редактирования типа линии";
            cursor = 1;
        }
        break;
    default: break;
    }
    if (t)
        Text = TranslateText(QString::fromUtf8(t));
    if (cursor)
        SetCurN(cursor);
}
