// The texts of the title block and the roughness mark (see KomShtamp.h).
#include "draft2d/annotation/KomShtamp.h"

#include "draft2d/annotation/TextFit.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include "core/Localization.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The text settings' font; the title block is always italic.
QString ShtampFontName()
{
    return TextSettingsFitStyle().FontName;
}

// Position is in paper millimetres and is scaled here, while Height is passed on unscaled. Angle
// is in radians. Empty text or a missing result buffer adds nothing.
void ShtampText(const QString &Text, double X, double Y, double Height, double Factor, double Angle,
                uint8_t Align, int LineType = 2)
{
    TDraftState &s = DraftState();
    if (!s.OutBufer || Text.isEmpty())
        return;
    AddText(*s.OutBufer, s.LineTypeColors[size_t(LineType)], ShtampFontName(), true, Angle, Height, Factor, Align, 0,
            Pnt{X / s.mstb, Y / s.mstb}, Text);
}

// The cell is known only by its title, either the Russian text or its translation in the current
// language. A cell with any other title is not repeated in the box.
bool ShtampIsDesignation(const QString &Title)
{
    return Title == QStringLiteral("Номер детали") || Title == TranslateText(QStringLiteral("Номер детали"));
}

// The designation repeated in its box: upper left at 180 degrees where the
// box is there (landscape sheets and A4 of multiplicity 1), else upper right
// at 90 degrees.
void ShtampDesignation(const TMasStamp &Cell, const TListStamp &List, double W, double H, int Count)
{
    const bool upperLeft = (List.Nomf == 4 && List.Kratf == 1) || List.Orienf == 0;
    // A third line is not repeated. A three-line cell therefore shows its first two lines here at
    // h2, though the cell itself uses h3.
    const int lines = std::min(Count, 2);
    const double h = lines == 1 ? Cell.h1 : Cell.h2;
    for (int i = 0; i < lines; ++i) {
        QString text = Cell.s[size_t(i)];
        if (text.isEmpty())
            text = QStringLiteral(" ");
        const double w = StampTextWidth(text, h);
        // Text gets 65 of the box's 70 mm. A width of 100 is squeezed by 0.65 and starts
        // unshifted; a width of 45 keeps factor 1 and is shifted by 10 to centre it.
        const double factor = w >= 65 ? 65 / w : 1.0;
        const double shift = w >= 65 ? 0 : (65 - w) / 2;
        if (upperLeft) {
            // At 180 degrees the text runs left from x = 88 and its letters hang below the
            // baseline, so the first line takes the lower y. Turned upright, it reads as the upper
            // one.
            const double y = lines == 1 ? H - 8 : (i == 0 ? H - 12.6 : H - 6.3);
            ShtampText(text, 88 - shift, y, h, factor, std::numbers::pi, 0);
        } else {
            // At 90 degrees the text runs up the sheet and its letters point left, so the first
            // line lies further left.
            const double x = lines == 1 ? W - 7 : (i == 0 ? W - 12.7 : W - 6.4);
            ShtampText(text, x, H - 73 + shift, h, factor, std::numbers::pi / 2, 0);
        }
    }
}

} // namespace

double StampTextWidth(const QString &Text, double Height)
{
    // The measured width is in drafting units; multiplying by mstb undoes the division that
    // ShtampText applies to positions.
    return TextWidthMstb(ShtampFontName(), true, Text, Height, 1.0) * DraftState().mstb;
}

int StampCellLineCount(const TMasStamp &Cell)
{
    if (Cell.s[0].isEmpty())
        return 0;
    if (Cell.s[1].isEmpty())
        return Cell.s[2].isEmpty() ? 1 : 0;
    return Cell.s[2].isEmpty() ? 2 : 3;
}

