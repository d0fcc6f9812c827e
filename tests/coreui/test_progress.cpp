/*
 * Checks a progress window and an about window through their widgets. The progress tests call the
 * window's callback as a job would: percentage and text go in, bars and labels change, and a
 * cancel request comes back through the flag passed by reference. Built without a job, the window
 * stays open beside the caller; built with one, the constructor runs the job and returns when it
 * ends. The language is shared state, which the fixture resets after each test.
 */
#include "DialogDriver.h"

#include "core/Localization.h"
#include "core/ui/FormAbout.h"
#include "core/ui/VorProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QPushButton>

#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ProgressTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        TLocalization::SetLanguage(QStringLiteral("ru"));
        TLocalization::SetLanguage(QString());
    }
};

// One call of the job's progress callback, as a job makes it.
bool Step(TFormProgress &f, double percent, const QString &info = QString(), bool cancel = false)
{
    // The callback can set this local copy of cancel, so the returned value is what the job would
    // see.
    f.OnProgress()(percent, cancel, info);
    return cancel;
}

} // namespace

TEST_F(ProgressTest, ModelessWindowShowsStageAndOverallProgress)
{
    TFormProgress f(QStringLiteral("Построение"), 4);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Построение"));
    EXPECT_EQ(f.LabelProc->text(), QStringLiteral("Загрузка..."));
    EXPECT_EQ(f.LabelPercent->text(), QString());
    EXPECT_FALSE(f.ProgressBarAll->isHidden());
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    f.NextProgress();
    f.NextProgress();
    EXPECT_EQ(f.CurrentProgress(), 2);
    EXPECT_FALSE(Step(f, 50, QStringLiteral("Панели")));
    EXPECT_EQ(f.ProgressBar->value(), 50);
    // Each of the four stages is worth 25 percent: two finished stages give 50, and half of the
    // third adds 12.5.
    EXPECT_EQ(f.ProgressBarAll->value(), 62);   // 12.5 + 50, truncated
    EXPECT_EQ(f.LabelProc->text(), QStringLiteral("Панели"));

    Step(f, 99.9);
    // Fractions are cut off, not rounded, so the bar does not show 100 early.
    EXPECT_EQ(f.ProgressBar->value(), 99);
    EXPECT_EQ(f.LabelProc->text(), QStringLiteral("Панели"));   // no info: the line stays

    // Values outside 0..100 stay on the bar; the job passes them through as it likes.
    Step(f, 250);
    EXPECT_EQ(f.ProgressBar->value(), 100);
    Step(f, -3);
    EXPECT_EQ(f.ProgressBar->value(), 0);

    f.InfinityProgress();
    // With minimum and maximum both 0, QProgressBar shows a busy indicator instead of a
    // percentage.
    EXPECT_EQ(f.ProgressBar->maximum(), 0);
}

TEST_F(ProgressTest, SingleStageHidesTheOverallBarForGood)
{
    TFormProgress f(QStringLiteral("Один этап"), 1);
    EXPECT_TRUE(f.LabelAll->isHidden());
    EXPECT_TRUE(f.ProgressBarAll->isHidden());
    const int h = f.height();
    // The constructor's count decides whether the overall bar is shown, and a later count does not
    // bring it back. Nor does it fill: 40 percent of the first of three stages would be 13, yet
    // the value stays 0.
    f.SetProgressCount(3);
    EXPECT_TRUE(f.ProgressBarAll->isHidden());
    Step(f, 40);
    EXPECT_EQ(f.ProgressBar->value(), 40);
    EXPECT_EQ(f.ProgressBarAll->value(), 0);

    TFormProgress two(QStringLiteral("Два"), 2);
    EXPECT_GT(two.height(), h);   // the window fits what it shows
}

TEST_F(ProgressTest, NoStagesLeavesTheOverallBarAlone)
{
    // A count of zero must not be used as a divisor; only the stage bar moves.
    TFormProgress f(QStringLiteral("x"), 0);
    Step(f, 30);
    EXPECT_EQ(f.ProgressBar->value(), 30);
    EXPECT_EQ(f.ProgressBarAll->value(), 0);
}

TEST_F(ProgressTest, CancelIsSeenByTheNextProgressCall)
{
    TFormProgress f(QStringLiteral("x"), 2);
    EXPECT_FALSE(Step(f, 10));
    EXPECT_TRUE(Step(f, 10, QString(), true));   // a job's own cancel is left as it is
    // The click only records the request. The next Step passes false in and gets true back, and so
    // does the one after it.
    QTest::mouseClick(f.ButtonCancel, Qt::LeftButton);
    EXPECT_TRUE(f.Cancel());
    EXPECT_TRUE(f.isVisible());   // the job decides when to stop
    EXPECT_TRUE(Step(f, 20));
    EXPECT_TRUE(Step(f, 30));     // never reset
}

TEST_F(ProgressTest, EscapePressesCancel)
{
    TFormProgress f(QStringLiteral("x"), 1);
    // QDialog closes on Escape by default; here the key must only request the cancel, since a job
    // may still be using the window.
    PressKey(&f, Qt::Key_Escape);
    EXPECT_TRUE(f.Cancel());
    EXPECT_TRUE(f.isVisible());
}

