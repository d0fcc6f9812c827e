// The drafting window: names, zoom and pan, keys, clicks and drags, the
// settings it applies, the scale change, and the point-input helper's zoom
// window and local origin.
#include "Child2DHarness.h"
#include "TestCommands.h"

#include "draft2d/editor/AutoCommand.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/typePrim.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "editing/VirtualKeys.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Child2D : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    void SetUp() override
    {
        CommandLog.clear();
        TcmTestSteps::OnStep = nullptr;
        W = NewWindow();
    }
    void TearDown() override { TcmTestSteps::OnStep = nullptr; }
    static const TDraftState &S() { return DraftState(); }
    void Wheel(int Delta, QPoint At)
    {
        QWheelEvent e(QPointF(At), QPointF(W->PaintBox()->mapToGlobal(At)), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(W->PaintBox(), &e);
    }
};

} // namespace

TEST_F(Child2D, NamesFollowTheWindowCounter)
{
    const QString name = W->objectName();
    ASSERT_TRUE(name.startsWith(QStringLiteral("Window2D_")));
    const int n = name.mid(9).toInt();
    EXPECT_GE(n, 1);
    EXPECT_EQ(W->windowTitle(), QStringLiteral("Чертеж%1").arg(n));
    EXPECT_EQ(W->OknObl()->SaveNameIzdelie, name);
    TChild2D *second = NewWindow();
    EXPECT_EQ(second->objectName(), QStringLiteral("Window2D_%1").arg(n + 1));
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Чертеж%1").arg(n + 1));
    EXPECT_EQ(W->TekCursor(), 1);
}

TEST_F(Child2D, WheelZoomsAboutTheCursorWithinItsRange)
{
    const QPoint at(100, 200);
    MoveTo(W, at);
    const Pnt p = EditorState().CursorPoint;
    const double kf = S().KFokno;
    Wheel(-120, at);   // towards the user
    EXPECT_DOUBLE_EQ(S().KFokno, kf * 2);
    EXPECT_EQ(WorldToScreen(p), at);
    Wheel(120, at);
    Wheel(120, at);
    EXPECT_DOUBLE_EQ(S().KFokno, kf / 2);
    EXPECT_EQ(WorldToScreen(p), at);

    // Nothing beyond 0.001 .. 90000 of zoom over the scale.
    W->MakeSheetCurrent();
    DraftState().KFokno = 60000;
    W->ParamCanvas()->SaveParamCanvas();
    Wheel(-120, at);
    EXPECT_DOUBLE_EQ(S().KFokno, 60000);
    DraftState().KFokno = 0.0015;
    W->ParamCanvas()->SaveParamCanvas();
    Wheel(120, at);
    EXPECT_DOUBLE_EQ(S().KFokno, 0.0015);
}

