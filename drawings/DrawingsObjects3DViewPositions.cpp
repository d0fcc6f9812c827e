// Position leaders of projected views: which object gets a leader and in
// which of the views, where the leader ends go round a view, and their
// drawing.
#include "drawings/DrawingsObjects3DView.h"

#include "core/Localization.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeEl.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "drawings/DrawingsDrawersSPC.h"
#include "drawings/DrawingsParams.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/Kernel3DIDs.h"
#include "platform/SysUtils.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <optional>
#include <queue>

namespace drawings {

namespace {

// The view's rectangles whose objects carry a position number to draw.
std::vector<TObjectViewRect *> NumberedRects(TObjViewDrawer &Drawer)
{
    std::vector<TObjectViewRect *> items;
    for (TObjectViewRect *r : Drawer.FlatRectList())
        if (r->DrawSPC && r->Obj && !r->Obj->ArtPos().isEmpty())
            items.push_back(r);
    return items;
}

bool PosIsExactly(const TObject3D *Obj, const T3DObjectClass *Class)
{
    return Obj && Obj->ClassType() == Class;
}

bool PosIsAssembly(const TObject3D *Obj, bool DraftAsAsm)
{
    return Obj->InheritsFrom(TFurnAsm::StaticClass()) ||
           (DraftAsAsm && Obj->InheritsFrom(TDraftBlock::StaticClass()));
}

bool PosIsBlock(const TObject3D *Obj, bool DraftAsAsm)
{
    return Obj->InheritsFrom(TFurnBlock::StaticClass()) ||
           (!DraftAsAsm && Obj->InheritsFrom(TDraftBlock::StaticClass()));
}

int PosChildCount(const TObject3D *Obj)
{
    return Obj->InheritsFrom(T3DObjectList::StaticClass()) ? static_cast<const T3DObjectList *>(Obj)->Count() : 0;
}

// Whether the object of a view gets no leader at all.
bool PosNoLeader(const TObject3D *O, const TVtModelViewParams &P, bool DisableInBlocks, bool DraftAsAsm)
{
    if (!O || O->ArtPos().isEmpty())
        return true;
    const bool fastener = O->InheritsFrom(TFastener::StaticClass());
    const bool assembly = PosIsAssembly(O, DraftAsAsm);
    if (!assembly && !fastener && !P.PositionsForDetails)
        return true;
    if (assembly && !P.PositionsForAsm)
        return true;
    for (const TObject3D *o = O->Owner(); o; o = o->Owner()) {
        if (PosIsExactly(o, TFurnAsm::StaticClass()) || PosIsExactly(o, TAsmKit::StaticClass()) ||
            (DraftAsAsm && PosIsExactly(o, TDraftBlock::StaticClass())))
            return true;
        if (DisableInBlocks && (PosIsExactly(o, TFurnBlock::StaticClass()) ||
                                (!DraftAsAsm && PosIsExactly(o, TDraftBlock::StaticClass()))))
            return true;
    }
    if ((assembly || PosIsBlock(O, DraftAsAsm)) && PosChildCount(O) == 0)
        return true;
    if (fastener && !P.PositionsForFast)
        return true;
    return !P.CanPosition(O->Name());
}

bool PosSamePoint(const T2DPoint &A, const T2DPoint &B)
{
    return std::fabs(A.x - B.x) < GeomAccuracy && std::fabs(A.y - B.y) < GeomAccuracy;
}

// Sorted by shape ratio; the first, or the first of 0.001 or more when the
// first is below that.
TObjectViewRect *PosPickByKoef(std::vector<TObjectViewRect *> List)
{
    if (List.empty())
        return nullptr;
    std::stable_sort(List.begin(), List.end(), [](const TObjectViewRect *A, const TObjectViewRect *B) {
        return A->KoefRect < B->KoefRect - 1e-10;
    });
    if (std::fabs(List.front()->KoefRect) < GeomAccuracy)
        for (TObjectViewRect *r : List)
            if (std::fabs(r->KoefRect) >= GeomAccuracy)
                return r;
    return List.front();
}

T2DPoint PosT2D(const Pnt &P)
{
    return T2DPoint{P.xp, P.yp};
}

Pnt PosPnt(const T2DPoint &P)
{
    return Pnt{P.x, P.y};
}

// Where the line from A at angle Da (degrees) meets the line from B at Db.
Pnt PosApex(const Pnt &A, double Da, const Pnt &B, double Db, int Type)
{
    const double ra = Da * std::numbers::pi / 180, rb = Db * std::numbers::pi / 180;
    const Pnt a2{A.xp + std::cos(ra), A.yp + std::sin(ra)}, b2{B.xp + std::cos(rb), B.yp + std::sin(rb)};
    const double dax = a2.xp - A.xp, day = a2.yp - A.yp, dbx = b2.xp - B.xp, dby = b2.yp - B.yp;
    const double cross = dax * dby - day * dbx;
    if (!(std::fabs(cross) > GeomAccuracy))
        throw E3DError(QStringLiteral("Not found intersection (Type%1)").arg(Type));
    const double t = ((B.xp - A.xp) * dby - (B.yp - A.yp) * dbx) / cross;
    return Pnt{A.xp + t * dax, A.yp + t * day};
}

double PosTextHeight()
{
    return DraftState().ParRazmer80.htxtrn;
}

using TPosSeg = std::array<T2DPoint, 2>;

double PosCross(const T2DPoint &O, const T2DPoint &A, const T2DPoint &B)
{
    return (A.x - O.x) * (B.y - O.y) - (A.y - O.y) * (B.x - O.x);
}

// Whether two segments cross, each passing strictly through the other.
bool PosSegsCross(const TPosSeg &P, const TPosSeg &Q)
{
    const double d1 = PosCross(Q[0], Q[1], P[0]), d2 = PosCross(Q[0], Q[1], P[1]);
    const double d3 = PosCross(P[0], P[1], Q[0]), d4 = PosCross(P[0], P[1], Q[1]);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Whether the segment passes through the box widened by Margin.
bool PosSegInBox(const TPosSeg &S, const TBoundRect2P &B, double Margin)
{
    const double x0 = B.BottomLeft.xp - Margin, y0 = B.BottomLeft.yp - Margin, x1 = B.TopRight.xp + Margin,
                 y1 = B.TopRight.yp + Margin;
    double t0 = 0, t1 = 1;
    const double dx = S[1].x - S[0].x, dy = S[1].y - S[0].y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {S[0].x - x0, x1 - S[0].x, S[0].y - y0, y1 - S[0].y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] <= 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 >= t1)
            return false;
    }
    return true;
}

bool PosBoxesOverlap(const TBoundRect2P &A, const TBoundRect2P &B, double Margin)
{
    return A.BottomLeft.xp < B.TopRight.xp + Margin && B.BottomLeft.xp < A.TopRight.xp + Margin &&
           A.BottomLeft.yp < B.TopRight.yp + Margin && B.BottomLeft.yp < A.TopRight.yp + Margin;
}

// How long A runs closer than D to B. The points within D of B make a
// convex capsule (a band along B and a disc at each end), so A meets it in
// one stretch: from the first entry into any of the three to the last exit.
double PosCloseRun(const TPosSeg &A, const TPosSeg &B, double D)
{
    const double ax = A[0].x, ay = A[0].y, dx = A[1].x - ax, dy = A[1].y - ay;
    const double len = std::hypot(dx, dy);
    if (len <= 0 || D <= 0)
        return 0;
    double t0 = std::numeric_limits<double>::max(), t1 = -t0;
    const auto meet = [&](double From, double To) {
        From = std::max(From, 0.0), To = std::min(To, 1.0);
        if (From < To)
            t0 = std::min(t0, From), t1 = std::max(t1, To);
    };
    const double aa = dx * dx + dy * dy;
    for (const T2DPoint &c : {B[0], B[1]}) {
        const double px = ax - c.x, py = ay - c.y;
        const double bb = dx * px + dy * py, cc = px * px + py * py - D * D, disc = bb * bb - aa * cc;
        if (disc > 0)
            meet((-bb - std::sqrt(disc)) / aa, (-bb + std::sqrt(disc)) / aa);
    }
    const double bx = B[1].x - B[0].x, by = B[1].y - B[0].y, bl = std::hypot(bx, by);
    if (bl > 0) {
        // Along B (0 to its length) and across it (within D), as t runs.
        const double ex = bx / bl, ey = by / bl;
        const double s0 = (ax - B[0].x) * ex + (ay - B[0].y) * ey, ds = dx * ex + dy * ey;
        const double n0 = -(ax - B[0].x) * ey + (ay - B[0].y) * ex, dn = -dx * ey + dy * ex;
        double lo = -std::numeric_limits<double>::max(), hi = -lo;
        const auto clip = [&](double P0, double DP, double Min, double Max) {
            if (DP == 0) {
                if (P0 <= Min || P0 >= Max)
                    lo = 1, hi = 0;
                return;
            }
            const double u0 = (Min - P0) / DP, u1 = (Max - P0) / DP;
            lo = std::max(lo, std::min(u0, u1));
            hi = std::min(hi, std::max(u0, u1));
        };
        clip(s0, ds, 0, bl);
        clip(n0, dn, -D, D);
        meet(lo, hi);
    }
    return t1 > t0 ? (t1 - t0) * len : 0;
}

TBoundRect2P PosSegBox(const TPosSeg &S)
{
    return TBoundRect2P(std::min(S[0].x, S[1].x), std::min(S[0].y, S[1].y), std::max(S[0].x, S[1].x),
                        std::max(S[0].y, S[1].y));
}

TBoundRect2P PosJoin(const TBoundRect2P &A, const TBoundRect2P &B)
{
    return TBoundRect2P(std::min(A.BottomLeft.xp, B.BottomLeft.xp), std::min(A.BottomLeft.yp, B.BottomLeft.yp),
                        std::max(A.TopRight.xp, B.TopRight.xp), std::max(A.TopRight.yp, B.TopRight.yp));
}

// The parts of the dimensions of a layer that a position number or its
// leader keeps clear of, widened by Margin: Marks, what is not a line (texts
// and the like) and, with Arrow (the style's arrow size, paper mm) above 0,
// the arrows at the dimension lines' ends (drawn from the line's end type,
// so they are no element of their own); Along, the lines
// that run the way the leaders run (up and down: extension lines of a width,
// the line of a height); Across, the other lines.
struct TPosDimParts
{
    std::vector<TBoundRect2P> Marks, Along, Across;
};

void PosCollectDimParts(const TOblBufer &B, bool InDim, double Arrow, double Margin, TPosDimParts &Out)
{
    const auto widened = [Margin](Pnt A, Pnt C) {
        return TBoundRect2P(std::min(A.xp, C.xp) - Margin, std::min(A.yp, C.yp) - Margin,
                            std::max(A.xp, C.xp) + Margin, std::max(A.yp, C.yp) + Margin);
    };
    const double s = DraftState().mstb > 0 ? DraftState().mstb : 1;
    for (int i = 0; i < B.Count(); ++i) {
        const TElement &e = *B.Items(i);
        const TOblBufer *nested = e.NestedBufer();
        if (nested && (e.nom == ekRazmer || e.nom == ekBlock)) {
            // Arrows at the dimension's own size, when they are asked for.
            double arrow = Arrow;
            if (Arrow > 0 && e.nom == ekRazmer)
                if (const auto *r = dynamic_cast<const TRazmer *>(&e); r && r->strmm > 0)
                    arrow = r->strmm;
            PosCollectDimParts(*nested, InDim || e.nom == ekRazmer, arrow, Margin, Out);
            continue;
        }
        if (!InDim)
            continue;
        if (e.nom == ekLin) {
            Primitiv g;
            e.DaiGeom(g);
            const Pnt a = g.L.pl1, b = g.L.pl2;
            (std::fabs(b.yp - a.yp) > std::fabs(b.xp - a.xp) ? Out.Along : Out.Across).push_back(widened(a, b));
            const double len = std::hypot(b.xp - a.xp, b.yp - a.yp);
            if (len <= 0 || !(Arrow > 0))
                continue;
            // An arrow's strokes leave the end at 12 degrees either side
            // of the line, towards its other end.
            const double ux = (b.xp - a.xp) / len, uy = (b.yp - a.yp) / len;
            const double along = std::min(len, Arrow / s), half = along * std::tan(12 * std::numbers::pi / 180);
            const auto arrowBox = [&](const Pnt &From, double Dir) {
                const Pnt tip{From.xp + Dir * ux * along, From.yp + Dir * uy * along};
                const Pnt c1{tip.xp - uy * half, tip.yp + ux * half}, c2{tip.xp + uy * half, tip.yp - ux * half};
                TBoundRect2P box = widened(From, c1);
                const TBoundRect2P other = widened(c2, c2);
                box = TBoundRect2P(std::min(box.BottomLeft.xp, other.BottomLeft.xp),
                                   std::min(box.BottomLeft.yp, other.BottomLeft.yp),
                                   std::max(box.TopRight.xp, other.TopRight.xp),
                                   std::max(box.TopRight.yp, other.TopRight.yp));
                Out.Marks.push_back(box);
            };
            if (e.tipns != 0)
                arrowBox(a, 1);
            if (e.tipks != 0)
                arrowBox(b, -1);
        } else {
            Pnt a, b;
            const_cast<TElement &>(e).Gabarit(a, b);
            Out.Marks.push_back(widened(a, b));
        }
    }
}

// The leaders and numbers placed so far near one number's places: a
// number looks for its place within a few number heights of its part, so
// only what stands there can cross or crowd its leader. Sorted along x by
// their left ends, so that a place asks only those that may reach it.
class TPosNearIndex
{
public:
    struct TEntry
    {
        TPosSeg Seg;
        TBoundRect2P Box, SegBox, Reach;
    };

