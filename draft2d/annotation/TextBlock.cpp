/*
 * Places text lines on a drawing and works out the start point, width factor and colour an edited
 * text should take. LayoutTextBlock may re-flow its lines through FitTextLines, then moves an
 * anchor from line to line and adds a text element for each. The other functions only compute a
 * value from their arguments. Scale and line colours come from DraftState().
 */
#include "draft2d/annotation/TextBlock.h"

#include "draft2d/annotation/TextFit.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double TextBlockColourHeight = 5.0;

double TextBlockScale()
{
    // A scale that is zero, negative or not finite becomes 1, because LayoutTextBlock divides by
    // the result.
    const double s = DraftState().mstb;
    return std::isfinite(s) && s > 0 ? s : 1.0;
}

TPColor TextBlockLineColour(double Height)
{
    return DraftState().LineTypeColors[std::fabs(Height) > TextBlockColourHeight ? 1 : 2];
}

double TextBlockWidth(const StrTxtNew &T)
{
    return TextWidthMstb(T.FontName, T.Italic, T.txt, T.hsim, T.sug);
}

} // namespace

bool LayoutTextBlock(TBlokTxt *Block, TOblBufer &Layer, QStringList Lines, const TTextBlockStyle &Style,
                     const Pnt &tk, const Pnt &Tp)
{
    const double scale = TextBlockScale();
    const double h = Style.Height;
    const bool framed = !PntEqual(Tp, tk);
    const double frame = PntDistance(Tp, tk);
    // The frame is scaled to paper before the comparison: at scale 0.5 and height 3.5 a frame of 8
    // passes (4 > 3.5) and one of 7 does not. The negated form also refuses a NaN distance.
    if (framed && !(frame * scale > h))
        return false;
    const double offset = std::fabs(Style.Step / scale);
    // Perpendicular to the text: with Slope 0 a positive step points to 270 degrees, a negative
    // one to 90. The sign is spent here, so offset is absolute.
    const double down = Style.Slope + (Style.Step > 0 ? 1.5 : 0.5) * std::numbers::pi;
    const int a = std::clamp(Style.Napravlen, 0, 2);
    Pnt anchor = Tp;
    if (framed) {
        // Fitted in model units: the measure gives widths at the sheet scale.
        TTextFitStyle fit;
        fit.FontName = Style.FontName;
        fit.Suzhenie = Style.Suzhenie;
        fit.Italic = Style.Italic;
        TDraftingTextMeasure widths(fit, h);
        FitTextLines(Lines, h / scale, frame, fit, std::ref(widths));
        if (a == 1)
            anchor = Pnt{(Tp.xp + tk.xp) / 2, (Tp.yp + tk.yp) / 2};
        else if (a == 2)
            anchor = tk;
    }
    TOblBufer *target = &Layer;
    TPColor colour;
    if (Block) {
        colour = Block->ColorEl;
        Block->step = Style.Step;
    } else {
        Block = AddBlokTxt(Layer, Tp, tk, Style.Step);
        if (!Block)
            return false;
        Block->ColorEl = TextBlockLineColour(h);
        target = &Block->Structur;
        colour = Block->ColorEl;
    }
    for (const QString &line : Lines) {
        const double w = TextWidthMstb(Style.FontName, Style.Italic, line, h, Style.Suzhenie);
        // Only start moves back by the line's width; anchor stays put, so lines of different
        // widths share one centre or right edge.
        Pnt start = anchor;
        if (a == 1)
            PolarPnt(anchor, start, Style.Slope, -w / 2);
        else if (a == 2)
            PolarPnt(anchor, start, Style.Slope, -w);
        AddText(*target, colour, Style.FontName, Style.Italic, Style.Slope, h, Style.Suzhenie, uint8_t(a), 0, start,
                line);
        Pnt next;
        PolarPnt(anchor, next, down, offset);
        anchor = next;
    }
    return true;
}

Pnt TextStartKeepingAnchor(const StrTxtNew &Old, const StrTxtNew &New)
{
    if (New.txt.isEmpty())
        return Old.tp;
    Pnt anchor = Old.tp;
    const double oldWidth = TextBlockWidth(Old);
    // Each text uses its own alignment. Centred, starting at x = 10, a width going from 30 to 50
    // keeps the middle at 25 and moves the start to 0.
    if (Old.gde_tp == 1)
        PolarPnt(Old.tp, anchor, Old.nakstr, oldWidth / 2);
    else if (Old.gde_tp == 2)
        PolarPnt(Old.tp, anchor, Old.nakstr, oldWidth);
    const double newWidth = TextBlockWidth(New);
    Pnt start = anchor;
    if (New.gde_tp == 1)
        PolarPnt(anchor, start, New.nakstr - std::numbers::pi, newWidth / 2);
    else if (New.gde_tp == 2)
        PolarPnt(anchor, start, New.nakstr - std::numbers::pi, newWidth);
    return start;
}

double TextStretchFactor(const StrTxtNew &T, const Pnt &Cursor)
{
    const double d = PntDistance(T.tp, Cursor);
    if (d <= 0.8 * std::fabs(T.hsim))
        return T.sug;
    // A text that measures no width (blank, or nothing the font draws)
    // cannot be stretched to a length.
    const double w1 = TextWidthMstb(T.FontName, T.Italic, T.txt, T.hsim, 1.0);
    if (!(w1 > 0) || !std::isfinite(d / w1))
        return T.sug;
    // w1 was measured at factor 1, so the quotient is the new factor itself: 60 over 40 gives 1.5,
    // whatever T.sug was.
    return d / w1;
}

TPColor TextColorForHeight(const TPColor &Current, double OldHeight, double NewHeight)
{
    const bool oldHigh = OldHeight > TextBlockColourHeight, newHigh = NewHeight > TextBlockColourHeight;
    if (OldHeight == NewHeight || oldHigh == newHigh)
        return Current;
    return TextBlockLineColour(NewHeight);
}
