// Camera, viewports and the designer's frame, on a null renderer with a
// clock the tests step themselves.
#include "Kernel3DTestUtil.h"

#include "geometry/Geometry3DStorage.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Viewport3D.h"
#include "platform/NativeXml.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {
// Counts the passes the camera and viewport animations draw.
class TFrameCounter : public TNullRenderer
{
public:
    // One per Update. Tests set it to 0 just before the step they measure, because earlier setters
    // may have drawn too.
    int Frames = 0;
    int Repaints = 0;
    void Update() override
    {
        ++Frames;
        // The base pass still has to run: it does the pending builds and sorts the objects for
        // drawing.
        TNullRenderer::Update();
    }
    void Repaint() override { ++Repaints; }
};

// Gives each test a designer on a counting renderer and a clock that moves only when asked. The
// order of the members matters: the renderer exists before the designer that takes its address,
// and the model is fetched from the finished designer.
struct ViewTest : ::testing::Test
{
    ViewTest()
    {
        RegisterTestClasses();
        // 40 ms per tick request: a 250 ms animation takes a known number of frames.
        DS.SetTickSource([this] { return Clock += 40; });
    }
    uint32_t Clock = 1000;
    TFrameCounter R;
    TDesigner3D DS{&R};
    TModel3D *M = DS.Model();
    TCamera3D *Cam() { return DS.Camera(); }
    // Adds a box with one corner at Pos, reaching Size along the axes. The model owns it, so tests
    // do not delete it.
    TTestBox *Box(const TVector3d &Pos, const TVector3d &Size)
    {
        auto *b = TObject3D::CreateOwned<TTestBox>(M);
        b->SetSize(Size);
        b->SetPosition(Pos);
        return b;
    }
};

// Window pixel of a model point, not rounded. Pixel y grows downwards, so a higher model point has
// the smaller y in the front view.
T2DPoint Screen(TDesigner3D &DS, const TVector3d &P)
{
    return DS.ModelToScreen(P);
}
} // namespace

TEST_F(ViewTest, NewDesignerAndCamera)
{
    TDesigner3D ds;
    EXPECT_NE(dynamic_cast<TNullRenderer *>(ds.Render()), nullptr);
    EXPECT_EQ(ds.ViewportCount(), 1);
    EXPECT_EQ(ds.ActiveViewport(), ds.Viewports(0));
    EXPECT_EQ(ds.Model()->UID(), 1);
    EXPECT_EQ(ds.Model()->Name(), QStringLiteral("Model"));
    EXPECT_EQ(ds.ActiveRoot(), ds.Model());
    EXPECT_EQ(ds.AnimateTime(), 250);
    EXPECT_DOUBLE_EQ(ds.ModelAccuracy(), 0.25);
    TCamera3D *c = ds.Camera();
    EXPECT_TRUE(c->Perspective());
    EXPECT_EQ(c->PerspAspect(), 5);
    EXPECT_EQ(c->Scale(), 1);
    EXPECT_EQ(c->AngleX(), 0);
    EXPECT_EQ(c->Projection(), p3dPerspective);
    // A real part of 1 is the rotation by nothing.
    EXPECT_EQ(c->Rotation().RealPart, 1);
    // The accuracy is held within 0.001..1: 0 is raised to the lower limit and 5 lowered to the
    // upper one.
    ds.SetModelAccuracy(0);
    EXPECT_DOUBLE_EQ(ds.ModelAccuracy(), 0.001);
    ds.SetModelAccuracy(5);
    EXPECT_DOUBLE_EQ(ds.ModelAccuracy(), 1);
}

// Values out of range are brought into it without an error, while turning by quaternion with the
// trackball off raises E3DError.
TEST_F(ViewTest, SetterLimits)
{
    struct Case
    {
        const char *What;
        std::function<void(TCamera3D *)> Set;
        std::function<double(TCamera3D *)> Get;
        double Expected;
    };
    // Angles wrap by whole turns: 200 - 360 = -160 and -560 + 720 = 160. The other values are cut
    // off at the nearer limit. The walk case switches navigation on first, as its limit of 75
    // degrees belongs to that mode; the top view elsewhere uses 90.
    const Case cases[] = {
        {"angle 200", [](TCamera3D *c) { c->SetAngleX(200); }, [](TCamera3D *c) { return c->AngleX(); }, -160},
        {"angle -560", [](TCamera3D *c) { c->SetAngleY(-560); }, [](TCamera3D *c) { return c->AngleY(); }, 160},
        {"scale 0", [](TCamera3D *c) { c->SetScale(0); }, [](TCamera3D *c) { return c->Scale(); }, 1e-6},
        {"scale 1e9", [](TCamera3D *c) { c->SetScale(1e9); }, [](TCamera3D *c) { return c->Scale(); }, 1e7},
        {"aspect 1.5", [](TCamera3D *c) { c->SetPerspAspect(1.5); }, [](TCamera3D *c) { return c->PerspAspect(); }, 2},
        {"fov 10", [](TCamera3D *c) { c->SetNavigationAngleOfView(10); },
         [](TCamera3D *c) { return c->NavigationAngleOfView(); }, 15},
        {"fov 150", [](TCamera3D *c) { c->SetNavigationAngleOfView(150); },
         [](TCamera3D *c) { return c->NavigationAngleOfView(); }, 120},
        {"walk 80", [](TCamera3D *c) { c->SetNavigation(true); c->SetAngleX(80); },
         [](TCamera3D *c) { return c->AngleX(); }, 75},
    };
    for (const Case &k : cases) {
        // A new designer for each case, so that a mode such as navigation does not carry over into
        // the next.
        TDesigner3D ds;
        k.Set(ds.Camera());
        EXPECT_NEAR(k.Get(ds.Camera()), k.Expected, 1e-12) << k.What;
    }
    EXPECT_THROW(Cam()->SetRotation(IdentityQuaternion), E3DError);
    EXPECT_THROW(Cam()->RotateLeft(IdentityQuaternion), E3DError);
}

