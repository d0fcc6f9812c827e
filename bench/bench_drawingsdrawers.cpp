// The drawing generator's building blocks: grouping drilled holes with their
// callouts against a plain stable sort by the same keys, the fastener check
// list over a large model, and the fragment cache against the fragment
// reader alone.
#include "BenchRatio.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawers.h"
#include "drawings/DrawingsParams.h"

#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace drawings;

namespace {

// 5,000 holes of 40 kinds (diameter, depth, side, drill mode) on 30 fasteners.
struct TBenchHoles
{
    // The holes below keep raw pointers to the fasteners made in this designer's model. Members
    // are destroyed in reverse order, so standing first keeps the fasteners alive until the holes
    // are gone.
    TDesigner3D Designer;
    std::vector<TFastener *> Fasteners;
    // Owned keeps the holes alive, and Holes lists the same objects in the same order as the raw
    // pointers that GroupBy_Diam_Depth_Fast_Type takes. Add to both together.
    std::vector<std::unique_ptr<TDrilledHole>> Owned;
    std::vector<TDrilledHole *> Holes;
    QStringList Names;

    TBenchHoles()
    {
        // The fixed seed repeats the same number sequence in each run, so timings from different
        // runs work on the same mix of kinds and fasteners.
        std::mt19937 rnd(84);
        for (int f = 0; f < 30; ++f) {
            auto *fast = TObject3D::CreateOwned<TFastener>(Designer.Model());
            // Padding to two digits gives "Крепёж 00" to "Крепёж 29". The names are distinct, so a
            // name's index in Names is also its fastener's number.
            fast->SetName(QStringLiteral("Крепёж %1").arg(f, 2, 10, QChar('0')));
            Fasteners.push_back(fast);
            Names.append(fast->Name());
        }
        static const double Diams[5] = {5, 8, 10, 15, 35};
        static const double Depths[4] = {10, 12, 13, 30};
        static const TVector3d Dirs[3] = {TVector3d(0, 0, -1), TVector3d(0, 0, 1), TVector3d(1, 0, 0)};
        for (int i = 0; i < 5000; ++i) {
            // One number picks the whole kind: 37 gives diameter Diams[2] = 10, depth Depths[7 %
            // 4] = 30, direction Dirs[1] = (0, 0, 1), and blind since 37 % 7 is 2. Kinds 20 apart
            // share diameter and depth but differ in direction, because 20 is not a multiple of 3.
            const int kind = int(rnd() % 40);
            TFastener *f = Fasteners[rnd() % Fasteners.size()];
            auto h = std::make_unique<TDrilledHole>(nullptr, f);
            h->SetDiameter(Diams[kind % 5]);
            h->Depth = Depths[(kind / 5) % 4];
            h->Direction = Dirs[kind % 3];
            h->DrillMode = kind % 7 == 0 ? hdmThrough : hdmBlind;
            h->Position = TVector3d(double(rnd() % 2000), double(rnd() % 600), 0);
            // The raw pointer is taken before the move, which empties h. Moving the unique_ptr
            // does not move the hole, so the stored pointer stays valid.
            Holes.push_back(h.get());
            Owned.push_back(std::move(h));
        }
    }
};

TBenchHoles &BenchHoles()
{
    // Built on the first call and then shared. Callers fetch it before they start timing, so the
    // construction stays out of the figures.
    static TBenchHoles h;
    return h;
}

// The first test that matches decides, so a through hole ranks 0 even if it would meet a later
// test too. Rank 4 means that no test matched; BenchSortAndText leaves such holes out of its
// total.
int BenchKindRank(const TDrilledHole &H)
{
    if (THoleType::IsSkvoznHole(H))
        return 0;
    if (THoleType::IsFrontHole(H))
        return 1;
    if (THoleType::IsBackHole(H))
        return 2;
    if (THoleType::IsTorecHole(H))
        return 3;
    return 4;
}

// The groups and their callouts.
size_t BenchGroupAndText(const TBenchHoles &B)
{
    size_t n = 0;
    GroupBy_Diam_Depth_Fast_Type(
        B.Holes,
        [&](std::vector<TDrilledHole *> &G) {
            // The first hole stands for its group, whose members share the keys. Adding the
            // callout's length and the group's size makes the total depend on both the texts and
            // the number of holes reported, which is what the comparison with BenchSortAndText
            // rests on.
            n += size_t(TDrawingCalc::GetHolesText(*G.front(), int(G.size()), true, true).size()) + G.size();
        },
        &B.Names);
    return n;
}

// The same holes sorted by the same keys (first-occurrence order of
// diameter and depth, kind, name order), one stable sort, then one callout
// per run of equal keys.
size_t BenchSortAndText(const TBenchHoles &B)
{
    struct TKeyed
    {
        int Diam, Depth, Kind, Name;
        TDrilledHole *Hole;
    };
    std::vector<double> diams, depths;
    // Returns the index of the first seen value within 0.001 of V, or appends V and returns its
    // new index. The values 8, 5, 8.0004 rank 0, 1, 0.
    const auto rank = [](std::vector<double> &Seen, double V) {
        for (size_t i = 0; i < Seen.size(); ++i)
            if (std::fabs(Seen[i] - V) < 0.001)
                return int(i);
        Seen.push_back(V);
        return int(Seen.size() - 1);
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(B.Holes.size());
    // Depth stays 0 in this pass, because depth ranks need one list per diameter and the number of
    // diameters is known only when the pass ends. A fastener name missing from Names gets -1 from
    // indexOf.
    for (TDrilledHole *h : B.Holes) {
        const int d = rank(diams, h->Diameter());
        keyed.push_back({d, 0, BenchKindRank(*h), int(B.Names.indexOf(h->Fastener->Name())), h});
    }
    // Depth ranks are first occurrences within each diameter.
    std::vector<std::vector<double>> depthsOf(diams.size());
    // This must run before the sort, while keyed is still in hole order; afterwards "first
    // occurrence" would mean something else. A depth of 30 may rank 0 under one diameter and 2
    // under another.
    for (TKeyed &k : keyed)
        k.Depth = rank(depthsOf[size_t(k.Diam)], k.Hole->Depth);
    // Stability keeps holes with equal keys in input order, so the hole that starts a run is the
    // earliest of its group.
    std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed &a, const TKeyed &b) {
        return std::tie(a.Diam, a.Depth, a.Kind, a.Name) < std::tie(b.Diam, b.Depth, b.Kind, b.Name);
    });
    size_t n = 0;
    // Here j stops at the first hole whose keys differ, so j - i is the run length. For keys A A A
    // B the first pass counts 3 holes and the next starts at index 3.
    for (size_t i = 0; i < keyed.size();) {
        size_t j = i + 1;
        while (j < keyed.size() && keyed[j].Diam == keyed[i].Diam && keyed[j].Depth == keyed[i].Depth &&
               keyed[j].Kind == keyed[i].Kind && keyed[j].Name == keyed[i].Name)
            ++j;
        // Runs of unranked holes or of names outside the list add nothing, neither text nor count.
        if (keyed[i].Kind < 4 && keyed[i].Name >= 0)
            n += size_t(TDrawingCalc::GetHolesText(*keyed[i].Hole, int(j - i), true, true).size()) + (j - i);
        i = j;
    }
    return n;
}

