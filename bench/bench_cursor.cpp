// The 3D cursor per mouse move: a move entering a chain of two actions (the
// root passes it to its child), which captures the binding point near the
// mouse and tracks the edge under it, on models of 10,000 and 100,000 line
// edges seen from the top; as a fraction of one 60 Hz frame, against the
// goal of a sixteenth of it. Every move lands 2 pixels off an edge's end,
// and each run checks that the cursor captured a point within reach.
#include "../tests/common/ActionHarness.h"

#include "kernel3d/Kernel3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Viewport3D.h"

#include "BenchRatio.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int kEdgesPerBody = 100; // a 10 x 10 hatch of short segments

struct TCursorScene
{
    TFakeActionView View{800, 600};
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TActionPtr Root;
    std::vector<TPoint> Cursors;
    std::vector<TVector3d> Ends;

    explicit TCursorScene(int Bodies)
    {
        TDesigner3D &ds = View.Designer;
        TModel3D *m = ds.Model();
        const int side = int(std::lround(std::sqrt(double(Bodies))));
        m->BeginUpdate();
        for (int i = 0; i < Bodies; ++i) {
            const TVector3d c(40.0 * (i % side), 40.0 * (i / side), 0);
            auto *b = TObject3D::CreateOwned<TSolidBody>(m);
            b->NewTriList(nullptr)->AddRect(c, {30, 0, 0}, {0, 30, 0}, false, false);
            T3DEdgeList *e = b->Edges();
            for (int k = 0; k < kEdgesPerBody; ++k) {
                const TVector3d p = c + TVector3d(3.0 * (k % 10), 3.0 * (k / 10), 0);
                e->AddLine(p, p + TVector3d(2, 0, 0));
            }
            b->SizeChanged();
        }
        m->EndUpdate();
        ds.Camera()->SetPerspective(false);
        ds.Camera()->SetProjection(p3dTop);
        ds.ViewAll(-1, false);
        Options.CapturePoints = true;
        Options.GridEnabled = false;
        Root = TActionClass::Of<TBaseAction>().Create(&View, nullptr, &Options, nullptr);
        TBaseAction *child = Root->RunSubAction(TActionClass::Of<TBaseAction>());
        child->SetShowPoints(true);
        child->SetShowEdges(true);
        // Ends of segments spread over the view, each looked at from 2
        // pixels to its right.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int body = (y * side / 8) * side + x * side / 8;
                const TVector3d end = TVector3d(40.0 * (body % side), 40.0 * (body / side), 0) +
                                      TVector3d(3.0 * 4, 3.0 * 5, 0);
                const T2DPoint s = ds.ModelToScreen(end);
                Ends.push_back(end);
                Cursors.push_back(TPoint{int(std::lround(s.x)) + 2, int(std::lround(s.y))});
            }
    }
};

// Shaded, every candidate point is tested for visibility by a ray through
// the model; in a line mode every point counts as visible.
TCursorScene &Scene(int Bodies, bool Lines)
{
    static std::unique_ptr<TCursorScene> scenes[2][2];
    std::unique_ptr<TCursorScene> &s = scenes[Bodies > 100][Lines];
    if (!s) {
        s = std::make_unique<TCursorScene>(Bodies);
        if (Lines)
            s->View.Designer.ActiveViewport()->SetDrawMode(dmLines);
    }
    return *s;
}

void BM_CursorPerMouseMove(benchmark::State &state)
{
    TCursorScene &s = Scene(int(state.range(0)), state.range(1) != 0);
    TBaseAction *root = s.Root.get();
    size_t next = 0;
    auto move = [&] {
        const TPoint p = s.Cursors[next];
        root->OnMouseMoveEvent(&s.View.Designer, 0, p.X, p.Y);
        next = (next + 1) % s.Cursors.size();
    };
    WarmUp(move);
    for (auto _ : state)
        move();
    // Untimed: every cursor point captures its segment's end.
    bool ok = true;
    for (size_t i = 0; i < s.Cursors.size(); ++i) {
        root->OnMouseMoveEvent(&s.View.Designer, 0, s.Cursors[i].X, s.Cursors[i].Y);
        const T2DPoint p = s.View.Designer.ModelToScreen(root->ActiveAction()->Pos3());
        ok = ok && root->ActiveAction()->PointAvailable() &&
             std::hypot(p.x - s.Cursors[i].X, p.y - s.Cursors[i].Y) < s.Options.CaptureDistance() + 2;
    }
    BenchExpect(state, ok, "a move did not capture the end beside it");
    state.counters["edges"] = double(state.range(0) * kEdgesPerBody);
}
BENCHMARK(BM_CursorPerMouseMove)
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        constexpr double frame = 1000.0 / 60;
        for (auto [name, what] : {std::pair{"BM_CursorPerMouseMove/100/0", "cursor per move, 10,000 edges"},
                                  {"BM_CursorPerMouseMove/1000/0", "cursor per move, 100,000 edges"},
                                  {"BM_CursorPerMouseMove/1000/1", "the same, line drawing"}}) {
            const double t = rep.Time(name);
            if (t > 0)
                std::printf("%-40s %.3f of a 60 Hz frame (goal <= %.4f) %s\n", what, t / frame, 1.0 / 16,
                            t / frame <= 1.0 / 16 ? "ok" : "ABOVE GOAL");
        }
    });
}
