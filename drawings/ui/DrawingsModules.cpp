#include "DrawingsModules.h"

#include "SVGImportExport2D.h"

#include "draft2d/editor/DraftPasteServices.h"

void RegisterDrawingModules()
{
    TDraftPasteServices::SetSVG(&SVGImportService());
}
