// The panel editor's link to the drawing generator: the mode, the band-number
// flag and the scale are the generator's settings; the signs and the sheet
// are still drawn by the editor's own drawing.
#pragma once

#include "editing/PanelButtSpecznaks.h"

class TDrawingsPanelGenerator : public IPanelDrawingGenerator
{
public:
    // The editor's contour-editor mode is the generator's.
    void SetMode(TDrawingMode Mode) override;
    TDrawingMode Mode() const override;
    // The flag of the active setting set.
    bool ButtsShowNumber() const override;
    void SetButtsShowNumber(bool Value) override;
    double CalcMstbDrawing(double MaxGabarit, double AKoef) override;
    double GetDrawMstb(const TFurnPanel &Panel) override;
    void DrawButtsSpecznaks(const TFurnPanel &Panel, TOblBufer &Layer) override;
    void DrawPanel(const TPanelDrawingJob &Job, TOblOkn &Sheet) override;
};

// Installs it as the panel editor's generator (start-up).
void RegisterDrawingsPanelGenerator() noexcept;
