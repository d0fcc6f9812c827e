// The dimension style: its values through the dialog "Параметры размеров",
// the number checks with their messages, the style given to existing
// dimensions, and the defaults of a settings file without "Sizes".
#include "CommandsFixtures.h"

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"
#include "draft2d/ui/FormParRazm.h"

#include "NullDialogs.h"
#include "TempSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps a copy of the two style records of the shared drafting state around each test, because the
// tests overwrite them directly or through the code under test. The style is reached by four
// routes here: reading and writing a set of text values, the dialog built on the same state,
// applying the style to dimensions already on a sheet, and reloading a settings file. The last
// route works on a state object of its own, so it does not depend on the saved copies.
class RazmStyle : public CommandsTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so saving and restoring both happen
        // while its environment exists.
        CommandsTest::SetUp();
        FSaved = DraftState().ParRazmer80;
        FSavedOpt = DraftState().ParRazmer;
    }
    void TearDown() override
    {
        DraftState().ParRazmer80 = FSaved;
        DraftState().ParRazmer = FSavedOpt;
        CommandsTest::TearDown();
    }
    Tparraz80 FSaved;
    Tparraz FSavedOpt;
};

TEST_F(RazmStyle, ArrowSizeThenTextHeightAreCheckedWithTheNumberChecksMessages)
{
    struct TCase
    {
        const char *Arrow, *Height;
        // The field whose check failed; None means both numbers were accepted, and then Message is
        // null.
        TParRazmField Refused;
        const char *Message;
    };
    // The first two rows sit exactly on the limits, 10 and 1000 above, 1 and 0.1 below, so the
    // ranges include their ends. In the last row both numbers are bad, yet a single message is
    // expected: checking stops at the arrow size.
    const TCase cases[] = {
        {"10", "1000", TParRazmField::None, nullptr},
        {"1", "0,1", TParRazmField::None, nullptr},
        {"10.01", "5", TParRazmField::ArrowSize, "Значение должно быть в интервале от 1 до 10"},
        {"0,5", "5", TParRazmField::ArrowSize, "Значение должно быть в интервале от 1 до 10"},
        {"5", "1000.5", TParRazmField::TextHeight, "Значение должно быть в интервале от 0.1 до 1000"},
        {"5", "", TParRazmField::TextHeight, "Ошибка при вводе числа"},
        {"x", "1000.5", TParRazmField::ArrowSize, "Ошибка при вводе числа"},   // the arrow first
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Arrow << " / " << c.Height);
        // Each case starts from the default style, which is what a refused write is compared with
        // below.
        DraftState().ParRazmer80 = Tparraz80{};
        TBoxRecorder boxes;
        TParRazmValues v = ReadParRazm();
        v.ArrowSize = QString::fromUtf8(c.Arrow);
        v.TextHeight = QString::fromUtf8(c.Height);
        EXPECT_EQ(WriteParRazm(v, false), c.Refused);
        if (c.Message) {
            ASSERT_EQ(boxes.Texts.size(), 1);
            EXPECT_EQ(boxes.Texts[0], QString::fromUtf8(c.Message));
            EXPECT_EQ(DraftState().ParRazmer80, Tparraz80{});   // nothing taken
        } else {
            EXPECT_TRUE(boxes.Texts.isEmpty());
            EXPECT_EQ(DraftState().ParRazmer80.strrazmm, v.ArrowSize.toDouble());
            EXPECT_EQ(DraftState().ParRazmer80.htxtrn, QString(v.TextHeight).replace(',', '.').toDouble());
        }
    }
}

