/*
 * Paints what lies behind the model: a plain clear, a gradient quad or a textured quad, chosen by
 * the mode. The setters store state that Paint reads for one viewport; a mode change also gives
 * the internal material its path and asks the renderer to repaint. Paint replaces the matrices and
 * several GL switches, so the caller loads its own camera afterwards.
 */
#include "render/GLBackground.h"

#include "render/GLApi.h"

#include "kernel3d/Materials3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Viewport3D.h"

namespace {
// Red sits in the low byte, so 0x00FF0000 is sent as (0, 0, 255), which is blue.
void GLColor(TGLApi &GL, uint32_t C)
{
    GL.Color4ub(GLubyte(C & 0xFF), GLubyte((C >> 8) & 0xFF), GLubyte((C >> 16) & 0xFF), 255);
}

// How often the picture repeats over Pixels when it repeats every Size
// pixels (-1: stretched once; 0: at the texture's own size TextureSize).
double Repeats(int Size, int Pixels, int TextureSize)
{
    if (Size > 0)
        return double(Pixels) / Size;
    // With Size 0, a 256-pixel texture over 1024 pixels repeats 4 times. When the texture size is
    // unknown (0), the result falls through to 1 and the picture is stretched.
    if (Size == 0 && TextureSize > 0)
        return double(Pixels) / TextureSize;
    return 1;
}
} // namespace

TGLBackground::TGLBackground(TRenderer *ARender)
    : FRender(ARender), FMt(std::make_unique<TMaterial>(QStringLiteral("~Background")))
{
}

TGLBackground::~TGLBackground() = default;

void TGLBackground::SetMode(TGLBackgroundMode Value)
{
    FMode = Value;
    const QString path = FMode == bmPicture ? FImage : QString();
    if (FMt->Path() != path)
        FMt->SetPath(path);
    if (FRender)
        FRender->Repaint();
}

void TGLBackground::SetImage(const QString &Value)
{
    FImage = Value;
    // Setting the same mode again hands the new path to the material and repaints. In other modes
    // the path waits in FImage until bmPicture is chosen.
    if (FMode == bmPicture)
        SetMode(FMode);
}

void TGLBackground::AssignTo(TGLBackground &Dest) const
{
    Dest.SetMode(FMode);
    Dest.SetColor(FColor);
    Dest.SetTopColor(FTopColor);
    Dest.SetImage(FImage);
    Dest.FImageWidth = FImageWidth;
    Dest.FImageHeight = FImageHeight;
}

void TGLBackground::Paint(TGLApi &GL, const TViewport3D &Viewport) const
{
    TGLBackgroundMode mode = FMode;
    if (mode == bmInterpolateColor && FColor == FTopColor)
        mode = bmFillColor;
    // Clearing the depth buffer obeys the depth mask, so the mask is opened before either clear.
    GL.DepthMask(true);
    // Fractions of the window become clip coordinates, for example 0.5 gives 0; they can be used
    // as they are because both matrices are set to identity.
    const double L = Viewport.Left() * 2 - 1, R = Viewport.Right() * 2 - 1;
    const double T = Viewport.Top() * 2 - 1, B = Viewport.Bottom() * 2 - 1;

    if (mode == bmFillColor) {
        GL.ClearColor((FColor & 0xFF) / 255.0f, ((FColor >> 8) & 0xFF) / 255.0f, ((FColor >> 16) & 0xFF) / 255.0f, 0);
        GL.Clear(Viewport.DrawMode() == dmLines ? GL_COLOR_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }

    GL.Clear(GL_DEPTH_BUFFER_BIT);
    GL.Disable(GL_DEPTH_TEST);
    GL.Disable(GL_LIGHTING);
    if (mode == bmPicture)
        GL.DepthMask(false);
    GL.Disable(GL_CULL_FACE);
    if (mode == bmPicture) {
        GL.MatrixMode(GL_TEXTURE);
        GL.LoadIdentity();
    }
    GL.MatrixMode(GL_PROJECTION);
    GL.LoadIdentity();
    GL.MatrixMode(GL_MODELVIEW);
    GL.LoadIdentity();
    GL.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    if (mode == bmInterpolateColor) {
        GL.ShadeModel(GL_SMOOTH);
        GL.Begin(GL_QUADS);
        GLColor(GL, FTopColor);
        GL.Vertex2d(L, T);
        GL.Vertex2d(R, T);
        GLColor(GL, FColor);
        GL.Vertex2d(R, B);
        GL.Vertex2d(L, B);
        GL.End();
        return;
    }

    GL.Enable(GL_TEXTURE_2D);
    if (FRender)
        FRender->SetMaterial(FMt.get());
    GLColor(GL, 0x00FFFFFF);
    const auto *image = dynamic_cast<const IGLTextureImage *>(FMt->TextureObject());
    const double sx = Repeats(FImageWidth, Viewport.WWidth(), image ? image->ImageWidth() : 0);
    const double sy = Repeats(FImageHeight, Viewport.WHeight(), image ? image->ImageHeight() : 0);
    // The picture's top at the top; it repeats through the texture's wrapping.
    GL.Begin(GL_QUADS);
    GL.TexCoord2d(0, 0);
    // This quad covers the whole window, and the scissor box set by the view cuts it to one
    // viewport.
    GL.Vertex2d(-1, 1);
    GL.TexCoord2d(sx, 0);
    GL.Vertex2d(1, 1);
    GL.TexCoord2d(sx, sy);
    GL.Vertex2d(1, -1);
    GL.TexCoord2d(0, sy);
    GL.Vertex2d(-1, -1);
    GL.End();
    GL.DepthMask(true);
}
