// Small fitting kinds for the tests of the fittings' base, list, database and
// cache, beside the real kinds of blocks (locks, handles, feet, hangers, rods)
// that the tests use too.
#pragma once

#include "doors/ParamFurn.h"
#include "doors/ParamFurnKinds.h"
#include "doors/ParamFurnLocks.h"

// A rail: counted by length, with a base of its own.
class TTestFurnRail : public TParamFurnCustom
{
    Q_OBJECT
    Q_PROPERTY(double b MEMBER b)
public:
    Q_INVOKABLE TTestFurnRail()
    {
        SetFurnType(pftRailUnivers);
        SetMatType(pfmtPogon);
    }
    double b = 10;
};

class TTestFurnRailTop : public TTestFurnRail
{
    Q_OBJECT
public:
    Q_INVOKABLE TTestFurnRailTop() { SetFurnType(pftRailTop); }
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
    RegisterParamFurnKinds();
    TParamFurnCustom::RegisterKind(TParamFurnCustom::pftRailUnivers,
                                   [] { return std::unique_ptr<TParamFurnCustom>(new TTestFurnRail); });
    TParamFurnCustom::RegisterKind(TParamFurnCustom::pftRailTop,
                                   [] { return std::unique_ptr<TParamFurnCustom>(new TTestFurnRailTop); });
    // Refused: the base codes are never made by code.
    TParamFurnCustom::RegisterKind(TParamFurnCustom::pftSupportCustom,
                                   [] { return std::unique_ptr<TParamFurnCustom>(new TTestFurnSupport); });
}