TEST_F(ViewTest, TrackballKeepsTheViewOfTheAngles)
{
    Box({0, 0, 0}, {100, 50, 30});
    Cam()->SetAngleX(30);
    Cam()->SetAngleY(-40);
    // Kept by value, so switching to the trackball cannot change what the new matrix is compared
    // with.
    const TMatrix4 byAngles = Cam()->WindowTransformMatrix();
    Cam()->SetTrackBall(true);
    EXPECT_TRUE(IsEqualMatrices(Cam()->WindowTransformMatrix(), byAngles));
    const TVector3d v = Cam()->ViewDirection();
    EXPECT_NEAR(v.Length(), 1, 1e-12);
}

// Covers three things: fixed views remember the free angles, the automatic left view turns by
// quarters, and a change of view leaves the picture where it was.
TEST_F(ViewTest, StandardViews)
{
    Box({0, 0, 0}, {100, 50, 30});
    Cam()->SetAngleX(20);
    Cam()->SetAngleY(33);
    Cam()->SetProjection(p3dTop);
    EXPECT_TRUE(Cam()->FixedProjection());
    EXPECT_FALSE(Cam()->Perspective());
    EXPECT_EQ(Cam()->AngleX(), 90);
    EXPECT_EQ(Cam()->AngleY(), 0);
    EXPECT_EQ(Cam()->Projection(), p3dTop);
    Cam()->SetProjection(p3dIsometric);
    // The top view showed 90 and 0, yet the angles set before it, 20 and 33, come back with the
    // isometric view.
    EXPECT_EQ(Cam()->AngleX(), 20);
    EXPECT_EQ(Cam()->AngleY(), 33);
    EXPECT_EQ(Cam()->Projection(), p3dIsometric);

    Cam()->SetAngleY(44);
    Cam()->SetProjection(p3dAutoLeft);
    // The angle goes to the nearest quarter turn and then one quarter back: 44 counts as 0 and
    // gives -90, while 46 below counts as 90 and gives 0.
    EXPECT_EQ(Cam()->AngleY(), -90);
    EXPECT_EQ(Cam()->AngleX(), 0);
    Cam()->SetProjection(p3dAllowRotate);
    Cam()->SetAngleY(46);
    Cam()->SetProjection(p3dAutoLeft);
    EXPECT_EQ(Cam()->AngleY(), 0);

    // The model point under the middle pixel of the viewport stays where it
    // is, and choosing the same view again does not move the picture.
    DS.ViewAll(-1, false);
    Cam()->SetProjection(p3dAllowRotate);
    // Takes the model point on the plane through the model's centre that lies under the middle of
    // the 100-pixel window, and follows it through the change of view.
    const TVector3d mid = DS.Get3dPointOnPlane(50, 50, M->GCenter());
    const T2DPoint before = Screen(DS, mid);
    Cam()->SetProjection(p3dFront);
    const T2DPoint s = Screen(DS, mid);
    EXPECT_NEAR(s.x, before.x, 1e-6);
    EXPECT_NEAR(s.y, before.y, 1e-6);
    for (TProjection3d p : {p3dFront, p3dTop, p3dIsometric, p3dPerspective}) {
        Cam()->SetProjection(p);
        // The pan is read after the view has been chosen once. Three more choices of the same view
        // would add up any small shift.
        const double x = Cam()->MoveX(), y = Cam()->MoveY();
        for (int again = 0; again < 3; ++again)
            Cam()->SetProjection(p);
        EXPECT_NEAR(Cam()->MoveX(), x, 1e-6) << p;
        EXPECT_NEAR(Cam()->MoveY(), y, 1e-6) << p;
    }
}

// Covers dragging, with and without the limits of the top-view rotation, and the two ways of
// zooming about a fixed point.
TEST_F(ViewTest, MouseRotationAndZoom)
{
    Box({0, 0, 0}, {100, 50, 30});
    Cam()->RotateCamera({10, 10}, {15, 7}, false);
    // One degree per pixel: 15 - 10 = 5 goes to AngleY and 7 - 10 = -3 to AngleX.
    EXPECT_EQ(Cam()->AngleX(), -3);
    EXPECT_EQ(Cam()->AngleY(), 5);
    // Moving up by 20 from -3 would give -23, which is held at -5.
    Cam()->RotateCamera({0, 0}, {0, -20}, true);
    EXPECT_EQ(Cam()->AngleX(), -5) << "top-view rotation keeps AngleX in [-5, 90]";

    DS.ViewAll(-1, false);
    // The view ray of a pixel passes half a pixel to its lower right, so
    // pixel 49 is the ray through the middle of a 100-pixel window.
    const TVector3d p = DS.Get3dPointOnPlane(49, 49, M->GCenter());
    const T2DPoint before = Screen(DS, p);
    Cam()->Zoom(2);
    const T2DPoint after = Screen(DS, p);
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    // Zoom about a model point keeps that point in place.
    const TVector3d corner(100, 50, 30);
    const T2DPoint c1 = Screen(DS, corner);
    // The scale is smaller and the corner is not at the centre, so the pan has to change with the
    // scale to keep the corner on its pixel.
    Cam()->SetScaleFromPoint(0.7, corner);
    const T2DPoint c2 = Screen(DS, corner);
    EXPECT_NEAR(c1.x, c2.x, 1e-6);
    EXPECT_NEAR(c1.y, c2.y, 1e-6);
}

