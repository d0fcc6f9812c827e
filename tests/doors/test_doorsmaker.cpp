// The door maker: the preview niche and the one design a preview builds, the
// full build through a system's boxes into the door leaves and the cutting
// door with the hand-over of each door's parts, failed builds, and the checks
// on a built model. The systems, frame doors and cutting doors are stood in
// for by small builders of the test's own, registered for its duration.
#include "doors/DoorsMaker.h"

#include "core/MaterialDB.h"
#include "doors/DoorsDoorCutting.h"
#include "doors/DoorsDoorPanels.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Model3D.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <vector>

namespace {

// Designs of the kinds whose builders the test stands in for.
class THingedKind : public TRailsParamsCustom
{
public:
    THingedKind() { SetTypeParams(dptRailOpen); }
};
class TSlideKind : public TRailsParamsCustom
{
public:
    TSlideKind() { SetTypeParams(dptRailSlide); }
};
class TFrameKind : public TDoorParamsCustom
{
public:
    TFrameKind() { SetTypeParams(dptDoorCombo); }
    double GetPreviewDepth() const override { return 20; }
};

// What the test's builders are told to do and what they saw. The table holds
// plain class references, so this lives outside them.
struct TScript
{
    // The system's boxes as x ranges in the opening, each full height and
    // Depth deep at its front; the first opens left, the next right.
    std::vector<std::pair<double, double>> Boxes;
    double Depth = 16;
    bool Result = true;
    bool Throw = false;
    // A fitting "Ручка" in the system's block for each box, to be moved into the door.
    bool Handles = false;
    // Adds objects to the system's block.
    std::function<void(TFurnRailsCustom &)> Extra;

    int RailsMade = 0;
    bool RailsForPreview = false;
    TFurnDrNiche *Niche = nullptr;
    TRange3d NicheInside{};
    TDoorParamsCustom *ParamsDoor = nullptr;
    TDoorParamsCutting *ParamsCutting = nullptr;
    TDrParamsSetupParams *SetupParams = nullptr;
    bool RailsDraft = false;
    int HandleBoxesWithDoor = -1;

