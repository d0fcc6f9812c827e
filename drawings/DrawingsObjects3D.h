// Drawings of single 3D objects that are neither panels nor assemblies: a
// sphere as a circle with its diameter, and another body (extruded, swept,
// turned, a pyramid or a boolean result) in three views with its drilled
// holes and, for extruded and swept bodies, its section contour.
#pragma once

#include "drawings/DrawingsCustomDrawing.h"
#include "drawings/DrawingsObjects3DView.h"
#include "kernel3d/Kernel3DIDs.h"

#include <memory>

class TDrilledHole;
class TFastener;
class TOblBufer;

namespace drawings {

class TDrawingSphere : public TCustomDrawing
{
public:
    // ADrawingObj's object must be a sphere; EInvalidOperation otherwise.
    explicit TDrawingSphere(TDrawingObj *ADrawingObj);
    ~TDrawingSphere() override;

    TCircleWithSizeDrawer &CircleDrawer() const noexcept { return *FCircleDrawer; }

    double CalcMstb() override;
    TBoundRect2P GetObjGabarits() override;
    void DrawViews() override;

private:
    std::unique_ptr<TCircleWithSizeDrawer> FCircleDrawer;
};

class TDrawingCustomObj : public TCustomDrawing
{
public:
    explicit TDrawingCustomObj(TDrawingObj *ADrawingObj);
    ~TDrawingCustomObj() override;

    std::unique_ptr<TObjViewDrawer> FrontViewDrawer, LeftViewDrawer, TopViewDrawer;
    std::unique_ptr<TContourViewDrawer> ContourViewDrawer;
    TCustomItemDrawer &ViewsContainer() const noexcept { return *FViewsContainer; }

    double CalcMstb() override;
    void DrawViews() override;
    // The three views and the contour view arranged in the container.
    void DrawAllViews();
    // A fitting standing for a drilled hole while the views are drawn: made
    // in the designer of the hole's fitting (the body's without one), named
    // after the fitting, in its colour, with the hole as its only hole. Not
    // placed in any list: it goes when the result is freed.
    static T3DPtr<TFastener> MakeHoleFastener(const TDrilledHole &AHole, TObject3D &ABody);
    // The section contour of an extruded or swept body; nothing for others.
    void DrawContourView();

private:
    void DrawObjView(TObjViewDrawer &ADrawer);
    std::unique_ptr<TCustomItemDrawer> FViewsContainer;
};

} // namespace drawings
