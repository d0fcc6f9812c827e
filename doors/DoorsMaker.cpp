/*
 * Turns rail, door and cutting designs into 3D bodies under Owner, shows a design in a mock niche,
 * and checks a finished build for errors. A registry maps the kind of a design to the builder that
 * makes it. A full build runs the builders in a fixed order, because the rails lay out the door
 * boxes that the leaves fill, and the leaves in turn pass their boxes to the cutting. The builders
 * stay in FCreatedItemList, which CheckErrors goes through, so the checks find nothing before
 * MakeDoors has run. The preview uses one temporary builder and leaves that list alone.
 */
#include "doors/DoorsMaker.h"

#include "core/KindRegistry.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "doors/DoorsDoorCutting.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

namespace {

// Filled at start-up, read by every thread that builds doors.
TKindRegistry<TFurnDrCustomClass, TDrParamsCustom::dptRailSlide + 1> BuilderClasses;

// Values closer than this count as equal in the checks.
constexpr double CheckTolerance = 0.001;
// Bodies may interpenetrate this deep before it counts as an intersection.
constexpr double AllowedPenetration = 0.1;
// The thickness of the preview niche's panels.
constexpr double NicheThickness = 16;

// Boxes that overlap by more than the tolerance on every axis; boxes that only
// touch can't hold bodies that penetrate each other.
bool BoxesOverlap(const TRange3d &A, const TRange3d &B) noexcept
{
    // One separated axis is enough to rule a pair out. With A ending at 16 on an axis, a B
    // starting at 15.9995 counts as touching (15.9995 >= 15.999), while a B starting at 15.9
    // overlaps there and the other axes decide.
    for (int i = 0; i < 3; ++i)
        if (A.Min.V[i] >= B.Max.V[i] - CheckTolerance || B.Min.V[i] >= A.Max.V[i] - CheckTolerance)
            return false;
    return true;
}

// The solid bodies of a list: its direct solid children, and those of its
// sublists, except assemblies and fitting blocks, which stand for one bought
// item each.
void CollectBodies(const T3DObjectList *List, std::vector<TSolidBody *> &Out)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        // This test comes first, so a solid body is taken whole and the walk does not go down into
        // it, even if it has a list of its own.
        if (o->InheritsFrom(TSolidBody::StaticClass())) {
            Out.push_back(static_cast<TSolidBody *>(o));
            continue;
        }
        if (!o->List() || o->InheritsFrom(TFurnAsm::StaticClass()))
            continue;
        // Only blocks marked as fasteners are left out; any other furniture block falls through to
        // the recursion and gives up its bodies one by one.
        if (o->InheritsFrom(TFurnBlock::StaticClass()) && static_cast<const TFurnBlock *>(o)->IsFastener())
            continue;
        CollectBodies(static_cast<const T3DObjectList *>(o), Out);
    }
}

// Every panel under a builder's block, in tree order; none for a builder
// without one.
std::vector<TFurnPanel *> BuilderPanels(const TFurnDrCustom &Builder)
{
    std::vector<TFurnPanel *> panels;
    // The pointers are borrowed from the tree. A builder whose block was taken away by ClearBuild
    // gives an empty list here, so the checks pass over it.
    if (const T3DObjectList *block = Builder.Owner())
        for (TObject3D *o : block->Enumerate(TFurnPanel::StaticClass()))
            panels.push_back(static_cast<TFurnPanel *>(o));
    return panels;
}

// Moves Obj into Block, keeping its place in the world.
void MoveIntoBlock(TObject3D *Obj, TAnimBlock3D *Block)
{
    if (Obj == Block)
        return;
    // The transform has to be converted while Owner() still names the old parent. After SetOwner
    // the old frame could no longer be read from the object, and it would jump to another place.
    Obj->ReTransform(Obj->Owner(), Block);
    Obj->SetOwner(Block);
}

} // namespace

