// The model view control of the door preview, in a real context (run under
// xvfb-run), with three panel doors of a sliding system in a 900 x 2000 x 600
// niche:
// - one move of a left-button drag, from the toolkit's mouse event through
//   the event router and the default tool to the turned camera (the paint it
//   asks for is coalesced and not part of the move);
// - one drawn frame of that preview (shaded with lines, as the preview shows it).
// Each is printed as the fraction of a 60 Hz frame (16.7 ms) it takes.
#include "editing/Control3D.h"
#include "render/GLApi.h"

#include "BenchRatio.h"

#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsMaker.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <cstdio>
#include <memory>

namespace {

constexpr int W = 512, H = 384;
constexpr double FrameMs = 1000.0 / 60;

class TBenchSystem : public TRailsParamsCustom
{
public:
    TBenchSystem() { SetTypeParams(dptRailSlide); }
};

// Three equal doors side by side across the opening.
class TBenchRails : public TFurnRailsCustom
{
public:
    static std::unique_ptr<TFurnDrCustom> Create() { return std::make_unique<TBenchRails>(); }
    bool Make() override
    {
        GabaritsDoors().CalcDoorsGabarits(Niche->GabsInside(), 3, ParamsDoor ? ParamsDoor->GetPreviewDepth() : 20);
        return true;
    }
};

class TBenchControl : public TControl3D
{
public:
    using TControl3D::GL;
    using TControl3D::RenderFrame;
};

TBenchControl *View = nullptr;

void Move(int X, int Y, Qt::MouseButtons Held)
{
    const QPointF p(X, Y);
    QMouseEvent e(QEvent::MouseMove, p, View->mapToGlobal(p), Qt::NoButton, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(View, &e);
}

void BM_PreviewDragMove(benchmark::State &State)
{
    const QPointF start(200, 200);
    QMouseEvent press(QEvent::MouseButtonPress, start, View->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(View, &press);
    int step = 0;
    // Back and forth across the view, so that the camera stays in range.
    auto work = [&] {
        ++step;
        Move(200 + (step % 40) * 3, 200 + (step % 7), Qt::LeftButton);
    };
    WarmUp(work);
    for (auto _ : State)
        work();
    QMouseEvent release(QEvent::MouseButtonRelease, start, View->mapToGlobal(start), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(View, &release);
}

void BM_ThreeDoorFrame(benchmark::State &State)
{
    auto work = [] {
        View->RenderFrame(false);
        View->GL().Finish();
    };
    WarmUp(work);
    for (auto _ : State)
        work();
}

BENCHMARK(BM_PreviewDragMove)->Unit(benchmark::kMicrosecond);
// Mesa's rasteriser runs threads of its own: the CPU time of the whole process.
BENCHMARK(BM_ThreeDoorFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void PrintFrameShare(const RatioReporter &R, const char *What, const char *Name, double Unit)
{
    const double t = R.Time(Name) * Unit;
    if (t > 0)
        std::printf("%-34s %.4f of a 60 Hz frame\n", What, t / FrameMs);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RegisterDoorClasses();
    TDoorsMaker::RegisterBuilder(TDrParamsCustom::dptRailSlide, TBenchRails::Create);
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

    // The cabinet's sides from a preview niche, then a full build of the three doors into it.
    TDoorParamsPanels door;
    door.SetDefaults();
    door.Material()->SetThickness(18);
    TBenchSystem rails;
    TDrParamsSetupParams setup;
    setup.SetDefaults();
    TDoorSetupErrorList errors;
    TFurnDoorPreview sides;
    sides.Gabarits = TRange3d{{0, 0, 0}, {900, 2000, 600}};
    sides.SetOwner(View->Model());
    sides.Make();
    TFurnDrNiche niche;
    niche.Left = sides.PanelLeft;
    niche.Right = sides.PanelRight;
    niche.Top = sides.PanelTop;
    niche.Bottom = sides.PanelBottom;
    TDoorsMaker maker;
    maker.Owner = View->Model();
    maker.SetNiche(niche);
    maker.ParamsRails = &rails;
    maker.ParamsDoor = &door;
    maker.SetupParams = &setup;
    maker.SetupErrorList = &errors;
    if (!maker.MakeDoors()) {
        std::fprintf(stderr, "the doors were not built\n");
        return 1;
    }
    int panels = 0;
    for (TObject3D *o : View->Model()->Enumerate(TFurnPanel::StaticClass())) {
        (void)o;
        ++panels;
    }
    View->Model()->Build();
    View->DS()->SetDrawMode(dmShadeAndLines);
    View->DS()->SetAngleX(20);
    View->DS()->SetAngleY(-20);
    View->ViewAll();
    std::printf("three doors in their niche: %d panels; GL figures: Mesa under xvfb-run\n", panels);
    const int r = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintFrameShare(rep, "one drag move through the tool", "BM_PreviewDragMove", 1e-3);
        PrintFrameShare(rep, "one drawn three-door frame", "BM_ThreeDoorFrame", 1);
    });
    View = nullptr;
    view.reset();
    return r;
}
