// Clothes rods: the tube rods (built as one extruded tube each), the
// pull-out rod and the holder that carries a tube rod.
#pragma once

#include "doors/ParamFurn.h"

#include <memory>

// The tube rods' common part: the length the builder gives.
class TParamFurnRodTube : public TParamFurnCustom
{
    Q_OBJECT
public:
    // The rod's length; the tube is Z shorter.
    void Prepare(double ALRod) { FLRod = ALRod; }
    double LRod() const noexcept { return FLRod; }
    // Tubes are extrusions: no block.
    T3DPtr<TFurnBlock> MakeFurn(TDesigner3D *DS) override;

protected:
    double FLRod = 0;
};

class TParamFurnRodTubeCircle : public TParamFurnRodTube
{
    Q_OBJECT
    Q_PROPERTY(TBlindHoleFastener *Hole1 READ Hole1)
    Q_PROPERTY(TBlindHoleFastener *Hole2 READ Hole2)
    Q_PROPERTY(double X MEMBER X)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(double Z MEMBER Z)
public:
    Q_INVOKABLE TParamFurnRodTubeCircle();
    ~TParamFurnRodTubeCircle() override;
    double X = 0, Y1 = 0, Y2 = 0, Z = 0;
    TBlindHoleFastener *Hole1() const noexcept { return FHole1.get(); }
    TBlindHoleFastener *Hole2() const noexcept { return FHole2.get(); }
    void BuildExtrusion(TExtrusionBody *AFurn) override;

    static constexpr double Radius = 12.5;

private:
    std::unique_ptr<TBlindHoleFastener> FHole1, FHole2;
};

class TParamFurnRodTubeEllipseSide : public TParamFurnRodTube
{
    Q_OBJECT
    Q_PROPERTY(TBlindHoleFastener *Hole1 READ Hole1)
    Q_PROPERTY(TBlindHoleFastener *Hole2 READ Hole2)
    Q_PROPERTY(TBlindHoleFastener *Hole3 READ Hole3)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(double Y3 MEMBER Y3)
    Q_PROPERTY(double Z MEMBER Z)
public:
    Q_INVOKABLE TParamFurnRodTubeEllipseSide();
    ~TParamFurnRodTubeEllipseSide() override;
    double Y1 = 0, Y2 = 0, Y3 = 0, Z = 0;
    TBlindHoleFastener *Hole1() const noexcept { return FHole1.get(); }
    TBlindHoleFastener *Hole2() const noexcept { return FHole2.get(); }
    TBlindHoleFastener *Hole3() const noexcept { return FHole3.get(); }
    void BuildExtrusion(TExtrusionBody *AFurn) override;

    // The section: half its width (the largest hole's radius plus 5) and
    // the height of its straight part (the highest hole).
    double SectionRadius() const;
    double SectionHeight() const;

private:
    std::unique_ptr<TBlindHoleFastener> FHole1, FHole2, FHole3;
};

class TParamFurnRodTubeEllipseTop : public TParamFurnRodTube
{
    Q_OBJECT
    Q_PROPERTY(TBlindHoleFastener *Hole1 READ Hole1)
    Q_PROPERTY(TBlindHoleFastener *Hole2 READ Hole2)
    Q_PROPERTY(THoleFastener *Hole3 READ Hole3)
    Q_PROPERTY(double X MEMBER X)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(double Z MEMBER Z)
public:
    Q_INVOKABLE TParamFurnRodTubeEllipseTop();
    ~TParamFurnRodTubeEllipseTop() override;
    double X = 0, Y1 = 0, Y2 = 0, Z = 0;
    TBlindHoleFastener *Hole1() const noexcept { return FHole1.get(); }
    TBlindHoleFastener *Hole2() const noexcept { return FHole2.get(); }
    THoleFastener *Hole3() const noexcept { return FHole3.get(); }
    // The default section height and thickness.
    const double HeightDef = 30;
    const double RodThickness = 20;
    void BuildExtrusion(TExtrusionBody *AFurn) override;

    // The section's straight height (hd) and width (e).
    double SectionHeight() const;
    double SectionWidth() const;

private:
    std::unique_ptr<TBlindHoleFastener> FHole1, FHole2;
    std::unique_ptr<THoleFastener> FHole3;
};

// A pull-out rod: a rail on two or three mounting pairs.
class TParamFurnRodTelescopic : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(TBlindHoleFastener *Hole READ Hole)
    Q_PROPERTY(double X MEMBER X)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double Y2 MEMBER Y2)
    Q_PROPERTY(double L MEMBER L)
public:
    Q_INVOKABLE TParamFurnRodTelescopic();
    ~TParamFurnRodTelescopic() override;
    double X = 0, Y1 = 0, Y2 = 0, L = 0;
    TBlindHoleFastener *Hole() const noexcept { return FHole.get(); }
    void Build(T3DObjectList *AFurn) override;

private:
    void AddPair(T3DObjectList *A, double P);
    std::unique_ptr<TBlindHoleFastener> FHole;
};

// The holder of a tube rod; its shape follows the rod it was prepared with.
class TParamFurnRodHolder : public TParamFurnCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnRodHolder();
    ~TParamFurnRodHolder() override;

    // Keeps a copy of RP (none for null) and the panel's thickness.
    void Prepare(const TParamFurnCustom *RP, double AThickness);
    const TParamFurnCustom *Rod() const noexcept { return FRod.get(); }
    double YRod = 0;
    void Build(T3DObjectList *AFurn) override;

private:
    std::unique_ptr<TParamFurnCustom> FRod;
    double FThickness = 0;
};

void RegisterParamFurnRods();
