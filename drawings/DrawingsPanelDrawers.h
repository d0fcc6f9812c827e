// The band signs of one furniture panel drawn straight into a layer, without
// a drawing sheet: the panel contour editor shows with them, live, which
// contour elements carry which bands, in the signs a panel drawing uses.
#pragma once

#include "drawings/DrawingsClasses.h"

#include <memory>

class TFurnPanel;
class TOblBufer;

namespace drawings {

class TFurnPanelButtsDrawer
{
public:
    TFurnPanelButtsDrawer();
    ~TFurnPanelButtsDrawer();
    TFurnPanelButtsDrawer(const TFurnPanelButtsDrawer &) = delete;
    TFurnPanelButtsDrawer &operator=(const TFurnPanelButtsDrawer &) = delete;

    const TFurnPanel *Panel() const noexcept { return FPanel; }
    // Keeps the panel (not owned) and lists its bands in the panel's order,
    // each with its prepared contour element, else the element of that index
    // of the panel's own contour. Set once, right after creation.
    void SetPanel(const TFurnPanel *Value);
    const TDrButtList &ButtList() const noexcept { return *FButtList; }

    // The sign scale: 300 over the larger side of the contour's box (1 for a
    // contour without extent); the caller makes it the current sheet scale.
    double GetDrawMstb() const;
    // Full signs of every band, checked or not, element by element, into
    // AOblBufer whatever kind of sign the settings ask for.
    void DrawButtsSpecznaks(TOblBufer &AOblBufer);
    // Mirrors (sNone, sAxisX, sAxisY) and then turns the band records.
    void Transform(TSortAxis Axis, double AngR);

private:
    const TFurnPanel *FPanel = nullptr;
    std::unique_ptr<TDrButtList> FButtList;
};

} // namespace drawings
