// The panel door page and the small frames the door pages share: what a
// loaded design shows, what Apply and the choosers write into the page's copy,
// and the part list and fastener choice.
#include "app/FrameBoxParts.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsPanels.h"
#include "app/FrameParamFastenerSelector.h"
#include "core/Localization.h"
#include "furniture/ParamFasteners.h"

#include "FrameTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using Row = TGridRow;

// Overwrites four fields of one band in place, so a call leaves nothing of the band's earlier
// name, thickness, undercut or allowance. It acts on the object it is given: a band of the design
// does not show on the page until the design is loaded again.
void SetButt(TFurnButt *B, const QString &Material, double Thickness, bool Clip, double Allowance)
{
    B->SetMaterial(Material);
    B->SetThickness(Thickness);
    B->SetClipPanel(Clip);
    B->SetAllowance(Allowance);
}

// Builds a new design on each call, which lets a test compare a used design with a fresh one. The
// \r in a name separates the name from the article: the sheet grid gives the article its own
// column, while bands and parts show it as "(Артикул A1)". The left and right bands differ in all
// four fields, so mixed-up rows show. The top and bottom bands stay unset and must appear as blank
// rows.
std::unique_ptr<TDoorParamsPanels> SampleDesign()
{
    auto p = std::make_unique<TDoorParamsPanels>();
    p->SetName(QStringLiteral("Фасад"));
    p->Material()->SetMaterialName(QStringLiteral("ЛДСП Белый\r12345"));
    p->Material()->SetThickness(16);
    // A width of zero or less makes the sheet "Площадной"; a positive one would make it
    // "Погонный".
    p->Material()->SetWidth(-1);
    SetButt(p->ButtLeft(), QStringLiteral("Кромка ПВХ\rA1"), 2, true, 1);
    SetButt(p->ButtRight(), QStringLiteral("Кромка АБС"), 0.4, false, 0);
    p->SetTextureOrientationVerical(true);
    // One part with an article and one without, so both forms of the shown text occur.
    p->SetParts({QStringLiteral("Ручка\rH1"), QStringLiteral("Петля")});
    return p;
}

// Wires a whole door frame to fakes and keeps direct pointers to its panel page. Members are built
// in the order of declaration and destroyed in reverse, so the three fakes exist before Frame and
// outlive it. Keep them declared ahead of it.
class PanelFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }

    PanelFrameTest()
    {
        // The adapters are looked up after InitDoors. The cast is not checked at run time, so the
        // panel page has to remain the first adapter; if the order of the pages changes, this
        // index must change with it.
        Frame.InitDoors();
        Adapter = static_cast<TDoorsFrameAdapterPanels *>(Frame.Adapters()[0].get());
        F = Adapter->Frame();
        Design = SampleDesign();
    }

    // Loads the design for editing; the page's copy.
    TDoorParamsPanels *Edit()
    {
        // The false leaves the page unlocked. The tests that only look at what is shown pass true
        // instead.
        Frame.LoadDoorParams(Design.get(), false);
        return Adapter->Params();
    }

    TRecordingDialogs Dialogs;
    TFakeMaterialChoosers Choosers;
    TFakeButtConverter Converter;
    TFrmDoorParams Frame;
    // Adapter and F are borrowed from Frame and must not be deleted here. Both are filled in the
    // constructor body, after Frame has set up its pages.
    TDoorsFrameAdapterPanels *Adapter = nullptr;
    TFrmDoorParamsPanels *F = nullptr;
    std::unique_ptr<TDoorParamsPanels> Design;
};

} // namespace

