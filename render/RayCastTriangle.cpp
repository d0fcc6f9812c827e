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
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {


// Asks for the pages of fresh memory about to be written whole in one call:
// faulting them in one at a time on the first writes cost the tree's build
// at millions of triangles more than the writes themselves. Large pages
// where the system has them. Only a hint: nothing changes if it fails.
// Threads that write parts of one array each ask for their part's pages
// (Populate), after one call has asked for large pages on the whole (AdvisePages).
bool PageRange(const void *P, size_t Bytes, uintptr_t &From, uintptr_t &To) noexcept
{
    constexpr uintptr_t Page = 4096;
    From = (uintptr_t(P) + Page - 1) & ~(Page - 1);
    To = (uintptr_t(P) + Bytes) & ~(Page - 1);
    return To > From;
}

void AdvisePages(const void *P, size_t Bytes) noexcept
{
    uintptr_t a, e;
    if (Bytes < (size_t(64) << 10) || !PageRange(P, Bytes, a, e))
        return;
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(a), e - a, MADV_HUGEPAGE);
#endif
}

void Populate(const void *P, size_t Bytes) noexcept
{
    uintptr_t a, e;
    if (Bytes < (size_t(64) << 10) || !PageRange(P, Bytes, a, e))
        return;
#ifdef MADV_POPULATE_WRITE
    madvise(reinterpret_cast<void *>(a), e - a, MADV_POPULATE_WRITE);
#endif
}

