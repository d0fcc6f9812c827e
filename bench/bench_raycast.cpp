// The ray caster against Embree 3 on the same triangles and the same rays:
// the full tree build against rtcCommitScene (a cabinet and a random soup
// of 10^5 and 10^6 triangles, both on one thread and both on all), eye rays
// of an 800 x 600 view and 10,001 random rays against rtcIntersect1 (one
// thread and all, and eye rays on 2 and 4 for the scaling; hits checked equal
// apart from the back faces and grazing rays our one-sided triangles skip),
// and whole 800 x 600 renders of the 200,000-triangle cabinet on 1, 2, 4 and
// all workers, with supersampling and shadow maps switched on one at a time,
// and beside the scaling work of no ray on 1 and 4 threads (what the cores give).
// One thread is timed by CPU time (of the process for the builds, so that
// any helper thread would count), work on several threads by the wall
// clock, with the CPU time beside it. A whole render and a cabinet's tree
// are also timed once cold, at the start of the process.
#include "BenchCabinet.h"
#include "BenchRatio.h"

#include "render/RayCast.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Light3D.h"

#include <QCoreApplication>

#include <embree3/rtcore.h>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>

namespace {

// --- the scenes -------------------------------------------------------------------------------

// A view without a window for the whole renders.
class TBenchView : public IRayCastView
{
public:
    TBenchView() : Bg(nullptr) { Bg.SetMode(bmInterpolateColor); }
    TDesigner3D *DS() const override { return const_cast<TDesigner3D *>(&Designer); }
    const TGLBackground *Background() const override { return &Bg; }
    bool GetTextureData(TMaterial *, int &, int &, std::vector<uint8_t> &) override { return false; }
    int ViewWidth() const override { return Designer.Width(); }
    int ViewHeight() const override { return Designer.Height(); }
    bool Rendering() const override { return FRendering; }
    void SetRendering(bool Value) override
    {
        FRendering = Value;
        if (!Value)
            Scene.reset();
    }
    void PrepareImage() override {}
    void Repaint() override {}
    void Invalidate() override {}
    void SetPixel(int, int, uint32_t) override {}
    uint32_t GetPixel(int, int) const override { return 0; }
    void FillLine(int, uint32_t) override {}
    IRayCastTarget *CreateRenderWindow(int, int) override { return nullptr; }
    void WriteLog(const QString &) override {}

    TDesigner3D Designer;
    TGLBackground Bg;
    std::unique_ptr<TRayCastScene> Scene;
    bool FRendering = false;
};

enum TSceneKind { skCabinet, skSoup };

// Count triangles: a cabinet of panels of 1000 triangles, or a soup.
void MakeScene(TDesigner3D &DS, TSceneKind Kind, int Count)
{
    DS.SetWindowSize(800, 600);
    if (Kind == skCabinet) {
        MakeBenchCabinet(DS, Count / 1000, 25, 20, false);
        return;
    }
    DS.Model()->Clear();
    TMaterial *mt = DS.MtList()->AddMaterial(QStringLiteral("soup"));
    mt->SetColorUse(true);
    auto *m = TObject3D::CreateOwned<TTriMesh>(DS.Model());
    TTriangleList *l = m->NewTriList(mt);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> pos(0, 1000), off(-8, 8);
    for (int i = 0; i < Count; ++i) {
        const TVector3d c(pos(gen), pos(gen), pos(gen));
        T3DTriangle &t = l->Add();
        t.SetVertices(c + TVector3d(off(gen), off(gen), off(gen)), c + TVector3d(off(gen), off(gen), off(gen)),
                      c + TVector3d(off(gen), off(gen), off(gen)));
        t.CalcAllNormals();
    }
    m->SizeChanged();
    DS.SetAngleX(20);
    DS.SetAngleY(-30);
    DS.ViewAll(-1, false);
}

// Our tree and Embree's scene over the same world triangles.
struct TRayScene
{
    TDesigner3D DS;
    TRCMtList Mts;
    std::unique_ptr<TRayTree> Tree;
    std::vector<PRTriangle> Tris;   // Embree's primitive i is Tris[i]
    RTCDevice Device = nullptr;
    RTCScene Scene = nullptr;
    double Radius = 0;
    TMatrix4 NormalTrMt;