// ---------------------------------------------------------------------------
bool TFurnDoorPreview::Make()
{
    // The panels are placed around the given box, not inside it, so the doors get its full size.
    const TRange3d g = Gabarits;
    const double w = g.Max.x - g.Min.x, d = g.Max.z - g.Min.z;
    // The names are the model's own and stay untranslated.
    PanelTop = CreateHorizontalPanel(w, d);
    PanelTop->SetName(QStringLiteral("Ниша - Верхняя панель"));
    PanelTop->Translate(TVector3d(g.Min.x, g.Max.y, g.Min.z));

    PanelBottom = CreateHorizontalPanel(w, d);
    PanelBottom->SetName(QStringLiteral("Ниша - Нижняя панель"));
    // The origin goes down by the panel thickness, so that the panel ends at the lower edge of the
    // box; the top panel needs no such shift because it starts at the upper edge.
    PanelBottom->Translate(TVector3d(g.Min.x, g.Min.y - NicheThickness, g.Min.z));

    // The sides run past the top and bottom panels.
    const double minY = g.Min.y - PanelBottom->Thickness();
    const double maxY = g.Max.y + PanelTop->Thickness();
    // For a box from 0 to 2500 in height and horizontal panels 16 thick, the sides start at -16
    // and are 2532 high, which covers the ends of both panels.
    PanelLeft = CreateSidePanel(d, maxY - minY);
    PanelLeft->SetName(QStringLiteral("Ниша - Левая панель"));
    PanelLeft->Translate(TVector3d(g.Min.x - NicheThickness, minY, g.Min.z));

    PanelRight = CreateSidePanel(d, maxY - minY);
    PanelRight->SetName(QStringLiteral("Ниша - Правая панель"));
    PanelRight->Translate(TVector3d(g.Max.x, minY, g.Min.z));

    FOwner->Build();
    return true;
}

// Releases the four panels, then the block that held the preview. Each panel pointer is set to
// null once freed, so a repeated call does not free a panel twice.
void TFurnDoorPreview::DeletePanels()
{
    for (TFurnPanel **p : {&PanelLeft, &PanelRight, &PanelTop, &PanelBottom}) {
        if (*p)
            (*p)->Free();
        *p = nullptr;
    }
    if (FOwner) {
        FOwner->Free();
        SetOwner(nullptr);
    }
}

// ---------------------------------------------------------------------------
TDoorsMaker::TDoorsMaker() : FNiche(std::make_unique<TFurnDrNiche>()) {}

TDoorsMaker::~TDoorsMaker() = default;

void TDoorsMaker::RegisterBuilder(TDrParamsCustom::TDrParamsType Type, TFurnDrCustomClass Builder)
{
    // A registration for dptNone or below is dropped without an error. BuilderClass has the same
    // guard, so the registry is never asked about such a kind.
    if (Type > TDrParamsCustom::dptNone)
        BuilderClasses.Register(Type, Builder);
}

TFurnDrCustomClass TDoorsMaker::BuilderClass(TDrParamsCustom::TDrParamsType Type)
{
    return Type > TDrParamsCustom::dptNone ? BuilderClasses.Find(Type) : nullptr;
}

// Gives null for a null design and for a kind with no registered builder; callers must test the
// result before they use it.
std::unique_ptr<TFurnDrCustom> TDoorsMaker::CreateBuilder(const TDrParamsCustom *AParams)
{
    const TFurnDrCustomClass cls = AParams ? BuilderClass(AParams->TypeParams()) : nullptr;
    return cls ? cls() : nullptr;
}

// Sets what the builders have in common. The caller then adds what only one kind needs, such as
// the niche or the door boxes, and calls Make last.
void TDoorsMaker::Prepare(TFurnDrCustom &ABuilder, TDrParamsCustom *AParams)
{
    // The design first: the builder's block takes its name.
    ABuilder.ParamsBase = AParams;
    ABuilder.SetOwner(Owner);
    ABuilder.OnProgress = OnProgress;
    ABuilder.SetupErrorList = SetupErrorList;
}

void TDoorsMaker::ClearNicheSides()
{
    // The sides point at panels made by the preview, so they must be dropped whenever those panels
    // are freed, or the niche would keep dangling pointers.
    FNiche->Top = FNiche->Bottom = FNiche->Left = FNiche->Right = nullptr;
}

void TDoorsMaker::ClearBuild()
{
    // Empties the model first, then detaches the builders from it. They remain in
    // FCreatedItemList, but without an owner.
    if (Owner)
        Owner->Clear();
    for (const auto &b : FCreatedItemList)
        b->SetOwner(nullptr);
}

