// The sliding door page and its small frames: door positions edited in
// place, the decorative plank's material, the number of doors, the roller
// blocks each selector offers, what Apply writes and what it keeps.
#include "app/FrameBoxParts.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorsPos.h"
#include "app/FrameMaterialSelector.h"
#include "app/FrameParamFurnSelector.h"
#include "app/FrameRailsParamsSlide.h"
#include "app/RadioGroup.h"
#include "core/XBSFormat.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnRails.h"

#include "FrameTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// The four flags of one door position, copied out so that a whole position can be compared in a
// single EXPECT_EQ. Braced values are in member order: {true, false, false, true} is outside
// plane, no handles, closer on. A new member must also be added to PosOf and to the literals
// below.
struct TPos
{
    bool OutSide, HandleLeft, HandleRight, Closer;
    bool operator==(const TPos &) const = default;
};

// Takes the flags by value, so the result is a snapshot that later clicks don't alter. P must not
// be null.
TPos PosOf(const TRailParamsSlideDoorPos *P)
{
    return {P->OutSide, P->HandleLeft, P->HandleRight, P->Closer};
}

} // namespace

TEST(DoorsPosFrameTest, OneFramePerDoorEditingItsPositionInPlace)
{
    // list is declared before frame and so outlives it; the door frames hold pointers into the
    // list, as the Params() check below shows.
    RegisterFrameTestClasses();
    TRailParamsSlideDoorPositions list;
    list.SetSize(3);
    // Doors 1 and 2 are moved off the defaults in different flags, so a frame bound to the wrong
    // door, or one showing plain defaults, fails the checks below.
    list.Items(1)->OutSide = false;
    list.Items(1)->HandleLeft = true;
    list.Items(2)->Closer = false;
    TFrmDoorsPos frame;
    frame.UpdateList(&list);
    QList<TFrmDoorPos *> doors = frame.DoorFrames();
    ASSERT_EQ(doors.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Object names count doors from 0, while the label shown to the user and Number() count
        // from 1.
        EXPECT_EQ(doors[i]->objectName(), QStringLiteral("FrmDoorPos%1").arg(i));
        EXPECT_EQ(doors[i]->LabelNumber->text(), QStringLiteral("Дверь %1").arg(i + 1));
        EXPECT_EQ(doors[i]->Params(), list.Items(i));
        EXPECT_EQ(doors[i]->BtnOutside->isChecked(), list.Items(i)->OutSide);
        EXPECT_EQ(doors[i]->cbLeft->isChecked(), list.Items(i)->HandleLeft);
        EXPECT_EQ(doors[i]->cbCloser->isChecked(), list.Items(i)->Closer);
    }

    // Each click lands in its own door's position at once.
    doors[0]->BtnInside->click();
    doors[0]->cbRight->click();
    doors[2]->cbCloser->click();
    doors[1]->BtnOutside->click();
    // Door 0 starts as {true, false, false, true}; the inside button clears OutSide and the right
    // handle box sets HandleRight. Door 1 starts with OutSide false and HandleLeft true, so its
    // click changes the first flag alone. Door 2 gets its closer back.
    EXPECT_EQ(PosOf(list.Items(0)), (TPos{false, false, true, true}));
    EXPECT_EQ(PosOf(list.Items(1)), (TPos{true, true, false, true}));
    EXPECT_EQ(PosOf(list.Items(2)), (TPos{true, false, false, true}));
    // The rail plane buttons form one exclusive group per door.
    EXPECT_FALSE(doors[0]->BtnOutside->isChecked());

    // Both switches act on the door frames that already exist, so the pointers fetched before the
    // clicks remain usable here.
    frame.DoubleDoors(false);
    frame.EnablePositioner(false);
    for (TFrmDoorPos *d : doors) {
        EXPECT_FALSE(d->ShowDoorPos());
        EXPECT_FALSE(d->cbCloser->isEnabled());
    }
    frame.DoubleDoors(true);
    EXPECT_TRUE(doors[1]->ShowDoorPos());

    // SaveParams writes what the controls show.
    list.Items(0)->HandleRight = false;
    // The position was changed behind the frame's back while cbRight is still ticked from the
    // click above. SaveParams must therefore put true back; a frame that wrote nothing would leave
    // false.
    frame.SaveParams();
    EXPECT_TRUE(list.Items(0)->HandleRight);

    // Fewer doors: the frames follow; none for no list.
    list.SetSize(2);
    // Resizing the list doesn't tell the frame; UpdateList has to follow. The frames are then
    // fetched again, since doors was filled while there were three of them.
    frame.UpdateList(&list);
    EXPECT_EQ(frame.DoorFrames().size(), 2);
    EXPECT_EQ(frame.DoorFrames().last()->Number(), 2);
    frame.UpdateList(nullptr);
    EXPECT_TRUE(frame.DoorFrames().isEmpty());
}

