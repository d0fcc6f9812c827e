// Furniture panel builds, one thread:
// - a 600 x 400 x 16 panel banded on its four edges with 0, 14, 15 and 100
//   cuts (pockets and grooves; the 14 and 15 put edge processing of the
//   booleans on and off), and the same panel with four profiled bands;
//   panels per second are printed, and the plain banded panel and the
//   100-cut panel against their goals (1 ms, one 60 Hz frame);
// - the banded panel with 14 cuts bent on half a turn at accuracy 0.1;
// - the cut application of the 100-cut panel (its build less the build of
//   the same panel without cuts, so our side also makes the cut bodies)
//   against CGAL's corefine_and_compute_difference of the same panel mesh
//   minus the same cut bodies (given to it ready-made); the volumes are
//   checked equal to 1e-6 relative before measuring.
// The ratios are printed at the end (>= goal means fast enough).

#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Designer3D.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "CGALMeshes.h"
#include "../tests/kernel3d/MeshChecks.h"

#ifdef TV_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

constexpr double PanelW = 600, PanelH = 400, PanelT = 16;

void Rect(T2DElemList &L, double X0, double Y0, double X1, double Y1)
{
    L.AddRectangle(T2DPoint{X0, Y0}, T2DPoint{X1, Y1});
}

// Count cuts in a grid over the panel, apart from each other and from the
// edges: pockets of 12 x 12, 5 deep from the front, and grooves of 6 wide
// from z 11 up through the front face, in turn.
void AddCuts(TFurnPanel &P, int Count)
{
    const int cols = Count <= 15 ? 5 : 10, rows = (Count + cols - 1) / cols;
    const double cw = (PanelW - 40) / cols, ch = (PanelH - 40) / rows;
    for (int k = 0; k < Count; ++k) {
        const double x0 = 20 + (k % cols) * cw, y0 = 20 + (k / cols) * ch;
        TFurnCut *c = P.Cuts().Add();
        if (k % 2 == 0) {
            c->SetCutType(fctExtrusion);
            Rect(c->Contour(), x0 + 4, y0 + 4, x0 + 16, y0 + 16);
            c->SetThickness(-5);
        } else {
            c->Trajectory().AddLine(x0 + 4, y0 + ch / 2, x0 + cw - 8, y0 + ch / 2);
            Rect(c->Contour(), -3, 11, 3, 20);
        }
    }
}

// A panel banded 2 thick on its four edges; Profiled puts a shaped band
// (a half-round nose 7 deep, z 2..14) on each edge instead.
struct TPanelCase
{
    TDesigner3D DS;
    T3DPtr<TFurnPanel> Panel;

    TPanelCase(int Cuts, bool Profiled)
    {
        Panel = TObject3D::Create<TFurnPanel>(&DS);
        Panel->MakeRectangleContour(PanelW, PanelH);
        Panel->SetThickness(PanelT);
        for (int i = 0; i < 4; ++i) {
            TFurnButt *b = Panel->Butts().Add();
            b->SetElemIndex(i);
            b->SetMaterial("Band");
            if (!Profiled) {
                b->SetThickness(2);
                continue;
            }
            auto prof = std::make_unique<T2DElemList>();
            prof->AddLine(0.5, 2, 0.5, 14);
            prof->AddLine(0.5, 14, -1, 14);
            prof->AddArc(T2DPoint{-1, 14}, T2DPoint{-1, 2}, T2DPoint{-1, 8}, true);
            prof->AddLine(-1, 2, 0.5, 2);
            b->SetProfile(std::move(prof));
        }
        AddCuts(*Panel, Cuts);
        Panel->Build();
    }
};

TPanelCase &Panels(int Cuts, bool Profiled = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<TPanelCase>> cases;
    auto &c = cases[{Cuts, Profiled}];
    if (!c)
        c = std::make_unique<TPanelCase>(Cuts, Profiled);
    return *c;
}

// Every panel of the table comes out closed before it is measured.
void CheckClosed(const TFurnPanel &P, const char *Name)
{
    const std::string w = meshcheck::MeshWatertight({&P});
    if (!w.empty()) {
        std::fprintf(stderr, "%s: %s\n", Name, w.c_str());
        std::abort();
    }
}

