// The title-block editor offscreen on a drafting window of the recording
// host: the border made on OK, the orientation rule, Cancel and "Удалить",
// the requirements kept over a new title block, the preview's colours, cell
// picking, value lists, keys, and the specification mode.
#include "../draft2d_editor/Child2DHarness.h"

#include "draft2d/annotation/KomShtamp.h"
#include "draft2d/annotation/TextFit.h"
#include "draft2d/annotation/ui/FormShtamp.h"
#include "draft2d/editor/GetMaterial.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An empty command that lends its class to the name "TcmOformTT", so that the dialog can meet a
// current command of that name without the real one running.
class TcmOformTTUnderTest : public TcmCommand
{
public:
    using TcmCommand::TcmCommand;
};

// The accessors look up the window's document on each call and keep no pointers, because OK,
// delete and undo change the layer's elements between one check and the next.
struct FormShtamp : ::testing::Test, TChild2DFixture
{
    TChild2D *W = nullptr;
    void SetUp() override
    {
        W = NewWindow();
        W->MakeSheetCurrent();
    }
    TOblOkn &Doc() { return *W->OknObl(); }
    TOblBufer &SheetLayer() { return *Doc().Items(0)->Items(1); }
    TListStamp &List() { return *Doc().ListStampOkn; }
    // Finds the first title block on the layer by its element kind. Null means there is none, and
    // the tests use that as the sign that nothing was drawn or all was removed.
    TStamp *Stamp()
    {
        for (int i = 0; i < SheetLayer().Count(); ++i)
            if (SheetLayer().Items(i)->nom == ekStamp)
                return static_cast<TStamp *>(SheetLayer().Items(i));
        return nullptr;
    }
    // Finds a value cell by its title and passes over the fixed cells. Gives -1 if the present
    // form has no such cell. The dialog's SelectedCell counts from 1, with 0 for no cell, so tests
    // compare it with this index + 1.
    int CellIndex(const char *Title)
    {
        for (int i = 0; i < List().Count(); ++i)
            if (!List().Items(i).fics && List().Items(i).fics_txt == QString::fromUtf8(Title))
                return i;
        return -1;
    }
    // A click in the preview at a point in millimetres.
    static void ClickMm(TFormShtamp &F, double X, double Y)
    {
        // ToPixel applies the preview's own scale, so the click lands on the right spot at
        // whatever size the preview has.
        QTest::mouseClick(F.PaintBox1, Qt::LeftButton, {}, F.PaintBox1->ToPixel(X, Y).toPoint());
    }
    void ClickCell(TFormShtamp &F, int Index)
    {
        // The centre is used because a point on a cell's edge picks nothing.
        const TMasStamp &c = List().Items(Index);
        ClickMm(F, (c.GLeft + c.GRight) / 2.0, (c.GTop + c.GBottom) / 2.0);
    }
    // A title block made through the dialog: form 1 on A4 portrait.
    void MakeStamp(int Form = 1, int Format = 4)
    {
        TFormShtamp f(false);
        f.show();
        // setCurrentIndex alone doesn't emit activated, which Qt sends only for a choice by the
        // user, so the signal is emitted by hand. Forms count from 1 and the list from 0, hence
        // Form - 1.
        f.ComboBoxForma->setCurrentIndex(Form - 1);
        emit f.ComboBoxForma->activated(Form - 1);
        f.ComboBoxFormat->setCurrentIndex(Format);
        emit f.ComboBoxFormat->activated(Format);
        f.ButtonOk->click();
        ASSERT_TRUE(Stamp());
    }
};

} // namespace

