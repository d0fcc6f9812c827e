/*
 * Splits planar contours, with holes or crossing edges, into triangles appended to the list
 * itself. Triangulate checks the points, resets the per-polygon state and feeds the contours to
 * the designer's GLU tessellator, which calls back into TessVertex, TessEdgeFlag and TessCombine.
 * Those build one triangle from three successive vertices. Errors are thrown before the polygon is
 * opened or after it is ended, and an overflow leaves the triangles already added in the list.
 */
#include "kernel3d/GLUTriangulator.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Object3D.h"
#include "geometry/VectorListsLib.h"

#include <GL/glu.h>

#include <cmath>

TGLUTriangulator::TGLUTriangulator(TObject3D *AOwner, TMaterial *AMaterial) : TTriangleList(AOwner, AMaterial) {}

TGLUTriangulator::~TGLUTriangulator() = default;

GLUtesselator *TGLUTriangulator::Tesselator() const
{
    GLUtesselator *t = Owner() && Owner()->DS() ? Owner()->DS()->GLUTesselator() : nullptr;
    if (!t)
        throw E3DError(QStringLiteral("Contour tesselation failed. No tesselator"));
    return t;
}

void TGLUTriangulator::BeginPolygon(const TVector3d &Normal)
{
    FTessPoint = 0;
    FTessEdgeFlag = false;
    FTessTriangle = -1;
    FNormal = Normal;
    // The combined points of the previous polygon may be overwritten from here on, as its
    // triangles hold copies.
    FNewCount = 0;
    FOverflow = false;
}

bool IsTessellatable(const TVector3d &P) noexcept
{
    constexpr double MaxTessCoord = 1e9;
    // Written as "within the limit" so that a NaN coordinate, for which each comparison is false,
    // is refused too.
    return std::abs(P.x) <= MaxTessCoord && std::abs(P.y) <= MaxTessCoord && std::abs(P.z) <= MaxTessCoord;
}

namespace {

// A polygon with a point the tessellator can't take is refused before it
// reaches it.
void CheckTessPoints(const TVectorList &Contour, int Count)
{
    for (int i = 0; i < Count; ++i) {
        if (!IsTessellatable(Contour.begin()[i]))
            throw E3DError(QStringLiteral("Contour tesselation failed. Invalid point"));
    }
}

} // namespace

// The polygon is always ended; a combine overflow is reported only then, so
// that no exception ever crosses the tessellator's own frames.
void TGLUTriangulator::EndPolygon(GLUtesselator *Tess)
{
    gluTessEndPolygon(Tess);
    FTessTriangle = -1;
    if (FOverflow)
        throw E3DError(QStringLiteral("Contour tesselation failed. Too many combined vertices"));
}

void TGLUTriangulator::Triangulate(const TVectorList &Contour, const TVector3d &Normal)
{
    int n = Contour.Count();
    if (n < 3)
        return;
    // A closing point equal to the first is left out: a square given as 5 points is passed on as
    // 4.
    if (IsEqualVectors(Contour.GetItem(0), Contour.GetItem(n - 1)))
        --n;
    CheckTessPoints(Contour, n);
    // Fetched after the point check and before the polygon is opened, so a throw from either
    // leaves no polygon half open in the shared tessellator.
    GLUtesselator *tess = Tesselator();
    BeginPolygon(Normal);
    gluTessNormal(tess, Normal.x, Normal.y, Normal.z);
    // The cast picks the sink base, whose address may differ from that of the whole object; the
    // callbacks rely on it.
    gluTessBeginPolygon(tess, static_cast<IGLUTessSink *>(this));
    gluTessBeginContour(tess);
    for (int i = 0; i < n; ++i) {
        // The point's own address serves as vertex data and comes back in TessVertex, so the
        // contour must not change until EndPolygon. The const_cast only suits GLU's signature.
        TVector3d *p = const_cast<TVector3d *>(Contour.begin() + i);
        gluTessVertex(tess, p->V, p);
    }
    gluTessEndContour(tess);
    EndPolygon(tess);
}

void TGLUTriangulator::Triangulate(const std::vector<const TVectorList *> &Contours, const TVector3d &Normal)
{
    // Each contour is checked before the first is sent, so a bad point in a later one adds no
    // triangles.
    for (const TVectorList *c : Contours)
        CheckTessPoints(*c, c->Count());
    GLUtesselator *tess = Tesselator();
    BeginPolygon(Normal);
    gluTessNormal(tess, Normal.x, Normal.y, Normal.z);
    gluTessBeginPolygon(tess, static_cast<IGLUTessSink *>(this));
    for (const TVectorList *c : Contours) {
        gluTessBeginContour(tess);
        for (int i = 0; i < c->Count(); ++i) {
            TVector3d *p = const_cast<TVector3d *>(c->begin() + i);
            gluTessVertex(tess, p->V, p);
        }
        gluTessEndContour(tess);
    }
    EndPolygon(tess);
}

void TGLUTriangulator::TessVertex(const TVector3d *Point)
{
    // After an overflow the combined points are no longer distinct, so further vertices are
    // ignored until the polygon ends.
    if (FOverflow)
        return;
    // The triangle is added at its first vertex and kept by index, since a reference could go
    // stale when the list grows.
    if (FTessTriangle < 0) {
        Add().ApplyNormal(FNormal);
        FTessTriangle = Count() - 1;
    }
    T3DTriangle &t = GetTriangle(FTessTriangle);
    const TVector2f tex{float(Point->x), float(Point->y)};
    switch (FTessPoint) {
    case 0:
        t.Vertex1 = *Point;
        // The flag in force when a vertex arrives belongs to the edge that starts there: vertex 1
        // sets Edge12, vertex 3 sets Edge31. GLU reports it only on a change, so it is kept
        // between vertices.
        t.Edge12 = FTessEdgeFlag;
        t.TexCoord1 = tex;
        break;
    case 1:
        t.Vertex2 = *Point;
        t.Edge23 = FTessEdgeFlag;
        t.TexCoord2 = tex;
        break;
    default:
        t.Vertex3 = *Point;
        t.Edge31 = FTessEdgeFlag;
        t.TexCoord3 = tex;
        break;
    }
    if (FTessPoint < 2) {
        ++FTessPoint;
    } else {
        FTessTriangle = -1;
        FTessPoint = 0;
    }
}

void TGLUTriangulator::TessEdgeFlag(bool Flag)
{
    FTessEdgeFlag = Flag;
}

const TVector3d *TGLUTriangulator::TessCombine(const double Coords[3])
{
    // Allocated at the first crossing and reused afterwards. The fixed array keeps points already
    // handed to GLU at their addresses while more are added.
    if (!FNewVertices)
        FNewVertices = std::make_unique<std::array<TVector3d, MaxCombinedVertices>>();
    // GLU still needs a usable vertex here, so it gets the spare point, and EndPolygon reports the
    // failure.
    if (FNewCount >= MaxCombinedVertices) {
        FOverflow = true;
        FOverflowPoint = TVector3d(Coords[0], Coords[1], Coords[2]);
        return &FOverflowPoint;
    }
    TVector3d &p = (*FNewVertices)[size_t(FNewCount++)];
    p = TVector3d(Coords[0], Coords[1], Coords[2]);
    return &p;
}
