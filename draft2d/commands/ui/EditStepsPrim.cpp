// Lines, circles, arcs and pictures edited by their grips.
#include "draft2d/commands/ui/EditSteps.h"

#include "draft2d/commands/EditGeom.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/KomEdit.h"
#include "draft2d/model/DraftCurves.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStamp.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "editing/DynParameters.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Lets the user reshape a line, circle, arc or picture by one grip and swaps the result into the
// layer as an undoable edit. The four step functions share a pattern: find the gripped element
// again, take off the last rubber picture, compute new geometry from the cursor and any entered
// values, then draw it or, once a point is given, replace the element. A static run record per
// kind keeps the state between calls and is refilled on the command's first run. Line and arc
// edits can also pull along lines and arcs whose ends touched theirs.
constexpr double PrimPi = std::numbers::pi;

// The element the grip list was made for, when it is still of Kind.
TElement *PrimGripElement(uint8_t Kind)
{
    // The element is looked up by layer and index on each call, not kept as a pointer. A stale
    // index or another kind at that place gives null, on which the step functions finish their
    // command.
    const Primitiv &r = ShapeList().lod;
    if (!r.OblAdres || r.adres < 0 || r.adres >= r.OblAdres->Count())
        return nullptr;
    TElement *e = r.OblAdres->Items(r.adres);
    return e && e->nom == Kind ? e : nullptr;
}

// Ortho gives way to auto binding. A missing link in the VtParams chain counts as binding off, so
// ortho still applies then.
bool PrimOrthoWanted()
{
    if (!DraftModuleState().Ortho)
        return false;
    return !(VtParams && VtParams->Drawing() && VtParams->Drawing()->AutoBinding() &&
             VtParams->Drawing()->AutoBinding()->AutoBindingEnabled);
}

Pnt PrimUnit(double Angle)
{
    return Pnt{std::cos(Angle), std::sin(Angle)};
}

double PrimDeg(double Rad)
{
    return Rad * 180.0 / PrimPi;
}

double PrimRad(double Deg)
{
    return Deg * PrimPi / 180.0;
}

// The step refused: the element stays, the step waits for another point.
void PrimRefuse(TcmCommand *C)
{
    if (C)
        C->SetCmdFinish(false);
    TcmCommand::Error(TranslateText("Требуемое построение выполнить невозможно."));
}

void PrimFinish(TcmCommand *C)
{
    ShapeList().Cleer();
    if (C)
        C->SetCmdFinish(true);
    RepaintChild2D();
}

// One undo step over element Index of Layer, which Make replaces. The group
// stamp is the list's current counter.
template <class F>
void PrimReplaceAt(TOblBufer &Layer, int Index, F &&Make)
{
    TOtkat *undo = CurrentUndoList();
    if (undo)
        undo->Open();
    // Make has to put exactly one element back at Index, because the undo range recorded below is
    // Index..Index.
    Layer.Delete(Index);
    Make();
    if (undo) {
        undo->SetAdres(Index, Index, &Layer);
        undo->AddCount();
    }
}

// --- Neighbours -----------------------------------------------------------

struct TPrimNeighbour
{
    TOblBufer *Layer = nullptr;
    // A position, not a pointer, so it still finds the neighbour after another replacement in the
    // same layer. This holds as long as one element replaces one.
    int Index = 0;
    bool Start = true;   // which of its ends lies at the moved point
    // Used directly as the index into the two-point Moved arrays.
    int Which = 0;       // 0 follows the moving point, 1 the other one
};

// E must be a line or an arc: whatever is not ekLin is read as TDug, so the caller checks the kind
// first.
Pnt PrimEndOf(const TElement &E, bool Start)
{
    if (E.nom == ekLin) {
        const LIN &l = static_cast<const TLin &>(E).Tli;
        return Start ? l.pl1 : l.pl2;
    }
    const DUGA &d = static_cast<const TDug &>(E).Tdu;
    return Start ? d.pl1 : d.pl2;
}

// Recurses into the buffers of blocks and stores a hit with the buffer that directly holds it.
// Self is skipped by address, or the edited element would be its own neighbour.
void PrimCollectIn(TOblBufer &Layer, const TElement *Self, const Pnt &At, int Which, std::vector<TPrimNeighbour> &Out)
{
    for (int i = 0; i < Layer.Count(); ++i) {
        TElement *e = Layer.Items(i);
        if (e == Self)
            continue;
        if (e->nom == ekBlock) {
            if (TOblBufer *n = e->NestedBufer())
                PrimCollectIn(*n, Self, At, Which, Out);
            continue;
        }
        if (e->nom != ekLin && e->nom != ekDug)
            continue;
        for (bool start : {true, false})
            if (PrimEndOf(*e, start).Equals(At)) {
                // One entry per element and call: an element with both ends at At is listed by its
                // start alone.
                Out.push_back(TPrimNeighbour{&Layer, i, start, Which});
                break;
            }
    }
}