TEST(MaterialSelectorFrameTest, KeepsItsOwnMaterialAndTakesTheLibrarysChoice)
{
    RegisterFrameTestClasses();
    TRecordingDialogs dialogs;
    TFakeMaterialChoosers choosers;
    TFrmMaterialSelector frame;
    EXPECT_EQ(frame.BtnSelect->toolTip(), QStringLiteral("Выбор материала"));
    ASSERT_NE(frame.Material(), nullptr);

    TDoorMaterialCustom mt;
    // The carriage return divides the name from the article number inside one string. The edit
    // shows the two parts as "name (Артикул number)", while MaterialName() keeps the raw form.
    mt.SetMaterialName(QStringLiteral("ЛДСП Венге\rV-12"));
    mt.SetThickness(18);
    frame.SetMaterial(&mt);
    // The addresses differ and the names agree: the frame holds a material of its own, so mt
    // itself is not what the page edits.
    EXPECT_NE(frame.Material(), &mt);
    EXPECT_EQ(frame.Material()->MaterialName(), mt.MaterialName());
    EXPECT_EQ(frame.EditMaterial->text(), QStringLiteral("ЛДСП Венге (Артикул V-12)"));
    EXPECT_EQ(frame.EditThickness->text(), QStringLiteral("18"));

    // None shown, the material kept.
    frame.SetMaterial(nullptr);
    // Null changes the display alone. Material() still returns the previous one, so code that
    // needs to know whether something is shown can't tell from Material().
    EXPECT_EQ(frame.EditMaterial->text(), QStringLiteral("(Материал не выбран)"));
    EXPECT_EQ(frame.EditThickness->text(), QStringLiteral("0"));
    EXPECT_EQ(frame.Material()->MaterialName(), mt.MaterialName());

    // Cancelled, then failed, then chosen.
    frame.BtnSelect->click();
    // The first click ran with neither Raise nor Sheet set, which stands for a cancelled choice.
    // Now the chooser throws; the exception must end as a message box and not leave the click
    // handler.
    choosers.Raise = [] { throw std::runtime_error("сбой"); };
    frame.BtnSelect->click();
    // One box after two clicks, and the material is untouched by either of them.
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(frame.Material()->MaterialName(), mt.MaterialName());
    choosers.Raise = nullptr;
    // Raise has to be cleared first, or the chooser would throw again before the sheet could be
    // handed over.
    choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("МДФ\rM-7"), 19, -1);
    frame.BtnSelect->click();
    // One entry for each of the three clicks, so the chooser was opened the same way in the
    // cancelled, failed and successful cases.
    EXPECT_EQ(choosers.SheetFlags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(frame.Material()->MaterialName(), QStringLiteral("МДФ\rM-7"));
    EXPECT_EQ(frame.Material()->Thickness(), 19);
    EXPECT_EQ(frame.EditMaterial->text(), QStringLiteral("МДФ (Артикул M-7)"));
    EXPECT_EQ(frame.EditThickness->text(), QStringLiteral("19"));
}

// ---------------------------------------------------------------------------
// The page.

namespace {

// A rail with nothing set but the Top flag, the property the roller block rule and the
// construction picture are tested against. The caller owns it and must keep it alive while raw
// pointers to it are in use.
std::unique_ptr<TParamFurnRail> Rail(bool Top)
{
    auto r = std::make_unique<TParamFurnRail>();
    r->SetTop(Top);
    return r;
}

// A roller block defined by the two properties the fitting rule looks at: its kind (outer, inner,
// universal) and its side (left, right, universal).
std::unique_ptr<TParamFurnRollerBlock> Block(TParamFurnRollerBlock::TParamFurnRollerBlockType Type,
                                             TParamFurnRollerBlock::TParamFurnRollerBlockLeftRightType Side)
{
    auto b = std::make_unique<TParamFurnRollerBlock>();
    b->SetRollerBlockType(Type);
    b->SetRollerBlockLeftRightType(Side);
    return b;
}

} // namespace

