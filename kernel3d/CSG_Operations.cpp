#include "kernel3d/CSG_Operations.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry3DQueries.h"
#include "geometry/ThreadScratch.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Meshes3D.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <cmath>

TV_3D_CLASS_IMPL(TCSGOperation, T3DObjectList);

namespace {

bool IsDegenerate(const T3DTriangle &T) noexcept
{
    const auto d2 = [](const TVector3d &A, const TVector3d &B) {
        const TVector3d d = A - B;
        return d * d;
    };
    return d2(T.Vertex1, T.Vertex2) < 1e-7 || d2(T.Vertex2, T.Vertex3) < 1e-7 || d2(T.Vertex3, T.Vertex1) < 1e-7;
}

TVector3d Centroid(const T3DTriangle &T) noexcept
{
    return (T.Vertex1 + T.Vertex2 + T.Vertex3) * 0.3333333333333333;
}

// The crossing parameters along L0 + s·D of a triangle's sides, worked in the
// plane of axis H (D's dominant one) and the other axis along which the
// triangle's normal is smaller. A corner on the line counts itself: a long
// sliver's sides run nearly along the line, and judged by their angle they
// were skipped and the cut lost. False when no side crosses.
// T: a triangle or a tree's copy of one (TCSGFace).
template <class T3>
bool CrossingInterval(const T3 &T, const TVector3d &L0, const TVector3d &D, int H, double &SMin, double &SMax)
{
    constexpr double OnLine = 1e-6;
    const int a1 = (H + 1) % 3, a2 = (H + 2) % 3;
    const int p = std::abs(T.Normal.V[a1]) < std::abs(T.Normal.V[a2]) ? a1 : a2;
    const double n2 = std::hypot(D.V[p], D.V[H]);
    if (n2 < GeomDetEps)
        return false;
    const TVector3d *v[3] = {&T.Vertex1, &T.Vertex2, &T.Vertex3};
    double f[3];
    for (int k = 0; k < 3; ++k)
        f[k] = (D.V[H] * (v[k]->V[p] - L0.V[p]) - D.V[p] * (v[k]->V[H] - L0.V[H])) / n2;
    const double dd = D * D;
    bool any = false;
    const auto add = [&](const TVector3d &X) {
        const double s = ((X - L0) * D) / dd;
        if (!any) {
            SMin = SMax = s;
            any = true;
        } else {
            SMin = std::min(SMin, s);
            SMax = std::max(SMax, s);
        }
    };
    for (int k = 0; k < 3; ++k) {
        const int j = (k + 1) % 3;
        if (std::abs(f[k]) < OnLine)
            add(*v[k]);
        if ((f[k] <= -OnLine && f[j] >= OnLine) || (f[k] >= OnLine && f[j] <= -OnLine))
            add(*v[k] + (*v[j] - *v[k]) * (f[k] / (f[k] - f[j])));
    }
    return any;
}

bool HasEqualCorners(const TCSG3DTriangle &T) noexcept
{
    const auto same = [](const TVector3d &a, const TVector3d &b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return same(T.Vertex1, T.Vertex2) || same(T.Vertex2, T.Vertex3) || same(T.Vertex3, T.Vertex1);
}

// Exact coordinates as a key.
struct TPointHash
{
    size_t operator()(const std::array<double, 3> &k) const noexcept
    {
        // The bits mixed directly (the library's hash of a double runs a
        // byte-wise hash); + 0.0 makes -0 hash as 0, which it equals.
        uint64_t h = 0;
        for (double d : k) {
            uint64_t b;
            const double z = d + 0.0;
            std::memcpy(&b, &z, sizeof b);
            h = (h ^ b) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return size_t(h);
    }
};

// Numbers keys densely in the order they are first added, in one flat
// table (open addressing): the lookups of a boolean's cleanup run over every
// corner and side, and node-based maps missed the cache at each one. The
// table holds twice the most keys the caller will add, so it never fills.
template <class Key, class Hash> class TDenseIds
{
public:
    explicit TDenseIds(size_t MostKeys)
    {
        size_t cap = 16;
        while (cap < 2 * MostKeys)
            cap *= 2;
        FSlots.assign(cap, UINT32_MAX);
        FKeys.reserve(MostKeys);
    }

    uint32_t Add(const Key &K)
    {
        const size_t mask = FSlots.size() - 1;
        for (size_t h = Hash{}(K) & mask;; h = (h + 1) & mask) {
            const uint32_t s = FSlots[h];
            if (s == UINT32_MAX) {
                FSlots[h] = uint32_t(FKeys.size());
                FKeys.push_back(K);
                return FSlots[h];
            }
            if (FKeys[s] == K)
                return s;
        }
    }

    // The number of K; UINT32_MAX when it was never added.
    uint32_t Find(const Key &K) const
    {
        const size_t mask = FSlots.size() - 1;
        for (size_t h = Hash{}(K) & mask;; h = (h + 1) & mask) {
            const uint32_t s = FSlots[h];
            if (s == UINT32_MAX || FKeys[s] == K)
                return s;
        }
    }

private:
    std::vector<uint32_t> FSlots;
    std::vector<Key> FKeys;
};

struct TKeyHash
{
    size_t operator()(uint64_t k) const noexcept
    {
        k ^= k >> 33;
        k *= 0xFF51AFD7ED558CCDull;
        k ^= k >> 33;
        return size_t(k);
    }
};

// Triangle arrays of the operands and of the pieces they are cut into,
// kept per thread for the next boolean: operands of a few thousand to a
// hundred thousand triangles are built over and over (previews, a cutter
// after another), and fresh memory costs a page fault per 4 KiB, which at a
// thousand cutters cost more per cutter than the cutting did at a hundred.
// A few arrays are kept, up to 32 MiB each and 64 MiB in all; a list that
// must grow takes the smallest that fits, so a small operand does not take
// the one a large operand needs.
class TSpareTriangles
{
public:
    using TList = std::vector<TCSG3DTriangle>;

    // Room for Need triangles in List, its triangles kept; without a spare
    // that large, at least twice the room it had.
    static void Reserve(TList &List, size_t Need)
    {
        if (Need <= List.capacity())
            return;
        std::vector<TList> &spare = Arrays();
        size_t best = spare.size();
        for (size_t i = 0; i < spare.size(); ++i)
            if (spare[i].capacity() >= Need && (best == spare.size() || spare[i].capacity() < spare[best].capacity()))
                best = i;
        TList grown;
        if (best < spare.size()) {
            grown.swap(spare[best]);
            spare.erase(spare.begin() + std::ptrdiff_t(best));
        } else {
            grown.reserve(std::max(Need, 2 * List.capacity()));
        }
        grown.insert(grown.end(), List.begin(), List.end());
        List.swap(grown);
        Give(grown);
    }

    // List's array joins the spares; List is left without one.
    static void Give(TList &List)
    {
        TList l;
        l.swap(List);
        if (!l.capacity() || l.capacity() * sizeof(TCSG3DTriangle) > MaxBytes)
            return;
        l.clear();
        std::vector<TList> &spare = Arrays();
        spare.push_back(std::move(l));
        const auto bytes = [&spare] {
            size_t n = 0;
            for (const TList &a : spare)
                n += a.capacity() * sizeof(TCSG3DTriangle);
            return n;
        };
        while (spare.size() > MaxArrays || bytes() > MaxTotalBytes)
            spare.erase(std::min_element(spare.begin(), spare.end(), [](const TList &a, const TList &b) {
                return a.capacity() < b.capacity();
            }));
    }

private:
    static constexpr size_t MaxBytes = size_t(32) << 20, MaxTotalBytes = size_t(64) << 20;
    static constexpr size_t MaxArrays = 4;

    static std::vector<TList> &Arrays()
    {
        thread_local std::vector<TList> arrays;
        return arrays;
    }
};

// One crossing computed along different pairs of triangles lands a little
// apart, and a piece between the two copies would be dropped as degenerate
// (sides below sqrt(1e-7)), leaving a hole: vertices closer than that
// become one before the pieces are classified, and triangles left without
// area go.
constexpr double WeldTolerance = 3.2e-4;

void WeldVertices(std::vector<TCSG3DTriangle> &L1, std::vector<TCSG3DTriangle> &L2)
{
    constexpr double Tol = WeldTolerance;
    struct TCellHash
    {
        size_t operator()(const std::array<int64_t, 3> &k) const noexcept
        {
            return size_t(uint64_t(k[0]) * 73856093u) ^ size_t(uint64_t(k[1]) * 19349663u) ^
                   size_t(uint64_t(k[2]) * 83492791u);
        }
    };
    // Coordinates of a damaged model may be huge or not numbers at all:
    // their cells are clamped (and NaN goes to 0) so that the conversion
    // stays defined.
    const auto cell = [](double v) {
        constexpr double Limit = 0x1p52;
        const double c = std::floor(v / Tol);
        return std::isnan(c) ? int64_t(0) : int64_t(std::clamp(c, -Limit, Limit));
    };
    const auto cellOf = [&cell](const TVector3d &p) {
        return std::array<int64_t, 3>{cell(p.x), cell(p.y), cell(p.z)};
    };
    // Most corners repeat a vertex already met exactly (shared corners):
    // those take its stand-in without a search. Flat tables, sized once:
    // node-based maps missed the cache at every corner.
    const size_t corners = 3 * (L1.size() + L2.size());
    TDenseIds<std::array<double, 3>, TPointHash> seen(corners);
    std::vector<TVector3d> standIns;
    standIns.reserve(corners);
    // The vertices kept, listed per cell in the order met.
    TDenseIds<std::array<int64_t, 3>, TCellHash> cells(corners);
    std::vector<int> head, tail;
    struct TKept
    {
        TVector3d P;
        int Next;
    };
    std::vector<TKept> kept;
    // Which blocks of 4 x 4 x 4 cells hold a kept vertex, as hashed bits: most
    // vertices have none within the tolerance, and their 27 look-ups in the
    // table of cells, which at a thousand cutters no longer fits the cache,
    // missed it each time. The bits show at once that none is near.
    size_t blockBits = 64;
    while (blockBits < 8 * corners)
        blockBits *= 2;
    std::vector<uint64_t> blocks(blockBits / 64);
    const auto blockBit = [&](int64_t X, int64_t Y, int64_t Z) {
        uint64_t h = uint64_t(X) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ uint64_t(Y)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ uint64_t(Z)) * 0x94D049BB133111EBull;
        return (h ^ (h >> 32)) & (blockBits - 1);
    };
    const auto nearBlock = [&](const std::array<int64_t, 3> &C) {
        for (int64_t x = (C[0] - 1) >> 2; x <= (C[0] + 1) >> 2; ++x)
            for (int64_t y = (C[1] - 1) >> 2; y <= (C[1] + 1) >> 2; ++y)
                for (int64_t z = (C[2] - 1) >> 2; z <= (C[2] + 1) >> 2; ++z) {
                    const uint64_t b = blockBit(x, y, z);
                    if (blocks[b >> 6] >> (b & 63) & 1)
                        return true;
                }
        return false;
    };
    // The first vertex met within the tolerance stands for the others.
    const auto snap = [&](TVector3d &p) {
        const uint32_t id = seen.Add({p.x, p.y, p.z});
        if (id < standIns.size()) {
            p = standIns[id];
            return;
        }
        standIns.push_back(p);
        const auto c = cellOf(p);
        if (nearBlock(c)) {
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dz = -1; dz <= 1; ++dz) {
                        const uint32_t ci = cells.Find({c[0] + dx, c[1] + dy, c[2] + dz});
                        if (ci == UINT32_MAX)
                            continue;
                        for (int k = head[ci]; k >= 0; k = kept[size_t(k)].Next)
                            if ((kept[size_t(k)].P - p).Length() < Tol) {
                                p = standIns[id] = kept[size_t(k)].P;
                                return;
                            }
                    }
        }
        const uint32_t ci = cells.Add(c);
        if (ci == head.size()) {
            head.push_back(int(kept.size()));
            tail.push_back(-1);
        } else {
            kept[size_t(tail[ci])].Next = int(kept.size());
        }
        tail[ci] = int(kept.size());
        kept.push_back({p, -1});
        const uint64_t b = blockBit(c[0] >> 2, c[1] >> 2, c[2] >> 2);
        blocks[b >> 6] |= uint64_t(1) << (b & 63);
    };
    for (auto *l : {&L1, &L2}) {
        for (TCSG3DTriangle &t : *l) {
            snap(t.Vertex1);
            snap(t.Vertex2);
            snap(t.Vertex3);
        }
        std::erase_if(*l, HasEqualCorners);
        for (TCSG3DTriangle &t : *l)
            t.CalcSize();
    }
}

// A corner of a triangle being re-split: position, normal, texture
// coordinate, and whether the side to the next corner is a feature edge.
struct TFanNode
{
    TVector3d P, N;
    TVector2f Tex;
    bool EdgeToNext;
};

// A kd-tree over fixed points, asked for the points near a segment. The
// sides to close run from a hole's width to the whole panel: a slab along
// one axis around a long slanted side held most of the points, and scanning
// it for every such side grew with the square of the cutters.
class TPointTree
{
public:
    explicit TPointTree(const std::vector<TVector3d> &Points) : FPoints(Points)
    {
        FOrder.resize(Points.size());
        for (size_t i = 0; i < FOrder.size(); ++i)
            FOrder[i] = int(i);
        if (!FOrder.empty())
            Build(0, int(FOrder.size()));
    }

