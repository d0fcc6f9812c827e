/*
 * Holds one 3D scene together: the model, the viewports with their cameras, the renderer, and the
 * lists and helpers that the objects share. Viewports enrol themselves when constructed, and
 * questions about the view go to the camera of the active one, so most calls need an active
 * viewport. Conversions between model and window coordinates use that camera's matrices and the
 * window size kept here. Changes of appearance end in a repaint request to the renderer, while
 * settings that affect the triangles rebuild the model first. The shared helpers must exist before
 * the model is created and outlive it.
 */
#include "kernel3d/Designer3D.h"

#include "kernel3d/C3DInterface.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/DSLog.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/GLUTriangulator.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Viewport3D.h"
#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"
#include "platform/Threads.h"

#include <algorithm>
#include <cmath>

TDesigner3D::TDesigner3D(TRenderer *ARender)
{
    new TViewport3D(this);   // joins FViewPorts, which owns it
    // Without a renderer from the caller a null renderer is created and owned here, so FRender can
    // be used without a test. A renderer passed in stays the caller's.
    if (!ARender) {
        FOwnRender = std::make_unique<TNullRenderer>();
        ARender = FOwnRender.get();
    }
    FRender = ARender;
    FRender->SetDesigner(this);
    FGLUTesselator = NewDesignerTesselator();
    // Must precede the model, whose objects are registered in this generator.
    FUIDGen = std::make_unique<TUIDGenerator>();
    FLayerList = std::make_unique<TList3D>();
    FLightList = std::make_unique<TLightSourceList>(this);
    // The smart pointer frees the model if SetName throws; after release() the raw FModel is owned
    // by this class and deleted with TObject3DDelete.
    T3DPtr<TModel3D> model = TObject3D::Create<TModel3D>(this);
    model->SetName(QStringLiteral("Model"));
    FModel = model.release();
    FActiveRoot = FModel;
    FMtList = std::make_unique<TMaterialList>(FRender);
    FCanvas = std::make_unique<TGLCanvas>();
}

TDesigner3D::~TDesigner3D()
{
    // The model goes before the generator its objects are registered in, and
    // its lights before the light list.
    TObject3DDelete()(FModel);
    FModel = nullptr;
    FActiveRoot = nullptr;
    FLightList.reset();
    FLayerList.reset();
    FreeViewports();
    FMtList.reset();
    FUIDGen.reset();
    FCanvas.reset();
    // The material list was built on the renderer, so a renderer owned here goes after it.
    FOwnRender.reset();
    FreeDesignerTesselator(FGLUTesselator);
    FGLUTesselator = nullptr;
}

void TDesigner3D::FreeViewports() noexcept
{
    while (!FViewPorts.empty()) {
        // The entry leaves the vector before the viewport dies. A RemoveViewport call during the
        // deletion then finds nothing to release and just moves FActiveViewport on.
        std::unique_ptr<TViewport3D> v = std::move(FViewPorts.back());
        FViewPorts.pop_back();
        v.reset();
    }
}

// Takes ownership of AModel and deletes the old model, so pointers to old objects end here.
// FActiveRoot is reset because it may point into the old tree.
void TDesigner3D::SetModel(T3DPtr<TModel3D> AModel)
{
    TObject3DDelete()(FModel);
    FModel = AModel.release();
    FActiveRoot = FModel;
    CamerasChanged();
}

void TDesigner3D::SetGLTarget(IGLOverlay *Target) noexcept
{
    FGLTarget = Target;
    FCanvas->SetTarget(Target);
}

// Makes a private environment on the first request if none was set. The const_cast is there
// because this const method has to store the pointer in FEnvironment.
TAppEnvironment *TDesigner3D::Environment() const
{
    if (!FEnvironment) {
        FOwnEnvironment = std::make_unique<TAppEnvironment>(QString(), false);
        const_cast<TDesigner3D *>(this)->FEnvironment = FOwnEnvironment.get();
    }
    return FEnvironment;
}

void TDesigner3D::SetEnvironment(TAppEnvironment *AValue)
{
    // Frees the private environment, so a pointer got earlier from Environment() may no longer be
    // valid. After a null AValue the next Environment() call makes a new private one.
    FOwnEnvironment.reset();
    FEnvironment = AValue;
}

// --- frame ------------------------------------------------------------------------

void TDesigner3D::Repaint()
{
    ++FRepaintRequests;
    FRender->Repaint();
}

