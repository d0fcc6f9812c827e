// The hinged door page: what Apply writes, what it keeps, the offset page on
// show, the lock pictures, the part lists and the locked page.
#include "app/DoorKernel.h"
#include "app/FrameBoxParts.h"
#include "app/FrameDoorParams.h"
#include "app/FrameParamFastenerSelector.h"
#include "app/FrameRailsParamsOpen.h"
#include "app/RadioGroup.h"
#include "core/XBSFormat.h"
#include "doors/ParamFurnLocks.h"
#include "furniture/ParamFastenerKinds.h"

#include "FrameTestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives the stored form of an object as raw bytes. Comparing two of these covers values that no
// control shows, which a comparison field by field could forget.
QByteArray Stored(const TXBSObject &Obj)
{
    TXBSDoc doc;
    Obj.SaveTo(&doc);
    return doc.RawByteStr();
}

// Every value away from its default, so that a value Apply loses or mixes
// up shows.
std::unique_ptr<TRailParamsOpen> SampleDesign()
{
    auto p = std::make_unique<TRailParamsOpen>();
    p->SetName(QStringLiteral("Шкаф распашной"));
    // Placement, step and the other numbers below are what the later tests expect to find again
    // unchanged, such as CastleY 9 or OffsTop 5. A change here has to be carried over to them.
    p->SetupType = stAddCenter;
    p->SetupParamX = 1.5;
    p->SetupParamY = -2.25;
    p->OffsLeft = 3;
    p->OffsRight = 4;
    p->OffsTop = 5;
    p->OffsBottom = 6;
    p->OffsDoors = 2.5;
    p->HingeOffs = 7;
    p->HingeStep = 16;
    p->HingeOffsEnd = 80;
    p->HingeOffsFixed = true;
    p->DoorHeightSize1 = 900.5;
    p->DoorHeightHingeCount1 = 2;
    p->DoorHeightSize2 = 1500;
    p->DoorHeightHingeCount2 = 4;
    p->DoorHeightSize3 = 2400;
    p->DoorHeightHingeCount3 = 5;
    p->CastleSetupType = TRailParamsOpen::cstRightBottom;
    p->CastlePositionCenter = false;
    p->CastleSetupOnLeftTopDoor = false;
    p->CastleOffset = 120;
    p->CastleY = 9;
    p->CastleZ = 22;
    p->CastleZmin = 18;
    p->CastleLockOffset = 40;
    p->CastleLockSetupRightBottom = false;
    p->LiftRightSetup = false;
    // The two doors' lists have different lengths, one entry and two, so a count is enough to tell
    // which of them is on show.
    p->Parts1 = QStringList{QStringLiteral("Ручка\rH1")};
    p->Parts2 = QStringList{QStringLiteral("Ручка\rH1"), QStringLiteral("Упор")};
    THingeFastener hinge;
    hinge.SetName(QStringLiteral("Петля 110\rP-110"));
    p->SetHinge(&hinge);
    TParamFurnCastleKey castle;
    castle.SetMaterial(QStringLiteral("Замок мебельный\rZ-1"));
    p->SetCastle(&castle);
    TParamFurnPlank plank;
    plank.SetMaterial(QStringLiteral("Планка\rP-2"));
    p->SetCastlePlank(&plank);
    p->SetCastleLockPlank(&plank);
    TParamFurnCastleLock latch;
    latch.SetMaterial(QStringLiteral("Задвижка\rL-3"));
    p->SetCastleLock(&latch);
    TParamFurnLiftTelescopic lift;
    lift.SetMaterial(QStringLiteral("Лифт\rT-4"));
    p->SetLiftLeft(&lift);
    p->SetLiftRight(&lift);
    return p;
}