TEST_F(ProgressTest, ModalWindowRunsTheJobAndClosesWhenItReturns)
{
    int steps = 0;
    bool cancelled = false;
    bool wasVisible = false;
    TFormProgress *seen = nullptr;
    // The job runs inside this constructor, so it has to use the pointer it is given. By the next
    // statement the job has returned and the window is closed.
    TFormProgress f(
        QStringLiteral("Модально"),
        [&](TFormProgress *w) {
            seen = w;
            wasVisible = w->isVisible() && w->isModal();
            // The user presses Cancel while the job runs; the job sees it at its next call.
            QTimer::singleShot(50, w->ButtonCancel, [w] { QTest::mouseClick(w->ButtonCancel, Qt::LeftButton); });
            QElapsedTimer clock;
            clock.start();
            // The time limit turns a lost click into a failed check on cancelled instead of a
            // hang.
            while (!cancelled && clock.elapsed() < 5000) {
                // Starts false on each pass, so a true can only come from the window.
                bool cancel = false;
                w->OnProgress()(steps % 100, cancel, QString());
                cancelled = cancel;
                ++steps;
                QThread::msleep(2);
            }
        },
        3);
    EXPECT_EQ(seen, &f);
    EXPECT_TRUE(wasVisible);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(f.isVisible());
    // Accepted even though the user cancelled, so the dialog result says nothing about cancelling.
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
}

TEST_F(ProgressTest, ModalJobFailureIsRaisedByTheConstructor)
{
    // The exception leaves the constructor, so no window object exists afterwards for the caller
    // to handle.
    EXPECT_THROW(TFormProgress(QStringLiteral("x"), [](TFormProgress *) { throw EAbort("stop"); }, 1), EAbort);
}

TEST_F(ProgressTest, TextsFollowTheLanguage)
{
    TFormProgress f(QStringLiteral("x"), 2);
    EXPECT_EQ(f.ButtonCancel->text(), QStringLiteral("Отмена"));
    TLocalization::SetLanguage("en");
    EXPECT_EQ(f.ButtonCancel->text(), TranslateText("Отмена"));
    // The comparison above would also hold if the translation were the Russian text itself.
    EXPECT_NE(f.ButtonCancel->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(f.LabelAll->text(), TranslateText("Общий ход выполнения"));

    TFormProgress g(QStringLiteral("y"), 2);   // created in English
    EXPECT_EQ(g.LabelProc->text(), TranslateText("Загрузка..."));
    TLocalization::SetLanguage("ru");
    EXPECT_EQ(g.ButtonCancel->text(), QStringLiteral("Отмена"));
}

// ---------------------------------------------------------------------------
// About window

TEST_F(ProgressTest, AboutDateIsWrittenAsTheProgramsLanguageWritesDates)
{
    // The system's locale here is C, which writes dates like neither.
    const QDate day = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
    struct TCase
    {
        const char *Code;
        QLocale Locale;
    } cases[] = {{"ru", QLocale(QLocale::Russian, QLocale::Russia)},
                 {"en", QLocale(QLocale::English, QLocale::UnitedStates)}};
    for (const TCase &c : cases) {
        TLocalization::SetLanguage(c.Code);
        QString version, date;
        TFormAbout::Get_InfoSystem(version, date);
        EXPECT_EQ(date, c.Locale.toString(day, QLocale::ShortFormat)) << c.Code;
    }
    TLocalization::SetLanguage("ru");
    QString version, date;
    TFormAbout::Get_InfoSystem(version, date);
    // The loop takes its expected text from QLocale; this pins the Russian form itself, with a
    // four-digit year.
    EXPECT_EQ(date, day.toString("dd.MM.yyyy"));
}

TEST_F(ProgressTest, AboutWindowShowsVersionAndDate)
{
    // Starts as x to prove that the call empties it rather than leaving it alone.
    QString version = "x", date;
    TFormAbout::Get_InfoSystem(version, date);
    EXPECT_EQ(version, QString());   // the tests carry no version
    EXPECT_FALSE(date.isEmpty());

    QCoreApplication::setApplicationVersion("10.4.1.7");
    {
        TFormAbout about;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
        EXPECT_EQ(about.LabelVer->text(), QStringLiteral("Версия файла  10.4.1.7"));
        EXPECT_EQ(about.LabelDate->text(), QStringLiteral("Дата  ") + date);
        EXPECT_EQ(about.BitBtnOk->text(), QStringLiteral("ОК"));
        TLocalization::SetLanguage("en");
        EXPECT_EQ(about.LabelVer->text(), TranslateText("Версия файла") + "  10.4.1.7");
        EXPECT_NE(about.LabelVer->text(), QStringLiteral("Версия файла  10.4.1.7"));
        EXPECT_EQ(about.windowTitle(), TranslateText("О программе"));
    }
    // TearDown does not reset the version, and the check for an empty one above would fail if the
    // test were repeated in the same process.
    QCoreApplication::setApplicationVersion(QString());
}

TEST_F(ProgressTest, AboutLinksLightUpUnderTheMouse)
{
    TFormAbout about;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(about.LabelWeb, &enter);
    EXPECT_TRUE(about.LabelWeb->font().underline());
    EXPECT_EQ(about.LabelWeb->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(about.LabelWeb, &leave);
    EXPECT_FALSE(about.LabelWeb->font().underline());
    EXPECT_EQ(about.LabelWeb->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(about.LabelMail->font().bold());
}

TEST_F(ProgressTest, AboutShowFormClosesWithItsButtonOrEscape)
{
    // ShowForm blocks until the dialog closes, so the watcher has to be in place first and close
    // it from within.
    TModalWatcher watcher(
        [](QDialog *d) {
            auto *ok = d->findChild<QPushButton *>("BitBtnOk");
            ASSERT_NE(ok, nullptr);
            QTest::mouseClick(ok, Qt::LeftButton);
        },
        5000, "TFormAbout");
    TFormAbout::ShowForm();
    EXPECT_TRUE(watcher.Fired());

    TModalWatcher escape([](QDialog *d) { PressKey(d, Qt::Key_Escape); }, 5000, "TFormAbout");
    TFormAbout::ShowForm();
    EXPECT_TRUE(escape.Fired());
}
