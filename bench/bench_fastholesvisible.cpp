// The fastener holes visibility frame offscreen: its tree built for 500
// fasteners of four hole kinds each (2,500 nodes), and one mask added through
// "+" that unticks a quarter of the holes. Goal: one 60 Hz frame each.
#include "BenchRatio.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorFastHolesVisible.h"
#include "drawings/ui/VorMaskList.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using namespace drawings;

namespace {

// Two checks below rest on this count: a full tree has 500 * 5 = 2,500 nodes, and the mask must
// leave 500 * 3 = 1,500 holes ticked.
constexpr int FhvFasteners = 500;

// List keeps a pointer to Filter, so both live in one object, together with the Designer whose
// model owns the fasteners.
struct TFastHolesBenchModel
{
    TDesigner3D Designer;
    TFastenerList List;
    TCreateDrawingsParamsObjFilter Filter{"FastFilter", QString()};

    TFastHolesBenchModel()
    {
        RegisterFurnitureClasses();
        const double kinds[][2] = {{5, 13}, {8, 30}, {15, 12}, {35, 12}};
        for (int i = 0; i < FhvFasteners; ++i) {
            auto *f = TObject3D::CreateOwned<TFastener>(Designer.Model());
            // One arg() call fills both %1 markers, padded to four digits: i = 7 gives "Крепеж
            // 0007\rART-0007", so no two fasteners share a name.
            f->SetName(QStringLiteral("Крепеж %1\rART-%1").arg(i, 4, 10, QLatin1Char('0')));
            for (const auto &k : kinds) {
                THole *h = f->Holes().NewHole();
                h->Direction = TVector3d(0, 0, -1);
                // Each pair is a diameter, then a depth; {8, 30} is the kind that the mask in
                // FhvAddMask picks out.
                h->SetDiameter(k[0]);
                h->Depth = k[1];
                h->DrillMode = hdmBlind;
            }
        }
        List.FastFilter = &Filter;
        List.AddFasteners(*Designer.Model());
    }
};

TFastHolesBenchModel &FhvModel()
{
    // Allocated once and never deleted, so the model's destructor does not run after main has
    // destroyed its QApplication.
    static auto *m = new TFastHolesBenchModel;
    return *m;
}

// The tree built anew; the number of its nodes.
int FhvBuild(TFrameFastHolesVisible &F)
{
    TFastHolesBenchModel &m = FhvModel();
    F.AddFasteners(&m.List, &m.Filter);
    int nodes = 0;
    // The iterator visits fasteners and holes alike, collapsed branches included.
    for (QTreeWidgetItemIterator it(F.VTFastTree()); *it; ++it)
        ++nodes;
    return nodes;
}

// One mask added through "+"; the number of holes it left ticked.
int FhvAddMask(TFrameFastHolesVisible &F)
{
    F.MaskList()->EditMask()->setText(QStringLiteral("*d=8x30?"));
    F.MaskList()->ButtonMaskAdd()->click();
    int ticked = 0;
    // The parent() test drops the top-level items, which are the fasteners, so only holes are
    // counted.
    for (QTreeWidgetItemIterator it(F.VTFastTree()); *it; ++it)
        ticked += (*it)->parent() && (*it)->checkState(0) == Qt::Checked;
    return ticked;
}

void BM_FastHolesBuild(benchmark::State &state)
{
    TFrameFastHolesVisible f;
    f.show();
    // This first build is checked off the clock; the timed loop then refills the same frame.
    if (!BenchExpect(state, FhvBuild(f) == FhvFasteners * 5, "every fastener with its four hole kinds"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(FhvBuild(f));
}
BENCHMARK(BM_FastHolesBuild)->Unit(benchmark::kMillisecond);

void BM_FastHolesMask(benchmark::State &state)
{
    TFrameFastHolesVisible f;
    f.show();
    FhvBuild(f);
    if (!BenchExpect(state, FhvAddMask(f) == FhvFasteners * 3, "the mask unticks one kind of every fastener"))
        return;
    for (auto _ : state) {
        // The previous pass left a quarter of the holes unticked; the rebuild, kept off the clock,
        // gives each pass a fresh tree to mask.
        state.PauseTiming();
        FhvBuild(f);
        state.ResumeTiming();
        benchmark::DoNotOptimize(FhvAddMask(f));
    }
}
BENCHMARK(BM_FastHolesMask)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the default has to be set
    // before that; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ColdCall("Fastener holes tree of 500 fasteners, built", "BM_FastHolesBuild", [] {
        TFrameFastHolesVisible f;
        FhvBuild(f);
    });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Fastener holes tree of 500 fasteners, built", "BM_FastHolesBuild", 16.7, "ms");
        PrintTimeGoal(rep, "One mask added to that tree and applied", "BM_FastHolesMask", 16.7, "ms");
    });
}
