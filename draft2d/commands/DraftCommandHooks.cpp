#include "draft2d/commands/DraftCommandHooks.h"

#include "draft2d/annotation/Regenerate.h"
#include "draft2d/commands/HatchGen.h"
#include "draft2d/commands/SpecialLine.h"
#include "draft2d/commands/splwinDat.h"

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
    ::RescaleAnnotations(Buffer, false, OldScale, false);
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
