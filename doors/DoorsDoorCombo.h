// The frame door: a filling (a chipboard panel, a mirror) held by profiles
// on its edges. Each design carries two sets of the three frame profiles, a
// high set for thick fillings and a low set for thin ones, the masking,
// cushioning and dust profiles, the corner fastener, extra parts by name and
// the settings of a filling split into fields by separating profiles.
#pragma once

#include "doors/DoorsClasses.h"

#include <QStringList>

#include <memory>

class TGabaritsDoors;
class TParamFastener;
class TParamFurnCustom;
class TParamFurnProfileAmortized;
class TParamFurnProfileDust;
class TParamFurnProfileEnd;
class TParamFurnProfileMask;

// The settings of a filling split into fields: the names given to what is
// built, the thickness thresholds of the sealing profiles, and the profiles.
class TAdvCuttingParams : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name_Panel_Insert MEMBER Name_Panel_Insert)
    Q_PROPERTY(QString Name_Profile_Separate MEMBER Name_Profile_Separate)
    Q_PROPERTY(QString Name_Profile_Compactor MEMBER Name_Profile_Compactor)
    Q_PROPERTY(double SeparateValueLow MEMBER SeparateValueLow)
    Q_PROPERTY(double SeparateValueHigh MEMBER SeparateValueHigh)
    Q_PROPERTY(bool Profile_High_Setup MEMBER Profile_High_Setup)
    Q_PROPERTY(bool Profile_Middle_Setup MEMBER Profile_Middle_Setup)
    Q_PROPERTY(bool Profile_Low_Setup MEMBER Profile_Low_Setup)
    Q_PROPERTY(bool Profile_Add_Setup_Side MEMBER Profile_Add_Setup_Side)
    Q_PROPERTY(bool Profile_Add_Setup_Split MEMBER Profile_Add_Setup_Split)
public:
    Q_INVOKABLE TAdvCuttingParams();
    ~TAdvCuttingParams() override;

    QString Name_Panel_Insert;
    QString Name_Profile_Separate;
    QString Name_Profile_Compactor;
    // Fillings from SeparateValueLow take the middle sealing profile, from
    // SeparateValueHigh the high one.
    double SeparateValueLow = 5;
    double SeparateValueHigh = 9;
    bool Profile_High_Setup = false;
    bool Profile_Middle_Setup = false;
    bool Profile_Low_Setup = false;
    // Sealing profiles along the frame sides and along the separators.
    bool Profile_Add_Setup_Side = true;
    bool Profile_Add_Setup_Split = true;

    // The separating profile (any kind of fitting) and the sealing
    // profiles; owned, each may be null. Setters keep a copy (null clears);
    // a sealing profile of another kind raises EInvalidCast.
    TParamFurnCustom *Profile_Separator() const noexcept { return FProfile_Separator.get(); }
    void SetProfile_Separator(const TParamFurnCustom *AValue);
    TParamFurnProfileEnd *Profile_High() const noexcept { return FProfile_High.get(); }
    void SetProfile_High(const TParamFurnCustom *AValue);
    TParamFurnProfileEnd *Profile_Middle() const noexcept { return FProfile_Middle.get(); }
    void SetProfile_Middle(const TParamFurnCustom *AValue);
    TParamFurnProfileEnd *Profile_Low() const noexcept { return FProfile_Low.get(); }
    void SetProfile_Low(const TParamFurnCustom *AValue);

    // The sealing profile for a filling of AThickness: low below
    // SeparateValueLow, middle below SeparateValueHigh, high from there; null
    // when that profile is not placed or there is none.
    TParamFurnProfileEnd *SealingProfile(double AThickness) const;

    // The published properties, then "Profile_Separator", "Profile_High",
    // "Profile_Middle", "Profile_Low", each only when held.
    void SaveTo(TXBSNode *Node) const override;
    // A missing node reads as none; a sealing profile node of another kind
    // raises EInvalidCast.
    void LoadFrom(TXBSNode *Node) override;
    void SetDefaults() override;

private:
    std::unique_ptr<TParamFurnCustom> FProfile_Separator;
    std::unique_ptr<TParamFurnProfileEnd> FProfile_High;
    std::unique_ptr<TParamFurnProfileEnd> FProfile_Middle;
    std::unique_ptr<TParamFurnProfileEnd> FProfile_Low;
};

