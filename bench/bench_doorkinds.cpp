// The door kinds built by the door maker, one thread:
// - the preview of a frame door (full verticals, high and low profile sets,
//   a separating profile in its cutting settings) into a 1600 x 2000 x 600
//   box;
// - the preview of a horizontal hinged pair with its key lock and plate, the
//   latch with its plates and two lifts on each side;
// - the preview of the four-door sliding wardrobe's system;
// - the full build of that wardrobe into its 2400 x 2400 x 600 niche: four
//   frame doors, each split into a chipboard and a mirror field, bottom
//   rollers, positioners, stops and handles;
// - the checks on that build (bands, each builder's own, drilling, linear
//   materials, intersections of every pair of bodies);
// - the clearance search of one of those frame doors against a side turned
//   by 5 degrees; its moves are printed.
// The goal: each within one 60 Hz frame (16.7 ms), printed as the fraction
// of the frame it takes. Times are CPU times in microseconds. The previews
// and the build are also timed cold, each in a fresh process that has only
// made the designs (with a designer of its own, as the preview window makes
// one for each rebuild), and on a new thread of a warm process.
#include "doors/DoorsFurnDoorCombo.h"
#include "doors/DoorsFurnRailSlide.h"
#include "doors/DoorsMaker.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Kernel3D.h"

#include <benchmark/benchmark.h>

#include "../tests/doors/DoorKindSamples.h"
#include "BenchDoorFrame.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

const TRange3d PreviewBox{{0, 0, 0}, {1600, 2000, 600}};

TDoorKindSamples &Samples()
{
    static TDoorKindSamples s;
    return s;
}

// The bodies a model holds.
int Meshes(const TModel3D *M)
{
    int n = 0;
    for (TObject3D *o : M->Enumerate(TTriMesh::StaticClass()))
        n += o != nullptr;
    return n;
}

// The preview of one design; the number of bodies it made must stay what
// the first build made.
void Preview(benchmark::State &state, const TDrParamsCustom &ADesign, int AAtLeast)
{
    TDesigner3D ds;
    const auto preview = [&] {
        ds.Model()->Clear();
        TDoorsMaker maker;
        maker.Owner = ds.Model();
        TDoorKindSamples::HandPreview(maker, const_cast<TDrParamsCustom *>(&ADesign));
        maker.MakeDoorsPreview(PreviewBox);
        return Meshes(ds.Model());
    };
    WarmUp(preview);
    const int made = preview();
    if (made < AAtLeast)
        std::abort();
    for (auto _ : state)
        if (preview() != made)
            state.SkipWithError("the preview changed");
}

void BM_PreviewFrameDoor(benchmark::State &state)
{
    // Four profiles and the plain filling.
    Preview(state, Samples().Wardrobe.Frame, 5);
}
BENCHMARK(BM_PreviewFrameDoor)->Unit(benchmark::kMicrosecond);

void BM_PreviewHingedPair(benchmark::State &state)
{
    Preview(state, Samples().Hinged, 6);
}
BENCHMARK(BM_PreviewHingedPair)->Unit(benchmark::kMicrosecond);

void BM_PreviewSlidingSystem(benchmark::State &state)
{
    Preview(state, Samples().Wardrobe.Rails, 8);
}
BENCHMARK(BM_PreviewSlidingSystem)->Unit(benchmark::kMicrosecond);

// The wardrobe built in full; the maker stays for the checks.
struct TWardrobeBuild
{
    TDesigner3D DS;
    std::unique_ptr<TDoorsMaker> Maker;
    TDoorSetupErrorList Errors;

    bool Build()
    {
        TWardrobeDesign &w = Samples().Wardrobe;
        Maker.reset();
        DS.Model()->Clear();
        w.MakeNiche(DS.Model());
        Maker = std::make_unique<TDoorsMaker>();
        Maker->Owner = TObject3D::CreateOwned<TFurnBlock>(DS.Model());
        Maker->SetNiche(w.Niche);
        w.Hand(*Maker);
        Errors.Clear();
        Maker->SetupErrorList = &Errors;
        return Maker->MakeDoors();
    }
};

void BM_MakeDoorsWardrobe(benchmark::State &state)
{
    TWardrobeBuild b;
    WarmUp([&] { return b.Build(); });
    if (!b.Build())
        std::abort();
    const int made = Meshes(b.DS.Model());
    for (auto _ : state)
        if (!b.Build() || Meshes(b.DS.Model()) != made)
            state.SkipWithError("the wardrobe changed");
}
BENCHMARK(BM_MakeDoorsWardrobe)->Unit(benchmark::kMicrosecond);

