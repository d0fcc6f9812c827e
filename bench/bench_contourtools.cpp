// Contour editor tools per mouse move: the previews of a move, a rotation
// and a row of copies of a 10,000-element selection, a 20 x 20 grid preview
// of a 100-element selection, and picking a whole 10,000-element contour by
// a point inside it. Each figure is one mouse move through the action
// router, the editor's own snapping included.
#include "../tests/common/ActionHarness.h"

#include "editing/ContourCopyTools.h"
#include "editing/ContourEditor.h"
#include "editing/ContourSelectTools.h"
#include "editing/ContourTransformTools.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"

#include "BenchRatio.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr double Frame = 1000.0 / 60;

// A closed wavy ring of N lines about the origin, radius 500 +- 20.
void Ring(T2DElemList &L, int N)
{
    auto at = [N](int k) {
        const double a = 2 * M_PI * k / N;
        return PolarVector2D(500 + 20 * std::sin(37 * a), a);
    };
    for (int k = 0; k < N; ++k)
        L.AddLine(at(k), at((k + 1) % N));
}

struct TToolScene
{
    TFakeActionView View{800, 600};
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TFakeDynParameters Params;
    TActionPtr Root;
    TActionDriver Drive{View, Root};
    TContour3D *Obj;

    explicit TToolScene(int N)
    {
        TDesigner3D &ds = View.Designer;
        ds.Camera()->SetPerspective(false);
        Obj = TObject3D::CreateOwned<TContour3D>(ds.Model());
        Obj->RotateX(M_PI / 2);
        Ring(Obj->Contour(), N);
        Options.CapturePoints = true;
        Options.GridEnabled = false;
        Root = TActionClass::Of<TContourEditorAction>().Create(&View, &Params, &Options, nullptr);
        Ed()->AnimateCamera = false;
        Ed()->Edit(Obj, &Obj->Contour());
    }
    TContourEditorAction *Ed() const { return static_cast<TContourEditorAction *>(Root.get()); }
    TPoint Pixel(const T2DPoint &P) const { return Ed()->ContourToScreenPoint(P); }
    void Click(const T2DPoint &P)
    {
        const TPoint w = Pixel(P);
        View.Tick += 1000;
        Drive.Move(w.X + 1, w.Y);
        Drive.Move(w.X, w.Y);
        Drive.Click(mbLeft, w.X, w.Y);
    }
    // Pixels on a circle of radius R about C, for the moves.
    std::vector<TPoint> Cursors(const T2DPoint &C, double R) const
    {
        std::vector<TPoint> r;
        for (int i = 0; i < 32; ++i)
            r.push_back(Pixel(C + PolarVector2D(R, 2 * M_PI * i / 32 + 0.1)));
        return r;
    }
    // Starts a tool over the whole contour selected.
    template <class T>
    T *StartOnAll(const char *Cmd)
    {
        Ed()->FinishChild();
        Ed()->SelectAll();
        return dynamic_cast<T *>(Ed()->RunCommand(QString::fromLatin1(Cmd)));
    }
};

TToolScene &Scene(int N)
{
    static std::unique_ptr<TToolScene> scenes[2];
    auto &s = scenes[N > 1000];
    if (!s)
        s = std::make_unique<TToolScene>(N);
    return *s;
}

// Moves the mouse round Cursors, one position per iteration.
void MoveLoop(benchmark::State &state, TToolScene &S, const std::vector<TPoint> &Cursors)
{
    size_t next = 0;
    auto move = [&] {
        const TPoint p = Cursors[next];
        S.Drive.Move(p.X, p.Y);
        next = (next + 1) % Cursors.size();
    };
    WarmUp(move);
    for (auto _ : state)
        move();
}

// Every working copy of the tool is its source moved by the same offset,
// away from the source.
bool CopiesMoved(TObjListEditSubAction *T, int Count)
{
    if (!T || T->GetEditCount() != Count)
        return false;
    for (int i = 0; i < Count; ++i)
        if (SameElement2D(*T->GetEditedObject(i)->NewObj, *T->GetEditedObject(i)->OrigObj))
            return false;
    return true;
}

