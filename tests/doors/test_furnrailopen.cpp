// The hinged door builder: the hinge places along a door edge, the door
// boxes in a niche (on the sides, inside, pairs), hinges on the right sides,
// the lock and latch, progress and cancel, and the full build with panel
// doors and handles through the door maker.
#include "doors/DoorsFurnRailOpen.h"

#include "FurnKindSamples.h"

#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsMaker.h"
#include "doors/DoorsRailOpen.h"
#include "doors/ParamFurnLocks.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Model3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TRange3d Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return TRange3d{TVector3d(x0, y0, z0), TVector3d(x1, y1, z1)};
}

void ExpectBox(const TRange3d &R, const TRange3d &Want)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(R.Min.V[i], Want.Min.V[i], 1e-6) << "min " << i;
        EXPECT_NEAR(R.Max.V[i], Want.Max.V[i], 1e-6) << "max " << i;
    }
}

template <class T>
std::vector<T *> All(const T3DObjectList *L)
{
    std::vector<T *> r;
    for (TObject3D *o : L->Enumerate(T::StaticClass()))
        r.push_back(static_cast<T *>(o));
    return r;
}

// The fitting blocks right in the list (a lock's own parts are blocks too).
std::vector<TFurnBlock *> Blocks(const T3DObjectList *L)
{
    std::vector<TFurnBlock *> r;
    for (TObject3D *o : L->Children())
        if (o->InheritsFrom(TFurnBlock::StaticClass()))
            r.push_back(static_cast<TFurnBlock *>(o));
    return r;
}

struct FurnRailOpenTest : ::testing::Test
{
    FurnRailOpenTest()
    {
        RegisterDoorClasses();
        Design.SetDefaults();
        THingeFastener hinge;
        hinge.SetDefaults();
        Design.SetHinge(&hinge);
    }

    // A niche of 16 mm panels around an opening of W x H, 500 deep at the
    // origin, and a builder of Design into it.
    std::unique_ptr<TFurnRailOpen> Builder(double W, double H)
    {
        Sides = std::make_unique<TFurnDoorPreview>();
        Sides->Gabarits = Box(0, 0, 0, W, H, 500);
        Sides->SetOwner(M);
        Sides->Make();
        Niche.Left = Sides->PanelLeft;
        Niche.Right = Sides->PanelRight;
        Niche.Top = Sides->PanelTop;
        Niche.Bottom = Sides->PanelBottom;
        auto b = std::make_unique<TFurnRailOpen>();
        b->ParamsBase = &Design;
        b->SetOwner(M);
        b->Niche = &Niche;
        b->OnProgress = [this](double Progress, bool &Cancel, const QString &Info) {
            Events << QStringLiteral("%1 %2").arg(Info).arg(Progress);
            Cancel = Progress == CancelAt;
        };
        return b;
    }
    // The hinges the builder made.
    static std::vector<TFastener *> Hinges(const TFurnRailOpen &B)
    {
        std::vector<TFastener *> r;
        for (TFastener *f : All<TFastener>(B.Owner()))
            if (f->ParamType() == pftHinge)
                r.push_back(f);
        return r;
    }

    TDesigner3D DS;
    TModel3D *M = DS.Model();
    TRailParamsOpen Design;
    std::unique_ptr<TFurnDoorPreview> Sides;
    TFurnDrNiche Niche;
    QStringList Events;
    double CancelAt = -1;
};

} // namespace

