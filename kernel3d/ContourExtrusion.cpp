#include "kernel3d/ContourExtrusion.h"

#include "core/XBSFormat.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DIO.h"
#include "geometry/Geometry3DQueries.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <unordered_map>

TV_3D_CLASS_IMPL(TSolidBuilder, TSolidBody);
TV_3D_CLASS_IMPL(TCustomExtrusionBody, TSolidBuilder);
TV_3D_CLASS_IMPL(TExtrusionBody, TCustomExtrusionBody);

namespace {

// The thickness of a stored body without the key; the XML form leaves the
// key out only for this value, so that every other one, 0 included, reads
// back as written.
constexpr double StoredDefaultThickness = 16;

TVector3d At(const T2DPoint &P, double Z) noexcept
{
    return TVector3d(P.x, P.y, Z);
}

// One segment pair of a curved wall from (P', m') to (P, m); S is the
// texture length of the segment.
void AddCurvedSegment(TTriangleList &L, const T2DPoint &P0, const TVector3d &M0, const T2DPoint &P1,
                      const TVector3d &M1, double U, double S, double HighZ, double LowZ, bool FirstEnd, bool LastEnd)
{
    const TVector3d face = (M0 + M1).NormalizeVec();
    T3DTriangle &a = L.Add();
    a.SetVertices(At(P0, LowZ), At(P1, HighZ), At(P0, HighZ));
    a.Normal = face;
    a.Normal1 = M0, a.Normal2 = M1, a.Normal3 = M0;
    a.TexCoord1 = {float(U), float(LowZ)}, a.TexCoord2 = {float(U + S), float(HighZ)}, a.TexCoord3 = {float(U), float(HighZ)};
    a.Edge23 = true;
    a.Edge31 = FirstEnd;
    T3DTriangle &b = L.Add();
    b.SetVertices(At(P0, LowZ), At(P1, LowZ), At(P1, HighZ));
    b.Normal = face;
    b.Normal1 = M0, b.Normal2 = M1, b.Normal3 = M1;
    b.TexCoord1 = {float(U), float(LowZ)}, b.TexCoord2 = {float(U + S), float(LowZ)}, b.TexCoord3 = {float(U + S), float(HighZ)};
    b.Edge12 = true;
    b.Edge23 = LastEnd;
}

// The strip of a curved wall: n segments through the points and normals
// Sample(i) gives for i = 0 .. n, both rims of the edge list (at LowIndex
// and HighIndex) following it; EndEdges marks the strip's two ends.
template <class F>
void CurvedStrip(TTriangleList &L, T3DEdgeList &Edges, int LowIndex, int HighIndex, int N, const F &Sample,
                 TVectorList &Vertices, double &TexCoord, double S, double HighZ, double LowZ, bool EndEdges)
{
    L.SetCapacity(L.Count() + 2 * N + 2);
    Edges.Edges(LowIndex).VertList().Reserve(N + 1);
    Edges.Edges(HighIndex).VertList().Reserve(N + 1);
    T2DPoint prev{};
    TVector3d prevM{};
    for (int i = 0; i <= N; ++i) {
        T2DPoint p{};
        TVector3d m{};
        Sample(i, p, m);
        Edges.Edges(LowIndex).AddVertex(At(p, LowZ));
        Edges.Edges(HighIndex).AddVertex(At(p, HighZ));
        if (i < N)
            Vertices.Add(At(p, LowZ));
        if (i > 0) {
            AddCurvedSegment(L, prev, prevM, p, m, TexCoord, S, HighZ, LowZ, EndEdges && i == 1, EndEdges && i == N);
            TexCoord += S;
        }
        prev = p;
        prevM = m;
    }
}

} // namespace

// --- side strips ------------------------------------------------------------------------

