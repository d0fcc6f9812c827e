// The dimension input dialog: its show-and-hide state without widgets as a
// table of openings and button presses, the checks of the star and of the
// value before the fits dialog, and what "ОК" writes; then both dialogs
// offscreen with their keys.
#include "DopuskFixture.h"
#include "RazmFixtures.h"

#include "draft2d/commands/RazmInput.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/ui/Form81.h"
#include "draft2d/ui/Form811.h"
#include "draft2d/ui/FormParRazm.h"

#include "NullDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Puts the dialog-related state back to defaults around a test, because the style, the kind and
// the error text live in DraftState(), which outlives the fixture object.
class RazmInputTest : public RazmPlaceTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the resets below are not overwritten by it.
        RazmPlaceTest::SetUp();
        DraftState().ParRazmer = Tparraz{};
        DraftState().RazmErrorText.clear();
        // The measured length in the line record, the same field BuildLinearRazmLines fills. The
        // deviations expected later, such as -0.021 for h7, are those of a 30 mm size.
        RazmRecord(rrLine).max = 30;
    }
    void TearDown() override
    {
        // A failed quality lookup leaves its text in the shared state; without this it would still
        // be there for the next fixture.
        DraftState().RazmErrorText.clear();
        RazmPlaceTest::TearDown();
    }
    // The input dialog of a linear dimension on the screen, the fits table
    // in place.
    std::unique_ptr<TForm81> ShownLinearDialog()
    {
        // The table has to be in the settings before the form is made: without one the presenter
        // opens with the choose button disabled, and InputDialogKeys expects it enabled.
        WriteDopusk(FSettings, TestDopuskBytes());
        DraftState().RazmKind = 1;
        auto f = std::make_unique<TForm81>(false);
        f->show();
        // EXPECT and not ASSERT, because a fatal assertion does a bare return, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }
    // Created anew with each fixture object, so a table written by one test is not what the next
    // one starts with; ChooseButtonNeedsTheTable depends on that.
    TTempSettings FSettings;
};

// One opening of the dialog without widgets. Style changes the defaults before the presenter
// exists, Act presses the buttons after Open, and Check compares what is shown with what is
// stored.
struct TInputCase
{
    const char *Name;
    // Plain ints for the table; they are narrowed to uint8_t when copied into DraftState().
    int Kind, SubKind;
    bool Edit;
    std::function<void(Tparraz &)> Style;
    std::function<void(TRazmInputPresenter &)> Act;
    std::function<void(const TRazmInputPresenter &, const Tparraz &)> Check;
};

