#include "drawings/DrawingsTitlePage.h"

#include "drawings/DrawingsParams.h"

namespace drawings {

TDrawingTitlePage::TDrawingTitlePage(TDrawingObj *ADrawingObj) : TCustomDrawing(ADrawingObj) {}

void TDrawingTitlePage::BuildSheet()
{
    TShtampDrawer &d = ShtampDrawer();
    d.ListIndex = 1;
    d.DrawingObj = DrawingObj;
    d.FurnInfo = DrawingObj ? DrawingObj->FurnInfo : nullptr;
    d.ListCount = 1;
    d.IsAssembly = false;
    d.WriteToGabarits = false;
    d.ObjGabs = TBoundRect2P();
    if (TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet()) {
        d.ShtampFile = set->TitlePage->FragmentFileName;
    }
    d.CountInZakaz = CreateDrawingsParams().CountInZakaz;
    d.DrawShtampUser();
}

} // namespace drawings
