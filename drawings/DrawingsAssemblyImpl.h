// The views' common work of the assembly sheets: the progress window of a
// run of views and the arrangement round the front view. Private to the
// assembly sheets' sources.
#pragma once

#include "drawings/DrawingsAssembly.h"

namespace drawings {

// The progress window of one run of views: its handler for the drawers and
// the list, taken from them again and the window closed on every way out.
class TViewsProgressScope
{
public:
    TViewsProgressScope(TDrawerListPositions &AList, std::unique_ptr<IDrawingProgress> AWindow);
    ~TViewsProgressScope();
    TViewsProgressScope(const TViewsProgressScope &) = delete;
    TViewsProgressScope &operator=(const TViewsProgressScope &) = delete;

    IDrawingProgress &Window() const noexcept { return *FWindow; }
    TFormProgressEvent Handler() const;
    // Reports the numbers of a view placed next (Info), the sheet scale
    // kept; true when the user cancelled.
    bool Placing(const QString &Info);
    // One view's numbers placed; true when the user cancelled.
    bool Placed();
    // Handlers dropped and the window closed.
    void Close() noexcept;

private:
    TDrawerListPositions &FList;
    std::unique_ptr<IDrawingProgress> FWindow;
};

// The box of a layer's elements in drawing units; zeros when empty.
TBoundRect2P LayerGabarits(const TOblBufer &Layer);

// Moves view D of List into its place round the front view (first-angle
// arrangement), Gap apart. ForBlock: the axonometric view of a block sheet
// goes to the right of the side view when there is no back view. Stacked:
// the axonometric view goes under the others instead, below the top view
// (the front view when the top view is not shown) and centred on the front
// view, the arrangement that suits a long row on a narrow sheet.
void PlaceAssemblyView(const TAssemblyViews &Views, const TDrawerListPositions &List, TObjViewDrawer &D, double Gap,
                       bool ForBlock, bool Stacked = false);

// The arrangements of a sheet showing the views AsmViews: the usual one,
// and the stacked one when the axonometric view comes with others.
int AssemblyArrangements(uint8_t AsmViews);

} // namespace drawings
