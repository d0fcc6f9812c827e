/*
 * Draws the model as a ray-traced picture on worker threads while the main thread shows its
 * progress. Trace copies what the workers read and starts them; they take whole lines from
 * GetTask, highest first, and with AA also smooth lines whose neighbours are rendered. Pixels go
 * into shared buffers, and the posted Flush and DoProgress carry them and the progress to the view
 * on the main thread. FGetTaskLock guards the line counter and flags, FPixelsLock the buffers. The
 * last WorkerDone joins the threads and lets the view free the scene; Stop ends the work early.
 */
#include "render/RayCast.h"

#include "core/Localization.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/GLUtils.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Marks a colour that came from a surface. It sits above the 24 colour bits, so ShadePoint can
// tell a mirrored object from mirrored background; Flush masks it off.
constexpr uint32_t HitBit = 1u << 24;
// Red is the lowest byte, as in PackColour, so this is full blue.
constexpr uint32_t MarkerBlue = 0xFF0000;

// A small generator of our own: the same numbers on every platform, seeded
// per line so that the picture does not depend on which worker takes it.
uint64_t SplitMix(uint64_t &State) noexcept
{
    // Unsigned arithmetic wraps by definition, and each call moves State on by the same step, so
    // the sequence depends on the seed alone.
    uint64_t z = (State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly and the factor is 2 to the power -53, so the result runs
// from 0 up to, but not including, 1.
double Random01(uint64_t &State) noexcept { return double(SplitMix(State) >> 11) * (1.0 / 9007199254740992.0); }

uint32_t PackColour(const TVector3d &C) noexcept
{
    // The mask wraps instead of clamping, so components must already lie in 0..1: 1.01 would round
    // to 258 and be stored as 2.
    const auto byte = [](double v) { return uint32_t(int64_t(std::nearbyint(v * 255)) & 0xFF); };
    return byte(C.x) | byte(C.y) << 8 | byte(C.z) << 16;
}

// The processors this process may run on, in order.
std::vector<int> AllowedProcessors()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &set))
                cpus.push_back(i);
    }
    // A single -1 means the processors are unknown: callers then count one and do not pin. The
    // list is never empty, so front() may be used.
    if (cpus.empty())
        cpus.push_back(-1);
    return cpus;
}

} // namespace

// ---------------------------------------------------------------------------
// Workers

TRayTraceThread::TRayTraceThread(TRayCastScene *Scene, int Number) : FScene(Scene), FNumber(Number)
{
    // The width is taken here, so workers are made only after PrepareRender has settled
    // RenderWidth.
    for (auto &row : FColorData)
        row.assign(size_t(std::max(0, Scene->RenderWidth)), 0);
}

TRayTraceThread::~TRayTraceThread()
{
    Terminate();
    Join();
}

void TRayTraceThread::Start(int Processor)
{
    // The worker pins itself: one that has already finished has no kernel
    // id any more, and pinning it by its handle from here would pin the
    // calling thread instead.
    FThread = std::thread([this, Processor] {
        if (Processor >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(Processor, &set);
            if (pthread_setaffinity_np(pthread_self(), sizeof(set), &set) != 0)
                FScene->Log(QStringLiteral("Failed to set affinity mask to a thread"));
        }
        Execute();
    });
}

void TRayTraceThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TRayTraceThread::Execute()
{
    FScene->Log(Format(QStringLiteral("Thread started id = %d"), FNumber));
    int rendered = 0, supersampled = 0;
    int index = 0;
    TRayCastScene::TTaskKind kind;
    while (!Terminated() && FScene->GetTask(index, kind, this)) {
        // Posted before the line is worked on, so it shows lines finished earlier.
        FScene->UpdateResult(false);
        FScene->PostProgress();
        if (kind == TRayCastScene::tkRender) {
            FScene->RenderLine(index, this);
            ++rendered;
        } else if (kind == TRayCastScene::tkSuperSample) {
            FScene->SuperSampleLine(index, this);
            ++supersampled;
        }
    }
    FScene->Log(Format(QStringLiteral("Thread finished id = %d"), FNumber));
    FScene->Log(Format(QStringLiteral("RT: Render: %d, SuperSample: %d"), rendered, supersampled));
    // Comes before WorkerDone because Qt delivers queued calls to one receiver in posting order:
    // the remaining lines are drawn before the work is closed.
    FScene->UpdateResult(true);
    FScene->PostToMain(&TRayCastScene::WorkerDone);
}

// ---------------------------------------------------------------------------
// The scene

