// The sliding door page and its small frames: door positions edited in
// place, the decorative plank's material, the number of doors, the roller
// blocks each selector offers, what Apply writes and what it keeps.
#include "app/FrameDoorsPos.h"
#include "app/FrameMaterialSelector.h"
#include "doors/DoorsRailSlide.h"

#include "FrameTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct TPos
{
    bool OutSide, HandleLeft, HandleRight, Closer;
    bool operator==(const TPos &) const = default;
};

TPos PosOf(const TRailParamsSlideDoorPos *P)
{
    return {P->OutSide, P->HandleLeft, P->HandleRight, P->Closer};
}

} // namespace

TEST(DoorsPosFrameTest, OneFramePerDoorEditingItsPositionInPlace)
{
    RegisterFrameTestClasses();
    TRailParamsSlideDoorPositions list;
    list.SetSize(3);
    list.Items(1)->OutSide = false;
    list.Items(1)->HandleLeft = true;
    list.Items(2)->Closer = false;
    TFrmDoorsPos frame;
    frame.UpdateList(&list);
    QList<TFrmDoorPos *> doors = frame.DoorFrames();
    ASSERT_EQ(doors.size(), 3);
    for (int i = 0; i < 3; ++i) {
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
    EXPECT_EQ(PosOf(list.Items(0)), (TPos{false, false, true, true}));
    EXPECT_EQ(PosOf(list.Items(1)), (TPos{true, true, false, true}));
    EXPECT_EQ(PosOf(list.Items(2)), (TPos{true, false, false, true}));
    // The rail plane buttons form one exclusive group per door.
    EXPECT_FALSE(doors[0]->BtnOutside->isChecked());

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
    frame.SaveParams();
    EXPECT_TRUE(list.Items(0)->HandleRight);

    // Fewer doors: the frames follow; none for no list.
    list.SetSize(2);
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
    mt.SetMaterialName(QStringLiteral("ЛДСП Венге\rV-12"));
    mt.SetThickness(18);
    frame.SetMaterial(&mt);
    EXPECT_NE(frame.Material(), &mt);
    EXPECT_EQ(frame.Material()->MaterialName(), mt.MaterialName());
    EXPECT_EQ(frame.EditMaterial->text(), QStringLiteral("ЛДСП Венге (Артикул V-12)"));
    EXPECT_EQ(frame.EditThickness->text(), QStringLiteral("18"));

    // None shown, the material kept.
    frame.SetMaterial(nullptr);
    EXPECT_EQ(frame.EditMaterial->text(), QStringLiteral("(Материал не выбран)"));
    EXPECT_EQ(frame.EditThickness->text(), QStringLiteral("0"));
    EXPECT_EQ(frame.Material()->MaterialName(), mt.MaterialName());

    // Cancelled, then failed, then chosen.
    frame.BtnSelect->click();
    choosers.Raise = [] { throw std::runtime_error("сбой"); };
    frame.BtnSelect->click();
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(frame.Material()->MaterialName(), mt.MaterialName());
    choosers.Raise = nullptr;
    choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("МДФ\rM-7"), 19, -1);
    frame.BtnSelect->click();
    EXPECT_EQ(choosers.SheetFlags, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(frame.Material()->MaterialName(), QStringLiteral("МДФ\rM-7"));
    EXPECT_EQ(frame.Material()->Thickness(), 19);
    EXPECT_EQ(frame.EditMaterial->text(), QStringLiteral("МДФ (Артикул M-7)"));
    EXPECT_EQ(frame.EditThickness->text(), QStringLiteral("19"));
}
