#include "draft2d/annotation/ui/FormShtrih.h"

namespace {
TEditHatchParamsHook &HatchParamsHook()
{
    static TEditHatchParamsHook Hook;
    return Hook;
}
} // namespace

void SetEditHatchParams(TEditHatchParamsHook Hook)
{
    HatchParamsHook() = std::move(Hook);
}

bool EditHatchParams()
{
    if (HatchParamsHook())
        return HatchParamsHook()();
    return false;
}

void MakeHatchStep(bool)
{
}
