/*
 * Breaks text into lines of a limited width, hyphenating Russian words, and sets technical
 * requirements in columns on a sheet. FitTextLines feeds each input line to a TLineFitter, which
 * asks a measure for widths and HyphenateWord for break places. TDraftingTextMeasure is the
 * caching measure used with real fonts. PlaceTechRequirements fits its lines first, checks that
 * they all go into the columns, and only then adds elements to the layer.
 */
#include "draft2d/annotation/TextFit.h"

#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "platform/Threads.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Hyphenation

namespace {

// Classes of the letters а..я (U+0430..U+044F): 0 vowel, 1 consonant, 2 neither
// (ё is U+0451, outside the block, and so neither).
enum : uint8_t { clVowel = 0, clConsonant = 1, clNone = 2 };

// The two strings together cover all 32 letters, with the hard and soft signs counted as
// consonants. The "if (v)" tests skip the terminating zero of each literal, which would index
// outside the table.
constexpr std::array<uint8_t, 32> MakeLetterClasses()
{
    std::array<uint8_t, 32> t{};
    for (auto &c : t)
        c = clNone;
    for (char16_t v : u"уеэоаяиюы")
        if (v)
            t[v - u'а'] = clVowel;
    for (char16_t v : u"йцкнгшщзхъфвпрлджчсмтьб")
        if (v)
            t[v - u'а'] = clConsonant;
    return t;
}
constexpr std::array<uint8_t, 32> LetterClasses = MakeLetterClasses();

// Only lower-case letters have a class of 0 or 1. A capital, digit or Latin letter gives clNone,
// which makes HyphenateWord leave the whole word unbroken.
inline uint8_t LetterClass(char16_t C)
{
    if (C >= u'а' && C <= u'я')
        return LetterClasses[C - u'а'];
    return C == u'"' ? clConsonant : clNone;
}

inline bool IsSeparatorSign(char16_t C)
{
    return C == u'ъ' || C == u'ь' || C == u'"';
}

// A syllable pattern: its digits as the high bits of a byte (the first digit
// the highest), its length and the letters of the part it cuts off.
struct TSyllablePattern
{
    uint8_t Bits;
    uint8_t Length;
    uint8_t Split;
};

// A 1 stands for a consonant and a 0 for a vowel, as in LetterClass. "10110" becomes the byte
// 10110000 with length 5; a byte has room for eight digits at most.
constexpr TSyllablePattern MakePattern(const char *Digits, uint8_t Split)
{
    uint8_t bits = 0, n = 0;
    for (; Digits[n]; ++n)
        if (Digits[n] == '1')
            bits = uint8_t(bits | (0x80u >> n));
    return {bits, n, Split};
}

// Tried in this order, the longest first; the first match wins.
constexpr TSyllablePattern SyllablePatterns[] = {
    MakePattern("11011110", 4),
    MakePattern("1101101", 4), MakePattern("1011110", 3), MakePattern("1101110", 4), MakePattern("0101111", 5),
    MakePattern("1110110", 5),
    MakePattern("110110", 4), MakePattern("111010", 4), MakePattern("111001", 4), MakePattern("010110", 4),
    MakePattern("101110", 3), MakePattern("011110", 2), MakePattern("010111", 4),
    MakePattern("10110", 3), MakePattern("01110", 2), MakePattern("10100", 2), MakePattern("10010", 2),
    MakePattern("11010", 3), MakePattern("11001", 3), MakePattern("01010", 3),
    MakePattern("0110", 2), MakePattern("1010", 2), MakePattern("1001", 2),
};

// The letters of the next part from a window of Remaining letters whose
// classes are the high bits of Window; 0 when no pattern matches.
int MatchSyllable(uint8_t Window, int Remaining)
{
    // Seven remaining letters also admit the pattern of length 8; shorter remainders admit only
    // patterns that fit in them.
    const int windowLength = Remaining >= 7 ? 8 : Remaining;
    for (const TSyllablePattern &p : SyllablePatterns) {
        if (p.Length > windowLength)
            continue;
        // Pattern digits beyond the word's end (a length-8 pattern over the
        // last 7 letters) count as matching.
        const int compared = std::min<int>(p.Length, Remaining);
        // Keeps the first "compared" bits: for 4, 0xFF00 >> 4 is 0x0FF0, and the low byte 0xF0
        // selects the upper four.
        const uint8_t mask = uint8_t(0xFF00u >> compared);
        if (((Window ^ p.Bits) & mask) == 0)
            return p.Split;
    }
    return 0;
}

// Closes the gap and zeroes the freed slot. The letters of the removed part must already have been
// added to a neighbour, or the parts no longer add up to the word's length.
void RemovePart(THyphenParts &R, int Index)
{
    for (int j = Index; j + 1 < R.Count; ++j)
        R.Parts[size_t(j)] = R.Parts[size_t(j + 1)];
    R.Parts[size_t(R.Count - 1)] = 0;
    --R.Count;
}

// Moves every separator sign that begins a part to the end of the part
// before it, joining parts left too short.
void CorrectSeparators(QStringView Word, THyphenParts &R)
{
    // The number of signs bounds the passes, since each pass moves one sign. "письмо" is first cut
    // as 3 + 3, "пис" and "ьмо"; one pass makes it 4 + 2, "пись" and "мо".
    int k = 0;
    for (QChar c : Word)
        k += IsSeparatorSign(c.unicode());
    while (k > 0) {
        int boundary = -1;
        int pos = R.Parts[0];
        for (int i = 1; i < R.Count; ++i) {
            if (IsSeparatorSign(Word[pos].unicode())) {
                boundary = i;
                break;
            }
            pos += R.Parts[size_t(i)];
        }
        if (boundary < 0)
            break;
        --k;
        const int shrunk = R.Parts[size_t(boundary)];
        ++R.Parts[size_t(boundary - 1)];
        --R.Parts[size_t(boundary)];
        // shrunk is the size before the move, so 2 or less means that one letter or none is left.
        // That remainder joins the following part; an empty last part is dropped. No empty part
        // may survive, because the search above relies on Word[pos] lying inside the word.
        if (shrunk <= 2) {
            if (boundary + 1 < R.Count) {
                R.Parts[size_t(boundary + 1)] += R.Parts[size_t(boundary)];
                RemovePart(R, boundary);
            } else if (R.Parts[size_t(boundary)] == 0) {
                RemovePart(R, boundary);
            }
        }
        // A single letter is not left alone as the last part, so it goes back to the part before
        // it.
        if (R.Count > 1 && R.Parts[size_t(R.Count - 1)] == 1) {
            R.Parts[size_t(R.Count - 2)] += 1;
            RemovePart(R, R.Count - 1);
        }
    }
}

} // namespace