TEST_F(PanelFrameTest, LoadFillsEveryControlFromTheDesign)
{
    // Moves to the second tab first, so that index 0 after the load proves that loading goes back
    // to the first tab; without this step the check would pass by itself.
    F->PageControl1->setCurrentIndex(1);
    Frame.LoadDoorParams(Design.get(), true);

    EXPECT_EQ(F->PageControl1->currentIndex(), 0);
    EXPECT_EQ(GridRow(F->StringGridMat, 0), (Row{"ЛДСП Белый", "16", "Площадной", "12345"}));
    // The rows stand for left, right, top and bottom, in that order. The columns are name with
    // article, thickness, undercut as "Да" or "Нет", and allowance.
    EXPECT_EQ(GridRow(F->StringGridKromFas, 0), (Row{"Кромка ПВХ (Артикул A1)", "2", "Да", "1"}));
    EXPECT_EQ(GridRow(F->StringGridKromFas, 1), (Row{"Кромка АБС", "0.4", "Нет", "0"}));
    EXPECT_EQ(GridRow(F->StringGridKromFas, 2), (Row{"", "", "", ""}));
    EXPECT_EQ(GridRow(F->StringGridKromFas, 3), (Row{"", "", "", ""}));
    // Band values in the drafting's trimmed form: below 1 the decimals are
    // cut after two significant digits, not rounded.
    SetButt(Design->ButtTop(), QStringLiteral("Кромка"), 0.00345, true, 12.5);
    // The page works on its own copy, so a change to the design needs another load before the
    // grids can show it.
    Frame.LoadDoorParams(Design.get(), true);
    // 0.00345 keeps the digits 3 and 4 and loses the 5, where rounding up would give 0.0035. 12.5
    // is not below 1 and keeps its decimal.
    EXPECT_EQ(GridRow(F->StringGridKromFas, 2), (Row{"Кромка", "0.0034", "Да", "12.5"}));
    EXPECT_EQ(F->StringGridKromFas->verticalHeaderItem(0)->text(), QStringLiteral("Слева"));
    EXPECT_EQ(F->StringGridKromFas->horizontalHeaderItem(2)->text(), QStringLiteral("Подрез"));
    EXPECT_TRUE(F->RadioTextureVertical->isChecked());
    EXPECT_FALSE(F->CheckBoxEqualsButts->isChecked());
    ASSERT_EQ(F->FrmBoxParts->ListBox->count(), 2);
    EXPECT_EQ(F->FrmBoxParts->ListBox->item(0)->text(), QStringLiteral("Ручка (Артикул H1)"));
    // The list shown is the page's copy's, not the design's.
    EXPECT_EQ(F->FrmBoxParts->Params(), &Adapter->Params()->PartsRef());

    Design->SetTextureOrientationVerical(false);
    Design->SetEqualsButts(true);
    // Only the name is emptied; thickness 16 and width -1 are still in the design. The whole row
    // must go blank all the same, so the name alone decides whether a material is shown.
    Design->Material()->SetMaterialName(QString());
    Frame.LoadDoorParams(Design.get(), true);
    EXPECT_TRUE(F->RadioTextureHorizontal->isChecked());
    EXPECT_TRUE(F->CheckBoxEqualsButts->isChecked());
    EXPECT_EQ(GridRow(F->StringGridMat, 0), (Row{"", "", "", ""}));
    // Loading never rewrites the bands, even with the equal-bands option on.
    EXPECT_EQ(Adapter->Params()->ButtRight()->Material(), QStringLiteral("Кромка АБС"));
}

TEST_F(PanelFrameTest, MaterialKindFollowsTheWidth)
{
    // The border lies at zero: -1 and 0 give "Площадной", while 0.5, the small positive case,
    // already gives "Погонный". A test for width >= 1 or for width != -1 would fail one of these
    // rows.
    const std::pair<double, const char *> cases[] = {
        {-1, "Площадной"}, {0, "Площадной"}, {600, "Погонный"}, {0.5, "Погонный"}};
    for (const auto &[width, kind] : cases) {
        SCOPED_TRACE(width);
        Design->Material()->SetWidth(width);
        Frame.LoadDoorParams(Design.get(), true);
        EXPECT_EQ(F->StringGridMat->item(0, 2)->text(), QString::fromUtf8(kind));
    }
}

TEST_F(PanelFrameTest, ApplyWritesEveryControlIntoTheCopyOnly)
{
    // The pointer is read again after both calls of Apply, so Apply has to update this same object
    // and not swap in a new one.
    TDoorParamsPanels *copy = Edit();
    F->RadioTextureHorizontal->click();
    F->CheckBoxEqualsButts->click();
    // Row 1 is "Петля". The delete works on the selected entry, so the row must be chosen first;
    // "Ручка" is what remains.
    F->FrmBoxParts->ListBox->setCurrentRow(1);
    F->FrmBoxParts->ButtonDeleteClick();

    // A message is put in beforehand, so an empty list afterwards shows that a successful Apply
    // clears what the caller passed in, and does not merely add nothing.
    QStringList errors{QStringLiteral("left from before")};
    ASSERT_TRUE(Frame.ApplyDoorParams(&errors));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(copy->TextureOrientationVerical());
    EXPECT_TRUE(copy->EqualsButts());
    EXPECT_EQ(copy->Parts(), QStringList{QStringLiteral("Ручка\rH1")});
    // The bottom band was empty in the sample. It holds the left band now because ticking the
    // equal-bands box copied it there.
    EXPECT_EQ(copy->ButtBottom()->Material(), QStringLiteral("Кромка ПВХ\rA1"));
    EXPECT_EQ(copy->Material()->MaterialName(), QStringLiteral("ЛДСП Белый\r12345"));

    // Back again: the copy follows the controls both ways.
    F->RadioTextureVertical->click();
    F->CheckBoxEqualsButts->click();
    ASSERT_TRUE(Frame.ApplyDoorParams(&errors));
    EXPECT_TRUE(copy->TextureOrientationVerical());
    EXPECT_FALSE(copy->EqualsButts());

    // A freshly built sample is the yardstick. Had the page written through to Design at any step
    // above, the two would differ.
    const auto original = SampleDesign();
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(Design.get(), original.get()));
}

TEST_F(PanelFrameTest, ChosenSheetMaterialGoesIntoTheCopy)
{
    TDoorParamsPanels *copy = Edit();
    Choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("МДФ\rM-7"), 19, -1);
    F->StringGridMatDblClick();
    // The chooser notes the flag of each call, so this checks both the value passed and that one
    // double click asked exactly once.
    EXPECT_EQ(Choosers.SheetFlags, std::vector<int>{1});
    EXPECT_EQ(copy->Material()->MaterialName(), QStringLiteral("МДФ\rM-7"));
    EXPECT_DOUBLE_EQ(copy->Material()->Thickness(), 19);
    // The thickness and kind shown come from the chosen material: 19, and a width of -1 that reads
    // as "Площадной". The text after \r lands in the article column.
    EXPECT_EQ(GridRow(F->StringGridMat, 0), (Row{"МДФ", "19", "Площадной", "M-7"}));

    // Cancelled: nothing changes.
    F->StringGridMatDblClick();
    EXPECT_EQ(copy->Material()->MaterialName(), QStringLiteral("МДФ\rM-7"));
}

