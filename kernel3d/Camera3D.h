// The camera of one viewport: view angles or a trackball rotation, zoom, pan
// in window pixels, perspective and the walk-through eye. It builds the
// projection, model-view and window matrices on demand and keeps them until
// the next change; picking and snapping ask for them many times a mouse move.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "geometry/Geometry3D.h"
#include "geometry/Geometry2D.h"

#include <memory>

class TViewport3D;

enum TProjection3d : uint8_t {
    p3dNone,
    p3dFront,
    p3dBack,
    p3dLeft,
    p3dRight,
    p3dTop,
    p3dBottom,
    p3dIsometric,
    p3dPerspective,
    p3dAutoStandart,
    p3dAutoLeft,
    p3dAutoRight,
    p3dAutoTop,
    p3dAutoBottom,
    p3dAllowRotate,
};

// A window point in whole pixels (x right, y down).
struct TPoint
{
    int X = 0;
    int Y = 0;
};

class TCamera3D : public TObject
{
public:
    explicit TCamera3D(TDesigner3D *ADS);
    explicit TCamera3D(TViewport3D *AView);
    ~TCamera3D() override;
    TCamera3D(const TCamera3D &) = delete;
    TCamera3D &operator=(const TCamera3D &) = delete;

    TDesigner3D *DS() const noexcept { return FDesigner; }
    TViewport3D *View() const noexcept { return FView; }
    const TNotifyEvent &OnChange() const noexcept { return FOnChange; }
    void SetOnChange(const TNotifyEvent &E) noexcept { FOnChange = E; }

    bool Animated() const noexcept { return FAnimated; }
    void SetAnimated(bool Value) noexcept { FAnimated = Value; }
    double AngleX() const noexcept { return FAngleX; }
    void SetAngleX(double Value);
    double AngleY() const noexcept { return FAngleY; }
    void SetAngleY(double Value);
    double MoveX() const noexcept { return FMoveX; }
    void SetMoveX(double Value);
    double MoveY() const noexcept { return FMoveY; }
    void SetMoveY(double Value);
    double Scale() const noexcept { return FScale; }
    void SetScale(double Value);
    bool FixedProjection() const noexcept { return FFixedProjection; }
    void SetFixedProjection(bool Value);
    const TVector3d &FixedProjectionPos() const noexcept { return FFixedProjectionPos; }
    void SetFixedProjectionPos(const TVector3d &Value);
    bool Perspective() const noexcept { return FPerspective; }
    void SetPerspective(bool Value);
    double PerspAspect() const noexcept { return FPerspAspect; }
    void SetPerspAspect(double Value);
    bool Navigation() const noexcept { return FNavigation; }
    void SetNavigation(bool Value);
    const TVector3d &NavigationPosition() const noexcept { return FNavigPos; }
    void SetNavigationPosition(const TVector3d &Value);
    double NavigationAngleOfView() const noexcept { return FNavigationAngleOfView; }
    void SetNavigationAngleOfView(double Value);
    TProjection3d Projection() const noexcept;
    void SetProjection(TProjection3d Value);
    bool TrackBall() const noexcept { return FTrackBall; }
    void SetTrackBall(bool Value);
    const TQuaternion &Rotation() const noexcept { return FRotation; }
    // E3DError "Camera is not in trackball mode" outside trackball mode.
    void SetRotation(const TQuaternion &Value);
    const TVector3d &RotCenter() const noexcept { return FRotCenter; }
    double RotSphereRad() const noexcept { return FRotSphereRad; }

    const TMatrix4 &ProjectionMatrix();
    const TMatrix4 &ModelViewMatrix();
    const TMatrix4 &TransformMatrix();
    const TMatrix4 &WindowTransformMatrix();
    const TMatrix4 &InvProjectionMatrix();
    const TMatrix4 &InvModelViewMatrix();
    const TMatrix4 &InvTransformMatrix();
    const TMatrix4 &InvWindowTransformMatrix();
    const TVector3d &ViewPosition();
    const TVector3d &ViewDirection();
    const TVector3d &UpDirection();
    const TVector3d &RightDirection();

