// The grid and circle copy dialogs offscreen: keys, tab order, number boxes
// with comma or point, refused fields keeping the dialog at that box with its
// text selected, and the count bounds.
#include "ActionHarness.h"
#include "NullDialogs.h"

#include "draft2d/commands/ui/OperCopyDialogs.h"
#include "draft2d/editor/KomOper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Boxes collects the message texts the dialogs raise, so a test clears it before each Apply it
// checks; Panel is what the commands are built on.
struct OperDialogs : ::testing::Test
{
    TBoxRecorder Boxes;
    TFakeDynParameters Panel;
};

// Goes through the combo's edit text, so an empty count or one such as 1001 can be entered as if
// typed.
void OdSetCount(QComboBox *C, const char *Text)
{
    C->setEditText(QString::fromUtf8(Text));
}

} // namespace

// Each case builds a new command and form, so the starting values 2 and 10 hold whatever the case
// before it did. Apply is called directly, and a last form checks the stored values.
TEST_F(OperDialogs, GridFieldsAreCheckedOneByOneOnOk)
{
    struct Case
    {
        const char *Name;
        const char *Kx, *Sx, *Ky, *Sy, *F;
        bool Accepted;
        const char *Message;   // empty: none
        // Indexes the boxes array below, which follows the field order of this struct; accepted
        // cases carry -1 and leave the loop before it is used.
        int Box;               // 0..4: the box that keeps the focus
    };
    // Each refused case has one bad field, so the message and the box point to a single cause. A
    // zero offset is refused only where more than one copy goes that way: the empty X offset
    // passes because its count is 1, while the same zero with a count of 3 does not.
    const Case cases[] = {
        {"point and comma", "3", "2,5", "2", "-5.5", "90", true, "", -1},
        {"an empty offset reads 0", "1", "", "2", "7", "", true, "", -1},
        {"empty counts read 2", "", "10", "", "10", "0", true, "", -1},
        {"an offset that is only a sign", "3", "-", "2", "5", "0", false,
         "Ошибка при вводе числа в поле \"Расстояние по Х\"", 1},
        {"an angle that is no number", "3", "1", "2", "5", "+.", false,
         "Ошибка при вводе числа в поле \"Угол поворота фрагмента\"", 4},
        {"a count of 0", "0", "1", "2", "5", "0", false, "Значение должно быть в интервале от 1 до 1000", 0},
        {"a count over 1000", "3", "1", "1001", "5", "0", false, "Значение должно быть в интервале от 1 до 1000", 2},
        {"a zero offset with copies that way", "3", "0", "2", "5", "0", false,
         "Tребуемое построение выполнить невозможно", 1},
        {"a zero row offset with two rows", "3", "1", "2", "0,0", "0", false,
         "Tребуемое построение выполнить невозможно", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TcmOperCopyOnGrid cmd(&Panel);
        TFormCopyOnGrid f(cmd);
        f.show();
        OdSetCount(f.ComboBox1, c.Kx);
        f.EditSx->setText(QString::fromUtf8(c.Sx));
        OdSetCount(f.ComboBox2, c.Ky);
        f.EditSy->setText(QString::fromUtf8(c.Sy));
        f.Editf->setText(QString::fromUtf8(c.F));
        Boxes.Texts.clear();
        EXPECT_EQ(f.Apply(), c.Accepted);
        if (c.Accepted) {
            EXPECT_TRUE(Boxes.Texts.isEmpty());
            continue;
        }
        ASSERT_EQ(Boxes.Texts.size(), 1);
        EXPECT_EQ(Boxes.Texts[0], QString::fromUtf8(c.Message));
        // The combo boxes are checked through their inner line edits, since that is where the text
        // selection lives.
        QLineEdit *boxes[] = {f.ComboBox1->lineEdit(), f.EditSx, f.ComboBox2->lineEdit(), f.EditSy, f.Editf};
        EXPECT_TRUE(boxes[c.Box]->hasSelectedText() || boxes[c.Box]->text().isEmpty());
        // The whole text has to be selected, so the next key typed replaces the refused value.
        EXPECT_EQ(boxes[c.Box]->selectedText(), boxes[c.Box]->text());
        // The command keeps its old values.
        EXPECT_EQ(cmd.ParOtw.kolx, 2);
        // Nothing is stored until every field has passed: with the bad angle, the valid count 3
        // and offset 1 still leave 2 and 10 in the command.
        EXPECT_EQ(cmd.ParOtw.dx1, 10.0);
    }
    // What a good answer stores.
    TcmOperCopyOnGrid cmd(&Panel);
    // Apply works on a form that was not shown.
    TFormCopyOnGrid f(cmd);
    OdSetCount(f.ComboBox1, "3");
    f.EditSx->setText(QStringLiteral("2,5"));
    OdSetCount(f.ComboBox2, "");
    f.EditSy->setText(QStringLiteral("-5.5"));
    f.Editf->setText(QStringLiteral("90"));
    ASSERT_TRUE(f.Apply());
    EXPECT_EQ(cmd.ParOtw.kolx, 3);
    EXPECT_EQ(cmd.ParOtw.koly, 2);
    // The default taken for an empty count is also written back to the box, so the user sees what
    // was used.
    EXPECT_EQ(f.ComboBox2->currentText(), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(cmd.ParOtw.dx1, 2.5);
    EXPECT_DOUBLE_EQ(cmd.ParOtw.dx2, -5.5);
    EXPECT_DOUBLE_EQ(cmd.ParOtw.fi, 90);
}

// Typed key by key, a number keeps its exponent: a letter dropped would make
// "1e2" another number without a word.
TEST_F(OperDialogs, TypedOffsetsKeepTheirExponent)
{
    // Shown is what the box holds after typing and differs from Typed only where a key was not
    // taken.
    struct Case
    {
        const char *Typed, *Shown;
        bool Accepted;
        double Value;
        const char *Message;
    };
    // An unfinished exponent and one beyond the range of a double (1e999) stay visible in the box
    // and are refused by Apply, not while typing. In "1x2" the x is dropped at the key, leaving
    // 12.
    const Case cases[] = {
        {"1e2", "1e2", true, 100, ""},
        {"2,5e-1", "2,5e-1", true, 0.25, ""},
        {"-1.5E+1", "-1.5E+1", true, -15, ""},
        {"1e", "1e", false, 0, "Ошибка при вводе числа в поле \"Расстояние по Х\""},
        {"1e999", "1e999", false, 0, "Ошибка при вводе числа в поле \"Расстояние по Х\""},
        {"1x2", "12", true, 12, ""},   // other letters are still not taken
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Typed);
        TcmOperCopyOnGrid cmd(&Panel);
        TFormCopyOnGrid f(cmd);
        f.show();
        // Typed keys are inserted into the existing text, so the box has to be emptied first.
        f.EditSx->clear();
        // Real key events are needed here: setText would bypass the check made on each key.
        QTest::keyClicks(f.EditSx, QString::fromUtf8(c.Typed));
        EXPECT_EQ(f.EditSx->text(), QString::fromUtf8(c.Shown));
        Boxes.Texts.clear();
        EXPECT_EQ(f.Apply(), c.Accepted);
        if (c.Accepted) {
            EXPECT_DOUBLE_EQ(cmd.ParOtw.dx1, c.Value);
            continue;
        }
        ASSERT_EQ(Boxes.Texts.size(), 1);
        EXPECT_EQ(Boxes.Texts[0], QString::fromUtf8(c.Message));
        EXPECT_EQ(cmd.ParOtw.dx1, 10.0);
    }
}

TEST_F(OperDialogs, GridKeysAndTabOrder)
{
    // One command serves both forms: the first is cancelled and must leave it unchanged, the
    // second is accepted and must change it.
    TcmOperCopyOnGrid cmd(&Panel);
    {
        TFormCopyOnGrid f(cmd);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Копирование по сетке"));
        EXPECT_TRUE(f.ButtonOk->isDefault());
        // Down the form, then the buttons.
        QWidget *order[] = {f.ComboBox1, f.EditSx, f.ComboBox2, f.EditSy, f.Editf, f.ButtonOk, f.ButtonCancel};
        // Stops one short of the end, since each widget is compared with the one after it.
        for (size_t i = 0; i + 1 < std::size(order); ++i) {
            // The focus chain also holds widgets that Tab passes over, so they are skipped to find
            // the real next stop.
            QWidget *w = order[i]->nextInFocusChain();
            while (w && !(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            // An editable combo's own line edit can follow it in the chain; it belongs to the same
            // stop, so it is stepped over.
            if (auto *c = qobject_cast<QComboBox *>(order[i]); c && w == c->lineEdit())
                w = w->nextInFocusChain();
            // Stepping over the line edit may land on another widget Tab does not reach, so the
            // skip is repeated.
            while (w && !(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            EXPECT_EQ(w, order[i + 1]) << i;
        }
        f.show();
        f.EditSx->setText(QStringLiteral("4"));
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_EQ(f.result(), QDialog::Rejected);
        // The 4 put in the box is dropped on Escape.
        EXPECT_EQ(cmd.ParOtw.dx1, 10.0);
    }
    TFormCopyOnGrid f(cmd);
    f.show();
    f.EditSx->setText(QStringLiteral("4"));
    f.EditSx->setFocus();
    // Return pressed inside a number box must act as OK, which also stores the offset.
    QTest::keyClick(f.EditSx, Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(cmd.ParOtw.dx1, 4.0);
}

TEST_F(OperDialogs, CircleAndArcDialogs)
{
    // The same command goes through the circle form and then the arc form, so what the first
    // stores is the starting state of the second.
    TcmOperCopyOnCircle cmd(&Panel);
    // The angles are set away from 0 so that the zeros checked below can only come from the form's
    // reset; the count 6 is kept.
    cmd.AngleFragm = 15;
    cmd.Fi = 20;
    cmd.Ravn = true;
    cmd.KsKopiFr = 6;
    TOperCircleDialogData circle;
    {
        TFormCopyOnCircle f(cmd, circle);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Копирование по окружности"));
        EXPECT_EQ(f.CheckBoxPoOkr->text(), QStringLiteral("Копии размещать равномерно по окружности"));
        EXPECT_TRUE(f.CheckBoxPoOkr->isChecked());
        // isHidden is used because the form has not been shown: isVisible would be false for every
        // child.
        EXPECT_TRUE(f.InfoBox->isHidden());
        EXPECT_TRUE(f.CheckBoxPoObrazOkr->isHidden());
        // Each run starts from no turn and angle 0.
        EXPECT_EQ(f.NumEditStartAngle->text(), QStringLiteral("0"));
        EXPECT_EQ(f.NumEditStartAngleCopy->text(), QStringLiteral("0"));
        EXPECT_EQ(f.NumEditCopyCount->text(), QStringLiteral("6"));
        EXPECT_TRUE(f.ButtonOk->isDefault());
        struct Case
        {
            const char *Count, *Angle;
            bool Ok;
            const char *Message;
        };
        // An empty count is an input error here, whereas the grid form reads it as 2. The accepted
        // case must stay last, as the checks after the loop read what it stored.
        const Case cases[] = {
            {"1", "0", false, "Значение должно быть в интервале от 2 до 10000"},
            {"10001", "0", false, "Значение должно быть в интервале от 2 до 10000"},
            {"4", "-", false, "Ошибка при вводе числа в поле \"Начальный угол поворота фрагмента\""},
            {"", "0", false, "Ошибка при вводе числа в поле \"Количество копий\""},
            {"4", "12,5", true, ""},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.Count);
            Boxes.Texts.clear();
            f.NumEditCopyCount->setText(QString::fromUtf8(c.Count));
            f.NumEditStartAngle->setText(QString::fromUtf8(c.Angle));
            EXPECT_EQ(f.Apply(), c.Ok);
            // value(0) gives an empty string when no message came, so the comparison fails instead
            // of indexing past the end.
            if (!c.Ok)
                EXPECT_EQ(Boxes.Texts.value(0), QString::fromUtf8(c.Message));
        }
        EXPECT_DOUBLE_EQ(cmd.AngleFragm, 12.5);
        EXPECT_EQ(cmd.KsKopiFr, 4);
        EXPECT_TRUE(cmd.Ravn);
        // Even spacing on a circle sets Ravn alone; RavnDug is the arc's own flag.
        EXPECT_FALSE(cmd.RavnDug);
    }
    // An arc from 0 to 90 degrees.
    TOperCircleDialogData arc;
    arc.IsArc = true;
    arc.ArcStartDeg = 0;
    arc.ArcEndDeg = 90;
    // The end points agree with the angles above: (10, 0) lies at 0 degrees and (0, 10) at 90
    // about the centre (0, 0).
    arc.Arc = DUGA{true, {10, 0}, {0, 10}, {0, 0}};
    TFormCopyOnCircle f(cmd, arc);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Копирование по дуге"));
    EXPECT_EQ(f.CheckBoxPoOkr->text(), QStringLiteral("Копии размещать равномерно по дуге"));
    // Ravn is still true from the circle form, yet the box starts clear: the circle's choice does
    // not carry over to an arc.
    EXPECT_FALSE(f.CheckBoxPoOkr->isChecked());
    EXPECT_FALSE(f.InfoBox->isHidden());
    EXPECT_EQ(f.EditDK->text(), QStringLiteral("90"));
    // The count matters only for even spacing, so it is locked until the box is ticked.
    EXPECT_FALSE(f.NumEditCopyCount->isEnabled());
    f.show();
    f.CheckBoxPoOkr->click();
    EXPECT_TRUE(f.NumEditCopyCount->isEnabled());
    // A copy start angle off the arc keeps the dialog at that box.
    f.NumEditStartAngleCopy->setText(QStringLiteral("120"));
    Boxes.Texts.clear();
    // 120 lies outside the arc's 0 to 90 degrees; 30, tried next, lies within it.
    EXPECT_FALSE(f.Apply());
    EXPECT_EQ(Boxes.Texts.size(), 1);
    EXPECT_EQ(f.NumEditStartAngleCopy->selectedText(), QStringLiteral("120"));
    f.NumEditStartAngleCopy->setText(QStringLiteral("30"));
    ASSERT_TRUE(f.Apply());
    EXPECT_TRUE(cmd.RavnDug);
    EXPECT_DOUBLE_EQ(cmd.Fi, 30);
    // Apply was called directly, so Escape still ends the dialog as rejected, although the command
    // already holds the new values.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
}