// The direction given points from the model towards the eye.
TEST_F(ViewTest, RotateToTurnsTheEyeOntoTheDirection)
{
    Box({0, 0, 0}, {10, 10, 10});
    for (const TVector3d &d : {TVector3d(0, 0, 1), TVector3d(1, 0, 0), TVector3d(0.3, -0.5, 0.8)}) {
        Cam()->RotateTo(VectorNormalized(d));
        // ViewDirection points the other way, from the eye into the model, hence the minus sign.
        ExpectVec(Cam()->ViewDirection(), -VectorNormalized(d), 1e-9);
    }
}

// Sets angles, pan, scale, projection and the fixed position, stores them in both formats and
// loads each into the camera of a new viewport. Equal window matrices show that nothing that
// shapes the picture is lost.
TEST_F(ViewTest, PersistenceReproducesTheWindowMatrix)
{
    Box({0, 0, 0}, {100, 50, 30});
    Cam()->SetAngleX(12);
    Cam()->SetAngleY(-70);
    Cam()->SetMoveX(13);
    Cam()->SetScale(1.7);
    Cam()->SetPerspective(false);
    Cam()->SetFixedProjectionPos({1, 2, 3});
    const TMatrix4 w = Cam()->WindowTransformMatrix();
    TXBSDoc doc;
    Cam()->SaveToXBS(&doc);
    EXPECT_EQ(doc.FindNode("Navigation"), nullptr) << "false Booleans write no child";
    TNativeXml xml;
    Cam()->SaveToXml(xml.Root());

    // Pass 0 reads the binary document and pass 1 the XML. Each uses a camera of its own, so the
    // second cannot pass on values left by the first.
    for (int how = 0; how < 2; ++how) {
        TCamera3D *c = DS.AddViewport()->Camera();
        if (how == 0)
            c->LoadFromXBS(&doc);
        else
            c->LoadFromXml(xml.Root());
        c->Update();
        const TMatrix4 &cw = c->WindowTransformMatrix();
        // Runs over the elements as row i / 4 and column i % 4. The tolerance grows with the
        // element: about 1e-6 near zero and about 1e-3 for an element of 1000.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(cw.M[i / 4][i % 4], w.M[i / 4][i % 4], 1e-6 * (1 + std::abs(w.M[i / 4][i % 4]))) << how;
        ExpectVec(c->FixedProjectionPos(), {1, 2, 3});
    }
    const int repaints = DS.RepaintRequests();
    // Loading from no document is ignored and does not even ask for a repaint.
    Cam()->LoadFromXBS(nullptr);
    EXPECT_EQ(DS.RepaintRequests(), repaints);
}

// Stored numbers may be anything, so loading has to apply the same limits as the setters: scale
// 1e-6..1e7, aspect 2..1e6, angle of view 15..120. Values that are not stored get the defaults 1,
// 5 and 60.
TEST_F(ViewTest, LoadedZoomAspectAndAngleOfViewKeepTheViewRegular)
{
    Box({0, 0, 0}, {100, 50, 30});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *What;
        std::optional<double> Stored; // nullopt: the three values are missing
        double Scale, Aspect, AngleOfView;
        bool XmlAsMissing; // XML text that is no number reads as missing
    } cases[] = {
        {"missing", std::nullopt, 1, 5, 60, false},
        {"zero", 0.0, 1e-6, 2, 15, false},
        {"negative", -3.0, 1e-6, 2, 15, false},
        {"not a number", nan, 1e-6, 2, 15, true},
        {"too large", 1e9, 1e7, 1e6, 120, false},
        {"far beyond", 1e300, 1e7, 1e6, 120, false},
    };
    for (const Case &k : cases) {
        TXBSDoc doc;
        TNativeXml xml;
        // When nothing is stored both documents stay empty, which is the case of missing values.
        if (k.Stored) {
            for (const char *key : {"Scale", "PerspAspect", "NavAngleOfView"}) {
                doc.WriteFloat(key, *k.Stored);
                xml.Root().WriteFloat(key, *k.Stored, 12345);
            }
        }
        for (int how = 0; how < 2; ++how) {
            TCamera3D *c = DS.AddViewport()->Camera();
            if (how == 0)
                c->LoadFromXBS(&doc);
            else
                c->LoadFromXml(xml.Root());
            // NaN survives the binary format and ends at the lower limits. As XML text it is no
            // number, so the defaults are expected there instead.
            const bool missing = how == 1 && k.XmlAsMissing;
            EXPECT_EQ(c->Scale(), missing ? 1 : k.Scale) << k.What << how;
            EXPECT_EQ(c->PerspAspect(), missing ? 5 : k.Aspect) << k.What << how;
            EXPECT_EQ(c->NavigationAngleOfView(), missing ? 60 : k.AngleOfView) << k.What << how;
            // A regular view: the window matrix can be inverted.
            const TMatrix4 &w = c->WindowTransformMatrix();
            // Sends a point to the window and back. A matrix that cannot be inverted would not
            // return it to within 1e-3.
            const TVector3d p = VectorTransformPerspective(
                VectorTransformPerspective(TVector3d(10, 20, 5), w), c->InvWindowTransformMatrix());
            EXPECT_NEAR((p - TVector3d(10, 20, 5)).Length(), 0, 1e-3) << k.What << how;
        }
    }
}

