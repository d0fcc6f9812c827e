// The text entry dialog, offscreen: editing picked lines (shared and mixed
// parameters, apply flags, deleted lines, text blocks), new text from and to
// the settings, number fields with both decimal marks and named errors, the
// symbol pages, the formatter that keeps drafting symbols in the drafting
// font, and the size the text commands keep.
#include "draft2d/editor/KomText.h"

#include "TempSettings.h"
#include "core/VorParamsSections.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

namespace {

// Runs the text dialog by script, both over the shared list of picked lines and over the text
// settings. An editing test fills PickedList with TxtDlgPick, queues a script with OnTextDialog
// and then calls TFormText::Edit, which blocks until the script has closed the dialog; the return
// value and TxtDlgPicked show what was written. The script has to be queued before Edit, because
// its zero timer fires inside the modal loop. Tests of new text, symbols and formatting skip the
// loop and work on a dialog or a bare QTextEdit directly. The picked list is global, so the
// fixture empties it after each test.
void OnTextDialog(std::function<void(TFormText &)> Fn)
{
    QTimer::singleShot(0, [Fn] {
        auto *d = dynamic_cast<TFormText *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        Fn(*d);
        // Whatever the script left open is cancelled.
        if (d->isVisible())
            d->reject();
    });
}

// Builds a picked line with narrowing 1 and, unless told otherwise, italic on and alignment 0.
// Lines made with the defaults differ just in text and height, so a test sees mixed values only
// where it asks for them.
StrTxtNew TxtDlgLine(const char *Text, double H, bool Italic = true, uint8_t Align = 0)
{
    StrTxtNew t;
    t.txt = QString::fromUtf8(Text);
    t.hsim = H;
    t.sug = 1;
    t.Italic = Italic;
    t.gde_tp = Align;
    return t;
}

// Replaces the whole picked list; what an earlier run in the same test wrote is dropped. Block
// decides whether the dialog treats the lines as separate records or as one text block.
void TxtDlgPick(const std::vector<StrTxtNew> &Lines, bool Block = false)
{
    TOblPrimitiv &list = PickedList();
    list.AllClear();
    for (const StrTxtNew &t : Lines) {
        Primitiv p;
        p.npr = 5;
        p.tt = t;
        list.Add(p);
    }
    list.TextBlock = Block;
}

std::vector<StrTxtNew> TxtDlgPicked()
{
    std::vector<StrTxtNew> out;
    const TOblPrimitiv &list = PickedList();
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Records(i).tt);
    return out;
}

// Replaces the text through a cursor, as an edit of the document, and a line feed in Text starts a
// new paragraph. The caret ends up after the inserted text.
void TxtDlgSetText(TFormText &D, const QString &Text)
{
    D.RichEdit->selectAll();
    D.RichEdit->textCursor().insertText(Text);
}

// A command that is also a size holder, so the dialog can find the holder from the current command
// by a cast across the two bases.
class TcmTextSizeTest : public TcmCommand, public TTextFormSizeHolder
{
public:
    using TcmCommand::TcmCommand;
};

class TextDialog : public ::testing::Test
{
protected:
    void TearDown() override { PickedList().AllClear(); }
    TTempSettings Settings;
};

} // namespace

// The heights 3.5, 3.5 and 5 differ, so the field opens empty and its flag Es_Hsim is off, while
// the shared parameters have theirs on. Left alone, the lines keep 3.5, 3.5 and 5; a typed 7 goes
// to all three. Comma and point both give 2.5.
TEST_F(TextDialog, MixedHeightsOpenEmptyAndKeepEachLinesOwnUnlessOneIsTyped)
{
    struct TCase
    {
        const char *Typed;   // null: the field is left alone
        double H1, H2, H3;
    };
    const TCase cases[] = {
        {nullptr, 3.5, 3.5, 5},
        {"7", 7, 7, 7},
        {"2,5", 2.5, 2.5, 2.5},
        {"2.5", 2.5, 2.5, 2.5},
    };
    for (const TCase &c : cases) {
        TxtDlgPick({TxtDlgLine("А", 3.5), TxtDlgLine("Б", 3.5), TxtDlgLine("В", 5)});
        OnTextDialog([&c](TFormText &d) {
            EXPECT_TRUE(d.EditHeight->text().isEmpty());
            EXPECT_FALSE(d.Es_Hsim);
            EXPECT_TRUE(d.Es_Sug && d.Es_Italic && d.Es_Naprstr);
            EXPECT_EQ(d.RichEdit->toPlainText(), QStringLiteral("А\nБ\nВ"));
            if (c.Typed) {
                // Typed key by key, not with setText: QLineEdit emits textEdited for user input
                // alone, so this follows the path a user's typing takes.
                d.EditHeight->setFocus();
                d.EditHeight->selectAll();
                QTest::keyClicks(d.EditHeight, QString::fromUtf8(c.Typed));
            }
            d.ButtonOk->click();
        });
        ASSERT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текста"))) << (c.Typed ? c.Typed : "-");
        const auto lines = TxtDlgPicked();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_DOUBLE_EQ(lines[0].hsim, c.H1);
        EXPECT_DOUBLE_EQ(lines[1].hsim, c.H2);
        EXPECT_DOUBLE_EQ(lines[2].hsim, c.H3);
        EXPECT_EQ(lines[1].txt, QStringLiteral("Б"));
    }
}

