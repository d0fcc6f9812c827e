// Part fingerprints and position numbering on furniture-sized models: the
// hashing of 1,000 drilled, banded, grooved and covered panels (the document
// building and the string hash apart, the string hash beside xxHash's XXH32
// over the same bytes), the fingerprint numbering of a 5,000-part model
// afresh and as a check, and the comparison numbering of 1,000 panels.
#include "BenchRatio.h"

#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/Classes.h"
#include "tools/AutoArrangePositions.h"
#include "tools/Hashing3D.h"
#include "tools/NewArrangePositions.h"

#ifdef TV_HAVE_XXHASH
#include <xxhash.h>
#endif

#include <QSet>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Every panel gets the same name and thickness, so within a scene two panels can differ only in
// size, material and whatever the caller adds. The owner list keeps the panel; the returned
// pointer is for further setup only.
TFurnPanel *MakePanel(T3DObjectList *Owner, double W, double H, const QString &Mat)
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
    p->MakeRectangleContour(W, H);
    p->SetThickness(16);
    p->SetMaterialName(Mat);
    p->SetName(QStringLiteral("Панель"));
    return p;
}

// 1,000 panels of 40 holes, 4 bands, 2 grooves and 2 coverings each.
struct THashScene
{
    // Members are destroyed in reverse order, so the panel pointers and the drilling records,
    // whose holes are made with a panel as argument, go before the designer whose model owns the
    // panels. Keep the designer first.
    TDesigner3D DS;
    THoleDrilling Drilling;
    std::vector<TObject3D *> Panels;
    THashScene()
    {
        for (int i = 0; i < 1000; ++i) {
            // The cycles 97 and 31 share no factor and repeat together only after 3,007 panels, so
            // all 1,000 sizes are different. Widths run from 300 to 780 and heights from 200 to
            // 410.
            TFurnPanel *p = MakePanel(DS.Model(), 300 + i % 97 * 5, 200 + i % 31 * 7, QStringLiteral("ЛДСП"));
            // A step of 20 against a thickness of 16 leaves a gap of 4 between neighbours. The
            // hole positions below repeat this offset and must change with it.
            p->SetPosition(TVector3d(0, 0, 20.0 * i));
            for (int b = 0; b < 4; ++b) {
                TFurnButt *band = p->Butts().Add();
                band->SetElemIndex(b);
                band->SetMaterial(QStringLiteral("Кромка 2"));
                band->SetThickness(2);
            }
            for (int g = 0; g < 2; ++g) {
                TFurnCut *c = p->Cuts().Add();
                c->SetMaterial(QStringLiteral("Паз"));
                c->Contour().AddRectangle(T2DPoint{-2, 12}, T2DPoint{2, 16});
                // The grooves run at x = 20 and x = 120 over a length of 200, which is the
                // smallest panel height.
                c->Trajectory().AddLine(20 + 100 * g, 0, 20 + 100 * g, 200);
            }
            for (int s = 0; s < 2; ++s) {
                TFurnPlastic *c = p->Plastics().Add();
                c->SetMaterial(QStringLiteral("Пластик"));
                c->SetThickness(0.8);
                c->SetSide(s ? fpfBack : fpfFront);
            }
            Drilling.AddBody(p);
            // The record just made is fetched as the last one in the list, so nothing may add
            // another body between these two lines.
            TBodyDrillInfo *info = Drilling.Bodies[Drilling.Bodies.Count() - 1];
            for (int h = 0; h < 40; ++h) {
                auto hole = std::make_unique<TDrilledHole>(p, nullptr);
                // Holes are placed in model coordinates: for panel 3 the height is 60 + 16 = 76,
                // its upper face, and the direction points back into the panel. The largest
                // offsets, 283 and 150, stay below the smallest panel's 300 by 200.
                hole->Position = TVector3d(10 + 7 * h, 30 + (h % 5) * 30, 20.0 * i + 16);
                hole->Direction = TVector3d(0, 0, -1);
                hole->Radius = 2.5 + h % 3;
                hole->Depth = 10 + h % 4;
                hole->DrillMode = h % 7 == 0 ? hdmThrough : hdmBlind;
                // The record takes ownership here; the local pointer is empty afterwards.
                info->Holes.Add(std::move(hole));
            }
            Panels.push_back(p);
        }
    }
    // The saved documents of every panel in its first frame, as UTF-16LE bytes.
    std::vector<QByteArray> DocumentBytes(THashCalculator &Calc)
    {
        std::vector<QByteArray> r;
        // The static writers below are handed no settings, so this scope has to stay alive for the
        // whole loop.
        THashScope scope(&Calc.Settings());
        for (TObject3D *p : Panels) {
            TXBSDoc doc;
            auto *panel = static_cast<TFurnPanel *>(p);
            TContourHasher::WriteContour(panel->Contour(), doc.NodeNew("Contour"));
            TCutHasher::WritePanelCuts(panel->Cuts(), doc.NodeNew("Cuts"));
            TButtHasher::WriteButts(panel->Butts(), panel->Contour(), doc.NodeNew("Butts"));
            TDrillHoleList holes;
            // The holes are written from a separate working list, which leaves the scene's own
            // records for the other benchmarks. The lookup result is used unchecked, so each panel
            // must have been added to the drilling as a body.
            THoleHasher::AssignHoles(Drilling.Bodies.FindBodyInfo(p)->Holes, holes);
            THoleHasher::WriteHoles(holes, doc.NodeNew("Holes"));
            TMemoryStream m;
            doc.SaveToStream(m);
            QByteArray le;
            le.reserve(int(m.Size() * 2));
            // Each saved byte is followed by a zero byte, so 0x41 becomes 41 00. The result is
            // exactly twice the stream's size, which is what was reserved.
            for (int64_t i = 0; i < m.Size(); ++i) {
                le.append(m.Memory()[i]);
                le.append('\0');
            }
            r.push_back(le);
        }
        return r;
    }
};