void TDesigner3D::Update()
{
    FRender->Update();
}

void TDesigner3D::EndUpdate()
{
    // Drawing is allowed again before the repaint is requested, so that the request finds it
    // enabled.
    FCanDraw = true;
    Repaint();
}

void TDesigner3D::SetWindowSize(int AWidth, int AHeight)
{
    // The camera offsets are in pixels and grow with the window, which keeps the picture at the
    // same relative place: MoveX 100 at width 800 becomes 150 at width 1200. An old size of 0, as
    // before the first sizing, is skipped to avoid dividing by zero.
    const int oldW = FWidth, oldH = FHeight;
    FWidth = AWidth;
    FHeight = AHeight;
    for (const auto &v : FViewPorts) {
        TCamera3D *c = v->Camera();
        if (oldW > 0)
            c->SetMoveX(c->MoveX() * AWidth / oldW);
        if (oldH > 0)
            c->SetMoveY(c->MoveY() * AHeight / oldH);
    }
    CamerasChanged();
}

uint32_t TDesigner3D::TickCount() const
{
    // A tick source, when set, replaces the system clock. The 32-bit count wraps round, so compare
    // times by unsigned subtraction.
    return FTickSource ? FTickSource() : GetTickCount();
}

void TDesigner3D::GLWriteLog(const QString &Str) const
{
    // The designer's address starts the line, which tells the designers of one program apart in
    // the shared log.
    WriteDSLog(QString::number(reinterpret_cast<quintptr>(this)) + QLatin1Char(':') + Str);
}

// --- viewports ------------------------------------------------------------------------

void TDesigner3D::AddViewport(TViewport3D *V)
{
    // The vector takes ownership. The first viewport becomes the active one; later ones leave the
    // choice as it is.
    FViewPorts.emplace_back(V);
    if (!FActiveViewport)
        SetActiveViewport(V);
}

void TDesigner3D::RemoveViewport(TViewport3D *V) noexcept
{
    for (auto it = FViewPorts.begin(); it != FViewPorts.end(); ++it)
        if (it->get() == V) {
            (void)it->release();   // being freed by whoever deletes it
            FViewPorts.erase(it);
            break;
        }
    // The last remaining viewport takes over, or null if none is left. The field is set directly,
    // so FOnCameraChange is not called from this noexcept method.
    if (FActiveViewport == V)
        FActiveViewport = FViewPorts.empty() ? nullptr : FViewPorts.back().get();
}

void TDesigner3D::SetActiveViewport(TViewport3D *Value)
{
    // Null is accepted and leaves the designer without a camera. For a viewport the handler runs
    // even if it was active already.
    FActiveViewport = Value;
    if (Value && FOnCameraChange)
        FOnCameraChange(Value->Camera());
}

TViewport3D *TDesigner3D::Viewports(int Index) const
{
    if (Index < 0 || Index >= ViewportCount())
        RaiseListIndexError(Index);
    return FViewPorts[size_t(Index)].get();
}

TViewport3D *TDesigner3D::AddViewport()
{
    // The pointer is not lost: the constructor enrols the viewport in FViewPorts, which owns it.
    return new TViewport3D(this);
}

TCamera3D *TDesigner3D::Camera() const noexcept
{
    // Null without an active viewport. Most methods below use the result untested and so need one.
    return FActiveViewport ? FActiveViewport->Camera() : nullptr;
}

void TDesigner3D::CameraChanged(TCamera3D *Camera)
{
    if (FOnCameraChange)
        FOnCameraChange(Camera);
    Repaint();
}

void TDesigner3D::CamerasChanged()
{
    for (const auto &v : FViewPorts)
        v->Camera()->Changed();
    Repaint();
}

TViewport3D *TDesigner3D::ViewportAtPos(int x, int y) const
{
    // A maximized active viewport takes the whole window, whatever the other rectangles say.
    if (FActiveViewport && FActiveViewport->Maximized())
        return FActiveViewport;
    // The pixel belongs to the viewport drawn there (y runs down here, up in
    // the pixel rectangles).
    const int row = FHeight - 1 - y;
    // Searched from the last viewport to the first, so the later one wins where rectangles
    // overlap. With height 600, y = 0 is row 599. Null means that no rectangle holds the pixel.
    for (auto it = FViewPorts.rbegin(); it != FViewPorts.rend(); ++it)
        if ((*it)->PixelRect().Contains(x, row))
            return it->get();
    return nullptr;
}

