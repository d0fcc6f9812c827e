// The column dialog: the caption and width rules of a column, the moves, the
// label of the user-property columns, the immediate reset and OK rebuilding
// the set, through the modal entry point and its keys.
#include "TempSettings.h"

#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/ui/VorColumnsOrder.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using drawings::TOutInfoColumnType;
using drawings::TOutInfoFormat;
using drawings::TOutInfoFormatItem;
using drawings::TOutInfoFormatPanel;
using drawings::ctUserProperty1;
using drawings::ctUserProperty2;
using drawings::ctUserProperty3;

namespace {

// Runs Action on the dialog ShowColumnsOrder opens, once it is up.
bool ColShowWith(TOutInfoFormat &Format, std::function<void(TFormColumnsOrder &)> Action)
{
    QTimer::singleShot(0, [Action] {
        auto *dlg = qobject_cast<TFormColumnsOrder *>(QApplication::activeModalWidget());
        EXPECT_NE(dlg, nullptr);
        if (dlg)
            Action(*dlg);
    });
    return ShowColumnsOrder(&Format);
}

// Types Text key by key (QTest's key clicks know Latin letters only).
void ColType(QWidget *W, const QString &Text)
{
    for (QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(W, &press);
    }
}

int ColRowOf(const TOutInfoFormat &F, TOutInfoColumnType Column)
{
    for (int i = 0; i < F.Count(); ++i)
        if (F.Item(i)->Column == Column)
            return i;
    return -1;
}

// Columns compared by everything the dialog edits.
void ColExpectSame(const TOutInfoFormat &A, const TOutInfoFormat &B)
{
    ASSERT_EQ(A.Count(), B.Count());
    for (int i = 0; i < A.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(A.Item(i)->Column, B.Item(i)->Column);
        EXPECT_EQ(A.Item(i)->ShortCaption, B.Item(i)->ShortCaption);
        EXPECT_EQ(A.Item(i)->Visible, B.Item(i)->Visible);
        EXPECT_EQ(A.Item(i)->isHideEmpty, B.Item(i)->isHideEmpty);
        EXPECT_EQ(A.Item(i)->Width(), B.Item(i)->Width());
    }
}

} // namespace

