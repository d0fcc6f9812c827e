// The sign parameters dialog, offscreen: the fields shown by sign number and
// zone, the three symbol pages, Enter moving on, a pasted text keeping its
// first line, symbols typed at the caret, and the texts written back on OK
// and on Cancel.
#include "draft2d/annotation/ui/SpecznakDialog.h"
#include "draft2d/editor/VorCommands.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs Fn on the sign dialog once it shows modally.
void OnSignDialog(std::function<void(TForm47_1 &)> Fn)
{
    // The zero timer only queues the call, so OnSignDialog has to come before the call that opens
    // the dialog: the dialog's own event loop then runs the lambda. Fn is copied, but whatever it
    // captures by reference must still be alive at that moment.
    QTimer::singleShot(0, [Fn] {
        auto *d = dynamic_cast<TForm47_1 *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        Fn(*d);
    });
}

// Works from code points, so symbols that are hard to type can be listed by number. All the codes
// used below fit in a single QChar, which is why the size of a resulting string equals its number
// of symbols.
QString Chars(std::initializer_list<char32_t> Codes)
{
    QString s;
    for (char32_t c : Codes)
        s += QString::fromUcs4(&c, 1);
    return s;
}

} // namespace

TEST(SignDialog, FieldsByNumberAndZone)
{
    // The zone does not shorten every sign: number 5 drops from four fields to two inside it,
    // while 30 still has four and 42 still has three. Number 0 gets a single field.
    struct Case
    {
        int Number;
        bool Zone;
        int Fields;
    };
    const Case cases[] = {
        {1, false, 4},  {5, false, 4},  {5, true, 2},   {11, true, 2},  {12, false, 2}, {18, false, 2},
        {47, false, 2}, {23, false, 4}, {30, true, 4},  {35, false, 3}, {38, true, 2},  {41, false, 3},
        {42, true, 3},  {19, false, 1}, {20, false, 1}, {31, false, 1}, {39, false, 1}, {40, false, 1},
        {43, false, 1}, {46, false, 1}, {52, false, 1}, {0, false, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TForm47_1::VisibleFields(c.Number, c.Zone), c.Fields) << c.Number << ' ' << c.Zone;
}

TEST(SignDialog, SymbolPagesHoldTheirCharactersInOrder)
{
    // The order is part of the check, since each page is compared as one joined string: a swapped
    // pair fails just as a missing symbol does.
    const QString symbols =
        Chars({0x23E4, 0x23E5, 0x25EF, 0x232D, 0x2017, 0x2AFD, 0x23CA, 0x222B, 0x233E, 0x232F, 0x2316, 0x2A30, 0x2197,
               0x21C8, 0x2312, 0x2313, 0x24C2, 0x24C5, 0x24C8, 'M',    'C',    'R',    0x25FA, 0x235C, 0x235B, 0x23D4,
               0x23D5, 'Z',    0x2290, 0x2300, 0x2395, 0x00B1, 0x2A2F, 0x00A7, 0x00B0, 0xFFF8, 0x2220, 0x29A3, 0x22B2,
               0x22B3, 0x2264, 0x2265, 0x2248, '(',    ')',    0x00B9, 0x2731, 0x2260, '\''});
    const QString greek = QStringLiteral("ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩαβγδεζηθικλμνξοπρστυφχψω");
    const QString roman = Chars({0x2160, 0x2161, 0x2162, 0x2163, 0x2164, 0x2165, 0x2166, 0x2167, 0x2168, 0x2169});
    const QString pages[] = {symbols, greek, roman};
    ASSERT_EQ(symbols.size(), 49);
    ASSERT_EQ(greek.size(), 48);
    TForm47_1 form(false);
    ASSERT_EQ(form.SymbolPages->count(), 3);
    EXPECT_EQ(form.SymbolPages->tabText(0), QStringLiteral("Символы"));
    EXPECT_EQ(form.SymbolPages->tabText(1), QStringLiteral("Греческие"));
    EXPECT_EQ(form.SymbolPages->tabText(2), QStringLiteral("Римские"));
    EXPECT_EQ(form.SymbolPages->currentIndex(), 0);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(TForm47_1::SymbolPage(p).join(QString()), pages[p]) << p;
        // The buttons of the page carry them in the same order.
        QString captions;
        // findChildren returns the buttons in child order, not by their place on the screen, so
        // buttons must be added to the page in the order of its symbols.
        for (QPushButton *b : form.SymbolPages->widget(p)->findChildren<QPushButton *>())
            captions += b->text();
        EXPECT_EQ(captions, pages[p]) << p;
    }
    // U+03C2 is the final sigma. The page has 24 capitals and 24 small letters, 48 in all; with
    // this second form of sigma there would be 49.
    EXPECT_FALSE(greek.contains(QChar(0x03C2)));
}

