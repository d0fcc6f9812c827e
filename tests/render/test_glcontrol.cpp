// The view control over a context system that only records: the order of a
// frame's passes and viewports, the overlays it draws, animation, pictures and
// thumbnails, dropped files, and the pixel copy that a ray-cast rendering
// writes into from its worker threads.
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLControl.h"
#include "render/GLTextures.h"
#include "render/VideoSource.h"

#include "core/MessageDialogs.h"
#include "core/ThreadTimer.h"
#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Viewport3D.h"

#include "FakeGLContextSystem.h"
#include "NullDialogs.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A row of 64 RGB pixels takes 192 bytes, a multiple of 4, so OpenGL's default row alignment adds
// no padding and the pixel copy is exactly W * H * 3 = 9216 bytes.
constexpr int W = 64, H = 48;

class TTestControl : public TGLControl
{
public:
    using TGLControl::TGLControl;
    using TGLControl::RenderFrame;
    using TGLControl::dropEvent;
    int Invalidations = 0;
    QStringList Mouse;
    // Counts the requests for a new frame and still passes them on, so the control behaves as
    // usual while a test checks how many were made.
    void Invalidate() override
    {
        ++Invalidations;
        TGLControl::Invalidate();
    }

protected:
    // Takes the place of the control's own handling, so a press leaves only its position, in the
    // control's coordinates.
    void mousePressEvent(QMouseEvent *E) override
    {
        Mouse << QStringLiteral("press %1,%2").arg(E->position().x()).arg(E->position().y());
    }
};

// The designer's drawing events, each leaving a mark among the GL calls.
struct TMarks : TObject
{
    // Points to the recorder's own list of calls, so marks and GL calls form one sequence and
    // their order can be compared. It has to be set before the first event, as Mark writes through
    // it unchecked; the fixture does so in SetUp.
    QStringList *Calls = nullptr;
    void Mark(const char *Name) { *Calls << QStringLiteral("<%1>").arg(QLatin1String(Name)); }
    void BeforeDrawModel(TRenderer *) { Mark("BeforeDrawModel"); }
    void BeforeDrawModelForAction(TRenderer *) { Mark("BeforeDrawModelForAction"); }
    void AfterDrawModel(TRenderer *) { Mark("AfterDrawModel"); }
    void AfterDrawModelForAction(TRenderer *) { Mark("AfterDrawModelForAction"); }
    void AfterDrawModelForProperties(TRenderer *) { Mark("AfterDrawModelForProperties"); }
    void On2DPaint(TGLCanvas *) { Mark("On2DPaint"); }
    void On2DPaintForAction(TGLCanvas *) { Mark("On2DPaintForAction"); }
    void OnDrawView2D(TViewport3D *) { Mark("OnDrawView2D"); }
    void OnDrawView2DAction(TViewport3D *) { Mark("OnDrawView2DAction"); }

    // The events keep a pointer to this object, so it must outlive the frames the designer draws.
    // The fixture destroys the control in TearDown, while its marks still exist.
    void Attach(TDesigner3D &G)
    {
        G.BeforeDrawModel = TRenderEvent(this, &TMarks::BeforeDrawModel);
        G.BeforeDrawModelForAction = TRenderEvent(this, &TMarks::BeforeDrawModelForAction);
        G.AfterDrawModel = TRenderEvent(this, &TMarks::AfterDrawModel);
        G.AfterDrawModelForAction = TRenderEvent(this, &TMarks::AfterDrawModelForAction);
        G.AfterDrawModelForProperties = TRenderEvent(this, &TMarks::AfterDrawModelForProperties);
        G.On2DPaint = T2DPaintEvent(this, &TMarks::On2DPaint);
        G.On2DPaintForAction = T2DPaintEvent(this, &TMarks::On2DPaintForAction);
        G.OnDrawView2D = TViewRenderEvent(this, &TMarks::OnDrawView2D);
        G.OnDrawView2DAction = TViewRenderEvent(this, &TMarks::OnDrawView2DAction);
    }
};

// The colour call the overlay canvas makes for a window colour.
QString ColorCall(uint32_t C)
{
    // The lowest byte of a window colour is red, then green, then blue: 0x0000FF becomes
    // Color(1,0,0,1). The detour through float rounds the value as a GLfloat would, so the printed
    // digits match the recorded ones.
    auto n = [](uint32_t b) { return QString::number(double(float((b & 0xFF) / 255.0))); };
    return QStringLiteral("Color(%1,%2,%3,1)").arg(n(C), n(C >> 8), n(C >> 16));
}

// Samples is left at the type's default. A test that needs antialiasing copies this format and
// sets the count itself.
TPixelFormat Plain()
{
    TPixelFormat f;
    f.Number = 1;
    f.Acceleration = PFAccelerationFull;
    f.Depth = 24;
    f.Colors = 24;
    f.DoubleBuffered = true;
    f.DrawToWindow = true;
    return f;
}

struct GLControl : ::testing::Test
{
    TFakeContextSystem *Sys = new TFakeContextSystem;
    TGLContextGroup Group{std::unique_ptr<IGLContextSystem>(Sys)};
    // Refers to the recorder inside the context system that Group owns, so it is valid only as
    // long as Group is.
    TGLRecorder &GL = Sys->Rec;
    std::unique_ptr<TTestControl> C;
    TDesigner3D *G = nullptr;
    TMarks Marks;