// A copy of the neighbour with its end moved to P (null when its kind is
// gone).
std::unique_ptr<TElement> PrimMovedNeighbour(const TPrimNeighbour &N, const Pnt &P)
{
    if (N.Index >= N.Layer->Count())
        return nullptr;
    const TElement *e = N.Layer->Items(N.Index);
    std::unique_ptr<TElement> c;
    // Working on a copy lets one routine serve both the preview, which drops the result, and the
    // final replacement, which inserts it.
    e->Copy(c);
    if (!c)
        return nullptr;
    if (c->nom == ekLin) {
        auto &l = static_cast<TLin &>(*c);
        LIN g = l.Tli;
        (N.Start ? g.pl1 : g.pl2) = P;
        // A refused shape gives null, which leaves the neighbour out of the preview and unchanged
        // in the layer.
        if (!DraftLineAccepted(g))
            return nullptr;
        l.SetGeom(g);
    } else if (c->nom == ekDug) {
        auto &d = static_cast<TDug &>(*c);
        DUGA g = d.Tdu;
        Pnt s = N.Start ? P : g.pl1, en = N.Start ? g.pl2 : P;
        // The new centre is derived from the untouched original arc and the new ends.
        SimilarArcCentre(d.Tdu, s, en, g.pl3);
        g.pl1 = s;
        g.pl2 = en;
        if (!DraftArcAccepted(g))
            return nullptr;
        d.SetGeom(g);
    } else
        return nullptr;
    return c;
}

void PrimDrawNeighbours(const std::vector<TPrimNeighbour> &Nb, const Pnt Moved[2])
{
    for (const TPrimNeighbour &n : Nb)
        if (std::unique_ptr<TElement> c = PrimMovedNeighbour(n, Moved[n.Which])) {
            if (c->nom == ekLin)
                DrawRubberLine(static_cast<TLin &>(*c).Tli.pl1, static_cast<TLin &>(*c).Tli.pl2);
            else
                DrawArcLineType(cdmNormal, RubberColor(), 100, static_cast<TDug &>(*c).Tdu, 0, 0);
        }
}

// Each neighbour replaced by its moved copy in a step of the current group.
void PrimApplyNeighbours(const std::vector<TPrimNeighbour> &Nb, const Pnt Moved[2])
{
    for (const TPrimNeighbour &n : Nb) {
        // The copy is made from what the layer holds now. A line touching both edited ends is
        // listed twice, so its second pass starts from the result of the first and both ends get
        // moved.
        std::unique_ptr<TElement> c = PrimMovedNeighbour(n, Moved[n.Which]);
        if (!c)
            continue;
        PrimReplaceAt(*n.Layer, n.Index, [&] { n.Layer->Insert(n.Index, std::move(c)); });
    }
}

// --- Lines ----------------------------------------------------------------

struct TEditLineRun
{
    bool Shown = false;
    bool GrabStart = false;
    Pnt P1, P2;          // fixed and moving end now
    Pnt P1Old, P2Old;    // their places when the edit began
    std::vector<TPrimNeighbour> Nb;
};

// One record outlives the separate calls; EditLineStep resets it on the first run, so nothing
// carries over from an earlier edit.
TEditLineRun &EditLineRun()
{
    static TEditLineRun r;
    return r;
}

// Drawing the same picture again takes it off, so P1, P2 and Nb must keep the drawn values until
// the erasing call.
void EditLineDraw(const TEditLineRun &R, bool WithNeighbours)
{
    DrawRubberLine(R.P1, R.P2);
    DrawCrossMark(R.P2);
    if (WithNeighbours) {
        const Pnt moved[2] = {R.P2, R.P1};
        PrimDrawNeighbours(R.Nb, moved);
    }
}

