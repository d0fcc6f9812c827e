/*
 * Runs the program's real message, input, colour and file windows and checks both what they show
 * and what TDialogs returns. These calls block until the window closes, so a test first arms a
 * TModalWatcher or TOnDialogShown, whose action runs inside the window's own loop, inspects it and
 * closes it; the result is checked after the call returns. The installed UI, the language and the
 * list of remembered answers are shared by the process, so the fixture sets them up and puts them
 * back. The tests of layout, filters and form placement work directly on widgets and functions,
 * without a modal loop.
 */
#include "DialogDriver.h"

#include "core/Localization.h"
#include "core/ui/MessageDialogs.h"
#include "core/ui/TaskDialogs.h"
#include "platform/NativeXml.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program's real windows behind TDialogs, a clean remembered list and
// Russian texts for every test.
class MessageBoxesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept before InstallDialogsUI replaces it, so that TearDown can hand the same one back.
        FOld = TDialogs::UI();
        InstallDialogsUI();
        // An answer remembered earlier would let a box return at once, and the watcher would wait
        // for a window that does not come.
        TDialogs::ClearExcludeList();
    }
    void TearDown() override
    {
        TDialogs::SetUI(FOld);
        TDialogs::ClearExcludeList();
        // Russian first, since a test may have left English on; the empty code then clears the
        // choice for the next test.
        TLocalization::SetLanguage(QStringLiteral("ru"));
        TLocalization::SetLanguage(QString());
    }

private:
    IDialogsUI *FOld = nullptr;
};

// The caption must match exactly and in the language shown. Gives null when there is no such
// button, which Click reports as a failure.
QPushButton *ButtonByText(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Gives the captions from left to right as the user sees them, since findChildren follows the
// order of creation. Only push buttons whose object name starts with "Button" are taken.
QStringList ButtonTexts(QWidget *w)
{
    std::vector<QPushButton *> buttons;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QLatin1String("Button")))
            buttons.push_back(b);
    // x() is relative to the parent widget, so this order holds for buttons that share one parent.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    QStringList r;
    for (QPushButton *b : buttons)
        r << b->text();
    return r;
}

