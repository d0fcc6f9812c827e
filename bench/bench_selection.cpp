// Selection by a rectangle on the 200,000-triangle cabinet, as a window
// (every corner of a panel tested until one falls outside) and as a crossing
// rectangle (until one falls inside), over the left half of the view; as a
// fraction of one 60 Hz frame against the goal of a whole frame. Each run
// checks the selection against the panels' boxes on screen.
#include "../tests/common/ActionHarness.h"

#include "editing/SelectionActions.h"
#include "kernel3d/Camera3D.h"

#include "BenchCabinet.h"
#include "BenchRatio.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

class TBenchSelection : public TSelectionAction
{
public:
    using TSelectionAction::TSelectionAction;
    void Created() override
    {
        TSelectionAction::Created();
        SetSelectObjects(true);
    }
};

struct TSelectionScene
{
    TFakeActionView View{800, 600};
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TActionPtr Action;
    int Triangles = 0;

    TSelectionScene()
    {
        Triangles = MakeBenchCabinet(View.Designer, 200, 25, 20, false);
        Action = TActionClass::Of<TBenchSelection>().Create(&View, nullptr, &Options, nullptr);
    }
    // The panels whose screen box lies wholly (Window) or partly inside.
    int Expected(const TRect &R, bool Window)
    {
        int n = 0;
        TModel3D *m = View.Designer.Model();
        const TMatrix4 t = View.Designer.CurTransformMatrix();
        for (int i = 0; i < m->Count(); ++i) {
            TVector3d lo, hi;
            m->GetObjectByIndex(i)->CalculateGabarits(lo, hi, IdentityMatrix);
            int inside = 0;
            for (int c = 0; c < 8; ++c) {
                const TVector3d p(c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z);
                const TVector3d s = VectorTransformPerspective(p, t);
                const double x = 800 * (s.x + 1) / 2, y = 600 * (1 - s.y) / 2;
                inside += x > R.Left && x < R.Right && y > R.Top && y < R.Bottom;
            }
            n += Window ? inside == 8 : inside > 0;
        }
        return n;
    }
    int Selected() { return View.Designer.Model()->SelectionCount(); }
};

TSelectionScene &Scene()
{
    static std::unique_ptr<TSelectionScene> s;
    if (!s)
        s = std::make_unique<TSelectionScene>();
    return *s;
}

void BM_SelectByRect(benchmark::State &state)
{
    TSelectionScene &s = Scene();
    const bool window = state.range(0) != 0;
    const TRect r = window ? TRect{0, 0, 400, 600} : TRect{400, 0, 0, 600};
    auto *action = static_cast<TSelectionAction *>(s.Action.get());
    auto select = [&] {
        s.View.Designer.Model()->UnSelectAll();
        action->SelectByRect(r, true);
    };
    WarmUp(select);
    for (auto _ : state)
        select();
    // Untimed: the flat panels' corners are their boxes' corners.
    const TRect plain{0, 0, 400, 600};
    const int expected = s.Expected(plain, window);
    BenchExpect(state, s.Selected() == expected && expected > 0, "the rectangle selected other panels");
    state.counters["triangles"] = s.Triangles;
    state.counters["selected"] = s.Selected();
}
BENCHMARK(BM_SelectByRect)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    {
        // The process's first window selection, the cabinet built first.
        TSelectionScene &s = Scene();
        ColdCall("window over half the cabinet", "BM_SelectByRect/1", [&] {
            static_cast<TSelectionAction *>(s.Action.get())->SelectByRect(TRect{0, 0, 400, 600}, true);
        });
        if (s.Selected() != s.Expected(TRect{0, 0, 400, 600}, true))
            return 1;
        s.View.Designer.Model()->UnSelectAll();
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        constexpr double frame = 1000.0 / 60;
        for (auto [name, what] : {std::pair{"BM_SelectByRect/1", "window over half the cabinet"},
                                  {"BM_SelectByRect/0", "crossing over half the cabinet"}}) {
            const double t = rep.Time(name);
            if (t > 0)
                std::printf("%-34s %.3f of a 60 Hz frame (goal <= 1) %s\n", what, t / frame,
                            t / frame <= 1 ? "ok" : "ABOVE GOAL");
        }
    });
}
