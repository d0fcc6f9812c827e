// The panel editor's checks and band signs: the contour check of a closed
// outline of 10,000 elements (lines with every tenth an arc) against the
// pairwise scan of every element against every other, both finding the
// same (no) faults; and a drafting layer of 10,000 lines, circles and arcs
// turned into an element list against filling the list from their
// geometry directly, both giving the same elements.
#include "editing/ContourCheck.h"
#include "editing/PanelButtSpecznaks.h"

#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"

#include "geometry/ContourCompare2d.h"
#include "geometry/Geometry2DElemList.h"

#include "BenchRatio.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>

namespace {
constexpr double Frame = 1000.0 / 60;
constexpr int CheckElems = 10000;

// A closed outline around a circle of 2,000: chords, every tenth an arc of
// the circle itself.
void Outline(T2DElemList &L, int N)
{
    const double r = 2000;
    for (int i = 0; i < N; ++i) {
        const T2DPoint p = PolarVector2D(r, 2 * M_PI * i / N), q = PolarVector2D(r, 2 * M_PI * (i + 1) / N);
        if (i % 10 == 9)
            L.AddArc(p, q, T2DPoint{0, 0}, true);
        else
            L.AddLine(p, q);
    }
}

bool IsEnd(const T2DElement &E, const T2DPoint &P)
{
    const T2DPoint a = E.IsLine() ? E.AsLine().Pos1 : E.AsArc().Pos1;
    const T2DPoint b = E.IsLine() ? E.AsLine().Pos2 : E.AsArc().Pos2;
    return Distance2D(a, P) <= 0.001 || Distance2D(b, P) <= 0.001;
}

// The check's equal-element and crossing steps as a scan of every pair; the
// number of faults found.
int PairwiseFaults(const T2DElemList &L)
{
    int faults = 0;
    const int n = L.Count();
    for (int a = n - 1; a >= 1; --a)
        for (int b = a - 1; b >= 0; --b)
            if (TContourComparator::CompareElems(*L.Objects(a), *L.Objects(b))) {
                ++faults;
                break;
            }
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            T2DPoint p1{0, 0}, p2{0, 0};
            const int c = L.Objects(i)->Intersect(*L.Objects(j), p1, p2);
            if (c > 0 && (!IsEnd(*L.Objects(i), p1) || !IsEnd(*L.Objects(j), p1) ||
                          (c == 2 && (!IsEnd(*L.Objects(i), p2) || !IsEnd(*L.Objects(j), p2)))))
                ++faults;
        }
    return faults;
}

void BM_CheckContour(benchmark::State &state)
{
    T2DElemList src;
    Outline(src, CheckElems);
    bool ok = false;
    auto work = [&] {
        // The check drops nothing here, so it may run on the same list.
        ok = TContourCheckEditorAction::CheckContour(src, actCloset, 1, 1, nullptr, nullptr, nullptr);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, ok && src.Count() == CheckElems, "the outline is faultless");
}
BENCHMARK(BM_CheckContour)->Unit(benchmark::kMillisecond);

void BM_CheckPairwise(benchmark::State &state)
{
    T2DElemList src;
    Outline(src, CheckElems);
    int faults = -1;
    for (auto _ : state)
        faults = PairwiseFaults(src);
    BenchExpect(state, faults == 0, "the outline is faultless");
}
BENCHMARK(BM_CheckPairwise)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int LayerElems = 10000;

void FillLayer(TOblBufer &Layer)
{
    const TPColor colour{0x808080, false};
    for (int i = 0; i < LayerElems; ++i) {
        const double x = i % 100 * 10, y = i / 100 * 10;
        switch (i % 5) {
        case 3:
            Layer.Add(std::make_unique<TOkr>(colour, 1, 0, OKR{{x, y}, 3}));
            break;
        case 4:
            Layer.Add(std::make_unique<TDug>(colour, 1, 0, 0, 0, DUGA{true, {x + 4, y}, {x, y + 4}, {x, y}}));
            break;
        default:
            Layer.Add(std::make_unique<TLin>(colour, 1, 0, 0, 0, LIN{{x, y}, {x + 8, y + 2}}));
        }
    }
}

// The same elements from the drafting records, one builder call each.
void FillDirectly(const TOblBufer &Layer, T2DElemList &Dest)
{
    for (int i = 0; i < Layer.Count(); ++i) {
        const TElement &e = *Layer.Items(i);
        const uint32_t colour = PColorToColor(e.ColorEl);
        T2DElement *made = nullptr;
        if (e.nom == ekLin) {
            const LIN &l = static_cast<const TLin &>(e).Tli;
            made = Dest.AddLine(l.pl1.xp, l.pl1.yp, l.pl2.xp, l.pl2.yp);
        } else if (e.nom == ekOkr) {
            const OKR &o = static_cast<const TOkr &>(e).TOk;
            made = Dest.AddCircle(o.pl1.xp, o.pl1.yp, o.RO);
        } else if (e.nom == ekDug) {
            const DUGA &d = static_cast<const TDug &>(e).Tdu;
            made = Dest.AddArc(T2DPoint{d.pl1.xp, d.pl1.yp}, T2DPoint{d.pl2.xp, d.pl2.yp}, T2DPoint{d.pl3.xp, d.pl3.yp},
                               d.ORN);
        }
        if (made)
            made->SetColor(colour);
    }
}

bool SameElements(const T2DElemList &A, const T2DElemList &B)
{
    if (A.Count() != B.Count())
        return false;
    for (int i = 0; i < A.Count(); ++i) {
        const T2DElement &a = *A.Objects(i), &b = *B.Objects(i);
        if (a.ElType() != b.ElType() || a.Color() != b.Color() || !TContourComparator::CompareElems(a, b))
            return false;
    }
    return true;
}

template <bool Ours>
void BM_LayerToList(benchmark::State &state)
{
    TOblBufer layer(TempLayerNumber);
    FillLayer(layer);
    T2DElemList reference;
    FillDirectly(layer, reference);
    T2DElemList dest;
    auto work = [&] {
        dest.Clear();
        if constexpr (Ours)
            ConvertOblBufer(layer, dest, 1);
        else
            FillDirectly(layer, dest);
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, SameElements(dest, reference), "the same elements");
}
BENCHMARK_TEMPLATE(BM_LayerToList, true)->Name("BM_ConvertOblBufer")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_LayerToList, false)->Name("BM_FillDirectly")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        const double t = rep.Time("BM_CheckContour");
        if (t > 0)
            std::printf("%-48s %.3f of a 60 Hz frame (goal <= 1) %s\n", "contour check, 10,000 elements", t / Frame,
                        t / Frame <= 1 ? "ok" : "ABOVE GOAL");
        PrintRatio(rep, "contour check against a pairwise scan of its steps", "BM_CheckContour", "BM_CheckPairwise", 0);
        PrintTimeRatio(rep, "layer of 10,000 to a list / filled directly", "BM_ConvertOblBufer", "BM_FillDirectly", 2.0);
    });
}