TEST_F(RazmStyle, AnArrowKindOutsideOneToFourBecomesOneWhenTheDialogOpens)
{
    // Values on both sides of the valid range 1 to 4. The combo box index is the kind minus one,
    // so the corrected kind 1 shows as index 0, and kind 3 further down as index 2.
    for (uint8_t kind : {0, 5, 200}) {
        DraftState().ParRazmer80.strraz = kind;
        TFormParRazm form(false);
        EXPECT_EQ(form.ComboBox1->currentIndex(), 0);
        // The dialog is cancelled on purpose: the corrected kind must already be in the state from
        // opening it, not from accepting it.
        form.reject();
        // The cast makes a failure print a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(DraftState().ParRazmer80.strraz, 1) << int(kind);
    }
    DraftState().ParRazmer80.strraz = 3;
    TFormParRazm form(false);
    EXPECT_EQ(form.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(form.ComboBox1->count(), 4);
    EXPECT_FALSE(form.ComboBox1->itemIcon(3).isNull());
    // The form is never shown, so isVisible would be false for its children either way;
    // isVisibleTo tells whether the panel would appear along with the form.
    EXPECT_FALSE(form.PanelAll->isVisibleTo(&form));
    TFormParRazm forExisting(true);
    EXPECT_TRUE(forExisting.PanelAll->isVisibleTo(&forExisting));
}

TEST_F(RazmStyle, TheDialogMovesEveryValueAndTheDefaultFontIsEmpty)
{
    // A reference, not a copy, so the checks after accept() read what the dialog wrote.
    Tparraz80 &st = DraftState().ParRazmer80;
    st.FontName = QStringLiteral("Some font nobody has");
    st.htxtrn = 3.5;
    TFormParRazm form(false);
    EXPECT_EQ(form.cbFont->currentIndex(), 0);   // unknown: "По умолчанию"
    EXPECT_EQ(form.cbFont->itemText(0), QStringLiteral("По умолчанию"));
    EXPECT_EQ(form.ComboBox2->currentText(), QStringLiteral("3.5"));
    // Index 3 is stored as arrow kind 4, while the indexes of ComboBox4, ComboboxTL and ComboboxTU
    // are stored as they are.
    form.ComboBox1->setCurrentIndex(3);
    form.ComboBox2->setEditText(QStringLiteral("7,5"));
    form.ComboBox4->setCurrentIndex(2);
    form.ComboBox5->setEditText(QStringLiteral("2.0"));
    form.cbItalic->setChecked(false);
    form.ComboboxTL->setCurrentIndex(3);
    form.ComboboxTU->setCurrentIndex(2);
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(st.strraz, 4);
    EXPECT_EQ(st.htxtrn, 7.5);
    EXPECT_EQ(st.KakKw, 2);
    EXPECT_EQ(st.strrazmm, 2.0);
    // The unknown font fell back to the first entry, and accepting that entry stores an empty name
    // in place of the old one.
    EXPECT_TRUE(st.FontName.isEmpty());
    EXPECT_FALSE(st.Italic);
    EXPECT_EQ(DraftState().ParRazmer.toslraz, 3);
    EXPECT_EQ(DraftState().ParRazmer.tosuraz, 2);
}

TEST_F(RazmStyle, KeysOfTheDialog)
{
    TBoxRecorder boxes;
    TFormParRazm form(false);
    form.show();
    // QApplication::focusWidget reports a widget only while the application has an active window,
    // so the form is activated before focus is checked.
    QApplication::setActiveWindow(&form);
    // Only number keys in the editable boxes: comma and point both.
    form.ComboBox5->lineEdit()->clear();
    // The letter is dropped and 12,5 remains, a well-formed number above the limit of 10, so the
    // Enter that follows must be refused.
    QTest::keyClicks(form.ComboBox5->lineEdit(), QStringLiteral("1a2,5"));
    EXPECT_EQ(form.ComboBox5->currentText(), QStringLiteral("12,5"));
    // Enter is "ОК": the refused size keeps the dialog open, its box focused.
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxes.Texts.size(), 1);
    QWidget *focus = QApplication::focusWidget();
    // An editable combo box may hold the focus itself or through its line edit; both count.
    EXPECT_TRUE(focus == form.ComboBox5 || focus == form.ComboBox5->lineEdit());
    form.ComboBox5->setEditText(QStringLiteral("2,5"));
    // This time Enter is sent to the line edit, so it has to work from inside the box as well as
    // on the form.
    QTest::keyClick(form.ComboBox5->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(DraftState().ParRazmer80.strrazmm, 2.5);
    // Esc is "Отмена": nothing taken.
    TFormParRazm again(false);
    again.show();
    // 9 is a valid size, so the 2.5 found afterwards shows that Esc discarded it and not that a
    // check refused it.
    again.ComboBox5->setEditText(QStringLiteral("9"));
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(DraftState().ParRazmer80.strrazmm, 2.5);
    // Tab runs down the form.
    const std::vector<QWidget *> order{again.ComboBox1, again.ComboBox2, again.ComboBox4, again.ComboBox5,
                                       again.cbFont,    again.cbItalic,  again.ComboboxTL, again.ComboboxTU};
    std::vector<QWidget *> chain;
    QWidget *w = again.ComboBox1;
    // The focus chain is a ring that also holds widgets not listed in the order, so the walk keeps
    // just the listed ones and stops on returning to its start.
    do {
        if (std::find(order.begin(), order.end(), w) != order.end() &&
            std::find(chain.begin(), chain.end(), w) == chain.end())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != again.ComboBox1);
    EXPECT_EQ(chain, order);
}

// A linear or angular dimension of sub-type 3 with a dimension line whose
// ends carry Start and End, and a text.
std::unique_ptr<TRazmer> Razmer(uint8_t Kind, uint8_t SubType, uint16_t Start, uint16_t End)
{
    // Later tests find the parts by index: 0 is the dimension line, 1 the arc, 2 a line without
    // end marks, 3 the text.
    auto r = std::make_unique<TRazmer>(TPColor{});
    r->tiprazm = Kind;
    r->podtip = SubType;
    r->strmm = 5;
    AddLin(r->NestedBufer(), TPColor{}, 2, Start, End, -1, LIN{{0, 0}, {50, 0}});
    AddDug(r->NestedBufer(), TPColor{}, 2, Start, End, -1, DUGA{true, {10, 0}, {0, 10}, {0, 0}});
    AddLin(r->NestedBufer(), TPColor{}, 2, 0, 0, -1, LIN{{0, 0}, {0, 20}});
    auto t = std::make_unique<TText>(TPColor{});
    t->Tte.txt = QStringLiteral("50");
    t->Tte.hsim = 5;
    r->NestedBufer()->Add(std::move(t));
    return r;
}

TEST_F(RazmStyle, ApplyToAllKeepsTheCommonLinesMarksAndTheTexts)
{
    // Every value here differs from what Razmer builds (marks 1 or 4, arrow size 5, text height
    // 5), so a part left untouched is noticed.
    Tparraz80 &st = DraftState().ParRazmer80;
    st.strraz = 2;
    st.strrazmm = 3.5;
    st.htxtrn = 7;
    st.FontName = QStringLiteral("Serif");
    st.Italic = false;
    TOblOkn doc(QString(), 1);
    doc.Activate();
    TOblWid &view = *DraftState().CurrentLayers;
    TOblBufer &layer0 = *view.Items(0), &layer1 = *view.Items(1);
    layer1.Add(Razmer(1, 3, 4, 4));   // linear, common line: its end keeps 4
    layer1.Add(Razmer(2, 3, 4, 4));   // angular: its start keeps 4
    layer1.Add(Razmer(1, 0, 4, 1));   // plain: both change
    // A dimension nested in a block, to show that the style also reaches inside blocks.
    auto block = std::make_unique<TBlock>(TPColor{}, QStringLiteral("B"), false);
    block->NestedBufer()->Add(Razmer(1, 0, 1, 1));
    layer1.Add(std::move(block));
    layer0.Add(Razmer(1, 0, 1, 1));   // layer 0 is left alone
    ApplyStyleToAllRazmers();

    // Returns the start and end mark codes of one nested part, widened to int for comparison with
    // the plain pairs below.
    auto ends = [](const TElement *R, int I) {
        const TElement *e = R->NestedBufer()->Items(I);
        return std::pair<int, int>(e->tipns, e->tipks);
    };
    const TElement *lin3 = layer1.Items(0), *ang3 = layer1.Items(1), *plain = layer1.Items(2);
    EXPECT_EQ(ends(lin3, 0), std::pair(2, 4));
    // The arc of a linear dimension follows the same rule as its line: which end keeps its 4
    // depends on the kind of the dimension, not on the shape of the part.
    EXPECT_EQ(ends(lin3, 1), std::pair(2, 4));
    EXPECT_EQ(ends(ang3, 0), std::pair(4, 2));
    EXPECT_EQ(ends(plain, 0), std::pair(2, 2));
    EXPECT_EQ(ends(plain, 2), std::pair(0, 0));   // no marks: none given
    EXPECT_EQ(static_cast<const TRazmer *>(plain)->strmm, 3.5);
    const TElement *inBlock = layer1.Items(3)->NestedBufer()->Items(0);
    EXPECT_EQ(ends(inBlock, 0), std::pair(2, 2));
    EXPECT_EQ(ends(layer0.Items(0), 0), std::pair(1, 1));
    const StrTxtNew &t = static_cast<const TText *>(plain->NestedBufer()->Items(3))->Tte;
    EXPECT_EQ(t.txt, QStringLiteral("50"));
    EXPECT_EQ(t.hsim, 7);
    EXPECT_EQ(t.FontName, QStringLiteral("Serif"));
    EXPECT_FALSE(t.Italic);
}

// The sheet counts as changed after the style is applied to its dimensions
// (closing it asks to save), and one undo brings every dimension back; a
// sheet without dimensions is left unchanged.
TEST_F(RazmStyle, ApplyToAllChangesTheSheetInOneUndoStep)
{
    DraftState().ParRazmer80.strraz = 2;
    for (const bool withDimensions : {true, false}) {
        SCOPED_TRACE(withDimensions);
        TOblOkn doc(QString(), 1);
        doc.Activate();
        TOblBufer &layer = *DraftState().CurrentLayers->Items(1);
        // Present in both passes, so the sheet without dimensions is still not empty. It also
        // takes index 0, which puts the dimension at 1 and the block at 2.
        AddLin(&layer, TPColor{}, 2, 0, 0, -1, LIN{{0, 0}, {10, 0}});
        if (withDimensions) {
            layer.Add(Razmer(1, 0, 1, 1));
            auto block = std::make_unique<TBlock>(TPColor{}, QStringLiteral("B"), false);
            block->NestedBufer()->Add(Razmer(1, 0, 1, 1));
            layer.Add(std::move(block));
        }
        // Clears the changed flag after the sheet is filled, so that a set flag below can come
        // only from applying the style.
        doc.SetEditOkn(false);   // as after a save
        ASSERT_FALSE(doc.GetEditOkn());
        TOtkat &undo = *CurrentUndoList();
        // The undo count is compared with this starting value, so steps already in the list do not
        // matter. Two dimensions are changed, one of them in a block, yet just one step may be
        // added.
        const int steps = undo.Count();
        ApplyStyleToAllRazmers();
        EXPECT_EQ(doc.GetEditOkn(), withDimensions);
        EXPECT_EQ(undo.Count(), steps + (withDimensions ? 1 : 0));
        if (!withDimensions)
            continue;
        EXPECT_EQ(layer.Items(1)->NestedBufer()->Items(0)->tipns, 2);
        undo.Get();
        // Checked with ASSERT because the lines below index into the layer. The dimension and the
        // block are looked up anew after the undo.
        ASSERT_EQ(layer.Count(), 3);
        EXPECT_EQ(layer.Items(1)->NestedBufer()->Items(0)->tipns, 1);
        // From the block to its dimension, then to the dimension line.
        EXPECT_EQ(layer.Items(2)->NestedBufer()->Items(0)->NestedBufer()->Items(0)->tipns, 1);
        EXPECT_EQ(undo.Count(), steps);
    }
}

TEST_F(RazmStyle, ASettingsFileWithoutSizesGivesTheDefaults)
{
    TTempSettings temp;
    const QString file = temp.Settings + QStringLiteral("Settings.xml");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><Drawings><GridStep>1</GridStep></Drawings></Settings>");
    // Closing flushes the text to disk before the file is read back by its name.
    f.close();
    TDraftModuleState draft;
    // Filled with values unlike the defaults checked below, so the reload has to replace them and
    // not merely leave them alone.
    draft.ParRazmer80 = Tparraz80{2, 3, 9, 9, QStringLiteral("Serif"), false};
    draft.ParRazmer.toslraz = 3;
    draft.ParRazmer.tosuraz = 0;
    TVtParams params(file, false, &draft);
    params.Reload();
    // Covers the whole record at once; the literal checks after it pin down the default values
    // themselves, which this comparison alone would not.
    EXPECT_EQ(draft.ParRazmer80, Tparraz80{});
    EXPECT_EQ(draft.ParRazmer80.htxtrn, 5.0);
    EXPECT_EQ(draft.ParRazmer80.strraz, 1);
    EXPECT_EQ(draft.ParRazmer80.strrazmm, 5.0);
    EXPECT_TRUE(draft.ParRazmer80.Italic);
    EXPECT_EQ(draft.ParRazmer.toslraz, 1);
    EXPECT_EQ(draft.ParRazmer.tosuraz, 1);
}

} // namespace