// Runs RollerBlockValid over a table of rows. A block is accepted when its kind suits the rail and
// the group's plane and its side suits the selector. Kind rows use a universal side, and side rows
// a universal kind on a rail that admits it, so a failing row points at one half of the rule.
TEST(RollerBlockRuleTest, KindFollowsTheRailAndSideFollowsTheSelector)
{
    using B = TParamFurnRollerBlock;
    struct Case
    {
        TRollerGroup Group;
        // Left tells which selector of the group is asking, Equal whether both sides share one
        // block, RailTop what the rail's Top flag is set to.
        bool Left, Equal, RailTop;
        B::TParamFurnRollerBlockType Type;
        B::TParamFurnRollerBlockLeftRightType Side;
        bool Valid;
    };
    const Case cases[] = {
        // A top rail standing on its panel carries the doors: only blocks of the group's plane.
        {rgTopOutside, false, false, true, B::rbtOuter, B::rblrUniversal, true},
        {rgTopOutside, false, false, true, B::rbtUniversal, B::rblrUniversal, false},
        {rgTopOutside, false, false, true, B::rbtInner, B::rblrUniversal, false},
        {rgTopInside, false, false, true, B::rbtInner, B::rblrUniversal, true},
        {rgTopInside, false, false, true, B::rbtUniversal, B::rblrUniversal, false},
        // Hanging from it, universal blocks too.
        {rgTopOutside, false, false, false, B::rbtUniversal, B::rblrUniversal, true},
        {rgTopOutside, false, false, false, B::rbtOuter, B::rblrUniversal, true},
        {rgTopOutside, false, false, false, B::rbtInner, B::rblrUniversal, false},
        {rgTopInside, false, false, false, B::rbtUniversal, B::rblrUniversal, true},
        {rgTopInside, false, false, false, B::rbtOuter, B::rblrUniversal, false},
        // The bottom rail the other way round.
        {rgBottomOutside, false, false, false, B::rbtOuter, B::rblrUniversal, true},
        {rgBottomOutside, false, false, false, B::rbtUniversal, B::rblrUniversal, false},
        {rgBottomInside, false, false, false, B::rbtInner, B::rblrUniversal, true},
        {rgBottomOutside, false, false, true, B::rbtUniversal, B::rblrUniversal, true},
        {rgBottomInside, false, false, true, B::rbtUniversal, B::rblrUniversal, true},
        {rgBottomInside, false, false, true, B::rbtOuter, B::rblrUniversal, false},
        // Sides: the right selector right or universal; the left one left or
        // universal, universal alone with identical sides.
        {rgTopOutside, false, false, false, B::rbtUniversal, B::rblrRight, true},
        {rgTopOutside, false, true, false, B::rbtUniversal, B::rblrRight, true},
        {rgTopOutside, false, false, false, B::rbtUniversal, B::rblrLeft, false},
        {rgTopOutside, true, false, false, B::rbtUniversal, B::rblrLeft, true},
        {rgTopOutside, true, false, false, B::rbtUniversal, B::rblrUniversal, true},
        {rgTopOutside, true, false, false, B::rbtUniversal, B::rblrRight, false},
        {rgTopOutside, true, true, false, B::rbtUniversal, B::rblrLeft, false},
        {rgTopOutside, true, true, false, B::rbtUniversal, B::rblrUniversal, true},
        // Both tests must pass.
        {rgTopOutside, true, false, true, B::rbtUniversal, B::rblrLeft, false},
    };
    // The last row shows how the halves combine: a left block in the left selector passes the side
    // test, but a universal kind is refused for a top group when the rail's Top flag is set, so
    // the result is false.
    for (const Case &c : cases) {
        const auto rail = Rail(c.RailTop);
        const auto block = Block(c.Type, c.Side);
        EXPECT_EQ(RollerBlockValid(c.Group, c.Left, c.Equal, rail.get(), block.get()), c.Valid)
            << "group " << c.Group << " left " << c.Left << " equal " << c.Equal << " top " << c.RailTop << " type "
            << c.Type << " side " << c.Side;
    }
    // Without a rail, or with something that is no roller block, nothing.
    const auto any = Block(B::rbtUniversal, B::rblrUniversal);
    // With this rail the universal block would be accepted in the top groups, so there the missing
    // rail alone explains the refusal.
    const auto rail = Rail(false);
    for (int g = 0; g < RollerGroupCount; ++g) {
        EXPECT_FALSE(RollerBlockValid(TRollerGroup(g), true, false, nullptr, any.get()));
        EXPECT_FALSE(RollerBlockValid(TRollerGroup(g), true, false, rail.get(), nullptr));
        // The rail is passed in the block's place as well: a non-null pointer isn't enough, the
        // object must really be a roller block.
        EXPECT_FALSE(RollerBlockValid(TRollerGroup(g), true, false, rail.get(), rail.get()));
    }
}

