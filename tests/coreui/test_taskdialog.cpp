/*
 * Runs real modal task dialogs and checks what they show, what they report and what they return. A
 * test fills a record, optionally attaches a notification recorder, and starts the dialog; since
 * that call blocks until the window closes, the clicks and checks sit in a lambda that a watcher
 * runs on the open window. The lambda or the callback must therefore also end the dialog, after
 * which the test compares the results and the recorded notifications. Widgets are found by object
 * name, so the names are part of what is tested. The later tests drive the same window through the
 * component, with its properties and events instead of a record and a callback.
 */
#include "DialogDriver.h"

#include "core/ui/TaskDialogs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QCommandLinkButton>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Records the notifications of one dialog and lets a test answer them.
struct TNotifications
{
    // One notification as it arrived; the vector keeps them in order of arrival, which the stage
    // test relies on.
    struct TEvent
    {
        uint32_t Msg;
        // Meaning depends on Msg: the tests read it as the button or radio identifier, 1 or 0 for
        // a check box or expander, and elapsed time for the timer.
        uintptr_t WParam;
        QString Text;   // hyperlink text
    };
    // Grows over the whole life of the recorder and is not cleared between runs, so a test that
    // reuses a record must check the events before the next run adds more.
    std::vector<TEvent> Events;
    // Optional answer to a notification. When empty, S_OK is returned for everything, which lets
    // clicks close the window.
    std::function<HRESULT(TTaskForm *, uint32_t, uintptr_t)> Handler;

    // Static because the record holds a plain function pointer; the recorder itself comes back
    // through ref, as stored by Attach.
    static HRESULT Callback(TTaskForm *hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, intptr_t ref)
    {
        auto *self = reinterpret_cast<TNotifications *>(ref);
        QString text;
        // lParam is read as a text pointer for this message alone. It is copied into a QString
        // here, so the event does not depend on the sender's buffer afterwards.
        if (msg == TDN_HYPERLINK_CLICKED && lParam)
            text = QString::fromUtf16(reinterpret_cast<const char16_t *>(lParam));
        // Stored before the handler runs, so a notification is on record even if the handler
        // throws.
        self->Events.push_back({msg, wParam, text});
        return self->Handler ? self->Handler(hwnd, msg, wParam) : S_OK;
    }
    // Puts the address of this object in the record, so the recorder must stay at the same place
    // and outlive every run made with that record.
    void Attach(TASKDIALOGCONFIG &c)
    {
        c.pfCallback = &Callback;
        c.lpCallbackData = reinterpret_cast<intptr_t>(this);
    }
    int Count(uint32_t msg) const
    {
        int n = 0;
        // The comparison yields 0 or 1, so the sum is the number of matches.
        for (const TEvent &e : Events)
            n += e.Msg == msg;
        return n;
    }
    // Keeps the order of arrival, so comparing the result with a list checks values, count and
    // sequence at once.
    std::vector<uintptr_t> Params(uint32_t msg) const
    {
        std::vector<uintptr_t> r;
        for (const TEvent &e : Events)
            if (e.Msg == msg)
                r.push_back(e.WParam);
        return r;
    }
};

// Everything a run gives back. The starting values differ from the results the tests expect, so an
// output that was not written shows up; Verified starts at -2 because -1 is the real value for a
// checked box.
struct TRun
{
    HRESULT Result = -1;
    int Button = -1;
    int Radio = -1;
    int32_t Verified = -2;
};

// Runs the dialog; Action acts on its window.
TRun RunDialog(const TASKDIALOGCONFIG &c, const std::function<void(TTaskForm *)> &Action)
{
    // Must be set up before the blocking call below, since nothing after that call runs until the
    // window is gone. The ASSERT leaves just this lambda, not RunDialog.
    TModalWatcher watcher([&](QDialog *d) {
        auto *form = qobject_cast<TTaskForm *>(d);
        ASSERT_NE(form, nullptr);
        Action(form);
    });
    TRun r;
    r.Result = CallTaskDialogIndirect(&c, &r.Button, &r.Radio, &r.Verified);
    // Fails when no window appeared. Tests that expect an error before the window is shown
    // therefore call CallTaskDialogIndirect directly.
    EXPECT_TRUE(watcher.Fired());
    return r;
}

// Returns null when there is no such button; Click checks for that. Command links are found as
// well, because QCommandLinkButton derives from QPushButton.
QPushButton *Button(QWidget *form, int id)
{
    return form->findChild<QPushButton *>(QStringLiteral("Button%1").arg(id));
}

