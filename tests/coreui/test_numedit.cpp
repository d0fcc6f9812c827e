/*
 * Drives a numeric edit box with simulated keys and focus changes in a real, active window and
 * checks its text, value, decimals and range messages. A test sets the bounds, types, then presses
 * Enter or moves the focus, and reads the outcome from a list of recorded messages. Asking the box
 * for its error state repeats the range check and can record one more message, so the order of
 * that call and the message counts matters.
 */
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/ui/NumEdit.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "NullDialogs.h"

#include <functional>

namespace {

// Message boxes recorded instead of shown.
class TRecordingDialogs : public TNullDialogsUI
{
public:
    QStringList Messages;
    std::function<void()> WhileShown;   // what the box's own window does meanwhile
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        // Runs while the caller still waits for the box to return, so focus changes made here
        // reach the edit in the middle of its range check.
        if (WhileShown)
            WhileShown();
        // The range message is an error box with OK only.
        EXPECT_EQ(Box.DlgType, mtError);
        EXPECT_EQ(Box.Buttons.size(), 1u);
        Messages.append(Box.Text);
        Result = 1;
        Checked = false;
        return true;
    }
};

// A shown, active window with the box and a second field to move the focus to.
class NumEditTest : public ::testing::Test
{
protected:
    // A widget has the focus only in the active window, so the wait must come before Focus(Edit).
    // If the wait fails, TearDown still runs, so the old separator and dialog UI are saved first.
    void SetUp() override
    {
        FOldSep = FormatSettings.DecimalSeparator;
        FOldUI = TDialogs::SetUI(&Dialogs);
        auto *l = new QHBoxLayout(&Window);
        Edit = new TNumEdit(&Window);
        Other = new QLineEdit(&Window);
        l->addWidget(Edit);
        l->addWidget(Other);
        Window.show();
        QApplication::setActiveWindow(&Window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Focus(Edit);
    }
    void TearDown() override
    {
        // The dialog UI, the decimal separator and the language are shared by the whole program;
        // left changed, they would alter what later tests see.
        TDialogs::SetUI(FOldUI);
        FormatSettings.DecimalSeparator = FOldSep;
        TLocalization::SetLanguage(QStringLiteral("ru"));
        TLocalization::SetLanguage(QString());
    }

    void Focus(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w->hasFocus());
    }
    // Replaces the text by typing, as the user does.
    void Type(const QString &s)
    {
        // Goes through key events, since setText would bypass the filter on typed characters. An
        // empty string just leaves the box cleared.
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, s);
    }
    void Enter() { QTest::keyClick(Edit, Qt::Key_Return); }

    // Typed with its own text, as a keyboard of another layout sends it.
    void TypeChar(QChar c) { QTest::sendKeyEvent(QTest::Click, Edit, Qt::Key_unknown, QString(c), Qt::NoModifier); }

    // Must stand before Messages, which is bound to this object's list when the fixture is built.
    TRecordingDialogs Dialogs;
    QStringList &Messages = Dialogs.Messages;
    QWidget Window;
    TNumEdit *Edit = nullptr;
    QLineEdit *Other = nullptr;
    QChar FOldSep;
    IDialogsUI *FOldUI = nullptr;
};

TEST_F(NumEditTest, OutOfRangeOnEnterShowsTheMessage)
{
    Edit->SetMin(1);
    Edit->SetMax(10);
    Type(QStringLiteral("12"));
    Enter();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], QStringLiteral("Значение должено быть в интервале от 1 до 10"));
    EXPECT_TRUE(Edit->Error());
    EXPECT_EQ(Messages.size(), 2);   // asking runs the check again, with its box

    Type(QStringLiteral("5"));
    EXPECT_FALSE(Edit->Error());
    EXPECT_EQ(Messages.size(), 2);
    EXPECT_EQ(Edit->Value(), 5);
}

TEST_F(NumEditTest, TheMessageIsTranslatedAndShowsTheBounds)
{
    TLocalization::SetLanguage(QStringLiteral("en"));
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    Edit->SetMin(-2.5);
    Edit->SetMax(1234.56789);
    Type(QStringLiteral("-3"));
    Enter();
    ASSERT_EQ(Messages.size(), 1);
    // 1234.56789 is rounded to three decimals, -2.5 gets no padding zeros, and both take the comma
    // set above; thousands are not grouped.
    EXPECT_EQ(Messages[0], QStringLiteral("The value must be between -2,5 and 1234,568"));
}

TEST_F(NumEditTest, DefaultRangeAcceptsOnlyZero)
{
    // No bounds are set here, so both are zero. The typed comma becomes the current decimal
    // separator, giving a number just above the range.
    Type(QStringLiteral("0,001"));
    Enter();
    EXPECT_TRUE(Edit->Error());
    Type(QStringLiteral("-1"));
    EXPECT_TRUE(Edit->Error());
    Type(QStringLiteral("0"));
    EXPECT_FALSE(Edit->Error());
}

TEST_F(NumEditTest, LeavingTheBoxChecksTheRange)
{
    Edit->SetMin(1);
    Edit->SetMax(10);
    Type(QStringLiteral("11"));
    Focus(Other);
    EXPECT_EQ(Messages.size(), 1);
    Focus(Edit);
    Type(QStringLiteral("7"));
    Focus(Other);
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_FALSE(Edit->Error());
}