// Sets up the same door frame as the panel tests but works on its hinged door page. The fakes are
// declared before Frame, so they are there while it is built and are destroyed after it.
class RailsOpenFrameTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }

    RailsOpenFrameTest()
    {
        Frame.InitDoors();
        // Looks the page up by its type, so its place among the adapters does not matter. It must
        // be found, since the next statement uses the pointer without a check.
        for (const auto &a : Frame.Adapters())
            if (auto *open = dynamic_cast<TRailsFrameAdapterOpen *>(a.get()))
                Adapter = open;
        F = Adapter->Frame();
        Design = SampleDesign();
    }

    TRailParamsOpen *Edit()
    {
        Frame.LoadDoorParams(Design.get(), false);
        return Adapter->Params();
    }

    // Empties the messages first, so that Errors describes the latest attempt alone.
    bool Apply()
    {
        Errors.clear();
        return Frame.ApplyDoorParams(&Errors);
    }

    TRecordingDialogs Dialogs;
    TFakeMaterialChoosers Choosers;
    TFrmDoorParams Frame;
    TRailsFrameAdapterOpen *Adapter = nullptr;
    TFrmRailsParamsOpen *F = nullptr;
    std::unique_ptr<TRailParamsOpen> Design;
    QStringList Errors;
};

} // namespace

TEST_F(RailsOpenFrameTest, LoadThenApplyKeepsEveryStoredByte)
{
    // Each layout shows another offset page and other enabled boxes.
    const std::pair<const char *, std::function<void(TRailParamsOpen &)>> cases[] = {
        {"single vertical, hinges left", [](TRailParamsOpen &) {}},
        {"single vertical, hinges right", [](TRailParamsOpen &p) { p.LeftTopAxis = false; }},
        {"single flap, hinges on top", [](TRailParamsOpen &p) { p.SetupHorizontal = true; }},
        {"single flap, hinges below",
         [](TRailParamsOpen &p) {
             p.SetupHorizontal = true;
             p.LeftTopAxis = false;
         }},
        {"vertical pair", [](TRailParamsOpen &p) { p.DoubleDoors = true; }},
        {"horizontal pair, nothing fitted",
         [](TRailParamsOpen &p) {
             // Sets both flags in one statement: two doors, one above the other. The next line
             // switches off the lock, the latch and the left lift together, the case with the most
             // controls out of use.
             p.DoubleDoors = p.SetupHorizontal = true;
             p.CastleSetup = p.CastleLockSetup = p.LiftLeftSetup = false;
             p.SetupType = stInside;
         }},
        {"placement from the cabinet", [](TRailParamsOpen &p) { p.SetupType = stFromParams; }},
    };
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        // Each layout starts from a new sample, so the change made for one case does not carry
        // over to the next.
        Design = SampleDesign();
        change(*Design);
        // The bytes are taken before the load. Apply writes the offsets of the page on show, so
        // the others have to stay in the copy exactly as loaded for the comparison to hold.
        const QByteArray before = Stored(*Design);
        Edit();
        ASSERT_TRUE(Apply()) << Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Stored(*Adapter->Params()), before);
    }
}

