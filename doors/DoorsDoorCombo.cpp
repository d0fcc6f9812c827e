/*
 * Holds the settings and fittings of a frame door design and works out which profiles a filling
 * needs and how far they set it off from the frame. The filling's thickness picks the high or low
 * set in UseHighProfiles, and the vertical profile and the offsets follow from that choice;
 * TAdvCuttingParams picks sealing profiles by thresholds of its own. Fittings enter as copies
 * through the setters or are rebuilt by LoadFrom under the keys SaveTo wrote.
 * RegisterDoorComboKind ties the design class and its door builder to one type id.
 */
#include "doors/DoorsDoorCombo.h"

#include "core/Localization.h"
#include "core/SettingsValues.h"
#include "core/XBSFormat.h"
#include "doors/DoorsFittingsImpl.h"
#include "doors/DoorsCustomDoor.h"
#include "doors/DoorsFurnDoorCombo.h"
#include "doors/DoorsMaker.h"
#include "doors/ParamFurnProfiles.h"
#include "furniture/ParamFasteners.h"
#include "geometry/GeomConsts.h"

#include <algorithm>

namespace {

// The node names of the frame profiles and of their masks, in slot order.
const char *const ProfileKeys[] = {"Profile_High_Vert", "Profile_High_Top", "Profile_High_Bottom",
                                   "Profile_Low_Vert",  "Profile_Low_Top",  "Profile_Low_Bottom"};
// SaveTo and LoadFrom index both key lists with the slot number, so a change of order here or in
// TProfileSlot would put stored fittings into the wrong slots.
const char *const MaskKeys[] = {"Profile_Mask_High_Vert", "Profile_Mask_High_Top", "Profile_Mask_High_Bottom",
                                "Profile_Mask_Low_Vert",  "Profile_Mask_Low_Top",  "Profile_Mask_Low_Bottom"};

// A member re-read from its node: freed first, so that a node of the wrong
// kind leaves it none.
template <class T>
void ReadFurn(std::unique_ptr<T> &Member, TXBSNode *Node, QByteArrayView Name)
{
    Member.reset();
    Member = FurnFrom<T>(Node, Name);
}

template <class T>
void SetFurn(std::unique_ptr<T> &Member, const TParamFurnCustom *AValue)
{
    Member.reset();
    Member = FurnCopy<T>(AValue);
}

} // namespace

// --- TAdvCuttingParams --------------------------------------------------------------------------

TAdvCuttingParams::TAdvCuttingParams() = default;

// Defined here because the header only forward-declares the fitting types, and unique_ptr needs
// the complete type to delete them.
TAdvCuttingParams::~TAdvCuttingParams() = default;

void TAdvCuttingParams::SetProfile_Separator(const TParamFurnCustom *AValue)
{
    // Any kind of fitting is accepted, so the typed SetFurn is not used. The copy is made before
    // the old separator is released.
    FProfile_Separator = TParamFurnCustom::MakeCopy(AValue);
}

void TAdvCuttingParams::SetProfile_High(const TParamFurnCustom *AValue)
{
    SetFurn(FProfile_High, AValue);
}

void TAdvCuttingParams::SetProfile_Middle(const TParamFurnCustom *AValue)
{
    SetFurn(FProfile_Middle, AValue);
}

void TAdvCuttingParams::SetProfile_Low(const TParamFurnCustom *AValue)
{
    SetFurn(FProfile_Low, AValue);
}

TParamFurnProfileEnd *TAdvCuttingParams::SealingProfile(double AThickness) const
{
    // With thresholds 5 and 9, a filling of 4 takes the low profile, 5 the middle and 9 the high.
    // The band is settled before its setup flag is read, so a band switched off gives null and
    // never falls back to a neighbour.
    if (AThickness < SeparateValueLow)
        return Profile_Low_Setup ? FProfile_Low.get() : nullptr;
    // The tolerance lets a thickness that rounding left just short of the threshold count as
    // having reached it.
    if (AThickness < SeparateValueHigh - GeomAccuracy)
        return Profile_Middle_Setup ? FProfile_Middle.get() : nullptr;
    return Profile_High_Setup ? FProfile_High.get() : nullptr;
}

void TAdvCuttingParams::SaveTo(TXBSNode *Node) const
{
    TXBSObject::SaveTo(Node);
    SaveChild(FProfile_Separator.get(), Node, "Profile_Separator");
    SaveChild(FProfile_High.get(), Node, "Profile_High");
    SaveChild(FProfile_Middle.get(), Node, "Profile_Middle");
    SaveChild(FProfile_Low.get(), Node, "Profile_Low");
}

