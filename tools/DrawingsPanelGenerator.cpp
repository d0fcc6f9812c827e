#include "tools/DrawingsPanelGenerator.h"

#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsPanel.h"
#include "drawings/DrawingsPanelDrawers.h"
#include "drawings/DrawingsParams.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Object3D.h"

#include <algorithm>
#include <cmath>

namespace {

// The panel sheet at the scale the editor shows it at, so that its elements
// keep the panel's own coordinates.
class TEditorPanelSheet : public drawings::TDrawingPanel
{
public:
    TEditorPanelSheet(drawings::TDrawingObj *ADrawingObj, double AScale)
        : drawings::TDrawingPanel(ADrawingObj), FScale(AScale)
    {
    }
    double CalcMstb() override
    {
        const double arranged = drawings::TDrawingPanel::CalcMstb();
        return FScale > 0 ? FScale : arranged;
    }

private:
    double FScale;
};

} // namespace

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
    drawings::TFurnPanelButtsDrawer drawer;
    drawer.SetPanel(&Panel);
    return drawer.GetDrawMstb();
}

void TDrawingsPanelGenerator::DrawButtsSpecznaks(const TFurnPanel &Panel, TOblBufer &Layer)
{
    drawings::TFurnPanelButtsDrawer drawer;
    drawer.SetPanel(&Panel);
    drawer.DrawButtsSpecznaks(Layer);
}

void TDrawingsPanelGenerator::DrawPanel(const TPanelDrawingJob &Job, TOblOkn &Sheet)
{
    if (!Job.Panel)
        return;
    // The sheet draws from a working copy of the panel.
    TFurnPanel &source = const_cast<TFurnPanel &>(*Job.Panel);
    T3DPtr<TFurnPanelCrop> copy;
    TFurnPanel *panel = &source;
    if (!source.InheritsFrom(TFurnPanelCrop::StaticClass())) {
        copy = TObject3D::CreateTemp<TFurnPanelCrop>(source.DS());
        copy->Assign(&source);
        copy->Build();
        panel = copy.get();
    }
    drawings::TDrawingObj obj(panel);
    const double high = panel->HighZ(), low = panel->LowZ();
    for (const TDrawingHole &h : Job.Holes) {
        auto hole = std::make_unique<TDrilledHole>(panel, nullptr);
        hole->Position = TVector3d(h.Pos.x, h.Pos.y, high);
        hole->Direction = TVector3d(0, 0, -1);
        hole->Radius = h.Radius;
        hole->Depth = std::max(high - low, 0.0);
        hole->DrillMode = hdmThrough;
        obj.HoleList.Add(std::move(hole));
    }
    TEditorPanelSheet sheet(&obj, Job.Scale);
    if (Job.Symmetry == sAxisX)
        sheet.TransformData(drawings::sAxisX, 0);
    else if (Job.Symmetry == sAxisY)
        sheet.TransformData(drawings::sAxisY, 0);
    if (std::abs(Job.Angle) >= GeomAccuracy)
        sheet.TransformData(drawings::sNone, Job.Angle);
    sheet.DrawAction();
    Sheet.Assign(sheet.OblOkn());
}

void RegisterDrawingsPanelGenerator() noexcept
{
    static TDrawingsPanelGenerator generator;
    SetPanelDrawingGenerator(&generator);
}