TEST_F(FurnRailOpenTest, HingePlacesAlongTheDoorEdge)
{
    struct Case
    {
        const char *What;
        double Length;
        bool Fixed;
        double Step;
        double MarginStart, MarginEnd;
        double Shift;   // HingeOffs with OffsetHinges, 0 without
        std::vector<double> Want;
    };
    const Case cases[] = {
        {"three hinges centred on a multiple of the step", 1200, false, 32, 0, 0, 0, {56, 600, 1144}},
        {"two on a short door", 900, false, 32, 0, 0, 0, {34, 866}},
        {"four above the second size", 2300, false, 32, 0, 0, 0, {46, 782, 1518, 2254}},
        {"fixed ends", 1200, true, 32, 0, 0, 0, {32, 600, 1168}},
        {"fixed ends with the side's margins", 1200, true, 32, 20, 10, 0, {42, 595, 1148}},
        {"count cut to what the step allows", 1200, false, 600, 0, 0, 0, {300, 900}},
        {"no step, no hinges", 1200, false, 0, 0, 0, 0, {}},
        {"shifted towards the middle", 1200, false, 32, 0, 0, 10, {66, 610, 1134}},
        {"too short for its margins", 50, false, 32, 0, 0, 0, {}},
    };
    auto b = Builder(600, 800);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Design.HingeOffsFixed = c.Fixed;
        Design.HingeStep = c.Step;
        Design.HingeOffs = c.Shift;
        TFurnDrCabinetSideData side;
        side.HingeOffsetStart = c.MarginStart;
        side.HingeOffsetEnd = c.MarginEnd;
        side.OffsetHinges = c.Shift != 0;
        const std::vector<double> got = b->HingePlaces(c.Length, side);
        ASSERT_EQ(got.size(), c.Want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.Want[i], 1e-9) << i;
    }
    // A step of a micrometre along 3 km allows more hinges than an integer
    // holds: the count stays the door's own.
    Design.HingeOffs = 0;
    Design.HingeOffsFixed = false;
    Design.HingeStep = 0.001;
    EXPECT_EQ(b->HingePlaces(3e6, TFurnDrCabinetSideData()).size(), 4u);
    Design.HingeStep = -0.001;
    EXPECT_TRUE(b->HingePlaces(3e6, TFurnDrCabinetSideData()).empty());
    // A stored count no page can give places no more than a door takes.
    Design.HingeOffsFixed = true;
    Design.HingeStep = 32;
    Design.DoorHeightHingeCount1 = Design.DoorHeightHingeCount2 = Design.DoorHeightHingeCount3 = INT32_MAX;
    EXPECT_EQ(b->HingePlaces(1200, TFurnDrCabinetSideData()).size(), size_t(MaxHingesPerDoor));
}

// A single door on the sides covers them; inside the niche it fills the
// opening recessed behind the front; without a door design it is 16 deep,
// with a panel door as thick as its material. The hinges hang on the left
// side at 56, 600 and 1144 of the 1200 door.
TEST_F(FurnRailOpenTest, SingleDoorBoxAndHinges)
{
    auto b = Builder(600, 1168);
    ASSERT_TRUE(b->Make());
    ASSERT_EQ(b->GabaritsDoors().Count(), 1);
    const TGabaritsDoor &door = *b->GabaritsDoors()[0];
    ExpectBox(door.Gabs, Box(-16, -16, 500, 616, 1184, 516));
    EXPECT_EQ(door.AnimType, latDoorLeft);
    std::vector<double> ys;
    for (TFastener *h : Hinges(*b)) {
        ys.push_back(h->Position().y - door.Gabs.Min.y);
        EXPECT_LT(h->Position().x, 300);   // on the left side
    }
    std::sort(ys.begin(), ys.end());
    ASSERT_EQ(ys.size(), 3u);
    EXPECT_NEAR(ys[0], 56, 1e-6);
    EXPECT_NEAR(ys[1], 600, 1e-6);
    EXPECT_NEAR(ys[2], 1144, 1e-6);
    // The stand-in panel left the model but keeps its size.
    ASSERT_NE(b->FirstPanel(), nullptr);
    EXPECT_EQ(b->FirstPanel()->Owner(), nullptr);
    EXPECT_EQ(b->SecondPanel(), nullptr);

    M->Clear();
    Design.SetupType = stInside;
    Design.SetupParamY = 20;
    Design.LeftTopAxis = false;
    TDoorParamsPanels panels;
    panels.Material()->SetThickness(18);
    b = Builder(600, 1168);
    b->ParamsDoor = &panels;
    ASSERT_TRUE(b->Make());
    ExpectBox(b->GabaritsDoors()[0]->Gabs, Box(0, 0, 462, 600, 1168, 480));
    EXPECT_EQ(b->GabaritsDoors()[0]->AnimType, latDoorRight);
    const std::vector<TFastener *> hinges = Hinges(*b);
    ASSERT_EQ(hinges.size(), 3u);
    for (TFastener *h : hinges)
        EXPECT_GT(h->Position().x, 300);   // on the right side
}

