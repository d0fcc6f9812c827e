// The one way the benchmarks run: each benchmark repeated (5 times unless
// --benchmark_repetitions or TV_BENCH_REPETITIONS says otherwise), the
// repetitions of all benchmarks interleaved at random, and every comparison
// printed as the median of the per-repetition ratios with their range.
// A single run of a loaded machine varies by tens of per cent; the median of
// interleaved pairs survives a rerun.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// Keeps the time per iteration of every repetition of every benchmark, by
// the clock the benchmark is measured with: wall-clock time for UseRealTime
// (work that waits on the disk or on other threads), else CPU time (of the
// whole process for MeasureProcessCPUTime). Shows the medians only when
// the runs are repeated.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown;
        for (const Run &r : runs) {
            const std::string key = Key(r.run_name);
            if (r.error_occurred) {
                failed.insert(key + ": " + r.error_message);
                shown.push_back(r);
                continue;
            }
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                const std::string &tt = r.run_name.time_type;
                const bool wall = tt.find("real_time") != std::string::npos
                    || tt.find("manual_time") != std::string::npos;
                times[key].push_back({r.repetition_index, wall ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime()});
                units[key] = benchmark::GetTimeUnitString(r.time_unit);
                if (r.repetitions <= 1)
                    shown.push_back(r);
            } else if (r.run_type == Run::RT_Aggregate && (r.aggregate_name == "median" || r.aggregate_name == "cv"))
                shown.push_back(r);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    // The times of the repetitions of a benchmark: its function name, with
    // its arguments if it has any ("BM_Pick", "BM_Inside_Ours/29").
    const std::vector<std::pair<long long, double>> *Times(const std::string &name) const
    {
        auto it = times.find(name);
        return it == times.end() ? nullptr : &it->second;
    }
    // The median time of a benchmark, 0 when it did not run.
    double Time(const std::string &name) const
    {
        const auto *t = Times(name);
        if (!t || t->empty())
            return 0;
        std::vector<double> v;
        for (const auto &[rep, x] : *t)
            v.push_back(x);
        return Median(v);
    }
    const std::set<std::string> &Failed() const { return failed; }
    // The unit a benchmark reports its times in ("ms", "us", "ns", "s").
    std::string Unit(const std::string &name) const
    {
        auto it = units.find(name);
        return it == units.end() ? std::string() : it->second;
    }

    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    static std::string Key(const benchmark::BenchmarkName &n)
    {
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }
    std::map<std::string, std::vector<std::pair<long long, double>>> times;
    std::map<std::string, std::string> units;
    std::set<std::string> failed;
};

// The ratios Num / Den of the repetitions run in the same round (pairs of
// the same repetition index), as median, least and greatest.
struct TRatioSpread
{
    double Median = 0, Min = 0, Max = 0;
    int Count = 0;
};

inline TRatioSpread RatioSpread(const RatioReporter &rep, const std::string &num, const std::string &den)
{
    TRatioSpread s;
    const auto *a = rep.Times(num), *b = rep.Times(den);
    if (!a || !b)
        return s;
    std::vector<double> r;
    for (const auto &[i, x] : *a)
        for (const auto &[j, y] : *b)
            if (i == j && x > 0 && y > 0)
                r.push_back(x / y);
    if (r.empty())
        return s;
    s.Median = RatioReporter::Median(r);
    s.Min = *std::min_element(r.begin(), r.end());
    s.Max = *std::max_element(r.begin(), r.end());
    s.Count = int(r.size());
    return s;
}

// "1.23x [1.10-1.40]": the median with its range.
inline std::string FormatSpread(const TRatioSpread &s)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2fx [%.2f-%.2f]", s.Median, s.Min, s.Max);
    return buf;
}

// Prints speed of ours / speed of the peer against the least it may be
// (a goal of 0 prints the figure alone).
inline void PrintRatio(const RatioReporter &rep, const char *what, const char *ours, const char *peer, double goal)
{
    const TRatioSpread s = RatioSpread(rep, peer, ours);
    if (!s.Count)
        return;
    if (goal > 0)
        std::printf("%-48s ours/peer = %s (goal >= %.2fx) %s\n", what, FormatSpread(s).c_str(), goal,
                    s.Median >= goal ? "ok" : "BELOW GOAL");
    else
        std::printf("%-48s ours/peer = %s\n", what, FormatSpread(s).c_str());
}

// Prints time of ours / time of the peer against the most it may be
// (a goal of 0 prints the figure alone).
inline void PrintTimeRatio(const RatioReporter &rep, const char *what, const char *ours, const char *peer, double goal)
{
    const TRatioSpread s = RatioSpread(rep, ours, peer);
    if (!s.Count)
        return;
    if (goal > 0)
        std::printf("%-48s time ours/peer = %s (goal <= %.2fx) %s\n", what, FormatSpread(s).c_str(), goal,
                    s.Median <= goal ? "ok" : "ABOVE GOAL");
    else
        std::printf("%-48s time ours/peer = %s\n", what, FormatSpread(s).c_str());
}

