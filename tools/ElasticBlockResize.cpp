// The resize of elastic blocks: along each axis the block is cut at its
// stretch planes and the part beyond each plane is pulled by the plane's share
// of the size change (the elastic stretch does the pulling), a block with a
// scheme is rebuilt by it, and planes are guessed from the free gaps of a
// block without stored data.
#include "tools/ElasticBlockTransformer.h"

#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Plane3D.h"
#include "tools/ElasticTransformation.h"
#include "tools/ParametricScheme.h"

#include <algorithm>
#include <cmath>

namespace {

TVector3d UnitAxis(int Axis)
{
    TVector3d e(0, 0, 0);
    e[Axis] = 1;
    return e;
}

// The first list among the block's descendants, depth first.
T3DObjectList *FirstNestedList(T3DObjectList *Block)
{
    for (int i = 0; i < Block->Count(); ++i)
        if (T3DObjectList *l = ListOrNull(Block->GetObjectByIndex(i)))
            return l;
    return nullptr;
}

} // namespace

// --- block-level entries ------------------------------------------------------------------

TVector3d TElasticBlockTransformer::ResizeBlock(T3DObjectList *Block, const TVector3d &NewSize,
                                                IActionNotificationWindow *Notify, bool ForceRemount)
{
    // Works with a transformer of its own, filled from the block's stored data or, failing that,
    // from guessed planes. A resize carries the planes along, so stored ones must be written back.
    TElasticBlockTransformer t;
    t.SetNotification(Notify);
    const bool loaded = t.LoadFrom(Block);
    if (!loaded)
        t.ComputeAllPlanes(Block);
    const TVector3d r = t.Resize(Block, NewSize, ForceRemount);
    // Guessed planes are not stored.
    if (loaded)
        t.SaveTo(Block);
    return r;
}

TVector3d TElasticBlockTransformer::ResizeBlock(T3DObjectList *Block, TSize3D *Size, double NewValue,
                                                IActionNotificationWindow *Notify)
{
    TElasticBlockTransformer t;
    t.SetNotification(Notify);
    const bool loaded = t.LoadFrom(Block);
    if (!loaded)
        t.ComputeAllPlanes(Block);
    const TVector3d r = t.Resize(Block, Size, NewValue);
    if (loaded)
        t.SaveTo(Block);
    return r;
}

TVector3d TElasticBlockTransformer::EditBlockSize(T3DObjectList *Block, const TVector3d &Delta,
                                                  IActionNotificationWindow *Notify)
{
    return ResizeBlock(Block, CalcBlockArea(Block) + Delta, Notify, false);
}

bool TElasticBlockTransformer::AdjustBlockDimensions(T3DObjectList *Block, const TVector3d &GMin,
                                                     const TVector3d &GMax)
{
    // The corners serve for their difference alone; the block is not moved to GMin. True means the
    // full size was reached.
    const TVector3d want = GMax - GMin;
    return IsEqualVectors(ResizeBlock(Block, want, nullptr, false), want);
}

bool TElasticBlockTransformer::AdjustBlockDimensions(T3DObjectList *Block, const TRange3d &Box)
{
    return AdjustBlockDimensions(Block, Box.Min, Box.Max);
}

bool TElasticBlockTransformer::AdjustBlockDimensions(T3DObjectList *Block, T3DObjectList *Source)
{
    Block->SetTransformation(Source->Transformation());
    const TVector3d diff = CalcBlockCorner(Source) - CalcBlockCorner(Block);
    Block->Translate(Block->NObjectToLocal(diff));
    const TVector3d want = CalcBlockArea(Source);
    return IsEqualVectors(ResizeBlock(Block, want, nullptr, false), want);
}

// --- resize ---------------------------------------------------------------------------------

