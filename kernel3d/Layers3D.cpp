/*
 * Keeps track of which layer is active, resolves anchors to points in space, and saves and
 * restores single objects. The active root belongs to the designer and is either the model or a
 * layer; layers move it when they are activated, placed into the model or freed. Anchors and
 * mementos refer to objects through IDs and ask for the object at each use, so they must cope with
 * getting none. A memento holds the object's data in a node tree, from which it refills the living
 * object or a new one.
 */
#include "kernel3d/Layers3D.h"

#include "core/XBSFormat.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/NativeXml.h"

TV_3D_CLASS_IMPL(TLayer3D, T3DObjectList);

// --- TLayer3D ----------------------------------------------------------------

TLayer3D::TLayer3D()
{
    SetFlag(o3fLayer, true);
}

void TLayer3D::Created()
{
    T3DObjectList::Created();
    if (DS()) {
        DS()->LayerList().Add(this);
        // Remembered so that the destructor takes out only a layer that was really entered.
        FListed = true;
    }
}

TLayer3D::~TLayer3D()
{
    // Must come before the activity is handed on, or this dying layer could be chosen as the first
    // remaining one.
    if (FListed)
        DS()->LayerList().Remove(this);
    try {
        HandOnActivity();
    } catch (...) {
        // Handing the activity on only moves pointers; nothing to report.
    }
}

bool TLayer3D::Active() const noexcept
{
    return DS() && DS()->ActiveRoot() == this;
}

// Switching on works only for a layer directly in the model and also makes it selectable and
// visible. Switching off gives the activity back to the model, and does nothing when another root
// is active.
void TLayer3D::SetActive(bool Value)
{
    TDesigner3D *ds = DS();
    if (!ds)
        return;
    if (Value) {
        if (!Model() || Owner() != static_cast<T3DObjectList *>(Model()))
            return;   // only a top-level layer
        // All layers are locked first and this one is unlocked below, which leaves the active
        // layer as the only selectable one.
        if (ds->AlwaysActiveCurrentLayer())
            for (TObject3D *o : ds->LayerList())
                static_cast<TLayer3D *>(o)->SetSelectable(false);
        ds->ApplyActiveRoot(this);
        SetSelectable(true);
        SetVisible(true);
        return;
    }
    if (!Active())
        return;
    ds->ApplyActiveRoot(ds->Model());
}

// A layer freed while active hands the activity to the first remaining layer
// (when that one is top-level), so that new objects keep going into a layer.
void TLayer3D::HandOnActivity()
{
    TDesigner3D *ds = DS();
    if (!ds || !Active())
        return;
    // The model takes over first, so the designer does not keep pointing at this layer if the next
    // one refuses because it is not top-level.
    ds->ApplyActiveRoot(ds->Model());
    if (ds->LayerList().Count() > 0)
        static_cast<TLayer3D *>(ds->LayerList()[0])->SetActive(true);
}

void TLayer3D::DoSetOwner(T3DObjectList *Value, TObject3DPtr &Hold)
{
    // The base class goes first, because SetActive checks the owner. A layer placed into the model
    // becomes active only while the model itself is the active root, so a second layer does not
    // take the activity from the first.
    T3DObjectList::DoSetOwner(Value, Hold);
    TDesigner3D *ds = DS();
    if (ds && Value && ds->ActiveRoot() == static_cast<T3DObjectList *>(ds->Model()) &&
        Value == static_cast<T3DObjectList *>(ds->Model()))
        SetActive(true);
}

void TLayer3D::SaveToXBS(TXBSNode *Node) const
{
    T3DObjectList::SaveToXBS(Node);
    // Only departures from the defaults are written; LoadFromXBS reads a missing entry as inactive
    // and selectable.
    if (Active())
        Node->WriteBool("Active", true);
    if (!FSelectable)
        Node->WriteBool("Selectable", false, true);
}

void TLayer3D::LoadFromXBS(const TXBSNode *Node)
{
    T3DObjectList::LoadFromXBS(Node);
    SetActive(Node->ReadBool("Active", false));
    // Read after SetActive, which makes an activated layer selectable; in the other order the
    // stored value would be lost.
    FSelectable = Node->ReadBool("Selectable", true);
}

void TLayer3D::SaveToXml(TXmlNode Node) const
{
    T3DObjectList::SaveToXml(Node);
    Node.WriteBool("Active", Active(), false);
}

void TLayer3D::LoadFromXml(TXmlNode Node)
{
    T3DObjectList::LoadFromXml(Node);
    SetActive(Node.ReadBool("Active", false));
}

