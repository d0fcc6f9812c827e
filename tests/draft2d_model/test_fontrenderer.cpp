/*
 * Checks how marked-up drafting text is measured and laid out, mostly without painting anything.
 * Widths come from W, positions from Runs, which catches each piece of text through a hook, and
 * both are compared with arithmetic on the widths of single pieces. Strokes and circles are
 * collected in an element buffer instead, and one line is painted and compared with a stored
 * picture. Scale settings live in the drafting state and the hook is global to these calls, so
 * code that changes them has to put them back.
 */
#include "draft2d/model/FontRenderer.h"

#include "DraftFixtures.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

constexpr double H = 5;

// Measures with a null painter, so no paint device is needed. An empty Font selects the drafting
// font, which makes the plain call the reference for most expected values.
double W(const QString &T, double Height = H, const QString &Font = {}, bool Italic = false)
{
    return TFontRenderer::TextWidth(nullptr, Italic, 0, Height, 1, T, Font);
}

struct TRun
{
    QString Text;
    double X, Y, Height;
};

// The runs a drawing of T hands to the run hook, at the origin, level.
std::vector<TRun> Runs(const QString &T, const QString &Font = {})
{
    std::vector<TRun> runs;
    // The hook holds a reference to the local vector. It has to be cleared before the function
    // returns, or a later DrawText would write into a dead object.
    TextRunHook() = [&](const T2DMatrix &M, const QString &Text, double Height) {
        runs.push_back({Text, M.m31, M.m32, Height});
    };
    TFontRenderer::DrawText(nullptr, false, 0, H, 1, 0, 0, T, Font, nullptr);
    TextRunHook() = nullptr;
    return runs;
}

class FontRendererTest : public DraftModelTest
{
};

TEST_F(FontRendererTest, EveryDraftingSymbolHasAnOutlineOfANamedFace)
{
    using S = TGlyphSource;
    struct TCase
    {
        // Index is the number expected from GetSpecialSymbolCode, Source the origin of the outline
        // when the drafting font is asked for. Numbers missing from the table are not slips: the
        // old text escapes give 19, 20, 21 and 27, for instance, to the plain letters M, C, R and
        // Z.
        char16_t Code;
        int Index;
        S Source;
    };
    // The drafting font's own outlines, the symbol face's, and ours.
    const TCase cases[] = {
        {0x23E4, 0, S::Face},      {0x23E5, 1, S::Face},      {0x25EF, 2, S::Fallback},
        {0x232D, 3, S::Face},      {0x2017, 4, S::Fallback},  {0x2AFD, 5, S::Face},
        {0x23CA, 6, S::Face},      {0x222B, 7, S::Fallback},  {0x233E, 8, S::OwnOutline},
        {0x232F, 9, S::Face},      {0x2316, 10, S::Face},     {0x2A30, 11, S::OwnOutline},
        {0x2197, 12, S::Face},     {0x21C8, 13, S::Fallback}, {0x2312, 14, S::Face},
        {0x2313, 15, S::Face},     {0x24C2, 16, S::Face},     {0x24C8, 17, S::Face},
        {0x24C5, 18, S::Face},     {0x25FA, 22, S::Fallback}, {0x235C, 23, S::OwnOutline},
        {0x235B, 24, S::OwnOutline}, {0x23D4, 25, S::OwnOutline}, {0x23D5, 26, S::OwnOutline},
        {0x2290, 28, S::Fallback}, {0x2300, 29, S::Face},     {0x2395, 30, S::OwnOutline},
        {0x00B1, 31, S::Face},     {0x2A2F, 32, S::Fallback}, {0x00A7, 33, S::Face},
        {0x00B0, 34, S::Face},     {0xFFF8, 35, S::OwnOutline}, {0x2220, 36, S::Face},
        {0x29A3, 37, S::OwnOutline}, {0x22B2, 38, S::Fallback}, {0x22B3, 39, S::Fallback},
        {0x2264, 40, S::Face},     {0x2265, 41, S::Face},     {0x2248, 42, S::Face},
        {0x00B9, 45, S::Face},     {0x2731, 49, S::Fallback}, {0x2260, 51, S::Face},
        {0x0027, 52, S::Face},
    };
    // Together with the scan below, this count proves that the table is the complete set: each row
    // is a symbol, the rows differ, and the scan finds as many. A new symbol needs a new row and
    // both counts raised.
    ASSERT_EQ(std::size(cases), 43u);
    TFontRenderer &r = GetFontRenderer();
    for (const TCase &c : cases) {
        SCOPED_TRACE(QString::number(c.Code, 16).toStdString());
        EXPECT_EQ(TFontRenderer::GetSpecialSymbolCode(QChar(c.Code)), c.Index);
        EXPECT_TRUE(TFontRenderer::IsSpecialSymbol(QChar(c.Code)));
        EXPECT_EQ(r.GlyphSourceOf({}, c.Code), c.Source);
        EXPECT_GT(W(QString(QChar(c.Code))), 0);
    }
    // Nothing else of the plane is a drafting symbol.
    int symbols = 0;
    // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would not
    // end.
    for (int u = 0; u <= 0xFFFF; ++u)
        symbols += TFontRenderer::GetSpecialSymbolCode(QChar(char16_t(u))) >= 0;
    EXPECT_EQ(symbols, 43);
    EXPECT_EQ(TFontRenderer::GetSpecialSymbolCode(u'A'), -1);
    // IsSpecialSymbol accepts more than the numbered symbols. Roman numerals and Greek letters are
    // not among the 43 codes, yet they count as special.
    EXPECT_TRUE(TFontRenderer::IsSpecialSymbol(QChar(0x2163)));   // Roman four
    EXPECT_TRUE(TFontRenderer::IsSpecialSymbol(QChar(0x03B2)));   // beta
}

