/*
 * Makes the names and labels that drawings carry. The sheet, assembly and specification names each
 * take their template from the active set and pass through FormatNameByFormat to FormatName, which
 * prepares the values with TSetFileNameCNC, puts them into the template and cleans the result for
 * use as a file name. Position texts and letter labels are formed separately, without the
 * settings. Nothing is kept between calls except constant letter tables.
 */
#include "drawings/DrawingsClasses.h"

#include "drawings/DrawingsParams.h"

#include "core/DraftModule.h"
#include "furniture/FurnArticles.h"
#include "kernel3d/Object3D.h"

namespace drawings {

namespace {

// The transliteration: the 66 letters and the Latin text of each (an empty
// text drops the letter).
constexpr char16_t NamesTranslitLetters[] = u"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЬЫЪЭЮЯабвгдеёжзийклмнопрстуфхцчшщьыъэюя";
constexpr const char *NamesTranslitLatin[66] = {
    "A", "B", "V", "G", "D", "E", "JO", "G", "Z", "I", "J", "K", "L", "M", "N", "O", "P",
    "R", "S", "T", "U", "F", "H", "C", "CH", "SH", "SCH", "", "I", "", "E", "JU", "JA",
    "a", "b", "v", "g", "d", "e", "jo", "g", "z", "i", "j", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "h", "c", "ch", "sh", "sch", "", "i", "", "e", "ju", "ja",
};
// 66 letters and the terminating zero. The two tables are matched by index, so a letter added or
// lost in one would shift the later letters onto their neighbours' text. Note the order Ь, Ы, Ъ,
// which the Latin table follows.
static_assert(sizeof(NamesTranslitLetters) / sizeof(char16_t) == 67);

// One index serves both alphabets, so they must hold the same 26 letters in the same order.
constexpr char16_t NamesAlfavitUpper[] = u"АБВГДЕЖИКЛМНПРСТУФХЦЧШЩЭЮЯ";
constexpr char16_t NamesAlfavitLower[] = u"абвгдежиклмнпрстуфхцчшщэюя";
constexpr int NamesAlfavitCount = 26;
static_assert(sizeof(NamesAlfavitUpper) / sizeof(char16_t) == NamesAlfavitCount + 1);

// Null when there is no active set; the callers then fall back to an empty template or to
// unchanged values.
const TCreateDrawingsParamsDrawing *NamesDrawingSettings()
{
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    return set ? set->Drawing.get() : nullptr;
}

struct TNamesArticleValues
{
    QString Zakaz, Izdelie, Art;
};

TNamesArticleValues NamesArticleValues(const TFurnArticle *AArticle)
{
    if (!AArticle)
        return {};
    return {AArticle->OrderName(), AArticle->Name(), AArticle->Code()};
}

} // namespace

QString TDrawingCalc::FormatName(const QString &AFormat, const QString &AZakaz, const QString &AIzdelie,
                                 const QString &AArtIzdelie, const QString &AArtPos, const QString &AName)
{
    const TCreateDrawingsParamsDrawing *d = NamesDrawingSettings();
    QString zakaz = AZakaz, izdelie = AIzdelie, art = AArtIzdelie, pos = AArtPos, name = AName;
    const bool useLength = d && d->FormatUseLength;
    // A numeric position loses its leading zeros before the width is applied. With a width of 2,
    // "007" becomes "7" and then "07"; cut directly it would be "00".
    if (useLength) {
        bool ok = false;
        const int v = pos.toInt(&ok, 10);
        if (ok)
            pos = QString::number(v);
    }
    // Done before the widths are applied, because one letter may become three (Щ gives SCH) and
    // the width has to hold for the final text.
    if (d && d->FormatTransLiter) {
        zakaz = TSetFileNameCNC::Transliteration(zakaz);
        izdelie = TSetFileNameCNC::Transliteration(izdelie);
        art = TSetFileNameCNC::Transliteration(art);
        pos = TSetFileNameCNC::Transliteration(pos);
        name = TSetFileNameCNC::Transliteration(name);
    }
    // The name has no width setting and keeps its full length.
    if (useLength) {
        art = TSetFileNameCNC::SetCountChar(art, d->FormatLengthArtikul);
        zakaz = TSetFileNameCNC::SetCountChar(zakaz, d->FormatLengthZakaz);
        izdelie = TSetFileNameCNC::SetCountChar(izdelie, d->FormatLengthIzdelie);
        pos = TSetFileNameCNC::SetCountChar(pos, d->FormatLengthPosition);
    }
    QString r = AFormat;
    r.replace(QStringLiteral("%Z"), zakaz, Qt::CaseInsensitive);
    r.replace(QStringLiteral("%I"), izdelie, Qt::CaseInsensitive);
    r.replace(QStringLiteral("%A"), art, Qt::CaseInsensitive);
    r.replace(QStringLiteral("%P"), pos, Qt::CaseInsensitive);
    r.replace(QStringLiteral("%N"), name, Qt::CaseInsensitive);
    // Cleaned after the values are in, so characters that came with them are covered too. The
    // space symbol is put in last and does not pass through the cleaning.
    r = MakeValidFileName(r, false);
    const QString space = d ? d->SpaceSymbol : QStringLiteral(" ");
    if (space != QLatin1String(" "))
        r.replace(QChar(' '), space);
    return r;
}

QString TDrawingCalc::FormatNameByFormat(const TFurnArticle *AArticle, const QString &AFormat,
                                         const QString &AArtPos, const QString &AName)
{
    const TNamesArticleValues a = NamesArticleValues(AArticle);
    return FormatName(AFormat, a.Zakaz, a.Izdelie, a.Art, AArtPos, AName);
}

QString TDrawingCalc::FormatDrawingName(const TFurnArticle *AArticle, const QString &AArtPos, const QString &AName)
{
    const TCreateDrawingsParamsDrawing *d = NamesDrawingSettings();
    return FormatNameByFormat(AArticle, d ? d->FormatNameDrawing : QString(), AArtPos, AName);
}

QString TDrawingCalc::FormatAssemblyName(const TFurnArticle *AArticle, const QString &AArtPos, const QString &AName)
{
    const TCreateDrawingsParamsDrawing *d = NamesDrawingSettings();
    return FormatNameByFormat(AArticle, d ? d->FormatNameAssembly : QString(), AArtPos, AName);
}

QString TDrawingCalc::FormatSpecifName(const TFurnArticle *AArticle, const QString &AArtPos, const QString &AName)
{
    const TCreateDrawingsParamsDrawing *d = NamesDrawingSettings();
    return FormatNameByFormat(AArticle, d ? d->FormatNameSpecif : QString(), AArtPos, AName);
}

QString TDrawingCalc::GetArtPosFormat(const QString &AArtPos)
{
    // Integer text as the platform reads it: optional blanks and sign, decimal digits.
    bool ok = false;
    const int value = AArtPos.toInt(&ok, 10);
    if (!ok)
        return AArtPos;
    // Widened to 64 bits first, because the absolute value of the smallest 32-bit integer does not
    // fit in 32 bits. The sign is added after the filling, so it does not use up one of the three
    // digits.
    const QString digits = QString::number(qAbs(qint64(value))).rightJustified(3, QChar('0'));
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

QString TDrawingCalc::GetObjArtPosFormat(const TObject3D &Obj)
{
    return GetArtPosFormat(Obj.ArtPos());
}

QString TDrawingCalc::GetSymbolAlfavit(int Val, bool UpperCase)
{
    // Numbers below 1 have no label (the alphabet would be indexed before its start).
    if (Val < 1)
        return {};
    // Subtracting 1 keeps 26 in the first round: 26 gives cycle 0 and letter 26, Я, while 27 gives
    // cycle 1 and letter 1, А1.
    const int cycle = (Val - 1) / NamesAlfavitCount;
    const int index = Val - NamesAlfavitCount * cycle;
    QString r(QChar((UpperCase ? NamesAlfavitUpper : NamesAlfavitLower)[index - 1]));
    if (cycle > 0)
        r += QString::number(cycle);
    return r;
}

// ---------------------------------------------------------------------------
// TSetFileNameCNC

QString TSetFileNameCNC::Transliteration(const QString &Value)
{
    QString r;
    r.reserve(Value.size() + Value.size() / 2);
    for (const QChar c : Value) {
        const char16_t u = c.unicode();
        int i = -1;
        for (int k = 0; k < 66; ++k)
            if (NamesTranslitLetters[k] == u) {
                i = k;
                break;
            }
        // Characters outside the table, such as digits, Latin letters and signs, pass unchanged.
        if (i < 0)
            r += c;
        else
            r += QLatin1String(NamesTranslitLatin[i]);
    }
    return r;
}

QString TSetFileNameCNC::SetCountChar(const QString &Value, int ACount)
{
    // The test for a positive count is needed because QString::left returns the whole text for a
    // negative one. With a count of 3, "12345" becomes "123" and "7" becomes "007".
    if (Value.size() > ACount)
        return ACount > 0 ? Value.left(ACount) : QString();
    return Value.rightJustified(ACount, QChar('0'));
}

QString TSetFileNameCNC::ReplaceSpace(const QString &Value)
{
    QString r = Value;
    r.replace(QChar(' '), QChar('_'));
    return r;
}

void TSetFileNameCNC::ReplaceBanChar(QString &Value)
{
    static constexpr char16_t Banned[] = u"\"*,./:<>?\\|";
    for (QChar &c : Value) {
        // Handled before the banned list and not checked against it; the "#" put in is not banned
        // either.
        if (c.unicode() == 0x2116) {
            c = QChar('#');
            continue;
        }
        // The array ends with the literal's terminating zero, which the test of b skips.
        for (const char16_t b : Banned)
            if (b && c.unicode() == b) {
                c = QChar('_');
                break;
            }
    }
}

} // namespace drawings