    // Calls Visit with the index of every point within Pad of the segment
    // A..B, and of some more.
    template <class F> void Near(const TVector3d &A, const TVector3d &B, double Pad, F &&Visit) const
    {
        if (FNodes.empty())
            return;
        const TVector3d d = B - A;
        FStack.assign(1, 0);
        while (!FStack.empty()) {
            const TNode &n = FNodes[size_t(FStack.back())];
            FStack.pop_back();
            if (!SegmentMeetsBox(A, d, n.Min, n.Max, Pad))
                continue;
            if (n.Left < 0) {
                for (int i = n.Begin; i < n.End; ++i)
                    Visit(FOrder[size_t(i)]);
                continue;
            }
            FStack.push_back(n.Right);
            FStack.push_back(n.Left);
        }
    }

private:
    struct TNode
    {
        TVector3d Min, Max;
        int Begin, End;
        int Left = -1, Right = -1;
    };

    static constexpr int LeafSize = 8;

    // The slabs of the box widened by Pad clip the segment's parameter range.
    static bool SegmentMeetsBox(const TVector3d &A, const TVector3d &D, const TVector3d &Min, const TVector3d &Max,
                                double Pad)
    {
        double t0 = 0, t1 = 1;
        for (int k = 0; k < 3; ++k) {
            const double lo = Min.V[k] - Pad, hi = Max.V[k] + Pad;
            if (std::abs(D.V[k]) < 1e-300) {
                if (A.V[k] < lo || A.V[k] > hi)
                    return false;
                continue;
            }
            double u0 = (lo - A.V[k]) / D.V[k], u1 = (hi - A.V[k]) / D.V[k];
            if (u0 > u1)
                std::swap(u0, u1);
            t0 = std::max(t0, u0);
            t1 = std::min(t1, u1);
            if (t0 > t1)
                return false;
        }
        return true;
    }

    // Splits at the median of the widest axis; depth grows with the log of
    // the count.
    int Build(int Begin, int End)
    {
        const int self = int(FNodes.size());
        TVector3d mn = FPoints[size_t(FOrder[size_t(Begin)])], mx = mn;
        for (int i = Begin + 1; i < End; ++i) {
            VectorMin(mn, FPoints[size_t(FOrder[size_t(i)])], mn);
            VectorMax(mx, FPoints[size_t(FOrder[size_t(i)])], mx);
        }
        FNodes.push_back({mn, mx, Begin, End});
        if (End - Begin <= LeafSize)
            return self;
        const TVector3d ext = mx - mn;
        const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : ext.y >= ext.z ? 1 : 2;
        const int mid = (Begin + End) / 2;
        std::nth_element(FOrder.begin() + Begin, FOrder.begin() + mid, FOrder.begin() + End, [&](int i, int j) {
            return FPoints[size_t(i)].V[axis] < FPoints[size_t(j)].V[axis];
        });
        const int left = Build(Begin, mid);
        const int right = Build(mid, End);
        FNodes[size_t(self)].Left = left;
        FNodes[size_t(self)].Right = right;
        return self;
    }

