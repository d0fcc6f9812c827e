// Flat views of 3D objects.
//
// The object view drawer on a cabinet of 500 objects (8 panels split into
// cells and 492 tessellated fasteners, about 200,000 triangles) from the
// front, hidden lines drawn thin and fused: the whole Draw, and the time of
// each stage (feeding the hidden-line model, hiding, sorting the pieces to
// the objects, fusing, drawing) taken at the drawer's progress reports, with
// the peak heap. Goal: everything beyond the hiding under a quarter of the
// whole.
//
// The position leaders of the same 500 objects, each with a position, in
// four views: CheckNeededPositions and AlignAndDrawSPC of every view. Goal:
// under 50 ms in all.
#include "BenchRatio.h"

#include "HLCabinetFixture.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "drawings/DrawingsObjects3DView.h"

#include <QCoreApplication>

#include <malloc.h>

#include <chrono>
#include <cstdio>

using namespace drawings;

namespace {

constexpr int ObvCells = 42;
constexpr int ObvFasteners = 492;

struct TObvScene
{
    std::unique_ptr<TDesigner3D> DS;
    int Triangles = 0;
};

TObvScene &ObvScene()
{
    static TObvScene s;
    if (!s.DS) {
        s.DS = std::make_unique<TDesigner3D>();
        s.Triangles = hlcabinet::MakeCabinet(*s.DS, ObvCells, ObvFasteners, 16);
        for (int i = 0; i < s.DS->Model()->Count(); ++i)
            (*s.DS->Model())[i]->SetArtPos(QString::number(i + 1));
    }
    return s;
}

TVtModelViewParams ObvParams()
{
    TVtModelViewParams p;
    p.ViewStyle = 3;
    p.OptimizeLines = true;
    p.MakeObjectsBlocks = true;
    p.PositionsEnabled = true;
    p.PositionsForFast = p.PositionsForDetails = p.PositionsForAsm = true;
    return p;
}

size_t ObvHeap()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// One Draw with its stages; the element count for the checks.
struct TObvStages
{
    double UntilSorting = 0, Sort = 0, Fuse = 0, Drawing = 0, Total = 0;
    double PeakMB = 0;
    int Elements = 0;
};

// The stages start at the first report of their text: up to "Добавление
// видимых линий..." the feeding and the hiding, then the sorting, the fusing
// ("Объединение линий...") and the drawing ("Отрисовка объектов...").
TObvStages ObvDraw(int Style = 3)
{
    TObvScene &s = ObvScene();
    using clock = std::chrono::steady_clock;
    TObjViewDrawer d(avFront);
    TVtModelViewParams p = ObvParams();
    p.ViewStyle = Style;
    d.SetParams(p);
    const auto t0 = clock::now();
    clock::time_point sorting{}, fusing{}, drawing{};
    const size_t before = ObvHeap();
    size_t peak = before;
    d.SetOnProgress([&](double, bool &, const QString &Info) {
        peak = std::max(peak, ObvHeap());
        const auto now = clock::now();
        if (Info == QStringLiteral("Добавление видимых линий...") && sorting == clock::time_point{})
            sorting = now;
        else if (Info == QStringLiteral("Объединение линий...") && fusing == clock::time_point{})
            fusing = now;
        else if (Info == QStringLiteral("Отрисовка объектов...") && drawing == clock::time_point{})
            drawing = now;
    });
    TList3D all;
    all.AddList(s.DS->Model());
    d.Draw(*s.DS, all);
    const auto t1 = clock::now();
    const auto ms = [](clock::time_point a, clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    TObvStages r;
    r.UntilSorting = ms(t0, sorting);
    r.Sort = ms(sorting, fusing);
    r.Fuse = ms(fusing, drawing);
    r.Drawing = ms(drawing, t1);
    r.Total = ms(t0, t1);
    r.PeakMB = double(std::max(peak, ObvHeap()) - before) / 1048576;
    r.Elements = d.OblBufer().Count();
    return r;
}

void BM_ObjViewDraw_Front(benchmark::State &State)
{
    ObvScene();
    for (auto _ : State)
        benchmark::DoNotOptimize(ObvDraw().Elements);
}
BENCHMARK(BM_ObjViewDraw_Front)->Unit(benchmark::kMillisecond)->Iterations(3);

struct TObvViews
{
    std::vector<std::unique_ptr<TObjViewDrawer>> Drawers;
};

TObvViews &ObvViews()
{
    static TObvViews v;
    if (v.Drawers.empty()) {
        TObvScene &s = ObvScene();
        TList3D all;
        all.AddList(s.DS->Model());
        TVtModelViewParams p = ObvParams();
        p.ViewStyle = 2;
        for (TAssemblyViewType t : {avFront, avLeft, avTop, avRight}) {
            v.Drawers.push_back(std::make_unique<TObjViewDrawer>(t));
            v.Drawers.back()->SetParams(p);
            v.Drawers.back()->Draw(*s.DS, all);
        }
    }
    return v;
}

// The rectangles' leader state back to as drawn, the flat lists refilled.
void ObvResetPositions(TObvViews &V, std::vector<std::vector<TObjectViewRect *>> &Saved)
{
    if (Saved.empty())
        for (auto &d : V.Drawers)
            Saved.emplace_back(d->FlatRectList().begin(), d->FlatRectList().end());
    for (size_t i = 0; i < V.Drawers.size(); ++i) {
        TRectList &flat = V.Drawers[i]->FlatRectList();
        flat.Clear();
        for (TObjectViewRect *r : Saved[i]) {
            flat.Add(r);
            r->DrawSPC = false;
            r->Calculated = false;
            r->ViewBrothers.Clear();
        }
    }
}

int ObvPositions(TObvViews &V)
{
    TDrawerListPositions list;
    for (auto &d : V.Drawers)
        list.Add(d.get());
    list.SetParams(ObvParams());
    list.CheckNeededPositions();
    for (auto &d : V.Drawers)
        d->AlignAndDrawSPC();
    int n = 0;
    for (auto &d : V.Drawers)
        for (TObjectViewRect *r : d->FlatRectList())
            n += r->DrawSPC;
    return n;
}

void BM_Positions_FourViews(benchmark::State &State)
{
    TObvViews &v = ObvViews();
    std::vector<std::vector<TObjectViewRect *>> saved;
    int leaders = 0;
    for (auto _ : State) {
        State.PauseTiming();
        ObvResetPositions(v, saved);
        State.ResumeTiming();
        leaders = ObvPositions(v);
    }
    State.counters["leaders"] = leaders;
}
BENCHMARK(BM_Positions_FourViews)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    ObvScene();
    {
        TObvStages r;
        ColdCall("Draw of the 500-object cabinet", "BM_ObjViewDraw_Front", [&] { r = ObvDraw(); });
        // Feeding alone: the same view without the hidden-line pass.
        // Each figure the least of three runs (the first runs of a process
        // still grow the heap).
        const auto best = [](int Style) {
            TObvStages b = ObvDraw(Style);
            for (int i = 0; i < 2; ++i) {
                const TObvStages n = ObvDraw(Style);
                if (n.Total < b.Total)
                    b = n;
            }
            return b;
        };
        const TObvStages wire = best(1);
        r = best(3);
        const double hide = std::max(0.0, r.UntilSorting - wire.UntilSorting);
        const double beyond = r.Sort + r.Fuse + r.Drawing;
        std::printf("500 objects, %d triangles: feeding %.1f ms, hidden lines %.1f ms, sorting %.1f ms, "
                    "fusing %.1f ms, drawing %.1f ms; total %.1f ms, peak heap %.1f MB; %d top elements\n"
                    "beyond the hidden-line pass (sorting, fusing, drawing): %.1f %% of the whole (goal < 25 %%)\n",
                    ObvScene().Triangles, wire.UntilSorting, hide, r.Sort, r.Fuse, r.Drawing, r.Total, r.PeakMB,
                    r.Elements, 100 * beyond / r.Total);
    }
    {
        TObvViews &v = ObvViews();
        std::vector<std::vector<TObjectViewRect *>> saved;
        ObvResetPositions(v, saved);
        int n = 0;
        ColdCall("leaders of 500 objects in four views", "BM_Positions_FourViews", [&] { n = ObvPositions(v); });
        std::printf("leaders drawn: %d\n", n);
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "CheckNeededPositions and AlignAndDrawSPC, 500 objects, four views",
                      "BM_Positions_FourViews", 50.0, "ms");
    });
}