TRayCastScene::TRayCastScene(IRayCastView *View)
    : FView(View), FDS(View->DS()), FLink(std::make_shared<TLink>(TLink{this})),
      FTree(View->DS() ? View->DS()->Model() : nullptr)
{
    FTree.OnLog = [this](const QString &Text) { Log(Text); };
}

TRayCastScene::~TRayCastScene()
{
    Stop();
    // Calls still queued for the main thread find no scene.
    FLink->Scene = nullptr;
}

int TRayCastScene::CPUCount()
{
    const std::vector<int> cpus = AllowedProcessors();
    return cpus.front() < 0 ? 1 : int(cpus.size());
}

void TRayCastScene::Log(const QString &Text) { FView->WriteLog(Text); }

int TRayCastScene::WorkerCount() const
{
    // With 8 allowed processors, ThreadCount 0 gives 8 workers and ThreadCount 12 gives 12; a
    // single processor or MultiThread off gives 1 whatever ThreadCount says.
    const int count = CPUCount();
    if (!MultiThread || count < 2)
        return 1;
    return ThreadCount > 0 ? ThreadCount : count;
}

void TRayCastScene::AddObjects(T3DObjectList *List, const TMatrix4 &OwnerMt)
{
    // The records are prepared and the tree built on as many threads as
    // will render.
    FTree.Threads = WorkerCount();
    FTree.AddObjects(FMaterials, List, OwnerMt, 1);
}

void TRayCastScene::PostToMain(void (TRayCastScene::*Method)())
{
    // The queued call holds only a weak link, never the scene itself, because it can run after the
    // scene is freed.
    std::weak_ptr<TLink> link = FLink;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [link, Method] { RunPosted(link, Method); }, Qt::QueuedConnection);
}

void TRayCastScene::RunPosted(const std::weak_ptr<TLink> &Link, void (TRayCastScene::*Method)())
{
    // The locked link stays alive through the call, even when the method is WorkerDone and the
    // scene is freed meanwhile.
    if (auto l = Link.lock(); l && l->Scene)
        (l->Scene->*Method)();
}

void TRayCastScene::PostProgress()
{
    // Only the worker that flips the flag posts, so at most one DoProgress waits in the queue.
    if (!FProgressPosted.exchange(true, std::memory_order_acq_rel))
        PostToMain(&TRayCastScene::DoProgress);
}

void TRayCastScene::DoProgress()
{
    // Cleared first, so that a line taken from here on can post a fresh call.
    FProgressPosted.store(false, std::memory_order_release);
    if (!FRenderActive)
        return;
    int line;
    {
        std::lock_guard<std::mutex> lock(FGetTaskLock);
        line = FCurLine;
    }
    // FCurLine counts down: with RenderHeight 600 and 450 lines left, 450 * 100 / 600 is 75 and
    // the progress 25. A line counts once handed out, not once finished.
    if (OnProgress)
        OnProgress(100 - (line * 100 / RenderHeight));
    if (FRenderForm)
        FRenderForm->Progress(100.0 - 100.0 * line / RenderHeight);
}

void TRayCastScene::UpdateResult(bool Force)
{
    {
        // Of several workers arriving after the 500 ms, the first stores the new time and the
        // others turn back. Force skips the wait but still queues no second Flush.
        std::lock_guard<std::mutex> lock(FUpdateResultLock);
        const auto now = std::chrono::steady_clock::now();
        if (!Force && now - FLastDrawTime <= std::chrono::milliseconds(500))
            return;
        FLastDrawTime = now;
    }
    if (!FFlushPosted.exchange(true, std::memory_order_acq_rel))
        PostToMain(&TRayCastScene::Flush);
}

void TRayCastScene::Flush()
{
    // Cleared before the buffers are read: a line written after the loop has passed it can then
    // post another Flush.
    FFlushPosted.store(false, std::memory_order_release);
    if (RenderWidth <= 0 || FDirty.empty())
        return;
    std::vector<uint32_t> line(static_cast<size_t>(RenderWidth));
    for (int y = 0; y < RenderHeight; ++y) {
        {
            // Held for the copy of one line at a time, so workers do not wait while pixels are
            // being drawn.
            std::lock_guard<std::mutex> lock(FPixelsLock);
            if (!FDirty[size_t(y)])
                continue;
            FDirty[size_t(y)] = 0;
            std::copy_n(FResult.begin() + ptrdiff_t(y) * RenderWidth, RenderWidth, line.begin());
        }
        for (int x = 0; x < RenderWidth; ++x) {
            if (FRenderForm)
                FRenderForm->SetColor(x, y, line[size_t(x)] & 0xFFFFFF);
            else
                FView->SetPixel(x, y, line[size_t(x)] & 0xFFFFFF);
        }
    }
    if (FRenderForm) {
        FRenderForm->InvalidatePicture();
        return;
    }
    // The line below the work marks where it goes on.
    int next;
    {
        std::lock_guard<std::mutex> lock(FGetTaskLock);
        next = FRenderActive && FCurLine > 0 ? FCurLine - 1 : -1;
    }
    if (next >= 0)
        FView->FillLine(next, MarkerBlue);
    FView->Invalidate();
}