// With the equal-bands box off, a choice changes the row that was clicked; with it on, the same
// action fills all four rows. Both halves use bands with undercut, so no question may come up,
// which the last check confirms.
TEST_F(PanelFrameTest, ChosenBandGoesIntoItsRowOrIntoAllFour)
{
    TDoorParamsPanels *copy = Edit();
    Choosers.Butt = MakeButtMaterial(QStringLiteral("Кромка 1мм"), 1, bcmClip, 0.5);
    F->StringGridKromFasDblClick(TFrmDoorParamsPanels::ButtRowTop);
    ASSERT_EQ(Choosers.ButtOptions.size(), 1u);
    // The options are compared as one value, so a change to any single flag passed to the chooser
    // fails here.
    EXPECT_EQ(Choosers.ButtOptions[0], (TButtSelectOptions{true, false, true, true, true}));
    EXPECT_FALSE(Converter.PanelGiven);
    EXPECT_EQ(copy->ButtTop()->Material(), QStringLiteral("Кромка 1мм"));
    // The bottom band was unset and must stay so, which shows that the choice for the top row did
    // not spread.
    EXPECT_EQ(copy->ButtBottom()->Material(), QString());
    EXPECT_EQ(GridRow(F->StringGridKromFas, 2), (Row{"Кромка 1мм", "1", "Да", "0.5"}));

    // This click alone already copies the left band to all rows. The next choice is therefore made
    // from the bottom row with a new name, so that "Кромка 2мм" in all four rows can come only
    // from the choice.
    F->CheckBoxEqualsButts->click();
    Choosers.Butt = MakeButtMaterial(QStringLiteral("Кромка 2мм"), 2, bcmClip);
    F->StringGridKromFasDblClick(TFrmDoorParamsPanels::ButtRowBottom);
    for (int r = 0; r < TFrmDoorParamsPanels::ButtRowCount; ++r)
        EXPECT_EQ(Adapter->ButtOfRow(r)->Material(), QStringLiteral("Кромка 2мм")) << r;
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

// Follows a band without undercut from the question, through refusal and consent, to its hint and
// cell colour. The later steps build on the earlier ones: the hints and colours are read from the
// band accepted in the second round.
TEST_F(PanelFrameTest, BandWithoutUndercutAsksFirstAndWarnsInTheGrid)
{
    TDoorParamsPanels *copy = Edit();
    const QString question = QStringLiteral("Облицовка наносится без подреза. Не будут соблюдены зазоры при построении. "
                                            "Нанести данную облицовку?");
    // The fake dialog replies from this list, so the answer has to be in place before the double
    // click.
    Dialogs.Answers = {mrNo};
    Choosers.Butt = MakeButtMaterial(QStringLiteral("Кромка б/п"), 2, bcmNotClip);
    F->StringGridKromFasDblClick(TFrmDoorParamsPanels::ButtRowLeft);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, question);
    EXPECT_EQ(Dialogs.Boxes[0].DlgType, mtConfirmation);
    EXPECT_EQ(copy->ButtLeft()->Material(), QStringLiteral("Кромка ПВХ\rA1"));
    // No call at all means that the question comes before the conversion, and a refusal ends the
    // choice there.
    EXPECT_EQ(Converter.Calls, 0);

    Dialogs.Answers = {mrYes};
    Choosers.Butt = MakeButtMaterial(QStringLiteral("Кромка б/п"), 2, bcmNotClip);
    F->StringGridKromFasDblClick(TFrmDoorParamsPanels::ButtRowLeft);
    EXPECT_EQ(copy->ButtLeft()->Material(), QStringLiteral("Кромка б/п"));
    EXPECT_EQ(F->StringGridKromFas->item(0, TFrmDoorParamsPanels::ButtColClip)->text(), QStringLiteral("Нет"));

    // The hint over an undercut cell: thick bands add the gap warning.
    const auto hintAt = [this](int R, int C) {
        // Calls the page's handler directly with the centre of the cell, in viewport coordinates
        // as visualRect returns them, then reads the tool tip that the handler left on the grid.
        F->StringGridKromFasMouseMove(F->StringGridKromFas->visualRect(F->StringGridKromFas->model()->index(R, C)).center());
        return F->StringGridKromFas->toolTip();
    };
    // The grid needs a real size and a layout before visualRect gives usable cell positions, both
    // for the hints and for the picture taken below.
    F->resize(700, 600);
    F->show();
    EXPECT_EQ(hintAt(0, TFrmDoorParamsPanels::ButtColClip),
              QStringLiteral("Облицовка без подреза. Не будут соблюдены зазоры при построении"));
    // The right band already has no undercut. At thickness 0 it gets the short hint, while the
    // left band of thickness 2 also gets the gap warning.
    copy->ButtRight()->SetThickness(0);
    // The copy was changed directly, past the page's own controls, so the grid has to be refreshed
    // by hand.
    Adapter->UpdateButtGrid(F->StringGridKromFas);
    EXPECT_EQ(hintAt(1, TFrmDoorParamsPanels::ButtColClip), QStringLiteral("Облицовка без подреза."));
    // The hint belongs to the undercut column, so over the name it must be empty again although
    // the same band is concerned. The next check does the same for a row without any band.
    EXPECT_EQ(hintAt(0, TFrmDoorParamsPanels::ButtColName), QString());
    EXPECT_EQ(hintAt(2, TFrmDoorParamsPanels::ButtColClip), QString());

    // The cell of a band without undercut is painted in the warning colour,
    // a band with undercut is not.
    copy->ButtTop()->Assign(*copy->ButtLeft());
    // The top band is now the left one with just the undercut flag changed, so a difference in
    // colour between rows 0 and 2 cannot come from anything else in the band.
    copy->ButtTop()->SetClipPanel(true);
    Adapter->UpdateButtGrid(F->StringGridKromFas);
    const QImage image = F->StringGridKromFas->viewport()->grab().toImage();
    const auto cellColour = [&](int R) {
        const QRect rect = F->StringGridKromFas->visualRect(F->StringGridKromFas->model()->index(R, TFrmDoorParamsPanels::ButtColClip));
        // Samples the background three pixels in from the lower right corner, clear of the cell's
        // border. A pixel that fell on the text would not have the background colour.
        return image.pixelColor(rect.right() - 3, rect.bottom() - 3);
    };
    EXPECT_EQ(cellColour(0), QColor(0xFF, 0xAC, 0x35));
    EXPECT_NE(cellColour(2), QColor(0xFF, 0xAC, 0x35));
}