// Prints the median time of a benchmark (in its unit) against the most it
// may take, with the range of the repetitions.
inline void PrintTimeGoal(const RatioReporter &rep, const char *what, const char *name, double goal,
                          const char *unit)
{
    const auto *t = rep.Times(name);
    if (!t || t->empty())
        return;
    double lo = t->front().second, hi = lo;
    for (const auto &[i, x] : *t) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    const double m = rep.Time(name);
    std::printf("%-48s %.3g %s [%.3g-%.3g] (goal <= %.3g %s) %s\n", what, m, unit, lo, hi, goal, unit,
                m <= goal ? "ok" : "ABOVE GOAL");
}

// Fails the repetition (and the binary's exit status) when its result is not
// the one made in set-up: a faster wrong answer is no figure.
inline bool BenchExpect(benchmark::State &state, bool ok, const char *what)
{
    if (!ok)
        state.SkipWithError(what);
    return ok;
}

// Runs the measured work twice untimed before the loop, so that first-touch
// page faults and cold caches are not reported as its time.
template <class F>
void WarmUp(F &&Work)
{
    for (int i = 0; i < 2; ++i)
        Work();
}

// The first call of a piece of work in a fresh process, as a user pays it:
// code and data paged in, caches, pools and lazily built tables still empty.
// ColdCall times it once (wall clock and CPU time of the process) and keeps
// it under the name of the benchmark that measures the same work warm;
// RunWithRatios prints each beside that benchmark's warm median. Call it in
// main before RunWithRatios, or where the work's own caches were dropped.
struct TColdFigure
{
    std::string Name, Bench;
    double WallMs = 0, CpuMs = 0;
};

inline std::vector<TColdFigure> &ColdFigures()
{
    static std::vector<TColdFigure> figures;
    return figures;
}

template <class F>
auto ColdCall(const char *what, const char *bench, F &&Work)
{
    timespec w0, c0, w1, c1;
    clock_gettime(CLOCK_MONOTONIC, &w0);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    auto stamp = [&] {
        clock_gettime(CLOCK_MONOTONIC, &w1);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        auto ms = [](const timespec &a, const timespec &b) {
            return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
        };
        ColdFigures().push_back({what, bench, ms(w0, w1), ms(c0, c1)});
    };
    if constexpr (std::is_void_v<decltype(Work())>) {
        Work();
        stamp();
    } else {
        auto r = Work();
        stamp();
        return r;
    }
}

// With TV_BENCH_COLD_ONLY set the program times its cold calls and stops
// before the benchmarks: bench/fresh.sh starts it so, again and again, to give
// each cold figure over several fresh processes.
inline bool ColdOnly() { return std::getenv("TV_BENCH_COLD_ONLY") != nullptr; }

// The cold figures as bench/fresh.sh reads them, a line each:
// "cold-figure <wall ms> <CPU ms> <what>".
inline int PrintColdFigures()
{
    for (const TColdFigure &c : ColdFigures())
        std::printf("cold-figure %.3f %.3f %s\n", c.WallMs, c.CpuMs, c.Name.c_str());
    return 0;
}

// The command line with the shared defaults added where it sets none:
// repetitions (TV_BENCH_REPETITIONS, else 5), random interleaving, and a
// shorter time per repetition (the repetitions make up for it).
inline std::vector<char *> BenchArguments(int argc, char **argv)
{
    static std::string reps, interleave = "--benchmark_enable_random_interleaving=true",
                             minTime = "--benchmark_min_time=0.2";
    const char *env = std::getenv("TV_BENCH_REPETITIONS");
    const int n = env && std::atoi(env) > 0 ? std::atoi(env) : 5;
    reps = "--benchmark_repetitions=" + std::to_string(n);
    std::vector<char *> args(argv, argv + argc);
    auto given = [&](const char *flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    if (!given("--benchmark_repetitions"))
        args.push_back(reps.data());
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleave.data());
    if (!given("--benchmark_min_time"))
        args.push_back(minTime.data());
    args.push_back(nullptr);
    return args;
}

// The main of every benchmark: runs the benchmarks chosen on the command
// line with the shared defaults through a RatioReporter, then has Report
// print the ratios (after a blank line). Exits with 1 when a run failed.
template <class F>
int RunWithRatios(int argc, char **argv, F &&Report)
{
    if (ColdOnly())
        return PrintColdFigures();
    std::vector<char *> args = BenchArguments(argc, argv);
    int n = int(args.size()) - 1;
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedian of the repetitions' ratios [least-greatest]\n");
    Report(static_cast<const RatioReporter &>(reporter));
    if (!ColdFigures().empty()) {
        std::printf("\nfirst call in a fresh process (cold) beside the warm median\n");
        for (const TColdFigure &c : ColdFigures()) {
            const auto *t = reporter.Times(c.Bench);
            std::printf("%-48s cold %.3g ms wall, %.3g ms CPU", c.Name.c_str(), c.WallMs, c.CpuMs);
            if (t && !t->empty())
                std::printf("; warm %.3g %s (%s)", reporter.Time(c.Bench), reporter.Unit(c.Bench).c_str(),
                            c.Bench.c_str());
            std::printf("\n");
        }
    }
    benchmark::Shutdown();
    for (const std::string &f : reporter.Failed())
        std::fprintf(stderr, "FAILED %s\n", f.c_str());
    return reporter.Failed().empty() ? 0 : 1;
}
