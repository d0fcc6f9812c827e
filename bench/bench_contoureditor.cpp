// The contour editor: hovering per mouse move on contours of 1,000 and
// 10,000 elements with many crossings (the editor's own hover: end point and
// element under the cursor; a drawing tool's: binding points with the
// crossing pass), a window selection over 10,000 elements, and one history
// step on a 5,000-element contour against a copy of its element records,
// with the memory 1,000 steps hold.
#include "../tests/common/ActionHarness.h"

#include "editing/ContourEditor.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"

#include "BenchContours.h"
#include "BenchRatio.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {
constexpr double Frame = 1000.0 / 60;

struct TEditScene
{
    TFakeActionView View{800, 600};
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TFakeDynParameters Params;
    TActionPtr Root;
    TContour3D *Obj;
    std::vector<TPoint> Cursors;

    explicit TEditScene(int N)
    {
        TDesigner3D &ds = View.Designer;
        ds.Camera()->SetPerspective(false);
        Obj = TObject3D::CreateOwned<TContour3D>(ds.Model());
        Obj->RotateX(M_PI / 2);
        Crossings(Obj->Contour(), N);
        Options.CapturePoints = true;
        Options.GridEnabled = false;
        Root = TActionClass::Of<TContourEditorAction>().Create(&View, &Params, &Options, nullptr);
        Ed()->AnimateCamera = false;
        Ed()->Edit(Obj, &Obj->Contour());
        // Beside element ends spread over the contour.
        for (int i = 0; i < 64; ++i) {
            const T2DElement *e = Ed()->EditContour()->Objects(i * (N / 64));
            const T2DPoint p = e->IsLine() ? e->AsLine().Pos1 : e->AsArc().Pos1;
            const TPoint w = Ed()->ContourToScreenPoint(p);
            Cursors.push_back(TPoint{w.X + 2, w.Y + 1});
        }
    }
    TContourEditorAction *Ed() const { return static_cast<TContourEditorAction *>(Root.get()); }
};

TEditScene &Scene(int N)
{
    static std::unique_ptr<TEditScene> scenes[2];
    auto &s = scenes[N > 1000];
    if (!s)
        s = std::make_unique<TEditScene>(N);
    return *s;
}

// One mouse move over the contour, the editor alone or with a line tool.
void Hover(benchmark::State &state, bool Tool)
{
    TEditScene &s = Scene(int(state.range(0)));
    TContourEditorAction *ed = s.Ed();
    ed->FinishChild();
    if (Tool)
        ed->AddLine();
    size_t next = 0;
    auto move = [&] {
        const TPoint p = s.Cursors[next];
        s.Root->OnMouseMoveEvent(&s.View.Designer, 0, p.X, p.Y);
        next = (next + 1) % s.Cursors.size();
    };
    WarmUp(move);
    for (auto _ : state)
        move();
    // Untimed: every move finds the end beside it.
    bool ok = true;
    for (const TPoint &p : s.Cursors) {
        s.Root->OnMouseMoveEvent(&s.View.Designer, 0, p.X, p.Y);
        ok = ok && (Tool ? s.Root->ActiveAction()->PointAvailable() : ed->EndPointActive());
    }
    ed->FinishChild();
    BenchExpect(state, ok, "a move did not find the end beside it");
}

