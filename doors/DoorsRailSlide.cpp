/*
 * Holds the data of a sliding door system: its settings, a list of door positions, a list of extra
 * parts per door, a decorative material and a table of fittings indexed by place. A fitting enters
 * the table through one kind check, whether it is set by a caller or read from a node, and the
 * typed getters rely on that. Both lists store a count and numbered items, and share the rules for
 * a missing, negative or too large count. The registration at the end ties the design kind to its
 * class and its builder.
 */
#include "doors/DoorsRailSlide.h"

#include "core/Localization.h"
#include "core/SettingsValues.h"
#include "core/XBSFormat.h"
#include "doors/DoorsFurnRailSlide.h"
#include "doors/DoorsMaker.h"
#include "doors/ParamFurnRails.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {

// Numbers start at 0, so the first door is "Item0". Saving and loading both take their names from
// here.
QByteArray ItemName(int Index)
{
    return QByteArrayLiteral("Item") + QByteArray::number(Index);
}

// The stored count of a list, none when negative; a count beyond any opening
// is damage. A list written with its "Items" and no "Count" has no doors (the
// writer leaves out a count of 0); a node without either reads as one door.
int StoredCount(TXBSNode *Node, int MaxSize)
{
    // Examples: "Items" without "Count" gives 0, a null node gives 1, and a stored count of -3 is
    // raised to 0 at the end.
    const int missing = Node && Node->FindNode("Items") ? 0 : 1;
    const int count = Node ? Node->ReadInteger("Count", missing) : missing;
    if (count > MaxSize)
        throw EReadError(TranslateFormat("Недопустимое число дверей системы: %d", count));
    return std::max(count, 0);
}

// Tests the upper bound only; the callers raise negative sizes to 0 beforehand. A damaged node is
// stopped earlier by StoredCount with a read error, so this error is for direct calls of SetSize.
void CheckSize(int AValue, int MaxSize)
{
    if (AValue > MaxSize)
        throw ERangeError(SysConst::SRangeError);
}

// Whether a fitting can stand in that place of the design.
bool FitsPlace(TRailParamsSlide::TSlideFurn Which, const TParamFurnCustom *Furn)
{
    // The rails, the positioner and the stop are named one by one; the remaining places all take
    // roller blocks. A new place for another kind of fitting needs its own case here, or it would
    // be tested as a roller block.
    switch (Which) {
    case TRailParamsSlide::sfRailTop:
    case TRailParamsSlide::sfRailBottom:
        return dynamic_cast<const TParamFurnRail *>(Furn);
    case TRailParamsSlide::sfPositioner:
        return dynamic_cast<const TParamFurnPozitioner *>(Furn);
    case TRailParamsSlide::sfStop:
        return dynamic_cast<const TParamFurnStop *>(Furn);
    default:
        return dynamic_cast<const TParamFurnRollerBlock *>(Furn);
    }
}

// Passes ownership through when the kind fits. Null passes too, as an empty place is allowed; a
// refused fitting is freed as the exception leaves.
std::unique_ptr<TParamFurnCustom> InPlace(TRailParamsSlide::TSlideFurn Which, std::unique_ptr<TParamFurnCustom> Furn)
{
    if (Furn && !FitsPlace(Which, Furn.get()))
        throw EConvertError(QStringLiteral("Invalid class typecast"));
    return Furn;
}

} // namespace

// --- TRailParamsSlideDoorPos ---------------------------------------------------

TRailParamsSlideDoorPos::TRailParamsSlideDoorPos() = default;

// SetSize calls this for each door it adds.
void TRailParamsSlideDoorPos::SetDefaults()
{
    OutSide = true;
    HandleLeft = false;
    HandleRight = false;
    Closer = true;
}

// --- TRailParamsSlideDoorPositions ---------------------------------------------

TRailParamsSlideDoorPositions::TRailParamsSlideDoorPositions() = default;

TRailParamsSlideDoorPositions::~TRailParamsSlideDoorPositions() = default;

// Doors that stay keep their settings. Growing from 2 to 4 adds two doors with defaults; shrinking
// from 4 to 2 drops the last two.
void TRailParamsSlideDoorPositions::SetSize(int AValue)
{
    AValue = std::max(AValue, 0);
    CheckSize(AValue, MaxSize);
    while (Size() < AValue) {
        auto p = std::make_unique<TRailParamsSlideDoorPos>();
        p->SetDefaults();
        FItems.push_back(std::move(p));
    }
    // Only ever cuts, since the loop has already grown the list far enough. Growing by resize
    // alone would add null pointers, which the other methods use without a test.
    FItems.resize(size_t(AValue));
}

// The list keeps ownership. Growing the list leaves the returned pointer valid, as each door is
// its own heap object; cutting that door off ends it.
TRailParamsSlideDoorPos *TRailParamsSlideDoorPositions::Items(int Index) const
{
    if (Index < 0 || Index >= Size())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].get();
}