    void SetUp() override
    {
        // The choice of format must be settled before the control is made, because CreateRC picks
        // from this list.
        Group.PixelFormatsOverride = TPixelFormatList{Plain()};
        Group.DesktopColorDepthOverride = 24;
        C = std::make_unique<TTestControl>(nullptr, &Group);
        C->resize(W, H);
        C->show();
        C->CreateRC();
        ASSERT_TRUE(C->RCAvailable());
        G = C->DS();
        // Expected viewports, scissor boxes and picture sizes are worked out from W and H, so the
        // designer must have taken over the control's size before any test begins.
        ASSERT_EQ(G->Width(), W);
        ASSERT_EQ(G->Height(), H);
        Marks.Calls = &GL.Calls;
    }
    void TearDown() override
    {
        // The view draws with the group's shared textures, so it goes first. The cache is then
        // freed while the group it belongs to still exists.
        C.reset();
        TGLTextureCache::FreeShared(Group);
    }

    // Adds just two parallel squares, at heights 0 and Size, not a closed box. Their edge vectors
    // are given in opposite order so that the two face away from each other. SizeChanged comes
    // after the triangles, when the extent is known. The model owns the mesh; the returned pointer
    // is only for the test's use.
    TTriMesh *AddBox(double Size = 100, TMaterial *Mt = nullptr)
    {
        auto *m = TObject3D::CreateOwned<TTriMesh>(C->Model());
        TTriangleList *l = m->NewTriList(Mt);
        l->AddRect({0, 0, 0}, {0, Size, 0}, {Size, 0, 0}, false, true);
        l->AddRect({0, 0, Size}, {Size, 0, 0}, {0, Size, 0}, false, true);
        m->SizeChanged();
        return m;
    }
    // Draws at once, without waiting for a paint event. The calls are cleared first, so counts and
    // positions refer to this frame alone.
    void Frame(bool ReadPixels = false)
    {
        GL.ClearCalls();
        C->RenderFrame(ReadPixels);
    }
    int Index(const QString &Call, int From = 0) const { return GL.IndexOf(Call, From); }
    // The Scissor calls of the last frame, in order.
    QStringList Scissors() const { return GL.Calls.filter(QStringLiteral("Scissor(")); }
};

} // namespace

TEST_F(GLControl, AFrameRunsThePassesOfAViewportInOrder)
{
    Marks.Attach(*G);
    Frame();
    const QStringList steps = {
        "Disable(GL_SCISSOR_TEST)",
        QStringLiteral("Viewport(0,0,%1,%2)").arg(W).arg(H),
        "Clear(GL_DEPTH_BUFFER_BIT)",   // the gradient background
        "LightModel(GL_LIGHT_MODEL_AMBIENT,0.5,0.5,0.5,1)",
        "Disable(GL_LINE_SMOOTH)",
        "MatrixMode(GL_PROJECTION)",
        "Enable(GL_LIGHTING)",   // the renderer's lights
        "<BeforeDrawModel>",
        "<BeforeDrawModelForAction>",
        "<AfterDrawModel>",
        "<AfterDrawModelForAction>",
        "<AfterDrawModelForProperties>",
        QStringLiteral("Ortho(-0.5,%1,%2,-0.5,-1,1)").arg(W - 0.5).arg(H - 0.5),
        "<On2DPaint>",
        "<On2DPaintForAction>",
        "<OnDrawView2D>",
        "<OnDrawView2DAction>",
        "SwapBuffers()",
    };
    // Each search starts where the last step was found. Other calls may stand between two steps,
    // but a step that appears only before its predecessor is not found and fails the test.
    int at = 0;
    for (const QString &s : steps) {
        const int i = Index(s, at);
        ASSERT_GE(i, at) << s.toStdString() << "\n" << GL.Calls.join(QLatin1Char('\n')).toStdString();
        at = i;
    }
    // One viewport: its scissor box is set but the test stays off.
    EXPECT_EQ(Scissors(), QStringList{QStringLiteral("Scissor(0,0,%1,%2)").arg(W).arg(H)});
    EXPECT_EQ(GL.Count("Enable(GL_SCISSOR_TEST)"), 0);
    EXPECT_EQ(GL.Calls.last(), "SwapBuffers()");
    // The frame has used up the request that led to it; otherwise the view would go on repainting.
    EXPECT_FALSE(C->Render()->NeedDraw());
    EXPECT_FALSE(C->Render()->Rendering());
}

TEST_F(GLControl, APictureFrameLeavesOutTheToolsOverlaysAndReadsBackBeforeTheSwap)
{
    Marks.Attach(*G);
    GL.ClearCalls();
    C->PrepareImage();
    for (const char *s : {"<AfterDrawModel>", "<On2DPaint>", "<OnDrawView2D>"})
        EXPECT_EQ(GL.Count(QLatin1String(s)), 1) << s;
    for (const char *s : {"<AfterDrawModelForAction>", "<AfterDrawModelForProperties>", "<On2DPaintForAction>",
                          "<OnDrawView2DAction>"})
        EXPECT_EQ(GL.Count(QLatin1String(s)), 0) << s;
    // The pixels must be read before the swap, since OpenGL leaves the back buffer undefined after
    // it.
    const int read = Index(QStringLiteral("ReadPixels(0,0,%1,%2,GL_RGB,GL_UNSIGNED_BYTE)").arg(W).arg(H));
    ASSERT_GE(read, 0);
    EXPECT_LT(read, Index("SwapBuffers()"));
    // The view now shows the copy: the next frame draws it and nothing else.
    EXPECT_TRUE(C->DrawFromBitmap());
    EXPECT_EQ(C->PixMap().Size(), W * H * 3);
    Frame();
    EXPECT_EQ(GL.Count("DrawPixels("), 1);
    // The position is set immediately before the colour mask. With identity matrices (-1,-1) is
    // the lower left corner, where a block of pixels starts. The mask keeps alpha from being
    // written.
    EXPECT_EQ(Index("RasterPos(-1,-1,0)") + 1, Index("ColorMask(true,true,true,false)"));
    EXPECT_EQ(GL.Count("<AfterDrawModel>"), 0);
    // Lights and axes are back as they were.
    EXPECT_TRUE(C->DrawLights());
    EXPECT_TRUE(G->CoordinateSystemVisible());
}