    TRayScene(TSceneKind Kind, int Count)
    {
        MakeScene(DS, Kind, Count);
        Tree = std::make_unique<TRayTree>(DS.Model());
        Tree->AddObjects(Mts, DS.Model(), IdentityMatrix, 1);
        Tree->SetView({DS.CurTransformMatrix()});
        Tree->Build();
        for (int m = 0; m < Tree->Count(); ++m)
            for (int i = 0; i < Tree->GetMeshObject(m)->TriCount(); ++i)
                Tris.push_back(Tree->GetMeshObject(m)->GetTriangleAddr(i));
        Device = rtcNewDevice("threads=1");
        Scene = CommitEmbree(Device, Tris);
        Radius = DS.Model()->SphereRad();
        NormalTrMt = MatrixInvert(DS.CurTransformMatrix());
    }
    ~TRayScene()
    {
        rtcReleaseScene(Scene);
        rtcReleaseDevice(Device);
    }

    static RTCScene CommitEmbree(RTCDevice Device, const std::vector<PRTriangle> &Tris)
    {
        RTCScene scene = rtcNewScene(Device);
        RTCGeometry g = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto *v = static_cast<float *>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), Tris.size() * 3));
        auto *idx = static_cast<unsigned *>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), Tris.size()));
        for (size_t i = 0; i < Tris.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                for (int c = 0; c < 3; ++c)
                    v[(i * 3 + k) * 3 + c] = float(Tris[i]->V[k].V[c]);
                idx[i * 3 + k] = unsigned(i * 3 + k);
            }
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
        return scene;
    }
};

struct TRay
{
    TVector3d Pos, Dir;
    int X, Y;
    bool FromViewer;
    double Length;
};

// The eye rays of every pixel of the 800 x 600 view, as the renderer casts them.
std::vector<TRay> EyeRays(TRayScene &S)
{
    std::vector<TRay> rays;
    const double len = (S.DS.PerspAspect() + 1) * S.Radius;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const auto unproject = [&](double z) {
                const TVector3d p(-1 + 2.0 * x / 800, 2.0 * y / 600 - 1, z);
                return VectorTransform(p, S.NormalTrMt) / VectorTransformW(p, S.NormalTrMt);
            };
            const TVector3d o = unproject(-1);
            rays.push_back({o, (unproject(0) - o).NormalizeVec(), x, y, true, len});
        }
    return rays;
}

// 10,001 random rays through the model's sphere.
std::vector<TRay> RandomRays(TRayScene &S)
{
    std::vector<TRay> rays;
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> u(0, 1);
    const TVector3d c = S.DS.Model()->GCenter();
    const double r = S.Radius;
    for (int i = 0; i < 10001; ++i) {
        const TVector3d p(c.x + r * (u(gen) - 0.5), c.y + r * (u(gen) - 0.5), c.z + r * (u(gen) - 0.5));
        TVector3d d(u(gen), u(gen), u(gen));
        rays.push_back({p, d.NormalizeVec(), 0, 0, false, r});
    }
    return rays;
}

PRTriangle OurHit(TRayTree &Tree, const TRay &R, double &T)
{
    TRCRayInfo ray;
    ray.Pos = R.Pos;
    ray.Dir = R.Dir;
    ray.Distance = R.Length;
    ray.XScreen = R.X;
    ray.YScreen = R.Y;
    ray.FromViewer = R.FromViewer;
    const PRTriangle hit = Tree.RayCastIntersect(ray);
    T = ray.Distance;
    return hit;
}

unsigned EmbreeHit(RTCScene Scene, const TRay &R, double &T)
{
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    RTCRayHit rh{};
    rh.ray.org_x = float(R.Pos.x);
    rh.ray.org_y = float(R.Pos.y);
    rh.ray.org_z = float(R.Pos.z);
    rh.ray.dir_x = float(R.Dir.x);
    rh.ray.dir_y = float(R.Dir.y);
    rh.ray.dir_z = float(R.Dir.z);
    rh.ray.tnear = 0.001f;
    rh.ray.tfar = float(R.Length);
    rh.ray.mask = ~0u;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(Scene, &ctx, &rh);
    T = rh.ray.tfar;
    return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? RTC_INVALID_GEOMETRY_ID : rh.hit.primID;
}