THashScene &HashScene()
{
    // Built on the first call and kept until the process ends, so later callers get the same
    // panels without paying for them again.
    static THashScene scene;
    return scene;
}

void BM_HashPanels(benchmark::State &State)
{
    THashScene &s = HashScene();
    THashCalculator calc;
    // The calculator only points at the scene's drilling, which is static and so outlives it.
    calc.FDrilling = &s.Drilling;
    // Taken before the timing and compared again after it, to show that repeated hashing of an
    // unchanged panel gives the same value.
    const TObjectHash first = calc.Hash(s.Panels[0]);
    for (auto _ : State) {
        int64_t sum = 0;
        for (TObject3D *p : s.Panels)
            sum += calc.Hash(p)[0];
        // The sum gives every hash a visible use; without it the compiler could drop work whose
        // result nobody reads.
        benchmark::DoNotOptimize(sum);
    }
    BenchExpect(State, calc.Hash(s.Panels[0]) == first, "fingerprints differ between runs");
}
BENCHMARK(BM_HashPanels)->Unit(benchmark::kMillisecond);

std::vector<QByteArray> &Bytes()
{
    // The documents are made once, on the first call, which each benchmark makes ahead of its
    // timed loop. Both string hashes therefore read identical bytes and neither is charged for
    // building them.
    static std::vector<QByteArray> bytes = [] {
        THashCalculator calc;
        return HashScene().DocumentBytes(calc);
    }();
    return bytes;
}

void BM_StringHash_Ours(benchmark::State &State)
{
    const auto &bytes = Bytes();
    uint32_t first = HashLittle(bytes[0].constData(), size_t(bytes[0].size()), 0x1BD4CF9Du);
    for (auto _ : State) {
        uint32_t x = 0;
        for (const QByteArray &b : bytes)
            x ^= HashLittle(b.constData(), size_t(b.size()), 0x1BD4CF9Du);
        benchmark::DoNotOptimize(x);
    }
    BenchExpect(State, HashLittle(bytes[0].constData(), size_t(bytes[0].size()), 0x1BD4CF9Du) == first, "unstable");
    // The first document's length stands for all of them. The XXH32 benchmark counts in the same
    // way, so the two throughputs stay comparable.
    State.SetBytesProcessed(State.iterations() * int64_t(bytes.size()) * bytes[0].size());
}
BENCHMARK(BM_StringHash_Ours)->Unit(benchmark::kMicrosecond);