// ---------------------------------------------------------------------------
bool TDoorsMaker::MakeDoors()
{
    if (!Owner)
        return false;
    // A build is all or nothing: a false result and an exception both go through ClearBuild, so no
    // half-made doors stay in the model. The exception is passed on after the clean-up.
    try {
        if (BuildDoors())
            return true;
    } catch (...) {
        ClearBuild();
        throw;
    }
    ClearBuild();
    return false;
}

bool TDoorsMaker::BuildDoors()
{
    // The cutting design is not required here, as only some kinds of rails and doors use it.
    if (!ParamsRails || !ParamsDoor || !SetupParams)
        return false;
    const bool draft = SetupParams->WriteDoorsToDraftBlock();
    const bool mirror = SetupParams->MirrorMissingDoors();

    FNiche->CreateGabaritLimits(Owner);

    // The system lays the door boxes.
    std::unique_ptr<TFurnDrCustom> made = CreateBuilder(ParamsRails);
    auto *rails = dynamic_cast<TFurnRailsCustom *>(made.get());
    if (!rails)
        return false;
    // The builder enters the list before its Make, so ClearBuild reaches it if Make fails. Moving
    // the unique_ptr does not move the object, so the plain pointer taken above stays valid.
    FCreatedItemList.push_back(std::move(made));
    Prepare(*rails, ParamsRails);
    rails->Niche = FNiche.get();
    rails->SetupParams = SetupParams;
    rails->MakeDraftBlock = draft;
    rails->ParamsDoor = ParamsDoor;
    if (ParamsRails->TypeParams() == TDrParamsCustom::dptRailSlide)
        rails->ParamsCutting = ParamsCutting;
    if (!rails->Make())
        return false;
    Owner->Build();
    if (OnNextProgress)
        OnNextProgress(nullptr);

    // The door leaves fill them.
    made = CreateBuilder(ParamsDoor);
    TFurnDrCustom *doors = made.get();
    if (!doors)
        return false;
    FCreatedItemList.push_back(std::move(made));
    Prepare(*doors, ParamsDoor);
    doors->SetGabaritsDoors(rails->GabaritsDoors());
    doors->MakeDraftBlock = draft;
    // Only a combined door has frames for a separate cutting builder to fill. For other door kinds
    // the cutting design makes no third builder, even when it is set.
    const bool cutFrames = ParamsCutting && ParamsDoor->TypeParams() == TDrParamsCustom::dptDoorCombo;
    // The frames must know the depth of their filling before they are made, so this is set for
    // each door ahead of Make.
    if (cutFrames)
        for (int i = 0; i < doors->GabaritsDoors().Count(); ++i)
            doors->GabaritsDoors()[i]->CuttingThickness = ParamsCutting->GetDepthDoor(i, mirror);
    if (!doors->Make())
        return false;

    // The cutting door fills the frames.
    TFurnDrCustom *cutting = nullptr;
    if (cutFrames) {
        made = CreateBuilder(ParamsCutting);
        auto *c = dynamic_cast<TFurnDoorCustom *>(made.get());
        if (!c)
            return false;
        FCreatedItemList.push_back(std::move(made));
        Prepare(*c, ParamsCutting);
        // These boxes are taken from the leaf builder after its Make, not from the rails, so the
        // cutting works from the leaves as built.
        c->SetGabaritsDoors(doors->GabaritsDoors());
        c->SetFrameFilling(ParamsDoor, mirror);
        c->MakeDraftBlock = draft;
        if (!c->Make())
            return false;
        cutting = c;
    }

    // Handles wait until leaves and cutting exist, since they are fixed to the blocks of both.
    rails->SetupHandles(doors->GabaritsDoors());
    rails->FixHandles(doors->Owner());
    if (cutting)
        rails->FixHandles(cutting->Owner());

    // What the other builders made for each door moves into its block, which
    // takes the door's opening role.
    const TGabaritsDoors &railBoxes = rails->GabaritsDoors();
    // Index i stands for the same door in the lists of all three builders. This loop must finish
    // before the cutting block is cleared below, because objects not yet moved out would be lost
    // with it.
    for (int i = 0; i < doors->GabaritsDoors().Count(); ++i) {
        TAnimBlock3D *block = doors->GabaritsDoors()[i]->DoorBlock;
        if (!block)
            continue;
        // The rails may hold fewer boxes than there are leaves. A leaf without a rail box gets no
        // rail objects and keeps the opening role it has.
        const TGabaritsDoor *railBox = i < railBoxes.Count() ? railBoxes[i] : nullptr;
        if (railBox)
            for (TObject3D *o : railBox->MoveObjects())
                MoveIntoBlock(o, block);
        if (cutting && i < cutting->GabaritsDoors().Count())
            for (TObject3D *o : cutting->GabaritsDoors()[i]->MoveObjects())
                MoveIntoBlock(o, block);
        if (railBox)
            block->SetLumetType(railBox->AnimType);
    }
    // Its content now lives in the door blocks.
    if (cutting && cutting->Owner())
        cutting->Owner()->Clear();

    Owner->Build();
    return true;
}