TEST_F(PanelFrameTest, LibraryFailureDuringBandChoiceIsReportedAndChangesNothing)
{
    TDoorParamsPanels *copy = Edit();
    Choosers.FailButt = true;
    F->StringGridKromFasDblClick(TFrmDoorParamsPanels::ButtRowLeft);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Ошибка вызова библиотеки Tessick.dll"));
    EXPECT_EQ(Dialogs.Boxes[0].DlgType, mtError);
    // This box offers the check mark with which the user may switch it off. The other choosers'
    // error boxes come without it, as the last test compares case by case.
    EXPECT_TRUE(Dialogs.Boxes[0].ShowCheck);
    EXPECT_EQ(copy->ButtLeft()->Material(), QStringLiteral("Кромка ПВХ\rA1"));
}

TEST_F(PanelFrameTest, EqualBandsOptionCopiesTheLeftBandAndDeleteEmptiesARow)
{
    TDoorParamsPanels *copy = Edit();
    // The bands are copied at the click itself, with no Apply in between; the loop then expects
    // the left band in all four rows.
    F->CheckBoxEqualsButts->click();
    for (int r = 0; r < TFrmDoorParamsPanels::ButtRowCount; ++r)
        EXPECT_EQ(GridRow(F->StringGridKromFas, r), (Row{"Кромка ПВХ (Артикул A1)", "2", "Да", "1"})) << r;

    // Unchecking keeps the bands.
    F->CheckBoxEqualsButts->click();
    // The right band was "Кромка АБС" before the first click. Unticking the box does not bring it
    // back.
    EXPECT_EQ(copy->ButtRight()->Material(), QStringLiteral("Кромка ПВХ\rA1"));

    // The menu action works on the grid's current row, so that row is set first. The equal-bands
    // box is off by now, which is why the top band can keep its value below.
    F->StringGridKromFas->setCurrentCell(TFrmDoorParamsPanels::ButtRowRight, 0);
    F->NGridRowDel->trigger();
    EXPECT_EQ(copy->ButtRight()->Material(), QString());
    // Taking a band off resets thickness and undercut along with the name. Otherwise an unnamed
    // band could go on carrying numbers that the blank row does not show.
    EXPECT_DOUBLE_EQ(copy->ButtRight()->Thickness(), 0);
    EXPECT_FALSE(copy->ButtRight()->ClipPanel());
    EXPECT_EQ(GridRow(F->StringGridKromFas, 1), (Row{"", "", "", ""}));
    EXPECT_EQ(copy->ButtTop()->Material(), QStringLiteral("Кромка ПВХ\rA1"));
}

TEST_F(PanelFrameTest, WithoutTheLibraryTheChoosersSaySoAndChangeNothing)
{
    // A null service stands for the missing library. The three calls that follow must each answer
    // with one message box, three in total, and leave the copy equal to the design.
    TDoorFrameServices::SetMaterials(nullptr);
    TDoorParamsPanels *copy = Edit();
    F->StringGridMatDblClick();
    F->StringGridKromFasDblClick(TFrmDoorParamsPanels::ButtRowLeft);
    F->FrmBoxParts->ButtonAddClick();
    ASSERT_EQ(Dialogs.Boxes.size(), 3u);
    for (const TRecordedBox &b : Dialogs.Boxes)
        EXPECT_EQ(b.Text, QStringLiteral("Функция пока недоступна."));
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(copy, Design.get()));
    // The service is set through a static function and so is shared beyond this test; the fake is
    // put back once the checks are done.
    TDoorFrameServices::SetMaterials(&Choosers);
}