TEST_F(FormShtamp, NewSheetBorderOnOk)
{
    struct Case
    {
        bool Horizontal;
        double W, H;
    };
    // Format entry 1 gives a sheet of 594 by 841 upright, with the sides swapped when horizontal.
    // Both cases use the same sheet, so the undo at the end of the first is what lets the second
    // start without a title block.
    for (const Case c : {Case{false, 594, 841}, Case{true, 841, 594}}) {
        SCOPED_TRACE(c.Horizontal);
        TFormShtamp f(false);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Формирование основной надписи"));
        f.show();
        EXPECT_EQ(f.ComboBoxForma->currentIndex(), 0);
        EXPECT_EQ(f.ComboBoxFormat->currentIndex(), 1);
        // There is no title block yet, so there is nothing to delete.
        EXPECT_FALSE(f.ButtonDelete->isVisible());
        (c.Horizontal ? f.ButtonHorizontal : f.ButtonVertical)->click();
        // Counted just before OK, so that the difference below is what OK alone records.
        const int steps = Doc().OblOtkat->Count();
        f.ButtonOk->click();
        ASSERT_TRUE(Stamp());
        EXPECT_EQ(Stamp()->Width, c.W);
        EXPECT_EQ(Stamp()->Height, c.H);
        // The block must hold its cells' lines and texts, not merely a frame, hence the lower
        // bound on its elements.
        EXPECT_GT(Stamp()->Structur.Count(), 50);
        EXPECT_EQ(List().NomerStamp, 1);
        EXPECT_EQ(DraftState().StampOrientation, c.Horizontal ? 0 : 1);
        EXPECT_EQ(Doc().OblOtkat->Count(), steps + 1);
        // One step takes it all away again.
        Doc().OblOtkat->Get();
        EXPECT_EQ(SheetLayer().Count(), 0);
    }
}

TEST_F(FormShtamp, A4OfMultiplicityOneStaysUpright)
{
    TFormShtamp f(false);
    f.show();
    f.ComboBoxFormat->setCurrentIndex(4);
    emit f.ComboBoxFormat->activated(4);
    // The click is expected to be turned back: at multiplicity 1 this format allows only the
    // vertical position. Multiplicity 2 lifts the rule.
    f.ButtonHorizontal->click();
    EXPECT_TRUE(f.ButtonVertical->isChecked());
    f.SpinEditKrat->setValue(2);
    f.ButtonHorizontal->click();
    EXPECT_TRUE(f.ButtonHorizontal->isChecked());
    // Back to multiplicity 1: vertical again.
    f.SpinEditKrat->setValue(1);
    EXPECT_TRUE(f.ButtonVertical->isChecked());
    f.reject();
}

TEST_F(FormShtamp, CancelPutsTheOldTextsBack)
{
    MakeStamp();
    const int k = CellIndex("Номер детали");
    ASSERT_GE(k, 0);
    // The text is put into the list before the dialog is created, so that it belongs to the state
    // Cancel has to bring back.
    List().Items(k).s[0] = QStringLiteral("СТАРЫЙ");
    TFormShtamp f(false);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Редактирование основной надписи"));
    f.show();
    ClickCell(f, k);
    ASSERT_EQ(f.SelectedCell(), k + 1);
    // Selecting everything first makes the insertion replace the old text instead of adding to it.
    f.Editstr[0]->selectAll();
    f.Editstr[0]->insert(QStringLiteral("НОВЫЙ"));   // typed: the non-ASCII keys QTest cannot send
    // Typing writes through at once.
    EXPECT_EQ(List().Items(k).s[0], QStringLiteral("НОВЫЙ"));
    // The edit has already changed the list itself, so closing the dialog isn't enough: Cancel has
    // to put the kept texts back.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(List().Items(k).s[0], QStringLiteral("СТАРЫЙ"));
}

TEST_F(FormShtamp, DeleteTakesTheLayerInOneStep)
{
    MakeStamp();
    TText *extra = nullptr;
    // A text that isn't part of the title block shows that the deletion empties the whole layer
    // and that the undo brings back the foreign element too.
    ASSERT_TRUE(AddText(SheetLayer(), TPColor{0, true}, QString(), false, 0, 5, 1, 0, 0, Pnt{50, 50},
                        QStringLiteral("на слое штампа")));
    extra = static_cast<TText *>(SheetLayer().Items(SheetLayer().Count() - 1));
    ASSERT_TRUE(extra);
    const int count = SheetLayer().Count();
    const int steps = Doc().OblOtkat->Count();
    TFormShtamp f(false);
    f.show();
    ASSERT_TRUE(f.ButtonDelete->isVisible());
    f.ButtonDelete->click();
    // Deletion closes the dialog with a result of its own, so the caller can tell it from OK and
    // Cancel.
    EXPECT_EQ(f.result(), TFormShtamp::ResultDelete);
    EXPECT_EQ(SheetLayer().Count(), 0);
    EXPECT_EQ(Doc().OblOtkat->Count(), steps + 1);
    Doc().OblOtkat->Get();
    EXPECT_EQ(SheetLayer().Count(), count);
}

