// Filled shapes of the actions' 2D overlays, drawn through the designer's
// overlay target in view pixels.
#pragma once

#include "geometry/Geometry2D.h"
#include "kernel3d/GLUtils.h"

#include <initializer_list>

// GL_POLYGON: the overlay passes primitive kinds through unchanged.
inline constexpr TGLBeginMode bmPolygon = static_cast<TGLBeginMode>(0x0009);

inline void OverlayPolygon(IGLOverlay &GL, std::initializer_list<T2DPoint> Points, TGLBeginMode Mode)
{
    GL.Begin(Mode);
    for (const T2DPoint &p : Points)
        GL.Vertex2d(p.x, p.y);
    GL.End();
}

inline void OverlayFillRect(IGLOverlay &GL, double X1, double Y1, double X2, double Y2)
{
    OverlayPolygon(GL, {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}}, bmPolygon);
}
