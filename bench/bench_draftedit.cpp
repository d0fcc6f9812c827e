// The drafting editor: a crossing window over 100,000 lines in 1,000 blocks
// (goal: one 60 Hz frame), the snap raster's capture search over 100,000
// points (goal: a tenth of a frame a search) against a walk over the same
// points in a flat array, and the mouse-move path of a drafting window on a
// sheet of 50,000 lines with 150,000 snap points (grips under the
// default command; capture, cursor and rubber step under a command), goal a
// quarter of a frame a move.
#include "BenchRatio.h"

#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/typeStruct.h"
#include "editing/ActionDataStorage.h"
#include "editing/DynParameters.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolBar>

#include "editing/DynTBXParameters.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Crossing window

constexpr int Blocks = 1000;
constexpr int LinesPerBlock = 100;
const Pnt WinLo{200, 300}, WinHi{650, 700};

bool Inside(const Pnt &P)
{
    return P.xp >= WinLo.xp && P.xp <= WinHi.xp && P.yp >= WinLo.yp && P.yp <= WinHi.yp;
}

struct TSheet
{
    std::unique_ptr<TOblOkn> Doc;
    TOblBufer *Layer = nullptr;
    int Expected = 0;   // blocks with a line end inside the window
};

TSheet &Sheet()
{
    static TSheet s;
    if (s.Doc)
        return s;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    s.Doc = std::make_unique<TOblOkn>(QString(), 1.0);
    s.Doc->Activate();
    s.Layer = s.Doc->TekBufer();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1000), d(-15, 15);
    for (int b = 0; b < Blocks; ++b) {
        TBlock *blk = AddBlock(*s.Layer, QStringLiteral("B%1").arg(b), false);
        const Pnt c{u(rng), u(rng)};
        bool hit = false;
        for (int i = 0; i < LinesPerBlock; ++i) {
            const LIN l{{c.xp + d(rng), c.yp + d(rng)}, {c.xp + d(rng), c.yp + d(rng)}};
            AddLin(&blk->Structur, TPColor{}, 1, 0, 0, 0, l);
            hit = hit || Inside(l.pl1) || Inside(l.pl2);
        }
        s.Expected += hit;
    }
    return s;
}

int Highlighted(const TOblBufer &L)
{
    int n = 0;
    for (int i = 0; i < L.Count(); ++i)
        n += L.Items(i)->jrk;
    return n;
}

void BM_CrossingWindow(benchmark::State &state)
{
    TSheet &s = Sheet();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // The windows' benchmarks make their sheet current.
    SetCurrentChild2D(nullptr);
    s.Doc->Activate();
    SelectInWindow(WinLo, WinHi, swCrossing, true);
    if (!BenchExpect(state, Highlighted(*s.Layer) == s.Expected, "crossing window: wrong blocks"))
        return;
    SelectInWindow(WinLo, WinHi, swCrossing, false);
    bool on = true;
    for (auto _ : state) {
        SelectInWindow(WinLo, WinHi, swCrossing, on);
        on = !on;
    }
    SelectInWindow(WinLo, WinHi, swCrossing, false);
}
BENCHMARK(BM_CrossingWindow)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Capture search

constexpr int RasterPoints = 100000;
constexpr int Queries = 1000;

struct TRaster
{
    TMaspntRastr Ours;
    std::vector<Pnt> Flat;
    std::vector<Pnt> Queries;
    std::vector<int> Expected;   // captured index, or -1
};

// The walk over the whole array, as the search is written.
int FlatFind(const std::vector<Pnt> &Pts, const Pnt &P)
{
    const double a = PixelsToSheet(6), w = 4 * a, tol = DraftState().DraftTolerance;
    int cap = -1;
    double cx = a, cy = a, nx = w, ny = w;
    for (size_t i = 0; i < Pts.size(); ++i) {
        const double dx = std::abs(Pts[i].xp - P.xp), dy = std::abs(Pts[i].yp - P.yp);
        if (dx < tol && dy < tol)
            return int(i);
        if (dx > w || dy > w)
            continue;
        if (dx < cx && dy < cy) {
            cap = int(i);
            cx = dx;
            cy = dy;
        }
        if (dx < nx && dy < ny) {
            nx = dx;
            ny = dy;
        }
    }
    return cap;
}

