// Small fitting kinds for the tests of the fittings' base, list, database and
// cache, beside the real kinds (locks, handles, feet, hangers, rods, rails,
// rollers, stops, profiles) that the tests use too.
#pragma once

#include "doors/ParamFurn.h"
#include "doors/ParamFurnFragments.h"
#include "doors/ParamFurnKinds.h"
#include "doors/ParamFurnLocks.h"
#include "doors/ParamFurnRails.h"

// The base of the supports carries code 13, which no factory makes.
class TTestFurnSupport : public TParamFurnCustom
{
    Q_OBJECT
public:
    Q_INVOKABLE TTestFurnSupport() { SetFurnType(pftSupportCustom); }
};

inline void RegisterTestFurnKinds()
{
    // The blocks and the rails are the real kinds.
    RegisterParamFurnKinds();
    RegisterFragmentFurnKinds();
    // Refused: the base codes are never made by code.
    TParamFurnCustom::RegisterKind(TParamFurnCustom::pftSupportCustom,
                                   [] { return std::unique_ptr<TParamFurnCustom>(new TTestFurnSupport); });
}