// A side at an extra angle: the hinges stand against the real side, a copy
// of the niche's side moved out by its thickness, turned about its front
// edge and set off by HingeAddOffset, which is gone after the build.
TEST_F(FurnRailOpenTest, HingesAtAnAngledSideStandAgainstTheRealSide)
{
    struct TCase
    {
        bool Left;
        double Angle, Offset, X;
    };
    // The door's back is the sides' front (z 500): the hinge line runs
    // through the real side's front edge.
    for (const TCase c : {TCase{true, 0, 0, 0}, {true, 10, 5, -16 - 5}, {false, 0, 0, 600}, {false, -15, 5, 616 + 5}}) {
        SCOPED_TRACE(testing::Message() << c.Left << " " << c.Angle);
        M->Clear();
        Design.LeftTopAxis = c.Left;
        TFurnDrCabinetSideData &side = c.Left ? Niche.CabinetData().LeftTop : Niche.CabinetData().RightBottom;
        side.RailsHingeAddAngle = c.Angle;
        side.HingeAddOffset = c.Offset;
        auto b = Builder(600, 1168);
        const int before = M->Count();
        ASSERT_TRUE(b->Make());
        const std::vector<TFastener *> hinges = Hinges(*b);
        ASSERT_EQ(hinges.size(), 3u);
        // The hinge's side axis follows the real side's face, turned by the
        // angle about Y (the side's own face normal points into the niche).
        const double a = c.Angle * Pi / 180 * (c.Left ? 1 : -1);
        const TVector3d n = c.Left ? TVector3d(std::cos(a), 0, -std::sin(a)) : TVector3d(-std::cos(a), 0, std::sin(a));
        for (TFastener *h : hinges) {
            const TVector3d at = h->ObjectToGlobal({0, 0, 0});
            EXPECT_NEAR(at.x, c.X, 1e-6);
            EXPECT_NEAR(at.z, 500, 1e-6);
            const TVector3d axes[3] = {h->NObjectToGlobal({1, 0, 0}), h->NObjectToGlobal({0, 1, 0}),
                                       h->NObjectToGlobal({0, 0, 1})};
            // One of the hinge's axes is the side's face normal.
            EXPECT_TRUE(std::any_of(std::begin(axes), std::end(axes), [&](const TVector3d &v) {
                return (v.NormalizeVec() - n).Length() < 1e-9;
            }));
        }
        // The stand-in side left the model: only the door's own objects were added.
        int panels = 0;
        for (TFurnPanel *p : All<TFurnPanel>(M))
            panels += p->Owner() == Sides->Owner();
        EXPECT_EQ(panels, 4);
        EXPECT_GE(M->Count(), before);
        side.Reset();
    }
}