    std::vector<double> CuttingThickness;
    int CuttingMade = 0;
    bool CuttingForPreview = false;
    TDrParamsCustom *CuttingParams = nullptr;
    std::vector<TRange3d> CuttingBoxes;
    const TDoorParamsCustom *FrameParams = nullptr;
    bool Mirror = true;
};
TScript Script;

class TTestRails : public TFurnRailsCustom
{
public:
    static std::unique_ptr<TFurnDrCustom> Create() { return std::make_unique<TTestRails>(); }
    bool Make() override
    {
        ++Script.RailsMade;
        Script.RailsForPreview = ForPreview;
        Script.Niche = Niche;
        Script.NicheInside = Niche ? Niche->GabsInside() : TRange3d{};
        Script.ParamsDoor = ParamsDoor;
        Script.ParamsCutting = ParamsCutting;
        Script.SetupParams = SetupParams;
        Script.RailsDraft = MakeDraftBlock;
        if (Script.Throw)
            throw Exception(QStringLiteral("The system failed"));
        const TRange3d g = Script.NicheInside;
        for (size_t i = 0; i < Script.Boxes.size(); ++i) {
            const auto [x0, x1] = Script.Boxes[i];
            TGabaritsDoor *box = GabaritsDoors().AddNew(
                TRange3d{{x0, g.Min.y, g.Max.z - Script.Depth}, {x1, g.Max.y, g.Max.z}}, false,
                i % 2 ? latDoorRight : latDoorLeft);
            if (Script.Handles) {
                auto *f = TObject3D::CreateOwned<TFastener>(FOwner);
                f->SetName(QStringLiteral("Ручка"));
                f->SetPosition(TVector3d((x0 + x1) / 2, g.Min.y + 100, g.Max.z));
                f->MakeFromHoles();
                box->MoveObjects().Add(f);
            }
        }
        if (Script.Extra)
            Script.Extra(*this);
        return Script.Result;
    }
    void SetupHandles(TGabaritsDoors &AGabaritsDoorsNew) override
    {
        Script.HandleBoxesWithDoor = 0;
        for (int i = 0; i < AGabaritsDoorsNew.Count(); ++i)
            Script.HandleBoxesWithDoor += AGabaritsDoorsNew[i]->DoorBlock != nullptr;
    }
};

// A frame door: an empty door block per box, whose filling box lies 50 in
// from the door's edges.
class TTestFrameDoors : public TFurnDoorCustom
{
public:
    static std::unique_ptr<TFurnDrCustom> Create() { return std::make_unique<TTestFrameDoors>(); }
    bool Make() override
    {
        for (int i = 0; i < GabaritsDoors().Count(); ++i) {
            TGabaritsDoor &box = *GabaritsDoors()[i];
            Script.CuttingThickness.push_back(box.CuttingThickness);
            box.DoorBlock = CreateDoorBlock();
            box.Gabs.Min.x += 50;
            box.Gabs.Max.x -= 50;
            box.Gabs.Min.y += 50;
            box.Gabs.Max.y -= 50;
        }
        return true;
    }
};

// A cutting door: one filling panel per box in its own block, handed over
// through the box.
class TTestCutting : public TFurnDoorCustom
{
public:
    static std::unique_ptr<TFurnDrCustom> Create() { return std::make_unique<TTestCutting>(); }
    void SetFrameFilling(const TDoorParamsCustom *AFrameParams, bool AMirrorMissingDoors) override
    {
        Script.FrameParams = AFrameParams;
        Script.Mirror = AMirrorMissingDoors;
    }
    bool Make() override
    {
        ++Script.CuttingMade;
        Script.CuttingForPreview = ForPreview;
        Script.CuttingParams = ParamsBase;
        for (int i = 0; i < GabaritsDoors().Count(); ++i) {
            TGabaritsDoor &box = *GabaritsDoors()[i];
            Script.CuttingBoxes.push_back(box.Gabs);
            TFurnPanel *p = CreateFrontPanel(box.Gabs.Width(), box.Gabs.Height());
            p->SetName(QStringLiteral("Заполнение"));
            p->SetThickness(4);
            p->SetPosition(box.Gabs.Min);
            p->Build();
            box.MoveObjects().Add(p);
        }
        return true;
    }
};

// A door-leaf builder that fails.
class TThrowingDoors : public TFurnDoorCustom
{
public:
    static std::unique_ptr<TFurnDrCustom> Create() { return std::make_unique<TThrowingDoors>(); }
    bool Make() override { throw Exception(QStringLiteral("The door failed")); }
};

// Registers a builder for the scope's lifetime and puts back what was there.
class TBuilderScope
{
public:
    TBuilderScope(TDrParamsCustom::TDrParamsType AType, TFurnDrCustomClass ABuilder)
        : FType(AType), FOld(TDoorsMaker::BuilderClass(AType))
    {
        TDoorsMaker::RegisterBuilder(AType, ABuilder);
    }
    ~TBuilderScope() { TDoorsMaker::RegisterBuilder(FType, FOld); }

private:
    TDrParamsCustom::TDrParamsType FType;
    TFurnDrCustomClass FOld;
};

TRange3d Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return TRange3d{TVector3d(x0, y0, z0), TVector3d(x1, y1, z1)};
}

TRange3d WorldBox(const TObject3D *O)
{
    TRange3d r{};
    O->GetGlobalGabarits(r.Min, r.Max);
    return r;
}

void ExpectBox(const TRange3d &R, const TRange3d &Want, const QString &What)
{
    SCOPED_TRACE(What.toStdString());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(R.Min.V[i], Want.Min.V[i], 1e-6) << "min " << i;
        EXPECT_NEAR(R.Max.V[i], Want.Max.V[i], 1e-6) << "max " << i;
    }
}

std::vector<TFurnPanel *> Panels(const T3DObjectList *L)
{
    std::vector<TFurnPanel *> r;
    for (TObject3D *o : L->Enumerate(TFurnPanel::StaticClass()))
        r.push_back(static_cast<TFurnPanel *>(o));
    return r;
}

