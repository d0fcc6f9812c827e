// Assembly sheets.
//
// The assembly sheet of the cabinet of the object views benchmark (500
// objects: 8 panels split into cells and 492 tessellated fasteners, about
// 200,000 triangles, each with a position) with the front, left, top and
// right views and the axonometric one: the time and the peak heap of each
// view, taken at the sheet's progress window, and the rest of the build
// (position leaders, overall dimensions, arranging, copying onto the
// sheet). Goal: everything beyond the hidden-line removal and clean-up of
// the views under 20 % of the whole.
#include "BenchRatio.h"

#include "HLCabinetFixture.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsParams.h"

#include <QCoreApplication>

#include <malloc.h>

#include <chrono>
#include <cstdio>

using namespace drawings;

namespace {

using TClock = std::chrono::steady_clock;

struct TAsbScene
{
    std::unique_ptr<TDesigner3D> DS;
    int Triangles = 0;
};

TAsbScene &AsbScene()
{
    static TAsbScene s;
    if (!s.DS) {
        s.DS = std::make_unique<TDesigner3D>();
        s.Triangles = hlcabinet::MakeCabinet(*s.DS, 42, 492, 16);
        for (int i = 0; i < s.DS->Model()->Count(); ++i)
            (*s.DS->Model())[i]->SetArtPos(QString::number(i + 1));
    }
    return s;
}

size_t AsbHeap()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// The progress window's steps: when each view ended and the peak heap
// while it was computed.
struct TAsbLog
{
    TClock::time_point Start;
    std::vector<double> ViewMs, ViewPeakMB;
    size_t Base = 0, Peak = 0;
    TClock::time_point Last;
};

class TAsbProgress : public IDrawingProgress
{
public:
    explicit TAsbProgress(TAsbLog &ALog) : FLog(ALog) {}
    void DoProgress(double, bool &, const QString &) override { FLog.Peak = std::max(FLog.Peak, AsbHeap()); }
    void NextProgress() override
    {
        const TClock::time_point now = TClock::now();
        FLog.Peak = std::max(FLog.Peak, AsbHeap());
        FLog.ViewMs.push_back(std::chrono::duration<double, std::milli>(now - FLog.Last).count());
        FLog.ViewPeakMB.push_back(double(FLog.Peak - FLog.Base) / 1048576);
        FLog.Last = now;
        FLog.Base = FLog.Peak = AsbHeap();
    }
    bool Cancel() const override { return false; }

private:
    TAsbLog &FLog;
};

void AsbParams()
{
    TCrDrawingParAssembly &a = *CreateDrawingsParams().ActiveSet()->Assembly;
    TVtModelViewParams &p = a.ModelViewParams;
    p.DrawMstb = 0.1;
    p.ViewStyle = 2;
    p.OptimizeLines = true;
    p.MakeObjectsBlocks = true;
    p.ShowGabaritSizes = true;
    p.PositionsEnabled = true;
    p.PositionsForFast = p.PositionsForDetails = p.PositionsForAsm = true;
    a.AsmViews = uint8_t((1u << avFront) | (1u << avLeft) | (1u << avTop) | (1u << avRight) | (1u << avStandart));
    a.ViewOffset = 10;
}

struct TAsbRun
{
    TAsbLog Log;
    double Total = 0, Rest = 0;
    int Elements = 0;
};

TAsbRun AsbBuild()
{
    TAsbScene &s = AsbScene();
    TAsbRun r;
    TDrawingObj obj(s.DS->Model());
    TDrawingAssembly sheet(&obj);
    sheet.SetProgressFactory([&r](const QString &, int) -> std::unique_ptr<IDrawingProgress> {
        r.Log.Last = TClock::now();
        r.Log.Base = r.Log.Peak = AsbHeap();
        return std::make_unique<TAsbProgress>(r.Log);
    });
    r.Log.Start = TClock::now();
    sheet.DrawAction();
    const TClock::time_point end = TClock::now();
    r.Total = std::chrono::duration<double, std::milli>(end - r.Log.Start).count();
    r.Rest = std::chrono::duration<double, std::milli>(end - r.Log.Last).count();
    r.Elements = sheet.OblOkn().TekBufer()->Count();
    return r;
}

void BM_AssemblySheet_FiveViews(benchmark::State &State)
{
    AsbScene();
    for (auto _ : State)
        benchmark::DoNotOptimize(AsbBuild().Elements);
}
BENCHMARK(BM_AssemblySheet_FiveViews)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    AsbParams();
    AsbScene();
    TAsbRun r;
    ColdCall("assembly sheet of the 500-object cabinet", "BM_AssemblySheet_FiveViews", [&] { r = AsbBuild(); });
    // The least of two more runs (the first runs of a process still grow the heap).
    for (int i = 0; i < 2; ++i) {
        TAsbRun n = AsbBuild();
        if (n.Total < r.Total)
            r = std::move(n);
    }
    static const char *const names[] = {"front", "left", "right", "top", "axonometric"};
    std::printf("500 objects, %d triangles, %d sheet elements\n", AsbScene().Triangles, r.Elements);
    double views = 0;
    for (size_t i = 0; i < r.Log.ViewMs.size() && i < 5; ++i) {
        std::printf("  %-12s %8.1f ms, peak heap %.1f MB\n", names[i], r.Log.ViewMs[i], r.Log.ViewPeakMB[i]);
        views += r.Log.ViewMs[i];
    }
    std::printf("views (hidden lines and clean-up) %.1f ms; leaders, dimensions, arranging, copying %.1f ms; "
                "total %.1f ms\nbeyond the views: %.1f %% of the whole (goal < 20 %%)\n",
                views, r.Rest, r.Total, 100 * r.Rest / r.Total);
    return RunWithRatios(argc, argv, [](const RatioReporter &) {});
}
