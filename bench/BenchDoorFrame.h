// What the door benchmarks share: their goal of one 60 Hz frame, the print
// of a time as a fraction of it, the side turned by some degrees that the
// clearance search runs a door against, and the first calls timed each in a
// process of its own.
#pragma once

#include "doors/DoorsFurnRailSlide.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/ObjectList3D.h"

#include "BenchRatio.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// The first calls timed each in a fresh process of this program: main
// passes itself to RunColdCall first, which in a process started for one of
// the calls makes the input (Prepare), times that call with ColdCall and
// prints the figure with the pages it faulted in, and returns true (main
// then ends); otherwise main calls TimeColdCalls, which starts such a
// process for each call and keeps the figures for RunWithRatios to print,
// and after it PrintColdFaults. A call OnNewThread runs its work once on
// the main thread and is timed on a new thread, as the preview window runs
// each rebuild on a thread of its own. Fresh pages are what a first call
// pays most for, and their count, unlike the time, does not vary from run
// to run.
struct TColdWork
{
    std::string What;
    const char *Bench;
    std::function<void()> Work;
    bool OnNewThread = false;
};

inline bool RunColdCall(int argc, char **argv, const std::vector<TColdWork> &Calls,
                        const std::function<void()> &Prepare)
{
    static const char flag[] = "--cold_call=";
    if (argc < 2 || std::strncmp(argv[1], flag, sizeof flag - 1) != 0)
        return false;
    const size_t i = size_t(std::atoi(argv[1] + sizeof flag - 1));
    if (i >= Calls.size())
        std::abort();
    const TColdWork &c = Calls[i];
    Prepare();
    rusage r0, r1;
    const auto timed = [&] {
        getrusage(RUSAGE_SELF, &r0);
        ColdCall(c.What.c_str(), c.Bench, c.Work);
        getrusage(RUSAGE_SELF, &r1);
    };
    if (c.OnNewThread) {
        c.Work();
        std::thread(timed).join();
    } else
        timed();
    std::printf("%.17g %.17g %ld\n", ColdFigures().back().WallMs, ColdFigures().back().CpuMs,
                r1.ru_minflt - r0.ru_minflt);
    return true;
}

// The pages each cold call faulted in, in the order of ColdFigures.
inline std::vector<long> &ColdFaults()
{
    static std::vector<long> faults;
    return faults;
}

inline void TimeColdCalls(const std::vector<TColdWork> &Calls)
{
    for (size_t i = 0; i < Calls.size(); ++i) {
        const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --cold_call=" + std::to_string(i);
        std::fflush(nullptr);
        FILE *f = popen(command.c_str(), "r");
        double wall = 0, cpu = 0;
        long faults = 0;
        if (!f || std::fscanf(f, "%lf %lf %ld", &wall, &cpu, &faults) != 3 || pclose(f) != 0)
            std::abort();
        ColdFigures().push_back({Calls[i].What, Calls[i].Bench, wall, cpu});
        ColdFaults().push_back(faults);
    }
}

inline void PrintColdFaults()
{
    if (ColdFaults().empty())
        return;
    std::printf("\npages faulted in by the cold calls\n");
    for (size_t i = 0; i < ColdFaults().size() && i < ColdFigures().size(); ++i)
        std::printf("%-48s %ld\n", ColdFigures()[i].Name.c_str(), ColdFaults()[i]);
}
