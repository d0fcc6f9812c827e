// The layers dialog of a view of 255 layers (the most a view holds beside
// its base layer): made, shown and painted offscreen, then closed with OK,
// which names, numbers and recolours every layer and keeps the window's and
// the grid's placement in the settings. Goal: two 60 Hz frames.
#include "BenchRatio.h"
#include "TempSettings.h"

#include "draft2d/editor/KomLayers2D.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

struct TLayersBenchSheet
{
    TTempSettings Settings;
    TOblOkn Doc{QString(), 1};
    TLayersBenchSheet()
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        Doc.Activate();
        TOblWid &v = *Doc.TekView();
        while (v.Count() < MaxLayers2D)
            v.AddS(v.Count(), QString(), true);
        // Ten lines a layer, half of them coloured by their layer.
        for (int i = 1; i < v.Count(); ++i)
            for (int k = 0; k < 10; ++k)
                AddLin(v.Items(i), TPColor{0, k % 2 == 0}, 1, 0, 0, 0, LIN{{0, double(k)}, {10, double(k)}});
    }
};

TLayersBenchSheet &LayersSheet()
{
    static auto *s = new TLayersBenchSheet;
    return *s;
}

// One opening and closing with OK; the number of rows shown.
int LayersOpenClose()
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TFormSloy2D f;
    f.show();
    QApplication::processEvents();
    f.StringGrid1->viewport()->repaint();
    const int rows = f.RowCount() - 1;
    f.Button1->click();
    return rows;
}

void BM_LayersDialogOk(benchmark::State &state)
{
    LayersSheet();
    if (!BenchExpect(state, LayersOpenClose() == MaxLayers2D - 1, "the dialog shows every layer"))
        return;
    WarmUp(LayersOpenClose);
    for (auto _ : state)
        benchmark::DoNotOptimize(LayersOpenClose());
}
BENCHMARK(BM_LayersDialogOk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ColdCall("Layers dialog of 255 layers, opened and closed with OK", "BM_LayersDialogOk", [] {
        LayersSheet();
        LayersOpenClose();
    });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Layers dialog of 255 layers, opened and closed with OK", "BM_LayersDialogOk", 33.3, "ms");
    });
}
