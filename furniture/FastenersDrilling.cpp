#include "furniture/FastenersDrilling.h"

#include "core/XBSFormat.h"
#include "furniture/DrillSteps.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

template <class TList>
auto *ItemAt(const TList &Items, int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Items.size()))
        RaiseListIndexError(Index);
    return Items[size_t(Index)].get();
}

// The drilling casts of the kernel: Body's own ray test, the ray given in
// the coordinates of Body's owner.
struct TBodyCast
{
    TObject3D *Body;
    TDrillRay &Ray;

    bool operator()(const TVector3d &Pos, const TVector3d &Dir, double MaxDist, bool BackFaces, double &T)
    {
        Ray.SetPosition(Pos);
        Ray.SetDirection(Dir);
        Ray.SetDistance(MaxDist);
        Ray.SetIntersectBackFaces(BackFaces);
        Ray.Start();
        Body->RayIntersect(Ray);
        T = Ray.Distance();
        return Ray.Intersected();
    }
};

// A body with the coordinates its ray test takes rays in: its owner's.
struct TBodyFrame
{
    TObject3D *Body;
    bool Placed = false;
    TMatrix4 OwnerM = IdentityMatrix, InvOwnerM = IdentityMatrix;

    explicit TBodyFrame(TObject3D *ABody) : Body(ABody)
    {
        const T3DObjectList *owner = Body->Owner();
        Placed = owner && !owner->IsDefaultTransform();
        if (Placed) {
            OwnerM = owner->GlobalMatrix();
            InvOwnerM = MatrixInvertAffine(OwnerM);
        }
    }
};

// Where the drilling of a hole starts in world coordinates (one step before
// the hole), and its direction there; FastM is its fitting's world matrix.
void WorldRay(const THole &Hole, const TMatrix4 *FastM, TVector3d &Start, TVector3d &Dir) noexcept
{
    TVector3d pos = Hole.Position;
    Dir = Hole.Direction;
    if (FastM) {
        pos = VectorTransform(pos, *FastM);
        Dir = VectorRotate(Dir, *FastM);
    }
    Start = pos - Dir * DrillStep;
}

// The drilling of one hole from its world ray (WorldRay): FastM is
// Fastener's world matrix (unused without Fastener).
std::unique_ptr<TDrilledHole> DrillInto(const TBodyFrame &Frame, TDrillRay &Ray, TFastener *Fastener,
                                        const TMatrix4 &FastM, THole *Hole, const TVector3d &Start,
                                        const TVector3d &WorldDir, bool AdjustThrough)
{
    TVector3d pos = Start, dir = WorldDir;
    if (Frame.Placed) {
        pos = VectorTransform(pos, Frame.InvOwnerM);
        dir = VectorRotate(dir, Frame.InvOwnerM);
    }
    TDrillOutcome out;
    if (!DrillHoleSteps(TBodyCast{Frame.Body, Ray}, pos, dir, *Hole, out))
        return nullptr;

    auto r = std::make_unique<TDrilledHole>(Frame.Body, Fastener);
    r->THole::Assign(*Hole);
    r->OldHole = Hole;
    // A shaped hole's outline is re-expressed in its new frame; a round one
    // needs only its direction.
    if (Fastener && r->Contour())
        r->Transform(FastM);
    else
        r->Direction = WorldDir;
    r->Position = out.Entry;
    r->Depth = out.Depth;
    r->DrillMode = out.Mode;
    if (AdjustThrough && out.ThroughDepth >= 0)
        Hole->Depth = out.ThroughDepth;
    if (Frame.Placed) {
        r->Position = VectorTransform(out.Entry, Frame.OwnerM);
        r->Direction = VectorRotate(dir, Frame.OwnerM);
    }
    return r;
}

bool IsFastener(const TObject3D *Obj) noexcept
{
    return Obj->InheritsFrom(TFastener::StaticClass());
}

// Clones stand for their originals; lists are walked. A clone of a list
// that holds the clone is not entered again (Path: the lists being walked).
template <class TVisit>
void WalkList(const T3DObjectList *Root, TVisit &Visit, std::vector<const T3DObjectList *> &Path)
{
    Path.push_back(Root);
    for (int i = 0; i < Root->Count(); ++i) {
        TObject3D *obj = Root->GetObjectByIndex(i);
        if (obj->ClassType() == T3DObjectClone::StaticClass()) {
            obj = static_cast<T3DObjectClone *>(obj)->Original();
            if (!obj)
                continue;
        }
        if (!obj->List())
            Visit(obj);
        else if (std::find(Path.begin(), Path.end(), obj) == Path.end())
            WalkList(static_cast<const T3DObjectList *>(obj), Visit, Path);
    }
    Path.pop_back();
}

