// An element the cursor passed over (its grips shown, then cleared when the
// cursor moved away) stays in a selection made afterwards: the commands that
// take the selection get every element the window selected.
#include "Child2DHarness.h"

#include "draft2d/editor/Select.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/typePrim.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

struct HoverSelection : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;

    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        TPColor c;
        SetPColor(0, true, c);
        // Line 0 along y = 10, line 1 along y = 40.
        ASSERT_TRUE(AddLin(W->OknObl()->TekBufer(), c, 1, 0, 0, -1, LIN{{10, 10}, {50, 10}}));
        ASSERT_TRUE(AddLin(W->OknObl()->TekBufer(), c, 1, 0, 0, -1, LIN{{10, 40}, {50, 40}}));
        W->RepaintAll();
    }
    void TearDown() override
    {
        SetCommand(DefaultCommandClass());
        TempBufer().AllClear();
        QGuiApplication::clipboard()->clear();
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    // Over the middle of a line: its grips show.
    void Hover(int Line)
    {
        MoveTo(W, WorldToScreen(Pnt{30, Line == 0 ? 10.0 : 40.0}));
        ASSERT_GT(ShapeList().Count(), 0) << Line;
    }
    // Far from both lines: the grips go.
    void Away()
    {
        MoveTo(W, WorldToScreen(Pnt{90, 70}));
        ASSERT_EQ(ShapeList().Count(), 0);
    }
    // A window dragged from left to right over the sheet points A to B.
    void WindowSelect(Pnt A, Pnt B)
    {
        Press(W, Qt::LeftButton, WorldToScreen(A));
        MoveTo(W, WorldToScreen(B), Qt::LeftButton);
        W->PaintBoxMouseUp(Qt::LeftButton, WorldToScreen(B));
    }
    int Highlighted()
    {
        int n = 0;
        for (int i = 0; i < Layer().Count(); ++i)
            n += Layer().Items(i)->jrk ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(HoverSelection, HoveredElementsStayInTheSelectionTheCommandsTake)
{
    struct TCase
    {
        const char *Name;
        std::vector<int> Hovered;   // lines passed over before the selection
        bool Both;                  // the window takes both lines, else line 0
        const char *Command;
        int Expected;
    };
    const TCase cases[] = {
        {"nothing hovered", {}, true, "TscmClipboardCopy", 2},
        {"the selected line hovered, mirror", {0}, false, "TcmOperSimmetr", 1},
        {"one of two hovered, copy", {0}, true, "TscmClipboardCopy", 2},
        {"both hovered in turn, copy", {0, 1}, true, "TscmClipboardCopy", 2},
        {"the other line hovered, mirror", {1}, false, "TcmOperSimmetr", 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        SetCommand(DefaultCommandClass());
        ResetSelectionState();
        for (int line : c.Hovered)
            Hover(line);
        Away();
        WindowSelect(Pnt{5, 5}, c.Both ? Pnt{55, 45} : Pnt{55, 15});
        ASSERT_EQ(TempBufer().Count(), c.Both ? 2 : 1);

        SetCommand(FindCommandClass(QLatin1String(c.Command)));
        EXPECT_EQ(TempBufer().Count(), c.Expected);
        EXPECT_EQ(Highlighted(), c.Expected);
        // A later switch keeps it too.
        SetCommand(FindCommandClass(QLatin1String(c.Command)));
        EXPECT_EQ(TempBufer().Count(), c.Expected);
    }
}
