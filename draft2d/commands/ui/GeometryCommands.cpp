#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/OperKontur.h"

#include "draft2d/commands/ui/EditSteps.h"
#include "draft2d/editor/VorCommands.h"

void RegisterGeometryCommands()
{
    static TGeometryStepRoutines routines;
    SetDraftStepRoutines(&routines);
    SetShowInfoFormHook(&ShowInfoFormOf);
    RegisterKonturCommands();
}