    const std::vector<TVector3d> &FPoints;
    std::vector<int> FOrder;
    std::vector<TNode> FNodes;
    mutable std::vector<int> FStack;
};

// The cuts split each triangle where the other side's surface crosses it,
// so a neighbour split along a shared side leaves a vertex on this
// triangle's side (a T-junction): the surface would not close there. Every
// triangle with a vertex of the result on one of its sides is split there
// as well.
void CloseTJunctions(std::vector<TCSG3DTriangle> &L1, std::vector<TCSG3DTriangle> &L2)
{
    constexpr double Tol = WeldTolerance;
    // After welding a closed surface has every side twice, once each way; a
    // T-junction shows as sides without their partner. Only the corners of
    // such sides can lie on another such side. Whether a side is open is
    // found once, in flat tables: looking it up in node-based maps at every
    // turn cost more than the splitting, and more per triangle the more
    // triangles there were.
    const size_t n1 = L1.size(), n = n1 + L2.size();
    const auto tri = [&](size_t i) -> const TCSG3DTriangle & { return i < n1 ? L1[i] : L2[i - n1]; };
    TDenseIds<std::array<double, 3>, TPointHash> points(3 * n);
    std::vector<uint32_t> corner(3 * n);
    for (size_t i = 0; i < n; ++i) {
        const TCSG3DTriangle &t = tri(i);
        size_t k = 3 * i;
        for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3})
            corner[k++] = points.Add({v->x, v->y, v->z});
    }
    // Each side as its pair of corners either way round, and how many sides
    // run each way along that pair.
    TDenseIds<uint64_t, TKeyHash> pairs(3 * n);
    std::vector<uint32_t> pairOf(3 * n);
    std::vector<std::array<int, 2>> runs;
    runs.reserve(3 * n);
    for (size_t s = 0; s < 3 * n; ++s) {
        const uint32_t a = corner[s], b = corner[s % 3 == 2 ? s - 2 : s + 1];
        const uint32_t p = pairs.Add(a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a);
        if (p == runs.size())
            runs.push_back({0, 0});
        pairOf[s] = p;
        ++runs[p][a < b ? 0 : 1];
    }
    // Side k (0: 1-2, 1: 2-3, 2: 3-1) of triangle i of both lists as they came.
    const auto open = [&](size_t i, int k) {
        const size_t s = 3 * i + size_t(k);
        const std::array<int, 2> &r = runs[pairOf[s]];
        return corner[s] != corner[k == 2 ? s - 2 : s + 1] && r[0] != r[1];
    };
    std::vector<TVector3d> pts;
    for (size_t i = 0; i < n; ++i) {
        const TCSG3DTriangle &t = tri(i);
        const TVector3d *v[3] = {&t.Vertex1, &t.Vertex2, &t.Vertex3};
        for (int k = 0; k < 3; ++k)
            if (open(i, k)) {
                pts.push_back(*v[k]);
                pts.push_back(*v[(k + 1) % 3]);
            }
    }
    if (pts.empty())
        return;
    std::sort(pts.begin(), pts.end(), [](const TVector3d &a, const TVector3d &b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    pts.erase(std::unique(pts.begin(), pts.end(),
                          [](const TVector3d &a, const TVector3d &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }),
              pts.end());
    const TPointTree near(pts);
    // The points on each side: where along it, and which.
    std::vector<std::pair<double, int>> on[3];
    std::vector<TFanNode> poly;
    // The new pieces join their list at its end all at once: appended one
    // triangle at a time, the growing list was copied over and again.
    std::vector<TCSG3DTriangle> made, extra;
    for (auto *l : {&L1, &L2}) {
        const size_t n0 = l == &L1 ? n1 : n - n1, first = l == &L1 ? 0 : n1;
        extra.clear();
        for (size_t i = 0; i < n0; ++i) {
            // Most triangles have every side matched: they are not copied.
            if (!open(first + i, 0) && !open(first + i, 1) && !open(first + i, 2))
                continue;
            const TCSG3DTriangle t = (*l)[i];
            const TVector3d *v[3] = {&t.Vertex1, &t.Vertex2, &t.Vertex3};
            bool any = false;
            for (int k = 0; k < 3; ++k) {
                on[k].clear();
                const TVector3d &a = *v[k], &b = *v[(k + 1) % 3];
                const TVector3d ab = b - a;
                const double l2 = ab * ab;
                if (l2 < Tol * Tol || !open(first + i, k))
                    continue;
                near.Near(a, b, 2 * Tol, [&](int j) {
                    const TVector3d &p = pts[size_t(j)];
                    const double s = ((p - a) * ab) / l2;
                    if (s <= 0 || s >= 1 || (p - a).Length() < Tol || (p - b).Length() < Tol)
                        return;
                    if ((a + ab * s - p).Length() < Tol)
                        on[k].push_back({s, j});
                });
                if (on[k].empty())
                    continue;
                std::sort(on[k].begin(), on[k].end());
                // Repeats of one point (shared by several triangles) once.
                size_t w = 0;
                for (size_t j = 0; j < on[k].size(); ++j)
                    if (!w || (pts[size_t(on[k][j].second)] - pts[size_t(on[k][w - 1].second)]).Length() >= Tol)
                        on[k][w++] = on[k][j];
                on[k].resize(w);
                any = true;
            }
            if (!any)
                continue;
            const TVector3d *nv[3] = {&t.Normal1, &t.Normal2, &t.Normal3};
            const TVector2f *tv[3] = {&t.TexCoord1, &t.TexCoord2, &t.TexCoord3};
            const bool ef[3] = {t.Edge12, t.Edge23, t.Edge31};
            poly.clear();
            int corner[3];
            for (int k = 0; k < 3; ++k) {
                corner[k] = int(poly.size());
                poly.push_back({*v[k], *nv[k], *tv[k], ef[k]});
                for (const auto &[s, j] : on[k]) {
                    TFanNode f{pts[size_t(j)], {}, {}, ef[k]};
                    t.InterpolateNormalAndTexture(f.P, f.N, f.Tex);
                    poly.push_back(f);
                }
            }
            const int m = int(poly.size());
            made.clear();
            const auto tri = [&](const TFanNode &A, const TFanNode &B, const TFanNode &C, bool E12, bool E23, bool E31) {
                TCSG3DTriangle r = t;
                r.Vertex1 = A.P, r.Vertex2 = B.P, r.Vertex3 = C.P;
                r.Normal1 = A.N, r.Normal2 = B.N, r.Normal3 = C.N;
                r.TexCoord1 = A.Tex, r.TexCoord2 = B.Tex, r.TexCoord3 = C.Tex;
                r.Edge12 = E12, r.Edge23 = E23, r.Edge31 = E31;
                r.CalcSize();
                made.push_back(r);
            };
            // A fan from a corner whose two sides carry no new point, or else
            // from the centre.
            int c = -1;
            for (int k = 0; k < 3 && c < 0; ++k)
                if (on[k].empty() && on[(k + 2) % 3].empty())
                    c = corner[k];
            if (c >= 0) {
                for (int j = 1; j + 1 < m; ++j) {
                    const TFanNode &b = poly[size_t((c + j) % m)], &d = poly[size_t((c + j + 1) % m)];
                    tri(poly[size_t(c)], b, d, j == 1 && poly[size_t(c)].EdgeToNext, b.EdgeToNext,
                        j + 2 == m && d.EdgeToNext);
                }
            } else {
                TFanNode g{(t.Vertex1 + t.Vertex2 + t.Vertex3) * 0.3333333333333333, {}, {}, false};
                t.InterpolateNormalAndTexture(g.P, g.N, g.Tex);
                for (int j = 0; j < m; ++j)
                    tri(poly[size_t(j)], poly[size_t((j + 1) % m)], g, poly[size_t(j)].EdgeToNext, false, false);
            }
            (*l)[i] = made[0];
            TSpareTriangles::Reserve(extra, extra.size() + made.size() - 1);
            extra.insert(extra.end(), made.begin() + 1, made.end());
        }
        TSpareTriangles::Reserve(*l, l->size() + extra.size());
        l->insert(l->end(), extra.begin(), extra.end());
        // A needle whose third corner lay on its long side leaves pieces
        // with two equal corners: they have no area and close nothing.
        std::erase_if(*l, HasEqualCorners);
    }
    TSpareTriangles::Give(extra);
}

} // namespace

// --- operands ------------------------------------------------------------------------

TCSGOperand::~TCSGOperand()
{
    TSpareTriangles::Give(FList);
}

TMatrix4 TCSGOperand::MeshMatrix(const TTriangleList *List) const
{
    const TObject3D *mesh = List ? List->Owner() : nullptr;
    return mesh ? mesh->GlobalMatrix() : IdentityMatrix;
}

namespace {

// Corners of damaged data (not finite) would break the ordering of points
// that welding and the T-junction search rely on: such triangles take no part.
bool IsFiniteTriangle(const T3DTriangle &T) noexcept
{
    for (const TVector3d *v : {&T.Vertex1, &T.Vertex2, &T.Vertex3})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return false;
    return true;
}

} // namespace

void TCSGOperand::Add(const T3DTriangle &T)
{
    if (!IsFiniteTriangle(T))
        return;
    TCSG3DTriangle &t = FList.emplace_back();
    static_cast<T3DTriangle &>(t) = T;
    if (FTransformToGCS)
        t.Transform(MeshMatrix(T.Owner), true);
    t.CalcNormal();
    t.CalcSize();
}

void TCSGOperand::AddMesh(TTriMesh *Mesh)
{
    if (!Mesh)
        return;
    const TMatrix4 m = FTransformToGCS ? Mesh->GlobalMatrix() : IdentityMatrix;
    const bool move = std::memcmp(&m, &IdentityMatrix, sizeof m) != 0;
    for (int i = 0; i < Mesh->TriListsCount(); ++i) {
        TTriangleList *l = Mesh->GetTriList(i);
        // Geometric growth: an operand gathers many small cutters one by one,
        // and reserving each one's exact size copied the whole list every time.
        TSpareTriangles::Reserve(FList, FList.size() + size_t(l->Count()));
        for (const T3DTriangle &src : *l) {
            if (!IsFiniteTriangle(src))
                continue;
            // Made from the source at once rather than cleared and then
            // overwritten.
            TCSG3DTriangle &t = FList.emplace_back(TCSG3DTriangle{src});
            if (move)
                t.Transform(m, true);
            t.CalcNormal();
            t.CalcSize();
        }
        FMeshList.push_back(l);
    }
}

void TCSGOperand::AddObject(TObject3D *Obj)
{
    if (!Obj)
        return;
    FObjectList.push_back(Obj);
    if (auto *body = dynamic_cast<TSolidBody *>(Obj)) {
        AddMesh(body);
    } else if (auto *list = dynamic_cast<T3DObjectList *>(Obj)) {
        FObjectList.pop_back();
        for (int i = 0; i < list->Count(); ++i)
            AddObject(list->GetObjectByIndex(i));
    }
}

void TCSGOperand::Assign(const TCSGOperand &Source)
{
    Clear();
    FList = Source.FList;
    FMeshList = Source.FMeshList;
    FObjectList = Source.FObjectList;
    FTransformToGCS = Source.FTransformToGCS;
}

void TCSGOperand::Delete(int Index)
{
    FList.erase(FList.begin() + Index);
}

void TCSGOperand::Clear()
{
    FList.clear();
    FMeshList.clear();
    FObjectList.clear();
}

void TCSGOperand::ClearEdges()
{
    for (TObject3D *o : FObjectList)
        o->ClearBindings();
}

bool TCSGOperand::CalcSize(TVector3d &Min, TVector3d &Max) const
{
    if (FList.empty())
        return false;
    Min = FList[0].GMin;
    Max = FList[0].GMax;
    for (const TCSG3DTriangle &t : FList) {
        VectorMin(Min, t.GMin, Min);
        VectorMax(Max, t.GMax, Max);
    }
    return true;
}

