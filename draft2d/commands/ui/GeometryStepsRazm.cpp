#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/RazmEditSteps.h"

void TGeometryStepRoutines::PickRazmForEdit(bool log) { PickRazmForEditStep(log); }
void TGeometryStepRoutines::StartRazmEdit(bool) { StartRazmEditStep(); }
