/*
 * Holds the settings of a 3D view (angles or a rotation quaternion, pixel shift, zoom, projection
 * kind, walking eye) and turns them into matrices, view directions and screen positions. Setters
 * change a field and mostly end in Changed, which drops the cached results and then tells the
 * listener and the designer; the next getter rebuilds what it needs from ApplyProjection and
 * ApplyModelView. Model size and centre come from the designer's model and are held in FRotCenter
 * and FRotSphereRad until the next Update. Standard views, zooming about a point, animation and
 * storage are built on top of these setters and fields.
 */
#include "kernel3d/Camera3D.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Viewport3D.h"
#include "core/XBSFormat.h"
#include "geometry/Geometry3DStorage.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double DegToRad = M_PI / 180.0;
constexpr double RadToDeg = 180.0 / M_PI;
// The lower limit stays above zero because the zoom about the mouse divides by FScale.
constexpr double MinScale = 1e-6;
constexpr double MaxScale = 10000000;
// The eye stands FPerspAspect radii from the rotation centre, so 2 keeps it a full radius outside
// the sphere around the model.
constexpr double MinPerspAspect = 2;
// Beyond this the eye stands so far that the view no longer differs from a
// parallel one, and farther a stored value would overflow the projection.
constexpr double MaxStoredPerspAspect = 1e6;
constexpr double MinAngleOfView = 15, MaxAngleOfView = 120;
constexpr double DefaultScale = 1, DefaultPerspAspect = 5, DefaultAngleOfView = 60;


// Whole turns off, then one more turn when still beyond half a turn.
double ReduceAngle(double v) noexcept
{
    // fmod keeps the sign and leaves a value within one turn, so a single correction is enough:
    // 550 becomes 190 and then -170. Both 180 and -180 stay as they are.
    v = std::fmod(v, 360.0);
    if (v > 180)
        v -= 360;
    else if (v < -180)
        v += 360;
    return v;
}

// Tilts the unit Z vector about X first and turns it about Y second. In the other order the tilt
// would no longer be about the viewer's horizontal axis.
void AngleViewVector(double AngleX, double AngleY, TVector3d &v) noexcept
{
    v = TVector3d(0, 0, 1);
    RotateVector(v, XAxis, -AngleX * DegToRad);
    RotateVector(v, YAxis, -AngleY * DegToRad);
}
} // namespace

TCamera3D::TCamera3D(TDesigner3D *ADS) : FDesigner(ADS)
{
    Init();
}

// AView must not be null, as its designer is read at once. A camera with a view measures screen
// points through that viewport in the zoom and projection methods.
TCamera3D::TCamera3D(TViewport3D *AView) : FDesigner(AView->DS()), FView(AView)
{
    Init();
}

TCamera3D::~TCamera3D() = default;

void TCamera3D::Init()
{
    InvalidateCaches();
}

double TCamera3D::SphereRadius() const noexcept
{
    return FDesigner && FDesigner->Model() ? FDesigner->Model()->SphereRad() : 0.0;
}

TVector3d TCamera3D::ModelCenter() const noexcept
{
    return FDesigner && FDesigner->Model() ? FDesigner->Model()->GCenter() : ZeroVector;
}

int TCamera3D::WinWidth() const noexcept
{
    return FDesigner ? FDesigner->Width() : 0;
}

int TCamera3D::WinHeight() const noexcept
{
    return FDesigner ? FDesigner->Height() : 0;
}

// --- setters ---------------------------------------------------------------------

void TCamera3D::SetAngleX(double Value)
{
    // In navigation the view is built by LookAt with the Y axis as up, which has no solution when
    // looking straight along Y. The limit of 75 degrees keeps the tilt away from that.
    if (FNavigation)
        Value = std::clamp(Value, -75.0, 75.0);
    FAngleX = ReduceAngle(Value);
    // The last freely chosen angle is remembered for SetProjection to return to. Under a fixed
    // projection it is left alone, so a visit to a standard view does not overwrite it.
    if (!FFixedProjection)
        FIsoAngleX = FAngleX;
    RebuildRotation();
}

void TCamera3D::SetAngleY(double Value)
{
    FAngleY = ReduceAngle(Value);
    if (!FFixedProjection)
        FIsoAngleY = FAngleY;
    RebuildRotation();
}

void TCamera3D::SetMoveX(double Value)
{
    FMoveX = Value;
    Changed();
}

void TCamera3D::SetMoveY(double Value)
{
    FMoveY = Value;
    Changed();
}

void TCamera3D::SetScale(double Value)
{
    FScale = std::clamp(Value, MinScale, MaxScale);
    Update();
    Changed();
}

