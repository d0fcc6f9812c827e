// The drafting editor's edit steps: the rubber picture of a stretch by a line
// over 10,000 selected lines, half of them cut by the window (goal: one 60 Hz
// frame), the stretch's commit with its undo step against LinRN over the same
// elements directly (goal: at most 1.5 times its time), the line-type change
// of 100,000 selected lines with its undo step against NewTL_Color over them
// directly (goal: at most twice its time), and one rubber step of a 50-point
// spline 10,000 units long (goal: a quarter of a frame).
#include "BenchRatio.h"

#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/commands/splwinDat.h"
#include "draft2d/commands/ui/EditSteps.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <memory>

namespace {

class TEditBenchPaintBox : public IDraftPaintBox
{
public:
    TEditBenchPaintBox() : FImage(1200, 900, QImage::Format_RGB32), FPainter(&FImage) {}
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    QPainter *Canvas() override { return &FPainter; }

private:
    // The painter works on this image for its whole life, so the image has to stay declared first:
    // members are built in that order and destroyed in reverse.
    QImage FImage;
    QPainter FPainter;
};

constexpr int StretchLines = 10000;
constexpr int TypeLines = 100000;
constexpr double StretchDx = 7, StretchDy = 3;

struct TEditBenchSheet
{
    std::unique_ptr<TOblOkn> Doc;
    TOblBufer *Layer = nullptr;
    // The number of lines before any run. Elements from this index on were added by a run, which
    // is how TakeBack finds them.
    int Lines = 0;
    // Elements the commit adds, counted once by LinRN straight.
    int Added = 0;
};

TEditBenchPaintBox &PaintBox()
{
    static TEditBenchPaintBox box;
    return box;
}

// A view of the whole sheet on the paint box.
void ShowSheet()
{
    // The paint box stays set after the return, and callers set it back to null when they are
    // done.
    TParCanvas::SetPaint(&PaintBox());
    TDraftState &s = DraftState();
    s.Xokno = -200;
    s.Yokno = -50;
    s.KFokno = 0.25;
    UpdateWindowBounds();
}

// Brings the sheet back between runs without playing the undo step: it cuts off the elements
// behind the first Lines and empties the undo buffer. The empty buffer is what lets the commit's
// check ask for exactly one step.
void TakeBack(TEditBenchSheet &S)
{
    if (S.Layer->Count() > S.Lines)
        S.Layer->TakeOutRange(S.Lines, S.Layer->Count() - S.Lines);
    S.Doc->OblOtkat->ClearO(nullptr, true);
}

// 10,000 lines selected; every other one crosses the window's left edge
// (x = 0), the rest lie inside it. The window is command points 1 and 2.
TEditBenchSheet &StretchSheet()
{
    static TEditBenchSheet s;
    if (s.Doc)
        return s;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    s.Doc = std::make_unique<TOblOkn>(QString(), 1.0);
    s.Doc->Activate();
    s.Layer = s.Doc->TekBufer();
    for (int i = 0; i < StretchLines; ++i) {
        const double y = i * 0.1;
        const LIN l = i % 2 ? LIN{{-100, y}, {250, y}} : LIN{{100, y}, {400, y}};
        AddLin(s.Layer, TPColor{}, 1, 0, 0, -1, l);
    }
    s.Lines = s.Layer->Count();
    TOblBufer &sel = TempBufer();
    sel.AllClear();
    for (int i = 0; i < s.Lines; ++i)
        sel.Wrobl(*s.Layer->Items(i));
    auto &k = DraftState().KomPoints;
    k[1] = Pnt{0, -10};
    k[2] = Pnt{500, 1010};
    {
        // LinRN puts its new elements into OutBufer, so that is pointed at the layer for this
        // block. What it adds is counted, not calculated, and becomes the number the commit is
        // held to.
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, s.Layer);
        for (int i = 0; i < sel.Count(); ++i)
            sel.Items(i)->LinRN(true, StretchDx, StretchDy);
    }
    s.Added = s.Layer->Count() - s.Lines;
    TakeBack(s);
    return s;
}