namespace {

// A double click as a mouse gives it: a click first.
void DoubleClickCell(QAbstractItemView *View, int Row, int Column = 0)
{
    // visualRect gives the cell's place in the viewport, and item views take their mouse events
    // there, so the events go to the viewport rather than to the view. The view must be laid out
    // and the cell must be on screen.
    const QPoint at = View->visualRect(View->model()->index(Row, Column)).center();
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

TEST_F(PanelFrameTest, KeyboardAndMouseOpenTheChoosersAndDeleteTakesABandOff)
{
    TDoorParamsPanels *copy = Edit();
    F->resize(700, 600);
    F->show();

    // The material grid: Enter and a double click both choose.
    Choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("МДФ\rM-7"), 19, -1);
    QTest::keyClick(F->StringGridMat, Qt::Key_Return);
    EXPECT_EQ(copy->Material()->MaterialName(), QStringLiteral("МДФ\rM-7"));
    Choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("ДСП"), 18, -1);
    DoubleClickCell(F->StringGridMat, 0, 1);
    EXPECT_DOUBLE_EQ(copy->Material()->Thickness(), 18);
    // Two choices left two entries, so the click and double-click pair opened the chooser once and
    // not twice.
    EXPECT_EQ(Choosers.SheetFlags, (std::vector<int>{1, 1}));

    // The band grid: Enter (either key) and a double click choose for the
    // current row, Delete takes the band off it.
    const struct {
        // Inside this struct Row is a number, the grid row to act on; it hides the alias Row used
        // for a line of cell texts.
        int Row;
        std::function<void()> Open;
    } opens[] = {
        {TFrmDoorParamsPanels::ButtRowTop, [&] { QTest::keyClick(F->StringGridKromFas, Qt::Key_Return); }},
        {TFrmDoorParamsPanels::ButtRowBottom, [&] { QTest::keyClick(F->StringGridKromFas, Qt::Key_Enter); }},
        {TFrmDoorParamsPanels::ButtRowRight, [&] { DoubleClickCell(F->StringGridKromFas, TFrmDoorParamsPanels::ButtRowRight); }},
    };
    for (const auto &o : opens) {
        SCOPED_TRACE(o.Row);
        F->StringGridKromFas->setCurrentCell(o.Row, 0);
        // The name carries the row number, so a band that lands in a wrong row is noticed. The top
        // row is 2, which is where "Кромка 2" further down comes from.
        Choosers.Butt = MakeButtMaterial(QStringLiteral("Кромка %1").arg(o.Row), 1, bcmClip);
        o.Open();
        EXPECT_EQ(Adapter->ButtOfRow(o.Row)->Material(), QStringLiteral("Кромка %1").arg(o.Row));
    }
    // Column 2 is made current on purpose to the effect that Delete is tried away from the name:
    // it must still empty the whole row.
    F->StringGridKromFas->setCurrentCell(TFrmDoorParamsPanels::ButtRowLeft, 2);
    QTest::keyClick(F->StringGridKromFas, Qt::Key_Delete);
    EXPECT_EQ(copy->ButtLeft()->Material(), QString());
    EXPECT_EQ(GridRow(F->StringGridKromFas, 0), (Row{"", "", "", ""}));
    EXPECT_EQ(copy->ButtTop()->Material(), QStringLiteral("Кромка 2"));