#ifdef TV_HAVE_XXHASH
void BM_StringHash_XXH32(benchmark::State &State)
{
    const auto &bytes = Bytes();
    // The seed is the one given to HashLittle, so both functions get equal input. The values
    // themselves are not compared across the two, only each with its own earlier result.
    const uint32_t first = XXH32(bytes[0].constData(), size_t(bytes[0].size()), 0x1BD4CF9Du);
    for (auto _ : State) {
        uint32_t x = 0;
        for (const QByteArray &b : bytes)
            x ^= XXH32(b.constData(), size_t(b.size()), 0x1BD4CF9Du);
        benchmark::DoNotOptimize(x);
    }
    BenchExpect(State, XXH32(bytes[0].constData(), size_t(bytes[0].size()), 0x1BD4CF9Du) == first, "unstable");
    State.SetBytesProcessed(State.iterations() * int64_t(bytes.size()) * bytes[0].size());
}
BENCHMARK(BM_StringHash_XXH32)->Unit(benchmark::kMicrosecond);
#endif

// About 5,000 parts: 600 panel shapes each 2 to 20 times, 50 assemblies,
// 2,000 fittings.
struct TNumberScene
{
    TDesigner3D DS;
    TFurnPositionOptions Options{};
    TNumberScene()
    {
        Options.SetDefault();
        Options.FArrangeFasteners = true;
        for (int i = 0; i < 600; ++i) {
            // The 30 multiples of 20 give 600 panels and the other 570 shapes, at 2 to 4 copies,
            // give 1,710: 2,310 panels in all.
            const int copies = i % 20 == 0 ? 20 : 2 + i % 3;
            for (int c = 0; c < copies; ++c) {
                // The width 200 + i alone makes each shape unique. Height and material depend on i
                // and not on c, so copies of a shape are equal and should share one position.
                TFurnPanel *p = MakePanel(DS.Model(), 200 + i, 100 + i % 13 * 10,
                                          i % 3 ? QStringLiteral("ЛДСП") : QStringLiteral("МДФ"));
                // Copies differ only in where they stand, which must not influence their number if
                // the expected count is to hold.
                p->SetPosition(TVector3d(0, 0, 20.0 * c));
            }
        }
        for (int i = 0; i < 50; ++i)
            TObject3D::CreateOwned<TFurnAsm>(DS.Model())->SetName(QStringLiteral("Сборка %1").arg(i % 20));
        // Fittings differ only by name here, so 2,000 of them reduce to 40 kinds, as the 50
        // assemblies above reduce to 20. The count of 660 relies on fasteners being switched on in
        // the options.
        for (int i = 0; i < 2000; ++i)
            TObject3D::CreateOwned<TFastener>(DS.Model())->SetName(QStringLiteral("Конфирмат %1").arg(i % 40));
        DS.Model()->Build();
        TAutoPositionMakerList();
    }
    void TAutoPositionMakerList()
    {
        // Cleared first so that a repeated call cannot leave entries from an earlier filling.
        List.Clear();
        NewArrangePositions::TAutoPositionMaker::FillArrangeListFromObjectList(DS.Model(), List);
    }
    TList3D List;
};

TNumberScene &NumberScene()
{
    static TNumberScene scene;
    return scene;
}

// Counts distinct position strings. Objects left with the same string, including those never
// numbered, add only one to the result.
int CountPositions(const TList3D &L)
{
    QSet<QString> s;
    for (TObject3D *o : L)
        s.insert(o->ArtPos());
    return int(s.size());
}

