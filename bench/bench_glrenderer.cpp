// Frame time of the GL renderer in a real context (run under xvfb-run): a
// cabinet of about 200,000 triangles (panels of three materials, their edges
// flagged) drawn in each draw mode as the renderer draws it (from its vertex
// buffers, the model walked to learn what each pass reaches), against, as the
// peer, the same passes and state with the cache's sets drawn bare, nothing
// walked; the immediate path (vertex by vertex) beside them. The refill of
// the buffers after one panel moved, against a 60 Hz frame. Then 500 bodies
// with stencil outlines against the same bodies without them.
#include "render/GLApi.h"
#include "render/GLDataCache.h"
#include "render/GLRenderer.h"

#include "BenchCabinet.h"
#include "BenchGL.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <memory>

namespace {

constexpr int W = 512, H = 384;

struct THost : IGLRenderHost
{
    void Invalidate() override {}
    bool HandleAllocated() const override { return false; }
    void PaintNow() override {}
    const TGLBackground *Background() const override { return nullptr; }
};

// The peer: the renderer's passes with the model drawn straight from the
// cache's sets.
class TBenchRenderer : public TGLRenderer
{
public:
    using TGLRenderer::TGLRenderer;
    bool Bare = false;
    void DrawModel() override
    {
        if (!Bare || !ModelCache())
            TGLRenderer::DrawModel();
        else if (Mode() == rmFill)
            ModelCache()->DrawTriangles(this);
        else if (Mode() == rmLines)
            ModelCache()->DrawLines();
    }
};

// How a benchmark draws the model.
enum TPath { pImmediate, pBuffers, pBare };

struct TScene : TGLBenchContext
{
    TGLContextApi GL;
    THost Host;
    std::unique_ptr<TBenchRenderer> R;
    std::unique_ptr<TDesigner3D> DS;
    int Triangles = 0;

    bool Init()
    {
        if (!CreateContext(W, H, QOpenGLFramebufferObject::CombinedDepthStencil))
            return false;
        R = std::make_unique<TBenchRenderer>(&Host, &GL);
        DS = std::make_unique<TDesigner3D>(R.get());
        DS->SetWindowSize(W, H);
        R->SetDefaultOptions();
        return true;
    }
    void Done()
    {
        DS.reset();
        R.reset();
    }

    void Cabinet(int Panels, int Cols, int Rows, bool Outline)
    {
        Triangles = MakeBenchCabinet(*DS, Panels, Cols, Rows, Outline);
        R->SetModelChanged();
    }

    void Frame(TModelDrawMode Mode, bool Boundary)
    {
        TViewport3D *vp = DS->ActiveViewport();
        DS->SetDrawMode(Mode);
        GL.Viewport(0, 0, W, H);
        GL.ClearColor(1, 1, 1, 1);
        GL.DepthMask(true);
        GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        R->PrepareView(vp);
        R->SetLineWidth(1);
        GL.MatrixMode(GL_PROJECTION);
        GL.LoadMatrixd(&vp->Camera()->ProjectionMatrix().M[0][0]);
        GL.MatrixMode(GL_MODELVIEW);
        GL.LoadMatrixd(&vp->Camera()->ModelViewMatrix().M[0][0]);
        R->ApplyLighting(DS->LightList());
        R->DrawScene(Boundary, false, 0);
        R->ResetModelChanged();
        GL.Finish();
    }
};

TScene *Scene = nullptr;

void Run(benchmark::State &State, TModelDrawMode Mode, TPath Path, bool Boundary)
{
    Scene->R->SetUseVBO(Path != pImmediate);
    Scene->R->Bare = Path == pBare;
    Scene->R->SetModelChanged();
    const auto frame = [&] { Scene->Frame(Mode, Boundary); };
    WarmUp(frame);
    for (auto _ : State)
        frame();
    State.SetItemsProcessed(State.iterations() * Scene->Triangles);
    Scene->R->Bare = false;
    Scene->R->RCDeleting();
}

void BM_Cabinet(benchmark::State &State)
{
    Scene->Cabinet(200, 25, 20, false);   // 200 panels x 1000 triangles
    Run(State, TModelDrawMode(State.range(0)), TPath(State.range(1)), false);
}

// One panel moved, then the buffers refilled and uploaded, as the next frame does.
void BM_Refill(benchmark::State &State)
{
    Scene->Cabinet(200, 25, 20, false);
    TScene &s = *Scene;
    s.R->SetUseVBO(true);
    s.Frame(dmShade, false);
    TObject3D *panel = s.DS->Model()->GetObjectByIndex(100);
    TGLDataCache *cache = s.R->ModelCache();
    bool flip = false;
    const auto refill = [&] {
        flip = !flip;
        panel->SetPosition({0, 0, flip ? 5.0 : 0.0});
        cache->Update(s.DS->Model());
        s.GL.Finish();
    };
    WarmUp(refill);
    for (auto _ : State)
        refill();
    BenchExpect(State, cache->Set(0).VertexCount() > 0, "the sets hold the cabinet");
    State.SetItemsProcessed(State.iterations() * s.Triangles);
    s.R->RCDeleting();
}

void BM_Outlined(benchmark::State &State)
{
    Scene->Cabinet(500, 2, 2, true);
    Run(State, dmLines, pImmediate, State.range(0) != 0);
}

// Draw mode, path. Mesa rasterises on threads of its own: the main thread's
// CPU time would miss most of a frame, so frames are measured by the wall
// clock.
BENCHMARK(BM_Cabinet)
    ->ArgsProduct({{dmShade, dmLines, dmVisibleLine, dmVisibleAndHideLine, dmShadeAndLines},
                   {pImmediate, pBuffers, pBare}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Refill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Outlined)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunGLScene(argc, argv, Scene, [](const RatioReporter &rep) {
        static const char *names[] = {"shade", "lines", "visible lines", "visible and hidden lines",
                                      "shade and lines"};
        for (int m = 0; m < 5; ++m) {
            const std::string name = "BM_Cabinet/" + std::to_string(m) + "/";
            const std::string ours = name + std::to_string(pBuffers), peer = name + std::to_string(pBare),
                              immediate = name + std::to_string(pImmediate);
            std::string what = std::string("frame from buffers vs bare buffers, ") + names[m];
            PrintTimeRatio(rep, what.c_str(), ours.c_str(), peer.c_str(), 1.25);
            // The path a view may still be switched to: a figure, no goal.
            what = std::string("  vertex by vertex vs bare buffers, ") + names[m];
            PrintTimeRatio(rep, what.c_str(), immediate.c_str(), peer.c_str(), 0);
        }
        PrintTimeGoal(rep, "refill after one panel moved", "BM_Refill", 1000.0 / 60, "ms");
        // The cost of the outlines themselves: a figure, no goal.
        PrintRatio(rep, "500 bodies: outlined vs plain lines", "BM_Outlined/1", "BM_Outlined/0", 0);
    });
}