TEST(RailsSlidePictures, ConstructionPictureNamesAndEveryPicture)
{
    const auto up = Rail(true);
    const auto down = Rail(false);
    struct Case
    {
        bool Two;
        const TParamFurnRail *Top, *Bottom;
        const char *Name;
    };
    // The name is built from the door layout and one letter per rail, top rail first: V when its
    // Top flag is set, N when not. So one door with up over down gives "KupeOneDoorVN". If either
    // rail is missing the result is "KupeTwoDoorVN", even when Two is false.
    const Case cases[] = {
        {false, up.get(), up.get(), "KupeOneDoorVV"},   {false, up.get(), down.get(), "KupeOneDoorVN"},
        {false, down.get(), up.get(), "KupeOneDoorNV"}, {true, down.get(), down.get(), "KupeTwoDoorNN"},
        {true, up.get(), up.get(), "KupeTwoDoorVV"},    {false, nullptr, up.get(), "KupeTwoDoorVN"},
        {false, up.get(), nullptr, "KupeTwoDoorVN"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KupeImageName(c.Two, c.Top, c.Bottom), QString::fromLatin1(c.Name));
    // All eight combinations of layout and rail flags are tried, because a name without a picture
    // in the resources would show up only when that design is opened.
    for (bool two : {false, true})
        for (const TParamFurnRail *top : {up.get(), down.get()})
            for (const TParamFurnRail *bottom : {up.get(), down.get()}) {
                const QString name = KupeImageName(two, top, bottom);
                EXPECT_TRUE(QFile::exists(QStringLiteral(":/Doors/") + name)) << name.toStdString();
            }
    for (const char *name : {"DecorativePanelInsert", "DecorativePanelAddon"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/Doors/") + QLatin1String(name))) << name;
    // No design is loaded here, so these two pictures must be in place once the page is
    // constructed. The labels are found by object name; renaming them in the form means renaming
    // them here.
    TFrmRailsParamsSlide frame;
    for (const char *name : {"ImageCutRails1", "ImageCutRails2"})
        EXPECT_FALSE(frame.findChild<QLabel *>(QLatin1String(name))->pixmap().isNull()) << name;
}

namespace {

// The design as it would be written out. Comparing two such byte arrays covers all that SaveTo
// stores, including fields these tests don't name, but says nothing of state that isn't stored.
QByteArray Stored(const TXBSObject &Obj)
{
    TXBSDoc doc;
    Obj.SaveTo(&doc);
    return doc.RawByteStr();
}

// Two guiding rails (universal blocks fit every group), every fitting held,
// every value away from its default.
std::unique_ptr<TRailParamsSlide> SampleDesign()
{
    // The rails, blocks, positioner and stop passed in below are locals that are gone before the
    // design is returned, so this function relies on the setters not holding on to those pointers.
    auto p = std::make_unique<TRailParamsSlide>();
    p->SetName(QStringLiteral("Шкаф-купе"));
    p->DoubleRails = true;
    p->X1 = 10;
    p->X2 = 20.5;
    p->X3 = 30;
    p->X4 = 40;
    p->X5 = 50;
    p->Y1 = 6;
    p->Y2 = 7;
    p->PerekrytieDverey = 26;
    p->DoorWidthOneRail = 610;
    p->CutRailsSize = 1.5;
    p->RailTopTwo = true;
    p->RailTopOffset = 3;
    p->RailTopCutSaw = true;
    p->RailBottomOffset = 4;
    // RollerTopInsideEquals puts the top inside group into its "identical sides" state, which
    // RollerGroupsFollowTheirOptionsAndTheRail starts from.
    p->RollerTopOutside = p->RollerTopInside = p->RollerTopInsideEquals = p->RollerBottomInside = true;
    p->PositionerSetup = p->PositionerOneItem = true;
    p->StopSetup = p->StopOnTopRail = true;
    p->DecorativePanel = p->DecorativePanelInsert = true;
    p->DecorativePanelOffset = 12;
    p->NameRailTop = QStringLiteral("Верхний профиль");
    p->NameRailBottom = QStringLiteral("Нижний профиль");
    // The flags are chosen by the rule tested above: a top group admits universal blocks when its
    // rail's Top flag is clear, a bottom group when it is set. With the two swapped, the universal
    // blocks below would not fit.
    auto top = Rail(false);
    top->SetMaterial(QStringLiteral("Направляющая В\rR-1"));
    p->SetRailTop(top.get());
    auto bottom = Rail(true);
    bottom->SetMaterial(QStringLiteral("Направляющая Н\rR-2"));
    p->SetRailBottom(bottom.get());
    for (int g = 0; g < RollerGroupCount; ++g) {
        auto b = Block(TParamFurnRollerBlock::rbtUniversal, TParamFurnRollerBlock::rblrUniversal);
        b->SetMaterial(QStringLiteral("Ролик %1").arg(g));
        p->SetFurn(TRailsFrameAdapterSlide::RollerLeft[g], b.get());
        // The right block has its own name even in the group with identical sides, so the byte
        // comparison also proves that a right block behind a locked selector survives load and
        // Apply.
        b->SetMaterial(QStringLiteral("Ролик правый %1").arg(g));
        p->SetFurn(TRailsFrameAdapterSlide::RollerRight[g], b.get());
    }
    TParamFurnPozitioner positioner;
    positioner.SetMaterial(QStringLiteral("Позиционер"));
    p->SetPositioner(&positioner);
    TParamFurnStop stop;
    stop.SetMaterial(QStringLiteral("Стопор"));
    p->SetStop(&stop);
    p->DecorativeMaterial()->SetMaterialName(QStringLiteral("ЛДСП Венге\rV-12"));
    p->DecorativeMaterial()->SetThickness(18);
    // Positions and parts are parallel lists with one entry per door; their sizes must be changed
    // together.
    p->DoorPositions()->SetSize(3);
    p->DoorParts()->SetSize(3);
    p->DoorPositions()->Items(1)->OutSide = false;
    p->DoorPositions()->Items(2)->HandleRight = true;
    // The last door alone has parts, so dropping that door and adding one again shows whether old
    // parts come back.
    p->DoorParts()->Items(2) = QStringList{QStringLiteral("Ручка\rH1")};
    return p;
}

// Holds a door parameters frame with its sliding page and a fresh sample design for each test. A
// test normally calls Edit, works the controls through F, calls Apply, then reads
// Adapter->Params(); Design remains the untouched source to compare with.
class RailsSlideFrameTest : public ::testing::Test
{
protected:
    // Runs once before the first fixture is built, so the frame classes are registered by the time
    // the Frame member is constructed.
    static void SetUpTestSuite() { RegisterFrameTestClasses(); }

    // The sliding adapter is picked by its dynamic type, not by its place in the list, and only
    // after InitDoors. Adapter is used right after the loop, so a sliding adapter must be among
    // them.
    RailsSlideFrameTest()
    {
        Frame.InitDoors();
        for (const auto &a : Frame.Adapters())
            if (auto *slide = dynamic_cast<TRailsFrameAdapterSlide *>(a.get()))
                Adapter = slide;
        F = Adapter->Frame();
        Design = SampleDesign();
    }

    // Loads Design unlocked and returns the adapter's working copy, the object that controls and
    // Apply write to. Comparing against Design afterwards shows what the page changed.
    TRailParamsSlide *Edit()
    {
        Frame.LoadDoorParams(Design.get(), false);
        return Adapter->Params();
    }

    // Errors is emptied first, so after a refusal it holds the messages of this attempt alone.
    bool Apply()
    {
        Errors.clear();
        return Frame.ApplyDoorParams(&Errors);
    }

    // Members are built in this order and destroyed in reverse, so the recording dialogs and fake
    // choosers are there before Frame and outlast it.
    TRecordingDialogs Dialogs;
    TFakeMaterialChoosers Choosers;
    TFrmDoorParams Frame;
    // Adapter and F are borrowed: the adapter is owned through Frame's list and F comes from the
    // adapter. Neither may be deleted here or used after Frame.
    TRailsFrameAdapterSlide *Adapter = nullptr;
    TFrmRailsParamsSlide *F = nullptr;
    std::unique_ptr<TRailParamsSlide> Design;
    QStringList Errors;
};

} // namespace

TEST_F(RailsSlideFrameTest, LoadThenApplyKeepsEveryStoredByte)
{
    // Each row alters a fresh sample, so the rows don't build on one another.
    const std::pair<const char *, std::function<void(TRailParamsSlide &)>> cases[] = {
        {"two rails, three doors", [](TRailParamsSlide &) {}},
        {"one rail, nothing fitted",
         [](TRailParamsSlide &p) {
             p.DoubleRails = false;
             p.PositionerSetup = p.StopSetup = p.DecorativePanel = false;
             p.RailBottomCutSaw = true;
             p.RailTopCutSaw = false;
         }},
        {"more doors than the list",
         [](TRailParamsSlide &p) {
             // The door count box doesn't offer 12, yet the count must come through Apply
             // unchanged and not be cut to the nearest entry.
             p.DoorPositions()->SetSize(12);
             p.DoorParts()->SetSize(12);
         }},
    };
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        Design = SampleDesign();
        change(*Design);
        // Taken before loading, so a change made to the design by loading it would also be
        // noticed.
        const QByteArray before = Stored(*Design);
        Edit();
        ASSERT_TRUE(Apply()) << Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Stored(*Adapter->Params()), before);
    }
    // A design without doors is shown and applied with one, the least a
    // system has; nothing else changes.
    Design = SampleDesign();
    Design->DoorPositions()->SetSize(0);
    Design->DoorParts()->SetSize(0);
    Edit();
    ASSERT_TRUE(Apply()) << Errors.join(QLatin1Char('\n')).toStdString();
    // Design now becomes the expected result: the same design with one default door and one empty
    // parts list. It is resized after Apply, so the page never saw these entries.
    Design->DoorPositions()->SetSize(1);
    Design->DoorParts()->SetSize(1);
    EXPECT_EQ(Stored(*Adapter->Params()), Stored(*Design));
}

TEST_F(RailsSlideFrameTest, EachRailKeepsItsOwnThroughGroove)
{
    TRailParamsSlide *p = Edit();
    // The sample sets the groove on the top rail and leaves the bottom one at its default, so
    // swapped boxes would be caught before the first click.
    EXPECT_TRUE(F->CheckBoxCutTopSaw->isChecked());
    EXPECT_FALSE(F->CheckBoxCutBottomSaw->isChecked());
    F->CheckBoxCutBottomSaw->click();
    ASSERT_TRUE(Apply());
    EXPECT_TRUE(p->RailTopCutSaw);
    EXPECT_TRUE(p->RailBottomCutSaw);
    // Both grooves are on by now. Clearing the top one must leave the bottom one set, which a
    // single value shared by the rails could not do.
    F->CheckBoxCutTopSaw->click();
    ASSERT_TRUE(Apply());
    EXPECT_FALSE(p->RailTopCutSaw);
    EXPECT_TRUE(p->RailBottomCutSaw);
}

TEST_F(RailsSlideFrameTest, DoorCountChangesTheCopyAtOnce)
{
    TRailParamsSlide *p = Edit();
    ASSERT_EQ(F->ComboBoxDoorsCount->currentText(), QStringLiteral("3"));
    ASSERT_EQ(F->FrmDoorsPos->DoorFrames().size(), 3);
    // The entries start at one door, so index 1 means two doors and index 3 means four.
    F->ComboBoxDoorsCount->setCurrentIndex(1);
    // Before any Apply: the last door's position and parts are gone.
    EXPECT_EQ(p->DoorsCount(), 2);
    EXPECT_EQ(p->DoorParts()->Size(), 2);
    EXPECT_EQ(F->FrmDoorsPos->DoorFrames().size(), 2);
    EXPECT_EQ(F->ListBoxParts->count(), 2);
    // Addresses are compared, not contents: the parts box edits the list inside the working copy.
    // After a resize it must point at an entry of the current list.
    EXPECT_EQ(F->FrmBoxParts->Params(), &p->DoorParts()->Items(0));
    EXPECT_EQ(Design->DoorsCount(), 3);
    // Growing adds default positions and empty lists.
    F->ComboBoxDoorsCount->setCurrentIndex(3);
    ASSERT_EQ(p->DoorsCount(), 4);
    EXPECT_EQ(PosOf(p->DoorPositions()->Items(3)), (TPos{true, false, false, true}));
    // Door 2 had a part in the sample. It was dropped when the count went to two, so going up to
    // four gives it an empty list and the old part doesn't return.
    EXPECT_TRUE(p->DoorParts()->Items(2).isEmpty());
    // Door 1 was kept through both changes and still has the inside plane set by the sample.
    EXPECT_FALSE(p->DoorPositions()->Items(1)->OutSide);
    // A door frame's click lands in the copy; the parts list shows each door's.
    F->FrmDoorsPos->DoorFrames().at(3)->cbLeft->click();
    EXPECT_TRUE(p->DoorPositions()->Items(3)->HandleLeft);
    F->ListBoxParts->setCurrentRow(3);
    EXPECT_EQ(F->FrmBoxParts->Params(), &p->DoorParts()->Items(3));
    ASSERT_TRUE(Apply());
    EXPECT_EQ(p->DoorsCount(), 4);
}

TEST_F(RailsSlideFrameTest, BadValuesAreNamedAndColoured)
{
    // Five fields are edited and four are refused: letters, two decimal points, an empty text and
    // a lone minus. "1,5" is accepted, as a decimal comma reads like a point. The messages come in
    // the page's own checking order, not in the order of the edits below.
    Edit();
    F->EditX1->setText(QStringLiteral("abc"));
    F->EditY2->setText(QStringLiteral("1,5"));
    F->EditRailBottomOffset->setText(QStringLiteral("1.2.3"));
    F->EditDoorWidth->setText(QString());
    F->EditCutRailsSize->setText(QStringLiteral("-"));
    EXPECT_FALSE(Apply());
    EXPECT_EQ(Errors, (QStringList{
                          QStringLiteral("Некорректный ввод в поле \"Ширина двери\"."),
                          QStringLiteral("Некорректный ввод в поле \"Z\"."),
                          QStringLiteral("Некорректный ввод в поле \"X1\"."),
                          QStringLiteral("Некорректный ввод в поле \"Зазор нижней направляющей\"."),
                      }));
    EXPECT_TRUE(IsInvalidInputMarked(F->EditX1));
    EXPECT_FALSE(IsInvalidInputMarked(F->EditY2));
    // A refused Apply isn't a rollback: the valid Y2 has reached the working copy although other
    // fields failed.
    EXPECT_EQ(Adapter->Params()->Y2, 1.5);
    // The last bad field is brought into view.
    EXPECT_TRUE(F->PageControl->currentWidget()->isAncestorOf(F->TabSheetRails));
    // The rail pages are nested inside the main tabs, so bringing the field into view takes two
    // switches: the outer page that contains TabSheetRails, then the bottom rail's page within it.
    EXPECT_EQ(F->PageControlRails->currentWidget(), F->TabSheetRailBottom);
}

// The mark of a refused value goes with the value: once the field's text
// changes, or another design (a copy of this one too) is loaded.
TEST_F(RailsSlideFrameTest, TheMarkOfABadValueGoesWithTheValue)
{
    // In each row the mark must go at once, without a further Apply. The last row loads a design
    // with the same contents as the current one, so the page may not skip clearing because nothing
    // seems to differ.
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"typed over", [this] { F->EditX2->setText(QStringLiteral("5")); }},
        {"emptied", [this] { F->EditX2->clear(); }},
        {"design loaded", [this] { Edit(); }},
        {"its copy loaded", [this] {
             const std::unique_ptr<TDrParamsCustom> copy = Adapter->Params()->MakeCopy();
             Frame.LoadDoorParams(copy.get(), false);
         }},
    };
    for (const auto &[name, change] : cases) {
        SCOPED_TRACE(name);
        Edit();
        F->EditX2->setText(QStringLiteral("-5"));
        EXPECT_FALSE(Apply());
        ASSERT_TRUE(IsInvalidInputMarked(F->EditX2));
        change();
        EXPECT_FALSE(IsInvalidInputMarked(F->EditX2));
    }
    // A field marked again after it was cleared still clears.
    Edit();
    // The order -5, 5, -6, 6 marks the field, clears it, marks it again and clears it again, so
    // whatever removes the mark must work more than once.
    F->EditX2->setText(QStringLiteral("-5"));
    EXPECT_FALSE(Apply());
    F->EditX2->setText(QStringLiteral("5"));
    F->EditX2->setText(QStringLiteral("-6"));
    EXPECT_FALSE(Apply());
    ASSERT_TRUE(IsInvalidInputMarked(F->EditX2));
    F->EditX2->setText(QStringLiteral("6"));
    EXPECT_FALSE(IsInvalidInputMarked(F->EditX2));
}