// Separate lines keep their number of records whatever the text holds. Two lines of text over
// three records leave the third one in the list with an empty string, and a trailing line feed
// gives the same result. Of four lines the fourth is dropped.
TEST_F(TextDialog, DeletedLastLineEmptiesTheThirdTextAndExtraLinesAreNotTaken)
{
    const struct
    {
        const char *Text;
        const char *T1, *T2, *T3;
    } cases[] = {
        {"один\nдва", "один", "два", ""},
        {"один\nдва\n", "один", "два", ""},
        {"1\n2\n3\n4", "1", "2", "3"},
    };
    for (const auto &c : cases) {
        TxtDlgPick({TxtDlgLine("a", 3.5), TxtDlgLine("b", 3.5), TxtDlgLine("c", 3.5)});
        OnTextDialog([&c](TFormText &d) {
            TxtDlgSetText(d, QString::fromUtf8(c.Text));
            d.ButtonOk->click();
        });
        ASSERT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текста")));
        const auto lines = TxtDlgPicked();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].txt, QString::fromUtf8(c.T1));
        EXPECT_EQ(lines[1].txt, QString::fromUtf8(c.T2));
        EXPECT_EQ(lines[2].txt, QString::fromUtf8(c.T3));
    }
}

// Accepting is refused while the text is empty, even when accept() is called past the disabled
// button. Escape then cancels, and the records keep their old text although the editor already
// holds "x".
TEST_F(TextDialog, EmptyTextDisablesOkAndCancelLeavesTheLines)
{
    TxtDlgPick({TxtDlgLine("abc", 3.5), TxtDlgLine("def", 5)});
    OnTextDialog([](TFormText &d) {
        EXPECT_TRUE(d.ButtonOk->isEnabled());
        TxtDlgSetText(d, QString());
        EXPECT_FALSE(d.ButtonOk->isEnabled());
        d.accept();   // refused: nothing to write
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(d.RichEdit, QStringLiteral("x"));
        EXPECT_TRUE(d.ButtonOk->isEnabled());
        QTest::keyClick(d.RichEdit, Qt::Key_Escape);
    });
    EXPECT_FALSE(TFormText::Edit(QStringLiteral("Редактирование текста")));
    const auto lines = TxtDlgPicked();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].txt, QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(lines[1].hsim, 5);
}

TEST_F(TextDialog, MixedItalicShowsGrayedAndStaysPerLineUntilChosen)
{
    // The first line is italic and the second is not. Without a click both keep their own value;
    // one click makes the box checked, so the second line turns italic as well and the first stays
    // as it was.
    for (bool click : {false, true}) {
        TxtDlgPick({TxtDlgLine("a", 3.5, true), TxtDlgLine("b", 3.5, false)});
        OnTextDialog([click](TFormText &d) {
            EXPECT_EQ(d.CheckItalic->checkState(), Qt::PartiallyChecked);
            EXPECT_FALSE(d.Es_Italic);
            if (click)
                d.CheckItalic->click();   // grayed -> checked
            d.ButtonOk->click();
        });
        ASSERT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текста")));
        const auto lines = TxtDlgPicked();
        EXPECT_TRUE(lines[0].Italic);
        EXPECT_EQ(lines[1].Italic, click);
    }
}