// The ASSERT returns from this helper alone; the calling lambda goes on with its next line.
void Click(QAbstractButton *b)
{
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Radio buttons span the work area; the user clicks their circle.
void ClickRadio(QRadioButton *b)
{
    ASSERT_NE(b, nullptr);
    // Qt reacts to clicks on the circle and its text, not on the empty rest of the widget, so the
    // default click in the centre of a wide radio button could miss. The point is 6 pixels from
    // the left edge at half height.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Push buttons of the button panel from left to right.
std::vector<QPushButton *> PushButtonsLeftToRight(QWidget *form)
{
    std::vector<QPushButton *> r;
    // The name prefix keeps out push buttons that are not answers, such as ExpandChevron.
    for (QPushButton *b : form->findChild<QWidget *>("PanelButtons")->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QLatin1String("Button")))
            r.push_back(b);
    // findChildren does not return widgets by position, so they are sorted by x to compare what
    // the user sees.
    std::sort(r.begin(), r.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    return r;
}

} // namespace

TEST(TaskDialog, RecordWithoutButtonsShowsOneDefaultOkButton)
{
    TASKDIALOGCONFIG c;
    c.pszContent = "Готово";
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        const auto buttons = PushButtonsLeftToRight(f);
        // ASSERT rather than EXPECT, because the next lines index the first element.
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
        EXPECT_TRUE(buttons[0]->isDefault());
        EXPECT_EQ(f->findChild<QLabel *>("Text1")->text(), QStringLiteral("Готово"));
        EXPECT_EQ(f->width(), 454);
        EXPECT_GE(f->height(), 80);
        // The file name of the program when there is no window title.
        EXPECT_EQ(f->windowTitle(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        // Return presses the default button, which is what makes the run end with IDOK below.
        PressKey(f, Qt::Key_Return);
    });
    EXPECT_EQ(r.Result, S_OK);
    EXPECT_EQ(r.Button, IDOK);
    // Without radio buttons and a check box both outputs are still written, as 0, replacing the
    // starting values of TRun.
    EXPECT_EQ(r.Radio, 0);
    EXPECT_EQ(r.Verified, 0);
}

TEST(TaskDialog, ButtonsReadCustomThenCommonFromLeftToRight)
{
    TASKDIALOGCONFIG c;
    c.pszWindowTitle = "Заголовок";
    // The order of the flags here has no effect on the layout: Retry is expected before Cancel
    // although it is named after it.
    c.dwCommonButtons = TDCBF_OK_BUTTON | TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON |
                        TDCBF_RETRY_BUTTON | TDCBF_CLOSE_BUTTON;
    c.pButtons = {{500, "Первая"}, {501, "Вторая"}};
    c.nDefaultButton = IDNO;
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Заголовок"));
        QStringList texts;
        for (QPushButton *b : PushButtonsLeftToRight(f))
            texts << b->text();
        EXPECT_EQ(texts, (QStringList{"Первая", "Вторая", "OK", "&Yes", "&No", "&Retry", "Cancel", "&Close"}));
        const auto buttons = PushButtonsLeftToRight(f);
        // Right edge 10 pixels inside the window, 10 pixels between buttons, at least 75 x 25.
        EXPECT_EQ(buttons.back()->geometry().right() + 1, f->width() - 10);
        for (size_t i = 1; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->x() - buttons[i - 1]->geometry().right() - 1, 10);
        for (QPushButton *b : buttons) {
            EXPECT_GE(b->width(), 75);
            EXPECT_GE(b->height(), 25);
            EXPECT_EQ(b->y(), 10);
            // IDNO is 7, so Button7 is the requested default; the comparison also proves that no
            // other button is marked as default.
            EXPECT_EQ(b->isDefault(), b->objectName() == QLatin1String("Button7"));
        }
        // The window grew so that the leftmost button starts at 45 or more.
        EXPECT_GE(buttons.front()->x(), 45);
        // The clicked button decides the result, not the default one.
        Click(Button(f, 501));
    });
    EXPECT_EQ(r.Button, 501);
}

TEST(TaskDialog, OkCancelWithoutDefaultMakesTheLeftmostDefaultAndEscapeCancels)
{
    TASKDIALOGCONFIG c;
    // No nDefaultButton is set, so the dialog has to choose the default itself.
    c.dwCommonButtons = TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON;
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        EXPECT_TRUE(Button(f, IDOK)->isDefault());
        EXPECT_FALSE(Button(f, IDCANCEL)->isDefault());
        EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // Escape counts as an answer, not a failure: the call returns S_OK with IDCANCEL.
        PressKey(f, Qt::Key_Escape);
    });
    EXPECT_EQ(r.Result, S_OK);
    EXPECT_EQ(r.Button, IDCANCEL);
}

TEST(TaskDialog, WithoutCancelEscapeAndCloseDoNothing)
{
    TASKDIALOGCONFIG c;
    c.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON;
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        // With neither a cancel button nor the cancellation flag, the window must not offer a way
        // out in its frame either.
        EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowSystemMenuHint));
        EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        PressKey(f, Qt::Key_Escape);
        EXPECT_TRUE(f->isVisible());
        // A direct close request is refused just like Escape, so the run has to be ended through a
        // button.
        f->close();
        EXPECT_TRUE(f->isVisible());
        Click(Button(f, IDNO));
    });
    EXPECT_EQ(r.Button, IDNO);
}

TEST(TaskDialog, AllowedCancellationClosesWithCancelWithoutACancelButton)
{
    TASKDIALOGCONFIG c;
    // The flag alone enables the close button of the frame, and closing reports IDCANCEL although
    // no button has that identifier.
    c.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    c.dwCommonButtons = TDCBF_YES_BUTTON;
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        f->close();
    });
    EXPECT_EQ(r.Button, IDCANCEL);
}

TEST(TaskDialog, CallbackCanKeepTheWindowOpenAndSeesEveryStage)
{
    TNotifications n;
    int clicks = 0;
    n.Handler = [&](TTaskForm *, uint32_t msg, uintptr_t) -> HRESULT {
        // S_FALSE keeps the window open. The counter is raised first, so click 1 compares 1 == 1
        // and is refused, while click 2 gives S_OK and closes.
        if (msg == TDN_BUTTON_CLICKED)
            return ++clicks == 1 ? S_FALSE : S_OK;
        return S_OK;
    };
    TASKDIALOGCONFIG c;
    n.Attach(c);
    c.pButtons = {{777, "Дальше"}};
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        Click(Button(f, 777));
        EXPECT_TRUE(f->isVisible());
        Click(Button(f, 777));
    });
    EXPECT_EQ(r.Button, 777);
    std::vector<uint32_t> order;
    for (const auto &e : n.Events)
        order.push_back(e.Msg);
    // A refused click is announced like an accepted one, so two clicks give two entries, and the
    // destroyed message comes last.
    EXPECT_EQ(order, (std::vector<uint32_t>{TDN_DIALOG_CONSTRUCTED, TDN_CREATED, TDN_BUTTON_CLICKED,
                                            TDN_BUTTON_CLICKED, TDN_DESTROYED}));
    EXPECT_EQ(n.Params(TDN_BUTTON_CLICKED), (std::vector<uintptr_t>{777, 777}));
}