// --- TParamAnchor ----------------------------------------------------------------

TParamAnchor::TParamAnchor(TObject3D *AOwner) noexcept : FOwner(AOwner)
{
    // Without an owner or a designer the references are created with no generator.
    TUIDGenerator *gen = AOwner && AOwner->DS() ? AOwner->DS()->UIDGen() : nullptr;
    FObj = TObject3DID::CreateGen(gen);
    FClone = TObject3DID::CreateGen(gen);
}

TParamAnchor::~TParamAnchor()
{
    // Releasing both references also withdraws the owner's notifications. An exception must not
    // leave a destructor, so it is swallowed.
    try {
        SetObj(nullptr);
        SetClone(nullptr);
    } catch (...) {
    }
}

void TParamAnchor::Rebind(TObject3DID &Ref, TObject3D *Value)
{
    // The old notification goes before the new one is added, so binding the same object again
    // removes and then renews its entry. An anchor without an owner changes just the reference.
    if (FOwner)
        if (TObject3D *old = Ref.GetObject())
            old->RemoveNotification(FOwner);
    Ref.SetObject(Value);
    if (FOwner && Value)
        Value->AddNotification(FOwner);
}

void TParamAnchor::SetObj(TObject3D *Value)
{
    Rebind(FObj, Value);
}

T3DObjectClone *TParamAnchor::Clone() const noexcept
{
    // Null also when the ID leads to an object that is not a clone.
    return dynamic_cast<T3DObjectClone *>(FClone.GetObject());
}

void TParamAnchor::SetClone(T3DObjectClone *Value)
{
    Rebind(FClone, Value);
}

T3DEdgeList *TParamAnchor::TargetEdges() const
{
    TObject3D *o = Obj();
    // Checks only the edge index; the point index is left to the callers, which treat it
    // differently.
    if (!o || FEdgeIndex < 0 || FEdgeIndex >= o->EdgesCount())
        return nullptr;
    return o->Edges();
}

T3DEdge *TParamAnchor::Edge() const
{
    T3DEdgeList *edges = TargetEdges();
    if (!edges)
        return nullptr;
    T3DEdge &e = edges->Edges(FEdgeIndex);
    // A middle anchor gives null here, because piMiddle is not the index of a point.
    return FPointIndex >= 0 && FPointIndex < e.Count() ? &e : nullptr;
}

bool TParamAnchor::Valid() const
{
    T3DEdgeList *edges = TargetEdges();
    if (!edges)
        return false;
    const int n = edges->Edges(FEdgeIndex).Count();
    if (FPointIndex >= 0)
        return FPointIndex < n;
    // The middle needs two points, since Value averages vertices 0 and 1.
    return FPointIndex == piMiddle && n > 1;
}

// Takes the point in the object's own coordinates, places it and adds the offset; without an edge
// index the object's origin is used. The indexes are not checked here, so ask Valid first when
// they may be out of date.
TVector3d TParamAnchor::Value() const
{
    TObject3D *o = Obj();
    TVector3d p(0, 0, 0);
    if (FEdgeIndex >= 0 && o) {
        const T3DEdge &e = o->Edges()->Edges(FEdgeIndex);
        p = FPointIndex == piMiddle ? VectorMiddle(e.Vertices(0), e.Vertices(1)) : e.Vertices(FPointIndex);
    }
    // The clone has precedence: the point comes from the original's edges but is placed where the
    // clone stands. With neither object the result is the offset alone.
    if (T3DObjectClone *c = Clone())
        p = c->ObjectToGlobal(p);
    else if (o)
        p = o->ObjectToGlobal(p);
    return p + FMove;
}

void TParamAnchor::Clear()
{
    FEdgeIndex = -1;
    FPointIndex = -1;
    SetObj(nullptr);
    SetClone(nullptr);
}

void TParamAnchor::Assign(const TParamAnchor &Src)
{
    if (&Src == this)
        return;
    SetObj(Src.Obj());
    FEdgeIndex = Src.FEdgeIndex;
    FPointIndex = Src.FPointIndex;
    FMove = Src.FMove;
}

void TParamAnchor::Assign(const TParamAnchor &Src, const TVector3d &Pos)
{
    // With a base point at x = 10 and an offset of 2 taken from Src, Value is 12. For Pos at 15
    // the new offset is 15 - (12 - 2) = 5.
    Assign(Src);
    // Value carries Src's offset here: take it out, so that Value is Pos.
    FMove = Pos - (Value() - FMove);
}