// The ends for cursor C (and the entered values) by sub-command.
void EditLineTrack(TEditLineRun &R, const TcmEditLine &Cmd, const Pnt &C)
{
    const int sub = Cmd.SubCommand();
    const LIN old{R.P1Old, R.P2Old};
    const double oldLen = PntDistance(R.P1Old, R.P2Old);
    const double oldDir = PntAngle(R.P1Old, R.P2Old);
    // Turning (3) keeps the old length, so an entered length is ignored there. An entered angle
    // counts for 3 and 4.
    const bool lenIn = Cmd.Length && Cmd.Length->Fixed() && sub != 3;
    const bool angIn = Cmd.Angle && Cmd.Angle->Fixed() && (sub == 3 || sub == 4);
    R.P1 = R.P1Old;
    Pnt c = C;
    switch (sub) {
    case 1:
    // The cursor is projected onto the old line, so 1 and 2 change the length without turning it.
    case 2: LinFoot(old, C, R.P2); break;
    case 3:
        if (PrimOrthoWanted())
            OrthoSnap(R.P1, c);
        // The cursor gives a direction, not a distance: with an old length of 10 and the cursor
        // straight along +y from P1, P2 becomes P1 + (0, 10). A cursor on P1 gives no direction,
        // so the old end is kept.
        R.P2 = c.Equals(R.P1) ? R.P2Old : R.P1 + PrimUnit(PntAngle(R.P1, c)) * oldLen;
        break;
    default:
        if (PrimOrthoWanted())
            OrthoSnap(R.P1, c);
        R.P2 = c;
        break;
    }
    if (lenIn || angIn) {
        double dir = R.P2.Equals(R.P1) ? oldDir : PntAngle(R.P1, R.P2);
        // An entered length runs along the old direction even when the cursor's foot falls behind
        // P1; otherwise the line would turn round.
        if (sub == 1 || sub == 2)
            dir = oldDir;
        if (angIn)
            dir = PrimRad(Cmd.Angle->Value());
        const double len = lenIn ? Cmd.Length->Value() : (sub == 3 ? oldLen : PntDistance(R.P1, R.P2));
        R.P2 = R.P1 + PrimUnit(dir) * len;
    }
    if (sub == 2) {
        // The other end mirrors the moving one about the old middle. For an old line from (0,0) to
        // (10,0) and a foot at (14,0), the middle is (5,0) and P1 becomes (-4,0).
        const Pnt mid = MidPnt(R.P1Old, R.P2Old);
        R.P1 = mid * 2 - R.P2;
    }
}

// The new segment from fixed to moving end, as confirmed.
LIN EditLineResult(const TEditLineRun &R, const TcmEditLine &Cmd)
{
    const int sub = Cmd.SubCommand();
    const double oldLen = PntDistance(R.P1Old, R.P2Old);
    // Builds on P1 and P2 as EditLineTrack left them, so tracking has to run first for the same
    // cursor.
    double angle = R.P2.Equals(R.P1) ? PntAngle(R.P1Old, R.P2Old) : PntAngle(R.P1, R.P2);
    if ((sub == 3 || sub == 4) && Cmd.Angle && Cmd.Angle->Fixed())
        angle = PrimRad(Cmd.Angle->Value());
    double len = PntDistance(R.P1, R.P2);
    if (sub == 3)
        len = oldLen;
    else if (Cmd.Length && Cmd.Length->Fixed())
        len = Cmd.Length->Value();
    if (sub == 2) {
        const Pnt mid = MidPnt(R.P1Old, R.P2Old);
        // The ends lie half a length either side of the old middle: middle (5,0) and an entered
        // length of 20 give (-5,0) to (15,0).
        const Pnt u = PrimUnit(PntAngle(R.P1Old, R.P2Old));
        return LIN{mid - u * (len / 2), mid + u * (len / 2)};
    }
    return LIN{R.P1, R.P1 + PrimUnit(angle) * len};
}

// Shows live values in fields the user has not fixed; a fixed field is input and must not be
// overwritten by tracking.
void EditLineShowValues(const TEditLineRun &R, const TcmEditLine &Cmd)
{
    if (Cmd.Length && !Cmd.Length->Fixed())
        Cmd.Length->SetValue(PntDistance(R.P1, R.P2));
    if (Cmd.Angle && !Cmd.Angle->Fixed())
        Cmd.Angle->SetValue(PrimDeg(PntAngle(R.P1, R.P2)));
}

} // namespace

