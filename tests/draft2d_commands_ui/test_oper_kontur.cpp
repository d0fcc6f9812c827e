// The contour commands through the real framework: a contour traced by a
// point inside it, pieces picked one by one (a second pick takes a piece
// back), the length shown, and the prompts and messages on the host.
#include "OperFixture.h"

#include "draft2d/model/DraftListOps.h"

namespace {

struct OperKontur : ::testing::Test, TOperFixture
{
    void Rect()
    {
        Line(0, 0, 100, 0);
        Line(100, 0, 100, 60);
        Line(100, 60, 0, 60);
        Line(0, 60, 0, 0);
    }
    TcmOperSelectKontur *Cmd() { return dynamic_cast<TcmOperSelectKontur *>(CurrentCommand()); }
};

} // namespace

TEST_F(OperKontur, APointInsideTracesTheClosedContour)
{
    Rect();
    SetCommand(Class("TcmOperSelectKontur"));
    ASSERT_TRUE(Cmd());
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите точку внутри контура"));
    ClickAt({30, 20});
    EXPECT_EQ(KonturBufer().Count(), 4);
    EXPECT_TRUE(Cmd()->Zamknut);
    EXPECT_NEAR(Cmd()->Dlkontur, 320, 1e-9);
    // The sheet itself is untouched.
    EXPECT_EQ(Layer().Count(), 4);
}

TEST_F(OperKontur, APointOnAnElementIsInNoArea)
{
    Rect();
    SetCommand(Class("TcmOperSelectKontur"));
    ClickAt({50, 0});
    EXPECT_EQ(Host.Status, QStringLiteral("Точка не находится в области."));
    EXPECT_EQ(KonturBufer().Count(), 0);
    EXPECT_FALSE(Cmd()->Zamknut);
}

TEST_F(OperKontur, PickedPiecesToggleAndTheLengthCommandShowsTheLength)
{
    Rect();
    Line(50, -10, 50, 70);
    SetCommand(Class("TcmInfoDlinaKontur"));
    Button("Указанием элементов")->Click();
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите элемент для включения в контур"));
    ClickAt({20, 0});     // the bottom, cut at the middle line: 50 long
    ClickAt({0, 30});     // the left side: 60
    EXPECT_NEAR(Cmd()->Dlkontur, 110, 1e-9);
    EXPECT_NEAR(Field("&L")->Value(), 110, 1e-9);
    ClickAt({25, 0});     // the bottom again: taken back
    EXPECT_NEAR(Cmd()->Dlkontur, 60, 1e-9);
    EXPECT_EQ(KonturBufer().Count(), 2);
    // At the finish the pieces taken back are gone.
    auto *cmd = Cmd();
    cmd->SetCmdFinish(true);
    CommandStep(false);
    EXPECT_EQ(KonturBufer().Count(), 1);
    EXPECT_NEAR(ContourLength(KonturBufer(), false), 60, 1e-9);
}

TEST_F(OperKontur, EscEmptiesTheContour)
{
    Rect();
    SetCommand(Class("TcmOperSelectKontur"));
    ClickAt({30, 20});
    ASSERT_EQ(KonturBufer().Count(), 4);
    Esc();
    EXPECT_EQ(KonturBufer().Count(), 0);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}