TRaster &Raster()
{
    static TRaster r;
    if (!r.Flat.empty())
        return r;
    DraftState().KFokno = 1;
    r.Ours.AwtoZaxwat = true;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 5000), n(-3, 3);
    for (int i = 0; i < RasterPoints; ++i) {
        const Pnt p{u(rng), u(rng)};
        r.Flat.push_back(p);
        r.Ours.add(1 + i % 7, p);
    }
    for (int q = 0; q < Queries; ++q) {
        const Pnt base = q % 2 ? r.Flat[size_t(rng() % RasterPoints)] : Pnt{u(rng), u(rng)};
        r.Queries.push_back(Pnt{base.xp + n(rng), base.yp + n(rng)});
        r.Expected.push_back(FlatFind(r.Flat, r.Queries.back()));
    }
    return r;
}

bool OursAll(TRaster &r, bool Check)
{
    bool ok = true;
    for (int q = 0; q < Queries; ++q) {
        Pnt p = r.Queries[size_t(q)];
        r.Ours.SbrosPoint();
        const bool cap = r.Ours.Find(p);
        if (Check)
            ok = ok && cap == (r.Expected[size_t(q)] >= 0) &&
                 (!cap || r.Ours.esp() == &r.Ours.Items(r.Expected[size_t(q)]));
    }
    return ok;
}

void BM_Find_Ours(benchmark::State &state)
{
    TRaster &r = Raster();
    if (!BenchExpect(state, OursAll(r, true), "capture search: not the walk's answer"))
        return;
    for (auto _ : state)
        OursAll(r, false);
}
BENCHMARK(BM_Find_Ours)->Unit(benchmark::kMillisecond);

void BM_Find_FlatScan(benchmark::State &state)
{
    TRaster &r = Raster();
    for (auto _ : state)
        for (const Pnt &q : r.Queries)
            benchmark::DoNotOptimize(FlatFind(r.Flat, q));
}
BENCHMARK(BM_Find_FlatScan)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Mouse moves in a window

// The least a host gives: the toolbar panel, a settings store in memory.
class TBenchHost : public IMainForm
{
public:
    IDynParameters *GetChildParams() override { return &Params; }
    TActionDataStorage *GetActionDataStorage() override { return &Storage; }
    void OpenDocument(const QString &, int) override {}
    QString GetStatusText() override { return {}; }
    void ShowStatus(const QString &, TInfoMessageKind) override {}
    QToolBar Bar;
    TDynTBXParameters Params{&Bar, nullptr};
    TActionDataStorage Storage;
};

// A command whose step draws a rubber line from a fixed point to the cursor.
class TRubberCommand : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override
    {
        TcmCommand::ComDrawProc(log);
        if (FDrawn)
            DrawRubberLine(Pnt{0, 0}, FLast);
        FDrawn = log;
        FLast = EditorState().CursorPoint;
        if (log)
            DrawRubberLine(Pnt{0, 0}, FLast);
    }

private:
    bool FDrawn = false;
    Pnt FLast;
};

// Lines give three snap points each (ends and middle): 150,001 with the origin.
constexpr int SheetLines = 50000;

struct TWindow
{
    TBenchHost Host;
    std::unique_ptr<TChild2D> W;
    std::vector<QPoint> Moves;
    int Points = 0;
};

// Made on first use, freed before the application goes (its widgets with it).
std::unique_ptr<TWindow> &WindowHolder()
{
    static std::unique_ptr<TWindow> w;
    return w;
}

TWindow &TheWindow()
{
    if (!WindowHolder())
        WindowHolder() = std::make_unique<TWindow>();
    return *WindowHolder();
}

