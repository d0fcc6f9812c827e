// Tools of the contour editor, driven by mouse events as a view does:
// - elastic move, elastic thread and angular thread: one mouse move of the
//   preview on a closed 10,000-element contour (goal 1/4 of a 60 Hz frame);
// - a secant crossing 10,000 elements split in one step, and the trim
//   preview per mouse move on 10,000 crossing segments (goal 1 frame each);
// - a circle divided into 1,000 parts and the ellipse preview per mouse move
//   (reported);
// - the equidistant offset of a 5,000-element contour beside Clipper's offset
//   of the same contour flattened at the drawing tolerance (reported).
#include "../tests/common/ActionHarness.h"

#include "editing/ContourDivideTools.h"
#include "editing/ContourElasticTools.h"
#include "editing/ContourEllipseTool.h"
#include "editing/ContourEquidistantTool.h"
#include "editing/ContourTrimTools.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"

#include "BenchContours.h"
#include "BenchRatio.h"

#ifdef TV_HAVE_CLIPPER
#include <clipper.hpp>
#endif

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr double Frame = 1000.0 / 60;

// A closed ring of N elements about the origin, radius about 500, every
// tenth an arc.
void Ring(T2DElemList &L, int N)
{
    auto at = [N](int i) {
        const double a = 2 * M_PI * i / N;
        return PolarPoint2D(T2DPoint{0, 0}, 500 + 20 * std::sin(37 * a), a);
    };
    for (int i = 0; i < N; ++i) {
        const T2DPoint p = at(i), q = at((i + 1) % N);
        if (i % 10 == 9)
            L.AddArc3(p, Middle2D(p, q) * 1.0005, q);
        else
            L.AddLine(p, q);
    }
}

struct TToolScene
{
    TFakeActionView View{800, 600};
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TFakeDynParameters Params;
    TActionPtr Root;
    TContour3D *Obj;

    explicit TToolScene(const std::function<void(T2DElemList &)> &Fill)
    {
        TDesigner3D &ds = View.Designer;
        ds.Camera()->SetPerspective(false);
        Obj = TObject3D::CreateOwned<TContour3D>(ds.Model());
        Obj->RotateX(M_PI / 2);
        Fill(Obj->Contour());
        Options.CapturePoints = false;
        Options.GridEnabled = false;
        Root = TActionClass::Of<TContourEditorAction>().Create(&View, &Params, &Options, nullptr);
        Ed()->AnimateCamera = false;
        Ed()->Edit(Obj, &Obj->Contour());
    }
    TContourEditorAction *Ed() const { return static_cast<TContourEditorAction *>(Root.get()); }
    TBaseAction *Tool() const { return Ed()->ChildAction(); }
    // Back one history step under the running tool (the editor's own undo
    // would end it); the hovered element is gone with the step.
    void Undo()
    {
        Ed()->ClearCurElem();
        Ed()->EditContour()->Undo();
        Ed()->ContentChanged();
    }
    // The contour point at fractions (u, v) of the contour's box.
    T2DPoint InBox(double U, double V) const
    {
        T2DPoint mn, mx;
        Ed()->ContourGabarits(mn, mx);
        return T2DPoint{mn.x + U * (mx.x - mn.x), mn.y + V * (mx.y - mn.y)};
    }
    void Move(const T2DPoint &P)
    {
        const TPoint w = Ed()->ContourToScreenPoint(P);
        Root->OnMouseMoveEvent(&View.Designer, 0, w.X, w.Y);
    }
    void Click(const T2DPoint &P)
    {
        // A move to the pixel the cursor is on is no move: step off it first.
        const TPoint w = Ed()->ContourToScreenPoint(P);
        Root->OnMouseMoveEvent(&View.Designer, 0, w.X + 1, w.Y);
        Move(P);
        View.Tick += 1000;
        Root->OnMouseDownEvent(&View.Designer, mbLeft, ssLeft, w.X, w.Y);
        Root->OnMouseUpEvent(&View.Designer, mbLeft, 0, w.X, w.Y);
    }
    // Moves over Points in turn, one per call.
    std::function<void()> Mover(std::vector<T2DPoint> Points)
    {
        return [this, Points, next = size_t(0)]() mutable {
            Move(Points[next]);
            next = (next + 1) % Points.size();
        };
    }
};

// Cursor positions about a point, a few pixels apart.
std::vector<T2DPoint> Around(const T2DPoint &P, double R)
{
    std::vector<T2DPoint> r;
    for (int i = 0; i < 8; ++i)
        r.push_back(PolarPoint2D(P, R, i * M_PI / 4));
    return r;
}

// --- elastic tools ------------------------------------------------------------------------------