void BM_NumberAll(benchmark::State &State)
{
    TNumberScene &s = NumberScene();
    int positions = 0;
    for (auto _ : State) {
        // The maker is created inside the loop so that each pass starts without fingerprints kept
        // by an earlier one; the cached variant below reuses a single maker instead.
        NewArrangePositions::TAutoPositionMaker maker(nullptr);
        maker.SetOptions(s.Options);
        maker.SetArrangeMode(apmAll);
        maker.Arrange(s.List, nullptr);
        positions = CountPositions(s.List);
    }
    // 600 shapes, 20 assembly names, 40 fitting names.
    BenchExpect(State, positions == 660, "wrong number of positions");
}
BENCHMARK(BM_NumberAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with every fingerprint already made: the numbering itself.
void BM_NumberAll_HashesCached(benchmark::State &State)
{
    TNumberScene &s = NumberScene();
    NewArrangePositions::TAutoPositionMaker maker(nullptr);
    maker.SetOptions(s.Options);
    maker.SetArrangeMode(apmAll);
    // This untimed pass fills the maker's fingerprints. The timed loop must use the same maker, or
    // it would measure hashing again.
    maker.Arrange(s.List, nullptr);
    for (auto _ : State)
        maker.Arrange(s.List, nullptr);
    BenchExpect(State, CountPositions(s.List) == 660, "wrong number of positions");
}
BENCHMARK(BM_NumberAll_HashesCached)->Unit(benchmark::kMillisecond);

void BM_NumberCheck(benchmark::State &State)
{
    TNumberScene &s = NumberScene();
    {
        // Numbers the model first, so the check has consistent positions to look at even when this
        // benchmark is run alone.
        NewArrangePositions::TAutoPositionMaker maker(nullptr);
        maker.SetOptions(s.Options);
        maker.SetArrangeMode(apmAll);
        maker.Arrange(s.List, nullptr);
    }
    NewArrangePositions::TAutoPositionMaker maker(nullptr);
    maker.SetOptions(s.Options);
    maker.SetArrangeMode(apmCheck);
    TArrangeMessageList out;
    maker.SetOutput(&out);
    maker.SetCheckForWrongArtPos(true);
    maker.Arrange(s.List, nullptr);   // the fingerprints, cached
    for (auto _ : State) {
        // Emptied before each pass, so the final count covers the last check only and messages do
        // not pile up.
        out.Clear();
        maker.Arrange(s.List, nullptr);
    }
    BenchExpect(State, out.Count() == 0, "conflicts in a consistent model");
}
BENCHMARK(BM_NumberCheck)->Unit(benchmark::kMillisecond);

// 1,000 panels of 300 shapes, numbered by comparison.
struct TCompareScene
{
    TDesigner3D DS;
    TCompareScene()
    {
        // Panel 307 takes shape 7: width 207, height 100. Because 300 is even, panels 300 apart
        // also agree in parity and hence in material, which keeps the number of shapes at 300 and
        // not 600.
        for (int i = 0; i < 1000; ++i)
            MakePanel(DS.Model(), 200 + i % 300, 100 + i % 300 % 7 * 10, i % 2 ? QStringLiteral("ЛДСП") : QStringLiteral("МДФ"));
        DS.Model()->Build();
    }
};

// Carry the counts of the last comparison run to the report in main; they stay zero if that
// benchmark is not selected.
int GPairs = 0, GSearches = 0;

void BM_CompareAll(benchmark::State &State)
{
    static TCompareScene s;
    int positions = 0;
    for (auto _ : State) {
        TFurnModelPositionMaker maker(nullptr);
        maker.Options.SetDefault();
        maker.SetArrangeMode(fpmAll);
        maker.ArrangeList(s.DS.Model());
        GPairs = maker.PanelPairs();
        GSearches = maker.ContourSearches();
        QSet<QString> p;
        for (int i = 0; i < s.DS.Model()->Count(); ++i)
            p.insert(s.DS.Model()->GetObjectByIndex(i)->ArtPos());
        positions = int(p.size());
    }
    BenchExpect(State, positions == 300, "wrong number of positions");
}
BENCHMARK(BM_CompareAll)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    ColdCall("fingerprints of 1,000 panels", "BM_HashPanels", [] {
        THashScene &s = HashScene();
        THashCalculator calc;
        calc.FDrilling = &s.Drilling;
        for (TObject3D *p : s.Panels)
            calc.Hash(p);
    });
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
#ifdef TV_HAVE_XXHASH
        PrintTimeRatio(r, "string hash over the panels' document bytes vs XXH32", "BM_StringHash_Ours",
                   "BM_StringHash_XXH32", 1.5);
#endif
        // Both runs number the same list, so the ratio shows how much of the whole run is left
        // once the fingerprints exist.
        PrintTimeRatio(r, "numbering with cached fingerprints vs the whole apmAll run", "BM_NumberAll_HashesCached",
                   "BM_NumberAll", 0.1);
        // The percentage is searches over pairs, so 50 searches in 2,000 pairs print 2.5. With no
        // pairs it prints 0.0 and avoids dividing by zero.
        std::printf("comparison numbering: %d panel pairs, %d (%.1f %%) reached the outline search\n", GPairs,
                    GSearches, GPairs ? 100.0 * GSearches / GPairs : 0.0);
    });
}