// Cuts parts from the front until the word is used up. "колонна" has classes 1010110: pattern 1010
// cuts "ко", then 10110 cuts "лон" from "лонна", and the last two letters are too few for a
// pattern and stay together. The parts always add up to the word's length; an empty word gives one
// part of 0.
void HyphenateWord(QStringView Word, THyphenParts &Result)
{
    Result.Parts.fill(0);
    Result.Count = 1;
    const int n = int(Word.size());
    Result.Parts[0] = n;
    if (n < 4)
        return;
    const char16_t *w = reinterpret_cast<const char16_t *>(Word.utf16());
    // One letter without a class keeps the word whole. This must precede the window, where each
    // class takes one bit and the value 2 of clNone would spill into its neighbour's.
    for (int i = 0; i < n; ++i)
        if (LetterClass(w[i]) == clNone)
            return;

    // The classes of the next 8 letters as the high bits of a byte, shifted
    // along as parts are cut off.
    auto windowAt = [&](int Start) {
        unsigned bits = 0;
        for (int j = 0; j < 8 && Start + j < n; ++j)
            bits |= unsigned(LetterClass(w[Start + j])) << (7 - j);
        return uint8_t(bits);
    };
    int count = 0;
    int start = 0;
    for (;;) {
        const int remaining = n - start;
        int split = remaining >= 4 ? MatchSyllable(windowAt(start), remaining) : 0;
        // With no pattern the rest becomes the last part, so split is never 0 here and the loop
        // ends.
        if (split == 0)
            split = remaining;
        if (count == HyphenPartsMax) {
            // More parts than the table holds: the word stays whole.
            Result.Parts.fill(0);
            Result.Parts[0] = n;
            Result.Count = 1;
            return;
        }
        Result.Parts[size_t(count++)] = split;
        start += split;
        if (start >= n)
            break;
    }
    Result.Count = count;
    if (count > 1)
        CorrectSeparators(Word, Result);
}