// A vertical pair splits the box at the gap; a horizontal pair puts door 0
// below, hung on the bottom side and opening down, door 1 above, hung on
// the top side and lifting.
TEST_F(FurnRailOpenTest, PairsOfDoors)
{
    Design.DoubleDoors = true;
    auto b = Builder(600, 1168);
    ASSERT_TRUE(b->Make());
    ASSERT_EQ(b->GabaritsDoors().Count(), 2);
    ExpectBox(b->GabaritsDoors()[0]->Gabs, Box(-16, -16, 500, 299, 1184, 516));
    ExpectBox(b->GabaritsDoors()[1]->Gabs, Box(301, -16, 500, 616, 1184, 516));
    EXPECT_EQ(b->GabaritsDoors()[0]->AnimType, latDoorLeft);
    EXPECT_EQ(b->GabaritsDoors()[1]->AnimType, latDoorRight);
    int left = 0;
    for (TFastener *h : Hinges(*b))
        left += h->Position().x < 300;
    EXPECT_EQ(left, 3);
    EXPECT_EQ(Hinges(*b).size(), 6u);
    EXPECT_NE(b->SecondPanel(), nullptr);

    M->Clear();
    Design.SetupHorizontal = true;
    b = Builder(1168, 600);
    ASSERT_TRUE(b->Make());
    const TGabaritsDoor &lower = *b->GabaritsDoors()[0], &upper = *b->GabaritsDoors()[1];
    ExpectBox(lower.Gabs, Box(-16, -16, 500, 1184, 299, 516));
    ExpectBox(upper.Gabs, Box(-16, 301, 500, 1184, 616, 516));
    EXPECT_EQ(lower.AnimType, latDoorFlap);
    EXPECT_EQ(upper.AnimType, latDoorLift);
    int below = 0, above = 0;
    for (TFastener *h : Hinges(*b))
        (h->Position().y < 300 ? below : above) += 1;
    EXPECT_EQ(below, 3);
    EXPECT_EQ(above, 3);
}

// The key lock gets its strike plate on the niche side, except on the
// meeting edge of a pair; the latch of a pair comes twice with its plate.
TEST_F(FurnRailOpenTest, LockAndLatch)
{
    TParamFurnCastleKey castle;
    SetSampleValues(&castle, 5);
    TParamFurnPlank plank;
    SetSampleValues(&plank, 3);
    TParamFurnCastleLock latch;
    SetSampleValues(&latch, 4);
    Design.SetCastle(&castle);
    Design.SetCastlePlank(&plank);
    Design.SetCastleLock(&latch);
    Design.SetCastleLockPlank(&plank);
    struct Case
    {
        bool Pair;
        TRailParamsOpen::TRailParamsOpenCastleSetupType Place;
        size_t Blocks;
    };
    const Case cases[] = {
        {false, TRailParamsOpen::cstSide, 2},          // lock and plate
        {true, TRailParamsOpen::cstSide, 1 + 4},       // lock alone, two latches with plates
        {true, TRailParamsOpen::cstLeftTop, 2 + 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Blocks);
        M->Clear();
        Design.DoubleDoors = c.Pair;
        Design.CastleSetupType = c.Place;
        auto b = Builder(600, 1168);
        ASSERT_TRUE(b->Make());
        EXPECT_EQ(Blocks(b->Owner()).size(), c.Blocks);
    }
    // A single door's lock on the side opposite the hinges, at its middle,
    // set back from its plate on the right side's face.
    M->Clear();
    Design.DoubleDoors = false;
    Design.CastleSetupType = TRailParamsOpen::cstSide;
    auto b = Builder(600, 1168);
    ASSERT_TRUE(b->Make());
    const auto blocks = Blocks(b->Owner());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_NEAR(blocks[0]->Position().x, 600, 1e-9);   // the plate
    EXPECT_NEAR(blocks[0]->Position().y, 584, 1e-9);
    const double back = std::max(Design.CastleZ + plank.L, castle.Z2 - castle.Z1 + plank.S2);
    EXPECT_NEAR(blocks[1]->Position().x, 600 - back, 1e-9);
}

