// The edit of linear dimensions: origins, dimension-line ends and the text
// dragged by their grips, the text rewritten in the dialog.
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

#include <algorithm>
#include <cmath>

namespace {

Pnt RazmLinDir(const Pnt &A, const Pnt &B)
{
    const double l = std::hypot(B.xp - A.xp, B.yp - A.yp);
    return l < 1e-12 ? Pnt{1, 0} : (B - A) / l;
}

double RazmLinLen(const LIN &L)
{
    return std::hypot(L.pl2.xp - L.pl1.xp, L.pl2.yp - L.pl1.yp);
}

Pnt RazmLinFoot(const Pnt &P, const LIN &L)
{
    const Pnt d = RazmLinDir(L.pl1, L.pl2);
    return L.pl1 + d * ((P.xp - L.pl1.xp) * d.xp + (P.yp - L.pl1.yp) * d.yp);
}

// The dimension's own lines as read: kept apart from the working records,
// which the builders change.
struct TRazmLinRead
{
    LIN Ext1, Ext2, Dim;
    uint16_t Tl1 = 2, Tl2 = 2, Tns = 0, Tks = 0;
};

TRazmLinRead &RazmLinLines()
{
    static TRazmLinRead r;
    return r;
}

LIN RazmLinLineAt(const TOblBufer &B, int I, uint16_t *Tl = nullptr, uint16_t *Tns = nullptr, uint16_t *Tks = nullptr)
{
    Primitiv p;
    B.Items(I)->DaiGeom(p);
    const TElement *e = B.Items(I);
    if (Tl)
        *Tl = e->tipl;
    if (Tns)
        *Tns = e->tipns;
    if (Tks)
        *Tks = e->tipks;
    return p.L;
}

// Preparation: the dimension read into the working state, its grips shown.
bool RazmLinRead(TRazmEditSession &S)
{
    TDraftState &s = DraftState();
    TRazmer *e = RazmEditOpen(S, rfLinear);
    if (!e)
        return false;
    TOblBufer &b = e->Structur;
    TRazmLinRead &r = RazmLinLines();
    r.Ext1 = RazmLinLineAt(b, 0, &r.Tl1);
    r.Ext2 = RazmLinLineAt(b, 1, &r.Tl2);
    r.Dim = RazmLinLineAt(b, 2, nullptr, &r.Tns, &r.Tks);
    // The edit works on the dimension line as the builders make it, from
    // the second extension line to the first.
    if (RazmLineStoredReversed(r.Dim, r.Ext2)) {
        std::swap(r.Dim.pl1, r.Dim.pl2);
        std::swap(r.Tns, r.Tks);
    }
    s.CurrentColor = b.Items(2)->ColorEl;
    RazmEditReadFlags(*e);
    s.RazmAligned = e->paral;
    Primitiv &line = RazmRecord(rrLine);
    line = {};
    line.npr = ekLin;
    line.adres = 2;
    line.L = r.Dim;
    line.tns = r.Tns;
    line.tks = r.Tks;
    line.max = e->Zna;
    RazmRecord(rrExt1).L = r.Ext1;
    RazmRecord(rrExt1).tl = r.Tl1;
    RazmRecord(rrExt2).L = r.Ext2;
    RazmRecord(rrExt2).tl = r.Tl2;
    uint16_t arrow = r.Tns;
    if (s.RazmSubKind == 1 && arrow == 0)
        arrow = r.Tks;
    if (s.RazmSubKind == 4)
        arrow = r.Tks != 0 ? r.Tks : r.Tns;
    if (arrow >= 1 && arrow <= 4)
        s.ParRazmer80.strraz = uint8_t(arrow);
    const LIN before = line.L;
    S.ShelfZone = OrientRazmLine(line.L);
    if (s.RazmSubKind == 1 && !before.pl1.Equals(line.L.pl1))
        std::swap(line.tns, line.tks);
    LoadRazmTexts(*e);
    s.KomPoints[1] = r.Ext1.pl1;
    s.KomPoints[2] = r.Ext2.pl1;
    s.KomPoints[3] = r.Dim.pl1;
    const Pnt text = RazmRecord(rrText1).tt.tp;
    switch (s.RazmSubKind) {
    case 1: RazmEditShowGrips({r.Ext1.pl1, r.Dim.pl2, r.Dim.pl1, text}); break;
    case 3:
        if (s.RazmOnShelf)
            RazmEditShowGrips({r.Ext2.pl1, text});
        else
            RazmEditShowGrips({r.Ext2.pl1});
        break;
    case 4: RazmEditShowGrips({r.Ext2.pl1, r.Dim.pl1, text}); break;
    default: RazmEditShowGrips({r.Ext1.pl1, r.Ext2.pl1, r.Dim.pl1, r.Dim.pl2, text}); break;
    }
    return true;
}

// The second origin's new place: the dimension line stays where it was.
void RazmLinMoveOrigin2(const Pnt &P)
{
    TDraftState &s = DraftState();
    const TRazmLinRead &r = RazmLinLines();
    s.KomPoints[2] = P;
    const Pnt e = RazmLinDir(r.Ext2.pl1, r.Dim.pl1);
    const Pnt d = RazmLinDir(r.Dim.pl1, r.Dim.pl2);
    const double den = e.xp * d.yp - e.yp * d.xp;
    if (std::fabs(den) > 1e-12) {
        const double t = ((r.Dim.pl1.xp - P.xp) * d.yp - (r.Dim.pl1.yp - P.yp) * d.xp) / den;
        s.KomPoints[3] = P + e * t;
    }
}

// The points of the rebuild for the grip's action at the cursor P.
void RazmLinPoints(const TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    switch (S.Action) {
    case raOrigin1: s.KomPoints[1] = P; break;
    case raOrigin2: RazmLinMoveOrigin2(P); break;
    case raLine: {
        Pnt q = P;
        if (s.RazmOrtho && s.RazmSubKind != 4)
            RazmOrthoSnap(s.KomPoints[2], q);
        s.KomPoints[3] = q;
        break;
    }
    case raFastOrigin:
        s.KomPoints[2] = P;
        s.KomPoints[3] = P;
        break;
    default: break;
    }
}

// The common line's working records of a sub-type 3 dimension: the line
// from the common base to the dimension's end, its run direction.
void RazmLinFastRecords()
{
    const TRazmLinRead &r = RazmLinLines();
    Primitiv &line = RazmRecord(rrLine);
    line.npr = ekLin;
    // The line runs from the second extension line to the common base.
    const LIN common{r.Dim.pl2, r.Dim.pl1};
    RazmRecord(rrText3).L = common;
    const Pnt d = RazmLinDir(common.pl1, common.pl2);
    const double tol = DraftState().DraftTolerance;
    auto sgn = [tol](double v) { return std::fabs(v) <= tol ? 0.0 : v > 0 ? 1.0 : -1.0; };
    RazmRecord(rrExt1).pl = {sgn(d.xp), sgn(d.yp)};
    RazmRecord(rrExt2).L = r.Ext2;
}

// The leader of a shelf: from the dimension's end on a common line, else
// from the line.
int RazmLinShelfMode()
{
    return DraftState().RazmSubKind == 3 ? 2 : 1;
}

void RazmLinDraw(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    const TRazmLinRead &r = RazmLinLines();
    switch (S.Action) {
    case raOrigin1:
    case raOrigin2:
    case raLine:
        RazmLinPoints(S, P);
        if (s.RazmSubKind == 4) {
            RazmRecord(rrLine).L = r.Dim;
            RazmRecord(rrExt1).L = r.Ext1;
            MoveLinearRazmLine(false);
        } else if (s.RazmSubKind == 1) {
            TRazmer *e = RazmEditElement();
            if (e)
                RazmEditRubberBuffer(e->Structur, [d = P - S.GripPoint](const Pnt &Q) { return Q + d; });
        } else {
            BuildLinearRazmLines(false, s.RazmSubKind, r.Tl1, r.Tl2);
        }
        break;
    case raLineStart:
        DrawRubberLine(r.Dim.pl2, RazmLinFoot(P, r.Dim));
        DrawCrossMark(RazmLinFoot(P, r.Dim));
        break;
    case raFastOrigin:
        RazmLinPoints(S, P);
        RazmLinFastRecords();
        BuildFastRazmLines(false, r.Tks, r.Tns);
        break;
    case raShelf: RazmEditShelfPreview(S, P, RazmLinShelfMode()); break;
    case raMoveText:
        s.KomPoints[5] = P;
        PlaceLinearRazmText(false);
        break;
    default: break;
    }
}

// The text after the dimension's lines changed or the text was moved: on the
// line at once, else the shelf clicks or the moved text.
void RazmLinPlaceText(TRazmEditSession &S, TRazmer &E, bool Aside)
{
    TDraftState &s = DraftState();
    LIN l = RazmRecord(rrLine).L;
    S.ShelfZone = OrientRazmLine(l);
    if (!s.RazmOnShelf && !Aside && !S.ShelfZone) {
        RazmEditTextOnLine(S, E, l, 3);
        return;
    }
    RazmRecord(rrLine).L = l;
    if (s.RazmOnShelf || S.ShelfZone) {
        s.RazmOnShelf = true;
        S.Action = raShelf;
        S.ShelfFirst = true;
    } else
        S.Action = raMoveText;
}

// The confirmed point of an origin or dimension-line grip.
void RazmLinRebuild(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    TRazmer *e = RazmEditElement();
    if (!e)
        return;
    const TRazmLinRead r = RazmLinLines();
    const bool origin = S.Action == raOrigin1 || S.Action == raOrigin2 || S.Action == raFastOrigin;
    RazmLinPoints(S, P);
    RazmEditTouch(S, *e);
    ShapeList().Cleer();
    if (s.RazmSubKind == 3) {
        RazmLinFastRecords();
        // The common base's extension line stays; the rest is built anew.
        std::unique_ptr<TElement> first = e->Structur.Extract(0);
        e->Structur.AllClear();
        e->Structur.Add(std::move(first));
        if (!BuildFastRazmLines(true, r.Tks, r.Tns)) {
            // Against the run of the chain: nothing is built, the
            // dimension is left as it was.
            RazmEditClose(S);
            RazmEditDone(S, false);
            return;
        }
    } else {
        e->Structur.AllClear();
        if (s.RazmSubKind == 4) {
            RazmRecord(rrLine).npr = ekLin;
            RazmRecord(rrLine).L = r.Dim;
            RazmRecord(rrExt1).L = r.Ext1;
            MoveLinearRazmLine(true);
        } else {
            RazmRecord(rrLine).npr = ekLin;
            BuildLinearRazmLines(true, s.RazmSubKind, r.Tl1, r.Tl2);
        }
    }
    Primitiv &line = RazmRecord(rrLine);
    const double length = RazmLinLen(line.L);
    if (origin || e->Zna != 0)
        e->Zna = s.RazmSubKind == 3 ? line.max : length;
    RazmEditFormat(*e);
    const double K = RazmEditMm(line.tns < 3 ? 11 : 2);
    s.RazmTextAside = s.RazmTextLen + K > length;
    RazmLinPlaceText(S, *e, s.RazmTextAside);
}

// A one-arrow dimension's line start slid along its line.
void RazmLinMoveStart(TRazmEditSession &S, const Pnt &P)
{
    TRazmer *e = RazmEditElement();
    if (!e)
        return;
    const TRazmLinRead &r = RazmLinLines();
    const Pnt f = RazmLinFoot(P, r.Dim);
    RazmEditTouch(S, *e);
    ShapeList().Cleer();
    const LIN l{f, r.Dim.pl2};
    ChangeLin(&e->Structur, 2, 2, r.Tns, r.Tks, -1, l);
    RazmRecord(rrLine).L = l;
    RazmLinPlaceText(S, *e, DraftState().RazmTextAside);
}

// The text rewritten in the dialog (the command's text button).
void EditLinearRazmText(TRazmEditSession &S)
{
    TDraftState &s = DraftState();
    TRazmer *e = RazmEditAskText(S);
    if (!e)
        return;
    LIN l = RazmRecord(rrLine).L;
    S.ShelfZone = OrientRazmLine(l);
    s.RazmOnShelf = S.ShelfZone || s.ParRazmer.polka;
    const double A = RazmEditMm(s.ParRazmer80.strrazmm);
    const double K = s.ParRazmer80.strraz < 3 ? 2 * A + RazmEditMm(1) : RazmEditMm(2);
    bool aside = s.RazmTextLen + K > RazmLinLen(l) || s.ParRazmer.Handrn;
    const TRazmLinRead &r = RazmLinLines();
    const Pnt along = RazmLinDir(r.Dim.pl1, r.Dim.pl2);
    if (s.RazmSubKind == 3 && !s.RazmOnShelf) {
        // On a common line the text stands on its own stretch from the
        // dimension's end.
        aside = false;
        l = {r.Dim.pl1, r.Dim.pl1 + along * (s.RazmTextLen + RazmEditMm(4))};
        OrientRazmLine(l);
    }
    if (s.RazmSubKind == 2 && aside) {
        aside = false;
        s.RazmOnShelf = true;
    }
    if (s.RazmSubKind == 1 && aside) {
        // The text moves off the open end of the line.
        l = {r.Dim.pl2 - along * RazmEditMm(1), r.Dim.pl2};
        OrientRazmLine(l);
    }
    s.RazmTextAside = aside;
    // The lines take the style's arrow where they had one.
    const uint16_t arrow = s.ParRazmer80.strraz;
    for (int i = 0; i < e->Structur.Count(); ++i) {
        TElement *x = e->Structur.Items(i);
        if (x->nom != ekLin || (x->tipns == 0 && x->tipks == 0))
            continue;
        const LIN g = RazmLinLineAt(e->Structur, i);
        // The open end of a dimension on a common line keeps its mark.
        const uint16_t end = s.RazmSubKind == 3 && x->tipks == 4 ? 4 : x->tipks ? arrow : 0;
        ChangeLin(&e->Structur, i, x->tipl, x->tipns ? arrow : 0, end, -1, g);
    }
    RazmRecord(rrLine).L = l;
    if (!s.RazmOnShelf && !aside)
        RazmEditTextOnLine(S, *e, l, 3);
    else
        RazmEditAskTextPlace(S, *e);
}

// Step 1: a grip chosen by the confirmed point.
void RazmLinChooseGrip(TRazmEditSession &S, const Pnt &P)
{
    TDraftState &s = DraftState();
    TShapeList &grips = ShapeList();
    const int sub = s.RazmSubKind;
    int g = 0;
    if (sub == 0 || sub == 2) {
        if (!grips.Find(P)) {
            RazmEditIgnoreClick();
            return;
        }
        g = grips.nom;
    } else if (sub == 3 && grips.Count() == 2) {
        g = PntDistance(grips.Point(2), P) <= PntDistance(grips.Point(1), P) ? 2 : 1;
    } else if (grips.Count() > 0) {
        g = grips.FindAny(P);
    }
    if (g <= 0) {
        RazmEditIgnoreClick();
        return;
    }
    RazmEditTakeGrip(S, g);
    int a = raNone;
    bool text = false;
    switch (sub) {
    case 1: a = g == 1 ? raOrigin1 : g == 2 ? raLine : g == 3 ? raLineStart : raNone; text = g == 4; break;
    case 3: a = g == 1 ? raFastOrigin : raNone; text = g == 2; break;
    case 4: a = g == 1 ? raOrigin2 : g == 2 ? raLine : raNone; text = g == 3; break;
    default: a = g == 1 ? raOrigin1 : g == 2 ? raOrigin2 : g <= 4 ? raLine : raNone; text = g == 5; break;
    }
    if (text)
        RazmEditTextGrip(S, raMoveText);
    else
        S.Action = a;
}

// A confirmed point of the grip in work.
void RazmLinConfirm(TRazmEditSession &S, const Pnt &P)
{
    switch (S.Action) {
    case raOrigin1:
    case raOrigin2:
    case raLine:
    case raFastOrigin:
        if (DraftState().RazmSubKind == 1 && S.Action != raOrigin1 && S.Action != raLine)
            break;
        RazmLinRebuild(S, P);
        break;
    case raLineStart: RazmLinMoveStart(S, P); break;
    case raShelf:
        RazmEditShelfClick(S, P, 3, RazmLinShelfMode());
        break;
    case raMoveText: RazmEditMoveTextClick(S, P, 3); break;
    default: break;
    }
}

// The common body of the four linear procedures.
void RazmLinStep(bool log)
{
    static constexpr TRazmEditProcs procs{RazmLinRead, RazmLinDraw, EditLinearRazmText, RazmLinChooseGrip,
                                          RazmLinConfirm};
    // The command's orthogonality option, as the builders read it.
    DraftState().RazmOrtho = EditorState().RazmOrtho;
    RazmEditStep(log, procs);
}

} // namespace

void EditLinearRazmStep(bool log)
{
    RazmLinStep(log);
}

void EditOneArrowRazmStep(bool log)
{
    RazmLinStep(log);
}

void EditCommonLineRazmStep(bool log)
{
    RazmLinStep(log);
}

void EditBaseRazmStep(bool log)
{
    RazmLinStep(log);
}