void TExtrusionSide::Build(const T2DElement &Elem, double &TexCoord, TVectorList &Vertices, double HighZ, double LowZ)
{
    TObject3D *body = Owner();
    T3DEdgeList *edges = body->Edges();
    const double accuracy = body->ObjectAccuracy();
    switch (Elem.ElType()) {
    case etLine: {
        const auto &ln = static_cast<const T2DLine &>(Elem);
        const T2DPoint p1 = ln.Pos1, p2 = ln.Pos2;
        const double l = Distance2D(p1, p2);
        if (l < GeomAccuracy)
            return;
        const TVector3d n((p2.y - p1.y) / l, (p1.x - p2.x) / l, 0);
        const double u = TexCoord;
        T3DTriangle &a = Add();
        a.SetVertices(At(p1, LowZ), At(p2, HighZ), At(p1, HighZ));
        a.ApplyNormal(n);
        a.TexCoord1 = {float(u), float(LowZ)}, a.TexCoord2 = {float(u + l), float(HighZ)}, a.TexCoord3 = {float(u), float(HighZ)};
        a.Edge23 = a.Edge31 = true;
        T3DTriangle &b = Add();
        b.SetVertices(At(p1, LowZ), At(p2, LowZ), At(p2, HighZ));
        b.ApplyNormal(n);
        b.TexCoord1 = {float(u), float(LowZ)}, b.TexCoord2 = {float(u + l), float(LowZ)}, b.TexCoord3 = {float(u + l), float(HighZ)};
        b.Edge12 = b.Edge23 = true;
        Vertices.Add(At(p1, LowZ));
        TexCoord += l;
        edges->AddLine(At(p1, LowZ), At(p1, HighZ));
        edges->AddLine(At(p2, LowZ), At(p2, HighZ));
        edges->AddLine(At(p1, LowZ), At(p2, LowZ));
        edges->AddLine(At(p1, HighZ), At(p2, HighZ));
        break;
    }
    case etArc:
    case etCircle: {
        T2DPoint c{};
        double r = 0, step = 0, start = 0;
        int n = 0;
        bool outward = true;   // the radial direction faces out of the material
        const bool arc = Elem.ElType() == etArc;
        if (arc) {
            const auto &a = static_cast<const T2DArc &>(Elem);
            c = a.Center;
            r = a.ArcRadius();
            const double sweep = a.ArcAngle();
            n = ArcSegmentCount(5, 100, accuracy, r, sweep);
            step = a.ArcDir ? sweep / n : -sweep / n;
            start = a.Pos1Angle();
            outward = a.ArcDir;
        } else {
            const auto &ci = static_cast<const T2DCircle &>(Elem);
            c = ci.Center;
            r = ci.CirRadius;
            n = ArcSegmentCount(3, 100, accuracy, r, 2 * M_PI);
            step = ci.Dir ? -2 * M_PI / n : 2 * M_PI / n;
            outward = !ci.Dir;
        }
        T3DEdge *low = arc ? edges->AddArc() : edges->AddCircle();
        low->SetCenter(At(c, LowZ));
        low->SetRadius(r);
        low->SetNormal(arc ? TVector3d(0, 0, outward ? -1 : 1) : ZAxis);
        T3DEdge high = *low;
        high.SetCenter(At(c, HighZ));
        const int lowIndex = edges->Count() - 1;
        const int highIndex = edges->IndexOf(edges->Add(std::move(high)));
        CurvedStrip(*this, *edges, lowIndex, highIndex, n, [&](int i, T2DPoint &p, TVector3d &m) {
            const double t = start + i * step;
            p = T2DPoint{c.x + r * std::cos(t), c.y + r * std::sin(t)};
            m = TVector3d(std::cos(t), std::sin(t), 0);
            if (!outward)
                m = -m;
        }, Vertices, TexCoord, std::abs(r * step), HighZ, LowZ, arc);
        if (arc) {
            const auto &a = static_cast<const T2DArc &>(Elem);
            edges->AddLine(At(a.Pos1, LowZ), At(a.Pos1, HighZ));
        }
        break;
    }
    case etEllipse: {
        const auto &e = static_cast<const T2DEllipse &>(Elem);
        const double a = e.MajorRadius, b = e.MinorRadius;
        const int n = ArcSegmentCount(3, 100, accuracy, a, 2 * M_PI);
        // The ellipse's direction flag does not tell its orientation in an
        // ordered contour list: its level does (outlines counter-clockwise,
        // holes clockwise).
        const auto *oc = dynamic_cast<const TOrderedContour *>(e.Owner());
        const bool clockwise = oc ? (oc->Level() & 1) != 0 : e.Dir;
        const double step = clockwise ? -2 * M_PI / n : 2 * M_PI / n;
        const double ca = std::cos(e.MajorAxisAngle), sa = std::sin(e.MajorAxisAngle);
        const auto rot = [&](double x, double y) { return T2DPoint{x * ca - y * sa, x * sa + y * ca}; };
        edges->AddSpline();
        const int lowIndex = edges->Count() - 1;
        const int highIndex = edges->IndexOf(edges->AddSpline());
        CurvedStrip(*this, *edges, lowIndex, highIndex, n, [&](int i, T2DPoint &p, TVector3d &m) {
            const double t = i * step;
            const T2DPoint q = rot(a * std::cos(t), b * std::sin(t));
            p = T2DPoint{e.Center.x + q.x, e.Center.y + q.y};
            // The wall's true normal, out of the material: outward for an
            // outline, towards the centre for a hole.
            const T2DPoint g = rot(b * std::cos(t), a * std::sin(t));
            m = TVector3d(g.x, g.y, 0);
            m.Normalize();
            if (clockwise)
                m = -m;
        }, Vertices, TexCoord, std::abs((a + b) / 2 * step), HighZ, LowZ, false);
        edges->AddPoint(At(e.Center, LowZ));
        edges->AddPoint(At(e.Center, HighZ));
        break;
    }
    default:
        break;
    }
}

void TExtrusionSide::GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const
{
    const auto *body = dynamic_cast<const TCustomExtrusionBody *>(Owner());
    if (!body)
        return TTriangleList::GetTextureExtent(X0, Y0, Width, Height);
    X0 = Y0 = 0;
    Width = body->Contour().ObjLength() / 2;
    Height = body->Thickness();
}

void TExtrusionFace::GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const
{
    const auto *body = dynamic_cast<const TCustomExtrusionBody *>(Owner());
    if (!body || !body->Contour().Count())
        return TTriangleList::GetTextureExtent(X0, Y0, Width, Height);
    T2DPoint mn{}, mx{};
    body->Contour().Gabarits(mn, mx);
    X0 = Y0 = 0;
    Width = mx.x - mn.x;
    Height = mx.y - mn.y;
}