// Sets only the flag that decides whether angle changes are remembered as the isometric ones and
// how Projection names the view; the angles stay.
void TCamera3D::SetFixedProjection(bool Value)
{
    FFixedProjection = Value;
    Changed();
}

void TCamera3D::SetFixedProjectionPos(const TVector3d &Value)
{
    FFixedProjectionPos = Value;
    Changed();
}

void TCamera3D::SetPerspective(bool Value)
{
    if (Value == FPerspective)
        return;
    // The caches are dropped before ViewAll runs, so the designer fits the model with the new kind
    // of projection and not with old matrices.
    FPerspective = Value;
    Update();
    Changed();
    if (FView && FDesigner)
        FDesigner->ViewAll(-1, false);
}

void TCamera3D::SetPerspAspect(double Value)
{
    FPerspAspect = std::max(Value, MinPerspAspect);
    Update();
    if (FDesigner)
        FDesigner->ViewAll(-1, false);
    else
        Changed();
}

void TCamera3D::SetNavigation(bool Value)
{
    if (Value == FNavigation)
        return;
    FNavigation = Value;
    // Sent through the setter again so that the limit of navigation takes hold at once: a top view
    // at 90 degrees enters navigation at 75. The lost 15 degrees do not come back on leaving.
    SetAngleX(FAngleX);
    if (FDesigner)
        FDesigner->ViewAll(-1, false);
}

void TCamera3D::SetNavigationPosition(const TVector3d &Value)
{
    // The eye keeps near the model; one outside that sphere (a fit with a
    // narrow angle of view places it there) may still walk back towards it.
    const double d = Value.Length();
    // With a radius of 10 the limit is 50: from 80 a step to 70 is accepted, while one to 90 is
    // dropped without a notification.
    if (d >= 5 * SphereRadius() && d > FNavigPos.Length())
        return;
    FNavigPos = Value;
    Changed();
}

void TCamera3D::SetNavigationAngleOfView(double Value)
{
    FNavigationAngleOfView = std::clamp(Value, MinAngleOfView, MaxAngleOfView);
    Changed();
}

void TCamera3D::SetTrackBall(bool Value)
{
    if (Value == FTrackBall)
        return;
    FTrackBall = Value;
    // Switching off discards the free rotation and goes back to the angles. Switching on needs no
    // conversion, because the angle setters keep FRotation in step with the angles even while it
    // is not in use.
    if (!Value)
        RebuildRotation();
    else
        Changed();
}

void TCamera3D::SetRotation(const TQuaternion &Value)
{
    // Outside trackball mode the view is drawn from the angles, so a rotation set here would have
    // no effect; the call is refused instead. The angles are not updated from the quaternion.
    if (!FTrackBall)
        throw E3DError(QStringLiteral("Camera is not in trackball mode"));
    FRotation = Value;
    Changed();
}

// The quaternion of the same turn as the angles in ApplyModelView, so that
// switching trackball mode on keeps the view where it is.
void TCamera3D::RebuildRotation()
{
    TMatrix3D m;
    m.RotateX(FAngleX * DegToRad);
    m.RotateY(FAngleY * DegToRad);
    FRotation = QuaternionFromMatrix(m.Matrix);
    Update();
    Changed();
}

void TCamera3D::Update()
{
    FRotCenter = ModelCenter();
    // An empty model or a missing designer gives radius 0, which would put the eye on the rotation
    // centre. The floor of 0.01 keeps a positive distance, 0.05 with an aspect of 5.
    FRotSphereRad = std::max(SphereRadius(), 0.01);
}

// Only the flags are cleared; each matrix or vector is worked out again when next asked for. All
// flags must fall together, since the inverses, directions and combined matrices derive from the
// same settings.
void TCamera3D::InvalidateCaches() noexcept
{
    std::fill(std::begin(FCurAvailable), std::end(FCurAvailable), false);
    std::fill(std::begin(FCurVecAvailable), std::end(FCurVecAvailable), false);
}

void TCamera3D::Changed()
{
    // Comes before the notifications, as a listener may ask for matrices straight away and must
    // not get those of the old view.
    InvalidateCaches();
    if (FOnChange)
        FOnChange(this);
    if (FDesigner)
        FDesigner->CameraChanged(this);
}

// --- matrices --------------------------------------------------------------------

