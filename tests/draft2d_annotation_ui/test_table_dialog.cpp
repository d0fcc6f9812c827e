// The table dialog offscreen on a drafting window: the size fields, the
// separator dialog, files opened and saved, the tool buttons, header drags,
// the exchange file, the build on "ОК", the text parameters dialog, and the
// placing step as one undo step.
#include "../draft2d_editor/Child2DHarness.h"
#include "OneFileDialog.h"

#include "draft2d/annotation/KomTT.h"
#include "draft2d/annotation/ui/FormTablica.h"
#include "draft2d/annotation/ui/FormTextParam.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The command the table command will be: its step places the table.
class TcmTablePlaceUnderTest : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
    // Base step first, then the placing, both with the same flag, so that a CommandStep in the
    // placing test works through the whole command.
    void ComDrawProc(bool log) override
    {
        TcmCommand::ComDrawProc(log);
        PlaceTableStep(log);
    }
};

struct TableDialog : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    QChar Separator = QLatin1Char(';');
    // Counts the calls of the chooser, which lets a test prove that a path never got as far as
    // asking.
    int SeparatorAsked = 0;
    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
        // The chooser takes the place of the modal separator dialog, which would otherwise wait
        // for a user.
        SetTableSeparatorChooser([this] {
            ++SeparatorAsked;
            return Separator;
        });
        // An exchange file left by an interrupted run would upset the checks on its existence and
        // on the paste item.
        QFile::remove(TableExchangeFileName());
    }
    void TearDown() override
    {
        // The chooser holds a pointer to this fixture and must be dropped before the fixture dies.
        // The temporary buffer is shared between tests, and the tests count its elements from
        // zero.
        SetTableSeparatorChooser(nullptr);
        TempBufer().AllClear();
        QFile::remove(TableExchangeFileName());
    }
    TOblBufer &Layer() { return *W->OknObl()->TekBufer(); }
    // Writes the rows straight into the grid, past the dialog, so GridChanged has to follow for
    // the dialog to catch up with the new size.
    static void Fill(TFormTablica &F, const std::vector<QStringList> &Rows)
    {
        F.Grid().SetRows(Rows);
        F.GridChanged();
    }
    static QString HeaderText(TFormTablica &F, Qt::Orientation O, int Section)
    {
        return F.GridView->model()->headerData(Section, O, Qt::DisplayRole).toString();
    }
};

} // namespace

