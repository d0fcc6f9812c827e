#include "kernel3d/BoundaryDetection.h"

#include "kernel3d/GLUTriangulator.h"
#include "kernel3d/Meshes3D.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>

namespace {

// Projected points closer than this, times the largest |x| or |y| of the
// view, are one point: it joins what round-off alone keeps apart (the shared
// corners of neighbouring faces, computed twice), which the tessellator would
// otherwise report as hairline holes. Far below the tessellator's own
// tolerance, so no drawn feature moves; grown, small features would merge.
constexpr double kJoinTolerance = 1e-9;

struct TCell
{
    int64_t X, Y;
    bool operator==(const TCell &) const = default;
};

struct TCellHash
{
    size_t operator()(const TCell &C) const noexcept
    {
        return std::hash<uint64_t>()(uint64_t(C.X) * 0x9E3779B97F4A7C15ull ^ uint64_t(C.Y));
    }
};

struct TBox2
{
    double X1, Y1, X2, Y2;
};

int Root(std::vector<int> &Parent, int I)
{
    while (Parent[I] != I)
        I = Parent[I] = Parent[Parent[I]];
    return I;
}

// Joins into one set every two boxes that overlap or touch, and possibly
// others: a sweep along x keeps the boxes it has passed as disjoint y-spans,
// and a box that meets several spans merges them, so a span may cover a gap
// between its boxes and live as long as its longest one. Merging too much
// costs time only; two boxes of different sets never meet.
void JoinOverlapping(const std::vector<TBox2> &Boxes, std::vector<int> &Parent)
{
    const int n = int(Boxes.size());
    Parent.resize(n);
    std::iota(Parent.begin(), Parent.end(), 0);
    std::vector<int> byX(Parent);
    std::stable_sort(byX.begin(), byX.end(), [&](int A, int B) { return Boxes[A].X1 < Boxes[B].X1; });
    struct TSpan
    {
        double Y2, X2;
        int Box;
    };
    // Live spans by their lower y; the ends of spans, earliest first (an end
    // whose span has since been merged is skipped).
    std::map<double, TSpan> spans;
    using TEnd = std::pair<double, double>;
    std::priority_queue<TEnd, std::vector<TEnd>, std::greater<>> ends;
    for (const int b : byX) {
        const TBox2 &box = Boxes[b];
        while (!ends.empty() && ends.top().first < box.X1) {
            const auto it = spans.find(ends.top().second);
            if (it != spans.end() && it->second.X2 == ends.top().first)
                spans.erase(it);
            ends.pop();
        }
        TSpan span{box.Y2, box.X2, b};
        double y1 = box.Y1;
        for (auto it = spans.upper_bound(box.Y2); it != spans.begin();) {
            --it;
            if (it->second.Y2 < box.Y1)
                break;
            Parent[Root(Parent, it->second.Box)] = Root(Parent, b);
            y1 = std::min(y1, it->first);
            span.Y2 = std::max(span.Y2, it->second.Y2);
            span.X2 = std::max(span.X2, it->second.X2);
            it = spans.erase(it);
        }
        spans.emplace(y1, span);
        ends.emplace(span.X2, y1);
    }
}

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

struct TBoundaryDetection::TScratch
{
    // Projected corners of the front-facing triangles, three a triangle.
    std::vector<TVector3d> Corners;
    // The point of each corner; the first corner of each point; the next
    // point of the same cell; the first point of each cell.
    std::vector<int> PointOf, FirstCorner, NextInCell;
    std::unordered_map<TCell, int, TCellHash> Cells;
    // Triangle edges between two points: lower point << 32 | higher point << 1
    // | 1 when the edge runs from the lower point.
    std::vector<uint64_t> Edges;
    // The edges left once opposite ones cancel, and the ones leaving each
    // point (OutStart indexes Out); Next is the first of them not yet walked.
    std::vector<int> From, To, OutStart, Out, Next;
    std::vector<char> Walked;
    // Each point's entry in the vertex buffer, once handed over.
    std::vector<TVector3d *> Entry;
    // The walked contours: their points (LoopStart indexes LoopPoints) and
    // bounding boxes.
    std::vector<int> LoopPoints, LoopStart;
    std::vector<TBox2> Boxes;
    // The clusters of contours: a union-find forest, then the contours
    // ordered by cluster (ClusterStart indexes Order).
    std::vector<int> Parent, ClusterOf, ClusterStart, Order;
};

TBoundaryDetection::TBoundaryDetection() : FVertexData(100000), FScratch(std::make_unique<TScratch>())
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

void TBoundaryDetection::Collect(const TTriangleList &TriList)
{
    const TObject3D *mesh = TriList.Owner();
    const TMatrix4 m = mesh ? MatrixMultiply(mesh->GlobalMatrix(), FTransformMatrix) : FTransformMatrix;
    std::vector<TVector3d> &corners = FScratch->Corners;
    for (const T3DTriangle &t : TriList) {
        if (!(VectorRotate(t.Normal, m).z > 0))
            continue;
        const TVector3d q[3] = {VectorTransformPerspective(t.Vertex1, m), VectorTransformPerspective(t.Vertex2, m),
                                VectorTransformPerspective(t.Vertex3, m)};
        if (!IsTessellatable(q[0]) || !IsTessellatable(q[1]) || !IsTessellatable(q[2]))
            continue;
        corners.insert(corners.end(), q, q + 3);
    }
}

void TBoundaryDetection::FeedContours()
{
    TScratch &s = *FScratch;
    const size_t corners = s.Corners.size() / 3 * 3;

    // Points: corners within the join tolerance of an earlier point take it
    // (the earliest of several), found through cells twice the tolerance wide.
    double extent = 0;
    for (size_t i = 0; i < corners; ++i)
        extent = std::max({extent, std::abs(s.Corners[i].x), std::abs(s.Corners[i].y)});
    const double tol = extent > 0 ? extent * kJoinTolerance : 1, cell = 2 * tol;
    s.PointOf.resize(corners);
    s.FirstCorner.clear();
    s.NextInCell.clear();
    s.Cells.clear();
    s.Cells.reserve(corners);
    for (size_t i = 0; i < corners; ++i) {
        const TVector3d &p = s.Corners[i];
        int point = -1;
        const int64_t x0 = int64_t(std::floor((p.x - tol) / cell)), x1 = int64_t(std::floor((p.x + tol) / cell));
        const int64_t y0 = int64_t(std::floor((p.y - tol) / cell)), y1 = int64_t(std::floor((p.y + tol) / cell));
        for (int64_t cx = x0; cx <= x1; ++cx)
            for (int64_t cy = y0; cy <= y1; ++cy) {
                const auto it = s.Cells.find({cx, cy});
                if (it == s.Cells.end())
                    continue;
                for (int k = it->second; k >= 0; k = s.NextInCell[k]) {
                    const TVector3d &q = s.Corners[s.FirstCorner[k]];
                    if (std::abs(q.x - p.x) <= tol && std::abs(q.y - p.y) <= tol && (point < 0 || k < point))
                        point = k;
                }
            }
        if (point < 0) {
            point = int(s.FirstCorner.size());
            s.FirstCorner.push_back(int(i));
            auto [it, added] = s.Cells.try_emplace(TCell{int64_t(std::floor(p.x / cell)), int64_t(std::floor(p.y / cell))}, -1);
            s.NextInCell.push_back(it->second);
            it->second = point;
        }
        s.PointOf[i] = point;
    }
    const size_t points = s.FirstCorner.size();

    // Edges: an edge and its opposite add nothing to the winding of any point,
    // so each pair of points keeps only the surplus of one direction.
    s.Edges.clear();
    for (size_t t = 0; t < corners; t += 3)
        for (int k = 0; k < 3; ++k) {
            const uint64_t a = uint64_t(s.PointOf[t + k]), b = uint64_t(s.PointOf[t + (k + 1) % 3]);
            if (a != b)
                s.Edges.push_back(std::min(a, b) << 32 | std::max(a, b) << 1 | (a < b ? 1 : 0));
        }
    std::sort(s.Edges.begin(), s.Edges.end());
    s.From.clear();
    s.To.clear();
    for (size_t i = 0, j = 0; i < s.Edges.size(); i = j) {
        int surplus = 0;
        for (j = i; j < s.Edges.size() && s.Edges[j] >> 1 == s.Edges[i] >> 1; ++j)
            surplus += s.Edges[j] & 1 ? 1 : -1;
        const int lo = int(s.Edges[i] >> 32), hi = int(s.Edges[i] >> 1 & 0x7FFFFFFF);
        for (; surplus > 0; --surplus) {
            s.From.push_back(lo);
            s.To.push_back(hi);
        }
        for (; surplus < 0; ++surplus) {
            s.From.push_back(hi);
            s.To.push_back(lo);
        }
    }

    // Contours: every point has as many edges in as out, so a walk from a
    // point along edges not yet walked comes back to it.
    const size_t edges = s.From.size();
    s.OutStart.assign(points + 1, 0);
    for (const int f : s.From)
        ++s.OutStart[f + 1];
    for (size_t v = 0; v < points; ++v)
        s.OutStart[v + 1] += s.OutStart[v];
    s.Next.assign(s.OutStart.begin(), s.OutStart.end() - 1);
    s.Out.resize(edges);
    for (size_t e = 0; e < edges; ++e)
        s.Out[s.Next[s.From[e]]++] = int(e);
    s.Next.assign(s.OutStart.begin(), s.OutStart.end() - 1);
    s.Walked.assign(edges, 0);
    s.LoopPoints.clear();
    s.LoopStart.clear();
    s.Boxes.clear();
    const auto add = [&](int v) {
        s.LoopPoints.push_back(v);
        const TVector3d &p = s.Corners[s.FirstCorner[v]];
        TBox2 &b = s.Boxes.back();
        b = {std::min(b.X1, p.x), std::min(b.Y1, p.y), std::max(b.X2, p.x), std::max(b.Y2, p.y)};
    };
    for (size_t first = 0; first < edges; ++first) {
        if (s.Walked[first])
            continue;
        const int start = s.From[first];
        s.LoopStart.push_back(int(s.LoopPoints.size()));
        s.Boxes.push_back({HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL});
        add(start);
        for (int e = int(first);;) {
            s.Walked[e] = 1;
            const int v = s.To[e];
            if (v == start)
                break;
            add(v);
            int &next = s.Next[v];
            while (next < s.OutStart[v + 1] && s.Walked[s.Out[next]])
                ++next;
            if (next == s.OutStart[v + 1])
                break;
            e = s.Out[next];
        }
    }
    const int loops = int(s.LoopStart.size());
    s.LoopStart.push_back(int(s.LoopPoints.size()));

    // Clusters: the tessellator's time grows with the square of the contours
    // of one polygon, even apart, while contours whose boxes meet no box of
    // the others add nothing to their winding. Each cluster is a polygon of
    // its own, its contours in the order walked, the clusters in the order
    // of their first contours.
    JoinOverlapping(s.Boxes, s.Parent);
    s.ClusterOf.assign(loops, -1);
    s.ClusterStart.assign(1, 0);
    for (int c = 0; c < loops; ++c) {
        int &cluster = s.ClusterOf[Root(s.Parent, c)];
        if (cluster < 0) {
            cluster = int(s.ClusterStart.size()) - 1;
            s.ClusterStart.push_back(0);
        }
        ++s.ClusterStart[cluster + 1];
    }
    for (size_t k = 1; k < s.ClusterStart.size(); ++k)
        s.ClusterStart[k] += s.ClusterStart[k - 1];
    s.Next.assign(s.ClusterStart.begin(), s.ClusterStart.end() - 1);
    s.Order.resize(loops);
    for (int c = 0; c < loops; ++c)
        s.Order[s.Next[s.ClusterOf[Root(s.Parent, c)]]++] = c;

    s.Entry.assign(points, nullptr);
    for (size_t k = 0; k + 1 < s.ClusterStart.size(); ++k) {
        gluTessBeginPolygon(FTess, this);
        try {
            for (int i = s.ClusterStart[k]; i < s.ClusterStart[k + 1]; ++i) {
                const int c = s.Order[i];
                gluTessBeginContour(FTess);
                for (int j = s.LoopStart[c]; j < s.LoopStart[c + 1]; ++j) {
                    const int v = s.LoopPoints[j];
                    if (!s.Entry[v])
                        s.Entry[v] = NextVertex(s.Corners[s.FirstCorner[v]]);
                    gluTessVertex(FTess, s.Entry[v]->V, s.Entry[v]);
                }
                gluTessEndContour(FTess);
            }
        } catch (...) {
            // The tessellator is always closed.
            gluTessEndPolygon(FTess);
            throw;
        }
        gluTessEndPolygon(FTess);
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
    FScratch->Corners.clear();
    try {
        for (const TTriangleList *l : Lists)
            Collect(*l);
    } catch (...) {
        // What was collected is kept.
    }
    try {
        FeedContours();
    } catch (...) {
        // What was tessellated is kept.
    }
}