TEST_F(TextDialog, BadNumberKeepsTheDialogOpenAndNamesTheField)
{
    TxtDlgPick({TxtDlgLine("a", 3.5), TxtDlgLine("b", 3.5)});
    OnTextDialog([](TFormText &d) {
        d.EditSug->setFocus();
        d.EditSug->selectAll();
        QTest::keyClicks(d.EditSug, QStringLiteral("abc"));
        // The refused OK must leave the dialog open with an error that names the field, and the
        // same dialog must accept the corrected value. The script checks both before Edit returns.
        d.ButtonOk->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.LabelError->isVisibleTo(&d));
        EXPECT_TRUE(d.LabelError->text().contains(QStringLiteral("Сужение"))) << d.LabelError->text().toStdString();
        d.EditSug->setText(QStringLiteral("0,8"));
        d.ButtonOk->click();
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текста")));
    EXPECT_DOUBLE_EQ(TxtDlgPicked()[1].sug, 0.8);
    EXPECT_DOUBLE_EQ(TxtDlgPicked()[0].hsim, 3.5);
}

// Alignment and font differ between the two lines, so no button is down and the font index is -1;
// unless the user picks something, each line keeps its own. The slope is the same in both and is
// therefore written back. It is stored in radians and shown in degrees: pi/2 opens as 90, and 45
// is stored as pi/4.
TEST_F(TextDialog, AlignmentFontAndSlopeAreWrittenOnlyWhenShared)
{
    StrTxtNew a = TxtDlgLine("a", 3.5, true, 1), b = TxtDlgLine("b", 3.5, true, 2);
    a.FontName = QStringLiteral("NoSuchFontHere");
    a.nakstr = std::numbers::pi / 2;
    b.nakstr = std::numbers::pi / 2;
    TxtDlgPick({a, b});
    OnTextDialog([](TFormText &d) {
        EXPECT_FALSE(d.ButtonLeft->isChecked() || d.ButtonCenter->isChecked() || d.ButtonRight->isChecked());
        EXPECT_EQ(d.ComboFont->currentIndex(), -1);
        EXPECT_EQ(d.EditNaklon->text(), QStringLiteral("90"));
        d.EditNaklon->setText(QStringLiteral("45"));
        d.ButtonOk->click();
    });
    ASSERT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текста")));
    auto lines = TxtDlgPicked();
    EXPECT_EQ(lines[0].gde_tp, 1);
    EXPECT_EQ(lines[1].gde_tp, 2);
    EXPECT_EQ(lines[0].FontName, QStringLiteral("NoSuchFontHere"));
    EXPECT_TRUE(lines[1].FontName.isEmpty());
    // The slope was shared: its field is written back.
    EXPECT_NEAR(lines[0].nakstr, std::numbers::pi / 4, 1e-12);
    EXPECT_NEAR(lines[1].nakstr, std::numbers::pi / 4, 1e-12);

    // Picked afresh, since the first run changed the slopes in the list. This time alignment and
    // font are chosen by hand and go to both lines: the right button gives 2, and font entry 0 is
    // stored as an empty name.
    TxtDlgPick({a, b});
    OnTextDialog([](TFormText &d) {
        d.ButtonRight->click();
        d.EditNaklon->setFocus();
        d.EditNaklon->selectAll();
        QTest::keyClicks(d.EditNaklon, QStringLiteral("45"));
        d.ComboFont->setCurrentIndex(0);
        d.ButtonOk->click();
    });
    ASSERT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текста")));
    lines = TxtDlgPicked();
    for (const StrTxtNew &l : lines) {
        EXPECT_EQ(l.gde_tp, 2);
        EXPECT_TRUE(l.FontName.isEmpty());
        EXPECT_NEAR(l.nakstr, std::numbers::pi / 4, 1e-12);
    }
}

// For a text block the number of records follows the text: two picked lines become three, and all
// take the height from the field. The line step belongs to the settings and not to the records, so
// it is read from there as 7 and written back as 8.5.
TEST_F(TextDialog, TextBlockGivesOneRecordPerLineWithTheFields)
{
    Settings.Params()->Text()->Step = 7;
    TxtDlgPick({TxtDlgLine("a", 3.5), TxtDlgLine("b", 3.5)}, true);
    OnTextDialog([](TFormText &d) {
        EXPECT_TRUE(d.CountStr);
        EXPECT_TRUE(d.EditStep->isVisibleTo(&d));
        EXPECT_EQ(d.EditStep->text(), QStringLiteral("7"));
        TxtDlgSetText(d, QStringLiteral("x\ny\nz"));
        d.EditStep->setText(QStringLiteral("8,5"));
        d.EditHeight->setText(QStringLiteral("5"));
        d.ButtonOk->click();
    });
    ASSERT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текстового блока")));
    const auto lines = TxtDlgPicked();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].txt, QStringLiteral("z"));
    for (const StrTxtNew &l : lines)
        EXPECT_DOUBLE_EQ(l.hsim, 5);
    EXPECT_TRUE(PickedList().TextBlock);
    EXPECT_DOUBLE_EQ(Settings.Params()->Text()->Step, 8.5);
}