void EditLineStep(bool log)
{
    TEditorState &st = EditorState();
    auto *cmd = dynamic_cast<TcmEditLine *>(st.Current.get());
    TEditLineRun &r = EditLineRun();
    if (!cmd)
        return;
    auto *line = static_cast<TLin *>(PrimGripElement(ekLin));
    if (!line) {
        cmd->SetCmdFinish(true);
        return;
    }
    TOblBufer &layer = *ShapeList().lod.OblAdres;
    const int index = ShapeList().lod.adres;
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        r = TEditLineRun{};
        r.GrabStart = ShapeList().nom == 1;
        // P1 is the end that stays, whichever end of the stored line that is, so tracking need not
        // know which grip was taken.
        r.P1Old = r.GrabStart ? line->Tli.pl2 : line->Tli.pl1;
        r.P2Old = r.GrabStart ? line->Tli.pl1 : line->Tli.pl2;
        r.P1 = r.P1Old;
        r.P2 = r.P2Old;
        // Neighbours are collected once, at the old ends, before anything moves. With no current
        // buffer the list stays empty and the line is edited alone.
        if (TOblBufer *cur = DraftState().CurrentOblOkn ? DraftState().CurrentOblOkn->TekBufer() : nullptr) {
            PrimCollectIn(*cur, line, r.P2Old, 0, r.Nb);
            PrimCollectIn(*cur, line, r.P1Old, 1, r.Nb);
        }
    }
    if (st.CommandStepNo > 1)
        return;
    // Every call takes the last picture off (or, after a repaint, puts it
    // back); a move then draws the new one.
    if (r.Shown)
        EditLineDraw(r, cmd->SmezhnElem);
    // A call without log stops after the redraw above; if the command is already marked finished,
    // it also drops the grip list.
    if (!log) {
        if (cmd->CmdFinish())
            ShapeList().Cleer();
        return;
    }
    EditLineTrack(r, *cmd, st.CursorPoint);
    EditLineShowValues(r, *cmd);
    if (!st.PointGiven) {
        EditLineDraw(r, cmd->SmezhnElem);
        r.Shown = true;
        return;
    }
    // The picture was taken off above and is not drawn again; a flag left set would make the next
    // call draw a stale one.
    r.Shown = false;
    const LIN seg = EditLineResult(r, *cmd);
    // The stored line runs from the fixed end; grabbing the start swaps the
    // end types, so each stays at its end.
    if (!DraftLineAccepted(seg)) {
        PrimRefuse(cmd);
        return;
    }
    // Properties are read out now because the old line is deleted before the new one is inserted.
    const TPColor colour = line->ColorEl;
    const uint16_t tl = line->tipl;
    const uint16_t tns = r.GrabStart ? line->tipks : line->tipns;
    const uint16_t tks = r.GrabStart ? line->tipns : line->tipks;
    const double width = line->tolst;
    const bool groove = line->Paz;
    ShapeList().Cleer();
    TOtkat *undo = CurrentUndoList();
    // Raised once for the whole edit, so the line and the neighbours replaced below fall into one
    // undo group.
    if (undo)
        ++undo->CountOtkat;
    PrimReplaceAt(layer, index, [&] {
        InsertLin(&layer, index, colour, tl, tns, tks, width, seg);
        // InsertLin takes no Paz, so the flag is set afterwards; the bound check covers an
        // insertion that added nothing.
        if (index < layer.Count())
            layer.Items(index)->Paz = groove;
    });
    if (cmd->SmezhnElem) {
        // The fixed end moves only under 2. Otherwise its neighbours are left out, as replacing
        // them would add undo steps without moving anything.
        std::vector<TPrimNeighbour> nb;
        for (const TPrimNeighbour &n : r.Nb)
            if (n.Which == 0 || cmd->SubCommand() == 2)
                nb.push_back(n);
        const Pnt moved[2] = {seg.pl2, seg.pl1};
        PrimApplyNeighbours(nb, moved);
    }
    PrimFinish(cmd);
}

// --- Circles ----------------------------------------------------------------

namespace {

struct TEditCircleRun
{
    bool Shown = false;
    OKR Old;
    OKR Now;
    Pnt Grip;
};

TEditCircleRun &EditCircleRun()
{
    static TEditCircleRun r;
    return r;
}

void EditCircleDraw(const TEditCircleRun &R)
{
    DrawRubberCircle(R.Now.pl1, R.Now.pl1 + Pnt{R.Now.RO, 0});
    DrawRubberLine(R.Old.pl1, R.Grip);
    DrawCrossMark(R.Grip);
}

void EditCircleTrack(TEditCircleRun &R, const TcmEditCircle &Cmd, const Pnt &C, bool Centre)
{
    // Starting from Old on each call keeps offsets from adding up between cursor moves.
    R.Now = R.Old;
    R.Grip = C;
    if (Centre) {
        // Per axis, a fixed field replaces the cursor's offset and an open one displays it. Old
        // centre (2,3), cursor (7,9) and Dx fixed at 4 give the offset (4,6) and the new centre
        // (6,9).
        double dx = C.xp - R.Old.pl1.xp, dy = C.yp - R.Old.pl1.yp;
        if (Cmd.Dx && Cmd.Dx->Fixed())
            dx = Cmd.Dx->Value();
        else if (Cmd.Dx)
            Cmd.Dx->SetValue(dx);
        if (Cmd.Dy && Cmd.Dy->Fixed())
            dy = Cmd.Dy->Value();
        else if (Cmd.Dy)
            Cmd.Dy->SetValue(dy);
        R.Now.pl1 = R.Old.pl1 + Pnt{dx, dy};
        return;
    }
    // The cursor lies on the new circle: centre (0,0) and cursor (3,4) give diameter 10 and RO 5.
    double d = 2 * PntDistance(R.Old.pl1, C);
    if (Cmd.Diametr && Cmd.Diametr->Fixed())
        d = Cmd.Diametr->Value();
    else if (Cmd.Diametr)
        Cmd.Diametr->SetValue(d);
    R.Now.RO = d / 2;
}

} // namespace

