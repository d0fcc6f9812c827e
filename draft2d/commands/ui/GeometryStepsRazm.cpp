/*
 * Routes the dimension edit and the rescaling overrides to free functions. The two dimension
 * overrides return whether the element was a dimension, so false means that nothing was rescaled.
 */
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/commands/ui/RazmEditSteps.h"

#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/typeEl.h"
#include "draft2d/model/typeRazmer.h"

void TGeometryStepRoutines::PickRazmForEdit(bool log) { PickRazmForEditStep(log); }
void TGeometryStepRoutines::StartRazmEdit(bool) { StartRazmEditStep(); }

namespace {

// The element as a dimension; null for another kind, which keeps its drawing.
TRazmer *RazmerOf(TElement &E)
{
    // The kind code is tested before the cast; a matching code on another class still gives null.
    return E.nom == ekRazmer ? dynamic_cast<TRazmer *>(&E) : nullptr;
}

} // namespace

bool TGeometryStepRoutines::RescaleLinearRazm(TElement &Razmer, double OldScale)
{
    TRazmer *r = RazmerOf(Razmer);
    if (r)
        ::RescaleLinearRazm(*r, OldScale);
    return r != nullptr;
}

bool TGeometryStepRoutines::RescaleRadiusRazm(TElement &Razmer, double OldScale)
{
    TRazmer *r = RazmerOf(Razmer);
    if (r)
        ::RescaleRadiusRazm(*r, OldScale);
    return r != nullptr;
}

void TGeometryStepRoutines::RescaleAnnotations(TOblBufer &Buffer, double OldScale, bool TextsOnly, bool ScaleTexts)
{
    // TextsOnly goes before OldScale here; swapped, bool and double would convert silently.
    RescaleDraftAnnotations(Buffer, TextsOnly, OldScale, ScaleTexts);
}