// Values that are not finite would spread through the matrices and leave no picture. Loading
// replaces them by 0, by the origin or by no rotation, and brings a quaternion to length 1.
TEST_F(ViewTest, LoadedAnglesPanEyeAndRotationKeepAPicture)
{
    Box({0, 0, 0}, {100, 50, 30});
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Half the square root of 2. The stored pair (2h, 2h) has length 2, as 4 * 0.5 + 4 * 0.5 = 4,
    // and is read back as (h, h), a quarter turn about y.
    const double h = std::sqrt(0.5);
    struct Case
    {
        const char *What;
        double Value;    // stored angles, pan and eye coordinates
        TQuaternion Stored, Read;
    } cases[] = {
        {"not a number", nan, {{nan, 0, 0}, 1}, IdentityQuaternion},
        {"infinite", inf, {{0, 0, -inf}, 1}, IdentityQuaternion},
        {"zero rotation", -inf, {{0, 0, 0}, 0}, IdentityQuaternion},
        {"rotation of length 2", 30, {{0, 2 * h, 0}, 2 * h}, {{0, h, 0}, h}},
    };
    for (const Case &k : cases) {
        TXBSDoc doc;
        doc.WriteBool("Trackball", true);
        for (const char *key : {"AngleX", "AngleY", "MoveX", "MoveY"})
            doc.WriteFloat(key, k.Value);
        WriteVectorXBS(&doc, "NavPos", TVector3d(k.Value, 1, 2));
        WriteQuaternionXBS(&doc, "NavRot", k.Stored);
        TCamera3D *c = DS.AddViewport()->Camera();
        c->LoadFromXBS(&doc);
        // A finite angle or pan, such as 30, is kept; NaN and both infinities become 0.
        const double v = std::isfinite(k.Value) ? k.Value : 0;
        EXPECT_EQ(c->AngleX(), v) << k.What;
        EXPECT_EQ(c->AngleY(), v) << k.What;
        EXPECT_EQ(c->MoveX(), v) << k.What;
        EXPECT_EQ(c->MoveY(), v) << k.What;
        // One bad coordinate discards the whole eye position: (NaN, 1, 2) is read as (0, 0, 0) and
        // not as (0, 1, 2).
        ExpectVec(c->NavigationPosition(), std::isfinite(k.Value) ? TVector3d(v, 1, 2) : TVector3d(0, 0, 0));
        EXPECT_NEAR(c->Rotation().RealPart, k.Read.RealPart, 1e-15) << k.What;
        ExpectVec(c->Rotation().ImagPart, k.Read.ImagPart, 1e-15);
        // A picture: a model point goes to a finite pixel and back.
        const TVector3d p = VectorTransformPerspective(TVector3d(10, 20, 5), c->WindowTransformMatrix());
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << k.What;
        ExpectVec(VectorTransformPerspective(p, c->InvWindowTransformMatrix()), {10, 20, 5}, 1e-3);
    }

    // XML without the quaternion reads no rotation; a unit one keeps its bits.
    TNativeXml xml;
    xml.Root().WriteBool("Trackball", true);
    Cam()->LoadFromXml(xml.Root());
    EXPECT_EQ(Cam()->Rotation().RealPart, 1);
    const TQuaternion q = QuaternionFromAxisAngle(VectorNormalized(TVector3d(1, 2, 3)), 0.9);
    // Allowed here because the XML has switched the trackball on; without it the call raises
    // E3DError.
    Cam()->SetRotation(q);
    TXBSDoc doc;
    Cam()->SaveToXBS(&doc);
    TCamera3D *c = DS.AddViewport()->Camera();
    c->LoadFromXBS(&doc);
    // Compared exactly: a quaternion that already has unit length must not be normalised again, or
    // its last bits could drift with each save and load.
    EXPECT_EQ(c->Rotation().RealPart, Cam()->Rotation().RealPart);
    EXPECT_EQ(c->Rotation().ImagPart.x, Cam()->Rotation().ImagPart.x);
}