template <class TVisit>
void WalkModel(const T3DObjectList *Root, TVisit &&Visit)
{
    std::vector<const T3DObjectList *> path;
    WalkList(Root, Visit, path);
}

} // namespace

// --- TDrillRay ------------------------------------------------------------------------------

TDrillRay::TDrillRay()
{
    Tag = 2;
    SetIntersectHiddenObjects(true);
}

bool TDrillRay::CanIntersect(const TObject3D *Obj) const
{
    const bool body = Obj->InheritsFrom(TSolidBody::StaticClass()) && Obj->ClassType() != TFastener::StaticClass();
    if (!Obj->List() && !body)
        return false;
    return TRayInfo::CanIntersect(Obj);
}

// --- TDrilledHole ---------------------------------------------------------------------------

void TDrilledHole::Assign(const TDrilledHole &Src)
{
    if (&Src == this)
        return;
    THole::Assign(Src);
    OldHole = Src.OldHole;
}

std::unique_ptr<TDrilledHole> TDrilledHole::MakeCopy() const
{
    auto r = std::make_unique<TDrilledHole>(Body, Fastener);
    r->Assign(*this);
    return r;
}

TExtrusionBody *TDrilledHole::MakeHoleBody(T3DObjectList *Owner) const
{
    auto *body = TObject3D::CreateOwned<TExtrusionBody>(Owner);
    if (Contour())
        body->Contour().AddList(*Contour(), true);
    else
        body->Contour().Add(std::make_unique<T2DCircle>(Radius));
    body->SetThickness(Depth);
    body->SetLocalMatrix(TransformMatrix());
    body->Build();
    return body;
}

// --- TDrillHoleList -------------------------------------------------------------------------

TDrilledHole *TDrillHoleList::Items(int Index) const
{
    return ItemAt(FItems, Index);
}

TDrilledHole *TDrillHoleList::Add(std::unique_ptr<TDrilledHole> Hole)
{
    FItems.push_back(std::move(Hole));
    return FItems.back().get();
}

void TDrillHoleList::AddList(TDrillHoleList &Source, bool Copy)
{
    if (&Source == this)
        return;
    FItems.reserve(FItems.size() + Source.FItems.size());
    if (Copy) {
        for (const auto &h : Source.FItems)
            FItems.push_back(h->MakeCopy());
        return;
    }
    for (auto &h : Source.FItems)
        FItems.push_back(std::move(h));
    Source.FItems.clear();
}

void TDrillHoleList::SaveToXBS(TXBSNode *Node) const
{
    for (const auto &h : FItems)
        h->SaveToXBS(Node->NodeNew("DrilledHole"));
}

void TDrillHoleList::LoadFromXBS(const TXBSNode *Node)
{
    for (int i = 0; i < Node->Count(); ++i)
        Add(std::make_unique<TDrilledHole>(nullptr, nullptr))->LoadFromXBS(Node->GetNode(i));
}

void TDrillHoleList::SaveToXml(TXmlNode Node) const
{
    for (const auto &h : FItems)
        h->SaveToXml(Node.NodeNew("DrilledHole"));
}

void TDrillHoleList::LoadFromXml(TXmlNode Node)
{
    for (TXmlNode child : Node)
        Add(std::make_unique<TDrilledHole>(nullptr, nullptr))->LoadFromXml(child);
}

// --- infos ----------------------------------------------------------------------------------

bool TFastenerDrillInfo::IsAllHolesDrilled() const
{
    const THoleList &holes = Fastener->Holes();
    for (int i = 0; i < holes.Count(); ++i) {
        const THole *h = holes[i];
        bool found = false;
        for (int j = 0; j < Holes.Count() && !found; ++j)
            found = Holes[j]->OldHole == h;
        if (!found)
            return false;
    }
    return true;
}

TBodyDrillInfo *TBodyDrillInfoList::Items(int Index) const
{
    return ItemAt(FItems, Index);
}

TBodyDrillInfo *TBodyDrillInfoList::Add(TObject3D *Body)
{
    FItems.push_back(std::make_unique<TBodyDrillInfo>(Body));
    return FItems.back().get();
}

