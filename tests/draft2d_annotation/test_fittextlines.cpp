#include "draft2d/annotation/TextFit.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/gprdat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Height 5 and width factor 1: a blank counts 0.6 * 5 = 3 units, and the
// measure below gives every character 3 units, so widths are character
// counts times 3 and a width of 3n + 1 holds n characters.
constexpr double Height = 5;
const TTextFitStyle Upright{QString(), 1.0, false};
double FixedMeasure(const QString &Text)
{
    return 3.0 * double(Text.size());
}
double Chars(int N)
{
    return 3.0 * N + 1;
}

QStringList Fit(QStringList Lines, double Width, const TTextFitStyle &Style = Upright)
{
    FitTextLines(Lines, Height, Width, Style, FixedMeasure);
    return Lines;
}

} // namespace

TEST(FitTextLines, BreaksAtFixedWidths)
{
    struct Case
    {
        const char *Name;
        QStringList In;
        int Width;   // characters
        QStringList Out;
    };
    const Case cases[] = {
        {"paragraph lines are joined", {"один два", "три"}, 40, {"один два три"}},
        {"words wrap", {"один два три"}, 8, {"один два", "три"}},
        // The full stop leaves the word to be hyphenated and is put back
        // after its last part.
        {"full stop after the last part", {"ааа конструкция."}, 12, {"ааа кон-", "струкция."}},
        {"full stop follows the last part", {"конструкция."}, 9, {"конструк-", "ция."}},
        {"a star token is one word without its stars", {"x *ааа ббб* y"}, 5, {"x", "ааа ббб", "y"}},
        {"a star token on a wide line", {"x *ааа ббб* y"}, 40, {"x ааа ббб y"}},
        {"a star token to the line's end", {"x *ааа ббб"}, 40, {"x ааа ббб"}},
        {"three blanks start a paragraph", {"один два", "   три"}, 40, {"один два", "   три"}},
        {"an empty line stays", {"один", "", "два"}, 40, {"один", "", "два"}},
        {"empty lines alone", {"", ""}, 40, {"", ""}},
        {"a word that cannot break overflows alone", {"а Подъезднаяплощадка б"}, 8,
         {"а", "Подъезднаяплощадка", "б"}},
        {"a hyphenated word over three lines", {"шероховатость"}, 6, {"шеро-", "хова-", "тость"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Fit(c.In, Chars(c.Width)), c.Out) << c.Name;
}

TEST(FitTextLines, WidthZeroOrLessLeavesTheLines)
{
    const QStringList in{"один   два", "", "   три *x*"};
    EXPECT_EQ(Fit(in, 0), in);
    EXPECT_EQ(Fit(in, -5), in);
    QStringList drafting = in;
    FitTextLines(drafting, 3.5, 0);
    EXPECT_EQ(drafting, in);
}

TEST(FitTextLines, ItalicLeavesRoomForTheSlant)
{
    // 5 * cot 75° = 1.3397...: "аа бб" is 15 units wide.
    const TTextFitStyle italic{QString(), 1.0, true};
    const double slant = Height / std::tan(75 * M_PI / 180);
    EXPECT_NEAR(slant, 1.34, 0.005);
    EXPECT_EQ(Fit({"аа бб"}, 15 + slant - 0.001, italic), QStringList({"аа", "бб"}));
    EXPECT_EQ(Fit({"аа бб"}, 15 + slant + 0.001, italic), QStringList({"аа бб"}));
    EXPECT_EQ(Fit({"аа бб"}, 15.001), QStringList({"аа бб"}));
}

TEST(FitTextLines, MeasuresAtSheetScaleOneAndRestoresIt)
{
    TDraftValueScope<double> scale(DraftState().mstb, 2.5);
    std::vector<double> seen;
    QStringList lines{"один два три четыре"};
    FitTextLines(lines, Height, Chars(8), Upright, [&](const QString &T) {
        seen.push_back(DraftState().mstb);
        return FixedMeasure(T);
    });
    ASSERT_FALSE(seen.empty());
    for (double m : seen)
        EXPECT_EQ(m, 1.0);
    EXPECT_EQ(DraftState().mstb, 2.5);

    // Exceptions out of the measure restore it too.
    QStringList again{"один"};
    EXPECT_THROW(FitTextLines(again, Height, 10, Upright, [](const QString &) -> double { throw 1; }), int);
    EXPECT_EQ(DraftState().mstb, 2.5);
}

TEST(FitTextLines, DraftingFontLinesFitTheirWidth)
{
    // With the drafting font at a sheet scale that is not 1: the lines are
    // measured as drawn at scale 1, every line that holds more than one word
    // fits the width, and removing the breaks gives the text back.
    TDraftValueScope<double> scale(DraftState().mstb, 4.0);
    const QString text = QString::fromUtf8(
        "Неуказанные предельные отклонения размеров отверстий и валов по квалитету четырнадцать, "
        "шероховатость поверхностей облицовки не более установленной, конструкция соединений "
        "объявлена в спецификации. Подъезд к изделию свободный.");
    const double h = 3.5, width = 60;
    QStringList lines{text};
    FitTextLines(lines, h, width);
    ASSERT_GT(lines.size(), 3);
    const TTextFitStyle style = TextSettingsFitStyle();
    const double slant = h / std::tan(75 * M_PI / 180);
    QString joined;
    for (const QString &l : lines) {
        ASSERT_FALSE(l.isEmpty());
        EXPECT_FALSE(l.endsWith(u' '));
        DraftState().mstb = 1.0;
        const double w = TextWidthMstb(style.FontName, false, l, h, style.Suzhenie);
        DraftState().mstb = 4.0;
        if (l.contains(u' ')) {
            EXPECT_LE(w + slant, width + 1e-9) << qPrintable(l);
        }
        if (l.endsWith(u'-'))
            joined += l.chopped(1);
        else
            joined += l + u' ';
    }
    EXPECT_EQ(joined.trimmed(), text);
    EXPECT_EQ(DraftState().mstb, 4.0);
}

TEST(FitTextLines, ALoneFullStopThatDoesNotFitIsKept)
{
    EXPECT_EQ(Fit({"."}, 0.5), QStringList({"."}));
    EXPECT_EQ(Fit({"ааа ."}, Chars(3)), QStringList({"ааа", "."}));
}

TEST(FitTextLines, DraftingMeasureGivesTheTextMeasuresWidths)
{
    // Texts measured one after another as a line grows, with markup, drafting
    // symbols, Greek, Roman numerals, a character outside the plane and
    // characters beyond the kept ones among plain Russian and Latin.
    const TTextFitStyle style{QString(), 0.8, true};
    const double h = 3.5;
    TDraftingTextMeasure m(style, h);
    const QStringList pieces = QString::fromUtf8(
        "Шероховатость Ra#1$2 поверхностей !1;2! не &3Ra;;& более ±0,2 мм, угол 90° "
        "α β Ⅳ detail 😀 конструкция — «кавычки» ∅12 R3 ## $$ !!")
                                   .split(u' ');
    QString line;
    for (const QString &p : pieces) {
        for (const QString &t : {line + p, line + u' ' + p, p, line}) {
            const double want = TextWidthMstb(style.FontName, false, t, h, style.Suzhenie);
            EXPECT_NEAR(m(t), want, 1e-9 * (1 + want)) << qPrintable(t);
        }
        line += u' ' + p;
    }
}

TEST(FitTextLines, FittingWithTheDraftingFontMatchesItsMeasure)
{
    QString text;
    for (int i = 0; i < 8; ++i)
        text += QString::fromUtf8("Неуказанные предельные отклонения размеров ±0,2 мм, шероховатость Ra#1$2 "
                                  "облицовки не более !1;2! конструкция соединений по ГОСТ 123-45. ");
    const TTextFitStyle style = TextSettingsFitStyle();
    for (double width : {30.0, 47.5, 90.0, 175.0}) {
        QStringList fast{text, QString(), QStringLiteral("   ") + text};
        QStringList plain = fast;
        FitTextLines(fast, 3.5, width);
        FitTextLines(plain, 3.5, width, style, [&](const QString &T) {
            return TextWidthMstb(style.FontName, false, T, 3.5, style.Suzhenie);
        });
        EXPECT_EQ(fast, plain) << width;
    }
}