void TCamera3D::ApplyProjection(TMatrix3D &M)
{
    const double W = WinWidth(), H = WinHeight();
    const double R = SphereRadius();
    if (FNavigation) {
        M.Perspective(FNavigationAngleOfView * DegToRad, W / H, R * 0.001, R * 6);
        return;
    }
    // The shift is kept in pixels, while this matrix works in a range two units wide, so one pixel
    // is 2 / W. It is applied outside the scale, which makes a shift of 10 move the picture 10
    // pixels at any zoom. A window without size has no pixels to convert.
    if (W > 0 && H > 0)
        M.Translate(FMoveX * 2 / W, FMoveY * 2 / H, 0);
    M.Scale(FScale, FScale, 1);

    // The depth range encloses the model's sphere as seen from the eye. With a radius of 10, an
    // aspect of 5 and both centres equal, dist is 50 and the range 40 to 60. d corrects for a
    // model centre that has moved since the last Update. ViewDirection depends only on the model
    // view matrix, so asking for it here causes no recursion.
    const double dist = FRotSphereRad * FPerspAspect;
    const double d = (FRotCenter - ModelCenter()) * ViewDirection();
    double nearM = dist - d - R;
    const double farM = dist - d + R;
    // A perspective needs a near plane in front of the eye, so a near distance below 1 is replaced
    // by one that is at least 1.
    if (FPerspective && nearM < 1)
        nearM = std::max(dist - FRotSphereRad, 1.0);
    double nearT = nearM, farT = farM;
    if (FDesigner)
        FDesigner->TempDepthRange(nearT, farT);
    // What the designer reports can only widen the range, so the model itself is never cut by it.
    // The step below gives a range of almost no depth, as with a radius of 0, a depth of 1 to
    // avoid a division by zero.
    const double zNear = std::min(nearT, nearM);
    double zFar = std::max(farT, farM);
    if (zNear + 0.001 > zFar)
        zFar = zNear + 1;
    if (FPerspective)
        M.Perspective(static_cast<double>(static_cast<float>(30 * DegToRad)), W / H, zNear, zFar);
    else
        M.Ortho(-W / H, W / H, -1, 1, zNear, zFar);
}

void TCamera3D::ApplyModelView(TMatrix3D &M)
{
    if (FNavigation) {
        TVector3d v;
        AngleViewVector(FAngleX, FAngleY, v);
        M.LookAt(FNavigPos, FNavigPos + v, YAxis);
        return;
    }
    // The last call acts on a point first: the rotation centre is brought to the origin, then
    // turned, then pushed away from the eye. Swapping the two translations would make the model
    // swing around another point.
    M.Translate(0, 0, -FRotSphereRad * FPerspAspect);
    if (FTrackBall) {
        M.Multiply(QuaternionToMatrix(FRotation));
    } else {
        M.RotateX(FAngleX * DegToRad);
        M.RotateY(FAngleY * DegToRad);
    }
    M.Translate(-FRotCenter);
}

void TCamera3D::ApplyTransform(TMatrix3D &M)
{
    ApplyProjection(M);
    ApplyModelView(M);
}

// The reference points into the cache. It stays valid as long as the camera, but its contents
// change when the matrix is rebuilt after a setter, so take a copy to compare two views.
const TMatrix4 &TCamera3D::ProjectionMatrix()
{
    if (!FCurAvailable[cProj]) {
        TMatrix3D m;
        ApplyProjection(m);
        FCur[cProj] = m.Matrix;
        FCurAvailable[cProj] = true;
    }
    return FCur[cProj];
}

const TMatrix4 &TCamera3D::ModelViewMatrix()
{
    if (!FCurAvailable[cModelView]) {
        TMatrix3D m;
        m.SetAffine(true);
        ApplyModelView(m);
        FCur[cModelView] = m.Matrix;
        FCurAvailable[cModelView] = true;
    }
    return FCur[cModelView];
}

const TMatrix4 &TCamera3D::TransformMatrix()
{
    if (!FCurAvailable[cTransform]) {
        TMatrix3D m;
        ApplyTransform(m);
        FCur[cTransform] = m.Matrix;
        FCurAvailable[cTransform] = true;
    }
    return FCur[cTransform];
}

const TMatrix4 &TCamera3D::WindowTransformMatrix()
{
    if (!FCurAvailable[cWindow]) {
        const double W = WinWidth(), H = WinHeight();
        TMatrix3D m;
        // Read from the bottom up: the range -1 to 1 is moved to start at the top left corner,
        // scaled to pixels with y turned downwards, then moved by half a pixel so that whole
        // numbers fall on pixel centres. In a window 800 wide, x = 0 gives (0 + 1) * 400 - 0.5 =
        // 399.5.
        m.Translate(-0.5, -0.5, 0);
        m.Scale(W / 2, -H / 2, 1);
        m.Translate(1, -1, 0);
        m.Multiply(TransformMatrix());
        FCur[cWindow] = m.Matrix;
        FCurAvailable[cWindow] = true;
    }
    return FCur[cWindow];
}

