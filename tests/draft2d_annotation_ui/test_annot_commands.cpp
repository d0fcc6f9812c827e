// The annotation commands through the real framework on the recording host:
// a text's grip clicked under the default command moves the text, texts
// picked and edited with "Закончить" appearing once one is picked, the text
// dialog's size kept in the settings' root for the next text command, the
// table command ending at once when its editor is cancelled, and the
// requirements command running once.
#include "../draft2d_editor/Child2DHarness.h"
#include "ActionHarness.h"

#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/annotation/ui/FormTT.h"
#include "draft2d/annotation/ui/FormTablica.h"
#include "draft2d/annotation/ui/KomAnnotCommands.h"
#include "draft2d/annotation/ui/TextEdit.h"
#include "draft2d/editor/DefaultCommand.h"
#include "draft2d/editor/KomText.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "platform/NativeXml.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct AnnotCommands : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    TPColor Own{0x123456, false};

    // The commands are registered here because Class finds them by name, and SetCommand needs the
    // class it returns.
    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        RegisterAnnotationCommands();
    }
    // The dialog replacements, grips, picks and current command are shared between tests. A
    // replacement may hold references to a finished test's locals, so it has to go before another
    // test can call it.
    void TearDown() override
    {
        SetTextEditDialog(nullptr);
        SetEditTableDialog(nullptr);
        ShapeList().Cleer();
        PickedList().AllClear();
        SetCommand(DefaultCommandClass());
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    // The new text is taken as the last element of the layer. Don't keep the reference across a
    // command that edits the text, as the element may be replaced.
    TText &AddTextAt(const Pnt &P, const char *Txt)
    {
        EXPECT_TRUE(AddText(Layer(), Own, QString(), false, 0, 5, 1, 0, 0, P, QString::fromUtf8(Txt)));
        return static_cast<TText &>(*Layer().Items(Layer().Count() - 1));
    }
    // The cursor and the PointGiven flag must be set before the step that reads them. The current
    // command is asked for only after that step and may be null.
    static void ClickAt(const Pnt &P)
    {
        EditorState().CursorPoint = P;
        EditorState().PointGiven = true;
        CommandStep(true);
        if (TcmCommand *c = CurrentCommand())
            c->DoMouseDown();
    }
    static TcmCommandClass Class(const char *Name) { return FindCommandClass(QString::fromUtf8(Name)); }
    // Gives null when the panel has no such button, so assert on it before the first use.
    TFakeDynButton *Finish() { return PanelOf(W).Button(QStringLiteral("Закончить"), TFakeSection::Bar); }
};

} // namespace

TEST_F(AnnotCommands, ATextsGripUnderTheDefaultCommandMovesIt)
{
    AddTextAt(Pnt{10, 10}, "Текст");
    SetCommand(DefaultCommandClass());
    EditorState().CursorPoint = Pnt{10, 10};
    // The grips are made for the element at the cursor, so CursorPoint has to be set before this
    // call.
    ShowElementGrips();
    ASSERT_TRUE(ShapeList().Find(Pnt{10, 10}));
    EditElementUnderCursor();
    ASSERT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOformTextEdit"));
    ClickAt(Pnt{40, 50});
    // The text is replaced by the moved one (the old one goes to the undo step).
    ASSERT_EQ(Layer().Items(0)->nom, ekText);
    EXPECT_EQ(static_cast<TText &>(*Layer().Items(0)).Tte.tp, (Pnt{40, 50}));
    // A count of one shows that the moved text took the old one's place and wasn't added beside
    // it.
    EXPECT_EQ(Layer().Count(), 1);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}

TEST_F(AnnotCommands, PickedTextsAreEditedWithFinish)
{
    AddTextAt(Pnt{10, 10}, "Старый");
    // This replacement works as the dialog does, through the picked list: the record is copied out
    // before AllClear, changed and put back. Returning true confirms the edit.
    SetTextEditDialog([](const QString &) {
        TOblPrimitiv &list = PickedList();
        Primitiv p = list.Records(0);
        p.tt.txt = QStringLiteral("Новый");
        list.AllClear();
        list.Add(p);
        return true;
    });
    PickedList().Add(Primitiv{});   // a leftover of an earlier command
    SetCommand(Class("TcmOformTextEdit"));
    EXPECT_EQ(PickedList().Count(), 0);
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите текст для редактирования"));
    EXPECT_EQ(W->TekCursor(), 1);
    ASSERT_TRUE(Finish());
    EXPECT_FALSE(Finish()->Visible());
    ClickAt(Pnt{12, 11});
    EXPECT_TRUE(Finish()->Visible());
    Finish()->Click();
    EXPECT_EQ(static_cast<TText &>(*Layer().Items(0)).Tte.txt, QStringLiteral("Новый"));
}