void BM_GroupBy_Diam_Depth_Fast_Type_5000(benchmark::State &state)
{
    const TBenchHoles &b = BenchHoles();
    // Both totals are computed once, ahead of the timed loop. If they differ, the benchmark ends
    // here, since a ratio between unequal jobs would mean nothing.
    if (!BenchExpect(state, BenchGroupAndText(b) == BenchSortAndText(b), "groups equal to the sorted runs"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchGroupAndText(b));
}
BENCHMARK(BM_GroupBy_Diam_Depth_Fast_Type_5000)->Unit(benchmark::kMicrosecond);

void BM_StableSortSameKeys_5000(benchmark::State &state)
{
    const TBenchHoles &b = BenchHoles();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchSortAndText(b));
}
BENCHMARK(BM_StableSortSameKeys_5000)->Unit(benchmark::kMicrosecond);

// 2,000 fasteners of four holes each, 20 masks.
struct TBenchFastModel
{
    TDesigner3D Designer;
    TCreateDrawingsParamsObjFilter Filter{"FastFilter", QString()};

    TBenchFastModel()
    {
        for (int f = 0; f < 2000; ++f) {
            auto *fast = TObject3D::CreateOwned<TFastener>(Designer.Model());
            // The 150 names repeat over 2,000 fasteners, so a name occurs 13 or 14 times. As 150
            // is a multiple of 6, fasteners of one name also have the same four hole diameters.
            fast->SetName(QStringLiteral("Фурнитура %1").arg(f % 150));
            for (int i = 0; i < 4; ++i) {
                THole *h = fast->Holes().NewHole();
                // Fastener 7 gets diameters 6, 7, 8, 9 with depths 10, 11, 12, 13, the last one
                // drilled through.
                h->SetDiameter(5 + (f + i) % 6);
                h->Depth = 10 + i;
                h->DrillMode = i == 3 ? hdmThrough : hdmBlind;
            }
        }
        // For m = 3 the mask is "*урнитура 21*[d=8*".
        for (int m = 0; m < 20; ++m)
            Filter.Exceptions.append(QStringLiteral("*урнитура %1*[d=%2*").arg(m * 7).arg(5 + m % 6));
        Filter.UserChecked.append(QStringLiteral("Фурнитура 7 [D=5x10]"));
        Filter.UserUnChecked.append(QStringLiteral("Фурнитура 1 [D=6x10]"));
    }
};

TBenchFastModel &BenchFastModel()
{
    static TBenchFastModel m;
    return m;
}

void BM_FastenerList_AddAndUnCheck_2000(benchmark::State &state)
{
    TBenchFastModel &m = BenchFastModel();
    for (auto _ : state) {
        TFastenerList list;
        // The list only points to the filter, which the shared fixture owns and which outlives it.
        // It is set before the two calls that are being measured.
        list.FastFilter = &m.Filter;
        list.AddFasteners(*m.Designer.Model());
        list.UnCheckAllHoles();
        benchmark::DoNotOptimize(list.Count());
    }
}
BENCHMARK(BM_FastenerList_AddAndUnCheck_2000)->Unit(benchmark::kMillisecond);

