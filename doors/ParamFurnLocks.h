// Locks with their striking plank, and the lifts that hold flap doors open.
#pragma once

#include "doors/ParamFurn.h"

#include "geometry/Geometry2D.h"
#include "geometry/Geometry3D.h"

#include <array>
#include <memory>

class TFurnAsm;

// A lock: a body sunk into the door, a bolt, and up to four fixing holes.
class TParamFurnCustomCastle : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double L1 MEMBER L1)
    Q_PROPERTY(double L2 MEMBER L2)
    Q_PROPERTY(double Z1 MEMBER Z1)
    Q_PROPERTY(double Z2 MEMBER Z2)
    Q_PROPERTY(double S MEMBER S)
    Q_PROPERTY(int HoleCount MEMBER HoleCount)
    Q_PROPERTY(TParamFurnHole *Hole1 READ Hole1)
    Q_PROPERTY(TParamFurnHole *Hole2 READ Hole2)
    Q_PROPERTY(TParamFurnHole *Hole3 READ Hole3)
    Q_PROPERTY(TParamFurnHole *Hole4 READ Hole4)
public:
    Q_INVOKABLE TParamFurnCustomCastle();
    ~TParamFurnCustomCastle() override;

    double L1 = 0, L2 = 0, Z1 = 0, Z2 = 0, S = 0;
    int HoleCount = 0;
    TParamFurnHole *Hole(int I) const { return FHoles[size_t(I)].get(); }
    TParamFurnHole *Hole1() const { return Hole(0); }
    TParamFurnHole *Hole2() const { return Hole(1); }
    TParamFurnHole *Hole3() const { return Hole(2); }
    TParamFurnHole *Hole4() const { return Hole(3); }

    // Locks take no placement data.
    void Prepare() {}
    void Build(T3DObjectList *AFurn) override;

protected:
    // The assembly the lock's bodies went into (during Build).
    TFurnAsm *FAsm = nullptr;

private:
    std::array<std::unique_ptr<TParamFurnHole>, 4> FHoles;
};

// A lock with a key: the key hole goes through the door.
class TParamFurnCastleKey : public TParamFurnCustomCastle
{
    Q_OBJECT
    Q_PROPERTY(THoleFastener *CenterHole READ CenterHole)
public:
    Q_INVOKABLE TParamFurnCastleKey();
    ~TParamFurnCastleKey() override;
    THoleFastener *CenterHole() const noexcept { return FCenterHole.get(); }
    void Build(T3DObjectList *AFurn) override;

private:
    std::unique_ptr<THoleFastener> FCenterHole;
};

// A latch.
class TParamFurnCastleLock : public TParamFurnCustomCastle
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnCastleLock();
};

// The striking plank of a lock, fixed to the side.
class TParamFurnPlank : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double L MEMBER L)
    Q_PROPERTY(double B MEMBER B)
    Q_PROPERTY(double S1 MEMBER S1)
    Q_PROPERTY(double S2 MEMBER S2)
    Q_PROPERTY(int HoleCount MEMBER HoleCount)
    Q_PROPERTY(TParamFurnHole *Hole1 READ Hole1)
    Q_PROPERTY(TParamFurnHole *Hole2 READ Hole2)
    Q_PROPERTY(TParamFurnHole *Hole3 READ Hole3)
public:
    Q_INVOKABLE TParamFurnPlank();
    ~TParamFurnPlank() override;

    double L = 0, B = 0, S1 = 0, S2 = 0;
    int HoleCount = 0;
    TParamFurnHole *Hole(int I) const { return FHoles[size_t(I)].get(); }
    TParamFurnHole *Hole1() const { return Hole(0); }
    TParamFurnHole *Hole2() const { return Hole(1); }
    TParamFurnHole *Hole3() const { return Hole(2); }

    void Build(T3DObjectList *AFurn) override;

private:
    std::array<std::unique_ptr<TParamFurnHole>, 3> FHoles;
};