TVector3d TElasticBlockTransformer::Resize(T3DObjectList *Root, const TVector3d &NewSize, bool ForceRemount)
{
    // A scheme rebuilds the block as a whole when asked to or when there are no planes to stretch
    // at. The size returned is then the measured one, which can differ from NewSize.
    if (FScheme && (ForceRemount || PlaneCount() == 0)) {
        FScheme->SetDS(Root->DS());
        {
            TParametricBox box(Root, FScheme.get());
            box.SetDisableCache(true);
            box.Remount(NewSize);
        }
        const TVector3d r = CalcBlockArea(Root);
        RebuildPlanes(Root);
        return r;
    }
    const TVector3d A = CalcBlockArea(Root);
    TVector3d S = NewSize;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(S[a] - A[a]) < GeomAccuracy)
            continue;
        // The correction can pull a size back to the current one, hence the second test. If the
        // axis cannot be stretched, its old size goes into the result, and callers comparing with
        // the wanted size see the failure.
        S = GetCorrectSize(Root, S);
        if (std::abs(S[a] - A[a]) >= GeomAccuracy && !ResizeAxis(Root, a, S[a] - A[a], TRanged::Create(true)))
            S[a] = A[a];
    }
    return S;
}

TVector3d TElasticBlockTransformer::EditSize(T3DObjectList *Root, const TVector3d &Delta)
{
    return Resize(Root, CalcBlockArea(Root) + Delta, false);
}

TVector3d TElasticBlockTransformer::Resize(T3DObjectList *Root, TSize3D *Size, double NewValue)
{
    const TVector3d d = Root->NGlobalToObject(Size->NObjectToGlobal(TVector3d(1, 0, 0)));
    const TVector3d p1 = Root->GlobalToObject(Size->ObjectToGlobal(TVector3d(0, 0, 0)));
    const TVector3d p2 = Root->GlobalToObject(Size->ObjectToGlobal(TVector3d(Size->Size(), 0, 0)));
    int axis = -1;
    // The dimension must run along one of the block's axes, in either direction. A slanted one
    // leaves axis at -1, and the unchanged size is returned.
    for (int a = 0; a < 3 && axis < 0; ++a)
        if (std::abs(d[a]) > 1 - GeomAccuracy)
            axis = a;
    // Planes outside the dimension's two ends are left out, so a stretch at planes falls between
    // them: 400 to become 450 is a pull of 50.
    if (axis >= 0)
        ResizeAxis(Root, axis, NewValue - Size->Size(), TRanged::Create(p1[axis], p2[axis]));
    return CalcBlockArea(Root);
}

bool TElasticBlockTransformer::ResizeAxis(T3DObjectList *Root, int Axis, double Delta, const TRanged &Range)
{
    if (FScheme && ResizeByScheme(Root, Axis, Delta, Range))
        return true;
    std::vector<TElasticPlane *> planes;
    double W = 0;
    for (const auto &p : FPlanes)
        if (p->Axis == Axis && (Range.IsNull() || Range.InRange(p->Position))) {
            planes.push_back(p.get());
            W += p->Weight;
        }
    if (W <= GeomAccuracy)
        return false;
    // The low planes go first, because the loop below counts on the later ones being carried along
    // by the earlier pulls.
    std::stable_sort(planes.begin(), planes.end(),
                     [](const TElasticPlane *a, const TElasticPlane *b) { return a->Position < b->Position; });
    bool result = false;
    for (size_t i = 0; i < planes.size(); ++i) {
        // With Delta 90, weights 1 and 2 and planes at 200 and 500, the shares are 30 and 60. The
        // first pull takes the planes to 230 and 530, the second takes the other from 530 to 590.
        const double share = Delta * planes[i]->Weight / W;
        const double c = planes[i]->Position + share;
        // When shrinking, a plane must not be drawn past the block's low side; the loop ends there
        // and earlier pulls stay.
        if (c < Root->GMin()[Axis] + GeomAccuracy)
            break;
        StretchAtPlane(Root, Axis, planes[i]->Position, share);
        // The later planes lie beyond this one and were carried along.
        for (size_t j = i; j < planes.size(); ++j)
            planes[j]->Position += share;
        result = true;
    }
    return result;
}

