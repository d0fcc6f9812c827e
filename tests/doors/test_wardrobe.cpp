// A sliding wardrobe built by the door maker into a cabinet niche: four frame
// doors in two planes, each split into a glass and a chipboard field, on
// bottom rollers with positioners, stops and handles. What each door block
// holds, the checks on the clean build and on planted faults, the progress
// reports and a cancel at each of them.
#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsFurnDoorCombo.h"
#include "doors/DoorsFurnRailSlide.h"
#include "doors/DoorsMaker.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "core/MaterialDB.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include "WardrobeDesign.h"

#include <gtest/gtest.h>

#include <QStringList>


#include <cmath>
#include <vector>

namespace {

TRange3d Box(const TObject3D *O)
{
    TRange3d r{};
    O->GetGlobalGabarits(r.Min, r.Max);
    return r;
}

struct WardrobeTest : ::testing::Test
{
    TDesigner3D DS;
    TModel3D *M = DS.Model();
    TWardrobeDesign W;
    TDoorSetupErrorList Errors;
    QStringList Events;
    int CancelAt = -1;
    std::unique_ptr<TDoorsMaker> Maker;
    TFurnBlock *Owner = nullptr;

    WardrobeTest() { W.MakeNiche(M); }

    bool Build()
    {
        Maker = std::make_unique<TDoorsMaker>();
        Owner = TObject3D::CreateOwned<TFurnBlock>(M);
        Maker->Owner = Owner;
        Maker->SetNiche(W.Niche);
        W.Hand(*Maker);
        Maker->SetupErrorList = &Errors;
        Maker->OnProgress = [this](double, bool &Cancel, const QString &Info) {
            Cancel = Events.size() == CancelAt;
            Events << Info;
        };
        Maker->OnNextProgress = TNotifyEvent(this, &WardrobeTest::NextStage);
        return Maker->MakeDoors();
    }
    void NextStage(TObject *) { Events << QStringLiteral("next"); }
    // The door blocks of the build, in door order.
    std::vector<TAnimBlock3D *> DoorBlocks() const
    {
        std::vector<TAnimBlock3D *> r;
        for (const auto &b : Maker->CreatedItemList())
            if (auto *frame = dynamic_cast<TFurnDoorCombo *>(b.get()))
                for (int i = 0; i < frame->GabaritsDoors().Count(); ++i)
                    r.push_back(frame->GabaritsDoors()[i]->DoorBlock);
        return r;
    }
    QStringList Findings() const
    {
        QStringList r;
        for (int i = 0; i < Errors.Count(); ++i)
            r << Errors[i]->Text;
        return r;
    }
};

// What one door block holds, counted by kind and name.
struct TDoorContent
{
    int Profiles = 0, Fields = 0, Rollers = 0, Handles = 0;
    QStringList FieldMaterials;

    TDoorContent(const T3DObjectList *Block, const TWardrobeDesign &W)
    {
        for (int i = 0; i < Block->Count(); ++i) {
            TObject3D *o = Block->GetObjectByIndex(i);
            if (auto *p = dynamic_cast<TFurnPanel *>(o)) {
                ++Fields;
                FieldMaterials << p->MaterialName();
            } else if (auto *e = dynamic_cast<TExtrusionBody *>(o)) {
                Profiles += e->Name() == W.Frame.Name_Profile_Vert || e->Name() == W.Frame.Name_Profile_Top;
            } else if (o->Name() == W.RollerName) {
                ++Rollers;
            } else if (o->Name() == W.HandleName) {
                ++Handles;
            }
        }
        FieldMaterials.sort();
    }
};

} // namespace

