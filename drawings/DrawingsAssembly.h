// The assembly drawing of a whole model: up to six orthogonal views and an
// axonometric one with hidden lines, position leaders and overall
// dimensions, arranged round the front view, and the title block below.
// The views' common part (the seven drawers, the progress window, the
// arrangement) serves the block drawings too.
#pragma once

#include "drawings/DrawingsCustomDrawing.h"
#include "drawings/DrawingsObjects3DView.h"
#include "drawings/DrawingsProgress.h"

#include <memory>

class TModel3D;
class TOblBufer;

namespace drawings {

// The seven view drawers of an assembly sheet, one per view type, and the
// user's cancel.
class TAssemblyViews
{
public:
    TAssemblyViews();
    ~TAssemblyViews();

    // Made in this order: front, back, left, right, top, bottom, axonometric.
    std::unique_ptr<TObjViewDrawer> FrontViewDrawer, BackViewDrawer, LeftViewDrawer, RightViewDrawer, TopViewDrawer,
        BottomViewDrawer, CustomViewDrawer;

    // Set when the user cancelled; stays set.
    bool Cancel() const noexcept { return FCancel; }
    // The progress window of the views; empty: the installed one.
    const TDrawingProgressFactory &ProgressFactory() const noexcept { return FProgressFactory; }
    void SetProgressFactory(TDrawingProgressFactory Value) { FProgressFactory = std::move(Value); }

protected:
    // Clears all seven and lists those of AsmViews in the order front, left,
    // right, back, top, bottom, axonometric.
    void ListViews(TDrawerListPositions &List, uint8_t AsmViews);
    // The caption and "Загрузка..." reported with the sheet scale kept.
    std::unique_ptr<IDrawingProgress> OpenProgress(int Count) const;
    // The stage text while a view's dimensions and numbers are placed,
    // with the scale tried.
    static QString PlacingText();
    // Gap below the drawing for the title block: 4 text heights of paper.
    static double ShtampOffset();
    // Moves the title block of ASheet under the drawing of Layer, its right
    // edge on the drawing's, and adds it to Layer.
    static void PlaceShtampBelow(TCustomDrawing &ASheet, TOblBufer &Layer);

    bool FCancel = false;
    TDrawingProgressFactory FProgressFactory;
};

class TDrawingAssembly : public TCustomDrawing, public TAssemblyViews
{
public:
    // ADrawingObj's object must be a model; EInvalidOperation otherwise.
    explicit TDrawingAssembly(TDrawingObj *ADrawingObj);
    ~TDrawingAssembly() override;

    TModel3D *Model() const noexcept { return FModel; }

    // Its title block is the assembly's.
    bool IsAssemblySheet() const override { return true; }
    double CalcMstb() override;
    void DrawViews() override;

protected:
    int ViewArrangements() const override;

private:
    void DrawAssembly();
    TModel3D *FModel;
};

} // namespace drawings