TEST_F(GLControl, ViewportsAreScissoredAndTheMaximizingOneDrawnLast)
{
    // Left half, right half, and a sliver one pixel wide.
    TViewport3D *a = G->ActiveViewport();
    a->SetRight(0.5);
    TViewport3D *b = G->AddViewport();
    b->SetLeft(0.5);
    TViewport3D *sliver = G->AddViewport();
    sliver->SetLeft(0.5);
    // One pixel of a 64 pixel view is 1/64 of its width, so this viewport reaches from 0.5 to
    // 0.515625.
    sliver->SetRight(0.5 + 1.0 / W);
    ASSERT_EQ(sliver->PixelRect().Width, 1);
    Frame();
    // The test is first turned off for the view as a whole and turned on again for the parts;
    // exactly one call stands between the two.
    EXPECT_EQ(Index("Enable(GL_SCISSOR_TEST)"), Index("Disable(GL_SCISSOR_TEST)") + 2);
    // Each scissored to the pixels it is picked by.
    auto scissor = [](const TViewport3D *V) {
        const TPixelRect r = V->PixelRect();
        return QStringLiteral("Scissor(%1,%2,%3,%4)").arg(r.Left).arg(r.Bottom).arg(r.Width).arg(r.Height);
    };
    const QString sa = scissor(a), sb = scissor(b);
    EXPECT_EQ(Scissors(), QStringList({sa, sb}));   // the sliver is not painted
    // The projection of the overlay is set once for each painted viewport, so two calls confirm
    // that the sliver was skipped entirely and not just left unscissored.
    EXPECT_EQ(GL.Count("Ortho("), 2);

    // While the first one grows to fill the view it is drawn over the other.
    uint32_t now = 0;
    // Every reading of the clock moves it on by 100, so the animation time of 250 has passed
    // within three readings after the first, and no real time is spent waiting.
    G->SetTickSource([&] { return now += 100; });
    G->SetAnimateTime(250);
    GL.ClearCalls();
    a->SetMaximized(true);
    // The source refers to a local variable, so it is taken out again before that variable goes.
    G->SetTickSource({});
    // The animation draws several frames into one list of calls. Only those up to the first swap
    // are looked at, which is the first step of the growth.
    const int swap = Index("SwapBuffers()");
    ASSERT_GT(swap, 0);
    const QStringList scissors = GL.Calls.mid(0, swap).filter(QStringLiteral("Scissor("));
    ASSERT_EQ(scissors.size(), 2);
    // Just the left edge is compared, because the width of the growing viewport changes from frame
    // to frame.
    EXPECT_TRUE(scissors[0].startsWith(QStringLiteral("Scissor(%1,").arg(b->PixelRect().Left)))
        << scissors[0].toStdString();
    EXPECT_TRUE(scissors[1].startsWith(QStringLiteral("Scissor(%1,").arg(a->PixelRect().Left)))
        << scissors[1].toStdString();

    // Maximised and active: that viewport alone, without scissor.
    EXPECT_TRUE(a->Maximized());
    Frame();
    EXPECT_EQ(GL.Count("Scissor("), 0);
    EXPECT_EQ(GL.Count("Enable(GL_SCISSOR_TEST)"), 0);
    EXPECT_EQ(GL.Count("Ortho("), 1);
}

TEST_F(GLControl, ViewportFramesAndTheCoordinateAxes)
{
    TViewport3D *a = G->ActiveViewport();
    a->SetRight(0.5);
    TViewport3D *b = G->AddViewport();
    b->SetLeft(0.5);
    Frame();
    const QString grey = ColorCall(0x808080), active = ColorCall(0xD0B0B0);
    EXPECT_EQ(GL.Count(grey), 2);
    EXPECT_EQ(GL.Count(active), 1);
    // The active one's inner frame follows its grey frame, 2 pixels inside.
    const int ia = Index(active);
    ASSERT_GT(ia, Index(grey));
    // The overlay counts y downwards from the top, while WBottom counts upwards from the bottom,
    // hence the subtraction from H. For a left and bottom of 0 the corner is Vertex(2,46,0).
    const int v = Index(QStringLiteral("Vertex(%1,%2,0)").arg(a->WLeft() + 2).arg(H - a->WBottom() - 2), ia);
    EXPECT_GT(v, ia);
    EXPECT_EQ(GL.Calls[ia + 1], "LineWidth(2)");

    // The axes, in the active viewport only: each a line from the origin and
    // its letter drawn as strokes beside its end.
    const int axesAt = Index("LineWidth(1.5)", Index(QStringLiteral("Ortho(-0.5,%1,%2,-0.5,-1,1)").arg(W - 0.5).arg(H - 0.5)));
    ASSERT_GT(axesAt, 0);
    EXPECT_EQ(GL.Calls.mid(axesAt).count("LineWidth(1.5)"), 1);   // one viewport
    struct Axis
    {
        QString Color;
        // One stroke each as x and y of its start, then x and y of its end, measured from the end
        // of the axis. The letters come out as X from two crossing diagonals, Y with the second
        // diagonal stopping at the middle (3.5,-4), and Z from two level strokes and a diagonal.
        std::vector<std::array<float, 4>> Strokes;
    } axes[] = {
        {ColorCall(0x0000FF), {{1, -1, 6, -7}, {1, -7, 6, -1}}},
        {ColorCall(0x00FF00), {{1, -1, 6, -7}, {1, -7, 3.5f, -4}}},
        {ColorCall(0xFF0000), {{1, -7, 6, -7}, {6, -7, 1, -1}, {1, -1, 6, -1}}},
    };
    auto vertexAt = [&](int i) {
        // Cuts off the 7 characters of "Vertex(" and the closing bracket: "Vertex(12,5,0)" has 14
        // characters, so 6 are kept, giving "12,5,0".
        const QStringList p = GL.Calls[i].mid(7, GL.Calls[i].size() - 8).split(QLatin1Char(','));
        return std::array<double, 2>{p[0].toDouble(), p[1].toDouble()};
    };
    for (const Axis &ax : axes) {
        int i = Index(ax.Color, axesAt);
        ASSERT_GE(i, 0);
        i = Index("Begin(GL_LINES)", i);
        // The first pair of vertices after the colour is the axis itself: i + 1 is the origin and
        // i + 2 the end beside which the letter stands.
        const auto end = vertexAt(i + 2);
        for (const auto &st : ax.Strokes) {
            // Starting one past the last match moves on to the next stroke; starting at i would
            // find the same one again.
            i = Index("Begin(GL_LINES)", i + 1);
            const auto p = vertexAt(i + 1), q = vertexAt(i + 2);
            EXPECT_NEAR(p[0] - end[0], st[0], 1e-4);
            EXPECT_NEAR(p[1] - end[1], st[1], 1e-4);
            EXPECT_NEAR(q[0] - end[0], st[2], 1e-4);
            EXPECT_NEAR(q[1] - end[1], st[3], 1e-4);
        }
    }
    G->SetCoordinateSystemVisible(false);
    Frame();
    EXPECT_EQ(GL.Count("LineWidth(1.5)"), 0);
}

