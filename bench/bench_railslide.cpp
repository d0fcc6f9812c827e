// The sliding-door system, one thread:
// - the preview of a four-door system in two planes (top and bottom rails,
//   the bottom one doubled, roller blocks top and bottom on every door,
//   positioners and stops) into a 2400 x 2400 x 600 box, by the door maker;
// - the clearance search of a panel door against a side turned by 5 degrees
//   (the door 1000 off the side, moved until it just clears it); its moves
//   are printed.
// The goal: each within one 60 Hz frame (16.7 ms), printed as the fraction
// of the frame it takes. Times are CPU times in microseconds. The preview is
// also timed cold, in a fresh process that has only made the system (with a
// designer of its own, as the preview window makes one for each rebuild),
// and on a new thread of a warm process.

#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsFurnRailSlide.h"
#include "doors/DoorsMaker.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnRails.h"

#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Kernel3D.h"

#include <benchmark/benchmark.h>

#include "BenchDoorFrame.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using F = TParamFurnCustom;
using S = TRailParamsSlide;

const TRange3d PreviewBox{{0, 0, 0}, {2400, 2400, 600}};

std::unique_ptr<F> Rail(int Code, bool Top)
{
    auto r = F::CreateNew(Code);
    auto *rail = static_cast<TParamFurnRail *>(r.get());
    rail->Setb(10);
    rail->Seth(8);
    rail->SetTop(Top);
    return r;
}

std::unique_ptr<F> Roller(int Code)
{
    auto r = F::CreateNew(Code);
    auto *b = static_cast<TParamFurnRollerBlock *>(r.get());
    b->SetL(40);
    b->SetB(20);
    b->SetH(15);
    b->SetX1(10);
    return r;
}

struct TCase
{
    S System;
    TCase()
    {
        RegisterDoorClasses();
        System.SetDefaults();
        System.DoorPositions()->SetSize(4);
        for (int i = 0; i < 4; ++i)
            System.DoorPositions()->Items(i)->OutSide = i % 2 == 0;
        System.SetRailTop(Rail(F::pftRailTop, false).get());
        System.SetRailBottom(Rail(F::pftRailBottom, true).get());
        System.RailBottomTwo = true;
        for (const S::TSlideFurn place : {S::sfRollerBlockTopOutside, S::sfRollerBlockTopInside})
            System.SetFurn(place, Roller(F::pftRollerBlockTop).get());
        for (const S::TSlideFurn place : {S::sfRollerBlockBottomOutside, S::sfRollerBlockBottomInside})
            System.SetFurn(place, Roller(F::pftRollerBlockBottom).get());
        System.RollerTopOutside = System.RollerTopInside = true;
        System.RollerBottomOutside = System.RollerBottomInside = true;
        System.PositionerSetup = true;
        System.SetPositioner(F::CreateNew(F::pftPozitioner).get());
        System.StopSetup = true;
        System.SetStop(F::CreateNew(F::pftStop).get());
    }
};

TCase &Case()
{
    static TCase c;
    return c;
}

void BM_PreviewSlidingSystem(benchmark::State &state)
{
    TCase &c = Case();
    TDesigner3D ds;
    const auto preview = [&] {
        ds.Model()->Clear();
        TDoorsMaker maker;
        maker.Owner = ds.Model();
        maker.ParamsRails = &c.System;
        maker.MakeDoorsPreview(PreviewBox);
    };
    WarmUp(preview);
    int doors = 0;
    for (TObject3D *o : ds.Model()->Enumerate(TFurnPanel::StaticClass()))
        doors += o->Name() == c.System.Name();
    if (doors != 4)
        std::abort();
    for (auto _ : state)
        preview();
}
BENCHMARK(BM_PreviewSlidingSystem)->Unit(benchmark::kMicrosecond);

int ClearanceMoves = 0;

void BM_ClearanceSearch(benchmark::State &state)
{
    TDesigner3D ds;
    TExtrusionBody *slab = TurnedSide(ds.Model(), 5);
    auto *list = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
    TFurnPanel *p = TObject3D::CreateOwned<TFurnPanel>(list);
    p->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{600, 2000});
    p->SetThickness(18);
    p->SetPosition(TVector3d(0, -1000, -50));
    list->Build();
    RunClearanceSearch(state, list, slab, 5, ClearanceMoves);
}
BENCHMARK(BM_ClearanceSearch)->Unit(benchmark::kMicrosecond);

void PreviewOnce()
{
    TDesigner3D ds;
    TDoorsMaker maker;
    maker.Owner = ds.Model();
    maker.ParamsRails = &Case().System;
    maker.MakeDoorsPreview(PreviewBox);
}

std::vector<TColdWork> ColdWork()
{
    return {{"four-door sliding system preview", "BM_PreviewSlidingSystem", PreviewOnce},
            {"four-door sliding system preview, new thread", "BM_PreviewSlidingSystem", PreviewOnce, true}};
}

} // namespace

int main(int argc, char **argv)
{
    // The system is in memory before the first preview, as in the program.
    if (RunColdCall(argc, argv, ColdWork(), [] { Case(); }))
        return 0;
    TimeColdCalls(ColdWork());
    const int status = RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintFraction(r, "preview of the four-door sliding system", "BM_PreviewSlidingSystem");
        PrintFraction(r, "clearance search at a side turned by 5 degrees", "BM_ClearanceSearch");
        std::printf("%-52s %d\n", "moves of the clearance search", ClearanceMoves);
    });
    PrintColdFaults();
    return status;
}
