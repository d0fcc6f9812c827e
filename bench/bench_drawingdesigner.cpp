// The drawing designer's preview of a two-page layout (the built-in first
// and second pages) with every sample fragment the build writes: one redraw
// of the active page (layout of the elements, the temporary sheet, the
// frames and the picture, lines drawn by the program's drafting hooks).
// Goal: one 60 Hz frame.
#include "BenchRatio.h"

#include "core/VortaResource.h"
#include "core/ui/PaintBoxWMF.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/ui/FormDrawingDesigner.h"
#include "platform/Classes.h"

#include <QApplication>
#include <QPicture>

#include <memory>

namespace {

struct TDesignerBench
{
    drawings::TAlignViewsTemplate1::TPage1 Params1;
    drawings::TAlignViewsTemplate1::TPage2 Params2;
    drawings::TAlignViewsModel Model1{&Params1};
    drawings::TAlignViewsModel Model2{&Params2};
    TFrmDrawingDesigner Form{[](const QString &Name, const QString &Type) {
        return TVortaResource::GetStream(QStringLiteral(TV_RESOURCE_DIR), Name, Type);
    }};
    TDesignerBench()
    {
        Form.AddModel(Model1);
        Form.AddModel(Model2);
        Form.ShowModel(0);
    }
};

TDesignerBench &Designer()
{
    static auto *b = new TDesignerBench;
    return *b;
}

// Elements drawn on the preview of the active page.
int PreviewElements()
{
    TDesignerBench &b = Designer();
    TOblOkn sheet(QStringLiteral("bench"), b.Form.DesignMstb());
    b.Form.DrawPreviewSheet(sheet);
    return sheet.TekBufer()->Count();
}

void BM_DesignerRedraw(benchmark::State &state)
{
    TDesignerBench &b = Designer();
    std::vector<drawings::TCustomAlignObject *> leaves;
    b.Form.ActiveModel()->GetAllItems(leaves);
    bool all = leaves.size() == 9 && PreviewElements() > 50;
    for (auto *c : leaves)
        all = all && c->Show();
    if (!BenchExpect(state, all, "every element shows its sample"))
        return;
    WarmUp([&] { b.Form.RedrawPreview(); });
    for (auto _ : state) {
        b.Form.RedrawPreview();
        benchmark::DoNotOptimize(b.Form.FPaintBoxWMF->PictureSize());
    }
}
BENCHMARK(BM_DesignerRedraw)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Lines are drawn into the picture as the program draws them.
    TDraftHooksScope hooks(&DraftCommandHooks());
    ColdCall("Drawing designer opened on two pages", "BM_DesignerRedraw", [] { Designer(); });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Drawing designer, one redraw of the first of two pages", "BM_DesignerRedraw", 16.7,
                      "ms");
    });
}
