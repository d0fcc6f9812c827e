#include "draft2d/commands/ui/GeometryCommands.h"

void RegisterGeometryCommands()
{
    static TGeometryStepRoutines routines;
    SetDraftStepRoutines(&routines);
}
