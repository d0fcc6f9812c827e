// Flat faces bounded by contours turned into triangles by GLU's polygon
// tessellator. The tessellator object belongs to the designer (one per
// designer, so preview builds on worker threads never share one); it needs
// no GL context.
#pragma once

#include "geometry/Geometry3D.h"

struct GLUtesselator;

// What the tessellator's callbacks deliver to the triangulator that runs it.
class IGLUTessSink
{
public:
    virtual ~IGLUTessSink() = default;
    virtual void TessVertex(const TVector3d *Point) = 0;
    virtual void TessEdgeFlag(bool Flag) = 0;
    // A new point where contours cross; its address must stay valid until
    // the polygon ends.
    virtual const TVector3d *TessCombine(const double Coords[3]) = 0;
};

// A tessellator with the vertex, edge-flag and combine callbacks (each with
// polygon data, which must be an IGLUTessSink); default odd winding rule.
GLUtesselator *NewDesignerTesselator();
void FreeDesignerTesselator(GLUtesselator *Tess) noexcept;