void TCSGOperand::BuildKDTree()
{
    FOwnTree = std::make_unique<TCSGKDTree>(&FList);
    FKDTree = FOwnTree.get();
}

void TCSGOperand::UseKDTree(TCSGKDTree *Tree)
{
    FOwnTree.reset();
    FKDTree = Tree;
}

int TCSGOperand::SplitTriangleAtPoint(int Index, TVector3d X)
{
    constexpr double EdgeSnap = 1e-6;
    TCSG3DTriangle t = FList[size_t(Index)];
    if ((X - t.Vertex1).Length() < GeomAccuracy || (X - t.Vertex2).Length() < GeomAccuracy ||
        (X - t.Vertex3).Length() < GeomAccuracy)
        return 1;
    TVector3d n{};
    TVector2f tc{};
    // Only a point practically on a side is moved onto it: moving one by up
    // to the model tolerance made two copies of one vertex (the neighbour
    // keeps the first), and the surface no longer closed.
    const auto onEdge = [&](const TVector3d &A, const TVector3d &B) {
        if (DistanceToSegment(X, A, B) >= EdgeSnap)
            return false;
        ClosestPointOnSegment(X, A, B, X);
        t.InterpolateNormalAndTexture(X, n, tc);
        return true;
    };
    TCSG3DTriangle a = t, b = t;
    if (onEdge(t.Vertex1, t.Vertex2)) {
        a.Vertex2 = X, a.Normal2 = n, a.TexCoord2 = tc, a.Edge23 = false;
        b.Vertex1 = X, b.Normal1 = n, b.TexCoord1 = tc, b.Edge31 = false;
    } else if (onEdge(t.Vertex2, t.Vertex3)) {
        a.Vertex3 = X, a.Normal3 = n, a.TexCoord3 = tc, a.Edge31 = false;
        b.Vertex2 = X, b.Normal2 = n, b.TexCoord2 = tc, b.Edge12 = false;
    } else if (onEdge(t.Vertex3, t.Vertex1)) {
        a.Vertex1 = X, a.Normal1 = n, a.TexCoord1 = tc, a.Edge12 = false;
        b.Vertex3 = X, b.Normal3 = n, b.TexCoord3 = tc, b.Edge23 = false;
    } else if (PointInCSGTriangle(t, X)) {
        t.InterpolateNormalAndTexture(X, n, tc);
        TCSG3DTriangle c = t;
        // (V1, V2, X), (X, V2, V3) new; T itself becomes (V1, X, V3).
        b.Vertex3 = X, b.Normal3 = n, b.TexCoord3 = tc, b.Edge23 = b.Edge31 = false;
        c.Vertex1 = X, c.Normal1 = n, c.TexCoord1 = tc, c.Edge12 = c.Edge31 = false;
        a.Vertex2 = X, a.Normal2 = n, a.TexCoord2 = tc, a.Edge12 = a.Edge23 = false;
        FList[size_t(Index)] = a;
        FList.push_back(b);
        FList.push_back(c);
        return 3;
    } else {
        return 0;
    }
    FList[size_t(Index)] = a;
    FList.push_back(b);
    return 2;
}

void TCSGOperand::CutEdges(TCSGKDTree &Tree)
{
    for (TObject3D *obj : FObjectList) {
        if (!obj->HasEdges())
            continue;
        T3DEdgeList *edges = obj->Edges();
        const TMatrix4 toG = FTransformToGCS ? obj->GlobalMatrix() : IdentityMatrix;
        const TMatrix4 toL = FTransformToGCS ? MatrixInvert(toG) : IdentityMatrix;
        for (int i = 0; i < edges->Count();) {
            const int nv = edges->Edges(i).Count();
            for (int k = 0; k + 1 < nv; ++k) {
                const T3DEdge &e = edges->Edges(i);
                const TVector3d a = VectorTransform(e.Vertices(k), toG);
                const TVector3d b = VectorTransform(e.Vertices(k + 1), toG);
                const double len = (b - a).Length();
                if (len < GeomAccuracy)
                    continue;
                const TVector3d dir = (b - a) / len;
                TCSGTestRay ray(a, dir);
                double d = len;
                if (!Tree.FindIntersectDistance(ray, d) || !(d > GeomAccuracy && d < len - GeomAccuracy))
                    continue;
                const TVector3d h = VectorTransform(a + dir * d, toL);
                T3DEdge clone = e.Clone();
                clone.SetCount(0);
                clone.AddVertex(h);
                for (int j = k + 1; j < nv; ++j)
                    clone.AddVertex(e.Vertices(j));
                T3DEdge &self = edges->Edges(i);
                self.SetCount(k + 1);
                self.AddVertex(h);
                edges->Add(std::move(clone));
                break;
            }
            const T3DEdge &e = edges->Edges(i);
            if (e.Count() > 0) {
                const TVector3d p = VectorTransform(e.Count() == 1 ? e.Vertices(0)
                                                                   : (e.Vertices(0) + e.Vertices(1)) * 0.5,
                                                    toG);
                if (!Tree.IsPointInside(p) && Tree.ClosestDistance(p, GeomAccuracy) >= GeomAccuracy) {
                    edges->Delete(i);
                    continue;
                }
            }
            ++i;
        }
    }
}

void TCSGOperand::WriteResult()
{
    TTriangleList *target = nullptr;
    TMatrix4 back = IdentityMatrix;
    if (FResultMesh) {
        target = FResultMesh->NewTriList(FResultMesh->Material());
        if (FTransformToGCS)
            back = MatrixInvert(FResultMesh->GlobalMatrix());
    } else {
        for (TTriangleList *l : FMeshList)
            l->Clear();
    }
    // Each list sized once for what it receives: grown triangle by
    // triangle, a body's list was copied to fresh memory at every doubling.
    if (target) {
        target->SetCapacity(target->Count() + TriCount());
    } else {
        std::unordered_map<TTriangleList *, int> counts;
        TTriangleList *last = nullptr;
        int *count = nullptr;
        for (const TCSG3DTriangle &t : FList) {
            if (t.Owner != last || !count) {
                last = t.Owner;
                count = &counts[last];
            }
            ++*count;
        }
        for (const auto &[l, n] : counts)
            if (l)
                l->SetCapacity(l->Count() + n);
    }
    TTriangleList *current = nullptr;
    for (const TCSG3DTriangle &t : FList) {
        TTriangleList *dest = target ? target : t.Owner;
        if (!dest)
            continue;
        if (!target && dest != current) {
            current = dest;
            if (FTransformToGCS)
                back = MatrixInvert(MeshMatrix(dest));
        }
        T3DTriangle &n = dest->Add();
        n.Assign(t);
        if (FTransformToGCS)
            n.Transform(back, true);
    }
    if (FResultMesh) {
        FResultMesh->SizeChanged();
    } else {
        for (TTriangleList *l : FMeshList)
            l->Changed();
        for (TObject3D *o : FObjectList)
            o->SizeChanged();
    }
}

// --- the operator ------------------------------------------------------------------------

TCSGOperator::TCSGOperator() : FOperand1(std::make_unique<TCSGOperand>()), FOperand2(std::make_unique<TCSGOperand>())
{
}

TCSGOperator::~TCSGOperator() = default;

bool TCSGOperator::CutSegment(const TCSG3DTriangle &P, const TCSGFace &U, TVector3d &S, TVector3d &E)
{
    const TPlane pp = MakePlane(P.Normal, P.Vertex1), pu = MakePlane(U.Normal, U.Vertex1);
    const auto oneSide = [](const TPlane &Pl, const auto &T) {
        const double d1 = PlaneValue(Pl, T.Vertex1), d2 = PlaneValue(Pl, T.Vertex2), d3 = PlaneValue(Pl, T.Vertex3);
        return (d1 > GeomAccuracy && d2 > GeomAccuracy && d3 > GeomAccuracy) ||
               (d1 < -GeomAccuracy && d2 < -GeomAccuracy && d3 < -GeomAccuracy);
    };
    if (oneSide(pp, U) || oneSide(pu, P))
        return false;
    TVector3d d{}, l0{};
    if (!PlanesIntersection(pp, pu, d, l0))
        return false;
    const int h = DominantAxis(d);
    double p0 = 0, p1 = 0, u0 = 0, u1 = 0;
    if (!CrossingInterval(P, l0, d, h, p0, p1) || !CrossingInterval(U, l0, d, h, u0, u1))
        return false;
    const double lo = std::max(p0, u0), hi = std::min(p1, u1);
    if (!(hi - lo > GeomTinyEps))
        return false;
    S = l0 + d * lo;
    E = l0 + d * hi;
    return true;
}

namespace {

// A convex piece of a triangle being cut: corners in order, and whether the
// side to the next corner is a feature edge.
struct TCutNode
{
    TVector3d P;
    bool EdgeToNext;
};

// The shortest cut a triangle takes, and the slack of a sliver's crossing
// within a cut.
constexpr double SliverCut = 1e-6;

} // namespace

