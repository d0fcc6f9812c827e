// The cutting door, one thread: the door maker's preview of one 600 x 2000
// door split by 20 cuts in 3 layers (6 through cuts of layer 0, 8 of layer 1
// stopping at them, 6 slanting ones of layer 2), glass and board fields, into
// a 600 x 2000 x 500 box: fields, separating profiles and their mitres.
// The goal: within one 60 Hz frame (16.7 ms), printed as the fraction of the
// frame it takes. Times are CPU times in microseconds. The preview is also
// timed cold, in a fresh process that has only made the design (with a
// designer of its own, as the preview window makes one for each rebuild),
// and on a new thread of a warm process.

#include "core/MaterialDB.h"
#include "doors/DoorsClasses.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsMaker.h"

#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Kernel3D.h"

#include <benchmark/benchmark.h>

#include "BenchDoorFrame.h"

#include <cstdio>
#include <cstdlib>

namespace {

const TRange3d PreviewBox{{0, 0, 0}, {600, 2000, 500}};

struct TCase
{
    TDoorParamsCutting Design;
    TTempFurnMaterial Glass{QStringLiteral("Стекло"), 4, 0};
    TTempFurnMaterial Board{QStringLiteral("ДСП"), 16, 0};

    TCase()
    {
        RegisterDoorClasses();
        Design.Doors()->SetSize(1);
        Design.Materials()->AddMaterial(&Glass);
        Design.Materials()->AddMaterial(&Board);
        TDoorParamsCuttingDoor *door = Design.Doors()->GetDoor(0);
        auto cut = [&](double X1, double Y1, double X2, double Y2, int Layer) {
            auto c = std::make_unique<TDoorParamsCuttingDoorCut>();
            c->X1 = X1;
            c->Y1 = Y1;
            c->X2 = X2;
            c->Y2 = Y2;
            c->LayerInd = Layer;
            door->Cuts().push_back(std::move(c));
        };
        for (double y : {0.2, 0.4, 0.6, 0.8})
            cut(0, y, 1, y, 0);
        for (double x : {0.35, 0.65})
            cut(x, 0, x, 1, 0);
        for (int i = 0; i < 8; ++i)
            cut(i % 2 ? 0.2 : 0.8, 0.1 * (i + 1) + 0.03, i % 2 ? 0.2 : 0.8, 0.1 * (i + 1) + 0.15, 1);
        for (int i = 0; i < 6; ++i)
            cut(0.05, 0.1 + 0.15 * i, 0.95, 0.15 + 0.15 * i, 2);
        T2DElemList all, band;
        all.AddRectangle(0, 0, 500, 1000);
        door->ApplyMaterial(all, 0);
        band.AddRectangle(0, 400, 500, 600);
        door->ApplyMaterial(band, 1);
    }
};

TCase &Case()
{
    static TCase c;
    return c;
}

int Count(const TDesigner3D &DS, const T3DObjectClass *Class)
{
    int n = 0;
    for ([[maybe_unused]] TObject3D *o : DS.Model()->Enumerate(Class))
        ++n;
    return n;
}

void BM_PreviewCuttingDoor(benchmark::State &state)
{
    TCase &c = Case();
    TDesigner3D ds;
    const auto preview = [&] {
        ds.Model()->Clear();
        TDoorsMaker maker;
        maker.Owner = ds.Model();
        maker.ParamsCutting = &c.Design;
        maker.MakeDoorsPreview(PreviewBox);
    };
    WarmUp(preview);
    const int fields = Count(ds, TFurnPanel::StaticClass());
    const int profiles = Count(ds, TExtrusionBody::StaticClass());
    if (fields < 20 || profiles < 20)
        std::abort();
    for (auto _ : state) {
        preview();
        state.PauseTiming();
        BenchExpect(state,
                    Count(ds, TFurnPanel::StaticClass()) == fields &&
                        Count(ds, TExtrusionBody::StaticClass()) == profiles,
                    "the same fields and profiles every time");
        state.ResumeTiming();
    }
    state.counters["fields"] = fields;
    state.counters["profiles"] = profiles;
}
BENCHMARK(BM_PreviewCuttingDoor)->Unit(benchmark::kMicrosecond);

void PreviewOnce()
{
    TDesigner3D ds;
    TDoorsMaker maker;
    maker.Owner = ds.Model();
    maker.ParamsCutting = &Case().Design;
    maker.MakeDoorsPreview(PreviewBox);
}

std::vector<TColdWork> ColdWork()
{
    return {{"cutting door preview, 20 cuts in 3 layers", "BM_PreviewCuttingDoor", PreviewOnce},
            {"cutting door preview, new thread", "BM_PreviewCuttingDoor", PreviewOnce, true}};
}

} // namespace

int main(int argc, char **argv)
{
    // The design is in memory before the first preview, as in the program.
    if (RunColdCall(argc, argv, ColdWork(), [] { Case(); }))
        return 0;
    TimeColdCalls(ColdWork());
    const int status = RunWithRatios(argc, argv, [](const RatioReporter &r) {
        const double us = r.Time("BM_PreviewCuttingDoor");
        if (us > 0)
            std::printf("%-52s %.1f us, %.3f of a 60 Hz frame\n", "preview of a cutting door, 20 cuts in 3 layers", us,
                        us / FrameMicroseconds);
    });
    PrintColdFaults();
    return status;
}