void TParamAnchor::SaveToXBS(TXBSNode *Node) const
{
    if (!Node)
        return;
    Node->WriteInteger("Obj", FObj.FUID, 0);
    Node->WriteInteger("Clone", FClone.FUID, 0);
    Node->WriteInteger("Edge", FEdgeIndex, 0);
    Node->WriteInteger("Point", FPointIndex, 0);
    Node->WriteFloat("Dx", FMove.x);
    Node->WriteFloat("Dy", FMove.y);
    Node->WriteFloat("Dz", FMove.z);
}

void TParamAnchor::LoadFromXBS(const TXBSNode *Node)
{
    if (!Node)
        return;
    // Just the ID numbers are set, so the objects need not exist yet while a file is being read.
    FObj.FUID = Node->ReadInteger("Obj", 0);
    FClone.FUID = Node->ReadInteger("Clone", 0);
    FEdgeIndex = Node->ReadInteger("Edge", 0);
    FPointIndex = Node->ReadInteger("Point", 0);
    FMove = TVector3d(Node->ReadFloat("Dx", 0), Node->ReadFloat("Dy", 0), Node->ReadFloat("Dz", 0));
}

void TParamAnchor::SaveToXml(TXmlNode Node) const
{
    Node.WriteInteger("Obj", FObj.FUID, 0);
    Node.WriteInteger("Clone", FClone.FUID, 0);
    Node.WriteInteger("Edge", FEdgeIndex, 0);
    Node.WriteInteger("Point", FPointIndex, 0);
    Node.WriteFloat("Dx", FMove.x, 0);
    Node.WriteFloat("Dy", FMove.y, 0);
    Node.WriteFloat("Dz", FMove.z, 0);
}

void TParamAnchor::LoadFromXml(TXmlNode Node)
{
    FObj.FUID = Node.ReadInteger("Obj", 0);
    FClone.FUID = Node.ReadInteger("Clone", 0);
    FEdgeIndex = Node.ReadInteger("Edge", 0);
    FPointIndex = Node.ReadInteger("Point", 0);
    FMove = TVector3d(Node.ReadFloat("Dx", 0), Node.ReadFloat("Dy", 0), Node.ReadFloat("Dz", 0));
}

// --- mementos ------------------------------------------------------------------------

std::shared_ptr<IObject3DMem> TObject3D::Memorize() const
{
    return std::make_shared<TObject3DMemImpl>(this);
}

TObject3DMemImpl::TObject3DMemImpl(const TObject3D *AObject)
    : FObject(const_cast<TObject3D *>(AObject)), FDS(AObject->DS()), FClassType(AObject->ClassType()),
      FData(std::make_unique<TXBS3D>(nullptr))
{
    // Set before SaveObj, so that it is in force for the saving as well as for later loads.
    FData->RestoreID = true;
    FData->SaveObj(AObject, FData.get());
    // The place in the owner is kept apart from the data, for putting a deleted object back. A
    // free object has none.
    if (T3DObjectList *owner = AObject->Owner()) {
        FOwner.SetObject(owner);
        FOwnerIndex = AObject->OwnerIndex();
    }
}

TObject3DMemImpl::~TObject3DMemImpl() = default;

const TXBSNode *TObject3DMemImpl::GetData() const
{
    return FData.get();
}

TObject3DPtr TObject3DMemImpl::CreateNew()
{
    // Gives a separate free object owned by the caller; the memento goes on referring to the
    // original.
    return FData->LoadFreeObj(FData.get());
}

// A living object is refilled in place. Otherwise a new one of the same class is made and, if the
// old owner still exists and is a list, put back at its former index.
TObject3D *TObject3DMemImpl::Restore()
{
    TObject3D *obj = FObject.GetObject();
    if (!obj) {
        TObject3DPtr made = FClassType->Create(FDS);
        TObject3D *owner = FOwner.GetObject();
        if (owner && owner->List()) {
            obj = static_cast<T3DObjectList *>(owner)->Add(std::move(made));
            obj->SetOwnerIndex(FOwnerIndex);
        } else {
            // Nobody would own it: the caller keeps it through the new
            // reference (a free object of the designer).
            obj = made.release();
        }
        // From now on the memento follows the new object, so another Restore refills it instead of
        // making one more.
        FObject.SetObject(obj);
    }
    // Emptied first, so that the saved children replace the present ones rather than join them.
    if (obj->List())
        static_cast<T3DObjectList *>(obj)->Clear();
    FData->LoadToObj(FData.get(), obj);
    return obj;
}
