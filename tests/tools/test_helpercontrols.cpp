// The number field and the parameter table.
#include "tools/HelperControls.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

TEST(FloatEdit, ClampingTable)
{
    const struct {
        // Limits count only while Max is greater than Min. So 10 and 5 let both 100 and -3
        // through, while 1 and 5 turn 7 into 5 and 0.5 into 1.
        double Min, Max, In, Out;
    } cases[] = {
        {0, 0, -1e6, -1e6},   // never set: anything goes
        {10, 5, 100, 100},    // Max not above Min: no clamping
        {10, 5, -3, -3},
        {1, 5, 7, 5},
        {1, 5, 0.5, 1},
        {1, 5, 2.25, 2.25},
    };
    for (const auto &c : cases) {
        TFloatEdit e;
        // Both limits are in place before the value, so SetValue itself has to do the clamping.
        e.SetMin(c.Min);
        e.SetMax(c.Max);
        e.SetValue(c.In);
        EXPECT_EQ(e.Value(), c.Out) << c.Min << " " << c.Max << " " << c.In;
    }
}

TEST(FloatEdit, TextIsAppliedAsFormulaOnEnterFocusAndRead)
{
    TFloatEdit e;
    e.SetMin(0);
    e.SetMax(100);
    e.SetValue(4);
    QSignalSpy changed(&e, &TFloatEdit::ValueChanged);
    e.setText("2*3,5");
    // setText alone applies nothing; reading Value evaluates 2 * 3.5, with the comma as decimal
    // separator, and writes the result back as the text.
    EXPECT_EQ(e.Value(), 7);   // a read applies the changed text
    EXPECT_EQ(e.text(), "7");
    // The reads above applied the text once, so there is one signal and not one for each read.
    EXPECT_EQ(changed.count(), 1);
    e.setText("1/0");   // does not evaluate: the value stays, the text is shown again
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(e.Value(), 7);
    EXPECT_EQ(e.text(), "7");
    EXPECT_EQ(changed.count(), 1);
    // The clamping also covers typed text: 250 is cut to the maximum of 100. Key_Enter is the
    // keypad key, Key_Return above the main one, and both must apply.
    e.setText("250");
    QTest::keyClick(&e, Qt::Key_Enter);
    EXPECT_EQ(e.text(), "100");
    // In a read-only field a changed text is not taken over, so the read still gives 100.
    e.setReadOnly(true);
    e.setText("5");
    EXPECT_EQ(e.Value(), 100);
}

TEST(FloatEdit, KeyFilter)
{
    // Backspace, return and tab count as correct characters; a filter that dropped them would
    // block deleting and confirming.
    for (QChar c : QStringLiteral("0123456789.,-\b\r\t"))
        EXPECT_TRUE(TFloatEdit::KeyCharIsCorrect(c)) << int(c.unicode());
    // Operators are refused as keystrokes, although a formula put in by setText is evaluated.
    for (QChar c : QStringLiteral("aZ +*/ е"))
        EXPECT_FALSE(TFloatEdit::KeyCharIsCorrect(c)) << int(c.unicode());
    TFloatEdit e;
    e.clear();
    // The keys arrive one by one, so a and x are dropped singly and the rest stays in order.
    QTest::keyClicks(&e, "1a2,5x");
    EXPECT_EQ(e.text(), "12,5");
}

TEST(ParamGrid, CompareAndSortTable)
{
    // A difference of 0.0005 counts as equal and 0.002 does not, so the tolerance lies between
    // them.
    EXPECT_EQ(ParamGridCompare("1", "1,0005", false), 0);
    EXPECT_EQ(ParamGridCompare("1", "1.002", false), -1);
    EXPECT_EQ(ParamGridCompare("abc", "1", false), -1);   // unreadable reads as 0
    // An empty cell ranks after a filled one, unlike unreadable text, which is compared as a
    // number.
    EXPECT_EQ(ParamGridCompare("", "1", false), 1);
    EXPECT_EQ(ParamGridCompare("1", "", true), -1);
    EXPECT_LT(ParamGridCompare("Ёж", "Як", true), 0);

    const struct {
        QStringList Keys;
        bool Textual, Desc;
        // Order lists the old row numbers in their new sequence: keys 3, 1, 2 sorted upwards give
        // 1, 2, 0.
        std::vector<int> Order;
    } cases[] = {
        {{"3", "1", "2"}, false, false, {1, 2, 0}},
        {{"3", "1", "2"}, false, true, {0, 2, 1}},
        // Equal within the tolerance: ascending keeps them, descending swaps.
        {{"1", "1.0004"}, false, false, {0, 1}},
        {{"1", "1.0004"}, false, true, {1, 0}},
        // Empty cells last ascending, first descending.
        {{"", "2", "1"}, false, false, {2, 1, 0}},
        {{"2", "", "1"}, false, true, {1, 0, 2}},
        {{"б", "а", "в"}, true, false, {1, 0, 2}},
        {{"x"}, false, true, {0}},
    };
    // Each descending result in the table is the ascending order read backwards, which is why
    // equal keys swap and empty cells come first.
    for (const auto &c : cases)
        EXPECT_EQ(ParamGridSortOrder(c.Keys, c.Textual, c.Desc), c.Order) << c.Keys.join('|').toStdString();
}

TEST(ParamGrid, RowsSortWithTheirColoursAndTheLastColumnIsNotEdited)
{
    TParamStringGrid g;
    g.setColumnCount(3);
    EXPECT_EQ(g.AddRow({"", "10", "Бета"}), 0);
    g.SetRowColor(0, 0xFF);
    EXPECT_EQ(g.AddRow({"", "2", "Альфа"}), 1);
    g.insertRow(2);   // an empty last row is filled, not grown
    EXPECT_TRUE(g.IsRowEmpty(2));
    EXPECT_EQ(g.AddRow({"", "", "Гамма"}), 2);
    EXPECT_EQ(g.rowCount(), 3);

    // The numbers 10 and 2 show that this column is compared by value, since as text 10 would come
    // first. The colour set on row 0 has to move to row 1 with its row.
    g.Sort(1, false);
    EXPECT_EQ(g.Cell(0, 2), "Альфа");
    EXPECT_EQ(g.Cell(1, 2), "Бета");
    EXPECT_EQ(g.RowColor(1), 0xFF);
    EXPECT_EQ(g.RowColor(0), ParamGridNoColor);
    EXPECT_EQ(g.Cell(2, 2), "Гамма");
    g.Sort(2, true);
    EXPECT_EQ(g.Cell(0, 2), "Гамма");

    // With all triggers allowed, a missing editor can only come from the grid's own rule for the
    // last column.
    g.setEditTriggers(QAbstractItemView::AllEditTriggers);
    g.show();
    g.setCurrentCell(0, 2);
    g.editItem(g.item(0, 2));
    // An open cell editor would be a QLineEdit child of the grid; the same search after editing
    // column 1 proves that it can find one.
    EXPECT_EQ(g.findChild<QLineEdit *>(), nullptr);
    g.setCurrentCell(0, 1);
    g.editItem(g.item(0, 1));
    EXPECT_NE(g.findChild<QLineEdit *>(), nullptr);

    g.DeleteRow(1);
    EXPECT_EQ(g.rowCount(), 2);
    g.Clear();
    EXPECT_EQ(g.rowCount(), 0);
    // After Clear there is no last row to test for emptiness, so AddRow must cope with zero rows
    // and start again at 0.
    EXPECT_EQ(g.AddRow({"", "1"}), 0);
}
