// Triangle lists: feature edges (SetEdges) and silhouettes of heightfield
// meshes of 100,000 and 1,000,000 triangles against an edge-adjacency build
// over std::unordered_map keyed on the vertex pair (results checked equal),
// and the raw triangle data of a million triangles saved and loaded through
// a file against one fwrite / fread of the same bytes.
#include "BenchRatio.h"

#include "kernel3d/TriangleEdges3D.h"
#include "kernel3d/Triangles3D.h"
#include "platform/Classes.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// A wavy surface of N x N quads, two triangles each, sharing exact vertices.
std::unique_ptr<TTriangleList> MakeMesh(int N)
{
    auto L = std::make_unique<TTriangleList>(nullptr, static_cast<TMaterial *>(nullptr));
    // Two triangles per quad, so the final size is known before the first Add.
    L->SetCapacity(2 * N * N);
    // A shared vertex is computed again for each triangle that uses it. The same i and j give the
    // same bits each time, and the exact matching of sides depends on that.
    auto p = [](int i, int j) {
        return TVector3d(i * 10.0, j * 10.0, 30 * std::sin(i * 0.05) * std::cos(j * 0.07));
    };
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            T3DTriangle &a = L->Add();
            a.SetVertices(p(i, j), p(i + 1, j), p(i + 1, j + 1));
            a.CalcAllNormals();
            T3DTriangle &b = L->Add();
            // Both triangles wind the same way seen along z, so their normals point to the same
            // side of the surface. The diagonal is side 31 of each, run in opposite directions.
            b.SetVertices(p(i + 1, j + 1), p(i, j + 1), p(i, j));
            b.CalcAllNormals();
        }
    return L;
}

// Inverts the count 2 * N * N, rounded to the nearest N, so the mesh only comes close to the
// requested size: 100,000 gives N = 224 and 100,352 triangles, 1,000,000 gives N = 707 and
// 999,698.
int SideFor(int Triangles)
{
    return static_cast<int>(std::lround(std::sqrt(Triangles / 2.0)));
}

// Each size is built once and then shared by all benchmarks, so edge flags and normals written by
// one are seen by the next. The reference stays valid when other sizes are added, because the map
// holds pointers.
TTriangleList &Mesh(int Triangles)
{
    static std::map<int, std::unique_ptr<TTriangleList>> meshes;
    auto &m = meshes[Triangles];
    if (!m)
        m = MakeMesh(SideFor(Triangles));
    return *m;
}

void ClearFlags(TTriangleList &L)
{
    for (T3DTriangle &t : L)
        t.Edge12 = t.Edge23 = t.Edge31 = false;
}

// --- the peer: a hash map from the side's vertex pair ------------------------------

struct TPairKey
{
    double V[6];
    // Compares bits, not values, so 0.0 and -0.0 count as different. The hash also works on the
    // bits, which keeps equal keys at equal hashes.
    bool operator==(const TPairKey &o) const noexcept { return std::memcmp(V, o.V, sizeof V) == 0; }
};

struct TPairHash
{
    size_t operator()(const TPairKey &k) const noexcept
    {
        uint64_t h = 0xcbf29ce484222325ull;
        for (double d : k.V)
            h = (h ^ std::bit_cast<uint64_t>(d)) * 0x100000001b3ull;
        // Multiplication carries only upwards, so the low bits of h depend on the low bits of the
        // coordinates alone, and those are zero in round values such as 10.0. The shift brings
        // high bits down to where a bucket index can use them.
        return size_t(h ^ (h >> 29));
    }
};

// The same key for both directions of a side.
inline TPairKey PairKey(const TVector3d &A, const TVector3d &B)
{
    // The lexicographically smaller point goes first, so the sides (0,0,0)-(10,0,0) and
    // (10,0,0)-(0,0,0) give one key.
    const bool swap = std::lexicographical_compare(B.V, B.V + 3, A.V, A.V + 3);
    const TVector3d &p = swap ? B : A, &q = swap ? A : B;
    return TPairKey{{p.x, p.y, p.z, q.x, q.y, q.z}};
}

// K = 0, 1, 2 stands for sides 12, 23, 31, the order of the flags Edge12, Edge23, Edge31. The
// direction follows the triangle's winding.
inline void Side(const T3DTriangle &T, int K, TVector3d &A, TVector3d &B)
{
    A = K == 0 ? T.Vertex1 : (K == 1 ? T.Vertex2 : T.Vertex3);
    B = K == 0 ? T.Vertex2 : (K == 1 ? T.Vertex3 : T.Vertex1);
}

