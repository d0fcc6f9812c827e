// The GL renderer against the call recorder: colours and materials, lights,
// the passes of each draw mode, outlines, hole axes and flashing.
#include "render/BoundaryContoursCache.h"
#include "render/GLApi.h"
#include "render/GLBackground.h"
#include "render/GLDataCache.h"
#include "render/GLRenderer.h"

#include "furniture/Fasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Font3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Counts the renderer's requests instead of acting on them, so a test can check how often a
// repaint was asked for. Handle starts false, as for a window not yet created. Look is handed out
// by address, so a test changes the background in place.
struct TFakeHost : IGLRenderHost
{
    int Invalidations = 0, Paints = 0;
    bool Handle = false;
    TGLBackground Look{nullptr};
    void Invalidate() override { ++Invalidations; }
    bool HandleAllocated() const override { return Handle; }
    void PaintNow() override { ++Paints; }
    const TGLBackground *Background() const override { return &Look; }
};

// A texture whose GL name is given by the test.
struct TFakeTexture : TGLTextureRef
{
    // Zero stands for a texture that GL does not hold, which makes the renderer call Reload when
    // the material is applied.
    GLuint Name = 0;
    int Reloads = 0, Frames = 0, Marks = 0;
    GLuint GLName() const override { return Name; }
    void MarkUsed() override { ++Marks; }
    void Reload() override
    {
        ++Reloads;
        // Any non-zero name would do: from here on the texture counts as loaded, and a second use
        // must not reload it.
        Name = 7;
    }
    void NextFrame() override { ++Frames; }
};

// The order of the members matters: R takes the addresses of Host and GL, and DS takes that of R.
// They are built in this order and destroyed in reverse, so each outlives the one that points to
// it.
struct GLRenderer : ::testing::Test
{
    TFakeHost Host;
    TGLRecorder GL;
    TGLRenderer R{&Host, &GL};
    TDesigner3D DS{&R};
    // Milliseconds of the fake clock. Time stands still unless a test changes this value, which
    // makes the flash tests exact.
    uint32_t Now = 1000;

    void SetUp() override
    {
        DS.SetTickSource([this] { return Now; });
        // The call sequences below are those of drawing vertex by vertex.
        R.SetUseVBO(false);
    }

    // A box mesh in the model; Outline marks its list for silhouette outlines.
    TTriMesh *AddBox(bool Outline = false, TMaterial *Mt = nullptr)
    {
        // The box is just two parallel 10 x 10 rectangles, at z = 0 and z = 10, without side
        // walls. That gives 4 triangles or 12 face vertices, and 8 edges or 16 line vertices; the
        // offsets in the buffer tests rest on these numbers.
        auto *m = TObject3D::CreateOwned<TTriMesh>(DS.Model());
        TTriangleList *l = m->NewTriList(Mt);
        // The two edge vectors are given in opposite order for the two rectangles, so their cross
        // products point away from each other, to -z here and to +z below.
        l->AddRect({0, 0, 0}, {0, 10, 0}, {10, 0, 0}, false, true);
        l->AddRect({0, 0, 10}, {10, 0, 0}, {0, 10, 0}, false, true);
        l->SetAdvBoundary(Outline);
        m->SizeChanged();
        return m;
    }
    // Draws one frame and leaves only the calls of DrawScene in the recorder. PrepareView comes
    // before ClearCalls, so what it sends to GL is not counted, and counts after a second Scene do
    // not add to those of the first.
    void Scene(TModelDrawMode Mode, bool Boundary = false, bool Axes = false)
    {
        DS.SetDrawMode(Mode);
        R.PrepareView(DS.ActiveViewport());
        GL.ClearCalls();
        R.DrawScene(Boundary, Axes, 5);
    }
};

} // namespace