TEST_F(NumEditTest, OnlyTheCharactersOfANumberAreTaken)
{
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    Type(QStringLiteral("12"));
    QTest::keyClicks(Edit, QStringLiteral("a+ e"));
    TypeChar(QChar(0x0416));   // Cyrillic Zhe
    TypeChar(QChar(0x00B7));   // middle dot, below 256
    EXPECT_EQ(Edit->text(), QStringLiteral("12"));
    QTest::keyClick(Edit, Qt::Key_Period, Qt::NoModifier);   // '.' on a comma system
    QTest::keyClicks(Edit, QStringLiteral("5"));
    EXPECT_EQ(Edit->text(), QStringLiteral("12,5"));
    QTest::keyClick(Edit, Qt::Key_Home);
    QTest::keyClicks(Edit, QStringLiteral("-"));
    EXPECT_EQ(Edit->text(), QStringLiteral("-12,5"));
    // Other scripts' digits are not ours.
    TypeChar(QChar(0x0663));
    // U+0663 is a digit to QChar::isDigit, so the filter must be narrower than that.
    EXPECT_EQ(Edit->text(), QStringLiteral("-12,5"));
    // Editing keys still work.
    QTest::keyClick(Edit, Qt::Key_End);
    QTest::keyClick(Edit, Qt::Key_Backspace);
    EXPECT_EQ(Edit->text(), QStringLiteral("-12,"));

    FormatSettings.DecimalSeparator = QLatin1Char('.');
    Type(QStringLiteral("3,25"));
    EXPECT_EQ(Edit->text(), QStringLiteral("3.25"));
}

TEST_F(NumEditTest, EmptyBoxTakesZeroOnlyWhenZeroIsAllowed)
{
    Edit->SetMin(-5);
    Edit->SetMax(5);
    Type(QString());
    Focus(Other);
    // Zero lies within -5..5, so leaving the empty box writes it. With 1..10 below it does not,
    // and the box stays empty without counting as an error.
    EXPECT_EQ(Edit->text(), QStringLiteral("0"));

    Focus(Edit);
    Edit->SetMin(1);
    Edit->SetMax(10);
    Type(QString());
    Focus(Other);
    EXPECT_EQ(Edit->text(), QString());
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_FALSE(Edit->Error());
}

TEST_F(NumEditTest, DecimalsFollowTheValue)
{
    Edit->SetValue(2.5);
    EXPECT_EQ(Edit->DecimalPlaces(), 1);
    EXPECT_EQ(Edit->text(), QStringLiteral("2.5"));
    Edit->SetValue(3);
    EXPECT_EQ(Edit->DecimalPlaces(), 0);
    EXPECT_EQ(Edit->text(), QStringLiteral("3"));

    // A value with more decimals shows three and keeps its precision until edited.
    Edit->SetValue(2.718281828);
    EXPECT_EQ(Edit->text(), QStringLiteral("2.718"));
    EXPECT_EQ(Edit->DecimalPlaces(), 3);
    EXPECT_EQ(Edit->Value(), 2.718281828);

    // A typed number takes the shown form on Enter.
    FormatSettings.DecimalSeparator = QLatin1Char(',');
    Type(QStringLiteral("4,50"));
    Enter();
    EXPECT_EQ(Edit->text(), QStringLiteral("4,5"));
    EXPECT_EQ(Edit->DecimalPlaces(), 1);
    EXPECT_EQ(Edit->Value(), 4.5);
}

TEST_F(NumEditTest, TextThatDoesNotConvertIsNoRangeError)
{
    Edit->SetMin(1);
    Edit->SetMax(2);
    // setText skips the key filter, so two separators can get in. Such text has no value to
    // compare with the bounds.
    Edit->setText(QStringLiteral("1,2,3"));   // pasted
    EXPECT_FALSE(Edit->Error());
    EXPECT_TRUE(Messages.isEmpty());
    Type(QStringLiteral("-"));
    Enter();
    EXPECT_TRUE(Messages.isEmpty());
}

// Deactivating the window takes the focus from the edit just as moving to Other does; only the
// second may count as leaving the box.
TEST_F(NumEditTest, WindowLosingActivationIsNoExit)
{
    Edit->SetMin(1);
    Edit->SetMax(10);
    Type(QStringLiteral("12"));
    // Another window takes the activation: no box now...
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(Messages.isEmpty());
    // ...and none when the box's window goes away either.
    Window.hide();
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_TRUE(Edit->Error());   // the window still learns of it when it asks
    EXPECT_EQ(Messages.size(), 1);
}

TEST_F(NumEditTest, TheErrorBoxTakingTheFocusRaisesNoSecondBox)
{
    QWidget box;
    // Called from the message that Enter raises for 12. It takes the activation away while the bad
    // text still stands, which must not start a second check.
    Dialogs.WhileShown = [&] {
        box.show();
        QApplication::setActiveWindow(&box);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        box.hide();
    };
    Edit->SetMin(1);
    Edit->SetMax(10);
    Type(QStringLiteral("12"));
    Enter();
    EXPECT_EQ(Messages.size(), 1);
}

// Works without the fixture and expects a point, so tests that set a comma must have put the
// separator back.
TEST(NumEditBounds, FormatsUpToThreeDecimals)
{
    const struct
    {
        double Value;
        const char *Text;
    } cases[] = {{0, "0"}, {10, "10"}, {-1.23456, "-1.235"}, {0.1, "0.1"}, {-0.0001, "0"}, {1e6, "1000000"}};
    // -0.0001 rounds to zero and must lose its sign, and 1e6 is written out without an exponent.
    for (const auto &c : cases)
        EXPECT_EQ(TNumEdit::FormatBound(c.Value), QString::fromUtf8(c.Text)) << c.Value;
}

} // namespace
