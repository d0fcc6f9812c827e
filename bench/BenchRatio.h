// Ratios of our code against a peer measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Keeps the CPU time (or, for work that waits on the disk, the wall-clock
// time) per iteration of every run for the ratios (the median when the runs
// are repeated).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(bool RealTime = false) : realTime(RealTime) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const double t = realTime ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                single[r.run_name.str()] = t;
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median[r.run_name.str()] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The run of that benchmark, also under a name its options extend
    // ("name/real_time", "name/repeats:3").
    double Time(const std::string &name) const
    {
        for (const auto *runs : {&median, &single}) {
            if (auto it = runs->find(name); it != runs->end())
                return it->second;
            for (const auto &[n, t] : *runs)
                if (n.rfind(name + "/", 0) == 0)
                    return t;
        }
        return 0;
    }

private:
    bool realTime;
    std::map<std::string, double> single, median;
};

// Prints speed of ours / speed of the peer against the goal.
inline void PrintRatio(const RatioReporter &rep, const char *what, const char *ours, const char *peer, double goal)
{
    const double a = rep.Time(ours), b = rep.Time(peer);
    if (a <= 0 || b <= 0)
        return;
    const double ratio = b / a;
    std::printf("%-40s ours/peer = %.2fx (goal >= %.1fx) %s\n", what, ratio, goal,
                ratio >= goal ? "ok" : "BELOW GOAL");
}

// Prints time of ours / time of the peer against the most it may be.
inline void PrintTimeRatio(const RatioReporter &rep, const char *what, const char *ours, const char *peer, double goal)
{
    const double a = rep.Time(ours), b = rep.Time(peer);
    if (a <= 0 || b <= 0)
        return;
    const double ratio = a / b;
    std::printf("%-44s time ours/peer = %.2fx (goal <= %.1fx) %s\n", what, ratio, goal,
                ratio <= goal ? "ok" : "ABOVE GOAL");
}

// Runs the measured work twice untimed before the loop, so that first-touch
// page faults and cold caches are not reported as its time.
template <class F>
void WarmUp(F &&Work)
{
    for (int i = 0; i < 2; ++i)
        Work();
}

// Lets malloc keep freed memory, so that work allocating through it runs warm
// (no page faults for memory reused between iterations), as the documents do
// with their own block cache.
inline void KeepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}

// The main of a benchmark with ratios: runs the benchmarks chosen on the
// command line through a RatioReporter, then has Report print the ratios
// (after a blank line).
template <class F>
int RunWithRatios(int argc, char **argv, F &&Report)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    Report(static_cast<const RatioReporter &>(reporter));
    benchmark::Shutdown();
    return 0;
}
