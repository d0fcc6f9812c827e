/*
 * Shortens a line list by joining, replacing or dropping lines, with work split among throwaway
 * trees built inside each THLLines call. A call fills a root node, runs Split to spread the
 * entries over leaves, then either Optimize and GetLines to rebuild the list, or FindCandidates
 * for the arc search. HLCollinearUnion is the shared test behind both fusing and the removal of
 * covered hidden lines. Fusing and the arc search change the caller's THLLine objects in place, so
 * lines removed from a list still exist and may have been altered. Split must come before the
 * other tree steps, because leaves and boxes exist only after it.
 */
#include "drawings/DrawingsObjects3DHLOptimizer.h"

#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Object3D.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace drawings {

namespace {

// One tolerance serves for point coordinates, lengths and distances between parallel lines.
constexpr double HLOptTol = GeomAccuracy;
// Leaves hold at most this many entries unless they all coincide.
constexpr int HLOptLeafSize = 194;
// Lines whose direction or offset lies at a split value within rounding go
// to one side together: directions of symmetric sets (0, 45 and 90 degrees)
// and offsets of evenly spaced lines fall exactly on the split value, and
// rounding would scatter the pieces of one line over both children.
constexpr double HLOptDirTieEps = 1e-9;
// Added to the middle offset in the parallel tree, so a line a rounding error above the middle
// still goes left with its other pieces.
constexpr double HLOptOffsetTieEps = 1e-6;

inline T2DPoint HLOptDir(const THLLine &L) noexcept
{
    // A line without direction yields (0, 0). Its dot product with any direction is 0, so
    // HLCollinearUnion turns it down instead of dividing by zero.
    const double l = std::hypot(L.LineDir.x, L.LineDir.y);
    return l > 0 ? T2DPoint{L.LineDir.x / l, L.LineDir.y / l} : T2DPoint{0, 0};
}

inline double HLOptLength(const THLLine &L) noexcept { return std::hypot(L.Pos2.x - L.Pos1.x, L.Pos2.y - L.Pos1.y); }

inline bool HLOptSame(double ax, double ay, double bx, double by) noexcept
{
    // Each axis is compared on its own, so the match area is a square and not a circle. The
    // relation does not chain: A may match B and B match C while A and C differ.
    return std::abs(ax - bx) < HLOptTol && std::abs(ay - by) < HLOptTol;
}

// z is ignored, so points at different depths count as the same place on the sheet.
inline bool HLOptSame(const TVector3d &A, const TVector3d &B) noexcept { return HLOptSame(A.x, A.y, B.x, B.y); }

// The direction of FuseByLinesKD: pointing up, horizontal ones to the right.
inline T2DPoint HLOptTreeDir(const THLLine &L) noexcept
{
    // Opposite lines must get one direction or they would land in different leaves. For example
    // (-3, -4) turns into (3, 4) and is returned as (0.6, 0.8).
    T2DPoint d{L.LineDir.x, L.LineDir.y};
    if (d.y < 0)
        d = T2DPoint{-d.x, -d.y};
    // A nearly horizontal line pointing left would get an x close to -1, at the far end of the
    // order from its twin near +1. Flipping it and dropping the tiny y brings both together.
    if (d.x < 0 && std::abs(d.y) < HLOptTol)
        d = T2DPoint{-d.x, 0};
    const double l = d.Length();
    return l > 0 ? T2DPoint{d.x / l, d.y / l} : T2DPoint{0, 0};
}

// A child's progress reported as half of its parent's.
THLProgressEvent HLOptHalf(const THLProgressEvent &Parent, bool Right)
{
    // Without a parent event the child gets an empty one too, so the whole subtree reports nothing
    // and cannot be cancelled.
    if (!Parent)
        return {};
    // The parent event is captured by value and the halves nest by level. A child's 40 reaches the
    // parent as 20 from the left side and as 70 from the right.
    return [Parent, Right](double P, bool &Cancel) { Parent(P * 0.5 + (Right ? 50 : 0), Cancel); };
}

// Fuses A with B: A takes the union.
bool HLOptFuse(THLLine &A, const THLLine &B) noexcept
{
    // B is left untouched; the caller has to drop it from its list or records after a true result.
    TVector3d p1, p2;
    if (!HLCollinearUnion(A, B, p1, p2))
        return false;
    A.Pos1 = p1;
    A.Pos2 = p2;
    // The ends may have moved or changed places, so the line's derived data has to follow before
    // the next comparison reads its direction.
    A.UpdateData();
    return true;
}

} // namespace

