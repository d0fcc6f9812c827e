// The selection's step routines and the default command in a drafting window
// driven point by point: window and crossing selection by drag direction, a
// zero-height frame refused, picking for edit within 20 pixels, grips by
// element kind under the cursor, a groove line keeping the old grips, hovering
// emptying a selection, a dimension of the current layer switching to its
// edit command, and the edit command a grip starts (a class not registered
// leaves the default command).
#include "RecordingHost.h"
#include "TempSettings.h"
#include "DraftDrawingHooks.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/editor/KomService.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <QImage>

#include <gtest/gtest.h>

#include <span>

namespace {

const TPColor Black{};

// A stand-in edit command: counts its steps.
struct TRecordingEdit : TcmCommand
{
    using TcmCommand::TcmCommand;
    void ComDrawProc(bool log) override
    {
        TcmCommand::ComDrawProc(log);
        ++Steps();
        FirstRunSeen() = FirstRunSeen() || CmdFirstRun();
    }
    static int &Steps()
    {
        static int n = 0;
        return n;
    }
    static bool &FirstRunSeen()
    {
        static bool b = false;
        return b;
    }
};

class SelectSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDraftEditorDrawing();
        SetPointerWarp([](const QPoint &) {});
        SetDraftScreenResolution(96 / 25.4, 96 / 25.4);
        W = std::make_unique<TChild2D>(&Host);
        W->resize(800, 600);
        W->AfterConstruction();
        SetCurrentChild2D(W.get());
        W->show();
        W->DoActivate();
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        TRecordingEdit::Steps() = 0;
        TRecordingEdit::FirstRunSeen() = false;
    }
    void TearDown() override
    {
        ShapeList().Cleer();
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        W.reset();
        SetCurrentChild2D(nullptr);
        SetPointerWarp(nullptr);
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    // One step at P, a given point when Click.
    static void Step(const Pnt &P, bool Click)
    {
        EditorState().CursorPoint = P;
        EditorState().PointGiven = Click;
        CommandStep(true);
    }
    static void Hover(const Pnt &P)
    {
        EditorState().CursorPoint = P;
        ShowElementGrips();
    }
    static double Px(double Pixels) { return PixelsToSheet(Pixels); }

    TTempSettings Settings;
    TRecordingHost Host;
    std::unique_ptr<TChild2D> W;
};

} // namespace

TEST_F(SelectSteps, DragDirectionChoosesInsideOrCrossing)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{2, 2}, {3, 3}}));     // inside
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{5, 5}, {50, 5}}));    // crossing
    struct Case
    {
        Pnt From, To;
        bool Inside, Crossing;
    };
    const Case cases[] = {
        {{0, 0}, {10, 10}, true, false},   // left to right
        {{10, 10}, {0, 0}, true, true},    // right to left
        {{5, 5}, {5.05, 4.95}, false, false}, // a click without a window (within 0.1)
    };
    for (const Case &c : cases) {
        UnhighlightView();
        Selection().Init(false, stSelectRect);
        ASSERT_EQ(EditorState().StepProcMode, 1);
        Step(c.From, true);
        Step(c.To, false);
        Step(c.To, true);
        EXPECT_EQ(Layer().Items(0)->jrk, c.Inside) << c.From.xp;
        EXPECT_EQ(Layer().Items(1)->jrk, c.Crossing) << c.From.xp;
        Selection().Close();
    }
}

