// The requirements editor offscreen on a drafting window: the numbering as
// lines are deleted, numbers inserted and taken off; opening without a title
// block; the height box and the height placed; the status; files; and a
// placing that fails putting the old requirements back.
#include "../draft2d_editor/Child2DHarness.h"
#include "OneFileDialog.h"

#include "draft2d/annotation/KomTT.h"
#include "draft2d/annotation/TextFit.h"
#include "draft2d/annotation/ui/FormShtamp.h"
#include "draft2d/annotation/ui/FormTT.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "core/VorFileDialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// Each test gets its own drafting window with the sheet made current. The editor is built without
// being handed a window, so it has to find the drawing through the state SetUp leaves behind. A
// test that needs a title block calls MakeStamp before it constructs TFormTT.
struct FormTT : ::testing::Test, TChild2DFixture
{
    // Set by NewWindow in SetUp; this struct never deletes it.
    TChild2D *W = nullptr;
    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
    }
    TOblOkn &Doc() { return *W->OknObl(); }
    // Second item of the first view, where the placed requirements are looked for.
    TOblBufer &SheetLayer() { return *Doc().Items(0)->Items(1); }
    // Drives the title block editor without running it modally: pick a format, click OK, and the
    // drawing has a title block.
    void MakeStamp()
    {
        TFormShtamp f(false);
        f.show();
        f.ComboBoxFormat->setCurrentIndex(4);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so the
        // signal is sent by hand to let the form react to the format.
        emit f.ComboBoxFormat->activated(4);
        f.ButtonOk->click();
    }
    // Gives the first requirements element of the sheet layer, or null when there is none. Call it
    // again after placing or undoing instead of keeping the pointer, since the element may have
    // been replaced.
    const TElement *Requirements()
    {
        for (int i = 0; i < SheetLayer().Count(); ++i)
            if (SheetLayer().Items(i)->nom == ekTextrb)
                return SheetLayer().Items(i);
        return nullptr;
    }
    // Lines of a requirements element in drawing order. Each nested item is cast to TText
    // unchecked, so pass only what Requirements() returned.
    static QStringList TextsOf(const TElement &E)
    {
        QStringList out;
        const TOblBufer &n = *E.NestedBufer();
        for (int i = 0; i < n.Count(); ++i)
            out << static_cast<const TText *>(n.Items(i))->Tte.txt;
        return out;
    }
    // Line counts from 0 and the caret lands at the start of that line. The cursor is a separate
    // object, so the box follows it only once setTextCursor is called.
    static void CaretTo(TFormTT &F, int Line)
    {
        QTextCursor c(F.Memo->document()->findBlockByNumber(Line));
        F.Memo->setTextCursor(c);
    }
};

// Paragraph i starts out with number i both in its prefix and in its text. After renumbering, the
// text still tells which paragraph it was: prefix 2 before "Пункт 3" means the old third one moved
// up.
QStringList TTNumbered(int Count)
{
    QStringList l;
    for (int i = 1; i <= Count; ++i)
        l << TTNumberPrefix(i) + QStringLiteral("Пункт %1").arg(i);
    return l;
}

} // namespace

TEST_F(FormTT, OpensWithOneNumberAndNoPlacingWithoutTitleBlockSaysWhy)
{
    TFormTT f;
    EXPECT_EQ(f.Lines(), QStringList{QStringLiteral("    1. ")});
    // Four spaces, "1." and one space make 7 characters, so the caret stands right after the
    // number. The status counts from 1 and shows that place as column 8.
    EXPECT_EQ(f.Memo->textCursor().positionInBlock(), 7);
    EXPECT_EQ(f.StatusLabel->text(), QStringLiteral("1:8"));
    EXPECT_FALSE(f.ActPlace->isEnabled());
    EXPECT_FALSE(f.ComboBoxHeight->isEnabled());
    EXPECT_EQ(f.ComboBoxHeight->currentText(), QStringLiteral("5.0"));
    // The editor says why beside the box and in both hints; with a title
    // block it says nothing and places.
    const QString why = QStringLiteral("Разместить на чертеже нельзя: на листе нет основной надписи формата по ГОСТ");
    // This form is never shown, so isVisible would be false for any child; isVisibleTo asks
    // whether the label would appear along with the form.
    EXPECT_TRUE(f.NoPlacingLabel->isVisibleTo(&f));
    EXPECT_EQ(f.NoPlacingLabel->text(), why);
    EXPECT_EQ(f.ActPlace->toolTip(), why);
    EXPECT_EQ(f.ComboBoxHeight->toolTip(), why);
    {
        MakeStamp();
        TFormTT g;
        EXPECT_TRUE(g.ActPlace->isEnabled());
        EXPECT_TRUE(g.ComboBoxHeight->isEnabled());
        EXPECT_FALSE(g.NoPlacingLabel->isVisibleTo(&g));
        EXPECT_EQ(g.ActPlace->toolTip(), QStringLiteral("Разместить на чертеже"));
    }

    // Files still load and save.
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("тт.txt"));
    f.SetLines(TTNumbered(2), 0, 0);
    {
        TOneFileRunner runner(name);
        f.ActSave->trigger();
        EXPECT_EQ(runner.Titles(), QStringList{QStringLiteral("Сохранение текстового файла")});
    }
    EXPECT_EQ(ReadTextLines(name), TTNumbered(2));
    // Clears the way for the reading check: with the lines from SetLines still in the box, the
    // last comparison would pass even if opening had read nothing.
    f.NewDocument();
    {
        TOneFileRunner runner(name);
        f.ActOpen->trigger();
        EXPECT_EQ(runner.Titles(), QStringList{QStringLiteral("Ввод документа")});
    }
    EXPECT_EQ(f.Lines(), TTNumbered(2));
}

