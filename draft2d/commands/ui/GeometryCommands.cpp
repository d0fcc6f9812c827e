/*
 * Hands the editor its drafting hooks, step routines and info-form callback at start-up, by
 * address where they are objects.
 */
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/OperKontur.h"

#include "draft2d/commands/ui/EditSteps.h"
#include "draft2d/editor/EditorDraftHooks.h"
#include "draft2d/editor/VorCommands.h"
#include "draft2d/annotation/SignPanelHooks.h"
#include "draft2d/commands/DraftCommandHooks.h"

void RegisterGeometryCommands()
{
    // Static because the address outlives this call; a second call passes the same object again.
    static TEditorDraftHooks<TDraftCommandHooks> hooks;
    SetDraftHooks(&hooks);
    RegisterSignPanelHooks();
    RegisterLegacyPositionLeaders();
    static TGeometryStepRoutines routines;
    SetDraftStepRoutines(&routines);
    SetShowInfoFormHook(&ShowInfoFormOf);
    RegisterKonturCommands();
}
