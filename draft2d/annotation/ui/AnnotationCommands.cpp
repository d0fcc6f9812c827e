/*
 * Wraps SpecznakStep in a lambda for the editor's hook, then has the annotation command classes
 * registered.
 */
#include "draft2d/annotation/ui/AnnotationCommands.h"

#include "draft2d/annotation/ui/KomAnnotCommands.h"
#include "draft2d/annotation/ui/SpecznakEdit.h"
#include "draft2d/editor/VorCommands.h"

void RegisterAnnotationCommands()
{
    SetSpecznakStepHook([](bool log) { SpecznakStep(log); });
    RegisterAnnotCommandClasses();
}
