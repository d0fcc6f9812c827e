/*
 * Lets the panel editor draw through the drawing generator. The mode and the band-number flag are
 * read and written in the generator's own settings, with nothing kept here, so a change shows in
 * whatever else uses those settings. Band signs are drawn into a scratch layer and handed over in
 * band order; a whole sheet is built on a temporary drawing object, drawn and copied to the
 * caller.
 */
#include "tools/DrawingsPanelGenerator.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeEl.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsPanel.h"
#include "drawings/DrawingsPanelDrawers.h"
#include "drawings/DrawingsParams.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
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
        // The inherited calculation runs even when its scale is then dropped, so whatever it sets
        // up for the sheet is still done.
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
    TOblBufer drawn(TempLayerNumber);
    drawer.DrawButtsSpecznaks(drawn);

    // The signs come element by element, by number on an element; the editor
    // finds a band by the place of its sign, so they go out in band order.
    const TFurnButtList &butts = Panel.Butts();
    const int elems = Panel.Contour().Count();
    // Bands with the same cut index share a number: cut indexes 5, -1, 5 give the tags 0, 1, 0. A
    // negative index means no cut, so such a band gets a number of its own.
    std::vector<int> tags(size_t(butts.Count()), -1);
    int counter = 0;
    for (int i = 0; i < butts.Count(); ++i) {
        if (tags[size_t(i)] >= 0)
            continue;
        tags[size_t(i)] = counter;
        if (const int cut = butts.Butts(i)->CutIndex(); cut >= 0)
            for (int j = i + 1; j < butts.Count(); ++j)
                if (butts.Butts(j)->CutIndex() == cut)
                    tags[size_t(j)] = counter;
        ++counter;
    }
    // Rebuilds the order the drawer used: with bands 0 and 1 on element 1 and band 2 on element 0
    // it is 2, 0, 1. Equal numbers keep the index order.
    std::vector<int> order;   // band indexes in the order drawn
    for (int e = 0; e < elems; ++e) {
        std::vector<int> on;
        for (int i = 0; i < butts.Count(); ++i)
            if (butts.Butts(i)->ElemIndex() == e)
                on.push_back(i);
        std::stable_sort(on.begin(), on.end(), [&](int a, int b) { return tags[size_t(a)] < tags[size_t(b)]; });
        order.insert(order.end(), on.begin(), on.end());
    }
    // The signs are matched to bands by their place in the list alone, so when the counts differ
    // they go out as drawn.
    if (int(order.size()) != drawn.Count()) {
        Layer.AddList(drawn, false);
        return;
    }
    std::vector<std::pair<int, std::unique_ptr<TElement>>> signs;
    // Taking from the end leaves the indexes of the remaining signs valid; the reversed list does
    // not matter, as it is sorted by band next.
    for (int k = drawn.Count() - 1; k >= 0; --k)
        signs.emplace_back(order[size_t(k)], drawn.TakeOut(k));
    std::stable_sort(signs.begin(), signs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[band, sign] : signs)
        if (sign)
            Layer.Add(std::move(sign));
}

void TDrawingsPanelGenerator::DrawPanel(const TPanelDrawingJob &Job, TOblOkn &Sheet)
{
    if (!Job.Panel)
        return;
    // The sheet draws from a working copy of the panel.
    TFurnPanel &source = const_cast<TFurnPanel &>(*Job.Panel);
    // Declared before the drawing object and the sheet, so the copy outlives both. A panel that is
    // already a TFurnPanelCrop is used directly.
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
    // The editor's holes are the panel's: drilled ones as they go, places
    // through the panel from its face. A drawing object holds drilled
    // holes, which are the model's, as a drawing run's are.
    const TMatrix4 toModel = panel->GlobalMatrix();
    for (const TDrawingHole &h : Job.Holes) {
        auto hole = std::make_unique<TDrilledHole>(panel, nullptr);
        hole->Radius = h.Radius;
        if (h.Depth > 0) {
            hole->Position = TVector3d(h.Pos.x, h.Pos.y, h.Z);
            hole->Direction = h.Direction;
            hole->Depth = h.Depth;
            hole->DrillMode = h.Through ? hdmThrough : hdmBlind;
        } else {
            // A hole without depth goes right through: with faces at 16 and 0 it starts at 16 and
            // is 16 deep.
            hole->Position = TVector3d(h.Pos.x, h.Pos.y, high);
            hole->Direction = TVector3d(0, 0, -1);
            hole->Depth = std::max(high - low, 0.0);
            hole->DrillMode = hdmThrough;
        }
        // Position and direction were set in panel coordinates and must both be in place before
        // this step takes them to the model's.
        hole->Transform(toModel);
        obj.HoleList.Add(std::move(hole));
    }
    TEditorPanelSheet sheet(&obj, Job.Scale);
    // Mirroring comes before the turn; the other way round the same angle would give a different
    // view.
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