// Pos1 and Pos2 are written only when the result is true. The checks run from direction to
// distance to overlap, and the later ones rely on B having a usable direction, which the first one
// ensures.
bool HLCollinearUnion(const THLLine &A, const THLLine &B, TVector3d &Pos1, TVector3d &Pos2) noexcept
{
    const T2DPoint da = HLOptDir(A), db = HLOptDir(B);
    // The absolute value lets lines drawn in opposite senses match. The limit corresponds to an
    // angle of about 0.08 degrees.
    if (std::abs(da.x * db.x + da.y * db.y) < 0.999999)
        return false;
    // The distance of A.Pos1 from B's line.
    const double qx = A.Pos1.x - B.Pos1.x, qy = A.Pos1.y - B.Pos1.y;
    // With db of unit length the cross product is the perpendicular distance itself, so it can be
    // compared with the tolerance directly.
    if (std::abs(qx * db.y - qy * db.x) > HLOptTol)
        return false;
    // Extents are measured along the larger component of B's direction. That component is at least
    // about 0.707, which keeps the division in onB well away from zero.
    const int axis = std::abs(db.y) >= std::abs(db.x) ? 1 : 0, other = 1 - axis;
    const double a1 = std::min(A.Pos1[axis], A.Pos2[axis]), a2 = std::max(A.Pos1[axis], A.Pos2[axis]);
    const double b1 = std::min(B.Pos1[axis], B.Pos2[axis]), b2 = std::max(B.Pos1[axis], B.Pos2[axis]);
    // Ranges that only touch still join: 0 to 5 and 5 to 9 give 0 to 9, while 0 to 5 and 6 to 9
    // are refused.
    if (a1 - HLOptTol > b2 || a2 + HLOptTol < b1)
        return false;
    const double dbv[2] = {db.x, db.y};
    // Finds the point of B's line at coordinate v of the chosen axis. With B starting at (0, 0)
    // and direction (0.8, 0.6), v = 8 gives y = 0.6 * 8 / 0.8 = 6.
    const auto onB = [&](double v) {
        TVector3d p(0, 0, 0);
        p[axis] = v;
        p[other] = B.Pos1[other] + dbv[other] * (v - B.Pos1[axis]) / dbv[axis];
        return p;
    };
    // Pos1 gets the lower end on the chosen axis whatever the senses of A and B, so a caller
    // comparing the result with a line must try both orders of its ends.
    Pos1 = onB(std::min(a1, b1));
    Pos2 = onB(std::max(a2, b2));
    return true;
}

// --- THLLines -----------------------------------------------------------------

void THLLines::Gabarits(T2DPoint &Min, T2DPoint &Max) const noexcept
{
    if (Items.empty()) {
        Min = Max = T2DPoint{0, 0};
        return;
    }
    // Starting from the first line rather than from zero keeps the origin out of the box when the
    // lines lie elsewhere.
    Min = T2DPoint{Items[0]->Min.x, Items[0]->Min.y};
    Max = T2DPoint{Items[0]->Max.x, Items[0]->Max.y};
    for (const THLLine *l : Items) {
        Min.x = std::min(Min.x, l->Min.x);
        Min.y = std::min(Min.y, l->Min.y);
        Max.x = std::max(Max.x, l->Max.x);
        Max.y = std::max(Max.y, l->Max.y);
    }
}

void THLLines::FuseContour()
{
    for (size_t i = 0; i < Items.size(); ++i)
        for (size_t j = i + 1; j < Items.size();) {
            if (HLOptFuse(*Items[i], *Items[j])) {
                Items.erase(Items.begin() + std::ptrdiff_t(j));
                // The grown line may now reach lines that were refused before, so the scan starts
                // again. With 0 to 2, 5 to 7 and 2 to 5, the third line makes 0 to 5, and only the
                // second pass adds 5 to 7.
                j = i + 1;
            } else
                ++j;
        }
}