// Whether our hits are Embree's: a ray either hits the same surface in both
// (distances within 0.1 %) or misses in ours where Embree meets a back face
// or a grazing triangle first.
bool SameHits(TRayScene &S, const std::vector<TRay> &Rays, int &Hits)
{
    Hits = 0;
    int bad = 0;
    for (const TRay &r : Rays) {
        double t1, t2;
        const PRTriangle ours = OurHit(*S.Tree, r, t1);
        const unsigned prim = EmbreeHit(S.Scene, r, t2);
        Hits += ours != nullptr;
        if (prim == RTC_INVALID_GEOMETRY_ID) {
            bad += ours != nullptr;
            continue;
        }
        const PRTriangle peer = S.Tris[prim];
        if (TrianglePlane(*peer).N * r.Dir > -1e-10)
            continue;   // a back face or a grazing ray: one-sided triangles skip it
        if (!ours || std::abs(t1 - t2) > 1e-3 * std::max(1.0, t2))
            ++bad;
    }
    return bad <= int(Rays.size() / 1000);
}

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs F(i) for i in 0..Count-1 on Threads threads, which take chunks of
// about a picture line in turn (rays differ in cost by the part of the
// picture they fall in, so fixed shares leave the threads of the empty
// parts idle). Returns the CPU time all threads spent, to tell contention
// (more CPU for the same work) from a loaded machine (less of the wall time
// on a processor).
template <class F>
double OnThreads(int Threads, size_t Count, F &&Fn)
{
    if (Threads <= 1) {
        const double c0 = ThreadCpuSeconds();
        for (size_t i = 0; i < Count; ++i)
            Fn(i);
        return ThreadCpuSeconds() - c0;
    }
    const size_t chunk = std::clamp<size_t>(Count / (size_t(Threads) * 64), 16, 800);
    std::atomic<size_t> next{0};
    std::vector<double> cpu(size_t(Threads) * 8, 0.0);   // a cache line a thread
    std::vector<std::thread> pool;
    for (int t = 0; t < Threads; ++t)
        pool.emplace_back([&, t] {
            const double c0 = ThreadCpuSeconds();
            for (;;) {
                const size_t b = next.fetch_add(chunk, std::memory_order_relaxed);
                if (b >= Count)
                    break;
                for (size_t i = b, e = std::min(Count, b + chunk); i < e; ++i)
                    Fn(i);
            }
            cpu[size_t(t) * 8] = ThreadCpuSeconds() - c0;
        });
    for (auto &th : pool)
        th.join();
    double sum = 0;
    for (int t = 0; t < Threads; ++t)
        sum += cpu[size_t(t) * 8];
    return sum;
}

int AllThreads() { return std::max(1, TRayCastScene::CPUCount()); }

// --- builds -------------------------------------------------------------------------------------

double ProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The process's CPU time over the wall time of the loop: about 1 for work
// on one thread, up to the thread count on several.
struct TCpuShare
{
    double Cpu0 = ProcessCpuSeconds();
    std::chrono::steady_clock::time_point Wall0 = std::chrono::steady_clock::now();
    double Share() const
    {
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - Wall0).count();
        return w > 0 ? (ProcessCpuSeconds() - Cpu0) / w : 0;
    }
};

// The CPU time (ms) each thread of this process has run, by its id, from
// /proc/self/task/<id>/schedstat, with the thread's name.
std::map<int, std::pair<std::string, double>> ThreadTimes()
{
    std::map<int, std::pair<std::string, double>> out;
    DIR *d = opendir("/proc/self/task");
    if (!d)
        return out;
    while (const dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string dir = std::string("/proc/self/task/") + e->d_name;
        std::ifstream stat(dir + "/schedstat"), comm(dir + "/comm");
        double ns = 0;
        std::string name;
        if (stat >> ns) {
            std::getline(comm, name);
            out[std::atoi(e->d_name)] = {name, ns / 1e6};
        }
    }
    closedir(d);
    return out;
}

// The threads other than the calling one that ran between two ThreadTimes,
// as "name (id) ms, ...".
std::string OtherThreadsRun(const std::map<int, std::pair<std::string, double>> &Before,
                            const std::map<int, std::pair<std::string, double>> &After)
{
    std::string out;
    const int self = int(gettid());
    for (const auto &[tid, t] : After) {
        if (tid == self)
            continue;
        const auto b = Before.find(tid);
        const double ms = t.second - (b == Before.end() ? 0.0 : b->second.second);
        if (ms < 0.05)
            continue;
        char item[128];
        std::snprintf(item, sizeof item, "%s%s (%d%s) %.2f ms", out.empty() ? "" : ", ", t.first.c_str(), tid,
                      b == Before.end() ? ", new" : "", ms);
        out += item;
    }
    return out;
}

