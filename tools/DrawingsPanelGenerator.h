// The panel editor's link to the drawing generator: the mode, the band-number
// flag and the scales are the generator's settings; the band signs are those
// of a panel drawing, and the drawing view is the panel's drawing sheet built
// in the contour-editor mode.
#pragma once

#include "editing/PanelButtSpecznaks.h"

class TDrawingsPanelGenerator : public IPanelDrawingGenerator
{
public:
    // The editor's contour-editor mode is the generator's.
    void SetMode(::TDrawingMode Mode) override;
    ::TDrawingMode Mode() const override;
    // The flag of the active setting set.
    bool ButtsShowNumber() const override;
    void SetButtsShowNumber(bool Value) override;
    double CalcMstbDrawing(double MaxGabarit, double AKoef) override;
    double GetDrawMstb(const TFurnPanel &Panel) override;
    void DrawButtsSpecznaks(const TFurnPanel &Panel, TOblBufer &Layer) override;
    // The panel sheet of Job's panel (turned as Job asks) with Job's holes
    // drilled through, copied into Sheet.
    void DrawPanel(const TPanelDrawingJob &Job, TOblOkn &Sheet) override;
};

// Installs it as the panel editor's generator (start-up).
void RegisterDrawingsPanelGenerator() noexcept;