TEST_F(TableDialog, SizeFieldsTakeOneToAThousandRounded)
{
    TFormTablica f;
    f.show();
    EXPECT_EQ(f.Grid().ColCount(), 4);
    EXPECT_EQ(f.Grid().RowCount(), 4);
    // A null Message means that no box may appear. "2,6" giving 3 shows two things at once: a
    // comma is taken as the decimal mark, and the value is rounded instead of cut. "2.4" does the
    // same for the point and rounding down.
    const struct
    {
        const char *Text;
        int Expected;   // 0: refused, the count stays
        const char *Message;
    } cases[] = {
        {"7", 7, nullptr},
        {"2,6", 3, nullptr},
        {"2.4", 2, nullptr},
        {"1000", 1000, nullptr},
        {"0", 0, "Значение должно быть в интервале от 1 до 1000"},
        {"1001", 0, "Значение должно быть в интервале от 1 до 1000"},
        {"", 0, "Ошибка при вводе числа"},
    };
    for (QLineEdit *edit : {f.EditCols, f.EditRows}) {
        for (const auto &c : cases) {
            // Read anew for each case, because a refused entry keeps the count of the case before
            // it: after "1000" the entries "0", "1001" and the empty text all leave 1000.
            const int before = edit == f.EditCols ? f.Grid().ColCount() : f.Grid().RowCount();
            Boxes.Texts.clear();
            edit->setText(QString::fromUtf8(c.Text));
            // Enter applies the field and keeps the dialog open.
            QTest::keyClick(edit, Qt::Key_Return);
            const int now = edit == f.EditCols ? f.Grid().ColCount() : f.Grid().RowCount();
            EXPECT_EQ(now, c.Expected ? c.Expected : before) << c.Text;
            // The field is rewritten with the count in force, so "2,6" turns into "3" and a
            // refused "0" turns back into "1000".
            EXPECT_EQ(edit->text(), QString::number(now)) << c.Text;
            EXPECT_EQ(Boxes.Texts, c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList()) << c.Text;
            EXPECT_TRUE(f.isVisible());
            // QDialog::Rejected is 0 as well, so this alone would not tell an open dialog from a
            // rejected one; the visibility check above does.
            EXPECT_EQ(f.result(), 0);
        }
    }
    // Enter elsewhere is "ОК".
    QTest::keyClick(f.EditTitle, Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    // Letters never reach the field.
    f.EditCols->setText(QString());
    // Sent as key events, since setText goes past the input filter of a field. The "a" is dropped
    // and the "5" lands.
    QTest::keyClicks(f.EditCols, QStringLiteral("a5"));
    EXPECT_EQ(f.EditCols->text(), QStringLiteral("5"));
}

TEST_F(TableDialog, GrownCellsAreEmptyAndHeadersNumbered)
{
    TFormTablica f;
    Fill(f, {{"a", "b"}, {"c", "d"}});
    f.EditCols->setText(QStringLiteral("1"));
    // Narrowing to one column throws away "b" and "d". Widening to three afterwards must give
    // empty cells and not bring the old texts back.
    ASSERT_TRUE(f.ApplyColCount());
    f.EditCols->setText(QStringLiteral("3"));
    ASSERT_TRUE(f.ApplyColCount());
    EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{"a", "", ""}, {"c", "", ""}}));
    // Sections count from 0 and captions from 1, so section 2 reads "3".
    EXPECT_EQ(HeaderText(f, Qt::Horizontal, 2), QStringLiteral("3"));
    EXPECT_EQ(HeaderText(f, Qt::Vertical, 1), QStringLiteral("2"));
}

TEST_F(TableDialog, SeparatorDialog)
{
    TFormSetRazdel d;
    EXPECT_TRUE(d.Items[0]->isChecked());
    EXPECT_FALSE(d.EditOther->isEnabled());
    // In the order of the radio buttons. The last one, index 4, takes its character from
    // EditOther, which starts out holding "|"; the box is open for typing only while that button
    // is checked.
    const char expected[5] = {'\t', ';', ',', ' ', '|'};
    for (int i = 0; i < 5; ++i) {
        d.Items[i]->setChecked(true);
        EXPECT_EQ(d.Separator(), QLatin1Char(expected[i])) << i;
        EXPECT_EQ(d.EditOther->isEnabled(), i == 4);
    }
    d.show();
    // "Другой" with an empty box: the message, and the dialog stays.
    d.EditOther->clear();
    // The loop above left index 4 checked, so the separator now depends on the emptied box. Both
    // ways out, the button and reject(), have to refuse.
    for (bool ok : {true, false}) {
        Boxes.Texts.clear();
        ok ? d.ButtonOk->click() : d.reject();
        EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Не задан символ разделитель")});
        EXPECT_TRUE(d.isVisible());
    }
    QTest::keyClicks(d.EditOther, QStringLiteral("#"));
    d.reject();   // closing in any way takes the choice
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Separator(), QLatin1Char('#'));
}

