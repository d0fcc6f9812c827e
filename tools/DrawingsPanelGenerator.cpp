#include "tools/DrawingsPanelGenerator.h"

#include "drawings/DrawingsParams.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"

#include <algorithm>

void TDrawingsPanelGenerator::SetMode(TDrawingMode Mode)
{
    drawings::CreateDrawingsParams().SetMode(Mode == dmContourEditor ? drawings::dmContourEditor : drawings::dmDefault);
}

TDrawingMode TDrawingsPanelGenerator::Mode() const
{
    return drawings::CreateDrawingsParams().Mode() == drawings::dmContourEditor ? dmContourEditor : dmDefault;
}

bool TDrawingsPanelGenerator::ButtsShowNumber() const
{
    return drawings::CreateDrawingsParams().ActiveSet()->Drawing->AdvParams->ButtsShowNumber;
}

void TDrawingsPanelGenerator::SetButtsShowNumber(bool Value)
{
    drawings::CreateDrawingsParams().ActiveSet()->Drawing->AdvParams->ButtsShowNumber = Value;
}

double TDrawingsPanelGenerator::CalcMstbDrawing(double MaxGabarit, double AKoef)
{
    // A panel without extent is drawn at full size.
    return MaxGabarit > GeomAccuracy ? drawings::TMstbList::CalcMstbDrawing(AKoef, MaxGabarit) : 1;
}

double TDrawingsPanelGenerator::GetDrawMstb(const TFurnPanel &Panel)
{
    T2DPoint lo, hi;
    Panel.Contour().Gabarits(lo, hi);
    return CalcMstbDrawing(std::max(hi.x - lo.x, hi.y - lo.y), 300);
}

void TDrawingsPanelGenerator::DrawButtsSpecznaks(const TFurnPanel &Panel, TOblBufer &Layer)
{
    PanelDrawingStandIn().SetButtsShowNumber(ButtsShowNumber());
    PanelDrawingStandIn().DrawButtsSpecznaks(Panel, Layer);
}

void TDrawingsPanelGenerator::DrawPanel(const TPanelDrawingJob &Job, TOblOkn &Sheet)
{
    PanelDrawingStandIn().DrawPanel(Job, Sheet);
}

void RegisterDrawingsPanelGenerator() noexcept
{
    static TDrawingsPanelGenerator generator;
    SetPanelDrawingGenerator(&generator);
}