namespace {
const TMatrix4 &CachedInverse(TMatrix4 &Cache, bool &Available, const TMatrix4 &Source)
{
    if (!Available) {
        Cache = Source;
        InvertMatrixInPlace(Cache);
        Available = true;
    }
    return Cache;
}
} // namespace

const TMatrix4 &TCamera3D::InvProjectionMatrix()
{
    // Tested here as well as in CachedInverse, because the argument of that call would otherwise
    // fetch, and perhaps build, the source matrix even when the inverse is ready.
    if (FCurAvailable[cInvProj])
        return FCur[cInvProj];
    return CachedInverse(FCur[cInvProj], FCurAvailable[cInvProj], ProjectionMatrix());
}

const TMatrix4 &TCamera3D::InvModelViewMatrix()
{
    if (FCurAvailable[cInvModelView])
        return FCur[cInvModelView];
    return CachedInverse(FCur[cInvModelView], FCurAvailable[cInvModelView], ModelViewMatrix());
}

const TMatrix4 &TCamera3D::InvTransformMatrix()
{
    if (FCurAvailable[cInvTransform])
        return FCur[cInvTransform];
    return CachedInverse(FCur[cInvTransform], FCurAvailable[cInvTransform], TransformMatrix());
}

const TMatrix4 &TCamera3D::InvWindowTransformMatrix()
{
    if (FCurAvailable[cInvWindow])
        return FCur[cInvWindow];
    return CachedInverse(FCur[cInvWindow], FCurAvailable[cInvWindow], WindowTransformMatrix());
}

const TVector3d &TCamera3D::ViewPosition()
{
    if (!FCurVecAvailable[vViewPos]) {
        // A perspective has its eye at the origin of eye space. A parallel view has no real eye,
        // so a point ten radii further back stands in for it; with an aspect of 5 that is 15 radii
        // from the rotation centre.
        const TVector3d eye = FPerspective ? ZeroVector : TVector3d(0, 0, 10 * FRotSphereRad);
        FCurVec[vViewPos] = VectorTransform(eye, InvModelViewMatrix());
        FCurVecAvailable[vViewPos] = true;
    }
    return FCurVec[vViewPos];
}

namespace {
const TVector3d &CachedDirection(TVector3d &Cache, bool &Available, const TVector3d &Dir, const TMatrix4 &Inv)
{
    if (!Available) {
        // Only the turn of the inverse matrix may act on a direction; the shift to the eye's
        // position would spoil it.
        Cache = VectorRotate(Dir, Inv);
        Available = true;
    }
    return Cache;
}
} // namespace

const TVector3d &TCamera3D::ViewDirection()
{
    if (FCurVecAvailable[vViewDir])
        return FCurVec[vViewDir];
    return CachedDirection(FCurVec[vViewDir], FCurVecAvailable[vViewDir], NegZAxis, InvModelViewMatrix());
}

const TVector3d &TCamera3D::UpDirection()
{
    if (FCurVecAvailable[vUpDir])
        return FCurVec[vUpDir];
    return CachedDirection(FCurVec[vUpDir], FCurVecAvailable[vUpDir], YAxis, InvModelViewMatrix());
}

const TVector3d &TCamera3D::RightDirection()
{
    if (FCurVecAvailable[vRightDir])
        return FCurVec[vRightDir];
    return CachedDirection(FCurVec[vRightDir], FCurVecAvailable[vRightDir], XAxis, InvModelViewMatrix());
}

// --- standard views -------------------------------------------------------------------

namespace {
struct TStandardView
{
    TProjection3d Projection;
    double AngleX, AngleY;
};
// Read both ways: Projection finds the name for the current angles and SetProjection the angles
// for a name. The angles are in degrees.
constexpr TStandardView StandardViews[] = {
    {p3dFront, 0, 0},   {p3dBack, 0, 180},  {p3dLeft, 0, 90},
    {p3dRight, 0, -90}, {p3dTop, 90, 0},    {p3dBottom, -90, 0},
};
} // namespace

TProjection3d TCamera3D::Projection() const noexcept
{
    // A free view is named by its kind alone, even if its angles happen to be those of the front
    // view. A fixed view whose angles match no row, such as 90 and 90, is reported as isometric.
    if (!FFixedProjection)
        return FPerspective ? p3dPerspective : p3dIsometric;
    for (const TStandardView &v : StandardViews)
        if (IsAnglesEqualTo(v.AngleX, v.AngleY))
            return v.Projection;
    return p3dIsometric;
}