void TDesigner3D::SaveViewports(TXBSNode *Node) const
{
    // Position 0 is written when no viewport is active.
    int active = 0;
    for (size_t i = 0; i < FViewPorts.size(); ++i)
        if (FViewPorts[i].get() == FActiveViewport)
            active = int(i);
    Node->WriteInteger("Active", active);
    TXBSNode *list = Node->NodeNew("List");
    for (const auto &v : FViewPorts)
        v->SaveTo(list->NodeNew("View"));
}

void TDesigner3D::LoadViewports(TXBSNode *Node)
{
    FreeViewports();
    TXBSNode *list = Node->FindOrCreate("List");
    for (int i = 0; i < list->Count(); ++i) {
        TViewport3D *v = new TViewport3D(this);
        v->LoadFrom(list->Nodes(i));
    }
    // An empty list still gives one viewport, so index 0 below is valid and a camera exists after
    // loading.
    if (FViewPorts.empty())
        new TViewport3D(this);
    int active = Node->ReadInteger("Active", 0);
    // A stored position outside the loaded list falls back to the first viewport.
    if (active < 0 || active >= ViewportCount())
        active = 0;
    SetActiveViewport(FViewPorts[size_t(active)].get());
}

void TDesigner3D::MoveTo(double x, double y)
{
    Camera()->SetMoveX(x);
    Camera()->SetMoveY(y);
    CamerasChanged();
}

// Both arguments are increments in degrees added to the current angles, while MoveTo takes
// absolute offsets.
void TDesigner3D::RotateTo(double FiDX, double FiDY)
{
    Camera()->SetAngleX(Camera()->AngleX() + FiDX);
    Camera()->SetAngleY(Camera()->AngleY() + FiDY);
}

void TDesigner3D::SetScaleFromPoint(double NewScale, TPoint MousePos)
{
    Camera()->SetScaleFromPoint(NewScale, MousePos);
}

void TDesigner3D::ViewAll(int Offset, bool Selection)
{
    for (size_t i = 0; i < FViewPorts.size(); ++i)
        FViewPorts[i]->ViewAll(Offset, Selection);
}

// Zooms the active camera to a window rectangle given by two opposite corners in any order. A
// rectangle without width or height is refused, which also keeps the scale below from dividing by
// zero.
bool TDesigner3D::ViewRect(int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2)
        return false;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    TCamera3D *c = Camera();
    c->BeginAnimate();
    try {
        // Brings the centre of the rectangle to the centre of the window. For x from 100 to 300 in
        // a width of 800 the term is (400 - 800) / 2 = -200, so MoveX grows by 200 and the centre
        // goes from 200 to 400. The sign for y is opposite because window y runs down.
        c->SetMoveX(c->MoveX() - (x1 + x2 - FWidth) / 2.0);
        c->SetMoveY(c->MoveY() + (y1 + y2 - FHeight) / 2.0);
        // The axis that fills more of the window limits the zoom. A 200 by 300 rectangle in 800 by
        // 600 gives 0.25 and 0.5, so the scale doubles and all of it fits. Zooming about the
        // window centre keeps the centring done above.
        c->SetScaleFromPoint(c->Scale() / std::max(double(x2 - x1) / FWidth, double(y2 - y1) / FHeight),
                             TPoint{FWidth / 2, FHeight / 2});
    } catch (...) {
        // BeginAnimate must be matched when a setter throws, too.
        c->EndAnimate();
        throw;
    }
    c->EndAnimate();
    return true;
}

namespace {
// Turns Axis by the camera's heading and makes it a horizontal step of length Val. The tilt
// (AngleX) is left out, so looking up or down changes neither height nor speed. At AngleY 0 the Z
// axis gives (0, 0, Val).
TVector3d WalkStep(const TCamera3D *Cam, const TVector3d &Axis, double Val)
{
    TMatrix3D m;
    m.RotateY(-Cam->AngleY() * M_PI / 180);
    TVector3d d = m.TransformVector(Axis);
    d.y = 0;
    return VectorNormalized(d) * Val;
}
} // namespace

void TDesigner3D::TranslatePosition(double Val)
{
    SetNavigationPosition(NavigationPosition() + WalkStep(Camera(), ZAxis, Val));
}