struct DoorsMakerTest : ::testing::Test
{
    DoorsMakerTest()
    {
        RegisterDoorClasses();
        Script = TScript();
        Door.SetDefaults();
        Door.SetName(QStringLiteral("Фасад"));
        Setup.SetDefaults();
        NewMaker();
    }
    // A maker serves one build: each build of a test takes a new one, into
    // the model, with the test's progress record and error list (emptied).
    void NewMaker()
    {
        Maker = std::make_unique<TDoorsMaker>();
        Maker->Owner = M;
        Maker->OnProgress = [this](double Progress, bool &Cancel, const QString &Info) {
            Events << QStringLiteral("%1 %2").arg(Info).arg(Progress);
            Cancel = CancelAt >= 0 && Progress >= CancelAt;
        };
        Maker->OnNextProgress = TNotifyEvent(this, &DoorsMakerTest::NextStage);
        Maker->SetupErrorList = &Errors;
        Errors.Clear();
        Events.clear();
    }
    void NextStage(TObject *Sender) { Events << (Sender ? QStringLiteral("next from sender") : QStringLiteral("next")); }

    // A cabinet opening of 600 x 800 x 600 at the origin between four 16 mm
    // panels of the model, and a block of the model to build into.
    void MakeCabinet()
    {
        TFurnDoorPreview sides;
        sides.Gabarits = Box(0, 0, 0, 600, 800, 600);
        sides.SetOwner(M);
        sides.Make();
        TFurnDrNiche niche;
        niche.Left = sides.PanelLeft;
        niche.Right = sides.PanelRight;
        niche.Top = sides.PanelTop;
        niche.Bottom = sides.PanelBottom;
        Maker->SetNiche(niche);
        Owner = TObject3D::CreateOwned<TFurnBlock>(M);
        Maker->Owner = Owner;
    }
    // A full build of Rails with panel doors.
    bool MakeDoors(TRailsParamsCustom &Rails)
    {
        Maker->ParamsRails = &Rails;
        Maker->ParamsDoor = &Door;
        Maker->SetupParams = &Setup;
        return Maker->MakeDoors();
    }
    QStringList Texts() const
    {
        QStringList r;
        for (int i = 0; i < Errors.Count(); ++i)
            r << Errors[i]->FullText();
        return r;
    }

    TDesigner3D DS;
    TModel3D *M = DS.Model();
    T3DObjectList *Owner = nullptr;
    TDoorParamsPanels Door;
    TDrParamsSetupParams Setup;
    TDoorSetupErrorList Errors;
    std::unique_ptr<TDoorsMaker> Maker;
    QStringList Events;
    double CancelAt = -1;
};

} // namespace

// The preview niche surrounds the box: top and bottom span its width, the
// sides its height and both panels; the door fills the box at its front.
// Without DeleteGabPanels the niche stays in the model, else only the door
// remains and the maker keeps no side.
TEST_F(DoorsMakerTest, PreviewBuildsTheDoorInsideItsNiche)
{
    const std::pair<const char *, TRange3d> niche[] = {
        {"Ниша - Верхняя панель", Box(0, 800, 0, 600, 816, 500)},
        {"Ниша - Нижняя панель", Box(0, -16, 0, 600, 0, 500)},
        {"Ниша - Левая панель", Box(-16, -16, 0, 0, 816, 500)},
        {"Ниша - Правая панель", Box(600, -16, 0, 616, 816, 500)},
    };
    for (bool deletePanels : {false, true}) {
        SCOPED_TRACE(deletePanels);
        M->Clear();
        NewMaker();
        Maker->ParamsDoor = &Door;
        Maker->DeleteGabPanels = deletePanels;
        ASSERT_TRUE(Maker->MakeDoorsPreview(Box(0, 0, 0, 600, 800, 500)));

        const std::vector<TFurnPanel *> panels = Panels(M);
        ASSERT_EQ(panels.size(), deletePanels ? 1u : 5u);
        if (!deletePanels) {
            for (size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(panels[i]->Name(), QString::fromUtf8(niche[i].first));
                ExpectBox(WorldBox(panels[i]), niche[i].second, panels[i]->Name());
            }
            EXPECT_EQ(Maker->Niche().Top.Panel(), panels[0]);
            EXPECT_EQ(Maker->Niche().Left.Panel(), panels[2]);
            EXPECT_EQ(Maker->Niche().Right.Panel(), panels[3]);
        } else {
            EXPECT_EQ(M->Count(), 1);   // the door builder's block alone
            EXPECT_FALSE(Maker->Niche().Top.Assigned() || Maker->Niche().Bottom.Assigned() ||
                         Maker->Niche().Left.Assigned() || Maker->Niche().Right.Assigned());
        }
        const TFurnPanel *door = panels.back();
        EXPECT_EQ(door->Name(), QStringLiteral("Фасад"));
        ExpectBox(WorldBox(door), Box(0, 0, 484, 600, 800, 500), QStringLiteral("door"));
        EXPECT_GT(door->TriCount(), 0);   // the model was built
        EXPECT_EQ(Events, QStringList({"Создание дверей 100", "Двери созданы 100", "next"}));
        EXPECT_TRUE(Maker->CreatedItemList().empty());
    }
}

