// The cursor offset dialog, offscreen: formulas and both decimal marks, the
// polar angle in radians, a box that does not evaluate keeping the dialog open
// with the focus in it, the keys, and the three asking routines.
#include "draft2d/editor/VorCursorOffset.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Runs Fn on the dialog once it is shown modally.
void OnDialog(std::function<void(TFormCursorOffset &)> Fn)
{
    // Queued before the asking routine is called, since that routine does not return until the
    // dialog closes.
    QTimer::singleShot(0, [Fn] {
        auto *d = dynamic_cast<TFormCursorOffset *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        Fn(*d);
    });
}

} // namespace

TEST(CursorOffsetDialog, ValuesAndFormulas)
{
    struct Case
    {
        const char *Dx, *Dy;
        double X, Y;
    };
    // The cases cover operator order (10*2+5 gives 25), a comma and a point as decimal mark, and a
    // minus sign after an operator: (1+1)*-4 gives -8.
    const Case cases[] = {
        {"10*2+5", "0", 25, 0},
        {"2,5", "2.5", 2.5, 2.5},
        {"-3", "(1+1)*-4", -3, -8},
    };
    for (const Case &c : cases) {
        // Capturing the loop variable by reference works because AskOffset runs the dialog to its
        // end within the same pass.
        OnDialog([&](TFormCursorOffset &d) {
            d.EditDx->setText(c.Dx);
            d.EditDy->setText(c.Dy);
            d.ButtonOk->click();
        });
        // No case expects 99, so a value that was not written would show up.
        double x = 99, y = 99;
        ASSERT_TRUE(AskOffset(x, y)) << c.Dx;
        EXPECT_DOUBLE_EQ(x, c.X) << c.Dx;
        EXPECT_DOUBLE_EQ(y, c.Y) << c.Dy;
    }
}

TEST(CursorOffsetDialog, UnchangedOkGivesZerosAndCancelGivesNothing)
{
    OnDialog([](TFormCursorOffset &d) {
        EXPECT_EQ(d.windowTitle(), "Введите значение или формулу");
        EXPECT_EQ(d.EditDx->text(), "0");
        EXPECT_EQ(d.EditDy->text(), "0");
        EXPECT_TRUE(d.EditDz->isHidden());
        d.ButtonOk->click();
    });
    double x = 5, y = 5;
    ASSERT_TRUE(AskOffset(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    OnDialog([](TFormCursorOffset &d) {
        d.EditDx->setText("7");
        d.ButtonCancel->click();
    });
    // Fresh and different values show that cancelling leaves both arguments alone and that the
    // typed 7 goes nowhere.
    x = 5;
    y = 6;
    EXPECT_FALSE(AskOffset(x, y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(CursorOffsetDialog, PolarAngleInRadians)
{
    OnDialog([](TFormCursorOffset &d) {
        EXPECT_EQ(d.Label1->text(), "L =");
        EXPECT_EQ(d.Label2->text(), "Fi =");
        // The polar form reuses the two boxes: Dx takes the length and Dy the angle. The angle is
        // typed in degrees and returned in radians, so 90 becomes pi/2.
        d.EditDx->setText("10");
        d.EditDy->setText("90");
        d.ButtonOk->click();
    });
    double l = 0, fi = 0;
    ASSERT_TRUE(AskPolarOffset(l, fi));
    EXPECT_DOUBLE_EQ(l, 10);
    EXPECT_DOUBLE_EQ(fi, std::numbers::pi / 2);
}

TEST(CursorOffsetDialog, ThreeValues)
{
    OnDialog([](TFormCursorOffset &d) {
        EXPECT_FALSE(d.EditDz->isHidden());
        EXPECT_EQ(d.Label3->text(), "Dz= ");
        d.EditDz->setText("4/2");
        d.ButtonOk->click();
    });
    // Dx and Dy are left at their initial 0, so the starting ones must be overwritten with 0,
    // while 4/2 gives 2 for z.
    double x = 1, y = 1, z = 1;
    ASSERT_TRUE(AskOffset3D(x, y, z));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 2);
}

TEST(CursorOffsetDialog, BadBoxKeepsTheDialogWithTheFocusInIt)
{
    // Built directly and shown without a modal loop, so the test can look at the dialog between
    // two presses of OK.
    TFormCursorOffset d(TFormCursorOffset::okOffset);
    d.show();
    QApplication::setActiveWindow(&d);
    d.EditDy->setText("2+*");
    d.ButtonOk->click();
    EXPECT_TRUE(d.isVisible());
    // A result of 0 is also the value of Rejected, so the visibility check above is what proves
    // that the dialog is still open.
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(d.focusWidget(), d.EditDy);
    EXPECT_FALSE(d.LabelError->isHidden());
    EXPECT_TRUE(d.LabelError->text().contains("Dy"));
    // Both bad: the last one in reading order keeps the focus.
    d.EditDx->setText("abc");
    d.ButtonOk->click();
    EXPECT_EQ(d.focusWidget(), d.EditDy);
    // Mended, it closes with the values.
    d.EditDx->setText("1");
    d.EditDy->setText("2");
    d.ButtonOk->click();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.dx, 1);
    EXPECT_EQ(d.dy, 2);
}

TEST(CursorOffsetDialog, EnterWalksTheBoxesThenAccepts)
{
    // Enter in the last box in use accepts: Dy with two values, Dz with three. The three-value
    // pass ends with the keypad's Key_Enter, so both key codes are covered.
    for (bool threeD : {false, true}) {
        TFormCursorOffset d(threeD ? TFormCursorOffset::okOffset3D : TFormCursorOffset::okOffset);
        d.show();
        QApplication::setActiveWindow(&d);
        d.EditDx->setFocus();
        QTest::keyClick(d.EditDx, Qt::Key_Return);
        EXPECT_EQ(d.focusWidget(), d.EditDy);
        EXPECT_TRUE(d.isVisible());
        QTest::keyClick(d.EditDy, Qt::Key_Return);
        if (threeD) {
            EXPECT_EQ(d.focusWidget(), d.EditDz);
            EXPECT_TRUE(d.isVisible());
            QTest::keyClick(d.EditDz, Qt::Key_Enter);
        }
        EXPECT_EQ(d.result(), int(QDialog::Accepted)) << threeD;
    }
    // Ctrl+Enter accepts from the first box; Esc cancels.
    TFormCursorOffset d(TFormCursorOffset::okOffset);
    d.show();
    d.EditDx->setText("3");
    // Without Ctrl this key would only move on to Dy; with it the dialog closes at once, and the 3
    // is already evaluated into dx.
    QTest::keyClick(d.EditDx, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(d.dx, 3);
    TFormCursorOffset e(TFormCursorOffset::okOffset);
    e.show();
    QTest::keyClick(e.EditDx, Qt::Key_Escape);
    EXPECT_EQ(e.result(), int(QDialog::Rejected));
    EXPECT_FALSE(e.isVisible());
}

TEST(CursorOffsetDialog, TabInReadingOrder)
{
    TFormCursorOffset d(TFormCursorOffset::okOffset3D);
    d.show();
    // QApplication::focusWidget() answers only for the active window, so the dialog is activated
    // before the focus is set.
    QApplication::setActiveWindow(&d);
    d.EditDx->setFocus();
    // The three-value kind is used so that Dz takes part in the chain. The fifth Tab must wrap
    // from Cancel back to Dx.
    const QWidget *order[] = {d.EditDy, d.EditDz, d.ButtonOk, d.ButtonCancel, d.EditDx};
    for (const QWidget *next : order) {
        // The key goes to whichever widget has the focus now, so each step continues from the one
        // before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}