void TDesigner3D::TranslateSide(double Val)
{
    SetNavigationPosition(NavigationPosition() + WalkStep(Camera(), XAxis, Val));
}

void TDesigner3D::TranslateHeight(double Val)
{
    // Height changes along the model's Y axis, whatever the camera's direction.
    SetNavigationPosition(NavigationPosition() + TVector3d(0, Val, 0));
}

// --- the active camera's values ---------------------------------------------------------

double TDesigner3D::AngleX() const { return Camera()->AngleX(); }
// Like the other accessors of this group it works on the active camera, so switching the viewport
// changes what they read and write.
void TDesigner3D::SetAngleX(double V) { Camera()->SetAngleX(V); }
double TDesigner3D::AngleY() const { return Camera()->AngleY(); }
void TDesigner3D::SetAngleY(double V) { Camera()->SetAngleY(V); }
double TDesigner3D::MoveX() const { return Camera()->MoveX(); }
void TDesigner3D::SetMoveX(double V) { Camera()->SetMoveX(V); }
double TDesigner3D::MoveY() const { return Camera()->MoveY(); }
void TDesigner3D::SetMoveY(double V) { Camera()->SetMoveY(V); }
double TDesigner3D::Scale() const { return Camera()->Scale(); }
void TDesigner3D::SetScale(double V) { Camera()->SetScale(V); }
bool TDesigner3D::Perspective() const { return Camera()->Perspective(); }
void TDesigner3D::SetPerspective(bool V) { Camera()->SetPerspective(V); }
double TDesigner3D::PerspAspect() const { return Camera()->PerspAspect(); }
void TDesigner3D::SetPerspAspect(double V) { Camera()->SetPerspAspect(V); }
bool TDesigner3D::Navigation() const { return Camera()->Navigation(); }
void TDesigner3D::SetNavigation(bool V) { Camera()->SetNavigation(V); }
TVector3d TDesigner3D::NavigationPosition() const { return Camera()->NavigationPosition(); }
void TDesigner3D::SetNavigationPosition(const TVector3d &V) { Camera()->SetNavigationPosition(V); }
double TDesigner3D::NavigationAngleOfView() const { return Camera()->NavigationAngleOfView(); }
void TDesigner3D::SetNavigationAngleOfView(double V) { Camera()->SetNavigationAngleOfView(V); }
// The matrices are returned by value: a result kept by the caller does not follow later camera
// moves.
TMatrix4 TDesigner3D::CurProjectionMatrix() const { return Camera()->ProjectionMatrix(); }
TMatrix4 TDesigner3D::CurModelViewMatrix() const { return Camera()->ModelViewMatrix(); }
TMatrix4 TDesigner3D::CurTransformMatrix() const { return Camera()->TransformMatrix(); }
TMatrix4 TDesigner3D::CurInvProjectionMatrix() const { return Camera()->InvProjectionMatrix(); }
TMatrix4 TDesigner3D::CurInvModelViewMatrix() const { return Camera()->InvModelViewMatrix(); }
TMatrix4 TDesigner3D::CurInvTransformMatrix() const { return Camera()->InvTransformMatrix(); }
TVector3d TDesigner3D::CurViewPosition() const { return Camera()->ViewPosition(); }
TVector3d TDesigner3D::CurViewDirection() const { return Camera()->ViewDirection(); }

// --- conversions ---------------------------------------------------------------------------

T2DPoint TDesigner3D::ModelToScreen(const TVector3d &Pos) const
{
    return Camera()->ToScreen(Pos);
}

TPoint TDesigner3D::ModelCoordToScreen(const TVector3d &Pos) const
{
    const T2DPoint p = ModelToScreen(Pos);
    return TPoint{static_cast<int>(Round(p.x)), static_cast<int>(Round(p.y))};
}

// The unnamed argument just selects this overload, which keeps fractions of a pixel where the
// other one rounds.
TVector2f TDesigner3D::ModelCoordToScreen(const TVector3d &Pos, uint8_t) const
{
    const T2DPoint p = ModelToScreen(Pos);
    return TVector2f{float(p.x), float(p.y)};
}

double TDesigner3D::GetPointPerspCorrection(const TVector3d &Pos) const
{
    return VectorTransformW(Pos, Camera()->TransformMatrix());
}