TEST_F(GLControl, LightGlyphsMarkEachVisibleLight)
{
    AddBox();
    TLightSource *omni = G->LightList()->AddLight();
    TLightSource *spot = G->LightList()->AddLight();
    spot->SetLightStyle(lsSpot);
    spot->SetSpotCutOff(30);
    spot->SetSelected(true);
    TLightSource *hidden = G->LightList()->AddLight();
    hidden->SetVisible(false);
    Frame();
    // The point size marks the start of the glyphs. Counting from here leaves out what the model
    // and its lights recorded before.
    const int start = Index("PointSize(10)");
    ASSERT_GE(start, 0);
    const QStringList glyphs = GL.Calls.mid(start);
    EXPECT_EQ(glyphs.count("Color(1,1,0,1)"), 1);   // the omni light
    // Only a lower bound, because the X axis is drawn in the same red.
    EXPECT_GE(glyphs.count("Color(1,0,0,1)"), 1);   // the selected spot
    // One point for each of the two visible lights and one where the spot's beam ends. The hidden
    // light would add to the three.
    EXPECT_EQ(glyphs.count("Begin(GL_POINTS)"), 3);   // two lights, one spot end
    const TVector3d p = omni->GPosition();
    EXPECT_GE(glyphs.indexOf(QStringLiteral("Vertex(%1,%2,%3)").arg(p.x).arg(p.y).arg(p.z)), 0);
    // The spot's cone: a loop of 36 points and five lines from its apex.
    const int loop = glyphs.indexOf("Begin(GL_LINE_LOOP)");
    ASSERT_GT(loop, 0);
    // The calls between Begin and End are the vertices, so the distance less one is their number.
    // In the same way the 10 calls of the next block make five lines of two vertices.
    EXPECT_EQ(glyphs.indexOf("End()", loop) - loop - 1, 36);
    EXPECT_EQ(glyphs[glyphs.indexOf("End()", loop) + 1], "Begin(GL_LINES)");
    const int lines = glyphs.indexOf("End()", loop) + 1;
    EXPECT_EQ(glyphs.indexOf("End()", lines) - lines - 1, 10);
    // A glyph that moves the matrix has to restore it, or whatever is drawn after it would be
    // displaced.
    EXPECT_EQ(glyphs.count("PushMatrix()"), glyphs.count("PopMatrix()"));

    // Not without the switch, nor with lighting off, nor in a picture.
    C->SetDrawLights(false);
    Frame();
    EXPECT_EQ(GL.Count("PointSize(10)"), 0);
    C->SetDrawLights(true);
    G->LightList()->SetEnableLighting(false);
    Frame();
    EXPECT_EQ(GL.Count("PointSize(10)"), 0);
    G->LightList()->SetEnableLighting(true);
    GL.ClearCalls();
    C->PrepareImage();
    EXPECT_EQ(GL.Count("PointSize(10)"), 0);
}

TEST_F(GLControl, TheTimerRunsAfterAFrameExactlyWhileSomethingAnimatesLive)
{
    // The temporary body is released into the pointer passed to the renderer, which holds it from
    // then on; nothing is left here to free.
    auto flash = [&] {
        T3DPtr<TTriMesh> body = TObject3D::CreateTemp<TTriMesh>(G);
        C->Render()->FlashBody(TObject3DPtr(body.release()), 0);
    };
    struct Case
    {
        // The timer should run only when all three hold: animation is enabled, the view does not
        // show its pixel copy, and something is flashing. Each of the last three rows breaks one
        // of these.
        bool Enabled, FromBitmap, Flash, Timer;
    } cases[] = {
        {true, false, true, true},
        {true, false, false, false},
        {false, false, true, false},
        {true, true, true, false},
    };
    for (const Case &c : cases) {
        C->SetAnimationEnabled(c.Enabled);
        C->SetDrawFromBitmap(c.FromBitmap);
        // The view is the same in all cases, so a case without a flash must remove the body left
        // by the one before.
        if (c.Flash)
            flash();
        else
            C->Render()->FlashBody(nullptr, 0);
        Frame();
        EXPECT_EQ(C->Timer()->Enabled(), c.Timer) << c.Enabled << c.FromBitmap << c.Flash;
        EXPECT_EQ(C->Timer()->Interval(), 41u);
    }
    C->Timer()->SetEnabled(false);
}

