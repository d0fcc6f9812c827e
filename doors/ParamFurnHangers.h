// Hangers that hold a wall cabinet, the saddle under a side, the clip a
// plinth snaps on, and the cabinet light.
#pragma once

#include "doors/ParamFurn.h"

#include <memory>

// The base of the hangers: the side the hanger is for. Made only as one of
// its subclasses (code 17 is never created by code).
class TParamFurnSuspensionCustom : public TParamFurnCustom
{
    Q_OBJECT
public:
    // stUniversal comes first and so is 0, the value a fresh hanger starts with.
    enum TParamFurnSuspensionType { stUniversal, stLeft, stRight };
    // Gives the values names in Qt's meta-object, so the property below can be read and set by
    // name as well as by number.
    Q_ENUM(TParamFurnSuspensionType)
private:
    // MEMBER ties the property straight to the field: a write through Qt meets no setter, no range
    // check and no change signal.
    Q_PROPERTY(TParamFurnSuspensionType SuspensionType MEMBER SuspensionType)
public:
    // Runs before a subclass's constructor body, so the code set here is replaced when the
    // subclass sets its own, as TParamFurnSuspensionPlankOnSide does.
    Q_INVOKABLE TParamFurnSuspensionCustom() { SetFurnType(pftSuspensionCustom); }
    TParamFurnSuspensionType SuspensionType = stUniversal;
};

// A blind hole fastener as the hangers' constructors make it.
std::unique_ptr<TBlindHoleFastener> NewBlindHole();

// The dimensions are Qt properties, while the side arrives through Prepare and the thickness
// through a plain field. Code that only walks the properties therefore does not carry over all
// that this class holds.
class TParamFurnSuspensionFrontWall : public TParamFurnSuspensionCustom
{
    Q_OBJECT
    Q_PROPERTY(double X1 MEMBER X1)
    Q_PROPERTY(double X2 MEMBER X2)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(double A MEMBER A)
    Q_PROPERTY(double B MEMBER B)
    Q_PROPERTY(TBlindHoleFastener *Hole READ Hole)
public:
    Q_INVOKABLE TParamFurnSuspensionFrontWall();
    ~TParamFurnSuspensionFrontWall() override;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0, A = 0, B = 0;
    // The hanger keeps ownership: use the pointer only while the hanger lives and do not delete
    // it. The Hole property has no WRITE, so through Qt the fastener can be changed in place but
    // not swapped.
    TBlindHoleFastener *Hole() const noexcept { return FHole.get(); }
    double Thickness = 0;
    // Only stores the side. It lasts until the next call, so a hanger built again for the other
    // side needs a new Prepare first.
    void Prepare(bool AOrLeft) { FOrLeft = AOrLeft; }
    void Build(T3DObjectList *AFurn) override;

private:
    // Made before the constructor's body runs, so that body can already work on the hole.
    std::unique_ptr<TBlindHoleFastener> FHole = NewBlindHole();
    bool FOrLeft = false;
};

class TParamFurnSuspensionRearWall : public TParamFurnSuspensionCustom
{
    Q_OBJECT
    Q_PROPERTY(double X1 MEMBER X1)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(double Y3 MEMBER Y3)
    Q_PROPERTY(double Y4 MEMBER Y4)
    Q_PROPERTY(double Y5 MEMBER Y5)
    Q_PROPERTY(double X2 MEMBER X2)
    Q_PROPERTY(TBlindHoleFastener *Hole READ Hole)
    Q_PROPERTY(THoleFastener *Hole1 READ Hole1)
public:
    Q_INVOKABLE TParamFurnSuspensionRearWall();
    ~TParamFurnSuspensionRearWall() override;
    double X1 = 0, Y1 = 0, Y2 = 0, Y3 = 0, Y4 = 0, Y5 = 0, X2 = 0;
    TBlindHoleFastener *Hole() const noexcept { return FHole.get(); }
    THoleFastener *Hole1() const noexcept { return FHole1.get(); }
    // Neither has a Q_PROPERTY, so code that sets a hanger up through Qt properties does not reach
    // them.
    double ThicknessX = 0, ThicknessZ = 0;
    // The side, the depth of the through holes, the hanger's depth.
    void Prepare(bool AOrLeft, double ALBack, double ALGabZ);
    void Build(T3DObjectList *AFurn) override;

private:
    std::unique_ptr<TBlindHoleFastener> FHole = NewBlindHole();
    std::unique_ptr<THoleFastener> FHole1 = std::make_unique<THoleFastener>();
    bool FOrLeft = false;
    // Both are 0 until Prepare is called. The through holes take their depth from there, so
    // Prepare belongs before Build.
    double FLBack = 0, FLGabZ = 0;
};

// Has no Prepare: what it adds to the base is two dimensions and the hole, all of them reachable
// as Qt properties.
class TParamFurnSuspensionCutOnRear : public TParamFurnSuspensionCustom
{
    Q_OBJECT
    Q_PROPERTY(double A MEMBER A)
    Q_PROPERTY(double B MEMBER B)
    Q_PROPERTY(TBlindHoleFastener *Hole READ Hole)
public:
    Q_INVOKABLE TParamFurnSuspensionCutOnRear();
    ~TParamFurnSuspensionCutOnRear() override;
    double A = 0, B = 0;
    TBlindHoleFastener *Hole() const noexcept { return FHole.get(); }
    void Build(T3DObjectList *AFurn) override;

private:
    std::unique_ptr<TBlindHoleFastener> FHole = NewBlindHole();
};