double TDesigner3D::MillimetersInPixel() const
{
    // Measures the distance between the points that the middle pixel and its right neighbour hit
    // on a plane through the rotation centre. In perspective the result holds for that depth;
    // nearer or farther points have another ratio.
    const TVector3d c = Camera()->RotCenter();
    const TVector3d a = Get3dPointOnPlane(FWidth / 2, FHeight / 2, c);
    const TVector3d b = Get3dPointOnPlane(FWidth / 2 + 1, FHeight / 2, c);
    return VectorDistance(a, b);
}

void TDesigner3D::CalculateGabaritsInPixels(TPoint &Min, TPoint &Max) const
{
    TVector3d a, b;
    FModel->CalculateGabarits(a, b, Camera()->TransformMatrix());
    // The bounds come back in the range -1 to 1 of the projection: with width 800, x = -0.5 gives
    // pixel 200. Window y runs down, so the upper bound b.y gives Min.Y and the lower one Max.Y.
    Min.X = static_cast<int>(Round((a.x + 1) * FWidth / 2));
    Max.Y = static_cast<int>(Round((1 - a.y) * FHeight / 2));
    Max.X = static_cast<int>(Round((b.x + 1) * FWidth / 2));
    Min.Y = static_cast<int>(Round((1 - b.y) * FHeight / 2));
}

void TDesigner3D::GetGabarits(double &MinX, double &MaxX, double &MinY, double &MaxY, double &MinZ,
                              double &MaxZ) const
{
    const TVector3d c = FModel->GCenter();
    // Not the tight bounds: a cube round the model's sphere with twice its radius as half edge,
    // rounded to whole numbers. Centre 100 and radius 50 give 0 to 200.
    const double r = 2 * FModel->SphereRad();
    MinX = double(Round(c.x - r));
    MaxX = double(Round(c.x + r));
    MinY = double(Round(c.y - r));
    MaxY = double(Round(c.y + r));
    MinZ = double(Round(c.z - r));
    MaxZ = double(Round(c.z + r));
}

void TDesigner3D::TempDepthRange(double &Near, double &Far) const
{
    const TCamera3D *cam = Camera();
    // Near and Far keep the caller's values in this case, so they should be set beforehand.
    if (!cam || !FModel)
        return;
    const TMatrix4 &mv = const_cast<TCamera3D *>(cam)->ModelViewMatrix();
    const TModel3D::TTempArea *t = FModel->Temp();
    // In view space the eye looks along -z, so the largest z is the nearest. The range starts as
    // the sphere of the temporary objects and is widened to take in the lights.
    const double z = VectorTransform(t->GCenter(), mv).z;
    double zmax = z + t->SphereRad(), zmin = z - t->SphereRad();
    for (int i = 0; i < FLightList->Count(); ++i) {
        const double lz = VectorTransform(FLightList->GetLight(i)->GPosition(), mv).z;
        zmax = std::max(zmax, lz);
        zmin = std::min(zmin, lz);
    }
    const double R = FModel->SphereRad();
    // A margin of 0.2 model radii is added at both ends, and Near stays positive, as a perspective
    // projection needs. With z = -1000, a temporary radius of 100, a model radius of 500 and no
    // lights, the range is 800 to 1200.
    Near = std::max(-zmax - 0.2 * R, GeomAccuracy);
    Far = -zmin + 0.2 * R;
}

// --- objects and axes ------------------------------------------------------------------------

TObject3D *TDesigner3D::FindObject(int ID) const noexcept
{
    // The lookup asks the ID generator and does not walk the model tree.
    return FUIDGen->GetObjectByID(ID);
}

TObject3D *TDesigner3D::FindObject(const T3DObjectClass *ObjClass) const noexcept
{
    return FUIDGen->FindObject(ObjClass);
}

// Appends the hidden objects to List without clearing it first. RestoreVisibility uses these
// pointers, so the objects must still exist then.
void TDesigner3D::SaveVisibility(TList3D *List) const
{
    for (TObject3D *o : FModel->Enumerate(nullptr))
        if (!o->Visible())
            List->Add(o);
}

void TDesigner3D::RestoreVisibility(const TList3D *List)
{
    // Everything is shown first, then the listed objects are hidden. Objects hidden since the
    // save, or created since, therefore end up visible.
    for (TObject3D *o : FModel->Enumerate(nullptr))
        o->SetVisible(true);
    for (TObject3D *o : *List)
        o->SetVisible(false);
}

void TDesigner3D::UpdateTextureCoord()
{
    FModel->CalcTextureMatrix();
    Repaint();
}