TEST_F(FontRendererTest, UnknownNamesShareTheDraftingFontsMetrics)
{
    TFontRenderer &r = GetFontRenderer();
    const TFontMetricsCacheItem &draft = r.GetMetrics({});
    EXPECT_EQ(draft.FontName, DraftingFontFamily());
    EXPECT_EQ(draft.FontName, QStringLiteral("osifont"));
    EXPECT_GT(draft.CapHeight, 0);
    EXPECT_LT(draft.CapHeight, draft.Ascent + 1);
    // Addresses are compared, not values: an unknown family must yield the very cache entry of the
    // drafting font. The references held here also have to survive the later lookups.
    EXPECT_EQ(&r.GetMetrics(QStringLiteral("GostVorta")), &draft);
    EXPECT_EQ(&r.GetMetrics(QStringLiteral("No Such Family 0815")), &draft);
    const TFontMetricsCacheItem &dejavu = r.GetMetrics(QStringLiteral("DejaVu Sans"));
    EXPECT_NE(&dejavu, &draft);
    EXPECT_EQ(dejavu.FontName, QStringLiteral("DejaVu Sans"));
    // The cap height is the height: a "0" of any face scales to it.
    EXPECT_NEAR(W(QStringLiteral("0"), 10, QStringLiteral("DejaVu Sans")) / W(QStringLiteral("0"), 5, QStringLiteral("DejaVu Sans")), 2, 1e-9);
}