void Click(QAbstractButton *b)
{
    // Ends only this function, not the action that called it. The window then stays open, and the
    // watcher closes it and reports it.
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

TEST_F(MessageBoxesTest, ErrorBoxWithCheckIsNotShownAgainOnceTicked)
{
    TModalWatcher first([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Ошибка"));
        EXPECT_EQ(d->findChild<QLabel *>("Text1")->text(), QStringLiteral("Диск недоступен"));
        EXPECT_NE(d->findChild<QLabel *>("Icon"), nullptr);
        EXPECT_EQ(d->findChild<QLabel *>("Title"), nullptr);   // no main instruction
        EXPECT_EQ(ButtonTexts(d), QStringList{"ОК"});
        auto *box = d->findChild<QCheckBox *>("CheckBox");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Больше не показывать"));
        EXPECT_FALSE(box->isChecked());
        // The tick must come before OK, since the box is closed by that click.
        Click(box);
        Click(ButtonByText(d, "ОК"));
    });
    TDialogs::ErrBoxCheck("Диск недоступен");
    ASSERT_TRUE(first.Fired());
    first.Stop();

    // A window now would be closed by the watcher and counted as a failure.
    TModalWatcher second([](QDialog *d) { d->done(0); }, 1000, nullptr, false);
    // The same text again: the ticked box has put it on the remembered list, so the call returns
    // without a window.
    TDialogs::ErrBoxCheck("Диск недоступен");
    EXPECT_FALSE(second.Fired());
}

TEST_F(MessageBoxesTest, EscapeAnswersCancelOrNoButNeverYes)
{
    // Cancel goes before No when both are there, and a box with OK alone gives OK for Esc as well.
    struct TCase
    {
        const char *Name;
        TMsgDlgButtons Buttons;
        int Escape;
    } cases[] = {
        {"yes/no", {mbYes, mbNo}, mrNo},
        {"yes/no/cancel", {mbYes, mbNo, mbCancel}, mrCancel},
        {"ok only", {mbOK}, mrOk},
        {"ok/cancel", {mbOK, mbCancel}, mrCancel},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Read while the window lives and checked after the call, when it is closed.
        bool closable = false;
        // Made anew for each case: its event filter goes at the end of the pass, so an earlier one
        // does not act on the next window.
        TOnDialogShown escape([&](QDialog *d) {
            closable = d->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            PressKey(d, Qt::Key_Escape);
        });
        EXPECT_EQ(TDialogs::MessageDlg("Удалить конструкцию?", mtConfirmation, c.Buttons), c.Escape);
        EXPECT_EQ(escape.Shown(), 1);
        EXPECT_TRUE(closable);
    }
    {
        // Boxes of custom captions have no escape answer: they wait for a button.
        TOnDialogShown custom([](QDialog *d) {
            PressKey(d, Qt::Key_Escape);
            // Esc must have left the box open, otherwise the click below has nothing to answer.
            EXPECT_TRUE(d->isVisible());
            Click(ButtonByText(d, "Б"));
        });
        // Custom buttons answer 500 plus their index, so "Б" at index 1 gives 501.
        EXPECT_EQ(TDialogs::MessageDlg("?", mtCustom, QStringList{"А", "Б"}, 0), 501);
    }
    {
        // Unless one of them is named the escape answer: Esc and the close
        // button then take it.
        TOnDialogShown custom([](QDialog *d) { PressKey(d, Qt::Key_Escape); });
        // The last two arguments are indexes: button 0 is the default and button 1 the answer for
        // Esc.
        EXPECT_EQ(TDialogs::MessageDlg("?", mtConfirmation, QStringList{"Записать поверх", "Не записывать"}, 0, 1),
                  mrCustomButton + 1);
        EXPECT_EQ(custom.Shown(), 1);
    }
    // Enter takes the default Yes.
    TOnDialogShown yes([](QDialog *d) { PressKey(d, Qt::Key_Return); });
    EXPECT_TRUE(TDialogs::MsgDlgYesNo("Удалить конструкцию?", mtWarning));
}

TEST_F(MessageBoxesTest, AQuestionShowsTheQuestionIcon)
{
    const int size = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    const QImage question =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size).toImage();
    const QImage information =
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size).toImage();
    // If the style drew both icons alike, the comparison below could not tell a right icon from a
    // wrong one.
    ASSERT_NE(question, information);
    struct TCase
    {
        TMsgDlgType Type;
        QImage Icon;
    } cases[] = {{mtConfirmation, question}, {mtInformation, information}};
    for (const TCase &c : cases) {
        QImage shown;
        TOnDialogShown look([&](QDialog *d) {
            // Copied out of the window, which is closed when the comparison is made. Without an
            // icon label the image stays null and the case fails.
            if (auto *icon = d->findChild<QLabel *>("Icon"))
                shown = icon->pixmap().toImage();
            PressKey(d, Qt::Key_Escape);
        });
        TDialogs::MessageDlg("?", c.Type, {mbOK});
        // Both are brought to one pixel format, so that a different storage of the same picture
        // does not count as a difference.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), c.Icon.convertToFormat(QImage::Format_ARGB32))
            << int(c.Type);
    }
}

TEST_F(MessageBoxesTest, BoxWithCancelClosesWithEscapeAndRemembersIt)
{
    TModalWatcher watcher([](QDialog *d) {
        EXPECT_EQ(ButtonTexts(d), (QStringList{"Да", "Нет", "Отмена"}));
        EXPECT_EQ(d->findChild<QCheckBox *>("CheckBox")->text(), QStringLiteral("Больше не спрашивать"));
        Click(d->findChild<QCheckBox *>("CheckBox"));
        // Esc is an answer like a click: with the box ticked, Cancel is what gets remembered.
        PressKey(d, Qt::Key_Escape);
    });
    EXPECT_EQ(TDialogs::MessageDlgCheck("Сохранить изменения?", mtConfirmation, {mbYes, mbNo, mbCancel}), mrCancel);
    watcher.Stop();
    // Answered from the list now, without a window.
    TModalWatcher none([](QDialog *d) { d->done(0); }, 1000, nullptr, false);
    // The same question with the same buttons gives the remembered mrCancel.
    EXPECT_EQ(TDialogs::MessageDlgCheck("Сохранить изменения?", mtConfirmation, {mbYes, mbNo, mbCancel}), mrCancel);
    EXPECT_FALSE(none.Fired());
}