void TCamera3D::SetProjection(TProjection3d Value)
{
    // The change goes to the designer's current camera when there is one, which need not be this
    // object.
    TCamera3D *cam = FDesigner && FDesigner->Camera() ? FDesigner->Camera() : this;
    // Only releases the lock: angles and shift stay, and nobody is notified because the picture
    // does not change.
    if (Value == p3dAllowRotate) {
        cam->FFixedProjection = false;
        return;
    }
    TViewport3D *vp = cam->FView;
    const int W = WinWidth(), H = WinHeight();
    const double xc = vp ? vp->WLeft() + vp->WWidth() / 2 : W / 2;
    const double yc = vp ? H - vp->WBottom() - vp->WHeight() / 2 : H / 2;
    // Picks a point on a plane through the model centre, under the middle of the view, and later
    // moves the picture so that this point stays put. Without a designer the model centre serves.
    TVector3d P = ModelCenter();
    if (FDesigner)
        P = FDesigner->Get3dPointOnPlane(xc, yc, ModelCenter());
    // The point is held where it is on the screen: the ray runs through the
    // middle of the pixel, half a pixel off (xc, yc), and correcting towards
    // (xc, yc) itself would move the view by that half pixel every time.
    const T2DPoint s0 = vp ? vp->ModelToScreen(P) : cam->ToScreen(P);

    if (Value == p3dIsometric || Value == p3dPerspective) {
        // The flag is cleared before the angles are set, so they count as free angles again; the
        // other branch sets it first so that the remembered ones survive.
        cam->FFixedProjection = false;
        cam->SetAngleX(cam->FIsoAngleX);
        cam->SetAngleY(cam->FIsoAngleY);
        cam->SetPerspective(Value == p3dPerspective);
    } else {
        cam->FFixedProjection = true;
        cam->SetPerspective(false);
        double ax = cam->FAngleX, ay = cam->FAngleY;
        // The automatic choices start from the nearest quarter turn. With AngleY at 100, y0 is 90
        // and p3dAutoLeft goes to 0; sums beyond half a turn are reduced by the angle setters.
        const double x0 = static_cast<double>(Round(cam->FAngleX / 90) * 90);
        const double y0 = static_cast<double>(Round(cam->FAngleY / 90) * 90);
        switch (Value) {
        case p3dAutoStandart: ax = x0; ay = y0; break;
        case p3dAutoLeft: ax = 0; ay = y0 - 90; break;
        case p3dAutoRight: ax = 0; ay = y0 + 90; break;
        case p3dAutoTop: ax = x0 + 90; ay = y0; break;
        case p3dAutoBottom: ax = x0 - 90; ay = y0; break;
        case p3dNone: break;
        default:
            for (const TStandardView &v : StandardViews)
                if (v.Projection == Value) {
                    ax = v.AngleX;
                    ay = v.AngleY;
                }
        }
        cam->SetAngleX(ax);
        cam->SetAngleY(ay);
    }
    const T2DPoint s = vp ? vp->ModelToScreen(P) : cam->ToScreen(P);
    // Takes back the drift of the held point. Screen y runs down but FMoveY runs up, hence the
    // reversed difference: a point that slipped from y 300 to 310 raises FMoveY by 10.
    cam->SetMoveX(cam->FMoveX - (s.x - s0.x));
    cam->SetMoveY(cam->FMoveY - (s0.y - s.y));
}

// --- other operations --------------------------------------------------------------------

std::unique_ptr<TCamera3D> TCamera3D::Copy() const
{
    // The copy has no designer, view or listener, so changing it notifies nobody and redraws
    // nothing. It can serve as the start or the goal of an animation.
    auto c = std::make_unique<TCamera3D>(static_cast<TDesigner3D *>(nullptr));
    c->Assign(this);
    return c;
}

// Copies through the stored form, so a setting left out of SaveToXBS is not carried over. The
// rotation centre and radius are not stored and are copied separately. Loading has already
// notified listeners, who may have filled the caches with the old centre, so these are dropped
// once more.
void TCamera3D::Assign(const TCamera3D *Src)
{
    TXBSDoc doc;
    Src->SaveToXBS(&doc);
    LoadFromXBS(&doc);
    FRotSphereRad = Src->FRotSphereRad;
    FRotCenter = Src->FRotCenter;
    InvalidateCaches();
}

void TCamera3D::RotateCamera(TPoint OldPos, TPoint NewPos, bool TopViewOnly)
{
    // One pixel of mouse travel is one degree. With TopViewOnly a tilt of 85 dragged down by 10
    // pixels first becomes 95 and is then held at 90.
    SetAngleX(FAngleX + (NewPos.Y - OldPos.Y));
    SetAngleY(FAngleY + (NewPos.X - OldPos.X));
    if (TopViewOnly)
        SetAngleX(std::clamp(FAngleX, -5.0, 90.0));
}

