// Parametric model objects: objects whose size or place follows anchored
// points of other objects (a vertex, or the middle of an edge). A panel
// stretches between anchored edges, a container lays out copies of an
// assembly to fill an anchored box, a fitting and an auxiliary line sit on
// an anchored point. Each recomputes itself in Build; an anchor whose object
// or edge is gone is ignored.
#pragma once

#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/UIDGenerator.h"

#include <memory>

// An object whose size or place follows anchored points of other objects.
class IParamObj3D
{
public:
    virtual ~IParamObj3D() = default;
    // Whether any of the object's anchors is valid.
    virtual bool HasParams() const = 0;
};

// Whether Obj is a parametric object with a valid anchor. (TObject3D has a
// HasParams of its own, for its parameter store: ask through this.)
bool ParamObjHasParams(const TObject3D *Obj);

// A panel whose rectangle stretches between anchored edges and whose
// position follows an anchored point.
class TParamFurnPanel : public TFurnPanel, public IParamObj3D
{
    TV_3D_CLASS(TParamFurnPanel)
public:
    TParamFurnPanel();
    ~TParamFurnPanel() override;

    TParamAnchor &AnchorBottom() const noexcept { return *FAnchors[0]; }
    TParamAnchor &AnchorTop() const noexcept { return *FAnchors[1]; }
    TParamAnchor &AnchorLeft() const noexcept { return *FAnchors[2]; }
    TParamAnchor &AnchorRight() const noexcept { return *FAnchors[3]; }
    TParamAnchor &AnchorPosition() const noexcept { return *FAnchors[4]; }
    const T2DRect &PanelRect() const noexcept { return FPanelRect; }
    void SetPanelRect(const T2DRect &Value) noexcept { FPanelRect = Value; }
    // Left and Bottom are added, Right and Top subtracted.
    const T2DRect &PanelOffset() const noexcept { return FPanelOffset; }
    void SetPanelOffset(const T2DRect &Value) noexcept { FPanelOffset = Value; }
    bool Building() const noexcept { return FBuilding; }

    // The four edge anchors, not the position's.
    void ClearParams();
    // The rectangle becomes the contour's box.
    void GetRectFromPanel();

    void Build() override;
    void TransformationChanged() override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

protected:
    void Created() override;

private:
    bool HasParams() const override;

    std::unique_ptr<TParamAnchor> FAnchors[5];
    T2DRect FPanelRect{0, 0, 0, 0};
    T2DRect FPanelOffset{0, 0, 0, 0};
    bool FBuilding = false;
};

// Lays out copies of an assembly to fill an anchored box: the limits object
// of the first copy takes one cell, the copies stand in the other cells.
// Stored as a plain list.
class TParamContainter : public T3DObjectList, public IParamObj3D
{
    TV_3D_CLASS(TParamContainter)
public:
    TParamContainter();
    ~TParamContainter() override;

    const TVector3d &SizeMin() const noexcept { return FSizeMin; }
    void SetSizeMin(const TVector3d &Value) noexcept { FSizeMin = Value; }
    const TVector3d &SizeMax() const noexcept { return FSizeMax; }
    void SetSizeMax(const TVector3d &Value) noexcept { FSizeMax = Value; }
    TParamAnchor &AnchorBottom() const noexcept { return *FAnchors[0]; }
    TParamAnchor &AnchorBack() const noexcept { return *FAnchors[1]; }
    TParamAnchor &AnchorTop() const noexcept { return *FAnchors[2]; }
    TParamAnchor &AnchorLeft() const noexcept { return *FAnchors[3]; }
    TParamAnchor &AnchorRight() const noexcept { return *FAnchors[4]; }
    TParamAnchor &AnchorFront() const noexcept { return *FAnchors[5]; }
    int ObjCountX() const noexcept { return FCount[0]; }
    int ObjCountY() const noexcept { return FCount[1]; }
    int ObjCountZ() const noexcept { return FCount[2]; }
    // Counts below 1 are ignored.
    void SetObjCountX(int Value) noexcept { SetCount(0, Value); }
    void SetObjCountY(int Value) noexcept { SetCount(1, Value); }
    void SetObjCountZ(int Value) noexcept { SetCount(2, Value); }
    void SetManagedObject(TModelLimits *Value) { FManagedObj = Value; }
    void SetManagedModel(TObject3D *Value) { FManagedModel = Value; }
    // Null once the object is gone.
    TModelLimits *GetManagedObject() const;
    TObject3D *GetManagedModel() const { return FManagedModel.GetObject(); }
    const TUIDList &Clones() const noexcept { return FClones; }
    void ClearParams() {}

    void Build() override;

protected:
    void Created() override;

private:
    bool HasParams() const override;
    void SetCount(int Axis, int Value) noexcept
    {
        if (Value >= 1)
            FCount[Axis] = Value;
    }

    TVector3d FSizeMin{0, 0, 0}, FSizeMax{0, 0, 0};
    std::unique_ptr<TParamAnchor> FAnchors[6];
    TObject3DID FManagedObj;
    TObject3DID FManagedModel;
    int FCount[3] = {1, 1, 1};
    TUIDList FClones;
};

// A fitting that sits on an anchored point. Stored as a plain fitting.
class TParametricFastener : public TFastener, public IParamObj3D
{
    TV_3D_CLASS(TParametricFastener)
public:
    TParametricFastener();
    ~TParametricFastener() override;
    TParamAnchor &AnchorPosition() const noexcept { return *FAnchorPosition; }
    bool Building() const noexcept { return FBuilding; }
    void Build() override;
    void TransformationChanged() override;

protected:
    void Created() override;

private:
    bool HasParams() const override;
    std::unique_ptr<TParamAnchor> FAnchorPosition;
    bool FBuilding = false;
};

// An auxiliary line through an anchored point. Stored as a plain line.
class TParamAuxLine3D : public TAuxLine3D, public IParamObj3D
{
    TV_3D_CLASS(TParamAuxLine3D)
public:
    TParamAuxLine3D();
    ~TParamAuxLine3D() override;
    TParamAnchor &AnchorPosition() const noexcept { return *FAnchorPosition; }
    void Build() override;

protected:
    void Created() override;

private:
    bool HasParams() const override;
    std::unique_ptr<TParamAnchor> FAnchorPosition;
};

// The stream identifiers 7000 to 7003 of these classes.
void RegisterParamObjectClasses();
