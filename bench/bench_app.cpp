// The main window with a library of 500 panel door designs, offscreen: from
// creating the window with the library named on its command line to the
// window shown and painted (the library read, the design list filled and
// sorted, the first design loaded into its page), and switching between two
// designs of the list (a new working copy, the page filled from it, the
// window painted again). The goals are absolute: under half a second to the
// window, a switch within one frame at 60 Hz. The program's process start
// and the application object come before this and are not measured; the
// process's first window (fonts, style and pictures made then) and its first
// switch are timed once and printed as the cold figures.
#include "BenchRatio.h"

#include "app/FormTalvenors.h"
#include "core/DraftModule.h"
#include "core/VorParams.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"
#include "furniture/FurnParts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kDesigns = 500;

struct Inputs
{
    QTemporaryDir dir;
    QString file;
    TDraftModuleState draft;
    std::unique_ptr<TVtParams> params;

    Inputs()
    {
        // Settings of a folder of their own: nothing of the user's is read.
        QDir().mkpath(dir.filePath(QStringLiteral("Settings")));
        SetProgramFolders(dir.path(), dir.filePath(QStringLiteral("Settings")));
        params = std::make_unique<TVtParams>(QString(), false, &draft);
        VtParams = params.get();
        TDoorsLibrary lib;
        for (int i = 0; i < kDesigns; ++i) {
            TDoorParamsPanels *p = lib.NewDoorPanels();
            // Names in no order, so that the list is really sorted.
            p->SetName(QStringLiteral("Фасад %1").arg((i * 7919) % kDesigns));
            p->Material()->SetMaterialName(QStringLiteral("МДФ %1\rM-%2").arg(16 + i % 4).arg(i));
            p->Material()->SetThickness(16 + i % 4);
            for (TFurnButt *b : {p->ButtLeft(), p->ButtRight(), p->ButtTop(), p->ButtBottom()}) {
                b->SetMaterial(QStringLiteral("Кромка ПВХ 2 мм"));
                b->SetThickness(2);
                b->SetWidth(22);
            }
            p->SetParts({QStringLiteral("Ручка"), QStringLiteral("Доводчик")});
        }
        file = dir.filePath(QStringLiteral("Фасады.qdl"));
        lib.SaveToFile(file);
        // The first window of the process, timed once: fonts, style and
        // pictures are made here and kept for every later window; then its
        // first switch of design.
        const std::unique_ptr<TFrmTalvenors> check =
            ColdCall("start to the window, first of the process", "BM_StartToWindow", [&] {
                auto w = std::make_unique<TFrmTalvenors>(QStringList{file});
                w->show();
                QApplication::processEvents();
                return w;
            });
        if (check->DoorLibrary()->Count() != kDesigns || check->ComboDoorsList->count() != kDesigns) {
            std::fprintf(stderr, "bench_app: the window does not show the library\n");
            std::exit(1);
        }
        ColdCall("switching designs, first switch", "BM_SwitchDesign", [&] {
            check->ComboDoorsList->setCurrentIndex(kDesigns / 2);
            QApplication::processEvents();
        });
    }
};

Inputs &In()
{
    static Inputs in;
    return in;
}

void BM_StartToWindow(benchmark::State &state)
{
    auto work = [] {
        TFrmTalvenors w({In().file});
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.ActiveParams());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
    state.counters["designs"] = kDesigns;
}

void BM_SwitchDesign(benchmark::State &state)
{
    TFrmTalvenors w({In().file});
    w.show();
    QApplication::processEvents();
    int next = 0;
    auto work = [&] {
        next = 1 - next;
        w.ComboDoorsList->setCurrentIndex(next * (kDesigns / 2));
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.ActiveParams());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
}

BENCHMARK(BM_StartToWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchDesign)->Unit(benchmark::kMillisecond);

void PrintGoal(const RatioReporter &r, const char *What, const char *Name, double GoalSeconds)
{
    const double t = r.Time(Name);   // in the benchmarks' unit, milliseconds
    if (t <= 0)
        return;
    const double ratio = t / (GoalSeconds * 1e3);
    std::printf("%-36s %.3f of the goal (goal <= 1.0) %s\n", What, ratio, ratio <= 1.0 ? "ok" : "ABOVE GOAL");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDoorClasses();
    In();
    std::printf("main window: a library of %d panel door designs\n", kDesigns);
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        std::printf("CPU time / goal\n");
        PrintGoal(r, "start to the window (0.5 s)", "BM_StartToWindow", 0.5);
        PrintGoal(r, "switching designs (1/60 s)", "BM_SwitchDesign", 1.0 / 60);
    });
}
