/*
 * Gathers a panel's bands once in SetPanel and later draws their signs, contour element by contour
 * element, on request. Transform changes only the gathered records and leaves the panel as it is,
 * so it belongs between the two. Drawing depends on the program-wide drawing settings: the kind of
 * sign in the active set is switched for the length of the call and put back on the way out, also
 * when an exception leaves it.
 */
#include "drawings/DrawingsPanelDrawers.h"

#include "drawings/DrawingsDrawersButts.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"

#include <algorithm>

namespace drawings {

namespace {

// Full signs for the time of a drawing, the user's kind back afterwards.
class TButtsDrawTypeScope
{
public:
    explicit TButtsDrawTypeScope(TButtDrawType Value)
        : FAdv(*CreateDrawingsParams().ActiveSet()->Drawing->AdvParams), FSaved(FAdv.ButtsDrawType)
    {
        FAdv.ButtsDrawType = Value;
    }
    ~TButtsDrawTypeScope() { FAdv.ButtsDrawType = FSaved; }
    TButtsDrawTypeScope(const TButtsDrawTypeScope &) = delete;
    TButtsDrawTypeScope &operator=(const TButtsDrawTypeScope &) = delete;

private:
    // Declared before FSaved because the initialiser list reads the saved kind through this
    // reference.
    TCreateDrawingsParamsDrawingAdvanced &FAdv;
    TButtDrawType FSaved;
};

} // namespace

TFurnPanelButtsDrawer::TFurnPanelButtsDrawer() : FButtList(std::make_unique<TDrButtList>()) {}

TFurnPanelButtsDrawer::~TFurnPanelButtsDrawer() = default;

void TFurnPanelButtsDrawer::SetPanel(const TFurnPanel *Value)
{
    FPanel = Value;
    if (!FPanel)
        return;
    const TFurnButtList &butts = FPanel->Butts();
    const T2DElemList &contour = FPanel->Contour();
    for (int i = 0; i < butts.Count(); ++i) {
        const TFurnButt &b = *butts.Butts(i);
        // A band whose index matches neither an ordered element nor one of the panel's own contour
        // is still listed, with a null element.
        const T2DElement *elem = FPanel->FindOrderedElem(b.ElemIndex());
        if (!elem && b.ElemIndex() >= 0 && b.ElemIndex() < contour.Count())
            elem = contour.Objects(b.ElemIndex());
        FButtList->AddNew(b, elem);
    }
}

double TFurnPanelButtsDrawer::GetDrawMstb() const
{
    if (!FPanel || FPanel->Contour().Count() == 0)
        return 1;
    T2DPoint lo, hi;
    FPanel->Contour().Gabarits(lo, hi);
    // A contour of 600 x 400 gives m = 600 and a scale of 300 / 600 = 0.5.
    const double m = std::max(hi.x - lo.x, hi.y - lo.y);
    // A contour without extent would give an infinite scale.
    return m > GeomAccuracy ? TMstbList::CalcMstbDrawing(300, m) : 1;
}

void TFurnPanelButtsDrawer::DrawButtsSpecznaks(TOblBufer &AOblBufer)
{
    if (!FPanel || FButtList->Count() == 0)
        return;
    const T2DElemList &contour = FPanel->Contour();
    T2DPoint lo{0, 0}, hi{0, 0};
    if (contour.Count() > 0)
        contour.Gabarits(lo, hi);
    TButtHelperData data;
    data.Bounds.Left = data.Bounds.Bottom = Pnt{lo.x, lo.y};
    data.Bounds.Right = data.Bounds.Top = Pnt{hi.x, hi.y};
    data.BoundsAll = TBoundRect2P(lo.x, lo.y, hi.x, hi.y);
    data.AOblBufer = &AOblBufer;
    data.ForDrawing = false;

    const TButtsDrawTypeScope full(bdFull);
    // The tags must be set before the sort that uses them, and both before the loop takes out each
    // element's bands.
    FButtList->SetButtsTags(true);
    FButtList->SortByTag();
    for (int i = 0; i < contour.Count(); ++i) {
        TDrButtList onElem;
        FButtList->GetElemButts(onElem, i, true);
        if (onElem.Count() > 0)
            TButtHelper::Draw(data, onElem);
    }
}

void TFurnPanelButtsDrawer::Transform(TSortAxis Axis, double AngR)
{
    FButtList->Transform(TDrawingCalc::GetMirror2DMatrixNorm(Axis, AngR), Axis);
}

} // namespace drawings