// Waits, at most two seconds, until no other thread of this process has run
// for 20 ms in a row. Embree's all-thread builds leave TBB's worker threads
// alive after their device is released, and for some milliseconds after the
// build they still run (looking for work before they sleep): a one-thread
// build started then counts their CPU time as its own (8 ms of a worker in
// a 1.3 s build, 2 ms in a 65 ms one, seen with Embree's scene released).
// The one-thread builds of both sides start once the process is quiet.
void WaitForOtherThreadsIdle()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto before = ThreadTimes();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        auto after = ThreadTimes();
        if (OtherThreadsRun(before, after).empty())
            return;
        before = std::move(after);
    }
}

// A one-thread build fails if its process spent 1.1 times its wall time in
// CPU or more (Side's threads, or any other, would count), and names the other
// threads that ran while it was timed (After: their times at its end, else now).
void ExpectOneThread(benchmark::State &State, const char *Side,
                     const std::map<int, std::pair<std::string, double>> &Before, double CpuPerWall,
                     const std::map<int, std::pair<std::string, double>> *After = nullptr)
{
    const std::string others = OtherThreadsRun(Before, After ? *After : ThreadTimes());
    if (!others.empty())
        std::fprintf(stderr, "%s one-thread build of %d triangles: other threads ran: %s (CPU / wall %.3f)\n", Side,
                     int(State.range(1)), others.c_str(), CpuPerWall);
    if (CpuPerWall >= 1.1) {
        const std::string what = std::string(Side) + " on one thread";
        BenchExpect(State, false, what.c_str());
    }
}

// Args: scene kind, triangle count, threads (1 or 0: all). Counters beside the
// whole: the preparation and the tree apart.
void BM_Build_Ours(benchmark::State &State)
{
    TDesigner3D DS;
    MakeScene(DS, TSceneKind(State.range(0)), int(State.range(1)));
    const int threads = State.range(2) == 0 ? AllThreads() : int(State.range(2));
    if (threads == 1)
        WaitForOtherThreadsIdle();
    const auto threads0 = ThreadTimes();
    const TCpuShare share;
    double prep = 0, build = 0;
    for (auto _ : State) {
        TRCMtList mts;
        TRayTree tree(DS.Model());
        tree.Threads = threads;
        const double c0 = ProcessCpuSeconds();
        tree.AddObjects(mts, DS.Model(), IdentityMatrix, 1);
        const double c1 = ProcessCpuSeconds();
        tree.SetView({DS.CurTransformMatrix()});
        tree.Build();
        build += ProcessCpuSeconds() - c1;
        prep += c1 - c0;
        benchmark::DoNotOptimize(tree.NodeCount());
    }
    const double cpuPerWall = share.Share();
    State.counters["cpu_per_wall"] = cpuPerWall;
    // The process's CPU time of the preparation (AddObjects) and of the tree
    // (Build), ms an iteration.
    const double n = double(State.iterations());
    State.counters["prep_ms"] = prep / n * 1e3;
    State.counters["tree_ms"] = build / n * 1e3;
    if (threads == 1)
        ExpectOneThread(State, "ours", threads0, cpuPerWall);
}