void TRayCastScene::PrepareRender()
{
    if (FRenderActive)
        return;
    // Everything the workers read is copied now.
    FBackground = std::make_unique<TRCBackground>(*FView->Background());
    // A picture without pixels (it failed to load) shades as none.
    const auto fetch = [this](TRCMaterial &m) {
        int w = 0, h = 0;
        // The buffer must hold 3 bytes for each pixel, 196608 for 256 x 256; the product is formed
        // in size_t so that large sides do not overflow int.
        if (FView->GetTextureData(const_cast<TMaterial *>(m.Source()), w, h, m.RPixels) && w > 0 && h > 0 &&
            m.RPixels.size() >= size_t(w) * size_t(h) * 3) {
            m.RWidth = w;
            m.RHeight = h;
        }
    };
    if (FBackground->PictureMt && FBackground->Mode() == bmPicture)
        fetch(*FBackground->PictureMt);
    // Plain-coloured materials need no pixels. The others are fetched now, because the workers
    // read only these copies.
    for (int i = 0; i < FMaterials.Count(); ++i)
        if (!FMaterials.Get(i)->ColorUse())
            fetch(*FMaterials.Get(i));
    TModel3D *model = FDS->Model();
    TRCSceneBounds bounds;
    bounds.Min = model->GMin();
    bounds.Max = model->GMax();
    bounds.Center = model->GCenter();
    bounds.Radius = model->SphereRad();
    bounds.Shadows = Shadows;
    FLightList = std::make_unique<TRCLightList>(&FTree, bounds, FDS->LightList());
    FSceneAmbient = FDS->SceneAmbient();
    if (FDS->Render() && FDS->Render()->NullMaterial())
        FNullColor = ColorToRGB(FDS->Render()->NullMaterial()->DiffuseColor());
    FFromViewer = !FDS->Navigation();

    Log(QStringLiteral("Trace started"));
    if (RenderWidth <= 0)
        RenderWidth = FView->ViewWidth();
    if (RenderHeight <= 0)
        RenderHeight = FView->ViewHeight();
    // At least 1, because ray coordinates and progress are divided by these sizes.
    RenderWidth = std::max(1, RenderWidth);
    RenderHeight = std::max(1, RenderHeight);
    Log(Format(QStringLiteral("RenderWidth = %d, RenderHeight = %d"), RenderWidth, RenderHeight));

    // A picture of the view's own size is drawn in the view; another size asks for a separate
    // window, and FRenderForm then directs Flush and the progress there.
    if (RenderWidth == FView->ViewWidth() && RenderHeight == FView->ViewHeight()) {
        FView->Repaint();
        FView->SetRendering(true);
        FView->PrepareImage();
    } else {
        FRenderForm = FView->CreateRenderWindow(RenderWidth, RenderHeight);
        if (FRenderForm)
            FRenderForm->SetRendering(true);
        FView->SetRendering(true);
    }
    FLastDrawTime = std::chrono::steady_clock::now();

    // The eye rays and the depth order of leaves take the view at the
    // picture's size.
    const int oldW = FDS->Width(), oldH = FDS->Height();
    const bool resize = RenderWidth != oldW || RenderHeight != oldH;
    // The designer has the picture's size only while its matrix is read; the same condition
    // restores the old size right after.
    if (resize)
        FDS->SetWindowSize(RenderWidth, RenderHeight);
    TrMt = FDS->CurTransformMatrix();
    if (resize)
        FDS->SetWindowSize(oldW, oldH);
    TRayViewParams v;
    v.Transform = TrMt;
    FTree.SetView(v);
    FTree.Threads = WorkerCount();
    FTree.Build();
    NormalTrMt = MatrixInvert(TrMt);
    Distance = (FDS->PerspAspect() + 1) * model->SphereRad();

    // One above the highest line: GetTask decrements before handing out, so lines run from
    // RenderHeight - 1 down to 0.
    FCurLine = RenderHeight;
    FScanFlag.assign(size_t(RenderHeight), false);
    FAAFlag.assign(size_t(RenderHeight), false);
    const size_t n = size_t(RenderWidth) * size_t(RenderHeight);
    FPrimary.assign(n, 0);
    FResult.assign(n, 0);
    FDirty.assign(size_t(RenderHeight), 0);
    FRenderActive = true;
}

