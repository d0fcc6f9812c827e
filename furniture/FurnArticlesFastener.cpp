// The copy of a library model's article into the fitting made from the model
// (kept apart so that users of the article alone do not pull in the fittings).
#include "furniture/FurnArticles.h"

#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"

void TFurnArticle::AssignToFastener(TFastener *Fastener) const
{
    Fastener->SetDatumMode(FDatumMode);
    Fastener->SetName(NameWithCode());
    Fastener->SetColor(Color());
    Fastener->SetLumetType(FLumetType);
    if (FDatumMode == fdmFaceFace) {
        Fastener->SetLAngleRange(FLAngleRange);
        Fastener->SetLAngle(FLAngle);
    } else if (FDatumMode == fdmParallelFaces) {
        // The fitting keeps the distance in its angle fields.
        Fastener->SetLAngleRange(FLDistanceRange);
        Fastener->SetLAngle(FLDistance);
    }
    Fastener->SetForEstimate(FForEstimate);
    Fastener->SetSymmetrizable(FAllowSymmetry);
    if (FFurniture && Fastener->HasParams())
        Fastener->GetParams()->DeleteNode("Elements");
}