// A cutting design alone splits the box into its doors, side by side.
TEST_F(DoorsMakerTest, PreviewOfACuttingDesignGivesOneBoxPerDoor)
{
    TBuilderScope cutting(TDrParamsCustom::dptDoorCutting, TTestCutting::Create);
    TDoorParamsCutting design;
    design.Doors()->SetSize(3);
    TTempFurnMaterial glass(QStringLiteral("Стекло"), 4, 0);
    design.Materials()->AddMaterial(&glass);
    design.Doors()->GetDoor(1)->SetMaterial(0, 0, 0);
    Maker->ParamsCutting = &design;
    ASSERT_TRUE(Maker->MakeDoorsPreview(Box(0, 0, 0, 1500, 2000, 20)));

    EXPECT_EQ(Script.CuttingMade, 1);
    EXPECT_TRUE(Script.CuttingForPreview);
    EXPECT_EQ(Script.CuttingParams, &design);
    ASSERT_EQ(Script.CuttingBoxes.size(), 3u);
    for (int i = 0; i < 3; ++i)
        ExpectBox(Script.CuttingBoxes[size_t(i)], Box(500.0 * i, 0, 16, 500.0 * (i + 1), 2000, 20),
                  QStringLiteral("box %1").arg(i));
    // The niche is gone; the fillings stay.
    for (const TFurnPanel *p : Panels(M))
        EXPECT_EQ(p->Name(), QStringLiteral("Заполнение"));
}

// A system and a door design together: only the system is built, for the
// preview, in the preview's niche, with no door design and no options.
TEST_F(DoorsMakerTest, PreviewOfASystemWithADoorBuildsOnlyTheSystem)
{
    TBuilderScope rails(TDrParamsCustom::dptRailSlide, TTestRails::Create);
    TSlideKind system;
    system.SetName(QStringLiteral("Купе"));
    TDoorParamsCutting cutting;
    Script.Boxes = {{0, 300}, {300, 600}};
    Maker->ParamsRails = &system;
    Maker->ParamsDoor = &Door;
    Maker->ParamsCutting = &cutting;
    Maker->SetupParams = &Setup;
    ASSERT_TRUE(Maker->MakeDoorsPreview(Box(0, 0, 0, 600, 800, 500)));

    EXPECT_EQ(Script.RailsMade, 1);
    EXPECT_TRUE(Script.RailsForPreview);
    EXPECT_EQ(Script.Niche, &Maker->Niche());
    ExpectBox(Script.NicheInside, Box(0, 0, 0, 600, 800, 500), QStringLiteral("niche"));
    EXPECT_EQ(Script.ParamsDoor, nullptr);
    EXPECT_EQ(Script.ParamsCutting, nullptr);
    EXPECT_EQ(Script.SetupParams, nullptr);
    ASSERT_EQ(M->Count(), 1);
    EXPECT_EQ(M->GetObjectByIndex(0)->Name(), QStringLiteral("Купе"));
    EXPECT_TRUE(Panels(M).empty());   // no door leaf
    EXPECT_EQ(Events, QStringList{"next"});
}