void TCSGOperator::CutTriangle(TCSGOperand &A, int Index, const std::vector<std::pair<TVector3d, TVector3d>> &Segments,
                               std::vector<TCSG3DTriangle> &Extra)
{
    // Splitting piece by piece leaves one crossing computed along different
    // pieces a little apart, and slivers open between the copies. Instead the
    // triangle is split by the line of every cut, across every piece the cut
    // runs through: the pieces stay convex, a point where a line meets a
    // side is worked once from that side's ends, so pieces sharing a side
    // share its points. Points where a line leaves its pieces are matched on
    // the neighbours by the T-junction pass.
    const TCSG3DTriangle t = A.GetTriangle(Index);
    const int ax = DominantAxis(t.Normal);
    const int a1 = (ax + 1) % 3, a2 = (ax + 2) % 3;
    const auto cross2 = [&](const TVector3d &O, const TVector3d &D, const TVector3d &Q) {
        return D.V[a1] * (Q.V[a2] - O.V[a2]) - D.V[a2] * (Q.V[a1] - O.V[a1]);
    };
    std::vector<std::vector<TCutNode>> pieces(1);
    pieces[0] = {{t.Vertex1, t.Edge12}, {t.Vertex2, t.Edge23}, {t.Vertex3, t.Edge31}};
    // A hole's walls give a triangle thousands of segments and as many
    // pieces: a grid over the triangle's projection finds the pieces near a
    // segment and, at the end, the segments a side lies on.
    const int g = std::clamp(int(std::sqrt(double(Segments.size()))), 1, 64);
    double lo1 = t.Vertex1.V[a1], hi1 = lo1, lo2 = t.Vertex1.V[a2], hi2 = lo2;
    for (const TVector3d *v : {&t.Vertex2, &t.Vertex3}) {
        lo1 = std::min(lo1, v->V[a1]), hi1 = std::max(hi1, v->V[a1]);
        lo2 = std::min(lo2, v->V[a2]), hi2 = std::max(hi2, v->V[a2]);
    }
    const double c1 = std::max(hi1 - lo1, GeomAccuracy) / g, c2 = std::max(hi2 - lo2, GeomAccuracy) / g;
    const auto cell = [&](double x, double lo, double c) { return std::clamp(int((x - lo) / c), 0, g - 1); };
    // The pieces' boxes in the projection: a segment splits only pieces it
    // runs through, so pieces away from its box are passed over.
    using TBox = std::array<double, 4>;
    const auto boxOf = [&](const std::vector<TCutNode> &Pc) {
        TBox b{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
        for (const TCutNode &n : Pc) {
            b[0] = std::min(b[0], n.P.V[a1]), b[1] = std::max(b[1], n.P.V[a1]);
            b[2] = std::min(b[2], n.P.V[a2]), b[3] = std::max(b[3], n.P.V[a2]);
        }
        return b;
    };
    // The cells a box covers: first and last along each axis.
    const auto cellsOf = [&](const TBox &B) {
        return std::array<int, 4>{cell(B[0], lo1, c1), cell(B[1], lo1, c1), cell(B[2], lo2, c2), cell(B[3], lo2, c2)};
    };
    std::vector<TBox> boxes{boxOf(pieces[0])};
    // The cells each piece's box covers, kept beside the box.
    std::vector<std::array<int, 4>> ranges{cellsOf(boxes[0])};
    const auto cellCount = [](const std::array<int, 4> &R) { return (R[1] - R[0] + 1) * (R[3] - R[2] + 1); };
    // The cells list slots, each standing for one piece and entered in every
    // cell its piece's box covered when the slot was made. A split leaves
    // both halves within the cells of the piece's slot: the larger half takes
    // that slot and only the smaller is entered anew. Entering the new half
    // whole, the walls of a row of holes, each cutting off the rest of a long
    // strip, entered that rest again at every wall, and the more cutters the
    // more cells a strip covers. Pieces only shrink, so an entry for a cell
    // its piece no longer covers is stale for good; it is dropped when met.
    std::vector<std::vector<int>> pieceCells(size_t(g * g));
    std::vector<int> slotPiece{0}, pieceSlot{0};
    const auto enter = [&](int Slot) {
        const auto &r = ranges[size_t(slotPiece[size_t(Slot)])];
        for (int i = r[0]; i <= r[1]; ++i)
            for (int j = r[2]; j <= r[3]; ++j)
                pieceCells[size_t(i * g + j)].push_back(Slot);
    };
    enter(0);
    std::vector<int> seen(1, -1), near;
    std::vector<double> dist;
    for (const auto &seg : Segments) {
        // Named references, not a structured binding: lambdas below capture them.
        const TVector3d &s = seg.first, &e = seg.second;
        TVector3d d = e - s;
        const double len = std::hypot(d.V[a1], d.V[a2]);
        // A segment shorter than the tolerance splits only slivers it crosses
        // whole (below); shorter still, its direction is not worth trusting.
        if (len < SliverCut)
            continue;
        d = d / len;
        const TBox sb{std::min(s.V[a1], e.V[a1]) - GeomAccuracy, std::max(s.V[a1], e.V[a1]) + GeomAccuracy,
                      std::min(s.V[a2], e.V[a2]) - GeomAccuracy, std::max(s.V[a2], e.V[a2]) + GeomAccuracy};
        // Where a point lies along the segment, in its projection.
        const auto along = [&](const TVector3d &X) { return (X.V[a1] - s.V[a1]) * d.V[a1] + (X.V[a2] - s.V[a2]) * d.V[a2]; };
        const int count = int(pieces.size());
        const int stamp = int(&seg - Segments.data());
        const auto meets = [&](const TBox &pb) { return !(pb[0] > sb[1] || pb[1] < sb[0] || pb[2] > sb[3] || pb[3] < sb[2]); };
        // The pieces whose box meets the segment's, split in the order they
        // were made (the pieces this segment makes are not split by it again).
        near.clear();
        const auto sr = cellsOf(sb);
        for (int i = sr[0]; i <= sr[1]; ++i)
            for (int j = sr[2]; j <= sr[3]; ++j) {
                std::vector<int> &list = pieceCells[size_t(i * g + j)];
                for (size_t k = 0; k < list.size();) {
                    const int pi = slotPiece[size_t(list[k])];
                    const auto &pr = ranges[size_t(pi)];
                    if (i < pr[0] || i > pr[1] || j < pr[2] || j > pr[3]) {
                        list[k] = list.back();
                        list.pop_back();
                        continue;
                    }
                    ++k;
                    if (seen[size_t(pi)] == stamp || pi >= count)
                        continue;
                    seen[size_t(pi)] = stamp;
                    if (meets(boxes[size_t(pi)]))
                        near.push_back(pi);
                }
            }
        std::sort(near.begin(), near.end());
        for (const int pi : near) {
            const std::vector<TCutNode> &pc = pieces[size_t(pi)];
            const size_t m = pc.size();
            dist.resize(m);
            bool pos = false, neg = false;
            // The stretch of the line inside the piece.
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            for (size_t j = 0; j < m; ++j) {
                double v = cross2(s, d, pc[j].P);
                if (std::abs(v) < GeomAccuracy)
                    v = 0;
                dist[j] = v;
                pos |= v > 0;
                neg |= v < 0;
            }
            if (pos && neg)
                for (size_t j = 0; j < m; ++j) {
                    const size_t k = (j + 1) % m;
                    double a = HUGE_VAL;
                    if (dist[j] == 0)
                        a = along(pc[j].P);
                    else if ((dist[j] > 0 && dist[k] < 0) || (dist[j] < 0 && dist[k] > 0))
                        a = along(pc[j].P + (pc[k].P - pc[j].P) * (dist[j] / (dist[j] - dist[k])));
                    if (a != HUGE_VAL) {
                        lo = std::min(lo, a);
                        hi = std::max(hi, a);
                    }
                }
            // Only the pieces the segment itself runs through are split, so
            // that the cuts of a hole's many walls don't cross the whole
            // triangle; where the line leaves such a piece the next piece gets
            // a T-junction, closed with the neighbours' ones. A sliver
            // narrower than the tolerance along the line, which the segment
            // crosses whole, is split as well: its neighbours are split on
            // the same line, and kept or dropped whole it would open the
            // surface (earlier passes leave such slivers for later cuts).
            if (!pos || !neg)
                continue;
            const bool sliver = hi - lo < GeomAccuracy && lo > -SliverCut && hi < len + SliverCut;
            if (std::min(hi, len) - std::max(lo, 0.0) < GeomAccuracy && !sliver)
                continue;
            std::vector<TCutNode> l, r;
            for (size_t j = 0; j < m; ++j) {
                const size_t k = (j + 1) % m;
                const TCutNode &c = pc[j];
                // A side leaving the line runs on in one half only.
                if (dist[j] >= 0)
                    l.push_back({c.P, c.EdgeToNext && !(dist[j] == 0 && dist[k] < 0)});
                if (dist[j] <= 0)
                    r.push_back({c.P, c.EdgeToNext && !(dist[j] == 0 && dist[k] > 0)});
                if ((dist[j] > 0 && dist[k] < 0) || (dist[j] < 0 && dist[k] > 0)) {
                    // Worked from the side's ends in a fixed order, so the
                    // piece across the side gets the same point.
                    const TVector3d &p = pc[j].P, &q = pc[k].P;
                    const bool fwd = std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
                    const TVector3d &p0 = fwd ? p : q, &p1 = fwd ? q : p;
                    const double d0 = fwd ? dist[j] : dist[k], d1 = fwd ? dist[k] : dist[j];
                    const TVector3d x = p0 + (p1 - p0) * (d0 / (d0 - d1));
                    if (dist[j] > 0) {
                        l.push_back({x, false});
                        r.push_back({x, c.EdgeToNext});
                    } else {
                        r.push_back({x, false});
                        l.push_back({x, c.EdgeToNext});
                    }
                }
            }
            boxes[size_t(pi)] = boxOf(l);
            boxes.push_back(boxOf(r));
            ranges[size_t(pi)] = cellsOf(boxes[size_t(pi)]);
            ranges.push_back(cellsOf(boxes.back()));
            pieces[size_t(pi)] = std::move(l);
            pieces.push_back(std::move(r));
            seen.push_back(stamp);
            const int made = int(pieces.size()) - 1, slot = int(slotPiece.size());
            const bool madeLarger = cellCount(ranges.back()) > cellCount(ranges[size_t(pi)]);
            const int fresh = madeLarger ? pi : made;
            if (madeLarger) {
                pieceSlot.push_back(pieceSlot[size_t(pi)]);
                slotPiece[size_t(pieceSlot.back())] = made;
            } else {
                pieceSlot.push_back(slot);
            }
            pieceSlot[size_t(fresh)] = slot;
            slotPiece.push_back(fresh);
            enter(slot);
        }
    }
    if (pieces.size() < 2)
        return;
    // Sides lying on a cut segment are feature edges.
    std::vector<std::vector<int>> grid(size_t(g * g));
    for (size_t i = 0; i < Segments.size(); ++i) {
        const auto &[s, e] = Segments[i];
        const int i0 = cell(std::min(s.V[a1], e.V[a1]) - GeomAccuracy, lo1, c1);
        const int i1 = cell(std::max(s.V[a1], e.V[a1]) + GeomAccuracy, lo1, c1);
        const int j0 = cell(std::min(s.V[a2], e.V[a2]) - GeomAccuracy, lo2, c2);
        const int j1 = cell(std::max(s.V[a2], e.V[a2]) + GeomAccuracy, lo2, c2);
        for (int i2 = i0; i2 <= i1; ++i2)
            for (int j = j0; j <= j1; ++j)
                grid[size_t(i2 * g + j)].push_back(int(i));
    }
    const auto onSegment = [&](const TVector3d &P, const TVector3d &Q) {
        const TVector3d m = (P + Q) * 0.5;
        for (const int i : grid[size_t(cell(m.V[a1], lo1, c1) * g + cell(m.V[a2], lo2, c2))]) {
            const TVector3d &s = Segments[size_t(i)].first, &e = Segments[size_t(i)].second;
            const TVector3d se = e - s;
            const double l2 = se * se;
            if (l2 < GeomAccuracy * GeomAccuracy)
                continue;
            const double u = ((m - s) * se) / l2;
            if (u < 0 || u > 1)
                continue;
            const auto off = [&](const TVector3d &X) {
                const TVector3d w = X - s;
                const TVector3d c = VectorCross(w, se);
                return (c * c) / l2 < GeomAccuracy * GeomAccuracy;
            };
            if (off(P) && off(Q))
                return true;
        }
        return false;
    };
    // The pieces go straight to the end of Extra; the first then takes the
    // triangle's place.
    const size_t first = Extra.size();
    std::vector<TCSG3DTriangle> &made = Extra;
    const auto corner = [&](const TVector3d &X, TVector3d &N, TVector2f &Tex) {
        const TVector3d *v[3] = {&t.Vertex1, &t.Vertex2, &t.Vertex3};
        const TVector3d *nv[3] = {&t.Normal1, &t.Normal2, &t.Normal3};
        const TVector2f *tv[3] = {&t.TexCoord1, &t.TexCoord2, &t.TexCoord3};
        for (int k = 0; k < 3; ++k)
            if (v[k]->x == X.x && v[k]->y == X.y && v[k]->z == X.z) {
                N = *nv[k];
                Tex = *tv[k];
                return;
            }
        t.InterpolateNormalAndTexture(X, N, Tex);
    };
    const auto tri = [&](const TVector3d &P1, const TVector3d &P2, const TVector3d &P3, bool E12, bool E23, bool E31) {
        TCSG3DTriangle r = t;
        r.Vertex1 = P1, r.Vertex2 = P2, r.Vertex3 = P3;
        corner(P1, r.Normal1, r.TexCoord1);
        corner(P2, r.Normal2, r.TexCoord2);
        corner(P3, r.Normal3, r.TexCoord3);
        r.Edge12 = E12 || onSegment(P1, P2);
        r.Edge23 = E23 || onSegment(P2, P3);
        r.Edge31 = E31 || onSegment(P3, P1);
        r.CalcSize();
        made.push_back(r);
    };
    for (const std::vector<TCutNode> &pc : pieces) {
        const int m = int(pc.size());
        if (m < 3)
            continue;
        // A corner that turns (not a point on a straight side).
        const auto turns = [&](int j) {
            const TVector3d &a = pc[size_t((j + m - 1) % m)].P, &b = pc[size_t(j)].P, &c = pc[size_t((j + 1) % m)].P;
            const TVector3d ab = b - a, bc = c - b;
            const double c2 = ab.V[a1] * bc.V[a2] - ab.V[a2] * bc.V[a1];
            return std::abs(c2) > 1e-9 * std::hypot(ab.V[a1], ab.V[a2]) * std::hypot(bc.V[a1], bc.V[a2]);
        };
        // A fan from a corner whose sides carry no further point, else from
        // the centre.
        int c = -1;
        for (int j = 0; j < m && c < 0; ++j)
            if (turns(j) && turns((j + 1) % m) && turns((j + m - 1) % m))
                c = j;
        if (c >= 0) {
            for (int j = 1; j + 1 < m; ++j) {
                const TCutNode &b = pc[size_t((c + j) % m)], &d = pc[size_t((c + j + 1) % m)];
                tri(pc[size_t(c)].P, b.P, d.P, j == 1 && pc[size_t(c)].EdgeToNext, b.EdgeToNext,
                    j + 2 == m && d.EdgeToNext);
            }
        } else {
            TVector3d g{};
            for (const TCutNode &n : pc)
                g = g + n.P;
            g = g / double(m);
            for (int j = 0; j < m; ++j)
                tri(pc[size_t(j)].P, pc[size_t((j + 1) % m)].P, g, pc[size_t(j)].EdgeToNext, false, false);
        }
    }
    if (Extra.size() == first)
        return;
    A.GetTriangle(Index) = Extra[first];
    Extra.erase(Extra.begin() + std::ptrdiff_t(first));
}

namespace {

// The pieces a cut makes, gathered apart and appended to the operand once:
// appended triangle by triangle, the operand's list was moved to fresh
// memory again and again as it grew, and at a thousand cutters those copies
// no longer fit any cache. Kept per thread (up to 32 MiB), so that
// the next cut finds it warm.
struct TCutPieces
{
    std::vector<TCSG3DTriangle> List;

    void Recycle() noexcept
    {
        List.clear();
        if (List.capacity() * sizeof(TCSG3DTriangle) > (size_t(32) << 20))
            std::vector<TCSG3DTriangle>().swap(List);
    }
};

} // namespace

void TCSGOperator::CutOperand(TCSGOperand &A, TCSGKDTree &ATree, TCSGKDTree &BTree,
                              const std::function<bool(const TCSG3DTriangle &)> &Visit)
{
    if (!IsBoxesOverlap(ATree.GMin(), ATree.GMax(), BTree.GMin(), BTree.GMax()))
        return;
    const int n0 = A.TriCount();
    std::vector<std::pair<TVector3d, TVector3d>> segments;
    std::vector<TCSGKDNode *> stack;
    TThreadScratch<TCutPieces> pieces;
    std::vector<TCSG3DTriangle> &extra = pieces.Store.List;
    for (int i = 0; i < n0; ++i) {
        const int32_t stamp = CSGNewRayNum();
        const TCSG3DTriangle &t = A.GetTriangle(i);
        const TVector3d tmin = t.GMin, tmax = t.GMax;
        segments.clear();
        stack.assign(1, &BTree);
        while (!stack.empty()) {
            TCSGKDNode *node = stack.back();
            stack.pop_back();
            if (!node->GetTriCount() || !IsBoxesOverlap(tmin, tmax, node->GMin(), node->GMax()))
                continue;
            if (node->GetSplitted()) {
                stack.push_back(node->ChildR());
                stack.push_back(node->ChildL());
                continue;
            }
            // B's triangles as its tree keeps them: the lists the tree was
            // made over may be cut already.
            for (int k = 0; k < node->GetTriCount(); ++k) {
                const uint32_t u = node->GetTriIndex(k);
                if (!BTree.TakeStamp(u, stamp) || !IsBoxesOverlap(tmin, tmax, BTree.FaceMin(u), BTree.FaceMax(u)))
                    continue;
                TVector3d s{}, e{};
                if (CutSegment(t, BTree.Face(u), s, e))
                    segments.push_back({s, e});
            }
        }
        const size_t made = extra.size();
        if (!segments.empty())
            CutTriangle(A, i, segments, extra);
        if (Visit) {
            bool stop = Visit(A.GetTriangle(i));
            for (size_t k = made; k < extra.size() && !stop; ++k)
                stop = Visit(extra[k]);
            if (stop)
                break;
        }
    }
    TSpareTriangles::Reserve(A.Triangles(), A.Triangles().size() + extra.size());
    A.Triangles().insert(A.Triangles().end(), extra.begin(), extra.end());
}

void TCSGOperator::Classify(TCSGOperand &A, TCSGKDTree &Other, bool First, TCSGFunction Function)
{
    std::vector<TCSG3DTriangle> &list = A.Triangles();
    std::vector<char> keep(list.size(), 0);
    for (size_t i = list.size(); i-- > 0;) {
        TCSG3DTriangle &t = list[i];
        if (IsDegenerate(t))
            continue;
        const TVector3d c = Centroid(t);
        const TVector3d behind = c - t.Normal * GeomAccuracy, front = c + t.Normal * GeomAccuracy;
        bool k = true;
        if (First) {
            switch (Function) {
            case csgfSubstraction: k = !Other.IsPointInside(behind); break;
            case csgfUnion: k = !Other.IsPointInside(front); break;
            case csgfIntersection: k = Other.IsPointInside(behind); break;
            }
        } else {
            switch (Function) {
            case csgfSubstraction:
                k = Other.IsPointInside(behind) && Other.IsPointInside(front);
                if (k)
                    t.Invert();
                break;
            case csgfUnion: k = !Other.IsPointInside(behind) && !Other.IsPointInside(front); break;
            case csgfIntersection: k = Other.IsPointInside(behind) && Other.IsPointInside(front); break;
            }
        }
        keep[i] = k;
    }
    size_t w = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (keep[i])
            list[w++] = list[i];
    list.resize(w);
}

void TCSGOperator::Combine(TCSGOperand &O1, TCSGOperand &O2, TCSGKDTree &T1, TCSGKDTree &T2, TCSGFunction Function)
{
    CutOperand(O1, T1, T2);
    CutOperand(O2, T2, T1);
    WeldVertices(O1.Triangles(), O2.Triangles());
    Classify(O1, T2, true, Function);
    Classify(O2, T1, false, Function);
    CloseTJunctions(O1.Triangles(), O2.Triangles());
}

namespace {

// The bodies of an operand's triangles (a body is the mesh holding a
// triangle's source list), in the order they were added, and the pairs of
// them whose boxes overlap by more than the tolerance on every axis: those
// may share volume. Bodies that only touch cannot, and their coplanar faces
// would not be cut against each other.
struct TOperandBodies
{
    std::vector<int> Owner;        // body of each triangle
    std::vector<int> Start, Items; // triangles of body b: Items[Start[b] .. Start[b + 1])
    std::vector<std::pair<int, int>> Overlaps;
    int Count = 0;
};

// False, and nothing filled, when the triangles are of one body or no boxes
// overlap: most operands pay one pass.
bool FindOverlappingBodies(const std::vector<TCSG3DTriangle> &List, TOperandBodies &B)
{
    const auto bodyOf = [](const TCSG3DTriangle &T) -> const TObject3D * {
        return T.Owner ? T.Owner->Owner() : nullptr;
    };
    const auto inFirst = [&](const TCSG3DTriangle &T) { return bodyOf(T) == bodyOf(List.front()); };
    if (List.empty() || std::all_of(List.begin(), List.end(), inFirst))
        return false;

    struct TBox
    {
        TVector3d Min, Max;
    };
    std::vector<TBox> boxes;
    B.Owner.resize(List.size());
    std::unordered_map<const TObject3D *, int> known;
    const TObject3D *lastKey = nullptr;
    int last = -1;
    for (size_t i = 0; i < List.size(); ++i) {
        const TCSG3DTriangle &t = List[i];
        const TObject3D *key = bodyOf(t);
        if (last < 0 || key != lastKey) {
            const auto [it, fresh] = known.try_emplace(key, int(boxes.size()));
            if (fresh)
                boxes.push_back({t.GMin, t.GMax});
            last = it->second;
            lastKey = key;
        }
        B.Owner[i] = last;
        VectorMin(boxes[size_t(last)].Min, t.GMin, boxes[size_t(last)].Min);
        VectorMax(boxes[size_t(last)].Max, t.GMax, boxes[size_t(last)].Max);
    }
    B.Count = int(boxes.size());

    // A sweep along x.
    std::vector<int> byX(boxes.size());
    for (size_t i = 0; i < byX.size(); ++i)
        byX[i] = int(i);
    std::sort(byX.begin(), byX.end(), [&](int a, int b) {
        const double xa = boxes[size_t(a)].Min.x, xb = boxes[size_t(b)].Min.x;
        return xa < xb || (xa == xb && a < b);
    });
    for (size_t ia = 0; ia < byX.size(); ++ia) {
        const TBox &a = boxes[size_t(byX[ia])];
        for (size_t ib = ia + 1; ib < byX.size(); ++ib) {
            const TBox &b = boxes[size_t(byX[ib])];
            if (b.Min.x >= a.Max.x - GeomAccuracy)
                break;
            bool deep = true;
            for (int k = 0; k < 3 && deep; ++k)
                deep = b.Min.V[k] < a.Max.V[k] - GeomAccuracy && a.Min.V[k] < b.Max.V[k] - GeomAccuracy;
            if (deep)
                B.Overlaps.emplace_back(std::min(byX[ia], byX[ib]), std::max(byX[ia], byX[ib]));
        }
    }
    if (B.Overlaps.empty())
        return false;
    std::sort(B.Overlaps.begin(), B.Overlaps.end());

    B.Start.assign(size_t(B.Count) + 1, 0);
    B.Items.resize(List.size());
    for (int b : B.Owner)
        ++B.Start[size_t(b) + 1];
    for (size_t i = 1; i < B.Start.size(); ++i)
        B.Start[i] += B.Start[i - 1];
    std::vector<int> fill(B.Start.begin(), B.Start.end() - 1);
    for (size_t i = 0; i < List.size(); ++i)
        B.Items[size_t(fill[size_t(B.Owner[i])]++)] = int(i);
    return true;
}

void AppendBody(const std::vector<TCSG3DTriangle> &List, const TOperandBodies &B, int Body,
                std::vector<TCSG3DTriangle> &To)
{
    for (int k = B.Start[size_t(Body)]; k < B.Start[size_t(Body) + 1]; ++k)
        To.push_back(List[size_t(B.Items[size_t(k)])]);
}

// Whether the boxes of two sets of triangles meet.
bool TreesMeet(const TCSGKDTree &A, const TCSGKDTree &B)
{
    return IsBoxesOverlap(A.GMin(), A.GMax(), B.GMin(), B.GMax());
}

} // namespace

void TCSGOperator::CombineInto(TCSGOperand &A, TCSGOperand &B, TCSGFunction Function)
{
    // The trees keep the sides as they are now while the sides are cut.
    TCSGKDTree t1(&A.Triangles()), t2(&B.Triangles());
    if (TreesMeet(t1, t2))
        Combine(A, B, t1, t2, Function);
    else if (Function == csgfSubstraction)
        B.FreeTriangles();
    A.Triangles().insert(A.Triangles().end(), B.Triangles().begin(), B.Triangles().end());
    B.FreeTriangles();
}

void TCSGOperator::UniteOverlappingBodies(TCSGOperand &A)
{
    std::vector<TCSG3DTriangle> &list = A.Triangles();
    TOperandBodies bodies;
    if (!FindOverlappingBodies(list, bodies))
        return;
    // Groups of bodies linked by overlaps, each under its first body.
    const int n = bodies.Count;
    std::vector<int> root(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        root[size_t(i)] = i;
    const auto find = [&root](int i) {
        while (root[size_t(i)] != i)
            i = root[size_t(i)] = root[size_t(root[size_t(i)])];
        return i;
    };
    for (const auto &[a, b] : bodies.Overlaps) {
        const int ra = find(a), rb = find(b);
        root[size_t(std::max(ra, rb))] = std::min(ra, rb);
    }

    // Each group is united body by body, each body with all before it, in
    // the order they were added: the same input gives the same result.
    std::vector<TCSG3DTriangle> out;
    out.reserve(list.size());
    for (int r = 0; r < n; ++r) {
        if (find(r) != r)
            continue;
        TCSGOperand acc, next;
        AppendBody(list, bodies, r, acc.Triangles());
        for (int b = r + 1; b < n; ++b) {
            if (find(b) != r)
                continue;
            AppendBody(list, bodies, b, next.Triangles());
            CombineInto(acc, next, csgfUnion);
        }
        out.insert(out.end(), acc.Triangles().begin(), acc.Triangles().end());
    }
    list = std::move(out);
}

std::vector<std::vector<TCSG3DTriangle>> TCSGOperator::OverlapBatches(TCSGOperand &A)
{
    const std::vector<TCSG3DTriangle> &list = A.Triangles();
    TOperandBodies bodies;
    if (!FindOverlappingBodies(list, bodies))
        return {};
    // Each body, in order, goes to the first batch holding none of the
    // bodies before it that it overlaps.
    std::vector<std::vector<int>> before(size_t(bodies.Count));
    for (const auto &[a, b] : bodies.Overlaps)
        before[size_t(b)].push_back(a);
    std::vector<int> batchOf(size_t(bodies.Count), 0);
    std::vector<std::vector<TCSG3DTriangle>> batches;
    std::vector<char> taken;
    for (int b = 0; b < bodies.Count; ++b) {
        taken.assign(batches.size() + 1, 0);
        for (int a : before[size_t(b)])
            taken[size_t(batchOf[size_t(a)])] = 1;
        const int k = int(std::find(taken.begin(), taken.end(), 0) - taken.begin());
        batchOf[size_t(b)] = k;
        if (size_t(k) == batches.size())
            batches.emplace_back();
        AppendBody(list, bodies, b, batches[size_t(k)]);
    }
    return batches;
}

void TCSGOperator::ApplyInBatches(std::vector<std::vector<TCSG3DTriangle>> &Batches)
{
    // o1 - (B1 u B2) = (o1 - B1) - B2, and the same for the union: each pass
    // meets a side of bodies that do not overlap.
    TCSGOperand &o1 = *FOperand1, &o2 = *FOperand2;
    TCSGOperand a, b;
    a.Triangles() = std::move(o1.Triangles());
    for (TCSG3DTriangle &t : a.Triangles())
        t.FromSecond = false;
    for (std::vector<TCSG3DTriangle> &batch : Batches) {
        b.Triangles() = std::move(batch);
        for (TCSG3DTriangle &t : b.Triangles())
            t.FromSecond = true;
        CombineInto(a, b, FCSGFunction);
    }
    o1.FreeTriangles();
    o2.FreeTriangles();
    for (const TCSG3DTriangle &t : a.Triangles())
        (t.FromSecond ? o2 : o1).Triangles().push_back(t);
}

int TCSGOperator::Apply()
{
    TCSGOperand &o1 = *FOperand1, &o2 = *FOperand2;
    // The inside test counts crossings over all bodies of a side, so a point
    // inside two overlapping bodies seems outside: the first side's bodies
    // are united, the second's met in batches of bodies apart (in passes of
    // the function itself, which leave fewer slivers for the next cut than a
    // union first), or united for an intersection.
    UniteOverlappingBodies(o1);
    std::vector<std::vector<TCSG3DTriangle>> batches;
    if (FCSGFunction == csgfSubstraction || FCSGFunction == csgfUnion)
        batches = OverlapBatches(o2);
    else
        UniteOverlappingBodies(o2);
    // Edges are cut at the surface the operation leaves.
    const auto finish = [&] {
        if (FProcessEdges) {
            TCSGKDTree result(&o1.Triangles(), &o2.Triangles());
            o1.CutEdges(result);
            o2.CutEdges(result);
        }
        o1.WriteResult();
        o2.WriteResult();
    };
    if (!batches.empty()) {
        ApplyInBatches(batches);
        finish();
    } else {
        // Each side frozen as it comes: its tree keeps its own copy of what
        // it reads, so the side itself is then cut in place.
        o1.BuildKDTree();
        o2.BuildKDTree();
        TCSGKDTree &t1 = *o1.KDTree(), &t2 = *o2.KDTree();
        if (!TreesMeet(t1, t2)) {
            switch (FCSGFunction) {
            case csgfSubstraction:
                o2.FreeTriangles();
                if (FProcessEdges)
                    o2.ClearEdges();
                o2.WriteResult();
                break;
            case csgfUnion:
                o1.WriteResult();
                o2.WriteResult();
                break;
            case csgfIntersection:
                o1.FreeTriangles();
                o2.FreeTriangles();
                if (FProcessEdges) {
                    o1.ClearEdges();
                    o2.ClearEdges();
                }
                o1.WriteResult();
                o2.WriteResult();
                break;
            }
        } else {
            Combine(o1, o2, t1, t2, FCSGFunction);
            finish();
        }
    }
    const int count = o1.TriCount() + o2.TriCount();
    o1.UseKDTree(nullptr);
    o2.UseKDTree(nullptr);
    o1.Clear();
    o2.Clear();
    return count;
}

namespace {

// Whether boxes overlap by at least the depth along every axis, less a
// margin: what Intersect keeps lies in both bodies, so its box lies in both
// boxes. The margin covers pieces that the cutting's tolerance leaves a hair
// beyond the other side, and leaves the razor's edge to the full test.
bool BoxesDeepEnough(const TVector3d &Min1, const TVector3d &Max1, const TVector3d &Min2, const TVector3d &Max2,
                     double Depth)
{
    for (int k = 0; k < 3; ++k)
        if (std::min(Max1.V[k], Max2.V[k]) - std::max(Min1.V[k], Min2.V[k]) < Depth - 2 * GeomAccuracy)
            return false;
    return true;
}

// The box of a body's triangles in global coordinates, as an operand would
// gather them (triangles with corners that are no numbers left out); false
// without any.
bool WorldBox(TTriMesh *Mesh, TVector3d &Min, TVector3d &Max)
{
    if (!Mesh)
        return false;
    const TMatrix4 m = Mesh->GlobalMatrix();
    const bool move = std::memcmp(&m, &IdentityMatrix, sizeof m) != 0;
    bool any = false;
    for (int i = 0; i < Mesh->TriListsCount(); ++i)
        for (const T3DTriangle &t : *Mesh->GetTriList(i)) {
            if (!IsFiniteTriangle(t))
                continue;
            for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3}) {
                const TVector3d p = move ? VectorTransform(*v, m) : *v;
                if (!any) {
                    Min = Max = p;
                    any = true;
                }
                VectorMin(Min, p, Min);
                VectorMax(Max, p, Max);
            }
        }
    return any;
}

} // namespace