void BM_MovePreview(benchmark::State &state)
{
    TToolScene &s = Scene(10000);
    auto *t = s.StartOnAll<TMoveSubAction>("MoveSelection");
    s.Click(T2DPoint{0, 0});
    MoveLoop(state, s, s.Cursors(T2DPoint{0, 0}, 40));
    BenchExpect(state, CopiesMoved(t, 10000), "the preview did not move every element");
    s.Ed()->FinishChild();
}
BENCHMARK(BM_MovePreview)->Unit(benchmark::kMicrosecond);

void BM_RotatePreview(benchmark::State &state)
{
    TToolScene &s = Scene(10000);
    auto *t = s.StartOnAll<TRotateSubAction>("RotateSelection");
    s.Click(T2DPoint{0, 0});
    s.Click(T2DPoint{100, 0});
    MoveLoop(state, s, s.Cursors(T2DPoint{0, 0}, 100));
    BenchExpect(state, CopiesMoved(t, 10000), "the preview did not turn every element");
    s.Ed()->FinishChild();
}
BENCHMARK(BM_RotatePreview)->Unit(benchmark::kMicrosecond);

// A row of three copies (the default step of 20 over about 40).
void BM_RowCopyPreview(benchmark::State &state)
{
    TToolScene &s = Scene(10000);
    auto *t = s.StartOnAll<TCopyAlongLine>("CopyLine");
    s.Click(T2DPoint{0, 0});
    s.Click(T2DPoint{0, 0});
    MoveLoop(state, s, s.Cursors(T2DPoint{0, 0}, 40));
    BenchExpect(state, t && t->Preview().Count() == 3 * 10000, "the row preview is not three copies");
    s.Ed()->FinishChild();
}
BENCHMARK(BM_RowCopyPreview)->Unit(benchmark::kMicrosecond);

void BM_GridPreview(benchmark::State &state)
{
    TToolScene &s = Scene(100);
    auto *t = s.StartOnAll<TCopyAlongGrid>("CopyGrid");
    for (IDynInteger *f : {t->CountXField(), t->CountYField()})
        static_cast<TFakeDynInteger *>(f)->Type(QStringLiteral("20"));
    s.Click(T2DPoint{0, 0});
    MoveLoop(state, s, s.Cursors(T2DPoint{0, 0}, 40));
    BenchExpect(state, t->Preview().Count() == 400 * 100, "the grid preview is not 20 x 20 copies");
    s.Ed()->FinishChild();
}
BENCHMARK(BM_GridPreview)->Unit(benchmark::kMicrosecond);

// The point mode of contour picking: each move walks the whole ring.
void BM_FocusContour(benchmark::State &state)
{
    TToolScene &s = Scene(10000);
    s.Ed()->FinishChild();
    s.Ed()->ClearSelection();
    auto *t = dynamic_cast<TSelectContourSubAction *>(
        s.Ed()->RunSubAction(TActionClass::Of<TSelectContourSubAction>()));
    MoveLoop(state, s, s.Cursors(T2DPoint{0, 0}, 300));
    BenchExpect(state, t && t->FocusedContour().Count() == 10000 && t->FocusedContour().IsClosedContour(),
                "the ring was not focused whole");
    s.Ed()->FinishChild();
}
BENCHMARK(BM_FocusContour)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        for (auto [name, what, goal] :
             {std::tuple{"BM_MovePreview", "move preview, 10,000 elements", 0.25},
              {"BM_RotatePreview", "rotation preview, 10,000 elements", 0.25},
              {"BM_RowCopyPreview", "row copy preview, 3 x 10,000 elements", 0.25},
              {"BM_GridPreview", "20 x 20 grid preview of 100 elements", 1.0},
              {"BM_FocusContour", "picking a 10,000-element contour", 1.0}}) {
            const double t = rep.Time(name) / 1000;
            if (t > 0)
                std::printf("%-44s %.4f of a 60 Hz frame (goal <= %.4f) %s\n", what, t / Frame, goal,
                            t / Frame <= goal ? "ok" : "ABOVE GOAL");
        }
    });
}