void TCamera3D::RotateTo(const TVector3d &NewViewDir)
{
    // Expects a unit vector pointing from the model towards the viewer, the opposite of
    // ViewDirection: (0, 1, 0) gives a tilt of 90, the top view, and (1, 0, 0) a turn of -90, the
    // right one. The clamps keep a component of slightly more than 1 from making asin or acos
    // return NaN.
    const double a = std::asin(std::clamp(NewViewDir.y, -1.0, 1.0));
    double b = 0;
    const double c = std::cos(a);
    // Looking straight up or down leaves the turn undefined, and the division by c would blow up,
    // so the turn stays 0.
    if (std::abs(c) > 1e-10) {
        if (std::abs(NewViewDir.x) > 0.001)
            b = std::asin(std::clamp(-NewViewDir.x / c, -1.0, 1.0));
        else
            b = std::acos(std::clamp(NewViewDir.z / c, -1.0, 1.0));
    }
    SetAngleX(a * RadToDeg);
    SetAngleY(b * RadToDeg);
}

// The two methods differ in the side on which Q is multiplied, which matters because turns do not
// commute. Both throw outside trackball mode, through SetRotation.
void TCamera3D::RotateLeft(const TQuaternion &Q)
{
    SetRotation(QuaternionMultiply(Q, FRotation));
}

void TCamera3D::RotateRight(const TQuaternion &Q)
{
    SetRotation(QuaternionMultiply(FRotation, Q));
}

T2DPoint TCamera3D::ToScreen(const TVector3d &Pos)
{
    const TVector3d s = VectorTransformPerspective(Pos, WindowTransformMatrix());
    return T2DPoint{s.x, s.y};
}

void TCamera3D::SetScaleFromPoint(double NewScale, const TVector3d &Pos3)
{
    // The point is measured before and after the zoom and the shift takes up the difference, which
    // also holds in perspective, where the movement depends on depth. A point that goes from x 300
    // to 340 lowers FMoveX by 40.
    const T2DPoint s1 = FView ? FView->ModelToScreen(Pos3) : ToScreen(Pos3);
    SetScale(NewScale);
    const T2DPoint s2 = FView ? FView->ModelToScreen(Pos3) : ToScreen(Pos3);
    SetMoveX(FMoveX + (s1.x - s2.x));
    SetMoveY(FMoveY - (s1.y - s2.y));
}

void TCamera3D::SetScaleFromPoint(double NewScale, TPoint MousePos)
{
    // Clamped before the ratio is taken, so that at the end of the zoom range the shift matches
    // the scale really set and the picture does not creep.
    const double c = std::clamp(NewScale, MinScale, MaxScale);
    const double e = c / FScale;
    double cx = WinWidth() / 2.0, cy = WinHeight() / 2.0;
    if (FView) {
        cx = FView->WLeft() + FView->WWidth() / 2.0;
        cy = FView->WBottom() + FView->WHeight() / 2.0;
    }
    const double dx = MousePos.X - cx;
    const double dy = cy - MousePos.Y;
    // The distance of the mouse from the shifted centre grows by the ratio e. With dx 100, a shift
    // of 20 and e 2, the 80 pixels between become 160 and the new shift is -60. The fields are
    // written directly so that SetScale sends one notification for all three changes.
    FMoveX = dx - (dx - FMoveX) * e;
    FMoveY = dy - e * (dy - FMoveY);
    SetScale(c);
}

void TCamera3D::Zoom(double Factor)
{
    SetScaleFromPoint(Factor * FScale, TPoint{WinWidth() / 2, WinHeight() / 2});
}

bool TCamera3D::IsAnglesEqualTo(double FiX, double FiY) const noexcept
{
    return std::abs(FiX - FAngleX) < 0.001 && std::abs(FiY - FAngleY) < 0.001;
}

// --- animation ---------------------------------------------------------------------------

void TCamera3D::BeginAnimate()
{
    if (FAnimateCount == 0)
        FSrcAnimateCamera = Copy();
    ++FAnimateCount;
}

void TCamera3D::EndAnimate()
{
    if (FAnimateCount > 0)
        --FAnimateCount;
    if (FAnimateCount > 0 || !FSrcAnimateCamera)
        return;
    FIsAnimating = true;
    std::unique_ptr<TCamera3D> dest = Copy();
    try {
        // The copy must leave the field before AnimateTo is called, which otherwise takes the
        // bracket for still open and jumps to the goal. The camera is first put back to the start,
        // its present state having been saved in dest.
        std::unique_ptr<TCamera3D> src = std::move(FSrcAnimateCamera);
        Assign(src.get());
        AnimateTo(dest.get());
    } catch (...) {
        FIsAnimating = false;
        throw;
    }
    FIsAnimating = false;
}