namespace {
// Index of the component with the largest magnitude. Ties go to the later axis: (1, 1, 0) gives 1,
// and a zero vector gives 2.
int DominantIndex(const TVector3d &v) noexcept
{
    const double ax = std::abs(v.x), ay = std::abs(v.y), az = std::abs(v.z);
    if (ax > ay && ax > az)
        return 0;
    return ay > az ? 1 : 2;
}

TVector3d AxisVector(int k, double sign) noexcept
{
    TVector3d r(0, 0, 0);
    r[k] = sign;
    return r;
}

// The nearest signed coordinate axis: (0.2, -0.9, 0.3) gives (0, -1, 0).
TVector3d ObservedAxis(const TVector3d &v) noexcept
{
    const int k = DominantIndex(v);
    return AxisVector(k, v[k] > 0 ? 1 : -1);
}
} // namespace

TVector3d TDesigner3D::ObservedDir() const
{
    return ObservedAxis(Camera()->ViewDirection());
}

TVector3d TDesigner3D::ObservedRightDir() const
{
    return ObservedAxis(Camera()->RightDirection());
}

TVector3d TDesigner3D::ObservedUpDir() const
{
    return ObservedAxis(Camera()->UpDirection());
}

void TDesigner3D::FindObservedPlane(int &XAxis, int &YAxis, int &ZAxis) const
{
    XAxis = DominantIndex(Camera()->RightDirection());
    YAxis = DominantIndex(Camera()->UpDirection());
    // Perpendicular directions can share a dominant axis: right along (5, 4, 3) and up along (5,
    // -4, -3) both give 0, and ZAxis is then the next index, 1. Otherwise ZAxis is the index left
    // over, so 0 and 2 give 1.
    if (XAxis == YAxis)
        ZAxis = (XAxis + 1) % 3;
    else if (XAxis != 0 && YAxis != 0)
        ZAxis = 0;
    else if (XAxis == 1 || YAxis == 1)
        ZAxis = 2;
    else
        ZAxis = 1;
}

// No caller relies on the signs; each axis points against the dominant
// component of its camera direction.
void TDesigner3D::FindObservedVectors(TVector3d &XAxis, TVector3d &YAxis, TVector3d &ZAxis) const
{
    TCamera3D *c = Camera();
    const TVector3d *dirs[3] = {&c->RightDirection(), &c->UpDirection(), &c->ViewDirection()};
    TVector3d *out[3] = {&XAxis, &YAxis, &ZAxis};
    // Each direction is handled on its own, so two of the results can lie on the same axis.
    for (int i = 0; i < 3; ++i) {
        const int k = DominantIndex(*dirs[i]);
        *out[i] = AxisVector(k, (*dirs[i])[k] > 0 ? -1 : 1);
    }
}

void TDesigner3D::DrawCoordinateSystem(const TMatrix4 &Transform, double AxisSize, double AxisWidth)
{
    // Converts AxisSize from pixels to model units, so the axes keep about the same size on screen
    // at any zoom. An axis pointing towards the viewer looks shorter.
    const double L = MillimetersInPixel() * AxisSize;
    const TVector2f O = ModelCoordToScreen(VectorTransform(ZeroVector, Transform), 0);
    TGLCanvas *cv = FCanvas.get();
    cv->Pen()->SetWidth(AxisWidth);
    // Each axis in its colour, then its letter at the upper right of its end
    // (window y grows downward); strokes as offsets from the end.
    struct TAxisMark
    {
        uint32_t Color;
        TVector3d End;
        float Strokes[3][4];
    };
    // A stroke is x1, y1, x2, y2 in pixels from the axis end, with negative y upward. The short
    // arm of the Y stops at (3.5, -4), the middle of its long stroke. A row of zeros fills the
    // place of an unused third stroke.
    const TAxisMark marks[3] = {
        {0x0000FF, {L, 0, 0}, {{1, -1, 6, -7}, {1, -7, 6, -1}, {0, 0, 0, 0}}},
        {0x00FF00, {0, L, 0}, {{1, -1, 6, -7}, {1, -7, 3.5f, -4}, {0, 0, 0, 0}}},
        {0xFF0000, {0, 0, L}, {{1, -7, 6, -7}, {6, -7, 1, -1}, {1, -1, 6, -1}}},
    };
    for (const TAxisMark &m : marks) {
        const TVector2f e = ModelCoordToScreen(VectorTransform(m.End, Transform), 0);
        cv->Pen()->SetColor(m.Color);
        cv->MoveTo(O.x, O.y);
        cv->LineTo(e.x, e.y);
        for (const auto &st : m.Strokes) {
            // The test looks at the two x offsets alone, so a new letter must not have a stroke
            // with both of them 0.
            if (st[0] == 0 && st[2] == 0)
                continue;
            cv->MoveTo(e.x + st[0], e.y + st[1]);
            cv->LineTo(e.x + st[2], e.y + st[3]);
        }
    }
}