void TRayCastScene::Trace()
{
    if (FTraced)
        return;
    FTraced = true;
    PrepareRender();

    const std::vector<int> cpus = AllowedProcessors();
    const int count = cpus.front() < 0 ? 1 : int(cpus.size());
    Log(Format(QStringLiteral("CPUCount = %d"), count));
    if (count < 2)
        MultiThread = false;
    Log(Format(QStringLiteral("Multithread = %s"), MultiThread ? QStringLiteral("-1") : QStringLiteral("0")));
    const int n = WorkerCount();
    for (int i = 0; i < n; ++i)
        FThreadList.push_back(std::make_unique<TRayTraceThread>(this, i));
    {
        std::lock_guard<std::mutex> lock(FGetTaskLock);
        // Each worker's WorkerDone takes one off, so the full count is set before the first start.
        FActiveWorkers = n;
    }
    // Workers go round the allowed processors: with 4 of them, worker 5 gets cpus[1].
    for (int i = 0; i < n; ++i)
        FThreadList[size_t(i)]->Start(MultiThread ? cpus[size_t(i) % cpus.size()] : -1);
}

bool TRayCastScene::GetTask(int &Index, TTaskKind &Kind, TRayTraceThread *Thread)
{
    std::unique_lock<std::mutex> lock(FGetTaskLock);
    for (;;) {
        if (Thread->Terminated())
            return false;
        bool pending = false;
        if (AA) {
            for (int L = RenderHeight - 3; L >= FCurLine + 2; --L) {
                if (FAAFlag[size_t(L)])
                    continue;
                pending = true;
                // A line handed out may still be in work, so the flags of all five are checked.
                if (FScanFlag[size_t(L - 2)] && FScanFlag[size_t(L - 1)] && FScanFlag[size_t(L)] &&
                    FScanFlag[size_t(L + 1)] && FScanFlag[size_t(L + 2)]) {
                    FAAFlag[size_t(L)] = true;
                    Index = L;
                    Kind = tkSuperSample;
                    return true;
                }
            }
        }
        if (FCurLine > 0) {
            --FCurLine;
            Index = FCurLine;
            Kind = tkRender;
            return true;
        }
        // The passes wait for lines that others are rendering: wait for one.
        if (!pending)
            return false;
        // Reached when no line is left to render but some still wait for smoothing. Waiting
        // releases the lock; RenderLine and Stop wake it, and the loop then looks at Terminated
        // again.
        FTaskReady.wait(lock);
    }
}

// Turns a point of the picture, X and Y from -1 to 1, into a ray: the points at depths -1 and 0
// are taken back through the inverse matrix, and the line from the first to the second gives the
// direction.
void TRayCastScene::EyeRay(double X, double Y, int XScreen, int YScreen, TRCRayInfo &Ray) const
{
    const auto unproject = [this](const TVector3d &p) {
        const TVector3d r = VectorTransform(p, NormalTrMt);
        const double w = VectorTransformW(p, NormalTrMt);
        // A perspective matrix leaves w different from 1, so the point is divided by it; with w =
        // 0 it stays undivided.
        return w != 0 ? r / w : r;
    };
    Ray.Pos = unproject(TVector3d(X, Y, -1));
    Ray.Dir = unproject(TVector3d(X, Y, 0)) - Ray.Pos;
    const double l = Ray.Dir.Length();
    Ray.Dir = l > 0 ? Ray.Dir / l : TVector3d(0, 0, -1);
    Ray.Distance = Distance;
    Ray.RecurseLevel = 1;
    Ray.TestShadowOnly = false;
    Ray.XScreen = XScreen;
    Ray.YScreen = YScreen;
    Ray.FromViewer = FFromViewer;
}

