// The hinged door system: how one door or a pair of doors hangs in a cabinet
// niche (on the sides or inside, its gaps, the hinge side, the number and
// spacing of the hinges), the key lock with its strike plate, the latch of a
// pair with its plate, the lifts of flap doors and extra parts by name. The
// door leaf itself is a separate design built into the boxes the system
// lays out.
#pragma once

#include "doors/DoorsClasses.h"
#include "doors/DoorsEnums.h"

#include <QStringList>

#include <memory>

class TParamFastener;
class TParamFurnCustom;
class THingeFastener;
class TParamFurnCastleKey;
class TParamFurnCastleLock;
class TParamFurnPlank;
class TParamFurnLiftCustom;

// The most hinges a door takes by its length; more leave no room between them.
inline constexpr int MaxHingesPerDoor = 10;

class TRailParamsOpen : public TRailsParamsCustom
{
    Q_OBJECT
public:
    // The edge of the door that gets the key lock: the top edge of a
    // vertical door (left of a horizontal one), the bottom (right), or the
    // edge opposite the hinges.
    enum TRailParamsOpenCastleSetupType { cstLeftTop, cstRightBottom, cstSide };
    Q_ENUM(TRailParamsOpenCastleSetupType)

private:
    Q_PROPERTY(DoorEnums::TRailParamsOpenSetupType SetupType MEMBER SetupType)
    Q_PROPERTY(double SetupParamX MEMBER SetupParamX)
    Q_PROPERTY(double SetupParamY MEMBER SetupParamY)
    Q_PROPERTY(bool SetupHorizontal MEMBER SetupHorizontal)
    Q_PROPERTY(bool LeftTopAxis MEMBER LeftTopAxis)
    Q_PROPERTY(bool DoubleDoors MEMBER DoubleDoors)
    Q_PROPERTY(double OffsLeft MEMBER OffsLeft)
    Q_PROPERTY(double OffsRight MEMBER OffsRight)
    Q_PROPERTY(double OffsTop MEMBER OffsTop)
    Q_PROPERTY(double OffsBottom MEMBER OffsBottom)
    Q_PROPERTY(double OffsDoors MEMBER OffsDoors)
    Q_PROPERTY(double HingeOffs MEMBER HingeOffs)
    Q_PROPERTY(double HingeStep MEMBER HingeStep)
    Q_PROPERTY(double HingeOffsEnd MEMBER HingeOffsEnd)
    Q_PROPERTY(bool HingeOffsFixed MEMBER HingeOffsFixed)
    Q_PROPERTY(double DoorHeightSize1 MEMBER DoorHeightSize1)
    Q_PROPERTY(int DoorHeightHingeCount1 MEMBER DoorHeightHingeCount1)
    Q_PROPERTY(double DoorHeightSize2 MEMBER DoorHeightSize2)
    Q_PROPERTY(int DoorHeightHingeCount2 MEMBER DoorHeightHingeCount2)
    Q_PROPERTY(double DoorHeightSize3 MEMBER DoorHeightSize3)
    Q_PROPERTY(int DoorHeightHingeCount3 MEMBER DoorHeightHingeCount3)
    Q_PROPERTY(bool CastleSetup MEMBER CastleSetup)
    Q_PROPERTY(TRailParamsOpenCastleSetupType CastleSetupType MEMBER CastleSetupType)
    Q_PROPERTY(bool CastlePositionCenter MEMBER CastlePositionCenter)
    Q_PROPERTY(bool CastleSetupOnLeftTopDoor MEMBER CastleSetupOnLeftTopDoor)
    Q_PROPERTY(double CastleOffset MEMBER CastleOffset)
    Q_PROPERTY(double CastleY MEMBER CastleY)
    Q_PROPERTY(double CastleZ MEMBER CastleZ)
    Q_PROPERTY(double CastleZmin MEMBER CastleZmin)
    Q_PROPERTY(bool CastleLockSetup MEMBER CastleLockSetup)
    Q_PROPERTY(double CastleLockOffset MEMBER CastleLockOffset)
    Q_PROPERTY(bool CastleLockSetupLeftTop MEMBER CastleLockSetupLeftTop)
    Q_PROPERTY(bool CastleLockSetupRightBottom MEMBER CastleLockSetupRightBottom)
    Q_PROPERTY(bool LiftLeftSetup MEMBER LiftLeftSetup)
    Q_PROPERTY(bool LiftRightSetup MEMBER LiftRightSetup)

public:
    Q_INVOKABLE TRailParamsOpen();
    ~TRailParamsOpen() override;