TEST_F(WardrobeTest, EachDoorBlockHoldsItsFrameFieldsRollersAndHandles)
{
    ASSERT_TRUE(Build());
    const std::vector<TAnimBlock3D *> blocks = DoorBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    int rollers = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_EQ(blocks[i]->LumetType(), i == 0 ? latSDoorLeft : latSDoorRight);
        const TDoorContent c(blocks[i], W);
        EXPECT_EQ(c.Profiles, 4);
        EXPECT_EQ(c.Fields, 2);
        EXPECT_EQ(c.FieldMaterials, (QStringList{W.Chipboard, W.Glass}));
        EXPECT_EQ(c.Rollers, 2);
        // The outer doors carry a handle at their outer edge.
        EXPECT_EQ(c.Handles, i == 0 || i == 3 ? 1 : 0);
        rollers += c.Rollers;

        // Everything of the door lies within its width, in front of the niche's back.
        const TRange3d door = Box(blocks[i]);
        EXPECT_GE(door.Min.x, -1e-6);
        EXPECT_LE(door.Max.x, TWardrobeDesign::Width + 1e-6);
    }
    EXPECT_EQ(rollers, 8);

    // The system's boxes overlap across the planes by the vertical
    // profile's width and butt within a plane.
    const TGabaritsDoors &boxes = Maker->CreatedItemList().front()->GabaritsDoors();
    ASSERT_EQ(boxes.Count(), 4);
    EXPECT_NEAR(boxes[0]->Gabs.Max.x - boxes[1]->Gabs.Min.x, 50, 1e-9);
    EXPECT_NEAR(boxes[1]->Gabs.Max.x, boxes[2]->Gabs.Min.x, 1e-9);
    EXPECT_NEAR(boxes[2]->Gabs.Max.x - boxes[3]->Gabs.Min.x, 50, 1e-9);

    // Four doors, two planes: door 0 and 3 outside, 1 and 2 inside, each
    // wide enough to cover the opening with the overlaps.
    const TRange3d d0 = Box(blocks[0]), d1 = Box(blocks[1]), d2 = Box(blocks[2]), d3 = Box(blocks[3]);
    EXPECT_GT(d0.Min.z, d1.Min.z);
    EXPECT_LT(d1.Min.x, d0.Max.x);   // overlap across the planes
    EXPECT_LT(d2.Min.x, d3.Max.x);
    EXPECT_LE(d1.Max.x, d2.Min.x + 1e-6);   // butting in one plane
    // A positioner per door at its left roller, a stop at each end of both
    // bottom rails; they stay with the rails.
    int positioners = 0, stops = 0;
    for (TObject3D *o : Owner->Enumerate(TFurnBlock::StaticClass())) {
        positioners += o->Name() == QStringLiteral("Позиционер");
        stops += o->Name() == QStringLiteral("Стопор");
    }
    EXPECT_EQ(positioners, 4);
    EXPECT_EQ(stops, 4);
    // The niche's sides stay where they were.
    EXPECT_EQ(W.Niche.Left.Panel()->Owner(), W.Sides.Owner());
}