// Setters called between BeginAnimate and EndAnimate give the target. EndAnimate then draws all
// the frames before it returns, so the results can be checked right after it.
TEST_F(ViewTest, AnimationDrawsFramesAndEndsExactly)
{
    Box({0, 0, 0}, {100, 50, 30});
    Cam()->SetAngleX(10);
    R.Frames = 0;
    Cam()->BeginAnimate();
    Cam()->SetAngleX(40);
    Cam()->SetAngleY(60);
    Cam()->SetScale(2);
    EXPECT_TRUE(Cam()->IsAnimating());
    Cam()->EndAnimate();
    EXPECT_FALSE(Cam()->IsAnimating());
    // 250 ms at 40 ms a frame.
    EXPECT_EQ(R.Frames, 7);
    // Exact comparison: the last frame uses the target itself and not an interpolated value close
    // to it.
    EXPECT_EQ(Cam()->AngleX(), 40);
    EXPECT_EQ(Cam()->AngleY(), 60);
    EXPECT_EQ(Cam()->Scale(), 2);
    EXPECT_FALSE(Cam()->TrackBall());

    // With no animation time the camera jumps to the target and draws no frame.
    DS.SetAnimateTime(0);
    R.Frames = 0;
    Cam()->AnimateTo(-20, 5);
    EXPECT_EQ(R.Frames, 0);
    EXPECT_EQ(Cam()->AngleX(), -20);
    // The quaternion form needs the trackball, which is off here.
    EXPECT_THROW(Cam()->AnimateTo(IdentityQuaternion), E3DError);
}

TEST_F(ViewTest, ViewportPixels)
{
    TViewport3D *v = DS.ActiveViewport();
    DS.SetWindowSize(101, 80);
    EXPECT_EQ(v->WLeft(), 0);
    EXPECT_EQ(v->WBottom(), 0);
    EXPECT_EQ(v->WWidth(), 101);
    EXPECT_EQ(v->WHeight(), 80);
    // Right and top name the last pixel that belongs to the viewport: with 101 columns from 0 that
    // is 100, and with 80 rows 79.
    EXPECT_EQ(v->WRight(), 100);
    EXPECT_EQ(v->WTop(), 79);
    v->SetLeft(0.5);
    // 0.5 * 101 = 50.5 goes to the even neighbour 50. The width, also 50.5 before rounding,
    // becomes 50 in the same way.
    EXPECT_EQ(v->WLeft(), 50);
    EXPECT_EQ(v->WWidth(), 50) << "50.5 rounds to even";
}

// Fits a turned box with 20 pixels left free on each side, in parallel and in perspective view.
// The corners must stay inside, and at least one must touch the margin, so a fit that is too small
// fails as well.
TEST_F(ViewTest, ViewAllKeepsTheMargin)
{
    Box({0, 0, 0}, {100, 50, 30});
    Cam()->SetAngleX(25);
    Cam()->SetAngleY(-35);
    for (bool persp : {false, true}) {
        Cam()->SetPerspective(persp);
        DS.ActiveViewport()->ViewAll(20, false);
        // Start values beyond any pixel, so that the first corner replaces them.
        double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
        for (int i = 0; i < 8; ++i) {
            // The three bits of i choose the corner: i = 5 has bits 1 and 4 set and gives (100, 0,
            // 30).
            const T2DPoint s = Screen(DS, TVector3d(i & 1 ? 100 : 0, i & 2 ? 50 : 0, i & 4 ? 30 : 0));
            minx = std::min(minx, s.x);
            maxx = std::max(maxx, s.x);
            miny = std::min(miny, s.y);
            maxy = std::max(maxy, s.y);
        }
        // Pixel centres lie on whole numbers while the fit centres on the
        // window's middle: half a pixel of slack.
        EXPECT_GE(minx, 20 - 0.5);
        EXPECT_LE(maxx, 100 - 20 + 0.5);
        EXPECT_GE(miny, 20 - 0.5);
        EXPECT_LE(maxy, 100 - 20 + 0.5);
        // The limiting direction touches the margin.
        EXPECT_NEAR(std::min({minx - 20, 80 - maxx, miny - 20, 80 - maxy}), 0, 0.5) << persp;
    }
}

TEST_F(ViewTest, ViewAllOfAPointKeepsScaleAndPan)
{
    Box({5, 5, 5}, {0, 0, 0});
    Cam()->SetScale(3);
    DS.ViewAll(-1, false);
    // A box of no size offers no extent to fit. After ViewAll the scale is 1, not the 3 set
    // before, and the pan is zero.
    EXPECT_EQ(Cam()->Scale(), 1);
    EXPECT_EQ(Cam()->MoveX(), 0);
    EXPECT_EQ(Cam()->MoveY(), 0);
}

// Deleting a viewport takes it out of the designer, and when it was the active one the last in the
// list becomes active. The second half tells which viewport owns a pixel on a shared edge.
TEST_F(ViewTest, ViewportListAndActive)
{
    TViewport3D *a = DS.ActiveViewport();
    TViewport3D *b = DS.AddViewport();
    TViewport3D *c = DS.AddViewport();
    int changes = 0;
    // Counts the notifications through a pointer, as the event needs an object and a member
    // function.
    struct TSink
    {
        int *N;
        void Changed(TObject *) { ++*N; }
    } sink{&changes};
    DS.SetOnCameraChange(TNotifyEvent(&sink, &TSink::Changed));
    DS.SetActiveViewport(b);
    EXPECT_EQ(changes, 1);
    delete b;
    EXPECT_EQ(DS.ActiveViewport(), c) << "the last viewport takes over";
    EXPECT_EQ(DS.ViewportCount(), 2);
    delete c;
    EXPECT_EQ(DS.ActiveViewport(), a);

    // Two side by side: the boundary pixel is the first column of the right one.
    TViewport3D *right = DS.AddViewport();
    a->SetRight(0.5);
    right->SetLeft(0.5);
    EXPECT_EQ(DS.ViewportAtPos(50, 30), right);
    EXPECT_EQ(DS.ViewportAtPos(20, 30), a);
    EXPECT_EQ(DS.ViewportAtPos(80, 30), right);
    // Without animation, maximizing asks for one repaint instead of drawing frames, so the count
    // can be exact.
    DS.SetAnimateTime(0);
    const int repaints = R.Repaints;
    a->SetMaximized(true);
    EXPECT_EQ(R.Repaints, repaints + 1);
    // The same pixel belonged to the right viewport before; a maximized one covers the whole
    // window.
    EXPECT_EQ(DS.ViewportAtPos(80, 30), a);
    // The sink lives on this function's stack while the designer outlives it, so the event has to
    // be detached before the function returns.
    DS.SetOnCameraChange(nullptr);
}