    // The part list: "Добавить" adds; Enter adds with nothing selected and
    // replaces the selected entry; a double click replaces.
    F->PageControl1->setCurrentIndex(1);
    TFrmBoxParts *parts = F->FrmBoxParts;
    Choosers.Items = {QStringLiteral("Ручка\rH2")};
    QTest::mouseClick(parts->ButtonAdd, Qt::LeftButton);
    EXPECT_EQ(copy->Parts().last(), QStringLiteral("Ручка\rH2"));
    // An added entry becomes the selected one, and Enter would then replace it. Clearing the
    // selection is what makes the next Enter add instead.
    parts->ListBox->setCurrentRow(-1, QItemSelectionModel::Clear);
    Choosers.Items = {QStringLiteral("Петля\rP1")};
    QTest::keyClick(parts->ListBox, Qt::Key_Return);
    EXPECT_EQ(copy->Parts(), (QStringList{"Ручка\rH1", "Петля", "Ручка\rH2", "Петля\rP1"}));
    parts->ListBox->setCurrentRow(1);
    Choosers.Items = {QStringLiteral("Замок")};
    QTest::keyClick(parts->ListBox, Qt::Key_Enter);
    Choosers.Items = {QStringLiteral("Ножка")};
    // Entry 1 is current at this point. The single click that DoubleClickCell sends first moves
    // the selection to entry 0, so "Ножка" replaces the first part and not the "Замок" just
    // chosen.
    DoubleClickCell(parts->ListBox, 0);
    EXPECT_EQ(copy->Parts(), (QStringList{"Ножка", "Замок", "Ручка\rH2", "Петля\rP1"}));
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(PanelFrameTest, RunTimeTextsFollowALanguageSwitch)
{
    // The main window holds the frame; a switch re-translates open windows.
    TForm window;
    auto *layout = new QVBoxLayout(&window);
    // The frame has the window as its parent but lives on the stack. Being declared later it is
    // destroyed first and leaves the window's children, so the window does not try to delete it.
    // Keep this order.
    TFrmDoorParams frame(&window);
    layout->addWidget(&frame);
    frame.InitDoors();
    auto *adapter = static_cast<TDoorsFrameAdapterPanels *>(frame.Adapters()[0].get());
    TFrmDoorParamsPanels *f = adapter->Frame();
    frame.LoadDoorParams(Design.get(), true);
    window.show();

    // Collects one text of each sort: tab titles of both levels, a column and a row heading, the
    // kind of sheet, the undercut word and a part. The order must match the two expected rows
    // below.
    const auto texts = [&] {
        return Row{frame.PageControl()->tabText(0), f->PageControl1->tabText(1),
                   f->StringGridKromFas->horizontalHeaderItem(0)->text(),
                   f->StringGridKromFas->verticalHeaderItem(0)->text(), f->StringGridMat->item(0, 2)->text(),
                   f->StringGridKromFas->item(1, TFrmDoorParamsPanels::ButtColClip)->text(),
                   f->FrmBoxParts->ListBox->item(0)->text()};
    };
    TLocalization::SetLanguage(QStringLiteral("en"));
    // The part's own name, "Ручка", is data and stays as it is; just the word for the article
    // around it changes.
    EXPECT_EQ(texts(), (Row{"Panel", "Additional parts", "Name", "Left", "Sheet", "No", "Ручка (Article H1)"}));
    TLocalization::SetLanguage(QStringLiteral("ru"));
    EXPECT_EQ(texts(), (Row{"Панельные", "Составные части", "Наименование", "Слева", "Площадной", "Нет",
                            "Ручка (Артикул H1)"}));
    // SetLanguage is static, so its effect outlasts this test. This call has to stay after the
    // last comparison.
    TLocalization::SetLanguage(QString());
}

// ---------------------------------------------------------------------------
// The part list.

namespace {

// Runs the part list frame alone, without a door page. The tests hand it the address of their own
// string list, and the frame edits that list in place.
class BoxPartsTest : public ::testing::Test
{
protected:
    QStringList Abc() const { return {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}; }
    int Selected() const
    {
        const QListWidgetItem *item = Frame.ListBox->currentItem();
        // In Qt the current item and the selected item are separate things: a row can stay current
        // after its selection is cleared. Such a row counts as no selection here and gives -1.
        return item && item->isSelected() ? Frame.ListBox->currentRow() : -1;
    }
    // Returns the texts as displayed, where an article appears in brackets, and not the stored
    // strings with \r.
    QStringList Shown() const
    {
        QStringList s;
        for (int i = 0; i < Frame.ListBox->count(); ++i)
            s << Frame.ListBox->item(i)->text();
        return s;
    }