// The user's caption is kept only when it differs from the built-in one, and
// the list shows the caption that is in force.
TEST(ColumnsOrder, CaptionRules)
{
    TOutInfoFormatPanel set;
    TFormColumnsOrder dlg(set);
    const TOutInfoFormatItem *item = dlg.RowItem(0);
    ASSERT_NE(item, nullptr);
    const QString builtIn = item->CaptionOrig;
    EXPECT_EQ(dlg.LabelColumnName->text(), builtIn);
    EXPECT_EQ(dlg.EditColumnName->text(), builtIn);

    struct Case { QString Typed, Short; };
    const Case cases[] = {
        {QStringLiteral(" Номер "), QStringLiteral(" Номер ")},   // kept as typed
        {builtIn, QString()},                                    // the built-in one back
        {QStringLiteral("   "), QString()},                      // blank
        {QStringLiteral(" ") + builtIn + QStringLiteral(" "), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        dlg.EditColumnName->setText(c.Typed);
        EXPECT_EQ(item->ShortCaption, c.Short);
        EXPECT_EQ(dlg.CheckListBox->item(0)->text(), c.Short.isEmpty() ? builtIn : c.Short);
    }
    // Typed key by key the same holds.
    dlg.EditColumnName->clear();
    ColType(dlg.EditColumnName, QStringLiteral("Поз"));
    EXPECT_EQ(item->ShortCaption, QStringLiteral("Поз"));
    dlg.EditColumnName->clear();
    ColType(dlg.EditColumnName, builtIn);
    EXPECT_TRUE(item->ShortCaption.isEmpty());
}

// A width is kept only with the second radio item; what is not a number
// stores 0, which reads back as automatic.
TEST(ColumnsOrder, WidthRules)
{
    TOutInfoFormatPanel set;
    TFormColumnsOrder dlg(set);
    TOutInfoFormatItem *item = dlg.RowItem(1);
    dlg.CheckListBox->setCurrentRow(1);
    EXPECT_TRUE(dlg.RadioAuto->isChecked());
    EXPECT_FALSE(dlg.EditClumnWidth->isEnabled());

    dlg.RadioWidth->click();
    EXPECT_TRUE(dlg.EditClumnWidth->isEnabled());
    dlg.EditClumnWidth->clear();
    // A point or a comma becomes the decimal mark, a second one and letters are refused.
    QTest::keyClicks(dlg.EditClumnWidth, QStringLiteral("2x5.5,1"));
    EXPECT_DOUBLE_EQ(item->Width(), 25.51);

    dlg.EditClumnWidth->setText(QStringLiteral("abc"));
    EXPECT_EQ(item->Width(), 0);
    dlg.CheckListBox->setCurrentRow(0);
    dlg.CheckListBox->setCurrentRow(1);
    EXPECT_TRUE(dlg.RadioAuto->isChecked());
    EXPECT_FALSE(dlg.EditClumnWidth->isEnabled());

    // "Авто" drops a typed width.
    dlg.RadioWidth->click();
    dlg.EditClumnWidth->setText(QStringLiteral("40"));
    EXPECT_EQ(item->Width(), 40);
    dlg.RadioAuto->click();
    EXPECT_EQ(item->Width(), 0);
}

// Only the three user-property columns are named "Свойство" in the editor.
TEST(ColumnsOrder, UserPropertyLabel)
{
    TOutInfoFormatPanel set;
    TFormColumnsOrder dlg(set);
    int properties = 0;
    for (int row = 0; row < set.Count(); ++row) {
        dlg.CheckListBox->setCurrentRow(row);
        const TOutInfoColumnType c = dlg.RowItem(row)->Column;
        const bool property = c == ctUserProperty1 || c == ctUserProperty2 || c == ctUserProperty3;
        properties += property;
        EXPECT_EQ(dlg.LabelName->text(), property ? QStringLiteral("Свойство") : QStringLiteral("Название")) << row;
    }
    EXPECT_EQ(properties, 3);
}

// Moves stop at the ends; a moved row keeps its tick and its column.
TEST(ColumnsOrder, Moves)
{
    TOutInfoFormatPanel set;
    TFormColumnsOrder dlg(set);
    const int n = set.Count();
    const TOutInfoColumnType first = set.Item(0)->Column, second = set.Item(1)->Column;
    const bool firstShown = set.Item(0)->Visible, secondShown = set.Item(1)->Visible;
    ASSERT_NE(firstShown, secondShown);

    dlg.CheckListBox->setCurrentRow(0);
    dlg.ButtonUp->click();
    EXPECT_EQ(dlg.RowItem(0)->Column, first);
    EXPECT_EQ(dlg.CheckListBox->currentRow(), 0);
    dlg.CheckListBox->setCurrentRow(n - 1);
    const TOutInfoColumnType last = dlg.RowItem(n - 1)->Column;
    dlg.ButtonDown->click();
    EXPECT_EQ(dlg.RowItem(n - 1)->Column, last);

    dlg.CheckListBox->setCurrentRow(0);
    dlg.ButtonDown->click();
    EXPECT_EQ(dlg.CheckListBox->currentRow(), 1);
    EXPECT_EQ(dlg.RowItem(0)->Column, second);
    EXPECT_EQ(dlg.RowItem(1)->Column, first);
    EXPECT_EQ(dlg.CheckListBox->item(1)->checkState() == Qt::Checked, firstShown);
    EXPECT_EQ(dlg.CheckListBox->item(0)->checkState() == Qt::Checked, secondShown);
    EXPECT_EQ(dlg.LabelColumnName->text(), set.Item(0)->CaptionOrig);
}

// "Сбросить все" puts the defaults into the set at once; "Отмена" (Esc) does
// not undo it. Without reset Esc leaves every change of the dialog out.
TEST(ColumnsOrder, ResetSurvivesCancel)
{
    const TOutInfoFormatPanel defaults;
    TOutInfoFormatPanel set;
    set.Item(0)->ShortCaption = QStringLiteral("Н");
    set.Item(1)->Visible = !set.Item(1)->Visible;
    set.Item(2)->SetWidth(30);

    bool resetEnabled = true;
    EXPECT_FALSE(ColShowWith(set, [&](TFormColumnsOrder &D) {
        D.EditColumnName->setText(QStringLiteral("Другое"));
        D.ButtonReset->click();
        resetEnabled = D.EditColumnName->isEnabled();
        D.EditColumnName->setText(QStringLiteral("После сброса"));
        QTest::keyClick(&D, Qt::Key_Escape);
    }));
    ColExpectSame(set, defaults);
    EXPECT_TRUE(resetEnabled);   // the refilled list shows its first column again

    TOutInfoFormatPanel before;
    EXPECT_FALSE(ColShowWith(set, [](TFormColumnsOrder &D) {
        D.EditColumnName->setText(QStringLiteral("Другое"));
        D.CheckListBox->item(3)->setCheckState(Qt::Unchecked);
        D.ButtonDown->click();
        D.ButtonCancel->click();
    }));
    ColExpectSame(set, before);
}

// OK (Enter) rebuilds the set from the list: its order, the ticks, the
// hide-empty boxes, captions and widths.
TEST(ColumnsOrder, OkRebuildsInListOrder)
{
    TOutInfoFormatPanel set;
    const int n = set.Count();
    const TOutInfoColumnType c0 = set.Item(0)->Column, c1 = set.Item(1)->Column;
    const bool shown0 = set.Item(0)->Visible;
    const int prop = ColRowOf(set, ctUserProperty2);
    ASSERT_GE(prop, 0);

    EXPECT_TRUE(ColShowWith(set, [prop, shown0](TFormColumnsOrder &D) {
        D.CheckListBox->setCurrentRow(0);
        D.ButtonDown->click();   // the first column goes second
        D.CheckListBox->item(1)->setCheckState(shown0 ? Qt::Unchecked : Qt::Checked);
        D.CheckListBox->setCurrentRow(prop);
        D.EditColumnName->setText(QStringLiteral("Цвет"));
        D.CheckBoxHideEmpty->setChecked(true);
        D.RadioWidth->click();
        D.EditClumnWidth->setText(QStringLiteral("12"));
        QTest::keyClick(D.EditColumnName, Qt::Key_Return);
    }));
    ASSERT_EQ(set.Count(), n);
    EXPECT_EQ(set.Item(0)->Column, c1);
    EXPECT_EQ(set.Item(1)->Column, c0);
    EXPECT_EQ(set.Item(1)->Visible, !shown0);
    const TOutInfoFormatItem *p = set.Item(prop);
    EXPECT_EQ(p->Column, ctUserProperty2);
    EXPECT_EQ(p->Caption(), QStringLiteral("Цвет"));
    EXPECT_TRUE(p->isHideEmpty);
    EXPECT_EQ(p->Width(), 12);
    for (int i = 2; i < n; ++i)
        if (i != prop)
            EXPECT_FALSE(set.Item(i)->isHideEmpty) << i;

    EXPECT_FALSE(ShowColumnsOrder(nullptr));
}

// The dialog's bounds are kept in the settings between two openings.
TEST(ColumnsOrder, WindowSizeKept)
{
    TTempSettings settings;
    TOutInfoFormatPanel set;
    ColShowWith(set, [](TFormColumnsOrder &D) {
        D.resize(611, 377);
        D.ButtonCancel->click();
    });
    QSize size;
    ColShowWith(set, [&size](TFormColumnsOrder &D) {
        size = D.size();
        D.ButtonCancel->click();
    });
    EXPECT_EQ(size, QSize(611, 377));
}