    // Lengths in millimetres. How the door lies; SetupParamX places the
    // hinge-side edge (and is the base of the hinge offset), SetupParamY
    // recesses an inside door behind the niche front.
    TRailParamsOpenSetupType SetupType = stAddSide;
    double SetupParamX = 0;
    double SetupParamY = 0;
    // A flap or lift door hinged at the top or bottom.
    bool SetupHorizontal = false;
    // A single door hinged on the left (at the top when horizontal).
    bool LeftTopAxis = true;
    bool DoubleDoors = false;
    // Where the door edge lies on a side without hinges.
    double OffsLeft = 0, OffsRight = 0, OffsTop = 0, OffsBottom = 0;
    // The gap between the doors of a pair.
    double OffsDoors = 2;
    // Shift of the hinges towards the door's middle where a side asks for it.
    double HingeOffs = 0;
    // The hinge spacing is a multiple of HingeStep (0 places no hinges);
    // the outer hinges keep HingeOffsEnd from the door ends, exactly so
    // with HingeOffsFixed.
    double HingeStep = 32;
    double HingeOffsEnd = 32;
    bool HingeOffsFixed = false;
    // Doors up to DoorHeightSize1 get DoorHeightHingeCount1 hinges, up to
    // DoorHeightSize2 DoorHeightHingeCount2, longer ones
    // DoorHeightHingeCount3 (DoorHeightSize3 is the editor's); a stored count
    // above MaxHingesPerDoor places that many.
    double DoorHeightSize1 = 1000;
    int DoorHeightHingeCount1 = 2;
    double DoorHeightSize2 = 1600;
    int DoorHeightHingeCount2 = 3;
    double DoorHeightSize3 = 2200;
    int DoorHeightHingeCount3 = 4;
    // The key lock: on which edge, where along it, on which door of a pair;
    // CastleZ sets it back from its plate (CastleY and CastleZmin are the
    // editor's).
    bool CastleSetup = true;
    TRailParamsOpenCastleSetupType CastleSetupType = cstSide;
    bool CastlePositionCenter = true;
    bool CastleSetupOnLeftTopDoor = true;
    double CastleOffset = 0;
    double CastleY = 0;
    double CastleZ = 0;
    double CastleZmin = 0;
    // The latch of a pair, on the left/top and right/bottom edges.
    bool CastleLockSetup = true;
    double CastleLockOffset = 0;
    bool CastleLockSetupLeftTop = true;
    bool CastleLockSetupRightBottom = true;
    // The lifts of a horizontal door.
    bool LiftLeftSetup = true;
    bool LiftRightSetup = true;

    // The fittings, each owned and each may be null. A setter keeps a copy
    // of the given description (null clears); a description of another
    // kind raises EInvalidCast and leaves the design as it was.
    THingeFastener *Hinge() const noexcept { return FHinge.get(); }
    void SetHinge(const TParamFastener *AValue);
    // The hinge used where a side asks for the second hinge.
    THingeFastener *HingeSecond() const noexcept { return FHingeSecond.get(); }
    void SetHingeSecond(const TParamFastener *AValue);
    TParamFurnCastleKey *Castle() const noexcept { return FCastle.get(); }
    void SetCastle(const TParamFurnCustom *AValue);
    TParamFurnPlank *CastlePlank() const noexcept { return FCastlePlank.get(); }
    void SetCastlePlank(const TParamFurnCustom *AValue);
    TParamFurnCastleLock *CastleLock() const noexcept { return FCastleLock.get(); }
    void SetCastleLock(const TParamFurnCustom *AValue);
    TParamFurnPlank *CastleLockPlank() const noexcept { return FCastleLockPlank.get(); }
    void SetCastleLockPlank(const TParamFurnCustom *AValue);
    TParamFurnLiftCustom *LiftLeft() const noexcept { return FLiftLeft.get(); }
    void SetLiftLeft(const TParamFurnCustom *AValue);
    TParamFurnLiftCustom *LiftRight() const noexcept { return FLiftRight.get(); }
    void SetLiftRight(const TParamFurnCustom *AValue);
    // Names of the extra parts of the first and of the second door.
    QStringList Parts1;
    QStringList Parts2;

    // The common keys and the published properties, then "Hinge",
    // "HingeSecond", "Castle", "CastlePlank", "CastleLock",
    // "CastleLockPlank", "LiftLeft", "LiftRight" (each only when held) and
    // "Parts1", "Parts2" as comma texts (each only when not empty).
    void SaveTo(TXBSNode *Node) const override;
    // A missing fitting node reads as none; a node of another kind of
    // fitting raises EInvalidCast and leaves the fittings as they were.
    void LoadFrom(TXBSNode *Node) override;
    // The system defaults, the kind's name and the non-zero defaults above;
    // the fittings and part lists are left as they are.
    void SetDefaults() override;

private:
    std::unique_ptr<THingeFastener> FHinge;
    std::unique_ptr<THingeFastener> FHingeSecond;
    std::unique_ptr<TParamFurnCastleKey> FCastle;
    std::unique_ptr<TParamFurnPlank> FCastlePlank;
    std::unique_ptr<TParamFurnCastleLock> FCastleLock;
    std::unique_ptr<TParamFurnPlank> FCastleLockPlank;
    std::unique_ptr<TParamFurnLiftCustom> FLiftLeft;
    std::unique_ptr<TParamFurnLiftCustom> FLiftRight;
};

// Registers the hinged system with the door designs' class factory (and its
// builder with the door maker, once there is one); called at start-up.
void RegisterRailOpenKind();