TEST_F(TableDialog, FilesOpenedAndSaved)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.txt"));
    {
        // The inner scope closes the file, so its bytes are on disk before the dialog reads them.
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The longest line sets the width: "a;b;;c" makes four columns. The empty field between
        // two separators is read as one space, while cells that pad a short line are empty. The
        // separator ending "x;" adds no cell of its own, the blank line becomes an empty row, and
        // the last line break starts no fourth row.
        file.write("a;b;;c\r\nx;\r\n\r\n");
    }
    TFormTablica f;
    f.show();
    {
        TOneFileRunner runner(name);
        f.ActOpen->trigger();
        // Has to stop the test on failure, because Setups[0] is read next.
        ASSERT_EQ(runner.Setups.size(), 1u);
        EXPECT_EQ(runner.Setups[0].Filter, QStringLiteral("Текстовые файлы(*.txt) |*.txt|Все файлы (*.*)|*.*"));
    }
    EXPECT_EQ(SeparatorAsked, 1);
    EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{"a", "b", " ", "c"}, {"x", "", "", ""}, {"", "", "", ""}}));
    EXPECT_EQ(f.EditCols->text(), QStringLiteral("4"));
    EXPECT_EQ(f.EditRows->text(), QStringLiteral("3"));
    EXPECT_TRUE(f.GridView->isVisible());

    // A file that is not there changes nothing, and no separator is asked.
    f.OpenFile(dir.filePath(QStringLiteral("нет.txt")));
    EXPECT_EQ(SeparatorAsked, 1);
    EXPECT_EQ(f.Grid().RowCount(), 3);

    Fill(f, {{"1", "2"}, {"3", "4"}});
    Separator = QLatin1Char(',');
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    {
        TOneFileRunner runner(out);
        f.ActSave->trigger();
    }
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A separator follows every cell, the last in the row too, and rows end in CR LF. The file is
    // opened without the text flag, so the line ends are compared as written.
    EXPECT_EQ(file.readAll(), QByteArray("1,2,\r\n3,4,\r\n"));
    // The dialog keeps the separator that was chosen last.
    EXPECT_EQ(f.Razdel, QLatin1Char(','));
}

TEST_F(TableDialog, ToolButtons)
{
    TFormTablica f;
    f.show();
    Fill(f, {{"a", "b", "c"}});
    // One row of three becomes three rows of one, and both size fields have to follow.
    f.ActTranspose->trigger();
    EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{"a"}, {"b"}, {"c"}}));
    EXPECT_EQ(f.EditCols->text(), QStringLiteral("1"));
    EXPECT_EQ(f.EditRows->text(), QStringLiteral("3"));

    // The only column is kept.
    f.ActDeleteCol->trigger();
    EXPECT_EQ(f.Grid().ColCount(), 1);
    // The arguments are column, then row, counted from 1. Here that is the second row, so "b" goes
    // and "a" and "c" stay.
    f.SetCurrentCell(1, 2);
    f.ActDeleteRow->trigger();
    EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{"a"}, {"c"}}));
    EXPECT_EQ(f.EditRows->text(), QStringLiteral("2"));
    f.SetCurrentCell(1, 2);
    // The new row goes in before the current one, which pushes "c" down. The new column below does
    // likewise and ends up to the left of "a".
    f.ActAddRow->trigger();
    EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{"a"}, {""}, {"c"}}));
    f.ActAddCol->trigger();
    EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{"", "a"}, {"", ""}, {"", "c"}}));
    EXPECT_EQ(f.EditCols->text(), QStringLiteral("2"));
    // Three deletions on three rows: two take effect and the third is refused, as for the only
    // column above.
    f.ActDeleteRow->trigger();
    f.ActDeleteRow->trigger();
    f.ActDeleteRow->trigger();   // the last one stays
    EXPECT_EQ(f.Grid().RowCount(), 1);
    EXPECT_EQ(f.EditRows->text(), QStringLiteral("1"));
}

TEST_F(TableDialog, DraggedHeadersMoveTheGridAndStayNumbered)
{
    TFormTablica f;
    f.show();
    Fill(f, {{"1", "2", "3"}, {"4", "5", "6"}});
    // Dragging the first column to the end turns 1 2 3 into 2 3 1 in the grid's own data.
    f.GridView->horizontalHeader()->moveSection(0, 2);
    EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{"2", "3", "1"}, {"5", "6", "4"}}));
    // The header has to go back to its natural order once the data has moved; otherwise the view
    // would show the move twice.
    EXPECT_EQ(f.GridView->horizontalHeader()->visualIndex(0), 0);
    f.GridView->verticalHeader()->moveSection(1, 0);
    EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{"5", "6", "4"}, {"2", "3", "1"}}));
    // The caption belongs to the position and not to the row that was dragged there, so the top
    // row still reads "1".
    EXPECT_EQ(HeaderText(f, Qt::Vertical, 0), QStringLiteral("1"));
    EXPECT_EQ(f.GridView->model()->data(f.GridView->model()->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("5"));
}