TStampCellLayout LayoutStampCell(const TMasStamp &Cell, const TStampTextWidth &Width)
{
    constexpr double Margin = 2;
    constexpr double Loss = 4;
    constexpr double FractionLoss = 4;
    TStampCellLayout out;
    const int count = StampCellLineCount(Cell);
    if (count == 0)
        return out;
    // Y grows upwards from the block's lower edge, so GBottom is the cell's upper edge and GTop
    // its lower one. The lines are laid out downwards from GBottom.
    const double hc = Cell.GBottom - Cell.GTop;
    const double cw = Cell.GRight - Cell.GLeft;
    if (count == 3 && Cell.lin) {
        const double h = Cell.h3;
        const double w1 = Width(Cell.s[0], h);
        const double w2 = Width(Cell.s[1], h);
        const double w3 = Width(Cell.s[2], h);
        const double l = std::max(w2, w3);
        // One factor serves all three lines so that their letters match. A cell 50 wide with w1 =
        // 20 and l = 30 gives 46 / 50 = 0.92. Zero total width falls back to 1.
        double p = w1 + l != 0 ? (cw - FractionLoss) / (w1 + l) : 1.0;
        p = std::min(p, 1.0);
        // A cell of 4 mm or less leaves no width, and the layout stays empty, without a bar.
        if (p <= 0)
            return out;
        out.Lines.push_back({Cell.s[0], Cell.GLeft + Margin, Cell.GBottom - (hc - h) / 2 - h, h, p});
        // Three equal gaps: above, between and below the two stacked lines. With hc = 15 and h =
        // 3.5 the gap is about 2.67, and BarY comes out at 7.5, the middle of the cell.
        const double g = (hc - 2 * h) / 3;
        // The stacked lines start 2 mm after the squeezed first text. When p is below 1 the longer
        // one ends exactly at GRight: 2 + 18.4 + 2 + 27.6 = 50 in the example above.
        const double xf = Cell.GLeft + Margin + w1 * p + Margin;
        const double x2 = Cell.centr ? xf + (Cell.GRight - xf - p * w2) / 2 : xf;
        const double x3 = Cell.centr ? xf + (Cell.GRight - xf - p * w3) / 2 : xf;
        const double y2 = Cell.GBottom - g - h;
        const double y3 = y2 - g - h;
        out.Lines.push_back({Cell.s[1], x2, y2, h, p});
        out.Lines.push_back({Cell.s[2], x3, y3, h, p});
        out.Bar = true;
        // The wider line has the smaller or equal start, so the bar runs under its whole length, l
        // * p.
        out.BarX1 = std::min(x2, x3);
        out.BarX2 = out.BarX1 + l * p;
        out.BarY = y3 + h + g / 2;
        return out;
    }
    double g = 0;
    double h = 0;
    // The free height is split into one gap more than there are lines. For three lines with hc =
    // 10 and h = 2.5 the gap is 0.625, and the baselines lie 6.875, 3.75 and 0.625 above GTop.
    // Height is never reduced, so lines too tall for the cell give a negative gap and overlap.
    switch (count) {
    case 1:
        h = Cell.h1;
        g = (hc - h) / 2;
        break;
    case 2:
        h = Cell.h2;
        g = (hc - 2 * h) / 3;
        break;
    default:
        h = Cell.h3;
        g = (hc - 3 * h) / 4;
        break;
    }
    double y = Cell.GBottom;
    for (int i = 0; i < count; ++i) {
        const QString &text = Cell.s[size_t(i)];
        const double w = Width(text, h);
        // Unlike in the ruled cell, each line gets its own factor, so a short line stays
        // unsqueezed beside a long one.
        double p = w != 0 ? (cw - Loss) / w : 1.0;
        p = std::min(p, 1.0);
        const double x = Cell.centr ? (cw - w * p) / 2 + Cell.GLeft : Cell.GLeft + Margin;
        y = y - g - h;
        // A cell narrower than its margins has no room: a negative factor
        // would mirror the text.
        if (p > 0)
            out.Lines.push_back({text, x, y, h, p});
    }
    return out;
}

bool LayoutStampTitle(const TMasStamp &Cell, const TStampTextWidth &Width, TStampTextLine &Line)
{
    const double w = Width(Cell.fics_txt, Cell.h1);
    // A cell 10 wide and a title 16 wide give 8 / 16 = 0.5. On failure Line is left untouched.
    double d = w != 0 ? (Cell.GRight - Cell.GLeft - 2) / w : 1.0;
    d = std::min(d, 1.0);
    if (d <= 0)
        return false;
    const double x = Cell.centr ? (Cell.GRight - Cell.GLeft - w * d) / 2 + Cell.GLeft : Cell.GLeft + 1;
    Line = {Cell.fics_txt, x, Cell.GTop + 1.0, Cell.h1, d};
    return true;
}

