/*
 * Passes overlay drawing straight to OpenGL's immediate mode and converts between packed 32-bit
 * colours, red in the lowest byte, and floating-point components. The direct overlay keeps no
 * state of its own, so the GLColor4 without an overlay argument can make one on the spot.
 * Unpacking accepts every integer, while packing goes through ColorByte and can raise.
 */
#include "kernel3d/GLUtils.h"

#include "platform/SysUtils.h"

#include <GL/gl.h>

void TGLDirectOverlay::Begin(TGLBeginMode Mode)
{
    // The number is passed on unchanged, so TGLBeginMode must keep the values of GL's primitive
    // modes.
    glBegin(static_cast<GLenum>(Mode));
}

void TGLDirectOverlay::End()
{
    glEnd();
}

void TGLDirectOverlay::Vertex2d(double x, double y)
{
    glVertex2d(x, y);
}

void TGLDirectOverlay::Vertex3d(double x, double y, double z)
{
    glVertex3d(x, y, z);
}

void TGLDirectOverlay::Vertex2f(float x, float y)
{
    const GLfloat v[2] = {x, y};
    glVertex2fv(v);
}

void TGLDirectOverlay::Color4f(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
}

TGLColor4 TGLDirectOverlay::CurrentColor()
{
    TGLColor4 c{};
    // GL refuses state queries between glBegin and glEnd, so read the colour outside such a pair.
    glGetFloatv(GL_CURRENT_COLOR, c.data());
    return c;
}

void TGLDirectOverlay::LineWidth(float Width)
{
    glLineWidth(Width);
}

float TGLDirectOverlay::CurrentLineWidth()
{
    GLfloat w = 0;
    glGetFloatv(GL_LINE_WIDTH, &w);
    return w;
}

void TGLDirectOverlay::PointSize(float Size)
{
    glPointSize(Size);
}

// --- colours ------------------------------------------------------------------------

TGLColor4 ColorToRGBA(uint32_t Color, double Alpha) noexcept
{
    // The top byte is ignored: 0x000080FF gives red 1, green 128/255 (about 0.502) and blue 0.
    return {float((Color & 0xFF) / 255.0), float(((Color >> 8) & 0xFF) / 255.0),
            float(((Color >> 16) & 0xFF) / 255.0), float(Alpha)};
}

TGLColor4 ColorToRGBA2(uint32_t Color, double Alpha) noexcept
{
    return ColorToRGBA(Color, Alpha);
}

TVector3d ColorToRGB(uint32_t Color) noexcept
{
    return TVector3d((Color & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, ((Color >> 16) & 0xFF) / 255.0);
}

void GLColor4(IGLOverlay &GL, uint32_t Color, double Alpha)
{
    const TGLColor4 c = ColorToRGBA(Color, Alpha);
    GL.Color4f(c[0], c[1], c[2], c[3]);
}

void GLColor4(uint32_t Color, double Alpha)
{
    TGLDirectOverlay gl;
    GLColor4(gl, Color, Alpha);
}

namespace {
uint32_t ColorByte(double v)
{
    // The range is checked after rounding: -0.001 becomes 0 and passes, 1.01 becomes 258 and
    // raises.
    const int64_t r = Round(v * 255);
    if (r < 0 || r > 255)
        RaiseRangeError();
    return static_cast<uint32_t>(r);
}
} // namespace

uint32_t RGBToColor(const TVector3d &C)
{
    // (1, 0.5, 0) gives 255 + 128 * 256 = 33023, that is 0x0080FF.
    return ColorByte(C.x) + ColorByte(C.y) * 256 + ColorByte(C.z) * 65536;
}

uint32_t RGBAToColor(const TGLColor4 &C)
{
    // Alpha is dropped; the packed colour has no place for it.
    return RGBToColor(TVector3d(C[0], C[1], C[2]));
}