// Flags the sides that have no partner and returns their number. On the N x N mesh these are the
// outer border, 4 * N sides, so 896 for N = 224. Flags are only set here, never cleared, so a
// first run needs ClearFlags before it.
int PeerSetEdges(TTriangleList &L)
{
    std::unordered_map<TPairKey, int, TPairHash> open;
    // The mesh has about 1.5 distinct sides per triangle, so room for two per triangle avoids
    // rehashing.
    open.reserve(size_t(L.Count()) * 2);
    for (int i = 0; i < L.Count(); ++i)
        for (int k = 0; k < 3; ++k) {
            TVector3d a, b;
            Side(L[i], k, a, b);
            // Triangle and side are packed into one int: side 2 of triangle 5 is 17, and 17 / 3 =
            // 5 and 17 % 3 = 2 give them back below.
            auto [it, added] = open.try_emplace(PairKey(a, b), i * 3 + k);
            // The second triangle on a side closes it. A third would open it again, so what
            // remains is the sides met an odd number of times.
            if (!added)
                open.erase(it);
        }
    for (const auto &[key, side] : open) {
        T3DTriangle &t = L[side / 3];
        (side % 3 == 0 ? t.Edge12 : (side % 3 == 1 ? t.Edge23 : t.Edge31)) = true;
    }
    return int(open.size());
}

// A side shared by two triangles with different normals: its ends in the first triangle's
// direction, then the normals of the first and the second triangle.
struct TPeerCandidate
{
    TVector3d P1, P2, N1, N2;
};

// Pairs up the unflagged sides in one pass over the triangles, then picks the candidates that are
// outlines for ViewDir. It reads the edge flags, so PeerSetEdges must have run on the mesh before.
void PeerSilhouette(TTriangleList &L, const TVector3d &ViewDir, std::vector<TPeerCandidate> &Cand,
                    TVectorList &Out)
{
    std::unordered_map<TPairKey, int, TPairHash> open;
    open.reserve(size_t(L.Count()) * 2);
    Cand.clear();
    for (int i = 0; i < L.Count(); ++i) {
        T3DTriangle &t = L[i];
        // The partner found in the map is never a later triangle, so its normal has been computed
        // by the time it is compared.
        t.CalcNormal();
        const bool flags[3] = {t.Edge12, t.Edge23, t.Edge31};
        for (int k = 0; k < 3; ++k) {
            if (flags[k])
                continue;
            TVector3d a, b;
            Side(t, k, a, b);
            auto [it, added] = open.try_emplace(PairKey(a, b), i * 3 + k);
            if (added)
                continue;
            const T3DTriangle &x = L[it->second / 3];
            // Triangles in one plane cannot form an outline between them, so the side is dropped.
            // With exactly opposite normals neither branch runs: no candidate is made and the
            // first side stays open.
            if (IsEqualVectorsExact(x.Normal, t.Normal)) {
                open.erase(it);
            } else if (!IsEqualVectorsExact(x.Normal, -t.Normal)) {
                TVector3d xa, xb;
                // The entry is read here and erased only after the push, since erasing makes the
                // iterator invalid.
                Side(x, it->second % 3, xa, xb);
                Cand.push_back({xa, xb, x.Normal, t.Normal});
                open.erase(it);
            }
        }
    }
    Out.SetCount(0);
    for (size_t i = Cand.size(); i-- > 0;) {
        const double d1 = Cand[i].N1 * ViewDir, d2 = Cand[i].N2 * ViewDir;
        // A side is drawn when one triangle faces the viewer and the other faces away, or when
        // either is seen edge-on. Dot products 0.2 and -0.1 multiply to -0.02, so that side is
        // taken; 0.2 and 0.1 are not.
        if (std::abs(d1) < GeomTinyEps || std::abs(d2) < GeomTinyEps || d1 * d2 < 0) {
            Out.Add(Cand[i].P1);
            Out.Add(Cand[i].P2);
        }
    }
}

// Grazing, so that the waves hide each other.
const TVector3d kViewDir = TVector3d(1, 0.3, -0.08).NormalizeVec();

// Sorted point pairs, each pair in a fixed order.
std::vector<std::array<double, 6>> Lines(const TVectorList &Pts)
{
    // Sorting makes the result independent of the order in which sides were found and of their
    // direction, so two algorithms can be compared with a plain ==.
    std::vector<std::array<double, 6>> r;
    for (int i = 0; i + 1 < Pts.Count(); i += 2) {
        const TPairKey k = PairKey(Pts[i], Pts[i + 1]);
        r.push_back({k.V[0], k.V[1], k.V[2], k.V[3], k.V[4], k.V[5]});
    }
    std::sort(r.begin(), r.end());
    return r;
}

// What every run must give, made once per mesh by the plain map build: the
// edge flags and the silhouette's lines.
struct TReference
{
    int Flagged = 0;
    std::vector<uint8_t> Flags;
    std::vector<std::array<double, 6>> Lines;
};