TEST(TaskDialog, FirstRadioButtonIsChosenWithoutAClick)
{
    TNotifications n;
    TASKDIALOGCONFIG c;
    n.Attach(c);
    c.pRadioButtons = {{11, "Один"}, {12, "Два"}};
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        EXPECT_TRUE(f->findChild<QRadioButton *>("Radio11")->isChecked());
        Click(Button(f, IDOK));
    });
    EXPECT_EQ(r.Radio, 11);
    // The initial choice is itself announced, once, though the test clicks no radio button.
    EXPECT_EQ(n.Params(TDN_RADIO_BUTTON_CLICKED), std::vector<uintptr_t>{11});
}

TEST(TaskDialog, RadioButtonsWithDefaultOrWithoutAny)
{
    TASKDIALOGCONFIG c;
    c.pRadioButtons = {{11, "Один"}, {12, "Два"}, {13, "Три"}};
    c.nDefaultRadioButton = 12;
    TRun r = RunDialog(c, [](TTaskForm *f) {
        EXPECT_TRUE(f->findChild<QRadioButton *>("Radio12")->isChecked());
        // The last click wins over the default: the dialog starts with 12 and returns 13.
        ClickRadio(f->findChild<QRadioButton *>("Radio13"));
        Click(Button(f, IDOK));
    });
    EXPECT_EQ(r.Radio, 13);

    // The same record is used again, so the default must be cleared before the flag is tested on
    // its own.
    c.nDefaultRadioButton = 0;
    c.dwFlags = TDF_NO_DEFAULT_RADIO_BUTTON;
    r = RunDialog(c, [](TTaskForm *f) {
        for (QRadioButton *rb : f->findChildren<QRadioButton *>())
            EXPECT_FALSE(rb->isChecked());
        Click(Button(f, IDOK));
    });
    // 0 stands for no radio button chosen, so it cannot be told apart from a dialog that has none.
    EXPECT_EQ(r.Radio, 0);
}

TEST(TaskDialog, CommandLinksSplitCaptionAndNoteAndCloseWithTheirId)
{
    TASKDIALOGCONFIG c;
    c.dwFlags = TDF_USE_COMMAND_LINKS;
    // The first line break separates caption from note and both parts lose their outer spaces. The
    // second item has no break, so its whole text is the caption.
    c.pButtons = {{601, "  Сохранить \n  в новый файл  "}, {602, "Отказаться"}};
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        auto *first = f->findChild<QCommandLinkButton *>("Button601");
        auto *second = f->findChild<QCommandLinkButton *>("Button602");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->text(), QStringLiteral("Сохранить"));
        EXPECT_EQ(first->description(), QStringLiteral("в новый файл"));
        EXPECT_EQ(second->text(), QStringLiteral("Отказаться"));
        EXPECT_EQ(second->y(), first->geometry().bottom() + 1);   // no gap between links
        EXPECT_GE(first->height(), 35);
        // No push buttons: the button panel is hidden.
        EXPECT_TRUE(f->findChild<QWidget *>("PanelButtons")->isHidden());
        Click(second);
    });
    EXPECT_EQ(r.Button, 602);
}

TEST(TaskDialog, VerificationBoxStateIsReturnedAndNotified)
{
    TNotifications n;
    TASKDIALOGCONFIG c;
    n.Attach(c);
    c.dwFlags = TDF_VERIFICATION_FLAG_CHECKED;
    c.pszVerificationText = "Больше не спрашивать";
    TRun r = RunDialog(c, [](TTaskForm *f) {
        auto *box = f->findChild<QCheckBox *>("CheckBox");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        // Shares the row of the push buttons, left of them.
        EXPECT_EQ(box->y(), 10);
        EXPECT_LE(box->geometry().right(), Button(f, IDOK)->x());
        // The box starts checked through the flag, so this click clears it: the notification
        // carries 0 and the result is 0.
        Click(box);
        Click(Button(f, IDOK));
    });
    EXPECT_EQ(r.Verified, 0);
    // Compared before the second run, which uses the same recorder and would add its own event.
    EXPECT_EQ(n.Params(TDN_VERIFICATION_CLICKED), std::vector<uintptr_t>{0});

    c.dwFlags = 0;
    r = RunDialog(c, [](TTaskForm *f) {
        Click(f->findChild<QCheckBox *>("CheckBox"));
        Click(Button(f, IDOK));
    });
    // A checked box is returned as -1, while the notification for the same state carries 1.
    EXPECT_EQ(r.Verified, -1);
}

