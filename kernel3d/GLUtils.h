// Colour conversions between the window system's 32-bit colours ($00BBGGRR)
// and OpenGL's floating-point colours, and the GL calls of overlay painting.
#pragma once

#include "geometry/GLDraw.h"
#include "geometry/Geometry3D.h"

#include <array>
#include <cstdint>

using TGLColor4 = std::array<float, 4>;

// The GL state and vertex calls the overlay canvas issues. A view points its
// designer at its own GL context (TGLDirectOverlay); tests record the calls.
class IGLOverlay : public IGLDraw
{
public:
    virtual void Vertex2f(float x, float y) = 0;
    virtual void Color4f(float r, float g, float b, float a) = 0;
    virtual TGLColor4 CurrentColor() = 0;
    virtual void LineWidth(float Width) = 0;
    virtual float CurrentLineWidth() = 0;
    virtual void PointSize(float Size) = 0;
};

// Calls OpenGL in whatever context is current on the calling thread.
class TGLDirectOverlay : public IGLOverlay
{
public:
    void Begin(TGLBeginMode Mode) override;
    void End() override;
    void Vertex2d(double x, double y) override;
    void Vertex3d(double x, double y, double z) override;
    void Vertex2f(float x, float y) override;
    void Color4f(float r, float g, float b, float a) override;
    TGLColor4 CurrentColor() override;
    void LineWidth(float Width) override;
    float CurrentLineWidth() override;
    void PointSize(float Size) override;
};

// The current GL colour, opaque unless Alpha says otherwise.
void GLColor4(IGLOverlay &GL, uint32_t Color, double Alpha);
// The same in the current GL context (the 3D view's own painting).
void GLColor4(uint32_t Color, double Alpha);
TGLColor4 ColorToRGBA(uint32_t Color, double Alpha) noexcept;
TGLColor4 ColorToRGBA2(uint32_t Color, double Alpha) noexcept;
TVector3d ColorToRGB(uint32_t Color) noexcept;
// Each of red, green and blue times 255, rounded halves to even; a component
// outside 0..255 raises ERangeError.
uint32_t RGBAToColor(const TGLColor4 &C);
uint32_t RGBToColor(const TVector3d &C);