TEST_F(RailsSlideFrameTest, OneRailOrTwoDriveTheDependentControls)
{
    Edit();
    // The sample has two rails: the overlap group is shown, the door size panel is hidden, and the
    // doors can be given a plane.
    EXPECT_FALSE(F->GroupBoxPerekitie->isHidden());
    EXPECT_TRUE(F->PanelDoorSize->isHidden());
    EXPECT_TRUE(F->EditX3->isEnabled());
    EXPECT_TRUE(F->FrmDoorsPos->DoorFrames().at(0)->ShowDoorPos());
    F->RadioGroupDoubleRails->Item(0)->click();
    // The controls follow the radio button straight away; Apply comes later and merely writes
    // DoubleRails.
    EXPECT_TRUE(F->GroupBoxPerekitie->isHidden());
    EXPECT_FALSE(F->PanelDoorSize->isHidden());
    EXPECT_FALSE(F->EditX3->isEnabled());
    for (TFrmDoorPos *d : F->FrmDoorsPos->DoorFrames())
        EXPECT_FALSE(d->ShowDoorPos());
    ASSERT_TRUE(Apply());
    EXPECT_FALSE(Adapter->Params()->DoubleRails);
}

TEST_F(RailsSlideFrameTest, DoorPositionerNeedsAChosenAndFittedPositioner)
{
    struct Case
    {
        bool Chosen, Fitted, Enabled;
    };
    // All four combinations: the closer box is enabled only when a positioner is both chosen and
    // marked as fitted.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case &c : cases) {
        Design = SampleDesign();
        if (!c.Chosen)
            Design->SetPositioner(nullptr);
        Design->PositionerSetup = c.Fitted;
        Edit();
        for (TFrmDoorPos *d : F->FrmDoorsPos->DoorFrames())
            EXPECT_EQ(d->cbCloser->isEnabled(), c.Enabled) << c.Chosen << c.Fitted;
    }
    // Ticking "Устанавливать" enables it at once.
    F->CheckBoxPositioner->click();
    // The loop left its last row loaded, with no positioner chosen and fitting off. The click
    // turns fitting on, which is the row {false, true}: still disabled, because nothing is chosen.
    EXPECT_FALSE(F->FrmDoorsPos->DoorFrames().at(0)->cbCloser->isEnabled());
}

