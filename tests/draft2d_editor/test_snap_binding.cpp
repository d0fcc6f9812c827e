// The cursor of a drafting window: grid snap only under cursor kind 3, the
// read-out and typed positions from the local origin, bindings (kind 3 on an
// empty sheet gives the local origin, a far binding scrolls by whole steps,
// a zero step does not scroll, a point 10^11 away takes its steps at once),
// the offset dialogs (a cancelled one leaves the cursor) and the capture at
// a binding.
#include "RecordingHost.h"
#include "TempSettings.h"
#include "DraftDrawingHooks.h"

#include "core/VorParamsSections.h"
#include "draft2d/editor/AutoCommand.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/editor/VorCursorOffset.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives a live drafting window through its public calls and reads the results back from shared
// state. SetUp builds, shows and activates the window; the tests then place the cursor with
// gdwmrk, bind it with KewDownBind or scroll with KeepVisible, and check EditorState, DraftState
// and the settings. The pointer warp hook records its calls in Warps, so a test can tell whether a
// step asked for the mouse pointer to move. DraftState and the hook outlive a test, so tests that
// shift the local origin set it back to zero and TearDown removes the hook.
class SnapBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDraftEditorDrawing();
        SetPointerWarp([this](const QPoint &G) { Warps.push_back(G); });
        // 96 pixels per inch over 25.4 mm is about 3.78 pixels per millimetre, fixed here so that
        // pixel distances do not depend on the machine.
        SetDraftScreenResolution(96 / 25.4, 96 / 25.4);
        W = std::make_unique<TChild2D>(&Host);
        W->resize(800, 600);
        W->AfterConstruction();
        SetCurrentChild2D(W.get());
        W->show();
        W->DoActivate();
        Drawing().CurrentStep = 10;
    }
    void TearDown() override
    {
        // The default command goes in while the window still exists, because a test may leave its
        // own command running. The hook is cleared too, since its lambda writes to a member of
        // this fixture.
        SetCommand(DefaultCommandClass());
        W.reset();
        SetCurrentChild2D(nullptr);
        SetPointerWarp(nullptr);
    }
    static TVtParamsDrawing &Drawing() { return *VtParams->Drawing(); }
    static Pnt Cursor() { return EditorState().CursorPoint; }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }

    TTempSettings Settings;
    // Declared before W, so it is destroyed after the window that was given its address.
    TRecordingHost Host;
    std::unique_ptr<TChild2D> W;
    std::vector<QPoint> Warps;
};

// Must be called before the binding that opens the dialog: the zero timer fires inside the
// dialog's own event loop, while KewDownBind is still waiting. A and B are captured as bare
// pointers, so they have to stay valid until then; string literals do.
void OnOffsetDialog(const char *A, const char *B, bool Ok)
{
    QTimer::singleShot(0, [=] {
        auto *d = dynamic_cast<TFormCursorOffset *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->EditDx->setText(A);
        d->EditDy->setText(B);
        (Ok ? d->ButtonOk : d->ButtonCancel)->click();
    });
}

} // namespace

// Nodes are counted from the local origin (1, 2), not from the sheet's zero. (13, 16) is (12, 14)
// from the origin, rounds to (10, 10) at step 10 and comes back as (11, 12).
TEST_F(SnapBinding, GridSnapOnlyUnderPointInputCursor)
{
    Drawing().SetShowGrig(true);
    Drawing().GridStep = 10;
    Drawing().AutoBinding()->AutoBindingEnabled = false;
    DraftState().Xlsk = 1;
    DraftState().Ylsk = 2;
    struct Case
    {
        int CursorKind;
        Pnt In, Out;
    };
    const Case cases[] = {
        {1, {13, 16}, {13, 16}},
        {5, {13, 16}, {13, 16}},
        {3, {13, 16}, {11, 12}},
        {3, {16, 17}, {21, 22}},   // (15, 15) from the origin: halves to the even node
        {3, {6, 7}, {1, 2}},       // half a step: to the even node 0
    };
    for (const Case &c : cases) {
        W->SetTekCursor(c.CursorKind);
        W->gdwmrk(c.In, false);
        EXPECT_DOUBLE_EQ(Cursor().xp, c.Out.xp) << c.CursorKind << " " << c.In.xp;
        EXPECT_DOUBLE_EQ(Cursor().yp, c.Out.yp) << c.CursorKind << " " << c.In.yp;
    }
    // A binding in force: no grid snap.
    Drawing().AutoBinding()->AutoBindingEnabled = true;
    // The cursor kind is still 3 from the last case, so the binding flag alone makes (13, 16) stay
    // put instead of going to (11, 12).
    W->gdwmrk(Pnt{13, 16}, false);
    EXPECT_EQ(Cursor(), (Pnt{13, 16}));
    DraftState().Xlsk = DraftState().Ylsk = 0;
}