void EditCircleStep(bool log)
{
    TEditorState &st = EditorState();
    auto *cmd = dynamic_cast<TcmEditCircle *>(st.Current.get());
    TEditCircleRun &r = EditCircleRun();
    if (!cmd)
        return;
    auto *circle = static_cast<TOkr *>(PrimGripElement(ekOkr));
    if (!circle) {
        cmd->SetCmdFinish(true);
        return;
    }
    // Grip 1 is the centre and moves the circle; another grip changes its size.
    const bool centre = ShapeList().nom == 1;
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        r = TEditCircleRun{};
        r.Old = r.Now = circle->TOk;
        r.Grip = ShapeList().nom >= 1 && ShapeList().nom <= ShapeList().Count() ? ShapeList().Point(ShapeList().nom)
                                                                                 : r.Old.pl1;
    }
    if (st.CommandStepNo > 1)
        return;
    // Every call takes the last picture off (or, after a repaint, puts it
    // back); a move then draws the new one.
    if (r.Shown)
        EditCircleDraw(r);
    if (!log) {
        if (cmd->CmdFinish())
            ShapeList().Cleer();
        return;
    }
    EditCircleTrack(r, *cmd, st.CursorPoint, centre);
    if (!st.PointGiven) {
        EditCircleDraw(r);
        r.Shown = true;
        return;
    }
    r.Shown = false;
    const OKR o = r.Now;
    const bool outer = cmd->OkrNarRezba && cmd->OkrNarRezba->Checked();
    const bool inner = cmd->OkrVnutrRezba && cmd->OkrVnutrRezba->Checked();
    // One of the two thread radii is 1 smaller than RO, so RO has to exceed 1.
    const bool thread = (outer || inner) && o.RO > 1;
    OKR body = o;
    // For an outer thread alone with RO 10, the body circle gets 9 and the thread arc 10. For an
    // inner one alone, the body keeps 10 and the arc gets 9.
    if (thread && outer)
        body.RO = o.RO - 1;
    if (!DraftCircleAccepted(body)) {
        PrimRefuse(cmd);
        return;
    }
    TOblBufer &layer = *ShapeList().lod.OblAdres;
    const int index = ShapeList().lod.adres;
    const TPColor colour = circle->ColorEl;
    const uint16_t tl = circle->tipl;
    const double width = circle->tolst;
    const auto &table = DraftModuleState().LineTypeColors;
    ShapeList().Cleer();
    TOtkat *undo = CurrentUndoList();
    if (undo) {
        ++undo->CountOtkat;
        undo->Open();
    }
    layer.Delete(index);
    // The new elements go to the end of the layer, not to the old index, and there may be up to
    // four. With 8 elements before, first is 7; two axes, the arc and the circle fill 7 to 10, the
    // range given to undo.
    const int first = layer.Count();
    if (cmd->OkrOsi && cmd->OkrOsi->Checked()) {
        // Measured from the full radius o.RO, not from a reduced body circle.
        const double reach = o.RO + DraftState().OffsetConst;
        const Pnt c = o.pl1;
        AddLin(&layer, table[4], 4, 0, 0, -1, LIN{{c.xp - reach, c.yp}, {c.xp + reach, c.yp}});
        AddLin(&layer, table[4], 4, 0, 0, -1, LIN{{c.xp, c.yp - reach}, {c.xp, c.yp + reach}});
    }
    if (thread) {
        const double ra = inner ? o.RO - 1 : o.RO;
        DUGA a;
        a.ORN = true;
        a.pl3 = o.pl1;
        // With ORN true the arc runs through growing angles from 75 to 345 degrees, 270 in all,
        // leaving a quarter open.
        a.pl1 = o.pl1 + PrimUnit(PrimRad(75)) * ra;
        a.pl2 = o.pl1 + PrimUnit(PrimRad(345)) * ra;
        AddDug(&layer, table[2], 2, 0, 0, -1, a);
    }
    AddOkr(&layer, colour, tl, width, body);
    if (undo) {
        undo->SetAdres(first, layer.Count() - 1, &layer);
        undo->AddCount();
    }
    PrimFinish(cmd);
}

// --- Arcs ---------------------------------------------------------------------