TEST_F(GLRenderer, TransparentColoursAndMaterialsStopDepthWritesUntilTheNextCall)
{
    // Colours hold red in the lowest byte, so 0x0000FF is recorded as Color(1,0,0). The second
    // argument is transparency, not alpha; at 0.5 the two happen to be equal.
    R.SetColor(0x0000FF, 0.5);
    EXPECT_EQ(GL.Calls.last(), "DepthMask(false)");
    EXPECT_EQ(GL.Count("Color(1,0,0,0.5)"), 1);
    GL.ClearCalls();
    // An opaque colour has to switch depth writes on before anything else. The single DepthMask
    // call shows that it does not switch them off again.
    R.SetColor(0x00FF00, 0);
    EXPECT_EQ(GL.Calls.first(), "DepthMask(true)");
    EXPECT_EQ(GL.Count("DepthMask"), 1);

    TMaterial glass(QStringLiteral("glass"));
    glass.SetColorUse(true);
    glass.SetTransparentValue(0.2f);   // alpha 0.8
    GL.ClearCalls();
    R.SetMaterial(&glass);
    EXPECT_EQ(GL.Count("DepthMask(false)"), 1);
    GL.ClearCalls();
    R.SetColor(0, 0);
    EXPECT_EQ(GL.Calls.first(), "DepthMask(true)");

    // The end of a scene switches them on again too.
    R.SetMaterial(&glass);
    Scene(dmShade);
    // Depth writes left off would outlast the frame: in GL the mask also applies to clearing the
    // depth buffer, so the next frame would start with old depths.
    EXPECT_EQ(GL.Calls.last(), "DepthMask(true)");
}

TEST_F(GLRenderer, MaterialColoursFollowTheSelectionState)
{
    // The diffuse colour is black, so whatever shows up in the red or blue channel can only come
    // from the selection or highlight tint.
    TMaterial mt(QStringLiteral("m"));
    mt.SetColorUse(true);
    mt.SetDiffuseColor(0x000000);
    mt.SetBrightValue(0.5f);
    mt.SetShinessValue(20);
    // A tint adds a quarter of its full channel here, 0.25 on black. The last case has both states
    // at once: the highlight wins and no red of the selection remains.
    struct Case
    {
        TRenderObjectState State;
        bool Selected;
        float R, B;   // diffuse red and blue; highlight blue, selection red
    } cases[] = {{rosNormal, false, 0, 0}, {rosSelected, false, 0.25f, 0}, {rosHighlighted, false, 0, 0.25f},
                 {rosNormal, true, 0.25f, 0}, {rosHighlighted, true, 0, 0.25f}};
    for (const Case &c : cases) {
        const TGLMaterialColors mc = GLMaterialColors(mt, c.State, c.Selected, 0xFF0000, 0x0000FF);
        EXPECT_FLOAT_EQ(mc.Diffuse[0], c.R);
        EXPECT_FLOAT_EQ(mc.Diffuse[2], c.B);
        // Ambient follows the tinted diffuse colour at 60 %, so 0.25 becomes 0.15. Alpha is left
        // out of the scaling and stays 1.
        EXPECT_FLOAT_EQ(mc.Ambient[0], 0.6f * c.R);
        EXPECT_FLOAT_EQ(mc.Ambient[3], 1);
        EXPECT_FLOAT_EQ(mc.Specular[1], 0.5f);
        EXPECT_FLOAT_EQ(mc.Shininess, 20);
        EXPECT_FALSE(mc.Textured);
    }
    // Without its own colour the material is textured and its base is white, which leaves the
    // texture's colours as they are. Tints now replace the base entirely instead of being mixed
    // in: selected gives pure red, highlighted pure blue.
    mt.SetColorUse(false);
    EXPECT_EQ(GLMaterialColors(mt, rosNormal, false, 0xFF0000, 0x0000FF).Diffuse, (std::array<GLfloat, 4>{1, 1, 1, 1}));
    EXPECT_EQ(GLMaterialColors(mt, rosNormal, true, 0xFF0000, 0x0000FF).Diffuse, (std::array<GLfloat, 4>{1, 0, 0, 1}));
    EXPECT_EQ(GLMaterialColors(mt, rosHighlighted, false, 0xFF0000, 0x0000FF).Diffuse,
              (std::array<GLfloat, 4>{0, 0, 1, 1}));
    EXPECT_TRUE(GLMaterialColors(mt, rosNormal, false, 0, 0).Textured);
}

TEST_F(GLRenderer, TexturesAreReloadedWhenGoneAndBoundOnlyOnChange)
{
    TMaterial wood(QStringLiteral("wood"));
    auto tex = std::make_unique<TFakeTexture>();
    // The material takes over the texture below; this plain pointer stays usable for reading the
    // counters as long as wood lives.
    TFakeTexture *t = tex.get();
    wood.SetTextureObject(std::move(tex));
    R.SetMaterial(&wood);
    R.SetMaterial(&wood);
    // The first call finds name 0 and reloads, which sets the name to 7; the second finds it
    // loaded. The use mark is set both times, but binding, enabling and advancing the frame happen
    // once, as the material is already current.
    EXPECT_EQ(t->Reloads, 1);
    EXPECT_EQ(t->Marks, 2);
    EXPECT_EQ(GL.Count("BindTexture"), 1);
    EXPECT_EQ(GL.Count("Enable(GL_TEXTURE_2D)"), 1);
    EXPECT_EQ(t->Frames, 1);
    // A new view binds again.
    R.PrepareView(DS.ActiveViewport());
    R.SetMaterial(&wood);
    // The recorder is not cleared in this test, so 2 is the total: one bind from before
    // PrepareView and one after it.
    EXPECT_EQ(GL.Count("BindTexture"), 2);
    R.SetColor(0, 0);
    R.SetColor(0, 0);
    // The first colour turns texturing off; the second finds it off already and sends nothing.
    EXPECT_EQ(GL.Count("Disable(GL_TEXTURE_2D)"), 1);
}