TEST(SignDialog, PastedLinesKeepTheFirstAndSymbolsGoToTheCaret)
{
    TForm47_1 form(false);
    form.show();
    QTextEdit *e = form.Edits[0];
    // Only the part before the first line break is kept: "Ra 3,2" is six characters long, so the
    // caret ends at position 6.
    e->insertPlainText(QStringLiteral("Ra 3,2\r\nвторая\nтретья"));
    EXPECT_EQ(form.FieldText(0), QStringLiteral("Ra 3,2"));
    EXPECT_EQ(e->textCursor().position(), 6);
    // The first line of this paste is empty, so the field keeps its text and gains no second line.
    e->insertPlainText(QStringLiteral("\r\n"));
    EXPECT_EQ(form.FieldText(0), QStringLiteral("Ra 3,2"));

    // A symbol goes where the caret is, and the caret follows it.
    form.activateWindow();
    // Keyboard focus is reported only for an active window, so the focus checks below have to wait
    // for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    e->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), e);
    QTextCursor c = e->textCursor();
    // Position 2 lies between "Ra" and the space, so the sign goes in there and the caret moves on
    // to 3.
    c.setPosition(2);
    e->setTextCursor(c);
    QPushButton *plusMinus = nullptr;
    for (QPushButton *b : form.SymbolPages->widget(0)->findChildren<QPushButton *>())
        if (b->text() == QString(QChar(0x00B1)))
            plusMinus = b;
    ASSERT_TRUE(plusMinus);
    // A click made from code does not take the focus, so the field is still the focused widget
    // when the symbol is typed.
    plusMinus->click();
    EXPECT_EQ(form.FieldText(0), QStringLiteral("Ra± 3,2"));
    EXPECT_EQ(e->textCursor().position(), 3);
    // With the focus on no field the button types nothing.
    form.ButtonCancel->setFocus();
    plusMinus->click();
    EXPECT_EQ(form.FieldText(0), QStringLiteral("Ra± 3,2"));
}

TEST(SignDialog, EnterMovesToTheNextShownFieldThenToOk)
{
    OnSignDialog([](TForm47_1 &d) {
        // No sign command: one field; Enter goes to OK.
        EXPECT_TRUE(d.Edits[0]->isVisible());
        EXPECT_FALSE(d.Edits[1]->isVisible());
        EXPECT_FALSE(d.Labels[1]->isVisible());
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        EXPECT_EQ(QApplication::focusWidget(), d.Edits[0]);
        // Enter is taken as navigation: the text stays "A" with no line break added to it.
        QTest::keyClick(d.Edits[0], Qt::Key_Return);
        EXPECT_EQ(d.Edits[0]->toPlainText(), QStringLiteral("A"));
        EXPECT_EQ(QApplication::focusWidget(), d.ButtonOk);
        // Enter there confirms.
        QTest::keyClick(d.ButtonOk, Qt::Key_Return);
        // If Enter did not confirm, rejecting here still lets the modal call return. It then
        // yields false, and the test fails instead of hanging.
        if (d.isVisible())
            d.reject();
    });
    QString t1 = QStringLiteral("A"), t2, t3, t4;
    EXPECT_TRUE(EditSpecznakTexts(false, t1, t2, t3, t4));
    EXPECT_EQ(t1, QStringLiteral("A"));
}

TEST(SignDialog, TextsComeBackOnOkAndOnCancelAndTheModalFlagIsSetMeanwhile)
{
    // The editor state is shared between tests, so the flag is cleared first to make the later
    // checks depend on this call alone.
    EditorState().ModalDialog = false;
    bool flagWhileShown = false;
    OnSignDialog([&](TForm47_1 &d) {
        flagWhileShown = EditorState().ModalDialog;
        d.Edits[0]->setPlainText(QStringLiteral("Б"));
        d.ButtonOk->click();
    });
    QString t1 = QStringLiteral("A"), t2 = QStringLiteral("2"), t3 = QStringLiteral("3"), t4 = QStringLiteral("4");
    EXPECT_TRUE(EditSpecznakTexts(false, t1, t2, t3, t4));
    EXPECT_TRUE(flagWhileShown);
    EXPECT_FALSE(EditorState().ModalDialog);
    EXPECT_EQ(t1, QStringLiteral("Б"));
    EXPECT_EQ(t2, QStringLiteral("2"));
    EXPECT_EQ(t4, QStringLiteral("4"));

    // Esc cancels; what the fields hold still comes back.
    OnSignDialog([](TForm47_1 &d) {
        d.Edits[0]->setPlainText(QStringLiteral("В"));
        // Escape goes to the dialog itself, not to a field. The call then returns false although
        // t1 has already taken the new text, so callers have to test the result before using the
        // texts.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditSpecznakTexts(false, t1, t2, t3, t4));
    EXPECT_EQ(t1, QStringLiteral("В"));
    EXPECT_FALSE(EditorState().ModalDialog);
}