// Drives the presenter through one row at a time. In these rows kind 1 is a linear dimension, 2 an
// angular one and 3 a radius, and Edit tells a new dimension from an existing one.
TEST_F(RazmInputTest, ShowAndHideTable)
{
    WriteDopusk(FSettings, TestDopuskBytes());
    const auto noStyle = [](Tparraz &) {};
    const auto noAct = [](TRazmInputPresenter &) {};
    // Leftover deviations of 0.1 and -0.2 planted before Open. The first two rows use the same
    // pair, so that Edit alone decides whether they are cleared or kept.
    const auto deviations = [](Tparraz &st) {
        st.vdop = 0.1;
        st.ndop = -0.2;
    };
    const TInputCase cases[] = {
        {"a new dimension clears the deviations", 1, 0, false, deviations, noAct,
         [](const TRazmInputPresenter &p, const Tparraz &st) {
             EXPECT_EQ(st.vdop, 0);
             EXPECT_EQ(st.ndop, 0);
             EXPECT_EQ(p.View.Upper, 0);
             EXPECT_TRUE(p.View.UpperVisible && p.View.LowerVisible && p.View.QualityVisible);
             EXPECT_EQ(p.View.UpperCaption, QStringLiteral("Верхний допуск"));
             EXPECT_EQ(p.View.Focus, TRazmInputView::fcValue);
         }},
        {"the edit command keeps them", 1, 0, true, deviations, noAct,
         [](const TRazmInputPresenter &p, const Tparraz &st) {
             // Both the stored value and the box are checked in this row: st holds 0.1 and the
             // view shows -0.2, so Open has loaded the boxes without touching the style.
             EXPECT_EQ(st.vdop, 0.1);
             EXPECT_EQ(p.View.Lower, -0.2);
             EXPECT_FALSE(p.View.DeviationsReadOnly);
         }},
        {"chamfer proposes 45", 1, 0, false, noStyle, [](TRazmInputPresenter &p) { p.SetFaska(true); },
         [](const TRazmInputPresenter &p, const Tparraz &st) {
             // The upper box doubles as the chamfer angle, so vdop holds 45 degrees here and no
             // deviation. That is why the lower box and the quality have to disappear with it.
             EXPECT_EQ(p.View.UpperCaption, QStringLiteral("Угол фаски"));
             EXPECT_EQ(p.View.Upper, 45);
             EXPECT_EQ(st.vdop, 45);
             EXPECT_FALSE(p.View.LowerVisible);
             EXPECT_FALSE(p.View.QualityVisible);
         }},
        {"chamfer up again zeroes both", 1, 0, false, noStyle,
         [](TRazmInputPresenter &p) {
             // Pressed and released: the 45 proposed for the angle must not remain behind as an
             // upper deviation of 45 mm.
             p.SetFaska(true);
             p.SetFaska(false);
         },
         [](const TRazmInputPresenter &p, const Tparraz &st) {
             EXPECT_EQ(st.vdop, 0);
             EXPECT_EQ(st.ndop, 0);
             EXPECT_TRUE(p.View.LowerVisible);
             EXPECT_EQ(p.View.UpperCaption, QStringLiteral("Верхний допуск"));
         }},
        {"positional with diameter hides and zeroes", 1, 0, true,
         [](Tparraz &st) {
             // The row opens in edit mode, where deviations survive Open, so the zeros expected
             // below come from the positional tolerance together with the diameter and not from
             // the clearing of a new dimension.
             st.pozdop = true;
             st.vdop = 0.1;
             st.ndop = -0.1;
         },
         [](TRazmInputPresenter &p) { p.SetDiam(true); },
         [](const TRazmInputPresenter &p, const Tparraz &st) {
             EXPECT_FALSE(p.View.QualityVisible || p.View.UpperVisible || p.View.LowerVisible);
             EXPECT_EQ(st.vdop, 0);
             EXPECT_EQ(st.ndop, 0);
             EXPECT_TRUE(st.diametr && st.pozdop);
         }},
        {"thread asks for its pitch", 1, 0, false, noStyle, [](TRazmInputPresenter &p) { p.SetRezba(true); },
         [](const TRazmInputPresenter &p, const Tparraz &) {
             // The upper box now takes the pitch. A quality can still be typed, but the button
             // that picks one from the table is gone.
             EXPECT_EQ(p.View.UpperCaption, QStringLiteral("Шаг резьбы"));
             EXPECT_TRUE(p.View.QualityVisible);
             EXPECT_FALSE(p.View.ChooseVisible);
             EXPECT_FALSE(p.View.LowerVisible);
         }},
        {"chain dimensions take no attributes", 1, 2, false, [](Tparraz &st) { st.diametr = true; }, noAct,
         [](const TRazmInputPresenter &p, const Tparraz &st) {
             // Disabling the buttons is not enough: the diameter flag was set before Open and the
             // user could no longer switch it off, so Open has to drop it from the style too.
             EXPECT_FALSE(p.View.DiamEnabled || p.View.RezbaEnabled || p.View.FaskaEnabled);
             EXPECT_FALSE(st.diametr);
         }},
        {"radius: no auto placement, thread only", 3, 0, false, noStyle, noAct,
         [](const TRazmInputPresenter &p, const Tparraz &) {
             EXPECT_FALSE(p.View.AvtoEnabled || p.View.AvtoChecked);
             EXPECT_FALSE(p.View.DiamEnabled || p.View.FaskaEnabled);
             EXPECT_TRUE(p.View.RezbaEnabled);
         }},
        {"angular at degrees", 2, 0, false, [](Tparraz &st) { st.tosuraz = 0; }, noAct,
         [](const TRazmInputPresenter &p, const Tparraz &) {
             // The value box is hidden for an angle, so the focus has to start in the degrees box
             // instead; a focus on fcValue would land on an invisible widget.
             EXPECT_FALSE(p.View.ValueVisible || p.View.QualityVisible || p.View.UpperVisible);
             EXPECT_TRUE(p.View.AngleVisible && p.View.AngleDeviationsVisible && p.View.AngPrecisionVisible);
             // With tosuraz at 0 the angle is given in whole degrees, which leaves the minute and
             // second boxes out.
             EXPECT_FALSE(p.View.MinVisible || p.View.SecVisible);
             EXPECT_FALSE(p.View.DiamEnabled || p.View.RezbaEnabled || p.View.FaskaEnabled);
             EXPECT_EQ(p.View.Focus, TRazmInputView::fcDegrees);
         }},
        {"angular positional hides its deviations", 2, 0, false, [](Tparraz &st) { st.pozdop = true; }, noAct,
         [](const TRazmInputPresenter &p, const Tparraz &) {
             // The positional flag comes from the style, so the button must already be down after
             // Open, without a press.
             EXPECT_TRUE(p.View.PozDown);
             EXPECT_FALSE(p.View.AngleDeviationsVisible);
         }},
        {"quality trimmed before the lookup", 1, 0, false, noStyle,
         [](TRazmInputPresenter &p) {
             // The trailing space is deliberate: the trimmed "h7" must reach the box, the style
             // and the lookup alike.
             p.View.Quality = QStringLiteral("h7 ");
             p.ApplyQualityInput();
         },
         [](const TRazmInputPresenter &p, const Tparraz &st) {
             EXPECT_EQ(p.View.Quality, QStringLiteral("h7"));
             EXPECT_EQ(st.Kwalitet, QStringLiteral("h7"));
             // For 30 mm, h7 has a lower deviation of -21 µm, stored in millimetres as -0.021. The
             // tolerance allows for rounding in the conversion.
             EXPECT_NEAR(st.ndop, -0.021, 1e-12);
             EXPECT_TRUE(p.View.DeviationsReadOnly);
         }},
        {"a failed lookup, then editable boxes", 1, 0, false, noStyle,
         [](TRazmInputPresenter &p) {
             // The same quality is applied twice with no change by the test in between. The first
             // call sets the error text and locks the deviation boxes, the second has to clear the
             // text and unlock them.
             p.View.Quality = QStringLiteral("x9");
             p.ApplyQualityInput();
             EXPECT_TRUE(p.View.DeviationsReadOnly);
             EXPECT_FALSE(DraftState().RazmErrorText.isEmpty());
             p.ApplyQualityInput();
         },
         [](const TRazmInputPresenter &p, const Tparraz &) {
             EXPECT_FALSE(p.View.DeviationsReadOnly);
             EXPECT_TRUE(DraftState().RazmErrorText.isEmpty());
         }},
        {"shelf and auto placement exclude each other", 1, 0, false, noStyle,
         [](TRazmInputPresenter &p) { p.SetPolka(true); },
         [](const TRazmInputPresenter &p, const Tparraz &) {
             // Only the shelf is pressed; auto placement has to go up as a consequence, since a
             // text cannot be placed in both ways.
             EXPECT_TRUE(p.View.PolkaChecked);
             EXPECT_FALSE(p.View.AvtoChecked);
         }},
    };
    for (const TInputCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraftState &s = DraftState();
        // The rows share one DraftState(), so the style and the error text are reset each time;
        // otherwise a row such as the failed lookup would colour the next.
        s.ParRazmer = Tparraz{};
        s.RazmErrorText.clear();
        s.RazmKind = uint8_t(c.Kind);
        s.RazmSubKind = uint8_t(c.SubKind);
        // Runs before the presenter is built and opened, so that Open sees the planted values as
        // those left by an earlier dimension.
        c.Style(s.ParRazmer);
        TRazmInputPresenter p(c.Edit);
        p.Open();
        c.Act(p);
        c.Check(p, s.ParRazmer);
    }
}

