/*
 * Fills, copies, saves and loads the design data of a hinged door system. A fitting comes in as a
 * description of a general type, is turned into an owned object of the kind its place needs, and
 * only then replaces the one held there. Saving and loading use the same node names, so a name
 * changed on one side loses the stored fitting. The registration at the end makes the design and
 * its builder known to the two tables that the door maker and the design factory look up by kind.
 */
#include "doors/DoorsRailOpen.h"

#include "core/Localization.h"
#include "core/SettingsValues.h"
#include "core/XBSFormat.h"
#include "doors/DoorsFittingsImpl.h"
#include "doors/DoorsFurnRailOpen.h"
#include "doors/DoorsMaker.h"
#include "doors/ParamFurnLocks.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"

namespace {

// The template argument sets the kind the place accepts. A null description gives a null pointer,
// which is how a setter clears a place.
template <class T>
std::unique_ptr<T> FastenerCopy(const TParamFastener *AValue)
{
    return AValue ? OwnedAs<T>(AValue->MakeCopy()) : nullptr;
}

// A null parent and a parent without the named child end alike: CreateFromNode is handed null.
template <class T>
std::unique_ptr<T> FastenerFrom(TXBSNode *Node, QByteArrayView Name)
{
    return OwnedAs<T>(TParamFastener::CreateFromNode(Node ? Node->FindNode(Name) : nullptr));
}

} // namespace

TRailParamsOpen::TRailParamsOpen()
{
    SetTypeParams(dptRailOpen);
}

// Defined here, where the fitting classes are complete; the header only declares them, and
// unique_ptr needs the full type to delete its object.
TRailParamsOpen::~TRailParamsOpen() = default;

void TRailParamsOpen::SetHinge(const TParamFastener *AValue)
{
    // The copy is finished before the old hinge is freed, so passing the hinge already held works,
    // and an exception during the copy leaves it in place.
    FHinge = FastenerCopy<THingeFastener>(AValue);
}

void TRailParamsOpen::SetHingeSecond(const TParamFastener *AValue)
{
    FHingeSecond = FastenerCopy<THingeFastener>(AValue);
}

void TRailParamsOpen::SetCastle(const TParamFurnCustom *AValue)
{
    FCastle = FurnCopy<TParamFurnCastleKey>(AValue);
}

void TRailParamsOpen::SetCastlePlank(const TParamFurnCustom *AValue)
{
    FCastlePlank = FurnCopy<TParamFurnPlank>(AValue);
}

void TRailParamsOpen::SetCastleLock(const TParamFurnCustom *AValue)
{
    FCastleLock = FurnCopy<TParamFurnCastleLock>(AValue);
}

void TRailParamsOpen::SetCastleLockPlank(const TParamFurnCustom *AValue)
{
    FCastleLockPlank = FurnCopy<TParamFurnPlank>(AValue);
}

void TRailParamsOpen::SetLiftLeft(const TParamFurnCustom *AValue)
{
    FLiftLeft = FurnCopy<TParamFurnLiftCustom>(AValue);
}

void TRailParamsOpen::SetLiftRight(const TParamFurnCustom *AValue)
{
    FLiftRight = FurnCopy<TParamFurnLiftCustom>(AValue);
}

void TRailParamsOpen::SaveTo(TXBSNode *Node) const
{
    TRailsParamsCustom::SaveTo(Node);
    SaveChild(FHinge.get(), Node, "Hinge");
    SaveChild(FHingeSecond.get(), Node, "HingeSecond");
    SaveChild(FCastle.get(), Node, "Castle");
    SaveChild(FCastlePlank.get(), Node, "CastlePlank");
    SaveChild(FCastleLock.get(), Node, "CastleLock");
    SaveChild(FCastleLockPlank.get(), Node, "CastleLockPlank");
    SaveChild(FLiftLeft.get(), Node, "LiftLeft");
    SaveChild(FLiftRight.get(), Node, "LiftRight");
    SaveParts(Parts1, Node, "Parts1");
    SaveParts(Parts2, Node, "Parts2");
}

void TRailParamsOpen::LoadFrom(TXBSNode *Node)
{
    // Every fitting is read before any is replaced, so that a node of the
    // wrong kind leaves the design's fittings whole.
    auto hinge = FastenerFrom<THingeFastener>(Node, "Hinge");
    auto hingeSecond = FastenerFrom<THingeFastener>(Node, "HingeSecond");
    auto castle = FurnFrom<TParamFurnCastleKey>(Node, "Castle");
    auto castlePlank = FurnFrom<TParamFurnPlank>(Node, "CastlePlank");
    auto castleLock = FurnFrom<TParamFurnCastleLock>(Node, "CastleLock");
    auto castleLockPlank = FurnFrom<TParamFurnPlank>(Node, "CastleLockPlank");
    auto liftLeft = FurnFrom<TParamFurnLiftCustom>(Node, "LiftLeft");
    auto liftRight = FurnFrom<TParamFurnLiftCustom>(Node, "LiftRight");
    // The common part is read after the fittings, so a fitting of the wrong kind raises before any
    // published property has changed.
    TRailsParamsCustom::LoadFrom(Node);
    FHinge = std::move(hinge);
    FHingeSecond = std::move(hingeSecond);
    FCastle = std::move(castle);
    FCastlePlank = std::move(castlePlank);
    FCastleLock = std::move(castleLock);
    FCastleLockPlank = std::move(castleLockPlank);
    FLiftLeft = std::move(liftLeft);
    FLiftRight = std::move(liftRight);
    // Without a node both lists are emptied, not kept.
    Parts1 = Node ? CommaTextToLines(Node->ReadString("Parts1")) : QStringList();
    Parts2 = Node ? CommaTextToLines(Node->ReadString("Parts2")) : QStringList();
}

void TRailParamsOpen::SetDefaults()
{
    // Runs first, so the name and values set below have the last word over whatever the base sets.
    TRailsParamsCustom::SetDefaults();
    SetName(TranslateText("Новая система распашных дверей"));
    LeftTopAxis = true;
    OffsDoors = 2;
    HingeStep = 32;
    HingeOffsEnd = 32;
    // With these sizes a 1000 mm door gets 2 hinges, one of 1200 mm gets 3 and one of 1700 mm gets
    // 4.
    DoorHeightSize1 = 1000;
    DoorHeightHingeCount1 = 2;
    DoorHeightSize2 = 1600;
    DoorHeightHingeCount2 = 3;
    DoorHeightSize3 = 2200;
    DoorHeightHingeCount3 = 4;
    CastleSetup = true;
    CastleSetupType = cstSide;
    CastlePositionCenter = true;
    CastleSetupOnLeftTopDoor = true;
    CastleLockSetup = true;
    CastleLockSetupLeftTop = true;
    CastleLockSetupRightBottom = true;
    LiftLeftSetup = true;
    LiftRightSetup = true;
}

void RegisterRailOpenKind()
{
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptRailOpen,
                                  []() -> std::unique_ptr<TDrParamsCustom> { return std::make_unique<TRailParamsOpen>(); });
    // Without this entry CreateBuilder gives null for a hinged design, and MakeDoors fails.
    TDoorsMaker::RegisterBuilder(TDrParamsCustom::dptRailOpen, TFurnRailOpen::Create);
}
