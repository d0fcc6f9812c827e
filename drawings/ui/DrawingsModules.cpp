#include "DrawingsModules.h"

#include "DrawingsObjViewModule.h"

void RegisterDrawingModules()
{
    RegisterObjViewModule();
}