void THLLines::FuseByPointKD(const THLProgressEvent &OnProgress)
{
    std::vector<TDrHLTreePoint> records;
    records.reserve(Items.size() * 2);
    // Lines shorter than the tolerance get no records. As the list is rebuilt from the tree, they
    // vanish from it.
    for (THLLine *l : Items)
        if (HLOptLength(*l) >= HLOptTol) {
            records.push_back(TDrHLTreePoint{l->Pos1.x, l->Pos1.y, l, nullptr, nullptr});
            records.push_back(TDrHLTreePoint{l->Pos2.x, l->Pos2.y, l, nullptr, nullptr});
        }
    TDrHLTreePointNode root;
    root.FOnProgress = OnProgress;
    root.FPoints.reserve(records.size());
    // Addresses are taken only now that records has its final size, since a growing vector could
    // move its elements and leave the links dangling. Records 2k and 2k + 1 are the two ends of
    // one line.
    for (size_t i = 0; i < records.size(); i += 2) {
        records[i].SecondPoint = &records[i + 1];
        records[i + 1].SecondPoint = &records[i];
        records[i].Node = records[i + 1].Node = &root;
        root.FPoints.push_back(&records[i]);
        root.FPoints.push_back(&records[i + 1]);
    }
    root.Split();
    root.Optimize();
    // GetLines appends and skips lines already in the list, so the old content has to go first or
    // the fused lines would remain.
    Items.clear();
    root.GetLines(*this);
}

void THLLines::FuseByLinesKD(const THLProgressEvent &OnProgress)
{
    TDrHLTreeLinesAngleNode root;
    root.FOnProgress = OnProgress;
    root.FLines.reserve(Items.size());
    // Here too, lines below the tolerance are left out of the tree and so out of the result.
    for (THLLine *l : Items)
        if (HLOptLength(*l) >= HLOptTol)
            root.FLines.emplace_back(l, HLOptTreeDir(*l));
    root.Split();
    // Fusion runs once for each group of similar direction and offset, which keeps the quadratic
    // cost of FuseContour within small lists.
    root.Optimize([](THLLines &List) { List.FuseContour(); });
    Items.clear();
    root.GetLines(*this);
}

void THLLines::RemoveInvisibleUnderVisible(THLLines &Hidden) const
{
    // Both kinds of line are mixed in the tree, and this set tells them apart again in each leaf.
    // A line present in both lists counts as visible and leaves Hidden.
    const std::unordered_set<const THLLine *> visible(Items.begin(), Items.end());
    // The root gets no progress event, so no leaf can be cancelled. This matters because a skipped
    // leaf would keep its visible lines and GetLines would put them into Hidden.
    TDrHLTreeLinesAngleNode root;
    root.FLines.reserve(Hidden.Items.size() + Items.size());
    for (THLLine *l : Hidden.Items)
        root.FLines.emplace_back(l, HLOptTreeDir(*l));
    for (THLLine *l : Items)
        root.FLines.emplace_back(l, HLOptTreeDir(*l));
    root.Split();
    root.Optimize([&visible](THLLines &List) {
        std::vector<THLLine *> vis;
        for (size_t i = List.Items.size(); i-- > 0;)
            if (visible.count(List.Items[i])) {
                vis.push_back(List.Items[i]);
                // Visible lines serve only for comparison and must leave the leaf list, as
                // whatever stays in it ends up in Hidden.
                List.Items.erase(List.Items.begin() + std::ptrdiff_t(i));
            }
        // The backward scan collected them in reverse; this restores the leaf order.
        std::reverse(vis.begin(), vis.end());
        for (size_t i = List.Items.size(); i-- > 0;) {
            const THLLine &h = *List.Items[i];
            for (const THLLine *v : vis) {
                TVector3d p1, p2;
                if (!HLCollinearUnion(h, *v, p1, p2))
                    continue;
                // If the union is no longer than the visible line, the hidden one lies inside it.
                // Against a visible 0 to 10, a hidden 3 to 5 is dropped, while 8 to 12 gives 0 to
                // 12 and is kept whole.
                if ((HLOptSame(p1, v->Pos1) && HLOptSame(p2, v->Pos2)) ||
                    (HLOptSame(p1, v->Pos2) && HLOptSame(p2, v->Pos1))) {
                    List.Items.erase(List.Items.begin() + std::ptrdiff_t(i));
                    break;
                }
            }
        }
    });
    Hidden.Items.clear();
    root.GetLines(Hidden);
}

// --- arcs and circles -----------------------------------------------------------

namespace {

// Grows a chain of chords from a pair of neighbouring lines and turns it into an element. It reads
// the tree without changing it and reuses one candidate buffer between searches.
class THLArcSearch
{
public:
    explicit THLArcSearch(TDrHLTreePointNode &ATree) : FTree(ATree) {}