bool TDoorsMaker::MakeDoorsPreview(const TRange3d &APreviewGabarits)
{
    auto preview = std::make_unique<TFurnDoorPreview>();
    try {
        preview->Gabarits = APreviewGabarits;
        preview->SetOwner(Owner);
        preview->Make();
        // The niche needs its sides before the builder runs, as a rails builder is handed this
        // niche.
        FNiche->Top = preview->PanelTop;
        FNiche->Bottom = preview->PanelBottom;
        FNiche->Left = preview->PanelLeft;
        FNiche->Right = preview->PanelRight;

        // The first design set is built, by a builder that lives for its Make.
        TDrParamsCustom *params = ParamsRails ? static_cast<TDrParamsCustom *>(ParamsRails)
                                  : ParamsDoor ? static_cast<TDrParamsCustom *>(ParamsDoor)
                                               : static_cast<TDrParamsCustom *>(ParamsCutting);
        // Rails win over the door, and the door over the cutting. With no design set, params is
        // null, no builder is made and only the niche is shown.
        std::unique_ptr<TFurnDrCustom> builder = CreateBuilder(params);
        auto *rails = dynamic_cast<TFurnRailsCustom *>(builder.get());
        bool built = false;
        // A rails design needs a builder that really is a rails builder, because the niche is set
        // through that type; the other designs accept whichever builder is registered.
        if (builder && (params != ParamsRails || rails)) {
            Prepare(*builder, params);
            builder->ForPreview = true;
            // Rails work from the niche, so they get no boxes here. A door design is shown as one
            // door over the whole box, and a cutting design is divided by its own door count.
            if (params == ParamsRails)
                rails->Niche = FNiche.get();
            else if (params == ParamsDoor)
                builder->GabaritsDoors().CalcDoorsGabarits(APreviewGabarits, 1, ParamsDoor->GetPreviewDepth());
            else
                builder->GabaritsDoors().CalcDoorsGabarits(APreviewGabarits, ParamsCutting->DoorCount(),
                                                           ParamsCutting->GetPreviewDepth());
            built = builder->Make();
        }
        builder.reset();
        if (OnNextProgress)
            OnNextProgress(nullptr);
        if (built)
            Owner->Build();
        // When the panels are kept, the niche goes on pointing at them; when they are deleted, its
        // sides must go as well.
        if (DeleteGabPanels) {
            preview->DeletePanels();
            ClearNicheSides();
        }
    } catch (...) {
        // The preview is released before Owner is cleared, and the niche sides are reset last, so
        // nothing refers to the removed panels when the error reaches the caller.
        preview.reset();
        if (Owner)
            Owner->Clear();
        ClearNicheSides();
        throw;
    }
    // True says that no exception occurred, not that a door was built: it is also returned when no
    // builder fits or its Make gives false.
    return true;
}

// ---------------------------------------------------------------------------
void TDoorsMaker::CheckErrors()
{
    // The checks called below use SetupErrorList without testing it and rely on this guard.
    if (!SetupErrorList || FCreatedItemList.empty())
        return;
    CheckButts();
    for (const auto &b : FCreatedItemList)
        b->FindErrors();
    // Drilling changes the model, so this runs before the intersection test, which then sees the
    // bodies in their final state.
    CheckFasteners();
    CheckLinearMaterials();
    CheckIntersections();
}

void TDoorsMaker::CheckButts()
{
    for (const auto &b : FCreatedItemList)
        for (const TFurnPanel *p : BuilderPanels(*b))
            for (int i = 0; i < p->Butts().Count(); ++i)
                if (!p->Butts()[i]->ClipPanel()) {
                    // The message concerns the model as a whole and names no object, so the first
                    // unclipped edge ends the search and the warning appears once.
                    SetupErrorList->AddNew(TranslateText("В модели есть кромки, облицованные без подреза. Заданные "
                                                         "зазоры могут быть не выдержаны"),
                                           nullptr, nullptr, false);
                    return;
                }
}