// Args: scene kind, triangle count, Embree threads (1 or 0: all). Embree's
// threads are the most any of its live devices asks for, so the scene of
// the ray benchmarks has a device of one thread too; a one-thread run whose
// process spent more CPU than wall time fails.
void BM_Build_Embree(benchmark::State &State)
{
    TDesigner3D DS;
    MakeScene(DS, TSceneKind(State.range(0)), int(State.range(1)));
    TRCMtList mts;
    TRayTree tree(DS.Model());
    tree.AddObjects(mts, DS.Model(), IdentityMatrix, 1);
    std::vector<PRTriangle> tris;
    for (int m = 0; m < tree.Count(); ++m)
        for (int i = 0; i < tree.GetMeshObject(m)->TriCount(); ++i)
            tris.push_back(tree.GetMeshObject(m)->GetTriangleAddr(i));
    char config[32];
    std::snprintf(config, sizeof config, "threads=%d", State.range(2) == 0 ? AllThreads() : int(State.range(2)));
    RTCDevice device = rtcNewDevice(config);
    if (State.range(2) == 1)
        WaitForOtherThreadsIdle();
    const auto threads0 = ThreadTimes();
    const TCpuShare share;
    for (auto _ : State) {
        RTCScene s = TRayScene::CommitEmbree(device, tris);
        rtcReleaseScene(s);
    }
    const double cpuPerWall = share.Share();
    const auto threads1 = ThreadTimes();   // before the device's release
    State.counters["cpu_per_wall"] = cpuPerWall;
    rtcReleaseDevice(device);
    if (State.range(2) == 1)
        ExpectOneThread(State, "Embree", threads0, cpuPerWall, &threads1);
}

// --- rays ---------------------------------------------------------------------------------------

std::unique_ptr<TRayScene> Cabinet;
std::vector<TRay> Eye, Random;

void PrepareRays()
{
    if (Cabinet)
        return;
    Cabinet = std::make_unique<TRayScene>(skCabinet, 200000);
    Eye = EyeRays(*Cabinet);
    Random = RandomRays(*Cabinet);
}

// The CPU time (all threads, ms) of each timed pass of our eye rays, by
// thread count, for the scaling main prints.
std::map<int, std::vector<double>> EyeCpuMs;

// Args: rays (0: eye, 1: random), threads (0: all). Counters: the CPU time of
// all threads a pass, and the share of the threads' wall time they ran.
template <bool Ours>
void RaysOn(benchmark::State &State)
{
    PrepareRays();
    const std::vector<TRay> &rays = State.range(0) == 0 ? Eye : Random;
    if constexpr (Ours) {
        int hits = 0;
        if (!BenchExpect(State, SameHits(*Cabinet, rays, hits), "hits equal to Embree's"))
            return;
    }
    const int threads = State.range(1) == 0 ? AllThreads() : int(State.range(1));
    double cpu = 0, wall = 0;
    for (auto _ : State) {
        const auto w0 = std::chrono::steady_clock::now();
        cpu += OnThreads(threads, rays.size(), [&](size_t i) {
            double t;
            if constexpr (Ours)
                benchmark::DoNotOptimize(OurHit(*Cabinet->Tree, rays[i], t));
            else
                benchmark::DoNotOptimize(EmbreeHit(Cabinet->Scene, rays[i], t));
        });
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    const double n = double(State.iterations());
    State.counters["cpu_ms"] = cpu / n * 1e3;
    State.counters["busy"] = wall > 0 ? cpu / (threads * wall) : 0;
    if (Ours && State.range(0) == 0)
        EyeCpuMs[threads].push_back(cpu / n * 1e3);
    State.SetItemsProcessed(int64_t(State.iterations()) * int64_t(rays.size()));
}

void BM_Rays_Ours(benchmark::State &State) { RaysOn<true>(State); }
void BM_Rays_Embree(benchmark::State &State) { RaysOn<false>(State); }

// --- what the cores give ------------------------------------------------------------------------

// Work of no ray, taken on 1 and 4 threads the way the rays are (OnThreads),
// for what these cores give any work: a chain of arithmetic no thread shares
// anything of, and chains of random reads in one table of 32 MB (about the
// size of the cabinet's leaves and nodes) that all threads read. Args: work
// (0: arithmetic, 1: reads), threads.
void BM_Control(benchmark::State &State)
{
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(size_t(1) << 23);
        std::mt19937 rng(7);
        for (uint32_t &v : t)
            v = rng();
        return t;
    }();
    const bool reads = State.range(0) == 1;
    const int threads = int(State.range(1));
    const size_t items = reads ? 48000 : 480000;
    std::vector<double> out(items);
    double cpu = 0;
    for (auto _ : State)
        cpu += OnThreads(threads, items, [&](size_t i) {
            if (reads) {
                uint32_t at = uint32_t(i) * 2654435761u;
                for (int k = 0; k < 20; ++k)
                    at = table[(at ^ uint32_t(k)) & (table.size() - 1)];
                out[i] = at;
            } else {
                double x = 1 + double(i) * 1e-9;
                for (int k = 0; k < 100; ++k)
                    x = x * 0.999999 + 1e-7;
                out[i] = x;
            }
        });
    benchmark::DoNotOptimize(out.data());
    State.counters["cpu_ms"] = cpu / double(State.iterations()) * 1e3;
}