TEST_F(RailsOpenFrameTest, ApplyReadsEveryFieldWithCommaOrPoint)
{
    TRailParamsOpen *p = Edit();
    F->SpeedButton_3->click();
    F->EditDx->setText(QStringLiteral("10,5"));
    F->EditDy->setText(QStringLiteral("-3.5"));
    F->CheckBoxTwo->click();
    // Ticking the pair box has to bring up this page before anything is typed, because offsets on
    // a page that is not on show are not applied.
    ASSERT_EQ(F->PageControlOffset->currentIndex(), int(TFrmRailsParamsOpen::opVDouble));
    F->OffsetEdit(TFrmRailsParamsOpen::opVDouble, 0)->setText(QStringLiteral("11"));
    // On this page the three edits are top, gap between the doors and bottom, so 11, "3,5" and 12
    // end up in OffsTop, OffsDoors and OffsBottom.
    F->OffsetEdit(TFrmRailsParamsOpen::opVDouble, 1)->setText(QStringLiteral("3,5"));
    F->OffsetEdit(TFrmRailsParamsOpen::opVDouble, 2)->setText(QStringLiteral("12"));
    // The names of the edits do not tell the fields: EditSag sets HingeStep, EditOtstup sets
    // HingeOffsEnd and EditSS sets HingeOffs.
    F->EditSag->setText(QStringLiteral("32"));
    F->EditOtstup->setText(QStringLiteral("100"));
    // A click toggles, so the result depends on the sample: the option was on there and is off
    // after this.
    F->CheckBoxOtsMinFix->click();
    F->EditSS->setText(QStringLiteral("1,25"));
    // The edit arrays count from 0 and the fields from 1, so index 2 is DoorHeightSize3 and
    // DoorHeightHingeCount3.
    F->EditDoorHeightSize[2]->setText(QStringLiteral("2600"));
    F->EditDoorHeightHingeCount[2]->setText(QStringLiteral("6"));
    F->RadioGroupCastleSetupType->Item(2)->click();
    F->RadioGroupCastlePositionCenter->Item(0)->click();
    F->RadioGroupCastleSetupOnLeftTopDoor->Item(0)->click();
    F->EditCastleOffset->setText(QStringLiteral("55"));
    F->EditCastleZ->setText(QStringLiteral("21,5"));
    F->EditCastleZmin->setText(QStringLiteral("17"));
    F->EditCastleLockOffset->setText(QStringLiteral("33"));
    F->CheckBoxCastleLockSetupTop->click();
    // Taking the fastener out of the selector must clear the hinge in the copy and not leave the
    // loaded one.
    F->FrmParamFastenerSelectorHinge->SetParamFast(nullptr);
    ASSERT_TRUE(Apply()) << Errors.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(p->SetupType, stInside);
    // Exact comparison works because values such as 10.5, -3.5 and 1.25 have an exact binary form.
    EXPECT_EQ(p->SetupParamX, 10.5);
    EXPECT_EQ(p->SetupParamY, -3.5);
    EXPECT_TRUE(p->DoubleDoors);
    EXPECT_EQ(p->OffsTop, 11);
    EXPECT_EQ(p->OffsDoors, 3.5);
    EXPECT_EQ(p->OffsBottom, 12);
    EXPECT_EQ(p->HingeStep, 32);
    EXPECT_EQ(p->HingeOffsEnd, 100);
    EXPECT_FALSE(p->HingeOffsFixed);
    EXPECT_EQ(p->HingeOffs, 1.25);
    EXPECT_EQ(p->DoorHeightSize3, 2600);
    EXPECT_EQ(p->DoorHeightHingeCount3, 6);
    EXPECT_EQ(p->Hinge(), nullptr);
    EXPECT_EQ(p->CastleSetupType, TRailParamsOpen::cstSide);
    EXPECT_TRUE(p->CastlePositionCenter);
    EXPECT_TRUE(p->CastleSetupOnLeftTopDoor);
    EXPECT_EQ(p->CastleOffset, 55);
    EXPECT_EQ(p->CastleZ, 21.5);
    EXPECT_EQ(p->CastleZmin, 17);
    EXPECT_EQ(p->CastleLockOffset, 33);
    EXPECT_FALSE(p->CastleLockSetupLeftTop);
    // No control edits it: it stays as loaded.
    EXPECT_EQ(p->CastleY, 9);
    // The design itself is untouched until the main window takes the copy.
    EXPECT_EQ(Design->SetupType, stAddCenter);
}

