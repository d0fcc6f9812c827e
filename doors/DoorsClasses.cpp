/*
 * Keeps a table of makers, one for each kind of door design, and builds designs from stored nodes
 * with it: the node's "Type" picks the maker, and the new object then loads itself through its
 * virtual LoadFrom. RegisterDoorClasses fills the table and has to run before designs are created
 * from nodes. The material and handle classes follow one pattern on loading: the base reads the
 * published properties, then unusable numbers are replaced by defaults. Fittings are held as owned
 * copies.
 */
#include "doors/DoorsClasses.h"

#include "core/KindRegistry.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/VorParamsLibs.h"
#include "core/XBSFormat.h"
#include "doors/ParamFurnKinds.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnStored.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"

#include <mutex>

namespace {

// Filled at start-up, read by every thread that loads designs.
TKindRegistry<TDrParamsCustom::TMaker, TDrParamsCustom::dptRailSlide + 1> KindMakers;

} // namespace

// --- TDrParamsCustom ---------------------------------------------------------------------------

TDrParamsCustom::TDrParamsCustom() = default;

TDrParamsCustom::~TDrParamsCustom() = default;

void TDrParamsCustom::SaveTo(TXBSNode *Node) const
{
    TXBSObject::SaveTo(Node);
    Node->WriteInteger("Type", FTypeParams);
}

void TDrParamsCustom::LoadFrom(TXBSNode *Node)
{
    TXBSObject::LoadFrom(Node);
    // A kind's design stays of its kind: read without "Type" it would be
    // saved without one, and the next load of its library would drop it.
    if (FOwnType != dptNone)
        return;
    // Reached only by an object whose class set no kind of its own. The ordinal is checked before
    // the cast, so a missing node or a number such as 6, one past dptRailSlide, gives dptNone.
    const int32_t type = Node ? Node->ReadInteger("Type") : 0;
    FTypeParams = type > dptNone && type <= dptRailSlide ? static_cast<TDrParamsType>(type) : dptNone;
}

std::unique_ptr<TDrParamsCustom> TDrParamsCustom::MakeCopy() const
{
    // Clone returns the copy as a TXBSObject; the unchecked cast relies on it being of this
    // object's own class.
    std::unique_ptr<TXBSObject> copy = Clone();
    return std::unique_ptr<TDrParamsCustom>(static_cast<TDrParamsCustom *>(copy.release()));
}

std::unique_ptr<TDrParamsCustom> TDrParamsCustom::CreateDoorFromNode(TXBSNode *ANode)
{
    if (!ANode)
        return nullptr;
    const int32_t type = ANode->ReadInteger("Type");
    // Checked while still a plain number, so that only real kinds are cast and looked up: 4 asks
    // for the maker of dptRailOpen, 0 or 6 gives null.
    if (type <= dptNone || type > dptRailSlide)
        return nullptr;
    const TMaker maker = KindMaker(static_cast<TDrParamsType>(type));
    if (!maker)
        return nullptr;
    std::unique_ptr<TDrParamsCustom> door = maker();
    // The maker must not return null, as its result is used at once.
    door->LoadFrom(ANode);
    return door;
}

bool TDrParamsCustom::DoorsEqual(const TDrParamsCustom *ADoor1, const TDrParamsCustom *ADoor2)
{
    return StoredEqual(ADoor1, ADoor2, "Node");
}

void TDrParamsCustom::RegisterKind(TDrParamsType Type, TMaker Maker)
{
    // A kind outside 1 to 5 is ignored without an error.
    if (Type > dptNone && Type <= dptRailSlide)
        KindMakers.Register(Type, Maker);
}

TDrParamsCustom::TMaker TDrParamsCustom::KindMaker(TDrParamsType Type)
{
    return Type > dptNone ? KindMakers.Find(Type) : nullptr;
}

// --- TDoorParamsCustom, TRailsParamsCustom -----------------------------------------------------

TDoorParamsCustom::TDoorParamsCustom() = default;

void TDoorParamsCustom::SetDefaults()
{
    TDrParamsCustom::SetDefaults();
    // Set after the base's defaults, so that this name is the one that stays.
    SetName(TranslateText("Новая конструкция дверей"));
}

double TDoorParamsCustom::GetPreviewDepth() const
{
    // The class has an invokable constructor and so must stay concrete, which rules out a pure
    // virtual method; a kind that forgets its own version shows up here at run time.
    throw EInvalidOperation(QStringLiteral("Abstract Error"));
}

TRailsParamsCustom::TRailsParamsCustom() = default;

void TRailsParamsCustom::SetDefaults()
{
    TDrParamsCustom::SetDefaults();
    SetName(QStringLiteral("Новая система раздвижения"));
}

// --- TDoorMaterialCustom -----------------------------------------------------------------------

TDoorMaterialCustom::TDoorMaterialCustom() = default;

QString TDoorMaterialCustom::FormatMaterial() const
{
    return MaterialCaption(FMaterialName);
}