void PrefaultForWrite(const void *P, size_t Bytes) noexcept
{
    AdvisePages(P, Bytes);
    Populate(P, Bytes);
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

// The edge coefficients of the 2D inside test on the axes u, v.
[[gnu::always_inline]] inline void EdgeCoefficients(const TVector3d *V, int u, int v, float b[6]) noexcept
{
    b[0] = float(V[1].V[v] - V[0].V[v]);
    b[1] = float(V[1].V[u] - V[0].V[u]);
    b[2] = float(V[2].V[v] - V[1].V[v]);
    b[3] = float(V[2].V[u] - V[1].V[u]);
    b[4] = float(V[0].V[v] - V[2].V[v]);
    b[5] = float(V[0].V[u] - V[2].V[u]);
}

// Runs Fn(i) for every i below Count on up to Threads threads, the caller
// one of them, each taking the next item when done with one. Without more
// threads (or when the system gives none) the caller runs them all. The
// first exception is passed on once every thread has stopped.
template <class F>
void RunParallel(int Threads, size_t Count, F &&Fn)
{
    const size_t n = std::min<size_t>(size_t(std::max(1, Threads)), Count);
    if (n <= 1) {
        for (size_t i = 0; i < Count; ++i)
            Fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex errorLock;
    std::exception_ptr error;
    const auto work = [&] {
        try {
            for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < Count;)
                Fn(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(errorLock);
            if (!error)
                error = std::current_exception();
            next.store(Count, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(n - 1);
    try {
        for (size_t t = 1; t < n; ++t)
            pool.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer threads: the ones started and the caller do the rest.
    }
    work();
    for (std::thread &t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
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
[[gnu::always_inline]] inline TPlane PlaneOf(const TRTriangle &Tri) noexcept
{
    TPlane p;
    const TVector3d *V = Tri.V;
    PlaneFromPoints(V[Tri.Swapped ? 1 : 0], V[Tri.Swapped ? 0 : 1], V[2], p);
    return p;
}

[[gnu::always_inline]] inline bool HitTriangle(const TRTriangle &Tri, const TVector3d &Pos, const TVector3d &Dir,
                                               bool TestShadowOnly, double &Distance) noexcept
{
    const TPlane plane = PlaneOf(Tri);
    const double a = plane.N * Dir;
    // One-sided: only the side the plane normal faces, and no grazing rays.
    if (!(a <= -1e-10))
        return false;
    const double t = -(plane.d + plane.N * Pos) / a;
    if (t < 0.001 || t > Distance)
        return false;
    const TVector3d P = Pos + Dir * t;
    int iu, iv;
    ProjectionAxes(Tri.Dominant_Axis, iu, iv);
    const double pu = P.V[iu], pv = P.V[iv];
    const TVector3d *V = Tri.V;
    float b[6];
    EdgeCoefficients(V, iu, iv, b);
    if ((V[1].V[iv] - pv) * b[1] > (V[1].V[iu] - pu) * b[0] || (V[2].V[iv] - pv) * b[3] > (V[2].V[iu] - pu) * b[2] ||
        (V[0].V[iv] - pv) * b[5] > (V[0].V[iu] - pu) * b[4])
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

TPlane TrianglePlane(const TRTriangle &Tri) noexcept { return PlaneOf(Tri); }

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

static_assert(std::is_trivially_default_constructible_v<TRTriangle>);

TMeshObject::TMeshObject(TRCMtList &MtList, TTriMesh *Mesh, const TMatrix4 &Mt, int Level, TRTriangle *Store)
    : FMesh(Mesh), FTris(Store), FLevel(Level)
{
    if (!FTris) {
        // Not value-initialised: each record is written once, by the preparation.
        const size_t n = size_t(std::max(0, FMesh->TriCount()));
        FOwn.reset(new TRTriangle[std::max<size_t>(n, 1)]);
        PrefaultForWrite(FOwn.get(), n * sizeof(TRTriangle));
        FTris = FOwn.get();
    }
    PrepareTriangles(MtList, Mt);
}

bool TMeshObject::PrepareTriangle(TRTriangle &R)
{
    TVector3d *V = R.V;
    if (VectorDistance(V[0], V[1]) < 1e-5 || VectorDistance(V[1], V[2]) < 1e-5 ||
        VectorDistance(V[0], V[2]) < 1e-5 || ((V[0] - V[1]) / (V[0] - V[2])).Length() < 1e-9)
        return false;
    TPlane plane;
    PlaneFromPoints(V[0], V[1], V[2], plane);
    for (TVector3d &n : R.N)
        if (n.Length() < 1e-10)
            n = plane.N;
    R.Dominant_Axis = uint8_t(LargestAxis(plane.N));
    R.Swapped = (plane.N.V[R.Dominant_Axis] < 0) != (R.Dominant_Axis == 1);
    if (R.Swapped) {
        std::swap(V[0], V[1]);
        std::swap(R.N[0], R.N[1]);
        std::swap(R.T[0], R.T[1]);
    }
    R.vAxis = uint8_t(LargestAxis(V[2] - V[1]));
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
    return true;
}

namespace {

// One source triangle into R (every field written, none read first: R is
// fresh memory); false for a degenerate one.
bool PrepareFrom(const T3DTriangle &t, TRCMaterial *Mt, int Level, const TMatrix4 &World, const TMatrix4 &Tex,
                 TRTriangle &R)
{
    R.Mt = Mt;
    R.Level = Level;
    R.Spare = 0;
    R.V[0] = VectorTransform(t.Vertex1, World);
    R.V[1] = VectorTransform(t.Vertex2, World);
    R.V[2] = VectorTransform(t.Vertex3, World);
    R.N[0] = VectorRotate(t.Normal1, World);
    R.N[1] = VectorRotate(t.Normal2, World);
    R.N[2] = VectorRotate(t.Normal3, World);
    const TVector2f *tc[3] = {&t.TexCoord1, &t.TexCoord2, &t.TexCoord3};
    for (int i = 0; i < 3; ++i) {
        const TVector3d p = VectorTransform(TVector3d(tc[i]->x, tc[i]->y, 0), Tex);
        R.T[i] = TVector2f{float(p.x), float(p.y)};
    }
    return TMeshObject::PrepareTriangle(R);
}

} // namespace

TMeshObject::TMeshObject(TTriMesh *Mesh, int Level, TRTriangle *Store, int Count)
    : FMesh(Mesh), FTris(Store), FTriCount(Count), FLevel(Level)
{
}

void TMeshObject::PrepareTriangles(TRCMtList &MtList, const TMatrix4 &Mt)
{
    TRTriangle r;
    int count = 0;
    for (int l = 0; l < FMesh->TriListsCount(); ++l) {
        const TTriangleList *list = FMesh->GetTriList(l);
        TMaterial *src = list->Material() ? list->Material() : FMesh->Material();
        if (!src)
            continue;
        TRCMaterial *mt = MtList.Add(src);
        const TMatrix4 &tex = list->TextureMatrix().Matrix;
        for (const T3DTriangle &t : *list)
            if (PrepareFrom(t, mt, FLevel, Mt, tex, r))
                FTris[count++] = r;
    }
    FTriCount = count;
}

// ---------------------------------------------------------------------------
// Building the tree

namespace {

constexpr int Bins = 32;
// Ranges of more triangles than this are built as tasks of their own, which
// threads share.
constexpr uint32_t Cutoff = 4096;
// Triangles a thread takes at once where each is done on its own.
constexpr size_t Piece = 16384;
// A leaf holds at most this many triangles, unless their centres coincide.
constexpr int MaxLeaf = 4;
// From this many levels of nodes down ranges are split at their median
// centre, which bounds the depth, and with it the queries' stack, whatever the spread
// of the centres.
constexpr int MedianDepth = 40;
// Three waiting children a level: 3 x (MedianDepth + 29 halvings) and some.
constexpr int MaxStack = 256;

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

// Four floats at once, for the boxes of the build and of the queries.
#if defined(__SSE2__)
struct V4
{
    __m128 v;
};
inline V4 Load4(const float *p) noexcept { return {_mm_load_ps(p)}; }
// Three floats and a zero: what follows them (an index, read as a float, is
// subnormal, and arithmetic on subnormals is slow) stays out of the sums.
inline V4 Load3(const float *p) noexcept
{
    return {_mm_and_ps(_mm_load_ps(p), _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)))};
}
inline V4 Splat(float x) noexcept { return {_mm_set1_ps(x)}; }
inline void Store4(float *p, V4 a) noexcept { _mm_store_ps(p, a.v); }
inline V4 operator+(V4 a, V4 b) noexcept { return {_mm_add_ps(a.v, b.v)}; }
inline V4 operator-(V4 a, V4 b) noexcept { return {_mm_sub_ps(a.v, b.v)}; }
inline V4 operator*(V4 a, V4 b) noexcept { return {_mm_mul_ps(a.v, b.v)}; }
inline V4 Min(V4 a, V4 b) noexcept { return {_mm_min_ps(a.v, b.v)}; }
inline V4 Max(V4 a, V4 b) noexcept { return {_mm_max_ps(a.v, b.v)}; }
inline int LessEqualMask(V4 a, V4 b) noexcept { return _mm_movemask_ps(_mm_cmple_ps(a.v, b.v)); }
// The half surface areas of three boxes (extents A, B, C) in the first three
// lanes, each as HalfArea computes it: x·y + y·z + z·x.
inline V4 HalfAreas(V4 A, V4 B, V4 C) noexcept
{
    __m128 a = A.v, b = B.v, c = C.v, d = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return {_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, b), _mm_mul_ps(b, c)), _mm_mul_ps(c, a))};
}
// Four counts, kept in a register while summed (written lane by lane and
// read back whole, they would wait for the stores).
struct C4
{
    __m128i v;
};
inline C4 LoadC4(const int32_t *p) noexcept { return {_mm_load_si128(reinterpret_cast<const __m128i *>(p))}; }
inline C4 ZeroC4() noexcept { return {_mm_setzero_si128()}; }
inline C4 operator+(C4 a, C4 b) noexcept { return {_mm_add_epi32(a.v, b.v)}; }
inline V4 ToFloat(C4 a) noexcept { return {_mm_cvtepi32_ps(a.v)}; }
inline void StoreC4(int32_t *p, C4 a) noexcept { _mm_store_si128(reinterpret_cast<__m128i *>(p), a.v); }
// The last lanes of A, B and C (whole numbers as floats) and a zero.
inline C4 LaneCounts(V4 A, V4 B, V4 C) noexcept
{
    const __m128 ab = _mm_unpackhi_ps(A.v, B.v), c0 = _mm_unpackhi_ps(C.v, _mm_setzero_ps());
    return {_mm_cvttps_epi32(_mm_movehl_ps(c0, ab))};
}
// X where the count is not 0, else 0.
inline V4 ZeroWhereNone(V4 X, C4 Count) noexcept
{
    return {_mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(Count.v, _mm_setzero_si128())), X.v)};
}
// X where the count is neither 0 nor All, else NaN.
inline V4 NaNWhereNoneOrAll(V4 X, C4 Count, int32_t All) noexcept
{
    const __m128 bad = _mm_castsi128_ps(_mm_or_si128(_mm_cmpeq_epi32(Count.v, _mm_setzero_si128()),
                                                     _mm_cmpeq_epi32(Count.v, _mm_set1_epi32(All))));
    return {_mm_or_ps(_mm_and_ps(bad, _mm_set1_ps(std::numeric_limits<float>::quiet_NaN())), _mm_andnot_ps(bad, X.v))};
}
// Clamped to 0..Top (NaN to 0) and truncated towards zero.
inline void BinIndex(V4 a, V4 Top, int32_t Out[4]) noexcept
{
    _mm_store_si128(reinterpret_cast<__m128i *>(Out),
                    _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(a.v, _mm_setzero_ps()), Top.v)));
}
#else
struct V4
{
    float v[4];
};
inline V4 Load4(const float *p) noexcept { return {{p[0], p[1], p[2], p[3]}}; }
inline V4 Load3(const float *p) noexcept { return {{p[0], p[1], p[2], 0}}; }
inline V4 Splat(float x) noexcept { return {{x, x, x, x}}; }
inline void Store4(float *p, V4 a) noexcept { std::copy(a.v, a.v + 4, p); }
#define TV_V4_OP(Name, Expr)                                                                                          \
    inline V4 Name(V4 a, V4 b) noexcept                                                                                \
    {                                                                                                                  \
        V4 r;                                                                                                          \
        for (int k = 0; k < 4; ++k)                                                                                    \
            r.v[k] = Expr;                                                                                             \
        return r;                                                                                                      \
    }