namespace {

struct TEditArcRun
{
    bool Shown = false;
    DUGA Old;
    DUGA Now;
    Pnt Grip;
    // False when no arc could be laid through the three points; then the cross alone is drawn and
    // confirming is refused.
    bool Valid = true;
    std::vector<TPrimNeighbour> Nb;
};

TEditArcRun &EditArcRun()
{
    static TEditArcRun r;
    return r;
}

void EditArcDraw(const TEditArcRun &R, bool WithNeighbours)
{
    if (R.Valid) {
        DrawArcLineType(cdmNormal, RubberColor(), 100, R.Now, 0, 0);
        DrawRubberLine(R.Now.pl3, R.Now.pl1);
        DrawRubberLine(R.Now.pl3, R.Now.pl2);
        if (WithNeighbours) {
            // Arc neighbours are numbered by stored end, 0 for pl1 and 1 for pl2, not by which end
            // is dragged.
            const Pnt moved[2] = {R.Now.pl1, R.Now.pl2};
            PrimDrawNeighbours(R.Nb, moved);
        }
    }
    DrawCrossMark(R.Grip);
}

// The sweep of an arc in its direction, 0 .. 2 pi.
double EditArcSweep(const DUGA &D)
{
    // With ORN true, a start at 350 and an end at 20 degrees give -330, and adding 360 makes 30.
    // Coinciding ends give 0, not a full turn.
    const double a1 = PntAngle(D.pl3, D.pl1), a2 = PntAngle(D.pl3, D.pl2);
    double s = D.ORN ? a2 - a1 : a1 - a2;
    while (s < 0)
        s += 2 * PrimPi;
    while (s >= 2 * PrimPi)
        s -= 2 * PrimPi;
    return s;
}

Pnt EditArcAt(const DUGA &D, double Angle, double R)
{
    return D.pl3 + PrimUnit(Angle) * R;
}

// The arc for cursor C; Confirm takes the entered values.
void EditArcTrack(TEditArcRun &R, const TcmEditDug &Cmd, int Grip, const Pnt &C, bool Confirm)
{
    const DUGA &o = R.Old;
    const double rad = PntDistance(o.pl3, o.pl1);
    // Adding dirSign times an angle goes forward along the arc, whichever way it runs.
    const double dirSign = o.ORN ? 1.0 : -1.0;
    DUGA d = o;
    R.Valid = true;
    R.Grip = C;
    const int sub = Cmd.SubCommand();
    auto entered = [](const IDynFloat *F) { return F && F->Fixed(); };
    switch (sub) {
    case 1: {
        double nr = PntDistance(o.pl3, C);
        if (entered(Cmd.Radius))
            nr = Cmd.Radius->Value();
        else if (Cmd.Radius)
            Cmd.Radius->SetValue(nr);
        // Both ends keep their old angles and move in or out along their radii.
        d.pl1 = EditArcAt(o, PntAngle(o.pl3, o.pl1), nr);
        d.pl2 = EditArcAt(o, PntAngle(o.pl3, o.pl2), nr);
        break;
    }
    case 2:
    case 3: {
        const double ag = PntAngle(o.pl3, C);
        const bool grabEnd = Grip == 3;
        if (sub == 2) {
            (grabEnd ? d.pl2 : d.pl1) = EditArcAt(o, ag, rad);
            if (Confirm && entered(Cmd.Angle)) {
                // The entered sweep is measured from the end that stays. A start at 0 degrees and
                // 90 entered put the end at 90 with ORN true and at -90 with ORN false.
                const double a = PrimRad(Cmd.Angle->Value());
                if (grabEnd)
                    d.pl2 = EditArcAt(o, PntAngle(o.pl3, o.pl1) + dirSign * a, rad);
                else
                    d.pl1 = EditArcAt(o, PntAngle(o.pl3, o.pl2) - dirSign * a, rad);
            }
        } else {
            const double am = PntAngle(o.pl3, DugaMiddle(o));
            // Mirrors the dragged end about the arc's middle: a middle at 90 and a cursor at 30
            // degrees give 150.
            const double other = 2 * am - ag;
            (grabEnd ? d.pl2 : d.pl1) = EditArcAt(o, ag, rad);
            (grabEnd ? d.pl1 : d.pl2) = EditArcAt(o, other, rad);
            if (Confirm && entered(Cmd.Angle)) {
                // Half the sweep goes to each side: 60 entered about a middle at 90 degrees puts
                // the ends at 60 and 120.
                const double h = PrimRad(Cmd.Angle->Value()) / 2;
                d.pl1 = EditArcAt(o, am - dirSign * h, rad);
                d.pl2 = EditArcAt(o, am + dirSign * h, rad);
            }
        }
        if (Cmd.Angle && !entered(Cmd.Angle))
            Cmd.Angle->SetValue(PrimDeg(EditArcSweep(d)));
        break;
    }
    default:
        if (Grip == 1) {
            double dx = C.xp - o.pl3.xp, dy = C.yp - o.pl3.yp;
            if (entered(Cmd.Dx))
                dx = Cmd.Dx->Value();
            else if (Cmd.Dx)
                Cmd.Dx->SetValue(dx);
            if (entered(Cmd.Dy))
                dy = Cmd.Dy->Value();
            else if (Cmd.Dy)
                Cmd.Dy->SetValue(dy);
            const Pnt off{dx, dy};
            // One offset for the ends and the centre keeps radius and sweep unchanged.
            d.pl1 = o.pl1 + off;
            d.pl2 = o.pl2 + off;
            d.pl3 = o.pl3 + off;
            break;
        }
        {
            Pnt s = o.pl1, m = DugaMiddle(o), e = o.pl2;
            (Grip == 2 ? s : Grip == 3 ? e : m) = C;
            bool ok = false;
            DUGA n;
            DugaBy3Pnt(s, m, e, ok, n);
            if (!ok) {
                // d still equals the old arc here, so Now falls back to it.
                R.Valid = false;
                break;
            }
            if (n.ORN != o.ORN) {
                // Swapping the ends together with ORN describes the same curve run the other way,
                // so the arc keeps its stored direction.
                std::swap(n.pl1, n.pl2);
                n.ORN = o.ORN;
            }
            d = n;
            if (Grip == 4) {
                double nr = PntDistance(d.pl3, d.pl1);
                if (Confirm && entered(Cmd.Radius)) {
                    nr = Cmd.Radius->Value();
                    // With the ends held, the centre lies on the chord's perpendicular bisector, h
                    // from its middle: chord 8 and radius 5 give half 4 and h 3. A radius below
                    // half the chord cannot span it and is raised, so 3 becomes 4 and h is 0.
                    const double half = PntDistance(d.pl1, d.pl2) / 2;
                    if (nr < half)
                        nr = half;
                    const Pnt mid = MidPnt(d.pl1, d.pl2);
                    const double h = std::sqrt(std::max(0.0, nr * nr - half * half));
                    const double ang = PntAngle(d.pl1, d.pl2) + PrimPi / 2;
                    const Pnt c1 = mid + PrimUnit(ang) * h, c2 = mid - PrimUnit(ang) * h;
                    // A centre fits on either side of the chord; the one nearer the old centre is
                    // taken.
                    d.pl3 = PntDistance(c1, o.pl3) <= PntDistance(c2, o.pl3) ? c1 : c2;
                } else if (Cmd.Radius && !entered(Cmd.Radius))
                    Cmd.Radius->SetValue(nr);
            }
        }
        break;
    }
    R.Now = d;
}

} // namespace