class TDoorParamsCombo : public TDoorParamsCustom
{
    Q_OBJECT
public:
    // How the profiles meet: verticals full height, top and bottom full
    // width, all four mitred, verticals only, top and bottom only.
    enum TDoorParamsComboFrameType { ftFullVert, ftFullHoriz, ftAngle45, ftOnlyVert, ftOnlyHoriz };
    Q_ENUM(TDoorParamsComboFrameType)
    // How a thin filling is held (the editor's; builders don't read it).
    enum TDoorParamsComboSetupProfileType { sptProfileForMirror, sptCutForDSP };
    Q_ENUM(TDoorParamsComboSetupProfileType)

private:
    Q_PROPERTY(TDoorParamsComboFrameType FrameType MEMBER FrameType)
    Q_PROPERTY(bool SetupEqualsProfiles MEMBER SetupEqualsProfiles)
    Q_PROPERTY(TDoorParamsComboSetupProfileType SetupProfileType MEMBER SetupProfileType)
    Q_PROPERTY(bool ProfileInsertTopEnabled MEMBER ProfileInsertTopEnabled)
    Q_PROPERTY(double ProfileInsertTop MEMBER ProfileInsertTop)
    Q_PROPERTY(bool ProfileInsertCenterEnabled MEMBER ProfileInsertCenterEnabled)
    Q_PROPERTY(double ProfileInsertCenter MEMBER ProfileInsertCenter)
    Q_PROPERTY(bool ProfileInsertBottomEnabled MEMBER ProfileInsertBottomEnabled)
    Q_PROPERTY(double ProfileInsertBottom MEMBER ProfileInsertBottom)
    Q_PROPERTY(double Overhung_Mask_High_Vert MEMBER Overhung_Mask_High_Vert)
    Q_PROPERTY(double Overhung_Mask_High_Top MEMBER Overhung_Mask_High_Top)
    Q_PROPERTY(double Overhung_Mask_High_Bottom MEMBER Overhung_Mask_High_Bottom)
    Q_PROPERTY(double Overhung_Mask_Low_Vert MEMBER Overhung_Mask_Low_Vert)
    Q_PROPERTY(double Overhung_Mask_Low_Top MEMBER Overhung_Mask_Low_Top)
    Q_PROPERTY(double Overhung_Mask_Low_Bottom MEMBER Overhung_Mask_Low_Bottom)
    Q_PROPERTY(bool FrameFastSetup MEMBER FrameFastSetup)
    Q_PROPERTY(bool FrameFastOne MEMBER FrameFastOne)
    Q_PROPERTY(bool FrameFastBaseSymmetr MEMBER FrameFastBaseSymmetr)
    Q_PROPERTY(double FrameFastL MEMBER FrameFastL)
    Q_PROPERTY(double FrameFastX MEMBER FrameFastX)
    Q_PROPERTY(bool AmortProfileSetup MEMBER AmortProfileSetup)
    Q_PROPERTY(bool AmortProfileSetupAlways MEMBER AmortProfileSetupAlways)
    Q_PROPERTY(bool AmortProfileSetupSide MEMBER AmortProfileSetupSide)
    Q_PROPERTY(bool AmortProfileSetupDoors MEMBER AmortProfileSetupDoors)
    Q_PROPERTY(bool AmortProfileCalcSection MEMBER AmortProfileCalcSection)
    Q_PROPERTY(bool AmortProfileCalcOverlap MEMBER AmortProfileCalcOverlap)
    Q_PROPERTY(bool AmortProfileCalcKickDoors MEMBER AmortProfileCalcKickDoors)
    Q_PROPERTY(bool DustProfileSetup MEMBER DustProfileSetup)
    Q_PROPERTY(QString Name_Profile_Vert MEMBER Name_Profile_Vert)
    Q_PROPERTY(QString Name_Profile_Top MEMBER Name_Profile_Top)
    Q_PROPERTY(QString Name_Profile_Bottom MEMBER Name_Profile_Bottom)
    Q_PROPERTY(QString Name_Profile_Amort MEMBER Name_Profile_Amort)
    Q_PROPERTY(QString Name_Profile_Dust MEMBER Name_Profile_Dust)
    Q_PROPERTY(double SeparateValueFrame MEMBER SeparateValueFrame)
    Q_PROPERTY(TAdvCuttingParams *CuttingParams READ CuttingParams)

public:
    Q_INVOKABLE TDoorParamsCombo();
    ~TDoorParamsCombo() override;

    TDoorParamsComboFrameType FrameType = ftFullVert;
    // The high profile set for every filling.
    bool SetupEqualsProfiles = false;
    TDoorParamsComboSetupProfileType SetupProfileType = sptProfileForMirror;
    // How deep the top, separating and bottom profiles enter the verticals.
    bool ProfileInsertTopEnabled = false;
    double ProfileInsertTop = 0;
    bool ProfileInsertCenterEnabled = false;
    double ProfileInsertCenter = 0;
    bool ProfileInsertBottomEnabled = false;
    double ProfileInsertBottom = 0;
    // How far each masking profile runs past the ends of its frame profile.
    double Overhung_Mask_High_Vert = 0, Overhung_Mask_High_Top = 0, Overhung_Mask_High_Bottom = 0;
    double Overhung_Mask_Low_Vert = 0, Overhung_Mask_Low_Top = 0, Overhung_Mask_Low_Bottom = 0;
    // The corner fasteners: one or two per joint, centred or FrameFastX
    // from the outer edge, FrameFastL apart.
    bool FrameFastSetup = false;
    bool FrameFastOne = false;
    bool FrameFastBaseSymmetr = false;
    double FrameFastL = 0;
    double FrameFastX = 0;
    // Where cushioning profiles go, and how the sliding builder counts them.
    bool AmortProfileSetup = false;
    bool AmortProfileSetupAlways = false;
    bool AmortProfileSetupSide = false;
    bool AmortProfileSetupDoors = false;
    bool AmortProfileCalcSection = true;
    bool AmortProfileCalcOverlap = false;
    bool AmortProfileCalcKickDoors = true;
    bool DustProfileSetup = false;
    // Names given to the bodies built.
    QString Name_Profile_Vert;
    QString Name_Profile_Top;
    QString Name_Profile_Bottom;
    QString Name_Profile_Amort;
    QString Name_Profile_Dust;
    // The filling thickness from which the high set is used.
    double SeparateValueFrame = 6;
    TAdvCuttingParams *CuttingParams() const noexcept { return FCuttingParams.get(); }
    // Names of extra parts added to every door.
    QStringList Parts;