TEST_F(RazmInputTest, AngleBoxesGiveDegrees)
{
    DraftState().RazmKind = 2;
    TRazmInputPresenter p(false);
    p.Open();
    p.View.Angle = {30, 15, 36};
    // The degrees are 0 and cannot carry a sign, so the minus sits on the minutes: -5/60, about
    // -0.0833. Losing it would turn the deviation upwards.
    p.View.AngleUpper = {0, -5, 0};
    p.View.AngleLower = {0, 0, 0};
    // The boxes are turned into numbers here at the latest, so the value and vUdop are read after
    // Close.
    p.Close();
    EXPECT_NEAR(p.Value(), 30.26, 1e-12);
    EXPECT_NEAR(DraftState().ParRazmer.vUdop, -5.0 / 60, 1e-12);
}

// A star is a single digit from 0 to 9 or nothing. In the value, a comma is accepted as the
// decimal separator, while trailing letters are refused.
TEST_F(RazmInputTest, StarAndValueChecks)
{
    TRazmInputPresenter p(false);
    p.Open();
    // -2 marks a refused text. An empty box is valid and stores -1, meaning no star, which has to
    // stay distinct from the star number 0.
    const std::pair<const char *, int> stars[] = {{"10", -2}, {"-", -2}, {"-3", -2}, {"5", 5}, {"", -1}, {"0", 0}};
    for (const auto &[text, want] : stars) {
        SCOPED_TRACE(text);
        // Planted so that a refusal can be told from a write: for "10" the field must still be -2
        // afterwards, while "5" replaces it with 5.
        DraftState().ParRazmer.zwezda = -2;
        QString error;
        const bool ok = p.LeaveStar(QString::fromUtf8(text), error);
        EXPECT_EQ(ok, want != -2);
        EXPECT_EQ(DraftState().ParRazmer.zwezda, want);
        EXPECT_EQ(error, ok ? QString() : QStringLiteral("Значение должено быть в интервале от 0 до 9"));
        // A refused star also empties the box in the view, so the bad text is not shown again.
        if (!ok) {
            EXPECT_TRUE(p.View.Star.isEmpty());
        }
    }
    QString size, error;
    EXPECT_FALSE(p.ChooseQuality(QStringLiteral("2x"), size, error));
    EXPECT_EQ(error, QStringLiteral("Ошибка при вводе числа"));
    EXPECT_TRUE(p.ChooseQuality(QStringLiteral("25,5"), size, error));
    // The size is handed on as typed, with its comma, while the view already holds the number
    // 25.5.
    EXPECT_EQ(size, QStringLiteral("25,5"));
    EXPECT_EQ(p.View.Value, 25.5);
}

