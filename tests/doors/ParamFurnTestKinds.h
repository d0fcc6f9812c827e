// Small fitting kinds for the tests of the fittings' base, list, database and
// cache (the real kinds register in their own units).
#pragma once

#include "doors/ParamFurn.h"
#include "doors/ParamFurnFragments.h"
#include "doors/ParamFurnRails.h"

class TTestFurnHandle : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double L READ L WRITE SetL)
    Q_PROPERTY(double H READ H WRITE SetH)
    Q_PROPERTY(TParamFurnHole *Hole1 READ Hole1)
public:
    Q_INVOKABLE TTestFurnHandle() : FHole1(std::make_unique<TParamFurnHole>())
    {
        SetFurnType(pftHandleBracket);
    }
    double L() const noexcept { return FL; }
    void SetL(double V) noexcept { FL = V; }
    double H() const noexcept { return FH; }
    void SetH(double V) noexcept { FH = V; }
    TParamFurnHole *Hole1() const noexcept { return FHole1.get(); }

private:
    double FL = 128;
    double FH = 30;
    std::unique_ptr<TParamFurnHole> FHole1;
};

// The base of the supports carries code 13, which no factory makes.
class TTestFurnSupport : public TParamFurnCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TTestFurnSupport() { SetFurnType(pftSupportCustom); }
};

inline void RegisterTestFurnKinds()
{
    TParamFurnCustom::RegisterKind(TParamFurnCustom::pftHandleBracket,
                                   [] { return std::unique_ptr<TParamFurnCustom>(new TTestFurnHandle); });
    // The rails are the real ones.
    RegisterFragmentFurnKinds();
    // Refused: the base codes are never made by code.
    TParamFurnCustom::RegisterKind(TParamFurnCustom::pftSupportCustom,
                                   [] { return std::unique_ptr<TParamFurnCustom>(new TTestFurnSupport); });
}
