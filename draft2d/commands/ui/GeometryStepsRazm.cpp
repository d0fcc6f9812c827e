#include "draft2d/commands/ui/GeometryCommands.h"

void TGeometryStepRoutines::PickRazmForEdit(bool log) { IDraftStepRoutines::PickRazmForEdit(log); }
void TGeometryStepRoutines::StartRazmEdit(bool log) { IDraftStepRoutines::StartRazmEdit(log); }