TBodyDrillInfo *TBodyDrillInfoList::FindBodyInfo(const TObject3D *Body) const noexcept
{
    for (const auto &i : FItems)
        if (i->Body == Body)
            return i.get();
    return nullptr;
}

TBodyDrillInfo *TBodyDrillInfoList::FindBodyInfoByUID(int UID) const noexcept
{
    for (const auto &i : FItems)
        if (i->Body && i->Body->UID() == UID)
            return i.get();
    return nullptr;
}

TFastenerDrillInfo *TFastenerDrillInfoList::Items(int Index) const
{
    return ItemAt(FItems, Index);
}

TFastenerDrillInfo *TFastenerDrillInfoList::Add(TFastener *Fastener)
{
    FItems.push_back(std::make_unique<TFastenerDrillInfo>(Fastener));
    return FItems.back().get();
}

// --- THoleDrilling: one hole ----------------------------------------------------------------

std::unique_ptr<TDrilledHole> THoleDrilling::DrillHole(TObject3D *Body, TFastener *Fastener, THole *Hole,
                                                       bool AdjustThrough)
{
    if (!Body)
        return nullptr;
    TDrillRay ray;
    const TMatrix4 fastM = Fastener ? Fastener->GlobalMatrix() : IdentityMatrix;
    TVector3d start, dir;
    WorldRay(*Hole, Fastener ? &fastM : nullptr, start, dir);
    return DrillInto(TBodyFrame(Body), ray, Fastener, fastM, Hole, start, dir, AdjustThrough);
}

bool THoleDrilling::DrillFastenersInto(TObject3D *Obj, TObject3D *Body)
{
    if (IsFastener(Obj))
        return static_cast<TFastener *>(Obj)->DrillHoles(Body);
    if (Obj->List()) {
        const auto *list = static_cast<const T3DObjectList *>(Obj);
        for (int i = 0; i < list->Count(); ++i)
            if (!DrillFastenersInto(list->GetObjectByIndex(i), Body))
                return false;
    }
    return true;
}

// --- THoleDrilling: the run -----------------------------------------------------------------

void THoleDrilling::Clear() noexcept
{
    Bodies.Clear();
    Fasteners.Clear();
}

void THoleDrilling::AddBodies(const T3DObjectList *Root)
{
    WalkModel(Root, [this](TObject3D *Obj) {
        if (!IsFastener(Obj))
            AddBody(Obj);
    });
}

void THoleDrilling::AddFasteners(const T3DObjectList *Root)
{
    WalkModel(Root, [this](TObject3D *Obj) {
        if (IsFastener(Obj))
            AddFastener(static_cast<TFastener *>(Obj));
    });
}

