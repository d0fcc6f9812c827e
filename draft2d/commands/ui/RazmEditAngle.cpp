// The edit of angular dimensions: extension lines slid along their lines,
// the arc dragged through the cursor (the small or the large arc), the text
// moved along the arc or put on a shelf, the text rewritten in the dialog.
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

const QString RazmAngImpossible = QStringLiteral("Tребуемое построение выполнить невозможно");
const QString RazmAngForbidden = QStringLiteral("Надпись в запретной зоне");

// The dimension as RazmAngRead found it, kept between the steps. In the structure the extension
// lines come first, then the arc at ArcIndex, then the text, and the index arithmetic below
// depends on that order. Previews change the working records, not this copy.
struct TRazmAngRead
{
    bool TwoLines = true;    // sub-types 0, 2, 3, 4
    int ArcIndex = 2;
    int Lines = 2;           // extension lines before the arc
    LIN Ext[2];
    uint16_t Tl[2] = {2, 2};
    DUGA Arc;
};

TRazmAngRead &RazmAngState()
{
    // One instance for both edit commands, reset at the start of each successful read.
    static TRazmAngRead r;
    return r;
}

Pnt RazmAngFoot(const Pnt &P, const LIN &L)
{
    // Projects P on the infinite line through L, so the foot may lie beyond its ends: for
    // (0,0)-(10,0) and P = (14,3) the result is (14,0). A line of no length gives its first point
    // instead of a division by zero.
    const double l = std::hypot(L.pl2.xp - L.pl1.xp, L.pl2.yp - L.pl1.yp);
    if (l < 1e-12)
        return L.pl1;
    const Pnt d = (L.pl2 - L.pl1) / l;
    return L.pl1 + d * ((P.xp - L.pl1.xp) * d.xp + (P.yp - L.pl1.yp) * d.yp);
}

// The extension lines and the arc into the working records.
void RazmAngRecords()
{
    const TRazmAngRead &r = RazmAngState();
    Primitiv &x1 = RazmRecord(rrExt1), &x2 = RazmRecord(rrExt2), &line = RazmRecord(rrLine);
    // Both records are emptied first, so a dimension with fewer extension lines keeps none from an
    // earlier fill.
    x1 = {};
    x2 = {};
    if (r.Lines > 0) {
        x1.npr = ekLin;
        x1.L = r.Ext[0];
        x1.tl = r.Tl[0];
    }
    if (r.Lines > 1) {
        x2.npr = ekLin;
        x2.L = r.Ext[1];
        x2.tl = r.Tl[1];
    }
    line.D = r.Arc;
    line.adres = r.ArcIndex;
    // The full circle under the arc: centre pl3, radius the distance from pl3 to pl1, so (0,0) and
    // (3,4) give 5.
    line.O = OKR{r.Arc.pl3, std::hypot(r.Arc.pl1.xp - r.Arc.pl3.xp, r.Arc.pl1.yp - r.Arc.pl3.yp)};
    // Both arrow ends take the current strraz, which RazmAngRead therefore sets before it fills
    // the records.
    line.tns = line.tks = DraftState().ParRazmer80.strraz;
}

bool RazmAngRead(TRazmEditSession &S)
{
    TDraftState &s = DraftState();
    TRazmer *e = RazmEditOpen(S, rfAngular);
    if (!e)
        return false;
    TOblBufer &b = e->Structur;
    TRazmAngRead &r = RazmAngState();
    r = {};
    r.TwoLines = e->podtip != 1;
    // Sub-type 1 has one extension line when its first element is a line, otherwise none; the arc
    // follows directly, at index 1 or 0.
    r.Lines = r.TwoLines ? 2 : b.Items(0)->nom == ekLin ? 1 : 0;
    r.ArcIndex = r.Lines;
    for (int i = 0; i < r.Lines; ++i) {
        Primitiv p;
        b.Items(i)->DaiGeom(p);
        r.Ext[i] = p.L;
        r.Tl[i] = b.Items(i)->tipl;
    }
    Primitiv a;
    TElement *arc = b.Items(r.ArcIndex);
    arc->DaiGeom(a);
    r.Arc = a.D;
    s.CurrentColor = arc->ColorEl;
    // Other values leave the current arrow parameter as it was.
    if (arc->tipns >= 1 && arc->tipns <= 4)
        s.ParRazmer80.strraz = uint8_t(arc->tipns);
    RazmEditReadFlags(*e);
    RazmAngRecords();
    LoadRazmTexts(*e);
    CalcArcRazmAngle(r.Arc);
    // Filled again so the records end with the geometry as read, whatever the text loading and
    // angle calculation did to them.
    RazmAngRecords();
    const Pnt text = RazmRecord(rrText1).tt.tp;
    if (r.TwoLines) {
        // The order of the points sets the grip numbers RazmAngChooseGrip tests, counted from 1.
        // With two lines a fourth grip exists only for a text on a shelf.
        if (s.RazmOnShelf)
            RazmEditShowGrips({r.Ext[0].pl1, r.Ext[1].pl1, r.Arc.pl1, text});
        else
            RazmEditShowGrips({r.Ext[0].pl1, r.Ext[1].pl1, r.Arc.pl1});
    } else if (r.Lines == 1)
        RazmEditShowGrips({r.Ext[0].pl1, r.Arc.pl2, text});
    else
        RazmEditShowGrips({r.Arc.pl1, r.Arc.pl2, text});
    return true;
}