// A design without a builder builds nothing and still succeeds; a builder that
// gives false leaves the model unbuilt; an exception clears the owner and
// propagates.
TEST_F(DoorsMakerTest, PreviewWithoutBuilderOrWithAFailingOne)
{
    TFrameKind frame;
    Maker->ParamsDoor = &frame;
    {
        // The kind's builder taken away for the while.
        TBuilderScope none(TDrParamsCustom::dptDoorCombo, nullptr);
        ASSERT_EQ(TDoorsMaker::BuilderClass(TDrParamsCustom::dptDoorCombo), nullptr);
        EXPECT_TRUE(Maker->MakeDoorsPreview(Box(0, 0, 0, 600, 800, 500)));
        EXPECT_EQ(M->Count(), 0);
        EXPECT_EQ(Events, QStringList{"next"});
    }

    {
        TBuilderScope rails(TDrParamsCustom::dptRailSlide, TTestRails::Create);
        TSlideKind system;
        Maker->ParamsRails = &system;
        Script.Boxes = {{0, 600}};
        Script.Result = false;
        EXPECT_TRUE(Maker->MakeDoorsPreview(Box(0, 0, 0, 600, 800, 500)));
        EXPECT_EQ(Script.RailsMade, 1);
        Maker->ParamsRails = nullptr;
    }

    TBuilderScope throwing(TDrParamsCustom::dptDoorCombo, TThrowingDoors::Create);
    TObject3D::CreateOwned<TFurnBlock>(M);   // something of the owner's before the build
    Maker->DeleteGabPanels = false;
    EXPECT_THROW(Maker->MakeDoorsPreview(Box(0, 0, 0, 600, 800, 500)), Exception);
    EXPECT_EQ(M->Count(), 0);
    EXPECT_FALSE(Maker->Niche().Left.Assigned());
}

// The full build: the system lays the boxes in the niche, the door leaves fill
// them, the handles move into their doors keeping their place, and each door
// block takes its box's opening role. A hinged system gets the door design, a
// sliding one the cutting design too.
TEST_F(DoorsMakerTest, FullBuildHandsEachDoorItsPartsAndRole)
{
    TBuilderScope slide(TDrParamsCustom::dptRailSlide, TTestRails::Create);
    TBuilderScope hinged(TDrParamsCustom::dptRailOpen, TTestRails::Create);
    TSlideKind slideKind;
    THingedKind hingedKind;
    for (TRailsParamsCustom *system : std::initializer_list<TRailsParamsCustom *>{&slideKind, &hingedKind}) {
        SCOPED_TRACE(system->TypeParams());
        M->Clear();
        NewMaker();
        MakeCabinet();
        system->SetName(QStringLiteral("Система"));
        TDoorParamsCutting cutting;
        Maker->ParamsCutting = &cutting;
        Setup.SetWriteDoorsToDraftBlock(true);
        Script = TScript();
        Script.Boxes = {{0, 300}, {300, 600}};
        Script.Handles = true;
        ASSERT_TRUE(MakeDoors(*system));

        ASSERT_EQ(Maker->CreatedItemList().size(), 2u);
        auto *rails = dynamic_cast<TTestRails *>(Maker->CreatedItemList()[0].get());
        auto *doors = dynamic_cast<TFurnDoorPanels *>(Maker->CreatedItemList()[1].get());
        ASSERT_TRUE(rails && doors);
        EXPECT_EQ(Script.Niche, &Maker->Niche());
        EXPECT_EQ(Script.SetupParams, &Setup);
        EXPECT_EQ(Script.ParamsDoor, &Door);
        EXPECT_EQ(Script.ParamsCutting, system == &slideKind ? &cutting : nullptr);
        EXPECT_TRUE(Script.RailsDraft);
        EXPECT_EQ(Script.HandleBoxesWithDoor, 2);

        // The opening recorded, then the system's block, then the doors'.
        ASSERT_EQ(Owner->Count(), 3);
        EXPECT_TRUE(Owner->GetObjectByIndex(0)->InheritsFrom(TModelLimits::StaticClass()));
        EXPECT_EQ(Owner->GetObjectByIndex(1)->Name(), QStringLiteral("Система"));
        EXPECT_EQ(Owner->GetObjectByIndex(2)->Name(), QStringLiteral("Фасад"));

        const TGabaritsDoors &boxes = doors->GabaritsDoors();
        ASSERT_EQ(boxes.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            TAnimBlock3D *block = boxes[i]->DoorBlock;
            ASSERT_TRUE(block && block->InheritsFrom(TDraftBlock::StaticClass()));
            EXPECT_EQ(block->LumetType(), i ? latDoorRight : latDoorLeft);
            auto *handle = static_cast<TFastener *>(block->FindChild(TFastener::StaticClass(), false));
            ASSERT_TRUE(handle && handle->Name() == QStringLiteral("Ручка"));
            const TVector3d at = handle->ObjectToGlobal(TVector3d(0, 0, 0));
            EXPECT_NEAR(at.x, 150 + 300 * i, 1e-9);
            EXPECT_NEAR(at.y, 100, 1e-9);
            EXPECT_NEAR(at.z, 600, 1e-9);
        }
        EXPECT_EQ(Maker->CreatedItemList()[0]->Owner()->FindChild(TFastener::StaticClass(), true), nullptr);
        EXPECT_EQ(Events, QStringList({"next", "Создание дверей 50", "Создание дверей 100", "Двери созданы 100"}));
    }
}

