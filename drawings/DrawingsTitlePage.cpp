/*
 * Fills the current layer with the user's title-block fragment: the layer is cleared first, the
 * shared drawer is set up afresh and draws into its own buffer, and only a successful result is
 * shifted and copied over.
 */
#include "drawings/DrawingsTitlePage.h"

#include "core/DraftModule.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsParams.h"

namespace drawings {

TDrawingTitlePage::TDrawingTitlePage(TDrawingObj *ADrawingObj) : TCustomDrawing(ADrawingObj) {}

void TDrawingTitlePage::BuildSheet()
{
    TOblOkn &okn = OblOkn();
    if (TOblBufer *layer = okn.TekBufer())
        layer->AllClear();
    if (TOblWid *view = okn.Items(okn.Vtekwid))
        view->MstbW = 1;
    TShtampDrawer &d = ShtampDrawer();
    d.Clear();
    d.ListIndex = 1;
    d.ListCount = 1;
    d.DrawingObj = DrawingObj;
    d.FurnInfo = DrawingObj ? DrawingObj->FurnInfo : nullptr;
    d.CountInZakaz = CreateDrawingsParams().CountInZakaz;
    d.ObjGabs = TBoundRect2P();
    d.WriteToGabarits = false;
    d.IsAssembly = false;
    d.ShtampFile = CreateDrawingsParams().ActiveSet()->TitlePage->FragmentFileName;
    FDrawn = d.DrawShtampUser();
    // The layer is already cleared by now, so a failed draw leaves the sheet empty instead of
    // showing the previous build.
    if (!FDrawn)
        return;
    // The fragment's lower-left corner goes to the origin.
    const TBoundRect2P gabs = d.Gabarits();
    d.OblBufer().MoveElements(Pnt{} - gabs.BottomLeft, false);
    if (TOblBufer *layer = okn.TekBufer())
        d.DrawTo(*layer);
}

} // namespace drawings