TEST_F(RazmInputTest, ChooseButtonNeedsTheTable)
{
    {
        // The inner scope ends the first presenter before the table is written. No table has been
        // stored for this fixture yet, so choosing must be disabled.
        TRazmInputPresenter p(false);
        p.Open();
        EXPECT_FALSE(p.View.ChooseEnabled);
    }
    WriteDopusk(FSettings, TestDopuskBytes());
    // A second presenter is made after the write; the test makes no claim that one already open
    // notices a new table.
    TRazmInputPresenter p(false);
    p.Open();
    EXPECT_TRUE(p.View.ChooseEnabled);
}

// Takes the input through Close and ApplyRazmInput into both text records and the dimension
// element. Sub-type 3 keeps no text under the line, so its "under" must appear neither in the
// record nor in txtpod.
TEST_F(RazmInputTest, OkWritesTextsAndParameters)
{
    TDraftState &s = DraftState();
    for (int sub : {0, 3}) {
        SCOPED_TRACE(sub);
        s.RazmKind = 1;
        s.RazmSubKind = uint8_t(sub);
        // The text records are shared by both passes: without clearing them, the "under" of the
        // first pass could stand where the second expects an empty text.
        RazmRecord(rrText1).tt.txt.clear();
        RazmRecord(rrText2).tt.txt.clear();
        TRazmInputPresenter p(false);
        p.Open();
        p.View.Under = QStringLiteral("under");
        p.View.Before = QStringLiteral("2x");
        p.View.Value = 25;
        // Deviations go in through the leave calls, as from boxes losing focus, and not by setting
        // the view directly.
        p.LeaveUpper(0.1);
        p.LeaveLower(-0.05);
        // Close comes before ApplyRazmInput, which reads the finished input from the presenter.
        p.Close();
        TOblBufer sheet(1);
        TRazmer *r = AddRazmer(sheet);
        ApplyRazmInput(p, *r);
        // The prefix, the value and then the deviations, marked by "#" and "$". The upper one is
        // padded to the two decimals of the lower, so 0.1 reads +0.10 beside -0.05.
        EXPECT_EQ(RazmRecord(rrText1).tt.txt, TFontRenderer::ConvertText(QStringLiteral("2x25#+0.10$-0.05$")));
        EXPECT_EQ(RazmRecord(rrText2).tt.txt, sub == 3 ? QString() : QStringLiteral("under"));
        EXPECT_EQ(r->txtpod, sub == 3 ? QString() : QStringLiteral("under"));
        EXPECT_EQ(r->Zna, 25);
        EXPECT_EQ(r->vd, 0.1);
        EXPECT_EQ(r->nd, -0.05);
        // The fixture measures text at 3 mm per character, so the stored length must follow the
        // converted text and not the one typed.
        EXPECT_NEAR(RazmRecord(rrText1).tt.dlina, RazmRecord(rrText1).tt.txt.size() * 3, 1e-12);
        // AddRazmer redirected the output into the dimension's own buffer, which dies with the
        // sheet at the end of this pass; the pointer must not outlive it.
        s.OutBufer = &Layer;
    }
}

