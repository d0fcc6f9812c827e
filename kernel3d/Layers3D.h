// Three companions of the object tree: layers (lists that group part of a
// model and can receive its new objects), anchors (a point of another
// object's edge, followed when that object is rebuilt) and mementos (a
// snapshot of an object and its subtree, to restore it or make a copy).
#pragma once

#include "kernel3d/ObjectList3D.h"

#include <memory>

class T3DEdge;
class TXBS3D;

class TLayer3D : public T3DObjectList
{
    TV_3D_CLASS(TLayer3D)
public:
    TLayer3D();
    ~TLayer3D() override;

    // The layer is the designer's active root (new objects go into it).
    bool Active() const noexcept;
    // Only a top-level layer becomes active; switching the active layer off
    // makes the model the active root.
    void SetActive(bool Value);
    bool Selectable() const noexcept { return FSelectable; }
    void SetSelectable(bool Value) noexcept { FSelectable = Value; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

protected:
    void Created() override;
    bool SelectableSelf() const noexcept override { return FSelectable; }
    void DoSetOwner(T3DObjectList *Value, TObject3DPtr &Hold) override;

private:
    void HandOnActivity();

    bool FSelectable = true;
    bool FListed = false;
};

// A point of another object (a vertex of one of its edges, or the middle of
// the edge's first two vertices) with an offset. While it references an
// object, its owner is among that object's dependants and is rebuilt with it.
class TParamAnchor : public TObject
{
public:
    explicit TParamAnchor(TObject3D *AOwner = nullptr) noexcept;
    ~TParamAnchor() override;
    TParamAnchor(const TParamAnchor &) = delete;
    TParamAnchor &operator=(const TParamAnchor &) = delete;

    // -2: the middle of the edge's vertices 0 and 1; -1: none.
    static constexpr int piMiddle = -2;

    TObject3D *Owner() const noexcept { return FOwner; }
    TObject3D *Obj() const noexcept { return FObj.GetObject(); }
    void SetObj(TObject3D *Value);
    T3DObjectClone *Clone() const noexcept;
    void SetClone(T3DObjectClone *Value);
    int EdgeIndex() const noexcept { return FEdgeIndex; }
    void SetEdgeIndex(int Value) noexcept { FEdgeIndex = Value; }
    int PointIndex() const noexcept { return FPointIndex; }
    void SetPointIndex(int Value) noexcept { FPointIndex = Value; }
    const TVector3d &Move() const noexcept { return FMove; }
    void SetMove(const TVector3d &Value) noexcept { FMove = Value; }
    // The stored references, as read from a file.
    int ObjUID() const noexcept { return FObj.FUID; }
    int CloneUID() const noexcept { return FClone.FUID; }

    // The referenced edge when the point index names one of its vertices.
    T3DEdge *Edge() const;
    bool Valid() const;
    // The anchored point in world coordinates (seen through the clone when
    // there is one) plus Move; test Valid first.
    TVector3d Value() const;
    void Clear();
    // Object, edge, point and offset (not the clone).
    void Assign(const TParamAnchor &Src);
    // The same, with the offset that makes Value equal to Pos.
    void Assign(const TParamAnchor &Src, const TVector3d &Pos);

    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXml(TXmlNode Node) const;
    void LoadFromXml(TXmlNode Node);

private:
    void Rebind(TObject3DID &Ref, TObject3D *Value);
    T3DEdgeList *TargetEdges() const;

    TObject3D *FOwner;
    TObject3DID FObj;
    TObject3DID FClone;
    int FEdgeIndex = -1;
    int FPointIndex = -1;
    TVector3d FMove{0, 0, 0};
};

// A snapshot of an object and its subtree (TObject3D::Memorize). It keeps
// identities, never pointers, so it outlives the object it remembers.
class IObject3DMem
{
public:
    virtual ~IObject3DMem() = default;
    // The remembered object, null once it is gone.
    virtual TObject3D *GetObj() const = 0;
    // The root node of the snapshot.
    virtual const TXBSNode *GetData() const = 0;
    // A free copy without designer, carrying the stored identities
    // unregistered; the caller owns it.
    virtual TObject3DPtr CreateNew() = 0;
    // Puts the object back as it was and returns it. An object that is gone
    // is made again in its former owner and place (with a new identity); when
    // that owner is gone too, the new object is free and the caller owns it.
    virtual TObject3D *Restore() = 0;
};
using IObject3DMemPtr = std::shared_ptr<IObject3DMem>;

class TObject3DMemImpl : public IObject3DMem
{
public:
    explicit TObject3DMemImpl(const TObject3D *AObject);
    ~TObject3DMemImpl() override;

    TObject3D *GetObj() const override { return FObject.GetObject(); }
    const TXBSNode *GetData() const override;
    TObject3DPtr CreateNew() override;
    TObject3D *Restore() override;

private:
    TObject3DID FObject;
    TDesigner3D *FDS;
    const T3DObjectClass *FClassType;
    TObject3DID FOwner;
    int FOwnerIndex = 0;
    std::unique_ptr<TXBS3D> FData;
};
