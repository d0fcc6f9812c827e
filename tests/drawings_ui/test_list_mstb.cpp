// The scale table dialog: the table it opens on, the keys of the grid, rows
// added and deleted, the recalculation, the checks of "ОК" and the reset that
// survives "Отмена".
#include "NullDialogs.h"

#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorListMSTB.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using drawings::TMstbList;

namespace {

// The table a set holds when its file has none.
TMstbList MstbFresh()
{
    TMstbList list;
    TNativeXml xml;
    list.LoadFrom(xml.Root());
    return list;
}

double MstbNumber(const QString &Text)
{
    double v = NAN;
    TryStrToFloat(Text, v, FormatSettings);
    return v;
}

// Types Keys into the grid's current cell as a user would: the first key
// opens the cell's editor, the rest go to it.
void MstbType(TFormListMSTB &Dlg, const QString &Keys)
{
    for (QChar c : Keys) {
        QWidget *target = Dlg.StringGrid1->indexWidget(Dlg.StringGrid1->currentIndex());
        QTest::keyClick(target ? target : Dlg.StringGrid1, c.toLatin1());
    }
}

void MstbEnter(TFormListMSTB &Dlg)
{
    QWidget *target = Dlg.StringGrid1->indexWidget(Dlg.StringGrid1->currentIndex());
    QTest::keyClick(target ? target : Dlg.StringGrid1, Qt::Key_Return);
}

bool MstbShowWith(TMstbList &List, std::function<void(TFormListMSTB &)> Action)
{
    QTimer::singleShot(0, [Action] {
        auto *dlg = qobject_cast<TFormListMSTB *>(QApplication::activeModalWidget());
        EXPECT_NE(dlg, nullptr);
        if (dlg)
            Action(*dlg);
    });
    return TFormListMSTB::Execute(List);
}

} // namespace

// A fresh set shows 29 rows from 200 to 3000 with the scales 300 / size; an
// empty list shows one empty row.
TEST(ListMSTB, OpensOnTheTable)
{
    TMstbList list = MstbFresh();
    TFormListMSTB dlg(list);
    ASSERT_EQ(dlg.StringGrid1->rowCount(), 29);
    EXPECT_EQ(MstbNumber(dlg.EditKoef->text()), 300);
    const double firstScales[] = {1.5, 1, 0.75, 0.6, 0.5};
    for (int row = 0; row < 29; ++row) {
        EXPECT_EQ(MstbNumber(dlg.CellText(row, 0)), 200 + 100 * row) << row;
        if (row < 5)
            EXPECT_EQ(MstbNumber(dlg.CellText(row, 1)), firstScales[row]) << row;
    }
    EXPECT_EQ(MstbNumber(dlg.CellText(28, 1)), 0.1);

    TMstbList empty;
    TFormListMSTB dlgEmpty(empty);
    ASSERT_EQ(dlgEmpty.StringGrid1->rowCount(), 1);
    EXPECT_TRUE(dlgEmpty.CellText(0, 0).isEmpty());
    EXPECT_TRUE(dlgEmpty.CellText(0, 1).isEmpty());
}

// Rows typed in any order are stored sorted by size; Enter in the size column
// goes on to the scale; the cells take one decimal mark and no letters.
TEST(ListMSTB, TypedRowsStoredSorted)
{
    TMstbList list;
    list.Items = {{100, 3}};
    TBoxRecorder boxes;
    TFormListMSTB dlg(list);
    dlg.DeleteRow();
    ASSERT_EQ(dlg.StringGrid1->rowCount(), 1);
    EXPECT_TRUE(dlg.CellText(0, 0).isEmpty());

    dlg.StringGrid1->setCurrentCell(0, 0);
    MstbType(dlg, QStringLiteral("9x00"));
    MstbEnter(dlg);
    EXPECT_EQ(dlg.StringGrid1->currentRow(), 0);
    EXPECT_EQ(dlg.StringGrid1->currentColumn(), 1);
    MstbType(dlg, QStringLiteral("0.3,3"));

    dlg.BitBtnAdd->click();
    EXPECT_EQ(dlg.StringGrid1->rowCount(), 2);
    EXPECT_EQ(dlg.StringGrid1->currentRow(), 1);
    EXPECT_EQ(dlg.StringGrid1->currentColumn(), 1);
    MstbType(dlg, QStringLiteral("1,5"));
    dlg.StringGrid1->setCurrentCell(1, 0);
    MstbType(dlg, QStringLiteral("200"));

    dlg.BitBtnOk->click();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items[0].MaxGab, 200);
    EXPECT_EQ(list.Items[0].Mstb, 1.5);
    EXPECT_EQ(list.Items[1].MaxGab, 900);
    EXPECT_DOUBLE_EQ(list.Items[1].Mstb, 0.33);
    EXPECT_EQ(list.Koef, 300);
}