namespace {
// A video that plays one still frame for ever.
class TStillVideo : public IVideoSource
{
public:
    void Open(const QString &) override {}
    void Close() override {}
    bool Failed() const override { return false; }
    // QImage does not initialise its pixels, and they do not matter here: the test needs a frame
    // that is valid and has a size, not a particular picture.
    QImage CurrentFrame() override { return QImage(8, 8, QImage::Format_RGB888); }
    QSize FrameSize() const override { return {8, 8}; }
    void Rewind() override {}
    bool HasAudio() const override { return false; }
    double Volume() const override { return 0; }
    void SetVolume(double) override {}
    double Balance() const override { return 0; }
    void SetBalance(double) override {}
};
} // namespace

TEST_F(GLControl, ViewsSharingTheirContextShareTheTexturesAndAVideoKeepsThemAnimating)
{
    TGLTextureCache &shared = TGLTextureCache::Shared(Group);
    EXPECT_EQ(C->Render()->Textures(), &shared);
    // The factory is set before the frame that first needs the clip, so the texture gets this
    // source and no file called clip.avi has to exist.
    shared.SetVideoSourceFactory([] { return std::make_unique<TStillVideo>(); });
    TMaterial *clip = G->MtList()->AddMaterial(QStringLiteral("clip"));
    clip->SetColorUse(false);
    clip->SetPath(QStringLiteral("clip.avi"));
    AddBox(100, clip);
    G->SetDrawMode(dmShade);
    // Brings the textured box into view, so that the frame draws it with its material and the clip
    // is put to use.
    G->ViewAll(-1, false);
    Frame();
    EXPECT_TRUE(shared.HasAnimatedTextures());
    EXPECT_TRUE(C->Timer()->Enabled());
    // The frame has left the timer running. It is stopped here so that no tick asks for further
    // frames during the rest of the test.
    C->Timer()->SetEnabled(false);

    // A view with a context of its own has a cache of its own.
    Group.UseSharedContext = false;
    // The cache is chosen by the group's switch when the view is made, so the switch has to be
    // turned off before this line.
    TTestControl own(nullptr, &Group);
    ASSERT_NE(own.Render()->Textures(), nullptr);
    EXPECT_NE(own.Render()->Textures(), &shared);
}

TEST_F(GLControl, AFlashingBodyReplacesTheToolsOverlay)
{
    Marks.Attach(*G);
    T3DPtr<TTriMesh> body = TObject3D::CreateTemp<TTriMesh>(G);
    C->Render()->FlashBody(TObject3DPtr(body.release()), 0);
    Frame();
    // Only the tools' two events give way to the flash; the general one after the model still
    // runs.
    EXPECT_EQ(GL.Count("<AfterDrawModel>"), 1);
    EXPECT_EQ(GL.Count("<AfterDrawModelForAction>"), 0);
    EXPECT_EQ(GL.Count("<AfterDrawModelForProperties>"), 0);
    C->Timer()->SetEnabled(false);
}

TEST_F(GLControl, ADraftFrameIsFollowedByOneFullFrame)
{
    Frame();   // what the set-up asked for
    Frame();
    C->Invalidations = 0;
    // Two requests before a frame count as one: the second finds the view already waiting to be
    // drawn.
    C->Render()->Repaint();
    C->Render()->Repaint();
    EXPECT_EQ(C->Invalidations, 1);
    EXPECT_TRUE(C->Render()->DraftRender());
    Frame();
    EXPECT_FALSE(C->Render()->DraftRender());
    // The draft frame itself asks for the full one, which makes the second request. The full frame
    // asks for nothing more, so the count stays at 2 and the view comes to rest.
    EXPECT_EQ(C->Invalidations, 2);
    EXPECT_FALSE(C->Render()->NeedDraw());
    Frame();
    EXPECT_EQ(C->Invalidations, 2);
}

TEST_F(GLControl, ALockedRendererIsNotSwappedAndAntialiasingIsSwitchedPerFrame)
{
    // While the renderer is locked a frame may be drawn, but it does not reach the screen. Each
    // lock needs its unlock, or the view would stay frozen.
    C->Render()->LockUpdate();
    Frame();
    EXPECT_EQ(GL.Count("SwapBuffers()"), 0);
    C->Render()->UnLockUpdate();

    // Antialiasing on only where the context offers it, off again after the swap.
    Sys->Extensions = {"GL_ARB_multisample"};
    Frame();
    EXPECT_EQ(GL.Count("Enable(GL_MULTISAMPLE)"), 0);   // level none
    TPixelFormat aa = Plain();
    aa.Samples = 4;
    // The new list must be in place before the level changes, because the change creates the
    // context anew and picks its format from this list.
    Group.PixelFormatsOverride = TPixelFormatList{aa};
    C->SetFSAALevel(fsaa4x);
    ASSERT_TRUE(C->RCAvailable());
    ASSERT_EQ(C->FSAALevel(), fsaa4x);
    Frame();
    const int on = Index("Enable(GL_MULTISAMPLE)"), swap = Index("SwapBuffers()");
    EXPECT_GE(on, 0);
    EXPECT_EQ(Index("Disable(GL_MULTISAMPLE)"), swap + 1);
}