void TElasticBlockTransformer::StretchAtPlane(T3DObjectList *Root, int Axis, double Pos, double Distance)
{
    // Does the pull as an elastic drag would: a made-up camera, a box that catches what lies
    // beyond the plane, and a move along the axis. A negative Distance shrinks.
    TElasticTransformer stretch(FTrasformHidden);
    // Seen face-on with the stretch axis in the screen plane.
    TCamera3D camera(Root->DS());
    camera.SetTrackBall(true);
    // X and Y are stretched in a view along Z, and Z in a view along Y, so the axis is never along
    // the line of sight.
    const TVector3d v1 = Root->NObjectToGlobal(Axis == 2 ? TVector3d(0, -1, 0) : TVector3d(0, 0, -1));
    const TVector3d v2 = Root->NObjectToGlobal(Axis == 2 ? TVector3d(0, 0, -1) : TVector3d(0, 1, 0));
    camera.SetRotation(QuaternionFromMatrix(MakeLookAtMatrix(ZeroVector, v1, v2)));
    camera.SetPerspective(false);
    // Everything of the block at or beyond the plane.
    TVector3d lo = Root->GMin() - 10000, hi = Root->GMax() + 10000;
    // The limit sits a hair below the plane so that parts starting exactly on it are caught; the
    // margin of 10000 keeps the other sides clear of the block.
    lo[Axis] = Pos - GeomAccuracy;
    stretch.Prepare(Root, &camera, Root->ObjectToGlobal(lo), Root->ObjectToGlobal(hi), false);
    stretch.Move(Root->NObjectToGlobal(UnitAxis(Axis)) * Distance);
    stretch.Apply(nullptr, FNotify);
}

bool TElasticBlockTransformer::ResizeByScheme(T3DObjectList *Root, int Axis, double Delta, const TRanged &)
{
    // The scheme handles its mount axis alone; on the others ResizeAxis goes on to the planes. The
    // range plays no part, as the block is rebuilt whole.
    if (Axis != FScheme->MountAxis())
        return false;
    TVector3d size = CalcBlockArea(Root);
    size[Axis] += Delta;
    FScheme->SetDS(Root->DS());
    {
        TParametricBox box(Root, FScheme.get());
        box.Remount(size);
    }
    RebuildPlanes(Root);
    return true;
}

// After a rebuild the old plane positions no longer fit. An axis gets a new plane if the nested
// list has planes on it or the scheme mounts along it, 1 short of the high side: 599 for a maximum
// of 600. FScheme must be set.
void TElasticBlockTransformer::RebuildPlanes(T3DObjectList *Root)
{
    const TRange3d box = CalcBlockBox(Root);
    TElasticBlockTransformer nested;
    if (T3DObjectList *l = FirstNestedList(Root))
        nested.LoadFrom(l);
    Clear();
    for (int a = 0; a < 3; ++a)
        if (nested.HasPlanes(a) || a == FScheme->MountAxis())
            AddPlane(a, box.Max[a] - 1);
}

// --- planes guessed from the gaps --------------------------------------------------------------

namespace {

struct TGapEvent
{
    double Pos;
    int Kind;   // -1 an interval starts, +1 it ends
};

struct TGap
{
    double Start, End, Score;
};

// Adds the stretch each line or arc covers along Axis, in the block's coordinates. An arc counts
// by its two ends, not by its bulge; other elements are skipped.
void AddElems(const TObject3D *Child, const T2DElemList &List, int Axis, std::vector<TGapEvent> &Events)
{
    for (int i = 0; i < List.Count(); ++i) {
        const T2DElement *e = List.Objects(i);
        T2DPoint a, b;
        if (e->IsLine()) {
            a = e->AsLine().Pos1;
            b = e->AsLine().Pos2;
        } else if (e->IsArc()) {
            a = e->AsArc().Pos1;
            b = e->AsArc().Pos2;
        } else
            continue;
        const double pa = Child->ObjectToLocal(TVector3d(a.x, a.y, 0))[Axis];
        const double pb = Child->ObjectToLocal(TVector3d(b.x, b.y, 0))[Axis];
        Events.push_back({std::min(pa, pb), -1});
        Events.push_back({std::max(pa, pb), 1});
    }
}

} // namespace