TEST_F(GLRenderer, LightsTakeGLLightsInOrderAndTheHeadLightStandsInForNone)
{
    // No light: the head light, set in eye space.
    R.ApplyLighting(DS.LightList());
    EXPECT_GE(GL.IndexOf("Light(GL_LIGHT0,GL_POSITION,0.35,0.35,1,0)"), 0);
    EXPECT_GE(GL.IndexOf("Enable(GL_LIGHT0)"), 0);
    EXPECT_GE(GL.IndexOf("Disable(GL_LIGHT7)"), 0);

    // With room for two GL lights the third light of the list is dropped, and GL_LIGHT2 must not
    // be touched at all.
    GL.MaxLights = 2;
    for (int i = 0; i < 3; ++i)
        DS.LightList()->AddLight()->SetLightDistance(10);
    GL.ClearCalls();
    R.ApplyLighting(DS.LightList());
    EXPECT_EQ(GL.Count("Enable(GL_LIGHT0)") + GL.Count("Enable(GL_LIGHT1)"), 2);
    // The fall-off is one over the distance squared: a distance of 10 gives 1/100.
    EXPECT_EQ(GL.Count("Light(GL_LIGHT0,GL_QUADRATIC_ATTENUATION,0.01)"), 1);
    EXPECT_EQ(GL.Count("Light(GL_LIGHT2"), 0);

    // An invisible light is skipped; lighting off in the list gives the head light.
    DS.LightList()->GetLight(0)->SetVisible(false);
    DS.LightList()->GetLight(1)->SetVisible(false);
    GL.ClearCalls();
    R.ApplyLighting(DS.LightList());
    // GL lights are handed out to visible lights in turn, not by their place in the list. With the
    // first two hidden, the third light moves up to GL_LIGHT0, and GL_LIGHT1, used by the previous
    // call, has to be switched off.
    EXPECT_EQ(GL.Count("Enable(GL_LIGHT0)"), 1);
    EXPECT_EQ(GL.Count("Disable(GL_LIGHT1)"), 1);
    // One visible light is enough to keep the head light away.
    EXPECT_EQ(GL.Count("Light(GL_LIGHT0,GL_POSITION,0.35"), 0);
    // The third light is still visible, but the list's switch overrides it and the head light
    // returns.
    DS.LightList()->SetEnableLighting(false);
    GL.ClearCalls();
    R.ApplyLighting(DS.LightList());
    EXPECT_EQ(GL.Count("Light(GL_LIGHT0,GL_POSITION,0.35,0.35,1,0)"), 1);
}

TEST_F(GLRenderer, ALightAtDistanceZeroHasNoFallOff)
{
    TLightSource *l = DS.LightList()->AddLight();
    l->SetBrightness(0.5);
    // One over the distance squared has no value at zero, so this distance means no quadratic term
    // at all.
    l->SetLightDistance(0);
    TGLLightParams p = GLLightParams(*l);
    EXPECT_EQ(p.Quadratic, 0);
    EXPECT_FLOAT_EQ(p.Constant, 0.5f);
    // In GL a cut-off of 180 degrees means that the light shines in all directions; a real spot
    // takes 0 to 90.
    EXPECT_EQ(p.SpotCutOff, 180);
    l->SetLightDistance(4);
    EXPECT_FLOAT_EQ(GLLightParams(*l).Quadratic, 1.0f / 16);

    l->SetLightStyle(lsSpot);
    l->SetSpotCutOff(60);
    l->SetSpotAttenuation(0.5);
    p = GLLightParams(*l);
    EXPECT_EQ(p.SpotCutOff, 60);
    EXPECT_EQ(p.SpotExponent, 30);
}