TEST_F(RailsOpenFrameTest, OnlyTheOffsetPageOnShowIsApplied)
{
    TRailParamsOpen *p = Edit();
    // Every page shows the loaded values.
    EXPECT_EQ(F->OffsetEdit(TFrmRailsParamsOpen::opH, 0)->text(), QStringLiteral("3"));
    // Field 1 of a pair's page is the gap between the doors, 2.5 in the sample. All pages are
    // filled on loading, so switching between them shows the loaded values.
    EXPECT_EQ(F->OffsetEdit(TFrmRailsParamsOpen::opHDouble, 1)->text(), QStringLiteral("2.5"));
    // Typed on the single door's page, then the pair's page comes up.
    ASSERT_EQ(F->PageControlOffset->currentIndex(), int(TFrmRailsParamsOpen::opV));
    // 50 and 51 are typed and then hidden by the change to the pair's page. The copy must keep 5
    // and 4: what was typed on a hidden page is dropped.
    F->OffsetEdit(TFrmRailsParamsOpen::opV, 0)->setText(QStringLiteral("50"));
    F->OffsetEdit(TFrmRailsParamsOpen::opV, 1)->setText(QStringLiteral("51"));
    F->CheckBoxTwo->click();
    ASSERT_TRUE(Apply());
    EXPECT_EQ(p->OffsTop, 5);
    EXPECT_EQ(p->OffsRight, 4);

    // The page follows the layout options.
    struct Case
    {
        // The order of the flags is pair, flap, axis on the left or top. For a single door the
        // axis picks between two pages.
        bool Two, Horizontal, Axis;
        int Page;
    };
    const Case cases[] = {
        {false, false, true, TFrmRailsParamsOpen::opV},      {false, false, false, TFrmRailsParamsOpen::opVRight},
        {false, true, true, TFrmRailsParamsOpen::opH},       {false, true, false, TFrmRailsParamsOpen::opHBottom},
        {true, false, true, TFrmRailsParamsOpen::opVDouble}, {true, true, false, TFrmRailsParamsOpen::opHDouble},
    };
    for (const Case &c : cases) {
        F->CheckBoxTwo->setChecked(c.Two);
        F->cbHorizontal->setChecked(c.Horizontal);
        F->CheckBoxLeftTopAxis->setChecked(c.Axis);
        // The boxes are set with setChecked, which gives a definite state instead of toggling but
        // does not send the clicked signal. The page is therefore updated by hand.
        Adapter->UpdateControls();
        EXPECT_EQ(F->PageControlOffset->currentIndex(), c.Page) << c.Two << c.Horizontal << c.Axis;
        // A bad value on a hidden page is never read.
        for (int page = 0; page < TFrmRailsParamsOpen::OffsetPageCount; ++page)
            for (int i = 0; i < 3; ++i)
                F->OffsetEdit(page, i)->setText(page == c.Page ? QStringLiteral("77") : QStringLiteral("x"));
        ASSERT_TRUE(Apply()) << c.Page;
        // OffsetTargets names with a letter the field that each edit writes. The first edit of the
        // page is looked up: L is the left offset, T the top one, and the remaining case is read
        // as the right one.
        const char target = TRailsFrameAdapterOpen::OffsetTargets[c.Page][0];
        const double got = target == 'L' ? p->OffsLeft : target == 'T' ? p->OffsTop : p->OffsRight;
        EXPECT_EQ(got, 77) << c.Page;
    }
}

TEST_F(RailsOpenFrameTest, BadValuesAreNamedColouredAndTheLastFocused)
{
    Edit();
    F->EditDx->setText(QStringLiteral("1..5"));
    F->OffsetEdit(TFrmRailsParamsOpen::opV, 2)->setText(QStringLiteral("abc"));
    // A number of hinges must be whole, so "2,5" is refused here although a comma is fine in the
    // length fields.
    F->EditDoorHeightHingeCount[1]->setText(QStringLiteral("2,5"));
    F->EditCastleZmin->setText(QString());
    // This one is a valid number that lies outside -10000 to 10000, so it gets the message about
    // the interval instead of the one about wrong input.
    F->EditCastleLockOffset->setText(QStringLiteral("1e9"));
    F->EditSag->setText(QStringLiteral("16"));
    EXPECT_FALSE(Apply());
    // One bad field does not stop the reading: all five are reported in a single attempt. The
    // step, typed correctly as 16, brings no message and no colour.
    EXPECT_EQ(Errors,
              (QStringList{
                  QStringLiteral("Некорректный ввод в поле \"dx\"."),
                  QStringLiteral("Некорректный ввод в поле \"Отступ снизу\"."),
                  QStringLiteral("Некорректный ввод в поле \"Количество петель 2\"."),
                  QStringLiteral("Некорректный ввод в поле \"Замок: Z min\"."),
                  QStringLiteral("Значение поля \"Задвижка: X\" должно быть в интервале от -10000 до 10000."),
              }));
    for (QLineEdit *e : {F->EditDx, F->OffsetEdit(TFrmRailsParamsOpen::opV, 2), F->EditDoorHeightHingeCount[1],
                         F->EditCastleZmin, F->EditCastleLockOffset})
        EXPECT_TRUE(IsInvalidInputMarked(e)) << e->objectName().toStdString();
    EXPECT_FALSE(IsInvalidInputMarked(F->EditSag));
    // The last bad value is the latch offset, so the tab that holds the lock sheet must have come
    // to the front. isAncestorOf is false for the widget itself, so the sheet lies inside the tab
    // page.
    EXPECT_TRUE(F->PageControl->currentWidget()->isAncestorOf(F->TabSheetCastle));

    // Mended values take the colour back.
    F->EditDx->setText(QStringLiteral("1"));
    F->OffsetEdit(TFrmRailsParamsOpen::opV, 2)->setText(QStringLiteral("2"));
    F->EditDoorHeightHingeCount[1]->setText(QStringLiteral("3"));
    F->EditCastleZmin->setText(QStringLiteral("4"));
    F->EditCastleLockOffset->setText(QStringLiteral("5"));
    // All five fields have to be mended for Apply to succeed; the mark is checked after it.
    EXPECT_TRUE(Apply());
    EXPECT_FALSE(IsInvalidInputMarked(F->EditDx));
}