void AddTopCap(TTriangleList &Top, const TTriangleList &Bottom, double Z)
{
    Top.SetCapacity(Top.Count() + Bottom.Count());
    for (const T3DTriangle &t : Bottom) {
        T3DTriangle &n = Top.Add();
        n.Assign(t);
        n.SwapVertices();
        n.Vertex1.z = n.Vertex2.z = n.Vertex3.z = Z;
        n.ApplyNormal(ZAxis);
    }
}

// --- clip planes ---------------------------------------------------------------------------

namespace {

// Corners closer to a plane than this count as lying on it, and points of
// a cut's outline closer than this are one point, the kept surface's corners
// moved onto it: a cut so near a corner would leave a sliver of nothing but
// rounding, and two corners on the plane a hair apart a notch the section
// could close only with a flat triangle (which any transform turns over).
// Far below the model tolerance, so no true feature of a body is lost.
constexpr double CutSnap = 1e-6;

enum class TPlaneCut { Untouched, Cut, Open };

// A corner of a piece of a cut triangle: the original sides it lies on
// (bit k: side k from corner k to corner k + 1) and whether it lies on the
// plane.
struct TCutCorner
{
    TVector3d P, N;
    TVector2f Tex;
    unsigned Sides;
    bool OnPlane;
};

// Points of the cut outline, one id per position within CutSnap.
class TOutlinePoints
{
public:
    int Id(const TVector3d &P)
    {
        // Only the cells within CutSnap of P are looked in: mostly P's own.
        const TKey lo = KeyOf(P - TVector3d(CutSnap, CutSnap, CutSnap));
        const TKey hi = KeyOf(P + TVector3d(CutSnap, CutSnap, CutSnap));
        for (int64_t x = lo[0]; x <= hi[0]; ++x)
            for (int64_t y = lo[1]; y <= hi[1]; ++y)
                for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                    const auto it = FHead.find(TKey{x, y, z});
                    for (int i = it == FHead.end() ? -1 : it->second; i >= 0; i = FNext[size_t(i)])
                        if ((FPoints[size_t(i)] - P).Length() <= CutSnap)
                            return i;
                }
        const TKey k = KeyOf(P);
        const int id = int(FPoints.size());
        FPoints.push_back(P);
        auto [it, fresh] = FHead.try_emplace(k, id);
        FNext.push_back(fresh ? -1 : it->second);
        it->second = id;
        return id;
    }
    const TVector3d &Point(int Id) const { return FPoints[size_t(Id)]; }

private:
    using TKey = std::array<int64_t, 3>;
    struct THash
    {
        size_t operator()(const TKey &K) const noexcept
        {
            return uint64_t(K[0]) * 73856093u ^ uint64_t(K[1]) * 19349663u ^ uint64_t(K[2]) * 83492791u;
        }
    };
    static TKey KeyOf(const TVector3d &P)
    {
        constexpr double cell = 4 * CutSnap;
        return {int64_t(std::floor(P.x / cell)), int64_t(std::floor(P.y / cell)), int64_t(std::floor(P.z / cell))};
    }
    std::unordered_map<TKey, int, THash> FHead;
    std::vector<int> FNext;
    std::vector<TVector3d> FPoints;
};

// The closed outlines the sides of the cut run along. Sides met in both
// directions lie between two kept faces on the plane and cancel. False when
// an outline does not close: the surface was not closed where the plane
// crosses it.
bool ChainOutlines(const std::vector<std::pair<int, int>> &Sides, const TOutlinePoints &Pts,
                   std::vector<std::unique_ptr<TVectorList>> &Loops)
{
    std::unordered_map<uint64_t, int> open;
    const auto key = [](int A, int B) { return uint64_t(uint32_t(A)) << 32 | uint32_t(B); };
    for (const auto &[a, b] : Sides) {
        if (a == b)
            continue;
        const auto back = open.find(key(b, a));
        if (back != open.end() && back->second > 0)
            --back->second;
        else
            ++open[key(a, b)];
    }
    std::vector<std::pair<int, int>> sides;
    for (const auto &[k, n] : open)
        for (int i = 0; i < n; ++i)
            sides.emplace_back(int(k >> 32), int(uint32_t(k)));
    // Walked from the lowest side on, so that the outlines come out the same
    // in every run whatever the hash order.
    std::sort(sides.begin(), sides.end());
    std::vector<char> used(sides.size(), 0);
    std::unordered_map<int, size_t> nextFrom;   // the first side from a point not yet walked
    for (size_t i = sides.size(); i-- > 0;)
        nextFrom[sides[i].first] = i;
    const auto take = [&](int From) -> int {
        const auto it = nextFrom.find(From);
        if (it == nextFrom.end())
            return -1;
        size_t &i = it->second;
        while (i < sides.size() && sides[i].first == From && used[i])
            ++i;
        if (i == sides.size() || sides[i].first != From)
            return -1;
        used[i] = 1;
        return int(i);
    };
    for (size_t s = 0; s < sides.size(); ++s) {
        if (used[s])
            continue;
        used[s] = 1;
        auto loop = std::make_unique<TVectorList>();
        const int start = sides[s].first;
        loop->Add(Pts.Point(start));
        for (int at = sides[s].second; at != start;) {
            const int i = take(at);
            if (i < 0)
                return false;
            loop->Add(Pts.Point(at));
            at = sides[size_t(i)].second;
        }
        if (loop->Count() >= 3)
            Loops.push_back(std::move(loop));
    }
    return true;
}