TEST(TaskDialog, ExpandButtonShowsAndHidesTheDetails)
{
    TNotifications n;
    TASKDIALOGCONFIG c;
    n.Attach(c);
    c.pszContent = "Текст";
    c.pszExpandedInformation = "Подробности\nво много строк\nи ещё одна";
    c.pszCollapsedControlText = "Показать";
    c.pszExpandedControlText = "Скрыть";
    RunDialog(c, [](TTaskForm *f) {
        auto *chevron = f->findChild<QPushButton *>("ExpandChevron");
        auto *label = f->findChild<QLabel *>("ExpandLabel");
        auto *panel = f->findChild<QWidget *>("PanelExpand");
        ASSERT_TRUE(chevron && label && panel);
        // Escaped backslashes: the collapsed button shows \/ and the expanded one /\.
        EXPECT_EQ(chevron->text(), QStringLiteral("\\/"));
        EXPECT_EQ(chevron->width(), chevron->height());
        EXPECT_EQ(label->text(), QStringLiteral("Показать"));
        EXPECT_TRUE(panel->isHidden());
        // Height while collapsed. Expanding must add exactly the height of the panel, and
        // collapsing must bring this value back without a remainder.
        const int h = f->height();
        Click(chevron);
        EXPECT_EQ(chevron->text(), QStringLiteral("/\\"));
        EXPECT_EQ(label->text(), QStringLiteral("Скрыть"));
        EXPECT_FALSE(panel->isHidden());
        EXPECT_EQ(f->height(), h + panel->height());
        EXPECT_EQ(f->findChild<QLabel *>("DetailedText")->text(),
                  QStringLiteral("Подробности\nво много строк\nи ещё одна"));
        // Between the work area and the buttons, at the window's width.
        EXPECT_EQ(panel->width(), f->width());
        // The last row of the panel plus one is the first row of the button panel, so the two
        // touch without a gap.
        EXPECT_EQ(panel->geometry().bottom() + 1, f->findChild<QWidget *>("PanelButtons")->y());
        Click(chevron);
        EXPECT_EQ(f->height(), h);
        EXPECT_TRUE(panel->isHidden());
        Click(Button(f, IDOK));
    });
    // The parameter is the new state: 1 after expanding, 0 after collapsing.
    EXPECT_EQ(n.Params(TDN_EXPANDO_BUTTON_CLICKED), (std::vector<uintptr_t>{1, 0}));
}

TEST(TaskDialog, ExpandedByDefaultInTheFooterArea)
{
    TASKDIALOGCONFIG c;
    c.dwFlags = TDF_EXPANDED_BY_DEFAULT | TDF_EXPAND_FOOTER_AREA;
    c.pszExpandedInformation = "Подробности";
    c.pszExpandedControlText = "Скрыть";   // serves for both states
    RunDialog(c, [](TTaskForm *f) {
        auto *panel = f->findChild<QWidget *>("PanelExpand");
        auto *buttons = f->findChild<QWidget *>("PanelButtons");
        // Here the details lie inside the button panel instead of above it, so expanding and
        // collapsing changes the height of that panel.
        EXPECT_EQ(panel->parentWidget(), buttons);
        EXPECT_FALSE(panel->isHidden());
        EXPECT_EQ(f->findChild<QPushButton *>("ExpandChevron")->text(), QStringLiteral("/\\"));
        EXPECT_EQ(f->findChild<QLabel *>("ExpandLabel")->text(), QStringLiteral("Скрыть"));
        EXPECT_EQ(panel->geometry().bottom() + 1, buttons->height());
        // Measured while expanded, the reverse of the previous test, so the panel's height is
        // subtracted after the click. A hidden widget keeps its size, so panel->height() is still
        // valid then.
        const int h = buttons->height();
        Click(f->findChild<QPushButton *>("ExpandChevron"));
        EXPECT_EQ(buttons->height(), h - panel->height());
        EXPECT_EQ(f->findChild<QLabel *>("ExpandLabel")->text(), QStringLiteral("Скрыть"));
        Click(Button(f, IDOK));
    });
}

TEST(TaskDialog, HyperlinksInContentAndFooterReachTheCallback)
{
    TNotifications n;
    TASKDIALOGCONFIG c;
    n.Attach(c);
    c.dwFlags = TDF_ENABLE_HYPERLINKS;
    c.pszContent = "См. <a href=\"https://example.org/help\">справку</a> & <b>не тег</b>";
    c.pszFooter = "<a>сноска</a>";
    RunDialog(c, [](TTaskForm *f) {
        // Text with links enabled sits in a label whose name ends in 2, plain text in one ending
        // in 1; the test below confirms that Text1 does not exist in this mode.
        auto *content = f->findChild<QLabel *>("Text2");
        auto *footer = f->findChild<QLabel *>("FooterText2");
        ASSERT_TRUE(content && footer);
        EXPECT_EQ(f->findChild<QLabel *>("Text1"), nullptr);
        EXPECT_TRUE(content->text().contains(QStringLiteral("&lt;b&gt;")));   // other markup shown as text
        // Emits the label's signal directly, so the test need not know at which pixel the link is
        // drawn. What it checks is the way from the label to the callback.
        emit content->linkActivated(QStringLiteral("https://example.org/help"));
        // The footer link has no href, so its visible text is passed as the target.
        emit footer->linkActivated(QStringLiteral("сноска"));
        Click(Button(f, IDOK));
    });
    ASSERT_EQ(n.Count(TDN_HYPERLINK_CLICKED), 2);
    std::vector<QString> links;
    for (const auto &e : n.Events)
        if (e.Msg == TDN_HYPERLINK_CLICKED)
            links.push_back(e.Text);
    EXPECT_EQ(links, (std::vector<QString>{"https://example.org/help", "сноска"}));
}

