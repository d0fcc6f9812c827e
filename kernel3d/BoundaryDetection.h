// The outline of a body as seen in a view: the front-facing triangles of a
// mesh, projected by a view matrix, are merged by GLU's tessellator in
// boundary-only mode, and the loops it reports are kept as segments (the
// silhouettes of the 3D view and of drawing views).
//
// The tessellator's time grows with the square of the edges it is handed, so
// the triangles are joined first: projected points that round-off alone
// keeps apart become one point, an edge shared by two triangles in opposite
// directions is dropped, and the tessellator gets the outlines of the joined
// patches. The winding of every point of the view, and so the outline, stays
// the one of the triangles. Outlines whose bounding boxes meet none of the
// others' are tessellated apart, as the tessellator also slows with the
// square of the separate outlines of one polygon.
#pragma once

#include "geometry/Geometry3D.h"

#include <deque>
#include <memory>
#include <vector>

struct GLUtesselator;
class TTriangleList;
class TTriMesh;

struct TBDLine
{
    TVector3d V1, V2;
    static TBDLine Create(const TVector3d &A, const TVector3d &B) noexcept { return TBDLine{A, B}; }
};

class TBoundaryDetection
{
public:
    TBoundaryDetection();
    ~TBoundaryDetection();
    TBoundaryDetection(const TBoundaryDetection &) = delete;
    TBoundaryDetection &operator=(const TBoundaryDetection &) = delete;

    // Object, world and view: set before Render.
    const TMatrix4 &TransformMatrix() const noexcept { return FTransformMatrix; }
    void SetTransformMatrix(const TMatrix4 &AValue) noexcept { FTransformMatrix = AValue; }
    // The segments of the last Render, each loop closed back to its start;
    // z is the projected depth.
    const std::vector<TBDLine> &Boundary() const noexcept { return FBoundary; }

    // The outline of one list under TransformMatrix applied after its mesh's
    // world matrix.
    void Render(const TTriangleList &TriList);
    // The same over all lists of a mesh.
    void Render(const TTriMesh &Body);

    // The tessellator's callbacks.
    void CallbackBegin() noexcept { FgluCallBackStart = false; }
    void CallbackVertex(const TVector3d *V);
    void CallbackEnd();
    const TVector3d *CallbackCombine(const double Coords[3]);

private:
    struct TScratch;

    void RenderLists(const std::vector<const TTriangleList *> &Lists);
    void Collect(const TTriangleList &TriList);
    // Joins the triangles and tessellates each cluster of outlines.
    void FeedContours();
    TVector3d *NextVertex(const TVector3d &P);

    GLUtesselator *FTess = nullptr;
    TMatrix4 FTransformMatrix = IdentityMatrix;
    // Vertices handed to the tessellator by address: a deque keeps every
    // address while it grows, and the entries are reused by later renders.
    std::deque<TVector3d> FVertexData;
    size_t FVertexIndex = 0;
    std::vector<TBDLine> FBoundary;
    // The joining's arrays, kept between renders so that their room is reused.
    std::unique_ptr<TScratch> FScratch;
    bool FgluCallBackStart = false;
    TVector3d FgluFirstVertex{}, FGluLastVertex{};
};