// The point where side P0-P1 (distances S0, S1 from the plane, of opposite
// signs) crosses the plane, worked from the lower end so that the triangle
// across the side gets the very same point.
TCutCorner Crossing(const TCutCorner &A, double SA, const TCutCorner &B, double SB, unsigned Side)
{
    const bool fwd = std::tie(A.P.x, A.P.y, A.P.z) < std::tie(B.P.x, B.P.y, B.P.z);
    const TCutCorner &c0 = fwd ? A : B, &c1 = fwd ? B : A;
    const double s0 = fwd ? SA : SB, s1 = fwd ? SB : SA;
    const double t = s0 / (s0 - s1);
    TCutCorner r{c0.P + (c1.P - c0.P) * t, c0.N + (c1.N - c0.N) * t,
                 {float(c0.Tex.x + (c1.Tex.x - c0.Tex.x) * t), float(c0.Tex.y + (c1.Tex.y - c0.Tex.y) * t)},
                 1u << Side, true};
    if (r.N.Length() > GeomTinyEps)
        r.N.Normalize();
    return r;
}

// Cuts the edges where they cross the plane and drops what lies beyond it;
// Dist gives the snapped distance of a point from the plane. The list is
// written anew: deleting edge by edge moved the rest every time.
template <class F>
void CutEdges(T3DEdgeList &Edges, const TPlane &Plane, const F &Dist)
{
    const auto beyond = [&](const T3DEdge &E) {
        for (int k = 0; k < E.Count(); ++k)
            if (Dist(E.Vertices(k)) < 0)
                return true;
        return false;
    };
    if (std::none_of(Edges.begin(), Edges.end(), beyond))
        return;
    std::vector<T3DEdge> kept, pieces;
    kept.reserve(size_t(Edges.Count()));
    std::vector<std::vector<TVector3d>> runs;
    std::vector<TVector3d> run;
    for (T3DEdge &e : Edges) {
        if (!beyond(e)) {
            kept.push_back(std::move(e));
            continue;
        }
        // The stretches on the kept side; a lone point that only touches
        // the plane is no stretch.
        runs.clear();
        run.clear();
        double prev = 0;
        for (int k = 0; k < e.Count(); ++k) {
            const double sk = Dist(e.Vertices(k));
            if (k > 0 && sk * prev < 0) {
                const TVector3d &a = e.Vertices(k - 1), &b = e.Vertices(k);
                const double sa = PlaneValue(Plane, a), sb = PlaneValue(Plane, b);
                run.push_back(a + (b - a) * (sa / (sa - sb)));
            }
            if (sk >= 0) {
                run.push_back(e.Vertices(k));
            } else {
                if (run.size() >= 2)
                    runs.push_back(run);
                run.clear();
            }
            prev = sk;
        }
        if (run.size() >= 2)
            runs.push_back(run);
        for (size_t r = 0; r < runs.size(); ++r) {
            T3DEdge piece = e.Clone();
            piece.SetCount(0);
            for (const TVector3d &p : runs[r])
                piece.AddVertex(p);
            (r == 0 ? kept : pieces).push_back(std::move(piece));   // further pieces go last
        }
    }
    Edges.Clear();
    Edges.SetCapacity(int(kept.size() + pieces.size()));
    for (T3DEdge &e : kept)
        Edges.Add(std::move(e));
    for (T3DEdge &e : pieces)
        Edges.Add(std::move(e));
}