TEST_F(RailsSlideFrameTest, RollerGroupsFollowTheirOptionsAndTheRail)
{
    Edit();
    // This group is used because the sample switches on identical sides for it, so the first click
    // on Equals turns the option off.
    TFrmRailsParamsSlide::TRollerGroupControls &inner = F->RollerGroups[rgTopInside];
    // Identical sides: one block for both, the right selector locked.
    EXPECT_EQ(inner.Left->LabelParam->text(), QStringLiteral("Роликовый блок"));
    EXPECT_EQ(inner.Right->LabelParam->text(), QStringLiteral("Роликовый блок"));
    EXPECT_FALSE(inner.Right->ComboBox->isEnabled());
    inner.Equals->click();
    EXPECT_EQ(inner.Left->LabelParam->text(), QStringLiteral("Левый"));
    EXPECT_EQ(inner.Right->LabelParam->text(), QStringLiteral("Правый"));
    EXPECT_TRUE(inner.Right->ComboBox->isEnabled());
    // Not fitted: both selectors and the option locked.
    inner.Setup->click();
    EXPECT_FALSE(inner.Left->ComboBox->isEnabled());
    EXPECT_FALSE(inner.Right->ComboBox->isEnabled());
    EXPECT_FALSE(inner.Equals->isEnabled());

    // Without the top rail the top groups hold nothing; the bottom ones keep theirs.
    ASSERT_NE(F->RollerGroups[rgTopOutside].Left->Selected(), nullptr);
    // Clearing the rail selector must reach the roller groups by itself; no reload or Apply
    // happens in between.
    F->FrmParamFurnSelectorRailTop->SetSelected(nullptr);
    for (int g : {rgTopOutside, rgTopInside}) {
        EXPECT_EQ(F->RollerGroups[g].Left->Selected(), nullptr);
        EXPECT_EQ(F->RollerGroups[g].Right->Selected(), nullptr);
    }
    EXPECT_NE(F->RollerGroups[rgBottomOutside].Left->Selected(), nullptr);
    // A bottom rail standing on its panel now carries the doors: universal blocks go.
    auto carrying = Rail(false);
    // The sample's bottom rail has Top set, which admits universal blocks. This one has it clear,
    // and the rule then takes only outer blocks in the outside group, so the universal block is
    // dropped.
    F->FrmParamFurnSelectorRailBottom->SetSelected(carrying.get());
    EXPECT_EQ(F->RollerGroups[rgBottomOutside].Left->Selected(), nullptr);
    ASSERT_TRUE(Apply());
    // What the page dropped is dropped from the working copy too: Apply writes null for the rail
    // and its block and doesn't keep the earlier ones.
    EXPECT_EQ(Adapter->Params()->RailTop(), nullptr);
    EXPECT_EQ(Adapter->Params()->RollerBlock(TRailParamsSlide::sfRollerBlockTopOutside), nullptr);
}