// A circle of 300 and its diameter dimension "Ф300", selected by dragging
// the mouse in the window: a window dragged right to left takes what it
// crosses, whatever point of it lies inside. Across the dimension line over
// the centre it took the circle (its centre inside) and not the dimension (no
// end of its line inside), and Delete then removed the circle.
TEST_F(SelectSteps, CrossingWindowTakesWhatItCrosses)
{
    // Sizes in steps past the grip aperture, so that no drag starts on an
    // element (hovering a dimension would start its edit).
    const double ap = Px(30);
    const double R = 12 * ap;
    ASSERT_TRUE(AddOkr(&Layer(), Black, 1, 0, OKR{{0, 0}, R}));
    TRazmer *r = AddRazmer(Layer());
    ASSERT_NE(r, nullptr);
    r->tiprazm = rzDiameter;
    ASSERT_TRUE(AddLin(&r->Structur, Black, 2, 1, 1, 0, LIN{{-R, 0}, {R, 0}}));
    ASSERT_TRUE(AddText(r->Structur, Black, QString(), true, 0, 5, 1, 0, 0, {-9 * ap, 3 * ap},
                        QStringLiteral("Ф300")));
    Pnt lo, hi;
    r->Structur.Items(1)->Gabarit(lo, hi);
    ASSERT_LT(hi.xp, -2 * ap);
    // A left drag from one sheet point to another, as the mouse does it.
    const auto drag = [this](const Pnt &From, const Pnt &To) {
        const QPoint a = WorldToScreen(From);
        const QPoint b = WorldToScreen(To);
        W->PaintBoxMouseMove(Qt::NoButton, Qt::NoModifier, a);
        W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, a);
        W->PaintBoxMouseMove(Qt::LeftButton, Qt::NoModifier, (a + b) / 2);
        W->PaintBoxMouseMove(Qt::LeftButton, Qt::NoModifier, b);
        W->PaintBoxMouseUp(Qt::LeftButton, b);
    };
    struct Case
    {
        const char *What;
        Pnt From, To;
        bool Circle, Dimension;
    };
    const Case cases[] = {
        {"across the dimension line over the centre", {2 * ap, 2 * ap}, {-2 * ap, -2 * ap}, false, true},
        {"across the dimension line off the centre", {8 * ap, 2 * ap}, {5 * ap, -2 * ap}, false, true},
        {"into the dimension text", hi + Pnt{2 * ap, 2 * ap}, (lo + hi) / 2, false, true},
        {"across the circle alone", {2 * ap, R + 2 * ap}, {-2 * ap, R - 2 * ap}, true, false},
        {"inside the circle, away from both", {2 * ap, 9 * ap}, {-2 * ap, 6 * ap}, false, false},
        {"left to right across the dimension line", {-2 * ap, 2 * ap}, {2 * ap, -2 * ap}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        UnhighlightView();
        ClearSelBufer();
        drag(c.From, c.To);
        ASSERT_TRUE(CurrentCommand()->IsDefault());
        EXPECT_EQ(Layer().Items(0)->jrk, c.Circle);
        EXPECT_EQ(Layer().Items(1)->jrk, c.Dimension);
        EXPECT_EQ(TempBufer().Count(), int(c.Circle) + int(c.Dimension));
    }
    // Delete (the host's key runs this) removes the dimension the window
    // crossed and keeps the circle.
    UnhighlightView();
    drag({2 * ap, 2 * ap}, {-2 * ap, -2 * ap});
    TscmDeleteSelected::Run();
    ASSERT_EQ(Layer().Count(), 1);
    EXPECT_EQ(Layer().Items(0)->nom, ekOkr);
}

TEST_F(SelectSteps, ZeroHeightFrameIsRefused)
{
    Selection().Init(true, stSelectRect);
    ASSERT_EQ(EditorState().StepProcMode, 4);
    Step({0, 0}, true);
    Step({20, 0}, true);
    EXPECT_EQ(Host.Status, "Слишком маленькое окно.");
    EXPECT_EQ(Host.StatusKind, imkError);
    EXPECT_EQ(EditorState().StepProcMode, 4);   // the window can be picked again
    EditorState().CommandErrorState = false;
    Step({20, 20}, true);
    EXPECT_EQ(EditorState().StepProcMode, 0);
    EXPECT_EQ(Selection().p1r, (Pnt{0, 0}));
    EXPECT_EQ(Selection().p2r, (Pnt{20, 20}));
    EXPECT_EQ(DraftState().KomPoints[2], (Pnt{20, 20}));
}

TEST_F(SelectSteps, PickForEditWithinTwentyPixels)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{0, 0}, {100, 0}}));
    for (double px : {21.0, 19.0}) {
        ShapeList().Cleer();
        SetProcCommand(&PickElementForEdit, 5);
        Step({50, Px(px)}, true);
        EXPECT_EQ(ShapeList().Count(), px < 20 ? 2 : 0) << px;
        EXPECT_EQ(EditorState().CommandStepNo, 1);
    }
}