TEST_F(FontRendererTest, MarkupLaysOutIndicesFractionsAndSigns)
{
    const double a = W("a"), b = W("b"), hash = W("##");
    // A doubled markup character is that character once; a lone one at the
    // end draws nothing.
    EXPECT_NEAR(W("a##b"), a + hash + b, 1e-9);
    EXPECT_NEAR(W("ab#"), W("ab"), 1e-9);
    EXPECT_DOUBLE_EQ(W("!"), 0);
    EXPECT_TRUE(Runs("!").empty());
    EXPECT_DOUBLE_EQ(W(""), 0);
    // Empty text gives a box at zero, not at the start point (3, 4) passed in.
    const T2DRect empty = TFontRenderer::TextGabarits(nullptr, false, H, 1, 3, 4, QString(), {});
    EXPECT_EQ(empty.Left, 0);
    EXPECT_EQ(empty.Top, 0);

    // Upper and lower index over the same place, advancing by the wider.
    const double i2 = W("2", 0.7 * H), i345 = W("345", 0.7 * H);
    EXPECT_NEAR(W("a#2$345$b"), a + i345 + b, 1e-9);
    // The upper index may be closed by its own # before the lower one opens; the layout is the
    // same as when $ ends it directly.
    EXPECT_NEAR(W("a#2#$345$b"), a + i345 + b, 1e-9);
    const std::vector<TRun> idx = Runs("a#2$345");
    ASSERT_EQ(idx.size(), 3u);
    EXPECT_EQ(idx[1].Text, "2");
    EXPECT_NEAR(idx[1].X, a, 1e-9);
    // With a height of 5 the upper index sits 3.5 above the base line and the lower one 1.75 below
    // it. Both start at x = a, right after the letter.
    EXPECT_NEAR(idx[1].Y, 0.7 * H, 1e-9);
    EXPECT_NEAR(idx[1].Height, 0.7 * H, 1e-9);
    EXPECT_NEAR(idx[2].X, a, 1e-9);
    EXPECT_NEAR(idx[2].Y, -0.35 * H, 1e-9);
    // Guards the premise of the width checks above: they show that the wider index sets the
    // advance only if 345 really is wider than 2.
    EXPECT_GT(i345, i2);

    // A fraction: both parts centred on the wider, at the full height.
    const double w1 = W("1"), w22 = W("22");
    EXPECT_NEAR(W("!1;22!"), w22, 1e-9);
    const std::vector<TRun> fr = Runs("!1;22!x");
    ASSERT_EQ(fr.size(), 3u);
    EXPECT_EQ(fr[0].Text, "1");
    EXPECT_NEAR(fr[0].X, (w22 - w1) / 2, 1e-9);
    // Half the height plus a gap of 1 puts the numerator at 3.5 and the denominator at -3.5. The
    // text after the fraction starts at the width of the wider part.
    EXPECT_NEAR(fr[0].Y, 0.5 * H + 1, 1e-9);
    EXPECT_EQ(fr[1].Text, "22");
    EXPECT_NEAR(fr[1].Y, -0.5 * H - 1, 1e-9);
    EXPECT_NEAR(fr[2].X, w22, 1e-9);
    // A missing closing "!" takes the rest.
    EXPECT_NEAR(W("!1;22"), w22, 1e-9);

    // A roughness sign: the value above and left of the sign, the shelf texts
    // beside it; a digit outside 1..6 makes it plain text.
    const std::vector<TRun> sign = Runs("&3Ra;up;down&");
    ASSERT_EQ(sign.size(), 3u);
    EXPECT_EQ(sign[0].Text, "Ra");
    EXPECT_NEAR(sign[0].X, 0, 1e-9);
    EXPECT_NEAR(sign[0].Y, H + 2, 1e-9);
    EXPECT_EQ(sign[1].Text, "up");
    // Only a lower bound: the shelf text has to start beyond the width of the value less 4. The
    // heights are exact: 7 for the value, 12 for the upper text and 3 for the lower one.
    EXPECT_GT(sign[1].X, W("Ra") - 4 * H / 5);
    EXPECT_EQ(sign[2].Text, "down");
    EXPECT_NEAR(sign[1].Y, 2 * H + 2, 1e-9);
    EXPECT_NEAR(sign[2].Y, H - 2, 1e-9);
    EXPECT_NEAR(sign[2].X, sign[1].X, 1e-9);
    const std::vector<TRun> plain = Runs("&7abc");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].Text, "&7abc");

    // Spaces are measured, trailing ones too.
    EXPECT_GT(W("   "), 0);
    EXPECT_NEAR(W("a   "), a + W("   "), 1e-9);
}

TEST_F(FontRendererTest, MarkupLinesGoToTheBuffer)
{
    TOblBufer buf(1);
    const TPColor red{0x0000FF, false};
    // The height 5.04 is chosen to show the rounding: the bar lies at 2.5, half of 5, where the
    // unrounded height would give 2.52.
    DrawTextLine(1, red, {}, false, 0, 5.04, 1, {0, 0}, QStringLiteral("!1;22! &6a;b;c&"), &buf);
    std::vector<LIN> lines;
    int circles = 0;
    for (int i = 0; i < buf.Count(); ++i) {
        Primitiv p;
        buf.Items(i)->DaiGeom(p);
        EXPECT_EQ(buf.Items(i)->ColorEl, red);
        // The geometry is read as a line only after the element's kind says it is one. Elements
        // keep the order of drawing, so the fraction bar comes first in the list.
        if (buf.Items(i)->nom == ekLin)
            lines.push_back(p.L);
        circles += buf.Items(i)->nom == ekOkr;
    }
    // The fraction bar, the sign's two strokes and its shelf; the circles of
    // the digit 6 (inscribed and at the top).
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(circles, 2);
    EXPECT_NEAR(lines[0].yl1(), 2.5, 1e-9);   // half of the rounded height
    EXPECT_NEAR(lines[0].xl2() - lines[0].xl1(), W("22"), 1e-9);
}