// The stretch sheet with its lines in the selection buffer again (the
// line-type change empties it).
TEditBenchSheet &StretchSelected()
{
    TEditBenchSheet &s = StretchSheet();
    s.Doc->Activate();
    TOblBufer &sel = TempBufer();
    // The selection buffer is shared, and its count is the sole test of whether it still holds
    // these lines. Another selection of exactly 10,000 elements would pass for them.
    if (sel.Count() != s.Lines) {
        sel.AllClear();
        for (int i = 0; i < s.Lines; ++i)
            sel.Wrobl(*s.Layer->Items(i));
    }
    auto &k = DraftState().KomPoints;
    k[1] = Pnt{0, -10};
    k[2] = Pnt{500, 1010};
    return s;
}

void BM_StretchPreview(benchmark::State &state)
{
    StretchSelected();
    ShowSheet();
    // Passing 0 draws the rubber picture; the commit benchmark passes 1 with the same shift.
    for (auto _ : state)
        StretchSelectionByLine(0, StretchDx, StretchDy);
    TParCanvas::SetPaint(nullptr);
}
BENCHMARK(BM_StretchPreview)->Unit(benchmark::kMillisecond);

void BM_StretchCommit_Ours(benchmark::State &state)
{
    TEditBenchSheet &s = StretchSelected();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (auto _ : state) {
        StretchSelectionByLine(1, StretchDx, StretchDy);
        state.PauseTiming();
        // Both counts are read before TakeBack resets them.
        const bool ok = s.Layer->Count() - s.Lines == s.Added && s.Doc->OblOtkat->Count() == 1;
        TakeBack(s);
        state.ResumeTiming();
        if (!BenchExpect(state, ok, "stretch commit: not the elements of LinRN, or not one undo step"))
            break;
    }
}
BENCHMARK(BM_StretchCommit_Ours)->Unit(benchmark::kMillisecond);

void BM_StretchCommit_LinRN(benchmark::State &state)
{
    TEditBenchSheet &s = StretchSelected();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TOblBufer &sel = TempBufer();
    for (auto _ : state) {
        {
            // The same loop that gave Added, here without an undo step. The block ends before the
            // timer stops, so OutBufer has its old value again when TakeBack runs.
            TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, s.Layer);
            for (int i = 0; i < sel.Count(); ++i)
                sel.Items(i)->LinRN(true, StretchDx, StretchDy);
        }
        state.PauseTiming();
        TakeBack(s);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StretchCommit_LinRN)->Unit(benchmark::kMillisecond);

// Builds the lines once but does not activate the document. The callers that run the command do so
// themselves, as the stretch sheet may be the active one.
TEditBenchSheet &TypeSheet()
{
    static TEditBenchSheet s;
    if (s.Doc)
        return s;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    s.Doc = std::make_unique<TOblOkn>(QString(), 1.0);
    s.Layer = s.Doc->TekBufer();
    for (int i = 0; i < TypeLines; ++i)
        AddLin(s.Layer, TPColor{}, 1, 0, 0, -1, LIN{{0, i * 0.01}, {100, i * 0.01}});
    s.Lines = s.Layer->Count();
    return s;
}

void BM_LineTypeChange_Ours(benchmark::State &state)
{
    TEditBenchSheet &s = TypeSheet();
    s.Doc->Activate();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (auto _ : state) {
        state.PauseTiming();
        // Every run changes the type the lines have now.
        const int type = s.Layer->Items(0)->tipl == 2 ? 3 : 2;
        // The lines are marked anew before each run with the timer stopped, so the time is that of
        // the command and its undo step.
        for (int i = 0; i < s.Lines; ++i)
            s.Layer->Items(i)->jrk = true;
        TLineTypeParams p;
        p.LineTypeNew = type;
        p.ColorNew = -1;
        p.PoSloyNew = -1;
        state.ResumeTiming();
        ChangeSelectedLineTypes(p);
        state.PauseTiming();
        const bool ok = s.Layer->Items(s.Lines - 1)->tipl == type && s.Doc->OblOtkat->Count() == 1
                        && TcmCommand::CountSpl() == s.Lines;
        // Without this the undo steps would pile up, and the second run would fail the check for a
        // single one.
        s.Doc->OblOtkat->ClearO(nullptr, true);
        state.ResumeTiming();
        if (!BenchExpect(state, ok, "line-type change: not every line changed in one undo step"))
            break;
    }
}
BENCHMARK(BM_LineTypeChange_Ours)->Unit(benchmark::kMillisecond);