namespace {

// A hole of the run as a world segment: the first cast of its drilling
// reaches at most Depth along it from one step before its start, so a body
// whose box that segment misses gets nothing from the hole.
struct TRunHole
{
    TFastenerDrillInfo *Info;
    const TMatrix4 *FastM;
    THole *Hole;
    TVector3d Start;   // world, moved back by one step
    TVector3d Dir;     // world
    int FastHoles;     // the hole count of the fitting
    double Depth;      // the depth the hole was filed in the grid with
    bool Filed;        // in the grid, at that depth
    int Stamp;         // the last body that took it as a candidate, plus one
};

// Whether the segment from Start over Len x Dir stays clear of the box.
// Undefined values never prune: the hole is drilled as usual.
bool SegmentMissesBox(const TVector3d &Start, const TVector3d &Dir, double Len, const TVector3d &Min,
                      const TVector3d &Max) noexcept
{
    for (int a = 0; a < 3; ++a) {
        const double p = Start[a], q = Start[a] + Dir[a] * Len;
        if (std::max(p, q) < Min[a] || std::min(p, q) > Max[a])
            return true;
    }
    return false;
}

void SegmentBox(const TRunHole &H, TVector3d &Min, TVector3d &Max) noexcept
{
    const TVector3d end = H.Start + H.Dir * H.Depth;
    VectorMin(H.Start, end, Min);
    VectorMax(H.Start, end, Max);
}

// The box a body's ray test can hit, a little enlarged for rounding; false
// when the body has none (then every hole is drilled into it).
bool ReachBox(const TObject3D *Body, TVector3d &Min, TVector3d &Max)
{
    if (!Body->HasFlag(o3fSize))
        return false;
    Body->GetGlobalGabarits(Min, Max);
    const double margin = 1e-3 + 1e-9 * std::max(Min.Length(), Max.Length());
    const TVector3d grow(margin, margin, margin);
    Min = Min - grow;
    Max = Max + grow;
    return std::isfinite(Min.x + Min.y + Min.z + Max.x + Max.y + Max.z);
}

// A uniform grid of the holes' segment boxes: each cell lists, in order, the
// holes whose box meets it. Holes it cannot file (undefined or very long
// segments) are candidates for every body.
class THoleGrid
{
public:
    void Build(std::vector<TRunHole> &Holes, std::vector<int> &Always)
    {
        struct TBox
        {
            TVector3d Min, Max;
            int C0[3], C1[3];
        };
        std::vector<TBox> boxes(Holes.size());
        TVector3d lo(GeomInfinity, GeomInfinity, GeomInfinity), hi = -lo;
        for (size_t k = 0; k < Holes.size(); ++k) {
            TBox &b = boxes[k];
            SegmentBox(Holes[k], b.Min, b.Max);
            if (std::isfinite(b.Min.x + b.Min.y + b.Min.z + b.Max.x + b.Max.y + b.Max.z) && b.Min.Length() < 1e12 &&
                b.Max.Length() < 1e12) {
                VectorMin(lo, b.Min, lo);
                VectorMax(hi, b.Max, hi);
            } else {
                b.C0[0] = -1;
            }
        }
        FOrigin = lo;
        double ext[3], vol = 1, longest = 0;
        for (int a = 0; a < 3; ++a) {
            ext[a] = std::max(hi[a] - lo[a], 0.0);
            longest = std::max(longest, ext[a]);
        }
        // About two cells a hole, none thinner than 1/64 of the longest side.
        for (int a = 0; a < 3; ++a)
            vol *= std::max(ext[a], longest / 64);
        FCell = std::max({std::cbrt(vol / (2.0 * std::max<size_t>(Holes.size(), 1))), longest / 64, 1e-6});
        for (int a = 0; a < 3; ++a)
            FN[a] = std::min(65, static_cast<int>(ext[a] / FCell) + 1);
        FStart.assign(size_t(FN[0]) * FN[1] * FN[2] + 1, 0);
        // Count per cell, then fill.
        for (size_t k = 0; k < Holes.size(); ++k) {
            TBox &b = boxes[k];
            if (b.C0[0] < 0 || !Cells(b.Min, b.Max, b.C0, b.C1) ||
                (b.C1[0] - b.C0[0] + 1) * (b.C1[1] - b.C0[1] + 1) * (b.C1[2] - b.C0[2] + 1) > 64) {
                b.C0[0] = -1;
                Holes[k].Filed = false;
                Always.push_back(int(k));
                continue;
            }
            ForCells(b.C0, b.C1, [&](size_t c) { ++FStart[c + 1]; });
        }
        for (size_t c = 1; c < FStart.size(); ++c)
            FStart[c] += FStart[c - 1];
        FItems.resize(size_t(FStart.back()));
        std::vector<int> fill(FStart.begin(), FStart.end() - 1);
        for (size_t k = 0; k < Holes.size(); ++k)
            if (boxes[k].C0[0] >= 0)
                ForCells(boxes[k].C0, boxes[k].C1, [&](size_t c) { FItems[size_t(fill[c]++)] = int(k); });
    }

    // Calls Visit for every hole filed in a cell that the box meets (a hole
    // may come more than once).
    template <class TVisit>
    void Query(const TVector3d &Min, const TVector3d &Max, TVisit &&Visit) const
    {
        int c0[3], c1[3];
        if (FItems.empty() || !Cells(Min, Max, c0, c1))
            return;
        ForCells(c0, c1, [&](size_t c) {
            for (int i = FStart[c]; i < FStart[c + 1]; ++i)
                Visit(FItems[size_t(i)]);
        });
    }

private:
    template <class TDo>
    void ForCells(const int *C0, const int *C1, TDo &&Do) const
    {
        for (int z = C0[2]; z <= C1[2]; ++z)
            for (int y = C0[1]; y <= C1[1]; ++y)
                for (int x = C0[0]; x <= C1[0]; ++x)
                    Do((size_t(z) * FN[1] + y) * FN[0] + x);
    }

