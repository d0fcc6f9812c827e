// Measuring in a 3D window: distance between two points, angle between two
// planar faces, angle between two straight edges and the radius of an arc or
// circle. The measuring tool runs as a child of whatever tool is active and
// runs one measuring step at a time; results go to read-only number fields
// of the parameter panel and, for the distance, into the view.
#pragma once

#include "editing/BaseAction.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/RayInfo3D.h"

#include <memory>

class IDynFloat;
class T3DEdge;

enum TMeasure3DMode : uint8_t { m3dmDistance, m3dmAngle, m3dmLineAngle, m3dmRadius };

class TMeasure3DAcion : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    QString ClassName() const override { return QStringLiteral("TMeasure3DAcion"); }
    TMeasure3DMode Mode() const noexcept { return FMode; }
    // Replaces the running step with the one of Value.
    void SetMode(TMeasure3DMode Value);
    void Created() override;
    void ChildFinishing() override;

private:
    TMeasure3DMode FMode = m3dmDistance;
};

// A step of measuring: snaps to what the tool that started measuring offers.
class TMeasureSubAction : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    bool FindBindingPoint(TPoint Cur, double Distance, TVector3d &Pos, TBindPointType &PointType,
                          TParamAnchor *Anchor) override;
    bool FindPointOnEdge(const TVector3d &Src, TVector3d &Pos) override;
    bool FindEdgeMiddle(TPoint Cur, TVector3d &Pos, TParamAnchor *Anchor) override;
    T3DEdge *FindEdge(TPoint CursorPos) override;

protected:
    // The tool whose searches measuring uses: the one that started it, else
    // the measuring tool; null when this step has no owner.
    TBaseAction *SearchAction() const;
    IDynFloat *AddField(const QString &Caption);
};

class TMeasure3DDistance : public TMeasureSubAction
{
public:
    using TMeasureSubAction::TMeasureSubAction;
    QString ClassName() const override { return QStringLiteral("TMeasure3DDistance"); }
    // A point the cursor did not snap to is taken from the surface under the mouse.
    bool UseProjections = false;
    bool FirstPointSet() const noexcept { return FFirstPointSet; }
    double DistanceVal() const noexcept { return FDistanceVal; }
    // The label drawn in the view beside the measured line.
    QString LabelText() const;
    // Its top left: right of the mouse when it fits in the view, else left of
    // it; above the second point (S2) when that lies above the first, else below.
    static T2DPoint LabelPosition(const T2DPoint &S1, const T2DPoint &S2, TPoint Mouse, double TextWidth,
                                  int ViewWidth);

    void Created() override;
    void Click() override;
    void UpdatePreview() override;
    void Paint2D() override;

private:
    void Reset();
    TVector3d CurrentPoint();

    TVector3d FFirstPoint{0, 0, 0};
    bool FFirstPointSet = false;
    double FDistanceVal = 0;
    IDynFloat *FDistance = nullptr, *FDx = nullptr, *FDy = nullptr, *FDz = nullptr;
};

// A face of a mesh lying in one plane, lifted a little off it to be drawn over it.
class TSelectedPlaneObject : public TTriMesh
{
    TV_3D_CLASS(TSelectedPlaneObject)
public:
    TObject3D *Object3D() const noexcept { return FObject3D; }
    const TVector3d &PlanePoint() const noexcept { return FPlanePoint; }
    const TVector3d &PlaneNormal() const noexcept { return FPlaneNormal; }
    // PlanePoint and PlaneNormal in Mesh's coordinates.
    void Make(const TVector3d &PlanePoint, const TVector3d &PlaneNormal, TTriMesh *Mesh);
    void AdvDraw(TRenderer *RD);

private:
    TObject3D *FObject3D = nullptr;
    TVector3d FPlanePoint{0, 0, 0}, FPlaneNormal{0, 0, 1};
};

class TSelectPlaneAction : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    QString ClassName() const override { return QStringLiteral("TSelectPlaneAction"); }
    TSelectedPlaneObject *PlaneObj() const noexcept { return FPlaneObj; }
    // Position: the hit point; Z axis: the face normal.
    TObject3D *Transform() const noexcept { return FTransform.get(); }
    bool PlaneFound() const noexcept { return FPlaneFound; }
    TNotifyEvent OnPlaneChange;

    // The frame's rotation: Z along Normal. False for a normal shorter than
    // 0.001 (no face).
    static bool FrameFromNormal(const TVector3d &Normal, TMatrix4 &Rotation);

    void Created() override;
    void DoneAction() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;

private:
    TSelectedPlaneObject *FPlaneObj = nullptr;   // owned by the model's temporary area
    T3DPtr<TObject3D> FTransform;
    bool FPlaneFound = false;
    std::unique_ptr<TRayInfo> FRay;
};

class TMeasure3DAngle : public TMeasureSubAction
{
public:
    using TMeasureSubAction::TMeasureSubAction;
    ~TMeasure3DAngle() override;
    QString ClassName() const override { return QStringLiteral("TMeasure3DAngle"); }
    bool FirstNormalSet() const noexcept { return FFirstNormalSet; }
    bool SecondNormalSet() const noexcept { return FSecondNormalSet; }
    IDynFloat *Angle1() const noexcept { return FAngle1; }
    IDynFloat *Angle2() const noexcept { return FAngle2; }

    void Created() override;
    void ChildFinishing() override;
    void ChildFinished() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void DoneAction() override;

private:
    void Reset();
    void PlaneChanged(TObject *Sender);
    void FreePlanes();

    bool FFirstNormalSet = false, FSecondNormalSet = false;
    IDynFloat *FAngle1 = nullptr, *FAngle2 = nullptr;
    T3DPtr<TObject3D> FFirstPlane;
    T3DPtr<TSelectedPlaneObject> FFirstObj;
};

class TMeasure3DLineAngle : public TMeasureSubAction
{
public:
    using TMeasureSubAction::TMeasureSubAction;
    ~TMeasure3DLineAngle() override;
    QString ClassName() const override { return QStringLiteral("TMeasure3DLineAngle"); }
    const T3DEdge *Edge1() const noexcept { return FEdge1.get(); }
    const T3DEdge *Edge2() const noexcept { return FEdge2.get(); }
    // The angle of two directions in degrees (0..180); with ViewDir (a fixed
    // view) both are first projected onto the view plane. False when either
    // is 0.001 long or shorter.
    static bool LineAngle(TVector3d D1, TVector3d D2, const TVector3d *ViewDir, double &Angle);
    // Takes Edge as the tool's click would: first, second, or a new first.
    void Choose(const T3DEdge &Edge);

    void Created() override;
    void UpdateHint() override;
    void UpdatePreview() override;
    void Click() override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;

private:
    void ShowAngle(const T3DEdge *E1, const T3DEdge *E2);

    IDynFloat *FAngle1 = nullptr, *FAngle2 = nullptr;
    std::unique_ptr<T3DEdge> FEdge1, FEdge2;
};

class TMeasure3DRadius : public TMeasureSubAction
{
public:
    using TMeasureSubAction::TMeasureSubAction;
    ~TMeasure3DRadius() override;
    QString ClassName() const override { return QStringLiteral("TMeasure3DRadius"); }
    const T3DEdge *ChosenEdge() const noexcept { return FEdge.get(); }

    void Created() override;
    void UpdatePreview() override;
    void Click() override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void Paint2D() override;

private:
    void ShowEdge(const T3DEdge *Edge);

    IDynFloat *FRadius = nullptr, *FDiameter = nullptr;
    std::unique_ptr<T3DEdge> FEdge;
};