// Frame doors with a cutting design: each box's filling thickness comes from
// the cutting design's door, the cutting door fills the boxes the frames left,
// and its fillings move into the door blocks, leaving its own block empty.
TEST_F(DoorsMakerTest, CutFrameDoorsHandTheirFillingBoxesToTheCuttingDoor)
{
    TBuilderScope slide(TDrParamsCustom::dptRailSlide, TTestRails::Create);
    TBuilderScope frames(TDrParamsCustom::dptDoorCombo, TTestFrameDoors::Create);
    TBuilderScope cuttingBuilder(TDrParamsCustom::dptDoorCutting, TTestCutting::Create);
    MakeCabinet();
    TSlideKind system;
    TFrameKind frame;
    TDoorParamsCutting cutting;
    TTempFurnMaterial glass(QStringLiteral("Стекло"), 4, 0), board(QStringLiteral("ДСП"), 18, 0);
    cutting.Materials()->AddMaterial(&glass);
    cutting.Materials()->AddMaterial(&board);
    cutting.Doors()->SetSize(2);
    cutting.Doors()->GetDoor(0)->SetMaterial(0, 0, 0);
    cutting.Doors()->GetDoor(1)->SetMaterial(0, 0, 1);
    Setup.SetMirrorMissingDoors(false);
    Script.Boxes = {{0, 300}, {300, 600}};
    Maker->ParamsRails = &system;
    Maker->ParamsDoor = &frame;
    Maker->ParamsCutting = &cutting;
    Maker->SetupParams = &Setup;
    ASSERT_TRUE(Maker->MakeDoors());

    ASSERT_EQ(Maker->CreatedItemList().size(), 3u);
    EXPECT_EQ(Script.CuttingThickness, std::vector<double>({4, 18}));
    EXPECT_EQ(Script.CuttingParams, &cutting);
    EXPECT_EQ(Script.FrameParams, &frame);
    EXPECT_FALSE(Script.Mirror);
    ASSERT_EQ(Script.CuttingBoxes.size(), 2u);
    const TGabaritsDoors &boxes = Maker->CreatedItemList()[1]->GabaritsDoors();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TRange3d filling = Box(50 + 300 * i, 50, 584, 250 + 300 * i, 750, 600);
        ExpectBox(Script.CuttingBoxes[size_t(i)], filling, QStringLiteral("filling box"));
        const std::vector<TFurnPanel *> inDoor = Panels(boxes[i]->DoorBlock);
        ASSERT_EQ(inDoor.size(), 1u);
        EXPECT_EQ(inDoor[0]->Name(), QStringLiteral("Заполнение"));
        const TRange3d placed = WorldBox(inDoor[0]);
        ExpectBox(placed, Box(filling.Min.x, filling.Min.y, 584, filling.Max.x, filling.Max.y, 588),
                  QStringLiteral("filling"));
    }
    EXPECT_EQ(Maker->CreatedItemList()[2]->Owner()->Count(), 0);
}