TEST_F(MessageBoxesTest, NoAndCancelHasNoMarkedDefaultSoTheLeftmostServes)
{
    TModalWatcher watcher([](QDialog *d) {
        EXPECT_EQ(ButtonTexts(d), (QStringList{"Нет", "Отмена"}));
        // With neither Yes nor OK in the set, the default falls to the first button from the left.
        EXPECT_TRUE(ButtonByText(d, "Нет")->isDefault());
        // Not the default button, so the result shows that the click was answered and not the
        // default taken.
        Click(ButtonByText(d, "Отмена"));
    });
    EXPECT_EQ(TDialogs::MessageDlg("?", mtWarning, {mbNo, mbCancel}), mrCancel);
}

TEST_F(MessageBoxesTest, CustomCaptionsReturnTheirIndex)
{
    TModalWatcher watcher([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), QCoreApplication::applicationName());
        EXPECT_EQ(d->findChild<QLabel *>("Icon"), nullptr);   // mtCustom has none
        EXPECT_EQ(ButtonTexts(d), (QStringList{"Заменить", "Пропустить"}));
        EXPECT_TRUE(ButtonByText(d, "Пропустить")->isDefault());
        Click(ButtonByText(d, "Пропустить"));
    });
    // The empty caption makes no button but keeps its index: "Пропустить" is the second button
    // shown, yet it is index 2 and gives 502. The last argument is the default, also an index into
    // the full list.
    EXPECT_EQ(TDialogs::MessageDlg("Файл есть", mtCustom, QStringList{"Заменить", "", "Пропустить"}, 2), 502);
}

TEST_F(MessageBoxesTest, CallerCheckBoxComesBackTicked)
{
    bool check = true;
    TModalWatcher watcher([](QDialog *d) {
        auto *box = d->findChild<QCheckBox *>("CheckBox");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Для всех файлов"));
        Click(box);
        Click(ButtonByText(d, "Один"));
    });
    EXPECT_EQ(TDialogs::MessageDlg("Текст", mtInformation, QStringList{"Один"}, check, "Для всех файлов", 0), 500);
    EXPECT_TRUE(check);
    // The check box here is the caller's own, so its state goes back through the argument and
    // nothing is added to the remembered list.
    EXPECT_TRUE(TDialogs::IsExcludeListEmpty());
}

TEST_F(MessageBoxesTest, BoxesSpeakTheLanguageSwitchedTo)
{
    TLocalization::SetLanguage("en");
    TModalWatcher watcher([](QDialog *d) {
        EXPECT_EQ(d->windowTitle(), TranslateText("Подтверждение"));
        // The line above would also pass if nothing were translated, since TranslateText would
        // then give the Russian text back; this one rules that out.
        EXPECT_NE(d->windowTitle(), QStringLiteral("Подтверждение"));
        EXPECT_EQ(ButtonTexts(d), (QStringList{TranslateText("Да"), TranslateText("Нет")}));
        EXPECT_EQ(d->findChild<QCheckBox *>("CheckBox")->text(), TranslateText("Больше не спрашивать"));
        Click(ButtonByText(d, TranslateText("Да")));
    });
    EXPECT_TRUE(TDialogs::MsgDlgYesNoCheck("Question?", mtConfirmation));

    // A box made after the switch must show Russian again, so captions may not be kept from the
    // English box.
    TLocalization::SetLanguage("ru");
    TModalWatcher back([](QDialog *d) {
        EXPECT_EQ(ButtonTexts(d), QStringList{"ОК"});
        PressKey(d, Qt::Key_Return);
    });
    TDialogs::MsgBox("x");
}

// ---------------------------------------------------------------------------
// Input box

TEST_F(MessageBoxesTest, InputBoxRefusesBlankAndReturnsTheEntryTrimmed)
{
    QString value = "старое";
    TModalWatcher watcher(
        [](QDialog *d) {
            auto *form = qobject_cast<TInputQueryForm *>(d);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Имя"));
            EXPECT_EQ(form->Prompt()->text(), QStringLiteral("Введите имя конструкции"));
            EXPECT_EQ(form->OkButton()->text(), QStringLiteral("ОК"));
            EXPECT_EQ(form->CancelButton()->text(), QStringLiteral("Отмена"));
            // The old value is selected as a whole, so the first key typed replaces it.
            EXPECT_EQ(form->Edit()->selectedText(), QStringLiteral("старое"));
            EXPECT_TRUE(form->OkButton()->isEnabled());
            // Typing over the selection with blanks only: OK goes off.
            TypeText(form->Edit(), "   ");
            EXPECT_FALSE(form->OkButton()->isEnabled());
            PressKey(form, Qt::Key_Return);   // refused: still open
            EXPECT_TRUE(form->isVisible());
            // Added after the three blanks, so the entry is now "   Дверь 1  "; the caller gets it
            // without the blanks at both ends.
            TypeText(form->Edit(), "Дверь 1  ");
            EXPECT_TRUE(form->OkButton()->isEnabled());
            Click(form->OkButton());
        },
        5000, "TInputQueryForm");
    EXPECT_TRUE(TDialogs::InputQuery("Имя", "Введите имя конструкции", value));
    EXPECT_EQ(value, QStringLiteral("Дверь 1"));

    TModalWatcher cancel([](QDialog *d) { PressKey(d, Qt::Key_Escape); });
    EXPECT_FALSE(TDialogs::InputQuery("Имя", "Введите имя конструкции", value));
    // Cancelling must leave the caller's value as it was.
    EXPECT_EQ(value, QStringLiteral("Дверь 1"));
}