TEST_F(TableDialog, ExchangeFileRangesAndItsDeletion)
{
    {
        TFormTablica f;
        f.show();
        Fill(f, {{"a", "b"}, {"c", "d"}});
        // Offered nowhere: the menu items start disabled.
        EXPECT_FALSE(f.ActCut->isEnabled());
        EXPECT_FALSE(f.ActPaste->isEnabled());
        f.GridView->selectAll();
        f.CutRange();
        // Rows are lines and a tab follows each cell, the last one included.
        EXPECT_EQ(ReadTextLines(TableExchangeFileName()), (QStringList{"a\tb\t", "c\td\t"}));
        // Cut cells are left holding one space, unlike cells that were never filled, which are
        // empty. The result of the paste below shows both kinds.
        EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{" ", " "}, {" ", " "}}));
        // The menu items are worked out on request. Paste is enabled now that the cut has written
        // the exchange file.
        f.UpdatePopupItems();
        EXPECT_TRUE(f.ActPaste->isEnabled());
        f.GridView->clearSelection();
        // With no selection the paste starts at the current cell. Two by two cells placed from
        // column 2, row 2 reach column 3, row 3, so the grid grows by one each way.
        f.SetCurrentCell(2, 2);
        f.PasteRange();
        EXPECT_EQ(f.Grid().Rows(), (std::vector<QStringList>{{" ", " ", ""}, {" ", "a", "b"}, {"", "c", "d"}}));
        EXPECT_EQ(f.EditRows->text(), QStringLiteral("3"));
        // A column that the paste added gets a width of 20.
        EXPECT_EQ(f.GridView->horizontalHeader()->sectionSize(2), 20);
        f.reject();
        EXPECT_FALSE(QFile::exists(TableExchangeFileName()));
    }
    {
        TFormTablica f;
        f.CopyRange();
        ASSERT_TRUE(QFile::exists(TableExchangeFileName()));
    }
    // Freed without closing: nothing to delete then, the dialog always closes first.
}

TEST_F(TableDialog, OkBuildsTheTableCancelBuildsNothing)
{
    {
        TFormTablica f;
        f.show();
        Fill(f, {{"x"}});
        f.ButtonCancel->click();
        EXPECT_EQ(TempBufer().Count(), 0);
    }
    TFormTablica f;
    f.show();
    Fill(f, {{"x", "y"}});
    f.EditTitle->setText(QStringLiteral("Заголовок"));
    // A size typed and not applied counts on "ОК".
    f.EditRows->setText(QStringLiteral("2"));
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // Stops the test if nothing was built, since Items(0) is read next.
    ASSERT_EQ(TempBufer().Count(), 1);
    const TElement *block = TempBufer().Items(0);
    EXPECT_EQ(block->BlockName(), QStringLiteral("Таблица"));
    int texts = 0, lines = 0;
    for (int i = 0; i < block->NestedBufer()->Count(); ++i)
        (block->NestedBufer()->Items(i)->nom == ekText ? texts : lines)++;
    // "x", "y" and the title. The empty cells of the second row give no text, so the lines below
    // are what proves that the row was counted.
    EXPECT_EQ(texts, 3);
    // Six lines, three borders each way for a grid of two by two. With one row there would be
    // five.
    EXPECT_EQ(lines, 1 + 2 + 3);
}