TEST_F(RailsSlideFrameTest, ALockedDesignStillShowsBothRailPages)
{
    // The second argument locks the design.
    Frame.LoadDoorParams(Design.get(), true);
    int checked = 0;
    for (QWidget *tab : {F->TabSheetConstruction, F->TabSheetRails, F->TabSheetKompl, F->TabSheetSetup,
                         F->TabSheetParts, F->TabSheetName})
        for (QWidget *w : tab->findChildren<QWidget *>()) {
            // isEnabled is also false when a parent is disabled, so it doesn't matter at which
            // level the page locks. QToolButton is itself an abstract button and is let through;
            // QTabBar, for one, uses tool buttons to scroll its tabs.
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)) {
                ++checked;
                EXPECT_FALSE(w->isEnabled() && !qobject_cast<QToolButton *>(w)) << w->objectName().toStdString();
            }
        }
    // Guards the loop above: if the search found few or no controls, its expectations would pass
    // without having tested anything.
    EXPECT_GT(checked, 50);
    // A disabled tab bar would leave one of the two rail pages out of reach, although a locked
    // design is still meant to be read.
    EXPECT_TRUE(F->PageControlRails->tabBar()->isEnabled());
    // The door frames of a locked design are locked too, at every load.
    Frame.LoadDoorParams(Design.get(), true);
    for (TFrmDoorPos *d : F->FrmDoorsPos->DoorFrames())
        EXPECT_FALSE(d->cbLeft->isEnabled());
    // Unlocking must undo all of it, both in the door frames and in the page's own fields.
    Frame.LoadDoorParams(Design.get(), false);
    EXPECT_TRUE(F->FrmDoorsPos->DoorFrames().at(0)->cbLeft->isEnabled());
    EXPECT_TRUE(F->EditX1->isEnabled());
}