TEST_F(GLControl, PicturesAreCopiedRowByRowFromTheBottomUp)
{
    C->SetDrawFromBitmap(true);   // as a ray-cast rendering does
    C->SetPixel(0, 0, 0x0000FF);
    C->SetPixel(W - 1, H - 1, 0x00FF00);
    C->FillLine(1, 0xFF0000);
    // An empty image is given the view's size and three bytes a pixel by the call below.
    QImage img;
    C->DrawPictureToBitmap(img);
    ASSERT_EQ(img.size(), QSize(W, H));
    EXPECT_EQ(img.format(), QImage::Format_RGB888);
    EXPECT_EQ(img.pixel(0, H - 1), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(W - 1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(5, H - 2), qRgb(0, 0, 255));

    // A bitmap of another size gets nothing.
    QImage other(W + 1, H, QImage::Format_RGB888);
    other.fill(qRgb(1, 2, 3));
    C->DrawPictureToBitmap(other);
    EXPECT_EQ(other.pixel(0, H - 1), qRgb(1, 2, 3));
    EXPECT_EQ(other.size(), QSize(W + 1, H));
}

namespace {
// A scene whose worker writes pixels from Start until it is stopped; it
// reports how large the copy still was when it was stopped, and when it is
// freed. Handing a scene to the view drops the view's copy, so the worker
// starts once the view holds the scene and a new copy.
class TFakeScene : public IRayCastScene
{
public:
    // None of the pointers is owned. The view owns the scene, so it outlives it, and the two
    // counters belong to the test and must live until the scene is freed.
    TFakeScene(TGLControl *AView, int *ACopyAtStop, int *AFreed)
        : View(AView), CopyAtStop(ACopyAtStop), Freed(AFreed)
    {
    }
    void Start()
    {
        Worker = std::thread([this] {
            uint32_t c = 0;
            while (!Stop.load()) {
                // The stop flag is read again at each row, so the worker ends within a row of
                // being asked and the join is short. The height is read afresh as well.
                for (int y = 0; y < View->PixMap().Height() && !Stop.load(); ++y) {
                    View->FillLine(y, c);
                    // Writes along the diagonal, which stays inside the copy because the view is
                    // wider than it is high.
                    View->SetPixel(y, y, ~c);
                    (void)View->GetPixel(0, y);
                }
                ++c;
                // Counts finished passes, which lets the test wait until the worker is really
                // writing before it leaves the picture.
                Rounds.fetch_add(1);
            }
        });
    }
    ~TFakeScene() override
    {
        // The thread has to be joined before the members go: destroying a std::thread that is
        // still joinable ends the program.
        StopAndWait();
        ++*Freed;
    }
    // May be called more than once. After the first join the thread is no longer joinable, so the
    // call from the destructor returns early and does not overwrite the recorded size. A scene
    // that was never started returns early too.
    void StopAndWait() override
    {
        if (!Worker.joinable())
            return;
        *CopyAtStop = View->PixMap().Size();
        Stop.store(true);
        Worker.join();
    }
    TGLControl *View;
    int *CopyAtStop, *Freed;
    std::thread Worker;
    std::atomic<bool> Stop{false};
    std::atomic<int> Rounds{0};
};
} // namespace

TEST_F(GLControl, LeavingThePictureStopsTheRayCastWorkersBeforeTheCopyGoes)
{
    struct Case
    {
        const char *Name;
        std::function<void()> Leave;
    } cases[] = {
        {"DrawFromBitmap off", [&] { C->SetDrawFromBitmap(false); }},
        {"SetViewport", [&] { C->SetViewport(W, H); }},
        {"AbortRendering", [&] { C->AbortRendering(); }},
        {"resize", [&] { C->resize(W + 2, H); }},
        {"Rendering off", [&] { C->SetRendering(false); }},
    };
    for (const Case &c : cases) {
        // A size of -1 cannot come from a copy, so it would show that the worker was never
        // stopped.
        int copyAtStop = -1, freed = 0;
        C->SetDrawFromBitmap(true);
        // Measured anew in each case, because the resize case leaves the view two pixels wider for
        // the one after it.
        const int size = C->PixMap().Size();
        auto scene = std::make_unique<TFakeScene>(C.get(), &copyAtStop, &freed);
        TFakeScene *s = scene.get();
        C->SetRayCastScene(std::move(scene));
        // Setting the scene has dropped the copy. It is made again here, before the worker starts
        // to write into it.
        C->SetDrawFromBitmap(true);
        EXPECT_TRUE(C->Rendering());
        s->Start();
        while (s->Rounds.load() < 2)
            std::this_thread::yield();
        c.Leave();
        EXPECT_EQ(freed, 1) << c.Name;
        EXPECT_EQ(copyAtStop, size) << c.Name;
        EXPECT_EQ(C->RayCastScene(), nullptr) << c.Name;
        EXPECT_FALSE(C->Rendering()) << c.Name;
        // Some ways of leaving end the rendering but not the display of the copy. Turning the
        // display off drops the copy and puts the view back to its start for the next case.
        C->SetDrawFromBitmap(false);
        EXPECT_TRUE(C->PixMap().Empty()) << c.Name;
    }
}

TEST_F(GLControl, SavePictureWritesJpegOrBmpAndRefusesOtherExtensions)
{
    struct TBoxes : TNullDialogsUI
    {
        QStringList Texts;
        // Returning true with a result answers the message at once, so the test does not wait for
        // a user, and the text is kept for checking.
        bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
        {
            Texts << Box.Text;
            Result = mrOk;
            Checked = false;
            return true;
        }
    } boxes;
    // The recorder is a local object, so the former one is kept and put back at the end; otherwise
    // later dialogs would go to an object that no longer exists.
    IDialogsUI *old = TDialogs::SetUI(&boxes);
    QTemporaryDir dir;
    TTriMesh *box = AddBox();
    G->ViewAll(-1, false);
    struct Case
    {
        QString Name, Written;
        // Null marks a name that must be refused. A name without an extension gets .jpg, but one
        // ending in a bare dot counts as having an unsupported extension.
        const char *Format;
    } cases[] = {
        {"view", "view.jpg", "JPEG"},
        {"a.JPEG", "a.JPEG", "JPEG"},
        {"b.bmp", "b.bmp", "BMP"},
        {"c.png", "", nullptr},
        {"d.", "", nullptr},
    };
    for (const Case &c : cases) {
        boxes.Texts.clear();
        // Selected again for each case, since a successful save clears the selection and a refused
        // one must not.
        box->SetSelected(true);
        C->SavePicture(dir.filePath(c.Name), false);
        // A refused name leaves the view showing the model, the selection kept.
        EXPECT_EQ(C->DrawFromBitmap(), c.Format != nullptr) << c.Name.toStdString();
        EXPECT_EQ(box->Selected(), !c.Format) << c.Name.toStdString();
        C->SetDrawFromBitmap(false);
        if (!c.Format) {
            EXPECT_EQ(boxes.Texts, QStringList{"Неподдерживаемое расширение"}) << c.Name.toStdString();
            EXPECT_TRUE(QDir(dir.path()).entryList({c.Name + "*"}, QDir::Files).isEmpty());
            continue;
        }
        EXPECT_TRUE(boxes.Texts.isEmpty());
        QFile f(dir.filePath(c.Written));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.Written.toStdString();
        const QByteArray bytes = f.readAll();
        // The format is named instead of being detected, so the contents must agree with the
        // extension for the image to load.
        const QImage back = QImage::fromData(bytes, c.Format);
        EXPECT_EQ(back.size(), QSize(W, H)) << c.Written.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    // Nothing while a ray-cast rendering runs.
    int copyAtStop = 0, freed = 0;
    // The worker is not started; holding a scene is enough for the view to count as rendering.
    C->SetRayCastScene(std::make_unique<TFakeScene>(C.get(), &copyAtStop, &freed));
    C->SavePicture(dir.filePath("busy.jpg"), false);
    EXPECT_FALSE(QFile::exists(dir.filePath("busy.jpg")));
    C->AbortRendering();
    TDialogs::SetUI(old);
}

TEST_F(GLControl, ATruncatedPictureIsClippedToTheView)
{
    QTemporaryDir dir;
    AddBox();
    G->ViewAll(-1, false);
    TPoint mn, mx;
    // Smaller, and pushed to the right beyond the view's edge: the right
    // bound becomes the view's.
    G->SetScale(G->Scale() * 0.5);
    G->SetMoveX(G->MoveX() + 22);
    G->CalculateGabaritsInPixels(mn, mx);
    const TRect &off = G->ActiveViewport()->ViewOffset();
    // These four checks make sure that the set-up does what the test relies on: the model passes
    // the right edge only, and the other three sides lie inside the view.
    ASSERT_GT(mx.X + off.Right, W - 1);
    ASSERT_GE(mn.X - off.Left, 0);
    ASSERT_GE(mn.Y - off.Bottom, 0);
    ASSERT_LT(mx.Y + off.Top, H);
    C->SavePicture(dir.filePath("cut.bmp"), true);
    const QImage cut(dir.filePath("cut.bmp"));
    // The right bound is cut to the last column, 63, and the width is the difference of the
    // bounds. With a left bound of 40 the picture would be 23 pixels wide.
    EXPECT_EQ(cut.width(), W - 1 - (mn.X - off.Left));
    EXPECT_EQ(cut.height(), mx.Y + off.Top - (mn.Y - off.Bottom));

    // Larger than the view every way: the whole view less its last row and column.
    C->SetDrawFromBitmap(false);
    G->SetScale(G->Scale() * 20);
    C->SavePicture(dir.filePath("all.bmp"), true);
    EXPECT_EQ(QImage(dir.filePath("all.bmp")).size(), QSize(W - 1, H - 1));
}

TEST_F(GLControl, ThumbnailsArePngsOfTheirSizeAndLeaveTheViewAsItWas)
{
    AddBox();
    // Values other than zero, so that a view reset to its defaults is not mistaken for one that
    // was restored.
    G->SetMoveX(7);
    G->SetMoveY(-3);
    const double angleX = G->AngleX();
    C->Background()->SetMode(bmInterpolateColor);
    struct Case
    {
        bool Article;
        int Width, Height;
        // The size asked for counts only when both numbers are positive. With -1 and 10 the whole
        // request is dropped in favour of the default, which is 256 without an article in the
        // model and 128 with one.
        QSize Png;
    } cases[] = {
        {false, 0, 0, {256, 256}},
        {true, -1, 10, {128, 128}},
        {true, 100, 80, {100, 80}},
    };
    for (const Case &c : cases) {
        // The article stays in the model for the rows that follow, so the row without one has to
        // come first.
        if (c.Article)
            TObject3D::CreateOwned<TFurnArticle>(C->Model());
        TXBSDoc doc;
        C->WritePreview(&doc, false, c.Width, c.Height);
        QByteArray png(doc.DataSize(), 0);
        doc.GetData(png.data(), png.size());
        // A PNG file begins with the byte 0x89 and these three letters. The escape ends before the
        // P, which is not a hexadecimal digit.
        EXPECT_TRUE(png.startsWith("\x89PNG"));
        EXPECT_EQ(QImage::fromData(png, "PNG").size(), c.Png);
        EXPECT_EQ(G->Width(), W);
        EXPECT_EQ(G->Height(), H);
        EXPECT_EQ(C->size(), QSize(W, H));
        EXPECT_DOUBLE_EQ(G->MoveX(), 7);
        EXPECT_DOUBLE_EQ(G->MoveY(), -3);
        EXPECT_DOUBLE_EQ(G->AngleX(), angleX);
        EXPECT_EQ(C->Background()->Mode(), bmInterpolateColor);
        EXPECT_FALSE(C->DrawFromBitmap());
        // The renderer is locked while the thumbnail is made; a level above 0 would mean that the
        // view no longer shows its frames.
        EXPECT_EQ(C->Render()->LockLevel(), 0);
    }
}

TEST_F(GLControl, APreviewHidesWhatItShouldNotShowAndRestoresItAfter)
{
    TTriMesh *a = AddBox(), *b = AddBox(50);
    auto *limits = TObject3D::CreateOwned<TModelLimits>(C->Model());
    b->SetSelected(true);
    G->SetMoveX(5);
    // What the frame draws: the visible objects, the background and mode.
    struct TSeen : TObject
    {
        TGLControl *View;
        // Apart from B, the starting values are the opposite of what the preview should show, so
        // the test also fails if the event never comes.
        bool A = true, B = true, Limits = true;
        TGLBackgroundMode Mode = bmPicture;
        TModelDrawMode DrawMode = dmShade;
        TTriMesh *MA, *MB;
        TModelLimits *ML;
        // Runs inside the frame, the only time when the preview's temporary settings can be seen;
        // they are undone by the time MakePreview returns.
        void Look(TRenderer *)
        {
            A = MA->Visible();
            B = MB->Visible();
            Limits = ML->Visible();
            Mode = View->Background()->Mode();
            DrawMode = View->DS()->DrawMode();
        }
    } seen;
    seen.View = C.get();
    seen.MA = a;
    seen.MB = b;
    seen.ML = limits;
    G->AfterDrawModel = TRenderEvent(&seen, &TSeen::Look);
    QImage img(90, 70, QImage::Format_RGB888);
    // The first flag limits the picture to the selected objects and the second applies the
    // preview's own background and drawing mode.
    C->MakePreview(img, true, true);
    EXPECT_EQ(img.size(), QSize(90, 70));
    EXPECT_FALSE(seen.A);   // not selected
    EXPECT_TRUE(seen.B);
    EXPECT_FALSE(seen.Limits);
    EXPECT_EQ(seen.Mode, bmFillColor);
    EXPECT_EQ(seen.DrawMode, dmShadeAndLines);
    // All back: visibility, selection, the pan of the view and its size.
    EXPECT_TRUE(a->Visible());
    EXPECT_TRUE(limits->Visible());
    EXPECT_TRUE(b->Selected());
    EXPECT_DOUBLE_EQ(G->MoveX(), 5);
    EXPECT_EQ(G->Width(), W);
    EXPECT_EQ(C->Background()->Mode(), bmInterpolateColor);

    // Without the defaults the bitmap takes the view's size.
    QImage own(3, 3, QImage::Format_RGB888);
    // The 3 by 3 image is replaced by one of 64 by 48, so a caller cannot count on the size it
    // passed in.
    C->MakePreview(own, false, false);
    EXPECT_EQ(own.size(), QSize(W, H));
}

TEST_F(GLControl, DroppedFilesArriveWithTheirFullNames)
{
    struct TFiles : TObject
    {
        QStringList Got;
        void Drop(const QStringList &Files) { Got += Files; }
    } files;
    EXPECT_FALSE(C->acceptDrops());
    // The path is 309 characters long, which shows that a long name arrives uncut.
    const QString longName = QStringLiteral("/tmp/") + QString(300, QLatin1Char('x')) + QStringLiteral(".xbs");
    QMimeData mime;
    // An address that is not a local file has no path to hand on, so it is left out while the
    // files around it keep their order.
    mime.setUrls({QUrl::fromLocalFile(longName), QUrl(QStringLiteral("https://example.org/a.xbs")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/b.xbs"))});
    auto drop = [&] {
        QDropEvent e(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted event can only be the work of the handler.
        e.setAccepted(false);
        C->dropEvent(&e);
        return e.isAccepted();
    };
    // Without a receiver the drop goes nowhere and must do no harm. The list compared later
    // therefore holds just the second drop.
    drop();
    EXPECT_TRUE(files.Got.isEmpty());
    C->SetOnFilesDrop(TFilesDropEvent(&files, &TFiles::Drop));
    // Setting a receiver is what makes the view take drops, and removing it turns them off again.
    EXPECT_TRUE(C->acceptDrops());
    EXPECT_TRUE(drop());
    EXPECT_EQ(files.Got, QStringList({longName, QStringLiteral("/tmp/b.xbs")}));
    C->SetOnFilesDrop(nullptr);
    EXPECT_FALSE(C->acceptDrops());
}

TEST_F(GLControl, TheWindowsInputReachesTheView)
{
    // The picture is shown in a window of its own inside the control, so Qt delivers the mouse
    // there first and the control has to pass it on.
    QWindow *w = C->GLWindow();
    ASSERT_NE(w, nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), w->mapToGlobal(QPointF(12, 7)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the event has been handled, so the result can be checked on the next
    // line without running the event loop.
    QApplication::sendEvent(w, &press);
    EXPECT_EQ(C->Mouse, QStringList{"press 12,7"});
}