TEST_F(ViewTest, EveryPixelBelongsToOneViewportOfAFourfoldLayout)
{
    // Quarters of the window: 0 upper left, 1 upper right, 2 lower left, 3 lower right.
    TViewport3D *q[4] = {DS.ActiveViewport(), DS.AddViewport(), DS.AddViewport(), DS.AddViewport()};
    // Viewport edges are fractions counted from the bottom, while pixel rows are counted from the
    // top. The upper quarters therefore have bottom 0.5 and top 1, and hold the rows below 50.
    for (int i = 0; i < 4; ++i) {
        q[i]->SetLeft(i % 2 ? 0.5 : 0);
        q[i]->SetRight(i % 2 ? 1 : 0.5);
        q[i]->SetBottom(i < 2 ? 0.5 : 0);
        q[i]->SetTop(i < 2 ? 1 : 0.5);
    }
    for (int y = 0; y < DS.Height(); ++y)
        for (int x = 0; x < DS.Width(); ++x)
            ASSERT_EQ(DS.ViewportAtPos(x, y), q[(y < 50 ? 0 : 2) + (x < 50 ? 0 : 1)]) << x << "," << y;
}

// Drawing uses PixelRect and picking uses ViewportAtPos. Both have to round shared edges alike, or
// a click near an edge would go to the neighbour. Every pixel of each layout and window size is
// compared.
TEST_F(ViewTest, APixelIsPickedInTheViewportDrawnThere)
{
    // Layouts as (left, right, bottom, top) fractions, over odd and even window sizes.
    struct Edges
    {
        double L, R, B, T;
    };
    const std::vector<std::vector<Edges>> layouts = {
        {{0, 0.5, 0, 1}, {0.5, 1, 0, 1}},
        {{0, 1, 0.5, 1}, {0, 1, 0, 0.5}},
        {{0, 1.0 / 3, 0, 1}, {1.0 / 3, 2.0 / 3, 0, 1}, {2.0 / 3, 1, 0, 1}},
        {{0, 0.5, 0.5, 1}, {0.5, 1, 0.5, 1}, {0, 0.5, 0, 0.5}, {0.5, 1, 0, 0.5}},
    };
    const std::pair<int, int> sizes[] = {{101, 80}, {103, 61}, {100, 100}, {7, 5}};
    TViewport3D *v[4] = {DS.ActiveViewport(), DS.AddViewport(), DS.AddViewport(), DS.AddViewport()};
    for (const auto &[W, H] : sizes) {
        DS.SetWindowSize(W, H);
        for (const std::vector<Edges> &layout : layouts) {
            for (size_t i = 0; i < 4; ++i) {
                // Viewports a layout does not need get an empty area, so they own no pixel and
                // cannot be picked.
                const Edges e = i < layout.size() ? layout[i] : Edges{0, 0, 0, 0};   // unused: empty
                v[i]->SetLeft(e.L);
                v[i]->SetRight(e.R);
                v[i]->SetBottom(e.B);
                v[i]->SetTop(e.T);
            }
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    int owners = 0;
                    TViewport3D *drawn = nullptr;
                    for (TViewport3D *k : v)
                        if (k->PixelRect().Contains(x, H - 1 - y)) {
                            ++owners;
                            drawn = k;
                        }
                    const std::string where = std::to_string(W) + "x" + std::to_string(H) + ", " +
                                              std::to_string(layout.size()) + " viewports, at " + std::to_string(x) +
                                              "," + std::to_string(y);
                    // No owner would be a gap between viewports, and two owners an overlap.
                    ASSERT_EQ(owners, 1) << where;
                    ASSERT_EQ(DS.ViewportAtPos(x, y), drawn) << where;
                }
        }
    }
    // The right half of 101 pixels starts at column 50.
    DS.SetWindowSize(101, 80);
    // The two spare viewports are deleted, and the remaining edges are all set again, since the
    // last layout left other values in them.
    delete v[3];
    delete v[2];
    v[0]->SetLeft(0);
    v[0]->SetRight(0.5);
    v[1]->SetLeft(0.5);
    v[1]->SetRight(1);
    for (TViewport3D *k : {v[0], v[1]}) {
        k->SetBottom(0);
        k->SetTop(1);
    }
    EXPECT_EQ(v[1]->PixelRect().Left, 50);
    EXPECT_EQ(DS.ViewportAtPos(50, 40), v[1]);
}

