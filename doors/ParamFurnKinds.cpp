/*
 * Registers the lock, support, hanger and rod kinds by running each group's own function in turn.
 */
#include "doors/ParamFurnKinds.h"

#include "doors/ParamFurnHangers.h"
#include "doors/ParamFurnLocks.h"
#include "doors/ParamFurnRods.h"
#include "doors/ParamFurnSupports.h"

void RegisterParamFurnKinds()
{
    RegisterParamFurnLocks();
    RegisterParamFurnSupports();
    RegisterParamFurnHangers();
    RegisterParamFurnRods();
}