TV_V4_OP(operator+, a.v[k] + b.v[k])
TV_V4_OP(operator-, a.v[k] - b.v[k])
TV_V4_OP(operator*, a.v[k] * b.v[k])
TV_V4_OP(Min, b.v[k] < a.v[k] ? b.v[k] : a.v[k])
TV_V4_OP(Max, b.v[k] > a.v[k] ? b.v[k] : a.v[k])
#undef TV_V4_OP
inline int LessEqualMask(V4 a, V4 b) noexcept
{
    int m = 0;
    for (int k = 0; k < 4; ++k)
        m |= int(a.v[k] <= b.v[k]) << k;
    return m;
}
inline void BinIndex(V4 a, V4 Top, int32_t Out[4]) noexcept
{
    for (int k = 0; k < 4; ++k) {
        const float x = a.v[k] > 0 ? a.v[k] : 0.0f;
        Out[k] = int32_t(x < Top.v[k] ? x : Top.v[k]);
    }
}
inline V4 HalfAreas(V4 A, V4 B, V4 C) noexcept
{
    const V4 *e[3] = {&A, &B, &C};
    V4 r{{0, 0, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        const float *d = e[k]->v;
        r.v[k] = d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
    }
    return r;
}
struct C4
{
    int32_t v[4];
};
inline C4 LoadC4(const int32_t *p) noexcept { return {{p[0], p[1], p[2], p[3]}}; }
inline C4 ZeroC4() noexcept { return {{0, 0, 0, 0}}; }
inline C4 operator+(C4 a, C4 b) noexcept { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline V4 ToFloat(C4 a) noexcept { return {{float(a.v[0]), float(a.v[1]), float(a.v[2]), float(a.v[3])}}; }
inline void StoreC4(int32_t *p, C4 a) noexcept { std::copy(a.v, a.v + 4, p); }
inline C4 LaneCounts(V4 A, V4 B, V4 C) noexcept { return {{int32_t(A.v[3]), int32_t(B.v[3]), int32_t(C.v[3]), 0}}; }
inline V4 ZeroWhereNone(V4 X, C4 Count) noexcept
{
    for (int k = 0; k < 4; ++k)
        if (!Count.v[k])
            X.v[k] = 0;
    return X;
}
inline V4 NaNWhereNoneOrAll(V4 X, C4 Count, int32_t All) noexcept
{
    for (int k = 0; k < 4; ++k)
        if (Count.v[k] == 0 || Count.v[k] == All)
            X.v[k] = std::numeric_limits<float>::quiet_NaN();
    return X;
}
#endif

// Count objects of a trivial type begun in storage that held others (no
// code: their values are whatever is written next).
template <class T>
T *StartArray(void *Storage, size_t Count) noexcept
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    T *a = static_cast<T *>(Storage);
    for (size_t i = 0; i < Count; ++i)
        new (a + i) T;
    return a;
}

// A triangle's box as the build moves it around; Index: its place in the
// list of all triangles (the mesh order).
struct alignas(32) TPrim
{
    float Lo[3];
    uint32_t Index;
    float Hi[3];
    uint32_t Pad;
};
static_assert(sizeof(TPrim) == 32);

// A box in the first three lanes.
struct TBox4
{
    V4 Lo = Splat(std::numeric_limits<float>::infinity());
    V4 Hi = Splat(-std::numeric_limits<float>::infinity());
    void Grow(V4 L, V4 H) noexcept
    {
        Lo = Min(Lo, L);
        Hi = Max(Hi, H);
    }
    void Grow(const TBox4 &B) noexcept { Grow(B.Lo, B.Hi); }
};

float HalfArea(const TBox4 &B) noexcept
{
    alignas(16) float d[4];
    Store4(d, B.Hi - B.Lo);
    return d[0] * d[1] + d[1] * d[2] + d[2] * d[0];
}

// A range of the build's triangles with their box and the box of their
// centres (doubled: low plus high corner).
struct TRange
{
    uint32_t Begin = 0, End = 0;
    TBox4 Box, Centres;
    uint32_t Size() const noexcept { return End - Begin; }
    void Grow(const TPrim &P) noexcept
    {
        const V4 lo = Load3(P.Lo), hi = Load3(P.Hi), c = lo + hi;
        Box.Grow(lo, hi);
        Centres.Grow(c, c);
    }
};

// How a range is split: along Axis at bin Pos of the centres (the scale maps
// a doubled centre to its bin), or at the median centre.
struct TSplit
{
    int Axis = 0, Pos = 0, Top = 0;   // Top: the last bin
    uint32_t Left = 0;                // the triangles below bin Pos
    bool Median = false;
    float Lo = 0, Scale = 0;
};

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

struct TRayTree::TBuilder
{
    TRayTree &T;
    std::vector<PRTriangle> Tris;
    // The boxes and the depth key of each triangle, in the memory of the
    // leaves' records (which take their pages once the build is done with them).
    TPrim *Prims = nullptr;
    double *Keys = nullptr;

    explicit TBuilder(TRayTree &Tree) : T(Tree) {}

    void Gather()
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
    }

    // The boxes of every triangle and the range of all, in pieces on the
    // threads (the pieces' boxes are joined exactly, in any order).
    TRange Boxes()
    {
        const size_t n = Tris.size();
        // One block for the build's boxes and keys and then the leaves:
        // fresh memory is costly (the kernel hands it out a page at a time),
        // and a block freed and another asked for would be fresh again.
        static_assert(sizeof(TPrim) + sizeof(double) <= sizeof(TRayLeafTri) && alignof(TPrim) <= alignof(TRayLeafTri));
        T.FLeafTris.reset(new TRayLeafTri[std::max<size_t>(n, 1)]);
        AdvisePages(T.FLeafTris.get(), n * sizeof(TRayLeafTri));
        Prims = StartArray<TPrim>(T.FLeafTris.get(), n);
        Keys = StartArray<double>(Prims + n, n);
        const TMatrix4 &view = T.FView.Transform;
        const size_t pieces = (n + Piece - 1) / Piece;
        std::vector<TRange> part(pieces);
        RunParallel(T.Threads, pieces, [&](size_t c) {
            const size_t from = c * Piece, to = std::min(n, from + Piece);
            TRange &r = part[c];
            for (size_t i = from; i < to; ++i) {
                const TVector3d *V = Tris[i]->V;
                double z = VectorTransformPerspective(V[0], view).z;
                z = std::max(z, VectorTransformPerspective(V[1], view).z);
                Keys[i] = std::max(z, VectorTransformPerspective(V[2], view).z);
                TPrim &p = Prims[i];
                for (int k = 0; k < 3; ++k) {
                    p.Lo[k] = FloatDown(std::min({V[0].V[k], V[1].V[k], V[2].V[k]}));
                    p.Hi[k] = FloatUp(std::max({V[0].V[k], V[1].V[k], V[2].V[k]}));
                }
                p.Index = uint32_t(i);
                p.Pad = 0;
                r.Grow(p);
            }
        });
        TRange all;
        all.End = uint32_t(n);
        for (const TRange &r : part) {
            all.Box.Grow(r.Box);
            all.Centres.Grow(r.Centres);
        }
        if (n) {
            alignas(16) float lo[4], hi[4];
            Store4(lo, all.Box.Lo);
            Store4(hi, all.Box.Hi);
            T.FCoordMax = 0;
            for (int k = 0; k < 3; ++k) {
                T.FBoxMin.V[k] = lo[k];
                T.FBoxMax.V[k] = hi[k];
                T.FCoordMax = std::max({T.FCoordMax, std::abs(double(lo[k])), std::abs(double(hi[k]))});
            }
        }
        return all;
    }

    // A part of the hierarchy built by one thread: the nodes of a range,
    // down to the ranges of more than Cutoff triangles, which become tasks of
    // their own. Index of an inner child: within Nodes; of a task's root: in
    // Links, the slot to set to it once the nodes are laid out.
    struct TTask
    {
        TRange R;
        TSplit S;
        int Depth = 1;
        std::vector<TRayNode> Nodes;
        struct TLink
        {
            uint32_t Node;
            int Child;
            size_t Task;   // in the next wave
        };
        std::vector<TLink> Links;
        std::vector<TTask> Spawned;
    };

    void Run()
    {
        Gather();
        const TRange all = Boxes();
        const size_t n = Tris.size();
        TSplit s;
        if (n > 0 && FindSplit(all, 1, s)) {
            // Waves of tasks: the root's, then those its nodes left, and so on.
            // Which ranges are tasks depends on their sizes alone, so the
            // tree is the same for any number of threads.
            std::vector<std::vector<TTask>> waves(1);
            waves[0].resize(1);
            waves[0][0].R = all;
            waves[0][0].S = s;
            while (!waves.back().empty()) {
                std::vector<TTask> &wave = waves.back();
                RunParallel(T.Threads, wave.size(), [&](size_t i) {
                    TTask &t = wave[i];
                    t.Nodes.reserve(std::min<uint32_t>(t.R.Size(), 4 * Cutoff) / 5 + 8);
                    // Its pages at once (a page at a time, they cost the
                    // nodes' first writes more than the building of them).
                    PrefaultForWrite(t.Nodes.data(), t.Nodes.capacity() * sizeof(TRayNode));
                    BuildNode(t, t.R, t.S, t.Depth);
                });
                std::vector<TTask> next;
                for (TTask &t : wave) {
                    for (auto &l : t.Links)
                        l.Task += next.size();
                    for (TTask &c : t.Spawned)
                        next.push_back(std::move(c));
                    t.Spawned.clear();
                }
                waves.push_back(std::move(next));
            }
            // The nodes wave by wave, each task's together.
            size_t total = 0;
            std::vector<std::vector<size_t>> at(waves.size());
            for (size_t w = 0; w < waves.size(); ++w)
                for (const TTask &t : waves[w]) {
                    at[w].push_back(total);
                    total += t.Nodes.size();
                }
            if (total >= 0xFFFFFFF0u)
                throw std::length_error("too many nodes");
            // Fresh memory asked for at once (faulted in a page at a time it
            // cost more than the nodes' writing).
            T.FNodes.reserve(total);
            PrefaultForWrite(T.FNodes.data(), total * sizeof(TRayNode));
            T.FNodes.resize(total);
            for (size_t w = 0; w < waves.size(); ++w)
                RunParallel(T.Threads, waves[w].size(), [&](size_t i) {
                    TTask &t = waves[w][i];
                    const uint32_t base = uint32_t(at[w][i]);
                    TRayNode *out = T.FNodes.data() + base;
                    for (size_t k = 0; k < t.Nodes.size(); ++k) {
                        TRayNode nd = t.Nodes[k];
                        for (int c = 0; c < 4; ++c)
                            if (nd.IsInner(c))
                                nd.Index[c] += base;
                        out[k] = nd;
                    }
                    for (const auto &l : t.Links)
                        out[l.Node].Index[l.Child] = uint32_t(at[w + 1][l.Task]);
                    t.Nodes = std::vector<TRayNode>();
                });
        } else {
            // Nothing to split: the root holds one leaf of everything.
            T.FNodes.push_back(EmptyNode());
            if (n > 0)
                SetChild(T.FNodes[0], 0, all, Leaf(all), uint32_t(n));
        }
        CopyLeaves();
    }

    static TRayNode EmptyNode() noexcept
    {
        TRayNode nd;
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 3; ++k) {
                nd.Box[2 * k][c] = std::numeric_limits<float>::infinity();
                nd.Box[2 * k + 1][c] = -std::numeric_limits<float>::infinity();
            }
            nd.Index[c] = 0;
            nd.Count[c] = 0;
        }
        return nd;
    }

    static void SetChild(TRayNode &nd, int Child, const TRange &R, uint32_t Index, uint32_t Count)
    {
        alignas(16) float lo[4], hi[4];
        Store4(lo, R.Box.Lo);
        Store4(hi, R.Box.Hi);
        for (int k = 0; k < 3; ++k) {
            nd.Box[2 * k][Child] = lo[k];
            nd.Box[2 * k + 1][Child] = hi[k];
        }
        nd.Index[Child] = Index;
        nd.Count[Child] = Count;
    }

    // A bin of one axis: the box of the triangles whose centres fall in it.
    struct TBin
    {
        V4 Lo, Hi;
    };

    // One triangle into its bin on each axis. The counts of the bins go in
    // the last lane of their high corners (InLane, as floats, exact below
    // 2^24), or into Counts.
    template <bool InLane>
    [[gnu::always_inline]] static void BinOne(const TPrim &P, V4 Lo, V4 Scale, V4 Top, TBin (&Box)[3][Bins],
                                              int32_t (&Counts)[Bins][4]) noexcept
    {
        const V4 lo = Load3(P.Lo), hi = Load3(P.Hi);
        alignas(16) int32_t b[4];
        BinIndex((lo + hi - Lo) * Scale, Top, b);
        const V4 one = Load4(std::array<float, 4>{0, 0, 0, 1}.data());
        for (int k = 0; k < 3; ++k) {
            TBin &x = Box[k][b[k]];
            x.Lo = Min(x.Lo, lo);
            if constexpr (InLane) {
                x.Hi = Max(x.Hi, hi) + one;
            } else {
                x.Hi = Max(x.Hi, hi);
                ++Counts[b[k]][k];
            }
        }
    }

    // Every triangle of R into its bin on each axis (Top: the last bin).
    template <bool InLane>
    void Bin(const TRange &R, V4 Lo, V4 Scale, int Top, TBin (&Box)[3][Bins], int32_t (&Counts)[Bins][4]) const
    {
        const V4 top = Splat(float(Top));
        for (uint32_t i = R.Begin; i < R.End; ++i)
            BinOne<InLane>(Prims[i], Lo, Scale, top, Box, Counts);
    }

    // N empty bins, their counts 0. A triangle's high corner is read with a
    // 0 in the last lane, so that a bin's keeps its count; no area reads it.
    static void ClearBins(int N, bool InLane, TBin (&Box)[3][Bins], int32_t (&Counts)[Bins][4]) noexcept
    {
        const float inf = std::numeric_limits<float>::infinity();
        const V4 lo = Splat(inf), hi = Load4(std::array<float, 4>{-inf, -inf, -inf, 0}.data());
        for (int i = 0; i < N; ++i) {
            for (int k = 0; k < 3; ++k) {
                Box[k][i].Lo = lo;
                Box[k][i].Hi = hi;
            }
            if (!InLane)
                std::fill(Counts[i], Counts[i] + 4, 0);
        }
    }

    // Whether R is to be split, and how: the binned surface area heuristic
    // on the centres, or the median deep down. A leaf of at most MaxLeaf
    // triangles, or of any number whose centres coincide.
    bool FindSplit(const TRange &R, int Depth, TSplit &S) const
    {
        const uint32_t n = R.Size();
        if (n <= uint32_t(MaxLeaf))
            return false;
        alignas(16) float clo[4], chi[4];
        Store4(clo, R.Centres.Lo);
        Store4(chi, R.Centres.Hi);
        // Fewer bins for fewer triangles: clearing and sweeping 32 bins cost
        // more than the binning of a small range, and its best split is
        // among few places anyway.
        const int bins = int(std::min<uint32_t>(n, Bins));
        float scale[3];
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            const float e = chi[k] - clo[k];
            scale[k] = e > 0 ? float(bins) * (1 - 1e-6f) / e : 0.0f;
            if (!std::isfinite(scale[k]))
                scale[k] = 0;
            any = any || scale[k] > 0;
        }
        if (!any)
            return false;
        if (Depth >= MedianDepth) {
            S.Median = true;
            return true;
        }
        // Only the bins in use are cleared: most ranges are small. The
        // counts of a bin on the three axes lie side by side, so that the
        // sweeps below take the three axes at once, lane by lane, with the
        // same arithmetic as one axis at a time.
        TBin box[3][Bins];
        alignas(16) int32_t counts[Bins][4];
        // The counts in the bins' last lanes save a store a triangle and axis.
        const bool inLane = n < (uint32_t(1) << 24);
        ClearBins(bins, inLane, box, counts);
        const V4 lo4 = Load4(clo), scale4 = Load4(std::array<float, 4>{scale[0], scale[1], scale[2], 0}.data());
        if (inLane)
            Bin<true>(R, lo4, scale4, bins - 1, box, counts);
        else
            Bin<false>(R, lo4, scale4, bins - 1, box, counts);
        const auto binCounts = [&](int i) {
            return inLane ? LaneCounts(box[0][i].Hi, box[1][i].Hi, box[2][i].Hi) : LoadC4(counts[i]);
        };
        // Right to left: the cost of everything from bin i up (0 for none),
        // then left to right the cost of each split; a lane of an axis
        // without extent, or a split leaving a side empty, is never taken.
        alignas(16) float rightCost[Bins][4], cost[Bins][4];
        alignas(16) int32_t below[Bins][4];
        TBox4 acc[3];
        C4 cnt = ZeroC4();
        for (int i = bins - 1; i > 0; --i) {
            for (int k = 0; k < 3; ++k)
                acc[k].Grow(box[k][i].Lo, box[k][i].Hi);
            cnt = cnt + binCounts(i);
            const V4 a = HalfAreas(acc[0].Hi - acc[0].Lo, acc[1].Hi - acc[1].Lo, acc[2].Hi - acc[2].Lo);
            Store4(rightCost[i], ZeroWhereNone(a * ToFloat(cnt), cnt));
        }
        for (TBox4 &a : acc)
            a = TBox4();
        cnt = ZeroC4();
        for (int i = 1; i < bins; ++i) {
            for (int k = 0; k < 3; ++k)
                acc[k].Grow(box[k][i - 1].Lo, box[k][i - 1].Hi);
            cnt = cnt + binCounts(i - 1);
            StoreC4(below[i], cnt);
            const V4 a = HalfAreas(acc[0].Hi - acc[0].Lo, acc[1].Hi - acc[1].Lo, acc[2].Hi - acc[2].Lo);
            Store4(cost[i], NaNWhereNoneOrAll(a * ToFloat(cnt) + Load4(rightCost[i]), cnt, int32_t(n)));
        }
        float best = std::numeric_limits<float>::infinity();
        int axis = -1, pos = 0;
        for (int k = 0; k < 3; ++k) {
            if (scale[k] <= 0)
                continue;
            for (int i = 1; i < bins; ++i)
                if (cost[i][k] < best) {
                    best = cost[i][k];
                    axis = k;
                    pos = i;
                }
        }
        if (axis < 0) {
            // Every centre in one bin on every axis (only rounding does
            // that): the median still parts them.
            S.Median = true;
            return true;
        }
        S.Median = false;
        S.Axis = axis;
        S.Pos = pos;
        S.Lo = clo[axis];
        S.Scale = scale[axis];
        S.Top = bins - 1;
        S.Left = uint32_t(below[pos][axis]);
        return true;
    }

    // Parts R as S says into L and H, with their boxes.
    void Partition(const TRange &R, const TSplit &S, TRange &L, TRange &H)
    {
        TPrim *p = Prims;
        if (S.Median) {
            alignas(16) float clo[4], chi[4];
            Store4(clo, R.Centres.Lo);
            Store4(chi, R.Centres.Hi);
            int k = 0;
            for (int a = 1; a < 3; ++a)
                if (chi[a] - clo[a] > chi[k] - clo[k])
                    k = a;
            const uint32_t mid = R.Begin + R.Size() / 2;
            std::nth_element(p + R.Begin, p + mid, p + R.End, [k](const TPrim &a, const TPrim &b) {
                const float ca = a.Lo[k] + a.Hi[k], cb = b.Lo[k] + b.Hi[k];
                return ca < cb || (ca == cb && a.Index < b.Index);
            });
            L = TRange();
            H = TRange();
            L.Begin = R.Begin;
            L.End = H.Begin = mid;
            H.End = R.End;
            for (TRange *r : {&L, &H})
                for (uint32_t i = r->Begin; i < r->End; ++i)
                    r->Grow(p[i]);
            return;
        }
        // Both ends inwards, swapping the k-th high triangle from the left
        // with the k-th low one from the right; FindSplit counted the low
        // ones, so each side is looked at in blocks, the misplaced ones
        // noted without a branch and swapped a block at a time. The sides'
        // boxes grow over the low side from the left and the high side from
        // the right, each block once its triangles are in place.
        const int k = S.Axis;
        const float pos = float(S.Pos);
        const auto low = [&](const TPrim &q) { return !((q.Lo[k] + q.Hi[k] - S.Lo) * S.Scale >= pos); };
        const uint32_t mid = R.Begin + S.Left;
        L = TRange();
        H = TRange();
        L.Begin = R.Begin;
        L.End = H.Begin = mid;
        H.End = R.End;
        if (mid > R.Begin && mid < R.End) {
            constexpr uint32_t Block = 64;
            uint32_t highAt[Block], lowAt[Block];
            uint32_t nh = 0, uh = 0, nl = 0, ul = 0;
            uint32_t i = R.Begin, doneL = R.Begin, j = R.End, doneH = R.End;
            for (;;) {
                while (uh == nh) {
                    for (; doneL < i; ++doneL)
                        L.Grow(p[doneL]);
                    if (i == mid)
                        break;
                    const uint32_t e = std::min(mid, i + Block);
                    nh = uh = 0;
                    for (; i < e; ++i) {
                        highAt[nh] = i;
                        nh += !low(p[i]);
                    }
                }
                while (ul == nl) {
                    for (; doneH > j;)
                        H.Grow(p[--doneH]);
                    if (j == mid)
                        break;
                    const uint32_t e = std::max(mid, j - std::min(j, Block));
                    nl = ul = 0;
                    for (; j > e;) {
                        lowAt[nl] = --j;
                        nl += low(p[j]);
                    }
                }
                const uint32_t m = std::min(nh - uh, nl - ul);
                if (m == 0)
                    break;
                for (uint32_t t = 0; t < m; ++t)
                    std::swap(p[highAt[uh + t]], p[lowAt[ul + t]]);
                uh += m;
                ul += m;
            }
            if (uh == nh && ul == nl && i == mid && j == mid)
                return;
        }
        // Only where the count and the sides disagree (it cannot happen
        // with the bins FindSplit counted): one triangle at a time, and a
        // median split if that leaves a side empty.
        L = TRange();
        H = TRange();
        uint32_t i = R.Begin, j = R.End;
        for (;;) {
            while (i < j && low(p[i]))
                L.Grow(p[i++]);
            while (i < j && !low(p[j - 1]))
                H.Grow(p[--j]);
            if (i >= j)
                break;
            std::swap(p[i], p[j - 1]);
            L.Grow(p[i++]);
            H.Grow(p[--j]);
        }
        L.Begin = R.Begin;
        L.End = H.Begin = i;
        H.End = R.End;
        if (L.Size() == 0 || H.Size() == 0) {
            TSplit m;
            m.Median = true;
            Partition(R, m, L, H);
        }
    }

    // A node over R, which FindSplit said to split: up to four children,
    // splitting the largest splittable one until there are four. A child of
    // more than Cutoff triangles is left to a task of the next wave.
    uint32_t BuildNode(TTask &Task, const TRange &R, const TSplit &S, int Depth)
    {
        const uint32_t node = uint32_t(Task.Nodes.size());
        if (node >= 0xFFFFFFF0u)
            throw std::length_error("too many nodes");
        Task.Nodes.push_back(EmptyNode());
        struct TChild
        {
            TRange R;
            TSplit S;
            bool Split;
        } ch[4];
        ch[0] = {R, S, true};
        int count = 1;
        while (count < 4) {
            int pick = -1;
            float largest = -1;
            for (int c = 0; c < count; ++c)
                if (ch[c].Split) {
                    const float a = HalfArea(ch[c].R.Box);
                    if (a > largest) {
                        largest = a;
                        pick = c;
                    }
                }
            if (pick < 0)
                break;
            TRange l, h;
            Partition(ch[pick].R, ch[pick].S, l, h);
            TChild &a = ch[pick], &b = ch[count++];
            a.R = l;
            a.Split = FindSplit(l, Depth + 1, a.S);
            b.R = h;
            b.Split = FindSplit(h, Depth + 1, b.S);
        }
        for (int c = 0; c < count; ++c) {
            if (ch[c].Split && ch[c].R.Size() > Cutoff) {
                SetChild(Task.Nodes[node], c, ch[c].R, 0, TRayNode::Inner);
                Task.Links.push_back({node, c, Task.Spawned.size()});
                TTask &t = Task.Spawned.emplace_back();
                t.R = ch[c].R;
                t.S = ch[c].S;
                t.Depth = Depth + 1;
            } else if (ch[c].Split) {
                const uint32_t child = BuildNode(Task, ch[c].R, ch[c].S, Depth + 1);
                SetChild(Task.Nodes[node], c, ch[c].R, child, TRayNode::Inner);
            } else {
                SetChild(Task.Nodes[node], c, ch[c].R, Leaf(ch[c].R), ch[c].R.Size());
            }
        }
        return node;
    }

    // Puts a leaf's triangles in its depth order (mesh order among equal
    // keys) where its range lies; returns the first.
    uint32_t Leaf(const TRange &R)
    {
        const uint32_t n = R.Size();
        uint32_t refs[MaxLeaf];
        std::vector<uint32_t> many;
        uint32_t *r = refs;
        if (n > uint32_t(MaxLeaf)) {
            many.resize(n);
            r = many.data();
        }
        for (uint32_t i = 0; i < n; ++i)
            r[i] = Prims[R.Begin + i].Index;
        std::sort(r, r + n);
        if (n <= uint32_t(MaxLeaf)) {
            // The keys read all at once (they lie far apart), then their
            // places ordered.
            double key[MaxLeaf];
            uint32_t at[MaxLeaf];
            for (uint32_t i = 0; i < n; ++i) {
                key[i] = Keys[r[i]];
                at[i] = i;
            }
            DepthOrder(at, n, [&key](uint32_t i) { return key[i]; });
            for (uint32_t i = 0; i < n; ++i)
                Prims[R.Begin + i].Index = r[at[i]];
            return R.Begin;
        }
        DepthOrder(r, n, [this](uint32_t i) { return Keys[i]; });
        for (uint32_t i = 0; i < n; ++i)
            Prims[R.Begin + i].Index = r[i];
        return R.Begin;
    }

    // The leaves' records in leaf order, in pieces on the threads. The
    // build's boxes and keys are freed first: the records take their pages,
    // which are cheaper than fresh ones. The prepared records are read a few
    // triangles ahead of the copy (out of mesh order they are far apart).
    void CopyLeaves()
    {
        const size_t n = Tris.size();
        std::vector<uint32_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = Prims[i].Index;
        // The leaves overwrite the boxes and the keys from here on.
        Prims = nullptr;
        Keys = nullptr;
        RunParallel(T.Threads, (n + Piece - 1) / Piece, [&](size_t c) {
            constexpr size_t Ahead = 8;
            const size_t from = c * Piece, to = std::min(n, from + Piece);
            TRayLeafTri *l = T.FLeafTris.get();
            Populate(l + from, (to - from) * sizeof(TRayLeafTri));
            for (size_t i = from; i < to; ++i) {
                if (i + 2 * Ahead < to)
                    __builtin_prefetch(&Tris[order[i + 2 * Ahead]]);
                if (i + Ahead < to) {
                    const char *p = reinterpret_cast<const char *>(Tris[order[i + Ahead]]);
                    __builtin_prefetch(p);
                    __builtin_prefetch(p + 64);
                    __builtin_prefetch(p + offsetof(TRTriangle, V) + sizeof(TRTriangle::V) - 1);
                }
                Copy(l + i, Tris[order[i]]);
            }
        });
    }

    static void Copy(TRayLeafTri *At, PRTriangle Tri) noexcept
    {
        TRayLeafTri &L = *new (At) TRayLeafTri;
        const TRTriangle &t = *Tri;
        int iu, iv;
        ProjectionAxes(t.Dominant_Axis, iu, iv);
        const TPlane plane = PlaneOf(t);
        for (int k = 0; k < 3; ++k) {
            L.N[k] = plane.N.V[k];
            L.Vu[k] = t.V[k].V[iu];
            L.Vv[k] = t.V[k].V[iv];
        }
        L.D = plane.d;
        EdgeCoefficients(t.V, iu, iv, L.b);
        L.Level = t.Level;
        L.U = uint8_t(iu);
        L.V = uint8_t(iv);
        L.Tri = Tri;
    }

    // Without memory for the hierarchy: one leaf of every triangle, which
    // still answers every query.
    void RunOneLeaf()
    {
        Gather();
        const TRange all = Boxes();
        T.FNodes.push_back(EmptyNode());
        if (!Tris.empty())
            SetChild(T.FNodes[0], 0, all, Leaf(all), all.Size());
        CopyLeaves();
    }
};