TEST_F(ViewTest, MaximizeAnimatesAndKeepsTheEdges)
{
    TViewport3D *v = DS.ActiveViewport();
    v->SetRight(0.5);
    R.Frames = 0;
    v->SetMaximized(true);
    // SetMaximized draws its whole animation before it returns, so more than one frame is counted
    // and Maximizing is false again afterwards.
    EXPECT_GT(R.Frames, 1);
    EXPECT_TRUE(v->Maximized());
    EXPECT_FALSE(v->Maximizing());
    EXPECT_EQ(v->Right(), 1);
    v->SetMaximized(false);
    // While maximized, Right answers 1, but the viewport's own edge is kept and comes back.
    EXPECT_EQ(v->Right(), 0.5);
}

// Saves two viewports with the active one, loads them into another designer, and then loads an
// empty and a damaged document over them.
TEST_F(ViewTest, ViewportsPersist)
{
    DS.ActiveViewport()->SetDrawMode(dmLines);
    TViewport3D *b = DS.AddViewport();
    b->SetLeft(0.25);
    DS.SetActiveViewport(b);
    TXBSDoc doc;
    DS.SaveViewports(&doc);
    EXPECT_EQ(doc.ReadInteger("Active", -1), 1);
    TXBSNode *first = doc.FindNode("List")->Nodes(0);
    EXPECT_EQ(first->ReadInteger("DrawMode", -1), int(dmLines));
    // The second viewport has the default draw mode and is not maximized; such values are left
    // out, and a reader has to supply the defaults.
    EXPECT_EQ(doc.FindNode("List")->Nodes(1)->FindNode("DrawMode"), nullptr);
    EXPECT_EQ(doc.FindNode("List")->Nodes(1)->FindNode("Maximized"), nullptr);

    TDesigner3D other;
    other.LoadViewports(&doc);
    ASSERT_EQ(other.ViewportCount(), 2);
    EXPECT_EQ(other.ActiveViewport(), other.Viewports(1));
    EXPECT_EQ(other.Viewports(0)->DrawMode(), dmLines);
    EXPECT_EQ(other.Viewports(1)->Left(), 0.25);

    TXBSDoc empty;
    other.LoadViewports(&empty);
    // Loading adds the List node to a document without one, so the document passed in is changed.
    // The designer still ends up with one viewport, as it needs an active one.
    EXPECT_NE(empty.FindNode("List"), nullptr);
    EXPECT_EQ(other.ViewportCount(), 1);
    EXPECT_EQ(other.ActiveViewport(), other.Viewports(0));

    // A damaged "Active" or draw mode falls back to the first viewport / shading.
    TXBSDoc bad;
    // Only one view follows, so index 7 points past the list.
    bad.WriteInteger("Active", 7);
    bad.NodeNew("List")->NodeNew("View")->WriteInteger("DrawMode", 99);
    other.LoadViewports(&bad);
    EXPECT_EQ(other.ActiveViewport(), other.Viewports(0));
    EXPECT_EQ(other.Viewports(0)->DrawMode(), dmShade);
}

TEST_F(ViewTest, WindowResizeScalesPan)
{
    Cam()->SetMoveX(10);
    Cam()->SetMoveY(10);
    DS.SetWindowSize(200, 50);
    // The pan scales with each side of the window on its own, from 100 x 100 here: 10 * 200 / 100
    // = 20 and 10 * 50 / 100 = 5.
    EXPECT_EQ(Cam()->MoveX(), 20);
    EXPECT_EQ(Cam()->MoveY(), 5);
}

TEST_F(ViewTest, ViewRect)
{
    Box({0, 0, 0}, {100, 50, 30});
    DS.ViewAll(-1, false);
    const double s = Cam()->Scale();
    // A rectangle without width is refused and the camera is left as it was.
    EXPECT_FALSE(DS.ViewRect(10, 10, 10, 50));
    EXPECT_EQ(Cam()->Scale(), s);
    EXPECT_TRUE(DS.ViewRect(0, 0, DS.Width(), DS.Height()));
    EXPECT_NEAR(Cam()->Scale(), s, 1e-12);
    // The corners are given in reverse order and are accepted. The rectangle is 20 pixels wide in
    // a window of 100, so the scale grows by 100 / 20 = 5.
    EXPECT_TRUE(DS.ViewRect(60, 60, 40, 40));
    EXPECT_NEAR(Cam()->Scale(), 5 * s, 1e-9);
}

TEST_F(ViewTest, ObservedAxes)
{
    int x, y, z;
    // Returns the axes as indexes, 0 for x, 1 for y and 2 for z: across the screen, up the screen
    // and along the view.
    DS.FindObservedPlane(x, y, z);
    EXPECT_EQ(std::tie(x, y, z), std::make_tuple(0, 1, 2));
    Cam()->SetAngleX(90);
    DS.FindObservedPlane(x, y, z);
    // After a quarter turn about x the view looks down along y, so z runs up the screen and y
    // along the view.
    EXPECT_EQ(std::tie(x, y, z), std::make_tuple(0, 2, 1));
    ExpectVec(DS.ObservedDir(), {0, -1, 0});
    ExpectVec(DS.ObservedUpDir(), {0, 0, -1});
}

TEST_F(ViewTest, VisibilityRoundTrip)
{
    TTestBox *a = Box({0, 0, 0}, {1, 1, 1});
    TTestBox *b = Box({0, 0, 0}, {1, 1, 1});
    b->SetVisible(false);
    TList3D saved;
    DS.SaveVisibility(&saved);
    // Changed after saving, so restoring has to show a again and hide b, although every object has
    // been made visible in between.
    a->SetVisible(false);
    M->SetVisibleAllObjects();
    DS.RestoreVisibility(&saved);
    EXPECT_TRUE(a->Visible());
    EXPECT_FALSE(b->Visible());
}

