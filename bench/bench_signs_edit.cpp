// Edits started from grips in a drafting window on the tests' recording host
// and panel (settings in a temporary folder), against their frame budgets:
// - one mouse-move step of a sign 47 edit with 20 leaders: the preview erased
//   and drawn again at the new point, under 1/20 of a 60 Hz frame (0.83 ms);
// - switching from the default command to the edit command of a line from
//   its grip (settings loaded, panel built, first step run; the geometry
//   step a recording one that keeps the command) and back, under 1/10 of a
//   frame (1.67 ms).
// Before timing, the sign edit is checked to be running on the sign and the
// line's grip to start the line's edit command.
#include "BenchRatio.h"

#include "../tests/draft2d_editor/Child2DHarness.h"

#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/editor/KomSteps.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/editor/SignGrips.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"

#include <QApplication>

#include <memory>

namespace {

// The geometry commands' step of the line edit as the recording host has it:
// it keeps the command running and does nothing else, so that the switch
// itself is timed.
struct TBenchLineSteps : IDraftStepRoutines
{
    void EditLineStep(bool) override { ++Steps; }
    int Steps = 0;
};

struct TEditBench : TChild2DFixture
{
    TBenchLineSteps LineSteps;
    TChild2D *W = nullptr;
    int Sign47 = -1;
    Pnt Targets[2];

    TEditBench()
    {
        RegisterAnnotationCommands();
        SetDraftStepRoutines(&LineSteps);
        W = NewWindow();
        W->resize(1280, 800);
        W->PaintBox()->resize(1280, 800);
        W->show();
        W->MakeSheetCurrent();
        TDraftState &st = DraftState();
        st.Ortho = false;
        st.ParRazmer80.htxtrn = 3.5;
        st.ParRazmer80.FontName.clear();
        st.ParRazmer80.Italic = false;
        TOblBufer &layer = *W->OknObl()->TekBufer();
        TDraftValueScope<bool> off(st.DrawOff, true);
        // In the window's view: a line along the bottom, the sign above it.
        AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{0, 0}, {90, 0}});
        {
            TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
            AddSpecznak(layer, 47, {20, 10});
            BuildLeaderShelfSign(47, {20, 10}, {50, 40}, {55, 40}, "Поз. 1", "2 шт", "", "", 1, 0);
            for (int i = 1; i < 20; ++i)
                AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, -1, LIN{{20.0 + 2 * i, 10.0 - 0.4 * i}, {50, 40}});
        }
        Sign47 = layer.Count() - 1;
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }

    // The sign edit started from the common point's grip by the default
    // command, as a click on the grip starts it.
    bool GrabSign()
    {
        SetCommand(DefaultCommandClass());
        const Pnt common{50, 40};
        EditorState().CursorPoint = common;
        ShowElementGrips();
        if (!ShapeList().Find(common))
            return false;
        Targets[0] = Pnt{common.xp + 5, common.yp + 3};
        Targets[1] = Pnt{common.xp - 4, common.yp + 6};
        EditElementUnderCursor();
        // The preview is drawn on the window's canvas.
        return CurrentCommand()->ClassName() == QLatin1String("TcmEditSpecznak") && DraftState().TekCanvas;
    }
    void MoveSign(int I)
    {
        EditorState().CursorPoint = Targets[I & 1];
        EditorState().PointGiven = false;
        CommandStep(true);
    }

    // The line's grip under the cursor and its edit command started.
    bool LineFromGrip()
    {
        SetCommand(DefaultCommandClass());
        EditorState().CursorPoint = Pnt{0, 0};
        ShowElementGrips();
        if (!ShapeList().Find(Pnt{0, 0}))
            return false;
        const int before = LineSteps.Steps;
        EditElementUnderCursor();
        return CurrentCommand()->ClassName() == QLatin1String("TcmEditLine") && LineSteps.Steps > before;
    }
};

std::unique_ptr<TEditBench> &EditBenchHolder()
{
    static std::unique_ptr<TEditBench> b;
    return b;
}

TEditBench &EditBench()
{
    if (!EditBenchHolder())
        EditBenchHolder() = std::make_unique<TEditBench>();
    return *EditBenchHolder();
}

void BM_Sign47MouseMove(benchmark::State &state)
{
    TEditBench &b = EditBench();
    if (!BenchExpect(state, b.GrabSign(), "sign 47: the sign edit did not start"))
        return;
    int i = 0;
    for (auto _ : state)
        b.MoveSign(i++);
    SetCommand(DefaultCommandClass());
}
BENCHMARK(BM_Sign47MouseMove)->Unit(benchmark::kMicrosecond);

void BM_GripToEditLine(benchmark::State &state)
{
    TEditBench &b = EditBench();
    if (!BenchExpect(state, b.LineFromGrip(), "grip: the line's edit command did not start"))
        return;
    for (auto _ : state)
        b.LineFromGrip();
    SetCommand(DefaultCommandClass());
}
BENCHMARK(BM_GripToEditLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ColdCall("sign 47 edit: first mouse move", "BM_Sign47MouseMove", [] {
        TEditBench &b = EditBench();
        b.GrabSign();
        b.MoveSign(0);
        SetCommand(DefaultCommandClass());
    });
    ColdCall("grip to the line's edit command", "BM_GripToEditLine", [] { return EditBench().LineFromGrip(); });
    SetCommand(DefaultCommandClass());
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "sign 47 edit, one mouse move, 20 leaders", "BM_Sign47MouseMove", 833, "us");
        PrintTimeGoal(rep, "grip to edit command (settings, panel, step)", "BM_GripToEditLine", 1667, "us");
    });
    SetDraftStepRoutines(nullptr);
    EditBenchHolder().reset();
    return rc;
}
