// The drawing run end to end.
//
// As the drafting host makes it from "Чертежи по модели...": the hand-made
// cabinet and the kitchen of fifteen such cabinets of the drawing tests,
// written to a model file and read back as the host reads it, every sheet
// made with the settings' defaults (the furniture title block found beside
// the program as the programs find it, the specification as a sheet), each
// made into a sheet window that keeps it and is never shown: no window is
// drawn and no screen painted, so these rows time the making of the sheets
// alone, not what the drafting host adds by showing them. Timed from the
// run's start to its last sheet: the cold row in a fresh process of its own
// (this program started again for that run alone), then warm.
//
// MakeDrawings on the two-section wardrobe (48 panels, about 420 fittings,
// about 150,000 triangles; BenchWardrobe.h) with the settings window off,
// into a new drawings library in a temporary folder: the model copy, the
// title page, the model's assembly sheet with four views (front, left, top,
// axonometric, hidden lines removed, positions), the assembly sheets of the
// four door blocks, the two drawer blocks and the plinth block, one sheet
// for every distinct panel, the specifications as sheets, text, dBase and
// workbook files, and the XML export. Every run's outputs are read back.
//
// The cabinet and the kitchen are run again fitted into the GOST format
// ("Вписать в формат по ГОСТ", A4 portrait, the sheets moved onto larger
// formats where A4 does not hold them), side by side with the furniture
// title block: the fitting tries layouts at several scales and formats, and
// is to cost at most twice the plain run.
//
// Printed: the wardrobe run's wall and CPU time, the heap at its progress
// steps and the process's peak resident size. Goal: the whole run under
// 5 s on one core, peak under 1 GiB. (A split of the run into phases taken
// at the progress texts was dropped: the assembly sheets report into the
// run's own window, so their views' phase measured nothing and the others
// took its time, some below zero.)
#include "BenchRatio.h"
#include "BenchWardrobe.h"
#include "FakeSheetWindows.h"
#include "KitchenFixture.h"

#include "TempSettings.h"

#include "core/LibManager.h"
#include "core/VorParamsPaths.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

using namespace drawings;