uint32_t TRayCastScene::TraceRay(TRCRayInfo &Ray)
{
    // Ray.Distance goes in as the longest reach and comes back as the distance of the hit, from
    // which the hit point is computed.
    const PRTriangle tri = FTree.RayCastIntersect(Ray);
    // Background colours carry no HitBit. Secondary rays keep the screen position of their eye
    // ray, so background behind a transparent surface is that of the same pixel.
    if (!tri)
        return FBackground->PixelColor(Ray.XScreen, Ray.YScreen, RenderWidth, RenderHeight) & 0xFFFFFF;
    TVector3d c;
    ShadePoint(*tri, Ray, Ray.Pos + Ray.Dir * Ray.Distance, c);
    return PackColour(c) | HitBit;
}

// Lights one point: A gathers ambient and diffuse light, H the highlights, and C is the texture's
// colour. Transparency and mirroring are then blended in through TraceRay, which calls back here
// one level deeper.
void TRayCastScene::ShadePoint(const TRTriangle &Tri, const TRCRayInfo &Ray, const TVector3d &HitPoint,
                               TVector3d &Colour)
{
    const TRCMaterial *mt = Tri.Mt;
    if (!mt) {
        Colour = FNullColor;
        return;
    }
    TVector3d n;
    TVector2f t;
    TriangleNormalAndTexCoord(Tri, HitPoint, n, t);
    const double a = FSceneAmbient * mt->AmbientLight();
    TVector3d D, A, C(1, 1, 1);
    const bool textured = !mt->ColorUse() && mt->HasPixels();
    if (mt->ColorUse()) {
        D = ColorToRGB(mt->DiffuseColor());
        A = D * a;
    } else {
        D = TVector3d(1, 1, 1);
        A = TVector3d(a, a, a);
        if (textured)
            mt->InterpolateTexture(t, C);
    }
    const bool highlights = mt->BrightValue() > 1e-10;
    TVector3d H{0, 0, 0};
    // The ray's direction mirrored at the surface: (0, 0, -1) on a normal of (0, 0, 1) gives (0,
    // 0, 1), straight back.
    const TVector3d r = Ray.Dir - n * (2 * (Ray.Dir * n));
    // Without lights the surface is lit along the ray itself: c is 1 when it faces the ray and 0
    // edge-on, and a normal pointing away leaves just the ambient part.
    if (FLightList->LightCount() == 0) {
        const double c = -(Ray.Dir * n);
        if (c > 0) {
            A = A + D * c;
            if (highlights) {
                const double s = std::pow(c, mt->ShinessValue()) * mt->BrightValue();
                H = TVector3d(s, s, s);
            }
        }
    } else {
        for (const auto &lp : FLightList->LightList) {
            const TRCLight &L = *lp;
            const double d = VectorDistance(L.Position, HitPoint);
            if (!(d > 0))
                continue;
            const TVector3d l = (L.Position - HitPoint) / d;
            const double c = l * n;
            if (c < 0.001)
                continue;
            // With a constant part of 1, a quadratic part of 0.01 and d = 10 this gives 1 / (1 +
            // 1) = 0.5.
            double f = 1 / (L.ConstAttenuation + L.QuadraticAttenuation * d * d);
            if (L.LightStyle == lsSpot) {
                const double ca = -(l * L.RayTraceDirection);
                if (ca < L.RayTraceCosCutAngle)
                    f = 0;
                else if (ca < L.RayTraceCosAttAngle) {
                    // A smooth edge between the two cone angles: u is 0 at the cut-off, and u of
                    // 0, 0.5 and 1 gives factors of 0, 0.5 and 1.
                    const double u = (ca - L.RayTraceCosCutAngle) / L.RayTraceCosAngleDelta;
                    f *= std::cos((1 - u) * std::numbers::pi) * 0.5 + 0.5;
                }
            }
            // Dropped before the costly shadow test: with colours up to 1, a diffuse share of
            // 0.003 is 0.765 of 255, less than one step.
            if (f < 0.003)
                continue;
            if (Shadows && L.ShadowEnabled) {
                if (L.ShadowMap) {
                    const double s = L.ShadowMap->Interpolate(-l, d);
                    // Softness is the share of light left in full shadow. With s = 0.5 and
                    // Softness = 0.2 the factor is 1 - 0.5 * 0.8 = 0.6; s = 0 leaves 0.2, the same
                    // as a hit of the shadow ray below.
                    f *= 1 - (1 - s) * (1 - L.Softness);
                } else {
                    TRCRayInfo sray;
                    sray.Pos = HitPoint;
                    sray.Dir = l;
                    // The reach ends at the light, so objects beyond it cast no shadow here.
                    sray.Distance = d;
                    sray.RecurseLevel = Ray.RecurseLevel;
                    sray.TestShadowOnly = true;
                    sray.FromViewer = false;
                    if (FTree.RayCastIntersect(sray)) {
                        f *= L.Softness;
                        if (f < 0.003)
                            continue;
                    }
                }
            }
            A = A + VectorMultiply(D * (c * f), L.RayTraceDiffuse);
            if (highlights) {
                const double s = l * r;
                if (s > 0.001) {
                    const double h = std::pow(s, mt->ShinessValue()) * mt->BrightValue() * f;
                    H = H + h;
                }
            }
        }
    }
    // Limited before the texture is multiplied in, so that strong light cannot push it past its
    // own colours. Highlights are added after that and stay white on a dark texture, which makes
    // the second limit necessary for PackColour.
    LimitVectorComponents(A, 1);
    Colour = textured ? VectorMultiply(A, C) : A;
    if (highlights)
        Colour = Colour + H;
    LimitVectorComponents(Colour, 1);
    // Ends the recursion: eye rays start at level 1 and each secondary ray adds one. At the last
    // level a surface shows just its own lit colour.
    if (Ray.RecurseLevel >= MaxRayDepth)
        return;
    const auto secondary = [&](const TVector3d &Dir) {
        TRCRayInfo ray;
        // Starts a little way along the ray, so that it does not hit the surface it leaves.
        ray.Pos = HitPoint + Dir * 0.01;
        ray.Dir = Dir;
        // A fresh full reach, since the incoming ray's Distance has already been cut to its hit.
        ray.Distance = Distance;
        ray.RecurseLevel = Ray.RecurseLevel + 1;
        ray.XScreen = Ray.XScreen;
        ray.YScreen = Ray.YScreen;
        ray.FromViewer = false;
        ray.TestShadowOnly = false;
        return TraceRay(ray);
    };
    if (mt->TransparentValue() > 0.001) {
        // Surface or background, whatever lies behind is mixed in: a channel of 0.8 with 0.4
        // behind it and a transparency of 0.25 becomes 0.8 - 0.4 * 0.25 = 0.7.
        const uint32_t c = secondary(Ray.Dir);
        Colour = Colour + (ColorToRGB(c) - Colour) * mt->TransparentValue();
    }
    if (mt->MirrorValue() > 0.001) {
        const uint32_t c = secondary(r);
        // A mirror ray that meets only background changes nothing: the surface keeps its own
        // colour.
        if (c & HitBit)
            Colour = Colour + (ColorToRGB(c) - Colour) * mt->MirrorValue();
    }
}