// A build that fails or is cancelled clears the owner, whatever it held, and
// leaves nothing for the checks to walk.
TEST_F(DoorsMakerTest, FailedFullBuildClearsTheOwner)
{
    TSlideKind system;
    struct Case
    {
        const char *Name;
        bool RegisterRails;
        bool WithSetup;
        bool RailsResult;
        bool RailsThrow;
        double CancelAt;
        bool Throws;
    };
    const Case cases[] = {
        {"no builder for the system", false, true, true, false, -1, false},
        {"no build options", true, false, true, false, -1, false},
        {"the system gives false", true, true, false, false, -1, false},
        {"the door build is cancelled", true, true, true, false, 50, false},
        {"the system throws", true, true, true, true, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        M->Clear();
        NewMaker();
        MakeCabinet();
        TObject3D::CreateOwned<TFurnBlock>(Owner)->SetName(QStringLiteral("Было"));
        std::unique_ptr<TBuilderScope> rails;
        rails = std::make_unique<TBuilderScope>(TDrParamsCustom::dptRailSlide,
                                                c.RegisterRails ? TTestRails::Create : nullptr);
        Script = TScript();
        Script.Boxes = {{0, 200}, {200, 400}};
        Script.Result = c.RailsResult;
        Script.Throw = c.RailsThrow;
        CancelAt = c.CancelAt;
        Maker->ParamsRails = &system;
        Maker->ParamsDoor = &Door;
        Maker->SetupParams = c.WithSetup ? &Setup : nullptr;
        if (c.Throws)
            EXPECT_THROW(Maker->MakeDoors(), Exception);
        else
            EXPECT_FALSE(Maker->MakeDoors());
        EXPECT_EQ(Owner->Count(), 0);
        EXPECT_EQ(Panels(M).size(), 4u);   // the cabinet's sides stay
        for (const auto &b : Maker->CreatedItemList())
            EXPECT_EQ(b->Owner(), nullptr);
        Maker->CheckErrors();
        EXPECT_EQ(Errors.Count(), 0);
    }
}

// Checks of a build with nothing made add nothing, whatever the model holds.
TEST_F(DoorsMakerTest, CheckErrorsWithoutBuildersAddsNothing)
{
    for (int i = 0; i < 2; ++i) {
        TFurnPanel *p = TObject3D::CreateOwned<TFurnPanel>(M);
        p->MakeRectangleContour(100, 100);
        p->SetThickness(16);
        p->Build();
    }
    Maker->CheckErrors();
    EXPECT_EQ(Errors.Count(), 0);
}

// Every check in its order on one build: bands without undercut (once), the
// builders' own checks, a fitting that drills into nothing (named without its
// article), a panel wider than its linear material, and two overlapping doors
// (once, though each is met on both sides).
TEST_F(DoorsMakerTest, CheckErrorsReportsEachKindOfFindingInOrder)
{
    TBuilderScope slide(TDrParamsCustom::dptRailSlide, TTestRails::Create);
    MakeCabinet();
    TSlideKind system;
    // The bands widen the doors into the cabinet's sides by less than the
    // allowed penetration.
    for (TFurnButt *b : {Door.ButtLeft(), Door.ButtRight()}) {
        b->SetMaterial(QStringLiteral("Кромка"));
        b->SetThickness(0.05);
    }
    Script.Boxes = {{0, 301}, {300, 600}};
    Script.Extra = [](TFurnRailsCustom &R) {
        TFurnPanel *empty = R.CreateFrontPanel(100, 100);
        empty->SetName(QStringLiteral("Пустая"));
        empty->SetThickness(0);
        empty->SetPosition(TVector3d(0, 3000, 0));
        TFurnPanel *strip = R.CreateFrontPanel(150.5, 40);
        strip->SetName(QStringLiteral("Планка"));
        strip->SetTextureOrientation(ftoVertical);
        strip->SetMaterialWidth(100);
        strip->SetPosition(TVector3d(0, 2000, 0));
        auto *f = TObject3D::CreateOwned<TFastener>(R.Owner());
        f->SetName(QStringLiteral("Петля \rART-1"));
        THole *h = f->Holes().NewHole();
        h->Position = TVector3d(5000, 5000, 5000);
        h->Direction = TVector3d(0, 0, -1);
        h->Radius = 4;
        h->Depth = 10;
        f->MakeFromHoles();
    };
    ASSERT_TRUE(MakeDoors(system));
    Maker->CheckErrors();

    const QStringList want = {
        "Замечание: В модели есть кромки, облицованные без подреза. Заданные зазоры могут быть не выдержаны",
        "Ошибка: Панель \"Пустая\" имеет нулевую толщину",
        "Замечание: Ошибка установки крепежа \"Петля\"",
        "Ошибка: Ширина панели [150.50мм] больше чем ширина погонного материала [100.00мм]",
        "Замечание: Пересечение объектов \"Фасад\" и \"Фасад\"",
    };
    ASSERT_EQ(Texts(), want) << Texts().join('\n').toStdString();
    const TGabaritsDoors &boxes = Maker->CreatedItemList()[1]->GabaritsDoors();
    const TFurnPanel *left = Panels(boxes[0]->DoorBlock).at(0);
    const TFurnPanel *right = Panels(boxes[1]->DoorBlock).at(0);
    EXPECT_EQ(Errors[4]->ObjId1, left->UID());
    EXPECT_EQ(Errors[4]->ObjId2, right->UID());
    EXPECT_EQ(Errors[0]->ObjId1, -1);
}

// Doors overlapping by less than the allowed penetration are no finding;
// deeper, the pair is one finding.
TEST_F(DoorsMakerTest, IntersectionsBelowThePenetrationAreNotReported)
{
    TBuilderScope slide(TDrParamsCustom::dptRailSlide, TTestRails::Create);
    TSlideKind system;
    for (const auto &[overlap, found] : {std::pair{0.0, 0}, std::pair{0.05, 0}, std::pair{0.5, 1}}) {
        SCOPED_TRACE(overlap);
        M->Clear();
        NewMaker();
        MakeCabinet();
        Script = TScript();
        Script.Boxes = {{0, 300 + overlap}, {300, 600}};
        ASSERT_TRUE(MakeDoors(system));
        Maker->CheckErrors();
        EXPECT_EQ(Errors.Count(), found) << Texts().join('\n').toStdString();
    }
}

// The linear-material check by grain: a vertical grain against the width, a
// horizontal one against the height, nothing for a custom or no grain or for a
// panel without a linear material, and nothing when the sizes are equal.
TEST_F(DoorsMakerTest, LinearMaterialWidthAgainstThePanelsSize)
{
    TBuilderScope slide(TDrParamsCustom::dptRailSlide, TTestRails::Create);
    TSlideKind system;
    struct Case
    {
        TFurnTextureOrientation Grain;
        double MaterialWidth;
        const char *Want;
    };
    const Case cases[] = {
        {ftoVertical, 100, "Ошибка: Ширина панели [150.50мм] больше чем ширина погонного материала [100.00мм]"},
        {ftoHorizontal, 60.25, "Ошибка: Высота панели [80.00мм] больше чем ширина погонного материала [60.25мм]"},
        {ftoHorizontal, 100, nullptr},
        {ftoVertical, 150.5, nullptr},
        {ftoVertical, 0, nullptr},
        {ftoCustom, 10, nullptr},
        {ftoNone, 10, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Grain);
        SCOPED_TRACE(c.MaterialWidth);
        M->Clear();
        NewMaker();
        MakeCabinet();
        Script = TScript();
        Script.Extra = [&c](TFurnRailsCustom &R) {
            TFurnPanel *p = R.CreateFrontPanel(150.5, 80);
            p->SetTextureOrientation(c.Grain);
            p->SetMaterialWidth(c.MaterialWidth);
            p->SetPosition(TVector3d(0, 2000, 0));
        };
        ASSERT_TRUE(MakeDoors(system));
        Maker->CheckErrors();
        EXPECT_EQ(Texts(), c.Want ? QStringList{QString::fromUtf8(c.Want)} : QStringList());
    }
}
