#include "draft2d/commands/DraftCommandHooks.h"

#include "draft2d/commands/HatchGen.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/commands/SpecialLine.h"
#include "draft2d/commands/splwinDat.h"
#include "draft2d/model/typeRazmer.h"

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

TDraftCommandHooks &DraftCommandHooks() noexcept
{
    static TDraftCommandHooks hooks;
    return hooks;
}

void RegisterDraftCommands() noexcept
{
    SetDraftHooks(&DraftCommandHooks());
}