    // The element made of the chain through A and B, or null.
    std::unique_ptr<T2DElement> TryArc(THLLine *A, THLLine *B, std::vector<THLLine *> &Chain)
    {
        // Orient the pair head to tail; the swapped lines keep their
        // direction in step with their ends.
        if (HLOptSame(A->Pos1, B->Pos1) || HLOptSame(A->Pos1, B->Pos2)) {
            // The tree stays valid after a swap because its records hold their own copies of the
            // end coordinates. The swap remains even if no arc is found.
            std::swap(A->Pos1, A->Pos2);
            A->UpdateData();
        }
        if (HLOptSame(A->Pos2, B->Pos2)) {
            std::swap(B->Pos1, B->Pos2);
            B->UpdateData();
        }
        // After orientation A.Pos2 is the shared joint, so these are the two free ends of the
        // chain. The three points fix the circle that every further chord must fit.
        T2DPoint start = T2DPoint::Create(A->Pos1), end = T2DPoint::Create(B->Pos2);
        T2DPoint centre;
        if (!CircleCenter2D(start, T2DPoint::Create(A->Pos2), end, centre))
            return nullptr;
        const double r = Distance2D(centre, start);
        Chain.assign({A, B});
        // Set when the walk runs into a line already in the chain; it stops growth in both
        // directions.
        bool closed = false;
        const auto onCircle = [&](const THLLine *C) {
            return std::abs(Distance2D(centre, T2DPoint::Create(C->Pos1)) - r) < HLOptTol &&
                   std::abs(Distance2D(centre, T2DPoint::Create(C->Pos2)) - r) < HLOptTol;
        };
        // Adds one chord per round at the chosen end until nothing fits, the free ends meet or the
        // chain runs into itself.
        const auto extend = [&](bool Forward) {
            bool added = true;
            while (added && !closed && !HLOptSame(start.x, start.y, end.x, end.y)) {
                added = false;
                T2DPoint &p = Forward ? end : start;
                const THLLine *endLine = Forward ? Chain.back() : Chain.front();
                FCands.clear();
                // The length is compared with the chord at the current end, not with the first one
                // of the chain.
                FTree.FindCandidates(p, endLine, HLOptLength(*endLine), FCands);
                for (THLLine *c : FCands) {
                    if (!onCircle(c))
                        continue;
                    if (std::find(Chain.begin(), Chain.end(), c) != Chain.end()) {
                        closed = true;
                        break;
                    }
                    if (Forward)
                        Chain.push_back(c);
                    else
                        Chain.insert(Chain.begin(), c);
                    // The free end moves to the other end of the new chord. Added chords are not
                    // turned round, so either of their ends may be the one that touches.
                    p = HLOptSame(c->Pos1.x, c->Pos1.y, p.x, p.y) ? T2DPoint::Create(c->Pos2)
                                                                  : T2DPoint::Create(c->Pos1);
                    added = true;
                    break;
                }
            }
        };
        extend(true);
        extend(false);
        // At least seven chords are needed: a regular hexagon stays six lines, while a closed
        // regular octagon becomes a circle.
        if (Chain.size() <= 6)
            return nullptr;
        std::unique_ptr<T2DElement> e;
        if (HLOptSame(start.x, start.y, end.x, end.y))
            e = std::make_unique<T2DCircle>(centre, r);
        else {
            auto arc = std::make_unique<T2DArc>();
            // The middle point must lie strictly between the free ends. With seven or more chords
            // both ends of the second chord are inner joints, so its sense does not matter.
            if (!arc->From3Points(start, T2DPoint::Create(Chain[1]->Pos2), end))
                return nullptr;
            e = std::move(arc);
        }
        e->Data = Chain.front()->Owner;
        // Written as a negation so that a length that is not a number is refused as well.
        if (!(e->ObjLength() > HLOptTol))
            return nullptr;
        return e;
    }

private:
    TDrHLTreePointNode &FTree;
    std::vector<THLLine *> FCands;
};

} // namespace

