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
    TDrillRay Ray;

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

bool IsFastener(const TObject3D *Obj) noexcept
{
    return Obj->InheritsFrom(TFastener::StaticClass());
}

// Clones stand for their originals; lists are walked.
template <class TVisit>
void WalkModel(const T3DObjectList *Root, TVisit &&Visit)
{
    for (int i = 0; i < Root->Count(); ++i) {
        TObject3D *obj = Root->GetObjectByIndex(i);
        if (obj->ClassType() == T3DObjectClone::StaticClass()) {
            obj = static_cast<T3DObjectClone *>(obj)->Original();
            if (!obj)
                continue;
        }
        if (obj->List())
            WalkModel(static_cast<const T3DObjectList *>(obj), Visit);
        else
            Visit(obj);
    }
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
    TVector3d pos = Hole->Position, dir = Hole->Direction;
    TMatrix4 fastM = IdentityMatrix;
    if (Fastener) {
        fastM = Fastener->GlobalMatrix();
        pos = VectorTransform(pos, fastM);
        dir = VectorRotate(dir, fastM);
    }
    pos = pos - dir * DrillStep;
    // The body's ray test takes the ray in its owner's coordinates.
    const T3DObjectList *owner = Body->Owner();
    const bool placed = owner && !owner->IsDefaultTransform();
    TMatrix4 ownerM = IdentityMatrix;
    if (placed) {
        ownerM = owner->GlobalMatrix();
        const TMatrix4 inv = MatrixInvertAffine(ownerM);
        pos = VectorTransform(pos, inv);
        dir = VectorRotate(dir, inv);
    }

    TBodyCast cast{Body, {}};
    TDrillOutcome out;
    if (!DrillHoleSteps(cast, pos, dir, *Hole, out))
        return nullptr;

    auto r = std::make_unique<TDrilledHole>(Body, Fastener);
    r->THole::Assign(*Hole);
    r->OldHole = Hole;
    if (Fastener)
        r->Transform(fastM);
    r->Position = out.Entry;
    r->Depth = out.Depth;
    r->DrillMode = out.Mode;
    if (AdjustThrough && out.ThroughDepth >= 0)
        Hole->Depth = out.ThroughDepth;
    if (placed) {
        r->Position = VectorTransform(out.Entry, ownerM);
        r->Direction = VectorRotate(dir, ownerM);
    }
    return r;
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

// A hole of the run as a world segment: the first cast of its drilling can
// only hit a body whose box the segment reaches.
struct TRunHole
{
    TFastenerDrillInfo *Info;
    THole *Hole;
    TVector3d Start;   // world, moved back by one step
    TVector3d Dir;     // world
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

} // namespace

void THoleDrilling::DrillHoles()
{
    // The holes in world coordinates, once: a drilling's first cast reaches
    // at most Depth along the hole from one step before its start, so a body
    // whose box that segment misses gets nothing from the hole and the casts
    // are skipped. Depths are read when tested, as through holes change them.
    std::vector<TRunHole> holes;
    for (int f = 0; f < Fasteners.Count(); ++f) {
        TFastenerDrillInfo *info = Fasteners[f];
        const TMatrix4 m = info->Fastener->GlobalMatrix();
        const THoleList &list = info->Fastener->Holes();
        for (int h = 0; h < list.Count(); ++h) {
            THole *hole = list[h];
            const TVector3d dir = VectorRotate(hole->Direction, m);
            holes.push_back({info, hole, VectorTransform(hole->Position, m) - dir * DrillStep, dir});
        }
    }
    const int total = static_cast<int>(holes.size());
    const int bodies = Bodies.Count();
    for (int b = 0; b < bodies; ++b) {
        TBodyDrillInfo *binfo = Bodies[b];
        TVector3d bmin, bmax;
        bool prune = binfo->Body->HasFlag(o3fSize);
        if (prune) {
            binfo->Body->GetGlobalGabarits(bmin, bmax);
            // Room for the rounding of the box and of the casts.
            const double margin = 1e-3 + 1e-9 * std::max({bmin.Length(), bmax.Length()});
            const TVector3d grow(margin, margin, margin);
            bmin = bmin - grow;
            bmax = bmax + grow;
            prune = std::isfinite(bmin.x + bmin.y + bmin.z + bmax.x + bmax.y + bmax.z);
        }
        for (int n = 0; n < total;) {
            const TRunHole &rh = holes[size_t(n)];
            if (!prune || !SegmentMissesBox(rh.Start, rh.Dir, rh.Hole->Depth, bmin, bmax)) {
                if (auto r = DrillHole(binfo->Body, rh.Info->Fastener, rh.Hole, true)) {
                    rh.Info->Holes.Add(r->MakeCopy());
                    binfo->Holes.Add(std::move(r));
                }
            }
            ++n;
            if (OnProgress && n % 100 == 0) {
                bool abort = false;
                const double percent = (double(n) / total + b) / bodies * 100;
                OnProgress(static_cast<int>(Round(percent)), abort);
                if (abort)
                    return;
            }
        }
    }
}

// --- THoleDrilling: searches ----------------------------------------------------------------

bool THoleDrilling::ConnectedInto(TObject3D *Body, TModel3D *Model, TList3D *Fasteners)
{
    THoleDrilling d;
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
        if (DrillHole(Obj, Fastener, holes[i], true))
            return true;
    return false;
}

bool THoleDrilling::IsFullyConnected(TFastener *Fastener, TObject3D *Obj)
{
    const THoleList &holes = Fastener->Holes();
    for (int i = 0; i < holes.Count(); ++i)
        if (!DrillHole(Obj, Fastener, holes[i], true))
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