TEST_F(FormShtamp, DeleteHiddenInTheRequirementsCommand)
{
    MakeStamp();
    RegisterCommandClass<TcmOformTTUnderTest>(QStringLiteral("TcmOformTT"));
    // The command is made current before the dialog is created, since the button's visibility
    // depends on it.
    SetCommand(FindCommandClass(QStringLiteral("TcmOformTT")));
    TFormShtamp f(false);
    f.show();
    EXPECT_FALSE(f.ButtonDelete->isVisible());
    f.reject();
    SetCommand(DefaultCommandClass());
}

TEST_F(FormShtamp, ReformingKeepsTheRequirements)
{
    // The block starts on format 3, and the dialog below changes it to format 2, whose upright
    // sheet is 420 by 594. The sheet is therefore drawn anew, and the requirements have to be
    // carried over.
    MakeStamp(1, 3);
    QStringList lines{QStringLiteral("   1. Первое требование"), QStringLiteral("   2. Второе")};
    PlaceTechRequirements(lines, 7.0);
    // A failed placement is reported through PendingError, so it is checked before the dialog
    // opens. Otherwise a missing block further down could be blamed on the reforming.
    ASSERT_TRUE(DraftState().PendingError.isEmpty()) << DraftState().PendingError.toStdString();
    TFormShtamp f(false);
    f.show();
    f.ComboBoxFormat->setCurrentIndex(2);
    emit f.ComboBoxFormat->activated(2);
    f.ButtonOk->click();
    ASSERT_TRUE(Stamp());
    EXPECT_EQ(Stamp()->Width, 420);
    EXPECT_EQ(Stamp()->Height, 594);
    // The requirements form a single element of kind ekTextrb, with one nested text for each line.
    const TElement *block = nullptr;
    for (int i = 0; i < SheetLayer().Count(); ++i)
        if (SheetLayer().Items(i)->nom == ekTextrb)
            block = SheetLayer().Items(i);
    ASSERT_TRUE(block);
    const TOblBufer &n = *block->NestedBufer();
    ASSERT_EQ(n.Count(), 2);
    // The height 7.0 has to survive along with the wording, so the lines can't have been rebuilt
    // at some default height.
    EXPECT_EQ(static_cast<const TText *>(n.Items(0))->Tte.hsim, 7.0);
    EXPECT_EQ(static_cast<const TText *>(n.Items(0))->Tte.txt, QStringLiteral("   1. Первое требование"));
}

TEST_F(FormShtamp, ChoosingTheFormKeepsOrResetsTexts)
{
    MakeStamp();
    const int k = CellIndex("Номер детали");
    List().Items(k).s[0] = QStringLiteral("АБВ");
    TFormShtamp f(false);
    f.show();
    // Choosing the form that is already set must not clear anything.
    emit f.ComboBoxForma->activated(0);
    EXPECT_EQ(List().Items(k).s[0], QStringLiteral("АБВ"));
    f.ComboBoxForma->setCurrentIndex(2);
    emit f.ComboBoxForma->activated(2);
    // List entry 2 is form 3. Another form brings its own set of cells, so k has no meaning until
    // the reject below restores form 1.
    EXPECT_EQ(List().NomerStamp, 3);
    for (int i = 0; i < List().Count(); ++i)
        EXPECT_TRUE(List().Items(i).s[0].isEmpty());
    f.reject();
    // Cancel has to restore the form's number together with its cells. Only then does k point to
    // the same cell again.
    EXPECT_EQ(List().NomerStamp, 1);
    EXPECT_EQ(List().Items(k).s[0], QStringLiteral("АБВ"));
}