void TCamera3D::AnimateTo(const TCamera3D *Dest)
{
    const int time = FDesigner ? FDesigner->AnimateTime() : 0;
    // Inside an open bracket the goal is set at once, and EndAnimate shows the way there later.
    // Past this point a designer exists, since without one the time is 0.
    if (FSrcAnimateCamera || time <= 0) {
        Assign(Dest);
        return;
    }
    std::unique_ptr<TCamera3D> src = Copy();
    // SetRotation below works only in trackball mode. The final Assign brings back the mode of the
    // goal.
    SetTrackBall(true);
    const uint32_t start = FDesigner->TickCount();
    const bool perspDiffers = Dest->FPerspective != src->FPerspective;
    double destAspect = 0;
    if (perspDiffers) {
        // Between parallel and perspective the eye distance is moved as well, since a perspective
        // from 25 radii looks nearly parallel. Going to perspective, a source aspect of 5 is the
        // goal and 25 the start, so it must be read here before it is overwritten. Going to
        // parallel, the perspective stays on until the final Assign.
        destAspect = Dest->FPerspective ? src->FPerspAspect : 25;
        if (Dest->FPerspective)
            SetPerspective(true);
        if (!src->FPerspective)
            src->FPerspAspect = 25;
    }
    double t = 0;
    while (t < 1 - 0.001) {
        // Progress follows the clock and not a count of frames, so slow drawing gives fewer steps
        // in the same time: 100 ticks of 400 make t 0.25. The clamp lets the last step land on 1.
        t = std::clamp(double(FDesigner->TickCount() - start) / time, 0.0, 1.0);
        SetRotation(QuaternionSlerp(src->FRotation, Dest->FRotation, t));
        SetScale(src->FScale + (Dest->FScale - src->FScale) * t);
        SetMoveX(src->FMoveX + (Dest->FMoveX - src->FMoveX) * t);
        SetMoveY(src->FMoveY + (Dest->FMoveY - src->FMoveY) * t);
        if (perspDiffers)
            SetPerspAspect(src->FPerspAspect + (destAspect - src->FPerspAspect) * t);
        FDesigner->Render()->Update();
    }
    // Sets the exact goal, free of interpolation rounding, together with the settings that were
    // not animated.
    Assign(Dest);
    if (perspDiffers)
        FDesigner->ViewAll(-1, false);
}

// Needs trackball mode: the copy inherits the mode, so otherwise SetRotation throws before this
// camera has changed.
void TCamera3D::AnimateTo(const TQuaternion &ARotation)
{
    std::unique_ptr<TCamera3D> dest = Copy();
    dest->SetRotation(ARotation);
    AnimateTo(dest.get());
}

void TCamera3D::AnimateTo(double NewAngleX, double NewAngleY)
{
    std::unique_ptr<TCamera3D> dest = Copy();
    // Leaving trackball mode makes the angles decide the goal's view. Their setters also rebuild
    // its quaternion, which is what the animation interpolates.
    dest->SetTrackBall(false);
    dest->SetAngleX(NewAngleX);
    dest->SetAngleY(NewAngleY);
    AnimateTo(dest.get());
}

// --- persistence ---------------------------------------------------------------------------

void TCamera3D::SaveToXBS(TXBSNode *Node) const
{
    Node->WriteBool("Navigation", FNavigation);
    Node->WriteBool("Trackball", FTrackBall);
    Node->WriteFloat("AngleX", FAngleX);
    Node->WriteFloat("AngleY", FAngleY);
    Node->WriteFloat("MoveX", FMoveX);
    Node->WriteFloat("MoveY", FMoveY);
    Node->WriteFloat("Scale", FScale);
    Node->WriteBool("Fixed", FFixedProjection);
    WriteVectorXBS(Node, "FixedPos", FFixedProjectionPos);
    Node->WriteBool("Perspective", FPerspective);
    Node->WriteFloat("PerspAspect", FPerspAspect);
    WriteVectorXBS(Node, "NavPos", FNavigPos);
    Node->WriteFloat("NavAngleOfView", FNavigationAngleOfView);
    WriteQuaternionXBS(Node, "NavRot", FRotation);
}

