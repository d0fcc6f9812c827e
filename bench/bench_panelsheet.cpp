// The drawing sheet of a heavy panel: two views (blind holes on both faces)
// weighed in four arrangements (plain and turned, second view right and
// below) and built; and the four arrangements' page preparations against
// one preparation of the chosen page.
#include "BenchRatio.h"

#include "drawings/DrawingsDrawersContour.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsPanel.h"
#include "drawings/DrawingsParams.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QCoreApplication>

#include <memory>

using namespace drawings;

namespace {

// The heavy panel of the panel-view benchmark as a model panel: 2,000 x 800
// x 16, a band on every side, 1,000 holes of 30 kinds on both faces, 40 of
// them edge holes off the middle of the bottom side. Its grooves are left
// out: their hidden-line views are the groove benchmark's.
struct TBenchHeavyPanel
{
    TDesigner3D Designer;
    std::unique_ptr<TDrawingObj> Obj;

    TBenchHeavyPanel()
    {
        RegisterFurnitureClasses();
        TCreateDrawingsParamsSet &set = *CreateDrawingsParams().ActiveSet();
        set.Shtamp->ShtampType = shtNone;
        set.Drawing->DrawFastSizes = true;
        set.Drawing->HoleGroupStyle = hgsHole;
        set.Drawing->GabaritSize = gsDetail;
        TCreateDrawingsParamsDrawingAdvanced &adv = *set.Drawing->AdvParams;
        adv.ButtsDrawType = bdShort;
        adv.DrawTorecViews = true;
        adv.HoleSpecznaksDraw = hsdBoth;
        adv.ContourBlankType = cbtDraw;
        adv.SecondViewDraw = svdHolesFrontAndBack;
        adv.SecondViewPosition = svpAuto;
        adv.RotatePanel = rpAuto;
        adv.TableHolesCoordDraw = true;

        auto *panel = TObject3D::CreateOwned<TFurnPanel>(Designer.Model());
        panel->MakeRectangleContour(2000, 800);
        panel->SetThickness(16);
        for (int i = 0; i < 4; ++i) {
            TFurnButt *b = panel->Butts().Add();
            b->SetElemIndex(i);
            b->SetThickness(i % 2 ? 0.4 : 2);
            b->SetMaterial(i % 2 ? QStringLiteral("ПВХ 0,4") : QStringLiteral("ПВХ 2"));
        }
        panel->Build();
        Obj = std::make_unique<TDrawingObj>(panel);
        Obj->MakeCopy();
        for (int i = 0; i < 1000; ++i) {
            const int kind = i % 30;
            auto hole = std::make_unique<TDrilledHole>(nullptr, nullptr);
            if (i < 40) {
                hole->Position = TVector3d(40 + 48 * i, 0, 4);
                hole->Direction = TVector3d(0, 1, 0);
            } else {
                hole->Position = TVector3d(30 + (i * 37) % 1940, 30 + (i * 53) % 740, kind % 2 ? 16 : 0);
                hole->Direction = TVector3d(0, 0, kind % 2 ? -1 : 1);
            }
            hole->SetDiameter(5 + kind % 6);
            hole->Depth = 10 + kind / 6;
            hole->DrillMode = hdmBlind;
            Obj->HoleList.Add(std::move(hole));
        }
    }
};

TBenchHeavyPanel &BenchHeavyPanel()
{
    static TBenchHeavyPanel p;
    return p;
}

// The sheet's steps one at a time, as its build runs them.
class TBenchPanelSheet : public TDrawingPanel
{
public:
    using TDrawingPanel::TDrawingPanel;
    double Weigh()
    {
        FDrawingArea = GetDrawingArea();
        return CalcMstb();
    }
};

// The drafting state a build sets: nothing drawn on screen, the sheet
// current; the caller's back afterwards.
struct TBenchBuildScope
{
    explicit TBenchBuildScope(TOblOkn &Doc)
        : Off(DraftState().DrawOff, true), Current(DraftState().CurrentOblOkn, &Doc), Mstb(DraftState().mstb,
                                                                                            DraftState().mstb)
    {
    }
    TDraftValueScope<bool> Off;
    TDraftValueScope<TOblOkn *> Current;
    TDraftValueScope<double> Mstb;
};

int BuildSheet()
{
    TDrawingPanel sheet(BenchHeavyPanel().Obj.get());
    sheet.DrawAction();
    return sheet.OblOkn().Items(1)->Items(1)->Count();
}

void BM_PanelSheet_Build_HeavyPanel(benchmark::State &state)
{
    const int elements = BuildSheet();
    int last = 0;
    for (auto _ : state)
        last = BuildSheet();
    BenchExpect(state, last == elements && elements > 0, "the same sheet built");
}
BENCHMARK(BM_PanelSheet_Build_HeavyPanel)->Unit(benchmark::kMillisecond);

// The four arrangements weighed (each page prepared once); the sheet is
// made anew outside the timing, as weighing turns its views.
void BM_PanelSheet_Weigh_FourVariants(benchmark::State &state)
{
    size_t variants = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<TBenchPanelSheet>(BenchHeavyPanel().Obj.get());
        TBenchBuildScope scope(sheet->OblOkn());
        state.ResumeTiming();
        benchmark::DoNotOptimize(sheet->Weigh());
        state.PauseTiming();
        variants = sheet->AlignVariants().size();
        sheet.reset();
        state.ResumeTiming();
    }
    BenchExpect(state, variants == 4, "four arrangements weighed");
}
BENCHMARK(BM_PanelSheet_Weigh_FourVariants)->Unit(benchmark::kMillisecond);

void BM_PanelSheet_PreparePage_Chosen(benchmark::State &state)
{
    TBenchPanelSheet sheet(BenchHeavyPanel().Obj.get());
    TBenchBuildScope scope(sheet.OblOkn());
    DraftState().mstb = sheet.Weigh();
    sheet.PreparePage();
    const int elements = sheet.ContourDrawers().OblBufer().Count();
    for (auto _ : state)
        sheet.PreparePage();
    BenchExpect(state, sheet.ContourDrawers().OblBufer().Count() == elements && elements > 0,
                "the same views drawn");
}
BENCHMARK(BM_PanelSheet_PreparePage_Chosen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CreateDrawingsParams();
    TDraftState &st = DraftState();
    st.mstb = 1;
    st.ParRazmer80.htxtrn = 3.5;
    ColdCall("panel sheet of 1,000 holes on both faces", "BM_PanelSheet_Build_HeavyPanel",
             [] { benchmark::DoNotOptimize(BuildSheet()); });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "TDrawingPanel.DrawAction, heavy panel, two views", "BM_PanelSheet_Build_HeavyPanel",
                      1000, "ms");
        PrintTimeRatio(rep, "four arrangements / one PreparePage", "BM_PanelSheet_Weigh_FourVariants",
                       "BM_PanelSheet_PreparePage_Chosen", 4.5);
    });
}