    TRecordingDialogs Dialogs;
    TFakeMaterialChoosers Choosers;
    TFrmBoxParts Frame;
};

} // namespace

TEST_F(BoxPartsTest, DeleteSelectsThePreviousEntryOrNothing)
{
    // One case: the list before, the row to select (-1 for none), and the list and selection
    // expected after the delete. Removing row 2 of three selects row 1, removing row 1 selects row
    // 0, and removing row 0 keeps row 0, where "B" has moved up. An emptied list gives -1.
    struct TCase
    {
        QStringList List;
        int Select;
        QStringList After;
        int Selected;
    };
    const TCase cases[] = {
        {Abc(), 0, {"B", "C"}, 0},
        {Abc(), 2, {"A", "B"}, 1},
        {Abc(), 1, {"A", "C"}, 0},
        {{"A"}, 0, {}, -1},
        {Abc(), -1, Abc(), -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.List.join(',').toStdString() + " @" + std::to_string(c.Select));
        QStringList list = c.List;
        Frame.SetParams(&list);
        Frame.ListBox->setCurrentRow(c.Select, QItemSelectionModel::ClearAndSelect);
        Frame.ButtonDeleteClick();
        EXPECT_EQ(list, c.After);
        EXPECT_EQ(Shown(), c.After);
        EXPECT_EQ(Selected(), c.Selected);
        EXPECT_EQ(Frame.ButtonDelete->isEnabled(), c.Selected >= 0);
    }
    // The frame still points at the list of the last round, which ended with the loop body. The
    // pointer is taken away here because Frame lives on until the fixture is torn down.
    Frame.SetParams(nullptr);
}

TEST_F(BoxPartsTest, AddDuplicateReplaceAndClearEditTheListInPlace)
{
    QStringList list = Abc();
    Frame.SetParams(&list);

    Choosers.Items = {QStringLiteral("Ручка\rH1")};
    Frame.ButtonAddClick();
    EXPECT_EQ(list.last(), QStringLiteral("Ручка\rH1"));
    EXPECT_EQ(Shown().last(), QStringLiteral("Ручка (Артикул H1)"));
    EXPECT_EQ(Selected(), 3);
    // A cancelled choice adds nothing.
    Frame.ButtonAddClick();
    // Items was not filled again after the first add, so this second choice counts as cancelled.
    EXPECT_EQ(list.size(), 4);

    Frame.ListBox->setCurrentRow(1);
    // The copy goes directly behind its source and becomes the selected entry, which is why the
    // replace that follows changes row 2 and leaves the "B" in row 1 alone.
    Frame.NDuplicateClick();
    EXPECT_EQ(list, (QStringList{"A", "B", "B", "C", "Ручка\rH1"}));
    EXPECT_EQ(Selected(), 2);

    Choosers.Items = {QStringLiteral("D")};
    Frame.NReplaceClick();
    EXPECT_EQ(list, (QStringList{"A", "B", "D", "C", "Ручка\rH1"}));
    EXPECT_EQ(Selected(), 2);
    Frame.NReplaceClick();
    EXPECT_EQ(list[2], QStringLiteral("D"));

    // The keys of the list: Insert adds, Delete deletes.
    Choosers.Items = {QStringLiteral("E")};
    // Only the release of the key is sent, so the list has to react to that and not to the press.
    // The new entry goes to the end although row 2 was selected.
    QTest::keyRelease(Frame.ListBox, Qt::Key_Insert);
    EXPECT_EQ(list.last(), QStringLiteral("E"));
    // "E" was selected by being added, so Delete removes exactly that entry and the earlier last
    // one returns.
    QTest::keyRelease(Frame.ListBox, Qt::Key_Delete);
    EXPECT_EQ(list.last(), QStringLiteral("Ручка\rH1"));

    // The answers are used in turn: the first click is refused and keeps the five entries (three,
    // plus the added handle, plus the duplicate), and the second empties the list.
    Dialogs.Answers = {mrNo, mrYes};
    Frame.ButtonClearClick();
    EXPECT_EQ(list.size(), 5);
    Frame.ButtonClearClick();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(Frame.ListBox->count(), 0);
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Очистить список составных частей?"));
    EXPECT_EQ(Dialogs.Boxes[0].DlgType, mtConfirmation);
}

TEST_F(BoxPartsTest, PopupOffersWhatTheSelectionAllows)
{
    QStringList list;
    Frame.SetParams(&list);
    const auto offered = [this] {
        // Calls the handler that refreshes the actions without opening a menu. The flags are then
        // read in the order add, replace, duplicate, delete, clear.
        Frame.PopupMenuPopup();
        return std::vector<bool>{Frame.NAdd->isEnabled(), Frame.NReplace->isEnabled(), Frame.NDuplicate->isEnabled(),
                                 Frame.NDelete->isEnabled(), Frame.NClear->isEnabled()};
    };
    EXPECT_EQ(offered(), (std::vector<bool>{true, false, false, false, false}));
    list = Abc();
    // The list was refilled from outside, so it is set again for the frame to show it. Nothing is
    // selected after that, hence clearing is offered but replacing, duplicating and deleting are
    // not.
    Frame.SetParams(&list);
    EXPECT_EQ(offered(), (std::vector<bool>{true, false, false, false, true}));
    Frame.ListBox->setCurrentRow(0);
    EXPECT_EQ(offered(), (std::vector<bool>{true, true, true, true, true}));
}

// ---------------------------------------------------------------------------
// The fastener choice.

namespace {

// Registers itself as the fastener service while it exists and takes itself off when destroyed. It
// notes what it was asked and hands back Choice; a null Choice plays the user who cancels.
class TFakeFastenerChooser : public IFastenerChooser
{
public:
    TFakeFastenerChooser() { TDoorFrameServices::SetFasteners(this); }
    ~TFakeFastenerChooser() override { TDoorFrameServices::SetFasteners(nullptr); }

    bool ChooseFastener(QString &ActiveFile, QString &, const TParamFastFilter &ParamFilter,
                        const TFastFilter &Filter, const TParamFastener *&ParamFast) override
    {
        // The arguments are noted before Raise can throw, so they can be read even after a failed
        // call.
        GivenFile = ActiveFile;
        GivenParamFilter = ParamFilter;
        GivenFilter = Filter;
        if (Raise)
            Raise();
        // Hands out the test's own pointer and not a copy; the fastener must outlive the call.
        ParamFast = Choice;
        return Choice != nullptr;
    }

