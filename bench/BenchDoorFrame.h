// What the door benchmarks share: their goal of one 60 Hz frame, the print
// of a time as a fraction of it, and the side turned by some degrees that
// the clearance search runs a door against.
#pragma once

#include "doors/DoorsFurnRailSlide.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"

#include "BenchRatio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

constexpr double FrameMicroseconds = 1e6 / 60;

// "What  123.4 us, 0.007 of a 60 Hz frame" for the median of benchmark Name.
inline void PrintFraction(const RatioReporter &R, const char *What, const char *Name)
{
    const double us = R.Time(Name);
    if (us > 0)
        std::printf("%-52s %.1f us, %.3f of a 60 Hz frame\n", What, us, us / FrameMicroseconds);
}

// A left side turned by ADegrees about Y at the origin, in AOwner: a slab
// 4800 square and 1000 thick reaching left of x = 0 and in front of z = 0.
inline TExtrusionBody *TurnedSide(T3DObjectList *AOwner, double ADegrees)
{
    auto *slab = TObject3D::CreateOwned<TExtrusionBody>(AOwner);
    slab->Contour().AddRectangle(T2DPoint{-2400, -2400}, T2DPoint{2400, 2400});
    slab->SetThickness(1000);
    slab->RotateY(ADegrees * Pi / 180 + 3 * Pi / 2);
    slab->Build();
    return slab;
}

// The clearance search of AList, put 1000 off the side first; aborts unless
// a door whose back lies 50 behind the side's front clears the turned side
// within 50·tan(ADegrees) of where it would clear an upright one.
inline TFurnRailSlide::TClearance CheckedSearch(T3DObjectList *AList, TSolidBody *ASide, double ADegrees)
{
    AList->SetPositionX(1000);
    const TFurnRailSlide::TClearance found = TFurnRailSlide::SearchClearance(AList, ASide, 1);
    if (found.Free || std::abs(found.Offset) > 50 * std::tan(ADegrees * Pi / 180) + 0.1)
        std::abort();
    return found;
}

// The measured loop of a clearance search benchmark; AMoves gets the moves
// of the last search.
inline void RunClearanceSearch(benchmark::State &state, T3DObjectList *AList, TSolidBody *ASide, double ADegrees,
                               int &AMoves)
{
    const auto search = [&] {
        const TFurnRailSlide::TClearance found = CheckedSearch(AList, ASide, ADegrees);
        AMoves = found.Moves;
        return found;
    };
    WarmUp(search);
    for (auto _ : state)
        benchmark::DoNotOptimize(search());
}