TWindow &Window()
{
    TWindow &w = TheWindow();
    if (w.W)
        return w;
    RegisterDraftEditor();
    // The sheets draw their line types through the geometry commands, as in
    // the program.
    RegisterGeometryCommands();
    SetPointerWarp([](const QPoint &) {});
    SetDraftScreenResolution(96 / 25.4, 96 / 25.4);
    w.W = std::make_unique<TChild2D>(&w.Host);
    w.W->resize(1280, 800);
    w.W->AfterConstruction();
    SetCurrentChild2D(w.W.get());
    w.W->show();
    w.W->DoActivate();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        TOblBufer &layer = *w.W->OknObl()->TekBufer();
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> u(0, 400), d(-3, 3);
        for (int i = 0; i < SheetLines; ++i) {
            const Pnt c{u(rng), u(rng)};
            AddLin(&layer, TPColor{}, 1, 0, 0, 0, LIN{c, {c.xp + d(rng), c.yp + d(rng)}});
        }
    }
    w.W->AutoBinding(true);
    w.W->RepaintAll();
    w.Points = w.W->SnapRaster()->Count();
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> px(0, 1279), py(0, 799);
    for (int i = 0; i < 256; ++i)
        w.Moves.push_back(QPoint(px(rng), py(rng)));
    return w;
}

void MoveAll(TWindow &w, int Count)
{
    static size_t next = 0;
    for (int i = 0; i < Count; ++i) {
        w.W->PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, w.Moves[next]);
        next = (next + 1) % w.Moves.size();
    }
}

void BM_MouseMove_Default(benchmark::State &state)
{
    TWindow &w = Window();
    SetCurrentChild2D(w.W.get());
    w.W->DoActivate();
    SetCommand(DefaultCommandClass());
    if (!BenchExpect(state, w.Points >= 100000, "mouse move: fewer than 100,000 snap points"))
        return;
    for (auto _ : state)
        MoveAll(w, 1);
}
BENCHMARK(BM_MouseMove_Default)->Unit(benchmark::kMillisecond);

void BM_MouseMove_Command(benchmark::State &state)
{
    TWindow &w = Window();
    SetCurrentChild2D(w.W.get());
    w.W->DoActivate();
    static TcmCommandClass rubber = RegisterCommandClass<TRubberCommand>(QStringLiteral("TcmBenchRubber"));
    SetCommand(rubber);
    if (!BenchExpect(state, CurrentCommand()->ClassType() == rubber, "mouse move: the command did not start"))
        return;
    for (auto _ : state)
        MoveAll(w, 1);
    SetCommand(DefaultCommandClass());
}
BENCHMARK(BM_MouseMove_Command)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ColdCall("Crossing window, 100k lines in 1000 blocks", "BM_CrossingWindow", [] {
        Sheet();
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        SelectInWindow(WinLo, WinHi, swCrossing, true);
        SelectInWindow(WinLo, WinHi, swCrossing, false);
    });
    ColdCall("Capture search, 1000 searches over 100k points", "BM_Find_Ours", [] { OursAll(Raster(), false); });
    ColdCall("First mouse move, 50k lines, 150k snap points", "BM_MouseMove_Default", [] { MoveAll(Window(), 1); });
    const int code = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Crossing window, 100k lines in 1000 blocks", "BM_CrossingWindow", 16.7, "ms");
        // The time of 1000 searches in ms is microseconds a search.
        PrintTimeGoal(rep, "TMaspntRastr.Find over 100k points, us a search", "BM_Find_Ours", 1670, "us");
        PrintRatio(rep, "TMaspntRastr.Find vs flat-array walk (speed)", "BM_Find_Ours", "BM_Find_FlatScan", 0);
        PrintTimeGoal(rep, "Mouse move, default command (grips)", "BM_MouseMove_Default", 4.2, "ms");
        PrintTimeGoal(rep, "Mouse move, a command (capture, rubber)", "BM_MouseMove_Command", 4.2, "ms");
    });
    // The window goes while the application still lives.
    SetCommand(DefaultCommandClass());
    SetCurrentChild2D(nullptr);
    if (WindowHolder())
        WindowHolder()->W.reset();
    WindowHolder().reset();
    return code;
}