    // The fifteen fittings, owned, each may be null. Setters keep a copy
    // (null clears); one of another kind raises EInvalidCast and leaves the
    // member none.
    enum TProfileSlot {
        psHighVert, psHighTop, psHighBottom, psLowVert, psLowTop, psLowBottom, psProfileCount
    };
    TParamFurnProfileEnd *Profile(TProfileSlot ASlot) const noexcept { return FProfiles[ASlot].get(); }
    void SetProfile(TProfileSlot ASlot, const TParamFurnCustom *AValue);
    TParamFurnProfileMask *ProfileMask(TProfileSlot ASlot) const noexcept { return FMasks[ASlot].get(); }
    void SetProfileMask(TProfileSlot ASlot, const TParamFurnCustom *AValue);
    TParamFurnProfileEnd *Profile_High_Vert() const noexcept { return Profile(psHighVert); }
    TParamFurnProfileEnd *Profile_High_Top() const noexcept { return Profile(psHighTop); }
    TParamFurnProfileEnd *Profile_High_Bottom() const noexcept { return Profile(psHighBottom); }
    TParamFurnProfileEnd *Profile_Low_Vert() const noexcept { return Profile(psLowVert); }
    TParamFurnProfileEnd *Profile_Low_Top() const noexcept { return Profile(psLowTop); }
    TParamFurnProfileEnd *Profile_Low_Bottom() const noexcept { return Profile(psLowBottom); }
    TParamFurnProfileMask *Profile_Mask_High_Vert() const noexcept { return ProfileMask(psHighVert); }
    TParamFurnProfileMask *Profile_Mask_High_Top() const noexcept { return ProfileMask(psHighTop); }
    TParamFurnProfileMask *Profile_Mask_High_Bottom() const noexcept { return ProfileMask(psHighBottom); }
    TParamFurnProfileMask *Profile_Mask_Low_Vert() const noexcept { return ProfileMask(psLowVert); }
    TParamFurnProfileMask *Profile_Mask_Low_Top() const noexcept { return ProfileMask(psLowTop); }
    TParamFurnProfileMask *Profile_Mask_Low_Bottom() const noexcept { return ProfileMask(psLowBottom); }
    TParamFastener *FrameFast() const noexcept { return FFrameFast.get(); }
    void SetFrameFast(const TParamFastener *AValue);
    TParamFurnProfileAmortized *AmortProfile() const noexcept { return FAmortProfile.get(); }
    void SetAmortProfile(const TParamFurnCustom *AValue);
    TParamFurnProfileDust *DustProfile() const noexcept { return FDustProfile.get(); }
    void SetDustProfile(const TParamFurnCustom *AValue);

    // The high set with SetupEqualsProfiles or from SeparateValueFrame on.
    bool UseHighProfiles(double AInsertThickness) const noexcept;
    TParamFurnProfileEnd *GetVerticalProfile(double AInsertThickness) const noexcept;
    // How far the filling's rear lies in front of the frame's rear: the
    // largest Y2 of the profiles the frame type uses from the chosen set.
    double GetFrameOffset(double AInsertThickness) const noexcept;
    // GetFrameOffset less the Y2 of the chosen top (bottom) profile.
    double GetRollerSetupOffset(bool ATop, double AInsertThickness) const noexcept;
    // The largest Y1 of the six frame profiles.
    double GetPreviewDepth() const override;
    // The cushioning profiles of door ADoorIndex among ADoors.
    void GetAmortProfileNeeded(const TGabaritsDoors &ADoors, int ADoorIndex, bool &AmortLeftNeed,
                               bool &AmortRightNeed) const;

    // The common keys and published properties (CuttingParams as its own
    // node), then each held fitting under its key, then "Parts" as comma
    // text when not empty.
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(TXBSNode *Node) override;
    // The door defaults, the cutting defaults, the kind's name and the
    // defaults above; fittings and other flags are left as they are.
    void SetDefaults() override;

private:
    std::unique_ptr<TAdvCuttingParams> FCuttingParams;
    std::unique_ptr<TParamFurnProfileEnd> FProfiles[psProfileCount];
    std::unique_ptr<TParamFurnProfileMask> FMasks[psProfileCount];
    std::unique_ptr<TParamFastener> FFrameFast;
    std::unique_ptr<TParamFurnProfileAmortized> FAmortProfile;
    std::unique_ptr<TParamFurnProfileDust> FDustProfile;
};

// Registers the frame door design with the door designs' class factory
// (called once at start-up).
void RegisterDoorComboKind();