THyphenParts HyphenateWord(QStringView Word)
{
    THyphenParts r;
    HyphenateWord(Word, r);
    return r;
}

// ---------------------------------------------------------------------------
// Fitting

TTextFitStyle TextSettingsFitStyle()
{
    TTextFitStyle style;
    // The shared settings are read only on the main thread. Any other thread, or a main thread
    // without settings yet, gets the values of a default-constructed TVtParamsText.
    if (IsMainThread() && VtParams) {
        const TVtParamsText &t = *VtParams->Text();
        style.FontName = t.FontName;
        style.Suzhenie = t.Suzhenie;
        style.Italic = t.Italic;
    } else {
        const TVtParamsText t;
        style.FontName = t.FontName;
        style.Suzhenie = t.Suzhenie;
        style.Italic = t.Italic;
    }
    return style;
}

namespace {

// One fitting run: the current output line L with its width w.
class TLineFitter
{
public:
    TLineFitter(double Height, double Width, const TTextFitStyle &Style, const TTextMeasure &Measure)
        : FWidth(Width), FMeasure(Measure), FSpace(0.6 * Height * Style.Suzhenie)
    {
        if (Style.Italic) {
            const double a = 75.0 * M_PI / 180.0;
            // The overhang of slanted letters at 75 degrees, kept free at the right edge: height 5
            // gives about 1.34.
            FSlant = Height * std::cos(a) / std::sin(a);
        }
    }

    void Line(const QString &S)
    {
        // An empty input line ends the open output line, if there is one, and then adds an empty
        // line.
        if (S.isEmpty()) {
            if (w != 0)
                Emit();
            Emit();
            return;
        }
        // Input lines otherwise run on into one another; three leading spaces start a new
        // paragraph, and the spaces are kept as its indent.
        if (S.size() > 3 && S[0] == u' ' && S[1] == u' ' && S[2] == u' ' && w != 0)
            Emit();
        const qsizetype n = S.size();
        qsizetype i = 0;
        while (i < n) {
            while (i < n && S[i] == u' ') {
                Blank();
                ++i;
            }
            if (i >= n)
                break;
            // Text between asterisks goes in as one word, spaces included, and is not hyphenated;
            // the asterisks are dropped. Without a closing one the protection runs to the end of
            // the line. An asterisk inside a word, as in "8*20", is ordinary text.
            if (S[i] == u'*') {
                const qsizetype end = S.indexOf(u'*', i + 1);
                const qsizetype stop = end < 0 ? n : end;
                Word(QStringView(S).sliced(i + 1, stop - i - 1), true);
                i = end < 0 ? n : end + 1;
            } else {
                qsizetype j = i;
                while (j < n && S[j] != u' ')
                    ++j;
                Word(QStringView(S).sliced(i, j - i), false);
                i = j;
            }
        }
        // The line stays open with a blank at its end, so the next input line continues it. If
        // nothing follows, Emit trims the blank.
        if (w != 0) {
            L += u' ';
            w += FSpace;
        }
    }

    QStringList Finish()
    {
        if (w > 0)
            Emit();
        return std::move(FOut);
    }

private:
    void Emit()
    {
        qsizetype k = L.size();
        while (k > 0 && L[k - 1] == u' ')
            --k;
        FOut.append(L.left(k));
        L.clear();
        w = 0;
    }

