// The view background, recorded call by call.
#include "render/GLApi.h"
#include "render/GLBackground.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Viewport3D.h"

#include <gtest/gtest.h>

namespace {
// Stands in for the real renderer and notes what the background asks of it. A null material is
// noted as "-", which keeps it apart from a material whose path is empty.
class TCountingRenderer : public TNullRenderer
{
public:
    int Repaints = 0;
    QStringList Materials;
    void Repaint() override { ++Repaints; }
    void SetMaterial(TMaterial *Mt) override { Materials << (Mt ? Mt->Path() : QStringLiteral("-")); }
};

// A texture object that knows its picture's size.
class TSizedTexture : public TCustomTexture, public IGLTextureImage
{
public:
    int ImageWidth() const override { return 200; }
    int ImageHeight() const override { return 50; }
};

// The order of the members matters: B takes the address of R, and V refers to a viewport of DS, so
// R and DS are built first. The 400 x 300 window is the base of the texture repeats worked out
// below.
struct Background : ::testing::Test
{
    TCountingRenderer R;
    TDesigner3D DS;
    TGLBackground B{&R};
    TGLRecorder GL;
    TViewport3D &V = *DS.ActiveViewport();
    Background() { DS.SetWindowSize(400, 300); }
};
} // namespace

// No mode is set, so this also pins the gradient as the mode of a new background.
TEST_F(Background, GradientRunsFromTopToBottomColourOverTheViewport)
{
    // The corners follow from the viewport's fractions as 2 * f - 1: left 0.5 gives x = 0 and
    // bottom 0.25 gives y = -0.5, while the right and top edges stay at 1.
    V.SetLeft(0.5);
    V.SetBottom(0.25);
    B.SetColor(0x000000FF);   // red at the bottom
    B.SetTopColor(0x00FF0000);
    B.Paint(GL, V);
    // The whole list is compared, so order counts. Depth writes are turned on first because
    // glClear leaves the depth buffer alone while they are off.
    EXPECT_EQ(GL.Calls, QStringList({"DepthMask(true)", "Clear(GL_DEPTH_BUFFER_BIT)", "Disable(GL_DEPTH_TEST)",
                                     "Disable(GL_LIGHTING)", "Disable(GL_CULL_FACE)", "MatrixMode(GL_PROJECTION)",
                                     "LoadIdentity()", "MatrixMode(GL_MODELVIEW)", "LoadIdentity()",
                                     "PolygonMode(GL_FRONT_AND_BACK,GL_FILL)", "ShadeModel(GL_SMOOTH)",
                                     "Begin(GL_QUADS)", "Color(0,0,1,1)", "Vertex(0,1,0)", "Vertex(1,1,0)",
                                     "Color(1,0,0,1)", "Vertex(1,-0.5,0)", "Vertex(0,-0.5,0)", "End()"}));
}

TEST_F(Background, FillsClearTheDepthUnlessTheViewShowsLines)
{
    struct Case
    {
        TGLBackgroundMode Mode;
        uint32_t Top;
        TModelDrawMode Draw;
        const char *Clear;
    };
    const Case cases[] = {
        {bmFillColor, 0x00FF0000, dmShade, "Clear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"},
        {bmFillColor, 0x00FF0000, dmLines, "Clear(GL_COLOR_BUFFER_BIT)"},
        // A gradient of one colour is a fill.
        {bmInterpolateColor, 0x00336699, dmShade, "Clear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT)"},
    };
    // B and V carry over from one case to the next, so each pass sets every value it depends on.
    for (const Case &c : cases) {
        GL.ClearCalls();
        B.SetMode(c.Mode);
        B.SetColor(0x00336699);
        B.SetTopColor(c.Top);
        V.SetDrawMode(c.Draw);
        B.Paint(GL, V);
        // 0x00336699 has red 0x99 = 153, and 153 / 255 = 0.6; green 0x66 gives 0.4 and blue 0x33
        // gives 0.2. In the fill mode the differing top colour must not show.
        EXPECT_EQ(GL.Calls, QStringList({"DepthMask(true)", "ClearColor(0.6,0.4,0.2,0)", c.Clear})) << c.Clear;
    }
}

TEST_F(Background, PictureRepeatsAtItsSizeAndFollowsTheImage)
{
    B.SetImage(QStringLiteral("wood.jpg"));
    // Outside the picture mode the image name is only remembered; the material gets it when the
    // mode changes. The single repaint counted below covers both calls.
    EXPECT_TRUE(B.Mt()->Path().isEmpty());
    B.SetMode(bmPicture);
    EXPECT_EQ(B.Mt()->Path(), "wood.jpg");
    EXPECT_EQ(R.Repaints, 1);
    B.SetImage(QStringLiteral("stone.jpg"));
    EXPECT_EQ(B.Mt()->Path(), "stone.jpg");

    struct Case
    {
        int W, H;
        bool Sized;
        const char *Corner;
    };
    // The far corner's coordinate is the viewport divided by the picture: 400 / 100 = 4 and 300 /
    // 150 = 2. Size -1 stretches one copy over the view. Size 0 takes the texture's own size, 400
    // / 200 = 2 and 300 / 50 = 6, or stretches when there is no texture object.
    const Case cases[] = {{100, 150, false, "TexCoord(4,2)"},
                          {-1, -1, false, "TexCoord(1,1)"},
                          {0, 0, false, "TexCoord(1,1)"},
                          {0, 0, true, "TexCoord(2,6)"}};
    for (const Case &c : cases) {
        GL.ClearCalls();
        B.SetImageWidth(c.W);
        B.SetImageHeight(c.H);
        B.Mt()->SetTextureObject(c.Sized ? std::make_unique<TSizedTexture>() : nullptr);
        B.Paint(GL, V);
        // A vertex takes the texture coordinate current when it is issued, so the coordinate has
        // to come directly before its vertex.
        EXPECT_EQ(GL.IndexOf(c.Corner), GL.IndexOf("Vertex(1,-1,0)") - 1) << c.Corner;
    }
    // The texture is bound through the renderer with the depth writes off.
    EXPECT_EQ(R.Materials.back(), "stone.jpg");
    // With depth writes off the picture cannot hide the model drawn after it; they must be back on
    // at the end, or later drawing would leave no depth.
    EXPECT_LT(GL.IndexOf("DepthMask(false)"), GL.IndexOf("Begin(GL_QUADS)"));
    EXPECT_EQ(GL.Calls.back(), "DepthMask(true)");
    EXPECT_TRUE(GL.IsEnabled(GL_TEXTURE_2D));

    // Leaving the picture mode empties the material's path but keeps the image name, so returning
    // to the mode below brings back stone.jpg without another SetImage.
    B.SetMode(bmFillColor);
    EXPECT_TRUE(B.Mt()->Path().isEmpty());

    // Has no renderer, so AssignTo must manage without one to notify. The width of 0 expected at
    // the end is left from the last case above.
    TGLBackground copy(nullptr);
    B.SetMode(bmPicture);
    B.AssignTo(copy);
    EXPECT_EQ(copy.Mode(), bmPicture);
    EXPECT_EQ(copy.Mt()->Path(), "stone.jpg");
    EXPECT_EQ(copy.ImageWidth(), 0);
}