    virtual void ApplyProjection(TMatrix3D &M);
    virtual void ApplyModelView(TMatrix3D &M);
    virtual void ApplyTransform(TMatrix3D &M);
    // Drops the cached matrices and tells the owner and the designer.
    virtual void Changed();
    virtual void RotateCamera(TPoint OldPos, TPoint NewPos, bool TopViewOnly);

    // Takes the model's centre and radius as the orbit.
    void Update();
    void Assign(const TCamera3D *Src);
    void RotateTo(const TVector3d &NewViewDir);
    void RotateLeft(const TQuaternion &Q);
    void RotateRight(const TQuaternion &Q);
    void SetScaleFromPoint(double NewScale, const TVector3d &Pos3);
    void SetScaleFromPoint(double NewScale, TPoint MousePos);
    void Zoom(double Factor);
    bool IsAnglesEqualTo(double FiX, double FiY) const noexcept;
    T2DPoint ToScreen(const TVector3d &Pos);
    void TranslatePosition(double) {}
    void TranslateSide(double) {}
    void TranslateHeight(double) {}

    // Changes between BeginAnimate and EndAnimate animate once, from the
    // state at the first BeginAnimate to the state at the last EndAnimate.
    void BeginAnimate();
    void EndAnimate();
    void AnimateTo(const TCamera3D *Dest);
    void AnimateTo(const TQuaternion &ARotation);
    void AnimateTo(double NewAngleX, double NewAngleY);
    bool IsAnimating() const noexcept { return FAnimateCount > 0 || FIsAnimating; }

    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXml(TXmlNode Node) const;
    void LoadFromXml(TXmlNode Node);

private:
    // Fitting places the walk-through eye at the distance the angle of view
    // asks for, which may lie beyond the limit of the position setter.
    friend class TViewport3D;

    void Init();
    void RebuildRotation();
    void InvalidateCaches() noexcept;
    // Zoom, eye distance and angle of view as read from a file, brought into
    // the ranges their setters keep; angles, pan and eye that are no finite
    // numbers as the initial ones; the rotation normalised.
    void KeepLoadedViewRegular() noexcept;
    // The copy a designer-less animation works on.
    std::unique_ptr<TCamera3D> Copy() const;
    double SphereRadius() const noexcept;
    TVector3d ModelCenter() const noexcept;
    int WinWidth() const noexcept;
    int WinHeight() const noexcept;

    TDesigner3D *FDesigner = nullptr;
    TViewport3D *FView = nullptr;
    TNotifyEvent FOnChange;
    bool FAnimated = false;
    bool FNavigation = false;
    bool FPerspective = true;
    TQuaternion FRotation = IdentityQuaternion;
    double FMoveY = 0, FMoveX = 0;
    double FAngleX = 0, FAngleY = 0;
    double FIsoAngleX = 0, FIsoAngleY = 0;
    double FScale = 1;
    double FPerspAspect = 5;
    double FNavigationAngleOfView = 60;
    TVector3d FNavigPos{0, 0, 0};
    bool FFixedProjection = false;
    TVector3d FFixedProjectionPos{0, 0, 0};

    enum TCache : uint8_t { cProj, cModelView, cTransform, cWindow, cInvProj, cInvModelView, cInvTransform, cInvWindow, cMatrixCount };
    TMatrix4 FCur[cMatrixCount]{};
    bool FCurAvailable[cMatrixCount]{};
    enum TVecCache : uint8_t { vViewPos, vViewDir, vUpDir, vRightDir, cVectorCount };
    TVector3d FCurVec[cVectorCount]{};
    bool FCurVecAvailable[cVectorCount]{};

    bool FTrackBall = false;
    TVector3d FRotCenter{0, 0, 0};
    double FRotSphereRad = 1;
    std::unique_ptr<TCamera3D> FSrcAnimateCamera;
    int FAnimateCount = 0;
    bool FIsAnimating = false;
};