    void Blank()
    {
        // A blank that does not fit ends the line and is itself dropped, so the next line does not
        // begin with it.
        if (w + FSpace > FWidth) {
            Emit();
            return;
        }
        L += u' ';
        w += FSpace;
    }

    // The width of T alone.
    double Alone(QStringView T)
    {
        FScratch.resize(0);
        FScratch.append(T);
        return FMeasure(FScratch);
    }

    // The width of L followed by T (T appended to L for the measure and
    // taken off again); w plus the width of T alone past 255 characters.
    double Candidate(QStringView T)
    {
        // Up to 255 characters line and word are measured together; beyond that the widths are
        // added.
        if (L.size() + T.size() > 255)
            return w + Alone(T);
        const qsizetype keep = L.size();
        L += T;
        const double c = FMeasure(L);
        L.truncate(keep);
        return c;
    }

    // Tries the word whole, then in hyphenated parts, and otherwise moves it to a new line. A word
    // that cannot be split stays whole there even if it is wider than FWidth.
    void Word(QStringView T, bool Protected)
    {
        const double c = Candidate(T);
        if (c + FSlant <= FWidth) {
            L += T;
            w = c;
            return;
        }
        // (A lone full stop is a word of its own.)
        const bool fullStop = T.size() > 1 && T.endsWith(u'.');
        // The stop has no letter class and would prevent hyphenation, so it is taken off here and
        // put back behind the last part, where it cannot begin a line.
        if (fullStop)
            T.chop(1);
        if (!Protected)
            HyphenateWord(T, FParts);
        // Protected has to be tested as well as the count, because FParts still holds the split of
        // an earlier word.
        if (!Protected && FParts.Count > 1) {
            qsizetype pos = 0;
            for (int i = 0; i < FParts.Count; ++i) {
                const QStringView part = T.sliced(pos, FParts.Parts[size_t(i)]);
                pos += FParts.Parts[size_t(i)];
                const double cp = Candidate(part);
                // FSpace reserves room for the hyphen. At width 50, with FSpace 3 and FSlant 1.34,
                // a part that brings the line to 46 makes 50.34 and goes to the next line.
                if (cp + FSpace + FSlant > FWidth) {
                    // Before the first part the break falls between words, so no hyphen is
                    // written.
                    if (i > 0)
                        L += u'-';
                    if (w != 0)
                        Emit();
                    L.resize(0);
                    L += part;
                } else {
                    L += part;
                }
                w += Alone(part);
            }
        } else {
            if (!L.isEmpty())
                Emit();
            L.resize(0);
            L += T;
            w = Alone(T);
        }
        if (fullStop)
            L += u'.';
    }

    double FWidth;
    const TTextMeasure &FMeasure;
    double FSpace;
    double FSlant = 0;
    QString L;
    double w = 0;
    QString FScratch;
    QStringList FOut;
    THyphenParts FParts;
};

} // namespace

void FitTextLines(QStringList &Lines, double Height, double Width, const TTextFitStyle &Style,
                  const TTextMeasure &Measure)
{
    // Without a positive width the lines keep their breaks.
    if (Width <= 0)
        return;
    TDraftValueScope<double> unit(DraftState().mstb, 1.0);
    // One fitter serves the whole list, which lets text flow across the input breaks.
    TLineFitter fit(Height, Width, Style, Measure);
    for (const QString &s : std::as_const(Lines))
        fit.Line(s);
    Lines = fit.Finish();
}

TDraftingTextMeasure::TDraftingTextMeasure(const TTextFitStyle &Style, double Height)
    : FFontName(Style.FontName), FScaleX(Style.Suzhenie), FHeight(Height)
{
    // -1 marks an entry not yet measured or classified. The cached values belong to this font,
    // factor and height, so another style needs another object.
    FWidths.fill(-1);
    FPlain.fill(-1);
}

TDraftingTextMeasure::~TDraftingTextMeasure() = default;