// The messages name the offsets ("Отступ справа"): each offset shows that
// name above its edit, whole, on every layout's page.
TEST_F(RailsOpenFrameTest, EveryOffsetShowsTheNameItsMessagesGiveIt)
{
    Edit();
    // The checks below read visibility and sizes, which mean something only for a shown and laid
    // out window.
    Frame.resize(900, 700);
    Frame.show();
    const QStringList names{"Отступ сверху", "Отступ снизу", "Отступ слева", "Отступ справа", "Зазор между дверями"};
    QStringList seen;
    for (int page = 0; page < TFrmRailsParamsOpen::OffsetPageCount; ++page) {
        F->PageControlOffset->setCurrentIndex(page);
        // The offset pages sit inside one of the outer tabs. That tab is brought to the front as
        // well, or isVisible would be false for all their labels.
        for (int t = 0; t < F->PageControl->count(); ++t)
            if (F->PageControl->widget(t)->isAncestorOf(F->PageControlOffset))
                F->PageControl->setCurrentIndex(t);
        // Lets the pending layout work run before positions and widths are read.
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            QLineEdit *e = F->OffsetEdit(page, i);
            SCOPED_TRACE(e->objectName().toStdString());
            // The caption of the field is checked against the known names, and further down the
            // label on screen must carry the same text.
            const QString caption = FieldCaption(e);
            EXPECT_TRUE(names.contains(caption)) << caption.toStdString();
            seen << caption;
            QLabel *shown = nullptr;
            // The label is found through its buddy, the link Qt keeps from a label to its field,
            // so the test does not depend on the names of the labels.
            for (QLabel *l : F->findChildren<QLabel *>())
                if (l->buddy() == e)
                    shown = l;
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->text(), caption);
            EXPECT_TRUE(shown->isVisible());
            EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(caption));
            // pos() is relative to the parent widget, so this comparison needs the label and its
            // edit to have the same parent.
            EXPECT_FALSE(QRect(shown->pos(), shown->size()).intersects(QRect(e->pos(), e->size())));
        }
    }
    // Each caption was already found among the five names, so five different ones mean that none
    // of the names goes unused.
    seen.removeDuplicates();
    EXPECT_EQ(seen.size(), names.size());
}

TEST_F(RailsOpenFrameTest, PlacementTakenFromTheCabinetSurvivesApply)
{
    Design->SetupType = stFromParams;
    TRailParamsOpen *p = Edit();
    // No button stands for a placement taken from the cabinet. Apply has to read the empty group
    // as "keep what was loaded" and not as some default.
    EXPECT_EQ(F->GroupSetupType->checkedButton(), nullptr);
    ASSERT_TRUE(Apply());
    EXPECT_EQ(p->SetupType, stFromParams);
    // A button pressed by the user chooses again; the group stays exclusive.
    F->SpeedButton_2->click();
    F->SpeedButton_1->click();
    // Qt does not let the checked button of an exclusive group be switched off by itself. Emptying
    // the group on loading must not leave it non-exclusive, or two buttons could stay down here.
    EXPECT_FALSE(F->SpeedButton_2->isChecked());
    ASSERT_TRUE(Apply());
    EXPECT_EQ(p->SetupType, stAddSide);
    Design->SetupType = stInside;
    Edit();
    EXPECT_TRUE(F->SpeedButton_3->isChecked());
}