TEST_F(SnapBinding, ReadOutAndTypedPositionFromTheLocalOrigin)
{
    DraftState().Xlsk = 10;
    DraftState().Ylsk = -5;
    W->gdwmrk(Pnt{30, 40}, false);
    IDynPos *pos = W->Params()->Pos();
    ASSERT_NE(pos, nullptr);
    EXPECT_DOUBLE_EQ(pos->X(), 20);
    EXPECT_DOUBLE_EQ(pos->Y(), 45);
    pos->SetX(1);
    pos->SetY(2);
    Warps.clear();
    // Typed values are relative: 10 + 1 = 11 and -5 + 2 = -3. Warps was emptied just before, so
    // the one entry comes from this call.
    W->PositionChanged();
    EXPECT_EQ(Cursor(), (Pnt{11, -3}));
    EXPECT_EQ(Warps.size(), 1u);
    DraftState().Xlsk = DraftState().Ylsk = 0;
}

TEST_F(SnapBinding, KindThreeOnAnEmptySheetGivesTheLocalOrigin)
{
    DraftState().Xlsk = 5;
    DraftState().Ylsk = 7;
    W->gdwmrk(Pnt{50, 60}, false);
    W->KewDownBind(3);
    EXPECT_EQ(Cursor(), (Pnt{5, 7}));
    EXPECT_TRUE(Drawing().AutoBinding()->AutoBindingEnabled);
    DraftState().Xlsk = DraftState().Ylsk = 0;
}

TEST_F(SnapBinding, BindingToLineEndAndOffsets)
{
    ASSERT_TRUE(AddLin(&Layer(), TPColor{}, 1, 0, 0, 0, LIN{{20, 20}, {40, 20}}));
    W->gdwmrk(Pnt{22, 23}, false);
    // The end (20, 20) is about 3.6 away from the cursor, the other end about 18, so the nearer
    // one is taken.
    W->KewDownBind(3);
    EXPECT_EQ(Cursor(), (Pnt{20, 20}));

    OnOffsetDialog("10*2+5", "-1", true);
    // Kind 1 adds the two fields to the cursor, and a field may hold an expression: 20 + (10*2+5)
    // = 45, 20 - 1 = 19.
    W->KewDownBind(1);
    EXPECT_EQ(Cursor(), (Pnt{45, 19}));

    OnOffsetDialog("10", "90", true);
    // Kind 0 reads a length and an angle in degrees: 10 at 90 degrees from (45, 19) gives (45,
    // 29). The comparison allows a few units of rounding, as the cosine of 90 degrees is not
    // exactly zero in floating point.
    W->KewDownBind(0);
    EXPECT_DOUBLE_EQ(Cursor().xp, 45);
    EXPECT_DOUBLE_EQ(Cursor().yp, 29);

    // Cancelled: the cursor stays where it was.
    Warps.clear();
    OnOffsetDialog("100", "100", false);
    W->KewDownBind(0);
    EXPECT_DOUBLE_EQ(Cursor().xp, 45);
    EXPECT_DOUBLE_EQ(Cursor().yp, 29);
    EXPECT_TRUE(Warps.empty());
}

TEST_F(SnapBinding, FarBindingScrollsByWholeSteps)
{
    ASSERT_TRUE(AddLin(&Layer(), TPColor{}, 1, 0, 0, 0, LIN{{5003, -2007}, {5004, -2007}}));
    TDraftState &s = DraftState();
    const double x0 = s.Xokno, y0 = s.Yokno;
    W->gdwmrk(Pnt{1, 1}, false);
    W->KewDownBind(3);
    EXPECT_EQ(Cursor(), (Pnt{5003, -2007}));
    // The bound point in window millimetres; it has to lie between zero and the window's size on
    // both axes.
    const double kx = (5003 - s.Xokno) * s.KFokno * s.mstb, ky = (-2007 - s.Yokno) * s.KFokno * s.mstb;
    EXPECT_GE(kx, 0);
    EXPECT_LE(kx, s.OknoMmX);
    EXPECT_GE(ky, 0);
    EXPECT_LE(ky, s.OknoMmY);
    EXPECT_NE(s.Xokno, x0);
    EXPECT_DOUBLE_EQ(std::remainder(s.Xokno - x0, 10), 0);
    EXPECT_DOUBLE_EQ(std::remainder(s.Yokno - y0, 10), 0);
    // Only just outside: one step.
    const double xBefore = s.Xokno;
    // One unit left of the window edge is enough to scroll, and the window moves a full step of
    // 10, not the missing 1.
    EXPECT_TRUE(W->KeepVisible(Pnt{s.Xokno - 1, s.Yokno + 1}));
    EXPECT_DOUBLE_EQ(s.Xokno, xBefore - 10);
}