TEST_F(MessageBoxesTest, InputBoxWithAValueListOffersItsItemsAndAddsTheAnswer)
{
    QStringList history{"Первая", "Вторая"};
    QString value;
    TModalWatcher watcher([](QDialog *d) {
        auto *form = qobject_cast<TInputQueryForm *>(d);
        ASSERT_NE(form, nullptr);
        ASSERT_NE(form->Combo(), nullptr);
        // With a value list the combo box takes the place of the plain edit, so code using the
        // form must expect either of them to be null.
        EXPECT_EQ(form->Edit(), nullptr);
        EXPECT_EQ(form->Combo()->count(), 2);
        EXPECT_FALSE(form->OkButton()->isEnabled());   // empty at the start
        // The leading blank checks the trimming here too: both the value and the new history item
        // come without it.
        TypeText(form->Combo(), " Третья");
        Click(form->OkButton());
    });
    EXPECT_TRUE(TDialogs::InputQuery("История", "Значение", &history, value));
    EXPECT_EQ(value, QStringLiteral("Третья"));
    // The list is passed by pointer and the accepted answer is appended at its end.
    EXPECT_EQ(history, (QStringList{"Первая", "Вторая", "Третья"}));
}

TEST(InputQueryForm, SizesFollowTheFormFont)
{
    TInputQueryForm form("c", "Подсказка", nullptr, "v");
    const QFontMetrics fm(form.font());
    // The average letter width of the form's font is the horizontal unit and its height the
    // vertical one. Sizes are then given in quarters of the width and eighths of the height, so
    // they grow with the font.
    const int cx = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
    const int cy = fm.height();
    // Adding 2 before dividing by 4 rounds to the nearest pixel. With cx = 7 the form is 2102 / 4
    // = 525 wide and the left margin is 58 / 4 = 14.
    const int width = (300 * cx + 2) / 4;
    EXPECT_EQ(form.width(), width);
    const int left = (8 * cx + 2) / 4;
    EXPECT_EQ(form.Prompt()->x(), left);
    EXPECT_EQ(form.Edit()->x(), left);
    EXPECT_EQ(form.Edit()->width(), width - 2 * left);
    // QRect::bottom() is the last row inside the rectangle, so 1 leads to the first row below the
    // prompt and 5 is the gap.
    EXPECT_EQ(form.Edit()->y(), form.Prompt()->geometry().bottom() + 1 + 5);
    // With cx = 7 this is 352 / 4 = 88; without the added 2, 87.5 would be cut to 87.
    const int bw = (50 * cx + 2) / 4;
    EXPECT_EQ(form.OkButton()->width(), bw);
    // Room for two buttons and two gaps of 10 fixed pixels. With a width of 525 and buttons of 88,
    // OK starts at 329 and Cancel at 427, which leaves 10 between them and 10 at the right.
    EXPECT_EQ(form.OkButton()->x(), width - 2 * bw - 20);
    EXPECT_EQ(form.CancelButton()->x(), width - bw - 10);
    // The panel holding the buttons ends exactly at the lower edge of the form.
    EXPECT_EQ(form.OkButton()->parentWidget()->geometry().bottom() + 1, form.height());
    // Half of the divisor 8 is added for rounding: with cy = 16 the panel is 420 / 8 = 52 high.
    EXPECT_EQ(form.OkButton()->parentWidget()->height(), (26 * cy + 4) / 8);
}

// ---------------------------------------------------------------------------
// Colour, folder and file dialogs