// Tells whether a character's width may be added on its own. A text with any other character is
// measured as a whole.
bool TDraftingTextMeasure::Plain(QChar C)
{
    const char16_t c = C.unicode();
    if (c >= char16_t(CachedChars))
        return false;
    int8_t &p = FPlain[c];
    if (p < 0)
        p = c != u'!' && c != u'#' && c != u'$' && c != u'&' && !TFontRenderer::IsSpecialSymbol(C);
    return p;
}

double TDraftingTextMeasure::Whole(const QString &Text) const
{
    // Measured upright whatever the style says; TLineFitter allows for the slant itself, once per
    // line.
    return TextWidthMstb(FFontName, false, Text, FHeight, FScaleX);
}

// FSums[i] is the width of the first i characters of FLast. After "abc", measuring "abd" finds k =
// 2, starts from FSums[2] and adds only the last letter, which keeps the repeated measuring of a
// growing line cheap.
double TDraftingTextMeasure::operator()(const QString &Text)
{
    const qsizetype n = Text.size();
    // The part shared with the text measured last keeps its sums.
    qsizetype k = 0;
    const qsizetype known = std::min<qsizetype>(FLast.size(), n);
    while (k < known && FLast[k] == Text[k])
        ++k;
    for (qsizetype i = k; i < n; ++i)
        if (!Plain(Text[i])) {
            // FLast and FSums must be reset together, or the next call would reuse sums for the
            // wrong text.
            FLast.clear();
            FSums.assign(1, 0.0);
            return Whole(Text);
        }
    FSums.resize(size_t(k) + 1);
    FLast.truncate(k);
    FLast.append(QStringView(Text).sliced(k));
    double sum = FSums.back();
    for (qsizetype i = k; i < n; ++i) {
        double &cw = FWidths[Text[i].unicode()];
        if (cw < 0)
            cw = Whole(QString(Text[i]));
        sum += cw;
        FSums.push_back(sum);
    }
    return sum;
}

void FitTextLines(QStringList &Lines, double Height, double Width)
{
    const TTextFitStyle style = TextSettingsFitStyle();
    TDraftingTextMeasure widths(style, Height);
    // std::ref keeps the measure working on this object, so its caches are not copied.
    const TTextMeasure measure = std::ref(widths);
    FitTextLines(Lines, Height, Width, style, measure);
}

// ---------------------------------------------------------------------------
// Technical requirements

namespace {

// Makes a view of a document current for a scope and the remembered one
// current again after it, by return or by exception.
class TViewScope
{
public:
    TViewScope(TOblOkn &Document, int View) : FDocument(Document), FOld(Document.Vtekwid)
    {
        FDocument.SetTekwid(View);
    }
    ~TViewScope()
    {
        // The remembered view is selected again only if its index still exists.
        if (FOld < FDocument.Count())
            FDocument.SetTekwid(FOld);
    }
    TViewScope(const TViewScope &) = delete;
    TViewScope &operator=(const TViewScope &) = delete;

private:
    TOblOkn &FDocument;
    int FOld;
};

// The title block of the current layer (a sheet carries one).
TStamp *FindTitleBlock(TOblBufer *Layer)
{
    if (!Layer)
        return nullptr;
    for (int i = 0; i < Layer->Count(); ++i) {
        TElement *e = Layer->Items(i);
        if (e->nom == ekStamp)
            return static_cast<TStamp *>(e);
    }
    return nullptr;
}

} // namespace