void EditArcStep(bool log)
{
    TEditorState &st = EditorState();
    auto *cmd = dynamic_cast<TcmEditDug *>(st.Current.get());
    TEditArcRun &r = EditArcRun();
    if (!cmd)
        return;
    auto *arc = static_cast<TDug *>(PrimGripElement(ekDug));
    if (!arc) {
        cmd->SetCmdFinish(true);
        return;
    }
    const int grip = ShapeList().nom;
    const bool smezhn = cmd->EditDugSm && cmd->EditDugSm->Checked();
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        r = TEditArcRun{};
        r.Old = r.Now = arc->Tdu;
        r.Grip = grip >= 1 && grip <= ShapeList().Count() ? ShapeList().Point(grip) : r.Old.pl3;
        if (TOblBufer *cur = DraftState().CurrentOblOkn ? DraftState().CurrentOblOkn->TekBufer() : nullptr) {
            PrimCollectIn(*cur, arc, r.Old.pl1, 0, r.Nb);
            PrimCollectIn(*cur, arc, r.Old.pl2, 1, r.Nb);
        }
    }
    if (st.CommandStepNo > 1)
        return;
    // Every call takes the last picture off (or, after a repaint, puts it
    // back); a move then draws the new one.
    if (r.Shown)
        EditArcDraw(r, smezhn);
    if (!log) {
        if (cmd->CmdFinish())
            ShapeList().Cleer();
        return;
    }
    // PointGiven doubles as Confirm. An entered angle, or a radius on grip 4, takes effect with
    // the confirming call, while a fixed radius under 1 and fixed offsets already shape the
    // preview.
    EditArcTrack(r, *cmd, grip, st.CursorPoint, st.PointGiven);
    if (!st.PointGiven) {
        EditArcDraw(r, smezhn);
        r.Shown = true;
        return;
    }
    r.Shown = false;
    const DUGA d = r.Now;
    // Ends that meet make a full turn, so the result is tested and stored as a circle instead of
    // an arc.
    const bool closed = d.pl1.Equals(d.pl2);
    const bool accepted = closed ? DraftCircleAccepted(OKR{d.pl3, PntDistance(d.pl3, d.pl1)}) : DraftArcAccepted(d);
    if (!r.Valid || !accepted) {
        PrimRefuse(cmd);
        return;
    }
    TOblBufer &layer = *ShapeList().lod.OblAdres;
    const int index = ShapeList().lod.adres;
    const TPColor colour = arc->ColorEl;
    const uint16_t tl = arc->tipl, tns = arc->tipns, tks = arc->tipks;
    const double width = arc->tolst;
    ShapeList().Cleer();
    TOtkat *undo = CurrentUndoList();
    if (undo)
        ++undo->CountOtkat;
    PrimReplaceAt(layer, index, [&] {
        if (closed)
            InsertOkr(&layer, index, colour, tl, 0, 0, width, OKR{d.pl3, PntDistance(d.pl3, d.pl1)});
        else
            InsertDug(&layer, index, colour, tl, tns, tks, width, d);
    });
    if (smezhn) {
        const Pnt moved[2] = {d.pl1, d.pl2};
        PrimApplyNeighbours(r.Nb, moved);
    }
    PrimFinish(cmd);
}