TEST_F(SnapBinding, ScrollingNeedsAPositiveStepAndTakesFarPointsAtOnce)
{
    TDraftState &s = DraftState();
    for (double step : {0.0, -5.0}) {
        Drawing().CurrentStep = step;
        const double x0 = s.Xokno;
        EXPECT_FALSE(W->KeepVisible(Pnt{s.Xokno - 1000, s.Yokno}));
        EXPECT_EQ(s.Xokno, x0);
    }
    Drawing().CurrentStep = 10;
    const double x0 = s.Xokno;
    // Ten billion steps of 10 away: the number of steps has to be computed, as a loop over single
    // steps would hardly end.
    EXPECT_TRUE(W->KeepVisible(Pnt{1e11, -1e11}));
    EXPECT_LE((1e11 - s.Xokno) * s.KFokno * s.mstb, s.OknoMmX);
    EXPECT_GE((1e11 - s.Xokno) * s.KFokno * s.mstb, 0);
    EXPECT_GE((-1e11 - s.Yokno) * s.KFokno * s.mstb, 0);
    EXPECT_DOUBLE_EQ(std::remainder(s.Xokno - x0, 10), 0);
}

TEST_F(SnapBinding, BindingHoldsUntilTheMouseMovesTenPixels)
{
    ASSERT_TRUE(AddLin(&Layer(), TPColor{}, 1, 0, 0, 0, LIN{{20, 20}, {40, 20}}));
    for (int off : {9, 10}) {
        W->gdwmrk(Pnt{21, 21}, false);
        W->KewDownBind(3);
        ASSERT_EQ(Cursor(), (Pnt{20, 20}));
        const QPoint at = W->MouseMoveCoord();
        // The shift is applied to both axes. At 9 the pointer is about 12.7 pixels away along the
        // diagonal and the binding still holds, so a plain distance limit of ten would fail here.
        W->PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, at + QPoint(off, off));
        if (off < 10) {
            EXPECT_EQ(Cursor(), (Pnt{20, 20})) << off;
            EXPECT_TRUE(Drawing().AutoBinding()->AutoBindingEnabled);
        } else {
            EXPECT_NE(Cursor(), (Pnt{20, 20})) << off;
            EXPECT_FALSE(Drawing().AutoBinding()->AutoBindingEnabled);
        }
    }
}

TEST_F(SnapBinding, CaptureAtABindingUnderACommand)
{
    // The raster of the sheet: the line's ends and middle, and the origin.
    ASSERT_TRUE(AddLin(&Layer(), TPColor{}, 1, 0, 0, 0, LIN{{20, 20}, {40, 20}}));
    W->AutoBinding(true);
    ASSERT_GE(W->SnapRaster()->Count(), 4);
    // An offset that lands 1 pixel beside the middle is pulled onto it while a
    // command other than the default one runs.
    struct TPlain : TcmCommand
    {
        using TcmCommand::TcmCommand;
    };
    SetCommand(RegisterCommandClass<TPlain>(QStringLiteral("TcmSnapTestPlain")));
    // The offset of -5 takes the cursor to one pixel above y = 20, and the capture then closes
    // that last pixel.
    W->gdwmrk(Pnt{30, 20 + PixelsToSheet(1) + 5}, false);
    OnOffsetDialog("0", "-5", true);
    W->KewDownBind(1);
    EXPECT_EQ(Cursor(), (Pnt{30, 20}));
    ASSERT_NE(W->SnapRaster()->esp(), nullptr);
    EXPECT_EQ(W->SnapRaster()->esp()->tip, 2);
}

TEST_F(SnapBinding, GridSwitchSetsTheStepAndSnapsTheCursor)
{
    Drawing().GridStep = 5;
    Drawing().CursorStep = 2;
    Drawing().AutoBinding()->AutoBindingEnabled = false;
    W->SetTekCursor(3);
    EditorState().CursorPoint = Pnt{12, 13};
    // With step 5 from a zero origin, 12 / 5 = 2.4 goes to node 10 and 13 / 5 = 2.6 to node 15.
    // Switching the grid off brings back CursorStep as the current step.
    W->ShowGrid(true);
    EXPECT_TRUE(Drawing().ShowGrig());
    EXPECT_EQ(Drawing().CurrentStep, 5);
    EXPECT_EQ(Cursor(), (Pnt{10, 15}));
    W->ShowGrid(false);
    EXPECT_FALSE(Drawing().ShowGrig());
    EXPECT_EQ(Drawing().CurrentStep, 2);
}

TEST_F(SnapBinding, MovingTheLocalOriginStartsThePointInput)
{
    W->ChangeLSKPosition();
    // Checked with ASSERT because the next line dereferences Awto().
    ASSERT_TRUE(W->AwtoActive());
    EXPECT_EQ(W->Awto()->AwtonomIndex(), 6);
    EXPECT_EQ(EditorState().CommandStepNo, 1);
}
