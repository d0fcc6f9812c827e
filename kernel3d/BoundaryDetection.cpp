#include "kernel3d/BoundaryDetection.h"

#include "kernel3d/GLUTriangulator.h"
#include "kernel3d/Meshes3D.h"

#include <GL/glu.h>

namespace {

TBoundaryDetection *Detector(void *PolygonData)
{
    return static_cast<TBoundaryDetection *>(PolygonData);
}

void BeginData(GLenum, void *PolygonData)
{
    Detector(PolygonData)->CallbackBegin();
}

void VertexData(void *VertexData, void *PolygonData)
{
    Detector(PolygonData)->CallbackVertex(static_cast<const TVector3d *>(VertexData));
}

void EndData(void *PolygonData)
{
    Detector(PolygonData)->CallbackEnd();
}

void CombineData(GLdouble Coords[3], void *[4], GLfloat[4], void **OutData, void *PolygonData)
{
    *OutData = const_cast<TVector3d *>(Detector(PolygonData)->CallbackCombine(Coords));
}

} // namespace

TBoundaryDetection::TBoundaryDetection() : FVertexData(100000)
{
    FTess = gluNewTess();
    if (!FTess)
        return;
    using TCallback = _GLUfuncptr;
    gluTessProperty(FTess, GLU_TESS_BOUNDARY_ONLY, GL_TRUE);
    gluTessProperty(FTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessProperty(FTess, GLU_TESS_TOLERANCE, 0.001);
    gluTessNormal(FTess, 0, 0, 1);
    gluTessCallback(FTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<TCallback>(&BeginData));
    gluTessCallback(FTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<TCallback>(&VertexData));
    gluTessCallback(FTess, GLU_TESS_END_DATA, reinterpret_cast<TCallback>(&EndData));
    gluTessCallback(FTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TCallback>(&CombineData));
}

TBoundaryDetection::~TBoundaryDetection()
{
    if (FTess)
        gluDeleteTess(FTess);
}

TVector3d *TBoundaryDetection::NextVertex(const TVector3d &P)
{
    if (FVertexIndex >= FVertexData.size())
        FVertexData.push_back(P);
    else
        FVertexData[FVertexIndex] = P;
    return &FVertexData[FVertexIndex++];
}

void TBoundaryDetection::CallbackVertex(const TVector3d *V)
{
    if (FgluCallBackStart) {
        FBoundary.push_back(TBDLine::Create(FGluLastVertex, *V));
    } else {
        FgluCallBackStart = true;
        FgluFirstVertex = *V;
    }
    FGluLastVertex = *V;
}

void TBoundaryDetection::CallbackEnd()
{
    if (FgluCallBackStart)
        FBoundary.push_back(TBDLine::Create(FGluLastVertex, FgluFirstVertex));
}

const TVector3d *TBoundaryDetection::CallbackCombine(const double Coords[3])
{
    return NextVertex(TVector3d(Coords[0], Coords[1], Coords[2]));
}

void TBoundaryDetection::Feed(const TTriangleList &TriList)
{
    const TObject3D *mesh = TriList.Owner();
    const TMatrix4 m = mesh ? MatrixMultiply(mesh->GlobalMatrix(), FTransformMatrix) : FTransformMatrix;
    for (const T3DTriangle &t : TriList) {
        if (!(VectorRotate(t.Normal, m).z > 0))
            continue;
        const TVector3d q[3] = {VectorTransformPerspective(t.Vertex1, m), VectorTransformPerspective(t.Vertex2, m),
                                VectorTransformPerspective(t.Vertex3, m)};
        if (!IsTessellatable(q[0]) || !IsTessellatable(q[1]) || !IsTessellatable(q[2]))
            continue;
        gluTessBeginContour(FTess);
        for (const TVector3d &v : q) {
            TVector3d *p = NextVertex(v);
            gluTessVertex(FTess, p->V, p);
        }
        gluTessEndContour(FTess);
    }
}

void TBoundaryDetection::Render(const TTriangleList &TriList)
{
    RenderLists({&TriList});
}

void TBoundaryDetection::Render(const TTriMesh &Body)
{
    std::vector<const TTriangleList *> lists;
    for (int i = 0; i < Body.TriListsCount(); ++i)
        lists.push_back(Body.GetTriList(i));
    RenderLists(lists);
}

void TBoundaryDetection::RenderLists(const std::vector<const TTriangleList *> &Lists)
{
    FVertexIndex = 0;
    FBoundary.clear();
    if (!FTess)
        return;
    gluTessBeginPolygon(FTess, this);
    try {
        for (const TTriangleList *l : Lists)
            Feed(*l);
    } catch (...) {
        // What was collected is kept; the tessellator is always closed.
    }
    gluTessEndPolygon(FTess);
}