TEST_F(SelectSteps, GripsByKindUnderTheCursor)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{0, 0}, {100, 0}}));
    ASSERT_TRUE(AddOkr(&Layer(), Black, 1, 0, OKR{{300, 0}, 20}));
    DUGA d;
    d.ORN = true;
    d.pl1 = {520, 0};
    d.pl2 = {500, 20};
    d.pl3 = {500, 0};
    ASSERT_TRUE(AddDug(&Layer(), Black, 1, 0, 0, 0, d));
    ASSERT_TRUE(AddText(Layer(), Black, QString(), false, 0, 3.5, 1, 0, 0, {700, 0}, QStringLiteral("Текст")));
    // A picture and a spline of three points (its segments laid by hand).
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::white);
    Layer().Add(std::make_unique<TRastr>(Black, Pnt{900, 0}, pic, 1, 1));
    const double xs[] = {1100, 1120, 1140}, ys[] = {0, 10, 0};
    auto spline = std::make_unique<TSplain>(Black, 1, 1, std::span<const double>(xs), std::span<const double>(ys));
    AddLin(&spline->Structur, Black, 1, 0, 0, 0, LIN{{1100, 0}, {1120, 10}});
    AddLin(&spline->Structur, Black, 1, 0, 0, 0, LIN{{1120, 10}, {1140, 0}});
    Layer().Add(std::move(spline));
    struct Case
    {
        Pnt At;
        int Grips;
    };
    const Case cases[] = {{{50, 1}, 2},   {{320, 1}, 5},   {{500, 21}, 4}, {{701, 1}, 3},
                          {{901, 1}, 4},  {{1110, 5}, 3},  {{50, 200}, 0}};
    for (const Case &c : cases) {
        Hover(c.At);
        EXPECT_EQ(ShapeList().Count(), c.Grips) << c.At.xp;
    }
    // Beyond 20 pixels the grips go.
    Hover({50, 1});
    ASSERT_EQ(ShapeList().Count(), 2);
    Hover({50, Px(25)});
    EXPECT_EQ(ShapeList().Count(), 0);
}

TEST_F(SelectSteps, GrooveLineKeepsTheOldGrips)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{0, 0}, {100, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{0, 10}, {100, 10}}));
    Layer().Items(1)->Paz = true;
    Hover({50, 1});
    ASSERT_EQ(ShapeList().Count(), 2);
    Hover({50, 9.9});
    EXPECT_EQ(ShapeList().Count(), 2);
    EXPECT_EQ(ShapeList().Point(1), (Pnt{0, 0}));
}

TEST_F(SelectSteps, HoveringEmptiesASelection)
{
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{0, 0}, {100, 0}}));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{0, 50}, {100, 50}}));
    Layer().Items(1)->jrk = true;
    CollectSelection();
    ASSERT_EQ(TempBufer().Count(), 1);
    Hover({50, 1});
    EXPECT_EQ(TempBufer().Count(), 0);
    EXPECT_FALSE(Layer().Items(1)->jrk);
    EXPECT_EQ(ShapeList().Count(), 2);
}

TEST_F(SelectSteps, DimensionOfTheCurrentLayerSwitchesToItsEdit)
{
    RegisterCommandClass<TRecordingEdit>(QStringLiteral("TcmRazmEdit"));
    TRazmer *r = AddRazmer(Layer());
    ASSERT_NE(r, nullptr);
    AddLin(&r->Structur, Black, 2, 0, 0, 0, LIN{{0, 0}, {100, 0}});
    Hover({50, 1});
    EXPECT_EQ(CurrentCommand()->ClassName(), "TcmRazmEdit");
}

TEST_F(SelectSteps, GripClickStartsTheEditCommandOfTheKind)
{
    RegisterCommandClass<TRecordingEdit>(QStringLiteral("TcmEditLine"));
    ASSERT_TRUE(AddLin(&Layer(), Black, 1, 0, 0, 0, LIN{{0, 0}, {100, 0}}));
    ASSERT_TRUE(AddOkr(&Layer(), Black, 1, 0, OKR{{300, 0}, 20}));
    Hover({0, 0});
    ASSERT_EQ(ShapeList().Count(), 2);
    EditElementUnderCursor();
    EXPECT_EQ(CurrentCommand()->ClassName(), "TcmEditLine");
    EXPECT_EQ(TRecordingEdit::Steps(), 1);
    EXPECT_TRUE(TRecordingEdit::FirstRunSeen());
    // A circle's edit command is not registered: the default command stays.
    SetCommand(DefaultCommandClass());
    Hover({320, 0});
    ASSERT_EQ(ShapeList().Count(), 5);
    if (!FindCommandClass(QStringLiteral("TcmEditCircle"))) {
        EditElementUnderCursor();
        EXPECT_TRUE(CurrentCommand()->IsDefault());
    }
}

TEST(EditCommandNames, ByPickedKind)
{
    struct Case
    {
        uint8_t Npr, Ins;
        const char *Name;
    };
    const Case cases[] = {
        {1, 0, "TcmEditLine"},      {2, 0, "TcmEditCircle"},    {3, 0, "TcmEditDug"},
        {5, 0, "TcmOformTextEdit"}, {17, 0, "TcmEditBitMap"},   {1, 7, "TcmEditSpecznak"},
        {1, 13, "TcmEditSpline"},   {5, 19, "TcmOformTextEdit"}, {9, 0, ""},
        {1, 15, ""},
    };
    for (const Case &c : cases) {
        Primitiv r;
        r.npr = c.Npr;
        r.ins = c.Ins;
        EXPECT_EQ(EditCommandName(r), c.Name) << int(c.Npr) << "/" << int(c.Ins);
    }
}
