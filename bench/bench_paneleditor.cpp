// The panel editor after a change of its contour or banding: every element's
// banding record checked, the bands renumbered and their signs rebuilt, on
// a panel of 100 and of 1,000 banded sides (the signs drawn by the drawing
// generator on a copy of the panel).
#include "../tests/common/ActionHarness.h"

#include "editing/PanelEditor.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Model3D.h"
#include "tools/DrawingsPanelGenerator.h"

#include "BenchRatio.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {
constexpr double Frame = 1000.0 / 60;

struct TPanelScene
{
    TFakeActionView View{800, 600};
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TFakeDynParameters Params;
    TActionPtr Root;

    explicit TPanelScene(int N)
    {
        RegisterFurnitureClasses();
        // The band signs come from the drawing generator, as in the program.
        RegisterDrawingsPanelGenerator();
        View.Designer.Camera()->SetPerspective(false);
        auto *p = TObject3D::CreateOwned<TFurnPanel>(View.Designer.Model());
        // A regular N-gon of radius 500, every side banded.
        T2DElemList c;
        for (int i = 0; i < N; ++i)
            c.AddLine(PolarPoint2D(T2DPoint{0, 0}, 500, 2 * M_PI * i / N),
                      PolarPoint2D(T2DPoint{0, 0}, 500, 2 * M_PI * (i + 1) / N));
        p->SetContour(c);
        for (int i = 0; i < N; ++i) {
            TFurnButt *b = p->Butts().Add();
            b->SetElemIndex(i);
            b->SetMaterial(QStringLiteral("Кромка"));
            b->SetThickness(2);
        }
        Root = TActionClass::Of<TFurnPanelEditor>().Create(&View, &Params, &Options, nullptr);
        Ed()->AnimateCamera = false;
        Ed()->EditPanel(p);
    }
    TFurnPanelEditor *Ed() const { return static_cast<TFurnPanelEditor *>(Root.get()); }
};

void BM_UpdateElemData(benchmark::State &state)
{
    TPanelScene scene(int(state.range(0)));
    auto work = [&] { scene.Ed()->UpdateElemData(true); };
    WarmUp(work);
    for (auto _ : state)
        work();
    BenchExpect(state, scene.Ed()->ButtData().Count() == state.range(0), "one sign per band");
}
BENCHMARK(BM_UpdateElemData)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        for (auto [name, what, goal] :
             {std::tuple{"BM_UpdateElemData/100", "banding update and signs, 100 sides", 1.0},
              {"BM_UpdateElemData/1000", "banding update and signs, 1,000 sides", 0.0}}) {
            const double t = rep.Time(name) / 1000;
            if (t <= 0)
                continue;
            if (goal > 0)
                std::printf("%-44s %.4f of a 60 Hz frame (goal <= %.1f) %s\n", what, t / Frame, goal,
                            t / Frame <= goal ? "ok" : "ABOVE GOAL");
            else
                std::printf("%-44s %.4f of a 60 Hz frame (reported)\n", what, t / Frame);
        }
    });
}