    const TParamFastener *Choice = nullptr;
    // Starts with a text that differs from the empty file name expected later, so a chooser that
    // was never called cannot pass for one given an empty name.
    QString GivenFile = QStringLiteral("unset");
    TParamFastFilter GivenParamFilter;
    TFastFilter GivenFilter;
    std::function<void()> Raise;
};

} // namespace

TEST(FastenerSelectorTest, KeepsItsOwnCopyAndDropsWhatTheFiltersExclude)
{
    // This is a plain test without the fixture, so the classes have to be registered here.
    RegisterFrameTestClasses();
    TRecordingDialogs dialogs;
    TFrmParamFastenerSelector frame;
    EXPECT_EQ(frame.EditFast->text(), QStringLiteral("(Крепеж не выбран)"));
    EXPECT_EQ(frame.BtnSelect->toolTip(), QStringLiteral("Открыть файл крепежа"));

    THingeFastener hinge;
    hinge.SetName(QStringLiteral("Петля 110\rP-110"));
    frame.SetParamFast(&hinge);
    ASSERT_NE(frame.ParamFast(), nullptr);
    EXPECT_NE(frame.ParamFast(), &hinge);
    EXPECT_EQ(frame.EditFast->text(), QStringLiteral("Петля 110 (Артикул P-110)"));
    // Renaming the original after it was set is the real proof of a separate copy: a shared object
    // would show the new name.
    hinge.SetName(QStringLiteral("Другая"));
    EXPECT_EQ(frame.ParamFast()->Name(), QStringLiteral("Петля 110\rP-110"));

    // Filters that still hold the choice keep it; narrower ones drop it.
    frame.SetFastParamFilter({pftHinge, pftHinge180});
    frame.SetFastFilter({fdmFaceFace});
    EXPECT_NE(frame.ParamFast(), nullptr);
    // The same hinge passed with fdmFaceFace. The choice is dropped as soon as the filter is set,
    // with no further action by the user.
    frame.SetFastFilter({fdmFace});
    EXPECT_EQ(frame.ParamFast(), nullptr);
    EXPECT_EQ(frame.EditFast->text(), QStringLiteral("(Крепеж не выбран)"));
    // The facing filter is widened again before the hinge is set, so that the loss after the next
    // step can come from the kind filter alone. This value also stays in force for the chooser
    // below.
    frame.SetFastFilter({fdmFaceFace});
    frame.SetParamFast(&hinge);
    frame.SetFastParamFilter({pftScrew});
    EXPECT_EQ(frame.ParamFast(), nullptr);

    // The chooser gets an empty start file and both filters; its choice is copied.
    TFakeFastenerChooser chooser;
    frame.SetFastParamFilter({pftHinge});
    frame.BtnSelect->click();
    EXPECT_EQ(chooser.GivenFile, QString());
    EXPECT_EQ(chooser.GivenParamFilter, TParamFastFilter{pftHinge});
    EXPECT_EQ(chooser.GivenFilter, TFastFilter{fdmFaceFace});
    // The chooser was asked but returned no choice, so the frame stays empty.
    EXPECT_EQ(frame.ParamFast(), nullptr);
    chooser.Choice = &hinge;
    frame.BtnSelect->click();
    ASSERT_NE(frame.ParamFast(), nullptr);
    EXPECT_NE(frame.ParamFast(), &hinge);
    EXPECT_EQ(frame.EditFast->text(), QStringLiteral("Другая"));
    EXPECT_TRUE(dialogs.Boxes.empty());
}

// ---------------------------------------------------------------------------
// Choosers that fail.

TEST_F(PanelFrameTest, EveryChooserShowsAnyErrorItRaisesAndChangesNothing)
{
    TDoorParamsPanels *copy = Edit();
    TFrmParamFastenerSelector selector;
    // Declared after the selector: it becomes the service once it is built and is the first of the
    // two to go.
    TFakeFastenerChooser fasteners;
    const QString libraryBox = QStringLiteral("Ошибка вызова библиотеки Tessick.dll");

    // One way to fail and the message expected for it. The four kinds are the program's own error,
    // a standard exception, a thrown int that has no message to show, and an abort that must pass
    // silently.
    struct TRaise
    {
        const char *Name;
        std::function<void()> Throw;
        QString Message;   // empty: no box at all
    };
    const TRaise raises[] = {
        {"program", [] { throw ECompanionLibError(QStringLiteral("Библиотека Tessick не найдена")); },
         QStringLiteral("Библиотека Tessick не найдена")},
        {"standard", [] { throw std::runtime_error("catalogue damaged"); },
         QStringLiteral("Непредвиденная ошибка: catalogue damaged")},
        {"other", [] { throw 42; }, QStringLiteral("Непредвиденная ошибка.")},
        {"cancel", [] { throw EAbort(QString()); }, QString()},
    };
    struct TCall
    {
        const char *Name;
        std::function<void()> Run;
        bool LibraryBox;   // the band choice's own box, which the user may switch off
    };
    const TCall calls[] = {
        {"sheet", [&] { F->StringGridMatDblClick(); }, false},
        {"band", [&] { F->StringGridKromFasDblClick(TFrmDoorParamsPanels::ButtRowTop); }, true},
        {"add part", [&] { F->FrmBoxParts->ButtonAddClick(); }, false},
        {"replace part",
         [&] {
             // Replacing needs a selected entry, otherwise the chooser would not be reached as a
             // replacement.
             F->FrmBoxParts->ListBox->setCurrentRow(1);
             F->FrmBoxParts->NReplaceClick();
         },
         false},
        {"fastener", [&] { selector.BtnSelect->click(); }, false},
    };
    // Runs four errors through five choosers, twenty combinations on the same copy. A change that
    // slipped through in one of them would also show in the rounds after it.
    for (const TRaise &r : raises)
        for (const TCall &c : calls) {
            SCOPED_TRACE(std::string(r.Name) + " / " + c.Name);
            // The boxes are counted per combination, so the earlier ones are removed first.
            Dialogs.Boxes.clear();
            Choosers.Raise = r.Throw;
            fasteners.Raise = r.Throw;
            c.Run();
            if (r.Message.isEmpty()) {
                EXPECT_TRUE(Dialogs.Boxes.empty());
            } else {
                ASSERT_EQ(Dialogs.Boxes.size(), 1u);
                // The band choice shows the general library text whatever the error was; the
                // others show the error's own message. An abort gives no box for either.
                EXPECT_EQ(Dialogs.Boxes[0].Text, c.LibraryBox ? libraryBox : r.Message);
                EXPECT_EQ(Dialogs.Boxes[0].DlgType, mtError);
                EXPECT_EQ(Dialogs.Boxes[0].ShowCheck, c.LibraryBox);
            }
            EXPECT_TRUE(TDrParamsCustom::DoorsEqual(copy, Design.get()));
            EXPECT_EQ(selector.ParamFast(), nullptr);
        }
}