void TRayCastScene::WriteLine(int L, const uint32_t *Buffer, bool Primary)
{
    std::lock_guard<std::mutex> lock(FPixelsLock);
    const ptrdiff_t at = ptrdiff_t(L) * RenderWidth;
    // FPrimary keeps the unsmoothed pixels. Smoothing reads its neighbour lines from there, so it
    // does not matter whether those have been smoothed already.
    if (Primary)
        std::copy_n(Buffer, RenderWidth, FPrimary.begin() + at);
    std::copy_n(Buffer, RenderWidth, FResult.begin() + at);
    FDirty[size_t(L)] = 1;
}

void TRayCastScene::ReadLine(int L, uint32_t *Buffer, bool Primary)
{
    std::lock_guard<std::mutex> lock(FPixelsLock);
    const auto &src = Primary ? FPrimary : FResult;
    std::copy_n(src.begin() + ptrdiff_t(L) * RenderWidth, RenderWidth, Buffer);
}

void TRayCastScene::RenderLine(int L, TRayTraceThread *Thread)
{
    uint32_t *row = Thread->FColorData[2].data();
    const double Y = 2.0 * L / RenderHeight - 1;
    double X = -1;
    const double step = 2.0 / RenderWidth;
    for (int x = 0; x < RenderWidth; ++x, X += step) {
        TRCRayInfo ray;
        EyeRay(X, Y, x, L, ray);
        row[x] = TraceRay(ray);
    }
    // Stored before the flag is set: GetTask takes the flag as proof that the line can be read for
    // smoothing.
    WriteLine(L, row, true);
    {
        std::lock_guard<std::mutex> lock(FGetTaskLock);
        FScanFlag[size_t(L)] = true;
    }
    // Wakes all waiting workers, because one finished line can release several lines for
    // smoothing.
    FTaskReady.notify_all();
}