void BM_HoverEditor(benchmark::State &state)
{
    Hover(state, false);
}
BENCHMARK(BM_HoverEditor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_HoverTool(benchmark::State &state)
{
    Hover(state, true);
}
BENCHMARK(BM_HoverTool)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A crossing window over the middle of the view, selecting then unselecting.
void BM_WindowSelection(benchmark::State &state)
{
    TEditScene &s = Scene(10000);
    TContourEditorAction *ed = s.Ed();
    const TPoint a = ed->ContourToScreenPoint(T2DPoint{750, 250}), b = ed->ContourToScreenPoint(T2DPoint{250, 750});
    const TPoint from{std::max(a.X, b.X), std::min(a.Y, b.Y)}, to{std::min(a.X, b.X), std::max(a.Y, b.Y)};
    bool select = true;
    auto pass = [&] {
        ed->DoSelectByWindow(from, to, select);
        select = !select;
    };
    WarmUp(pass);
    int count = 0;
    for (auto _ : state) {
        pass();
        if (!select)
            count = ed->Selection().Count();
    }
    // Untimed: the elements taken are those touching the window.
    int want = 0;
    const T2DPoint lo = ed->ScreenToContourPoint(to).x < ed->ScreenToContourPoint(from).x
                            ? Min2D(ed->ScreenToContourPoint(to), ed->ScreenToContourPoint(from))
                            : Min2D(ed->ScreenToContourPoint(from), ed->ScreenToContourPoint(to));
    const T2DPoint hi = Max2D(ed->ScreenToContourPoint(to), ed->ScreenToContourPoint(from));
    for (const T2DElement *e : *ed->EditContour()) {
        T2DPoint p, q;
        e->Gabarits(p, q);
        if (IsPointInRect2D(p, lo, hi) && IsPointInRect2D(q, lo, hi))
            ++want;
    }
    ed->ClearSelection();
    BenchExpect(state, count >= want && count > 0, "the window missed enclosed elements");
    state.counters["selected"] = count;
}
BENCHMARK(BM_WindowSelection)->Unit(benchmark::kMillisecond);

constexpr int HistoryElems = 5000;

// One change of one element of a 5,000-element contour and its history step.
void BM_HistoryStep(benchmark::State &state)
{
    T2DElemList aux;
    auto c = std::make_unique<TEditedContour>(&aux);
    Crossings(*c, HistoryElems);
    c->Changed();
    int k = 0;
    auto step = [&] {
        c->Objects((k * 7919) % HistoryElems)->Move(T2DPoint{0.5, 0});
        c->Changed();
        ++k;
    };
    WarmUp(step);
    for (auto _ : state) {
        step();
        if (k % 1000 == 0) {
            state.PauseTiming();
            auto fresh = std::make_unique<TEditedContour>(&aux);
            fresh->Assign(*c);
            fresh->SetOwnsObjects(true);
            c = std::move(fresh);
            c->Changed();
            state.ResumeTiming();
        }
    }
    c->Undo();
    BenchExpect(state, c->Count() == HistoryElems, "the history lost elements");
}
BENCHMARK(BM_HistoryStep)->Unit(benchmark::kMicrosecond);

// The peer: the contour's element records copied one by one into a new list
// (no nesting), the step of a history that copies the whole contour.
void BM_RecordCopy(benchmark::State &state)
{
    T2DElemList l, dst;
    Crossings(l, HistoryElems);
    auto copy = [&] { dst.Assign(l); };
    WarmUp(copy);
    for (auto _ : state)
        copy();
    BenchExpect(state, dst.Count() == HistoryElems && SameElement2D(*dst.Last(), *l.Last()), "copy differs");
}
BENCHMARK(BM_RecordCopy)->Unit(benchmark::kMicrosecond);

// For scale: the same bytes as one array, copied at once.
void BM_FlatCopy(benchmark::State &state)
{
    T2DElemList l;
    Crossings(l, HistoryElems);
    struct TRecord
    {
        unsigned char Bytes[sizeof(T2DArc)];
    };
    std::vector<TRecord> src(HistoryElems), dst;
    for (int i = 0; i < HistoryElems; ++i)
        std::memcpy(src[size_t(i)].Bytes, static_cast<const void *>(l.Objects(i)),
                    l.Objects(i)->IsArc() ? sizeof(T2DArc) : sizeof(T2DLine));
    auto copy = [&] {
        dst = src;
        benchmark::DoNotOptimize(dst.data());
    };
    WarmUp(copy);
    for (auto _ : state)
        copy();
    BenchExpect(state, std::memcmp(dst.data(), src.data(), src.size() * sizeof(TRecord)) == 0, "copy differs");
}
BENCHMARK(BM_FlatCopy)->Unit(benchmark::kMicrosecond);

// The memory of 1,000 single-element steps, in contours' worth.
double HistoryContours()
{
    T2DElemList aux;
    TEditedContour c(&aux);
    Crossings(c, HistoryElems);
    c.Changed();
    size_t flat = 0;
    for (const T2DElement *e : c)
        flat += TEditedContour::ElementBytes(*e);
    for (int k = 0; k < 1000; ++k) {
        c.Objects((k * 7919) % HistoryElems)->Move(T2DPoint{0.5, 0});
        c.Changed();
    }
    return double(c.HistoryBytes()) / double(flat);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        for (auto [name, what, goal] :
             {std::tuple{"BM_HoverEditor/1000", "editor hover, 1,000 elements", 1.0 / 16},
              {"BM_HoverEditor/10000", "editor hover, 10,000 elements", 1.0 / 16},
              {"BM_HoverTool/1000", "tool hover with crossings, 1,000 elements", 1.0 / 16},
              {"BM_HoverTool/10000", "tool hover with crossings, 10,000 elements", 1.0 / 16},
              {"BM_WindowSelection", "window selection, 10,000 elements", 1.0}}) {
            const double t = rep.Time(name) / (std::strcmp(name, "BM_WindowSelection") == 0 ? 1 : 1000);
            if (t > 0)
                std::printf("%-44s %.4f of a 60 Hz frame (goal <= %.4f) %s\n", what, t / Frame, goal,
                            t / Frame <= goal ? "ok" : "ABOVE GOAL");
        }
        PrintTimeRatio(rep, "history step / copy of 5,000 element records", "BM_HistoryStep", "BM_RecordCopy", 1.0);
        PrintTimeRatio(rep, "history step / one array of their bytes", "BM_HistoryStep", "BM_FlatCopy", 0);
        const double m = HistoryContours();
        std::printf("%-44s %.2f contours (goal < 20) %s\n", "1,000 steps of 5,000 elements hold", m,
                    m < 20 ? "ok" : "ABOVE GOAL");
    });
}