void Elastic(benchmark::State &State, const char *Cmd)
{
    TToolScene s([](T2DElemList &l) { Ring(l, 10000); });
    s.Ed()->RunCommand(QString::fromLatin1(Cmd));
    auto *t = dynamic_cast<TElasticMoveSubAction *>(s.Tool());
    if (!BenchExpect(State, t, "the tool did not start"))
        return;
    // The window over the right third of the ring, the base point at the centre.
    s.Click(s.InBox(0.7, 0.3));
    s.Click(s.InBox(1.1, 0.7));
    s.Click(s.InBox(0.5, 0.5));
    if (t->State() == easPointFromDir)
        s.Click(s.InBox(0.9, 0.5));
    if (!BenchExpect(State, t->State() == easPointTo, "the tool is not at its last step"))
        return;
    auto move = s.Mover(Around(s.InBox(0.55, 0.55), 30));
    WarmUp(move);
    for (auto _ : State)
        move();
    const auto *th = dynamic_cast<TElasticThreadSubAction *>(t);
    const int caught = th ? th->WindowElems().Count() : t->GetEditCount();
    State.counters["caught"] = caught;
    BenchExpect(State, caught > 1000 && (!th || th->NewContour().Count() >= caught), "the window caught too little");
}

void BM_ElasticMove(benchmark::State &State)
{
    Elastic(State, "ElasticMove");
}
BENCHMARK(BM_ElasticMove)->Unit(benchmark::kMicrosecond);

void BM_ElasticThread(benchmark::State &State)
{
    Elastic(State, "ElasticThread");
}
BENCHMARK(BM_ElasticThread)->Unit(benchmark::kMicrosecond);

void BM_AngleElasticThread(benchmark::State &State)
{
    Elastic(State, "AngleElasticThread");
}
BENCHMARK(BM_AngleElasticThread)->Unit(benchmark::kMicrosecond);

// --- cutting ------------------------------------------------------------------------------------

// 10,000 vertical lines crossed by one horizontal secant that reaches past them.
void BM_SecantSplit(benchmark::State &State)
{
    constexpr int N = 10000;
    // One scene for every run: the tool and its picked secant stay.
    static TToolScene s([](T2DElemList &l) {
        l.AddLine(-300, 50, 1100, 50);
        for (int i = 0; i < N; ++i)
            l.AddLine(i * 0.1, 0, i * 0.1, 100);
    });
    if (!s.Tool())
        s.Ed()->RunCommand(QStringLiteral("CutElemsByElem"));
    auto *t = dynamic_cast<TCutElemsByElemSubAction *>(s.Tool());
    static const T2DPoint pick = s.Ed()->EditContour()->Objects(0)->AsLine().Pos1 * 0.8 +
                                 s.Ed()->EditContour()->Objects(0)->AsLine().Pos2 * 0.2;
    int count = s.Ed()->EditContour()->Count();
    for (auto _ : State) {
        State.PauseTiming();
        if (count != N + 1)
            s.Undo();
        s.Click(pick);
        State.ResumeTiming();
        t->SplitBySecant();
        count = s.Ed()->EditContour()->Count();
    }
    State.counters["elements"] = count;
    BenchExpect(State, count == 2 * N + 1, "the secant did not split every line");
}
BENCHMARK(BM_SecantSplit)->Unit(benchmark::kMillisecond);

// The trim preview: a boundary across 10,000 crossing segments, the cursor
// beside element ends.
void BM_TrimPreview(benchmark::State &State)
{
    TToolScene s([](T2DElemList &l) {
        l.AddLine(-400, 500, 1400, 500);
        Crossings(l, 10000);
    });
    s.Ed()->RunCommand(QStringLiteral("CutElemByElem"));
    auto *t = dynamic_cast<TCutElemByElemSubAction *>(s.Tool());
    const T2DLine &b = s.Ed()->EditContour()->Objects(0)->AsLine();
    s.Click(b.Pos1 * 0.9 + b.Pos2 * 0.1);
    if (!BenchExpect(State, t && t->Boundary(), "no boundary"))
        return;
    std::vector<T2DPoint> cursors;
    for (int i = 0; i < 64; ++i) {
        T2DPoint p;
        s.Ed()->EditContour()->Objects(1 + i * 150)->PointOn(0.3, p);
        cursors.push_back(p);
    }
    auto move = s.Mover(cursors);
    WarmUp(move);
    for (auto _ : State)
        move();
    int crops = 0;
    for (const T2DPoint &p : cursors) {
        s.Move(p);
        crops += t->Crop() != nullptr;
    }
    State.counters["previews"] = crops;
    BenchExpect(State, crops > 0, "no trim preview");
}
BENCHMARK(BM_TrimPreview)->Unit(benchmark::kMicrosecond);

// --- dividing and ellipses ----------------------------------------------------------------------

