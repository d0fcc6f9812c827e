// The cutting-door page, offscreen: one rebuild of the page (UpdateLayout,
// with the preview of all doors) for a row of 20 doors of 50 cuts each (25
// across, 25 down: 676 fields a door), and the majority pass of one door of
// 50 fields on a grid whose every cell holds a material. The goals are
// absolute: the rebuild within one frame at 60 Hz, the majority pass within a
// tenth of one.
#include "BenchRatio.h"

#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsCutting.h"
#include "core/MaterialDB.h"
#include "doors/DoorsDoorCutting.h"
#include "furniture/FurnBlocks.h"
#include "geometry/Geometry2DElemList.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

// Times two operations of the cutting door and prints each time as a fraction of a fixed limit.
// The first benchmark fills a design in memory, loads it into a form and repeats only the page's
// rebuild; the second works on a bare door and ready-made contours, without a form. The printing
// step finds results by benchmark name, so its strings must match the registered functions.
constexpr int kDoors = 20;
constexpr int kCuts = 50;

void AddCut(TDoorParamsCuttingDoor *Door, double X1, double Y1, double X2, double Y2)
{
    auto c = std::make_unique<TDoorParamsCuttingDoorCut>();
    c->X1 = X1;
    c->Y1 = Y1;
    c->X2 = X2;
    c->Y2 = Y2;
    Door->Cuts().push_back(std::move(c));
}

void BM_UpdateLayout(benchmark::State &state)
{
    TDoorParamsCutting design;
    design.Doors()->SetSize(kDoors);
    for (int i = 0; i < 3; ++i)
        design.Materials()->AddMaterial(
            std::make_shared<TTempFurnMaterial>(QStringLiteral("Стекло %1").arg(i), 4, -1).get());
    for (int d = 0; d < kDoors; ++d) {
        TDoorParamsCuttingDoor *door = design.Doors()->GetDoor(d);
        for (int k = 0; k < kCuts / 2; ++k) {
            // Runs from 1/26 to 25/26, so no cut lies on the door's edge.
            const double f = double(k + 1) / (kCuts / 2 + 1);
            AddCut(door, f, 0, f, 1);
            AddCut(door, 0, f, 1, f);
        }
        // Neighbouring cells differ in material, and the index stays within the three materials
        // added above.
        for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
            for (int r = 0; r < TDoorParamsCuttingDoor::GridRows; ++r)
                door->SetMaterial(c, r, uint8_t((c + r) % 3));
    }
    TFrmDoorParams frame;
    frame.resize(1400, 900);
    frame.InitDoors();
    TDoorsFrameAdapterCutting *adapter = nullptr;
    for (const auto &a : frame.Adapters())
        if (auto *c = dynamic_cast<TDoorsFrameAdapterCutting *>(a.get()))
            adapter = c;
    frame.LoadDoorParams(&design, false);
    // Handles pending events before the timing starts.
    QApplication::processEvents();
    TFrmDoorParamsCutting *page = adapter->Frame();
    int fields = 0;
    // The count is part of the timed work. It restarts at zero, so the counter shows one rebuild
    // (20 x 676 = 13,520 fields), not a sum over iterations.
    auto work = [&] {
        page->UpdateLayout();
        fields = 0;
        for (int d = 0; d < page->BlockCount(); ++d)
            fields += page->FieldCount(d);
    };
    work();
    for (auto _ : state)
        work();
    state.counters["fields"] = fields;
}

void BM_MajorityPass(benchmark::State &state)
{
    TDoorParamsCuttingDoor door;
    // One column on adds 2 modulo 5 and one row on adds 1, so neighbours differ: cell (1, 0) gets
    // 2, cell (0, 1) gets 1.
    for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
        for (int r = 0; r < TDoorParamsCuttingDoor::GridRows; ++r)
            door.SetMaterial(c, r, uint8_t((c * 7 + r) % 5));
    // 50 fields: 49 cuts across a door of 500 by 1000.
    std::vector<std::pair<T2DPoint, T2DPoint>> segs;
    for (int k = 1; k < 50; ++k)
        segs.push_back({{0, 20.0 * k}, {500, 20.0 * k}});
    std::vector<std::unique_ptr<T2DElemList>> fields;
    for (const TCutPolygon &p : SplitDoorFields(500, 1000, segs)) {
        auto l = std::make_unique<T2DElemList>();
        // The modulo closes the contour: with four corners, the last line runs from p[3] back to
        // p[0].
        for (size_t i = 0; i < p.size(); ++i)
            l->Add(std::make_unique<T2DLine>(p[i], p[(i + 1) % p.size()]));
        fields.push_back(std::move(l));
    }
    // An error set before the loop keeps its body from running.
    if (fields.size() != 50)
        state.SkipWithError("not 50 fields");
    for (auto _ : state) {
        // The material is read before it is written back, so later passes read cells that earlier
        // ones filled.
        for (const auto &f : fields)
            door.ApplyMaterial(*f, door.GetContourMaterial(*f, 500, 1000));
        benchmark::DoNotOptimize(door.Material(0, 0));
    }
}

BENCHMARK(BM_UpdateLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MajorityPass)->Unit(benchmark::kMillisecond);

void PrintGoal(const RatioReporter &r, const char *What, const char *Name, double GoalSeconds)
{
    const double t = r.Time(Name);   // milliseconds
    if (t <= 0)
        return;
    // The goal is turned into milliseconds to match the unit set at registration; 10 ms against
    // 1/60 s gives 0.6.
    const double ratio = t / (GoalSeconds * 1e3);
    std::printf("%-44s %.3f of the goal (goal <= 1.0) %s\n", What, ratio, ratio <= 1.0 ? "ok" : "ABOVE GOAL");
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when constructed; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDoorClasses();
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        std::printf("CPU time / goal\n");
        PrintGoal(r, "page rebuild, 20 doors x 50 cuts (1/60 s)", "BM_UpdateLayout", 1.0 / 60);
        PrintGoal(r, "majority pass, 50 fields (1/600 s)", "BM_MajorityPass", 1.0 / 600);
    });
}