TEST_F(MessageBoxesTest, ColourDialogGivesTheColourAsBgrOrLeavesItAlone)
{
    uint32_t colour = 0x123456;
    TModalWatcher chosen(
        [](QDialog *d) {
            // The watcher acts only on a window of class QColorDialog, so the cast does not give
            // null.
            auto *c = qobject_cast<QColorDialog *>(d);
            c->setCurrentColor(QColor(0x11, 0x22, 0x33));
            c->accept();
        },
        5000, "QColorDialog");
    EXPECT_TRUE(TDialogs::ColorDialog(colour));
    // Red goes into the lowest byte and blue into the third: 0x11 + (0x22 << 8) + (0x33 << 16) =
    // 0x332211, the reverse of the order in QColor's 0x112233.
    EXPECT_EQ(colour, 0x00332211u);

    TModalWatcher cancelled([](QDialog *d) { d->reject(); }, 5000, "QColorDialog");
    EXPECT_FALSE(TDialogs::ColorDialog(colour));
    EXPECT_EQ(colour, 0x00332211u);
}

TEST_F(MessageBoxesTest, FolderDialogAndSelectPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString folder = dir.path();
    TModalWatcher watcher(
        [&](QDialog *d) {
            auto *f = qobject_cast<QFileDialog *>(d);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Выберите папку"));
            EXPECT_EQ(f->fileMode(), QFileDialog::Directory);
            ChooseFile(f, dir.path());
        },
        5000, "QFileDialog");
    EXPECT_TRUE(TDialogs::SelectPath("Выберите папку", folder));
    // The chosen folder comes back with a slash at its end, so a file name can be appended
    // directly.
    EXPECT_EQ(folder, dir.path() + "/");

    TModalWatcher cancelled([](QDialog *d) { d->reject(); }, 5000, "QFileDialog");
    EXPECT_FALSE(TDialogs::SelectDirectory("Выберите папку", folder));
    // A cancelled dialog leaves the caller's folder untouched, with its slash.
    EXPECT_EQ(folder, dir.path() + "/");
}