// --- The dialogs offscreen ---------------------------------------------------

TEST_F(RazmInputTest, InputDialogKeys)
{
    // Collects the message texts in order. They pile up through the test: the star message comes
    // first, the one about the value second.
    TBoxRecorder boxes;
    const std::unique_ptr<TForm81> shown = ShownLinearDialog();
    TForm81 &f = *shown;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Формирование размерной надписи"));
    EXPECT_TRUE(f.SpeedButton1->isEnabled());
    // A new linear dimension starts in the value box, the widget side of the fcValue checked in
    // ShowAndHideTable.
    EXPECT_EQ(QApplication::focusWidget(), f.NumZna);
    // Enter in the quality box applies it: the table's deviations, grey and read-only.
    f.EditKv->setFocus();
    f.EditKv->setText(QStringLiteral("g6 "));
    QTest::keyClick(f.EditKv, Qt::Key_Return);
    EXPECT_TRUE(f.NumEditVd->isReadOnly());
    // For 30 mm, g6 has an upper deviation of -7 µm, shown as -0.007. The text typed had a
    // trailing space, which the quality box must lose as well.
    EXPECT_EQ(f.NumEditVd->text(), QStringLiteral("-0.007"));
    EXPECT_EQ(f.EditKv->text(), QStringLiteral("g6"));
    EXPECT_NE(QApplication::focusWidget(), f.NumEditVd);   // read-only boxes are passed over
    // A star of 10: the message, the box emptied and focused.
    f.EditZvezda->setFocus();
    f.EditZvezda->setText(QStringLiteral("10"));
    QTest::keyClick(f.EditZvezda, Qt::Key_Return);
    // ASSERT, because the next line indexes the list and would read past its end if no message
    // came.
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Значение должено быть в интервале от 0 до 9"));
    EXPECT_TRUE(f.EditZvezda->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), f.EditZvezda);
    // Chamfer: 45 under "Угол фаски", the lower box hidden.
    f.SBFaska->click();
    EXPECT_EQ(f.LabelVd->text(), QStringLiteral("Угол фаски"));
    EXPECT_EQ(f.NumEditVd->text(), QStringLiteral("45"));
    EXPECT_FALSE(f.NumEditNd->isVisible());
    // "Выбрать..." with a value that is no number opens nothing.
    f.SBFaska->click();
    f.NumZna->setText(QStringLiteral("-"));
    f.SpeedButton1->click();
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_EQ(boxes.Texts[1], QStringLiteral("Ошибка при вводе числа"));
    // The decimal separator key does nothing in the angle boxes.
    QTest::keyClick(f.ZnaGra, Qt::Key_Period);
    QTest::keyClick(f.NumZna, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

// The size arrives as text and selects the part of the table to show. The test table covers 30 but
// not 31, which gives both states of the dialog.
TEST_F(RazmInputTest, FitsDialog)
{
    WriteDopusk(FSettings, TestDopuskBytes());
    {
        TForm811 f(QStringLiteral("30"));
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Допуска и посадки (мкм)"));
        EXPECT_EQ(f.LabelSize->text(), QStringLiteral("Значение размера = 30 мм."));
        ASSERT_EQ(f.StringGrid1->columnCount(), 5);
        EXPECT_EQ(f.StringGrid1->item(1, 0)->text(), QStringLiteral("До 30"));
        EXPECT_EQ(f.StringGrid2->item(0, 4)->text(), QStringLiteral("F7"));
        EXPECT_FALSE(f.LabelNoTable->isVisible());
        // The shaft and hole grids take turns: showing one has to hide the other, since Enter is
        // answered by the grid in view.
        f.ButtonHole->click();
        EXPECT_TRUE(f.StringGrid2->isVisible());
        EXPECT_FALSE(f.StringGrid1->isVisible());
        // Row 0, column 2 of the hole grid holds G6. Enter accepts the dialog and must put that
        // text both in Chosen() and in the style.
        f.StringGrid2->setCurrentCell(0, 2);
        QTest::keyClick(f.StringGrid2, Qt::Key_Return);
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.Chosen(), QStringLiteral("G6"));
        EXPECT_EQ(DraftState().ParRazmer.Kwalitet, QStringLiteral("G6"));
    }
    TForm811 f(QStringLiteral("31"));
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // When no range fits the size, the label stands in place of both grids, and the shaft button
    // goes too, so that there is nothing to pick.
    EXPECT_TRUE(f.LabelNoTable->isVisible());
    EXPECT_FALSE(f.StringGrid1->isVisible() || f.StringGrid2->isVisible() || f.ButtonShaft->isVisible());
}

} // namespace