// Even a renderer that draws nothing has to leave the model ready: pending builds done, objects
// sorted from far to near and the changed flag cleared.
TEST_F(ViewTest, NullRendererPassPreparesTheModel)
{
    TTestBox *near = Box({0, 0, 0}, {10, 10, 10});
    // The new camera looks along -z, so the box at z = -100 is the farther one although it was
    // added second.
    TTestBox *far = Box({0, 0, -100}, {10, 10, 10});
    M->BuildRequest(near);
    const int builds = near->BuildCount;
    R.SetModelChanged();
    DS.Update();
    EXPECT_EQ(near->BuildCount, builds + 1) << "the pass does pending build requests";
    EXPECT_TRUE(M->BuildList().Count() == 0);
    ASSERT_EQ(M->DrawOrder().size(), 2u);
    EXPECT_EQ(M->DrawOrder()[0], far) << "farther objects are drawn first";
    EXPECT_FALSE(R.ModelChanged());
}

TEST_F(ViewTest, ConversionsAndSizes)
{
    Box({0, 0, 0}, {100, 50, 30});
    Cam()->SetPerspective(false);
    DS.ViewAll(-1, false);
    // One pixel in model length at the orbit centre, checked against the box's width on screen.
    const double mm = DS.MillimetersInPixel();
    const double px = Screen(DS, {100, 0, 30}).x - Screen(DS, {0, 0, 30}).x;
    EXPECT_NEAR(px * mm, 100, 1e-6);
    EXPECT_DOUBLE_EQ(DS.GetPointPerspCorrection({1, 2, 3}), 1) << "no perspective divisor in parallel view";

    TPoint lo, hi;
    DS.CalculateGabaritsInPixels(lo, hi);
    EXPECT_NEAR(lo.X, Screen(DS, {0, 0, 0}).x, 1);
    EXPECT_NEAR(hi.X, Screen(DS, {100, 0, 0}).x, 1);
    // The pixel axis points down, so the smallest Y comes from the box's upper side at y = 50 and
    // the largest from y = 0.
    EXPECT_NEAR(lo.Y, Screen(DS, {0, 50, 0}).y, 1);
    EXPECT_NEAR(hi.Y, Screen(DS, {0, 0, 0}).y, 1);

    double x0, x1, y0, y1, z0, z1;
    DS.GetGabarits(x0, x1, y0, y1, z0, z1);
    // The range reaches two sphere radii to each side of the model's centre, rounded to whole
    // numbers. The centre is 50 in x and 15 in z.
    const double r = 2 * M->SphereRad();
    EXPECT_EQ(x0, std::round(50 - r));
    EXPECT_EQ(z1, std::round(15 + r));

    DS.SetPrecisionDigitsCount(2);
    EXPECT_EQ(DS.FloatToStr(1.23456), QStringLiteral("1.23"));
    EXPECT_EQ(DS.SizeFloatToStr(2.5), QStringLiteral("2")) << "halves to even with no decimals";
}

TEST_F(ViewTest, WalkThroughFitPlacesTheEyeForItsAngleOfView)
{
    Box({-6, -8, 0}, {12, 16, 0}); // centred on the origin, radius 10
    // Half the diagonal of the 12 by 16 rectangle: the root of 36 + 64 is 10.
    ASSERT_NEAR(M->SphereRad(), 10, 1e-9);
    Cam()->SetNavigationAngleOfView(15);
    Cam()->SetNavigation(true);
    // 10 / tan(7.5 degrees): beyond five radii, yet the fit places the eye there.
    ExpectVec(Cam()->NavigationPosition(), {0, 0, 75.9575411}, 1e-6);
    // From there the eye walks towards the model but no farther away.
    DS.TranslatePosition(-10);
    // A negative step moves the eye towards the model, by 75.96 - 10 = 65.96. The step back of 20
    // would end at 85.96, beyond five radii (50), and is refused as a whole.
    ExpectVec(Cam()->NavigationPosition(), {0, 0, 65.9575411}, 1e-6);
    DS.TranslatePosition(20);
    ExpectVec(Cam()->NavigationPosition(), {0, 0, 65.9575411}, 1e-6);
}

// Walking moves the eye itself: TranslatePosition along the view, here z, and TranslateHeight
// along y. Each is checked against the position the fit has chosen.
TEST_F(ViewTest, WalkThrough)
{
    Box({0, 0, 0}, {100, 50, 30});
    Cam()->SetNavigation(true);
    const TVector3d start = Cam()->NavigationPosition();
    EXPECT_GT(start.Length(), 0) << "fitting places the eye";
    DS.TranslatePosition(10);
    ExpectVec(Cam()->NavigationPosition() - start, {0, 0, 10}, 1e-9);
    DS.TranslateHeight(-2);
    EXPECT_NEAR(Cam()->NavigationPosition().y - start.y, -2, 1e-9);
    // Remembered to show that a refused position leaves the eye where it was, rather than moving
    // it to the nearest allowed place.
    const TVector3d p = Cam()->NavigationPosition();
    Cam()->SetNavigationPosition({1e6, 0, 0});
    ExpectVec(Cam()->NavigationPosition(), p);   // an eye far outside the model is refused
}