TEST(TaskDialog, LayoutOfTheWorkArea)
{
    TASKDIALOGCONFIG c;
    c.cxWidth = 600;
    c.pszMainIcon = TD_INFORMATION_ICON;
    c.pszMainInstruction = "Главное";
    c.pszContent = "Содержание";
    c.pszFooter = "Подвал";
    c.dwFlags = TDF_SHOW_PROGRESS_BAR;
    RunDialog(c, [](TTaskForm *f) {
        EXPECT_EQ(f->width(), 600);
        auto *icon = f->findChild<QLabel *>("Icon");
        auto *title = f->findChild<QLabel *>("Title");
        auto *text = f->findChild<QLabel *>("Text1");
        auto *bar = f->findChild<QProgressBar *>("ProgressBar");
        ASSERT_TRUE(icon && title && text && bar);
        EXPECT_EQ(icon->pos(), QPoint(10, 10));
        EXPECT_FALSE(icon->pixmap().isNull());
        // right() + 1 is the first column after the icon, and 10 more is the gap. An icon 32
        // pixels wide at x 10 would have right() 41 and put the title at 52.
        EXPECT_EQ(title->pos(), QPoint(icon->geometry().right() + 11, 10));
        EXPECT_EQ(title->geometry().right() + 1, f->width() - 10);
        EXPECT_EQ(title->palette().color(title->foregroundRole()), QColor(0, 90, 206));
        // A QFont reports -1 as point size when its size was set in pixels, so the pixel size is
        // used in that case.
        EXPECT_GT(title->font().pointSizeF() > 0 ? title->font().pointSizeF() : title->font().pixelSize(),
                  text->font().pointSizeF() > 0 ? text->font().pointSizeF() : text->font().pixelSize());
        // The usual gap of 10 plus 5 extra below the title; the progress bar below the text gets
        // just the 10.
        EXPECT_EQ(text->y(), title->geometry().bottom() + 1 + 10 + 5);
        EXPECT_EQ(bar->y(), text->geometry().bottom() + 1 + 10);
        auto *footer = f->findChild<QLabel *>("FooterText1");
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->text(), QStringLiteral("Подвал"));
        // The footer belongs to the button panel, not to the work area.
        EXPECT_EQ(footer->parentWidget()->objectName(), QStringLiteral("PanelButtons"));
        Click(Button(f, IDOK));
    });
}

namespace {

// Supplies resources for one text, 42, and one icon, 7. Other identifiers give empty results,
// which the tests use to provoke the missing icon.
class TTestModule : public ITaskDialogModule
{
public:
    QString LoadString(uint16_t Id) override
    {
        return Id == 42 ? QStringLiteral("Текст из ресурса") : QString();
    }
    QIcon LoadIcon(int Id, int Size) override
    {
        if (Id != 7)
            return QIcon();
        // A size of 0 or less falls back to 32, since a pixmap without a size would be null and
        // look like a missing icon.
        QPixmap p(Size > 0 ? Size : 32, Size > 0 ? Size : 32);
        p.fill(Qt::red);
        return QIcon(p);
    }
};

} // namespace

TEST(TaskDialog, IconsAndTextsFromTheModuleOrTheSystem)
{
    // The record refers to the module by address, so it has to live until the last run is over.
    TTestModule module;
    TASKDIALOGCONFIG c;
    c.pszMainIcon = 7;   // not a stock icon, and no module: no icon
    RunDialog(c, [](TTaskForm *f) {
        EXPECT_EQ(f->findChild<QLabel *>("Icon"), nullptr);
        Click(Button(f, IDOK));
    });

    // The icon number is still 7; the module alone makes the difference between no icon and an
    // icon.
    c.hInstance = &module;
    // The text is named by its identifier and looked up in the module, instead of being given
    // directly.
    c.pszContent = TTaskDialogText::Resource(42);
    c.pszFooterIcon = TD_WARNING_ICON;
    c.pszFooter = "Подвал";
    RunDialog(c, [](TTaskForm *f) {
        EXPECT_EQ(f->findChild<QLabel *>("Text1")->text(), QStringLiteral("Текст из ресурса"));
        ASSERT_NE(f->findChild<QLabel *>("Icon"), nullptr);
        auto *footerIcon = f->findChild<QLabel *>("FooterIcon");
        ASSERT_NE(footerIcon, nullptr);
        EXPECT_EQ(footerIcon->size(), QSize(24, 24));
        EXPECT_EQ(f->findChild<QLabel *>("FooterText1")->x(), footerIcon->geometry().right() + 11);
        Click(Button(f, IDOK));
    });

    // A module without that icon: the dialog fails with the system's error.
    c.pszMainIcon = 8;
    int button = 0;
    // Called directly because no window is expected, and RunDialog would report that as a failure.
    // Outputs the caller does not want may be null.
    EXPECT_EQ(CallTaskDialogIndirect(&c, &button, nullptr, nullptr), HRESULT(0x80070715u));
    EXPECT_EQ(button, 0);
}