QString TDesigner3D::FloatToStr(double Value) const
{
    // The global function needs its :: because this member hides it. With two digits 1.237 is
    // rounded to 1.24 before it is formatted.
    return ::FloatToStr(RoundTo(Value, -FPrecisionDigitsCount), FormatSettings);
}

QString TDesigner3D::SizeFloatToStr(double Value) const
{
    return ::FloatToStr(RoundTo(Value, -FSizeDigitsCount), FormatSettings);
}

// --- settings ------------------------------------------------------------------------------

#define TV_REPAINTING_SETTER(Name, Type, Field) \
    void TDesigner3D::Set##Name(Type V)         \
    {                                           \
        Field = V;                              \
        Repaint();                              \
    }
// The setters made by this macro store the value and request a repaint, even if it has not
// changed, but do not rebuild the model. A setting that changes the triangles needs its own setter
// with Build, like those below.
TV_REPAINTING_SETTER(SelectionColor, uint32_t, FSelectionColor)
TV_REPAINTING_SETTER(LinesColor, uint32_t, FLinesColor)
TV_REPAINTING_SETTER(AuxLinesColor, uint32_t, FAuxLinesColor)
TV_REPAINTING_SETTER(PlaneLinesColor, uint32_t, FPlaneLinesColor)
TV_REPAINTING_SETTER(GreyLinesColor, uint32_t, FGreyLinesColor)
TV_REPAINTING_SETTER(SelectionLinesColor, uint32_t, FSelectionLinesColor)
TV_REPAINTING_SETTER(HighlightedColor, uint32_t, FHighlightedColor)
TV_REPAINTING_SETTER(BoundingBoxSelection, bool, FBoundingBoxSelection)
TV_REPAINTING_SETTER(CoordinateSystem, const TMatrix4 &, FCoordinateSystem)
TV_REPAINTING_SETTER(CoordinateSystemVisible, bool, FCoordinateSystemVisible)
TV_REPAINTING_SETTER(DrawInvisibleLines, bool, FDrawInvisibleLines)
TV_REPAINTING_SETTER(LineSmooth, bool, FLineSmooth)
TV_REPAINTING_SETTER(SceneAmbient, double, FSceneAmbient)
TV_REPAINTING_SETTER(DrawObjectsTransparent, bool, FDrawObjectsTransparent)
TV_REPAINTING_SETTER(ObjectsTransparency, double, FObjectsTransparency)
TV_REPAINTING_SETTER(PrecisionDigitsCount, int, FPrecisionDigitsCount)
#undef TV_REPAINTING_SETTER

TModelDrawMode TDesigner3D::DrawMode() const
{
    // The draw mode belongs to the active viewport, which must exist; the other viewports keep
    // their own.
    return FActiveViewport->DrawMode();
}

void TDesigner3D::SetDrawMode(TModelDrawMode V)
{
    FActiveViewport->SetDrawMode(V);
}

void TDesigner3D::SetModelAccuracy(double AValue)
{
    // The value is kept between GeomAccuracy and 1: 0 becomes GeomAccuracy and 5 becomes 1. The
    // model is then rebuilt with the new accuracy before the repaint.
    FModelAccuracy = std::clamp(AValue, GeomAccuracy, 1.0);
    FModel->Build();
    Repaint();
}

void TDesigner3D::SetQualityLighting(bool V)
{
    // Stored before Build, so that the rebuild works with the new setting.
    FQualityLighting = V;
    FModel->Build();
    Repaint();
}

void TDesigner3D::SetC3D(bool AValue)
{
    if (AValue == FC3D)
        return;
    // The library is loaded only when switching on. If that fails FC3D stays false, so the caller
    // should read it back, and a later call with true tries again.
    FC3D = AValue && LoadC3DAPI();
    FModel->Build();
}