// Failures are reported through PendingError and leave the layer without new elements, though
// Lines may already have been re-flowed by then. View 0 is current throughout, and its title block
// supplies the sheet size.
void PlaceTechRequirements(QStringList &Lines, double Height)
{
    TDraftState &s = DraftState();
    TOblOkn *sheet = s.CurrentOblOkn;
    if (!sheet || sheet->Count() == 0) {
        s.PendingError = TranslateText("На листе нет штампа");
        return;
    }
    TViewScope sheetView(*sheet, 0);
    TOblBufer *layer = sheet->TekBufer();
    // Without a title block there is no sheet size to place the lines by.
    const TStamp *stamp = FindTitleBlock(layer);
    if (!stamp) {
        s.PendingError = TranslateText("На листе нет штампа");
        return;
    }
    const double sheetWidth = stamp->Width;
    const double sheetHeight = stamp->Height;

    const TListStamp &list = *sheet->ListStampOkn;
    const bool firstSheet = list.NomerStamp == 1 || list.NomerStamp == 3;
    const double y0 = firstSheet ? 90 : 40;
    const double columnHeight = firstSheet ? sheetHeight - 120 : sheetHeight - 50;
    const int extraLines = firstSheet ? 7 : 1;

    if (IsMainThread() && VtParams) {
        VtParams->Text()->Suzhenie = 1.0;
        VtParams->Text()->Italic = true;
    }
    TTextFitStyle style = TextSettingsFitStyle();
    // Set again because the settings above change only on the main thread, while the layout needs
    // these values on every thread.
    style.Suzhenie = 1.0;
    style.Italic = true;

    const double pitch = 2 * Height;
    const bool a4Single = list.Nomf == 4 && list.Kratf == 1;
    const double width = a4Single ? 165 : 175;
    {
        TDraftingTextMeasure widths(style, Height);
        const TTextMeasure measure = std::ref(widths);
        FitTextLines(Lines, Height, width, style, measure);
    }
    if (Lines.isEmpty()) {
        s.PendingError = TranslateText("Файл пуст");
        return;
    }

    const int total = int(Lines.size());
    // With sheetHeight 297 on a first sheet columnHeight is 177; height 3.5 gives a pitch of 7 and
    // so 25 lines. A pitch of zero or less gives none and avoids the division.
    const int fitsFirst = pitch > 0 ? int(std::trunc(columnHeight / pitch)) : 0;
    std::array<int, 2> columns{0, 0};
    if (total <= fitsFirst) {
        columns[0] = total;
    } else {
        columns[0] = std::max(fitsFirst, 0);
        // Only formats numbered below 4 get a second column. For 30 lines with 25 in the first, it
        // takes min(25 + 7, 5) = 5.
        if (list.Nomf < 4)
            columns[1] = std::min(columns[0] + extraLines, total - columns[0]);
    }
    if (columns[0] + columns[1] < total) {
        s.PendingError = TranslateText("остаток > 0");
        return;
    }

    TDraftValueScope<TOblBufer *> target(s.OutBufer, s.OutBufer);
    TTextrb *block = AddTextrb(*layer);
    const int index = layer->Count() - 1;
    const TPColor colour = s.LineTypeColors[Height > 5 ? 1 : 2];
    int next = 0;
    for (int c = 0; c < 2; ++c) {
        const int k = columns[size_t(c)];
        if (k == 0)
            continue;
        // Columns fill from right to left: on a width of 420 they start at 230 and 45.
        const double left = a4Single ? sheetWidth - 15 - 165 : sheetWidth - (c + 1) * 185.0 - 5;
        const double bottom = c == 0 ? y0 : 20;
        for (int i = 0; i < k; ++i) {
            const QString &text = Lines[next++];
            // An empty line adds no element but still counts in i and next, so its gap remains.
            if (text.isEmpty())
                continue;
            // Positions count up from the column's bottom, so the first line is highest: 25 lines
            // at pitch 7 above 90 run from 258 down to 90. Dividing by mstb turns paper sizes into
            // model units.
            const Pnt at{left / s.mstb, (bottom + (k - 1 - i) * pitch) / s.mstb};
            AddText(block->Structur, colour, style.FontName, style.Italic, 0, Height, style.Suzhenie, 0, 0, at,
                    text);
        }
    }
    // The lines lie inside the block's Structur, so the layer gained a single element and one
    // index covers the whole insertion.
    if (TOtkat *undo = CurrentUndoList())
        undo->Add(index, index, layer);
}