// Fixed cells grey, filled value cells outlined in blue, empty ones not.
TEST_F(FormShtamp, PreviewColours)
{
    const int k = CellIndex("Номер детали");
    const int empty = CellIndex("Наименование детали");
    ASSERT_GE(k, 0);
    ASSERT_GE(empty, 0);
    List().Items(k).s[0] = QStringLiteral("АБВ");
    TFormShtamp f(false);
    f.show();
    // The image has the size of the preview, so positions from ToPixel can be used directly as
    // pixel positions in it.
    QImage img(f.PaintBox1->size(), QImage::Format_RGB32);
    {
        QPainter p(&img);
        f.PaintBox1->PaintTo(p);
    }
    // Takes the first fixed cell at least 15 mm wide, so that the title leaves enough of the
    // background to count.
    int fixed = -1;
    for (int i = 0; i < List().Count() && fixed < 0; ++i)
        if (List().Items(i).fics && List().Items(i).GRight - List().Items(i).GLeft >= 15)
            fixed = i;
    ASSERT_GE(fixed, 0);
    const auto rect = [&](int Index) {
        const TMasStamp &c = List().Items(Index);
        // QRectF takes the top-left corner and then the bottom-right one, and here GBottom
        // supplies the top-left.
        return QRectF(f.PaintBox1->ToPixel(c.GLeft, c.GBottom), f.PaintBox1->ToPixel(c.GRight, c.GTop)).toRect();
    };
    // Most of a fixed cell is grey (its title takes the rest).
    const QRect fr = rect(fixed).adjusted(3, 3, -2, -2);
    // Each matching pixel adds 1, since the comparison converts to 0 or 1. The mask drops the
    // unused top byte of the RGB32 format. The rectangle was trimmed on each side to keep the
    // cell's border lines out of the count.
    int grey = 0;
    for (int y = fr.top(); y <= fr.bottom(); ++y)
        for (int x = fr.left(); x <= fr.right(); ++x)
            grey += (img.pixel(x, y) & 0xFFFFFF) == 0xC0C0C0u;
    EXPECT_GT(grey, fr.width() * fr.height() / 2);
    // A blue line near the left edge of a filled cell, none in an empty one.
    const auto blueNearLeft = [&](int Index) {
        const QRect r = rect(Index);
        // Only the middle row is searched, over six pixels from the left edge, which leaves room
        // for rounding in where the outline falls.
        const int y = r.center().y();
        for (int x = r.left(); x <= r.left() + 5; ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == 0x0000FFu)
                return true;
        return false;
    };
    EXPECT_TRUE(blueNearLeft(k));
    EXPECT_FALSE(blueNearLeft(empty));
    f.reject();
}

TEST_F(FormShtamp, ClickPicksTheFirstValueCellStrictlyHoldingThePoint)
{
    TFormShtamp f(false);
    f.show();
    // A widget reports focus only in the active window, so without this the hasFocus check below
    // would fail.
    QApplication::setActiveWindow(&f);
    const int k = CellIndex("Наименование детали");
    const TMasStamp &c = List().Items(k);
    ClickCell(f, k);
    ASSERT_EQ(f.SelectedCell(), k + 1);
    EXPECT_EQ(f.LabelHint->text(), c.fics_txt);
    // The dialog has three edits and shows as many as the cell has lines, kol_str.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Editstr[size_t(i)]->isVisible(), i < c.kol_str) << i;
    EXPECT_TRUE(f.BitBtnWwod->isVisible());
    EXPECT_TRUE(f.Editstr[0]->hasFocus());
    // On its left edge: no cell holds the point strictly.
    f.BitBtnWwodClick();
    // The point has exactly the x of the left edge. A neighbour sharing that edge doesn't hold it
    // strictly either, so the result is 0.
    f.SelectCellAt(QPointF(c.GLeft, (c.GTop + c.GBottom) / 2.0));
    EXPECT_EQ(f.SelectedCell(), 0);
    // A fixed cell is never picked.
    for (int i = 0; i < List().Count(); ++i)
        if (List().Items(i).fics) {
            const TMasStamp &x = List().Items(i);
            // Nothing is selected at this point, so a result of 0 after each fixed cell's centre
            // shows that none of them was picked.
            f.SelectCellAt(QPointF((x.GLeft + x.GRight) / 2.0, (x.GTop + x.GBottom) / 2.0));
            EXPECT_EQ(f.SelectedCell(), 0) << x.fics_txt.toStdString();
        }
    f.reject();
}