    // The cells the box meets; false when it lies outside the grid.
    bool Cells(const TVector3d &Min, const TVector3d &Max, int *C0, int *C1) const noexcept
    {
        for (int a = 0; a < 3; ++a) {
            const double u = (Min[a] - FOrigin[a]) / FCell, v = (Max[a] - FOrigin[a]) / FCell;
            if (!(v >= 0) || !(u < FN[a]))
                return false;
            C0[a] = static_cast<int>(std::max(u, 0.0));
            C1[a] = std::min(static_cast<int>(std::min(v, double(FN[a] - 1))), FN[a] - 1);
        }
        return true;
    }

    TVector3d FOrigin{0, 0, 0};
    double FCell = 1;
    int FN[3] = {1, 1, 1};
    std::vector<int> FStart, FItems;
};

} // namespace

void THoleDrilling::DrillHoles()
{
    // The holes in world coordinates, once, with their fittings' matrices
    // (fittings of one block share its matrix).
    std::vector<TMatrix4> fastM(size_t(Fasteners.Count()));
    std::vector<TRunHole> holes;
    size_t count = 0;
    for (int f = 0; f < Fasteners.Count(); ++f)
        count += size_t(Fasteners[f]->Fastener->Holes().Count());
    holes.reserve(count);
    const T3DObjectList *lastOwner = nullptr;
    TMatrix4 ownerM = IdentityMatrix;
    for (int f = 0; f < Fasteners.Count(); ++f) {
        TFastenerDrillInfo *info = Fasteners[f];
        const TFastener *fast = info->Fastener;
        if (!fast->Owner()) {
            fastM[size_t(f)] = fast->GlobalMatrix();
        } else {
            if (fast->Owner() != lastOwner) {
                lastOwner = fast->Owner();
                ownerM = lastOwner->GlobalMatrix();
            }
            fastM[size_t(f)] = fast->DefaultTransform() ? ownerM : MatrixMultiplyAffine(ownerM, fast->LocalMatrix());
        }
        const TMatrix4 &m = fastM[size_t(f)];
        const THoleList &list = info->Fastener->Holes();
        for (int h = 0; h < list.Count(); ++h) {
            THole *hole = list[h];
            TVector3d start, dir;
            WorldRay(*hole, &m, start, dir);
            holes.push_back({info, &m, hole, start, dir, list.Count(), hole->Depth, true, 0});
        }
    }
    const int total = static_cast<int>(holes.size());
    const int bodies = Bodies.Count();
    // Through holes that drilling lengthens leave the grid for the list of
    // holes tested against every body.
    std::vector<int> always;
    THoleGrid grid;
    grid.Build(holes, always);

    TDrillRay ray;
    std::vector<int> cand;
    for (int b = 0; b < bodies; ++b) {
        TBodyDrillInfo *binfo = Bodies[b];
        const TBodyFrame frame(binfo->Body);
        TVector3d bmin, bmax;
        cand.clear();
        if (ReachBox(binfo->Body, bmin, bmax)) {
            auto take = [&](int k) {
                TRunHole &h = holes[size_t(k)];
                if (h.Stamp == b + 1)
                    return;
                h.Stamp = b + 1;
                // A filed hole still has the depth it was filed with.
                if (!SegmentMissesBox(h.Start, h.Dir, h.Filed ? h.Depth : h.Hole->Depth, bmin, bmax))
                    cand.push_back(k);
            };
            grid.Query(bmin, bmax, [&](int k) {
                if (holes[size_t(k)].Filed)
                    take(k);
            });
            for (int k : always)
                take(k);
            std::sort(cand.begin(), cand.end());
        } else {
            cand.resize(size_t(total));
            for (int k = 0; k < total; ++k)
                cand[size_t(k)] = k;
        }

        // In the order of the fittings and their holes, with the progress
        // reported every hundred holes as if each were drilled.
        int next = 100;
        auto report = [&](int UpTo) {
            for (; next <= UpTo; next += 100) {
                if (!OnProgress)
                    continue;
                bool abort = false;
                OnProgress(static_cast<int>(Round((double(next) / total + b) / bodies * 100)), abort);
                if (abort)
                    return false;
            }
            return true;
        };
        binfo->Holes.SetCapacity(binfo->Holes.Count() + static_cast<int>(cand.size()));
        for (int k : cand) {
            if (!report(k))
                return;
            TRunHole &h = holes[size_t(k)];
            if (auto r = DrillInto(frame, ray, h.Info->Fastener, *h.FastM, h.Hole, h.Start, h.Dir, FAdjustThrough)) {
                TDrillHoleList &seen = h.Info->Holes;
                if (seen.Count() == 0)
                    seen.SetCapacity(h.FastHoles);
                seen.Add(r->MakeCopy());
                binfo->Holes.Add(std::move(r));
            }
            if (h.Filed && h.Hole->Depth != h.Depth) {
                h.Filed = false;
                always.push_back(k);
            }
        }
        if (!report(total))
            return;
    }
}