TEST_F(RailsOpenFrameTest, PairAndFlapOptionsDriveTheDependentControls)
{
    Design->DoubleDoors = false;
    Edit();
    EXPECT_TRUE(F->CheckBoxLeftTopAxis->isEnabled());
    EXPECT_FALSE(F->CheckBoxCastleLockSetup->isEnabled());
    EXPECT_FALSE(F->EditCastleLockOffset->isEnabled());
    // The frame is never shown in this test, so isVisible would be false for all controls.
    // isHidden tells whether the control itself was hidden.
    EXPECT_TRUE(F->RadioGroupCastleSetupOnLeftTopDoor->isHidden());
    EXPECT_EQ(F->ListBoxParts->count(), 1);
    // The addresses are compared, because the part frame edits the list it is given in place: it
    // has to be the list inside the copy.
    EXPECT_EQ(F->FrmBoxParts->Params(), &Adapter->Params()->Parts1);

    F->CheckBoxTwo->click();
    EXPECT_FALSE(F->CheckBoxLeftTopAxis->isEnabled());
    EXPECT_TRUE(F->CheckBoxCastleLockSetup->isEnabled());
    EXPECT_TRUE(F->EditCastleLockOffset->isEnabled());
    EXPECT_FALSE(F->RadioGroupCastleSetupOnLeftTopDoor->isHidden());
    ASSERT_EQ(F->ListBoxParts->count(), 2);
    EXPECT_EQ(F->ListBoxParts->item(1)->text(), QStringLiteral("Дверь 2"));
    // The second door's list is edited in the copy at once.
    F->ListBoxParts->setCurrentRow(1);
    EXPECT_EQ(F->FrmBoxParts->Params(), &Adapter->Params()->Parts2);
    EXPECT_EQ(F->FrmBoxParts->ListBox->count(), 2);
    // The second door's list is open when the pair is switched off. The part frame must return to
    // Parts1, or the user would go on editing the list of a door that is no longer listed.
    F->CheckBoxTwo->click();
    ASSERT_EQ(F->ListBoxParts->count(), 1);
    EXPECT_EQ(F->ListBoxParts->item(0)->text(), QStringLiteral("Дверь 1"));
    EXPECT_EQ(F->FrmBoxParts->Params(), &Adapter->Params()->Parts1);

    // Lifts: only flap doors; the design keeps its lift options either way.
    EXPECT_FALSE(F->CheckBoxLiftLeftSetup->isEnabled());
    EXPECT_EQ(F->CheckBoxLeftTopAxis->text(), QStringLiteral("Ось крепления слева"));
    EXPECT_EQ(F->RadioGroupCastleSetupType->Item(0)->text(), QStringLiteral("Сверху"));
    F->cbHorizontal->click();
    EXPECT_TRUE(F->CheckBoxLiftLeftSetup->isEnabled());
    EXPECT_EQ(F->CheckBoxLeftTopAxis->text(), QStringLiteral("Ось крепления сверху"));
    EXPECT_EQ(F->RadioGroupCastleSetupType->Item(0)->text(), QStringLiteral("Слева"));
    // The item texts have just changed from top and bottom to left and right. The chosen item must
    // survive that: index 1 is the loaded cstRightBottom.
    EXPECT_EQ(F->RadioGroupCastleSetupType->ItemIndex(), 1);
    ASSERT_TRUE(Apply());
    // The left lift was on but its box was disabled while the door was not a flap. Neither that
    // nor the change of layout may alter the stored option.
    EXPECT_TRUE(Adapter->Params()->LiftLeftSetup);
    EXPECT_FALSE(Adapter->Params()->LiftRightSetup);

    // The lock box follows its "Устанавливать", which stays usable.
    F->CheckBoxCastleSetup->click();
    EXPECT_FALSE(F->EditCastleOffset->isEnabled());
    // If the box were disabled along with the rest, the user could not switch the lock on again.
    EXPECT_TRUE(F->CheckBoxCastleSetup->isEnabled());
}