void THLLines::FuseLinesToArcsAndCircles(const THLProgressEvent &OnProgress, T2DElemList &OutContour)
{
    (void)OnProgress;   // the search reports nothing
    // Sized in full at once, because the records point at each other and the tree points at them.
    std::vector<TDrHLTreePoint> records(Items.size() * 2);
    TDrHLTreePointNode tree;
    tree.FPoints.reserve(records.size());
    for (size_t i = 0; i < Items.size(); ++i) {
        THLLine *l = Items[i];
        records[2 * i] = TDrHLTreePoint{l->Pos1.x, l->Pos1.y, l, &tree, &records[2 * i + 1]};
        records[2 * i + 1] = TDrHLTreePoint{l->Pos2.x, l->Pos2.y, l, &tree, &records[2 * i]};
        tree.FPoints.push_back(&records[2 * i]);
        tree.FPoints.push_back(&records[2 * i + 1]);
    }
    tree.Split();

    // The work list; a line taken out leaves a hole, and the first
    // occurrence of a line is found through the index.
    std::vector<THLLine *> work;
    work.swap(Items);
    // Maps each line to its places in the work list, in ascending order, so a line listed several
    // times is taken out one occurrence at a time.
    std::unordered_map<const THLLine *, std::vector<size_t>> where;
    where.reserve(work.size());
    for (size_t i = 0; i < work.size(); ++i)
        where[work[i]].push_back(i);
    // A line no longer in the index is ignored. The tree keeps the records of lines already taken
    // out, so a later chain can still name one.
    const auto takeOut = [&](const THLLine *L) {
        auto it = where.find(L);
        if (it == where.end())
            return;
        auto &v = it->second;
        // Leaving a hole instead of erasing keeps all stored positions valid; the main loop pops
        // holes when they reach the end.
        work[v.front()] = nullptr;
        v.erase(v.begin());
        if (v.empty())
            where.erase(it);
    };
    THLArcSearch search(tree);
    std::vector<THLLine *> chain, cands;
    while (!work.empty()) {
        if (!work.back()) {
            work.pop_back();
            continue;
        }
        THLLine *l = work.back();
        std::unique_ptr<T2DElement> found;
        for (int end = 0; end < 2 && !found; ++end) {
            const T2DPoint p = T2DPoint::Create(end == 0 ? l->Pos1 : l->Pos2);
            cands.clear();
            tree.FindCandidates(p, l, HLOptLength(*l), cands);
            for (THLLine *c : cands) {
                found = search.TryArc(l, c, chain);
                if (found)
                    break;
            }
        }
        // Either branch takes out at least one occurrence of the current line, as a found chain
        // contains it too, so the loop comes to an end.
        if (found) {
            OutContour.Add(std::move(found));
            for (const THLLine *c : chain)
                takeOut(c);
        } else {
            // A line that joins no arc goes back to Items. Work proceeds from the end, so the
            // remaining lines come out last first.
            Items.push_back(l);
            takeOut(l);
        }
    }
    Items.shrink_to_fit();
}

// --- TDrHLTreePoint -------------------------------------------------------------

double TDrHLTreePoint::GetVal(int Axis) const
{
    if (Axis == 0)
        return x;
    if (Axis == 1)
        return y;
    throw Exception(QStringLiteral("Invalid axis"));
}

void TDrHLTreePoint::SetVal(int Axis, double Value)
{
    // Changes the record alone; the end of its line and the node that holds it stay as they are.
    if (Axis == 0)
        x = Value;
    else if (Axis == 1)
        y = Value;
    else
        throw Exception(QStringLiteral("Invalid axis"));
}

// --- TDrHLTreePointNode ---------------------------------------------------------

TDrHLTreePointNode::TDrHLTreePointNode(TDrHLTreePointNode *AOwner) : FLevel(AOwner ? AOwner->FLevel + 1 : 0) {}
TDrHLTreePointNode::~TDrHLTreePointNode() = default;

