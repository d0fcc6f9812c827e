#include "render/RayCastTriangle.h"

#include "render/RayCastShading.h"

#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

#include <sys/mman.h>

namespace {


// Asks for the pages of fresh memory about to be written whole in one call:
// faulting them in one at a time on the first writes cost the tree's build
// at millions of triangles more than the writes themselves. Large pages
// where the system has them. Only a hint: nothing changes if it fails.
void PrefaultForWrite(const void *P, size_t Bytes) noexcept
{
    if (Bytes < (size_t(64) << 10))
        return;
    constexpr uintptr_t Page = 4096;
    const uintptr_t a = (uintptr_t(P) + Page - 1) & ~(Page - 1), e = (uintptr_t(P) + Bytes) & ~(Page - 1);
    if (e <= a)
        return;
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(a), e - a, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void *>(a), e - a, MADV_POPULATE_WRITE);
#endif
}

// Axis of the largest component, ties to the later axis.
int LargestAxis(const TVector3d &n) noexcept
{
    const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    if (ax > ay && ax > az)
        return 0;
    return ay > az ? 1 : 2;
}

// The two axes the inside test projects onto.
void ProjectionAxes(int Dominant, int &u, int &v) noexcept
{
    u = Dominant == 0 ? 1 : 0;
    v = Dominant == 2 ? 1 : 2;
}

} // namespace

