// OblToElemList of a layer of 100,000 drafting elements (8 lines, one arc and
// one circle in every ten; a tenth of them inside blocks of ten) against
// filling an element list directly with the same elements from flat arrays of
// their records. Both sides make and free the same list objects each time;
// the lists are checked equal.
#include "BenchRatio.h"

#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/typeStruct.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int Elements = 100000;

struct TFlatElem
{
    uint8_t Kind;   // ekLin, ekOkr, ekDug
    uint32_t Color;
    DUGA G;         // a line's ends in pl1, pl2; a circle's centre in pl3, radius in pl1.xp
};

TFlatElem NthElem(int i)
{
    const double x = i * 0.01, y = std::fmod(i * 7.3, 500.0), r = 1 + i % 13;
    const uint32_t color = i % 3 ? NoElementColor : uint32_t(i & 0xFFFFFF);
    switch (i % 10) {
    case 8:
        return {ekDug, color, {i % 2 == 0, {x + r, y}, {x, y + r}, {x, y}}};
    case 9:
        return {ekOkr, color, {false, {r, 0}, {}, {x, y}}};
    default:
        return {ekLin, color, {false, {x, y}, {x + r, y + 1}, {}}};
    }
}

const std::vector<TFlatElem> &Flat()
{
    static const std::vector<TFlatElem> v = [] {
        std::vector<TFlatElem> r;
        for (int i = 0; i < Elements; ++i)
            r.push_back(NthElem(i));
        return r;
    }();
    return v;
}

std::unique_ptr<TElement> MakeElem(const TFlatElem &f)
{
    const TPColor c = ColorToPColor(f.Color);
    switch (f.Kind) {
    case ekDug:
        return std::make_unique<TDug>(c, 1, 0, 0, -1, f.G);
    case ekOkr:
        return std::make_unique<TOkr>(c, 1, 0, OKR{f.G.pl3, f.G.pl1.xp});
    default:
        return std::make_unique<TLin>(c, 1, 0, 0, -1, LIN{f.G.pl1, f.G.pl2});
    }
}

// The layer: elements 90,000 on in blocks of ten, the others loose.
void FillLayer(TOblBufer &B)
{
    const auto &f = Flat();
    for (int i = 0; i < Elements;) {
        if (i < Elements * 9 / 10) {
            B.Add(MakeElem(f[size_t(i++)]));
            continue;
        }
        auto blk = std::make_unique<TBlock>(TPColor{0, true}, "b", false);
        for (int k = 0; k < 10; ++k)
            blk->Structur.Add(MakeElem(f[size_t(i++)]));
        B.Add(std::move(blk));
    }
}

void FillDirect(T2DElemList &L)
{
    for (const TFlatElem &f : Flat()) {
        std::unique_ptr<T2DElement> e;
        switch (f.Kind) {
        case ekDug:
            e = std::make_unique<T2DArc>(T2DPoint{f.G.XD1(), f.G.YD1()}, T2DPoint{f.G.XD2(), f.G.YD2()},
                                         T2DPoint{f.G.XDC(), f.G.YDC()}, f.G.ORN);
            break;
        case ekOkr:
            e = std::make_unique<T2DCircle>(T2DPoint{f.G.XDC(), f.G.YDC()}, f.G.XD1());
            break;
        default:
            e = std::make_unique<T2DLine>(T2DPoint{f.G.XD1(), f.G.YD1()}, T2DPoint{f.G.XD2(), f.G.YD2()});
            break;
        }
        e->SetColor(f.Color);
        L.Add(std::move(e));
    }
}

bool SameLists(const T2DElemList &A, const T2DElemList &B)
{
    if (A.Count() != B.Count())
        return false;
    for (int i = 0; i < A.Count(); ++i) {
        const T2DElement &a = *A.Objects(i), &b = *B.Objects(i);
        if (a.ElType() != b.ElType() || a.Color() != b.Color())
            return false;
        T2DPoint a1, a2, b1, b2;
        a.Gabarits(a1, a2);
        b.Gabarits(b1, b2);
        if (a1.x != b1.x || a1.y != b1.y || a2.x != b2.x || a2.y != b2.y)
            return false;
        if (a.IsArc() && a.AsArc().ArcDir != b.AsArc().ArcDir)
            return false;
    }
    return true;
}

void BM_OblToElemList_100k(benchmark::State &state)
{
    TOblBufer layer(1);
    FillLayer(layer);
    T2DElemList ref;
    FillDirect(ref);
    {
        T2DElemList l;
        OblToElemList(layer, l, false, false);
        if (!BenchExpect(state, SameLists(l, ref), "lists differ"))
            return;
    }
    WarmUp([&] {
        T2DElemList l;
        OblToElemList(layer, l, false, false);
    });
    for (auto _ : state) {
        T2DElemList l;
        OblToElemList(layer, l, false, false);
        benchmark::DoNotOptimize(l.Count());
    }
}
BENCHMARK(BM_OblToElemList_100k)->Unit(benchmark::kMillisecond);

void BM_FillElemList_100k(benchmark::State &state)
{
    WarmUp([] {
        T2DElemList l;
        FillDirect(l);
    });
    for (auto _ : state) {
        T2DElemList l;
        FillDirect(l);
        benchmark::DoNotOptimize(l.Count());
    }
}
BENCHMARK(BM_FillElemList_100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    {
        // The first conversion in this fresh process, the layer filled first.
        TOblBufer layer(1);
        FillLayer(layer);
        T2DElemList l, ref;
        ColdCall("OblToElemList, 100k elements", "BM_OblToElemList_100k",
                 [&] { OblToElemList(layer, l, false, false); });
        FillDirect(ref);
        if (!SameLists(l, ref))
            return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "OblToElemList, 100k elements / direct fill", "BM_OblToElemList_100k",
                       "BM_FillElemList_100k", 2);
    });
}