TEST_F(TextDialog, NewTextReadsAndWritesTheSettings)
{
    TVtParamsText &t = *Settings.Params()->Text();
    t.HSimStr = 5;
    t.Italic = false;
    t.Suzhenie = 0.8;
    t.UgolNaklon = std::numbers::pi / 6;
    t.Napravlen = 2;
    t.FontName.clear();
    // The dialog for new text, filled from the settings at construction. It is never run as a
    // modal loop, so the test calls accept() itself and then reads the settings.
    TFormText d(nullptr, false);
    EXPECT_EQ(d.EditHeight->text(), QStringLiteral("5"));
    EXPECT_EQ(d.EditStep->text(), QStringLiteral("10"));
    EXPECT_EQ(d.EditNaklon->text(), QStringLiteral("30"));
    EXPECT_EQ(d.CheckItalic->checkState(), Qt::Unchecked);
    EXPECT_TRUE(d.ButtonRight->isChecked());
    EXPECT_EQ(d.ComboFont->currentIndex(), 0);
    // There is no text yet, so OK starts disabled; setPlainText below gives accept() something to
    // take.
    EXPECT_FALSE(d.ButtonOk->isEnabled());
    d.RichEdit->setPlainText(QStringLiteral("текст"));
    d.EditHeight->setText(QStringLiteral("3,5"));
    d.EditNaklon->setText(QStringLiteral("90"));
    d.ButtonCenter->click();
    // The box opened unchecked with a definite value, not grayed, so one click turns italic on.
    d.CheckItalic->click();
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(t.HSimStr, 3.5);
    EXPECT_TRUE(t.Italic);
    EXPECT_NEAR(t.UgolNaklon, std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(t.Napravlen, 1);
    EXPECT_TRUE(t.FontName.isEmpty());
}

TEST_F(TextDialog, SymbolPagesHoldTheirCharactersInOrder)
{
    const QString sym = TFormText::SymbolPageChars(0);
    ASSERT_EQ(sym.size(), 49);
    EXPECT_EQ(sym.front(), QChar(0x23E4));
    EXPECT_EQ(sym[7], QChar(0x222B));
    EXPECT_EQ(sym[35], QChar(0xFFF8));
    EXPECT_EQ(sym[42], QChar(0x2248));
    EXPECT_EQ(sym.back(), QLatin1Char('\''));
    const QString greek = TFormText::SymbolPageChars(1);
    // 24 capitals and 24 small letters. The small range 0x03B1 to 0x03C9 has 25 codes and leaves
    // out the final sigma 0x03C2, which is why index 24 is already the small alpha.
    ASSERT_EQ(greek.size(), 48);
    EXPECT_EQ(greek.front(), QChar(0x0391));
    EXPECT_EQ(greek[23], QChar(0x03A9));
    EXPECT_EQ(greek[24], QChar(0x03B1));
    EXPECT_FALSE(greek.contains(QChar(0x03C2)));
    const QString roman = TFormText::SymbolPageChars(2);
    ASSERT_EQ(roman.size(), 10);
    EXPECT_EQ(roman.front(), QChar(0x2160));
    EXPECT_EQ(roman.back(), QChar(0x2169));

    // A button inserts its character at the caret, in the line, not at the end.
    TFormText d(nullptr, false);
    ASSERT_EQ(d.PageSymbols->count(), 3);
    EXPECT_EQ(d.PageSymbols->tabText(0), QStringLiteral("Символы"));
    d.RichEdit->setPlainText(QStringLiteral("ab\ncd"));
    QTextCursor c = d.RichEdit->textCursor();
    c.setPosition(1);
    // textCursor() returns a copy, so the moved caret takes effect only when it is handed back to
    // the editor.
    d.RichEdit->setTextCursor(c);
    const auto buttons = d.PageSymbols->widget(0)->findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 49);
    QToolButton *diameter = nullptr;
    // Found by its text, so the test does not depend on the order in which findChildren returns
    // the buttons.
    for (QToolButton *b : buttons)
        if (b->text() == QString(QChar(0x2300)))
            diameter = b;
    ASSERT_TRUE(diameter);
    diameter->click();
    EXPECT_EQ(d.RichEdit->toPlainText(), QStringLiteral("a\u2300b\ncd"));
    // The caret moves from 1 to 2, behind the new character, so a second symbol would follow the
    // first one.
    EXPECT_EQ(d.RichEdit->textCursor().position(), 2);
}