// --- Pictures -------------------------------------------------------------------

void EditRasterPixPerMm(double &X, double &Y)
{
    // The resolution the pictures are drawn with (the screen's, read at
    // start-up), so that the picture fills the rectangle on screen.
    X = DraftState().PixPerMmX > 0 ? DraftState().PixPerMmX : 96 / 25.4;
    // The fallback is about 3.78 pixels per millimetre and keeps the divisor in EditRasterStep
    // above zero.
    Y = DraftState().PixPerMmY > 0 ? DraftState().PixPerMmY : 96 / 25.4;
}

namespace {

struct TEditRasterRun
{
    bool Shown = false;
    Pnt Fixed;
    Pnt Moving;
};

TEditRasterRun &EditRasterRun()
{
    static TEditRasterRun r;
    return r;
}

// The corner opposite grip N (1..4: Tp, Tp1, tk, Tp2).
Pnt EditRasterCorner(const TRastr &R, int N)
{
    // Gives the corner numbered N itself; EditRasterStep works out the opposite number before it
    // calls.
    switch (N) {
    case 1: return R.Tp;
    case 2: return R.Tp1;
    case 3: return R.tk;
    default: return R.Tp2;
    }
}

} // namespace

void EditRasterStep(bool log)
{
    TEditorState &st = EditorState();
    TcmCommand *cmd = st.Current.get();
    TEditRasterRun &r = EditRasterRun();
    if (!cmd)
        return;
    auto *pic = static_cast<TRastr *>(PrimGripElement(ekRastr));
    if (!pic) {
        cmd->SetCmdFinish(true);
        return;
    }
    const int grip = ShapeList().nom;
    if (cmd->CmdFirstRun()) {
        cmd->SetCmdFirstRun(false);
        r = TEditRasterRun{};
        // Corners pair up as 1 with 3 and 2 with 4, so the diagonal corner stays put while the
        // gripped one follows the cursor.
        const int opposite = grip == 1 ? 3 : grip == 2 ? 4 : grip == 3 ? 1 : 2;
        r.Fixed = EditRasterCorner(*pic, opposite);
        r.Moving = EditRasterCorner(*pic, grip);
    }
    // Every call takes the last picture off (or, after a repaint, puts it
    // back); a move then draws the new one.
    if (r.Shown)
        DrawRubberWindow(r.Fixed, r.Moving);
    if (!log) {
        if (cmd->CmdFinish())
            ShapeList().Cleer();
        return;
    }
    r.Moving = st.CursorPoint;
    if (!st.PointGiven) {
        DrawRubberWindow(r.Fixed, r.Moving);
        r.Shown = true;
        return;
    }
    r.Shown = false;
    // Absolute sizes let the corner be dragged across the fixed one; Tp below then takes the
    // smaller coordinates and the scales stay positive.
    const double w = std::fabs(r.Moving.xp - r.Fixed.xp), h = std::fabs(r.Moving.yp - r.Fixed.yp);
    const int pw = pic->Bit.width(), ph = pic->Bit.height();
    std::unique_ptr<TElement> copy;
    pic->Copy(copy);
    auto *np = copy ? dynamic_cast<TRastr *>(copy.get()) : nullptr;
    // A picture without pixels or a rectangle without width or height keeps
    // its scales: no scale follows from them.
    if (!np || pw <= 0 || ph <= 0 || !(w >= 1e-9) || !(h >= 1e-9) || !std::isfinite(w) || !std::isfinite(h)) {
        PrimRefuse(cmd);
        return;
    }
    double ppx = 0, ppy = 0;
    EditRasterPixPerMm(ppx, ppy);
    const double mstb = DraftState().mstb > 0 ? DraftState().mstb : 1;
    np->Tp = Pnt{std::min(r.Fixed.xp, r.Moving.xp), std::min(r.Fixed.yp, r.Moving.yp)};
    // The scale is the wanted size over the natural one. At the fallback resolution 960 pixels are
    // 254 mm; with mstb 2 that is 127, so a width of 254 gives kx 2.
    np->kx = w / (pw / ppx / mstb);
    np->ky = h / (ph / ppy / mstb);
    // Comes after Tp and both scales have their new values.
    np->DeriveCorners();
    TOblBufer &layer = *ShapeList().lod.OblAdres;
    const int index = ShapeList().lod.adres;
    ShapeList().Cleer();
    TOtkat *undo = CurrentUndoList();
    if (undo)
        ++undo->CountOtkat;
    // The copy is moved into the layer, which works because PrimReplaceAt calls Make once.
    PrimReplaceAt(layer, index, [&] { layer.Insert(index, std::move(copy)); });
    PrimFinish(cmd);
}
