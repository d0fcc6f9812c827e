// Free text turned into drawing text lines: Russian words split into the
// parts at which a line may break (by vowel/consonant patterns), lines
// re-flowed to a width with hyphens at those parts, and the technical
// requirements of a sheet fitted and placed above and beside its title block.
//
// Widths are drawing units measured with the drafting text measure at the
// sheet scale 1.0, which the fitting sets for its own duration on the calling
// thread. The text settings are read (and, by the placement, written) on the
// main thread only; other threads fit with the settings' start-up values.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The most parts a word is split into; a word that would make more stays whole.
inline constexpr int HyphenPartsMax = 256;

// The parts of a word: Count parts of the lengths Parts[0..Count-1] (in
// characters), one after another, covering the word; the other entries 0.
// Count 1: the word is not split (Parts[0] is then its length).
struct THyphenParts
{
    int Count = 1;
    std::array<int32_t, HyphenPartsMax> Parts{};
};

// Splits a word (no blanks) into its parts. A word of fewer than 4
// characters, or with a character that is neither a lower-case Russian vowel
// nor a consonant (a capital, ё, a digit, punctuation, a Latin letter), is
// not split. No part but the first begins with ъ, ь or a double quote, and
// no part but the last is shorter than 2 letters.
void HyphenateWord(QStringView Word, THyphenParts &Result);
THyphenParts HyphenateWord(QStringView Word);

// How fitted lines are set: the font (empty: the drafting font), the width
// factor and whether the lines will be drawn italic (the slant needs room).
struct TTextFitStyle
{
    QString FontName;
    double Suzhenie = 1.0;
    bool Italic = true;
};

// The text settings' style on the main thread, their start-up values elsewhere.
TTextFitStyle TextSettingsFitStyle();

// The width of a text line in drawing units at the fitting's height.
using TTextMeasure = std::function<double(const QString &Text)>;

// The width of texts in the drafting font (not italic) at a height and width
// factor, in drawing units at the sheet scale of its first use (which must
// not change while it is used), as TextWidthMstb gives it. The drafting layout sets no kerning, so a text without markup
// or drafting symbols is as wide as its characters together: their widths
// are measured once, and a text that begins like the one measured before
// (a line growing word by word) adds only its new characters.
class TDraftingTextMeasure
{
public:
    TDraftingTextMeasure(const TTextFitStyle &Style, double Height);
    ~TDraftingTextMeasure();
    TDraftingTextMeasure(const TDraftingTextMeasure &) = delete;
    TDraftingTextMeasure &operator=(const TDraftingTextMeasure &) = delete;

    double operator()(const QString &Text);

private:
    // The characters whose widths are kept (Latin, Greek and Cyrillic).
    static constexpr int CachedChars = 0x500;
    // Laid out character by character: no markup, no drafting symbol.
    bool Plain(QChar C);
    double Whole(const QString &Text) const;

    QString FFontName;
    double FScaleX;
    double FHeight;
    std::array<double, CachedChars> FWidths;   // -1: not measured yet
    std::array<int8_t, CachedChars> FPlain;    // -1: not looked at yet
    QString FLast;                             // the plain text measured last
    std::vector<double> FSums{0.0};            // its widths up to each character
};

// Re-flows Lines into lines no wider than Width at the text height Height
// (both drawing units), in the text settings' style, measured with the
// drafting font (not italic). Paragraph lines are joined; a line starting
// with three blanks and an empty line start new lines; over-long words break
// with a hyphen at their parts; a run "*...*" is one token (without the
// stars) that never breaks. A Width of 0 or less leaves Lines as they are.
void FitTextLines(QStringList &Lines, double Height, double Width);
// The same in a given style with a given measure.
void FitTextLines(QStringList &Lines, double Height, double Width, const TTextFitStyle &Style,
                  const TTextMeasure &Measure);

// Fits Lines (in place) for the title block of the current sheet at the text
// height Height and places them as one text composite in the current layer of
// the sheet view, in one column above the title block or, on formats A0 to
// A3, in a second column beside the first; one undo step. Sets the text
// settings' width factor to 1 and italic on. A failure places nothing and
// leaves the pending error text set: "Файл пуст" (nothing to place),
// "остаток > 0" (the lines do not fit) or "На листе нет штампа" (no current
// sheet or no title block in that layer).
void PlaceTechRequirements(QStringList &Lines, double Height);