TEST_F(TextDialog, DraftingSymbolsStayInTheDraftingFontUnderAnotherFont)
{
    RegisterDraftingFontWithGdi();
    const QString drafting = DraftingFontFamily();
    QTextEdit e;
    e.setPlainText(QStringLiteral("a\u2300b\nc\u03B1"));
    QTextCursor caret = e.textCursor();
    caret.setPosition(2);
    e.setTextCursor(caret);
    int changes = 0;
    QObject::connect(&e, &QTextEdit::textChanged, [&changes] { ++changes; });
    // Changes fonts by character: letters get the named family, drafting symbols and Greek stay in
    // the drafting font, and italic applies to both. It must not emit textChanged, as a handler
    // that formats on each change would call itself again, and it must leave the caret, the
    // updates flag and the undo history as they were.
    TFormText::RichEditTextChange(&e, QStringLiteral("DejaVu Serif"), true);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(e.textCursor().position(), 2);
    EXPECT_TRUE(e.updatesEnabled());
    EXPECT_FALSE(e.document()->isUndoAvailable());
    // A cursor reports the format of the character before it, so the position has to be one past
    // the character asked for. The same holds for italicAt.
    auto familyAt = [&e](int Pos) {
        QTextCursor c(e.document());
        c.setPosition(Pos);
        c.setPosition(Pos + 1, QTextCursor::KeepAnchor);
        return c.charFormat().font().family();
    };
    auto italicAt = [&e](int Pos) {
        QTextCursor c(e.document());
        c.setPosition(Pos + 1);
        return c.charFormat().fontItalic();
    };
    EXPECT_EQ(familyAt(0), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(familyAt(1), drafting);
    EXPECT_EQ(familyAt(2), QStringLiteral("DejaVu Serif"));
    // After the line break (one position).
    EXPECT_EQ(familyAt(5), drafting);
    EXPECT_TRUE(italicAt(0));
    EXPECT_TRUE(italicAt(1));

    // The drafting font itself: every character in it.
    TFormText::RichEditTextChange(&e, QString(), false);
    EXPECT_EQ(familyAt(0), drafting);
    EXPECT_FALSE(italicAt(0));
}

// A long text scrolled to its middle keeps its view, caret and formats when
// the symbols are set in the drafting font.
TEST_F(TextDialog, FormattingALongTextKeepsTheView)
{
    RegisterDraftingFontWithGdi();
    QTextEdit e;
    e.resize(400, 200);
    e.show();
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("%1 \u2300%1 α β line").arg(i);
    e.setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor caret(e.document()->findBlockByNumber(700));
    caret.movePosition(QTextCursor::EndOfBlock);
    e.setTextCursor(caret);
    e.ensureCursorVisible();
    const int scroll = e.verticalScrollBar()->value();
    // The view has to be scrolled away from the top, or the comparison after formatting would
    // prove nothing.
    ASSERT_GT(scroll, 0);
    TFormText::RichEditTextChange(&e, QStringLiteral("DejaVu Serif"), false);
    EXPECT_EQ(e.verticalScrollBar()->value(), scroll);
    EXPECT_EQ(e.textCursor().position(), caret.position());
    QTextCursor at(e.document()->findBlockByNumber(999));
    // The last line starts with "999 " and the diameter sign at offset 4, so a cursor at offset 5
    // reports that sign's format. It shows that formatting reached the end of the document and not
    // just the visible part.
    at.setPosition(at.position() + 5);
    EXPECT_EQ(at.charFormat().font().family(), DraftingFontFamily());
    EXPECT_EQ(e.toPlainText(), lines.join(QLatin1Char('\n')));
}

TEST_F(TextDialog, OpensAtTheCommandsSizeAndGivesItBack)
{
    // The dialog takes its size from the current command when that is a size holder. It first
    // opens at 700 by 270; closing with OK stores the new size in the holder, and the next dialog
    // opens with it.
    EditorState().Current = std::make_unique<TcmTextSizeTest>(nullptr);
    auto *holder = dynamic_cast<TTextFormSizeHolder *>(EditorState().Current.get());
    TxtDlgPick({TxtDlgLine("a", 3.5)});
    OnTextDialog([](TFormText &d) {
        EXPECT_EQ(d.size(), QSize(700, 270));
        d.resize(820, 300);
        d.ButtonOk->click();
    });
    // Set beforehand so that the check after Edit can show that an accepted dialog clears the
    // flag.
    EditorState().Current->SetCmdFinish(true);
    ASSERT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текста")));
    EXPECT_FALSE(EditorState().Current->CmdFinish());
    EXPECT_EQ(holder->FormWidth, 820);
    EXPECT_EQ(holder->FormHeight, 300);
    OnTextDialog([](TFormText &d) {
        EXPECT_EQ(d.size(), QSize(820, 300));
        d.ButtonCancel->click();
    });
    EXPECT_FALSE(TFormText::Edit(QStringLiteral("Редактирование текста")));
    // The editor state is shared, so the test command must not stay current for later tests.
    EditorState().Current.reset();
}

TEST_F(TextDialog, KeysTabLeavesTheTextCtrlASelectsItEscCancels)
{
    TxtDlgPick({TxtDlgLine("abc", 3.5)});
    OnTextDialog([](TFormText &d) {
        d.RichEdit->setFocus();
        // Tab moves the focus on and does not insert a tab character, so the text stays "abc".
        QTest::keyClick(d.RichEdit, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), d.RichEdit);
        EXPECT_EQ(d.RichEdit->toPlainText(), QStringLiteral("abc"));
        d.EditHeight->setFocus();
        QTest::keyClick(&d, Qt::Key_A, Qt::ControlModifier);
        // In a field Ctrl+A is the field's; from a button it selects the text.
        d.ButtonCancel->setFocus();
        QTest::keyClick(d.ButtonCancel, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(d.RichEdit->textCursor().selectedText(), QStringLiteral("abc"));
        QTest::keyClick(d.RichEdit, Qt::Key_Escape);
    });
    EXPECT_FALSE(TFormText::Edit(QStringLiteral("Редактирование текста")));
    // Enter in a number field applies.
    OnTextDialog([](TFormText &d) {
        d.EditHeight->setFocus();
        d.EditHeight->selectAll();
        QTest::keyClicks(d.EditHeight, QStringLiteral("4"));
        QTest::keyClick(d.EditHeight, Qt::Key_Return);
    });
    EXPECT_TRUE(TFormText::Edit(QStringLiteral("Редактирование текста")));
    EXPECT_DOUBLE_EQ(TxtDlgPicked()[0].hsim, 4);
}

TEST_F(TextDialog, ContextMenuIsTheEditMenuInRussian)
{
    QTextEdit e;
    e.setPlainText(QStringLiteral("abc"));
    e.show();
    QStringList texts, enabled;
    // The menu blocks inside RichEditPopupMenu, so the script is queued first and must close the
    // menu for that call to return. The lists can be captured by reference because they outlive
    // the call.
    QTimer::singleShot(0, [&] {
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(m);
        for (QAction *a : m->actions()) {
            if (a->isSeparator())
                continue;
            // Qt puts the shortcut after a tab in the action's text; it is cut off so that the
            // names compare alone.
            const QString t = a->text().section(QLatin1Char('\t'), 0, 0);
            texts << t;
            if (a->isEnabled())
                enabled << t;
        }
        m->close();
    });
    TFormText::RichEditPopupMenu(&e, e.mapToGlobal(QPoint(5, 5)));
    for (const char *t : {"Отменить", "Вырезать", "Копировать", "Вставить", "Удалить", "Выделить все"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    // No selection: nothing to cut, copy or delete; the text can be selected.
    EXPECT_TRUE(enabled.contains(QStringLiteral("Выделить все")));
    EXPECT_FALSE(enabled.contains(QStringLiteral("Копировать")));
}