TEST_F(Child2D, KeysWithAltShiftAndArrows)
{
    SetCommand(TestStepsClass());
    MoveTo(W, QPoint(100, 100));
    VtParams->Drawing()->CurrentStep = 5;
    const Pnt p = EditorState().CursorPoint;
    CommandLog.clear();
    // Alt: nothing at all, the command does not hear it.
    QTest::keyClick(W, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(CommandLog.filter(QStringLiteral("KeyDown %1").arg(VK_LEFT)).isEmpty());
    EXPECT_EQ(EditorState().CursorPoint, p);
    // Shift: the command hears it, the cursor stays.
    QTest::keyClick(W, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(CommandLog.filter(QStringLiteral("KeyDown %1").arg(VK_LEFT)),
              QStringList{QStringLiteral("KeyDown %1 %2").arg(VK_LEFT).arg(ssShift)});
    EXPECT_EQ(EditorState().CursorPoint, p);
    // Plain arrows step the cursor by the current step; up is +y.
    const struct
    {
        Qt::Key Key;
        double Dx, Dy;
    } arrows[] = {{Qt::Key_Left, -5, 0}, {Qt::Key_Up, 0, 5}, {Qt::Key_Right, 5, 0}, {Qt::Key_Down, 0, -5}};
    for (const auto &a : arrows) {
        const Pnt before = EditorState().CursorPoint;
        QTest::keyClick(W, a.Key);
        EXPECT_NEAR(EditorState().CursorPoint.xp, before.xp + a.Dx, 1e-9);
        EXPECT_NEAR(EditorState().CursorPoint.yp, before.yp + a.Dy, 1e-9);
    }
    // Enter away from any grip acts as a click: the step advances.
    EXPECT_EQ(EditorState().CommandStepNo, 1);
    QTest::keyClick(W, Qt::Key_Return);
    EXPECT_EQ(EditorState().CommandStepNo, 2);
    EXPECT_TRUE(CommandLog.contains(QStringLiteral("ComDrawProc 1 1 1")));
    // Numpad plus and minus zoom about the cursor; star goes back to the first view.
    const double kf = S().KFokno;
    QTest::keyClick(W, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(S().KFokno, kf * 2);
    QTest::keyClick(W, Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(S().KFokno, S().mas_okno[0].kf_okn);
    // Esc cancels the running command.
    QTest::keyClick(W, Qt::Key_Escape);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}

TEST_F(Child2D, RightButtonMenuOrPan)
{
    TFakeDynParameters &panel = PanelOf(W);
    // At most 15 pixels: the menu on release, no pan.
    const double x0 = S().Xokno;
    Press(W, Qt::RightButton, QPoint(100, 100));
    MoveTo(W, QPoint(115, 85), Qt::RightButton);
    EXPECT_FALSE(W->ScreenMove());
    W->PaintBoxMouseUp(Qt::RightButton, QPoint(115, 85));
    EXPECT_EQ(panel.Popups.size(), 1u);
    EXPECT_DOUBLE_EQ(S().Xokno, x0);
    // More: a pan by the pixels moved, no menu.
    Press(W, Qt::RightButton, QPoint(100, 100));
    MoveTo(W, QPoint(116, 100), Qt::RightButton);
    EXPECT_TRUE(W->ScreenMove());
    EXPECT_EQ(W->TekCursor(), 5);
    MoveTo(W, QPoint(120, 100), Qt::RightButton);
    W->PaintBoxMouseUp(Qt::RightButton, QPoint(120, 100));
    EXPECT_EQ(panel.Popups.size(), 1u);
    EXPECT_FALSE(W->ScreenMove());
    EXPECT_EQ(W->TekCursor(), 1);
    W->MakeSheetCurrent();
    EXPECT_NEAR(S().Xokno, x0 - 20 / (S().KFokno * S().mstb * TestPixPerMm), 1e-9);
    // The wheel is not taken while panning.
    Press(W, Qt::RightButton, QPoint(100, 100));
    MoveTo(W, QPoint(140, 100), Qt::RightButton);
    EXPECT_FALSE(W->PaintBoxWheel(-120, QPoint(140, 100)));
    W->PaintBoxMouseUp(Qt::RightButton, QPoint(140, 100));
}

TEST_F(Child2D, LeftDragsAndDoubleClicks)
{
    // A drag only along x or only along y starts no selection window.
    Press(W, Qt::LeftButton, QPoint(50, 50));
    MoveTo(W, QPoint(150, 50), Qt::LeftButton);
    EXPECT_FALSE(W->SelectRect);
    MoveTo(W, QPoint(50, 150), Qt::LeftButton);
    EXPECT_FALSE(W->SelectRect);
    MoveTo(W, QPoint(150, 150), Qt::LeftButton);
    EXPECT_TRUE(W->SelectRect);
    EXPECT_EQ(EditorState().SelectType, stSelectRect);
    W->PaintBoxMouseUp(Qt::LeftButton, QPoint(150, 150));
    EXPECT_FALSE(W->SelectRect);
    // Shift held from the press: an unselection window.
    Press(W, Qt::LeftButton, QPoint(50, 50), Qt::ShiftModifier);
    MoveTo(W, QPoint(150, 150), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(W->UnSelectRect);
    EXPECT_EQ(EditorState().SelectType, stUnSelectRect);
    W->PaintBoxMouseUp(Qt::LeftButton, QPoint(150, 150));

    // The double click stood for its pair's second press: the press after it
    // is a new one and reaches the command.
    W->PaintBoxDblClick();
    W->PaintBoxMouseUp(Qt::LeftButton, QPoint(150, 150));
    SetCommand(TestStepsClass());
    CommandLog.clear();
    W->PaintBoxMouseDown(Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_TRUE(CommandLog.contains(QStringLiteral("ComDrawProc 1 1 1")));
    W->PaintBoxMouseUp(Qt::LeftButton, QPoint(60, 60));
}

TEST_F(Child2D, LayersColouredLikeTheBackground)
{
    struct TCase
    {
        uint32_t Background, Layer, Shown;
    };
    const TCase cases[] = {{0xFFFFFF, 0xFFFFFF, 0x000000}, {0x000000, 0x000000, 0xFFFFFF},
                           {0xFFFFFF, 0x0000FF, 0x0000FF}, {0x808080, 0x808080, 0x808080}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Background);
        VtParams->Colors()->ColorFon = c.Background;
        TOblBufer *layer = W->OknObl()->TekView()->Items(1);
        layer->Color = c.Layer;
        W->UpdateSettings();
        EXPECT_EQ(layer->Color, c.Shown);
    }
    VtParams->Colors()->ColorFon = 0xFFFFFF;
}

TEST_F(Child2D, ScaleChangeTakesOnlyPositiveFiniteScales)
{
    W->MakeSheetCurrent();
    TPColor c;
    SetPColor(0, true, c);
    ASSERT_TRUE(AddLin(W->OknObl()->TekBufer(), c, 1, 0, 0, -1, LIN{{0, 0}, {10, 10}}));
    W->OknObl()->SetEditOkn(false);
    const double scale = W->OknObl()->TekView()->MstbW;
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        W->MstbChange(bad);
        EXPECT_EQ(W->OknObl()->TekView()->MstbW, scale);
        EXPECT_EQ(Host.StatusKind, imkError);
    }
    W->MstbChange(2);
    EXPECT_EQ(W->OknObl()->TekView()->MstbW, 2);
    EXPECT_TRUE(W->OknObl()->GetEditOkn());
}

TEST_F(Child2D, DrawingStateAndHiddenElements)
{
    W->MakeSheetCurrent();
    TOblBufer *layer = W->OknObl()->TekBufer();
    ASSERT_TRUE(layer);
    TPColor c;
    SetPColor(0, true, c);
    ASSERT_TRUE(AddLin(layer, c, 1, 0, 0, -1, LIN{{0, 0}, {10, 10}}));
    ASSERT_TRUE(AddLin(layer, c, 1, 0, 0, -1, LIN{{0, 10}, {10, 0}}));
    W->DrawingState().Valid = false;
    EXPECT_EQ(W->DrawingState().CountElemsObl[0], 2);
    layer->Zaswet(0, true);
    W->HideSelection(true);
    EXPECT_TRUE(layer->Items(0)->TmpNotWidim);
    EXPECT_FALSE(layer->Items(1)->TmpNotWidim);
    EXPECT_TRUE(W->GetHiddenObjects());
    EXPECT_TRUE(W->ExistsHiddenObjects());
    W->ShowHidden();
    EXPECT_FALSE(W->GetHiddenObjects());
    EXPECT_TRUE(W->IsExistsVspomObl(1));
    EXPECT_FALSE(W->IsExistsVspomObl(70000));
}

TEST_F(Child2D, ZoomWindowOfThePointInputHelper)
{
    // A command at its third step is interrupted by a zoom window.
    SetCommand(TestStepsClass());
    SetCommandStep(3);
    auto corner = [](Pnt P) {
        EditorState().CursorPoint = P;
        EditorState().PointGiven = true;
        CommandStep(true);
    };
    W->Zoom(true);
    ASSERT_TRUE(W->AwtoActive());
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите начало диагонали окна"));
    corner({10, 10});
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите конец диагонали окна"));
    corner({10.0099, 20});
    EXPECT_EQ(Host.Status, QStringLiteral("Слишком маленькое окно"));
    EXPECT_TRUE(W->AwtoActive());
    corner({10.01, 20});
    EXPECT_FALSE(W->AwtoActive());
    // The interrupted step comes back with its prompt.
    EXPECT_EQ(EditorState().CommandStepNo, 3);
    EXPECT_EQ(Host.Status, QStringLiteral("Шаг 3"));
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmTestSteps"));
    // The window shows the 0.01 x 10 window: its height fills the view.
    W->MakeSheetCurrent();
    EXPECT_NEAR(S().KFokno, S().OknoMmY / 10 / S().mstb, 1e-9);
    EXPECT_NEAR(S().Yokno, 10, 1e-9);

    // A window whose zoom would leave the range changes nothing.
    const double kf = S().KFokno;
    W->Zoom(true);
    corner({0, 0});
    corner({1e9, 1e9});
    W->MakeSheetCurrent();
    EXPECT_DOUBLE_EQ(S().KFokno, kf);
    EXPECT_FALSE(W->AwtoActive());
}

TEST_F(Child2D, LocalOriginOfThePointInputHelper)
{
    W->Awto()->RunCommand(6);
    SetCommandStep(1);
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите новое положение ЛСК"));
    EditorState().CursorPoint = {25, 35};
    CommandStep(true);
    EXPECT_TRUE(W->AwtoActive());
    EditorState().PointGiven = true;
    CommandStep(true);
    EXPECT_FALSE(W->AwtoActive());
    EXPECT_DOUBLE_EQ(S().Xlsk, 25);
    EXPECT_DOUBLE_EQ(S().Ylsk, 35);
    EXPECT_DOUBLE_EQ(W->OknObl()->TekView()->XskW, 25);
    EXPECT_DOUBLE_EQ(W->OknObl()->TekView()->YskW, 35);
}

TEST_F(Child2D, PaintBoxIsTheDraftingTarget)
{
    W->RepaintAll();
    EXPECT_EQ(DraftState().TekPaintBox, W->PaintBox());
    EXPECT_EQ(W->PaintBox()->Image().size(), QSize(400, 300));
    // A line drawn by the sheet shows in the image.
    W->MakeSheetCurrent();
    TPColor c;
    SetPColor(0xFF0000, false, c);
    TOblBufer *layer = W->OknObl()->TekBufer();
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        ASSERT_TRUE(AddLin(layer, c, 2, 0, 0, -1, LIN{{0, 0}, {1000, 0}}));
    }
    W->RepaintAll();
    const QImage &img = W->PaintBox()->Image();
    const QPoint at = WorldToScreen(Pnt{20, 0});
    ASSERT_TRUE(img.rect().contains(at));
    EXPECT_NE(img.pixel(at) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Child2D, EnterOnAGripStartsItsEdit)
{
    RegisterCommandClass<TcmTestSteps>(QStringLiteral("TcmEditLine"));
    W->MakeSheetCurrent();
    TPColor c;
    SetPColor(0, true, c);
    ASSERT_TRUE(AddLin(W->OknObl()->TekBufer(), c, 1, 0, 0, -1, LIN{{10, 10}, {50, 10}}));
    W->RepaintAll();
    // Onto the line's start: its grips show; Enter there edits the line.
    MoveTo(W, WorldToScreen(Pnt{10, 10}));
    ASSERT_EQ(EditorState().CursorPoint, (Pnt{10, 10}));
    ASSERT_GT(ShapeList().Count(), 0);
    CommandLog.clear();
    QTest::keyClick(W, Qt::Key_Return);
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmEditLine"));
    // Its first step ran at once with the grip.
    EXPECT_TRUE(CommandLog.contains(QStringLiteral("ComDrawProc 1 1 0")));
}