class TParamFurnSuspensionPlankOnSide : public TParamFurnSuspensionCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnSuspensionPlankOnSide() { SetFurnType(pftSuspensionPlankOnSide); }
    // A plain field with no property: it has to be set from C++.
    double FromTopY = 0;
    void Build(T3DObjectList *AFurn) override;
};

class TParamFurnSuspensionCornetOnCover : public TParamFurnSuspensionCustom
{
    Q_OBJECT
    Q_PROPERTY(double B MEMBER B)
    Q_PROPERTY(THoleFastener *Hole READ Hole)
public:
    Q_INVOKABLE TParamFurnSuspensionCornetOnCover();
    ~TParamFurnSuspensionCornetOnCover() override;
    double B = 0;
    THoleFastener *Hole() const noexcept { return FHole.get(); }
    // The top's thickness: the through hole's depth.
    void Prepare(double ATopThickness) { FTopThickness = ATopThickness; }
    void Build(T3DObjectList *AFurn) override;

private:
    std::unique_ptr<THoleFastener> FHole = std::make_unique<THoleFastener>();
    // Stays 0 until Prepare gives the through hole its depth, so call Prepare before Build.
    double FTopThickness = 0;
};

class TParamFurnSuspensionHingeOnSide : public TParamFurnSuspensionCustom
{
    Q_OBJECT
    Q_PROPERTY(double X1 MEMBER X1)
    Q_PROPERTY(double X2 MEMBER X2)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(double A MEMBER A)
    Q_PROPERTY(double B MEMBER B)
    Q_PROPERTY(TBlindHoleFastener *Hole1 READ Hole1)
    Q_PROPERTY(TBlindHoleFastener *Hole2 READ Hole2)
public:
    Q_INVOKABLE TParamFurnSuspensionHingeOnSide();
    ~TParamFurnSuspensionHingeOnSide() override;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0, A = 0, B = 0;
    TBlindHoleFastener *Hole1() const noexcept { return FHole1.get(); }
    TBlindHoleFastener *Hole2() const noexcept { return FHole2.get(); }
    double ThicknessZ = 0, ThicknessX = 0;
    void Prepare(bool AOrLeft) { FOrLeft = AOrLeft; }
    void Build(T3DObjectList *AFurn) override;

private:
    // Two separate fasteners, so a size changed on one leaves the other as it was.
    std::unique_ptr<TBlindHoleFastener> FHole1 = NewBlindHole(), FHole2 = NewBlindHole();
    bool FOrLeft = false;
};

// Derives straight from TParamFurnCustom and so has no SuspensionType. Code that takes a
// TParamFurnSuspensionCustom does not accept it.
class TParamFurnSaddle : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(int HolesCount MEMBER HolesCount)
    Q_PROPERTY(double Height MEMBER Height)
    Q_PROPERTY(TBlindHoleFastener *Hole READ Hole)
    Q_PROPERTY(double A MEMBER A)
public:
    Q_INVOKABLE TParamFurnSaddle();
    ~TParamFurnSaddle() override;
    int HolesCount = 0;
    double Height = 0, A = 0;
    TBlindHoleFastener *Hole() const noexcept { return FHole.get(); }
    double Width = 0;
    void Build(T3DObjectList *AFurn) override;

private:
    std::unique_ptr<TBlindHoleFastener> FHole = NewBlindHole();
};

class TParamFurnClip : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(TBlindHoleFastener *Hole READ Hole)
    Q_PROPERTY(double X MEMBER X)
    Q_PROPERTY(double Y MEMBER Y)
    Q_PROPERTY(double RNoga MEMBER RNoga)
public:
    Q_INVOKABLE TParamFurnClip();
    ~TParamFurnClip() override;
    // RNoga is both a property and the field Prepare writes, so a value set through Qt lasts only
    // until the next Prepare.
    double X = 0, Y = 0, RNoga = 0;
    TBlindHoleFastener *Hole() const noexcept { return FHole.get(); }
    // The leg's radius.
    void Prepare(double rn) { RNoga = rn; }
    void Build(T3DObjectList *AFurn) override;

private:
    std::unique_ptr<TBlindHoleFastener> FHole = NewBlindHole();
};

class TParamFurnLight : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(THoleFastener *Hole READ Hole)
public:
    Q_INVOKABLE TParamFurnLight();
    ~TParamFurnLight() override;
    THoleFastener *Hole() const noexcept { return FHole.get(); }
    // The panel's thickness: the through hole's depth.
    void Prepare(double AThickness) { FThickness = AThickness; }
    void Build(T3DObjectList *AFurn) override;

private:
    std::unique_ptr<THoleFastener> FHole = std::make_unique<THoleFastener>();
    // Belongs to the panel, not to the light: when the same light goes into a panel of another
    // thickness, call Prepare again or the old value stays.
    double FThickness = 0;
};

void RegisterParamFurnHangers();