// The first click on a cell brings up its hint and edits below the preview:
// the dialog keeps the width it was opened at, on each form, however long
// the hint.
TEST_F(FormShtamp, AClickOnACellKeepsTheDialogsWidth)
{
    for (int form = 0; form < 4; ++form) {
        SCOPED_TRACE(form);
        TFormShtamp f(false);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        f.ComboBoxForma->setCurrentIndex(form);
        emit f.ComboBoxForma->activated(form);
        // Lets the layout changes caused by the choice of form take effect before the width is
        // noted. Otherwise they could be mistaken for an effect of the clicks.
        QCoreApplication::processEvents();
        const int opened = f.width();
        for (int i = 0; i < List().Count(); ++i)
            if (!List().Items(i).fics) {
                ClickCell(f, i);
                QCoreApplication::processEvents();
                EXPECT_EQ(f.width(), opened) << List().Items(i).fics_txt.toStdString();
            }
    }
}

TEST_F(FormShtamp, EnterMovesThroughTheEditsToWwod)
{
    TFormShtamp f(false);
    f.show();
    QApplication::setActiveWindow(&f);
    const int k = CellIndex("Наименование детали");
    // The key sequence below needs a cell with exactly three lines, one for each edit.
    ASSERT_EQ(List().Items(k).kol_str, 3);
    ClickCell(f, k);
    f.Editstr[0]->insert(QStringLiteral("Один"));
    QTest::keyClick(f.Editstr[0], Qt::Key_Return);
    EXPECT_TRUE(f.Editstr[1]->hasFocus());
    QTest::keyClick(f.Editstr[1], Qt::Key_Return);
    EXPECT_TRUE(f.Editstr[2]->hasFocus());
    QTest::keyClick(f.Editstr[2], Qt::Key_Return);
    EXPECT_TRUE(f.BitBtnWwod->hasFocus());
    // Enter in an edit must not reach OK as the dialog's default button, so the dialog has to be
    // still open.
    EXPECT_TRUE(f.isVisible());
    // Enter on this button ends the entry: the selection goes back to 0, the typed text stays in
    // the list and the dialog remains open.
    QTest::keyClick(f.BitBtnWwod, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.SelectedCell(), 0);
    EXPECT_EQ(List().Items(k).s[0], QStringLiteral("Один"));
    f.reject();
}