TEST_F(GLRenderer, GreyLinesStandOutFromTheBackground)
{
    // Over white the lines are 75 % of 255, about 191 or 0xBF. Black cannot be darkened, so white
    // is used there. A picture has no single colour and gets a fixed grey whatever Color says. For
    // a gradient from white to black the middle, 127.5, at 75 % gives about 96 or 0x60.
    struct Case
    {
        TGLBackgroundMode Mode;
        uint32_t Color, Top, Lines;
    } cases[] = {{bmFillColor, 0xFFFFFF, 0, 0xBFBFBF},   // 75 % grey
                 {bmFillColor, 0x000000, 0, 0xFFFFFF},
                 {bmPicture, 0, 0, 0xC0C0C0},
                 {bmInterpolateColor, 0xFFFFFF, 0x000000, 0x606060}};
    for (const Case &c : cases) {
        TGLBackground b(nullptr);
        b.SetMode(c.Mode);
        b.SetColor(c.Color);
        b.SetTopColor(c.Top);
        EXPECT_EQ(LinesColorOverBackground(b), c.Lines) << int(c.Mode);
    }

    // The same rule reached through the renderer: it takes the background from the host, so the
    // black set here must turn the forced grey lines white.
    Host.Look.SetMode(bmFillColor);
    Host.Look.SetColor(0x000000);
    R.SetForceGreyLinesColor(true);
    R.PrepareView(DS.ActiveViewport());
    EXPECT_EQ(R.LinesColor(), 0xFFFFFFu);
}

TEST_F(GLRenderer, RepaintRequestsCoalesceIntoOneDraftFrame)
{
    // Marks the frame as drawn. Repaint asks the host only when no request is pending, so without
    // this line the first call below might send nothing.
    R.SetNeedDraw(false);
    // Setting up the fixture may already have caused requests, so the test compares with the count
    // at this point.
    const int before = Host.Invalidations;
    R.Repaint();
    R.Repaint();
    EXPECT_EQ(Host.Invalidations, before + 1);
    EXPECT_TRUE(R.DraftRender());
    // Once the pending frame is marked as drawn, the next Repaint reaches the host again.
    R.SetNeedDraw(false);
    R.Repaint();
    EXPECT_EQ(Host.Invalidations, before + 2);

    // Update paints at once, which needs a window. Paints being 1 also shows that the Repaint
    // calls above only made requests.
    Host.Handle = true;
    R.Update();
    EXPECT_EQ(Host.Paints, 1);
}

TEST_F(GLRenderer, FlashesEndAfterTheirTimeOrNever)
{
    EXPECT_FALSE(R.FlashAnimation());
    R.FlashBody(TObject3D::CreateTemp<TTriMesh>(&DS), 1000);
    Now += 500;
    EXPECT_TRUE(R.FlashAnimation());
    // The phase is the elapsed share of the duration, 500 of 1000 ms.
    EXPECT_DOUBLE_EQ(R.FlashAnimationPhase(), 0.5);
    // The elapsed time is now 1001 ms, just past the duration. The flash is over and the renderer
    // lets go of the body too.
    Now += 501;
    EXPECT_FALSE(R.FlashAnimation());
    EXPECT_EQ(R.FlashBodyObject(), nullptr);

    // A duration of 0 means no end: the flash is still running after 5 x 1700 = 8500 ms.
    R.FlashBody(TObject3D::CreateTemp<TTriMesh>(&DS), 0);
    for (int i = 0; i < 5; ++i) {
        Now += 1700;
        EXPECT_TRUE(R.FlashAnimation());
    }
    // Passing no body stops the flash, even an endless one; the duration given with it does not
    // matter.
    R.FlashBody(nullptr, 2000);
    EXPECT_FALSE(R.FlashAnimation());
}

TEST_F(GLRenderer, MeshesApplyAMaterialOncePerRunOfLists)
{
    TMaterial *a = DS.MtList()->AddMaterial(QStringLiteral("a"));
    TMaterial *b = DS.MtList()->AddMaterial(QStringLiteral("b"));
    a->SetColorUse(true);
    b->SetColorUse(true);
    auto *m = TObject3D::CreateOwned<TTriMesh>(DS.Model());
    // Five lists form three runs: a a, b b, a. The material is sent at the start of each run, so a
    // is sent twice because b comes between. The lists are not merged: each keeps its own Begin.
    for (TMaterial *mt : {a, a, b, b, a})
        m->NewTriList(mt)->AddRect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, true);
    m->SizeChanged();
    Scene(dmShade);
    EXPECT_EQ(GL.Count("Material(GL_FRONT_AND_BACK,GL_SHININESS"), 3);
    EXPECT_EQ(GL.Count("Begin(GL_TRIANGLES)"), 5);
    EXPECT_EQ(GL.Count("LoadMatrix"), 5);   // each list's texture matrix
}

