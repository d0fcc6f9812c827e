// The edit of radius and diameter dimensions: the dimension turned about
// the centre, the diameter line turned alone under a shelf, the text moved
// or put on a shelf, the text rewritten in the dialog.
#include "draft2d/commands/ui/RazmEditSteps.h"
#include "draft2d/commands/ui/RazmEditStepsImpl.h"

#include "draft2d/commands/RazmEdit.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"

#include <cmath>

namespace {

// Reported when a radius point is confirmed off the dimension's arc. RazmRadConfirm then returns
// with the action still set, so another point can be given.
const QString RazmRadImpossible = QStringLiteral("Tребуемое построение выполнить невозможно");

double RazmRadLen(const Pnt &A, const Pnt &B)
{
    return std::hypot(B.xp - A.xp, B.yp - A.yp);
}

// Points closer than 1e-12 have no direction; (1, 0) stands in for it, so the division can't fail
// and the result keeps unit length.
Pnt RazmRadDir(const Pnt &A, const Pnt &B)
{
    const double l = RazmRadLen(A, B);
    return l < 1e-12 ? Pnt{1, 0} : (B - A) / l;
}

// What the reading keeps beside the working records.
struct TRazmRadRead
{
    // A diameter dimension with podtip 1 counts as a radius here: its first element is the circle
    // or arc and its line comes second.
    bool Diameter = false;   // drawn across the circle
    bool OnArc = false;      // a radius on an arc
    OKR Circle;
    DUGA Arc;
    LIN Line;                // the diameter or radius line
    // The edit steps cut the nested buffer from this index on, so the elements before it survive:
    // the line alone for a diameter, the reference and the line for a radius.
    int FirstText = 1;       // the first element after the lines
};

// One state shared by all the steps here. RazmRadRead refills it at each reading, so the other
// functions rely on a reading having gone before.
TRazmRadRead &RazmRadState()
{
    static TRazmRadRead r;
    return r;
}

bool RazmRadIsLine(const TOblBufer &B, int I)
{
    return I >= 0 && I < B.Count() && B.Items(I)->nom == ekLin;
}

// Fills the shared state and the working records from the nested buffer, then shows the grips. It
// returns false when RazmEditOpen finds no dimension, and the step body then ends the command.
bool RazmRadRead(TRazmEditSession &S)
{
    TDraftState &s = DraftState();
    TRazmer *e = RazmEditOpen(S, rfRadial);
    if (!e)
        return false;
    TOblBufer &b = e->Structur;
    TRazmRadRead &r = RazmRadState();
    // Cleared whole, so that the arc or the flags of the dimension read before can't leak into
    // this one.
    r = {};
    r.Diameter = e->tiprazm == rzDiameter && e->podtip != 1;
    RazmEditReadFlags(*e);
    Primitiv &line = RazmRecord(rrLine);
    line = {};
    Primitiv p;
    const int li = r.Diameter ? 0 : 1;
    b.Items(li)->DaiGeom(p);
    r.Line = p.L;
    line.L = p.L;
    line.adres = li;
    s.CurrentColor = b.Items(li)->ColorEl;
    uint16_t arrow = b.Items(li)->tipns;
    // A radius may carry its arrow at either end of the line, so the second end is tried when the
    // first has none. Only marks 1 to 4 go into the style; another value leaves the style's arrow
    // as it was.
    if (!r.Diameter && arrow == 0)
        arrow = b.Items(li)->tipks;
    if (arrow >= 1 && arrow <= 4)
        s.ParRazmer80.strraz = uint8_t(arrow);
    if (r.Diameter) {
        // A diameter keeps no circle of its own, so it is derived from the line: ends (0, 0) and
        // (10, 0) give the centre (5, 0) and the radius 5.
        const Pnt c = (p.L.pl1 + p.L.pl2) / 2;
        r.Circle = {c, RazmRadLen(p.L.pl1, p.L.pl2) / 2};
        line.pl = c;
        line.O = r.Circle;
        // Only a copy is oriented, to learn the shelf zone; r.Line keeps the order of ends as
        // stored.
        LIN l = p.L;
        S.ShelfZone = OrientRazmLine(l);
        r.FirstText = 1;
    } else {
        Primitiv ref;
        b.Items(0)->DaiGeom(ref);
        if (b.Items(0)->nom == ekDug) {
            r.OnArc = true;
            r.Arc = ref.D;
            // The arc's third point is its centre, and the distance from it to the first point is
            // the radius.
            r.Circle = {ref.D.pl3, RazmRadLen(ref.D.pl1, ref.D.pl3)};
            RazmRecord(rrPrev).npr = 3;
        } else {
            r.Circle = ref.O;
            RazmRecord(rrPrev).npr = 2;
        }
        line.O = r.Circle;
        line.pl = p.L.pl1;
        // The extra line is looked for right after the radius line, at index 2, or one place
        // later, at 3, when the text is on a shelf.
        s.RazmToCentre = (!s.RazmOnShelf && RazmRadIsLine(b, 2)) || (s.RazmOnShelf && RazmRadIsLine(b, 3));
        r.FirstText = 2;
        S.LastValid = p.L.pl1;
    }
    LoadRazmTexts(*e);
    // The text is taken by its own point, except for a diameter on a shelf, where the grip sits at
    // the end of the leader if there is one.
    Pnt textGrip = RazmRecord(rrText1).tt.tp;
    if (r.Diameter && s.RazmOnShelf && RazmRadIsLine(b, 1)) {
        Primitiv leader;
        b.Items(1)->DaiGeom(leader);
        textGrip = leader.L.pl2;
    }
    // The text grip must stay last in both lists: RazmRadChooseGrip knows it by its number being
    // equal to the count.
    if (r.Diameter) {
        RazmEditShowGrips({p.L.pl1, p.L.pl2, textGrip});
        s.KomPoints[5] = textGrip;
    } else
        RazmEditShowGrips({p.L.pl1, textGrip});
    return true;
}

// The point on the circle towards P; false off the arc of an arc's radius.
bool RadiusPointPreviewAt(const Pnt &P, Pnt &OnCircle)
{
    const TRazmRadRead &r = RazmRadState();
    // The cursor is projected from the centre: with the centre (0, 0) and the radius 5, P = (6, 8)
    // gives (3, 4). A full circle accepts each direction, an arc only those between its ends.
    OnCircle = r.Circle.pl1 + RazmRadDir(r.Circle.pl1, P) * r.Circle.RO;
    return !r.OnArc || PntOnDuga(OnCircle, r.Arc);
}

// The angle in radians from the chosen grip to To, seen from the centre. It isn't brought into one
// turn: from 170 to -170 degrees it gives -340, which is the same rotation as +20.
double RazmRadTurn(const TRazmEditSession &S, const Pnt &To)
{
    const Pnt c = RazmRadState().Circle.pl1;
    return std::atan2(To.yp - c.yp, To.xp - c.xp) - std::atan2(S.GripPoint.yp - c.yp, S.GripPoint.xp - c.xp);
}

// Plain rotation about C by Fi radians; a positive Fi takes the x direction towards the y
// direction.
Pnt RazmRadTurned(const Pnt &P, const Pnt &C, double Fi)
{
    const double x = P.xp - C.xp, y = P.yp - C.yp;
    return {C.xp + x * std::cos(Fi) - y * std::sin(Fi), C.yp + x * std::sin(Fi) + y * std::cos(Fi)};
}

// Draws the preview of the action in work. The same call with the same point also erases it, so
// the result may depend only on P and on state that hasn't changed since the preview was shown.
void RazmRadDraw(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    const TRazmRadRead &r = RazmRadState();
    TRazmer *e = RazmEditElement();
    const Pnt c = r.Circle.pl1;
    switch (S.Action) {
    case raRotate:
        if (e) {
            const double fi = RazmRadTurn(S, P);
            RazmEditRubberBuffer(e->Structur, [&](const Pnt &Q) { return RazmRadTurned(Q, c, fi); });
        }
        break;
    case raRadiusPoint:
        if (e) {
            // The turn goes to LastValid and not to P, so off the arc the preview rests at the
            // last good place. RazmEdStepBody erases the old preview before Moving changes
            // LastValid, otherwise the erasing would miss it.
            const double fi = RazmRadTurn(S, S.LastValid);
            DrawRubberLine(S.LastValid, c);
            RazmEditRubberBuffer(e->Structur, [&](const Pnt &Q) { return RazmRadTurned(Q, c, fi); });
        }
        break;
    case raRotateLine:
        s.KomPoints[0] = P;
        BuildRadiusRazmLine(false);
        break;
    case raShelf: RazmEditShelfPreview(S, P, r.Diameter ? 1 : 2); break;
    case raMoveText:
        s.KomPoints[5] = P;
        PlaceLinearRazmText(false);
        break;
    default: break;
    }
}

// A cursor point of the radius point: its place on the circle kept while it
// stays on the arc.
void RazmRadMoving(TRazmEditSession &S, const Pnt &P)
{
    Pnt q;
    if (S.Action == raRadiusPoint && RadiusPointPreviewAt(P, q))
        S.LastValid = q;
}

// The dimension at rrPrev replaced by a copy of itself turned by Fi about
// the centre (the reference circle or arc of a radius kept unturned).
void RazmRadReplaceTurned(double Fi)
{
    TDraftState &s = DraftState();
    const Primitiv rec = RazmRecord(rrPrev);
    TRazmer *e = RazmEditElement();
    if (!e)
        return;
    const TRazmRadRead &r = RazmRadState();
    // Affin puts its result into the current output buffer, so that is pointed at a temporary one
    // for this call alone. Anything but exactly one element there leaves the dimension in place.
    TOblBufer tmp(TempLayerNumber);
    {
        TDraftValueScope<TOblBufer *> out(s.OutBufer, &tmp);
        e->Affin(false, Fi, 0, 0, 1, r.Circle.pl1, true);
    }
    if (tmp.Count() != 1)
        return;
    std::unique_ptr<TElement> turned = tmp.Extract(0);
    auto *t = static_cast<TRazmer *>(turned.get());
    // Turning an arc about its own centre still moves its ends, so the copy's first element gives
    // way to the unturned reference.
    if (!r.Diameter && t->Structur.Count() > 0 && e->Structur.Count() > 0) {
        t->Structur.Extract(0);
        t->Structur.WroblInsert(0, *e->Structur.Items(0));
    }
    // The copy takes the same index in the same list, so rrPrev still leads to the dimension when
    // RazmEditDone looks it up.
    rec.OblAdres->TakeOut(rec.adres);
    rec.OblAdres->Insert(rec.adres, std::move(turned));
}

// A diameter uses the shared two-click shelf. A radius goes through ShelfPointStep for both
// clicks, because that step may refuse the shelf and the old texts must then return.
void RazmRadShelfClick(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    TRazmRadRead &r = RazmRadState();
    TRazmer *e = RazmEditElement();
    if (!e)
        return;
    if (r.Diameter) {
        RazmEditShelfClick(S, P, r.FirstText, 1, [&r] { RazmRecord(rrLine).L = r.Line; });
        return;
    }
    if (S.ShelfFirst)
        s.KomPoints[5] = P;
    else
        s.KomPoints[6] = P;
    // The text grip may have left an oriented line in the record; the shelf is built from the line
    // as read, which is element 1 of a radius.
    RazmRecord(rrLine).L = r.Line;
    RazmRecord(rrLine).adres = 1;
    QString error;
    if (S.ShelfFirst) {
        ShelfPointStep(2, true, S.ShelfFirst, error);
        if (!error.isEmpty())
            TcmCommand::Error(error);
        return;
    }
    // The old texts go first; they come back when the shelf is refused.
    std::unique_ptr<TElement> backup;
    e->Copy(backup);
    RazmEditTouch(S, *e);
    RazmEditCut(e->Structur, r.FirstText);
    if (!ShelfPointStep(2, true, S.ShelfFirst, error)) {
        auto *old = static_cast<TRazmer *>(backup.get());
        // The dimension object itself stays and only its contents are refilled in their old order.
        // It is drawn again because RazmEditTouch took it off the screen, and the action isn't
        // reset, so another point can be tried.
        RazmEditCut(e->Structur, 0);
        for (int i = 0; i < old->Structur.Count(); ++i)
            e->Structur.Wrobl(*old->Structur.Items(i));
        if (!s.DrawOff)
            e->Draw();
        if (!error.isEmpty())
            TcmCommand::Error(error);
        return;
    }
    e->gde_nadp = 2;
    RazmEditDone(S, true);
}

void EditRadiusRazmText(TRazmEditSession &S)
{
    TDraftState &s = DraftState();
    const TRazmRadRead &r = RazmRadState();
    TRazmer *e = RazmEditAskText(S);
    if (!e)
        return;
    LIN l = r.Line;
    S.ShelfZone = OrientRazmLine(l);
    s.RazmOnShelf = S.ShelfZone || s.ParRazmer.polka;
    // Room needed beside the text: 11 mm with arrow 1 or 2, else 2 mm. At scale 1 a text of 20 on
    // a line of 30 goes aside with arrow 1 (31 > 30) and stays on the line with arrow 3 (22).
    const double K = RazmEditMm(s.ParRazmer80.strraz < 3 ? 11 : 2);
    const bool aside = s.RazmTextLen + K > RazmRadLen(l.pl1, l.pl2) || s.ParRazmer.Handrn;
    s.RazmTextAside = aside;
    RazmRecord(rrLine).L = l;
    if (!s.RazmOnShelf && !aside)
        RazmEditTextOnLine(S, *e, l, r.FirstText);
    else
        RazmEditAskTextPlace(S, *e);
}

// The last grip is the text's; the others turn the dimension or its line.
void RazmRadChooseGrip(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    TShapeList &grips = ShapeList();
    const TRazmRadRead &r = RazmRadState();
    if (grips.Count() == 0)
        return;
    const int g = grips.FindAny(P);
    RazmEditTakeGrip(S, g);
    s.KomPoints[3] = S.GripPoint;
    if (g == grips.Count()) {
        RazmEditTextGrip(S, raMoveText);
        RazmRecord(rrLine).L = r.Line;
        if (S.Action == raMoveText) {
            // A text moved freely is placed along the oriented line, while a shelf starts from the
            // line as read.
            LIN l = r.Line;
            OrientRazmLine(l);
            RazmRecord(rrLine).L = l;
        }
        return;
    }
    if (r.Diameter)
        S.Action = s.RazmOnShelf ? raRotateLine : raRotate;
    else {
        S.Action = raRadiusPoint;
        // Starting from the grip itself makes the first preview a turn by zero.
        S.LastValid = S.GripPoint;
    }
    RazmRecord(rrLine).pl = r.Circle.pl1;
    RazmRecord(rrLine).O = r.Circle;
}

// Carries out the action at the confirmed point. A branch that returns before RazmEditDone leaves
// the action in force.
void RazmRadConfirm(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    const TRazmRadRead &r = RazmRadState();
    switch (S.Action) {
    case raRotate:
        RazmRadReplaceTurned(RazmRadTurn(S, P));
        RazmEditDone(S, true);
        break;
    case raRadiusPoint: {
        Pnt q;
        if (!RadiusPointPreviewAt(P, q)) {
            TcmCommand::Error(RazmRadImpossible);
            return;
        }
        RazmRadReplaceTurned(RazmRadTurn(S, q));
        RazmEditDone(S, true);
        break;
    }
    case raRotateLine: {
        TRazmer *e = RazmEditElement();
        if (!e)
            return;
        RazmEditTouch(S, *e);
        RazmRecord(rrLine).pl = r.Circle.pl1;
        RazmRecord(rrLine).O = r.Circle;
        s.KomPoints[0] = P;
        // Whatever the builder emits lands in this temporary buffer and is dropped; only the line
        // it leaves in rrLine is used, put in place of element 0 with the old line type and end
        // marks.
        TOblBufer tmp(TempLayerNumber);
        {
            TDraftValueScope<TOblBufer *> out(s.OutBufer, &tmp);
            BuildRadiusRazmLine(true);
        }
        const LIN l = RazmRecord(rrLine).L;
        const TElement *old = e->Structur.Items(0);
        ChangeLin(&e->Structur, 0, old->tipl, old->tipns, old->tipks, -1, l);
        RazmEditDone(S, true);
        break;
    }
    case raShelf: RazmRadShelfClick(S, P); break;
    case raMoveText:
        RazmEditMoveTextClick(S, P, r.FirstText, [&r] {
            // A radius places its line and leader again for the moved text.
            if (!r.Diameter) {
                RazmRecord(rrLine).pl = r.Line.pl1;
                RazmRecord(rrLine).adres = 1;
                PlaceRadiusRazmStep(3);
            }
        });
        break;
    default: break;
    }
}

void RazmRadStep(bool log)
{
    static constexpr TRazmEditProcs procs{RazmRadRead,      RazmRadDraw,    EditRadiusRazmText,
                                          RazmRadChooseGrip, RazmRadConfirm, RazmRadMoving};
    RazmEditStep(log, procs);
}

} // namespace

// Both entries run the same body; the reading tells a diameter from a radius by the dimension's
// own type and sub-type.
void EditDiamRazmStep(bool log)
{
    RazmRadStep(log);
}

void EditRadiusRazmStep(bool log)
{
    RazmRadStep(log);
}