void RazmAngDraw(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    const TRazmAngRead &r = RazmAngState();
    switch (S.Action) {
    case raExtLine: {
        // Grips count from 1 and extension lines from 0. Only Action raExtLine gets here, and it
        // is set for line grips alone.
        const LIN &x = r.Ext[S.Grip - 1];
        DrawRubberLine(RazmAngFoot(P, x), x.pl2);
        break;
    }
    case raArc:
        // Each cursor move starts from the geometry as read, so one preview does not build on the
        // previous one.
        RazmAngRecords();
        s.KomPoints[3] = P;
        if (r.TwoLines)
            BuildAngleRazmArc(false, EditorState().RazmSmallArc);
        else
            BuildArcRazmLines(false);
        break;
    case raArcText:
        s.KomPoints[5] = P;
        PlaceAngleRazmText(false);
        break;
    case raShelf: RazmEditShelfPreview(S, P, 1); break;
    default: break;
    }
}

// The shelf is wanted when the text does not fit along the arc.
bool RazmAngNeedsShelf(const LIN &L)
{
    const TDraftState &s = DraftState();
    // The margin is larger for strraz up to 2. The test is strict: if the text is 20 long and the
    // margin converts to 11, a chord of 30 needs the shelf and one of 31 does not.
    const double K = RazmEditMm(s.ParRazmer80.strraz <= 2 ? 11 : 2);
    return std::hypot(L.pl2.xp - L.pl1.xp, L.pl2.yp - L.pl1.yp) < s.RazmTextLen + K;
}

// The text again after the arc changed: on the arc at once, else the shelf.
void RazmAngPlaceText(TRazmEditSession &S, TRazmer &E, bool WasOnShelf)
{
    TDraftState &s = DraftState();
    LIN l = RazmRecord(rrLine).L;
    OrientRazmLine(l);
    RazmRecord(rrLine).L = l;
    // Formatting comes before the fit test, which compares the chord with RazmTextLen.
    RazmEditFormat(E);
    if (!WasOnShelf && !RazmAngNeedsShelf(l)) {
        // PlaceArcRazmText can raise this flag itself, so it is cleared before the call and tested
        // again after it.
        s.RazmOnShelf = false;
        PlaceArcRazmText(RazmRecord(rrLine).D);
        if (!s.RazmOnShelf) {
            AddRazmText(s.RazmTextAngle);
            E.gde_nadp = 1;
            RazmEditDone(S, true);
            return;
        }
    }
    // No text has been added at this point; the edit stays open and the next click goes to the
    // shelf branch.
    s.RazmOnShelf = true;
    S.Action = raShelf;
    S.ShelfFirst = true;
}

void RazmAngConfirm(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    TRazmAngRead &r = RazmAngState();
    TRazmer *e = RazmEditElement();
    if (!e)
        return;
    switch (S.Action) {
    case raExtLine: {
        const LIN &x = r.Ext[S.Grip - 1];
        RazmEditTouch(S, *e);
        // The grip number less one is also the line's index in the structure. The pl2 end stays
        // where it was and pl1 slides to the foot.
        ChangeLin(&e->Structur, S.Grip - 1, 2, 0, 0, -1, LIN{RazmAngFoot(P, x), x.pl2});
        RazmEditDone(S, true);
        break;
    }
    case raArc: {
        RazmEditTouch(S, *e);
        // Remembered before the rebuild, because the flag is shared state and the text placing
        // needs its earlier value.
        const bool wasOnShelf = s.RazmOnShelf;
        RazmAngRecords();
        s.KomPoints[3] = P;
        if (r.TwoLines) {
            e->Structur.AllClear();
            BuildAngleRazmArc(true, EditorState().RazmSmallArc);
        } else {
            RazmEditCut(e->Structur, 0);
            BuildArcRazmLines(true);
        }
        // The measure just built goes into the element before its text is formatted.
        e->Zna = RazmRecord(rrLine).max;
        if (r.TwoLines)
            RazmAngPlaceText(S, *e, wasOnShelf);
        else {
            // The text follows along the new arc.
            s.KomPoints[5] = DugaMiddle(RazmRecord(rrLine).D);
            RazmEditFormat(*e);
            // A text that stood on a shelf skips the attempt on the arc altogether, so nothing is
            // added there before the shelf is asked for.
            if (wasOnShelf || !PlaceAngleRazmText(true)) {
                s.RazmOnShelf = true;
                S.Action = raShelf;
                S.ShelfFirst = true;
            } else {
                e->gde_nadp = 3;
                RazmEditDone(S, true);
            }
        }
        break;
    }
    case raArcText: {
        s.KomPoints[5] = P;
        RazmEditTouch(S, *e);
        // Removes what follows the arc: with two extension lines the arc is element 2 and the cut
        // starts at 3.
        RazmEditCut(e->Structur, r.ArcIndex + 1);
        if (!PlaceAngleRazmText(true)) {
            // Refused on the arc: the shelf starts at the arc's middle and
            // its direction is asked for.
            S.Action = raShelf;
            S.ShelfFirst = false;
            // The refused click is used up, and step 4 waits for a new one to place the shelf.
            EditorState().PointGiven = false;
            SetCommandStep(4);
            TcmCommand::Error(RazmAngForbidden);
            return;
        }
        e->gde_nadp = 3;
        RazmEditDone(S, true);
        break;
    }
    case raShelf: RazmEditShelfClick(S, P, r.ArcIndex + 1, 1); break;
    default: break;
    }
}