std::vector<uint8_t> Flags(const TTriangleList &L)
{
    std::vector<uint8_t> flags;
    // One byte per triangle, with bits 0, 1 and 2 for sides 12, 23 and 31: flags on 12 and 31 give
    // 1 + 4 = 5.
    for (const T3DTriangle &t : L)
        flags.push_back(uint8_t(t.Edge12 | t.Edge23 << 1 | t.Edge31 << 2));
    return flags;
}

const TReference &Reference(int Triangles)
{
    static std::map<int, TReference> cache;
    auto it = cache.find(Triangles);
    if (it != cache.end())
        return it->second;
    TTriangleList &L = Mesh(Triangles);
    TReference r;
    // The order matters: old flags go first, PeerSetEdges writes new ones, they are copied, and
    // only then does PeerSilhouette run, because it skips flagged sides.
    ClearFlags(L);
    r.Flagged = PeerSetEdges(L);
    r.Flags = Flags(L);
    std::vector<TPeerCandidate> cand;
    TVectorList out;
    PeerSilhouette(L, kViewDir, cand, out);
    r.Lines = Lines(out);
    return cache.emplace(Triangles, std::move(r)).first->second;
}

void BM_SetEdges_Ours(benchmark::State &State)
{
    const int n = int(State.range(0));
    // Fetched before the loop, so building the mesh and the reference stays out of the timing.
    const TReference &ref = Reference(n);
    TTriangleList &L = Mesh(n);
    int flagged = 0;
    for (auto _ : State) {
        flagged = TTriangleEdges::SetEdges(L, false, nullptr, 1);
        benchmark::DoNotOptimize(flagged);
    }
    BenchExpect(State, flagged == ref.Flagged && Flags(L) == ref.Flags, "the edge flags differ");
    // Counts the triangles really in the mesh, 100,352 for the argument 100,000.
    State.SetItemsProcessed(State.iterations() * L.Count());
    State.counters["flagged"] = flagged;
}
BENCHMARK(BM_SetEdges_Ours)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SetEdges_UnorderedMap(benchmark::State &State)
{
    const int n = int(State.range(0));
    const TReference &ref = Reference(n);
    TTriangleList &L = Mesh(n);
    int flagged = 0;
    for (auto _ : State) {
        flagged = PeerSetEdges(L);
        benchmark::DoNotOptimize(flagged);
    }
    BenchExpect(State, flagged == ref.Flagged && Flags(L) == ref.Flags, "the edge flags differ");
    State.SetItemsProcessed(State.iterations() * L.Count());
    State.counters["flagged"] = flagged;
}
BENCHMARK(BM_SetEdges_UnorderedMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Silhouette_Ours(benchmark::State &State)
{
    const int n = int(State.range(0));
    const TReference &ref = Reference(n);
    TTriangleList &L = Mesh(n);
    int lines = 0;
    std::vector<std::array<double, 6>> last;
    for (auto _ : State) {
        // Made anew in each iteration, so the time covers collecting the sides as well as choosing
        // the outline for one view.
        TSilhouetteData s;
        s.AddList(L);
        s.MakeEdges(kViewDir);
        lines = s.Edges.Count() / 2;
        benchmark::DoNotOptimize(lines);
        // Sorting the lines serves only the check, so the clock is stopped for it.
        State.PauseTiming();
        last = Lines(s.Edges);
        State.ResumeTiming();
    }
    // The test for an empty reference keeps two empty silhouettes from passing as agreement.
    BenchExpect(State, !ref.Lines.empty() && last == ref.Lines, "the silhouette differs");
    State.SetItemsProcessed(State.iterations() * L.Count());
    State.counters["lines"] = lines;
}
BENCHMARK(BM_Silhouette_Ours)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_Silhouette_UnorderedMap(benchmark::State &State)
{
    const int n = int(State.range(0));
    const TReference &ref = Reference(n);
    TTriangleList &L = Mesh(n);
    int lines = 0;
    std::vector<std::array<double, 6>> out;
    // Built from nothing each time, as ours is.
    for (auto _ : State) {
        std::vector<TPeerCandidate> cand;
        TVectorList o;
        PeerSilhouette(L, kViewDir, cand, o);
        lines = o.Count() / 2;
        benchmark::DoNotOptimize(lines);
        State.PauseTiming();
        out = Lines(o);
        State.ResumeTiming();
    }
    BenchExpect(State, out == ref.Lines, "the silhouette differs");
    State.SetItemsProcessed(State.iterations() * L.Count());
    State.counters["lines"] = lines;
}
BENCHMARK(BM_Silhouette_UnorderedMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// --- raw triangle data through a file -------------------------------------------------

QString TempFile()
{
    // The process id keeps two running copies of the benchmark apart. Within one process the file
    // benchmarks share the name, so each writes its own file and removes it at the end.
    return QDir::temp().filePath(QStringLiteral("tv_bench_tridata_%1.bin").arg(QCoreApplication::applicationPid()));
}

QByteArray RawBytes(const TTriangleList &L)
{
    TMemoryStream ms;
    L.SaveToStream(ms);
    return ms.ToByteArray();
}

void BM_TriDataSave_Ours(benchmark::State &State)
{
    TTriangleList &L = Mesh(1000000);
    const QString name = TempFile();
    for (auto _ : State) {
        // The stream lives for one iteration, so opening and closing the file are timed, as they
        // are with fopen and fclose in the peer.
        TFileStream f(name, fmCreate);
        L.SaveToStream(f);
    }
    if (QFile(name).size() != RawBytes(L).size())
        State.SkipWithError("file size differs");
    QFile::remove(name);
    State.SetBytesProcessed(State.iterations() * (int64_t(L.Count()) * TTriangleList::RawTriangleSize));
}
BENCHMARK(BM_TriDataSave_Ours)->Unit(benchmark::kMillisecond);

void BM_TriDataSave_Fwrite(benchmark::State &State)
{
    // Serialised before the loop, so the peer's time is the file work alone.
    const QByteArray bytes = RawBytes(Mesh(1000000));
    const QByteArray name = TempFile().toLocal8Bit();
    for (auto _ : State) {
        FILE *f = std::fopen(name.constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
    }
    std::remove(name.constData());
    State.SetBytesProcessed(State.iterations() * bytes.size());
}
BENCHMARK(BM_TriDataSave_Fwrite)->Unit(benchmark::kMillisecond);

void BM_TriDataLoad_Ours(benchmark::State &State)
{
    TTriangleList &L = Mesh(1000000);
    const QString name = TempFile();
    {
        // The inner block ends the stream's life before the file is opened for reading.
        TFileStream f(name, fmCreate);
        L.SaveToStream(f);
    }
    TTriangleList R(nullptr, static_cast<TMaterial *>(nullptr));
    {
        // Warm-up: the list's block is made once, as the peer's buffer is.
        TFileStream f(name, fmOpenRead);
        R.LoadFromStream(f);
    }
    for (auto _ : State) {
        TFileStream f(name, fmOpenRead);
        R.LoadFromStream(f);
        benchmark::DoNotOptimize(R.Count());
    }
    // Both lists are serialised again and compared byte by byte. R is loaded many times over, so
    // this would also show triangles piling up from one load to the next.
    if (RawBytes(R) != RawBytes(L))
        State.SkipWithError("loaded triangles differ");
    QFile::remove(name);
    State.SetBytesProcessed(State.iterations() * (int64_t(L.Count()) * TTriangleList::RawTriangleSize));
}
BENCHMARK(BM_TriDataLoad_Ours)->Unit(benchmark::kMillisecond);

void BM_TriDataLoad_Fread(benchmark::State &State)
{
    const QByteArray bytes = RawBytes(Mesh(1000000));
    const QByteArray name = TempFile().toLocal8Bit();
    {
        FILE *f = std::fopen(name.constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
    }
    // Allocated once, outside the timing, and reused by each read.
    std::vector<char> buf(size_t(bytes.size()));
    for (auto _ : State) {
        FILE *f = std::fopen(name.constData(), "rb");
        const size_t got = std::fread(buf.data(), 1, buf.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
    }
    std::remove(name.constData());
    State.SetBytesProcessed(State.iterations() * bytes.size());
}
BENCHMARK(BM_TriDataLoad_Fread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        // The names must match the registered ones, including the argument after the slash. The
        // last number is the least ours/peer speed wanted, so 1.0 asks for no slower than the
        // peer.
        PrintRatio(r, "SetEdges 100k vs unordered_map", "BM_SetEdges_Ours/100000", "BM_SetEdges_UnorderedMap/100000",
                   1.0);
        PrintRatio(r, "SetEdges 1M vs unordered_map", "BM_SetEdges_Ours/1000000",
                   "BM_SetEdges_UnorderedMap/1000000", 1.0);
        PrintRatio(r, "Silhouette 100k vs unordered_map", "BM_Silhouette_Ours/100000",
                   "BM_Silhouette_UnorderedMap/100000", 1.0);
        PrintRatio(r, "Silhouette 1M vs unordered_map", "BM_Silhouette_Ours/1000000",
                   "BM_Silhouette_UnorderedMap/1000000", 1.0);
        // Within 1.5 times the plain copy: ours/peer speed of at least 1/1.5.
        PrintRatio(r, "Tri data save 1M vs fwrite", "BM_TriDataSave_Ours", "BM_TriDataSave_Fwrite", 1 / 1.5);
        PrintRatio(r, "Tri data load 1M vs fread", "BM_TriDataLoad_Ours", "BM_TriDataLoad_Fread", 1 / 1.5);
    });
}
