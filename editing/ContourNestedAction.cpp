/*
 * Climbs the owner links and returns the first contour editor met, else null.
 */
#include "editing/ContourNestedAction.h"

TContourEditorAction *TContourNestedAction::GetEditor() const
{
    for (TBaseAction *a = OwnerAction(); a; a = a->OwnerAction())
        if (auto *ed = dynamic_cast<TContourEditorAction *>(a))
            return ed;
    return nullptr;
}