void TDoorsMaker::CheckFasteners()
{
    if (!Owner)
        return;
    // Drilling rebuilds the fitting; the list is taken first.
    std::vector<TFastener *> fasteners;
    for (TObject3D *o : Owner->Enumerate(TFastener::StaticClass()))
        fasteners.push_back(static_cast<TFastener *>(o));
    // A failed fitting is reported with itself attached, and the loop goes on, so each failure
    // gets its own entry.
    for (TFastener *f : fasteners)
        if (!f->DrillHoles())
            SetupErrorList->AddNew(TranslateFormat("Ошибка установки крепежа \"%s\"", ExtractMaterialName(f->Name())),
                                   f, nullptr, false);
}

void TDoorsMaker::CheckLinearMaterials()
{
    for (const auto &b : FCreatedItemList)
        for (const TFurnPanel *p : BuilderPanels(*b)) {
            const double width = p->MaterialWidth();
            // A material width of about zero sets no limit to compare with, and without a texture
            // direction there is no side to measure.
            if (width <= CheckTolerance || p->TextureOrientation() == ftoNone)
                continue;
            // Sizes are taken along the world axes, so a turned panel is measured as it stands in
            // the model.
            const TRange3d box = WorldBoxOf(p);
            const double sizeX = box.Max.x - box.Min.x, sizeY = box.Max.y - box.Min.y;
            // The limit applies across the texture: the panel width for a vertical one, the height
            // for a horizontal one. With material 1200 wide, a vertical panel of 1250 is reported,
            // while one of 1200.0005 passes within the tolerance.
            if (p->TextureOrientation() == ftoVertical && width < sizeX - CheckTolerance)
                SetupErrorList->AddNew(
                    TranslateFormat("Ширина панели [%fмм] больше чем ширина погонного материала [%fмм]", sizeX, width),
                    p, nullptr, true);
            else if (p->TextureOrientation() == ftoHorizontal && width < sizeY - CheckTolerance)
                SetupErrorList->AddNew(
                    TranslateFormat("Высота панели [%fмм] больше чем ширина погонного материала [%fмм]", sizeY, width),
                    p, nullptr, true);
        }
}

void TDoorsMaker::CheckIntersections()
{
    if (!Owner)
        return;
    std::vector<TSolidBody *> bodiesA, bodiesB;
    for (const auto &b : FCreatedItemList)
        if (b->Owner())
            CollectBodies(b->Owner(), bodiesA);
    // The builders' bodies are compared with the whole model when there is one, so a door that
    // runs into other furniture is found too. Pairs with no body from a builder are not tested.
    const T3DObjectList *whole = Owner->Model() ? static_cast<const T3DObjectList *>(Owner->Model()) : Owner;
    CollectBodies(whole, bodiesB);

    // The boxes are worked out once and share their index with bodiesB, which spares a new
    // calculation for every pair.
    std::vector<TRange3d> boxesB;
    boxesB.reserve(bodiesB.size());
    for (const TSolidBody *b : bodiesB)
        boxesB.push_back(WorldBoxOf(b));

    for (TSolidBody *a : bodiesA) {
        // Such a body is skipped only as the first of a pair. It is still in bodiesB, so other
        // bodies are tested against it, but two of them are never tested against each other.
        if (a->InheritsFrom(T2DTrajectoryBody::StaticClass()))
            continue;
        const TRange3d boxA = WorldBoxOf(a);
        for (size_t j = 0; j < bodiesB.size(); ++j) {
            TSolidBody *b = bodiesB[j];
            // A pair already reported the other way round is not tested again.
            if (a == b || !BoxesOverlap(boxA, boxesB[j]) || SetupErrorList->FindError(a, b))
                continue;
            // The exact solid test comes last, after the cheaper checks have thrown out most of
            // the work it would otherwise do.
            if (TCSGOperator::IsBodiesIntersect(a, b, AllowedPenetration))
                SetupErrorList->AddNew(TranslateFormat("Пересечение объектов \"%s\" и \"%s\"", a->Name(), b->Name()),
                                       a, b, false);
        }
    }
}