void TDrHLTreePointNode::Split()
{
    if (!FPoints.empty()) {
        // The box is tightened to the actual points, replacing the half box handed down by the
        // parent.
        FGMin = FGMax = T2DPoint{FPoints[0]->x, FPoints[0]->y};
        for (const TDrHLTreePoint *p : FPoints) {
            FGMin.x = std::min(FGMin.x, p->x);
            FGMin.y = std::min(FGMin.y, p->y);
            FGMax.x = std::max(FGMax.x, p->x);
            FGMax.y = std::max(FGMax.y, p->y);
        }
    }
    FCalced = true;
    // Points that all coincide cannot be separated, so they stay in one leaf whatever their
    // number; otherwise the recursion would find no useful split.
    if (int(FPoints.size()) <= HLOptLeafSize || HLOptSame(FGMin.x, FGMin.y, FGMax.x, FGMax.y))
        return;
    FSplitted = true;
    // The longer side is halved, with y winning a tie. A box of x 0 to 100 and y 0 to 40 is cut at
    // x = 50, and a point exactly at 50 goes left.
    FSplitAxis = (FGMax.y - FGMin.y) >= (FGMax.x - FGMin.x) ? 1 : 0;
    FSplitPos = FSplitAxis == 1 ? (FGMin.y + FGMax.y) * 0.5 : (FGMin.x + FGMax.x) * 0.5;
    FChildL = std::make_unique<TDrHLTreePointNode>(this);
    FChildR = std::make_unique<TDrHLTreePointNode>(this);
    FChildL->FGMin = FChildR->FGMin = FGMin;
    FChildL->FGMax = FChildR->FGMax = FGMax;
    (FSplitAxis == 1 ? FChildL->FGMax.y : FChildL->FGMax.x) = FSplitPos;
    (FSplitAxis == 1 ? FChildR->FGMin.y : FChildR->FGMin.x) = FSplitPos;
    FChildL->FOnProgress = HLOptHalf(FOnProgress, false);
    FChildR->FOnProgress = HLOptHalf(FOnProgress, true);
    for (TDrHLTreePoint *p : FPoints) {
        TDrHLTreePointNode *c = p->GetVal(FSplitAxis) > FSplitPos ? FChildR.get() : FChildL.get();
        c->FPoints.push_back(p);
        // Keeps the back link current at each level, so Optimize can reach the leaf holding a
        // line's far end.
        p->Node = c;
    }
    // An inner node keeps no points of its own; after Split they are found only in leaves.
    FPoints.clear();
    FPoints.shrink_to_fit();
    FChildL->Split();
    FChildR->Split();
}

void TDrHLTreePointNode::Optimize()
{
    bool cancel = false;
    if (FOnProgress)
        FOnProgress(100, cancel);
    if (FChildL)
        FChildL->Optimize();
    if (FChildR)
        FChildR->Optimize();
    // Cancelling here skips only this node's own points, whose lines stay as they are. The
    // children have already run and asked for themselves.
    if (cancel)
        return;
    TDrHLTreePoints rest;
    // The node's list is emptied and refilled cluster by cluster with the records that survive.
    rest.swap(FPoints);
    TDrHLTreePoints cluster;
    while (!rest.empty()) {
        // The first record and every other one at its place.
        const TDrHLTreePoint *first = rest.front();
        const double fx = first->x, fy = first->y;
        cluster.clear();
        // The first record matches itself, so each round shrinks rest and the loop ends.
        for (size_t i = rest.size(); i-- > 0;)
            if (HLOptSame(rest[i]->x, rest[i]->y, fx, fy)) {
                cluster.push_back(rest[i]);
                rest.erase(rest.begin() + std::ptrdiff_t(i));
            }
        // Records of lines fused away earlier stay out of the game.
        cluster.erase(std::remove_if(cluster.begin(), cluster.end(),
                                     [](const TDrHLTreePoint *p) { return p->Line == nullptr; }),
                      cluster.end());
        for (size_t i = 0; i < cluster.size(); ++i)
            for (size_t j = i + 1; j < cluster.size();) {
                THLLine *li = cluster[i]->Line, *lj = cluster[j]->Line;
                // Both ends of a very short slanted line can fall into one cluster, hence the
                // check that a line is not fused with itself.
                if (li && lj && li != lj && HLOptFuse(*li, *lj)) {
                    TDrHLTreePoint *second = cluster[j]->SecondPoint;
                    if (second && second->Node) {
                        auto &pts = second->Node->FPoints;
                        auto it = std::find(pts.begin(), pts.end(), second);
                        if (it != pts.end())
                            pts.erase(it);
                    }
                    // Wherever the far record waits (still to be clustered
                    // in this node or another), it no longer stands for a line.
                    if (second)
                        second->Line = nullptr;
                    cluster.erase(cluster.begin() + std::ptrdiff_t(j));
                    // The surviving line has changed, so records refused before are tried again.
                    j = i + 1;
                } else
                    ++j;
            }
        FPoints.insert(FPoints.end(), cluster.begin(), cluster.end());
    }
}