TEST_F(FurnRailOpenTest, ProgressAndCancelAtEachStep)
{
    const QStringList steps = {"Создание дверей 0", "Создание петель 25", "Создание замков 50",
                               "Создание лифтов 75", "Создание составных частей 90", "Дверь создана 100"};
    Design.Parts1 = QStringList{QStringLiteral("Демпфер")};
    auto b = Builder(600, 1168);
    ASSERT_TRUE(b->Make());
    EXPECT_EQ(Events, steps);
    for (int i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        M->Clear();
        Events.clear();
        CancelAt = steps[i].section(' ', -1).toDouble();
        b = Builder(600, 1168);
        EXPECT_FALSE(b->Make());
        EXPECT_EQ(Events, steps.mid(0, i + 1));
        // Nothing of the later steps was made.
        EXPECT_EQ(Hinges(*b).empty(), i < 2);
    }
}

// The full build: panel doors fill the pair's boxes, each door block takes
// its opening role with its handle, aligned on the meeting edges.
TEST_F(FurnRailOpenTest, FullBuildWithPanelDoorsAndHandles)
{
    Design.DoubleDoors = true;
    Design.Parts2 = QStringList{QStringLiteral("Демпфер")};
    TDoorParamsPanels door;
    door.SetDefaults();
    TDrParamsSetupParams setup;
    setup.SetDefaults();
    TKnobHandle knob;
    knob.SetDefaults();
    knob.d = 10;
    setup.Handles()->SetHandle(&knob);
    setup.Handles()->SetDY(100);

    auto b = Builder(600, 1168);   // only for the niche
    b.reset();
    TDoorsMaker maker;
    maker.SetNiche(Niche);
    auto *owner = TObject3D::CreateOwned<TFurnBlock>(M);
    maker.Owner = owner;
    maker.ParamsRails = &Design;
    maker.ParamsDoor = &door;
    maker.SetupParams = &setup;
    ASSERT_TRUE(maker.MakeDoors());

    std::vector<TAnimBlock3D *> doors;
    for (TAnimBlock3D *blk : All<TAnimBlock3D>(owner))
        if (blk->LumetType() != latNone)
            doors.push_back(blk);
    ASSERT_EQ(doors.size(), 2u);
    EXPECT_EQ(doors[0]->LumetType(), latDoorLeft);
    EXPECT_EQ(doors[1]->LumetType(), latDoorRight);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto handles = All<TFastener>(doors[i]);
        std::vector<TFastener *> mine;
        for (TFastener *f : handles)
            if (f->ParamType() == pftKnobHandle)
                mine.push_back(f);
        ASSERT_EQ(mine.size(), 1u);
        TVector3d g = doors[i]->ObjectToGlobal(mine[0]->Position());
        if (mine[0]->Owner() != doors[i])
            g = mine[0]->Owner()->ObjectToGlobal(mine[0]->Position());
        // 30 from the meeting edge, 100 below the top.
        EXPECT_NEAR(g.x, i == 0 ? 299 - 30 : 301 + 30, 1e-6);
        EXPECT_NEAR(g.y, 1184 - 100, 1e-6);
    }
    // No stand-in panel stays in the model.
    for (TFurnPanel *p : All<TFurnPanel>(owner))
        EXPECT_NE(p->Name(), QString());
}

