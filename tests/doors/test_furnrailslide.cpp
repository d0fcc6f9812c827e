// The sliding-door system's builder: the door boxes (widths, overlaps, gaps
// and planes) for designs made in code, the rails, roller blocks,
// positioners and stops placed against each other, handles, a system
// without doors, cancelling, the clearance search, and the door maker's
// preview and full build of a sliding system.
#include "doors/DoorsFurnRailSlide.h"

#include "doors/DoorsDoorCombo.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/DoorsMaker.h"
#include "doors/DoorsRailSlide.h"
#include "doors/ParamFurnRails.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cmath>
#include <vector>

namespace {

using F = TParamFurnCustom;
using S = TRailParamsSlide;

TRange3d Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return TRange3d{{x0, y0, z0}, {x1, y1, z1}};
}

TRange3d WorldBox(const TObject3D *O)
{
    TRange3d r{};
    O->GetGlobalGabarits(r.Min, r.Max);
    return r;
}

struct RailSlideBuild : ::testing::Test
{
    RailSlideBuild()
    {
        RegisterDoorClasses();
        Design.SetDefaults();
        Setup.SetDefaults();
        Setup.SetCalcAccuracy(0);
        Door.SetDefaults();
    }

    // An opening AWidth wide, 2000 high and 600 deep at the origin between
    // four 16 mm panels.
    void MakeNiche(double AWidth)
    {
        Sides.Gabarits = Box(0, 0, 0, AWidth, 2000, 600);
        Sides.SetOwner(M);
        Sides.Make();
        Niche.Left = Sides.PanelLeft;
        Niche.Right = Sides.PanelRight;
        Niche.Top = Sides.PanelTop;
        Niche.Bottom = Sides.PanelBottom;
    }
    static std::unique_ptr<F> Rail(int Code, bool Top)
    {
        auto r = F::CreateNew(Code);
        auto *rail = static_cast<TParamFurnRail *>(r.get());
        rail->Setb(10);
        rail->Seth(8);
        rail->SetTop(Top);
        return r;
    }
    static std::unique_ptr<F> Roller(int Code)
    {
        auto r = F::CreateNew(Code);
        auto *b = static_cast<TParamFurnRollerBlock *>(r.get());
        b->SetL(40);
        b->SetB(20);
        b->SetH(15);
        b->SetX1(10);
        return r;
    }
    // Doors in the given planes (true: outer).
    void Doors(std::initializer_list<bool> Outside)
    {
        Design.DoorPositions()->SetSize(int(Outside.size()));
        int i = 0;
        for (const bool o : Outside)
            Design.DoorPositions()->Items(i++)->OutSide = o;
    }
    // A builder run on the niche; its result.
    bool Build()
    {
        Builder = std::make_unique<TFurnRailSlide>();
        Builder->ParamsBase = &Design;
        Builder->ParamsDoor = DoorDesign;
        Builder->SetupParams = &Setup;
        Builder->Niche = &Niche;
        Builder->OnProgress = [this](double Progress, bool &Cancel, const QString &Info) {
            Events << QStringLiteral("%1 %2").arg(Info).arg(Progress);
            Cancel = CancelAt >= 0 && Progress >= CancelAt;
        };
        Builder->SetOwner(M);
        return Builder->Make();
    }
    std::vector<TRange3d> Boxes() const
    {
        std::vector<TRange3d> r;
        for (int i = 0; i < Builder->GabaritsDoors().Count(); ++i)
            r.push_back(Builder->GabaritsDoors()[i]->Gabs);
        return r;
    }
    template <class T>
    std::vector<T *> Made() const
    {
        std::vector<T *> r;
        for (TObject3D *o : Builder->Owner()->Enumerate(T::StaticClass()))
            r.push_back(static_cast<T *>(o));
        return r;
    }

    TDesigner3D DS;
    TModel3D *M = DS.Model();
    TFurnDoorPreview Sides;
    TFurnDrNiche Niche;
    S Design;
    TDoorParamsPanels Door;
    // The design the boxes are laid out for.
    TDoorParamsCustom *DoorDesign = &Door;
    TDrParamsSetupParams Setup;
    std::unique_ptr<TFurnRailSlide> Builder;
    QStringList Events;
    double CancelAt = -1;
};

} // namespace