TEST_F(AnnotCommands, TheTextDialogSizeIsKeptForTheNextTextCommand)
{
    AddTextAt(Pnt{10, 10}, "Текст");
    QSize opened;
    auto run = [&](QSize ResizeTo) {
        SetCommand(Class("TcmOformTextEdit"));
        ClickAt(Pnt{12, 11});
        // The dialog is modal and blocks the call that opens it, so the timer is queued beforehand
        // and fires inside the dialog's own event loop.
        QTimer::singleShot(0, [&opened, ResizeTo] {
            auto *d = dynamic_cast<TFormText *>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            // The size is read before the resize, so opened holds what the dialog came up with and
            // not what this run leaves behind.
            opened = d->size();
            d->resize(ResizeTo);
            d->ButtonOk->click();
        });
        // With the finish flag set, the next step ends the picking and opens the dialog.
        // CommandStep returns only once the timer has clicked OK.
        CurrentCommand()->SetCmdFinish(true);
        CommandStep(true);
        SetCommand(DefaultCommandClass());
    };
    run(QSize(820, 330));
    EXPECT_EQ(opened, QSize(700, 270));
    TXmlNode sizes = Host.Storage.Root().FindNode("FormSizes");
    ASSERT_TRUE(sizes);
    EXPECT_EQ(sizes.ReadInteger("FormTextWidth", 0), 820);
    EXPECT_EQ(sizes.ReadInteger("FormTextHeight", 0), 330);
    run(QSize(760, 300));
    // The second run opens at the size left by the first, 820 by 330, and only then is resized to
    // 760 by 300.
    EXPECT_EQ(opened, QSize(820, 330));
}

TEST_F(AnnotCommands, ACancelledTableEditorLeavesTheDefaultCommand)
{
    int shown = 0;
    SetEditTableDialog([&shown] {
        ++shown;
        return false;
    });
    // The editor is called from within SetCommand, so the outcome can be checked as soon as it
    // returns.
    SetCommand(Class("TcmOformTable"));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // A command that ends during its own start must leave no step handler behind, or later cursor
    // moves would still reach it.
    EXPECT_EQ(EditorState().StepProcMode, 0);
    EXPECT_FALSE(EditorState().StepProc);
}

TEST_F(AnnotCommands, TheTableCommandAsksForItsAnchor)
{
    SetEditTableDialog([] { return true; });
    SetCommand(Class("TcmOformTable"));
    EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOformTable"));
    EXPECT_EQ(Host.Status, QStringLiteral("Укажите точку привязки таблицы"));
}

TEST_F(AnnotCommands, TheRequirementsCommandRunsOnce)
{
    bool opened = false;
    QTimer::singleShot(0, [&opened] {
        auto *d = dynamic_cast<TFormTT *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        opened = true;
        EXPECT_EQ(CurrentCommand()->ClassName(), QStringLiteral("TcmOformTT"));
        // The finish flag is already set while the dialog is open, so the command ends as soon as
        // the dialog closes, even by reject.
        EXPECT_TRUE(CurrentCommand()->CmdFinish());
        d->reject();
    });
    SetCommand(Class("TcmOformTT"));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
}

TEST_F(AnnotCommands, AConfirmedTableIsPlacedAsOneUndoStep)
{
    SetEditTableDialog([] {
        // The editor leaves the built table in the temporary buffer.
        TempBufer().AllClear();
        AddLin(&TempBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, 0}, {20, 0}});
        AddLin(&TempBufer(), TPColor{}, 1, 0, 0, 0, LIN{{0, -9}, {20, -9}});
        return true;
    });
    TOtkat *undo = CurrentUndoList();
    const int steps = undo->Count();
    SetCommand(Class("TcmOformTable"));
    EditorState().CursorPoint = Pnt{30, 40};
    // PointGiven isn't set for this step, so the table is only previewed and the layer must stay
    // empty.
    CommandStep(true);   // the rubber table follows the cursor
    EXPECT_EQ(Layer().Count(), 0);
    ClickAt(Pnt{50, 60});
    EXPECT_EQ(Layer().Count(), 2);
    EXPECT_EQ(undo->Count(), steps + 1);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // Undoing the single step must remove both lines together.
    undo->Get();
    EXPECT_EQ(Layer().Count(), 0);
}