// A cap triangle whose corners lie on one line (the triangulator makes one
// where the outline runs straight through a point, as a cut across a flat
// face does at every diagonal, or where corners of holes line up) turns over with any rounding of a later
// transform, and the surface no longer closes. Such a triangle and its
// neighbour across its long side are split again at the middle corner:
// the cap covers the same region, every triangle with an area of its own.
void MendFlatTriangles(TTriangleList &Cap)
{
    using TSide = std::array<double, 6>;
    struct THash
    {
        size_t operator()(const TSide &S) const noexcept
        {
            size_t h = 0;
            for (const double v : S)
                h = h * 1000003u ^ std::hash<double>()(v);
            return h;
        }
    };
    const auto corner = [](T3DTriangle &T, int K) -> TVector3d & {
        return K == 0 ? T.Vertex1 : K == 1 ? T.Vertex2 : T.Vertex3;
    };
    const auto flag = [](T3DTriangle &T, int K) -> bool & { return K == 0 ? T.Edge12 : K == 1 ? T.Edge23 : T.Edge31; };
    // + 0.0: a zero of either sign is one key.
    const auto side = [](const TVector3d &A, const TVector3d &B) {
        return TSide{A.x + 0.0, A.y + 0.0, A.z + 0.0, B.x + 0.0, B.y + 0.0, B.z + 0.0};
    };
    std::unordered_map<TSide, int, THash> owner;   // the triangle running a side
    const auto enter = [&](int I) {
        T3DTriangle &t = Cap[I];
        for (int k = 0; k < 3; ++k)
            owner[side(corner(t, k), corner(t, (k + 1) % 3))] = I;
    };
    // The corner opposite a flat triangle's long side, or -1.
    const auto flatAt = [&](T3DTriangle &T) {
        const TVector3d &a = T.Vertex1, &b = T.Vertex2, &c = T.Vertex3;
        const double l[3] = {(b - a).Length(), (c - b).Length(), (a - c).Length()};
        const int k = int(std::max_element(l, l + 3) - l);
        return ((b - a) / (c - a)).Length() <= 1e-9 * l[k] * l[k] ? (k + 2) % 3 : -1;
    };
    bool anyFlat = false;
    for (int i = 0; i < Cap.Count() && !anyFlat; ++i)
        anyFlat = flatAt(Cap[i]) >= 0;
    if (!anyFlat)
        return;
    for (int i = 0; i < Cap.Count(); ++i)
        enter(i);
    const TVector3d n = Cap.Count() ? Cap[0].Normal : TVector3d{};
    const auto set = [&](int I, const TVector3d &A, const TVector3d &B, const TVector3d &C, bool E12, bool E23,
                         bool E31) {
        T3DTriangle &t = Cap[I];
        t.SetVertices(A, B, C);
        t.Edge12 = E12, t.Edge23 = E23, t.Edge31 = E31;
        t.ApplyNormal(n);
        t.TexCoord1 = {float(A.x), float(A.y)}, t.TexCoord2 = {float(B.x), float(B.y)}, t.TexCoord3 = {float(C.x), float(C.y)};
        enter(I);
    };
    // Each split leaves one flat triangle fewer unless the neighbour was
    // flat too; the bound only guards against a damaged cap.
    for (int pass = 0, budget = 4 * Cap.Count(); pass < 8; ++pass) {
        bool again = false;
        for (int i = 0; i < Cap.Count() && budget > 0; ++i) {
            const int m = flatAt(Cap[i]);
            if (m < 0)
                continue;
            // Triangle i is (a, c, b), b in the middle of side a-c; its
            // neighbour (c, a, d).
            T3DTriangle &t = Cap[i];
            const TVector3d a = corner(t, (m + 1) % 3), c = corner(t, (m + 2) % 3), b = corner(t, m);
            const bool cb = flag(t, (m + 2) % 3), ba = flag(t, m);
            const auto it = owner.find(side(c, a));
            if (it == owner.end() || it->second == i)
                continue;
            const int j = it->second;
            T3DTriangle &u = Cap[j];
            int k = 0;
            while (k < 3 && !(corner(u, k) == c && corner(u, (k + 1) % 3) == a))
                ++k;
            if (k == 3)
                continue;
            const TVector3d d = corner(u, (k + 2) % 3);
            const bool ad = flag(u, (k + 1) % 3), dc = flag(u, (k + 2) % 3);
            owner.erase(side(a, c));
            owner.erase(side(c, a));
            set(i, b, a, d, ba, ad, false);
            set(j, c, b, d, cb, false, dc);
            --budget;
            again = true;
        }
        if (!again)
            break;
    }
}