// Deleting moves the rows below up and keeps the current row in range; the
// only row is emptied, and "ОК" then refuses with nothing stored.
TEST(ListMSTB, DeleteRows)
{
    TMstbList list;
    list.Items = {{100, 3}, {200, 1.5}, {300, 1}};
    TFormListMSTB dlg(list);
    dlg.StringGrid1->setCurrentCell(1, 1);
    dlg.BitBtnDel->click();
    ASSERT_EQ(dlg.StringGrid1->rowCount(), 2);
    EXPECT_EQ(dlg.CellText(1, 0), QStringLiteral("300"));
    dlg.StringGrid1->setCurrentCell(1, 0);
    dlg.BitBtnDel->click();
    EXPECT_EQ(dlg.StringGrid1->currentRow(), 0);
    dlg.BitBtnDel->click();
    ASSERT_EQ(dlg.StringGrid1->rowCount(), 1);
    EXPECT_TRUE(dlg.CellText(0, 0).isEmpty());
    EXPECT_TRUE(dlg.CellText(0, 1).isEmpty());

    TBoxRecorder boxes;
    dlg.BitBtnOk->click();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Не все поля таблицы заполнены")});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(list.Count(), 3);

    // A scale of 0 counts as not filled either: sheets divide by it.
    dlg.StringGrid1->item(0, 0)->setText(QStringLiteral("500"));
    dlg.StringGrid1->item(0, 1)->setText(QStringLiteral("0"));
    dlg.BitBtnOk->click();
    EXPECT_EQ(boxes.Texts.size(), 2);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(list.Count(), 3);
}

// "Пересчитать" gives every row with a size the scale coefficient / size and
// leaves the others; nothing is stored by it. Without a coefficient it asks for one.
TEST(ListMSTB, Recalc)
{
    TMstbList list = MstbFresh();
    TFormListMSTB dlg(list);
    const int rows = dlg.StringGrid1->rowCount();
    std::vector<double> before;
    for (int row = 0; row < rows; ++row)
        before.push_back(MstbNumber(dlg.CellText(row, 1)));
    dlg.StringGrid1->item(3, 0)->setText(QStringLiteral("abc"));

    dlg.EditKoef->setText(QStringLiteral("600"));
    dlg.ButtonRecalc->click();
    for (int row = 0; row < rows; ++row) {
        SCOPED_TRACE(row);
        const double now = MstbNumber(dlg.CellText(row, 1));
        if (row == 3)
            EXPECT_EQ(now, before[3]);
        else
            EXPECT_NEAR(now, 2 * before[size_t(row)], 0.002);
    }
    EXPECT_EQ(list.Items[0].Mstb, 1.5);
    EXPECT_EQ(list.Koef, 300);

    TBoxRecorder boxes;
    dlg.EditKoef->clear();
    dlg.ButtonRecalc->click();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Введите значение коэффициента")});
}

// Without a coefficient "ОК" stores the rows, asks for it and stays open;
// with one typed it stores it and closes.
TEST(ListMSTB, EmptyCoefficient)
{
    TMstbList list = MstbFresh();
    TBoxRecorder boxes;
    TFormListMSTB dlg(list);
    dlg.StringGrid1->item(0, 1)->setText(QStringLiteral("2"));
    dlg.EditKoef->clear();
    dlg.BitBtnOk->click();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Введите значение коэффициента")});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(list.Items[0].Mstb, 2);
    EXPECT_EQ(list.Koef, 300);

    QTest::keyClicks(dlg.EditKoef, QStringLiteral("45x0.5.5"));
    dlg.BitBtnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(list.Koef, 450.55);
    EXPECT_EQ(boxes.Texts.size(), 1);
}

// "Сброс" writes the default table at once and "Отмена" (Esc) keeps it;
// other edits are dropped by "Отмена".
TEST(ListMSTB, ResetSurvivesCancel)
{
    TMstbList list;
    list.Koef = 500;
    list.Items = {{700, 2}};
    EXPECT_FALSE(MstbShowWith(list, [](TFormListMSTB &D) {
        D.StringGrid1->item(0, 1)->setText(QStringLiteral("5"));
        D.BitBtnCancel->click();
    }));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items[0].Mstb, 2);

    EXPECT_FALSE(MstbShowWith(list, [](TFormListMSTB &D) {
        D.BitBtnReset->click();
        EXPECT_EQ(D.StringGrid1->rowCount(), 29);
        D.StringGrid1->item(0, 1)->setText(QStringLiteral("5"));
        QTest::keyClick(&D, Qt::Key_Escape);
    }));
    const TMstbList fresh = MstbFresh();
    ASSERT_EQ(list.Count(), fresh.Count());
    EXPECT_EQ(list.Koef, 300);
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Items[size_t(i)].MaxGab, fresh.Items[size_t(i)].MaxGab);
        EXPECT_EQ(list.Items[size_t(i)].Mstb, fresh.Items[size_t(i)].Mstb);
    }
}