TEST(TaskDialog, WrongRecordSizeIsRefusedAndResultsAreLeftAlone)
{
    TASKDIALOGCONFIG c;
    // A size other than the one the dialog expects makes it refuse the whole record before showing
    // anything.
    c.cbSize = 92;
    int button = 0, radio = 0;
    int32_t verified = 0;
    EXPECT_EQ(EmulatedTaskDialogIndirect(&c, &button, &radio, &verified), E_INVALIDARG);
    EXPECT_EQ(button, 0);
    EXPECT_EQ(radio, 0);
    EXPECT_EQ(verified, 0);
    // The record itself may be null too: that gives E_INVALIDARG rather than a crash, even with no
    // outputs to write.
    EXPECT_EQ(CallTaskDialogIndirect(nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST(TaskDialog, FailuresInsideBecomeResults)
{
    struct TCase
    {
        // A function, not a stored exception object, so that the exact type is thrown from inside
        // the callback.
        std::function<void()> Raise;
        HRESULT Expected;
    };
    // An operating system error is packed into an HRESULT: code 5 becomes 0x80070005. Code 0 would
    // look like success that way and turns into E_FAIL. An OLE error keeps its own HRESULT, and
    // the unrelated exception type ends as E_UNEXPECTED.
    const std::vector<TCase> cases = {
        {[] { throw EOSErrorCode("denied", 5); }, HRESULT(0x80070005u)},
        {[] { throw EOSErrorCode("no code", 0); }, E_FAIL},   // never reported as success
        {[] { throw EOleSysError("ole", HRESULT(0x80040154u)); }, HRESULT(0x80040154u)},
        {[] { throw EConvertError("other"); }, E_UNEXPECTED},
    };
    for (const TCase &tc : cases) {
        // Raised while the window is built ...
        TNotifications n;
        // Throws at the first notification, before the window is shown, so the call below is made
        // without RunDialog.
        n.Handler = [&](TTaskForm *, uint32_t msg, uintptr_t) -> HRESULT {
            if (msg == TDN_DIALOG_CONSTRUCTED)
                tc.Raise();
            return S_OK;
        };
        TASKDIALOGCONFIG c;
        n.Attach(c);
        // Starts at -1 so that the 0 afterwards proves that a failed run writes its output.
        int button = -1;
        EXPECT_EQ(CallTaskDialogIndirect(&c, &button, nullptr, nullptr), tc.Expected);
        EXPECT_EQ(button, 0);

        // ... and while it runs, from a click.
        TNotifications m;
        m.Handler = [&](TTaskForm *, uint32_t msg, uintptr_t) -> HRESULT {
            if (msg == TDN_BUTTON_CLICKED)
                tc.Raise();
            return S_OK;
        };
        // A fresh record and recorder, so the events counted below come from this run alone.
        TASKDIALOGCONFIG d;
        m.Attach(d);
        // The click is the whole action: the exception it raises must end the dialog by itself and
        // come back as a result, since nothing else closes the window.
        const TRun r = RunDialog(d, [](TTaskForm *f) { Click(Button(f, IDOK)); });
        EXPECT_EQ(r.Result, tc.Expected);
        // OK was clicked, but a failed run does not report it.
        EXPECT_EQ(r.Button, 0);
        // Unlike a normal end, a failure sends no destroyed message.
        EXPECT_EQ(m.Count(TDN_DESTROYED), 0);
    }
}

TEST(TaskDialog, TimerTicksAndResets)
{
    TNotifications n;
    std::vector<uintptr_t> ticks;
    n.Handler = [&](TTaskForm *f, uint32_t msg, uintptr_t w) -> HRESULT {
        if (msg != TDN_TIMER)
            return S_OK;
        ticks.push_back(w);
        // The third tick closes the dialog from inside the callback, with the message that stands
        // for a button click.
        if (ticks.size() == 3)
            f->Perform(TDM_CLICK_BUTTON, IDCANCEL, 0);
        return ticks.size() == 1 ? S_FALSE : S_OK;   // reset once, after the first tick
    };
    TASKDIALOGCONFIG c;
    n.Attach(c);
    c.dwFlags = TDF_CALLBACK_TIMER;
    c.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    // The action is empty because the timer ends this run.
    const TRun r = RunDialog(c, [](TTaskForm *) {});
    EXPECT_EQ(r.Button, IDCANCEL);
    // Exactly three also shows that no tick follows once the dialog has been told to close.
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_GE(ticks[0], 150u);
    // The second tick counts from the reset, the third goes on from there.
    EXPECT_LT(ticks[1], ticks[0] + ticks[0] / 2);
    EXPECT_GT(ticks[2], ticks[1]);
}

TEST(TaskDialog, MessagesDriveTheOpenDialog)
{
    TNotifications n;
    TASKDIALOGCONFIG c;
    n.Attach(c);
    c.dwFlags = TDF_SHOW_PROGRESS_BAR;
    c.pszMainInstruction = "Главное";
    c.pszContent = "Одна строка";
    c.pszVerificationText = "Флажок";
    c.pRadioButtons = {{21, "А"}, {22, "Б"}};
    c.pButtons = {{510, "Действие"}};
    c.dwCommonButtons = TDCBF_CLOSE_BUTTON;
    const TRun r = RunDialog(c, [&](TTaskForm *f) {
        auto *bar = f->findChild<QProgressBar *>("ProgressBar");
        // The range travels in one number, minimum in the low 16 bits and maximum in the high 16.
        // The return value is the previous range in the same form, here 0 to 100.
        EXPECT_EQ(f->Perform(TDM_SET_PROGRESS_BAR_RANGE, 0, (200 << 16) | 10), intptr_t(0 | (100 << 16)));
        EXPECT_EQ(bar->minimum(), 10);
        EXPECT_EQ(bar->maximum(), 200);
        EXPECT_EQ(f->Perform(TDM_SET_PROGRESS_BAR_POS, 50, 0), 0);
        // Setting a position returns the one before it, so the 50 from the previous line comes
        // back here.
        EXPECT_EQ(f->Perform(TDM_SET_PROGRESS_BAR_POS, 70, 0), 50);
        EXPECT_EQ(bar->value(), 70);
        f->Perform(TDM_SET_MARQUEE_PROGRESS_BAR, 1, 0);
        // In Qt a bar with minimum and maximum 0 shows the moving busy state. Switching it off has
        // to restore both the range and the position.
        EXPECT_EQ(bar->maximum(), 0);
        f->Perform(TDM_SET_MARQUEE_PROGRESS_BAR, 0, 0);
        EXPECT_EQ(bar->maximum(), 200);
        EXPECT_EQ(bar->value(), 70);

        // Longer content: the window grows and what lies below moves down.
        auto *text = f->findChild<QLabel *>("Text1");
        // Positions are taken before the change, so that the shift d can be compared for widgets
        // above and below the text.
        const int h = f->height();
        const int radioY = f->findChild<QRadioButton *>("Radio21")->y();
        const int titleY = f->findChild<QLabel *>("Title")->y();
        const QString longer = QStringLiteral("Первая строка\nвторая\nтретья\nчетвёртая");
        // The message takes a pointer to UTF-16 text, so the QString is kept in a variable that
        // lives through the call.
        f->Perform(TDM_SET_ELEMENT_TEXT, TDE_CONTENT, reinterpret_cast<intptr_t>(longer.utf16()));
        const int d = f->height() - h;
        EXPECT_GT(d, 0);
        EXPECT_EQ(text->text(), longer);
        // The text had one line and now has four. With a line height L the label is 4L high and
        // the window grew by 3L, so L must remain; this shows that the window grew exactly by what
        // the label needed.
        EXPECT_EQ(text->height() - d, QFontMetrics(text->font()).height());
        EXPECT_EQ(f->findChild<QRadioButton *>("Radio21")->y(), radioY + d);
        EXPECT_EQ(f->findChild<QLabel *>("Title")->y(), titleY);
        // Without re-layout only the text changes.
        const QString shorter = QStringLiteral("Коротко");
        // The update message leaves the geometry alone, so the window stays at h + d although the
        // new text is shorter.
        f->Perform(TDM_UPDATE_ELEMENT_TEXT, TDE_CONTENT, reinterpret_cast<intptr_t>(shorter.utf16()));
        EXPECT_EQ(text->text(), shorter);
        EXPECT_EQ(f->height(), h + d);

        f->Perform(TDM_CLICK_RADIO_BUTTON, 22, 0);
        EXPECT_TRUE(f->findChild<QRadioButton *>("Radio22")->isChecked());
        // The parameter 0 disables the item and leaves the other radio button usable.
        f->Perform(TDM_ENABLE_RADIO_BUTTON, 21, 0);
        EXPECT_FALSE(f->findChild<QRadioButton *>("Radio21")->isEnabled());
        f->Perform(TDM_CLICK_VERIFICATION, 1, 1);
        EXPECT_TRUE(f->findChild<QCheckBox *>("CheckBox")->isChecked());
        f->Perform(TDM_ENABLE_BUTTON, 510, 0);
        EXPECT_FALSE(Button(f, 510)->isEnabled());
        f->Perform(TDM_CLICK_BUTTON, 510, 0);   // disabled: nothing happens
        EXPECT_TRUE(f->isVisible());
        // Icons that were not created are left alone.
        EXPECT_EQ(f->Perform(TDM_UPDATE_ICON, TDIE_ICON_MAIN, TD_ERROR_ICON), 0);
        // Page navigation has no effect and returns 0; the dialog stays open and still reacts to
        // the next message.
        EXPECT_EQ(f->Perform(TDM_NAVIGATE_PAGE, 0, 0), 0);
        f->Perform(TDM_CLICK_BUTTON, IDCLOSE, 0);
    });
    EXPECT_EQ(r.Button, IDCLOSE);
    EXPECT_EQ(r.Radio, 22);
    EXPECT_EQ(r.Verified, -1);
    // 21 comes from the initial choice and 22 from the message, so a click made by message is
    // announced like one made by the user.
    EXPECT_EQ(n.Params(TDN_RADIO_BUTTON_CLICKED), (std::vector<uintptr_t>{21, 22}));
    EXPECT_EQ(n.Params(TDN_VERIFICATION_CLICKED), std::vector<uintptr_t>{1});
}

TEST(TaskDialog, ProgressMessagesWithoutABarAndF1)
{
    TNotifications n;
    TASKDIALOGCONFIG c;
    n.Attach(c);
    const TRun r = RunDialog(c, [](TTaskForm *f) {
        // Without the progress bar flag there is no bar to change; both messages return 0 and do
        // no harm.
        EXPECT_EQ(f->Perform(TDM_SET_PROGRESS_BAR_POS, 10, 0), 0);
        EXPECT_EQ(f->Perform(TDM_SET_PROGRESS_BAR_RANGE, 0, 5 << 16), 0);
        // F1 sends the help notification and leaves the window open, so OK is still needed to
        // finish.
        PressKey(f, Qt::Key_F1);
        Click(Button(f, IDOK));
    });
    EXPECT_EQ(r.Button, IDOK);
    EXPECT_EQ(n.Count(TDN_HELP), 1);
}

// ---------------------------------------------------------------------------
// The component.

namespace {

// Event receiver that refuses button 500 once. With Result 500 the first call gives 500 != 500 ||
// 1 > 1, which is false; the second has 2 > 1 and lets the window close. Other results pass at
// once.
struct TClickGate : public TObject
{
    int Calls = 0;
    void ButtonClicked(TObject *, int Result, bool &CanClose)
    {
        ++Calls;
        CanClose = Result != 500 || Calls > 1;
    }
};

} // namespace

TEST(TaskDialogComponent, CustomButtonsRadioAndVerification)
{
    TTaskDialog dialog;
    dialog.Caption = "Окно";
    dialog.Title = "Вопрос";
    dialog.Text = "Текст";
    // The empty set removes the common buttons, leaving the two custom ones.
    dialog.CommonButtons = {};
    dialog.Flags = {tfVerificationFlagChecked};
    dialog.VerificationText = "Запомнить";
    TTaskDialogButtonItem *a = dialog.Buttons.Add();
    a->Caption = "Первая";
    a->ModalResult = 500;
    TTaskDialogButtonItem *b = dialog.Buttons.Add();
    b->Caption = "Вторая";
    b->ModalResult = 501;
    b->Default = true;
    // The radio items get no ModalResult here; the component numbers them from 200, so r2 is the
    // widget Radio201.
    TTaskDialogRadioButtonItem *r1 = dialog.RadioButtons.Add();
    r1->Caption = "X";
    TTaskDialogRadioButtonItem *r2 = dialog.RadioButtons.Add();
    r2->Caption = "Y";
    r2->Default = true;
    TClickGate gate;
    // The event holds the address of gate, which must exist for as long as Execute runs.
    dialog.OnButtonClicked = TMethod<TObject *, int, bool &>(&gate, &TClickGate::ButtonClicked);

    TModalWatcher watcher([&](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Окно"));
        // The handle is valid while the window is open and null again after Execute, as checked at
        // the end.
        EXPECT_EQ(dialog.Handle(), d);
        EXPECT_TRUE(Button(d, 501)->isDefault());
        EXPECT_TRUE(d->findChild<QRadioButton *>("Radio201")->isChecked());
        EXPECT_EQ(r1->ModalResult, 200);
        Click(d->findChild<QCheckBox *>("CheckBox"));   // cleared
        Click(Button(d, 500));                          // refused once by the event
        EXPECT_TRUE(d->isVisible());
        Click(Button(d, 500));
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.ModalResult, 500);
    // The results point to the caller's own items, not to copies, so they can be compared by
    // address.
    EXPECT_EQ(dialog.Button, a);
    EXPECT_EQ(dialog.RadioButton, r2);
    // The final state of the check box is written back into Flags, so the property differs from
    // what was set before the run.
    EXPECT_FALSE(dialog.Flags.Contains(tfVerificationFlagChecked));
    EXPECT_EQ(gate.Calls, 2);
    EXPECT_EQ(dialog.Handle(), nullptr);
}

TEST(TaskDialogComponent, RightToLeftMirrorsTheLayout)
{
    TTaskDialog dialog;
    dialog.Flags = {tfRtlLayout};
    dialog.CommonButtons = {tcbOk};
    TModalWatcher watcher([&](QDialog *d) {
        EXPECT_EQ(d->layoutDirection(), Qt::RightToLeft);
        QPushButton *ok = Button(d, IDOK);
        // Mirroring moves the 10 pixel margin of the button row to the left side.
        EXPECT_EQ(ok->x(), 10);   // at the left edge instead of the right
        Click(ok);
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.ModalResult, IDOK);
    // OK is a common button without an item in Buttons, so just ModalResult tells what was
    // pressed.
    EXPECT_EQ(dialog.Button, nullptr);
}

TEST(TaskDialogComponent, DisabledItemsAndFailedRun)
{
    TTaskDialog dialog;
    dialog.CommonButtons = {tcbCancel};
    TTaskDialogButtonItem *off = dialog.Buttons.Add();
    off->Caption = "Нельзя";
    off->Enabled = false;
    TModalWatcher watcher([&](QDialog *d) {
        // ModalResult was not set by the test; the number the component gave the item is read to
        // find its widget.
        EXPECT_FALSE(Button(d, off->ModalResult)->isEnabled());
        PressKey(d, Qt::Key_Escape);
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.ModalResult, IDCANCEL);

    // An event handler that fails while the window is built: the run fails.
    struct TFailing : public TObject
    {
        void Constructed(TObject *) { throw EInvalidOperation("broken"); }
    } failing;
    TTaskDialog broken;
    broken.MainIcon = 77;   // a resource identifier without a module: no icon, no failure
    broken.OnDialogConstructed = TNotifyEvent(&failing, &TFailing::Constructed);
    // Execute answers false instead of throwing, and ModalResult stays 0, meaning no button.
    EXPECT_FALSE(broken.Execute(nullptr));
    EXPECT_EQ(broken.ModalResult, 0);
}

// A content taller than the screen scrolls and the buttons stay on the screen.
TEST(TaskDialog, TallContentScrollsWithinTheScreen)
{
    QStringList lines;
    // 200 lines make the label taller than the scroll area, which the test checks below, so the
    // scrolling case really occurs.
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("«Кухня.000_СБ на Шкаф %1» сделан в масштабе 1:50").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    TASKDIALOGCONFIG c;
    c.pszContent = text;
    const TRun r = RunDialog(c, [&](TTaskForm *f) {
        // The available height leaves out areas reserved by the desktop, such as a task bar.
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
        EXPECT_LE(f->height(), screen);
        auto *scroll = f->findChild<QScrollArea *>("TextScroll");
        ASSERT_NE(scroll, nullptr);
        auto *label = f->findChild<QLabel *>("Text1");
        ASSERT_NE(label, nullptr);
        // The label keeps its usual name and full text; it is just placed inside the scroll area,
        // which is lower than the label.
        EXPECT_EQ(scroll->widget(), label);
        EXPECT_EQ(label->text(), text);
        EXPECT_GT(label->height(), scroll->height());
        QPushButton *ok = Button(f, IDOK);
        ASSERT_NE(ok, nullptr);
        // The button's coordinates are relative to its panel, so its bottom edge is converted to
        // window coordinates before comparing it with the window height.
        EXPECT_LE(ok->mapTo(f, QPoint(0, ok->height())).y(), f->height());
        Click(ok);
    });
    EXPECT_EQ(r.Button, IDOK);

    // A short content is laid out as before, without a scroll area.
    TASKDIALOGCONFIG s;
    s.pszContent = "Готово";
    RunDialog(s, [](TTaskForm *f) {
        EXPECT_EQ(f->findChild<QScrollArea *>("TextScroll"), nullptr);
        Click(Button(f, IDOK));
    });
}