bool TCSGOperator::Intersect(double AllowedPenetrationDepth)
{
    TCSGOperand &o1 = *FOperand1, &o2 = *FOperand2;
    // Boxes that overlap by no more than the depth along some axis answer no
    // without any cutting (bodies touching or only grazing, most pairs a
    // collision check meets).
    TVector3d mn1{}, mx1{}, mn2{}, mx2{};
    if (!o1.CalcSize(mn1, mx1) || !o2.CalcSize(mn2, mx2) ||
        !BoxesDeepEnough(mn1, mx1, mn2, mx2, AllowedPenetrationDepth)) {
        o1.Clear();
        o2.Clear();
        return false;
    }
    UniteOverlappingBodies(o1);
    UniteOverlappingBodies(o2);
    o1.BuildKDTree();
    o2.BuildKDTree();
    TCSGKDTree &t1 = *o1.KDTree(), &t2 = *o2.KDTree();
    bool result = false;
    if (IsBoxesOverlap(t1.GMin(), t1.GMax(), t2.GMin(), t2.GMax())) {
        // Kept: pieces of operand 1 inside operand 2, and pieces of operand 2
        // inside operand 1 on both sides (a body wholly inside the other keeps
        // pieces of one side only; callers check collisions, so that counts
        // as well). Their box only grows: once it is deeper than asked along
        // every axis, the rest need not be cut.
        const double off = 0.005;
        TVector3d mn{}, mx{};
        bool any = false;
        const auto deeper = [&](const TCSG3DTriangle &t) {
            if (!any) {
                mn = t.GMin;
                mx = t.GMax;
                any = true;
            }
            VectorMin(mn, t.GMin, mn);
            VectorMax(mx, t.GMax, mx);
            const TVector3d sz = mx - mn;
            result = sz.x > AllowedPenetrationDepth && sz.y > AllowedPenetrationDepth &&
                     sz.z > AllowedPenetrationDepth;
            return result;
        };
        CutOperand(o1, t1, t2, [&](const TCSG3DTriangle &t) {
            return !IsDegenerate(t) && t2.IsPointInside(Centroid(t) - t.Normal * off) && deeper(t);
        });
        if (!result)
            CutOperand(o2, t2, t1, [&](const TCSG3DTriangle &t) {
                const TVector3d c = Centroid(t);
                return !IsDegenerate(t) && t1.IsPointInside(c + t.Normal * off) &&
                       t1.IsPointInside(c - t.Normal * off) && deeper(t);
            });
    }
    o1.UseKDTree(nullptr);
    o2.UseKDTree(nullptr);
    o1.Clear();
    o2.Clear();
    return result;
}