void RazmAngChooseGrip(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    TShapeList &grips = ShapeList();
    TRazmAngRead &r = RazmAngState();
    if (grips.Count() == 0)
        return;
    const int g = grips.FindAny(P);
    RazmEditTakeGrip(S, g);
    if (r.TwoLines) {
        if (g == 1 || g == 2) {
            S.Action = raExtLine;
            return;
        }
        if (g == 3) {
            Pnt v;
            // The crossing is the vertex of the angle and is handed to the arc building through
            // KomPoints[4]. When there is none, the grip is released and Action stays unchanged.
            if (!RazmLinesCrossing(r.Ext[0], r.Ext[1], v)) {
                // Parallel extension lines meet nowhere: no arc about them.
                S.Grip = 0;
                grips.nom = 0;
                TcmCommand::Error(RazmAngImpossible);
                return;
            }
            s.KomPoints[4] = v;
            S.Action = raArc;
            return;
        }
        // The text grip is there only when the text is on a shelf.
        CalcArcRazmAngle(r.Arc);
        RazmEditTextGrip(S, raShelf);
        return;
    }
    // Sub-type 1: the extension line, the arc's end, the text.
    if (g == 1 && r.Lines == 1) {
        S.Action = raExtLine;
        return;
    }
    // The text is always the last grip of sub-type 1. Without an extension line grips 1 and 2 are
    // both arc ends; with one, grip 2 is the only arc end.
    if (g == grips.Count())
        RazmEditTextGrip(S, raArcText);
    else
        S.Action = raArc;
}

void EditAngleRazmTexts(TRazmEditSession &S)
{
    TDraftState &s = DraftState();
    const TRazmAngRead &r = RazmAngState();
    // The dialog shows the angle of the arc.
    TRazmer *e = RazmEditAskText(S, [&r] { CalcArcRazmAngle(r.Arc); });
    // Nothing has been cut yet, so leaving here keeps the present text.
    if (!e)
        return;
    LIN l = RazmRecord(rrLine).L;
    OrientRazmLine(l);
    RazmRecord(rrLine).L = l;
    bool shelf = s.ParRazmer.polka;
    // A requested shelf stays. Otherwise a text too long for the chord gets one, except for
    // RazmSubKind 3, which goes to the arc even when it is short.
    if (!(s.RazmSubKind == 3 && !shelf) && RazmAngNeedsShelf(l))
        shelf = true;
    RazmEditCut(e->Structur, r.ArcIndex + 1);
    if (!shelf) {
        s.RazmOnShelf = false;
        PlaceArcRazmText(r.Arc);
        // If the placing itself asked for a shelf, no text is added here and the user is asked for
        // the place instead.
        if (!s.RazmOnShelf) {
            AddRazmText(s.RazmTextAngle);
            e->gde_nadp = 1;
            RazmEditDone(S, true);
            return;
        }
    }
    s.RazmOnShelf = true;
    RazmEditAskTextPlace(S, *e);
}

// A cursor point of the text moved along the arc: a direction where texts
// may not stand is said at once.
void RazmAngMoving(TRazmEditSession &S, const Pnt &P)
{
    if (S.Action != raArcText)
        return;
    bool forbidden = false;
    const Pnt O = RazmRecord(rrLine).D.pl3;
    // The direction is taken from the arc's centre to the cursor, in radians; only the forbidden
    // flag is used and the returned value is dropped.
    AngleRazmTextDirection(std::atan2(P.yp - O.yp, P.xp - O.xp), forbidden);
    if (forbidden)
        TcmCommand::Error(RazmAngImpossible);
}

void RazmAngStep(bool log)
{
    // The entries go by position: read, draw, text dialog, grip choice, confirm, cursor move.
    static constexpr TRazmEditProcs procs{RazmAngRead,      RazmAngDraw,    EditAngleRazmTexts,
                                          RazmAngChooseGrip, RazmAngConfirm, RazmAngMoving};
    RazmEditStep(log, procs);
}

} // namespace

void AngleRazmEditStep(bool log)
{
    // Both entry points run the same routine; RazmAngRead tells the two forms apart by the
    // element's sub-type.
    RazmAngStep(log);
}

void ArcRazmEditStep(bool log)
{
    RazmAngStep(log);
}