// Cuts a closed mesh by a plane (N, d) with N.z != 0, keeping the side
// N·p + d >= 0: triangles across the plane are split, those beyond it
// dropped, and the section closed by a new list of the triangulated outline
// facing -N, textured by its (x, y) as the clip box's face was. Edges are cut
// at the plane and dropped beyond it. Open when the outline of the cut does
// not close: nothing is changed then.
TPlaneCut CutByPlane(TSolidBody &Body, const TPlane &Plane)
{
    const double len = Plane.N.Length();
    const TPlane pl{Plane.N / len, Plane.d / len};
    const auto dist = [&](const TVector3d &P) {
        const double s = PlaneValue(pl, P);
        return std::abs(s) < CutSnap ? 0.0 : s;
    };
    bool beyond = false;
    for (int i = 0; i < Body.TriListsCount() && !beyond; ++i)
        for (const T3DTriangle &t : *Body.GetTriList(i))
            if (dist(t.Vertex1) < 0 || dist(t.Vertex2) < 0 || dist(t.Vertex3) < 0) {
                beyond = true;
                break;
            }
    if (!beyond)
        return TPlaneCut::Untouched;

    // The new content of every list that changes, and the sides of the kept
    // faces on the plane.
    std::vector<std::pair<int, std::vector<T3DTriangle>>> changed;
    std::vector<std::pair<TVector3d, TVector3d>> sides;
    std::vector<T3DTriangle> kept;
    for (int li = 0; li < Body.TriListsCount(); ++li) {
        const TTriangleList &l = *Body.GetTriList(li);
        kept.clear();
        bool touched = false;
        for (const T3DTriangle &t : l) {
            const double s[3] = {dist(t.Vertex1), dist(t.Vertex2), dist(t.Vertex3)};
            const bool hasPos = s[0] > 0 || s[1] > 0 || s[2] > 0, hasNeg = s[0] < 0 || s[1] < 0 || s[2] < 0;
            const TCutCorner c[3] = {{t.Vertex1, t.Normal1, t.TexCoord1, 0b101, s[0] == 0},
                                     {t.Vertex2, t.Normal2, t.TexCoord2, 0b011, s[1] == 0},
                                     {t.Vertex3, t.Normal3, t.TexCoord3, 0b110, s[2] == 0}};
            if (!hasNeg) {
                // A face lying in the plane stays when it bounds what is kept
                // (faces away from it).
                if (!hasPos && ((t.Vertex2 - t.Vertex1) / (t.Vertex3 - t.Vertex1)) * pl.N > 0) {
                    touched = true;
                    continue;
                }
                kept.push_back(t);
                for (int k = 0; k < 3; ++k)
                    if (c[k].OnPlane && c[(k + 1) % 3].OnPlane)
                        sides.emplace_back(c[k].P, c[(k + 1) % 3].P);
                continue;
            }
            touched = true;
            if (!hasPos)
                continue;
            // The part on the kept side: a triangle or a quadrangle.
            TCutCorner pc[4];
            int m = 0;
            for (int k = 0; k < 3; ++k) {
                const int j = (k + 1) % 3;
                if (s[k] >= 0)
                    pc[m++] = c[k];
                if ((s[k] > 0 && s[j] < 0) || (s[k] < 0 && s[j] > 0))
                    pc[m++] = Crossing(c[k], PlaneValue(pl, c[k].P), c[j], PlaneValue(pl, c[j].P), unsigned(k));
            }
            const bool flags[3] = {t.Edge12, t.Edge23, t.Edge31};
            // A side along an original side keeps its flag; the new side
            // along the plane is a feature edge.
            bool edge[4];
            for (int k = 0; k < m; ++k) {
                const TCutCorner &a = pc[k], &b = pc[(k + 1) % m];
                const unsigned shared = a.Sides & b.Sides;
                edge[k] = shared ? flags[std::countr_zero(shared)] : true;
                if (a.OnPlane && b.OnPlane)
                    sides.emplace_back(a.P, b.P);
            }
            const auto piece = [&](int A, int B, int C, bool E12, bool E23, bool E31) {
                T3DTriangle &r = kept.emplace_back(t);
                r.SetVertices(pc[A].P, pc[B].P, pc[C].P);
                r.Normal1 = pc[A].N, r.Normal2 = pc[B].N, r.Normal3 = pc[C].N;
                r.TexCoord1 = pc[A].Tex, r.TexCoord2 = pc[B].Tex, r.TexCoord3 = pc[C].Tex;
                r.Edge12 = E12, r.Edge23 = E23, r.Edge31 = E31;
            };
            if (m == 3) {
                piece(0, 1, 2, edge[0], edge[1], edge[2]);
            } else {
                piece(0, 1, 2, edge[0], edge[1], false);
                piece(0, 2, 3, false, edge[2], edge[3]);
            }
        }
        if (touched)
            changed.emplace_back(li, std::move(kept));
    }

    // Corners of the kept surface that the outline's points stand for move
    // onto them, and triangles left with two corners in one point go.
    TOutlinePoints pts;
    std::vector<std::pair<int, int>> ids;
    ids.reserve(sides.size());
    using TPos = std::array<double, 3>;
    struct TPosHash
    {
        size_t operator()(const TPos &P) const noexcept
        {
            return std::hash<double>()(P[0]) * 31 ^ std::hash<double>()(P[1]) * 17 ^ std::hash<double>()(P[2]);
        }
    };
    const auto pos = [](const TVector3d &P) { return TPos{P.x + 0.0, P.y + 0.0, P.z + 0.0}; };   // one key for ±0
    std::unordered_map<TPos, TVector3d, TPosHash> moved;
    // Only corners on the plane can have moved.
    const auto movedTo = [&](const TVector3d &V) {
        return std::abs(PlaneValue(pl, V)) < CutSnap ? moved.find(pos(V)) : moved.end();
    };
    for (const auto &[p, q] : sides) {
        const int a = pts.Id(p), b = pts.Id(q);
        ids.emplace_back(a, b);
        for (const auto &[x, id] : {std::pair{p, a}, std::pair{q, b}}) {
            const TVector3d &r = pts.Point(id);
            if (r.x != x.x || r.y != x.y || r.z != x.z)
                moved.emplace(pos(x), r);
        }
    }
    if (!moved.empty()) {
        const auto move = [&](std::vector<T3DTriangle> &Tris) {
            for (T3DTriangle &t : Tris)
                for (TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3})
                    if (const auto it = movedTo(*v); it != moved.end())
                        *v = it->second;
            std::erase_if(Tris, [](const T3DTriangle &t) {
                const auto same = [](const TVector3d &A, const TVector3d &B) { return A.x == B.x && A.y == B.y && A.z == B.z; };
                return same(t.Vertex1, t.Vertex2) || same(t.Vertex2, t.Vertex3) || same(t.Vertex3, t.Vertex1);
            });
        };
        size_t next = 0;
        std::vector<std::pair<int, std::vector<T3DTriangle>>> all;
        for (int li = 0; li < Body.TriListsCount(); ++li) {
            if (next < changed.size() && changed[next].first == li) {
                all.push_back(std::move(changed[next++]));
                move(all.back().second);
                continue;
            }
            const TTriangleList &l = *Body.GetTriList(li);
            const bool hit = std::any_of(l.begin(), l.end(), [&](const T3DTriangle &t) {
                return movedTo(t.Vertex1) != moved.end() || movedTo(t.Vertex2) != moved.end() ||
                       movedTo(t.Vertex3) != moved.end();
            });
            if (!hit)
                continue;
            all.emplace_back(li, std::vector<T3DTriangle>(l.begin(), l.end()));
            move(all.back().second);
        }
        changed = std::move(all);
    }
    std::vector<std::unique_ptr<TVectorList>> loops;
    if (!ChainOutlines(ids, pts, loops))
        return TPlaneCut::Open;
    auto *cap = new TGLUTriangulator(&Body, nullptr);
    try {
        std::vector<const TVectorList *> outlines;
        for (const auto &l : loops)
            outlines.push_back(l.get());
        cap->Triangulate(outlines, -pl.N);
        MendFlatTriangles(*cap);
    } catch (const E3DError &) {
        delete cap;
        return TPlaneCut::Open;
    }

    for (auto &[li, tris] : changed) {
        TTriangleList &l = *Body.GetTriList(li);
        l.Clear();
        l.SetCapacity(int(tris.size()));
        for (const T3DTriangle &t : tris)
            l.Add().Assign(t);
        l.Changed();
    }
    if (Body.HasEdges())
        CutEdges(*Body.Edges(), pl, dist);
    return TPlaneCut::Cut;
}