// Sweeps the starts and ends of the children's boxes and outline elements along the axis. A gap is
// a stretch in which nothing starts or ends; parts may run through it, and the fewer do, the
// better it scores. False leaves the planes as they were.
bool TElasticBlockTransformer::ComputePlanes(T3DObjectList *Root, int Axis)
{
    std::vector<TGapEvent> events;
    for (int i = 0; i < Root->Count(); ++i) {
        TObject3D *c = Root->GetObjectByIndex(i);
        TVector3d mn, mx;
        if (c->CalculateSurroundGabarits(mn, mx, c->LocalMatrix())) {
            events.push_back({mn[Axis], -1});
            events.push_back({mx[Axis], 1});
        }
        if (auto *panel = dynamic_cast<TFurnPanel *>(c)) {
            AddElems(c, panel->Contour(), Axis, events);
            for (int k = 0; k < panel->Cuts().Count(); ++k) {
                TFurnCut *cut = panel->Cuts().Cuts(k);
                AddElems(c, cut->CutType() == fctExtrusion ? cut->Contour() : cut->Trajectory(), Axis, events);
            }
        } else if (auto *extr = dynamic_cast<TExtrusionBody *>(c))
            AddElems(c, extr->Contour(), Axis, events);
        else if (auto *traj = dynamic_cast<T2DTrajectoryBody *>(c))
            AddElems(c, traj->Trajectory2D(), Axis, events);
    }
    if (events.size() < 2)
        return false;
    // At one position starts come before ends, so the depth does not dip between parts that touch.
    std::sort(events.begin(), events.end(), [](const TGapEvent &a, const TGapEvent &b) {
        return a.Pos < b.Pos || (a.Pos == b.Pos && a.Kind < b.Kind);
    });
    const double size = Root->GSize()[Axis];
    const double N = double(events.size() / 2);
    double prev = events.front().Pos;
    int depth = 0;
    std::vector<TGap> gaps;
    for (const TGapEvent &e : events) {
        // A gap of 100 or less never becomes a plane.
        if (e.Pos - prev > 100 + GeomAccuracy && size > GeomAccuracy) {
            // A gap of 500 in a size of 600 with 2 of 10 intervals running through scores 0.6 *
            // 0.833 + 0.4 * 0.8 = 0.82.
            const double score = 0.6 * (e.Pos - prev) / size + 0.4 * (1 - depth / N);
            if (score > 0.2)
                gaps.push_back({prev, e.Pos, score});
        }
        prev = e.Pos;
        depth -= e.Kind;
    }
    if (gaps.empty())
        return false;
    std::stable_sort(gaps.begin(), gaps.end(), [](const TGap &a, const TGap &b) { return a.Score > b.Score; });
    DeletePlanes(Axis);
    auto w = [&gaps](size_t k) { return gaps[k].End - gaps[k].Start; };
    auto alike = [&](size_t k) {
        // Widths of 400 and 320 differ by 0.2 and pass; 400 and 290 differ by 0.275 and do not.
        return gaps[0].Score - gaps[k].Score < 0.1 && std::abs(w(0) - w(k)) / w(0) < 0.25;
    };
    size_t used = 1;
    if (gaps.size() >= 3 && alike(2) && alike(1))
        used = 3;
    else if (gaps.size() >= 2 && alike(1))
        used = 2;
    double covered = 0;
    for (size_t k = 0; k < used; ++k) {
        // The plane lies 1 before the gap's end, so the part that starts there is carried along.
        AddPlane(Axis, gaps[k].End - 1);
        covered += w(k);
    }
    // Leaves 100 of each used gap: a size of 1000 with gaps of 400 and 380 gives 1000 - 780 + 200
    // = 420.
    FAreaMin[Axis] = size - covered + 100 * double(used);
    return true;
}

bool TElasticBlockTransformer::ComputeAllPlanes(T3DObjectList *Root)
{
    bool any = false;
    // ComputePlanes stands before the ||, so an earlier success does not keep the later axes from
    // being tried.
    for (int a = 0; a < 3; ++a)
        any = ComputePlanes(Root, a) || any;
    return any;
}