void TRayTree::Build()
{
    SelNode = -1;
    FNodes.clear();
    FLeafTris.reset();
    FBoxMin = TVector3d(-1, -1, -1);
    FBoxMax = TVector3d(1, 1, 1);
    FCoordMax = 0;
    try {
        TBuilder b(*this);
        b.Run();
    } catch (const std::exception &e) {
        FNodes.clear();
        FNodes.shrink_to_fit();
        FLeafTris.reset();
        try {
            TBuilder b(*this);
            b.RunOneLeaf();
        } catch (...) {
            FNodes.clear();
            FLeafTris.reset();
        }
        if (OnLog)
            OnLog(QStringLiteral("Ray tree build failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

// ---------------------------------------------------------------------------
// Queries

namespace {

// The ray test on a leaf's copy, with the same arithmetic as on the record.
[[gnu::always_inline]] inline bool HitLeafTri(const TRayLeafTri &L, const TVector3d &Pos, const TVector3d &Dir,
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

} // namespace

PRTriangle TRayTree::RayCastIntersect(TRCRayInfo &Ray) const noexcept
{
    if (FNodes.empty())
        return nullptr;
    const TVector3d P = Ray.Pos, D = Ray.Dir;
    const bool shadow = Ray.TestShadowOnly;
    const int level = Ray.RecurseLevel;
    // The box tests run in floats: a box's side k is entered at
    // Side * Inv[k] - Pos[k] * Inv[k]. The rounding of all that stays below
    // 4 units in the last place of (|Side| + |Pos[k]|) * |Inv[k]|; the near
    // sides are moved nearer and the far ones farther by a millionth of
    // (largest coordinate + |Pos[k]|) * |Inv[k]|, some 8 such units, so no
    // box a hit lies in is ever skipped. A direction without a component
    // along an axis gets a tiny one, whose slope the margin swallows.
    V4 inv[3], nearOff[3], farOff[3];
    int nearRow[3], farRow[3];
    for (int k = 0; k < 3; ++k) {
        double d = D.V[k];
        if (std::abs(d) < 1e-20)
            d = std::signbit(d) ? -1e-20 : 1e-20;
        const float fi = float(1 / d);
        const double pi = P.V[k] * double(fi);
        const double err = 1e-6 * (FCoordMax + std::abs(P.V[k])) * std::abs(double(fi));
        inv[k] = Splat(fi);
        nearOff[k] = Splat(float(pi + err));
        farOff[k] = Splat(float(pi - err));
        nearRow[k] = 2 * k + (fi < 0 ? 1 : 0);
        farRow[k] = 2 * k + (fi < 0 ? 0 : 1);
    }
    float reach = FloatUp(Ray.Distance);
    const V4 zero = Splat(0);

    // Nearest child first; the others wait with the distance where the ray
    // enters them, and are dropped once a hit is nearer.
    struct TPending
    {
        uint32_t Index, Count;
        float T;
    };
    TPending stack[MaxStack];
    int top = 0;
    const TRayNode *nodes = FNodes.data();
    const TRayLeafTri *tris = FLeafTris.get();
    PRTriangle best = nullptr;
    uint32_t index = 0, count = TRayNode::Inner;
    for (;;) {
        while (count == TRayNode::Inner) {
            const TRayNode &nd = nodes[index];
            const V4 tn = Max(Max(Load4(nd.Box[nearRow[0]]) * inv[0] - nearOff[0],
                                  Load4(nd.Box[nearRow[1]]) * inv[1] - nearOff[1]),
                              Max(Load4(nd.Box[nearRow[2]]) * inv[2] - nearOff[2], zero));
            const V4 tf = Min(Min(Load4(nd.Box[farRow[0]]) * inv[0] - farOff[0],
                                  Load4(nd.Box[farRow[1]]) * inv[1] - farOff[1]),
                              Min(Load4(nd.Box[farRow[2]]) * inv[2] - farOff[2], Splat(reach)));
            int mask = LessEqualMask(tn, tf);
            if (mask == 0) {
                count = 0;
                break;
            }
            alignas(16) float t[4];
            Store4(t, tn);
            // The children met, nearest first (ties in child order).
            int order[4], n = 0;
            for (int c = 0; c < 4; ++c)
                if (mask & (1 << c)) {
                    int j = n++;
                    while (j > 0 && t[order[j - 1]] > t[c]) {
                        order[j] = order[j - 1];
                        --j;
                    }
                    order[j] = c;
                }
            for (int j = n - 1; j > 0; --j) {
                const int c = order[j];
                stack[top++] = {nd.Index[c], nd.Count[c], t[c]};
            }
            index = nd.Index[order[0]];
            count = nd.Count[order[0]];
        }
        if (count) {
            const TRayLeafTri *l = tris + index;
            bool hit = false;
            for (uint32_t i = 0; i < count; ++i) {
                if (l[i].Level > level)
                    continue;
                if (HitLeafTri(l[i], P, D, shadow, Ray.Distance)) {
                    best = l[i].Tri;
                    if (shadow)
                        return best;
                    hit = true;
                }
            }
            if (hit)
                reach = FloatUp(Ray.Distance);
        }
        do {
            if (top == 0)
                return best;
            --top;
        } while (stack[top].T > reach);
        index = stack[top].Index;
        count = stack[top].Count;
    }
}

// ---------------------------------------------------------------------------
// The tree

TRayTree::TRayTree(TModel3D *Model) : FModel(Model) {}

TRayTree::~TRayTree() { Clear(); }

void TRayTree::Clear()
{
    FNodes.clear();
    FLeafTris.reset();
    SelNode = -1;
    FMeshes.clear();
    FStores.clear();
}

namespace {

struct TFoundMesh
{
    TTriMesh *Mesh;
    TMatrix4 Mt;
    int Level;
};

// The traced meshes under List in the order of the walk.
void FindMeshes(T3DObjectList *List, const TMatrix4 &OwnerMt, int Level, std::vector<TFoundMesh> &Out)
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
            Out.push_back({mesh, mt, effective});
        else if (auto *list = dynamic_cast<T3DObjectList *>(shown))
            FindMeshes(list, mt, effective, Out);
    }
}

} // namespace

void TRayTree::AddObjects(TRCMtList &MtList, T3DObjectList *List, const TMatrix4 &OwnerMt, int Level)
{
    std::vector<TFoundMesh> found;
    FindMeshes(List, OwnerMt, Level, found);
    if (found.empty())
        return;
    // The records of all the meshes in one store: fresh memory asked for in
    // one call, in large pages, where a store a mesh faulted in the pages of
    // a thousand small blocks one at a time. The materials are taken in the
    // walk's order first; then pieces of up to Piece triangles of a list are
    // prepared on the threads, each into its own place, and the records
    // closed up where degenerate triangles were dropped.
    constexpr size_t Piece = 8192;
    struct TPiece
    {
        const T3DTriangle *Src;
        TRCMaterial *Mt;
        const TMatrix4 *Tex;
        size_t Mesh, At, Count, Kept;
    };
    std::vector<TPiece> pieces;
    std::vector<size_t> first(found.size() + 1, 0);
    for (size_t m = 0; m < found.size(); ++m) {
        TTriMesh *mesh = found[m].Mesh;
        size_t at = first[m];
        for (int l = 0; l < mesh->TriListsCount(); ++l) {
            const TTriangleList *list = mesh->GetTriList(l);
            TMaterial *src = list->Material() ? list->Material() : mesh->Material();
            if (!src)
                continue;
            TRCMaterial *mt = MtList.Add(src);
            const size_t count = size_t(list->Count());
            for (size_t i = 0; i < count; i += Piece)
                pieces.push_back({list->begin() + i, mt, &list->TextureMatrix().Matrix, m, at + i,
                                  std::min(Piece, count - i), 0});
            at += count;
        }
        first[m + 1] = at;
    }
    const size_t n = first.back();
    std::unique_ptr<TRTriangle[]> store(new TRTriangle[std::max<size_t>(n, 1)]);
    AdvisePages(store.get(), n * sizeof(TRTriangle));
    RunParallel(Threads, pieces.size(), [&](size_t i) {
        TPiece &pc = pieces[i];
        TRTriangle *out = store.get() + pc.At;
        Populate(out, pc.Count * sizeof(TRTriangle));
        const TFoundMesh &f = found[pc.Mesh];
        size_t kept = 0;
        for (size_t k = 0; k < pc.Count; ++k)
            if (PrepareFrom(pc.Src[k], pc.Mt, f.Level, f.Mt, *pc.Tex, out[kept]))
                ++kept;
        pc.Kept = kept;
    });
    // Mesh by mesh, the pieces' records one after another.
    size_t to = 0, p = 0;
    for (size_t m = 0; m < found.size(); ++m) {
        const size_t begin = to;
        for (; p < pieces.size() && pieces[p].Mesh == m; ++p) {
            if (to != pieces[p].At)
                std::memmove(static_cast<void *>(store.get() + to), store.get() + pieces[p].At,
                             pieces[p].Kept * sizeof(TRTriangle));
            to += pieces[p].Kept;
        }
        FMeshes.push_back(std::make_unique<TMeshObject>(found[m].Mesh, found[m].Level, store.get() + begin,
                                                        int(to - begin)));
    }
    FStores.push_back(std::move(store));
}

int TRayTree::TriangleCount(int Index) const
{
    const TRayNode &n = Node(Index);
    int count = 0;
    for (int c = 0; c < 4; ++c)
        count += n.IsInner(c) ? TriangleCount(int(n.Index[c])) : int(n.Count[c]);
    return count;
}

int TRayTree::Depth() const
{
    if (FNodes.empty())
        return 0;
    int deepest = 1;
    std::vector<std::pair<uint32_t, int>> todo{{0u, 1}};
    while (!todo.empty()) {
        const auto [i, d] = todo.back();
        todo.pop_back();
        for (int c = 0; c < 4; ++c)
            if (FNodes[i].IsInner(c))
                todo.emplace_back(FNodes[i].Index[c], d + 1);
            else if (FNodes[i].Count[c])
                deepest = std::max(deepest, d + 1);
    }
    return deepest;
}

namespace {

void NodeLines(const TRayTree &T, int N, int Depth, QString &Out)
{
    Out += QString(Depth * 2, QLatin1Char(' ')) + QString::number(T.TriangleCount(N)) + QLatin1Char('\n');
    const TRayNode &n = T.Node(N);
    for (int c = 0; c < 4; ++c)
        if (n.IsInner(c))
            NodeLines(T, int(n.Index[c]), Depth + 1, Out);
        else if (n.Count[c])
            Out += QString(Depth * 2 + 2, QLatin1Char(' ')) + QString::number(n.Count[c]) + QStringLiteral(" leaf\n");
}

void NodeItems(const TRayTree &T, int N, QTreeWidgetItem *Item)
{
    Item->setText(0, QString::number(T.TriangleCount(N)));
    Item->setData(0, Qt::UserRole, N);
    const TRayNode &n = T.Node(N);
    for (int c = 0; c < 4; ++c)
        if (n.IsInner(c)) {
            NodeItems(T, int(n.Index[c]), new QTreeWidgetItem(Item));
        } else if (n.Count[c]) {
            auto *leaf = new QTreeWidgetItem(Item);
            leaf->setText(0, QString::number(n.Count[c]) + QStringLiteral(" leaf"));
            leaf->setData(0, Qt::UserRole, -1);
        }
}

} // namespace

QString TRayTree::TreeText() const
{
    QString s;
    if (!FNodes.empty())
        NodeLines(*this, 0, 0, s);
    return s;
}

void TRayTree::ShowTree()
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

QString TRayTree::CalcSpeed()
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
    return QStringLiteral("Ray tree speed is ") + FormatMaxDecimals(1e4 / ms, 3) + QStringLiteral(" thousand query per second");
}