// The general way for a surface the plane's cut does not close: the body
// less a box from the plane to beyond the body on the removed side, the
// box's part inside the body closing the section.
class TClipBoxSubtraction
{
public:
    explicit TClipBoxSubtraction(TExtrusionBody &Body) : FBody(Body), FClip(TObject3D::CreateTemp<TSolidBody>(Body.DS()))
    {
        FClip->SetMaterial(Body.Material());
        FOp.Operand1().SetTransformToGCS(false);
        FOp.Operand2().SetTransformToGCS(false);
        FOp.SetProcessEdges(true);
        FOp.SetCSGFunction(csgfSubstraction);
        T2DPoint mn{}, mx{};
        Body.Contour().Gabarits(mn, mx);
        FCorners = {T2DPoint{mn.x, mn.y}, T2DPoint{mx.x, mn.y}, T2DPoint{mx.x, mx.y}, T2DPoint{mn.x, mx.y}};
    }

    void Apply(const TPlane &Pl)
    {
        FClip->ClearTriLists();
        TVector3d top[4], bottom[4];
        double zlo = GeomInfinity, zhi = -GeomInfinity;
        for (int k = 0; k < 4; ++k) {
            const T2DPoint &c = FCorners[size_t(k)];
            const double z = -(Pl.N.x * c.x + Pl.N.y * c.y + Pl.d) / Pl.N.z;
            top[k] = TVector3d(c.x, c.y, z);
            zlo = std::min(zlo, z);
            zhi = std::max(zhi, z);
        }
        const double t = FBody.Thickness();
        const double zfar = Pl.N.z > 0 ? std::min({t, 0.0, zlo}) : std::max({t, 0.0, zhi});
        for (int k = 0; k < 4; ++k)
            bottom[k] = TVector3d(FCorners[size_t(k)].x, FCorners[size_t(k)].y, zfar);
        TTriangleList *l = FClip->NewTriList(nullptr);
        // Faces seen from outside the box: the removed side lies against the
        // plane's normal.
        const bool below = Pl.N.z > 0;
        const auto quad = [&](const TVector3d &A, const TVector3d &B, const TVector3d &C, const TVector3d &D) {
            for (const auto &tri : {std::array<TVector3d, 3>{A, B, C}, std::array<TVector3d, 3>{A, C, D}}) {
                if (IsEqualVectors(tri[0], tri[1]) || IsEqualVectors(tri[1], tri[2]) || IsEqualVectors(tri[2], tri[0]))
                    continue;
                T3DTriangle &n = l->Add();
                if (below)
                    n.SetVertices(tri[0], tri[1], tri[2]);
                else
                    n.SetVertices(tri[0], tri[2], tri[1]);
                n.CalcAllNormals();
                n.TexCoord1 = {float(n.Vertex1.x), float(n.Vertex1.y)};
                n.TexCoord2 = {float(n.Vertex2.x), float(n.Vertex2.y)};
                n.TexCoord3 = {float(n.Vertex3.x), float(n.Vertex3.y)};
            }
        };
        // Counter-clockwise corners seen from +z: the plane face faces up when
        // the box lies below it.
        quad(top[0], top[1], top[2], top[3]);
        quad(bottom[3], bottom[2], bottom[1], bottom[0]);
        for (int k = 0; k < 4; ++k) {
            const int j = (k + 1) % 4;
            quad(bottom[k], bottom[j], top[j], top[k]);
        }
        FOp.Operand1().Clear();
        FOp.Operand2().Clear();
        FOp.Operand1().AddObject(&FBody);
        FOp.Operand2().AddObject(FClip.get());
        FOp.Apply();
        FBody.AssignTriangles(FClip.get(), false);
    }

private:
    TExtrusionBody &FBody;
    T3DPtr<TSolidBody> FClip;
    TCSGOperator FOp;
    std::array<T2DPoint, 4> FCorners;
};

} // namespace

// --- bodies --------------------------------------------------------------------------------

TCustomExtrusionBody::TCustomExtrusionBody() : FContour(std::make_unique<T2DElemList>()) {}

