#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/OperKontur.h"

void RegisterGeometryCommands()
{
    static TGeometryStepRoutines routines;
    SetDraftStepRoutines(&routines);
    RegisterKonturCommands();
}