TEST(RailsOpenPictures, LockPictureNamesAndEveryPictureOfThePage)
{
    // The name is put together from the direction, the side and the way of positioning. Item 0 is
    // the top for an upright door but the left for a flap; item 2 is the right and the bottom.
    // With item -1 the side is left out, as in "CastleDoorHorizOffset".
    struct Case
    {
        bool Horizontal;
        int Item;
        bool Offset;
        const char *Name;
    };
    const Case cases[] = {
        {false, 0, false, "CastleDoorVertTopCenter"},   {false, 1, true, "CastleDoorVertBottomOffset"},
        {false, 2, false, "CastleDoorVertRightCenter"}, {true, 0, true, "CastleDoorHorizLeftOffset"},
        {true, 1, false, "CastleDoorHorizRightCenter"}, {true, 2, true, "CastleDoorHorizBottomOffset"},
        {true, -1, true, "CastleDoorHorizOffset"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CastleImageName(c.Horizontal, c.Item, c.Offset), QString::fromLatin1(c.Name));
    // Every lock picture the page can ask for is there.
    for (bool horiz : {false, true})
        for (int item = 0; item < 3; ++item)
            for (bool offset : {false, true}) {
                // Two directions, three sides and two ways of positioning make twelve pictures,
                // each looked up in the program's resources.
                const QString name = CastleImageName(horiz, item, offset);
                EXPECT_TRUE(QFile::exists(QStringLiteral(":/Doors/") + name)) << name.toStdString();
            }

    // The pictures loaded at creation: offsets, placement glyphs, depth, latch.
    TFrmRailsParamsOpen frame;
    for (const QLabel *l : frame.findChildren<QLabel *>()) {
        // ImageCastlePos is left out because its picture depends on the lock options; the next
        // test covers it.
        if (l->objectName().startsWith(QStringLiteral("Image")) &&
            l->objectName() != QStringLiteral("ImageCastlePos")) {
            EXPECT_FALSE(l->pixmap().isNull()) << l->objectName().toStdString();
        }
    }
    for (QAbstractButton *b : frame.GroupSetupType->buttons())
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
}

TEST_F(RailsOpenFrameTest, LockPictureFollowsThePlaceAndTheWayOfPositioning)
{
    Edit();
    // The pictures are compared as images, by their pixels, since two pixmap objects say nothing
    // about equal content.
    const QImage before = F->ImageCastlePos->pixmap().toImage();
    ASSERT_FALSE(before.isNull());
    F->RadioGroupCastlePositionCenter->Item(0)->click();
    const QImage centred = F->ImageCastlePos->pixmap().toImage();
    EXPECT_NE(centred, before);
    QLabel expected;
    // The expected picture is loaded through the same kernel function. The sample has an upright
    // door with the lock at the bottom, so choosing the centred way must lead to this name.
    TDoorKernel::LoadImageR(&expected, QStringLiteral("CastleDoorVertBottomCenter"));
    EXPECT_EQ(centred, expected.pixmap().toImage());
}

TEST_F(RailsOpenFrameTest, ALockedDesignLeavesOnlyThePlacementButtons)
{
    Frame.LoadDoorParams(Design.get(), true);
    int checked = 0;
    for (QWidget *tab : {F->TabSheetSetup, F->TabSheetHinge, F->TabSheetCastle, F->TabSheetLift, F->TabSheetParts})
        for (QWidget *w : tab->findChildren<QWidget *>()) {
            // The fittings' parameter views stay usable in a locked page.
            if (qobject_cast<QLabel *>(w) || qobject_cast<QGroupBox *>(w) || !w->focusPolicy() ||
                w->objectName() == QStringLiteral("SpeedButtonInfo"))
                continue;
            ++checked;
            // For a widget that is no button the cast gives null, which is not in the group, so it
            // is expected to be disabled.
            const bool placement = F->GroupSetupType->buttons().contains(qobject_cast<QAbstractButton *>(w));
            EXPECT_EQ(w->isEnabled(), placement) << w->objectName().toStdString();
        }
    // Guards the loop itself: if the tabs were empty or the conditions above skipped too much, the
    // test would otherwise pass without having checked anything.
    EXPECT_GT(checked, 40);
    // Unlocked again, the options are back.
    Frame.LoadDoorParams(Design.get(), false);
    EXPECT_TRUE(F->EditDx->isEnabled());
    EXPECT_TRUE(F->CheckBoxTwo->isEnabled());
}