TCustomExtrusionBody::~TCustomExtrusionBody() = default;

void TCustomExtrusionBody::Build()
{
    BeginUpdate();
    try {
        ClearTriLists();
        TContoursList ordered;
        ordered.AddAndOrder(*FContour);
        const double highZ = std::max(FThickness, 0.0), lowZ = std::min(FThickness, 0.0);
        FHasArcsOrCircles = false;
        std::vector<std::unique_ptr<TVectorList>> caps;
        for (int i = 0; i < ordered.Count(); ++i) {
            const TOrderedContour *c = ordered.GetContour(i);
            auto &cap = caps.emplace_back(std::make_unique<TVectorList>());
            double u = 0;
            for (int k = 0; k < c->Count(); ++k) {
                const T2DElement *e = c->Objects(k);
                if (!e)
                    continue;
                auto *side = new TExtrusionSide(this, Material());
                if (e->ElType() == etArc || e->ElType() == etCircle)
                    FHasArcsOrCircles = true;
                side->Build(*e, u, *cap, highZ, lowZ);
            }
        }
        std::vector<const TVectorList *> outlines;
        for (const auto &c : caps)
            outlines.push_back(c.get());
        auto *bottom = new TExtrusionFace(this, Material());
        bottom->Triangulate(outlines, NegZAxis);
        MendFlatTriangles(*bottom);
        AddTopCap(*new TExtrusionFace(this, Material()), *bottom, highZ);
        SizeChanged();
        TextureCoordsChanged();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (Model())
        Model()->ProgressiveUpdate();
}

TExtrusionBody::TExtrusionBody() : FClipPlanes(std::make_unique<TPlaneList>()) {}

TExtrusionBody::~TExtrusionBody() = default;

void TExtrusionBody::CalcZLimits(double &ZMin, double &ZMax) const
{
    ZMin = GeomInfinity;
    ZMax = -GeomInfinity;
    for (int i = 0; i < TriListsCount(); ++i)
        for (const T3DTriangle &t : *GetTriList(i))
            for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3}) {
                ZMin = std::min(ZMin, v->z);
                ZMax = std::max(ZMax, v->z);
            }
    if (ZMin > ZMax)
        ZMin = ZMax = 0;
}

double TExtrusionBody::CalcRealHeight() const
{
    double zmin = 0, zmax = 0;
    CalcZLimits(zmin, zmax);
    return zmax - zmin;
}

void TExtrusionBody::TransformClipPlanes(double Dz)
{
    for (int i = 0; i < FClipPlanes->Count(); ++i) {
        TPlane &p = (*FClipPlanes)[i];
        if ((p.N.z < 0) != (FThickness < 0))
            p.d -= p.N.z * Dz;
    }
}

void TExtrusionBody::Build()
{
    TCustomExtrusionBody::Build();
    if (!FClipPlanes->Count())
        return;
    for (int i = 0; i < TriListsCount(); ++i)
        GetTriList(i)->SetAdvBoundary(true);
    FHasArcsOrCircles = false;
    std::unique_ptr<TClipBoxSubtraction> boxes;
    for (int i = 0; i < FClipPlanes->Count(); ++i) {
        const TPlane pl = (*FClipPlanes)[i];
        if (std::abs(pl.N.z) < GeomAccuracy)
            continue;
        switch (CutByPlane(*this, pl)) {
        case TPlaneCut::Untouched:
            NewTriList(nullptr);   // the plane's share of the section: none
            break;
        case TPlaneCut::Cut:
            break;
        case TPlaneCut::Open:
            if (!boxes)
                boxes = std::make_unique<TClipBoxSubtraction>(*this);
            boxes->Apply(pl);
            break;
        }
    }
    SizeChanged();
}

void TExtrusionBody::SaveToXml(TXmlNode Node) const
{
    TSolidBody::SaveToXml(Node);
    Node.WriteFloat("Thickness", FThickness, StoredDefaultThickness);
    SaveElemListToXml(Node.NodeNew("Contour"), *FContour);
    FClipPlanes->SaveToXml(Node.NodeNew("ClipPlanes"));
}

void TExtrusionBody::LoadFromXml(TXmlNode Node)
{
    TSolidBody::LoadFromXml(Node);
    FThickness = Node.ReadFloat("Thickness", StoredDefaultThickness);
    LoadElemListFromXml(Node.FindNode("Contour"), *FContour, true);
    FClipPlanes->LoadFromXml(Node.FindNode("ClipPlanes"));
}

void TExtrusionBody::SaveToXBS(TXBSNode *Node) const
{
    TSolidBody::SaveToXBS(Node);
    Node->WriteFloat("Thickness", FThickness);
    SaveElemListToXBS(Node->NodeNew("Contour"), *FContour);
    FClipPlanes->SaveToXBS(Node->NodeNew("ClipPlanes"));
}

void TExtrusionBody::LoadFromXBS(const TXBSNode *Node)
{
    TSolidBody::LoadFromXBS(Node);
    FThickness = Node->ReadFloat("Thickness", StoredDefaultThickness);
    LoadElemListFromXBS(Node->FindNode("Contour"), *FContour, true);
    FClipPlanes->LoadFromXBS(Node->FindNode("ClipPlanes"));
}