// Every fitting selector of the page shows its text whole on a page as wide
// as the main window gives it: side by side the boxes cut it short.
TEST_F(RailsSlideFrameTest, SelectorsShowTheirTextWhole)
{
    Edit();
    // setChecked and not click: the option must end up off whatever the sample had, while a click
    // would turn it on where it was off.
    for (int g = rgTopOutside; g <= rgBottomInside; ++g)
        F->RollerGroups[g].Equals->setChecked(false);
    std::vector<TFrmParamFurnSelector *> selectors = {F->FrmParamFurnSelectorPositioner, F->FrmParamFurnSelectorStop};
    for (int g = rgTopOutside; g <= rgBottomInside; ++g) {
        selectors.push_back(F->RollerGroups[g].Left);
        selectors.push_back(F->RollerGroups[g].Right);
    }
    // The longest text a selector shows when nothing is chosen.
    for (TFrmParamFurnSelector *s : selectors)
        s->SetSelected(nullptr);
    // The width is set before showing, as the layout at this width is what is measured.
    Frame.resize(620, 700);
    Frame.show();
    // A QTabWidget keeps its pages in an inner stacked widget, so a page's grandparent is the tab
    // widget. The climb goes on to the top because tabs are nested here, and a selector is visible
    // only if its page is current at each level.
    for (TFrmParamFurnSelector *s : selectors) {
        SCOPED_TRACE(s->objectName().toStdString());
        // Each page is laid out as it is shown.
        for (QWidget *w = s->parentWidget(); w; w = w->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(w);
        // Layout requests are posted as events; without handling them here the boxes could still
        // have their old sizes.
        QApplication::processEvents();
        QComboBox *c = s->ComboBox;
        ASSERT_FALSE(c->currentText().isEmpty());
        QStyleOptionComboBox o;
        o.initFrom(c);
        // The style's edit field rectangle leaves out the frame and the drop-down arrow, so it is
        // the room the text really has; the full width of the box would be too generous.
        const QRect text = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
        EXPECT_GE(text.width(), c->fontMetrics().horizontalAdvance(c->currentText()));
    }
}