// Door widths and places from the section's left end, in both planes and in
// one plane, with and without the rounding of the setup.
TEST_F(RailSlideBuild, DoorBoxesShareTheSection)
{
    struct Case
    {
        const char *Name;
        double Section;
        std::vector<bool> Outside;
        bool DoubleRails;
        double Accuracy;
        double Width;
        std::vector<double> Starts;
    };
    const Case cases[] = {
        {"two planes", 1200, {true, false}, true, 0, 615, {0, 585}},
        {"rounded", 1201, {true, false}, true, 1, 615, {0.5, 585.5}},
        {"one plane, overlapping", 1400, {true, true, true}, false, 0, 500, {0, 450, 900}},
        {"four doors, two planes", 2400, {true, false, true, false}, true, 0, 622.5, {0, 592.5, 1185, 1777.5}},
        {"one door", 700, {false}, true, 0, 700, {0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        M->Clear();
        MakeNiche(c.Section);
        Design.DoubleRails = c.DoubleRails;
        Design.DoorPositions()->SetSize(int(c.Outside.size()));
        for (size_t i = 0; i < c.Outside.size(); ++i)
            Design.DoorPositions()->Items(int(i))->OutSide = c.Outside[i];
        Design.SetRailTop(Rail(F::pftRailTop, false).get());
        Setup.SetCalcAccuracy(c.Accuracy);
        ASSERT_TRUE(Build());
        // The sides reach in front of the rail: the section is the opening.
        EXPECT_TRUE(Builder->LeftIntersected && Builder->RightIntersected);
        EXPECT_DOUBLE_EQ(Builder->DoorWidth(), c.Width);
        const std::vector<TRange3d> boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.Starts.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_NEAR(boxes[i].Min.x, c.Starts[i], 1e-9) << i;
            EXPECT_NEAR(boxes[i].Max.x - boxes[i].Min.x, c.Width, 1e-9) << i;
            // Door zone under the top rail: 20 behind the rail line, the
            // inner plane the 36 at its rear; 12 off the top side.
            const bool outer = !c.DoubleRails || c.Outside[i];
            EXPECT_EQ(Builder->GabaritsDoors()[int(i)]->OutsideDoor, outer);
            EXPECT_DOUBLE_EQ(boxes[i].Max.z, c.DoubleRails && !outer ? 580 - 36 + 36 : 600) << i;
            EXPECT_DOUBLE_EQ(boxes[i].Min.z, c.DoubleRails ? (outer ? 580 : 544) : 580) << i;
            EXPECT_DOUBLE_EQ(boxes[i].Max.y, 2000 - 12);
            EXPECT_EQ(Builder->GabaritsDoors()[int(i)]->AnimType, i == 0 ? latSDoorLeft : latSDoorRight);
        }
        // The niche holds the boxes for the door builders.
        EXPECT_EQ(Niche.CabinetData().GabaritsDoors.Count(), int(boxes.size()));
    }
}

// Frame doors: two planes overlap by the wider vertical profile; a cushion
// (its strip 5 thick, 2 of it inside the profile) narrows the section at
// the outermost doors and keeps butting doors of one plane apart.
TEST_F(RailSlideBuild, FrameDoorsOverlapByTheirProfilesAndLeaveRoomForCushions)
{
    TDoorParamsCombo frame;
    frame.SetDefaults();
    TParamFurnProfileEnd vert;
    vert.SetX1(40);
    vert.SetHa(2);
    frame.SetProfile(TDoorParamsCombo::psLowVert, &vert);
    TParamFurnProfileAmortized cushion;
    cushion.SetS(5);
    frame.SetAmortProfile(&cushion);
    DoorDesign = &frame;
    Design.DoubleRails = true;
    Design.PerekrytieEqualsProfileHeight = true;
    Design.SetRailTop(Rail(F::pftRailTop, false).get());
    struct Case
    {
        const char *Name;
        std::vector<bool> Outside;
        bool Cushions, Side, Doors;
        std::vector<double> Starts;
        double Width;
    };
    const Case cases[] = {
        // (1200 + 40) / 2.
        {"overlap, no cushions", {true, false}, false, false, false, {0, 580}, 620},
        // The ends move in by 5 − 2; the overlap stays.
        {"cushions at the ends", {true, false}, true, true, false, {3, 580}, 617},
        // One plane: the right cushion of door 0 keeps door 1 off by 3.
        {"butting doors", {true, true}, true, false, true, {0, 601.5}, 598.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        M->Clear();
        MakeNiche(1200);
        Doors(std::initializer_list<bool>{c.Outside[0], c.Outside[1]});
        frame.AmortProfileSetup = c.Cushions;
        frame.AmortProfileSetupSide = c.Side;
        frame.AmortProfileSetupDoors = c.Doors;
        ASSERT_TRUE(Build());
        const std::vector<TRange3d> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NEAR(Builder->DoorWidth(), c.Width, 1e-9);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_NEAR(boxes[i].Min.x, c.Starts[i], 1e-9) << i;
    }
}

// Without rails the boxes have no depth at the niche front, in both planes;
// without doors nothing is built at all.
TEST_F(RailSlideBuild, NoRailsNoDepthAndNoDoorsNothing)
{
    MakeNiche(1000);
    Doors({true, false});
    ASSERT_TRUE(Build());
    for (const TRange3d &b : Boxes()) {
        EXPECT_DOUBLE_EQ(b.Min.z, 600);
        EXPECT_DOUBLE_EQ(b.Max.z, 600);
    }
    // The sides end where the doors stand: the doors cover their edges.
    EXPECT_NEAR(Boxes()[0].Min.x, -16, 1e-9);

    M->Clear();
    Events.clear();
    MakeNiche(1000);
    Design.DoorPositions()->SetSize(0);
    Design.SetRailTop(Rail(F::pftRailTop, false).get());
    ASSERT_TRUE(Build());
    EXPECT_EQ(Builder->GabaritsDoors().Count(), 0);
    EXPECT_EQ(Builder->Owner()->Count(), 0);
    EXPECT_TRUE(Events.isEmpty());
}

// Rails span the opening less CutRailsSize at each end; each door's roller
// blocks hang on its panel, positioners sit on the rail under the roller
// blocks and stops stand 50 in from the rail's ends.
TEST_F(RailSlideBuild, FittingsStandAgainstTheirRails)
{
    MakeNiche(1200);
    Doors({true, false});
    Design.CutRailsSize = 2;
    Design.RailBottomTwo = true;
    Design.SetRailTop(Rail(F::pftRailTop, false).get());
    Design.SetRailBottom(Rail(F::pftRailBottom, true).get());
    Design.RollerBottomOutside = Design.RollerBottomInside = true;
    Design.SetFurn(S::sfRollerBlockBottomOutside, Roller(F::pftRollerBlockBottom).get());
    Design.SetFurn(S::sfRollerBlockBottomInside, Roller(F::pftRollerBlockBottom).get());
    Design.PositionerSetup = true;
    auto positioner = F::CreateNew(F::pftPozitioner);
    positioner->SetMaterial(QStringLiteral("Позиционер"));
    Design.SetPositioner(positioner.get());
    Design.StopSetup = true;
    auto stop = F::CreateNew(F::pftStop);
    stop->SetMaterial(QStringLiteral("Стопор"));
    Design.SetStop(stop.get());
    Design.DoorParts()->SetSize(1);
    Design.DoorParts()->Items(0) = QStringList{QStringLiteral("Уплотнитель")};
    ASSERT_TRUE(Build());

    std::vector<TExtrusionBody *> rails;
    for (int i = 0; i < Builder->Owner()->Count(); ++i)
        if (TObject3D *o = Builder->Owner()->GetObjectByIndex(i); o->InheritsFrom(TExtrusionBody::StaticClass()))
            rails.push_back(static_cast<TExtrusionBody *>(o));
    ASSERT_EQ(rails.size(), 3u);   // one top, two bottom
    const TRange3d top = WorldBox(rails[0]);
    EXPECT_NEAR(top.Min.x, 2, 1e-6);
    EXPECT_NEAR(top.Max.x, 1198, 1e-6);
    const TRange3d bottom[2] = {WorldBox(rails[1]), WorldBox(rails[2])};
    EXPECT_NEAR(bottom[0].Min.z - bottom[1].Min.z, 10, 1e-6);   // b + RailBottomOffset further back

    // Door 0: a left and a right roller block (equal), a positioner each,
    // its part; door 1 the same without the part.
    for (int i = 0; i < 2; ++i) {
        TGabaritsDoor &box = *Builder->GabaritsDoors()[i];
        std::vector<TFurnBlock *> blocks;
        int parts = 0;
        for (int k = 0; k < box.MoveObjects().Count(); ++k) {
            TObject3D *o = box.MoveObjects()[k];
            if (o->InheritsFrom(TFurnBlock::StaticClass()))
                blocks.push_back(static_cast<TFurnBlock *>(o));
            else
                ++parts;
        }
        EXPECT_EQ(parts, i == 0 ? 1 : 0) << i;
        ASSERT_EQ(blocks.size(), 2u) << i;
        const TRange3d l = WorldBox(blocks[0]), r = WorldBox(blocks[1]);
        EXPECT_LT(l.Max.x, r.Min.x) << i;
        EXPECT_GE(l.Min.x, box.Gabs.Min.x - 1e-6) << i;
        EXPECT_LE(r.Max.x, box.Gabs.Max.x + 1e-6) << i;
        EXPECT_LE(l.Min.y, box.Gabs.Min.y + 1e-6) << i;   // under the door's bottom edge
    }
    // Positioners: centred on their roller block in x and on the rail of
    // their door's plane in z, bottom faces level with the rail's.
    const TRange3d block0 = WorldBox(Builder->GabaritsDoors()[1]->MoveObjects()[0]);
    int positioners = 0, stops = 0;
    for (TFurnBlock *b : Made<TFurnBlock>()) {
        const TRange3d w = WorldBox(b);
        if (b->Name() == positioner->Material()) {
            ++positioners;
            if (std::abs((w.Min.x + w.Max.x) / 2 - (block0.Min.x + block0.Max.x) / 2) < 1e-6) {
                EXPECT_NEAR((w.Min.z + w.Max.z) / 2, (bottom[1].Min.z + bottom[1].Max.z) / 2, 1e-6);
                EXPECT_NEAR(w.Min.y, bottom[1].Min.y, 1e-6);
            }
        } else if (b->Name() == stop->Material()) {
            ++stops;
            const bool atLeft = w.Min.x < 600;
            const TRange3d &rail = std::abs(w.Min.z + w.Max.z - bottom[0].Min.z - bottom[0].Max.z) < 1e-6
                                       ? bottom[0]
                                       : bottom[1];
            EXPECT_NEAR(atLeft ? w.Min.x - rail.Min.x : rail.Max.x - w.Max.x, 50, 1e-6);
            EXPECT_NEAR((w.Min.y + w.Max.y) / 2, (rail.Min.y + rail.Max.y) / 2, 1e-6);
        }
    }
    EXPECT_EQ(positioners, 4);
    EXPECT_EQ(stops, 4);   // both ends of both bottom rails
    // The doors' temporary panels are gone; the plank stands in front of the
    // top rail, from Y1 + DecorativePanelOffset below the top side, over the
    // edges of the top and the sides, which end where it starts.
    const std::vector<TFurnPanel *> panels = Made<TFurnPanel>();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->Name(), "Декоративная планка");
    const TRange3d plank = WorldBox(panels[0]);
    EXPECT_NEAR(plank.Min.x, -16, 1e-6);
    EXPECT_NEAR(plank.Max.x, 1216, 1e-6);
    EXPECT_NEAR(plank.Min.y, 2000 - 12 - 30, 1e-6);
    EXPECT_NEAR(plank.Max.y, 2016, 1e-6);
    EXPECT_NEAR(plank.Min.z, 600, 1e-6);
    EXPECT_NEAR(plank.Max.z, 616, 1e-6);
}

// Progress in order; a cancel at any report ends the build with false.
TEST_F(RailSlideBuild, ReportsAndCancels)
{
    MakeNiche(1000);
    Doors({true, false});
    ASSERT_TRUE(Build());
    EXPECT_EQ(Events, (QStringList{"Создание декоративной планки 0", "Создание направляющих 20",
                                   "Направляющие созданы 100"}));
    for (const double at : {0.0, 20.0, 100.0}) {
        Events.clear();
        CancelAt = at;
        EXPECT_FALSE(Build()) << at;
    }
}

// A handle at the left edge of door 0 and the right edge of door 1, DX in
// from the edge, the top of its holes DY below the door's top.
TEST_F(RailSlideBuild, HandlesAtTheAskedEdges)
{
    MakeNiche(1200);
    Doors({true, false});
    Design.DoorPositions()->Items(0)->HandleLeft = true;
    Design.DoorPositions()->Items(1)->HandleRight = true;
    ASSERT_TRUE(Build());
    std::unique_ptr<TParamFastener> handle = TParamFastener::CreateNew(pftCabHandle);
    handle->SetDefaults();
    Setup.Handles()->SetHandle(static_cast<TFurnitureHandle *>(handle.get()));
    Setup.Handles()->SetAngle(0);
    Builder->SetupHandles(Builder->GabaritsDoors());
    for (int i = 0; i < 2; ++i) {
        TGabaritsDoor &box = *Builder->GabaritsDoors()[i];
        ASSERT_EQ(box.MoveObjects().Count(), 1) << i;
        auto *f = static_cast<TFastener *>(box.MoveObjects()[0]);
        TVector3d hMin, hMax;
        TFurnRailsCustom::HolesBox(f, hMin, hMax);
        if (i == 0)
            EXPECT_NEAR(hMin.x, box.Gabs.Min.x + Setup.Handles()->DX(), 1e-6);
        else
            EXPECT_NEAR(hMax.x, box.Gabs.Max.x - Setup.Handles()->DX(), 1e-6);
        EXPECT_NEAR(hMax.y, box.Gabs.Max.y - Setup.Handles()->DY(), 1e-6);
    }
}

// The search walks a door up to a slab and stops just clear of it; doors
// that can never touch it stop after the limit and need no room.
TEST_F(RailSlideBuild, ClearanceSearchFindsTheSideAndGivesUp)
{
    auto slabAt = [&](double Y) {
        auto *slab = TObject3D::CreateOwned<TExtrusionBody>(M);
        slab->Contour().AddRectangle(T2DPoint{-100, Y}, T2DPoint{0, Y + 100});
        slab->SetThickness(100);
        slab->Build();
        return slab;
    };
    auto door = [&] {
        auto *list = TObject3D::CreateOwned<TFurnBlock>(M);
        TFurnPanel *p = TObject3D::CreateOwned<TFurnPanel>(list);
        p->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{200, 100});
        p->SetThickness(16);
        p->SetPosition(TVector3d(0, 0, 10));
        list->Build();
        list->SetPositionX(1000);
        return list;
    };
    TExtrusionBody *side = slabAt(0);
    T3DObjectList *list = door();
    const TFurnRailSlide::TClearance found = TFurnRailSlide::SearchClearance(list, side, 1);
    EXPECT_FALSE(found.Free);
    EXPECT_LT(found.Moves, TFurnRailSlide::MaxClearanceMoves);
    EXPECT_NEAR(found.Offset, 0, 0.1 + 0.01);

    TExtrusionBody *high = slabAt(5000);
    T3DObjectList *far = door();
    const TFurnRailSlide::TClearance none = TFurnRailSlide::SearchClearance(far, high, 1);
    EXPECT_TRUE(none.Free);
    EXPECT_EQ(none.Moves, TFurnRailSlide::MaxClearanceMoves);
    EXPECT_EQ(none.Offset, 0);
}