void TDrHLTreePointNode::GetLines(THLLines &List) const
{
    // A line normally has two live records, one per end. The set is shared by the whole walk and
    // starts with the list's present content, so neither end adds it twice.
    std::unordered_set<const THLLine *> seen(List.Items.begin(), List.Items.end());
    // The lambda receives itself as an argument because it has no name of its own to recurse with.
    const auto walk = [&](const auto &Self, const TDrHLTreePointNode *N) -> void {
        if (N->FChildL)
            Self(Self, N->FChildL.get());
        if (N->FChildR)
            Self(Self, N->FChildR.get());
        for (const TDrHLTreePoint *p : N->FPoints)
            if (p->Line && seen.insert(p->Line).second)
                List.Add(p->Line);
    };
    walk(walk, this);
}

void TDrHLTreePointNode::FindCandidates(const T2DPoint &P, const THLLine *X, double Length,
                                        std::vector<THLLine *> &Out) const
{
    // The box is widened by the tolerance, so a point close to a split position is looked for in
    // both children.
    if (!(P.x > FGMin.x - HLOptTol && P.x < FGMax.x + HLOptTol && P.y > FGMin.y - HLOptTol &&
          P.y < FGMax.y + HLOptTol))
        return;
    if (FChildL)
        FChildL->FindCandidates(P, X, Length, Out);
    if (FChildR)
        FChildR->FindCandidates(P, X, Length, Out);
    for (const TDrHLTreePoint *p : FPoints) {
        THLLine *l = p->Line;
        if (!l || l == X || !HLOptSame(p->x, p->y, P.x, P.y))
            continue;
        // The length is taken from the line's present ends, while the place comes from the record.
        if (std::abs(HLOptLength(*l) - Length) >= HLOptTol)
            continue;
        if (std::find(Out.begin(), Out.end(), l) == Out.end())
            Out.push_back(l);
    }
}

// --- TDrHLTreeLinesAngleNode ----------------------------------------------------

TDrHLTreeLinesAngleNode::TDrHLTreeLinesAngleNode(TDrHLTreeLinesAngleNode *AOwner)
    : FLevel(AOwner ? AOwner->FLevel + 1 : 0)
{
}
TDrHLTreeLinesAngleNode::~TDrHLTreeLinesAngleNode() = default;

void TDrHLTreeLinesAngleNode::Split()
{
    FCalced = true;
    if (int(FLines.size()) <= HLOptLeafSize)
        return;
    // In the upper half plane x falls steadily from 1 to -1 as the angle grows from 0 to 180
    // degrees, so x alone orders the directions.
    T2DPoint dmin = FLines.front().second, dmax = dmin;
    for (const auto &e : FLines) {
        if (e.second.x < dmin.x)
            dmin = e.second;
        if (e.second.x > dmax.x)
            dmax = e.second;
    }
    if (HLOptSame(dmin.x, dmin.y, dmax.x, dmax.y))
        return;
    // The sum of the two extreme unit vectors points along their bisector. For (0, 1) and (1, 0)
    // the cut is about 0.707, and a line at 45 degrees goes left.
    T2DPoint s{dmin.x + dmax.x, dmin.y + dmax.y};
    const double len = s.Length();
    // Opposite or zero directions have no bisector, and the division below would fail, so the node
    // stays a leaf.
    if (!(len > 0))
        return;
    s = T2DPoint{s.x / len, s.y / len};
    const double cut = s.x + HLOptDirTieEps;
    const auto right = std::count_if(FLines.begin(), FLines.end(), [cut](const auto &e) { return e.second.x > cut; });
    // If one side got everything, the child would repeat the same split forever. Such a node stays
    // a leaf even above the size limit.
    if (right == 0 || right == std::ptrdiff_t(FLines.size()))
        return;
    FSplitted = true;
    FChildL = std::make_unique<TDrHLTreeLinesAngleNode>(this);
    FChildR = std::make_unique<TDrHLTreeLinesAngleNode>(this);
    FChildL->FOnProgress = HLOptHalf(FOnProgress, false);
    FChildR->FOnProgress = HLOptHalf(FOnProgress, true);
    for (const auto &e : FLines)
        (e.second.x > cut ? FChildR : FChildL)->FLines.push_back(e);
    FLines.clear();
    FLines.shrink_to_fit();
    FChildL->Split();
    FChildR->Split();
}

