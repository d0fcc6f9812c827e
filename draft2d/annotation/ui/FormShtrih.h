// The hatch parameters dialog "Параметры штриховки" and the hatch command's
// step.
#pragma once

#include <functional>

// Shows the dialog; true when it was closed with "ОК" (the current hatch and
// the contour line types then hold the choice). Tests may put another
// dialog in (null: the real one again).
bool EditHatchParams();
using TEditHatchParamsHook = std::function<bool()>;
void SetEditHatchParams(TEditHatchParamsHook Hook);

// The hatch command's step: the contour the contour search left in the
// temporary buffer becomes a hatch of the current layer (one undo step);
// the command finishes (and starts again for the next contour).
void MakeHatchStep(bool log);