void BuildPanel(benchmark::State &State, TFurnPanel &P, const char *Name)
{
    CheckClosed(P, Name);
    for (auto _ : State) {
        P.Build();
        benchmark::DoNotOptimize(P.TriCount());
    }
    State.counters["panels/s"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["triangles"] = P.TriCount();
}

void BM_PanelBuild(benchmark::State &state)
{
    BuildPanel(state, *Panels(int(state.range(0))).Panel, "banded panel");
}
BENCHMARK(BM_PanelBuild)->Arg(0)->Arg(14)->Arg(15)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PanelBuildProfiled(benchmark::State &state)
{
    BuildPanel(state, *Panels(0, true).Panel, "profiled panel");
}
BENCHMARK(BM_PanelBuildProfiled)->Unit(benchmark::kMillisecond);

// A panel built at the accuracy of a model where it is 0.1.
class TAccuratePanel : public TFurnPanel
{
public:
    double ObjectAccuracy() const noexcept override { return 0.1; }
};

// The banded panel with 14 cuts bent on half a turn of a circle (the bend
// from its front face), at accuracy 0.1.
struct TBentCase
{
    TDesigner3D DS;
    T3DPtr<TFurnPanel> Panel;
    TBentCase()
    {
        Panel.reset(TObject3D::Create<TAccuratePanel>(&DS).release());
        Panel->MakeRectangleContour(PanelW, PanelH);
        Panel->SetThickness(PanelT);
        for (int i = 0; i < 4; ++i) {
            TFurnButt *b = Panel->Butts().Add();
            b->SetElemIndex(i);
            b->SetThickness(2);
        }
        AddCuts(*Panel, 14);
        // The bend line is as long as the banded panel is wide.
        const double r = (PanelW + 4) / M_PI;
        T2DElemList line;
        line.AddArc(T2DPoint{r, 0}, T2DPoint{-r, 0}, T2DPoint{0, 0}, true);
        Panel->SetBentContour(&line);
        Panel->SetBent(true);
        Panel->Build();
    }
};

void BM_PanelBuildBent(benchmark::State &state)
{
    static TBentCase c;
    BuildPanel(state, *c.Panel, "bent panel");
}
BENCHMARK(BM_PanelBuildBent)->Unit(benchmark::kMillisecond);

// --- the peer: the same subtraction by CGAL ---------------------------------------------

#ifdef TV_HAVE_CGAL
using cgalpeer::AddToMesh;
using cgalpeer::Mesh;
namespace PMP = CGAL::Polygon_mesh_processing;

// The uncut panel (the same bands) and the bodies of the cuts made on it.
struct TCGALCase
{
    Mesh Panel, Cutters;
    explicit TCGALCase(int Cuts)
    {
        TPanelCase &uncut = Panels(0);
        AddToMesh(Panel, meshcheck::WorldTriangles({uncut.Panel.get()}));
        TPanelCase &cut = Panels(Cuts);
        // The cuts' bodies for the built panel (its heights set); a fresh
        // copy of each cut, so that the measured panel stays as it is.
        for (int i = 0; i < cut.Panel->Cuts().Count(); ++i) {
            auto c = TFurnCut::CreateTemp(cut.Panel.get());
            c->Assign(*cut.Panel->Cuts()[i]);
            const auto body = c->CreateBody(cut.Panel.get());
            AddToMesh(Cutters, meshcheck::WorldTriangles({body.get()}));
        }
    }
    double Subtract(bool MeasureVolume) const
    {
        Mesh a = Panel, b = Cutters, out;
        if (!PMP::corefine_and_compute_difference(a, b, out))
            std::abort();
        return MeasureVolume ? CGAL::to_double(PMP::volume(out)) : 0;
    }
};

TCGALCase &CGALCase(int Cuts)
{
    static std::map<int, std::unique_ptr<TCGALCase>> cases;
    auto &c = cases[Cuts];
    if (!c)
        c = std::make_unique<TCGALCase>(Cuts);
    return *c;
}

void CheckCGALVolume(int Cuts)
{
    const double ours = meshcheck::MeshVolume({Panels(Cuts).Panel.get()}), peer = CGALCase(Cuts).Subtract(true);
    if (std::abs(ours - peer) > 1e-6 * std::abs(peer)) {
        std::fprintf(stderr, "panel with %d cuts: volume %.9g, CGAL %.9g\n", Cuts, ours, peer);
        std::abort();
    }
}

void BM_PanelCuts_CGAL(benchmark::State &state)
{
    const int n = int(state.range(0));
    CheckCGALVolume(n);
    const TCGALCase &c = CGALCase(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Subtract(false));
}
BENCHMARK(BM_PanelCuts_CGAL)->Arg(100)->Unit(benchmark::kMillisecond);
#endif

// Time / goal: below 1 meets it (the builds are measured in milliseconds).
void PrintGoal(const RatioReporter &R, const char *What, const char *Name, double GoalMs)
{
    const double ms = R.Time(Name);
    if (ms <= 0)
        return;
    std::printf("%-40s %.3f ms, %.0f panels/s, %.2f of the %.1f ms goal %s\n", What, ms, 1000 / ms, ms / GoalMs,
                GoalMs, ms <= GoalMs ? "ok" : "ABOVE GOAL");
}

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintGoal(r, "banded panel, no cuts", "BM_PanelBuild/0", 1);
        PrintGoal(r, "banded panel, 14 cuts", "BM_PanelBuild/14", 16.7);
        PrintGoal(r, "banded panel, 15 cuts", "BM_PanelBuild/15", 16.7);
        PrintGoal(r, "banded panel, 100 cuts", "BM_PanelBuild/100", 16.7);
        PrintGoal(r, "panel with 4 profiled bands", "BM_PanelBuildProfiled", 16.7);
        PrintGoal(r, "bent panel, 14 cuts, accuracy 0.1", "BM_PanelBuildBent", 16.7);
        // The cut application: the build with the cuts less the one without.
        // Per round of repetitions, as the other ratios.
        const auto *with = r.Times("BM_PanelBuild/100"), *without = r.Times("BM_PanelBuild/0"),
                   *peer = r.Times("BM_PanelCuts_CGAL/100");
        std::vector<double> ratios;
        if (with && without && peer)
            for (const auto &[i, a] : *with)
                for (const auto &[j, b] : *without)
                    for (const auto &[k, c] : *peer)
                        if (i == j && j == k && a > b)
                            ratios.push_back(c / (a - b));
        if (!ratios.empty()) {
            const TRatioSpread s{RatioReporter::Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                                 *std::max_element(ratios.begin(), ratios.end()), int(ratios.size())};
            std::printf("%-48s ours/peer = %s (goal >= 2.00x) %s\n", "100 cuts applied", FormatSpread(s).c_str(),
                        s.Median >= 2 ? "ok" : "BELOW GOAL");
        }
    });
}