QString FormatMaxDecimals(double V, int Decimals)
{
    QString s = QString::number(V, 'f', Decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// ---------------------------------------------------------------------------
// One triangle

namespace {

// The hot tests, inlined into the traversal (public functions of position-
// independent code would stay out of line).
[[gnu::always_inline]] inline bool HitTriangle(const TRTriangle &Tri, const TVector3d &Pos, const TVector3d &Dir,
                                               bool TestShadowOnly, double &Distance) noexcept
{
    const double a = Tri.Plane.N * Dir;
    // One-sided: only the side the plane normal faces, and no grazing rays.
    if (!(a <= -1e-10))
        return false;
    const double t = -(Tri.Plane.d + Tri.Plane.N * Pos) / a;
    if (t < 0.001 || t > Distance)
        return false;
    const TVector3d P = Pos + Dir * t;
    int iu, iv;
    ProjectionAxes(Tri.Dominant_Axis, iu, iv);
    const double pu = P.V[iu], pv = P.V[iv];
    const TVector3d *V = Tri.V;
    if ((V[1].V[iv] - pv) * Tri.b[1] > (V[1].V[iu] - pu) * Tri.b[0] ||
        (V[2].V[iv] - pv) * Tri.b[3] > (V[2].V[iu] - pu) * Tri.b[2] ||
        (V[0].V[iv] - pv) * Tri.b[5] > (V[0].V[iu] - pu) * Tri.b[4])
        return false;
    if (!TestShadowOnly)
        Distance = t;
    return true;
}

[[gnu::always_inline]] inline bool HitList(const std::vector<PRTriangle> &Items, const TVector3d &RayPos,
                                           const TVector3d &RayDir, int Level, PRTriangle &Tri, double &Distance,
                                           bool TestShadowOnly) noexcept
{
    bool hit = false;
    for (PRTriangle t : Items) {
        if (t->Level > Level)
            continue;
        if (HitTriangle(*t, RayPos, RayDir, TestShadowOnly, Distance)) {
            Tri = t;
            hit = true;
        }
    }
    return hit;
}


} // namespace

bool IntersectTriangle(const TRTriangle &Tri, const TVector3d &Pos, const TVector3d &Dir, bool TestShadowOnly,
                       double &Distance) noexcept
{
    return HitTriangle(Tri, Pos, Dir, TestShadowOnly, Distance);
}

void TriangleNormalAndTexCoord(const TRTriangle &Tri, const TVector3d &Point, TVector3d &Normal,
                               TVector2f &TexCoord) noexcept
{
    const TVector3d d = Point - Tri.V[0];
    const float a = float(d * Tri.Perp);
    if (a < 1e-10f) {
        Normal = Tri.N[0];
        TexCoord = Tri.T[0];
        return;
    }
    const int k = Tri.vAxis;
    const float u = float((d.V[k] / a + Tri.V[0].V[k] - Tri.V[1].V[k]) / (Tri.V[2].V[k] - Tri.V[1].V[k]));
    Normal = Tri.N[0] + ((Tri.N[1] - Tri.N[0]) + (Tri.N[2] - Tri.N[1]) * u) * a;
    const double l = Normal.Length();
    if (l > 0)
        Normal = Normal / l;
    TexCoord.x = Tri.T[0].x + a * ((Tri.T[1].x - Tri.T[0].x) + (Tri.T[2].x - Tri.T[1].x) * u);
    TexCoord.y = Tri.T[0].y + a * ((Tri.T[1].y - Tri.T[0].y) + (Tri.T[2].y - Tri.T[1].y) * u);
}

// ---------------------------------------------------------------------------
// Lists

bool TRTriangleList::RayCastIntersect(const TVector3d &RayPos, const TVector3d &RayDir, int Level, PRTriangle &Tri,
                                      double &Distance, bool TestShadowOnly) const noexcept
{
    return HitList(FItems, RayPos, RayDir, Level, Tri, Distance, TestShadowOnly);
}

void TRTriangleList::SotByZ(const TMatrix4 &Matrix)
{
    std::vector<std::pair<double, PRTriangle>> keyed;
    keyed.reserve(FItems.size());
    for (PRTriangle t : FItems) {
        double z = VectorTransformPerspective(t->V[0], Matrix).z;
        z = std::max(z, VectorTransformPerspective(t->V[1], Matrix).z);
        z = std::max(z, VectorTransformPerspective(t->V[2], Matrix).z);
        keyed.emplace_back(z, t);
    }
    // A merge sort: the tolerance makes the order only roughly transitive,
    // which a quicksort may not survive; equal keys keep the mesh order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first - b.first >= 0.001; });
    for (size_t i = 0; i < keyed.size(); ++i)
        FItems[i] = keyed[i].second;
}

// ---------------------------------------------------------------------------
// Meshes

TMeshObject::TMeshObject(TRCMtList &MtList, TTriMesh *Mesh, const TMatrix4 &Mt, int Level)
    : FMesh(Mesh), FLevel(Level)
{
    PrepareTriangles(MtList, Mt);
}

bool TMeshObject::PrepareTriangle(TRTriangle &R)
{
    TVector3d *V = R.V;
    if (VectorDistance(V[0], V[1]) < 1e-5 || VectorDistance(V[1], V[2]) < 1e-5 ||
        VectorDistance(V[0], V[2]) < 1e-5 || ((V[0] - V[1]) / (V[0] - V[2])).Length() < 1e-9)
        return false;
    PlaneFromPoints(V[0], V[1], V[2], R.Plane);
    for (TVector3d &n : R.N)
        if (n.Length() < 1e-10)
            n = R.Plane.N;
    R.Dominant_Axis = LargestAxis(R.Plane.N);
    if ((R.Plane.N.V[R.Dominant_Axis] < 0) != (R.Dominant_Axis == 1)) {
        std::swap(V[0], V[1]);
        std::swap(R.N[0], R.N[1]);
        std::swap(R.T[0], R.T[1]);
    }
    R.vAxis = LargestAxis(V[2] - V[1]);
    TVector3d e = V[1] - V[2];
    if (e.Length() < 0.001)
        return false;
    e.Normalize();
    const TVector3d f = V[0] - V[2];
    TVector3d p = e * (f * e) - f;
    if (std::abs(p.x) < 0.001 && std::abs(p.y) < 0.001 && std::abs(p.z) < 0.001)
        return false;
    p.Normalize();
    const double d = f * p;
    if (std::abs(d) < 1e-10)
        return false;
    R.Perp = p * (-1 / d);
    int iu, iv;
    ProjectionAxes(R.Dominant_Axis, iu, iv);
    R.b[0] = float(V[1].V[iv] - V[0].V[iv]);
    R.b[1] = float(V[1].V[iu] - V[0].V[iu]);
    R.b[2] = float(V[2].V[iv] - V[1].V[iv]);
    R.b[3] = float(V[2].V[iu] - V[1].V[iu]);
    R.b[4] = float(V[0].V[iv] - V[2].V[iv]);
    R.b[5] = float(V[0].V[iu] - V[2].V[iu]);
    return true;
}

void TMeshObject::PrepareTriangles(TRCMtList &MtList, const TMatrix4 &Mt)
{
    // Each record is written once, into memory touched for the first time.
    FTriData.reserve(size_t(std::max(0, FMesh->TriCount())));
    PrefaultForWrite(FTriData.data(), FTriData.capacity() * sizeof(TRTriangle));
    TRTriangle r;
    for (int l = 0; l < FMesh->TriListsCount(); ++l) {
        const TTriangleList *list = FMesh->GetTriList(l);
        TMaterial *src = list->Material() ? list->Material() : FMesh->Material();
        if (!src)
            continue;
        TRCMaterial *mt = MtList.Add(src);
        const TMatrix4 &tex = list->TextureMatrix().Matrix;
        for (const T3DTriangle &t : *list) {
            r = TRTriangle{};
            r.Mt = mt;
            r.Level = FLevel;
            r.V[0] = VectorTransform(t.Vertex1, Mt);
            r.V[1] = VectorTransform(t.Vertex2, Mt);
            r.V[2] = VectorTransform(t.Vertex3, Mt);
            r.N[0] = VectorRotate(t.Normal1, Mt);
            r.N[1] = VectorRotate(t.Normal2, Mt);
            r.N[2] = VectorRotate(t.Normal3, Mt);
            const TVector2f *tc[3] = {&t.TexCoord1, &t.TexCoord2, &t.TexCoord3};
            for (int i = 0; i < 3; ++i) {
                const TVector3d p = VectorTransform(TVector3d(tc[i]->x, tc[i]->y, 0), tex);
                r.T[i] = TVector2f{float(p.x), float(p.y)};
            }
            if (PrepareTriangle(r))
                FTriData.push_back(r);
        }
    }
    FTriCount = int(FTriData.size());
}

// ---------------------------------------------------------------------------
// Building the tree

namespace {

// The cost model of the split choice: a node step against a triangle test
// (the ratio that ran eye and random rays of a cabinet fastest), and a bonus
// for cutting off empty space, which rays cross for nothing, by how much of
// the box it cuts off.
constexpr double TraverseCost = 1;
constexpr double IntersectCost = 1.2;
constexpr double EmptyBonus = 0.8;
constexpr int Bins = 32;
constexpr int MaxStack = 64;

// A float at or below x, at or above x: boxes in floats that still hold
// every corner.
float FloatDown(double x) noexcept
{
    float f = float(x);
    if (double(f) > x)
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

float FloatUp(double x) noexcept
{
    float f = float(x);
    if (double(f) < x)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

struct TBox
{
    float Lo[3], Hi[3];
};

double HalfArea(const double d[3]) noexcept { return d[0] * d[1] + d[1] * d[2] + d[2] * d[0]; }

// The depth order of a leaf: the larger depth first, values within 0.001
// equal and kept in mesh order. The tolerance is not transitive, so the
// order is the one a merge makes, as the whole-list sort does.
template <class Key>
void DepthOrder(uint32_t *Refs, size_t Count, const Key &K)
{
    const auto before = [&](uint32_t a, uint32_t b) { return K(a) - K(b) >= 0.001; };
    if (Count <= 16) {
        // An insertion sort is a stable merge of one element at a time.
        for (size_t i = 1; i < Count; ++i) {
            const uint32_t r = Refs[i];
            size_t j = i;
            while (j > 0 && before(r, Refs[j - 1])) {
                Refs[j] = Refs[j - 1];
                --j;
            }
            Refs[j] = r;
        }
        return;
    }
    std::stable_sort(Refs, Refs + Count, before);
}

} // namespace

struct TKDTree::TBuilder
{
    TKDTree &T;
    std::vector<PRTriangle> Tris;
    std::vector<TBox> Boxes;
    std::vector<double> Keys;
    // The triangles of the nodes on the way down: a node's own at the top,
    // its high child's below its low child's, so that the low child's
    // subtree reuses the room above.
    std::vector<uint32_t> Refs;
    std::vector<uint32_t> High;
    // The leaves' triangles, leaf after leaf.
    std::vector<uint32_t> LeafRefs;
    int MaxDepth = 1;

    explicit TBuilder(TKDTree &Tree) : T(Tree) {}

    void Run()
    {
        size_t n = 0;
        for (const auto &m : T.FMeshes)
            n += size_t(m->TriCount());
        Tris.reserve(n);
        PrefaultForWrite(Tris.data(), n * sizeof(PRTriangle));
        for (const auto &m : T.FMeshes)
            for (int i = 0; i < m->TriCount(); ++i)
                Tris.push_back(m->GetTriangleAddr(i));
        if (Tris.size() >= (size_t(1) << 29))
            throw std::length_error("too many triangles");
        Boxes.reserve(Tris.size());
        Keys.reserve(Tris.size());
        PrefaultForWrite(Boxes.data(), Boxes.capacity() * sizeof(TBox));
        PrefaultForWrite(Keys.data(), Keys.capacity() * sizeof(double));
        Boxes.resize(Tris.size());
        Keys.resize(Tris.size());
        TBox root{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()},
                  {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                   -std::numeric_limits<float>::max()}};
        const TMatrix4 &view = T.FView.Transform;
        for (size_t i = 0; i < Tris.size(); ++i) {
            const TVector3d *V = Tris[i]->V;
            TBox &b = Boxes[i];
            for (int k = 0; k < 3; ++k) {
                b.Lo[k] = FloatDown(std::min({V[0].V[k], V[1].V[k], V[2].V[k]}));
                b.Hi[k] = FloatUp(std::max({V[0].V[k], V[1].V[k], V[2].V[k]}));
                root.Lo[k] = std::min(root.Lo[k], b.Lo[k]);
                root.Hi[k] = std::max(root.Hi[k], b.Hi[k]);
            }
            double z = VectorTransformPerspective(V[0], view).z;
            z = std::max(z, VectorTransformPerspective(V[1], view).z);
            Keys[i] = std::max(z, VectorTransformPerspective(V[2], view).z);
        }
        T.FNodes.reserve(Tris.size() * 2 + 1);
        LeafRefs.reserve(Tris.size() * 2);
        PrefaultForWrite(T.FNodes.data(), T.FNodes.capacity() * sizeof(TKDNode));
        PrefaultForWrite(LeafRefs.data(), LeafRefs.capacity() * sizeof(uint32_t));
        T.FNodes.emplace_back();
        if (Tris.empty())
            return;
        for (int k = 0; k < 3; ++k) {
            T.FBoxMin.V[k] = root.Lo[k];
            T.FBoxMax.V[k] = root.Hi[k];
        }
        Refs.reserve(Tris.size());
        PrefaultForWrite(Refs.data(), Tris.size() * sizeof(uint32_t));
        Refs.resize(Tris.size());
        for (size_t i = 0; i < Refs.size(); ++i)
            Refs[i] = uint32_t(i);
        MaxDepth = std::min(MaxStack - 4, int(8 + 1.3 * std::log2(double(Tris.size()))));
        Split(0, 0, Refs.size(), root, 1);
        Pack();
    }

    // The leaves' triangle records, written once into memory of their own size.
    void Pack()
    {
        T.FLeafTris.reset(new TKDLeafTri[LeafRefs.size()]);
        PrefaultForWrite(T.FLeafTris.get(), LeafRefs.size() * sizeof(TKDLeafTri));
        TKDLeafTri *l = T.FLeafTris.get();
        for (const uint32_t r : LeafRefs) {
            const TRTriangle &t = *Tris[r];
            int iu, iv;
            ProjectionAxes(t.Dominant_Axis, iu, iv);
            for (int k = 0; k < 3; ++k) {
                l->N[k] = t.Plane.N.V[k];
                l->Vu[k] = t.V[k].V[iu];
                l->Vv[k] = t.V[k].V[iv];
            }
            l->D = t.Plane.d;
            std::copy(t.b, t.b + 6, l->b);
            l->Level = t.Level;
            l->U = uint8_t(iu);
            l->V = uint8_t(iv);
            l->Tri = Tris[r];
            ++l;
        }
    }

    void Leaf(uint32_t Node, size_t Begin, size_t End)
    {
        uint32_t *refs = Refs.data() + Begin;
        const size_t count = End - Begin;
        DepthOrder(refs, count, [this](uint32_t r) { return Keys[r]; });
        const size_t first = LeafRefs.size();
        if (first + count >= (size_t(1) << 32))
            throw std::length_error("too many leaf triangles");
        LeafRefs.insert(LeafRefs.end(), refs, refs + count);
        T.FNodes[Node].Info = uint32_t(count << 2) | 3u;
        T.FNodes[Node].Data = uint32_t(first);
    }

    void Split(uint32_t Node, size_t Begin, size_t End, const TBox &Box, int Depth)
    {
        const size_t n = End - Begin;
        if (n <= 2 || Depth >= MaxDepth) {
            Leaf(Node, Begin, End);
            return;
        }
        // Count the triangles' first and last bins along every axis at once,
        // and find how far they reach.
        // Planes at bin boundaries would cut through triangles that a plane
        // at their own ends leaves whole (the cells of a grid): each
        // boundary is tried moved down to the highest end below it and up
        // to the lowest start above it.
        // Few triangles get as few bins.
        const int bins = int(std::clamp<size_t>(n, 4, Bins));
        uint32_t first[3][Bins], last[3][Bins];
        float binLo[3][Bins], binHi[3][Bins];
        float scale[3], reachLo[3], reachHi[3];
        for (int k = 0; k < 3; ++k) {
            scale[k] = Box.Hi[k] > Box.Lo[k] ? float(bins) / (Box.Hi[k] - Box.Lo[k]) : 0.0f;
            std::fill(first[k], first[k] + bins, 0u);
            std::fill(last[k], last[k] + bins, 0u);
            std::fill(binLo[k], binLo[k] + bins, Box.Hi[k]);
            std::fill(binHi[k], binHi[k] + bins, Box.Lo[k]);
        }
        const uint32_t *refs = Refs.data() + Begin;
        for (size_t i = 0; i < n; ++i) {
            const TBox &b = Boxes[refs[i]];
            for (int k = 0; k < 3; ++k) {
                // An end on a bin boundary belongs to the bin below it, so
                // that a plane there counts the triangle on one side only.
                const int lo = int(std::clamp((b.Lo[k] - Box.Lo[k]) * scale[k], 0.0f, float(bins - 1)));
                const int hi = std::max(
                    lo, int(std::clamp(std::ceil((b.Hi[k] - Box.Lo[k]) * scale[k]) - 1, 0.0f, float(bins - 1))));
                ++first[k][lo];
                ++last[k][hi];
                binLo[k][lo] = std::min(binLo[k][lo], b.Lo[k]);
                binHi[k][hi] = std::max(binHi[k][hi], b.Hi[k]);
            }
        }
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = double(Box.Hi[k]) - double(Box.Lo[k]);
        const double area = HalfArea(d), perArea = 1 / area;
        const double leafCost = IntersectCost * double(n);
        double best = std::numeric_limits<double>::infinity();
        int axis = -1;
        float pos = 0;
        const auto consider = [&](int k, float s, size_t below, size_t above) {
            if (!(s > Box.Lo[k] && s < Box.Hi[k]))
                return;
            double dl[3] = {d[0], d[1], d[2]}, dh[3] = {d[0], d[1], d[2]};
            dl[k] = double(s) - double(Box.Lo[k]);
            dh[k] = double(Box.Hi[k]) - double(s);
            const double pl = HalfArea(dl) * perArea, ph = HalfArea(dh) * perArea;
            double hits = pl * double(below) + ph * double(above);
            // Cutting off empty space pays by how much of the box it cuts off.
            if (below == 0)
                hits *= 1 - EmptyBonus * (1 - ph);
            else if (above == 0)
                hits *= 1 - EmptyBonus * (1 - pl);
            const double cost = TraverseCost + IntersectCost * hits;
            if (cost < best) {
                best = cost;
                axis = k;
                pos = s;
            }
        };
        constexpr float down = -std::numeric_limits<float>::infinity();
        if (area > 0)
            for (int k = 0; k < 3; ++k) {
                if (scale[k] <= 0)
                    continue;
                // highestEnd[i]: the highest end in bins below i; lowestStart[i]:
                // the lowest start in bins i and above.
                float highestEnd[Bins + 1], lowestStart[Bins + 1];
                highestEnd[0] = Box.Lo[k];
                for (int i = 0; i < bins; ++i)
                    highestEnd[i + 1] = std::max(highestEnd[i], binHi[k][i]);
                lowestStart[bins] = Box.Hi[k];
                for (int i = bins - 1; i >= 0; --i)
                    lowestStart[i] = std::min(lowestStart[i + 1], binLo[k][i]);
                reachLo[k] = lowestStart[0];
                reachHi[k] = highestEnd[bins];
                // The empty space on either side, cut off exactly: everything
                // above the low plane, everything at or below the high one.
                consider(k, std::nextafter(reachLo[k], down), 0, n);
                consider(k, reachHi[k], n, 0);
                size_t below = 0, above = n;
                for (int i = 1; i < bins; ++i) {
                    below += first[k][i - 1];
                    above -= last[k][i - 1];
                    if (below == 0 || above == 0)
                        continue;
                    consider(k, highestEnd[i], below, above);
                    consider(k, lowestStart[i], below, above);
                }
            }
        if (axis < 0 || best >= leafCost) {
            Leaf(Node, Begin, End);
            return;
        }
        // Low triangles keep their places, high ones wait aside; a triangle
        // across the plane goes to both sides, one lying in it to the low side.
        High.clear();
        size_t w = Begin;
        const float s = pos;
        for (size_t i = Begin; i < End; ++i) {
            const uint32_t r = Refs[i];
            const TBox &b = Boxes[r];
            if (b.Lo[axis] < s || b.Hi[axis] <= s)
                Refs[w++] = r;
            if (b.Hi[axis] > s)
                High.push_back(r);
        }
        const size_t nl = w - Begin, nh = High.size();
        if (Refs.size() < Begin + nl + nh)
            Refs.resize(Begin + nl + nh);
        std::copy_backward(Refs.begin() + Begin, Refs.begin() + Begin + nl, Refs.begin() + Begin + nh + nl);
        std::copy(High.begin(), High.end(), Refs.begin() + Begin);
        const uint32_t child = uint32_t(T.FNodes.size());
        if (child >= (1u << 30))
            throw std::length_error("too many nodes");
        T.FNodes.emplace_back();
        T.FNodes.emplace_back();
        T.FNodes[Node].Info = (child << 2) | uint32_t(axis);
        T.FNodes[Node].Data = std::bit_cast<uint32_t>(s);
        TBox low = Box, high = Box;
        low.Hi[axis] = s;
        high.Lo[axis] = s;
        Split(child, Begin + nh, Begin + nh + nl, low, Depth + 1);
        Split(child + 1, Begin, Begin + nh, high, Depth + 1);
    }
};

void TKDTree::Build()
{
    SelNode = -1;
    FNodes.clear();
    FLeafTris.reset();
    FBoxMin = TVector3d(-1, -1, -1);
    FBoxMax = TVector3d(1, 1, 1);
    try {
        TBuilder b(*this);
        b.Run();
    } catch (const std::exception &e) {
        // Without memory for the tree, one leaf of every triangle still
        // answers every query; without memory for that, the tree is empty.
        FNodes.clear();
        FLeafTris.reset();
        try {
            FNodes.shrink_to_fit();
            TBuilder b(*this);
            b.MaxDepth = 0;
            for (const auto &m : FMeshes)
                for (int i = 0; i < m->TriCount(); ++i)
                    b.Tris.push_back(m->GetTriangleAddr(i));
            b.Keys.resize(b.Tris.size());
            for (size_t i = 0; i < b.Tris.size(); ++i) {
                const TVector3d *V = b.Tris[i]->V;
                double z = VectorTransformPerspective(V[0], FView.Transform).z;
                z = std::max(z, VectorTransformPerspective(V[1], FView.Transform).z);
                b.Keys[i] = std::max(z, VectorTransformPerspective(V[2], FView.Transform).z);
                for (const TVector3d &v : b.Tris[i]->V) {
                    VectorMin(FBoxMin, v, FBoxMin);
                    VectorMax(FBoxMax, v, FBoxMax);
                }
            }
            b.Refs.resize(b.Tris.size());
            for (size_t i = 0; i < b.Refs.size(); ++i)
                b.Refs[i] = uint32_t(i);
            FNodes.emplace_back();
            b.Leaf(0, 0, b.Refs.size());
            b.Pack();
        } catch (...) {
            FNodes.clear();
            FLeafTris.reset();
        }
        if (OnLog)
            OnLog(QStringLiteral("KD tree split failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Queries

namespace {

// The ray test on a leaf's copy, with the same arithmetic as on the record.
[[gnu::always_inline]] inline bool HitLeafTri(const TKDLeafTri &L, const TVector3d &Pos, const TVector3d &Dir,
                                              bool TestShadowOnly, double &Distance) noexcept
{
    const double a = L.N[0] * Dir.x + L.N[1] * Dir.y + L.N[2] * Dir.z;
    if (!(a <= -1e-10))
        return false;
    const double t = -(L.D + (L.N[0] * Pos.x + L.N[1] * Pos.y + L.N[2] * Pos.z)) / a;
    if (t < 0.001 || t > Distance)
        return false;
    const double pu = Pos.V[L.U] + Dir.V[L.U] * t, pv = Pos.V[L.V] + Dir.V[L.V] * t;
    if ((L.Vv[1] - pv) * L.b[1] > (L.Vu[1] - pu) * L.b[0] || (L.Vv[2] - pv) * L.b[3] > (L.Vu[2] - pu) * L.b[2] ||
        (L.Vv[0] - pv) * L.b[5] > (L.Vu[0] - pu) * L.b[4])
        return false;
    if (!TestShadowOnly)
        Distance = t;
    return true;
}

// A margin for the distances where a ray crosses a box face or a split
// plane, so that rounding never skips a node a hit lies in.
inline double Slack(double t) noexcept { return 1e-9 * (std::abs(t) + 1); }

} // namespace

PRTriangle TKDTree::RayCastIntersect(TRCRayInfo &Ray) const noexcept
{
    if (FNodes.empty())
        return nullptr;
    const TVector3d P = Ray.Pos, D = Ray.Dir;
    const bool shadow = Ray.TestShadowOnly;
    const int level = Ray.RecurseLevel;
    double inv[3];
    double tmin = 0, tmax = Ray.Distance;
    for (int k = 0; k < 3; ++k) {
        inv[k] = 1.0 / D.V[k];
        if (D.V[k] == 0) {
            if (P.V[k] < FBoxMin.V[k] || P.V[k] > FBoxMax.V[k])
                return nullptr;
            continue;
        }
        double a = (FBoxMin.V[k] - P.V[k]) * inv[k], b = (FBoxMax.V[k] - P.V[k]) * inv[k];
        if (a > b)
            std::swap(a, b);
        tmin = std::max(tmin, a - Slack(a));
        tmax = std::min(tmax, b + Slack(b));
    }
    if (!(tmin <= tmax))
        return nullptr;

    // Front to back: the near child first, the far one waits with the part of
    // the segment beyond the plane. A hit inside the leaf's part of the
    // segment ends the walk; nothing in a later node can be nearer.
    struct TPending
    {
        uint32_t Node;
        double TMin, TMax;
    };
    TPending pending[MaxStack];
    int top = 0;
    const TKDNode *nodes = FNodes.data();
    const TKDLeafTri *tris = FLeafTris.get();
    PRTriangle best = nullptr;
    uint32_t n = 0;
    for (;;) {
        const TKDNode *node = nodes + n;
        while (!node->IsLeaf()) {
            const int k = node->SplitAxis();
            const double s = node->SplitPos();
            const double ts = (s - P.V[k]) * inv[k];
            const bool lowFirst = P.V[k] < s || (P.V[k] == s && D.V[k] <= 0);
            const uint32_t nearChild = lowFirst ? node->ChildL() : node->ChildR();
            const uint32_t farChild = lowFirst ? node->ChildR() : node->ChildL();
            const double e = Slack(ts);
            if (ts > tmax + e || ts <= 0) {
                n = nearChild;
            } else if (ts < tmin - e) {
                n = farChild;
            } else {
                pending[top++] = {farChild, ts - e, tmax};
                n = nearChild;
                tmax = ts + e;
            }
            node = nodes + n;
        }
        const uint32_t count = node->Count();
        const TKDLeafTri *t = tris + node->First();
        for (uint32_t i = 0; i < count; ++i) {
            if (t[i].Level > level)
                continue;
            if (HitLeafTri(t[i], P, D, shadow, Ray.Distance)) {
                best = t[i].Tri;
                if (shadow)
                    return best;
            }
        }
        if (best && Ray.Distance <= tmax)
            return best;
        if (top == 0)
            return best;
        const TPending &p = pending[--top];
        if (p.TMin > Ray.Distance)
            return best;
        n = p.Node;
        tmin = p.TMin;
        tmax = p.TMax;
    }
}

// ---------------------------------------------------------------------------
// The tree

TKDTree::TKDTree(TModel3D *Model) : FModel(Model) {}

TKDTree::~TKDTree() { Clear(); }

void TKDTree::Clear()
{
    FNodes.clear();
    FLeafTris.reset();
    SelNode = -1;
    FMeshes.clear();
}

void TKDTree::AddObjects(TRCMtList &MtList, T3DObjectList *List, const TMatrix4 &OwnerMt, int Level)
{
    if (!List)
        return;
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *obj = List->GetObjectByIndex(i);
        const int level = obj->RayTraced();
        if (level <= 0)
            continue;
        const int effective = std::max(level, Level);
        const TMatrix4 mt = MatrixMultiplyAffine(OwnerMt, obj->LocalMatrix());
        TObject3D *shown = obj;
        if (auto *clone = dynamic_cast<T3DObjectClone *>(obj)) {
            shown = clone->Original();
            if (!shown)
                continue;
        }
        if (auto *mesh = dynamic_cast<TTriMesh *>(shown))
            FMeshes.push_back(std::make_unique<TMeshObject>(MtList, mesh, mt, effective));
        else if (auto *list = dynamic_cast<T3DObjectList *>(shown))
            AddObjects(MtList, list, mt, effective);
    }
}

int TKDTree::TriangleCount(int Index) const
{
    const TKDNode &n = Node(Index);
    if (n.IsLeaf())
        return int(n.Count());
    return TriangleCount(int(n.ChildL())) + TriangleCount(int(n.ChildR()));
}

int TKDTree::Depth() const
{
    if (FNodes.empty())
        return 0;
    int deepest = 0;
    std::vector<std::pair<uint32_t, int>> todo{{0u, 1}};
    while (!todo.empty()) {
        const auto [i, d] = todo.back();
        todo.pop_back();
        deepest = std::max(deepest, d);
        if (!FNodes[i].IsLeaf()) {
            todo.emplace_back(FNodes[i].ChildL(), d + 1);
            todo.emplace_back(FNodes[i].ChildR(), d + 1);
        }
    }
    return deepest;
}

namespace {

QString NodeLabel(const TKDTree &T, int N)
{
    const int count = T.TriangleCount(N);
    QString s = QString::number(count);
    const TKDNode &n = T.Node(N);
    if (!n.IsLeaf() && count > 0) {
        const double share =
            100.0 * (T.TriangleCount(int(n.ChildL())) + T.TriangleCount(int(n.ChildR()))) / count;
        s += QStringLiteral(" (") + FormatMaxDecimals(share, 2) + QStringLiteral("%)");
    }
    return s;
}

void NodeLines(const TKDTree &T, int N, int Depth, QString &Out)
{
    Out += QString(Depth * 2, QLatin1Char(' ')) + NodeLabel(T, N) + QLatin1Char('\n');
    const TKDNode &n = T.Node(N);
    if (!n.IsLeaf()) {
        NodeLines(T, int(n.ChildL()), Depth + 1, Out);
        NodeLines(T, int(n.ChildR()), Depth + 1, Out);
    }
}

void NodeItems(const TKDTree &T, int N, QTreeWidgetItem *Item)
{
    Item->setText(0, NodeLabel(T, N));
    Item->setData(0, Qt::UserRole, N);
    const TKDNode &n = T.Node(N);
    if (!n.IsLeaf()) {
        NodeItems(T, int(n.ChildL()), new QTreeWidgetItem(Item));
        NodeItems(T, int(n.ChildR()), new QTreeWidgetItem(Item));
    }
}

} // namespace

QString TKDTree::TreeText() const
{
    QString s;
    if (!FNodes.empty())
        NodeLines(*this, 0, 0, s);
    return s;
}

void TKDTree::ShowTree()
{
    if (FNodes.empty())
        return;
    QDialog dlg;
    auto *layout = new QVBoxLayout(&dlg);
    auto *tree = new QTreeWidget(&dlg);
    tree->setHeaderHidden(true);
    layout->addWidget(tree);
    NodeItems(*this, 0, new QTreeWidgetItem(tree));
    tree->expandAll();
    QObject::connect(tree, &QTreeWidget::currentItemChanged, &dlg, [this](QTreeWidgetItem *Item) {
        SelNode = Item ? Item->data(0, Qt::UserRole).toInt() : -1;
    });
    dlg.resize(400, 600);
    dlg.exec();
}

QString TKDTree::CalcSpeed()
{
    const TVector3d c = FModel ? FModel->GCenter() : ZeroVector;
    const double r = FModel ? FModel->SphereRad() : 1;
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> rnd(0, 1);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 10001; ++i) {
        TRCRayInfo ray;
        ray.Pos = TVector3d(c.x + r * (rnd(gen) - 0.5), c.y + r * (rnd(gen) - 0.5), c.z + r * (rnd(gen) - 0.5));
        ray.Dir = TVector3d(rnd(gen), rnd(gen), rnd(gen));
        if (ray.Dir.Length() < 1e-12)
            ray.Dir = XAxis;
        ray.Dir.Normalize();
        ray.Distance = r;
        ray.RecurseLevel = 1;
        RayCastIntersect(ray);
    }
    const double ms = std::max<qint64>(1, timer.elapsed());
    return QStringLiteral("KD tree speed is ") + FormatMaxDecimals(1e4 / ms, 3) + QStringLiteral(" thousand query per second");
}