void TRayCastScene::SuperSamplePixel(int x, int L, int Level, uint32_t &Pixel, uint64_t &Seed)
{
    const double px = 2.0 * x / RenderWidth - 1, py = 2.0 * L / RenderHeight - 1;
    // A pixel is 2 / RenderWidth wide here. Level 1 spaces its 3 x 3 samples 0.425 pixel apart and
    // level 2 its 5 x 5 samples 0.2 apart, so both grids stay centred on the pixel's own sample
    // point.
    const double sx = (Level == 1 ? 0.85 : 0.4) / RenderWidth, sy = (Level == 1 ? 0.85 : 0.4) / RenderHeight;
    static constexpr int Weights1[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    uint32_t sum[3] = {0, 0, 0}, weights = 0;
    int k = 0;
    for (int i = -Level; i <= Level; ++i)
        for (int j = -Level; j <= Level; ++j, ++k) {
            const int w = Level == 1 ? Weights1[k] : 1;
            uint32_t c;
            if (i == 0 && j == 0) {
                // The centre was traced already, which leaves 8 new rays at level 1 and 24 at
                // level 2.
                c = Pixel;
            } else {
                // Shifts each sample by up to half the grid spacing either way.
                const double ox = (Random01(Seed) - 0.5) * sx, oy = (Random01(Seed) - 0.5) * sy;
                TRCRayInfo ray;
                EyeRay(px + i * sx + ox, py + j * sy + oy, x, L, ray);
                c = TraceRay(ray);
            }
            for (int ch = 0; ch < 3; ++ch)
                sum[ch] += ((c >> (8 * ch)) & 0xFF) * uint32_t(w);
            weights += uint32_t(w);
        }
    // Division rounds down: at level 1 the weights add up to 16, so a centre of 255 among zeros
    // gives 255 * 4 / 16 = 63. The result carries no HitBit.
    Pixel = sum[0] / weights | (sum[1] / weights) << 8 | (sum[2] / weights) << 16;
}

void TRayCastScene::SuperSampleLine(int L, TRayTraceThread *Thread)
{
    // Buffer r receives line L - 2 + r, so index 2 is the line itself, 1 the one below and 3 the
    // one above.
    for (int r = 0; r < 5; ++r)
        ReadLine(L - 2 + r, Thread->FColorData[r].data(), true);
    uint32_t *row = Thread->FColorData[2].data();
    const uint32_t *below = Thread->FColorData[1].data(), *above = Thread->FColorData[3].data();
    const auto diff = [](uint32_t a, uint32_t b) {
        int d = 0;
        for (int ch = 0; ch < 24; ch += 8)
            d += std::abs(int((a >> ch) & 0xFF) - int((b >> ch) & 0xFF));
        return d;
    };
    uint64_t seed = 0x5EED0000ull + uint64_t(L);
    for (int x = 2; x <= RenderWidth - 3; ++x) {
        const uint32_t c = row[x];
        // The largest difference to a direct neighbour, summed over three channels, measures the
        // edge. Grey 100 beside grey 130 gives 90 and level 1; beside grey 170 it gives 210 and
        // level 2. At 75 or less the pixel stays as it is.
        const int d = std::max({diff(row[x - 1], c), diff(row[x + 1], c), diff(below[x], c), diff(above[x], c)});
        if (d > 200)
            SuperSamplePixel(x, L, 2, row[x], seed);
        else if (d > 75)
            SuperSamplePixel(x, L, 1, row[x], seed);
    }
    WriteLine(L, row, false);
}

void TRayCastScene::WorkerDone()
{
    // Main thread: join the workers that have ended.
    bool all;
    {
        std::lock_guard<std::mutex> lock(FGetTaskLock);
        // Only the call that brings the count to zero goes on to close the work.
        all = --FActiveWorkers <= 0;
    }
    if (!all)
        return;
    // A worker posts its call just before it ends, so it may still be running and has to be waited
    // for.
    for (auto &t : FThreadList)
        t->Join();
    FThreadList.clear();
    // Must come before SetRendering(false), after which no member of this scene may be touched.
    FinishRender();
    // Frees this scene.
    FView->SetRendering(false);
}

void TRayCastScene::Stop()
{
    {
        // Under the hand-out lock: a worker about to wait sees the flag first.
        std::lock_guard<std::mutex> lock(FGetTaskLock);
        for (auto &t : FThreadList)
            t->Terminate();
    }
    FTaskReady.notify_all();
    // The lock is free again here: workers need it to leave GetTask, so joining while holding it
    // would hang.
    for (auto it = FThreadList.rbegin(); it != FThreadList.rend(); ++it)
        (*it)->Join();
    FThreadList.clear();
    FinishRender();
}

void TRayCastScene::FinishRender()
{
    // WorkerDone and Stop both come here, the latter again from the destructors; only the first
    // call after PrepareRender does the work.
    if (!FRenderActive)
        return;
    Flush();
    FRenderActive = false;
    // DoProgress reports at most 100, so 101 tells the end apart from the last line.
    if (OnProgress)
        OnProgress(101);
    const QString caption = TranslateText("Тонирование");
    if (FDS && FDS->OnProgress)
        FDS->OnProgress(caption, 100);
    if (FRenderForm) {
        FRenderForm->Progress(100);
        FRenderForm->InvalidatePicture();
    }
    if (FDS && FDS->OnProgress)
        FDS->OnProgress(QString(), 0);
    if (FRenderForm) {
        if (FRenderForm->Rendering())
            FRenderForm->SetRendering(false);
        else
            FRenderForm->Release();
        FRenderForm = nullptr;
    }
    FView->Invalidate();
}

// ---------------------------------------------------------------------------
// The view control

namespace {

// The view control as its scene sees it.
class TGLRayCastView : public IRayCastView
{
public:
    explicit TGLRayCastView(TGLControl *C) : FC(C) {}
    TDesigner3D *DS() const override { return FC->DS(); }
    const TGLBackground *Background() const override { return FC->Background(); }
    bool GetTextureData(TMaterial *Mt, int &Width, int &Height, std::vector<uint8_t> &Data) override
    {
        return FC->Render()->GetTextureData(Mt, Width, Height, Data);
    }
    int ViewWidth() const override { return FC->DS()->Width(); }
    int ViewHeight() const override { return FC->DS()->Height(); }
    bool Rendering() const override { return FC->Rendering(); }
    void SetRendering(bool Value) override { FC->SetRendering(Value); }
    void PrepareImage() override { FC->PrepareImage(); }
    void Repaint() override { FC->DS()->Repaint(); }
    void Invalidate() override { FC->Invalidate(); }
    void SetPixel(int x, int y, uint32_t Color) override { FC->SetPixel(x, y, Color); }
    uint32_t GetPixel(int x, int y) const override { return FC->GetPixel(x, y); }
    void FillLine(int y, uint32_t Color) override { FC->FillLine(y, Color); }
    IRayCastTarget *CreateRenderWindow(int W, int H) override
    {
        // Without a registered factory there is no window, and the scene goes on with a null
        // FRenderForm.
        return RayCastWindowFactory() ? RayCastWindowFactory()(W, H) : nullptr;
    }
    void WriteLog(const QString &Text) override { FC->DS()->GLWriteLog(Text); }

private:
    TGLControl *FC;
};

// The scene of a view with the view's adapter, freed together.
class TGLRayCastScene : public TRayCastScene
{
public:
    // The base is initialised first, while View still owns the adapter; the move then passes
    // ownership on and the base's pointer stays valid.
    explicit TGLRayCastScene(std::unique_ptr<TGLRayCastView> View) : TRayCastScene(View.get()), FOwnView(std::move(View)) {}
    // Stops here because FOwnView is destroyed before the base destructor runs, and FinishRender
    // still uses the view. The base's own Stop then finds no threads and nothing active.
    ~TGLRayCastScene() override { Stop(); }

private:
    std::unique_ptr<TGLRayCastView> FOwnView;
};

} // namespace

TRayCastWindowFactory &RayCastWindowFactory()
{
    // Made on first use and handed out by reference, so a window module can assign its factory; it
    // is empty until then.
    static TRayCastWindowFactory Factory;
    return Factory;
}

void TGLControl::RayCast(bool AA, bool Shadows, bool MultiThread, const T3DProgressEvent &OnProgress,
                         const TNotifyEvent &OnFinish, int Width, int Height)
{
    if (RayCastScene() || Rendering())
        return;
    auto scene = std::make_unique<TGLRayCastScene>(std::make_unique<TGLRayCastView>(this));
    TGLRayCastScene *s = scene.get();
    s->AA = AA;
    s->Shadows = Shadows;
    s->MultiThread = MultiThread;
    s->RenderWidth = Width;
    s->RenderHeight = Height;
    s->OnProgress = OnProgress;
    s->OnFinish = OnFinish;
    // After the options, since the number of threads depends on MultiThread, and before Trace,
    // which fetches textures for the materials collected here.
    s->AddObjects(Model(), IdentityMatrix);
    // The control owns the scene from here on; s stays valid because just the owning pointer
    // moves.
    SetRayCastScene(std::move(scene));
    s->Trace();
}