void TRailParamsSlideDoorPositions::SaveTo(TXBSNode *Node) const
{
    Node->WriteInteger("Count", Size());   // not written when 0
    // Made even for an empty list: with the count of 0 left out, this node is what tells
    // StoredCount to read 0 doors and not 1.
    TXBSNode *items = Node->NodeNew("Items");
    for (int i = 0; i < Size(); ++i)
        FItems[size_t(i)]->SaveTo(items->NodeNew(ItemName(i)));
}

void TRailParamsSlideDoorPositions::LoadFrom(TXBSNode *Node)
{
    // A count that is too large raises before the list is touched. Doors already present are
    // reused and loaded in place.
    SetSize(StoredCount(Node, MaxSize));
    TXBSNode *items = Node ? Node->FindNode("Items") : nullptr;
    // A door without a node is still loaded, with null, so LoadFrom of the door decides what it
    // then holds.
    for (int i = 0; i < Size(); ++i)
        FItems[size_t(i)]->LoadFrom(items ? items->FindNode(ItemName(i)) : nullptr);
}

void TRailParamsSlideDoorPositions::Assign(const TRailParamsSlideDoorPositions &Source)
{
    if (&Source == this)
        return;
    // The doors are held by unique_ptr and cannot be copied with the vector, so the copy goes
    // through a temporary document. A field that SaveTo does not write is therefore not carried
    // over.
    TXBSDoc doc;
    Source.SaveTo(&doc);
    LoadFrom(&doc);
}

// --- TRailParamsSlideDoorParts ---------------------------------------------------

TRailParamsSlideDoorParts::TRailParamsSlideDoorParts() = default;

TRailParamsSlideDoorParts::~TRailParamsSlideDoorParts() = default;

void TRailParamsSlideDoorParts::SetSize(int AValue)
{
    AValue = std::max(AValue, 0);
    CheckSize(AValue, MaxSize);
    // The lists are plain values, so resize is enough: added doors get empty lists.
    FItems.resize(size_t(AValue));
}

// The reference points into the vector, so it must not be kept across a SetSize or LoadFrom.
QStringList &TRailParamsSlideDoorParts::Items(int Index)
{
    if (Index < 0 || Index >= Size())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)];
}

const QStringList &TRailParamsSlideDoorParts::Items(int Index) const
{
    // Shares the index check; the other overload changes nothing itself, and the result is handed
    // out as const again.
    return const_cast<TRailParamsSlideDoorParts *>(this)->Items(Index);
}

void TRailParamsSlideDoorParts::SaveTo(TXBSNode *Node) const
{
    Node->WriteInteger("Count", Size());   // not written when 0
    TXBSNode *items = Node->NodeNew("Items");
    // Empty lists are skipped but keep their number: for three doors with parts on the first and
    // last, "Item0" and "Item2" are written, and the count of 3 restores the gap.
    for (int i = 0; i < Size(); ++i)
        if (const QString text = LinesToCommaText(FItems[size_t(i)]); !text.isEmpty())
            items->WriteString(ItemName(i), text);
}

void TRailParamsSlideDoorParts::LoadFrom(TXBSNode *Node)
{
    // Read before the clear, so a damaged count raises while the old lists are still whole.
    const int count = StoredCount(Node, MaxSize);
    // SetSize keeps existing entries, and without an "Items" node the loop below does not run, so
    // old parts would otherwise survive.
    FItems.clear();
    SetSize(count);
    TXBSNode *items = Node ? Node->FindNode("Items") : nullptr;
    for (int i = 0; i < Size() && items; ++i)
        FItems[size_t(i)] = CommaTextToLines(items->ReadString(ItemName(i)));
}

void TRailParamsSlideDoorParts::Assign(const TRailParamsSlideDoorParts &Source)
{
    if (&Source != this)
        FItems = Source.FItems;
}

// --- TRailParamsSlide ------------------------------------------------------------

const char *TRailParamsSlide::FurnKey(TSlideFurn Which) noexcept
{
    // Indexed by TSlideFurn, so the order here must follow the enum. A list shorter than
    // SlideFurnCount would still compile and leave null keys at its end.
    static const char *const keys[SlideFurnCount] = {
        "RailTop", "RailBottom",
        "RollerBlockTopOutside", "RollerBlockTopOutsideRight", "RollerBlockTopInside", "RollerBlockTopInsideRight",
        "RollerBlockBottomOutside", "RollerBlockBottomOutsideRight", "RollerBlockBottomInside",
        "RollerBlockBottomInsideRight",
        "Positioner", "Stop"};
    return keys[Which];
}

// The two lists and the material are made here because the other methods use them without a null
// test.
TRailParamsSlide::TRailParamsSlide()
    : FDoorPositions(std::make_unique<TRailParamsSlideDoorPositions>()),
      FDoorParts(std::make_unique<TRailParamsSlideDoorParts>()),
      FDecorativeMaterial(std::make_unique<TDoorMaterialCustom>())
{
    SetTypeParams(dptRailSlide);
    FDecorativeMaterial->SetDefaults();
}

TRailParamsSlide::~TRailParamsSlide() = default;

TParamFurnRail *TRailParamsSlide::RailTop() const
{
    // The static cast is sound only because SetFurn and LoadFrom pass every fitting through
    // InPlace; a new way to fill FFurn must do the same.
    return static_cast<TParamFurnRail *>(FFurn[sfRailTop].get());
}

