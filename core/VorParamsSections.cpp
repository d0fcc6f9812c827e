#include "core/VorParamsSections.h"

#include "core/DraftModule.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

// ---------------------------------------------------------------------------
// "ModelTree"

TVtModelTreeOptions::TVtModelTreeOptions() = default;

void TVtModelTreeOptions::SetDefaults()
{
    FShowAuxLines = FShowPlanarObjects = FShowBlocks = FShowAsms = FShowFasteners = FShowBodies = true;
    FFlat = false;
}