// --- whole renders ------------------------------------------------------------------------------

void MakeRenderScene(TBenchView &V, bool ShadowMap)
{
    MakeScene(V.Designer, skCabinet, 200000);
    if (ShadowMap) {
        TLightSource *l = V.Designer.LightList()->AddLight();
        l->SetGPosition(V.Designer.Model()->GCenter() + TVector3d(-400, -300, 600));
        l->ShadowType = stShadowMap;
        l->SetBrightness(1);
    }
}

// One whole render: the scene, its tree, the workers and the picture.
void RenderOnce(TBenchView &V, int Workers, bool AA, bool Shadows)
{
    V.Scene = std::make_unique<TRayCastScene>(&V);
    V.Scene->AA = AA;
    V.Scene->Shadows = Shadows;
    V.Scene->MultiThread = Workers != 1;
    V.Scene->ThreadCount = Workers;
    V.Scene->AddObjects(V.Designer.Model(), IdentityMatrix);
    V.Scene->Trace();
    // Waits for the workers' posted calls without spinning: a spinning main
    // thread would take a processor from the workers.
    while (V.Scene)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Args: workers (0: all), supersampling, shadow map. Counter: the process's
// CPU time over the wall time (the workers' share of the processors).
void BM_Render(benchmark::State &State)
{
    TBenchView v;
    MakeRenderScene(v, State.range(2) != 0);
    const TCpuShare share;
    for (auto _ : State)
        RenderOnce(v, int(State.range(0)), State.range(1) != 0, State.range(2) != 0);
    State.counters["cpu_per_wall"] = share.Share();
}

// One thread against one thread by the CPU time of the process (Embree's
// own threads would count, and its run fails if it had any); all threads by
// the wall clock.
BENCHMARK(BM_Build_Ours)
    ->ArgsProduct({{skCabinet, skSoup}, {100000, 1000000}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Build_Embree)
    ->ArgsProduct({{skCabinet, skSoup}, {100000, 1000000}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_Build_Ours)
    ->ArgsProduct({{skCabinet, skSoup}, {100000, 1000000}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_Build_Embree)
    ->ArgsProduct({{skCabinet, skSoup}, {100000, 1000000}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_Rays_Ours)->ArgsProduct({{0, 1}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rays_Embree)->ArgsProduct({{0, 1}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rays_Ours)->ArgsProduct({{0, 1}, {0}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rays_Embree)->ArgsProduct({{0, 1}, {0}})->Unit(benchmark::kMillisecond)->UseRealTime();
// The scaling of eye rays, ours and the peer's beside it.
BENCHMARK(BM_Rays_Ours)->ArgsProduct({{0}, {2, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rays_Embree)->ArgsProduct({{0}, {4}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Control)->ArgsProduct({{0, 1}, {1, 4}})->Unit(benchmark::kMillisecond)->UseRealTime();
// The workers run beside the measuring thread, which only waits: the wall clock.
BENCHMARK(BM_Render)
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({4, 0, 0})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({0, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // What a user pays first: a whole render, then the tree of a cabinet, in
    // this fresh process (the scenes are made before the clock starts).
    {
        TBenchView v;
        MakeRenderScene(v, false);
        ColdCall("render 800x600, 1 worker (fresh process)", "BM_Render/1/0/0", [&] { RenderOnce(v, 1, false, false); });
    }
    {
        TDesigner3D DS;
        MakeScene(DS, skCabinet, 100000);
        ColdCall("build, cabinet 100000 (after the render)", "BM_Build_Ours/0/100000/1", [&] {
            TRCMtList mts;
            TRayTree tree(DS.Model());
            tree.AddObjects(mts, DS.Model(), IdentityMatrix, 1);
            tree.SetView({DS.CurTransformMatrix()});
            tree.Build();
            return tree.NodeCount();
        });
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        const char *scenes[] = {"cabinet", "soup"};
        for (int k = 0; k < 2; ++k)
            for (const int n : {100000, 1000000})
                for (const int th : {1, 0}) {
                    char ours[64], what[96], peer[64];
                    std::snprintf(ours, sizeof ours, "BM_Build_Ours/%d/%d/%d", k, n, th);
                    std::snprintf(peer, sizeof peer, "BM_Build_Embree/%d/%d/%d", k, n, th);
                    std::snprintf(what, sizeof what, "build, %s %d, %s", scenes[k], n,
                                  th == 1 ? "one thread" : "all threads");
                    PrintRatio(rep, what, ours, peer, th == 1 ? 1.0 : 0);
                }
        PrintRatio(rep, "eye rays 800x600, one thread", "BM_Rays_Ours/0/1", "BM_Rays_Embree/0/1", 0.5);
        PrintRatio(rep, "eye rays 800x600, all threads", "BM_Rays_Ours/0/0", "BM_Rays_Embree/0/0", 0);
        PrintRatio(rep, "10,001 random rays, one thread", "BM_Rays_Ours/1/1", "BM_Rays_Embree/1/1", 0.3);
        PrintRatio(rep, "10,001 random rays, all threads", "BM_Rays_Ours/1/0", "BM_Rays_Embree/1/0", 0);
        // Scaling: the time on one thread over the wall time on n; beside it
        // the CPU time of all n threads over the one thread's (above 1: the
        // threads hinder each other) and the share of the wall time the n
        // threads were on a processor (below 1: the machine was busy).
        const int all = AllThreads();
        const auto cpuMedian = [](int th) {
            auto it = EyeCpuMs.find(th);
            return it == EyeCpuMs.end() || it->second.empty() ? 0.0 : RatioReporter::Median(it->second);
        };
        for (const int th : {2, 4, 0}) {
            const int n = th == 0 ? all : th;
            if (th == 0 && (all == 2 || all == 4))
                continue;
            char name[64], what[64];
            std::snprintf(name, sizeof name, "BM_Rays_Ours/0/%d", th);
            const TRatioSpread s = RatioSpread(rep, "BM_Rays_Ours/0/1", name);
            if (!s.Count)
                continue;
            const double cpu1 = cpuMedian(1), cpuN = cpuMedian(n), wallN = rep.Time(name);
            std::snprintf(what, sizeof what, "eye rays: our scaling on %d threads", n);
            std::printf("%-48s %s (goal >= %.2fx) %s; CPU %.2fx of one thread's, on a processor %.0f%% of the time\n",
                        what, FormatSpread(s).c_str(), 0.8 * n, s.Median >= 0.8 * n ? "ok" : "BELOW GOAL",
                        cpu1 > 0 ? cpuN / cpu1 : 0, wallN > 0 ? 100 * cpuN / (n * wallN) : 0);
        }
        const TRatioSpread e = RatioSpread(rep, "BM_Rays_Embree/0/1", "BM_Rays_Embree/0/4");
        if (e.Count)
            std::printf("%-48s %s\n", "eye rays: Embree's scaling on 4 threads", FormatSpread(e).c_str());
        const char *controls[] = {"arithmetic", "random reads of 32 MB"};
        for (int k = 0; k < 2; ++k) {
            char one[32], four[32], what[64];
            std::snprintf(one, sizeof one, "BM_Control/%d/1", k);
            std::snprintf(four, sizeof four, "BM_Control/%d/4", k);
            const TRatioSpread c = RatioSpread(rep, one, four);
            std::snprintf(what, sizeof what, "cores: %s, scaling on 4 threads", controls[k]);
            if (c.Count)
                std::printf("%-48s %s\n", what, FormatSpread(c).c_str());
        }
        for (const int w : {2, 4, 0}) {
            char name[64], what[64];
            std::snprintf(name, sizeof name, "BM_Render/%d/0/0", w);
            const TRatioSpread s = RatioSpread(rep, "BM_Render/1/0/0", name);
            if (!s.Count)
                continue;
            std::snprintf(what, sizeof what, "render 800x600: scaling on %d workers", w == 0 ? all : w);
            std::printf("%-48s %s\n", what, FormatSpread(s).c_str());
        }
        PrintTimeRatio(rep, "render with supersampling vs without", "BM_Render/0/1/0", "BM_Render/0/0/0", 0);
        PrintTimeRatio(rep, "render with a shadow map vs without", "BM_Render/0/0/1", "BM_Render/0/0/0", 0);
    });
}
