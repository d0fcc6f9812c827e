/*
 * Carries an edit of an existing dimension from the pick to its end, with the parts that the
 * dimension families share. PickRazmForEditStep finds the dimension, StartRazmEditStep checks it
 * and installs the step procedure for its type, and RazmEditStep then drives reading, grip choice,
 * preview and confirmation through a table of callbacks. The session lives in the command's
 * EditScope, while the dimension is looked up through the rrPrev record. RazmEditOpen opens the
 * undo step, RazmEditTouch must come before the dimension's contents change, and RazmEditDone or
 * RazmEditClose ends the round.
 */
#include "draft2d/commands/ui/RazmEditSteps.h"
#include "draft2d/commands/ui/RazmEditStepsImpl.h"

#include "draft2d/commands/RazmEdit.h"
#include "draft2d/commands/RazmFormat.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"
#include "draft2d/ui/Form81.h"

#include <cmath>

namespace {

// An empty hook means the built-in dialog is shown.
TRazmEditDialog &RazmEdDialogHook()
{
    static TRazmEditDialog d;
    return d;
}

// Null when no command runs or the current one is of another class; callers have to test it.
TcmRazmEdit *RazmEdCommand()
{
    return dynamic_cast<TcmRazmEdit *>(EditorState().Current.get());
}

bool RazmEdIs(const TOblBufer &B, int I, int Kind)
{
    return I >= 0 && I < B.Count() && B.Items(I)->nom == Kind;
}

// The nested buffer holds what the procedure of the dimension's type and
// sub-type reads as its lines and arc: a damaged or foreign file may not.
bool RazmEdShapeOk(const TRazmer &E)
{
    const TOblBufer &b = E.Structur;
    switch (E.tiprazm) {
    case rzLinear:
        return RazmEdIs(b, 0, ekLin) && RazmEdIs(b, 1, ekLin) && RazmEdIs(b, 2, ekLin);
    case rzAngular:
        // An arc dimension has two accepted layouts: the arc first, or one line and then the arc.
        if (E.podtip == 1)
            return RazmEdIs(b, 0, ekDug) || (RazmEdIs(b, 0, ekLin) && RazmEdIs(b, 1, ekDug));
        return RazmEdIs(b, 0, ekLin) && RazmEdIs(b, 1, ekLin) && RazmEdIs(b, 2, ekDug);
    case rzDiameter:
        // A diameter with podtip 1 is laid out like a radius, so it falls through to the check for
        // a circle or arc followed by a line.
        if (E.podtip != 1)
            return RazmEdIs(b, 0, ekLin);
        [[fallthrough]];
    case rzRadial:
    case rzRadialBreak:
        return (RazmEdIs(b, 0, ekOkr) || RazmEdIs(b, 0, ekDug)) && RazmEdIs(b, 1, ekLin);
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The session

TRazmEditSession::~TRazmEditSession()
{
    // A command dropped without its last step (another command, a closed
    // window) still takes its grips and its untouched undo step along.
    if (Read || StepOpen)
        RazmEditClose(*this);
    // Whichever family ran first holds the style as it was before the command.
    TDraftState &s = DraftState();
    for (const auto &c : RazmSavedStyle)
        if (c) {
            s.ParRazmer = c->Options;
            s.ParRazmer80 = c->Style;
            break;
        }
}

// The session is made on first use and dies with the command's EditScope, which runs its
// destructor. The cast back is unchecked, so nothing but a TRazmEditSession may be stored there.
TRazmEditSession *RazmEditSession()
{
    TcmRazmEdit *c = RazmEdCommand();
    if (!c)
        return nullptr;
    if (!c->EditScope)
        c->EditScope = std::make_shared<TRazmEditSession>();
    return static_cast<TRazmEditSession *>(c->EditScope.get());
}

// Looked up anew at each call, since the record holds a list and an index and the element at that
// place may have been replaced meanwhile. A missing list, an index out of range or an element of
// another kind gives null.
TRazmer *RazmEditElement()
{
    const Primitiv &rec = RazmRecord(rrPrev);
    if (!rec.OblAdres || rec.adres < 0 || rec.adres >= rec.OblAdres->Count())
        return nullptr;
    TElement *e = rec.OblAdres->Items(rec.adres);
    return e->nom == ekRazmer ? static_cast<TRazmer *>(e) : nullptr;
}

bool RazmEditFinishing()
{
    TcmCommand *c = EditorState().Current.get();
    return c && c->CmdFinish();
}

// Begins a reading: saves the style once per family, directs output into the dimension and opens
// the undo step. It runs again after each finished change, so each part must bear repetition.
TRazmer *RazmEditOpen(TRazmEditSession &S, TRazmEditFamily Family)
{
    TDraftState &s = DraftState();
    if (!S.RazmSavedStyle[size_t(Family)])
        S.RazmSavedStyle[size_t(Family)] = TRazmStyleCopy{s.ParRazmer, s.ParRazmer80};
    TRazmer *e = RazmEditElement();
    if (!e)
        return nullptr;
    // From here on the builders add their elements straight into the dimension's nested buffer.
    s.OutBufer = e->NestedBufer();
    // StepOpen outlives a round that changed nothing, so the next reading goes on with the same
    // undo step instead of stacking a second one. Without an undo list it stays false and
    // RazmEditClose has nothing to take back.
    if (!S.StepOpen)
        if (TOtkat *undo = CurrentUndoList()) {
            const Primitiv &rec = RazmRecord(rrPrev);
            undo->Open();
            undo->AddElOblC(rec.OblAdres, rec.adres, *e, true);
            undo->es = false;
            ++undo->CountOtkat;
            undo->AddCount();
            S.StepOpen = true;
            // Remembered so that RazmEditClose can tell whether this step is still the last one.
            S.UndoIndex = undo->Count() - 1;
        }
    s.RazmChanged = false;
    return e;
}

void RazmEditClose(TRazmEditSession &S)
{
    // The grip marks come off before anything is drawn again over them.
    ShapeList().Cleer();
    if (S.StepOpen)
        if (TOtkat *undo = CurrentUndoList(); undo && undo->Count() - 1 == S.UndoIndex) {
            // A half-done edit is taken back; an untouched dimension needs
            // only its step dropped.
            if (S.Dirty)
                undo->GetOO();
            else
                undo->Delete(S.UndoIndex, true);
        }
    S.StepOpen = false;
    S.Dirty = false;
    S.Read = false;
}

// Must be called while the dimension still has its old contents, because Delete takes it off the
// screen as it is now. Dirty then makes RazmEditClose undo the edit rather than just drop the
// step.
void RazmEditTouch(TRazmEditSession &S, TRazmer &E)
{
    // The grip marks go before the dimension under them is taken off.
    ShapeList().Cleer();
    if (!DraftState().DrawOff)
        E.Delete();
    S.Dirty = true;
}

// Ends one round and returns the command to the choice of a grip. With Changed the undo step is
// kept for good, as clearing StepOpen puts it out of RazmEditClose's reach; without it the step
// stays open for the next round.
void RazmEditDone(TRazmEditSession &S, bool Changed)
{
    TEditorState &st = EditorState();
    if (Changed) {
        S.StepOpen = false;
        S.Dirty = false;
    }
    // Forces a new reading at the next step, which also shows the grips at their new places.
    S.Read = false;
    S.Action = raNone;
    S.Grip = 0;
    S.ShelfFirst = true;
    ShapeList().Cleer();
    // Taking the old dimension off the screen leaves traces of its smoothed
    // texts: the window is drawn anew.
    if (TRazmer *e = RazmEditElement(); Changed && e && !DraftState().DrawOff) {
        if (TChild2D *w = CurrentChild2D())
            w->RepaintAll();
        else
            e->Draw();
    }
    TcmCommand::SetTekCount(0);
    SetCommandStep(0);
    st.PointGiven = true;
}

void RazmEditIgnoreClick()
{
    EditorState().PointGiven = false;
}

// The modal scope covers the hook as well as the built-in dialog. False means the dialog was
// refused, and RazmEditAskText then leaves the dimension alone.
bool RazmEditDialog(TRazmer &E)
{
    TModalDialogScope modal;
    if (RazmEdDialogHook())
        return RazmEdDialogHook()(E);
    return ShowRazmInputDialog(E, true);
}

// Erasing repeats the drawing at the point where it was made, so the state that Draw reads must
// still be the same as then. Without a shown preview nothing happens.
void RazmEditErase(TRazmEditSession &S, const std::function<void(const Pnt &)> &Draw)
{
    if (!S.Drawn)
        return;
    S.Drawn = false;
    RazmEditKeepState([&] { Draw(S.DrawnAt); });
}

void RazmEditShow(TRazmEditSession &S, const Pnt &At, const std::function<void(const Pnt &)> &Draw)
{
    RazmEditErase(S, Draw);
    S.DrawnAt = At;
    S.Drawn = true;
    RazmEditKeepState([&] { Draw(At); });
}

// Runs F and then puts back the points, the records and the text's place, angle and length, which
// previews overwrite freely. The restoring sits in a destructor, so it also happens when F throws.
// Other state, the session included, isn't covered: F must not change it.
void RazmEditKeepState(const std::function<void()> &F)
{
    TDraftState &s = DraftState();
    const auto points = s.KomPoints;
    const auto records = s.TekPrimitivy;
    const bool shelf = s.RazmOnShelf, aside = s.RazmTextAside;
    const double angle = s.RazmTextAngle, len = s.RazmTextLen;
    struct TRestore
    {
        TDraftState &S;
        decltype(points) P;
        decltype(records) R;
        bool Shelf, Aside;
        double Angle, Len;
        ~TRestore()
        {
            S.KomPoints = P;
            S.TekPrimitivy = R;
            S.RazmOnShelf = Shelf;
            S.RazmTextAside = Aside;
            S.RazmTextAngle = Angle;
            S.RazmTextLen = Len;
        }
    } restore{s, points, records, shelf, aside, angle, len};
    F();
}

// Draws the outline of the buffer with each point passed through Map. Lines and arcs are drawn as
// such, elements of other kinds except texts are skipped.
void RazmEditRubberBuffer(const TOblBufer &B, const std::function<Pnt(const Pnt &)> &Map)
{
    for (int i = 0; i < B.Count(); ++i) {
        TElement *e = B.Items(i);
        Primitiv p;
        e->DaiGeom(p);
        if (e->nom == ekLin) {
            DrawRubberLine(Map(p.L.pl1), Map(p.L.pl2));
        } else if (e->nom == ekDug) {
            DUGA d = p.D;
            d.pl1 = Map(d.pl1);
            d.pl2 = Map(d.pl2);
            d.pl3 = Map(d.pl3);
            DrawRubberDuga(d);
        } else if (e->nom == ekText) {
            StrTxtNew t = static_cast<const TText *>(e)->Tte;
            // A text is shown by its base line alone: the start (0, 0), angle 0 and length 10 give
            // the segment to (10, 0).
            const Pnt end = t.tp + Pnt{std::cos(t.nakstr), std::sin(t.nakstr)} * t.dlina;
            DrawRubberLine(Map(t.tp), Map(end));
        }
    }
}

// Turns millimetres into drawing units by the scale: 11 mm at mstb 2 gives 5.5. A scale of zero or
// below counts as 1, which keeps the division valid.
double RazmEditMm(double Mm)
{
    const double m = DraftState().mstb;
    return Mm / (m > 0 ? m : 1);
}

// Removes and destroys the elements from First to the end. Going from the back leaves the lower
// indices as they were; First = 0 empties the buffer and a negative one removes nothing.
void RazmEditCut(TOblBufer &B, int First)
{
    while (First >= 0 && B.Count() > First)
        B.Extract(B.Count() - 1);
}

// Builds the text from the dimension's value, tolerances and additions into the rrText1 record;
// the dimension itself isn't changed. A new value must therefore be in Zna before the call, and
// the length is measured before the gap is adjusted.
void RazmEditFormat(const TRazmer &E)
{
    StrTxtNew &t1 = RazmRecord(rrText1).tt;
    t1.txt = FormatRazmText(E.tiprazm, E.Kw, E.atrrazm, E.Zna, E.vd, E.nd, E.nzw, E.pdop, E.txtdo, E.txtpo, E.txtpod);
    t1.dlina = MeasureRazmText(t1.txt);
    AdjustRazmTextGap();
}

void RazmEditLoadDialogFields(const TRazmer &E)
{
    TDraftState &s = DraftState();
    // For the dialog the three text records carry the additions, not the text as displayed.
    RazmRecord(rrText1).tt.txt = E.txtdo;
    RazmRecord(rrText2).tt.txt = E.txtpo;
    RazmRecord(rrText3).tt.txt = E.txtpod;
    RazmRecord(rrLine).max = E.Zna;
    Tparraz &o = s.ParRazmer;
    o.pozdop = E.pdop;
    // The three signs exclude each other, since they come from one number: atrrazm 2 sets only
    // rezba, and 0 sets none of them.
    o.diametr = E.atrrazm == 1;
    o.rezba = E.atrrazm == 2;
    o.faska = E.atrrazm == 3;
    o.zwezda = E.nzw;
    o.Kwalitet = E.Kw;
    // Angular tolerances have fields of their own in the style, so the linear ones keep their
    // values.
    if (E.tiprazm == rzAngular) {
        o.vUdop = E.vd;
        o.nUdop = E.nd;
    } else {
        o.vdop = E.vd;
        o.ndop = E.nd;
    }
    o.polka = s.RazmOnShelf;
    o.Handrn = s.RazmTextAside;
}

// The order of Points fixes the grip numbers, counted from 1, that the families compare when a
// grip is chosen. Changing a list means changing the matching choice too.
void RazmEditShowGrips(std::initializer_list<Pnt> Points)
{
    TShapeList &grips = ShapeList();
    grips.Cleer();
    // Marks only: a highlight drawn over the dimension and off again would
    // not give the screen back pixel for pixel.
    grips.lod = {};
    for (const Pnt &p : Points)
        grips.Add(p);
    grips.DrawAll();
    // Zero stands for no grip chosen yet.
    grips.nom = 0;
}

// An exception in a step ends the command before it is passed on, so the broken session isn't
// entered again.
void RazmEditGuarded(const std::function<void()> &Body)
{
    try {
        Body();
    } catch (...) {
        if (TcmRazmEdit *c = RazmEdCommand()) {
            c->SetCmdRepeat(false);
            c->SetCmdCancel(true);
            c->SetCmdFinish(true);
            // Clearing Read alone doesn't skip the cleanup: if the undo step is still open, the
            // session's destructor closes it and takes a half-done edit back.
            if (auto *S = static_cast<TRazmEditSession *>(c->EditScope.get()))
                S->Read = false;
            c->EditScope.reset();
        }
        throw;
    }
}

// ---------------------------------------------------------------------------
// The steps the three families share

namespace {

void RazmEdPreview(TRazmEditSession &S, const TRazmEditProcs &Procs, bool Show, const Pnt &P)
{
    auto draw = [&S, &Procs](const Pnt &At) { Procs.Draw(S, At); };
    if (Show)
        RazmEditShow(S, P, draw);
    else
        RazmEditErase(S, draw);
}

// One call per event. The order matters: finishing first, then reading, then erasing the old
// preview, and only then work with the cursor's point.
void RazmEdStepBody(bool log, const TRazmEditProcs &Procs)
{
    TEditorState &st = EditorState();
    TRazmEditSession *S = RazmEditSession();
    if (!S)
        return;
    // The preview goes before RazmEditClose, which may undo the very dimension it was drawn from.
    if (RazmEditFinishing()) {
        RazmEdPreview(*S, Procs, false, {});
        RazmEditClose(*S);
        return;
    }
    if (!S->Read) {
        if (!Procs.Read(*S)) {
            if (TcmCommand *c = st.Current.get()) {
                c->SetCmdCancel(true);
                c->SetCmdFinish(true);
            }
            return;
        }
        S->Read = true;
        S->Action = raNone;
        S->Grip = 0;
    }
    // Erased before anything below can change the session or the records, because erasing draws
    // the same preview again from them.
    RazmEdPreview(*S, Procs, false, {});
    if (!log)
        return;
    // A new point given: the error of the last one is over.
    if (st.PointGiven && st.CommandErrorState)
        SetCommandError(false);
    const Pnt P = st.CursorPoint;
    // A count of 7 at the first step asks for the text to be rewritten. It is set back to 0 first,
    // so one request opens the dialog once.
    if (st.CommandStepNo <= 1 && TcmCommand::TekCount() == 7) {
        if (!st.PointGiven)
            return;
        TcmCommand::SetTekCount(0);
        Procs.EditText(*S);
        return;
    }
    // With no grip in work a click chooses one, and a mere cursor move does nothing.
    if (S->Action == raNone) {
        if (st.PointGiven)
            Procs.ChooseGrip(*S, P);
        return;
    }
    if (!st.PointGiven) {
        // Moving comes before the preview, as it may update the state that Draw reads; a family
        // without it leaves the entry empty.
        if (Procs.Moving)
            Procs.Moving(*S, P);
        RazmEdPreview(*S, Procs, true, P);
        return;
    }
    Procs.Confirm(*S, P);
}

} // namespace

void RazmEditStep(bool log, const TRazmEditProcs &Procs)
{
    RazmEditGuarded([log, &Procs] { RazmEdStepBody(log, Procs); });
}

// gde_nadp holds the text's place: 2 is on a shelf and 3 is aside; the steps here write 1 for a
// text on the line.
void RazmEditReadFlags(const TRazmer &E)
{
    TDraftState &s = DraftState();
    s.RazmKind = E.tiprazm;
    s.RazmSubKind = E.podtip;
    s.RazmOnShelf = E.gde_nadp == 2;
    s.RazmTextAside = E.gde_nadp == 3;
    s.RazmFramed = E.pdop;
}

// G must be a valid grip number. The cursor is put on the grip's exact point, not where the click
// fell, and GripPoint becomes the origin for later shifts and turns.
void RazmEditTakeGrip(TRazmEditSession &S, int G)
{
    TShapeList &grips = ShapeList();
    grips.nom = G;
    S.Grip = G;
    S.GripPoint = grips.Point(G);
    EditorState().CursorPoint = S.GripPoint;
}

// A text that already stands on a shelf is always edited as a shelf, whatever Action the caller
// asked for.
void RazmEditTextGrip(TRazmEditSession &S, int Action)
{
    S.Action = DraftState().RazmOnShelf ? raShelf : Action;
    S.ShelfFirst = true;
    SetCommandStep(2);
}

// Until the start is fixed both points follow the cursor; after the first click KomPoints[5] stays
// and only the direction moves.
void RazmEditShelfPreview(const TRazmEditSession &S, const Pnt &P, int Mode)
{
    TDraftState &s = DraftState();
    if (S.ShelfFirst)
        s.KomPoints[5] = P;
    s.KomPoints[6] = P;
    BuildRazmShelf(Mode, S.ShelfFirst, false);
}

// The first click fixes the shelf's start, the second its direction, and only the second changes
// the dimension. Mode goes on to BuildRazmShelf unchanged.
void RazmEditShelfClick(TRazmEditSession &S, const Pnt &P, int FirstText, int Mode,
                        const std::function<void()> &BeforeBuild)
{
    TDraftState &s = DraftState();
    if (S.ShelfFirst) {
        s.KomPoints[5] = P;
        s.KomPoints[6] = P;
        S.ShelfFirst = false;
        return;
    }
    // A direction given on the shelf start itself says nothing.
    if (P.Equals(s.KomPoints[5])) {
        RazmEditIgnoreClick();
        return;
    }
    s.KomPoints[6] = P;
    TRazmer *e = RazmEditElement();
    if (!e)
        return;
    RazmEditTouch(S, *e);
    RazmEditCut(e->Structur, FirstText);
    e->gde_nadp = 2;
    s.RazmOnShelf = true;
    // Called once the old texts are cut and just before the build, so a family can still set the
    // line the shelf starts from.
    if (BeforeBuild)
        BeforeBuild();
    BuildRazmShelf(Mode, false, true);
    RazmEditDone(S, true);
}

// Places the text at P in a single click and cuts the old texts first. After runs with the new
// text in place but before RazmEditDone ends the round, so it can still rebuild lines in the open
// dimension.
void RazmEditMoveTextClick(TRazmEditSession &S, const Pnt &P, int FirstText, const std::function<void()> &After)
{
    TRazmer *e = RazmEditElement();
    if (!e)
        return;
    RazmEditTouch(S, *e);
    RazmEditCut(e->Structur, FirstText);
    DraftState().KomPoints[5] = P;
    e->gde_nadp = 3;
    PlaceLinearRazmText(true);
    if (After)
        After();
    RazmEditDone(S, true);
}

// Null means there is no dimension or the dialog was refused, and the round is already over in the
// second case. Otherwise the dimension has been taken off the screen, and the caller must go on to
// RazmEditTextOnLine or RazmEditAskTextPlace.
TRazmer *RazmEditAskText(TRazmEditSession &S, const std::function<void()> &BeforeDialog)
{
    TDraftState &s = DraftState();
    TRazmer *e = RazmEditElement();
    if (!e)
        return nullptr;
    RazmEditLoadDialogFields(*e);
    // Runs after the fields are loaded, so a family can override them before the dialog opens.
    if (BeforeDialog)
        BeforeDialog();
    if (!RazmEditDialog(*e)) {
        RazmEditDone(S, false);
        return nullptr;
    }
    RazmEditTouch(S, *e);
    s.RazmFramed = s.ParRazmer.pozdop;
    s.KomPoints[5] = EditorState().CursorPoint;
    AdjustRazmTextGap();
    return e;
}

// Replaces the old texts by one on the line L and finishes the round at once, with no further
// click.
void RazmEditTextOnLine(TRazmEditSession &S, TRazmer &E, const LIN &L, int FirstText)
{
    RazmEditCut(E.Structur, FirstText);
    PlaceRazmText(L);
    E.gde_nadp = 1;
    RazmEditDone(S, true);
}

// The dimension is drawn again because it was taken off for the change and the user still has to
// point. The session stays dirty, so giving up now takes the new text back through the undo step.
void RazmEditAskTextPlace(TRazmEditSession &S, TRazmer &E)
{
    S.Action = DraftState().RazmOnShelf ? raShelf : raMoveText;
    S.ShelfFirst = true;
    if (!DraftState().DrawOff)
        E.Draw();
    // The shelf or the text's place is asked for next.
    SetCommandStep(2);
    EditorState().PointGiven = true;
}

void SetRazmEditDialog(TRazmEditDialog Dialog)
{
    RazmEdDialogHook() = std::move(Dialog);
}

// ---------------------------------------------------------------------------
// Pick and dispatch

void PickRazmForEditStep(bool log)
{
    TEditorState &st = EditorState();
    TcmRazmEdit *c = RazmEdCommand();
    if (!c || !log || !st.PointGiven || c->CmdFinish())
        return;
    TDraftState &s = DraftState();
    // With a dimension already assigned to the command the search is skipped and TekPrimitivy[0]
    // is used as it stands.
    if (!c->CurSizeAssigned) {
        static const TElemKinds kinds = MakeElemKinds({ekRazmer});
        Primitiv rec;
        FindElemUnderCursor(kinds, st.CursorPoint, false, rec);
        // The record must lead to a real dimension in its list, by its own kind or as the owner of
        // what was hit, and lie within 20 pixels of the cursor. A miss ends the command instead of
        // waiting for another click.
        const bool found = (rec.npr == ekRazmer || rec.ins == ekRazmer) && rec.OblAdres && rec.adres >= 0 &&
                           rec.adres < rec.OblAdres->Count() && rec.OblAdres->Items(rec.adres)->nom == ekRazmer &&
                           rec.MIN <= PixelsToSheet(20);
        if (!found) {
            c->SetCmdRepeat(false);
            c->SetCmdCancel(true);
            c->SetCmdFinish(true);
            return;
        }
        s.TekPrimitivy[0] = rec;
    }
    StartRazmEditStep();
}

// Chooses the step procedure by type and sub-type and shows the buttons that suit it. A dimension
// with an unexpected shape ends the command before a step can read its elements.
void StartRazmEditStep()
{
    TEditorState &st = EditorState();
    TcmRazmEdit *c = RazmEdCommand();
    if (!c)
        return;
    TDraftState &s = DraftState();
    // From now on the dimension is reached through rrPrev, which RazmEditElement reads, so this
    // copy must come before the lookup.
    RazmRecord(rrPrev) = s.TekPrimitivy[0];
    TRazmer *e = RazmEditElement();
    auto end = [c] {
        c->SetCmdRepeat(false);
        c->SetCmdCancel(true);
        c->SetCmdFinish(true);
    };
    if (!e || !RazmEdShapeOk(*e)) {
        end();
        return;
    }
    s.RazmKind = e->tiprazm;
    s.RazmSubKind = e->podtip;
    c->EditNadpis->SetVisible(true);
    c->Sep1->SetVisible(true);
    TStepProc proc;
    const int sub = e->podtip;
    switch (e->tiprazm) {
    case rzDiameter:
        // Sub-type 1 of a diameter has the layout of a radius, so it gets the radius procedure.
        proc = sub == 1 ? TStepProc(EditRadiusRazmStep) : TStepProc(EditDiamRazmStep);
        break;
    case rzRadial:
    case rzRadialBreak:
        proc = EditRadiusRazmStep;
        break;
    case rzAngular:
        c->EditMalDuga->SetVisible(true);
        c->EditBolshDuga->SetVisible(true);
        if (sub == 1)
            proc = ArcRazmEditStep;
        else if (sub <= 4) {
            // The flag and the checked button are set together, so the command starts with the
            // small arc in both.
            st.RazmSmallArc = true;
            c->EditMalDuga->SetChecked(true);
            proc = AngleRazmEditStep;
        }
        break;
    case rzLinear:
        c->EditOrto->SetVisible(true);
        switch (sub) {
        case 0:
        case 2:
            // Only sub-types 0 and 2 switch orthogonality on at the start; the others leave the
            // option as it was.
            st.RazmOrtho = true;
            proc = EditLinearRazmStep;
            break;
        case 1: proc = EditOneArrowRazmStep; break;
        case 3: proc = EditCommonLineRazmStep; break;
        case 4: proc = EditBaseRazmStep; break;
        default: break;
        }
        break;
    default:
        break;
    }
    RefreshHost();
    // A sub-type without a procedure of its own, such as a linear 5, ends the command here.
    if (!proc) {
        end();
        return;
    }
    SetProcCommand(proc, 11);
    // The click that picked the dimension is used up; left set, it could also be taken as the
    // choice of a grip.
    st.PointGiven = false;
}