void TDrHLTreeLinesAngleNode::Optimize(const TDrHLTreeLinesNodeAction &Action)
{
    bool cancel = false;
    if (FOnProgress)
        FOnProgress(100, cancel);
    if (FChildL)
        FChildL->Optimize(Action);
    if (FChildR)
        FChildR->Optimize(Action);
    // A cancelled node keeps its lines unprocessed, so GetLines still returns them.
    if (cancel || FLines.empty())
        return;
    // Lines of similar direction may still lie far apart, so a temporary second tree divides them
    // by offset before the action sees them.
    TDrHLTreeLinesParallelNode par;
    par.FOnProgress = FOnProgress;
    par.FLines.reserve(FLines.size());
    // The offset is the signed distance of the line from the origin, equal for all its pieces.
    // Direction (1, 0) through (3, 7) gives 7, and a vertical line at x = 5 gives -5.
    for (const auto &[l, d] : FLines)
        par.FLines.emplace_back(l, d.x * l->Pos1.y - d.y * l->Pos1.x);
    par.Split();
    par.Optimize(Action);
    TDrHLTreeLines lines;
    par.GetLines(lines);
    // The lines come back without their directions, so this node can be read with GetLines but no
    // longer split.
    FLines.swap(lines);
}

void TDrHLTreeLinesAngleNode::GetLines(THLLines &List) const
{
    if (FChildL)
        FChildL->GetLines(List);
    if (FChildR)
        FChildR->GetLines(List);
    for (const auto &e : FLines)
        List.Add(e.first);
}

// --- TDrHLTreeLinesParallelNode -------------------------------------------------

TDrHLTreeLinesParallelNode::TDrHLTreeLinesParallelNode(TDrHLTreeLinesParallelNode *AOwner)
    : FLevel(AOwner ? AOwner->FLevel + 1 : 0)
{
}
TDrHLTreeLinesParallelNode::~TDrHLTreeLinesParallelNode() = default;

void TDrHLTreeLinesParallelNode::Split()
{
    FCalced = true;
    if (int(FLines.size()) <= HLOptLeafSize)
        return;
    double omin = FLines.front().second, omax = omin;
    for (const auto &e : FLines) {
        omin = std::min(omin, e.second);
        omax = std::max(omax, e.second);
    }
    // Offsets closer than the tolerance belong to one line for the purpose of fusing, so dividing
    // them would only separate its pieces.
    if (!(std::abs(omax - omin) >= HLOptTol))
        return;
    // For offsets 0 to 10 the cut is 5.000001, so lines at 5 and at 5 plus a rounding error both
    // go left.
    const double cut = (omin + omax) / 2 + HLOptOffsetTieEps;
    const auto right = std::count_if(FLines.begin(), FLines.end(), [cut](const auto &e) { return e.second > cut; });
    // As in the angle tree, a split that leaves one side empty would recurse without end.
    if (right == 0 || right == std::ptrdiff_t(FLines.size()))
        return;
    FSplitted = true;
    FChildL = std::make_unique<TDrHLTreeLinesParallelNode>(this);
    FChildR = std::make_unique<TDrHLTreeLinesParallelNode>(this);
    FChildL->FOnProgress = HLOptHalf(FOnProgress, false);
    FChildR->FOnProgress = HLOptHalf(FOnProgress, true);
    for (const auto &e : FLines)
        (e.second > cut ? FChildR : FChildL)->FLines.push_back(e);
    FLines.clear();
    FLines.shrink_to_fit();
    FChildL->Split();
    FChildR->Split();
}

void TDrHLTreeLinesParallelNode::Optimize(const TDrHLTreeLinesNodeAction &Action)
{
    bool cancel = false;
    if (FOnProgress)
        FOnProgress(100, cancel);
    if (FChildL)
        FChildL->Optimize(Action);
    if (FChildR)
        FChildR->Optimize(Action);
    if (cancel || FLines.empty())
        return;
    THLLines list;
    list.Items.reserve(FLines.size());
    for (const auto &e : FLines)
        list.Add(e.first);
    // The action sees one leaf at a time and may remove lines from the list or change them; what
    // it leaves is taken as the leaf's new content.
    Action(list);
    FLines.clear();
    // Offsets served only Split, which has already run, so they are set to zero rather than
    // computed again.
    for (THLLine *l : list.Items)
        FLines.emplace_back(l, 0.0);
}

void TDrHLTreeLinesParallelNode::GetLines(TDrHLTreeLines &List) const
{
    if (FChildL)
        FChildL->GetLines(List);
    if (FChildR)
        FChildR->GetLines(List);
    // The direction is only a filler for the pair type; the angle node that receives the list
    // reads just the lines from here on.
    for (const auto &e : FLines)
        List.emplace_back(e.first, T2DPoint{0, 0});
}

} // namespace drawings
