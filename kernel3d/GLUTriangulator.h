// Flat faces bounded by contours turned into triangles by GLU's polygon
// tessellator. The tessellator object belongs to the designer (one per
// designer, so preview builds on worker threads never share one); it needs
// no GL context.
#pragma once

#include "kernel3d/Triangles3D.h"
#include "geometry/Geometry3D.h"

#include <array>
#include <memory>
#include <vector>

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

class TVectorList;

// Whether GLU's tessellator can take the point: it reads through null
// pointers on points that are not finite or far beyond any model (damaged
// files give such outlines and meshes).
bool IsTessellatable(const TVector3d &P) noexcept;

// A triangle list that fills itself from one or several closed contours of
// one plane (outer boundary and holes): triangles with the given normal,
// texture coordinates x, y and the contour sides flagged as edges. It runs
// the tessellator of its owning mesh's designer. Like every list of a mesh
// it belongs to that mesh once made: new TGLUTriangulator(Mesh).
class TGLUTriangulator : public TTriangleList, private IGLUTessSink
{
public:
    // Points the tessellator may add where contours cross, per polygon.
    static constexpr int MaxCombinedVertices = 128;

    explicit TGLUTriangulator(TObject3D *AOwner, TMaterial *AMaterial = nullptr);
    ~TGLUTriangulator() override;

    // One contour; a closing repeat of the first point is left out. Fewer
    // than three points add nothing.
    void Triangulate(const TVectorList &Contour, const TVector3d &Normal);
    // The region bounded by all contours (odd winding). The lists must not
    // change until the call returns.
    void Triangulate(const std::vector<const TVectorList *> &Contours, const TVector3d &Normal);

private:
    void TessVertex(const TVector3d *Point) override;
    void TessEdgeFlag(bool Flag) override;
    const TVector3d *TessCombine(const double Coords[3]) override;
    GLUtesselator *Tesselator() const;
    void BeginPolygon(const TVector3d &Normal);
    void EndPolygon(GLUtesselator *Tess);

    int FTessTriangle = -1;   // index of the triangle being filled
    int FTessPoint = 0;
    bool FTessEdgeFlag = false;
    TVector3d FNormal{};
    // Addresses handed to the tessellator stay put: one block, never grown;
    // the count starts again with every polygon.
    std::unique_ptr<std::array<TVector3d, MaxCombinedVertices>> FNewVertices;
    int FNewCount = 0;
    bool FOverflow = false;
    TVector3d FOverflowPoint{};
};