// --- THoleDrilling: searches ----------------------------------------------------------------

bool THoleDrilling::ConnectedInto(TObject3D *Body, TModel3D *Model, TList3D *Fasteners)
{
    // A search answers only: the fittings' through holes keep their depths.
    THoleDrilling d;
    d.FAdjustThrough = false;
    d.AddBody(Body);
    if (Model)
        d.AddFasteners(Model);
    d.DrillHoles();
    bool any = false;
    for (int i = 0; i < d.Fasteners.Count(); ++i) {
        const TFastenerDrillInfo *info = d.Fasteners[i];
        if (info->Holes.Count() == 0)
            continue;
        any = true;
        if (Fasteners)
            Fasteners->Add(info->Fastener);
    }
    return any;
}

bool THoleDrilling::FindConnectedFasteners(TObject3D *Obj, TList3D *Fasteners)
{
    return ConnectedInto(Obj, Obj->Model(), Fasteners);
}

bool THoleDrilling::FindConnectedFasteners(const TList3D &ObjList, TList3D *Fasteners)
{
    if (ObjList.Count() == 0)
        return false;
    TObject3D *first = ObjList[0];
    // One body of clones at the objects' world places.
    auto tmp = TObject3D::CreateTemp<T3DObjectList>(first->DS());
    for (TObject3D *o : ObjList) {
        TObject3DPtr c = o->Clone();
        c->SetLocalMatrix(o->GlobalMatrix());
        tmp->Add(std::move(c));
    }
    tmp->Build();
    return ConnectedInto(tmp.get(), first->Model(), Fasteners);
}

bool THoleDrilling::FindConnectedFasteners(TObject3D *Obj1, TObject3D *Obj2, TList3D *Fasteners)
{
    TList3D first, second;
    if (!FindConnectedFasteners(Obj1, &first) || !FindConnectedFasteners(Obj2, &second))
        return false;
    bool any = false;
    for (TObject3D *f : first) {
        if (second.IndexOf(f) < 0)
            continue;
        any = true;
        if (Fasteners)
            Fasteners->Add(f);
    }
    return any;
}

bool THoleDrilling::FindConnectedFastenersSelection(TModel3D *Model, TList3D *Fasteners)
{
    TList3D selected, found;
    Model->GetSelectedObjects(&selected);
    const bool r = FindConnectedFasteners(selected, &found);
    if (Fasteners)
        for (TObject3D *f : found)
            if (!f->Selected())
                Fasteners->Add(f);
    return r;
}

bool THoleDrilling::IsConnected(TFastener *Fastener, TObject3D *Obj)
{
    const THoleList &holes = Fastener->Holes();
    for (int i = 0; i < holes.Count(); ++i)
        if (DrillHole(Obj, Fastener, holes[i], false))
            return true;
    return false;
}

bool THoleDrilling::IsFullyConnected(TFastener *Fastener, TObject3D *Obj)
{
    const THoleList &holes = Fastener->Holes();
    for (int i = 0; i < holes.Count(); ++i)
        if (!DrillHole(Obj, Fastener, holes[i], false))
            return false;
    return true;
}

bool THoleDrilling::IsObjectsFastened(TObject3D *Obj1, TObject3D *Obj2)
{
    return FindConnectedFasteners(Obj1, Obj2, nullptr);
}

// --- TFastener: drilling ----------------------------------------------------------------------

bool TFastener::DrillHoles(TObject3D *Body)
{
    for (int i = 0; i < Holes().Count(); ++i) {
        THole *h = Holes()[i];
        if (!h->Optional && !THoleDrilling::DrillHole(Body, this, h, true))
            return false;
    }
    Build();
    return true;
}

bool TFastener::DrillHoles()
{
    return DrillHoles(Model());
}

void TFastener::RemoveOptionalHoles()
{
    bool removed = false;
    for (int i = Holes().Count() - 1; i >= 0; --i) {
        THole *h = Holes()[i];
        if (h->Optional && !THoleDrilling::DrillHole(Model(), this, h, true)) {
            Holes().Delete(i);
            removed = true;
        }
    }
    if (!removed)
        return;
    Build();
    ReCalcGabarits();
    SizeChanged();
}