// The preview builds the system alone in a niche of its own: the niche goes,
// the doors stay (stand-in panels named after the design, in front of the
// niche) with their hinges and lock, so that the preview shows the system.
TEST_F(FurnRailOpenTest, PreviewBuildsTheSystemWithItsDoors)
{
    TParamFurnCastleKey castle;
    SetSampleValues(&castle, 5);
    Design.SetCastle(&castle);
    Design.SetName(QStringLiteral("Распашная"));
    struct Case
    {
        const char *What;
        bool Pair;
        int Doors, Hinges;
    } cases[] = {{"one door", false, 1, 3}, {"a pair", true, 2, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Design.DoubleDoors = c.Pair;
        TDesigner3D ds;
        TDoorsMaker maker;
        maker.Owner = ds.Model();
        maker.ParamsRails = &Design;
        ASSERT_TRUE(maker.MakeDoorsPreview(Box(0, 0, 0, 600, 1168, 500)));
        const std::vector<TFurnPanel *> doors = All<TFurnPanel>(ds.Model());
        ASSERT_EQ(int(doors.size()), c.Doors);
        double width = 0;
        for (TFurnPanel *d : doors) {
            EXPECT_EQ(d->Name(), Design.Name());
            const TRange3d b = WorldBoxOf(d);
            EXPECT_NEAR(b.Min.z, 500, 1e-6);
            EXPECT_NEAR(b.Max.z, 516, 1e-6);
            width += b.Max.x - b.Min.x;
        }
        EXPECT_GT(width, 560);
        int hinges = 0;
        for (TFastener *f : All<TFastener>(ds.Model()))
            hinges += f->ParamType() == pftHinge;
        EXPECT_EQ(hinges, c.Hinges);
        int locks = 0;
        for (TFurnBlock *b : All<TFurnBlock>(ds.Model()))
            locks += b->Name() == castle.Material();
        EXPECT_EQ(locks, 1);
    }
}

// Offsets that leave no room for the doors are refused, naming the offset
// across the side that is too short; no door is built outside the niche.
TEST_F(FurnRailOpenTest, OffsetsThatLeaveNoRoomAreRefusedByName)
{
    struct Case
    {
        const char *What;
        bool Pair, Horizontal, LeftTopAxis;
        double TRailParamsOpen::*Offset;
        double Value;
        const char *Field;
    } cases[] = {
        {"right of a door hung on the left", false, false, true, &TRailParamsOpen::OffsRight, 3000, "Отступ справа"},
        {"top of a door", false, false, true, &TRailParamsOpen::OffsTop, 1200, "Отступ сверху"},
        {"gap of a pair", true, false, true, &TRailParamsOpen::OffsDoors, 700, "Зазор между дверями"},
        {"left of a flap", false, true, true, &TRailParamsOpen::OffsLeft, 650, "Отступ слева"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        RegisterDoorClasses();
        TRailParamsOpen design;
        design.SetDefaults();
        THingeFastener hinge;
        hinge.SetDefaults();
        design.SetHinge(&hinge);
        design.DoubleDoors = c.Pair;
        design.SetupHorizontal = c.Horizontal;
        design.LeftTopAxis = c.LeftTopAxis;
        design.*c.Offset = c.Value;
        TDesigner3D ds;
        TDoorsMaker maker;
        TDoorSetupErrorList errors;
        maker.Owner = ds.Model();
        maker.ParamsRails = &design;
        maker.SetupErrorList = &errors;
        maker.MakeDoorsPreview(Box(0, 0, 0, 600, 1168, 500));
        EXPECT_TRUE(All<TFurnPanel>(ds.Model()).empty());
        ASSERT_EQ(errors.Count(), 1);
        EXPECT_TRUE(errors[0]->Refused);
        EXPECT_TRUE(errors[0]->Text.contains(QString::fromUtf8(c.Field))) << errors[0]->Text.toStdString();
        EXPECT_TRUE(errors[0]->Text.contains(QStringLiteral("600 × 1168"))) << errors[0]->Text.toStdString();
    }
    // Room left: built, nothing refused.
    TDesigner3D ds;
    TDoorsMaker maker;
    TDoorSetupErrorList errors;
    Design.OffsRight = 100;
    maker.Owner = ds.Model();
    maker.ParamsRails = &Design;
    maker.SetupErrorList = &errors;
    ASSERT_TRUE(maker.MakeDoorsPreview(Box(0, 0, 0, 600, 1168, 500)));
    EXPECT_EQ(All<TFurnPanel>(ds.Model()).size(), 1u);
    for (int i = 0; i < errors.Count(); ++i)
        EXPECT_FALSE(errors[i]->Refused);
}