void BM_CheckErrorsWardrobe(benchmark::State &state)
{
    TWardrobeBuild b;
    if (!b.Build())
        std::abort();
    const auto check = [&] {
        b.Errors.Clear();
        b.Maker->CheckErrors();
        return b.Errors.Count();
    };
    WarmUp(check);
    // The clean build has nothing to report.
    if (check() != 0)
        std::abort();
    for (auto _ : state)
        if (check() != 0)
            state.SkipWithError("a finding on the clean build");
}
BENCHMARK(BM_CheckErrorsWardrobe)->Unit(benchmark::kMicrosecond);

int ClearanceMoves = 0;

void BM_ClearanceSearchFrameDoor(benchmark::State &state)
{
    TWardrobeDesign &w = Samples().Wardrobe;
    TDesigner3D ds;
    TExtrusionBody *slab = TurnedSide(ds.Model(), 5);
    // Door 0 of the wardrobe: 600 wide, 2000 high, its back 50 behind the
    // side's front, its filling 10 thick.
    auto *list = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
    TFurnDoorCombo door;
    door.ParamsBase = &w.Frame;
    door.SetOwner(list);
    door.GabaritsDoors().AddNew(TRange3d{{0, -1000, -50}, {600, 1000, -32}}, true, latSDoorLeft)->CuttingThickness = 10;
    door.MakeDoor(*door.GabaritsDoors()[0], 0);
    list->Build();
    RunClearanceSearch(state, list, slab, 5, ClearanceMoves);
}
BENCHMARK(BM_ClearanceSearchFrameDoor)->Unit(benchmark::kMicrosecond);

// One preview into a designer of its own; the bodies it made.
int PreviewOnce(const TDrParamsCustom &ADesign)
{
    TDesigner3D ds;
    TDoorsMaker maker;
    maker.Owner = ds.Model();
    TDoorKindSamples::HandPreview(maker, const_cast<TDrParamsCustom *>(&ADesign));
    maker.MakeDoorsPreview(PreviewBox);
    return Meshes(ds.Model());
}

// The cold calls: each preview and the build in a fresh process, then on
// a new thread.
std::vector<TColdWork> ColdWork()
{
    const char *const previews[][2] = {{"frame door preview", "BM_PreviewFrameDoor"},
                                       {"hinged pair preview", "BM_PreviewHingedPair"},
                                       {"four-door sliding system preview", "BM_PreviewSlidingSystem"}};
    const auto design = [](int I) -> const TDrParamsCustom & {
        return I == 0 ? Samples().Wardrobe.Frame : I == 1 ? static_cast<const TDrParamsCustom &>(Samples().Hinged)
                                                          : Samples().Wardrobe.Rails;
    };
    std::vector<TColdWork> calls;
    for (const bool thread : {false, true}) {
        const std::string where = thread ? ", new thread" : "";
        for (int i = 0; i < 3; ++i)
            calls.push_back({previews[i][0] + where, previews[i][1], [=] { PreviewOnce(design(i)); }, thread});
        calls.push_back({"four-door wardrobe build" + where, "BM_MakeDoorsWardrobe", [] {
                             TWardrobeBuild b;
                             if (!b.Build())
                                 std::abort();
                         },
                         thread});
    }
    return calls;
}

} // namespace

int main(int argc, char **argv)
{
    // The designs are in memory before the first preview, as in the program.
    if (RunColdCall(argc, argv, ColdWork(), [] { Samples(); }))
        return 0;
    TimeColdCalls(ColdWork());
    const int status = RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintFraction(r, "preview of a frame door", "BM_PreviewFrameDoor");
        PrintFraction(r, "preview of a hinged pair with lock, latch, lifts", "BM_PreviewHingedPair");
        PrintFraction(r, "preview of the four-door sliding system", "BM_PreviewSlidingSystem");
        PrintFraction(r, "full build of the four-door wardrobe", "BM_MakeDoorsWardrobe");
        PrintFraction(r, "checks on the wardrobe", "BM_CheckErrorsWardrobe");
        PrintFraction(r, "clearance search of a frame door, side at 5 degrees", "BM_ClearanceSearchFrameDoor");
        std::printf("%-52s %d\n", "moves of the clearance search", ClearanceMoves);
    });
    PrintColdFaults();
    return status;
}
