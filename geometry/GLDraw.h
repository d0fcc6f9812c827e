// The immediate-mode drawing calls the 2D elements issue. The geometry library
// does not link OpenGL: it draws through the current IGLDraw, which the
// designer that paints points at its GL context for the scope of a paint (and
// tests at a recorder). With no current target, drawing does nothing.
//
// The current target is per thread, as a GL context is current per thread: a
// preview painting on a worker thread never draws into the main window.
#pragma once

#include <cstdint>

// Primitive kinds of Begin; the values are OpenGL's, so a GL target passes
// them through unchanged.
enum TGLBeginMode : uint32_t {
    bmPoints = 0x0000,     // GL_POINTS
    bmLines = 0x0001,      // GL_LINES
    bmLineLoop = 0x0002,   // GL_LINE_LOOP
    bmLineStrip = 0x0003,  // GL_LINE_STRIP
};

class IGLDraw
{
public:
    virtual ~IGLDraw() = default;
    virtual void Begin(TGLBeginMode Mode) = 0;
    virtual void End() = 0;
    virtual void Vertex2d(double x, double y) = 0;
    virtual void Vertex3d(double x, double y, double z) = 0;
    // An own colour (0x00BBGGRR, alpha 1) for what follows, and back to the
    // colour before it (a GL target pushes the current-colour attribute).
    virtual void PushColor(uint32_t /*Color*/) {}
    virtual void PopColor() {}
};

// This thread's target.
IGLDraw *CurrentGLDraw() noexcept;
// Returns the previous target.
IGLDraw *SetCurrentGLDraw(IGLDraw *Target) noexcept;

// Makes Target current for the scope and restores the previous one after.
class TGLDrawScope
{
public:
    explicit TGLDrawScope(IGLDraw *Target) noexcept : FPrevious(SetCurrentGLDraw(Target)) {}
    ~TGLDrawScope() { SetCurrentGLDraw(FPrevious); }
    TGLDrawScope(const TGLDrawScope &) = delete;
    TGLDrawScope &operator=(const TGLDrawScope &) = delete;

private:
    IGLDraw *FPrevious;
};