QString TDoorMaterialCustom::FormatCode() const
{
    return ExtractMaterialArticle(FMaterialName);
}

void TDoorMaterialCustom::LoadFrom(TXBSNode *Node)
{
    TXBSObject::LoadFrom(Node);
    // The repair works on the fields the base has just read, so it must come after it. The
    // fallbacks match SetDefaults: 16 for the thickness, 0 for the width.
    FThickness = StoredSize(FThickness, DefaultThickness);
    FWidth = StoredSize(FWidth, 0);
}

void TDoorMaterialCustom::SetDefaults()
{
    FMaterialName = QStringLiteral("ДСП бук");
    FThickness = DefaultThickness;
    FWidth = 0;
}

void TDoorMaterialCustom::AssignMat(const IFurnMaterial *Mt)
{
    // Null leaves the present material in place; it doesn't clear it.
    if (!Mt)
        return;
    FMaterialName = Mt->Name();
    FThickness = Mt->Thickness();
    FWidth = Mt->Width();
}

bool TDoorMaterialCustom::EqualsMat(const TDoorMaterialCustom *Value) const
{
    // Thickness, width and texture orientation don't count, so two sheets of one name but 16 and
    // 18 thick are equal here. Null equals nothing.
    return Value && FMaterialName == Value->FMaterialName;
}

// --- TDrParamsHandleSetupParams ----------------------------------------------------------------

TDrParamsHandleSetupParams::TDrParamsHandleSetupParams() = default;

TDrParamsHandleSetupParams::~TDrParamsHandleSetupParams() = default;

void TDrParamsHandleSetupParams::SetHandle(const TFurnitureHandle *AValue)
{
    // The copy is complete before the old handle is freed, so this object's own Handle() may be
    // passed in, and a failed copy leaves the old handle in place.
    FHandle = AValue ? OwnedAs<TFurnitureHandle>(AValue->MakeCopy()) : nullptr;
}

void TDrParamsHandleSetupParams::SaveTo(TXBSNode *Node) const
{
    TXBSObject::SaveTo(Node);
    if (FHandle)
        FHandle->SaveTo(Node->FindOrCreate("Handle"));
}

void TDrParamsHandleSetupParams::LoadFrom(TXBSNode *Node)
{
    TXBSObject::LoadFrom(Node);
    FDX = StoredSize(FDX, DefaultDX);
    FDY = StoredSize(FDY, DefaultDY);
    FAngle = StoredFinite(FAngle, DefaultAngle);
    // Dropped first, so that a node holding another class of fitting, which makes OwnedAs throw,
    // leaves no handle rather than the previous one.
    FHandle.reset();
    FHandle = OwnedAs<TFurnitureHandle>(TParamFastener::CreateFromNode(Node ? Node->FindNode("Handle") : nullptr));
}

void TDrParamsHandleSetupParams::SetDefaults()
{
    // Turns the setup on, while a newly constructed object has it off. The handle fitting itself
    // is left as it is.
    FSetup = true;
    FSetupType = sptTop;
    FDX = DefaultDX;
    FDY = DefaultDY;
    FAngle = DefaultAngle;
}

// --- TDrParamsSetupParams ----------------------------------------------------------------------

TDrParamsSetupParams::TDrParamsSetupParams() : FHandles(std::make_unique<TDrParamsHandleSetupParams>()) {}

TDrParamsSetupParams::~TDrParamsSetupParams() = default;

void TDrParamsSetupParams::SetHandles(const TDrParamsHandleSetupParams *AValue)
{
    // Assigning the object to itself is skipped. The owned object is refilled, not replaced, so
    // pointers taken from Handles() stay valid.
    if (AValue != FHandles.get())
        FHandles->Assign(AValue);
}

void TDrParamsSetupParams::SetDefaults()
{
    // The two block options are not touched and keep their present values.
    FCalcAccuracy = 0.5;
    FMirrorMissingDoors = true;
    FHandles->SetDefaults();
}

// --- registration ------------------------------------------------------------------------------

// Each kind of door design registers itself from its own unit.
extern void RegisterDoorPanelsKind();
extern void RegisterDoorCuttingKind();
extern void RegisterRailOpenKind();
extern void RegisterDoorComboKind();
extern void RegisterRailSlideKind();
extern void RegisterFragmentFurnKinds();

void RegisterDoorClasses()
{
    static std::once_flag once;
    // A second thread calling meanwhile waits until the registration is through. If one of the
    // steps throws, the flag stays unset and the next call starts again from the first step.
    std::call_once(once, [] {
        RegisterFurnitureClasses();
        RegisterDoorPanelsKind();
        RegisterDoorCuttingKind();
        RegisterRailOpenKind();
        RegisterDoorComboKind();
        RegisterRailSlideKind();
        RegisterParamFurnKinds();
        RegisterFragmentFurnKinds();
    });
}
