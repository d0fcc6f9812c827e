// Frame time of the GL renderer in a real context (run under xvfb-run): a
// cabinet of about 200,000 triangles (panels of three materials, their edges
// flagged) drawn in each draw mode through the kernel's objects in immediate
// mode, and, as the peer, the same scene in the same mode and state with the
// model drawn from one vertex buffer set per material. Then 500 bodies with
// stencil outlines against the same bodies without them.
#include "render/GLApi.h"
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

struct TScene : TGLBenchContext
{
    TGLContextApi GL;
    THost Host;
    std::unique_ptr<TGLRenderer> R;
    std::unique_ptr<TDesigner3D> DS;
    int Triangles = 0;

    bool Init()
    {
        if (!CreateContext(W, H, QOpenGLFramebufferObject::CombinedDepthStencil))
            return false;
        R = std::make_unique<TGLRenderer>(&Host, &GL);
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

void Run(benchmark::State &State, TModelDrawMode Mode, bool VBO, bool Boundary)
{
    Scene->R->SetUseVBO(VBO);
    Scene->R->SetModelChanged();
    const auto frame = [&] { Scene->Frame(Mode, Boundary); };
    WarmUp(frame);
    for (auto _ : State)
        frame();
    State.SetItemsProcessed(State.iterations() * Scene->Triangles);
    Scene->R->SetUseVBO(false);
    Scene->R->RCDeleting();
}

void BM_Cabinet(benchmark::State &State)
{
    Scene->Cabinet(200, 25, 20, false);   // 200 panels x 1000 triangles
    Run(State, TModelDrawMode(State.range(0)), State.range(1) != 0, false);
}

void BM_Outlined(benchmark::State &State)
{
    Scene->Cabinet(500, 2, 2, true);
    Run(State, dmLines, false, State.range(0) != 0);
}

// Draw mode, vertex buffers. Mesa rasterises on threads of its own: the main
// thread's CPU time would miss most of a frame, so frames are measured by the
// wall clock.
BENCHMARK(BM_Cabinet)
    ->ArgsProduct({{dmShade, dmLines, dmVisibleLine, dmVisibleAndHideLine, dmShadeAndLines}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Outlined)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunGLScene(argc, argv, Scene, [](const RatioReporter &rep) {
        static const char *names[] = {"shade", "lines", "visible lines", "visible and hidden lines",
                                      "shade and lines"};
        for (int m = 0; m < 5; ++m) {
            const std::string ours = "BM_Cabinet/" + std::to_string(m) + "/0";
            const std::string peer = "BM_Cabinet/" + std::to_string(m) + "/1";
            const std::string what = std::string("immediate vs vertex buffers, ") + names[m];
            // Beyond 3 times the vertex-buffer frame the immediate path needs a remedy.
            PrintRatio(rep, what.c_str(), ours.c_str(), peer.c_str(), 1.0 / 3);
        }
        // The cost of the outlines themselves: a figure, no goal.
        PrintRatio(rep, "500 bodies: outlined vs plain lines", "BM_Outlined/1", "BM_Outlined/0", 0);
    });
}
