/*
 * Passes the overrides for single elements, rubber threads, construction lines and line types
 * straight on to free functions with the same names. No state is kept here.
 */
#include "draft2d/commands/ui/GeometryCommands.h"

#include "draft2d/commands/ui/EditSteps.h"

// The leading :: picks the free function. Without it the name would resolve to this method, which
// would call itself without end.
void TGeometryStepRoutines::EditLineStep(bool log) { ::EditLineStep(log); }
void TGeometryStepRoutines::EditCircleStep(bool log) { ::EditCircleStep(log); }
void TGeometryStepRoutines::EditArcStep(bool log) { ::EditArcStep(log); }
void TGeometryStepRoutines::EditSplinePoint(bool log) { ::EditSplinePoint(log); }
void TGeometryStepRoutines::EditRasterStep(bool log) { ::EditRasterStep(log); }
void TGeometryStepRoutines::RotateAboutAxisStep(bool log) { ::RotateAboutAxisStep(log); }
void TGeometryStepRoutines::RezNitLinStep(bool log) { ::RezNitLinStep(log); }
void TGeometryStepRoutines::RezNitPointStep(bool log) { ::RezNitPointStep(log); }
void TGeometryStepRoutines::ConstructionLineStep(bool log) { ::ConstructionLineStep(log); }
bool TGeometryStepRoutines::ShowTLChangeDialog(TLineTypeParams &Params)
{
    return ::ShowTLChangeDialog(Params);
}
void TGeometryStepRoutines::ChangeSelectedLineTypes(const TLineTypeParams &Params)
{
    ::ChangeSelectedLineTypes(Params);
}