void DrawStampCellText(const TMasStamp &Cell, const TListStamp &List, double W, double H)
{
    // The same origin as the grid in DrawStampAndFrame. W is cut here too because the function can
    // be called on its own with an uncut size.
    const double x0 = std::trunc(W) - 190;
    const double y0 = 5;
    const TStampCellLayout layout = LayoutStampCell(Cell, StampTextWidth);
    for (const TStampTextLine &l : layout.Lines)
        ShtampText(l.Text, x0 + l.X, y0 + l.Y, l.Height, l.Factor, 0, 0);
    if (layout.Bar) {
        TDraftState &s = DraftState();
        if (s.OutBufer) {
            LIN bar;
            bar.pl1 = {(x0 + layout.BarX1) / s.mstb, (y0 + layout.BarY) / s.mstb};
            bar.pl2 = {(x0 + layout.BarX2) / s.mstb, (y0 + layout.BarY) / s.mstb};
            AddLin(s.OutBufer, s.LineTypeColors[1], 1, 0, 0, -1, bar);
        }
    }
    // The repeat depends on the line count and not on the layout, so a cell too narrow for its own
    // text still fills the designation box.
    const int count = StampCellLineCount(Cell);
    if (count > 0 && List.NomerStamp >= 1 && List.NomerStamp <= 2 && ShtampIsDesignation(Cell.fics_txt))
        ShtampDesignation(Cell, List, std::trunc(W), std::trunc(H), count);
}

void DrawStampExtraTexts(const TListStamp &List, double W, double H)
{
    W = std::trunc(W);
    H = std::trunc(H);
    const double x0 = W - 190;
    const double y0 = 5;
    for (int i = 0; i < List.Count(); ++i) {
        const TMasStamp &c = List.Items(i);
        if (!c.fics) {
            DrawStampCellText(c, List, W, H);
            continue;
        }
        TStampTextLine l;
        if (LayoutStampTitle(c, StampTextWidth, l))
            ShtampText(l.Text, x0 + l.X, y0 + l.Y, l.Height, l.Factor, 0, c.centr ? 1 : 0);
    }

    const QString copied = TranslateText(QStringLiteral("Копировал"));
    // 92.5 is the middle of the 185 mm block. At y = 1, letters 3.5 high stay in the 5 mm strip
    // below the frame.
    ShtampText(copied, x0 + 92.5 - StampTextWidth(copied, 3.5) / 2, 1, 3.5, 1, 0, 1);

    QString format = TranslateText(QStringLiteral("Формат")) + QStringLiteral(" A") +
                     QString::number(List.Nomf < 5 ? List.Nomf : 0);
    if (List.Kratf > 1 && List.Kratf < 10)
        format += QStringLiteral("\\32") + QString::number(List.Kratf);
    else if (List.Kratf == 10)
        format += QStringLiteral("\\3210");
    // Conversion comes before measuring, so the width used for centring is that of the string
    // actually drawn.
    format = TFontRenderer::ConvertText(format);
    ShtampText(format, x0 + 160 - StampTextWidth(format, 3.5) / 2, 1, 3.5, 1, 0, 1);

    struct TMarginTitle
    {
        const char16_t *Text;
        double Y;
    };
    // Each title starts 1 mm above the bottom of its margin box: the boxes of ShtampMargin begin
    // at 5, 30, 65, 90 and 115 on the sheet.
    static constexpr TMarginTitle margin[] = {
        {u"Инв. № подл.", 6}, {u"Подп. и дата", 31}, {u"Взам. инв. №", 66},
        {u"Инв.№ дубл.", 91}, {u"Подп. и дата", 116},
    };
    const double up = std::numbers::pi / 2;
    for (const TMarginTitle &m : margin)
        ShtampText(TranslateText(QString::fromUtf16(m.Text)), 12, m.Y, 3, 0.9, up, 0);
    // Must match the condition under which DrawStampAndFrame draws ShtampMarginColumns, or these
    // titles stand without boxes.
    if ((List.NomerStamp == 1 || List.NomerStamp == 3) && List.wsp_graf) {
        ShtampText(TranslateText(QStringLiteral("Справ. №")), 12, 173, 3, 1, up, 0);
        ShtampText(TranslateText(QStringLiteral("Перв. примен.")), 12, 233, 3, 1, up, 0);
    }
}

