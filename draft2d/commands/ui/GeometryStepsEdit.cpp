#include "draft2d/commands/ui/GeometryCommands.h"

void TGeometryStepRoutines::EditLineStep(bool log) { IDraftStepRoutines::EditLineStep(log); }
void TGeometryStepRoutines::EditCircleStep(bool log) { IDraftStepRoutines::EditCircleStep(log); }
void TGeometryStepRoutines::EditArcStep(bool log) { IDraftStepRoutines::EditArcStep(log); }
void TGeometryStepRoutines::EditSplinePoint(bool log) { IDraftStepRoutines::EditSplinePoint(log); }
void TGeometryStepRoutines::EditRasterStep(bool log) { IDraftStepRoutines::EditRasterStep(log); }
void TGeometryStepRoutines::RotateAboutAxisStep(bool log) { IDraftStepRoutines::RotateAboutAxisStep(log); }
void TGeometryStepRoutines::RezNitLinStep(bool log) { IDraftStepRoutines::RezNitLinStep(log); }
void TGeometryStepRoutines::RezNitPointStep(bool log) { IDraftStepRoutines::RezNitPointStep(log); }
void TGeometryStepRoutines::ConstructionLineStep(bool log) { IDraftStepRoutines::ConstructionLineStep(log); }
bool TGeometryStepRoutines::ShowTLChangeDialog(TLineTypeParams &Params)
{
    return IDraftStepRoutines::ShowTLChangeDialog(Params);
}
void TGeometryStepRoutines::ChangeSelectedLineTypes(const TLineTypeParams &Params)
{
    IDraftStepRoutines::ChangeSelectedLineTypes(Params);
}