TEST_F(MessageBoxesTest, SaveDialogShowsTheFiltersAndDefaultExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString name = "door";
    TModalWatcher watcher(
        [&](QDialog *d) {
            auto *f = qobject_cast<QFileDialog *>(d);
            EXPECT_EQ(f->windowTitle(), QStringLiteral("Сохранить"));
            EXPECT_EQ(f->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(f->defaultSuffix(), QStringLiteral("f3d"));
            // Patterns separated by semicolons are joined by spaces, as Qt expects them. "*.*"
            // becomes "*", since Qt would otherwise leave out names without a dot. The entry for
            // all files is there although the caller passed only the models.
            EXPECT_EQ(f->nameFilters(), (QStringList{"Модели (*.q3d;*.f3d) (*.q3d *.f3d)", "Все файлы (*.*) (*)"}));
            EXPECT_EQ(f->directory().absolutePath(), QDir(dir.path()).absolutePath());
            // The name has its own extension, so the default suffix f3d is not added: Qt uses it
            // only for names without one.
            ChooseFile(f, dir.filePath("door.q3d"));
        },
        5000, "QFileDialog");
    TFileDialogFilter models{"m", "Модели", "*.q3d;*.f3d", dcNone, {}, {}};
    EXPECT_TRUE(TDialogs::ExecDialog({models}, name, "Сохранить", dcSave, dir.path()));
    EXPECT_EQ(name, dir.filePath("door.q3d"));

    TModalWatcher cancelled([](QDialog *d) { d->reject(); }, 5000, "QFileDialog");
    // A cancelled OpenDialog is told by an empty name, not by a separate result.
    EXPECT_EQ(TDialogs::OpenDialog("ldw", "Открыть"), QString());
}

TEST(DialogFilter, PairsBecomeNameFilters)
{
    // The text is read as pairs of description and patterns. The blank after the semicolon in
    // "*.$$*; *.bak" must not end up as a second one, and a description that already names its
    // pattern still gets the bracketed part.
    EXPECT_EQ(DialogFilterToNameFilters("Чертежи (*.ldw)|*.ldw|Копии|*.$$*; *.bak|Все файлы (*.*)|*.*"),
              (QStringList{"Чертежи (*.ldw) (*.ldw)", "Копии (*.$$* *.bak)", "Все файлы (*.*) (*)"}));
    // A description with no pattern after it makes no pair and is dropped.
    EXPECT_EQ(DialogFilterToNameFilters("только описание"), QStringList());
}

// ---------------------------------------------------------------------------
// Form placement

TEST(FormPlacement, SavedAndRestored)
{
    TNativeXml doc("Settings");
    TXmlNode node = doc.Root().NodeNew("Window");
    QWidget w;
    w.move(30, 40);
    w.resize(300, 200);
    SaveFormPlacement(&w, node);
    // The default of -1 tells a stored 0, the normal state, from a value that was not written.
    EXPECT_EQ(node.ReadInteger("WindowState", -1), 0);
    EXPECT_EQ(node.ReadInteger("Left"), 30);
    EXPECT_EQ(node.ReadInteger("Width"), 300);

    QWidget v;
    // Put elsewhere first, so that the position checked below can only come from the node.
    v.move(1, 1);
    LoadFormPlacement(&v, node);
    EXPECT_EQ(v.pos(), QPoint(30, 40));
    EXPECT_EQ(v.size(), QSize(300, 200));
}

TEST(FormPlacement, KeptOnTheDesktop)
{
    // The size of the whole desktop over its screens, not of the primary screen alone: a window on
    // a second screen must not be pulled back.
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    struct TCase
    {
        const char *Xml;
        QPoint Pos;
        QSize Size;
    };
    // Too far left or above gives 0. Too far right or below puts the window against that edge: on
    // a desktop 1920 wide, a Left of 5000 with a width of 200 becomes 1720. In the last case Left,
    // Width and Height are missing, so the window's own 11, 150 and 120 are used, also for
    // computing the limit of Top.
    const std::vector<TCase> cases = {
        {"<W><Left>-50</Left><Top>-7</Top><Width>200</Width><Height>100</Height></W>", {0, 0}, {200, 100}},
        {"<W><Left>5000</Left><Top>20</Top><Width>200</Width><Height>100</Height></W>",
         {desktop.width() - 200, 20},
         {200, 100}},
        {"<W><Top>9000</Top></W>", {11, desktop.height() - 120}, {150, 120}},   // missing: current values
    };
    for (const TCase &c : cases) {
        TNativeXml doc("W");
        doc.LoadFromBytes(c.Xml);
        QWidget w;
        // Values not used as expected results of the first two cases, so a position that was not
        // loaded shows up.
        w.move(11, 12);
        w.resize(150, 120);
        LoadFormPlacement(&w, doc.Root());
        EXPECT_EQ(w.pos(), c.Pos) << c.Xml;
        EXPECT_EQ(w.size(), c.Size) << c.Xml;
    }
}

// A window never shown nor moved, with a size but no position stored, keeps
// the platform's placement: a dialog opens over its parent, not at the
// screen's corner.
TEST(FormPlacement, UnplacedWindowWithoutStoredPositionIsNotMoved)
{
    TNativeXml doc("W");
    doc.LoadFromBytes("<W><Width>210</Width><Height>110</Height></W>");
    QWidget parent;
    parent.setGeometry(300, 200, 600, 400);
    parent.show();
    QDialog d(&parent);
    // The size is stored and must be taken over, while the missing position must not lead to a
    // move to the current one.
    LoadFormPlacement(&d, doc.Root());
    // Qt sets this attribute on an explicit move, and a QDialog that has it is not placed over its
    // parent when shown.
    EXPECT_FALSE(d.testAttribute(Qt::WA_Moved));
    EXPECT_EQ(d.size(), QSize(210, 110));
    d.show();
    // Tests the centre only, as the exact place is the platform's choice.
    EXPECT_TRUE(parent.geometry().contains(d.geometry().center())) << d.x() << "," << d.y();
}

TEST(FormPlacement, MaximisedStateLeavesPositionAndSizeAlone)
{
    TNativeXml doc("W");
    // State 2 is maximised. The stored Left and Width differ from the window's own, so applying
    // them by mistake would be seen.
    doc.LoadFromBytes("<W><WindowState>2</WindowState><Left>-50</Left><Width>10</Width></W>");
    QWidget w;
    w.move(11, 12);
    w.resize(150, 120);
    LoadFormPlacement(&w, doc.Root());
    EXPECT_TRUE(w.windowState().testFlag(Qt::WindowMaximized));
    // Position and size must stay what they were before the load, not become the stored -50 and
    // 10.
    EXPECT_EQ(w.pos(), QPoint(11, 12));
    EXPECT_EQ(w.size(), QSize(150, 120));

    LoadFormPlacement(&w, TXmlNode());   // no node: nothing changes
    EXPECT_TRUE(w.windowState().testFlag(Qt::WindowMaximized));
}
