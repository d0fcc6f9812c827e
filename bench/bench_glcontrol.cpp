// Frame time of the view control in a real context (run under xvfb-run): a
// whole frame of the cabinet of about 200,000 triangles as the view's window
// paints it (background, camera, lights, the scene, the overlays and the swap
// that shows it), against, as the peer, the renderer's own passes of the same
// scene with the same state in the same context and window. The ratio is what
// the control adds around the renderer.
#include "render/GLApi.h"
#include "render/GLControl.h"

#include "BenchCabinet.h"
#include "BenchRatio.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Viewport3D.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int W = 512, H = 384;

class TBenchControl : public TGLControl
{
public:
    using TGLControl::GL;
    using TGLControl::RenderFrame;
};

TBenchControl *View = nullptr;
int Triangles = 0;

// The renderer's passes alone, as its own benchmark draws them.
void RendererFrame()
{
    TDesigner3D *G = View->DS();
    TGLRenderer *R = View->Render();
    TGLApi &gl = View->GL();
    View->ActivateRC();
    TViewport3D *vp = G->ActiveViewport();
    gl.Viewport(0, 0, W, H);
    gl.ClearColor(1, 1, 1, 1);
    gl.DepthMask(true);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    R->PrepareView(vp);
    R->SetLineWidth(1);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixd(&vp->Camera()->ProjectionMatrix().M[0][0]);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadMatrixd(&vp->Camera()->ModelViewMatrix().M[0][0]);
    R->ApplyLighting(G->LightList());
    R->DrawScene(false, false, 0);
    R->ResetModelChanged();
    gl.Finish();
}

void ControlFrame()
{
    View->RenderFrame(false);
    View->GL().Finish();
}

void Run(benchmark::State &State, void (*Frame)())
{
    View->DS()->SetDrawMode(TModelDrawMode(State.range(0)));
    WarmUp(Frame);
    for (auto _ : State)
        Frame();
    State.SetItemsProcessed(State.iterations() * Triangles);
}

void BM_ControlFrame(benchmark::State &State) { Run(State, ControlFrame); }
void BM_RendererFrame(benchmark::State &State) { Run(State, RendererFrame); }

// Mesa's rasteriser runs threads of its own: the CPU time of the whole process.
BENCHMARK(BM_ControlFrame)->Arg(dmShade)->Arg(dmShadeAndLines)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererFrame)->Arg(dmShade)->Arg(dmShadeAndLines)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto view = std::make_unique<TBenchControl>();
    view->resize(W, H);
    view->show();
    QElapsedTimer t;
    t.start();
    while (!view->RCAvailable() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!view->RCAvailable() || view->DS()->Width() != W) {
        std::fprintf(stderr, "no GL window (run under xvfb-run)\n");
        return 1;
    }
    View = view.get();
    Triangles = MakeBenchCabinet(*View->DS(), 200, 25, 20, false);
    // The overlay the control adds to a live frame: the axes of the active viewport.
    View->DS()->SetCoordinateSystemVisible(true);
    std::printf("GL figures: software rendering (Mesa under xvfb-run), CPU time of the whole process\n");
    const int r = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        for (const auto &[mode, name] : {std::pair{dmShade, "shade"}, std::pair{dmShadeAndLines, "shade and lines"}}) {
            // Appended piece by piece: GCC 12 warns wrongly of "/" + a number.
            std::string arg = "/";
            arg += std::to_string(int(mode));
            const std::string what = std::string("control frame vs renderer passes, ") + name;
            // What the control adds (background, overlays, swap): a figure, no goal.
            PrintRatio(rep, what.c_str(), ("BM_ControlFrame" + arg).c_str(), ("BM_RendererFrame" + arg).c_str(), 0);
        }
    });
    View = nullptr;
    view.reset();
    return r;
}