TEST_F(WardrobeTest, CleanBuildHasNoFindingsAndPlantedFaultsAreNamed)
{
    ASSERT_TRUE(Build());
    Maker->CheckErrors();
    EXPECT_EQ(Findings(), QStringList{}) << Findings().join(QStringLiteral("\n")).toStdString();

    // A chipboard sold in strips narrower than a field, a fitting whose
    // holes go nowhere, and a body that runs through a door.
    Errors.Clear();
    TFurnPanel *field = nullptr;
    for (TObject3D *o : DoorBlocks()[0]->Enumerate(TFurnPanel::StaticClass()))
        if (static_cast<TFurnPanel *>(o)->MaterialName() == W.Chipboard)
            field = static_cast<TFurnPanel *>(o);
    ASSERT_NE(field, nullptr);
    field->SetMaterialWidth(300);
    field->SetTextureOrientation(ftoVertical);

    std::unique_ptr<TParamFastener> screw = TParamFastener::CreateNew(pftScrew);
    auto *s = static_cast<TScrewFastener *>(screw.get());
    s->d1 = 4;
    s->h = 30;
    screw->SetName(QStringLiteral("Шуруп"));
    T3DPtr<TFastener> loose = screw->MakeFastener(&DS);
    TFastener *f = DoorBlocks()[1]->Add(std::move(loose));
    f->SetPosition({-5000, -5000, -5000});

    const TRange3d d2 = Box(DoorBlocks()[2]);
    TExtrusionBody *bar = DoorBlocks()[2]->Add(TObject3D::Create<TExtrusionBody>(&DS));
    bar->SetName(QStringLiteral("Штанга"));
    bar->Contour().AddRectangle(d2.Min.x + 100, 1000, d2.Min.x + 130, 1030);
    bar->SetPositionZ(d2.Min.z - 50);
    bar->SetThickness(d2.Max.z - d2.Min.z + 100);
    bar->Build();

    Maker->CheckErrors();
    const QStringList got = Findings();
    EXPECT_TRUE(got.contains(QStringLiteral("Ширина панели [%1мм] больше чем ширина погонного материала [300.00мм]")
                                 .arg(Box(field).Max.x - Box(field).Min.x, 0, 'f', 2)))
        << got.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(got.contains(QStringLiteral("Ошибка установки крепежа \"Шуруп\""))) << got.join("\n").toStdString();
    bool collision = false;
    for (const QString &t : got)
        collision = collision || (t.startsWith(QStringLiteral("Пересечение объектов \"Штанга\" и")) ||
                                  t.endsWith(QStringLiteral("и \"Штанга\"")));
    EXPECT_TRUE(collision) << got.join("\n").toStdString();
}

TEST_F(WardrobeTest, ReportsEachStepAndCancelsAtEach)
{
    ASSERT_TRUE(Build());
    const QStringList all = Events;
    const QStringList head{QStringLiteral("Создание декоративной планки"), QStringLiteral("Создание направляющих"),
                           QStringLiteral("Направляющие созданы"), QStringLiteral("next"),
                           QStringLiteral("Создание боковых панелей"), QStringLiteral("Дверь создана")};
    ASSERT_GT(all.size(), head.size());
    EXPECT_EQ(all.mid(0, head.size()), head);
    // The cutting door reports after the frames.
    EXPECT_GT(all.size(), head.size());

    // A cancel ends the build with nothing left, except at a door leaf's
    // last report: its doors are done by then.
    for (int at = 0; at < all.size(); ++at) {
        if (all[at] == QStringLiteral("next"))
            continue;
        SCOPED_TRACE(all[at].toStdString());
        Events.clear();
        CancelAt = at;
        M->Clear();
        W.MakeNiche(M);
        const bool done = all[at] == QStringLiteral("Дверь создана");
        EXPECT_EQ(Build(), done);
        if (done) {
            EXPECT_EQ(Events, all);
            continue;
        }
        EXPECT_EQ(Owner->Count(), 0);
        // Nothing after the cancelled step was reported.
        EXPECT_EQ(Events, all.mid(0, at + 1));
    }
}

// A left side at an extra angle: the first frame door is built and tried
// against it, the section moves by the room it needs, and nothing of the
// trial stays in the model.
TEST_F(WardrobeTest, AnAngledSideMovesTheSectionByTheFrameDoorsClearance)
{
    ASSERT_TRUE(Build());
    const TRange3d straight = Maker->CreatedItemList().front()->GabaritsDoors()[0]->Gabs;
    const int objects = Maker->CreatedItemList().front()->Owner()->Count();

    M->Clear();
    W.MakeNiche(M);
    W.Niche.CabinetData().LeftTop.RailsHingeAddAngle = 5;
    ASSERT_TRUE(Build());
    const TRange3d angled = Maker->CreatedItemList().front()->GabaritsDoors()[0]->Gabs;
    // The door's frame stands 2 to 20 behind the side's front: it needs
    // some room, less than 20·tan 5°.
    const double moved = std::abs(angled.Min.x - straight.Min.x);
    EXPECT_GT(moved, 0.01);
    EXPECT_LT(moved, 20 * std::tan(5 * Pi / 180));
    EXPECT_EQ(Maker->CreatedItemList().front()->Owner()->Count(), objects);
}