// Numbers stay as typed: an exponent is kept in the box, and what does not
// read as a finite number is refused by name at Enter and at "ОК" instead of
// losing its "e" ("1e999" read as 1999) or keeping the old value unseen.
TEST_F(RazmInputTest, TypedNumbersAreKeptOrRefused)
{
    TBoxRecorder boxes;
    const std::unique_ptr<TForm81> shown = ShownLinearDialog();
    TForm81 &f = *shown;
    struct TCase
    {
        const char *Typed;
        bool Refused;
        double Value;
    };
    // 1e999 is beyond the range of a double, about 1.8e308, and reads as no finite number. "1e"
    // lacks its exponent digits. The last two are valid, one of them with a comma.
    const TCase cases[] = {{"1e999", true, 0}, {"-1e999", true, 0}, {"1e", true, 0}, {"1e2", false, 100},
                           {"2,5e-1", false, 0.25}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        boxes.Texts.clear();
        f.NumZna->setFocus();
        f.NumZna->clear();
        // Typed key by key, so that the box's own key handling sees the "e" and the signs; setText
        // would bypass it.
        QTest::keyClicks(f.NumZna, QString::fromLatin1(c.Typed));
        EXPECT_EQ(f.NumZna->text(), QString::fromLatin1(c.Typed));
        QTest::keyClick(f.NumZna, Qt::Key_Return);
        // A refusal gives exactly one message and a valid number gives none; comparing the whole
        // list catches a doubled message too.
        EXPECT_EQ(boxes.Texts, c.Refused ? QStringList{QStringLiteral("Ошибка при вводе числа")} : QStringList{});
    }
    // "ОК" with a value that does not read keeps the dialog at that box;
    // leaving the box (as the click on "ОК" does) keeps what was typed.
    boxes.Texts.clear();
    f.NumZna->setText(QStringLiteral("1e999"));
    f.ButtonOk->setFocus();
    // Sent straight to the box, so that its leave handling runs whether or not the platform
    // delivered a focus event for the setFocus above.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(f.NumZna, &out);
    EXPECT_EQ(f.NumZna->text(), QStringLiteral("1e999"));
    f.ButtonOk->click();
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Ошибка при вводе числа")});
    EXPECT_TRUE(f.isVisible());
    // The focus was moved to the button before the click, so finding it in the value box shows
    // that the refusal brought it back.
    EXPECT_EQ(QApplication::focusWidget(), f.NumZna);
    // The same dialog must still be usable after a refusal: with a readable value, the next click
    // accepts it and the view holds 100.
    f.NumZna->setText(QStringLiteral("1e2"));
    f.ButtonOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(f.Presenter.View.Value, 100);

    // The dimension style's number boxes keep the exponent too and refuse
    // the height out of range.
    const double height = DraftState().ParRazmer80.htxtrn;
    boxes.Texts.clear();
    TFormParRazm style(false);
    style.ComboBox2->lineEdit()->clear();
    QTest::keyClicks(style.ComboBox2->lineEdit(), QStringLiteral("1e999"));
    EXPECT_EQ(style.ComboBox2->currentText(), QStringLiteral("1e999"));
    // Called directly, as the accepting button would. The result and the height are both checked,
    // because a refusal must come before anything is written to the style.
    style.accept();
    EXPECT_NE(style.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(DraftState().ParRazmer80.htxtrn, height);
}
