#include "DrawingsModules.h"

void RegisterDrawingModules()
{
}
