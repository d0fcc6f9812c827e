// The contour chooser's sub-command kept in the settings, when its
// "Закончить" shows (never for the length), and the hatch command: its
// context menu, its hatch of a traced contour as one undo step, and its
// coming back for the next contour.
#include "OperFixture.h"

#include "draft2d/annotation/ui/FormShtrih.h"
#include "draft2d/model/typeStrih.h"
#include "platform/NativeXml.h"

namespace {

// Shared ground for the contour tests: it draws a closed outline, clicks as the mouse would, and
// reads the current command and its finish button afresh on each call, since a click can replace
// the command.
struct KonturCommands : ::testing::Test, TOperFixture
{
    // Four separate lines joined end to end, so the contour has to be traced; the perimeter is
    // 320.
    void Rect()
    {
        Line(0, 0, 100, 0);
        Line(100, 0, 100, 60);
        Line(100, 60, 0, 60);
        Line(0, 60, 0, 0);
    }
    void Click(const Pnt &P)
    {
        ClickAt(P);
        if (TcmCommand *c = CurrentCommand())
            c->DoMouseDown();
    }
    // Null when the current command is not a contour chooser, so tests assert it before use.
    TcmOperSelectKontur *Cmd() { return dynamic_cast<TcmOperSelectKontur *>(CurrentCommand()); }
    bool FinishShown()
    {
        // A missing button counts as not shown, just like a hidden one.
        TFakeDynButton *b = Button("Закончить");
        return b && b->Visible();
    }
    // The hook set by the context menu test captures a local counter by reference, so it must not
    // outlive that test.
    ~KonturCommands() override { SetEditHatchParams(nullptr); }
};

} // namespace

TEST_F(KonturCommands, AStoredSubCommandOtherThanTheTwoStartsByPoint)
{
    for (int stored : {2, 5, 1}) {
        Host.Storage.NodeByName(QStringLiteral("TcmOperSelectKontur"), true).WriteInteger("SubCommand", stored, -1);
        SetCommand(Class("TcmOperSelectKontur"));
        ASSERT_TRUE(Cmd());
        // Of the three stored values only 5 is kept; 2 falls back to 1, by point.
        const bool byPoint = stored != 5;
        EXPECT_EQ(Cmd()->SubCommand(), byPoint ? 1 : 5) << stored;
        EXPECT_EQ(Cmd()->SelectPoint->Checked(), byPoint) << stored;
        EXPECT_EQ(Cmd()->SelectElem->Checked(), !byPoint) << stored;
        SetCommand(DefaultCommandClass());
    }
}

TEST_F(KonturCommands, FinishShowsOnceALengthIsFoundButNeverForTheLength)
{
    SetCommand(Class("TcmOperSelectKontur"));
    EXPECT_FALSE(FinishShown());
    Click({30, 20});     // nothing around the point
    EXPECT_FALSE(FinishShown());
    Rect();
    Click({30, 20});
    EXPECT_TRUE(FinishShown());
    Esc();   // the contour goes with the command

    SetCommand(Class("TcmInfoDlinaKontur"));
    Click({30, 20});
    // 100 + 60 + 100 + 60 = 320.
    EXPECT_NEAR(Field("&L")->Value(), 320, 1e-9);
    EXPECT_FALSE(FinishShown());
}

TEST_F(KonturCommands, TheHatchCommandsContextMenu)
{
    int asked = 0;
    SetEditHatchParams([&asked] {
        ++asked;
        return true;
    });
    SetCommand(Class("TcmOformShtrih"));
    ASSERT_TRUE(Cmd());
    const QStringList popup = Panel().PopupCaptions();
    EXPECT_TRUE(popup.contains(QStringLiteral("Параметры штриховки")));
    EXPECT_FALSE(popup.contains(QStringLiteral("Отменить команду и выделение")));
    // A refresh must not bring the caption back, so the menu is read again afterwards.
    CurrentCommand()->UpdateCtrls();
    EXPECT_FALSE(Panel().PopupCaptions().contains(QStringLiteral("Отменить команду и выделение")));
    ASSERT_TRUE(Panel().Click(QStringLiteral("Параметры штриховки"), TFakeSection::Middle));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOformShtrih"));
}

TEST_F(KonturCommands, AHatchOfATracedContourIsOneUndoStepAndTheCommandComesBack)
{
    Rect();
    // Counted after the outline is drawn, so only the hatch can add a step.
    const int steps = Undo().Count();
    SetCommand(Class("TcmOformShtrih"));
    Click({30, 20});
    ASSERT_TRUE(FinishShown());
    Button("Закончить")->Click();
    // Four lines plus the hatch, which is then item 4.
    ASSERT_EQ(Layer().Count(), 5);
    EXPECT_EQ(Layer().Items(4)->nom, ekStrih);
    EXPECT_EQ(Undo().Count(), steps + 1);
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOformShtrih"));
    EXPECT_EQ(KonturBufer().Count(), 0);
    Undo().Get();
    EXPECT_EQ(Layer().Count(), 4);
}
