#include "DrawingsModules.h"

#include "DrawingsObjViewModule.h"
#include "DrawingsProgressModule.h"
#include "SVGImportExport2D.h"
#include "VorReplaceWindows.h"

#include "draft2d/editor/DraftPasteServices.h"

void RegisterDrawingModules()
{
    // Pasted 3D objects are projected by the view drawer with its leaders.
    RegisterObjViewModule();
    // Assembly sheets show the program's progress window.
    RegisterDrawingProgressModule();
    TDraftPasteServices::SetSVG(&SVGImportService());
    // A drawing run that finds its sheets open asks the user which are made again.
    drawings::SetReplaceWindowsDialog(&TFormReplaceWindows::GetReplaceWindows);
}