void BM_CircleInto1000(benchmark::State &State)
{
    static TToolScene s([](T2DElemList &l) { l.AddCircle(0, 0, 500); });
    if (!s.Tool()) {
        s.Ed()->RunCommand(QStringLiteral("CutElemNParts"));
        auto *t = dynamic_cast<TCutElemNPartsSubAction *>(s.Tool());
        static_cast<TFakeDynButton *>(t->DivideButton())->Click();
        static_cast<TFakeDynInteger *>(t->CountField())->Type(QStringLiteral("1000"));
    }
    auto *t = dynamic_cast<TCutElemNPartsSubAction *>(s.Tool());
    static const T2DPoint on = s.Ed()->EditContour()->Objects(0)->AsCircle().Center + T2DPoint{500, 0};
    int count = s.Ed()->EditContour()->Count();
    for (auto _ : State) {
        State.PauseTiming();
        if (count != 1)
            s.Undo();
        s.Click(on);
        s.View.Tick += 1000;
        State.ResumeTiming();
        static_cast<TFakeDynFloat *>(t->AngleField())->Type(QStringLiteral("0"));
        count = s.Ed()->EditContour()->Count();
    }
    State.counters["parts"] = count;
    BenchExpect(State, count == 1000, "the circle was not divided into 1,000 arcs");
}
BENCHMARK(BM_CircleInto1000)->Unit(benchmark::kMillisecond);

void BM_EllipsePreview(benchmark::State &State)
{
    TToolScene s([](T2DElemList &l) { Crossings(l, 1000); });
    s.Ed()->RunCommand(QStringLiteral("AddEllipse"));
    auto *t = dynamic_cast<TAddEllipseArcsSubAction *>(s.Tool());
    static_cast<TFakeDynButton *>(t->ModeButton(1))->Click();
    s.Click(s.InBox(0.2, 0.2));
    auto move = s.Mover(Around(s.InBox(0.6, 0.5), 40));
    WarmUp(move);
    for (auto _ : State)
        move();
    BenchExpect(State, t->Ellipse() && t->Ellipse()->Count() == 32, "no ellipse preview");
}
BENCHMARK(BM_EllipsePreview)->Unit(benchmark::kMicrosecond);

// --- equidistant against Clipper --------------------------------------------------------------

constexpr int EquidistantElems = 5000;
constexpr double Offset = 5;
constexpr double DrawTolerance = 0.1;   // the editor's drawing tolerance (FDrawAccuracy)

const T2DElemList &EquidistantSource()
{
    static T2DElemList l;
    if (l.Count() == 0)
        Ring(l, EquidistantElems);
    return l;
}

void BM_Equidistant_Ours(benchmark::State &State)
{
    const T2DElemList &src = EquidistantSource();
    T2DElemList dest;
    auto run = [&] { BuildEquidistant(src, T2DPoint{0, 0}, Offset, TEquidistantCorner::Sharp, dest); };
    WarmUp(run);
    for (auto _ : State)
        run();
    BenchExpect(State, dest.Count() >= EquidistantElems / 2 && dest.IsClosedContour(), "the offset is not closed");
}
BENCHMARK(BM_Equidistant_Ours)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CLIPPER
namespace cl = ClipperLib;
constexpr double Scale = 1e5;   // Clipper's integer units per mm

// The same contour flattened at the drawing tolerance, offset inwards with
// mitred joins (the sharp corners of ours).
void BM_Equidistant_Clipper(benchmark::State &State)
{
    TVectorList pts;
    for (const T2DElement *e : EquidistantSource())
        e->Approximate(DrawTolerance, pts, 0);
    cl::Path path;
    for (int i = 0; i < pts.Count(); ++i) {
        const cl::IntPoint p(cl::cInt(std::llround(pts[i].x * Scale)), cl::cInt(std::llround(pts[i].y * Scale)));
        if (path.empty() || !(path.back() == p))
            path.push_back(p);
    }
    cl::Paths out;
    auto run = [&] {
        cl::ClipperOffset co(2.0, DrawTolerance * Scale);
        co.AddPath(path, cl::jtMiter, cl::etClosedPolygon);
        out.clear();
        co.Execute(out, -Offset * Scale);
    };
    WarmUp(run);
    for (auto _ : State)
        run();
    State.counters["vertices"] = double(path.size());
    BenchExpect(State, out.size() == 1, "the offset is not one polygon");
}
BENCHMARK(BM_Equidistant_Clipper)->Unit(benchmark::kMillisecond);
#endif
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        for (auto [name, what, goal] : {std::tuple{"BM_ElasticMove", "elastic move preview, 10,000 elements", 0.25},
                                        {"BM_ElasticThread", "elastic thread preview, 10,000 elements", 0.25},
                                        {"BM_AngleElasticThread", "angular thread preview, 10,000 elements", 0.25},
                                        {"BM_TrimPreview", "trim preview, 10,000 crossing segments", 1.0},
                                        {"BM_EllipsePreview", "ellipse preview (mode 1)", 0.0}}) {
            const double t = rep.Time(name) / 1000;
            if (t > 0)
                std::printf("%-48s %.4f of a 60 Hz frame%s\n", what, t / Frame,
                            goal > 0 ? (t / Frame <= goal ? " ok" : " ABOVE GOAL") : "");
        }
        PrintTimeGoal(rep, "secant split of 10,000 elements, one step", "BM_SecantSplit", Frame, "ms");
        std::printf("%-48s %.3g ms\n", "circle into 1,000 parts, one step", rep.Time("BM_CircleInto1000"));
        PrintTimeRatio(rep, "equidistant of 5,000 elements / Clipper's offset", "BM_Equidistant_Ours",
                       "BM_Equidistant_Clipper", 0);
    });
}
