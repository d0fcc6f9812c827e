// The dimension edit command in a drafting window: one drag step of a grip
// (the grip chosen, the old rubber image erased, the preview at the cursor
// and the rebuild on the confirmed point) of a linear and of an angular
// dimension, goal a tenth of a 60 Hz frame (1.67 ms) each; and a chain of
// 200 dimensions sharing one dimension line built one after another with
// BuildFastRazmLines and their texts placed, goal one frame (16.7 ms).
#include "BenchRatio.h"
#include "RazmBuild.h"

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/commands/RazmEdit.h"
#include "draft2d/commands/RazmFormat.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "editing/ActionDataStorage.h"
#include "editing/DynParameters.h"
#include "editing/DynTBXParameters.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolBar>

#include <cmath>
#include <memory>

namespace {

// The least the window needs from its host: a parameter storage and a toolbar-backed parameter set
// it can ask for. Opening documents and showing status do nothing, so no dialog or message cost
// enters the timings.
class TRazmBenchHost : public IMainForm
{
public:
    IDynParameters *GetChildParams() override { return &Params; }
    TActionDataStorage *GetActionDataStorage() override { return &Storage; }
    void OpenDocument(const QString &, int) override {}
    QString GetStatusText() override { return {}; }
    void ShowStatus(const QString &, TInfoMessageKind) override {}
    // Must stay declared ahead of Params, which takes its address: members are constructed in
    // declaration order.
    QToolBar Bar;
    TDynTBXParameters Params{&Bar, nullptr};
    TActionDataStorage Storage;
};

// W is constructed with a pointer to Host, so Host comes first here; members are destroyed in
// reverse, and the window goes before its host.
struct TRazmBenchWindow
{
    TRazmBenchHost Host;
    std::unique_ptr<TChild2D> W;
};

// Holds the one window shared by the drag benchmarks and the cold call. main empties it by hand,
// because a function static would otherwise live past the QApplication, which widgets must not do.
std::unique_ptr<TRazmBenchWindow> &RazmWindowHolder()
{
    static std::unique_ptr<TRazmBenchWindow> w;
    return w;
}

// Valid only once the holder and its W are filled, since nothing here creates them.
TOblBufer &RazmLayer()
{
    return *RazmWindowHolder()->W->OknObl()->TekBufer();
}

// A window with a linear dimension and an angular one, the edit command
// current.
TRazmBenchWindow &RazmWindow()
{
    // Later calls get the same window with the same two dimensions, so each user has to leave them
    // as found: line at height 20, arc at radius 20.
    auto &holder = RazmWindowHolder();
    if (holder)
        return *holder;
    // Filled before the setup below, because RazmLayer reaches the window through the holder.
    holder = std::make_unique<TRazmBenchWindow>();
    RegisterDraftEditor();
    RegisterGeometryCommands();
    SetPointerWarp([](const QPoint &) {});
    // 96 pixels per inch given per millimetre, about 3.78, for both axes.
    SetDraftScreenResolution(96 / 25.4, 96 / 25.4);
    TRazmBenchWindow &w = *holder;
    w.W = std::make_unique<TChild2D>(&w.Host);
    w.W->resize(1280, 800);
    w.W->AfterConstruction();
    SetCurrentChild2D(w.W.get());
    w.W->show();
    w.W->DoActivate();
    TDraftState &s = DraftState();
    TOblBufer &layer = RazmLayer();
    RazmLinear(layer, {0, 0}, {60, 0}, {60, 20});
    {
        // Item 1 of the layer, after the linear item 0: centre (100, 40), from 0 to 90 degrees,
        // arc radius 20. The extension lines run from 40 units off the centre in to 25, so they
        // stop 5 short of the arc.
        TRazmer &r = RazmBegin(layer, 2, 0, 90);
        Primitiv &x1 = RazmRecord(rrExt1), &x2 = RazmRecord(rrExt2);
        x1.L = {{140, 40}, {125, 40}};
        x1.tl = 2;
        x2.L = {{100, 80}, {100, 65}};
        x2.tl = 2;
        // The point the arc passes through, at 0.7 rad and 20 from the centre, about (115.3,
        // 52.9); the next point is the centre itself.
        s.KomPoints[3] = {100 + 20 * std::cos(0.7), 40 + 20 * std::sin(0.7)};
        s.KomPoints[4] = {100, 40};
        BuildAngleRazmArc(true, true);
        LIN l = RazmRecord(rrLine).L;
        OrientRazmLine(l);
        RazmRecord(rrLine).L = l;
        PlaceArcRazmText(RazmRecord(rrLine).D);
        AddRazmText(s.RazmTextAngle);
        (void)r;
    }
    w.W->RepaintAll();
    return w;
}

void RazmMove(const Pnt &P)
{
    EditorState().CursorPoint = P;
    CommandStep(false);
    CommandStep(true);
}

// Three command steps in all: two from the move and one with the point confirmed. A whole drag of
// click, move, click is therefore eight steps.
void RazmClick(const Pnt &P)
{
    RazmMove(P);
    EditorState().PointGiven = true;
    CommandStep(true);
}

// The edit command on the dimension under Pick.
bool RazmStartOn(const Pnt &Pick)
{
    SetCommand(FindCommandClass(QStringLiteral("TcmRazmEdit")));
    RazmClick(Pick);
    // Mode 11 is taken as the sign that the pick found a dimension and the command now waits for a
    // grip.
    return EditorState().StepProcMode == 11;
}

// Returns a copy of the geometry. Dim must index a dimension, as the cast is unchecked; the
// callers pass part 2, the dimension line or arc.
LIN RazmLineOf(int Dim, int Index)
{
    Primitiv p;
    static_cast<TRazmer *>(RazmLayer().Items(Dim))->Structur.Items(Index)->DaiGeom(p);
    return p.L;
}

DUGA RazmArcOf(int Dim, int Index)
{
    Primitiv p;
    static_cast<TRazmer *>(RazmLayer().Items(Dim))->Structur.Items(Index)->DaiGeom(p);
    return p.D;
}

// One drag of the linear dimension's line from height From to To.
void RazmLinearDrag(double From, double To)
{
    // From must be the line's present height, otherwise the first click misses the grip at x = 60.
    RazmClick({60, From});
    RazmMove({60, (From + To) / 2});
    RazmClick({60, To});
}

// Grips the arc's start at angle 0, previews at the mean radius and confirms at radius To. From 20
// to 25 it picks (120, 40), passes radius 22.5 and ends near (119.1, 56.1).
void RazmAngularDrag(double From, double To)
{
    RazmClick({100 + From, 40});
    RazmMove({100 + (From + To) / 2 * std::cos(0.4), 40 + (From + To) / 2 * std::sin(0.4)});
    RazmClick({100 + To * std::cos(0.7), 40 + To * std::sin(0.7)});
}

void RazmDropUndo()
{
    if (TOtkat *undo = CurrentUndoList())
        undo->ClearO(nullptr, true);
}

void BM_RazmEdit_LinearDragStep(benchmark::State &state)
{
    RazmWindow();
    if (!BenchExpect(state, RazmStartOn({30, 20}), "linear: the edit did not start"))
        return;
    // Checked before timing: the line is where the drag put it.
    RazmLinearDrag(20, 25);
    const bool moved = RazmLineOf(0, 2).pl1.Equals({60, 25});
    RazmLinearDrag(25, 20);
    if (!BenchExpect(state, moved && RazmLineOf(0, 2).pl1.Equals({60, 20}), "linear: the drag did not rebuild"))
        return;
    int i = 0;
    // Directions alternate so that each drag grips the line where the previous one left it.
    for (auto _ : state) {
        if (i++ % 2 == 0)
            RazmLinearDrag(20, 25);
        else
            RazmLinearDrag(25, 20);
    }
    // An odd count ends at 25, as in 20, 25, 20, 25 after three drags. This untimed drag restores
    // 20, which the pick at (30, 20) relies on when the library calls the function again.
    if (i % 2)
        RazmLinearDrag(25, 20);
    SetCommand(DefaultCommandClass());
    RazmDropUndo();
}
BENCHMARK(BM_RazmEdit_LinearDragStep)->Unit(benchmark::kMillisecond);

void BM_RazmEdit_AngularDragStep(benchmark::State &state)
{
    RazmWindow();
    // The pick lies on the second extension line, x = 100 between heights 65 and 80, not on the
    // arc.
    if (!BenchExpect(state, RazmStartOn({100, 70}), "angular: the edit did not start"))
        return;
    RazmAngularDrag(20, 25);
    // The radius is compared, not the point, so the check holds wherever along the arc its start
    // lies.
    const bool moved = std::fabs(PntDistance(RazmArcOf(1, 2).pl1, {100, 40}) - 25) < 1e-9;
    RazmAngularDrag(25, 20);
    if (!BenchExpect(state, moved && std::fabs(PntDistance(RazmArcOf(1, 2).pl1, {100, 40}) - 20) < 1e-9,
                     "angular: the drag did not rebuild"))
        return;
    int i = 0;
    for (auto _ : state) {
        if (i++ % 2 == 0)
            RazmAngularDrag(20, 25);
        else
            RazmAngularDrag(25, 20);
    }
    if (i % 2)
        RazmAngularDrag(25, 20);
    SetCommand(DefaultCommandClass());
    RazmDropUndo();
}
BENCHMARK(BM_RazmEdit_AngularDragStep)->Unit(benchmark::kMillisecond);

// 200 dimensions on one common line, each built and its text placed; the
// value of the last one is the chain's length.
double RazmBuildChain(TOblBufer &Layer)
{
    TDraftState &s = DraftState();
    TDraftValueScope<bool> off(s.DrawOff, true);
    // Emptying the layer and the working records makes every pass build the same 200 dimensions
    // from the same state.
    Layer.AllClear();
    for (Primitiv &p : s.TekPrimitivy)
        p = {};
    double last = 0;
    for (int i = 1; i <= 200; ++i) {
        TRazmer *r = AddRazmer(Layer);
        // The line builder's output goes to this dimension, so it is set before BuildFastRazmLines
        // runs.
        s.OutBufer = &r->Structur;
        s.RazmKind = 1;
        s.RazmSubKind = 3;
        // The first point stays at the origin and the third at height 30, giving all lines one
        // height. Dimension 7 measures 70 and the last one 2000.
        s.KomPoints[1] = {0, 0};
        s.KomPoints[2] = {10.0 * i, 0};
        s.KomPoints[3] = {10.0 * i, 30};
        // A failed build returns -1, which cannot pass the caller's comparison with 2000.
        if (!BuildFastRazmLines(true, 4, 1))
            return -1;
        const double value = RazmRecord(rrLine).max;
        SetRazmerParams(*r, 1, 0, false, -1, 0, {}, value, 0, 0, {}, {}, {});
        r->podtip = 3;
        r->gde_nadp = 1;
        StrTxtNew &t1 = RazmRecord(rrText1).tt;
        t1 = {};
        // Order matters: the text is formatted from the built value, its length measured from that
        // text, and only then are the gap and position worked out.
        t1.txt = FormatRazmText(1, {}, 0, value, 0, 0, -1, false, {}, {}, {});
        t1.dlina = MeasureRazmText(t1.txt);
        RazmRecord(rrText2).tt = {};
        AdjustRazmTextGap();
        LIN l = RazmRecord(rrLine).L;
        OrientRazmLine(l);
        PlaceRazmText(l);
        last = value;
    }
    return last;
}

void BM_RazmEdit_CommonLineChain200(benchmark::State &state)
{
    TOblBufer layer(1);
    if (!BenchExpect(state, std::fabs(RazmBuildChain(layer) - 2000) < 1e-9 && layer.Count() == 200,
                     "chain: the 200th dimension does not measure 2000"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(RazmBuildChain(layer));
}
BENCHMARK(BM_RazmEdit_CommonLineChain200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform plugin on construction; a value
    // set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Runs ahead of the benchmarks so the first drag meets a window nobody has used yet, and drags
    // back to 20 for those that follow.
    ColdCall("Linear dimension, first drag step", "BM_RazmEdit_LinearDragStep", [] {
        RazmWindow();
        RazmStartOn({30, 20});
        RazmLinearDrag(20, 25);
        RazmLinearDrag(25, 20);
        SetCommand(DefaultCommandClass());
        RazmDropUndo();
    });
    ColdCall("Chain of 200 common-line dimensions", "BM_RazmEdit_CommonLineChain200", [] {
        TOblBufer layer(1);
        RazmBuildChain(layer);
    });
    const int code = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Linear dimension: one drag step", "BM_RazmEdit_LinearDragStep", 1.67, "ms");
        PrintTimeGoal(rep, "Angular dimension: one drag step", "BM_RazmEdit_AngularDragStep", 1.67, "ms");
        PrintTimeGoal(rep, "200 common-line dimensions built and placed", "BM_RazmEdit_CommonLineChain200", 16.7,
                      "ms");
    });
    // Teardown goes from user to owner while the application still exists: the edit command is
    // left, the current window cleared, then the window and its host destroyed.
    SetCommand(DefaultCommandClass());
    SetCurrentChild2D(nullptr);
    if (RazmWindowHolder())
        RazmWindowHolder()->W.reset();
    RazmWindowHolder().reset();
    return code;
}