void TCamera3D::LoadFromXBS(const TXBSNode *Node)
{
    if (!Node)
        return;
    // The fields are filled directly, not through the setters, so listeners are told once, at the
    // end, and ViewAll does not replace the loaded scale and shift midway. A null node leaves the
    // camera as it was.
    FNavigation = Node->ReadBool("Navigation", false);
    FTrackBall = Node->ReadBool("Trackball", false);
    FAngleX = Node->ReadFloat("AngleX", 0);
    FAngleY = Node->ReadFloat("AngleY", 0);
    FMoveX = Node->ReadFloat("MoveX", 0);
    FMoveY = Node->ReadFloat("MoveY", 0);
    FScale = Node->ReadFloat("Scale", DefaultScale);
    FFixedProjection = Node->ReadBool("Fixed", false);
    ReadVectorXBS(Node, "FixedPos", FFixedProjectionPos);
    FPerspective = Node->ReadBool("Perspective", false);
    FPerspAspect = Node->ReadFloat("PerspAspect", DefaultPerspAspect);
    ReadVectorXBS(Node, "NavPos", FNavigPos);
    FNavigationAngleOfView = Node->ReadFloat("NavAngleOfView", DefaultAngleOfView);
    ReadQuaternionXBS(Node, "NavRot", FRotation);
    // Must precede Changed, whose listeners may build matrices from the loaded numbers at once.
    KeepLoadedViewRegular();
    Changed();
}

// Stands in for the limits of the setters, which loading bypasses. The ranges are the same, except
// that the aspect also gets an upper bound here, which SetPerspAspect does not apply.
void TCamera3D::KeepLoadedViewRegular() noexcept
{
    FAngleX = StoredFinite(FAngleX, 0);
    FAngleY = StoredFinite(FAngleY, 0);
    FMoveX = StoredFinite(FMoveX, 0);
    FMoveY = StoredFinite(FMoveY, 0);
    FNavigPos = StoredFinite(FNavigPos, TVector3d(0, 0, 0));
    FRotation = StoredRotation(FRotation);
    FScale = StoredInRange(FScale, MinScale, MaxScale);
    FPerspAspect = StoredInRange(FPerspAspect, MinPerspAspect, MaxStoredPerspAspect);
    FNavigationAngleOfView = StoredInRange(FNavigationAngleOfView, MinAngleOfView, MaxAngleOfView);
}

void TCamera3D::SaveToXml(TXmlNode Node) const
{
    if (!Node)
        return;
    Node.WriteBool("Navigation", FNavigation);
    Node.WriteBool("Trackball", FTrackBall);
    Node.WriteFloat("AngleX", FAngleX);
    Node.WriteFloat("AngleY", FAngleY);
    Node.WriteFloat("MoveX", FMoveX);
    Node.WriteFloat("MoveY", FMoveY);
    Node.WriteFloat("Scale", FScale);
    Node.WriteBool("Fixed", FFixedProjection);
    WriteVectorXml(Node, "FixedPos", FFixedProjectionPos);
    Node.WriteBool("Perspective", FPerspective);
    Node.WriteFloat("PerspAspect", FPerspAspect);
    // Here the position and the quaternion are written number by number, unlike the single vector
    // and quaternion entries of the XBS form, so the two formats need separate changes.
    Node.WriteFloat("NavX", FNavigPos.x);
    Node.WriteFloat("NavY", FNavigPos.y);
    Node.WriteFloat("NavZ", FNavigPos.z);
    Node.WriteFloat("NavAngleOfView", FNavigationAngleOfView);
    Node.WriteFloat("Navqx", FRotation.ImagPart.x);
    Node.WriteFloat("Navqy", FRotation.ImagPart.y);
    Node.WriteFloat("Navqz", FRotation.ImagPart.z);
    Node.WriteFloat("Navqw", FRotation.RealPart);
}

void TCamera3D::LoadFromXml(TXmlNode Node)
{
    if (!Node)
        return;
    FNavigation = Node.ReadBool("Navigation");
    FTrackBall = Node.ReadBool("Trackball");
    FAngleX = Node.ReadFloat("AngleX");
    FAngleY = Node.ReadFloat("AngleY");
    FMoveX = Node.ReadFloat("MoveX");
    FMoveY = Node.ReadFloat("MoveY");
    FScale = Node.ReadFloat("Scale", DefaultScale);
    FFixedProjection = Node.ReadBool("Fixed");
    ReadVectorXml(Node, "FixedPos", FFixedProjectionPos);
    FPerspective = Node.ReadBool("Perspective");
    FPerspAspect = Node.ReadFloat("PerspAspect", DefaultPerspAspect);
    FNavigPos = TVector3d(Node.ReadFloat("NavX"), Node.ReadFloat("NavY"), Node.ReadFloat("NavZ"));
    FNavigationAngleOfView = Node.ReadFloat("NavAngleOfView", DefaultAngleOfView);
    // The four parts are read independently and need not form a proper rotation, so they go
    // through StoredRotation in KeepLoadedViewRegular before use.
    FRotation.ImagPart = TVector3d(Node.ReadFloat("Navqx"), Node.ReadFloat("Navqy"), Node.ReadFloat("Navqz"));
    FRotation.RealPart = Node.ReadFloat("Navqw");
    KeepLoadedViewRegular();
    Changed();
}