TEST_F(FormTT, NumberingInTheBox)
{
    TFormTT f;
    f.show();
    // Deleting the second of three numbered lines.
    f.SetLines(TTNumbered(3), 0, 0);
    {
        QTextCursor c(f.Memo->document()->findBlockByNumber(1));
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    EXPECT_EQ(f.Lines(), (QStringList{TTNumberPrefix(1) + "Пункт 1", TTNumberPrefix(2) + "Пункт 3"}));

    // A number inserted on a continuation line between 1 and 2.
    f.SetLines({TTNumberPrefix(1) + "Один", "дальше", TTNumberPrefix(2) + "Два"}, 0, 0);
    // The continuation line becomes paragraph 2 and the former 2 becomes 3.
    CaretTo(f, 1);
    f.ActInsertNumber->trigger();
    EXPECT_EQ(f.Lines(), (QStringList{TTNumberPrefix(1) + "Один", TTNumberPrefix(2) + "дальше",
                                      TTNumberPrefix(3) + "Два"}));

    // The number of paragraph 1 of 3 taken off.
    f.SetLines(TTNumbered(3), 0, 0);
    // Only the number goes, the text stays; the paragraphs below count down, 2 to 1 and 3 to 2.
    CaretTo(f, 0);
    f.ActDeleteNumber->trigger();
    EXPECT_EQ(f.Lines(), (QStringList{"Пункт 1", TTNumberPrefix(1) + "Пункт 2", TTNumberPrefix(2) + "Пункт 3"}));

    // The status follows the caret.
    CaretTo(f, 2);
    QTest::keyClick(f.Memo, Qt::Key_End);
    EXPECT_EQ(f.StatusLabel->text(), QStringLiteral("3:%1").arg(f.Lines()[2].size() + 1));
    f.reject();
}

TEST_F(FormTT, DosFormatRepairsTheText)
{
    TFormTT f;
    // "Тест" written in the DOS code page and read as Windows-1251.
    f.SetLines({QStringLiteral("’Ґбв")}, 0, 0);
    f.ActDos->trigger();
    EXPECT_EQ(f.Lines(), QStringList{QStringLiteral("Тест")});
}

TEST_F(FormTT, HeightOutsidePlacingRangeFallsBackToFive)
{
    MakeStamp();
    TFormTT f;
    f.show();
    // Triggering a disabled action does nothing, so without a title block the checks below would
    // fail for the wrong reason.
    ASSERT_TRUE(f.ActPlace->isEnabled());
    f.ComboBoxHeight->setEditText(QStringLiteral("1,5"));
    // setEditText alone is not a user's entry; Enter commits it. The comma is taken as the decimal
    // separator, giving 1.5.
    QTest::keyClick(f.ComboBoxHeight->lineEdit(), Qt::Key_Return);
    // The box accepts 1.5 silently; the range is checked at placing, which reports it once and
    // goes on with 5.
    EXPECT_TRUE(Boxes.Texts.isEmpty()) << Boxes.Texts.join('|').toStdString();
    EXPECT_EQ(f.Hstxt, 1.5);
    f.SetLines(TTNumbered(2), 0, 0);
    f.ActPlace->trigger();
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(Boxes.Texts[0].startsWith(QStringLiteral("Значение должно быть в интервале от")))
        << Boxes.Texts[0].toStdString();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const TElement *r = Requirements();
    ASSERT_TRUE(r);
    EXPECT_EQ(static_cast<const TText *>(r->NestedBufer()->Items(0))->Tte.hsim, 5.0);
    // The height box refuses what is no number.
    TFormTT g;
    g.show();
    // Emptied first, so that the result consists of the typed keys alone: "x" is dropped and "3,5"
    // remains.
    g.ComboBoxHeight->setEditText(QString());
    QTest::keyClicks(g.ComboBoxHeight->lineEdit(), QStringLiteral("3x,5"));
    EXPECT_EQ(g.ComboBoxHeight->currentText(), QStringLiteral("3,5"));
    g.reject();
}

TEST_F(FormTT, PlacingReplacesTheOldRequirementsInOneStep)
{
    MakeStamp();
    QStringList old = TTNumbered(2);
    PlaceTechRequirements(old, 3.5);
    ASSERT_TRUE(Requirements());
    TFormTT f;
    EXPECT_TRUE(f.es_TT);
    // Compared with what stands on the sheet, not with the list handed to the placing call.
    EXPECT_EQ(f.Lines(), TextsOf(*Requirements()));
    f.SetLines(TTNumbered(3), 0, 0);
    // Taking the old requirements off and putting the new ones on must share one undo entry;
    // otherwise the single Get below would not bring the two old lines back.
    const int steps = Doc().OblOtkat->Count();
    f.ActPlace->trigger();
    ASSERT_TRUE(Requirements());
    EXPECT_EQ(TextsOf(*Requirements()).size(), 3);
    EXPECT_EQ(Doc().OblOtkat->Count(), steps + 1);
    Doc().OblOtkat->Get();
    ASSERT_TRUE(Requirements());
    EXPECT_EQ(TextsOf(*Requirements()).size(), 2);
}

TEST_F(FormTT, FailedPlacingPutsTheOldRequirementsBack)
{
    MakeStamp();
    QStringList old = TTNumbered(2);
    PlaceTechRequirements(old, 3.5);
    ASSERT_TRUE(Requirements());
    // Kept as strings, because the element itself may not survive the attempt.
    const QStringList before = TextsOf(*Requirements());
    TFormTT f;
    // 200 paragraphs are too many for the sheet, which forces the failure.
    f.SetLines(TTNumbered(200), 0, 0);
    f.ActPlace->trigger();
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Тех.требования не разместить на чертеже автоматически")});
    // The editor closes as accepted even though nothing new was placed.
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_TRUE(Requirements());
    EXPECT_EQ(TextsOf(*Requirements()), before);
}

// Closing without placing (the title bar's button, Esc, "Выход") after
// typing asks first: "Отмена" keeps the editor and the text, "Нет" drops
// the text, "Сохранить" places it (with a title block) or writes it to a
// text file (without). Nothing typed, or the text as last saved, closes
// unasked.
TEST_F(FormTT, TypedTextIsAskedAboutBeforeItIsDropped)
{
    const QString question = QStringLiteral("Сохранить изменения в технических требованиях?");
    enum TWay { wTitleBar, wEsc, wExit };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("тт.txt"));
    // The pass without a title block has to come first: the window is shared by all passes, and a
    // title block once made stays on it.
    for (const bool stamp : {false, true}) {
        if (stamp)
            MakeStamp();
        for (const TWay way : {wTitleBar, wEsc, wExit}) {
            SCOPED_TRACE(::testing::Message() << "stamp " << stamp << " way " << int(way));
            const auto close = [way](TFormTT &F) {
                if (way == wTitleBar)
                    F.close();
                else if (way == wEsc)
                    QTest::keyClick(F.Memo, Qt::Key_Escape);
                else
                    F.ActExit->trigger();
                QCoreApplication::processEvents();
            };
            {
                // Untouched.
                TFormTT f;
                f.show();
                Boxes.Texts.clear();
                close(f);
                EXPECT_TRUE(Boxes.Texts.isEmpty());
                EXPECT_FALSE(f.isVisible());
            }
            TFormTT f;
            f.show();
            // Typed as one key press carrying the whole text.
            QTest::sendKeyEvent(QTest::Press, f.Memo, Qt::Key_unknown, QStringLiteral("Покрытие лаком"),
                                Qt::NoModifier);
            // Makes sure the key press really changed the opening text, since an untouched editor
            // closes without a question.
            ASSERT_NE(f.Lines(), QStringList{TTNumberPrefix(1)});
            const QStringList typed = f.Lines();
            // One editor serves all the answers. "Нет" closes it, but its lines and their unsaved
            // state remain, so it can be shown and asked about again.
            for (const int answer : {mrCancel, mrNo}) {
                Boxes.Texts.clear();
                Boxes.Answer = answer;
                f.show();
                close(f);
                EXPECT_EQ(Boxes.Texts, QStringList{question});
                EXPECT_EQ(f.isVisible(), answer == mrCancel);
                EXPECT_EQ(f.Lines(), typed);
                EXPECT_EQ(f.result(), int(QDialog::Rejected));
            }
            // Neither answer may place anything; this also confirms that the previous way left the
            // sheet without requirements.
            EXPECT_FALSE(Requirements());
            // Saved: placed on the sheet, or written to a file and then
            // closed unasked.
            Boxes.Texts.clear();
            Boxes.Answer = mrSave;
            f.show();
            // Must exist before closing starts, because without a title block the save dialog
            // opens during the close.
            TOneFileRunner runner(file);
            close(f);
            EXPECT_FALSE(f.isVisible());
            if (stamp) {
                EXPECT_EQ(f.result(), int(QDialog::Accepted));
                ASSERT_TRUE(Requirements());
                EXPECT_EQ(TextsOf(*Requirements()), typed);
                // Undo takes the requirements off again, so the next way's editor opens on a sheet
                // holding none.
                Doc().OblOtkat->Get();
                ASSERT_FALSE(Requirements());
            } else {
                EXPECT_EQ(runner.Titles(), QStringList{QStringLiteral("Сохранение текстового файла")});
                EXPECT_EQ(ReadTextLines(file), typed);
                Boxes.Texts.clear();
                f.show();
                close(f);
                EXPECT_TRUE(Boxes.Texts.isEmpty());
            }
        }
    }
}
