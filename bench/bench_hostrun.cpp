// The drawing run of the kitchen as the drafting host shows it, beside the
// run alone.
//
// The kitchen of the drawing tests (fifteen cabinets, 78 sheets) written to a
// model file and opened as the host opens it; MakeDrawings with the
// settings' defaults and the settings window off:
// - BM_HostRun_Kitchen: into the host's own drafting windows (the host's
//   main window shown on the offscreen platform, 1600 × 1000), with the
//   program's progress window and the host's links, as "Чертежи по модели..."
//   makes it; timed from the run's start until every window made has been
//   painted (the events left after the run processed);
// - BM_HostRun_KitchenAlone: the same run into sheet windows that keep their
//   sheets and are never shown.
// The host's part (the first less the second) should be no longer than the
// run itself: the first at most twice the second.
#include "BenchRatio.h"
#include "FakeSheetWindows.h"
#include "KitchenFixture.h"

#include "TempSettings.h"

#include "core/VorParamsPaths.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/DrawingsHostLinks.h"
#include "drawings/ui/DrawingsModules.h"
#include "Host2D.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace drawings;

namespace {

using TClock = std::chrono::steady_clock;

struct TWorld
{
    TTempSettings Settings;
    QString File;
    std::unique_ptr<THost2D> Host;
};

TWorld &World()
{
    static TWorld w;
    return w;
}

// One run from the model file; Host: into the host's windows, else into
// windows that are never shown. Answers the wall time, or a negative one
// with Failure set.
double KitchenRun(bool Host, QString &Failure)
{
    TWorld &w = World();
    FreeCreateDrawingsParams();
    CreateDrawingsParams().ShowParams = false;
    TModelFileSource source;
    QString error;
    if (!source.Open(w.File, error)) {
        Failure = error;
        return -1;
    }
    TQuietMakerHost quiet;
    TFakeSheetWindows fake;
    QMdiArea *area = w.Host->findChild<QMdiArea *>();
    if (Host) {
        TDrawingHostServices services;
        services.NewWindow = [&w] { return w.Host->NewWindow(true); };
        services.MainWindow = w.Host.get();
        RegisterDrawingHostLinks(services);
    } else {
        SetDrawingMakerHost(&quiet);
        SetDrawingWindows(&fake);
    }
    const TClock::time_point t0 = TClock::now();
    TDrawingMaker &m = DrawingMaker();
    m.SetSource(&source);
    m.MakeDrawings(true);
    // What the run left for the event loop: the windows' fitting and painting.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    const double ms = std::chrono::duration<double, std::milli>(TClock::now() - t0).count();
    const int sheets = Host ? int(area->subWindowList().size()) : int(fake.Items.size());
    if (!quiet.Messages.isEmpty())
        Failure = quiet.Messages.join(QLatin1Char('\n'));
    else if (sheets < 77)
        Failure = QStringLiteral("%1 sheets").arg(sheets);
    FreeDrawingMaker();
    if (Host) {
        UnregisterDrawingHostLinks();
        for (QMdiSubWindow *s : area->subWindowList())
            delete s;
        QCoreApplication::processEvents();
    } else {
        SetDrawingWindows(nullptr);
        SetDrawingMakerHost(nullptr);
    }
    return Failure.isEmpty() ? ms : -1;
}

void Measure(benchmark::State &State, bool Host)
{
    for (auto _ : State) {
        QString failure;
        const double ms = KitchenRun(Host, failure);
        if (!BenchExpect(State, ms >= 0, qPrintable(failure)))
            break;
        State.SetIterationTime(ms / 1e3);
    }
}

void BM_HostRun_Kitchen(benchmark::State &State)
{
    Measure(State, true);
}
BENCHMARK(BM_HostRun_Kitchen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_HostRun_KitchenAlone(benchmark::State &State)
{
    Measure(State, false);
}
BENCHMARK(BM_HostRun_KitchenAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    TDraftValueScope<double> height(DraftState().ParRazmer80.htxtrn, 5.0);
    TDraftValueScope<QString> font(DraftState().ParRazmer80.FontName, QString());
    RegisterFurnitureClasses();
    RegisterDraftEditor();
    RegisterAnnotationCommands();
    RegisterGeometryCommands();
    RegisterDrawingModules();
    TWorld &w = World();
    // The program's own folder: the shipped title block is found from it.
    SetProgramFolders(QCoreApplication::applicationDirPath() + QLatin1Char('/'), w.Settings.Settings);
    w.File = w.Settings.Dir(QStringLiteral("kitchen.q3d"));
    kitchen::WriteKitchenFile(w.File);
    w.Host = std::make_unique<THost2D>();
    w.Host->resize(1600, 1000);
    w.Host->show();
    QCoreApplication::processEvents();
    // One untimed run of each: the fonts, the fragments and the host's first
    // windows are loaded once per process, as a user's second run finds them.
    for (const bool host : {true, false}) {
        QString failure;
        if (KitchenRun(host, failure) < 0) {
            std::printf("run failed: %s\n", qPrintable(failure));
            return 1;
        }
    }
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "kitchen into the host's windows / run alone", "BM_HostRun_Kitchen",
                       "BM_HostRun_KitchenAlone", 2.0);
    });
    w.Host.reset();
    FreeCreateDrawingsParams();
    return rc;
}