// Through the door maker: the preview shows the system's doors as their
// temporary panels, the full build puts a panel door into each box with its
// roller blocks, and a cancel clears what was built.
TEST_F(RailSlideBuild, DoorMakerBuildsSlidingSystems)
{
    Doors({true, false, true, false});
    Design.SetRailTop(Rail(F::pftRailTop, false).get());
    Design.RollerTopOutside = Design.RollerTopInside = true;
    Design.SetFurn(S::sfRollerBlockTopOutside, Roller(F::pftRollerBlockTop).get());
    Design.SetFurn(S::sfRollerBlockTopInside, Roller(F::pftRollerBlockTop).get());
    {
        TDoorsMaker maker;
        maker.Owner = M;
        maker.ParamsRails = &Design;
        ASSERT_TRUE(maker.MakeDoorsPreview(Box(0, 0, 0, 2400, 2000, 600)));
        int panels = 0;
        for (TObject3D *o : M->Enumerate(TFurnPanel::StaticClass()))
            panels += o->Name() == Design.Name();
        EXPECT_EQ(panels, 4);
    }
    M->Clear();
    MakeNiche(2400);
    auto *owner = TObject3D::CreateOwned<TFurnBlock>(M);
    for (const bool cancel : {false, true}) {
        TDoorsMaker maker;
        maker.Owner = owner;
        maker.SetNiche(Niche);
        maker.ParamsRails = &Design;
        maker.ParamsDoor = &Door;
        maker.SetupParams = &Setup;
        maker.OnProgress = [cancel](double, bool &Cancel, const QString &) { Cancel = cancel; };
        EXPECT_EQ(maker.MakeDoors(), !cancel);
        if (cancel) {
            EXPECT_EQ(owner->Count(), 0);
            continue;
        }
        int doors = 0;
        for (TObject3D *o : owner->Enumerate(TAnimBlock3D::StaticClass())) {
            auto *block = static_cast<TAnimBlock3D *>(o);
            int panels = 0, rollers = 0;
            for (int k = 0; k < block->Count(); ++k) {
                TObject3D *c = block->GetObjectByIndex(k);
                panels += c->InheritsFrom(TFurnPanel::StaticClass());
                rollers += c->InheritsFrom(TFurnBlock::StaticClass());
            }
            if (panels == 1 && rollers == 2)
                ++doors;
        }
        EXPECT_EQ(doors, 4);
    }
}