TParamFurnRail *TRailParamsSlide::RailBottom() const
{
    return static_cast<TParamFurnRail *>(FFurn[sfRailBottom].get());
}

TParamFurnRollerBlock *TRailParamsSlide::RollerBlock(TSlideFurn Which) const
{
    // Checked at run time, unlike the other getters, because the caller picks the place: asking
    // for a rail's place gives null and not a wrongly typed pointer.
    return dynamic_cast<TParamFurnRollerBlock *>(FFurn[Which].get());
}

TParamFurnPozitioner *TRailParamsSlide::Positioner() const
{
    return static_cast<TParamFurnPozitioner *>(FFurn[sfPositioner].get());
}

TParamFurnStop *TRailParamsSlide::Stop() const
{
    return static_cast<TParamFurnStop *>(FFurn[sfStop].get());
}

void TRailParamsSlide::SetFurn(TSlideFurn Which, const TParamFurnCustom *AValue)
{
    // Checked before the copy is made, so a refused fitting changes nothing.
    std::unique_ptr<TParamFurnCustom> copy = InPlace(Which, AValue ? AValue->MakeCopy() : nullptr);
    // The old fitting goes only now, so a fitting taken from this same place can be passed in.
    FFurn[Which] = std::move(copy);
}

void TRailParamsSlide::SetDecorativeMaterial(const TDoorMaterialCustom *AValue)
{
    // Copies into the material already held, so pointers to it stay valid; handing the design its
    // own material does nothing.
    if (AValue != FDecorativeMaterial.get())
        FDecorativeMaterial->Assign(AValue);
}

// Resets the settings only. The door lists, the fittings and the decorative material are not
// touched here.
void TRailParamsSlide::SetDefaults()
{
    TRailsParamsCustom::SetDefaults();
    SetName(TranslateText("Новая система раздвижных дверей"));
    PerekrytieDverey = 30;
    PerekrytieEqualsProfileHeight = false;
    DoorWidthOneRail = 500;
    CutRailsSize = 0;
    DoubleRails = true;
    X1 = 0;
    X2 = 20;
    X3 = 36;
    X4 = 56;
    X5 = 0;
    Y1 = 12;
    Y2 = 12;
    RailTopTwo = false;
    RailTopOffset = 0;
    RailTopCutSaw = true;
    RollerTopOutside = false;
    RollerTopOutsideEquals = true;
    RollerTopInside = false;
    RollerTopInsideEquals = true;
    RailBottomTwo = false;
    RailBottomOffset = 0;
    RailBottomCutSaw = true;
    RollerBottomOutside = false;
    RollerBottomOutsideEquals = true;
    RollerBottomInside = false;
    RollerBottomInsideEquals = true;
    PositionerSetup = false;
    PositionerOnTopRail = false;
    PositionerOneItem = false;
    StopSetup = false;
    StopOnTopRail = false;
    StopOneItem = false;
    DecorativePanel = true;
    DecorativePanelInsert = false;
    DecorativePanelOffset = 30;
    NameRailTop.clear();
    NameRailBottom.clear();
}

void TRailParamsSlide::SaveTo(TXBSNode *Node) const
{
    TRailsParamsCustom::SaveTo(Node);
    FDoorPositions->SaveTo(Node->FindOrCreate("DoorPositions"));
    FDoorParts->SaveTo(Node->FindOrCreate("DoorParts"));
    // An empty place writes no node of its own.
    for (int i = 0; i < SlideFurnCount; ++i)
        if (FFurn[i])
            FFurn[i]->SaveTo(Node->FindOrCreate(FurnKey(TSlideFurn(i))));
    FDecorativeMaterial->SaveTo(Node->FindOrCreate("DecorativeMaterial"));
}

void TRailParamsSlide::LoadFrom(TXBSNode *Node)
{
    TRailsParamsCustom::LoadFrom(Node);
    FDoorPositions->LoadFrom(Node ? Node->FindNode("DoorPositions") : nullptr);
    FDoorParts->LoadFrom(Node ? Node->FindNode("DoorParts") : nullptr);
    for (int i = 0; i < SlideFurnCount; ++i) {
        const auto which = TSlideFurn(i);
        // Emptied first, so a stored fitting of the wrong kind leaves this place null when InPlace
        // raises, and not with the fitting of the previous design.
        FFurn[i].reset();
        FFurn[i] = InPlace(which, TParamFurnCustom::CreateFromNode(Node ? Node->FindNode(FurnKey(which)) : nullptr));
    }
    FDecorativeMaterial->LoadFrom(Node ? Node->FindNode("DecorativeMaterial") : nullptr);
}

// Needed at start-up, before a sliding design is created by its kind or built by the maker.
void RegisterRailSlideKind()
{
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptRailSlide,
                                  []() -> std::unique_ptr<TDrParamsCustom> { return std::make_unique<TRailParamsSlide>(); });
    TDoorsMaker::RegisterBuilder(TDrParamsCustom::dptRailSlide, TFurnRailSlide::Create);
}