// 1,000 distinct fragment files of 20 lines each.
struct TBenchFragments
{
    // QTemporaryDir deletes its folder when destroyed. As part of a function static it lasts past
    // the end of main, so the files stay readable for the benchmarks.
    QTemporaryDir Dir;
    QStringList Files;

    TBenchFragments()
    {
        for (int f = 0; f < 1000; ++f) {
            TOblBufer b(TempLayerNumber);
            // The lines run from (i, 0) to (i, f + 1). The height is what makes the files differ:
            // 1 in f0.frw, 1000 in f999.frw.
            for (int i = 0; i < 20; ++i)
                AddLin(&b, TPColor{0, false}, 1, 0, 0, 0, LIN{Pnt{double(i), 0}, Pnt{double(i), double(f + 1)}});
            Files.append(Dir.path() + QStringLiteral("/f%1.frw").arg(f));
            TRWFiles::WriteFrgToFile(b, Files.back());
        }
    }
};

TBenchFragments &BenchFragments()
{
    static TBenchFragments f;
    return f;
}

void BM_CachedFragments_FirstReads_1000(benchmark::State &state)
{
    const TBenchFragments &f = BenchFragments();
    for (auto _ : state) {
        // Clearing inside the loop makes each pass start with an empty cache; otherwise the second
        // pass would measure hits. The time to clear is part of the figure.
        TCachedFragments::Clear();
        for (const QString &name : f.Files)
            benchmark::DoNotOptimize(TCachedFragments::GetFragment(name));
    }
    BenchExpect(state, TCachedFragments::Count() == 1000, "every fragment cached");
    TCachedFragments::Clear();
}
BENCHMARK(BM_CachedFragments_FirstReads_1000)->Unit(benchmark::kMillisecond);

void BM_ReadFrgFromFileMstb_1000(benchmark::State &state)
{
    const TBenchFragments &f = BenchFragments();
    for (auto _ : state)
        for (const QString &name : f.Files) {
            // A new buffer for each file keeps lines from piling up across reads.
            TOblBufer b(TempLayerNumber);
            double mm = 1;
            benchmark::DoNotOptimize(TRWFiles::ReadFrgFromFileMstb(name, b, mm));
        }
}
BENCHMARK(BM_ReadFrgFromFileMstb_1000)->Unit(benchmark::kMillisecond);

void BM_CachedFragments_Hit(benchmark::State &state)
{
    const TBenchFragments &f = BenchFragments();
    TCachedFragments::Clear();
    // Filling the cache with the whole set first means the timed call looks up one entry among
    // 1,000 and reads no file.
    for (const QString &name : f.Files)
        TCachedFragments::GetFragment(name);
    const QString name = f.Files[500];
    for (auto _ : state)
        benchmark::DoNotOptimize(TCachedFragments::GetFragment(name));
    TCachedFragments::Clear();
}
BENCHMARK(BM_CachedFragments_Hit)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CreateDrawingsParams();
    {
        // Each fixture is fetched before its ColdCall, so the cold figure covers the work and not
        // the building of the data.
        const TBenchHoles &h = BenchHoles();
        ColdCall("grouping 5,000 holes with callouts", "BM_GroupBy_Diam_Depth_Fast_Type_5000",
                 [&] { benchmark::DoNotOptimize(BenchGroupAndText(h)); });
        TBenchFastModel &m = BenchFastModel();
        ColdCall("fastener list of 2,000 fasteners, 20 masks", "BM_FastenerList_AddAndUnCheck_2000", [&] {
            TFastenerList list;
            list.FastFilter = &m.Filter;
            list.AddFasteners(*m.Designer.Model());
            list.UnCheckAllHoles();
        });
        const TBenchFragments &f = BenchFragments();
        ColdCall("first reads of 1,000 fragments", "BM_CachedFragments_FirstReads_1000", [&] {
            for (const QString &name : f.Files)
                TCachedFragments::GetFragment(name);
        });
        // The cold call leaves the cache full, so it is emptied before the registered benchmarks
        // run.
        TCachedFragments::Clear();
    }
    // Results are looked up by benchmark name, so these strings must follow any renaming of the
    // functions. The units passed match the ones the benchmarks were registered with.
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "GroupBy_Diam_Depth_Fast_Type / stable_sort by the same keys",
                       "BM_GroupBy_Diam_Depth_Fast_Type_5000", "BM_StableSortSameKeys_5000", 3);
        PrintTimeGoal(rep, "AddFasteners + UnCheckAllHoles, 2,000 fasteners", "BM_FastenerList_AddAndUnCheck_2000",
                      16.7, "ms");
        PrintTimeRatio(rep, "first reads of 1,000 fragments / ReadFrgFromFileMstb alone",
                       "BM_CachedFragments_FirstReads_1000", "BM_ReadFrgFromFileMstb_1000", 1.2);
        PrintTimeGoal(rep, "GetFragment hit", "BM_CachedFragments_Hit", 1000, "ns");
    });
}