TEST_F(FontRendererTest, DraftingSymbolsAreSetUprightInTheDraftingFont)
{
    const QString dejavu = QStringLiteral("DejaVu Sans");
    for (const QString &sym : {QStringLiteral("°"), QStringLiteral("±")}) {
        // Neither the requested face nor the italic flag may change the symbol. The next check
        // adds a letter, whose width must differ, to show that the face still applies to ordinary
        // text.
        EXPECT_NEAR(W(sym, H, dejavu, true), W(sym), 1e-9);
        EXPECT_NE(W("a" + sym, H, dejavu), W("a" + sym));
        // The symbol splits the text into three runs, because its font differs from that of the
        // digits on both sides.
        const std::vector<TRun> runs = Runs("12" + sym + "3", dejavu);
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[1].Text, sym);
    }
}

TEST_F(FontRendererTest, TextExtentTurnsTheBoxAboutTheStart)
{
    const QString t = QStringLiteral("A!1;2!b");
    // At scale 2 a height of 10 becomes 5 and a margin of 2 becomes 1, which is what the width and
    // margin checks below expect.
    DraftState().mstb = 2;   // heights are sheet millimetres
    const TTextCorners level = TextExtent({}, false, t, 0, 10, 1.5, 3, 4, 0);
    EXPECT_NEAR(level.LR.xp - level.LL.xp, TextWidthMstb({}, false, t, 10, 1.5), 1e-9);
    EXPECT_NEAR(TextWidthMstb({}, false, t, 10, 1.5), TFontRenderer::TextWidth(nullptr, false, 1.0, 5, 1.5, t, {}),
                1e-9);
    const TTextCorners turned = TextExtent({}, false, t, M_PI / 2, 10, 1.5, 3, 4, 0);
    const std::pair<Pnt, Pnt> pairs[] = {{level.LL, turned.LL}, {level.LR, turned.LR}, {level.UL, turned.UL},
                                         {level.UR, turned.UR}};
    for (const auto &[l, r] : pairs) {
        // A quarter turn about (3, 4) sends an offset (dx, dy) to (-dy, dx): a corner at (5, 4)
        // would land on (3, 6).
        EXPECT_NEAR(r.xp, 3 - (l.yp - 4), 1e-9);
        EXPECT_NEAR(r.yp, 4 + (l.xp - 3), 1e-9);
    }
    const TTextCorners margin = TextExtent({}, false, t, 0, 10, 1.5, 3, 4, 2);
    EXPECT_NEAR(margin.LL.xp, level.LL.xp - 1, 1e-9);
    EXPECT_NEAR(margin.UR.yp, level.UR.yp + 1, 1e-9);
    // Measuring must not leave drawing switched off for whatever is drawn next.
    EXPECT_FALSE(DraftState().DrawOff);
}

TEST_F(FontRendererTest, EachThreadMeasuresWithItsOwnFonts)
{
    const QString t = QStringLiteral("Чертёж 1:2 ±0,1");
    const double here = W(t);
    double there = 0;
    std::thread th([&] { there = W(t); });
    // The join comes before the comparison, since the other thread writes its result into a local
    // variable of this one.
    th.join();
    EXPECT_DOUBLE_EQ(there, here);
}

// A marked-up line drawn offscreen against its golden picture.
TEST_F(FontRendererTest, MarkedUpLineMatchesItsPicture)
{
    TImageTarget target(480, 120);
    TDraftState &s = DraftState();
    // At 6 pixels per millimetre the 480 by 120 image covers 80 by 20 mm; 119 is its last pixel
    // row.
    s.PixPerMmX = s.PixPerMmY = 6;
    s.PaintHeight = 119;
    target.Painter.setPen(Qt::black);
    TFontRenderer::DrawText(&target.Painter, false, 0.05, 5, 1, 2, 6, QStringLiteral("⌀20#+0,1$-0,2 !1;2! &3Ra 3,2;;&x"),
                            {}, nullptr);
    // Painting is ended before the image is compared, and the scale is put back first so that
    // later tests do not inherit it. The painter is then started again, leaving the target active
    // as it was received.
    target.Painter.end();
    s.PixPerMmX = s.PixPerMmY = 96 / 25.4;
    s.PaintHeight = 0;
    ExpectGolden(target.Image, QStringLiteral("markup_line.png"));
    target.Painter.begin(&target.Image);
}

} // namespace