TEST_F(GLRenderer, DrawModesRunTheirPasses)
{
    AddBox();
    // The line modes that hide edges behind faces need a fill pass first, to put the faces into
    // the depth buffer. The polygon offset pushes those faces back a little, since edges lie at
    // the same depth as their faces and would otherwise show in patches. Showing hidden lines as
    // well takes a second line pass.
    struct Case
    {
        TModelDrawMode Mode;
        int Triangles, Lines;   // Begin calls of meshes in fill and line passes
        bool Offset;
    } cases[] = {{dmShade, 1, 0, false},
                 {dmLines, 0, 1, false},
                 {dmVisibleLine, 1, 1, true},
                 {dmVisibleAndHideLine, 1, 2, true},
                 {dmShadeAndLines, 1, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        Scene(c.Mode);
        EXPECT_EQ(GL.Count("Begin(GL_TRIANGLES)"), c.Triangles);
        EXPECT_EQ(GL.Count("Begin(GL_LINES)"), c.Lines);
        EXPECT_EQ(GL.Count("Enable(GL_POLYGON_OFFSET_FILL)"), c.Offset ? 1 : 0);
        // Whatever the mode, a scene has to leave GL as it found it: matrices and attributes
        // popped as often as pushed, each Begin ended, and the depth test off. A leftover would
        // carry over into the next frame.
        EXPECT_FALSE(R.Rendering());
        EXPECT_EQ(GL.MatrixDepth, 0);
        EXPECT_EQ(GL.AttribDepth, 0);
        EXPECT_EQ(GL.BeginDepth, 0);
        EXPECT_FALSE(GL.Enabled.count(GL_DEPTH_TEST));
    }
}

TEST_F(GLRenderer, HiddenLinesAreGreyAndThinBeforeTheVisibleOnes)
{
    AddBox();
    DS.SetGreyLinesWidth(0.5);
    DS.SetLinesWidth(2);
    DS.SetGreyLinesColor(0x808080);
    DS.SetLinesColor(0x0000FF);
    Scene(dmVisibleAndHideLine);
    const int grey = GL.IndexOf("LineWidth(0.5)");
    const int wide = GL.IndexOf("LineWidth(2)");
    // 0x80 of 255 is 0.50196..., so the pattern matches just the first digits of the red channel.
    const int greyColour = GL.Calls.indexOf(QRegularExpression("^Color\\(0.50"));
    const int firstLines = GL.IndexOf("Begin(GL_LINES)");
    // Searching from behind the first hit finds the second line pass, that of the visible edges.
    const int secondLines = GL.IndexOf("Begin(GL_LINES)", firstLines + 1);
    // A missing call gives a negative index, which would pass the "less than" check below.
    ASSERT_GE(grey, 0);
    EXPECT_LT(grey, firstLines);
    EXPECT_LT(greyColour, firstLines);
    // The wide lines must be set between the two passes: the thin grey ones come first, so that
    // the visible edges are drawn over them.
    EXPECT_LT(firstLines, wide);
    EXPECT_LT(wide, secondLines);
    EXPECT_LT(GL.IndexOf("Color(1,0,0,1)", wide), secondLines);
    // Grey is meant for the hidden pass alone; left on, it would colour the lines of later
    // drawings.
    EXPECT_FALSE(R.ForceGreyLinesColor());
}

TEST_F(GLRenderer, OutlinesOnlyForListsMarkedForThem)
{
    // This unmarked box stays in the model for the rest of the test; alone, it must not start the
    // stencil work at all.
    AddBox(false);
    Scene(dmLines, true);
    EXPECT_EQ(GL.Count("StencilFunc"), 0);

    AddBox(true);
    Scene(dmLines, true);
    // Compiled once, replayed for the other three panned drawings and the body.
    EXPECT_EQ(GL.Count("NewList"), 1);
    // The first panned drawing runs while the display list is compiled, so the calls are three
    // replays plus one for the body.
    EXPECT_EQ(GL.Count("CallList"), 4);
    EXPECT_EQ(GL.Count("DeleteLists"), 1);
    // The band is painted only where the stencil holds 1, which is why one rectangle over the
    // whole viewport is enough.
    EXPECT_EQ(GL.Count("StencilFunc(GL_EQUAL,1,1)"), 1);
    EXPECT_EQ(GL.Count("Begin(GL_QUADS)"), 1);   // the band painted over the viewport
    EXPECT_TRUE(GL.LiveLists.empty());
    EXPECT_FALSE(GL.Enabled.count(GL_STENCIL_TEST));

    // With the depth test the band is painted by the four panned drawings.
    Scene(dmVisibleLine, true);
    // Here the four panned drawings are repeated to paint the band, 4 + 4 calls, and the rectangle
    // is not needed.
    EXPECT_EQ(GL.Count("CallList"), 8);
    EXPECT_EQ(GL.Count("Begin(GL_QUADS)"), 0);
}

TEST_F(GLRenderer, HoleAxesOnlyInTheLineModes)
{
    auto *f = TObject3D::CreateOwned<TFastener>(DS.Model());
    THole *h = f->Holes().NewHole();
    // The hole starts at z = 2 and goes 10 deep along z. Its axis is drawn 5 further at both ends,
    // from 2 - 5 = -3 to 2 + 10 + 5 = 17. The x of 1 comes from the fitting's position, so the
    // expected vertices check both transforms.
    h->Direction = TVector3d(0, 0, 1);
    h->Position = TVector3d(0, 0, 2);
    f->SetPosition(TVector3d(1, 0, 0));
    h->Radius = 4;
    h->Depth = 10;
    for (TModelDrawMode m : {dmShade, dmLines, dmVisibleLine, dmVisibleAndHideLine, dmShadeAndLines}) {
        Scene(m, false, true);
        // The modes with hidden lines or with shading draw edges too, but no axes.
        const bool axes = m == dmLines || m == dmVisibleLine;
        EXPECT_EQ(GL.Count("LineStipple(2,"), axes ? 1 : 0) << int(m);
        if (axes) {
            // Seen along its axis from the default view: a cross and the axis.
            const int at = GL.IndexOf("Enable(GL_LINE_STIPPLE)");
            // The hole's frame, then the fitting's placement.
            EXPECT_EQ(GL.IndexOf("Vertex(1,0,-3)", at) - at, 1 + 8 + 1);
            EXPECT_EQ(GL.IndexOf("Vertex(1,0,17)", at), GL.IndexOf("Vertex(1,0,-3)", at) + 1);
        }
    }
}

TEST_F(GLRenderer, TheVertexBufferPathDrawsTheModelFromItsSets)
{
    AddBox();
    // Undoes the fixture's setting. The model is then marked as changed so that its buffers are
    // built for the coming scene.
    R.SetUseVBO(true);
    R.SetModelChanged();
    Scene(dmShadeAndLines);
    ASSERT_NE(R.ModelCache(), nullptr);
    EXPECT_EQ(R.ModelCache()->Count(), 1);
    EXPECT_EQ(GL.Count("BufferData"), 4);   // corners, normals, texture coordinates, edges
    EXPECT_EQ(GL.Count("DrawArrays(GL_TRIANGLES"), 1);
    EXPECT_EQ(GL.Count("DrawArrays(GL_LINES"), 1);
    // The buffers replace drawing vertex by vertex; a Begin here would mean that the faces were
    // drawn twice.
    EXPECT_EQ(GL.Count("Begin(GL_TRIANGLES)"), 0);
    EXPECT_EQ(GL.MatrixDepth, 0);
    // An unchanged model is not uploaded again; losing the context drops the buffers.
    Scene(dmShadeAndLines);
    EXPECT_EQ(GL.Count("BufferData"), 0);
    // Buffers belong to the GL context, so they have to be deleted before it goes, and the cache
    // that holds their names goes with them.
    R.RCDeleting();
    EXPECT_EQ(R.ModelCache(), nullptr);
    EXPECT_TRUE(GL.LiveBuffers.empty());
}

// Three boxes in one set: a selected one in the middle is tinted vertex by
// vertex and splits the faces' call in two, its edges still come from the
// buffers; an object colour starts a run of edges of its own.
TEST_F(GLRenderer, TheBuffersDrawWhatThePassReachesInRuns)
{
    TMaterial mt(QStringLiteral("m"));
    // The shared material puts the three boxes into one set. Their faces lie one after the other,
    // 12 vertices each: box 0 from 0, box 1 from 12, box 2 from 24.
    TTriMesh *boxes[3] = {AddBox(false, &mt), AddBox(false, &mt), AddBox(false, &mt)};
    R.SetUseVBO(true);
    Scene(dmShadeAndLines);
    ASSERT_EQ(R.ModelCache()->Count(), 1);
    EXPECT_EQ(GL.Count("DrawArrays(GL_TRIANGLES"), 1);
    boxes[1]->SetSelected(true);
    boxes[2]->SetColor(0x0000FF);
    Scene(dmShadeAndLines);
    // The selected middle box leaves the buffers' face run, so the faces before and after it need
    // a call each, 0 to 11 and 24 to 35.
    EXPECT_EQ(GL.Count("Begin(GL_TRIANGLES)"), 1);
    EXPECT_GE(GL.IndexOf("DrawArrays(GL_TRIANGLES,0,12)"), 0);
    EXPECT_GE(GL.IndexOf("DrawArrays(GL_TRIANGLES,24,12)"), 0);
    // Edges of boxes 0 and 1 in the lines colour, box 2's in its own.
    EXPECT_EQ(GL.Count("DrawArrays(GL_LINES"), 2);
    // Each box has 16 edge vertices, so boxes 0 and 1 share the first 32 and box 2 starts at 32.
    const int own = GL.IndexOf("DrawArrays(GL_LINES,32,16)");
    ASSERT_GT(GL.IndexOf("DrawArrays(GL_LINES,0,32)"), 0);
    ASSERT_GT(own, 0);
    // The colour in force for a draw call is the last one set before it, hence the search
    // backwards from that call.
    const int colour = int(GL.Calls.mid(0, own).lastIndexOf(QRegularExpression("^Color\\(.*")));
    EXPECT_EQ(GL.Calls.value(colour), QStringLiteral("Color(1,0,0,1)"));
    EXPECT_EQ(GL.MatrixDepth, 0);
    R.RCDeleting();
}

TEST_F(GLRenderer, ComputedOutlinesAreKeptWhileTheViewPans)
{
    AddBox(true);
    // DrawBoundaries is called here on its own after the scene, so the rendering state is switched
    // on around it by hand.
    auto outline = [this] {
        Scene(dmLines, true);
        R.SetRendering(true);
        R.DrawBoundaries();
        R.SetRendering(false);
    };
    outline();
    EXPECT_EQ(R.BoundaryCache()->Count(), 1);
    EXPECT_GT(GL.Count("Vertex("), 0);
    EXPECT_EQ(GL.MatrixDepth, 0);
    // A pan moves the cached contours by the extra transform.
    DS.SetMoveX(30);
    outline();
    EXPECT_EQ(R.BoundaryCache()->Count(), 1);
    // M[3][0] is the shift along x. It is not zero because the contours were computed before the
    // pan and are now moved into place.
    EXPECT_NE(R.BoundaryCache()->AdvTransform().M[3][0], 0);
    // A turn computes them anew for the new view.
    DS.SetAngleY(DS.AngleY() + 30);
    outline();
    EXPECT_EQ(R.BoundaryCache()->Count(), 1);
    // The pan of 30 is still set, yet the shift is back to zero: the new contours were computed
    // for the view as it now stands, pan included. The count stays at 1, as they replace the old
    // ones.
    EXPECT_EQ(R.BoundaryCache()->AdvTransform().M[3][0], 0);
}

TEST_F(GLRenderer, TextIsDrawnInTheProgramsStrokeFontDuringAPassOnly)
{
    // Without a stroke symbol for this letter nothing would be drawn in either case, and the
    // checks below would say nothing about the pass.
    ASSERT_NE(R.GetFont()->GetSymbol('A'), nullptr);
    R.DrawText(QStringLiteral("A"), 10, M_PI / 2);
    EXPECT_EQ(GL.Count("Begin(GL_LINES)"), 0);
    R.SetRendering(true);
    R.DrawText(QStringLiteral("A"), 10, M_PI / 2);
    R.SetRendering(false);
    EXPECT_EQ(GL.Count("Begin(GL_LINES)"), 1);
    EXPECT_EQ(GL.MatrixDepth, 0);
}

TEST_F(GLRenderer, TexturesLiveInVideoMemoryWhileTheLastViewUsesThem)
{
    // Counts the calls that steer the life of textures. Its end is counted through a pointer to a
    // variable of the test, since the object's own fields cannot be read once it is deleted.
    struct TFakeCache : IGLTextureCache
    {
        int Loads = 0, Clears = 0, Unloads = 0, UnloadAlls = 0;
        int *Freed;
        explicit TFakeCache(int *F) : Freed(F) {}
        ~TFakeCache() override { ++*Freed; }
        std::unique_ptr<TCustomTexture> Load(const QString &, bool) override
        {
            ++Loads;
            return std::make_unique<TFakeTexture>();
        }
        std::unique_ptr<TCustomTexture> Load(const QImage &, bool) override { return nullptr; }
        void ClearUseMarks() override { ++Clears; }
        void UnloadUnused() override { ++Unloads; }
        void UnloadAll() override { ++UnloadAlls; }
        QString DefaultTexture() const override { return {}; }
        void SetDefaultTexture(const QString &) override {}
        bool GetTextureData(const QString &, bool, int &, int &, std::vector<uint8_t> &) override { return false; }
    };
    int freed = 0;
    auto *cache = new TFakeCache(&freed);
    // With true the renderer takes over the cache and deletes it when another one is set.
    R.SetTextures(cache, true);
    TMaterial wood(QStringLiteral("wood"));
    wood.SetPath(QStringLiteral("wood.jpg"));
    R.PrepareView(DS.ActiveViewport());
    R.SetMaterial(&wood);
    R.SetMaterial(&wood);
    EXPECT_EQ(cache->Loads, 1);   // kept in the material
    // A new view clears the use marks, and materials set them again while drawing. What is
    // unmarked afterwards can be unloaded, which is the step that ResetModelChanged triggers
    // below.
    EXPECT_EQ(cache->Clears, 1);
    R.ResetModelChanged();
    EXPECT_EQ(cache->Unloads, 1);
    R.RCDeleting();
    EXPECT_EQ(cache->UnloadAlls, 1);
    // The cache pointer must not be used after this line, so only the test's own counter is
    // checked.
    R.SetTextures(nullptr, false);
    EXPECT_EQ(freed, 1);
}

TEST_F(GLRenderer, ContextOptionsAndTheSelectedMaterialsEdges)
{
    GL.Version = "1.1 Mesa";
    R.SetDefaultOptions();
    // Separate specular colour came with OpenGL 1.2, so the renderer must not ask a 1.1 context
    // for it.
    EXPECT_EQ(GL.Count("LightModel(GL_LIGHT_MODEL_COLOR_CONTROL"), 0);
    GL.Version = "2.1 Mesa 22.3.6";
    R.SetDefaultOptions();
    EXPECT_EQ(GL.Count("LightModel(GL_LIGHT_MODEL_COLOR_CONTROL"), 1);
    // The recorder was not cleared in between, so 2 means once for each version: this option does
    // not depend on it.
    EXPECT_EQ(GL.Count("LightModel(GL_LIGHT_MODEL_LOCAL_VIEWER,1)"), 2);

    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("oak"));
    TTriMesh *m = AddBox(false, mt);
    // The shift of 5 makes this mesh recognisable: GL matrices are listed by columns, so it
    // appears as the thirteenth value of the matrix. The box added next has another material and
    // stays at the origin.
    m->SetPosition(TVector3d(5, 0, 0));
    AddBox();
    R.SetSelectedMaterial(mt);
    Scene(dmShade);
    // After the scene: the mesh of that material, placed, its edges as lines.
    const int at = GL.IndexOf("MultMatrixd(1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1)", GL.IndexOf("Disable(GL_DEPTH_TEST)"));
    ASSERT_GE(at, 0);
    // The edges follow directly after the mesh's own matrix, so they are drawn in the place where
    // the mesh stands.
    EXPECT_EQ(GL.Calls[at + 1], "Begin(GL_LINES)");
}

TEST_F(GLRenderer, AHighlightLeavesTheDepthTestAsItFoundIt)
{
    TTriMesh *m = AddBox();
    // The highlight is drawn here without Scene, so the view has to be prepared by hand.
    R.PrepareView(DS.ActiveViewport());
    // Both starting states are needed: code that simply switched the test on, or simply off, at
    // the end would pass one of them.
    for (bool before : {true, false}) {
        if (before)
            GL.Enable(GL_DEPTH_TEST);
        else
            GL.Disable(GL_DEPTH_TEST);
        // This clears the list of calls but not the recorded GL state, so the depth test set above
        // still holds when the highlight is drawn.
        GL.ClearCalls();
        R.DrawHighlighted(m, clDefaultColor, 0.5);
        EXPECT_GE(GL.IndexOf("Disable(GL_DEPTH_TEST)"), 0) << "the highlight draws over the model";
        EXPECT_EQ(GL.IsEnabled(GL_DEPTH_TEST), before);
    }
}
