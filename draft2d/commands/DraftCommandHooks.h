// The geometry commands as the drafting model's hooks: lines and points in
// their line types, splines and hatches, and the annotation's sign builders. A host registers them for each
// thread that shows sheets (RegisterDraftCommands), or derives its own hooks
// from TDraftCommandHooks to add the editor's.
#pragma once

#include "draft2d/model/DraftHooks.h"

class TDraftCommandHooks : public IDraftHooks
{
public:
    void DrawSpecialLine(int Mode, uint32_t Color, int LineType, int EndStart, int EndEnd, const LIN &L,
                         TOblBufer *Target, double Width) override;
    void DrawPointElem(int Mode, uint32_t Color, const Pnt &P) override;
    bool DrawSpline(int LineType, const TPColor &Color, uint16_t Tip, std::span<const double> X,
                    std::span<const double> Y, double Width) override;
    void DrawHatch(uint16_t Type, int16_t Slope, TOblBufer &Boundary, int Mode, const TPColor &Color,
                   double Step) override;
    // The sign builders of the annotation: mirrored signs are built again,
    // transformed ones rebuilt at the scale (RegenerateSign).
    bool RegenerateSpecznak(TElement &Sign, double Scale) override;
    bool SpecznakBuildersAvailable() override;
    bool ReadSpecznakTexts(const TElement &Sign, std::array<QString, 4> &Texts) override;
    void BuildSpecznak(int Number, const Pnt &Anchor, const LIN &Leader, const std::array<QString, 4> &Texts,
                       uint16_t EndStart, uint16_t EndEnd, Pnt &BasePoint) override;
    void PlaceSpecznakText(const Pnt &BasePoint, const StrTxtNew &Text, double DX, double DY) override;
    // A fragment of another scale: its annotations rescaled, text heights kept.
    void RescaleAnnotations(TOblBufer &Buffer, double OldScale) override;
    // Dimensions rebuild their lines and texts after transforms and stretches.
    bool RazmerBuildersAvailable() override;
    void ReplaceRazmTexts(const TElement &Source, TElement &Copy, const std::function<Pnt(const Pnt &)> &Map,
                          bool Mirror) override;
    void RebuildRazmer(const TElement &Source, const std::array<LIN, 3> &Lines) override;
};

// The geometry commands' hooks (they keep no state: one object serves every
// thread) registered for the calling thread, with the sign builders as the
// legacy panels' note frames (RegisterSignPanelHooks).
// The position leaders of legacy panels built as text-list leaders (the
// legacy panel model's leader builder); part of RegisterDraftCommands.
void RegisterLegacyPositionLeaders() noexcept;
void RegisterDraftCommands() noexcept;
// The shared hooks object.
TDraftCommandHooks &DraftCommandHooks() noexcept;

// The annotations of Buffer rescaled from OldScale to the current scale
// (RescaleAnnotations of the annotation) and, unless TextsOnly, its linear
// and diameter dimensions rebuilt for it; ScaleTexts: text heights follow.
void RescaleDraftAnnotations(TOblBufer &Buffer, bool TextsOnly, double OldScale, bool ScaleTexts);