    // Keeps of Lists what comes within Margin of Region.
    template <class TList, class TSegOf, class TBoxOf>
    TPosNearIndex(const TBoundRect2P &Region, double Margin, std::initializer_list<const TList *> Lists,
                  const TSegOf &SegOf, const TBoxOf &BoxOf)
        : FMargin(Margin)
    {
        for (const TList *list : Lists)
            for (const auto &p : *list) {
                TEntry e{SegOf(p), BoxOf(p), {}, {}};
                e.SegBox = PosSegBox(e.Seg);
                e.Reach = PosJoin(e.SegBox, e.Box);
                if (PosBoxesOverlap(e.Reach, Region, Margin)) {
                    FEntries.push_back(e);
                    FWidest = std::max(FWidest, e.Reach.TopRight.xp - e.Reach.BottomLeft.xp);
                }
            }
        std::sort(FEntries.begin(), FEntries.end(),
                  [](const TEntry &A, const TEntry &B) { return A.Reach.BottomLeft.xp < B.Reach.BottomLeft.xp; });
    }

    // Calls Fn(entry) for everything that may come within the margin of
    // Seg and Box; stops when Fn returns false.
    template <class TFn>
    void Near(const TPosSeg &Seg, const TBoundRect2P &Box, const TFn &Fn) const
    {
        const TBoundRect2P reach = PosJoin(PosSegBox(Seg), Box);
        const double from = reach.BottomLeft.xp - FMargin - FWidest, to = reach.TopRight.xp + FMargin;
        auto it = std::lower_bound(FEntries.begin(), FEntries.end(), from,
                                   [](const TEntry &E, double X) { return E.Reach.BottomLeft.xp < X; });
        for (; it != FEntries.end() && it->Reach.BottomLeft.xp < to; ++it)
            if (PosBoxesOverlap(it->Reach, reach, FMargin) && !Fn(*it))
                return;
    }

private:
    double FMargin, FWidest = 0;
    std::vector<TEntry> FEntries;
};

// The rectangles of a view's numbers beyond the first of each number: of
// the rectangles that show one number, the one the leaders' choice takes
// (the smallest shape ratio that is not nought) stays.
std::vector<TObjectViewRect *> PosRepeatedBeyondOne(TRectList &List)
{
    std::vector<TObjectViewRect *> r;
    QHash<QString, std::vector<TObjectViewRect *>> byText;
    std::vector<QString> order;
    for (TObjectViewRect *x : List)
        if (x->DrawSPC && x->Obj && !x->Obj->ArtPos().isEmpty()) {
            std::vector<TObjectViewRect *> &g = byText[x->Obj->ArtPos()];
            if (g.empty())
                order.push_back(x->Obj->ArtPos());
            g.push_back(x);
        }
    for (const QString &text : order) {
        const std::vector<TObjectViewRect *> &g = byText[text];
        if (g.size() < 2)
            continue;
        const TObjectViewRect *kept = PosPickByKoef(g);
        for (TObjectViewRect *x : g)
            if (x != kept)
                r.push_back(x);
    }
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// TDrawerListPositions

TDrawerListPositions::TDrawerListPositions() : FParams(std::make_unique<TVtModelViewParams>()) {}

TDrawerListPositions::~TDrawerListPositions() = default;

void TDrawerListPositions::SetParams(const TVtModelViewParams &Value)
{
    FParams->Assign(Value);
    if (!FParams->PositionsEnabled) {
        FParams->PositionsForFast = false;
        FParams->PositionsForDetails = false;
        FParams->PositionsForAsm = false;
        FParams->PositionsDeleteDuplicates = false;
    }
}

TObjViewDrawer *TDrawerListPositions::Item(int Index) const
{
    auto *d = dynamic_cast<TObjViewDrawer *>(Items(Index));
    if (!d)
        throw EListError(QStringLiteral("Item %1 is not a view drawer").arg(Index));
    return d;
}

bool TDrawerListPositions::CheckNeededPositions()
{
    if (Count() == 0)
        return true;
    const auto report = [this](double p, bool &Cancel, const QString &Info) {
        if (FOnProgress)
            FOnProgress(p, Cancel, Info);
    };
    bool cancel = false;
    report(0, cancel, TranslateText("Расстановка позиций..."));
    // 1. Shape ratios.
    for (int i = 0; i < Count(); ++i)
        Item(i)->FlatRectList().CalcRectsKoefs();
    TRectList &first = Item(0)->FlatRectList();
    const bool draftAsAsm = TCreateDrawingsParamsDrawing::DraftBlockIsAsm();
    // 2. Objects without leaders.
    {
        const int n = first.Count();
        for (int i = n - 1; i >= 0; --i) {
            bool stop = false;
            report(100.0 * (i + 1) / n / 4, stop, QString());
            if (stop)
                break;
            if (i >= first.Count())
                continue;
            const TObject3D *o = first[i]->Obj;
            if (!PosNoLeader(o, *FParams, FDisablePositionsInBlocks, draftAsAsm))
                continue;
            for (int d = 0; d < Count(); ++d) {
                TRectList &flat = Item(d)->FlatRectList();
                const int k = flat.RectIndexByObj(o);
                if (k >= 0)
                    flat.Remove(flat[k]);
            }
        }
    }
    if (cancel)
        return false;
    // 3. Brothers.
    {
        const int n = first.Count();
        for (int k = 0; k < n; ++k) {
            bool stop = false;
            report(25 + 100.0 * (k + 1) / n / 4, stop, QString());
            if (stop)
                break;
            const TObject3D *o = first[k]->Obj;
            std::vector<TObjectViewRect *> all, places;
            for (int d = 0; d < Count(); ++d) {
                TRectList &flat = Item(d)->FlatRectList();
                const int i = flat.RectIndexByObj(o);
                if (i < 0)
                    continue;
                all.push_back(flat[i]);
                if (!flat[i]->FNotDrawSPC)
                    places.push_back(flat[i]);
            }
            for (TObjectViewRect *r : all)
                for (TObjectViewRect *p : places)
                    r->ViewBrothers.Add(p);
        }
    }
    // 4. Equal positions.
    {
        std::vector<TObjectViewRect *> work(first.begin(), first.end());
        while (!work.empty()) {
            const QString text = work.back()->Obj->ArtPos();
            std::vector<TObjectViewRect *> group;
            for (int j = int(work.size()) - 1; j >= 0; --j)
                if (work[size_t(j)]->Obj->ArtPos() == text) {
                    group.push_back(work[size_t(j)]);
                    work.erase(work.begin() + j);
                }
            CalculateGroupPos(group, true);
        }
        bool stop = false;
        report(75, stop, QString());
    }
    // 5. Remaining objects.
    for (TObjectViewRect *r : first) {
        if (r->Calculated)
            continue;
        std::vector<TObjectViewRect *> bro(r->ViewBrothers.begin(), r->ViewBrothers.end());
        if (TObjectViewRect *pick = PosPickByKoef(bro))
            pick->DrawSPC = true;
    }
    for (int d = 0; d < Count(); ++d) {
        std::vector<TObjectViewRect *> work;
        for (TObjectViewRect *r : Item(d)->FlatRectList())
            if (!r->Calculated && r->DrawSPC)
                work.push_back(r);
        while (!work.empty()) {
            const T2DPoint c = work.back()->Center;
            std::vector<TObjectViewRect *> group;
            for (int j = int(work.size()) - 1; j >= 0; --j)
                if (PosSamePoint(work[size_t(j)]->Center, c)) {
                    group.push_back(work[size_t(j)]);
                    work.erase(work.begin() + j);
                }
            if (group.size() > 1)
                CalculateGroupPos(group, false);
        }
    }
    {
        bool stop = false;
        report(100, stop, QString());
    }
    // 6. Duplicates.
    for (int d = 0; d < Count(); ++d)
        Item(d)->FlatRectList().UnCheckDuplicates();
    return true;
}

void TDrawerListPositions::CalculateGroupPos(const std::vector<TObjectViewRect *> &Group, bool PositionGroup)
{
    if (Group.size() <= 1)
        return;
    int best = -1;
    int bestCount = 0;
    for (int i = 0; i < Count(); ++i) {
        const IObjectViewDrawer *drawer = Item(i);
        std::vector<const TObjectViewRect *> set;
        for (const TObjectViewRect *r : Group)
            for (const TObjectViewRect *b : r->ViewBrothers)
                if (b->FViewDrawer == drawer)
                    set.push_back(b);
        int count = 0;
        if (set.empty())
            count = 100000;
        for (const TObjectViewRect *a : set)
            for (const TObjectViewRect *b : set)
                if (a != b && TBoundRect2P(a->Min.x, a->Min.y, a->Max.x, a->Max.y)
                                  .Intersect(TBoundRect2P(b->Min.x, b->Min.y, b->Max.x, b->Max.y)))
                    ++count;
        if (best < 0 || count < bestCount) {
            best = i;
            bestCount = count;
        }
    }
    const IObjectViewDrawer *bestDrawer = Item(best);
    for (TObjectViewRect *r : Group)
        for (TObjectViewRect *b : r->ViewBrothers)
            b->Calculated = true;
    if (PositionGroup && FParams->PositionsDeleteDuplicates) {
        std::vector<TObjectViewRect *> inBest;
        for (TObjectViewRect *r : Group)
            for (TObjectViewRect *b : r->ViewBrothers) {
                b->DrawSPC = false;
                if (b->FViewDrawer == bestDrawer)
                    inBest.push_back(b);
            }
        if (TObjectViewRect *pick = PosPickByKoef(inBest))
            pick->DrawSPC = true;
    } else {
        for (TObjectViewRect *r : Group)
            for (TObjectViewRect *b : r->ViewBrothers)
                b->DrawSPC = b->FViewDrawer == bestDrawer;
    }
}

// ---------------------------------------------------------------------------
// TSPCAlignerSidesCount

TSPCSide TSPCAlignerSidesCount::GetCurrentSide() const noexcept
{
    const double l = double(LeftCount) / CountV, r = double(RightCount) / CountV, t = double(TopCount) / CountH,
                 b = double(BottomCount) / CountH;
    const double mx = std::max({l, r, t, b});
    if (std::fabs(l - mx) < GeomAccuracy)
        return sLeft;
    if (std::fabs(r - mx) < GeomAccuracy)
        return sRight;
    if (std::fabs(t - mx) < GeomAccuracy)
        return sTop;
    if (std::fabs(b - mx) < GeomAccuracy)
        return sBottom;
    return sNil;
}

bool TSPCAlignerSidesCount::NeedMove() const noexcept
{
    return LeftCount > CountV || RightCount > CountV || TopCount > CountH || BottomCount > CountH;
}

TSPCSide TSPCAlignerSidesCount::GetSosedMinSide(TSPCSide Side, bool &ToRight) const noexcept
{
    TSPCSide to = sNil;
    switch (Side) {
    case sLeft:
    case sRight:
        to = double(BottomCount) / CountH > double(TopCount) / CountH ? sTop : sBottom;
        break;
    case sTop:
    case sBottom:
        to = double(RightCount) / CountV > double(LeftCount) / CountV ? sLeft : sRight;
        break;
    default: break;
    }
    ToRight = (Side == sLeft && to == sBottom) || (Side == sBottom && to == sRight) ||
              (Side == sRight && to == sTop) || (Side == sTop && to == sLeft);
    return to;
}

// ---------------------------------------------------------------------------
// TSPCAligner

TSPCAligner::TFrame TSPCAligner::Frame() const
{
    TFrame f;
    const TObjectViewRect *root = FViewDrawer.FlatRectList().ModelRect.get();
    const T2DPoint mn = root ? root->Min : T2DPoint{0, 0}, mx = root ? root->Max : T2DPoint{0, 0};
    const double d = 4 * PosTextHeight() / DraftState().mstb;
    f.BL = Pnt{mn.x - d, mn.y - d};
    f.BR = Pnt{mx.x + d, mn.y - d};
    f.TR = Pnt{mx.x + d, mx.y + d};
    f.TL = Pnt{mn.x - d, mx.y + d};
    f.Wide = (mx.y - mn.y) < std::tan(std::numbers::pi / 4) * (mx.x - mn.x);
    if (!f.Wide) {
        f.PB = PosApex(f.TL, -45, f.TR, 225, 6);
        f.PA = PosApex(f.BL, 45, f.BR, 135, 7);
    } else {
        f.PA = PosApex(f.BL, 45, f.TL, -45, 8);
        f.PB = PosApex(f.BR, 135, f.TR, 225, 9);
    }
    return f;
}

TSPCSide TSPCAligner::SideOf(const TFrame &F, const Pnt &Centre) const
{
    const T2DPoint c = PosT2D(Centre), pa = PosT2D(F.PA), pb = PosT2D(F.PB), bl = PosT2D(F.BL), br = PosT2D(F.BR),
                   tr = PosT2D(F.TR), tl = PosT2D(F.TL);
    if (!F.Wide) {
        if (Orientation2D(pb, tl, c) > 0 && Orientation2D(pb, tr, c) < 0)
            return sTop;
        if (Orientation2D(pa, bl, c) < 0 && Orientation2D(pa, br, c) > 0)
            return sBottom;
        return Orientation2D(pa, pb, c) > 0 ? sRight : sLeft;
    }
    if (Orientation2D(pa, bl, c) > 0 && Orientation2D(pa, tl, c) < 0)
        return sLeft;
    if (Orientation2D(pb, tr, c) > 0 && Orientation2D(pb, br, c) < 0)
        return sRight;
    return Orientation2D(pa, pb, c) < 0 ? sTop : sBottom;
}

void TSPCAligner::FillItems(std::vector<TObjectViewRect *> &Left, std::vector<TObjectViewRect *> &Right,
                            std::vector<TObjectViewRect *> &Top, std::vector<TObjectViewRect *> &Bottom)
{
    const TFrame f = Frame();
    const auto listOf = [&](TSPCSide S) -> std::vector<TObjectViewRect *> & {
        switch (S) {
        case sLeft: return Left;
        case sRight: return Right;
        case sTop: return Top;
        default: return Bottom;
        }
    };
    int n = 0;
    for (TObjectViewRect *r : FViewDrawer.FlatRectList())
        if (r->DrawSPC) {
            ++n;
            listOf(SideOf(f, PosPnt(r->Center))).push_back(r);
        }
    const double ratio = (f.TR.yp - f.BR.yp) / (f.BR.xp - f.BL.xp);
    TSPCAlignerSidesCount c;
    c.CountH = int(std::trunc(n / (2 * (ratio + 1)))) + 1;
    c.CountV = int(std::trunc(ratio * n / (2 * (ratio + 1)))) + 1;
    const auto recount = [&] {
        c.LeftCount = int(Left.size());
        c.RightCount = int(Right.size());
        c.TopCount = int(Top.size());
        c.BottomCount = int(Bottom.size());
    };
    recount();
    for (int i = 0; i < n && c.NeedMove(); ++i) {
        const TSPCSide side = c.GetCurrentSide();
        if (side != sNil && !listOf(side).empty()) {
            bool toRight = false;
            const TSPCSide to = c.GetSosedMinSide(side, toRight);
            Pnt s1, s2;
            const int col = (f.Wide ? 0 : 2) + (toRight ? 0 : 1);
            const Pnt table[4][4][2] = {
                {{f.PA, f.BL}, {f.TL, f.PA}, {f.PA, f.BL}, {f.TL, f.PB}},   // left
                {{f.PB, f.TR}, {f.BR, f.PB}, {f.PB, f.TR}, {f.BR, f.PA}},   // right
                {{f.PA, f.TL}, {f.TR, f.PB}, {f.PB, f.TL}, {f.TR, f.PB}},   // top
                {{f.PB, f.BR}, {f.BL, f.PA}, {f.PA, f.BR}, {f.BL, f.PA}},   // bottom
            };
            const int row = side == sLeft ? 0 : side == sRight ? 1 : side == sTop ? 2 : 3;
            s1 = table[row][col][0];
            s2 = table[row][col][1];
            auto &list = listOf(side);
            const T2DPoint a = PosT2D(s1), b = PosT2D(s2);
            std::stable_sort(list.begin(), list.end(), [&](const TObjectViewRect *P, const TObjectViewRect *Q) {
                return Orientation2D(a, b, P->Center) < Orientation2D(a, b, Q->Center) - GeomAccuracy;
            });
            if (to != sNil) {
                listOf(to).push_back(list.front());
                list.erase(list.begin());
            }
        }
        recount();
    }
}

void TSPCAligner::RecalcPosAutoArrange(TSPCSide Side, std::vector<TObjectViewRect *> &List)
{
    if (List.empty())
        return;
    const TDraftState &st = DraftState();
    const double h = st.ParRazmer80.htxtrn, s = st.mstb;
    const double w = TextWidthMstb(st.ParRazmer80.FontName, st.ParRazmer80.Italic, QStringLiteral("99"), 2 * h, 1);
    const double pitch = std::max(2 * (2 * h + 2) / s, w + 4 / s);
    const TFrame f = Frame();
    const double k = (f.TL.yp - f.BL.yp) / (f.BR.xp - f.BL.xp);
    Pnt p3, p4;
    switch (Side) {
    case sLeft: p3 = f.BL, p4 = f.TL; break;
    case sTop: p3 = f.TL, p4 = f.TR; break;
    case sRight: p3 = f.TR, p4 = f.BR; break;
    default: p3 = f.BR, p4 = f.BL; break;
    }
    const bool horizontal = Side == sTop || Side == sBottom;
    const auto length = [&] { return horizontal ? std::fabs(p4.xp - p3.xp) : std::fabs(p4.yp - p3.yp); };
    const int n = int(List.size());
    double L = length();
    if (n * pitch > L) {
        const double e = (n * pitch - L) / 2;
        if (horizontal) {
            const double sign = Side == sTop ? 1 : -1;
            p3 = Pnt{p3.xp - sign * e, p3.yp + sign * e * k};
            p4 = Pnt{p4.xp + sign * e, p4.yp + sign * e * k};
        } else {
            const double g = (Side == sRight ? 1 : -1) * e;
            p3 = Pnt{p3.xp + g / k, p3.yp + g};
            p4 = Pnt{p4.xp + g / k, p4.yp - g};
        }
        L = length();
    }
    const double step = L / (n + 1);
    const double dir = horizontal ? (p4.xp >= p3.xp ? 1 : -1) : (p4.yp >= p3.yp ? 1 : -1);
    T2DPoint slot = horizontal ? T2DPoint{p3.xp + dir * step / 2, p3.yp} : T2DPoint{p3.xp, p3.yp + dir * step / 2};
    while (!List.empty()) {
        TObjectViewRect *d = List.front();
        std::vector<TObjectViewRect *> ties;
        for (size_t i = 1; i < List.size(); ++i) {
            TObjectViewRect *g = List[i];
            const double o = Orientation2D(slot, d->Center, g->Center);
            if (std::fabs(o) < GeomAccuracy) {
                ties.push_back(g);
            } else if (o > 0) {
                d = g;
                ties.clear();
            }
        }
        if (!ties.empty()) {
            const auto dist = [&slot](const TObjectViewRect *R) {
                return std::hypot(R->Center.x - slot.x, R->Center.y - slot.y);
            };
            std::stable_sort(ties.begin(), ties.end(), [&](const TObjectViewRect *P, const TObjectViewRect *Q) {
                return dist(P) < dist(Q) - GeomAccuracy;
            });
            d = ties.front();
        }
        const auto it = std::find(List.begin(), List.end(), d);
        if (it == List.end())
            throw E3DError(TranslateText("Позиция не найдена в списке"));
        d->SPCPos = slot;
        List.erase(it);
        if (horizontal)
            slot.x += dir * step;
        else
            slot.y += dir * step;
    }
}

int TSPCAligner::AlignOutside(int *Rows, bool ClearOfArrows)
{
    if (Rows)
        *Rows = 0;
    std::vector<TObjectViewRect *> items = NumberedRects(FViewDrawer);
    if (items.empty())
        return 0;
    const TDraftState &st = DraftState();
    const double s = st.mstb, h = st.ParRazmer80.htxtrn, u = 1 / s;
    const double gap = 2 * u;
    // A number on a shelf is twice the dimension text high and stands 2 mm
    // above its shelf, which is 2 mm longer than the number; the shelf
    // turns away from the leader, here always to the right. A number in a
    // circle stands in its circle (10 mm across on paper, whatever the text
    // height) wholly beyond the row's line, centred over the leader's end,
    // and its leader aims at the circle's centre and ends on the circle.
    const bool circled = FViewDrawer.Params().PositionsType == 2;
    const double radius = 5 * u;
    const double textH = circled ? 2 * radius : 2 * h * u;
    const double boxH = circled ? 2 * radius : 2 * u + textH * 1.25;
    const size_t n = items.size();
    std::vector<double> widths(n);
    for (size_t i = 0; i < n; ++i)
        widths[i] = circled ? 2 * radius
                            : TextWidthMstb(st.ParRazmer80.FontName, st.ParRazmer80.Italic, items[i]->Obj->ArtPos(),
                                            2 * h, 1) + 3 * u;
    // The left end of a number's box from its slot (where its leader ends).
    const auto boxFrom = [circled](double X, double W, bool Left) { return circled ? X - W / 2 : Left ? X - W : X; };
    const TBoundRect2P content = FViewDrawer.Gabarits();

    // The view's dimensions are drawn by now. No leader passes through
    // their texts (nor, ClearOfArrows, their arrows), nor runs along their
    // lines that lie the way the leaders run (extension lines of a width,
    // the line of a height): each is kept half a millimetre clear of. (The
    // assembly's leaders cross the arrows still: kept clear of there, they
    // change at which scales the numbers of a long row count as crowded,
    // and with it the format the fit takes.) A dimension line
    // across the leaders is crossed square on: the numbers of its side
    // stand in rows beyond it, and a leader sent round it to the other side
    // would run over the whole view instead.
    std::vector<TBoundRect2P> dimMarks, dimAlong, dimAcross;
    {
        TPosDimParts parts;
        PosCollectDimParts(FViewDrawer.OblBufer(), false, ClearOfArrows ? st.ParRazmer80.strrazmm : 0, u / 2, parts);
        dimMarks = std::move(parts.Marks);
        dimAlong = std::move(parts.Along);
        dimAcross = std::move(parts.Across);
    }

    // A leader may start anywhere on its object 2 mm in from its ends
    // (across); it starts at the object's middle, or, on an object across
    // the view's middle, on its half towards its number.
    std::vector<double> lo(n), hi(n), startY(n);
    double lowest = items.front()->Min.y, highest = items.front()->Max.y;
    for (size_t i = 0; i < n; ++i) {
        const TObjectViewRect *r = items[i];
        const double q = std::min((r->Max.x - r->Min.x) / 4, gap);
        lo[i] = std::min(r->Center.x, r->Min.x + q);
        hi[i] = std::max(r->Center.x, r->Max.x - q);
        lowest = std::min(lowest, r->Min.y);
        highest = std::max(highest, r->Max.y);
    }
    const double middle = (lowest + highest) / 2;
    // The lines across the leaders beside the objects (the extension lines
    // of a height, from the view's corner outwards): a leader slanting
    // past the view's edge keeps off them. (An extension line from a point
    // within the view runs along its edge, where every leader leaves its
    // part anyway.)
    std::vector<TBoundRect2P> dimAcrossAside;
    {
        double left = items.front()->Min.x, right = items.front()->Max.x;
        for (const TObjectViewRect *r : items)
            left = std::min(left, r->Min.x), right = std::max(right, r->Max.x);
        for (const TBoundRect2P &d : dimAcross) {
            const double c = (d.BottomLeft.xp + d.TopRight.xp) / 2;
            if (ClearOfArrows && (c < left || c > right))
                dimAcrossAside.push_back(d);
        }
    }

    // The numbers stand in rows outside everything drawn so far (the
    // dimensions included). Each leader runs straight up (or down) from
    // its object to its number, just left of it, and keeps a number's
    // height and 1 mm from every leader it runs beside for longer than
    // twice that height; a leader to an outer row passes between the
    // numbers of the inner rows. Narrow objects are taken first, then by
    // where their room ends, each to the first row that has a place over
    // its room, or just left of it with the leader slanting a little. An
    // object that finds none starts its leader nearer its outer edge, then
    // runs beside another for longer, and as a last resort has its number
    // past all the others of the first row.
    struct TPlaced
    {
        size_t Item;
        int Row;              // counted outwards from the view; below it -1 - Row
        double X, Y0, Y1;     // the slot's x; the leader's extent in y
        bool Left = false;    // the shelf turns left: the leader comes from the right
        double W = 0;         // the number's width with its shelf
        double A = 0;         // where the leader starts, across
        double SY = 0, EY = 0;   // where the leader starts, up, and the row's line: the number's box from EY up
        bool Centred = false;    // the box centred on X (a circle)
        double BoxX0() const { return Centred ? X - W / 2 : Left ? X - W : X; }
        double LeadX0() const { return std::min(X, A); }
        double LeadX1() const { return std::max(X, A); }
    };
    const double clear = textH + u;
    // Where a leader ends: at its shelf's start, or on its circle on the
    // way to the circle's centre.
    const auto leaderEnd = [&](const TPlaced &P) {
        if (!P.Centred)
            return T2DPoint{P.X, P.EY};
        const double cy = P.EY + radius, dx = P.A - P.X, dy = P.SY - cy, d = std::hypot(dx, dy);
        return d > GeomAccuracy ? T2DPoint{P.X + radius * dx / d, cy + radius * dy / d} : T2DPoint{P.X, P.EY};
    };
    // A leader leans a quarter millimetre, so that its shelf turns right.
    const double lean = u / 4;
    // How long two leaders may run side by side closer than a number's
    // height: twice that height (a little less, for safety); more only
    // when there is no other way.
    double allow = 2 * textH - u;
    // The numbers left crossing or striking others, or past all the others.
    int crowded = 0;
    // An object whose room is taken in every row: its number in the row
    // and at the place nearest to the object where its leader, straight
    // from the object's nearest point and slanting at most as much as it
    // rises, crosses no leader, strikes no number and keeps apart from the
    // leaders beside it. The number stays within a few number heights of
    // the object's room, so that a workshop finds it beside its part.
    const auto placeNear = [&](size_t I, bool Above, std::vector<TPlaced> &Out, const std::vector<TPlaced> &Others,
                               const auto &RowY) {
        const auto seg = [&](const TPlaced &P) { return std::array<T2DPoint, 2>{T2DPoint{P.A, P.SY}, leaderEnd(P)}; };
        const auto box = [&](const TPlaced &P) {
            return TBoundRect2P(P.BoxX0(), P.EY, P.BoxX0() + P.W, P.EY + boxH);
        };
        int outermost = -1;
        for (const TPlaced &p : Out)
            outermost = std::max(outermost, p.Row);
        const double reach = 3 * textH;
        // Fine enough to find a way between two numbers of an inner row (a
        // leader there keeps 1/2 mm from each, and the numbers stand 2 mm
        // apart), and no more than 200 places along a row over a wide
        // object.
        const double step = std::max(u / 2, (hi[I] - lo[I] + 2 * reach) / 200);
        // Every place, nearest first (the shorter leader; of places alike
        // the one met first along the rows), so that the first that fits
        // is taken. Steep: its leader slants at most as much as it rises.
        struct TPlace
        {
            double Len, X, A;
            int Row, Order;
            bool Left, Steep;
        };
        const auto placed = [&](const TPlace &C) {
            const double y = RowY(C.Row);
            return TPlaced{I, C.Row, C.X, std::min(startY[I], y), std::max(startY[I], y + (Above ? 0 : boxH)),
                           C.Left, widths[I], C.A, startY[I], y, circled};
        };
        // The places of a row, added to the queue when the walk reaches
        // the row: no place of a row is nearer than the row's rise, so the
        // rows past the nearest place that fits are never looked at.
        const auto nearer = [](const TPlace &P, const TPlace &Q) {
            return P.Len > Q.Len || (P.Len == Q.Len && P.Order > Q.Order);
        };
        std::priority_queue<TPlace, std::vector<TPlace>, decltype(nearer)> places(nearer);
        const int lastRow = outermost + 1;
        int nextRow = 0, order = 0;
        const auto rise = [&](int Row) { return std::fabs(RowY(Row) - startY[I]); };
        const auto addRow = [&] {
            const int r = nextRow++;
            for (const bool left : {false, true})
                for (double x = lo[I] - reach; x <= hi[I] + reach + GeomAccuracy; x += step) {
                    // The leader starts at the object's point nearest the
                    // number and comes to the shelf from the side away
                    // from the number.
                    const double a = left ? std::clamp(x + lean, lo[I], hi[I]) : std::clamp(x - lean, lo[I], hi[I]);
                    if (left ? a < x : a > x)
                        continue;
                    places.push(TPlace{std::hypot(x - a, rise(r)), x, a, r, order++, left, std::fabs(x - a) <= rise(r)});
                }
        };
        const auto next = [&](TPlace &C) {
            while (nextRow <= lastRow && (places.empty() || rise(nextRow) <= places.top().Len))
                addRow();
            if (places.empty())
                return false;
            C = places.top();
            places.pop();
            return true;
        };
        double y0 = startY[I], y1 = startY[I];
        for (int r = 0; r <= lastRow; ++r) {
            y0 = std::min(y0, RowY(r));
            y1 = std::max(y1, RowY(r) + boxH);
        }
        // Only what stands within reach of these places can be in the way.
        const TBoundRect2P region(lo[I] - reach - widths[I], y0, hi[I] + reach + widths[I], y1);
        const TPosNearIndex index(region, std::max({clear, gap, u}), {&Out, &Others}, seg, box);
        // The dimensions' texts, never passed through, and their lines
        // along the leaders, passed only where nothing else is left (they
        // count as less than a crossed leader).
        const auto dimSeg = [](const TBoundRect2P &B) {
            return TPosSeg{T2DPoint{B.BottomLeft.xp, B.BottomLeft.yp}, T2DPoint{B.TopRight.xp, B.TopRight.yp}};
        };
        const auto dimBox = [](const TBoundRect2P &B) { return B; };
        const TPosNearIndex marks(region, 0, {&dimMarks, &dimAcrossAside}, dimSeg, dimBox),
            along(region, 0, {&dimAlong}, dimSeg, dimBox);
        const auto hits = [](const TPosNearIndex &Dims, const TPosSeg &L, const TBoundRect2P &LB, bool Any) {
            int n = 0;
            Dims.Near(L, LB, [&](const TPosNearIndex::TEntry &E) {
                n += int(PosSegInBox(L, E.Box, 0));
                return !(Any && n > 0);
            });
            return n;
        };
        // A crossed leader or a struck number weighs more than any count of
        // dimension lines passed.
        constexpr int crossWeight = 1 << 16;
        // The numbers of each row: a place on one of them is passed over at
        // once (the inner rows over narrow parts are full).
        std::vector<std::vector<std::pair<double, double>>> rowNumbers(size_t(outermost + 2));
        for (const TPlaced &p : Out)
            if (p.Row >= 0 && p.Row <= outermost + 1)
                rowNumbers[size_t(p.Row)].emplace_back(p.BoxX0() - gap, p.BoxX0() + p.W + gap);
        const auto onNumber = [&](const TPlace &C) {
            const double x0 = boxFrom(C.X, widths[I], C.Left), x1 = x0 + widths[I];
            return std::any_of(rowNumbers[size_t(C.Row)].begin(), rowNumbers[size_t(C.Row)].end(),
                               [&](const std::pair<double, double> &N) { return N.first < x1 && x0 < N.second; });
        };
        // Apart from the others as far as the room lets it: a number's
        // height for twice that height, then for longer, then 1 mm, and at
        // last only clear of the other leaders. Each place is looked at
        // once: the nearest place of the strictest kind that fits wins.
        struct TKind
        {
            double Near, Along;
        };
        const TKind kinds[] = {{clear, allow}, {clear, 4 * textH}, {u, 2 * textH}};
        constexpr int none = 4;
        std::optional<TPlace> best[none + 1];
        // Where the numbers of narrow parts outgrow them (more numbers than
        // their cabinet is wide, rows full over them), no way out is
        // clear: the number still stands beside its part, where its leader
        // crosses the fewest others, slanting more where that spares a
        // crossing. A row past all others always has room.
        int fewest = std::numeric_limits<int>::max();
        // A place much farther than the nearest found is not beside the
        // part any more: past about two rows more, none is looked at.
        double farthest = std::numeric_limits<double>::max();
        const auto take = [&](int Kind, const TPlace &C) {
            best[Kind] = C;
            farthest = std::min(farthest, C.Len + 4 * textH);
        };
        for (TPlace c; next(c);) {
            if (c.Len > farthest)
                break;
            if (onNumber(c))
                continue;
            const TPlaced p = placed(c);
            const TPosSeg l = seg(p);
            const TBoundRect2P b = box(p), lb = PosSegBox(l);
            // Crossings and strikes; -1: on another number. (The boxes
            // first: most of what is near stands apart all the same.)
            int conflicts = 0;
            index.Near(l, b, [&](const TPosNearIndex::TEntry &E) {
                if (PosBoxesOverlap(b, E.Box, gap)) {
                    conflicts = -1;
                    return false;
                }
                conflicts += int(PosBoxesOverlap(lb, E.SegBox, 0) && PosSegsCross(l, E.Seg)) +
                             int(PosBoxesOverlap(lb, E.Box, u / 2) && PosSegInBox(l, E.Box, u / 2)) +
                             int(PosBoxesOverlap(E.SegBox, b, u / 2) && PosSegInBox(E.Seg, b, u / 2));
                return true;
            });
            if (conflicts < 0 || hits(marks, l, lb, true) > 0)
                continue;
            const int passed = hits(along, l, lb, false);
            if (conflicts > 0 || passed > 0 || !c.Steep) {
                const int score = conflicts * crossWeight + passed;
                if (score < fewest) {
                    fewest = score;
                    take(none, c);
                }
                continue;
            }
            // Uncrossed: the strictest kind of apartness it keeps (the
            // last, 1/2 mm apart, always holds here).
            int kind = 0;
            index.Near(l, b, [&](const TPosNearIndex::TEntry &E) {
                for (; kind < 3; ++kind)
                    if (!PosBoxesOverlap(lb, E.SegBox, kinds[kind].Near) ||
                        std::max(PosCloseRun(l, E.Seg, kinds[kind].Near), PosCloseRun(E.Seg, l, kinds[kind].Near)) <=
                            kinds[kind].Along)
                        break;
                return kind < 3;
            });
            if (!best[kind])
                take(kind, c);
            if (kind == 0)
                break;
        }
        const auto found = std::find_if(std::begin(best), std::end(best), [](const std::optional<TPlace> &P) { return P.has_value(); });
        if (found == std::end(best))
            return false;
        if (found == std::begin(best) + none && fewest >= crossWeight)
            ++crowded;
        Out.push_back(placed(**found));
        return true;
    };
    const auto layOut = [&](const std::vector<size_t> &Side, bool Above, std::vector<TPlaced> &Out,
                            std::vector<size_t> *Unplaced, const std::vector<TPlaced> &Others) {
        std::vector<size_t> byEnd = Side;
        // Narrow objects first, as they have the least choice, and among
        // objects alike the one whose room ends first.
        std::stable_sort(byEnd.begin(), byEnd.end(), [&](size_t A, size_t B) {
            const bool narrowA = hi[A] - lo[A] < 2 * clear, narrowB = hi[B] - lo[B] < 2 * clear;
            if (narrowA != narrowB)
                return narrowA;
            return hi[A] < hi[B] - GeomAccuracy || (std::fabs(hi[A] - hi[B]) < GeomAccuracy && lo[A] < lo[B]);
        });
        const auto rowY = [&](int Row) {
            return Above ? content.TopRight.yp + gap + Row * (boxH + gap)
                         : content.BottomLeft.yp - gap - boxH - Row * (boxH + gap);
        };
        const int rowLimit = int(Side.size()) + 1;
        // The dimensions a leader of this side may meet: a leader runs
        // from its object outwards, so only those beyond the objects'
        // inner ends.
        std::vector<TBoundRect2P> dims;
        {
            double inner = Above ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
            for (size_t i : Side)
                inner = Above ? std::min(inner, items[i]->Min.y) : std::max(inner, items[i]->Max.y);
            for (const std::vector<TBoundRect2P> *list : {&dimMarks, &dimAlong, &dimAcrossAside})
                for (const TBoundRect2P &d : *list)
                    if (Above ? d.TopRight.yp > inner : d.BottomLeft.yp < inner)
                        dims.push_back(d);
        }
        int rows = 0;
        // The intervals of slot positions in Row taken for the number of
        // object I (its shelf turning left or right); Apart: its leader
        // keeps clear of the leaders beside it.
        // One buffer for every row tried: a layout tries rows many times.
        // (Written through a pointer: a layout of many rows asks this often.)
        struct TSpan
        {
            double From, To;
        };
        std::vector<TSpan> r;
        const auto taken = [&](size_t I, int Row, bool Apart, bool Left) -> std::vector<TSpan> & {
            const double w = widths[I], ay = startY[I];
            const double y = rowY(Row);
            const double y0 = std::min(ay, y), y1 = std::max(ay, y + (Above ? 0 : boxH));
            r.resize(3 * Out.size() + dims.size());
            TSpan *end = r.data();
            const double b0 = boxFrom(0, w, Left), b1 = b0 + w;   // own box from the slot
            const double l0 = Left ? 0 : -lean, l1 = Left ? lean : 0;   // own leader from the slot
            for (const TPlaced &p : Out) {
                const double px0 = p.BoxX0(), px1 = px0 + p.W;
                if (p.Row == Row)
                    *end++ = TSpan{px0 - b1 - gap, px1 - b0 + gap};
                else if (p.Row < Row)
                    *end++ = TSpan{px0 - l1 - u / 2, px1 - l0 + u / 2};   // this leader past that number
                else
                    *end++ = TSpan{p.LeadX0() - b1 - u / 2, p.LeadX1() - b0 + u / 2};   // that leader past this number
                // Leaders side by side: they do not cross, and they run
                // closer than a number's height for no longer than allowed
                // (alongside, and round the ends of the shorter).
                const double overlap = std::min(p.Y1, y1) - std::max(p.Y0, y0);
                if (overlap > 0)
                    *end++ = TSpan{p.LeadX0() - l1 - u / 2, p.LeadX1() - l0 + u / 2};
                if (Apart && overlap > -clear) {
                    const double m = (allow - std::max(overlap, 0.0)) / 2;
                    const double half = m <= 0 ? clear : m < clear ? std::sqrt(clear * clear - m * m) : 0;
                    if (half > 0)
                        *end++ = TSpan{p.LeadX0() - l1 - half, p.LeadX1() - l0 + half};
                }
            }
            for (const TBoundRect2P &d : dims)
                if (d.BottomLeft.yp < y1 && d.TopRight.yp > y0)
                    *end++ = TSpan{d.BottomLeft.xp - l1, d.TopRight.xp - l0};
            r.resize(size_t(end - r.data()));
            return r;
        };
        // The first place in Row not taken from x = From on (rightwards,
        // or leftwards for a shelf turning left), for the number of object
        // I; Apart: its leader keeps clear of the leaders beside it.
        const auto firstFree = [&](size_t I, int Row, double From, bool Apart, bool Left) {
            const std::vector<TSpan> &t = taken(I, Row, Apart, Left);
            const TSpan *const t0 = t.data(), *const t1 = t0 + t.size();
            double x = From;
            for (bool moved = true; moved;) {
                moved = false;
                for (const TSpan *k = t0; k != t1; ++k)
                    if (x > k->From && x < k->To) {
                        x = Left ? k->From : k->To;
                        moved = true;
                    }
            }
            return x;
        };
        // The first row with a place over the object's room, or just left
        // of it with the shelf turning left.
        const auto place = [&](size_t I, bool Apart) {
            // A row past the outermost taken one holds everything a row
            // further out would (the same numbers to pass, a shorter
            // leader beside the others), so no row beyond it is tried.
            int outermost = -1;
            for (const TPlaced &p : Out)
                outermost = std::max(outermost, p.Row);
            const int tried = std::min(rowLimit, outermost + 2);
            for (int r = 0; r < tried; ++r)
                for (const bool left : {false, true}) {
                    const double f = left ? firstFree(I, r, lo[I] - u, Apart, true) : firstFree(I, r, lo[I] + lean, Apart, false);
                    // A leader turning left slants from the room's start:
                    // nothing may stand in its way.
                    const auto clearWay = [&] {
                        const double y = rowY(r);
                        const double y0 = std::min(startY[I], y), y1 = std::max(startY[I], y + (Above ? 0 : boxH));
                        for (const TPlaced &p : Out) {
                            const bool leaders = std::min(p.Y1, y1) > std::max(p.Y0, y0) &&
                                                 p.LeadX0() < lo[I] + u / 2 && f - u / 2 < p.LeadX1();
                            const bool number = p.Row < r && p.BoxX0() < lo[I] + u / 2 && f - u / 2 < p.BoxX0() + p.W;
                            if (leaders || number)
                                return false;
                        }
                        const TPosSeg l{T2DPoint{lo[I], startY[I]}, T2DPoint{f, y}};
                        for (const TBoundRect2P &d : dims)
                            if (PosSegInBox(l, d, 0))
                                return false;
                        return true;
                    };
                    if (left ? f >= lo[I] - 4 * gap - GeomAccuracy && clearWay() : f <= hi[I] + lean + GeomAccuracy) {
                        const double y = rowY(r);
                        Out.push_back(TPlaced{I, r, f, std::min(startY[I], y), std::max(startY[I], y + (Above ? 0 : boxH)),
                                              left, widths[I], left ? lo[I] : std::clamp(f - lean, lo[I], hi[I]),
                                              startY[I], y, circled});
                        rows = std::max(rows, r + 1);
                        return true;
                    }
                }
            return false;
        };
        std::vector<size_t> later;
        for (size_t i : byEnd)
            if (!place(i, true))
                later.push_back(i);
        if (Unplaced) {
            *Unplaced = later;
            return later.empty() ? rows : rowLimit + 1;
        }
        // An object whose room is taken on both sides has its leader beside
        // another after all; past every number as a last resort.
        for (size_t i : later) {
            // A leader from nearer the object's outer edge is shorter and
            // finds room between longer ones.
            const TObjectViewRect *r = items[i];
            const double edge = Above ? r->Max.y - std::min((r->Max.y - r->Min.y) / 4, gap)
                                      : r->Min.y + std::min((r->Max.y - r->Min.y) / 4, gap);
            const double from = startY[i];
            bool done = false;
            for (int k = 1; k <= 8 && !done && (Above ? edge > from : edge < from); ++k) {
                startY[i] = from + (edge - from) * k / 8;
                done = place(i, true);
            }
            if (done)
                continue;
            startY[i] = from;
            const double kept = allow;
            for (const double k : {3.0, 4.0, 6.0, 10.0}) {
                allow = k * textH;
                done = place(i, true);
                if (done)
                    break;
            }
            allow = kept;
            if (done || place(i, false) || placeNear(i, Above, Out, Others, rowY))
                continue;
            // Nowhere near: past every number of the first row.
            ++crowded;
            double x = lo[i] + lean;
            for (const TPlaced &p : Out)
                if (p.Row == 0)
                    x = std::max(x, p.BoxX0() + p.W + gap + (circled ? widths[i] / 2 : 0));
            const double y = rowY(0);
            Out.push_back(TPlaced{i, 0, x, std::min(startY[i], y), std::max(startY[i], y + (Above ? 0 : boxH)), false, widths[i],
                                  std::clamp(x - lean, lo[i], hi[i]), startY[i], y, circled});
        }
        return later.empty() ? rows : rowLimit + 1;
    };

    // A strip narrower than a number along the leader (a side seen edge
    // on) has its leader start near its end towards the number, so that
    // the leader leaves the strip's lines at once instead of running
    // between them.
    const auto strip = [&](size_t I) {
        const TObjectViewRect *r = items[I];
        return r->Max.x - r->Min.x < clear && r->Max.y - r->Min.y > 2 * clear;
    };
    const auto stripEnd = [&](size_t I, bool Up) {
        const TObjectViewRect *r = items[I];
        const double q = std::min((r->Max.y - r->Min.y) / 4, gap);
        return Up ? r->Max.y - q : r->Min.y + q;
    };
    std::vector<size_t> all(n);
    for (size_t i = 0; i < n; ++i) {
        all[i] = i;
        startY[i] = strip(i) ? stripEnd(i, true) : items[i]->Center.y;
    }
    std::vector<TPlaced> placed;
    // One row above the view when it holds them all; else the objects
    // above the middle have their numbers above, those below below, and
    // those across it go to the side with fewer numbers near them.
    // (The first try needs no last resort: when anything is left over, the
    // numbers go to both sides.)
    std::vector<size_t> leftOver;
    if (layOut(all, true, placed, &leftOver, {}) > 1) {
        placed.clear();
        for (size_t i = 0; i < n; ++i)
            startY[i] = items[i]->Center.y;
        std::vector<size_t> above, below, across;
        for (size_t i = 0; i < n; ++i) {
            const double y = items[i]->Center.y;
            (y > middle + gap ? above : y < middle - gap ? below : across).push_back(i);
        }
        for (size_t i : above)
            if (strip(i))
                startY[i] = stripEnd(i, true);
        for (size_t i : below)
            if (strip(i))
                startY[i] = stripEnd(i, false);
        std::stable_sort(across.begin(), across.end(), [&](size_t A, size_t B) { return items[A]->Center.x < items[B]->Center.x; });
        const auto nearby = [&](const std::vector<size_t> &Side, double X) {
            return std::count_if(Side.begin(), Side.end(), [&](size_t K) { return std::fabs(items[K]->Center.x - X) < 4 * textH; });
        };
        for (size_t i : across) {
            const TObjectViewRect *r = items[i];
            const bool up = nearby(above, r->Center.x) <= nearby(below, r->Center.x);
            (up ? above : below).push_back(i);
            startY[i] = strip(i) ? stripEnd(i, up) : up ? (r->Center.y + r->Max.y) / 2 : (r->Center.y + r->Min.y) / 2;
        }
        // An object whose room on its side is taken tries the other side,
        // from its half there when it has one.
        const auto towards = [&](size_t I, bool Up) {
            const TObjectViewRect *r = items[I];
            if (strip(I))
                startY[I] = stripEnd(I, Up);
            else if (r->Min.y < middle - gap && r->Max.y > middle + gap)
                startY[I] = Up ? (r->Center.y + r->Max.y) / 2 : (r->Center.y + r->Min.y) / 2;
        };
        std::vector<TPlaced> top, bottom;
        std::vector<size_t> notAbove, notBelow;
        layOut(above, true, top, &notAbove, {});
        for (size_t i : notAbove)
            towards(i, false);
        below.insert(below.end(), notAbove.begin(), notAbove.end());
        layOut(below, false, bottom, &notBelow, top);
        for (size_t i : notBelow)
            towards(i, true);
        layOut(notBelow, true, top, nullptr, bottom);
        placed = top;
        placed.insert(placed.end(), bottom.begin(), bottom.end());
        for (size_t k = top.size(); k < placed.size(); ++k)
            placed[k].Row = -1 - placed[k].Row;   // below
    }
    // A leader that ended up running along a dimension's line (closer than
    // a twentieth of a number's height, for longer than a quarter of it:
    // more than a square crossing takes) counts as crowded, so that the fit
    // looks for a scale where none does.
    for (const TPlaced &p : placed) {
        const TPosSeg l{T2DPoint{p.A, p.SY}, leaderEnd(p)};
        const double near = boxH / 20;
        for (const TBoundRect2P &d : dimAlong) {
            // The line the widened box stands for.
            const double cx = (d.BottomLeft.xp + d.TopRight.xp) / 2;
            const TPosSeg line{T2DPoint{cx, d.BottomLeft.yp + u / 2}, T2DPoint{cx, d.TopRight.yp - u / 2}};
            if (PosCloseRun(l, line, near) > boxH / 4) {
                ++crowded;
                break;
            }
        }
    }
    if (Rows) {
        int up = 0, down = 0;
        for (const TPlaced &p : placed)
            if (p.Row >= 0)
                up = std::max(up, p.Row + 1);
            else
                down = std::max(down, -p.Row);
        *Rows = up + down;
    }
    for (const TPlaced &p : placed) {
        const bool above = p.Row >= 0;
        const int row = above ? p.Row : -1 - p.Row;
        const double y = above ? content.TopRight.yp + gap + row * (boxH + gap)
                               : content.BottomLeft.yp - gap - boxH - row * (boxH + gap);
        items[p.Item]->SPCStart = T2DPoint{p.A, startY[p.Item]};
        items[p.Item]->SPCPos = T2DPoint{p.X, circled ? y + radius : y};
    }
    return crowded;
}

int TSPCAligner::AlignOnParts()
{
    std::vector<TObjectViewRect *> items = NumberedRects(FViewDrawer);
    if (items.empty())
        return 0;
    const TDraftState &st = DraftState();
    const double u = st.mstb > 0 ? 1 / st.mstb : 1;
    // The circle as TSPCDrawer draws it: the text height is its radius.
    const double radius = st.ParRazmer80.htxtrn * u;
    // Circles stand a millimetre apart, and clear of the dimensions.
    const double apart = 2 * radius + u;
    TPosDimParts dims;
    PosCollectDimParts(FViewDrawer.OblBufer(), false, st.ParRazmer80.strrazmm, u / 2, dims);
    std::vector<TBoundRect2P> dimBoxes = dims.Marks;
    dimBoxes.insert(dimBoxes.end(), dims.Along.begin(), dims.Along.end());
    dimBoxes.insert(dimBoxes.end(), dims.Across.begin(), dims.Across.end());

    // The parts with the least room first: a small part has few places on
    // it, a door or a back many. Of equal ones the left first, then the
    // lower, so that a sheet comes out the same each time.
    const auto area = [](const TObjectViewRect *R) { return (R->Max.x - R->Min.x) * (R->Max.y - R->Min.y); };
    std::stable_sort(items.begin(), items.end(), [&](const TObjectViewRect *A, const TObjectViewRect *B) {
        const double a = area(A), b = area(B);
        if (std::fabs(a - b) > GeomAccuracy * std::max({1.0, a, b}))
            return a < b;
        if (std::fabs(A->Center.x - B->Center.x) > GeomAccuracy)
            return A->Center.x < B->Center.x;
        return A->Center.y < B->Center.y;
    });

    // The places that cost this or more are off the part: the circle
    // touches its outline no more, and beside other parts a workshop can
    // not tell which one it names.
    constexpr double offPart = 3e6;
    struct TCandidate
    {
        double Cost;
        T2DPoint C;
    };
    // Each part's places, best first.
    std::vector<std::vector<TCandidate>> candsOf(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const TObjectViewRect *r = items[i];
        std::vector<TCandidate> &cands = candsOf[i];
        const double w = r->Max.x - r->Min.x, h = r->Max.y - r->Min.y;
        // Places on the part: the circle wholly on it where it is large
        // enough, else centred on it across its narrow side (a panel seen
        // edge on); nearest its middle first. Then places beside it, the
        // circle touching its outline; then ring by ring outwards, up to a
        // few circles away, as a last resort.
        const double reachOut = 4 * apart;
        const double x0 = r->Min.x - reachOut, x1 = r->Max.x + reachOut;
        const double y0 = r->Min.y - reachOut, y1 = r->Max.y + reachOut;
        // Fine enough for a circle to find a place between two others, and
        // at most some 3000 places over a large part.
        double step = radius / 2;
        while ((x1 - x0) / step * ((y1 - y0) / step) > 3000)
            step *= 1.5;
        const auto along = [](double From, double To, double Mid, double Step, const auto &Fn) {
            // From the middle outwards, so that equal costs keep the middle.
            Fn(Mid);
            for (double d = Step; Mid - d >= From - GeomAccuracy || Mid + d <= To + GeomAccuracy; d += Step) {
                if (Mid - d >= From - GeomAccuracy)
                    Fn(Mid - d);
                if (Mid + d <= To + GeomAccuracy)
                    Fn(Mid + d);
            }
        };
        along(x0, x1, r->Center.x, step, [&](double X) {
            along(y0, y1, r->Center.y, step, [&](double Y) {
                // How far the circle's centre is inside the part (negative:
                // outside it).
                const double in = std::min({X - r->Min.x, r->Max.x - X, Y - r->Min.y, r->Max.y - Y});
                const double off = std::hypot(X - r->Center.x, Y - r->Center.y);
                double cost;
                if (in >= radius - GeomAccuracy)
                    cost = off;                              // wholly on the part
                else if (in >= 0 && (w < 2 * radius || h < 2 * radius))
                    cost = 1e6 + off + 4 * (radius - in);    // across a narrow part
                else if (in >= -radius + u)
                    cost = 2e6 + off + 4 * (radius - in);    // touching the part
                else
                    cost = offPart + off - 4 * in;           // near it
                cands.push_back(TCandidate{cost, T2DPoint{X, Y}});
            });
        });
        std::stable_sort(cands.begin(), cands.end(),
                         [](const TCandidate &A, const TCandidate &B) { return A.Cost < B.Cost; });
    }

    // Lays the parts out in Order; returns how many of them got no clear
    // place on or touching their part (those stand near it or, with no
    // clear place at all, on its middle).
    std::vector<T2DPoint> at(items.size());
    const auto layOut = [&](const std::vector<size_t> &Order, std::vector<size_t> &Off) {
        std::vector<T2DPoint> placed;
        const auto clearAt = [&](const T2DPoint &C) {
            for (const T2DPoint &p : placed)
                if (std::hypot(p.x - C.x, p.y - C.y) < apart)
                    return false;
            const TBoundRect2P box(C.x - radius, C.y - radius, C.x + radius, C.y + radius);
            for (const TBoundRect2P &d : dimBoxes)
                if (PosBoxesOverlap(box, d, 0))
                    return false;
            return true;
        };
        Off.clear();
        for (size_t i : Order) {
            at[i] = items[i]->Center;
            bool on = false;
            for (const TCandidate &c : candsOf[i])
                if (clearAt(c.C)) {
                    at[i] = c.C;
                    on = c.Cost < offPart;
                    break;
                }
            if (!on)
                Off.push_back(i);
            placed.push_back(at[i]);
        }
        return int(Off.size());
    };
    // The parts left without a place on or beside them go first next time
    // (a small part's places are few; a larger one placed before it may
    // have taken them while it had room elsewhere), for a few rounds; the
    // round that leaves the fewest off their parts is kept.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order[i] = i;
    std::vector<size_t> off;
    int crowded = layOut(order, off);
    std::vector<T2DPoint> best = at;
    for (int round = 0; round < 3 && crowded > 0; ++round) {
        std::vector<size_t> next = off;
        for (size_t i : order)
            if (std::find(off.begin(), off.end(), i) == off.end())
                next.push_back(i);
        order = std::move(next);
        const int c = layOut(order, off);
        if (c < crowded) {
            crowded = c;
            best = at;
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->SPCPos = best[i];
        items[i]->SPCStart = best[i];
    }
    return crowded;
}

void TSPCAligner::AlignPositions()
{
    std::vector<TObjectViewRect *> left, right, top, bottom;
    FillItems(left, right, top, bottom);
    RecalcPosAutoArrange(sTop, top);
    RecalcPosAutoArrange(sBottom, bottom);
    RecalcPosAutoArrange(sLeft, left);
    RecalcPosAutoArrange(sRight, right);
}

// ---------------------------------------------------------------------------
// TObjViewDrawer

void TObjViewDrawer::AlignAndDrawSPC(bool BlockSheet)
{
    FCrowdedPositions = 0;
    if (!FParams->DrawPositions() || !FRectList.ModelRect)
        return;
    // Numbers in circles without leaders stand on their parts; the other
    // styles in rows round the view.
    const auto align = [this, BlockSheet](int *Rows) {
        return FParams->PositionsType == 1 ? TSPCAligner(*this).AlignOnParts()
                                           : TSPCAligner(*this).AlignOutside(Rows, BlockSheet);
    };
    int rows = 0;
    FCrowdedPositions = align(&rows);
    // Equal parts share a number. When every copy of it can not stand apart
    // in this view, or (on a block's sheet) the copies take the view's numbers into
    // more rows than one, the number is drawn once in the view, on the part the
    // leaders' choice prefers (drafting writes a number once, repeating it
    // only where there is room), and the view is laid out again: otherwise
    // a row of equal cabinets whose sides all carry one number crowds at
    // every scale, and a narrow cabinet's two sides and its top and bottom
    // stack their numbers high over it. Where the copies only cost rows,
    // they stay unless leaving them out saves a row. The copies left out
    // are only hidden for this layout; the next scale tried starts from all
    // of them again.
    struct THidden
    {
        std::vector<TObjectViewRect *> Rects;
        void Show()
        {
            for (TObjectViewRect *r : Rects)
                r->DrawSPC = true;
            Rects.clear();
        }
        ~THidden() { Show(); }
    } hidden;
    if (FCrowdedPositions > 0 || (BlockSheet && rows > 1))
        hidden.Rects = PosRepeatedBeyondOne(FRectList);
    if (!hidden.Rects.empty()) {
        for (TObjectViewRect *r : hidden.Rects)
            r->DrawSPC = false;
        const int crowdedWithAll = FCrowdedPositions;
        int fewer = 0;
        FCrowdedPositions = align(&fewer);
        if (crowdedWithAll == 0 && (FCrowdedPositions > 0 || fewer >= rows)) {
            hidden.Show();
            FCrowdedPositions = align(nullptr);
        }
    }
    TOblBufer *rootBuf = FRectList.ModelRect->BlockBufer;
    for (TObjectViewRect *r : FRectList) {
        if (!r->DrawSPC || !r->Obj || r->Obj->ArtPos().isEmpty())
            continue;
        TOblBufer *buf = FParams->MakeObjectsBlocks && r->BlockBufer ? r->BlockBufer : rootBuf;
        if (!buf)
            continue;
        const QString &text = r->Obj->ArtPos();
        switch (FParams->PositionsType) {
        case 0: TSPCDrawer::DrawAssembly(*buf, PosPnt(r->SPCStart), PosPnt(r->SPCPos), text); break;
        case 1: TSPCDrawer::DrawAssemblyCircle(*buf, PosPnt(r->SPCPos), text); break;
        case 2: TSPCDrawer::DrawAssemblyShelfCircle(*buf, PosPnt(r->SPCStart), PosPnt(r->SPCPos), text); break;
        default: break;
        }
    }
}

} // namespace drawings