void TAdvCuttingParams::LoadFrom(TXBSNode *Node)
{
    TXBSObject::LoadFrom(Node);
    ReadFurn(FProfile_Separator, Node, "Profile_Separator");
    ReadFurn(FProfile_High, Node, "Profile_High");
    ReadFurn(FProfile_Middle, Node, "Profile_Middle");
    ReadFurn(FProfile_Low, Node, "Profile_Low");
}

// The fittings and the high, middle and low setup flags keep their values; only the names,
// thresholds and the two Profile_Add flags are reset.
void TAdvCuttingParams::SetDefaults()
{
    Name_Panel_Insert = TranslateText("Вставка");
    Name_Profile_Separate = TranslateText("Профиль разделительный");
    Name_Profile_Compactor = TranslateText("Профиль уплотнительный");
    SeparateValueLow = 5;
    SeparateValueHigh = 9;
    Profile_Add_Setup_Side = true;
    Profile_Add_Setup_Split = true;
}

// --- TDoorParamsCombo ---------------------------------------------------------------------------

TDoorParamsCombo::TDoorParamsCombo() : FCuttingParams(std::make_unique<TAdvCuttingParams>())
{
    // The same id is used in RegisterDoorComboKind. FCuttingParams is created above and not
    // replaced later, so SetDefaults uses it without a null test.
    SetTypeParams(dptDoorCombo);
}

TDoorParamsCombo::~TDoorParamsCombo() = default;

void TDoorParamsCombo::SetProfile(TProfileSlot ASlot, const TParamFurnCustom *AValue)
{
    SetFurn(FProfiles[ASlot], AValue);
}

void TDoorParamsCombo::SetProfileMask(TProfileSlot ASlot, const TParamFurnCustom *AValue)
{
    SetFurn(FMasks[ASlot], AValue);
}

void TDoorParamsCombo::SetFrameFast(const TParamFastener *AValue)
{
    // MakeCopy is called on the fastener itself, hence the null test first.
    FFrameFast = AValue ? AValue->MakeCopy() : nullptr;
}

void TDoorParamsCombo::SetAmortProfile(const TParamFurnCustom *AValue)
{
    SetFurn(FAmortProfile, AValue);
}

void TDoorParamsCombo::SetDustProfile(const TParamFurnCustom *AValue)
{
    SetFurn(FDustProfile, AValue);
}

bool TDoorParamsCombo::UseHighProfiles(double AInsertThickness) const noexcept
{
    // With SeparateValueFrame at 6, a filling of 6 gets the high set and one of 4 the low set,
    // unless SetupEqualsProfiles forces high.
    return SetupEqualsProfiles || AInsertThickness >= SeparateValueFrame - GeomAccuracy;
}

TParamFurnProfileEnd *TDoorParamsCombo::GetVerticalProfile(double AInsertThickness) const noexcept
{
    return Profile(UseHighProfiles(AInsertThickness) ? psHighVert : psLowVert);
}

double TDoorParamsCombo::GetFrameOffset(double AInsertThickness) const noexcept
{
    // The first slot of the chosen set. Each set is laid out vertical, top, bottom, so base + 1 is
    // the top and base + 2 the bottom; TProfileSlot must keep that order.
    const int base = UseHighProfiles(AInsertThickness) ? psHighVert : psLowVert;
    const bool vert = FrameType != ftOnlyHoriz;
    const bool horiz = FrameType != ftOnlyVert;
    // Starting from 0 means empty slots add nothing and the offset cannot go negative. For Y2 of
    // 10, 8 and 12 on a full frame the result is 12.
    double r = 0;
    auto take = [&](int Slot) {
        if (const TParamFurnProfileEnd *p = FProfiles[Slot].get())
            r = std::max(r, p->Y2());
    };
    if (vert)
        take(base);
    if (horiz) {
        take(base + 1);
        take(base + 2);
    }
    return r;
}

double TDoorParamsCombo::GetRollerSetupOffset(bool ATop, double AInsertThickness) const noexcept
{
    double r = GetFrameOffset(AInsertThickness);
    const int base = UseHighProfiles(AInsertThickness) ? psHighVert : psLowVert;
    const TParamFurnProfileEnd *p = FProfiles[base + (ATop ? 1 : 2)].get();
    // For Y2 of 10 (vertical), 8 (top) and 12 (bottom) the offset is 12, leaving 4 at the top and
    // 0 at the bottom. The subtracted profile took part in the maximum, so the result stays at or
    // above 0. A frame with verticals only has no such profile and keeps the full offset.
    if (p && FrameType != ftOnlyVert)
        r -= p->Y2();
    return r;
}

double TDoorParamsCombo::GetPreviewDepth() const
{
    double r = 0;
    // No filling thickness is known here, so both sets count, whatever the frame type.
    for (const auto &p : FProfiles)
        if (p)
            r = std::max(r, p->Y1());
    return r;
}