// The base of the lifts: the side mount with its holes, the door plate with
// its holes and its two tabs. The subclasses add the mechanism between the
// two mounts.
class TParamFurnLiftCustom : public TParamFurnCustom
{
    Q_OBJECT
public:
    enum TParamFurnLiftType { ltUniversal, ltLeft, ltRight };
    Q_ENUM(TParamFurnLiftType)
private:
    Q_PROPERTY(TParamFurnLiftType LiftType MEMBER LiftType)
    Q_PROPERTY(double X MEMBER X)
    Q_PROPERTY(double Y MEMBER Y)
    Q_PROPERTY(double Xp MEMBER Xp)
    Q_PROPERTY(double Yp MEMBER Yp)
    Q_PROPERTY(double S MEMBER S)
    Q_PROPERTY(double L MEMBER L)
    Q_PROPERTY(double T1 MEMBER T1)
    Q_PROPERTY(double T2 MEMBER T2)
    Q_PROPERTY(double T3 MEMBER T3)
    Q_PROPERTY(double T4 MEMBER T4)
    Q_PROPERTY(TBlindHoleFastener *Hole1 READ Hole1)
    Q_PROPERTY(TBlindHoleFastener *Hole2 READ Hole2)
    Q_PROPERTY(TBlindHoleFastener *Hole3 READ Hole3)
    Q_PROPERTY(double X1 MEMBER X1)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double X2 MEMBER X2)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(double X3 MEMBER X3)
    Q_PROPERTY(double Y3 MEMBER Y3)
    Q_PROPERTY(double X4 MEMBER X4)
    Q_PROPERTY(double Y4 MEMBER Y4)
    Q_PROPERTY(double MinSizeSection3Lift MEMBER MinSizeSection3Lift)
    Q_PROPERTY(double MinHeightSection MEMBER MinHeightSection)
    Q_PROPERTY(int HoleCountOnDoor MEMBER HoleCountOnDoor)
    Q_PROPERTY(int HoleCountOnSide MEMBER HoleCountOnSide)
public:
    Q_INVOKABLE TParamFurnLiftCustom();
    ~TParamFurnLiftCustom() override;

    TParamFurnLiftType LiftType = ltUniversal;
    double X = 0, Y = 0, Xp = 0, Yp = 0, S = 0, L = 0, T1 = 0, T2 = 0, T3 = 0, T4 = 0;
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
    double MinSizeSection3Lift = 0, MinHeightSection = 0;
    int HoleCountOnDoor = 0, HoleCountOnSide = 0;
    TBlindHoleFastener *Hole1() const noexcept { return FHole1.get(); }
    TBlindHoleFastener *Hole2() const noexcept { return FHole2.get(); }
    TBlindHoleFastener *Hole3() const noexcept { return FHole3.get(); }

    // The height of the door mount's reference and the two mirror switches.
    void Prepare(double APanelYAdd, bool AReflectX, bool AReflectY);
    void Build(T3DObjectList *AFurn) override;

    // The mounts of the last build: on the side and on the door.
    const TVector3d &PosSide() const noexcept { return FPosSide; }
    const TVector3d &PosDoor() const noexcept { return FPosDoor; }

protected:
    TFurnAsm *FAsm = nullptr;
    double FPanelYAdd = 0;
    bool FReflectX = false, FReflectY = false;
    TVector3d FPosSide{0, 0, 0}, FPosDoor{0, 0, 0};

private:
    std::unique_ptr<TBlindHoleFastener> FHole1, FHole2, FHole3;
};

class TParamFurnLiftTelescopic : public TParamFurnLiftCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnLiftTelescopic();
    void Build(T3DObjectList *AFurn) override;
};

// A lift with a folding lever between the two mounts.
class TParamFurnLiftHinge : public TParamFurnLiftCustom
{
    Q_OBJECT
public:
    // Where the lever's knee lies.
    enum TParamFurnJointType { jtInCabinet, jtToHinge, jtFromHinge };
    Q_ENUM(TParamFurnJointType)
private:
    Q_PROPERTY(TParamFurnJointType JointType MEMBER JointType)
public:
    Q_INVOKABLE TParamFurnLiftHinge();
    TParamFurnJointType JointType = jtInCabinet;
    void Build(T3DObjectList *AFurn) override;

    // The knee of the last build, in the side's (z, y) plane.
    const T2DPoint &Knee() const noexcept { return FKnee; }
    double Arm() const noexcept { return FArm; }

private:
    T2DPoint FKnee{0, 0};
    double FArm = 0;
};

void RegisterParamFurnLocks();