TEST_F(TableDialog, TextParametersWrittenOnOk)
{
    ASSERT_NE(VtParams, nullptr);
    TVtParamsText &t = *VtParams->Text();
    // A font that is not installed falls back to the first entry, the default one, and "ОК" then
    // stores it as an empty name.
    t.FontName = QStringLiteral("Шрифт, которого нет");
    t.HSimStr = 3.5;
    t.Suzhenie = 1;
    // Kept in radians and shown in degrees: pi/6 appears as 30, and 45 typed below comes back as
    // pi/4, compared with a tolerance because of the conversion.
    t.UgolNaklon = M_PI / 6;
    t.Italic = true;
    // The step and the direction are not edited here and have to come through "ОК" unchanged.
    t.Step = 7;
    t.Napravlen = 2;
    {
        TFormTextParam d(t);
        EXPECT_EQ(d.ComboFont->currentIndex(), 0);
        EXPECT_EQ(d.ComboFont->currentText(), QStringLiteral("По умолчанию"));
        EXPECT_EQ(d.EditSlope->text(), QStringLiteral("30"));
        // Out of range: the dialog does not accept, and the parameters keep their old height.
        d.EditHeight->setText(QStringLiteral("2000"));
        d.ButtonOk->click();
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(t.HSimStr, 3.5);
        d.EditHeight->setText(QStringLiteral("5,5"));
        d.EditSuzhenie->setText(QStringLiteral("0.8"));
        d.EditSlope->setText(QStringLiteral("45"));
        d.CheckItalic->setChecked(false);
        d.ButtonOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(t.FontName, QString());
    EXPECT_EQ(t.HSimStr, 5.5);
    EXPECT_EQ(t.Suzhenie, 0.8);
    EXPECT_NEAR(t.UgolNaklon, M_PI / 4, 1e-12);
    EXPECT_FALSE(t.Italic);
    EXPECT_EQ(t.Step, 7);
    EXPECT_EQ(t.Napravlen, 2);
}

TEST_F(TableDialog, PlacingIsOneUndoStep)
{
    RegisterCommandClass<TcmTablePlaceUnderTest>(QStringLiteral("TcmTablePlaceUnderTest"));
    // The command opens the dialog once it runs.
    SetCommand(FindCommandClass(QStringLiteral("TcmTablePlaceUnderTest")));
    {
        TFormTablica f;
        Fill(f, {{"a", "b"}});
        // Accepting leaves the built table in the temporary buffer, which outlives the dialog and
        // is where the placing step finds it.
        f.accept();
    }
    ASSERT_EQ(TempBufer().Count(), 1);
    TOtkat *undo = CurrentUndoList();
    ASSERT_NE(undo, nullptr);
    // Counted after the dialog is done, so that the difference at the end belongs to the placing
    // alone.
    const int steps = undo->Count();
    const int before = Layer().Count();
    TEditorState &st = EditorState();
    st.CursorPoint = Pnt{20, 30};
    // No point given yet: the cursor has merely moved, and the layer must stay as it was.
    st.PointGiven = false;
    CommandStep(true);
    EXPECT_EQ(Layer().Count(), before);
    st.CursorPoint = Pnt{50, 60};
    st.PointGiven = true;
    CommandStep(true);
    ASSERT_EQ(Layer().Count(), before + 1);
    // Placing adds one undo step, empties the temporary buffer and hands control back to the
    // default command.
    EXPECT_EQ(undo->Count(), steps + 1);
    EXPECT_EQ(TempBufer().Count(), 0);
    EXPECT_TRUE(CurrentCommand()->IsDefault());
    // The table's top-left corner is at the point.
    const TElement *block = Layer().Items(before);
    EXPECT_EQ(block->BlockName(), QStringLiteral("Таблица"));
    // The first line in the block is the left border, and its first point is the corner of the
    // table. The kind is checked before the cast, which is valid for lines alone.
    const TLin *left = nullptr;
    for (int i = 0; i < block->NestedBufer()->Count() && !left; ++i)
        if (block->NestedBufer()->Items(i)->nom == ekLin)
            left = static_cast<const TLin *>(block->NestedBufer()->Items(i));
    ASSERT_NE(left, nullptr);
    EXPECT_NEAR(left->Tli.pl1.xp, 50, 1e-9);
    EXPECT_NEAR(left->Tli.pl1.yp, 60, 1e-9);
    undo->Get();
    EXPECT_EQ(Layer().Count(), before);
}
