/*
 * Creates and frees a GLU tessellator whose callbacks forward to the IGLUTessSink given as polygon
 * data. That pointer must be converted to IGLUTessSink before it becomes a void pointer, since the
 * callbacks cast it straight back.
 */
#include "kernel3d/GLUTriangulator.h"

#include <GL/glu.h>

namespace {
void VertexData(void *VertexData, void *PolygonData)
{
    static_cast<IGLUTessSink *>(PolygonData)->TessVertex(static_cast<const TVector3d *>(VertexData));
}

void EdgeFlagData(GLboolean Flag, void *PolygonData)
{
    static_cast<IGLUTessSink *>(PolygonData)->TessEdgeFlag(Flag != GL_FALSE);
}

void CombineData(GLdouble Coords[3], void *[4], GLfloat[4], void **OutData, void *PolygonData)
{
    *OutData = const_cast<TVector3d *>(static_cast<IGLUTessSink *>(PolygonData)->TessCombine(Coords));
}
} // namespace

GLUtesselator *NewDesignerTesselator()
{
    GLUtesselator *t = gluNewTess();
    if (!t)
        return nullptr;
    using TCallback = _GLUfuncptr;
    gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<TCallback>(&VertexData));
    // With an edge flag callback set, GLU delivers separate triangles only, no fans or strips, so
    // a sink can simply count vertices in threes.
    gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<TCallback>(&EdgeFlagData));
    gluTessCallback(t, GLU_TESS_COMBINE_DATA, reinterpret_cast<TCallback>(&CombineData));
    return t;
}

void FreeDesignerTesselator(GLUtesselator *Tess) noexcept
{
    if (Tess)
        gluDeleteTess(Tess);
}