TEST_F(FormShtamp, ValueListFillsTheThreeEdits)
{
    const QString folder = Settings.Params()->Paths()->TXT.Path();
    ASSERT_FALSE(folder.isEmpty());
    QDir().mkpath(folder);
    const int k = CellIndex("Наименование детали");
    const QString title = List().Items(k).fics_txt;
    {
        // The value list is found by the cell's title: the file carries that title with the ending
        // .stm and lies in the TXT folder.
        QFile file(QDir(folder).filePath(title + QStringLiteral(".stm")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One row of the list is one choice, and the bars divide it into the cell's lines, so
        // "a|b|c" fills s[0], s[1] and s[2].
        file.write("a|b|c\r\n");
    }
    TFormShtamp f(false);
    f.show();
    ClickCell(f, k);
    // Queued before the click, because the click returns only when the modal list has been closed.
    QTimer::singleShot(0, [] {
        auto *d = dynamic_cast<TFormGetMaterial *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->ListBox->setCurrentRow(0);
        d->ButtonOk->click();
    });
    f.SpeedButtonMaterialList->click();
    EXPECT_EQ(List().Items(k).s[0], QStringLiteral("a"));
    EXPECT_EQ(List().Items(k).s[1], QStringLiteral("b"));
    EXPECT_EQ(List().Items(k).s[2], QStringLiteral("c"));
    // Taking a value also ends the entry, so no cell stays selected.
    EXPECT_EQ(f.SelectedCell(), 0);
    f.reject();
}

TEST_F(FormShtamp, SpecificationMode)
{
    TFormShtamp f(true);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Формирование основной надписи спецификации"));
    f.show();
    EXPECT_FALSE(f.UpperPanel->isVisible());
    EXPECT_FALSE(f.ButtonDelete->isVisible());
    // The mode switches the list to form 3 as soon as the dialog is created, before anything is
    // chosen.
    EXPECT_EQ(List().NomerStamp, 3);
    f.ButtonOk->click();
    // In this mode OK only fills in the list's fields: the template's name, the form, the format
    // and the orientation.
    EXPECT_EQ(List().ims, TListStamp::TemplateName(3));
    EXPECT_EQ(List().NomerStamp, 3);
    EXPECT_EQ(List().Nomf, 4);
    EXPECT_EQ(List().Orienf, 1);
    EXPECT_FALSE(List().wsp_graf);
    // Nothing is drawn in this mode.
    EXPECT_FALSE(Stamp());
}

// The roughness mark goes into the title block and is read back from it.
TEST_F(FormShtamp, RoughnessMarkRoundTrip)
{
    {
        TFormShtamp f(false);
        f.show();
        f.ComboBoxFormat->setCurrentIndex(3);
        emit f.ComboBoxFormat->activated(3);
        f.ButtonVertical->click();
        f.ButtonsS[2]->click();
        // The kind is the button's index + 1, so ButtonsS[2] stands for 3, and 0 means no mark.
        EXPECT_EQ(f.RoughnessKind(), 3);
        // Pressing another button must release the first one. The next click then selects kind 3
        // again, as ButtonsS[2] is no longer pressed.
        f.ButtonsS[4]->click();
        EXPECT_FALSE(f.ButtonsS[2]->isChecked());
        f.ButtonsS[2]->click();
        f.ComboBoxRough->setCurrentText(QStringLiteral("12,5"));
        f.ButtonOk->click();
    }
    ASSERT_TRUE(Stamp());
    const TOblBufer &n = Stamp()->Structur;
    // The mark is the last element of the title block, and the check at the end of the test relies
    // on the same place to show that it is gone.
    ASSERT_EQ(n.Items(n.Count() - 1)->nom, ekSpecznak);
    // Portrait A3: the mark stands 14 mm further left, under the box.
    const TOblBufer &sign = *n.Items(n.Count() - 1)->NestedBufer();
    ASSERT_GT(sign.Count(), 0);
    const LIN &first = static_cast<const TLin *>(sign.Items(0))->Tli;
    // On the sheet of 297 by 420 the first line has to start at x = 297 - 14 - 32 = 251 and y =
    // 420 - 30 = 390.
    EXPECT_DOUBLE_EQ(first.pl1.xp, 297 - 14 - 32);
    EXPECT_DOUBLE_EQ(first.pl1.yp, 420 - 30);
    // A second dialog has to recover both the kind and the value from the title block that the
    // first one made.
    TFormShtamp g(false);
    g.show();
    EXPECT_EQ(g.RoughnessKind(), 3);
    EXPECT_TRUE(g.ButtonsS[2]->isChecked());
    EXPECT_EQ(g.ComboBoxRough->currentText(), QStringLiteral("12,5"));
    // Pressing the pressed button takes the mark away.
    g.ButtonsS[2]->click();
    EXPECT_EQ(g.RoughnessKind(), 0);
    g.ButtonOk->click();
    ASSERT_TRUE(Stamp());
    EXPECT_NE(Stamp()->Structur.Items(Stamp()->Structur.Count() - 1)->nom, ekSpecznak);
}

// A cell line takes no more than the file keeps (40 characters): a longer
// name stops at the limit and the hint says why, so the sheet drawn, saved
// and read back holds what the edit showed; a value-list text too long for
// a line is not taken.
TEST_F(FormShtamp, CellLinesTakeNoMoreThanTheFileKeeps)
{
    const QString name = QStringLiteral("Шкаф-купе трёхстворчатый с зеркалом и ящиками 200");   // 49 characters
    // The limit checks need a name longer than StampLineLen, so its length is asserted in case the
    // literal gets edited.
    ASSERT_EQ(name.size(), 49);
    const int k = CellIndex("Наименование детали");
    ASSERT_GE(k, 0);
    {
        TFormShtamp f(false);
        f.show();
        ClickCell(f, k);
        // Kept before the insertion, because the notice about the limit changes the label.
        const QString title = f.LabelHint->text();
        // Of the 49 characters the edit has to keep the first 40 and drop the last 9.
        f.Editstr[0]->insert(name);
        EXPECT_EQ(f.Editstr[0]->text(), name.left(StampLineLen));
        EXPECT_EQ(List().Items(k).s[0], name.left(StampLineLen));
        EXPECT_TRUE(f.LabelHint->text().contains(TFormShtamp::LineLimitText()));
        EXPECT_TRUE(f.LabelHint->text().startsWith(title));
        // One more key is refused, and told.
        f.LabelHint->setText(title);
        // The label was set back to the plain title by hand, so the notice can only return through
        // this key.
        QTest::keyClick(f.Editstr[0], Qt::Key_X);
        EXPECT_EQ(f.Editstr[0]->text(), name.left(StampLineLen));
        EXPECT_TRUE(f.LabelHint->text().contains(TFormShtamp::LineLimitText()));
        // Below the limit the hint is the cell's title again.
        QTest::keyClick(f.Editstr[0], Qt::Key_Backspace);
        EXPECT_EQ(f.LabelHint->text(), title);
        // The backspace left 39 characters, and mid(39, 1) is the 40th, so the line is exactly
        // full again when OK is clicked.
        f.Editstr[0]->insert(name.mid(39, 1));
        f.ButtonOk->click();
    }
    ASSERT_TRUE(Stamp());
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    TRWFiles::WriteOblToStream(Doc(), w);
    TOblOkn back(QString(), 1);
    // Writing leaves the position at the end of the stream, so it has to go back to the start
    // before reading.
    ms.SetPosition(0);
    ASSERT_TRUE(TRWFiles::ReadLDWFromStream(ms, &back));
    // Guards the access by k below in case fewer cells were read back.
    ASSERT_GT(back.ListStampOkn->Count(), k);
    EXPECT_EQ(back.ListStampOkn->Items(k).s[0], name.left(StampLineLen));
    // The drawn name is the kept one.
    bool drawn = false;
    const TOblBufer &n = Stamp()->Structur;
    for (int i = 0; i < n.Count(); ++i)
        if (n.Items(i)->nom == ekText) {
            const QString &t = static_cast<const TText *>(n.Items(i))->Tte.txt;
            // A drawn text that begins with the name's first ten characters must be the
            // 40-character line itself, so neither the full name nor a shorter cut gets through.
            EXPECT_FALSE(t.startsWith(name.left(10)) && t != name.left(StampLineLen)) << t.toStdString();
            drawn = drawn || t == name.left(StampLineLen);
        }
    EXPECT_TRUE(drawn);

    // A value-list text with a line too long for the cell is not taken.
    const QString folder = Settings.Params()->Paths()->TXT.Path();
    QDir().mkpath(folder);
    {
        QFile file(QDir(folder).filePath(List().Items(k).fics_txt + QStringLiteral(".stm")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The three leading bytes are the UTF-8 byte order mark, which identifies the encoding of
        // the Cyrillic text. The row offers "a" for the first line and the 49-character name for
        // the second.
        file.write("\xEF\xBB\xBF" + QStringLiteral("a|%1\r\n").arg(name).toUtf8());
    }
    TFormShtamp f(false);
    f.show();
    ClickCell(f, k);
    QTimer::singleShot(0, [] {
        auto *d = dynamic_cast<TFormGetMaterial *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->ListBox->setCurrentRow(0);
        d->ButtonOk->click();
    });
    f.SpeedButtonMaterialList->click();
    // The row is refused as a whole: "a" would fit the first line, yet the old text stays there.
    EXPECT_EQ(List().Items(k).s[0], name.left(StampLineLen));
    // Unlike a value that was taken, a refused one leaves the cell selected, so the user can go on
    // editing it.
    EXPECT_EQ(f.SelectedCell(), k + 1);
    EXPECT_TRUE(f.LabelHint->text().contains(TFormShtamp::LineLimitText()));
    f.reject();
}
