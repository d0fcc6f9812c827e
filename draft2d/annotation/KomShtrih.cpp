#include "draft2d/annotation/KomShtrih.h"

TStrih *BuildHatch(TOblBufer &, TOblBufer &, const TDraftModuleState &, double)
{
    return nullptr;
}
