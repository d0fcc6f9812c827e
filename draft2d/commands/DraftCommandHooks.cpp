#include "draft2d/commands/DraftCommandHooks.h"

#include "draft2d/annotation/Regenerate.h"
#include "draft2d/commands/HatchGen.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/commands/SpecialLine.h"
#include "draft2d/commands/splwinDat.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeEl.h"
#include "draft2d/model/typeRazmer.h"

#include <cmath>

void TDraftCommandHooks::DrawSpecialLine(int Mode, uint32_t Color, int LineType, int EndStart, int EndEnd,
                                         const LIN &L, TOblBufer *Target, double Width)
{
    ::DrawSpecialLine(Mode, Color, LineType, EndStart, EndEnd, L, Target, Width);
}

void TDraftCommandHooks::DrawPointElem(int Mode, uint32_t Color, const Pnt &P)
{
    ::DrawPointElem(Mode, Color, P);
}

bool TDraftCommandHooks::DrawSpline(int LineType, const TPColor &Color, uint16_t Tip, std::span<const double> X,
                                    std::span<const double> Y, double Width)
{
    int count = int(std::min(X.size(), Y.size()));
    ::DrawSpline(uint16_t(LineType), Color, 1, Width, X, Y, count, Tip, true, true);
    return true;
}

void TDraftCommandHooks::DrawHatch(uint16_t Type, int16_t Slope, TOblBufer &Boundary, int Mode,
                                   const TPColor &Color, double Step)
{
    ::DrawHatch(Type, Slope, Boundary, Mode, Color, Step);
}

void TDraftCommandHooks::RescaleAnnotations(TOblBufer &Buffer, double OldScale)
{
    RescaleDraftAnnotations(Buffer, false, OldScale, false);
}

bool TDraftCommandHooks::RazmerBuildersAvailable()
{
    return true;
}

void TDraftCommandHooks::ReplaceRazmTexts(const TElement &Source, TElement &Copy,
                                          const std::function<Pnt(const Pnt &)> &Map, bool Mirror)
{
    if (Source.nom == ekRazmer && Copy.nom == ekRazmer)
        ReplaceRazmTextsOf(static_cast<const TRazmer &>(Source), static_cast<TRazmer &>(Copy), Map, Mirror);
}

void TDraftCommandHooks::RebuildRazmer(const TElement &Source, const std::array<LIN, 3> &Lines)
{
    if (Source.nom == ekRazmer)
        RebuildStretchedRazmer(static_cast<const TRazmer &>(Source), Lines);
}

namespace {

void RescaleDraftDimensions(TOblBufer &Buffer, double OldScale)
{
    for (int i = 0; i < Buffer.Count(); ++i) {
        TElement *e = Buffer.Items(i);
        if (e->nom == ekBlock) {
            if (e->BlockName() != QLatin1String("mebstamp"))
                RescaleDraftDimensions(*e->NestedBufer(), OldScale);
            continue;
        }
        auto *r = e->nom == ekRazmer ? dynamic_cast<TRazmer *>(e) : nullptr;
        if (!r)
            continue;
        if (r->tiprazm == 1 && (r->podtip == 0 || r->podtip == 4))
            RescaleLinearRazm(*r, OldScale);
        else if (r->tiprazm == 5 && r->podtip == 0 && r->gde_nadp != 0)
            RescaleRadiusRazm(*r, OldScale);
    }
}

} // namespace

void RescaleDraftAnnotations(TOblBufer &Buffer, bool TextsOnly, double OldScale, bool ScaleTexts)
{
    ::RescaleAnnotations(Buffer, TextsOnly, OldScale, ScaleTexts);
    const double now = DraftState().mstb;
    if (TextsOnly || !std::isfinite(OldScale) || OldScale <= 0 || !std::isfinite(now) || now <= 0)
        return;
    RescaleDraftDimensions(Buffer, OldScale);
}

void RescaleSheetDraftAnnotations(TOblOkn &Sheet, double OldScale, bool ScaleTexts)
{
    TOblWid *view = Sheet.TekView();
    if (!view)
        return;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (int l = 0; l < view->Count(); ++l)
        RescaleDraftAnnotations(*view->Items(l), false, OldScale, ScaleTexts);
}

TDraftCommandHooks &DraftCommandHooks() noexcept
{
    static TDraftCommandHooks hooks;
    return hooks;
}

void RegisterDraftCommands() noexcept
{
    SetDraftHooks(&DraftCommandHooks());
}
