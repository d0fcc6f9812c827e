// The small host's keys on the drafting window: Ctrl+C, Ctrl+X and Ctrl+V
// request the clipboard commands, Delete deletes the selection.
#include "Host2D.h"
#include "HostWindowTest.h"

#include "draft2d/editor/Child2DForm.h"
#include "draft2d/editor/Select.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using HostKeys = HostWindowTest;

} // namespace

TEST_F(HostKeys, ClipboardAndDeleteKeys)
{
    THost2D host;
    host.show();
    // Focus and key delivery depend on an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    TChild2D *w = host.NewWindow();
    ASSERT_NE(w, nullptr);
    w->PaintBox()->setFocus();
    TOblBufer &layer = *w->OknObl()->TekBufer();
    {
        // Drawing stays off only while the two lines are added; the scope's end restores the flag.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        AddLin(&layer, TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {10, 0}});
        AddLin(&layer, TPColor{}, 1, 0, 0, 0, LIN{{0, 5}, {10, 5}});
    }
    w->MakeSheetCurrent();
    layer.Zaswet(0, true);
    CollectSelection();

    QWidget *target = w->PaintBox();
    EXPECT_EQ(CommandAfter(target, Qt::Key_C, Qt::ControlModifier), QStringLiteral("TscmClipboardCopy"));
    // The copy command is still current after its key; without this reset the next check could
    // read a leftover command instead of what its own key started.
    SetCommand(DefaultCommandClass());
    layer.Zaswet(0, true);
    CollectSelection();
    EXPECT_EQ(CommandAfter(target, Qt::Key_X, Qt::ControlModifier), QStringLiteral("TscmClipboardCut"));
    SetCommand(DefaultCommandClass());

    // Nothing on the clipboard: the paste ends at once.
    EXPECT_EQ(CommandAfter(target, Qt::Key_V, Qt::ControlModifier), QStringLiteral("TcmDefault"));
    layer.Zaswet(0, true);
    CollectSelection();
    // Fills the clipboard from the collected selection, so the same Ctrl+V that just ended in the
    // default command now stays in the paste command.
    ASSERT_TRUE(ExtClipboard().SaveObjectsFRW(TempBufer()));
    EXPECT_EQ(CommandAfter(target, Qt::Key_V, Qt::ControlModifier), QStringLiteral("TscmClipboardPaste"));
    SetCommand(DefaultCommandClass());
    TempBufer().AllClear();

    layer.Zaswet(1, true);
    CollectSelection();
    ASSERT_EQ(TempBufer().Count(), 1);
    CommandAfter(target, Qt::Key_Delete, Qt::NoModifier);
    // Two lines minus the selected one gives 1, which also shows that the earlier cut and paste
    // keys left the layer's count at 2.
    EXPECT_EQ(layer.Count(), 1);
    EXPECT_EQ(TempBufer().Count(), 0);
}
