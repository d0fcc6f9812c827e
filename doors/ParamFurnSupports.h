// Handles (records of their dimensions only: their block carries name and
// colour) and the feet a cabinet stands on.
#pragma once

#include "doors/ParamFurn.h"

#include <memory>

class TFurnAsm;

class TParamFurnHandleBracket : public TParamFurnCustom
{
    Q_OBJECT
public:
    enum TParamFurnHandleBracketType { hbtArc, hbtRect };
    Q_ENUM(TParamFurnHandleBracketType)
private:
    Q_PROPERTY(TParamFurnHandleBracketType HandleType MEMBER HandleType)
    Q_PROPERTY(double L MEMBER L)
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double D1 MEMBER D1)
public:
    Q_INVOKABLE TParamFurnHandleBracket() { SetFurnType(pftHandleBracket); }
    TParamFurnHandleBracketType HandleType = hbtArc;
    double L = 0, D = 0, D1 = 0;
};

class TParamFurnHandleButton : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double D1 MEMBER D1)
public:
    Q_INVOKABLE TParamFurnHandleButton() { SetFurnType(pftHandleButton); }
    double D = 0, D1 = 0;
};

class TParamFurnHandleSinkRound : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double G MEMBER G)
public:
    Q_INVOKABLE TParamFurnHandleSinkRound() { SetFurnType(pftHandleSinkRound); }
    double D = 0, G = 0;
};

class TParamFurnHandleSinkRectangular : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double L MEMBER L)
    Q_PROPERTY(double H MEMBER H)
    Q_PROPERTY(double G MEMBER G)
    Q_PROPERTY(double R MEMBER R)
public:
    Q_INVOKABLE TParamFurnHandleSinkRectangular() { SetFurnType(pftHandleSinkRectangular); }
    double L = 0, H = 0, G = 0, R = 0;
};

// The base of the feet: the centre hole and the fixing holes around it.
// Made only as one of its subclasses (code 13 is never created by code).
class TParamFurnSupport : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(int HolesCount MEMBER HolesCount)
    Q_PROPERTY(THoleFastener *Hole READ Hole)
    Q_PROPERTY(TBlindHoleFastener *Hole1 READ Hole1)
    Q_PROPERTY(double D2 MEMBER D2)
    Q_PROPERTY(double L1 MEMBER L1)
    Q_PROPERTY(double L2 MEMBER L2)
public:
    Q_INVOKABLE TParamFurnSupport();
    ~TParamFurnSupport() override;

    int HolesCount = 0;
    double D2 = 0, L1 = 0, L2 = 0;
    THoleFastener *Hole() const noexcept { return FHole.get(); }
    TBlindHoleFastener *Hole1() const noexcept { return FHole1.get(); }

    // Computed by the builds: the foot's radius, at least 30.
    double Radius = 0;
    // The panel's thickness (the centre hole's depth) and the layout of the
    // fixing holes.
    double Thickness = 0;
    int LocHoles = 0;

    // The support's height, the panel's thickness, the hole layout.
    void Prepare(double H, double AThickness, int ALocHoles);
    double Height() const noexcept { return FH; }

    // The centre hole and the fixing holes into A; sets Radius.
    void PlaceSupportHoles(T3DObjectList *A);

protected:
    double FH = 0;

private:
    std::unique_ptr<THoleFastener> FHole;
    std::unique_ptr<TBlindHoleFastener> FHole1;
};

class TParamFurnSupportCylindrical : public TParamFurnSupport
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnSupportCylindrical() { SetFurnType(pftSupportCylindrical); }
    void Build(T3DObjectList *AFurn) override;
};

class TParamFurnSupportKitchen : public TParamFurnSupport
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnSupportKitchen() { SetFurnType(pftSupportKitchen); }
    void Build(T3DObjectList *AFurn) override;
};

class TParamFurnSupportWheel : public TParamFurnSupport
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnSupportWheel() { SetFurnType(pftSupportWheel); }
    void Build(T3DObjectList *AFurn) override;
};

void RegisterParamFurnSupports();
