// The hole symbols dialog on 1,000 fasteners of four hole kinds each, half of
// them in the model, the fragment previews not yet drawn: made and shown
// offscreen (goal 100 ms); and the fragment choices of one side of one hole
// among them, the list the dialog offers whenever a hole is shown (goal a
// tenth of a 60 Hz frame).
#include "BenchRatio.h"
#include "TempSettings.h"

#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSymbols.h"
#include "drawings/ui/VorHolesFRG.h"

#include <QApplication>
#include <QListWidget>

#include <memory>

using namespace drawings;

namespace {

constexpr int FastCount = 1000;

struct THolesBenchData
{
    TTempSettings Settings;
    TVtFastSymbols Symbols;
    THolesBenchData()
    {
        const double kinds[4][3] = {{8, 12, 1}, {5, 16, 0}, {15, 13, 1}, {35, 12, 1}};
        for (int i = 0; i < FastCount; ++i) {
            TVtFastSymbol *f = Symbols.Add();
            f->Name = QStringLiteral("Крепеж %1\rАРТ-%1").arg(i, 4, 10, QLatin1Char('0'));
            f->InModel = i % 2 == 0;
            for (const auto &k : kinds) {
                TVtHoleSymbol *h = f->Add();
                h->Diameter = k[0];
                h->Depth = k[1];
                h->Blind = k[2] != 0;
                h->InModel = f->InModel;
                // The first fastener's holes have no files (no preview is
                // drawn on opening); the others offer a file in ten.
                if (i > 0) {
                    h->FrontFragment = QStringLiteral("/frw/face_%1.frw").arg(i % 100);
                    h->BackFragment = QStringLiteral("/frw/back_%1.frw").arg(i % 10);
                }
            }
        }
    }
};

// Freed before the application ends, so its temporary folders go with it.
std::unique_ptr<THolesBenchData> GData;

THolesBenchData &Data()
{
    if (!GData)
        GData = std::make_unique<THolesBenchData>();
    return *GData;
}

// One opening on the symbols; the number of fasteners listed.
int OpenDialog()
{
    TFormHolesFRG form(&Data().Symbols, false);
    form.show();
    QApplication::processEvents();
    const int n = form.ListAll->count();
    form.reject();
    return n;
}

void BM_HolesDialogOpen(benchmark::State &state)
{
    Data();
    if (!BenchExpect(state, OpenDialog() == FastCount, "every fastener listed"))
        return;
    WarmUp(OpenDialog);
    for (auto _ : state)
        benchmark::DoNotOptimize(OpenDialog());
}
BENCHMARK(BM_HolesDialogOpen)->Unit(benchmark::kMillisecond);

void BM_HoleFragmentChoices(benchmark::State &state)
{
    const TVtFastSymbols &s = Data().Symbols;
    const TVtHoleSymbol &hole = *s.Items(FastCount / 2)->Items(0);
    if (!BenchExpect(state, HoleFragmentChoices(s, hole, hfsFront).size() == 99, "one choice per other file"))
        return;
    WarmUp([&] { return HoleFragmentChoices(s, hole, hfsFront); });
    for (auto _ : state)
        benchmark::DoNotOptimize(HoleFragmentChoices(s, hole, hfsFront));
}
BENCHMARK(BM_HoleFragmentChoices)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ColdCall("Hole symbols dialog on 1,000 fasteners, opened", "BM_HolesDialogOpen", [] { OpenDialog(); });
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Hole symbols dialog on 1,000 fasteners, opened", "BM_HolesDialogOpen", 100, "ms");
        PrintTimeGoal(rep, "Fragment choices of one hole side", "BM_HoleFragmentChoices", 1.67, "ms");
    });
    GData.reset();
    return rc;
}