bool TCSGOperator::IsBodiesIntersect(TTriMesh *Body1, TTriMesh *Body2, double AllowedPenetrationDepth)
{
    // The boxes straight from the bodies: most pairs end here, before their
    // triangles are copied.
    TVector3d mn1{}, mx1{}, mn2{}, mx2{};
    if (!WorldBox(Body1, mn1, mx1) || !WorldBox(Body2, mn2, mx2) ||
        !BoxesDeepEnough(mn1, mx1, mn2, mx2, AllowedPenetrationDepth))
        return false;
    TCSGOperator op;
    op.Operand1().AddMesh(Body1);
    op.Operand2().AddMesh(Body2);
    return op.Intersect(AllowedPenetrationDepth);
}

// --- the model object -------------------------------------------------------------------

TCSGOperation::TCSGOperation()
{
    SetFlag(o3fStruct, true);
}

void TCSGOperation::SaveToXml(TXmlNode Node) const
{
    T3DObjectList::SaveToXml(Node);
    Node.WriteInteger("CSGType", FCSGFunction, 0);
}

void TCSGOperation::LoadFromXml(TXmlNode Node)
{
    T3DObjectList::LoadFromXml(Node);
    const int v = Node.ReadInteger("CSGType", 0);
    FCSGFunction = static_cast<TCSGFunction>(v);
}

void TCSGOperation::SaveToXBS(TXBSNode *Node) const
{
    T3DObjectList::SaveToXBS(Node);
    if (FCSGFunction != csgfSubstraction)
        Node->WriteInteger("CSGType", FCSGFunction);
}

void TCSGOperation::LoadFromXBS(const TXBSNode *Node)
{
    T3DObjectList::LoadFromXBS(Node);
    FCSGFunction = static_cast<TCSGFunction>(Node->ReadInteger("CSGType", 0));
}

void TCSGOperation::Build()
{
    T3DObjectList::Build();
    if (Count() < 2)
        return;
    BeginUpdate();
    try {
        TCSGOperator op;
        op.SetProcessEdges(true);
        op.SetCSGFunction(FCSGFunction);
        op.Operand1().AddObject(GetObjectByIndex(0));
        for (int i = 1; i < Count(); ++i)
            op.Operand2().AddObject(GetObjectByIndex(i));
        op.Apply();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}