void DrawRoughnessSign(int Kind, const QString &Text, double X, double Y)
{
    TDraftState &s = DraftState();
    if (!s.OutBufer)
        return;
    TOblBufer *const previous = s.OutBufer;
    const double m = s.mstb;
    const double x0 = X - 32;
    const double y0 = Y - 30;
    AddSpecznak(*s.OutBufer, Kind, Pnt{x0 / m, y0 / m});
    // The buffer is read again because AddSpecznak may have switched it to the sign's own. The
    // caller's buffer is put back at the end, so a return added in between would send later output
    // into the sign.
    TOblBufer *const sign = s.OutBufer;
    const auto line = [&](int Type, double X1, double Y1, double X2, double Y2) {
        LIN l;
        l.pl1 = {X1 / m, Y1 / m};
        l.pl2 = {X2 / m, Y2 / m};
        AddLin(sign, s.LineTypeColors[size_t(Type)], Type, 0, 0, -1, l);
    };
    line(1, x0, y0, x0 + 7.35, y0 + 15);
    line(1, x0, y0, x0 - 5, y0 + 10);
    if (Kind == 3 || Kind == 5)
        line(1, x0 + 4.9, y0 + 10, x0 - 5, y0 + 10);
    if (Kind == 4 || Kind == 6) {
        OKR o;
        // The centre is about 2.33 mm from the right arm and 2.37 mm from the left, so a radius of
        // 2.4 makes the circle practically touch both.
        o.pl1 = {x0 / m, (y0 + 5.3) / m};
        o.RO = 2.4 / m;
        AddOkr(sign, s.LineTypeColors[1], 1, -1, o);
    }
    if (Kind >= 2 && Kind <= 4) {
        const double x1 = x0 + 11;
        line(2, x1, y0, x1 - 2.5, y0 + 5);
        line(2, x1, y0, x1 + 6, y0 + 10);
        struct TUV
        {
            double U, V;
        };
        // Two polylines that bulge outwards like a pair of brackets. Dividing by 16.5 scales them
        // to millimetres: the top value, 104, becomes about 6.3.
        static constexpr TUV right[] = {{5, 104}, {10, 90}, {15, 65}, {15, 35}, {10, 10}, {5, 5}};
        static constexpr TUV left[] = {{15, 104}, {10, 90}, {5, 65}, {5, 35}, {10, 10}, {15, 5}};
        for (int i = 0; i < 5; ++i)
            line(2, x1 + 17 + right[i].U / 16.5, y0 + right[i].V / 16.5, x1 + 17 + right[i + 1].U / 16.5,
                 y0 + right[i + 1].V / 16.5);
        for (int i = 0; i < 5; ++i)
            line(2, x1 + 4 + left[i].U / 16.5, y0 + left[i].V / 16.5, x1 + 4 + left[i + 1].U / 16.5,
                 y0 + left[i + 1].V / 16.5);
    }
    if (!Text.isEmpty()) {
        const double w = StampTextWidth(Text, 7);
        // Short text is centred 7 mm left of the tip, long text ends at the tip, so neither
        // reaches the right arm. Width 10 runs from x0 - 12 to x0 - 2, width 20 from x0 - 20 to
        // x0; at 14 both rules agree.
        const double x = w / 2 > 7 ? x0 - w : x0 - w / 2 - 7;
        AddText(*sign, s.LineTypeColors[2], ShtampFontName(), true, 0, 7, 1, 0, 0, Pnt{x / m, (y0 + 12) / m}, Text);
    }
    s.OutBufer = previous;
}