void BM_LineTypeChange_NewTL(benchmark::State &state)
{
    TEditBenchSheet &s = TypeSheet();
    for (auto _ : state) {
        const int type = s.Layer->Items(0)->tipl == 2 ? 3 : 2;
        for (int i = 0; i < s.Lines; ++i) {
            TElement *e = s.Layer->Items(i);
            // The element's own colour is passed back, so the type alone changes. It flips between
            // 2 and 3 as in the other benchmark, which gives each run a real change.
            e->NewTL_Color(type, e->ColorEl);
        }
    }
}
BENCHMARK(BM_LineTypeChange_NewTL)->Unit(benchmark::kMillisecond);

// One rubber step of the spline edit: the last curve off, the new one on.
void SplineStep()
{
    static std::array<double, 50> x{}, y{};
    static int step = 0;
    for (int i = 0; i < 50; ++i) {
        x[size_t(i)] = i * 10000.0 / 49;
        y[size_t(i)] = 200 * std::sin(i * 0.7);
    }
    // The points are set anew on each call, so the shift does not add up: point 25 lies 50 below
    // its place at the first step, 50 above at the second, and so on. Two steps in a row thus
    // differ.
    y[25] += (step++ % 2) ? 50 : -50;
    int n = 50;
    DrawSpline(1, TPColor{RubberColor(), false}, 1, 0, x, y, n, 4, false, false);
}

void BM_SplineRubberStep(benchmark::State &state)
{
    ShowSheet();
    // Replaces the 0.25 that ShowSheet has just set, so the window bounds have to be worked out
    // again.
    DraftState().KFokno = 0.1;
    UpdateWindowBounds();
    // The cold call in main has already run a spline step. Samples left from it could satisfy the
    // check below without any curve from this loop.
    ClearSampleList();
    for (auto _ : state)
        SplineStep();
    if (!BenchExpect(state, !SplineSamples().empty(), "spline step: no curve sampled"))
        return;
    TParCanvas::SetPaint(nullptr);
}
BENCHMARK(BM_SplineRubberStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when QApplication is made, so it must be set before that. A value
    // given from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterDraftCommands();
    // StretchSelected builds its sheet at the first use, so this call includes making the 10,000
    // lines.
    ColdCall("Stretch preview, 10k lines, half cut", "BM_StretchPreview", [] {
        StretchSelected();
        ShowSheet();
        StretchSelectionByLine(0, StretchDx, StretchDy);
        TParCanvas::SetPaint(nullptr);
    });
    ColdCall("Line-type change, 100k lines, with undo", "BM_LineTypeChange_Ours", [] {
        TEditBenchSheet &s = TypeSheet();
        s.Doc->Activate();
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        for (int i = 0; i < s.Lines; ++i)
            s.Layer->Items(i)->jrk = true;
        TLineTypeParams p;
        // Type 4 is neither of the two the benchmark switches between, so its first run finds 4
        // and changes the lines to 2.
        p.LineTypeNew = 4;
        ChangeSelectedLineTypes(p);
        // Leaves the undo buffer empty for the benchmark, which expects one step after its first
        // run.
        s.Doc->OblOtkat->ClearO(nullptr, true);
    });
    ColdCall("Spline rubber step, 50 points", "BM_SplineRubberStep", [] {
        ShowSheet();
        SplineStep();
        TParCanvas::SetPaint(nullptr);
    });
    const int code = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Stretch preview, 10k lines, half cut", "BM_StretchPreview", 16.7, "ms");
        PrintTimeRatio(rep, "Stretch commit vs LinRN directly", "BM_StretchCommit_Ours", "BM_StretchCommit_LinRN",
                       1.5);
        PrintTimeRatio(rep, "Line-type change vs NewTL_Color directly", "BM_LineTypeChange_Ours",
                       "BM_LineTypeChange_NewTL", 2.0);
        PrintTimeGoal(rep, "Spline rubber step, 50 points", "BM_SplineRubberStep", 4.2, "ms");
    });
    return code;
}