namespace {

using TClock = std::chrono::steady_clock;

size_t RunHeap()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

double CpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The heap's peak, sampled at the run's progress steps.
struct TRunLog
{
    size_t PeakHeap = 0;
    void Sample() { PeakHeap = std::max(PeakHeap, RunHeap()); }
};

class TRunProgress : public IDrawingProgress
{
public:
    TRunProgress(TRunLog &ALog, bool AMaker) : FLog(ALog), FMaker(AMaker) { FLog.Sample(); }
    // The sheets' own steps are not sampled: the heap's statistics walk
    // every free list, which would weigh on the views' time.
    void DoProgress(double, bool &, const QString &Info) override
    {
        if (FMaker && !Info.isEmpty())
            FLog.Sample();
    }
    void NextProgress() override { FLog.Sample(); }
    bool Cancel() const override { return false; }

private:
    TRunLog &FLog;
    bool FMaker;
};

class TRunSource : public IDrawingSource
{
public:
    TRunSource(TDesigner3D &ADS, TFurnArticle &AArticle) : FDS(ADS), FArticle(AArticle) {}
    TModel3D *Model() override { return FDS.Model(); }
    TFurnArticle *Article() override { return &FArticle; }
    int UID() const override { return 1; }
    bool IsWindow() const override { return false; }
    // The document's save into the library, as the model window makes it;
    // its time is kept.
    bool SaveModel(const QString &FileName) override
    {
        const TClock::time_point t0 = TClock::now();
        const double c0 = CpuMs();
        bool ok = true;
        try {
            wardrobe::WriteWardrobeFile(FDS, FArticle, FileName);
        } catch (...) {
            ok = false;
        }
        SaveWallMs = std::chrono::duration<double, std::milli>(TClock::now() - t0).count();
        SaveCpuMs = CpuMs() - c0;
        return ok;
    }
    double SaveWallMs = 0, SaveCpuMs = 0;

private:
    TDesigner3D &FDS;
    TFurnArticle &FArticle;
};

struct TScene
{
    TTempSettings Settings;
    TDesigner3D DS;
    T3DPtr<TFurnArticle> Article = TObject3D::Create<TFurnArticle>(&DS);
    wardrobe::TWardrobeInfo Info;
    std::unique_ptr<TRunSource> Source;
    int Runs = 0;
};

// The cabinet or the kitchen from its model file, as the host opens it.
struct TFixtureRun
{
    double WallMs = 0, CpuMs = 0;
    int Sheets = 0;
    QString Failure;
};

TFixtureRun FixtureRun(bool Kitchen, bool Fit = false)
{
    TTempSettings settings;
    // The program's own folder: the shipped title block is found from it.
    SetProgramFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/'), settings.Settings);
    FreeCreateDrawingsParams();
    CreateDrawingsParams().ShowParams = false;
    if (Fit) {
        TCrDrawingShtamp &f = *CreateDrawingsParams().ActiveSet()->Shtamp;
        f.ShtampType = shtA4;
        f.MashFormat = 4;
        f.MashKratn = 1;
        f.MashOrientHoriz = false;
    }
    const QString file = settings.Dir(QStringLiteral("model.q3d"));
    if (Kitchen)
        kitchen::WriteKitchenFile(file);
    else
        cabinet::WriteCabinetFile(file);
    TFixtureRun r;
    TModelFileSource source;
    QString error;
    if (!source.Open(file, error)) {
        r.Failure = error;
        return r;
    }
    TQuietMakerHost host;
    TFakeSheetWindows windows;
    SetDrawingMakerHost(&host);
    SetDrawingWindows(&windows);
    const double c0 = CpuMs();
    const TClock::time_point t0 = TClock::now();
    TDrawingMaker &m = DrawingMaker();
    m.SetSource(&source);
    m.MakeDrawings(true);
    r.WallMs = std::chrono::duration<double, std::milli>(TClock::now() - t0).count();
    r.CpuMs = CpuMs() - c0;
    r.Sheets = int(windows.Items.size());
    // Fitted into A4 the run names the sheets it moved onto larger formats;
    // anything else said is a failure.
    const QString said = host.Messages.join(QLatin1Char('\n'));
    if (!said.isEmpty() && !(Fit && said.startsWith(QStringLiteral("Выбранный в «Настройка штампа» формат"))))
        r.Failure = said;
    // The cabinet: two assembly sheets and five part sheets; the kitchen:
    // the model's and fifteen blocks' assembly sheets and 61 part sheets.
    else if (r.Sheets < (Kitchen ? 77 : 7))
        r.Failure = QStringLiteral("%1 sheets: ").arg(r.Sheets) + windows.Captions().join(QStringLiteral(", "));
    FreeDrawingMaker();
    SetDrawingWindows(nullptr);
    SetDrawingMakerHost(nullptr);
    FreeCreateDrawingsParams();
    return r;
}

// One fixture run per iteration, its wall time the iteration's.
void FixtureBench(benchmark::State &State, bool Kitchen, bool Fit)
{
    for (auto _ : State) {
        const TFixtureRun r = FixtureRun(Kitchen, Fit);
        State.SetIterationTime(r.WallMs / 1e3);
        if (!BenchExpect(State, r.Failure.isEmpty(), qPrintable(r.Failure)))
            break;
    }
}

void BM_DrawingRun_Cabinet(benchmark::State &State) { FixtureBench(State, false, false); }
BENCHMARK(BM_DrawingRun_Cabinet)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_DrawingRun_Kitchen(benchmark::State &State) { FixtureBench(State, true, false); }
BENCHMARK(BM_DrawingRun_Kitchen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The same runs fitted into A4 portrait.
void BM_DrawingRun_CabinetFit(benchmark::State &State) { FixtureBench(State, false, true); }
BENCHMARK(BM_DrawingRun_CabinetFit)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_DrawingRun_KitchenFit(benchmark::State &State) { FixtureBench(State, true, true); }
BENCHMARK(BM_DrawingRun_KitchenFit)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Made on first use, freed at the end of main (with the maker, before the
// temporary settings go).
std::unique_ptr<TScene> GScene;

TScene &Scene()
{
    if (!GScene) {
        GScene = std::make_unique<TScene>();
        GScene->Info = wardrobe::MakeWardrobe(GScene->DS, GScene->Article.get());
        GScene->Source = std::make_unique<TRunSource>(GScene->DS, *GScene->Article);
    }
    return *GScene;
}

void RunParams()
{
    // The program's own folder: the shipped title block is found from it.
    SetProgramFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/'), Scene().Settings.Settings);
    FreeCreateDrawingsParams();
    TCreateDrawingsParams &all = CreateDrawingsParams();
    all.ShowParams = false;
    TCreateDrawingsParamsSet &set = *all.ActiveSet();
    set.SaveToLibrary = true;
    set.TxtSaveMode = txtsmToDisk;
    // No title page: none is shipped, and one needs its fragment.
    set.TitlePage->Make = false;
    TCrDrawingParAssembly &a = *set.Assembly;
    a.AssemblyCreate = true;
    TVtModelViewParams &p = a.ModelViewParams;
    p.DrawMstb = 0.1;
    p.ViewStyle = 2;
    p.OptimizeLines = true;
    p.MakeObjectsBlocks = true;
    p.ShowGabaritSizes = true;
    p.PositionsEnabled = true;
    p.PositionsForFast = p.PositionsForDetails = p.PositionsForAsm = true;
    a.AsmViews = uint8_t((1u << avFront) | (1u << avLeft) | (1u << avTop) | (1u << avStandart));
    a.ViewOffset = 10;
    for (TCrDrawingParAssemblyOnBlock *b : {set.AssemblyOnDoors.get(), set.AssemblyOnBoxes.get(),
                                            set.AssemblyOnBlocks.get()}) {
        b->AssemblyCreate = true;
        if (b->AsmViews == 0)
            b->AsmViews = uint8_t((1u << avFront) | (1u << avLeft) | (1u << avStandart));
    }
    set.Specif->FileFormats =
        uint8_t((1u << ffLDW) | (1u << ffTXT) | (1u << ffXLS) | (1u << ffDBF) | (1u << ffXML));
}

struct TRun
{
    TRunLog Log;
    TClock::time_point Start, End;
    double Cpu0 = 0, CpuMs = 0;
    QStringList LibraryFiles, TextFiles;
    QString Failure;
    double CopyMs = 0, CopyCpu = 0;
    double Ms(const TClock::time_point &A, const TClock::time_point &B) const
    {
        return std::chrono::duration<double, std::milli>(B - A).count();
    }
    double TotalMs() const { return Ms(Start, End); }
};

// One run into a new library and text folder; the outputs listed and
// checked, then removed.
TRun DrawingRun()
{
    TScene &s = Scene();
    const int k = ++s.Runs;
    const QString lib = s.Settings.Dir(QStringLiteral("lib%1.qyn").arg(k));
    const QString txt = s.Settings.Dir(QStringLiteral("txt%1").arg(k)) + QLatin1Char('/');
    QDir().mkpath(txt);
    s.Settings.Params()->Paths()->TXT.SetPath(txt);
    CreateDrawingsParams().LibPath = lib;

    TRun r;
    SetDrawingProgressFactory([&r](const QString &Caption, int) -> std::unique_ptr<IDrawingProgress> {
        return std::make_unique<TRunProgress>(r.Log,
                                              Caption == QStringLiteral("Сохранение чертежей в библиотеку"));
    });
    r.Log.PeakHeap = RunHeap();
    const double cpu0 = r.Cpu0 = CpuMs();
    r.Start = TClock::now();
    TDrawingMaker &m = DrawingMaker();
    m.SetSource(s.Source.get());
    m.MakeDrawings(true);
    r.End = TClock::now();
    r.CpuMs = CpuMs() - cpu0;
    r.CopyMs = s.Source->SaveWallMs;
    r.CopyCpu = s.Source->SaveCpuMs;
    SetDrawingProgressFactory({});

    // Read back: the model copy and one sheet per title page, assembly
    // object, distinct panel and specification sheet in the library; the
    // text, dBase, workbook and XML files on disk.
    if (ILibraryPtr back = GetLibManager().OpenLibrary(lib, true)) {
        back->GetFiles(s.Article->Name() + QLatin1Char('\\'), r.LibraryFiles);
        back.reset();
    }
    r.TextFiles = QDir(txt).entryList(QDir::Files, QDir::Name);
    const int ldw = int(r.LibraryFiles.filter(QStringLiteral(".ldw")).size());
    const int minSheets = 1 + s.Info.DoorBlocks + s.Info.BoxBlocks + 1 + s.Info.DistinctPanels + 1;
    const auto has = [&](const QStringList &L, const QString &Suffix) {
        return !L.filter(Suffix).isEmpty();
    };
    if (!r.LibraryFiles.contains(s.Article->Name() + QStringLiteral(".q3d")))
        r.Failure = QStringLiteral("no model copy");
    else if (ldw < minSheets)
        r.Failure = QStringLiteral("%1 sheets, at least %2 expected: ").arg(ldw).arg(minSheets) +
                    r.LibraryFiles.join(QStringLiteral(", "));
    else if (!has(r.TextFiles, QStringLiteral(".txt")) || !has(r.TextFiles, QStringLiteral(".dbf")) ||
             !has(r.TextFiles, QStringLiteral(".xlsx")) || !has(r.TextFiles, QStringLiteral(".xml")))
        r.Failure = QStringLiteral("text outputs missing: ") + r.TextFiles.join(QStringLiteral(", "));
    QFile::remove(lib);
    QDir(txt).removeRecursively();
    return r;
}

void BM_DrawingRun_Wardrobe(benchmark::State &State)
{
    Scene();
    RunParams();
    // The run's own wall time: reading the outputs back is left out.
    for (auto _ : State) {
        TRun r = DrawingRun();
        State.SetIterationTime(r.TotalMs() / 1e3);
        if (!BenchExpect(State, r.Failure.isEmpty(), qPrintable(r.Failure)))
            break;
    }
}
BENCHMARK(BM_DrawingRun_Wardrobe)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Panels and fittings below List.
struct TPartCount
{
    int Panels = 0, Fittings = 0, FittingTriangles = 0;
};

void CountParts(const T3DObjectList &List, TPartCount &N)
{
    for (int i = 0; i < List.Count(); ++i) {
        if (dynamic_cast<TFurnPanel *>(List[i]))
            ++N.Panels;
        else if (auto *f = dynamic_cast<TFastener *>(List[i])) {
            ++N.Fittings;
            N.FittingTriangles += f->TriCount();
        } else if (auto *l = dynamic_cast<T3DObjectList *>(List[i]))
            CountParts(*l, N);
    }
}

// The model file read back as the model window reads it: the article, every
// panel and fitting, and the fittings' meshes (shared descriptions give each
// its own back).
bool ModelFileReadsBack()
{
    TScene &s = Scene();
    const QString file = s.Settings.Dir(QStringLiteral("wardrobe.q3d"));
    wardrobe::WriteWardrobeFile(s.DS, *s.Article, file);
    TDesigner3D ds;
    T3DPtr<TFurnArticle> article = TObject3D::Create<TFurnArticle>(&ds);
    TXBS3DFile doc(&ds);
    doc.LoadFromFile(file);
    article->LoadFromXBS(doc.ArticleNode());
    ds.Model()->LoadFromXBS(doc.ModelParNode());
    doc.LoadList(doc.ModelNode(), ds.Model());
    TPartCount before, after;
    CountParts(*s.DS.Model(), before);
    CountParts(*ds.Model(), after);
    std::printf("model file %.2f MB, read back: %d panels, %d fittings of %d triangles (%d written), article \"%s\"\n",
                QFileInfo(file).size() / 1048576.0, after.Panels, after.Fittings, after.FittingTriangles,
                before.FittingTriangles, qPrintable(article->Name()));
    QFile::remove(file);
    return after.Panels == s.Info.Panels && after.Fittings == s.Info.Fittings &&
           after.FittingTriangles == before.FittingTriangles && article->Name() == s.Article->Name();
}

} // namespace

// A cold row's run alone, in this fresh process: its figures on one line
// for the process that started it ("cold-run <wall ms> <CPU ms> <sheets>"),
// a failure on a line "cold-run-failed <text>".
int ColdChild(const QString &Which)
{
    double wall = 0, cpu = 0;
    int sheets = 0;
    QString failure;
    if (Which == QLatin1String("wardrobe")) {
        Scene();
        RunParams();
        TRun r = DrawingRun();
        wall = r.TotalMs();
        cpu = r.CpuMs;
        sheets = int(r.LibraryFiles.size());
        failure = r.Failure;
        FreeDrawingMaker();
        FreeCreateDrawingsParams();
        GScene.reset();
    } else {
        const TFixtureRun f = FixtureRun(Which == QLatin1String("kitchen"));
        wall = f.WallMs;
        cpu = f.CpuMs;
        sheets = f.Sheets;
        failure = f.Failure;
    }
    if (!failure.isEmpty()) {
        std::printf("cold-run-failed %s\n", qPrintable(failure.simplified()));
        return 1;
    }
    std::printf("cold-run %.3f %.3f %d\n", wall, cpu, sheets);
    return 0;
}

// Runs Which cold in a fresh process of this program and keeps its figures
// as the cold row of Bench; false (the reason printed) when it failed.
bool ColdInFreshProcess(const char *What, const char *Bench, const char *Which, int *Sheets = nullptr)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cold-run=") + QLatin1String(Which)});
    if (!child.waitForFinished(-1)) {
        std::printf("%s: the fresh process did not run: %s\n", What, qPrintable(child.errorString()));
        return false;
    }
    const QStringList lines = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.value(0) == QLatin1String("cold-run") && f.size() == 4) {
            ColdFigures().push_back({What, Bench, f[1].toDouble(), f[2].toDouble()});
            if (Sheets)
                *Sheets = f[3].toInt();
            return true;
        }
        if (f.value(0) == QLatin1String("cold-run-failed")) {
            std::printf("%s: FAILED: %s\n", What, qPrintable(line.mid(16)));
            return false;
        }
    }
    std::printf("%s: the fresh process gave no figures (exit code %d)\n", What, child.exitCode());
    return false;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    TDraftValueScope<double> height(DraftState().ParRazmer80.htxtrn, 5.0);
    TDraftValueScope<QString> font(DraftState().ParRazmer80.FontName, QString());
    RegisterFurnitureClasses();
    // With a folder in BENCH_DRAWINGRUN_MODELS: the cabinet's and the
    // kitchen's model files written there, to be opened in the programs.
    if (const QString dir = qEnvironmentVariable("BENCH_DRAWINGRUN_MODELS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        cabinet::WriteCabinetFile(dir + QStringLiteral("/cabinet.q3d"));
        kitchen::WriteKitchenFile(dir + QStringLiteral("/kitchen.q3d"));
        std::printf("model files written to %s\n", qPrintable(dir));
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (const QString a = QString::fromLocal8Bit(argv[i]); a.startsWith(QLatin1String("--cold-run=")))
            return ColdChild(a.mid(11));
    // Each cold row in a fresh process of its own: the cabinet, the kitchen,
    // the wardrobe.
    for (bool kitchenRun : {false, true}) {
        int sheets = 0;
        if (!ColdInFreshProcess(kitchenRun ? "drawing run of the kitchen" : "drawing run of the cabinet",
                                kitchenRun ? "BM_DrawingRun_Kitchen" : "BM_DrawingRun_Cabinet",
                                kitchenRun ? "kitchen" : "cabinet", &sheets))
            return 1;
        const TColdFigure &c = ColdFigures().back();
        std::printf("%s cold, in a fresh process: %d sheets made into windows that are not shown (no painting), "
                    "%.1f ms wall, %.1f ms CPU\n",
                    kitchenRun ? "kitchen" : "cabinet", sheets, c.WallMs, c.CpuMs);
    }
    if (!ColdInFreshProcess("drawing run of the wardrobe", "BM_DrawingRun_Wardrobe", "wardrobe"))
        return 1;
    if (ColdOnly())
        return PrintColdFigures();
    Scene();
    RunParams();
    const wardrobe::TWardrobeInfo &w = Scene().Info;
    std::printf("wardrobe: %d panels (%d distinct), %d fittings of %d library identities with %d holes, %d bands, "
                "%d grooves, %d triangles; blocks: %d doors, %d drawers\n",
                w.Panels, w.DistinctPanels, w.Fittings, w.FittingKinds, w.Holes, w.Bands, w.Grooves, w.Triangles,
                w.DoorBlocks, w.BoxBlocks);
    TRun r = DrawingRun();
    if (!r.Failure.isEmpty()) {
        std::printf("run failed: %s\n", qPrintable(r.Failure));
        FreeDrawingMaker();
        FreeCreateDrawingsParams();
        GScene.reset();
        return 1;
    }
    std::printf("wardrobe run: %.1f ms wall, %.1f ms CPU of the process\n", r.TotalMs(), r.CpuMs);
    if (!ModelFileReadsBack()) {
        std::printf("the model file does not read back\n");
        FreeDrawingMaker();
        FreeCreateDrawingsParams();
        GScene.reset();
        return 1;
    }
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "drawing run of the cabinet (wall)", "BM_DrawingRun_Cabinet", 1000, "ms");
        PrintTimeGoal(rep, "drawing run of the kitchen (wall)", "BM_DrawingRun_Kitchen", 5000, "ms");
        PrintTimeGoal(rep, "drawing run of the wardrobe (wall)", "BM_DrawingRun_Wardrobe", 5000, "ms");
        PrintTimeRatio(rep, "kitchen fitted into A4 / furniture title block (wall)", "BM_DrawingRun_KitchenFit",
                       "BM_DrawingRun_Kitchen", 2);
        PrintTimeRatio(rep, "cabinet fitted into A4 / furniture title block (wall)", "BM_DrawingRun_CabinetFit",
                       "BM_DrawingRun_Cabinet", 2);
    });
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak heap during the last measured run %.1f MB; peak resident size of the process %.1f MB "
                "(goal < 1024 MB) %s\n",
                double(r.Log.PeakHeap) / 1048576, ru.ru_maxrss / 1024.0, ru.ru_maxrss < 1024 * 1024 ? "ok" : "ABOVE GOAL");
    FreeDrawingMaker();
    FreeCreateDrawingsParams();
    GScene.reset();
    return rc;
}