void TDoorParamsCombo::GetAmortProfileNeeded(const TGabaritsDoors &ADoors, int ADoorIndex, bool &AmortLeftNeed,
                                             bool &AmortRightNeed) const
{
    // Cleared first so that the early return leaves both outputs defined.
    AmortLeftNeed = AmortRightNeed = false;
    if (!AmortProfileSetup || !FAmortProfile || ADoorIndex < 0 || ADoorIndex >= ADoors.Count())
        return;
    if (AmortProfileSetupAlways) {
        AmortLeftNeed = AmortRightNeed = true;
        return;
    }
    // Only doors with the same OutsideDoor value count as neighbours, and a lower index is taken
    // as further left. With values true, false, true, false, door 2 has door 0 as an earlier
    // neighbour and no later one.
    const bool outside = ADoors[ADoorIndex]->OutsideDoor;
    bool earlier = false, later = false;
    for (int i = 0; i < ADoors.Count(); ++i)
        if (i != ADoorIndex && ADoors[i]->OutsideDoor == outside)
            (i < ADoorIndex ? earlier : later) = true;
    // The outer edges of the group: the first door gets a left profile, the last a right one.
    if (AmortProfileSetupSide) {
        AmortLeftNeed = !earlier;
        AmortRightNeed = !later;
    }
    // Only the right side is set, so two neighbours share one profile, carried by the left one.
    // Together with the side option, every door gets a right profile and only the first a left
    // one.
    if (AmortProfileSetupDoors && later)
        AmortRightNeed = true;
}

void TDoorParamsCombo::SaveTo(TXBSNode *Node) const
{
    TDoorParamsCustom::SaveTo(Node);
    for (int i = 0; i < psProfileCount; ++i)
        SaveChild(FProfiles[i].get(), Node, ProfileKeys[i]);
    for (int i = 0; i < psProfileCount; ++i)
        SaveChild(FMasks[i].get(), Node, MaskKeys[i]);
    SaveChild(FFrameFast.get(), Node, "FrameFast");
    SaveChild(FDustProfile.get(), Node, "DustProfile");
    SaveChild(FAmortProfile.get(), Node, "AmortProfile");
    SaveParts(Parts, Node, "Parts");
}

void TDoorParamsCombo::LoadFrom(TXBSNode *Node)
{
    TDoorParamsCustom::LoadFrom(Node);
    // If a node of another kind raises here, the slots before it are already loaded, its own is
    // empty and the later ones still hold their old fittings.
    for (int i = 0; i < psProfileCount; ++i)
        ReadFurn(FProfiles[i], Node, ProfileKeys[i]);
    for (int i = 0; i < psProfileCount; ++i)
        ReadFurn(FMasks[i], Node, MaskKeys[i]);
    FFrameFast.reset();
    FFrameFast = TParamFastener::CreateFromNode(Node ? Node->FindNode("FrameFast") : nullptr);
    ReadFurn(FAmortProfile, Node, "AmortProfile");
    ReadFurn(FDustProfile, Node, "DustProfile");
    // Without a node the list is emptied, so names from an earlier load do not linger.
    Parts = Node ? CommaTextToLines(Node->ReadString("Parts")) : QStringList();
}

void TDoorParamsCombo::SetDefaults()
{
    // The base defaults come first, so the values set below are the ones that stand.
    TDoorParamsCustom::SetDefaults();
    FCuttingParams->SetDefaults();
    SetName(TranslateText("Новая конструкция рамочных дверей"));
    FrameType = ftFullVert;
    SeparateValueFrame = 6;
    Name_Profile_Vert = TranslateText("Профиль вертикальный");
    Name_Profile_Top = TranslateText("Профиль горизонтальный");
    Name_Profile_Bottom = TranslateText("Профиль горизонтальный");
    Name_Profile_Amort = TranslateText("Профиль амортизационный");
    Name_Profile_Dust = TranslateText("Профиль пылезащитный");
    AmortProfileCalcSection = true;
    AmortProfileCalcOverlap = false;
    AmortProfileCalcKickDoors = true;
}

void RegisterDoorComboKind()
{
    // The factory gives a bare object: the constructor does not call SetDefaults, so names stay
    // empty until that or LoadFrom runs.
    TDrParamsCustom::RegisterKind(TDrParamsCustom::dptDoorCombo,
                                  []() -> std::unique_ptr<TDrParamsCustom> { return std::make_unique<TDoorParamsCombo>(); });
    TDoorsMaker::RegisterBuilder(TDrParamsCustom::dptDoorCombo, TFurnDoorCombo::Create);
}
