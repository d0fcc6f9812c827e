// The delivery list of a project end to end.
//
// MakeDeliveryList on a project of 20 products, each the two-section
// wardrobe of BenchWardrobe.h (48 panels, about 420 fittings, about 150,000
// triangles) written to a model file of its own under its own article name:
// every model read from its file, drilled, its delivery tables made and
// stamped, the project's structure and information tables in front, one
// sheet per product group into the project's drawings library, the tables as
// one text file and one workbook. Every run's outputs are read back.
//
// Timed: the list alone (MakeDeliveryList). Loading the project list before
// it and reading the outputs back after it are timed apart and printed as
// counters (load_ms, readback_ms). Printed: the list's time and the time per
// product. Goal: under 0.5 s per product.
#include "FolderPaths.h"
#include "BenchRatio.h"
#include "BenchWardrobe.h"

#include "TempSettings.h"

#include "core/CreateProject.h"
#include "core/LibManager.h"
#include "core/VorParamsPaths.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace drawings;

namespace {

constexpr int kProducts = 20;

struct TScene
{
    TTempSettings Settings;
    std::shared_ptr<TFolderPaths> Paths = std::make_shared<TFolderPaths>(Settings.Dir(QStringLiteral("work")));
    wardrobe::TWardrobeInfo Info;
    QString ProjectFile;
    int Runs = 0;
};

// Freed before the application ends, so its temporary folders go with it.
std::unique_ptr<TScene> GScene;

TScene &Scene()
{
    if (!GScene) {
        auto n = std::make_unique<TScene>();
        RegisterFurnitureClasses();
        TDesigner3D ds;
        T3DPtr<TFurnArticle> article = TObject3D::Create<TFurnArticle>(&ds);
        n->Info = wardrobe::MakeWardrobe(ds, article.get());
        TProjectFile project(n->Paths);
        for (int i = 1; i <= kProducts; ++i) {
            const QString name = QStringLiteral("wardrobe%1.q3d").arg(i, 2, 10, QLatin1Char('0'));
            article->SetName(QStringLiteral("Шкаф %1").arg(i, 2, 10, QLatin1Char('0')));
            wardrobe::WriteWardrobeFile(ds, *article, n->Paths->GetModelsPath() + name);
            project.AddItem(name, QString(), QStringLiteral("Ш-%1").arg(i));
        }
        n->ProjectFile = n->Paths->GetProjectsPath() + QStringLiteral("flat.qprj");
        project.SaveToFile(n->ProjectFile);
        GScene = std::move(n);
    }
    return *GScene;
}

void FreeScene()
{
    FreeDrawingMaker();
    FreeCreateDrawingsParams();
    GScene.reset();
}

void RunParams()
{
    TCreateDrawingsParams &all = CreateDrawingsParams();
    all.ShowParams = false;
    all.SetMode(dmSpecifProject);
    all.ProjectDrawings = true;
    all.ActivePath = QStringLiteral("Квартира\\");
    TCreateDrawingsParamsSet &set = *all.ActiveSet();
    set.SaveToLibrary = false;
    set.Specif->ForAsmFast = true;
    set.Specif->OutPutTXTinOneFile = true;
    set.Specif->FileFormats = uint8_t((1u << ffLDW) | (1u << ffTXT) | (1u << ffXLS));
}

struct TRun
{
    double Ms = 0, LoadMs = 0, ReadBackMs = 0;
    QString Failure;
};

double MsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

// One list into a new library and text folder; the outputs checked, then
// removed. Cold: the list is the process's first, timed by ColdCall too.
TRun DeliveryRun(bool Cold = false)
{
    TScene &s = Scene();
    const int k = ++s.Runs;
    const QString lib = s.Settings.Dir(QStringLiteral("lib%1.qyn").arg(k));
    const QString txt = s.Settings.Dir(QStringLiteral("txt%1").arg(k)) + QLatin1Char('/');
    QDir().mkpath(txt);
    s.Settings.Params()->Paths()->TXT.SetPath(txt);
    CreateDrawingsParams().LibPath = lib;

    TRun r;
    const auto loading = std::chrono::steady_clock::now();
    TProjectFile project(s.Paths);
    if (!project.LoadFromFile(s.ProjectFile)) {
        r.Failure = QStringLiteral("the project list can not be read");
        return r;
    }
    r.LoadMs = MsSince(loading);
    const auto start = std::chrono::steady_clock::now();
    auto makeList = [&] {
        DrawingMaker().MakeDeliveryList(QStringLiteral("Квартира"), QStringLiteral("З-1"), &project, false, true);
    };
    if (Cold)
        ColdCall("delivery list of 20 wardrobes", "BM_DeliveryList_20Wardrobes", makeList);
    else
        makeList();
    r.Ms = MsSince(start);
    const auto reading = std::chrono::steady_clock::now();

    // Read back: a sheet per product and the two project tables' sheets in
    // the library; the text file and the workbook on disk.
    QStringList sheets;
    if (ILibraryPtr back = GetLibManager().OpenLibrary(lib, true))
        back->GetFiles(QStringLiteral("Квартира\\"), sheets);
    const QStringList files = QDir(txt).entryList(QDir::Files, QDir::Name);
    const QString list = QStringLiteral("Комплектовочная ведомость_Квартира");
    if (sheets.filter(QStringLiteral(".ldw")).size() != kProducts + 2)
        r.Failure = QStringLiteral("%1 sheets, %2 expected").arg(sheets.size()).arg(kProducts + 2);
    else if (!sheets.contains(QStringLiteral("Шкаф 20.ldw")))
        r.Failure = QStringLiteral("no sheet of the last product");
    else if (files != QStringList{list + QStringLiteral(".txt"), list + QStringLiteral(".xlsx")})
        r.Failure = QStringLiteral("files on disk: ") + files.join(QStringLiteral(", "));
    r.ReadBackMs = MsSince(reading);
    QFile::remove(lib);
    QDir(txt).removeRecursively();
    return r;
}

void BM_DeliveryList_20Wardrobes(benchmark::State &State)
{
    Scene();
    double load = 0, readBack = 0;
    for (auto _ : State) {
        TRun r = DeliveryRun();
        if (!BenchExpect(State, r.Failure.isEmpty(), qPrintable(r.Failure)))
            break;
        State.SetIterationTime(r.Ms / 1000);
        load += r.LoadMs;
        readBack += r.ReadBackMs;
    }
    State.counters["products"] = kProducts;
    State.counters["load_ms"] = benchmark::Counter(load, benchmark::Counter::kAvgIterations);
    State.counters["readback_ms"] = benchmark::Counter(readBack, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DeliveryList_20Wardrobes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    TDraftValueScope<double> height(DraftState().ParRazmer80.htxtrn, 5.0);
    TDraftValueScope<QString> font(DraftState().ParRazmer80.FontName, QString());
    Scene();
    RunParams();
    const wardrobe::TWardrobeInfo &w = Scene().Info;
    std::printf("project: %d products, each a wardrobe of %d panels, %d fittings, %d triangles\n", kProducts,
                w.Panels, w.Fittings, w.Triangles);
    const TRun r = DeliveryRun(true);
    if (!r.Failure.isEmpty()) {
        std::printf("list failed: %s\n", qPrintable(r.Failure));
        FreeScene();
        return 1;
    }
    // Outside the timed list, told apart.
    std::printf("first run, not timed with the list: project list loaded %.1f ms, outputs read back %.1f ms\n",
                r.LoadMs, r.ReadBackMs);
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "delivery list of 20 wardrobes (wall)", "BM_DeliveryList_20Wardrobes",
                      500.0 * kProducts, "ms");
        const double per = rep.Time("BM_DeliveryList_20Wardrobes") / kProducts;
        if (per > 0)
            std::printf("%-48s %.1f ms (goal <= 500 ms) %s\n", "delivery list per product", per,
                        per <= 500 ? "ok" : "ABOVE GOAL");
    });
    FreeScene();
    return rc;
}
