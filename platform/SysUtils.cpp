// Exceptions, Delphi-compatible Format and number conversions, rounding.
// Texts produced here end up in stored files and messages made by the earlier
// program, so the forms (exponent layout, rounding of halves, error texts)
// follow its runtime exactly.

#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// Exceptions

Exception::Exception(const QString &msg) : FMessage(msg), FWhat(msg.toUtf8()) {}

Exception::~Exception() = default;

// FMessage and FWhat hold the same text, the second as UTF-8 bytes, so both are set here; changing
// only one would leave the two forms telling different messages.
void Exception::SetMessage(const QString &msg)
{
    FMessage = msg;
    FWhat = msg.toUtf8();
}

void RaiseListIndexError(int64_t index)
{
    throw EListError(Format(SysConst::SListIndexError, index));
}

void RaiseRangeError()
{
    throw ERangeError(QString::fromLatin1(SysConst::SRangeError));
}

// ---------------------------------------------------------------------------
// Format settings

TFormatSettings TFormatSettings::Invariant()
{
    // Members not assigned here keep the defaults TFormatSettings gives itself; only the
    // separators and the currency settings are pinned down.
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    fs.CurrencyString = QString(QChar(0x00A4));
    fs.CurrencyFormat = 0;
    fs.NegCurrFormat = 0;
    fs.CurrencyDecimals = 2;
    fs.DateSeparator = QLatin1Char('/');
    fs.TimeSeparator = QLatin1Char(':');
    return fs;
}

// Default-constructed, so it starts with the type's own defaults and not with the values of
// Invariant(). It is a plain writable global: changing it affects whoever passes it on afterwards.
TFormatSettings FormatSettings;

const TFormatSettings &InvariantFormatSettings() noexcept
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const TFormatSettings fs = TFormatSettings::Invariant();
    return fs;
}

// ---------------------------------------------------------------------------
// Float to text

namespace {

// Largest number of significant digits a conversion produces (the earlier
// runtime's limit for its extended type).
constexpr int MaxPrecision = 18;

// value = (Negative ? -1 : 1) * 0.Digits * 10^Exponent; Count == 0 means zero.
struct TFloatRec
{
    int Exponent = 0;
    int Count = 0;
    bool Negative = false;
    char Digits[MaxPrecision + 1] = {};
};

// Decimal digits of a finite value, rounded to at most `precision`
// significant digits and at most `decimals` digits after the point. The
// digits come from the exact, correctly rounded 18-digit expansion; the cut
// then rounds halves away from zero, as the earlier runtime did (so
// Format('%.2f', 0.125) is "0.13" while 1.005, stored below the half, stays
// "1.00").
void FloatToDecimal(TFloatRec &rec, double value, int precision, int decimals)
{
    // The cleared record already stands for zero, so the early return below leaves a complete
    // result. The test also matches -0.0, which therefore loses its sign.
    rec = TFloatRec();
    if (value == 0)
        return;
    // The sign is kept apart and the digits are taken from the absolute value, so the text in buf
    // starts with a digit and the fixed offsets below hold. The caller must have dealt with NaN
    // and infinity, which have no such layout.
    rec.Negative = std::signbit(value);

    // "d.ddddddddddddddddde+XXX"
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, MaxPrecision - 1);
    char digits[MaxPrecision];
    // The point at buf[1] is skipped, leaving 18 digits in a row without a terminator.
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, MaxPrecision - 1);
    const char *e = buf + 2 + (MaxPrecision - 1);   // at 'e'
    int exp10 = 0;
    // std::from_chars takes a minus sign but refuses a plus, so the plus of "e+02" has to be
    // stepped over.
    const char *expStart = e + 1;
    if (*expStart == '+')
        ++expStart;
    std::from_chars(expStart, res.ptr, exp10);
    // The text has its point after the first digit, the record before it, hence the one more:
    // 123.45 reads as 1.2345e+02 and is stored as 0.12345 * 10^3.
    rec.Exponent = exp10 + 1;

    // Exponent counts the digits before the point, so adding decimals gives the digits up to the
    // last wanted place. 123.456 with 2 decimals keeps 3 + 2 = 5 digits; 0.006 with 2 decimals has
    // Exponent -2 and keeps 0.
    int keep = std::min(precision, rec.Exponent + decimals);
    if (keep > MaxPrecision)
        keep = MaxPrecision;
    // Below zero the value is less than a tenth of the last wanted place and can't round up to it:
    // 0.004 with 1 decimal gives -2 + 1 = -1, so the result is zero.
    if (keep < 0) {
        rec = TFloatRec();
        return;
    }
    // With keep at 0 the first digit itself decides, so a value just under the last place can
    // still round up to it. With all 18 digits kept there is no next digit to look at.
    bool roundUp = keep < MaxPrecision && digits[keep] >= '5';
    std::memcpy(rec.Digits, digits, keep);
    rec.Count = keep;
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && rec.Digits[i] == '9')
            --i;
        // 9.996 with 2 decimals keeps "999", rounds up and ends as digit 1 with Exponent 2, which
        // is 10.00. For 0.006 nothing is kept, and digit 1 with Exponent -1 gives 0.01.
        if (i < 0) {
            // All nines (or nothing kept): the value becomes the next power of ten.
            rec.Digits[0] = '1';
            rec.Count = 1;
            ++rec.Exponent;
        } else {
            // The nines after position i turn into zeros, and cutting Count right behind i drops
            // them.
            ++rec.Digits[i];
            rec.Count = i + 1;
        }
    }
    // Trailing zeros are not stored. The formatting functions put a zero wherever a position lies
    // beyond Count, so they must test Count before reading Digits.
    while (rec.Count > 0 && rec.Digits[rec.Count - 1] == '0')
        --rec.Count;
    if (rec.Count == 0)
        rec = TFloatRec();   // rounded to zero: no sign, as the earlier runtime printed it
}

// Appends the exponent part. minDigits pads with leading zeros and never cuts; a plus sign appears
// only with forceSign. FormatGeneral leaves it out ("1E20"), FormatExponent asks for it ("1E+020"
// with three digits).
void AppendExponent(QString &out, int exponent, int minDigits, bool forceSign)
{
    out += QLatin1Char('E');
    if (exponent < 0)
        out += QLatin1Char('-');
    else if (forceSign)
        out += QLatin1Char('+');
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::abs(exponent));
    for (int n = int(res.ptr - buf); n < minDigits; ++n)
        out += QLatin1Char('0');
    out += QLatin1String(buf, res.ptr - buf);
}

// Shortest form with up to precision significant digits, in plain or exponent notation depending
// on the size of the value. The limit of 9999 decimals is far beyond any double, so precision
// alone decides where FloatToDecimal cuts.
QString FormatGeneral(double value, int precision, int expDigits, const TFormatSettings &fs)
{
    TFloatRec rec;
    FloatToDecimal(rec, value, precision, 9999);
    QString out;
    if (rec.Count == 0)
        return QStringLiteral("0");
    if (rec.Negative)
        out += QLatin1Char('-');
    const int e = rec.Exponent;
    // Plain notation is kept while the integer part fits the precision and at most three zeros
    // follow the point. 0.0001 has Exponent -3 and stays "0.0001"; 0.00001 has -4 and becomes
    // "1E-5". With precision 15, 1E14 is still written out and 1E15 is not.
    if (e > precision || e < -3) {
        out += QLatin1Char(rec.Digits[0]);
        if (rec.Count > 1) {
            out += fs.DecimalSeparator;
            out += QLatin1String(rec.Digits + 1, rec.Count - 1);
        }
        AppendExponent(out, e - 1, expDigits, false);
    } else if (e <= 0) {
        out += QLatin1Char('0');
        out += fs.DecimalSeparator;
        // A negative exponent is the number of zeros between the point and the first digit:
        // 0.00123 has e = -2, so "00" goes before "123".
        for (int i = e; i < 0; ++i)
            out += QLatin1Char('0');
        out += QLatin1String(rec.Digits, rec.Count);
    } else {
        // Either the digits run past the point and the rest follows the separator, or they end
        // before it and the stripped zeros are put back: 1200 is stored as "12" with e = 4.
        out += QLatin1String(rec.Digits, std::min(e, rec.Count));
        for (int i = rec.Count; i < e; ++i)
            out += QLatin1Char('0');
        if (rec.Count > e) {
            out += fs.DecimalSeparator;
            out += QLatin1String(rec.Digits + e, rec.Count - e);
        }
    }
    return out;
}

// One digit before the separator and precision - 1 after it, filled with zeros, so precision
// counts the whole mantissa: 1234.5 with precision 3 and three exponent digits is "1.23E+003".
QString FormatExponent(double value, int precision, int expDigits, const TFormatSettings &fs)
{
    TFloatRec rec;
    FloatToDecimal(rec, value, precision, 9999);
    QString out;
    if (rec.Negative)
        out += QLatin1Char('-');
    out += QLatin1Char(rec.Count ? rec.Digits[0] : '0');
    if (precision > 1) {
        out += fs.DecimalSeparator;
        for (int i = 1; i < precision; ++i)
            out += QLatin1Char(i < rec.Count ? rec.Digits[i] : '0');
    }
    // The exponent goes down by one because the point moves from before the first digit to behind
    // it. Zero has no digits and gets exponent 0.
    AppendExponent(out, rec.Count ? rec.Exponent - 1 : 0, expDigits, true);
    return out;
}

// Unsigned fixed-point digits of `rec` with `decimals` decimals.
QString FixedDigits(const TFloatRec &rec, int decimals, bool thousands, const TFormatSettings &fs)
{
    QString out;
    const int e = rec.Exponent;
    // A null ThousandSeparator switches grouping off even where the format asks for it.
    const bool group = thousands && !fs.ThousandSeparator.isNull();
    if (e <= 0) {
        out += QLatin1Char('0');
    } else {
        for (int i = 0; i < e; ++i) {
            // e - i is the number of integer digits still to come, so a separator goes in wherever
            // that is a multiple of three: 1234567 gets one at i = 1 and one at i = 4. The test on
            // i keeps one from leading the number.
            if (group && i > 0 && (e - i) % 3 == 0)
                out += fs.ThousandSeparator;
            out += QLatin1Char(i < rec.Count ? rec.Digits[i] : '0');
        }
    }
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        for (int i = 0; i < decimals; ++i) {
            // The position is negative while the decimals are still zeros ahead of the first
            // digit: 0.05 is "5" with e = -1, so i = 0 gives '0' and i = 1 gives the '5'.
            const int pos = e + i;
            out += QLatin1Char(pos >= 0 && pos < rec.Count ? rec.Digits[pos] : '0');
        }
    }
    return out;
}

// FixedDigits yields the grouped magnitude, and the pattern number places the currency text and
// the sign around it. A negative amount that rounded to zero has no sign left in rec and takes the
// positive pattern. Numbers outside the listed cases fall to pattern 0.
QString FormatCurrency(const TFloatRec &rec, int decimals, const TFormatSettings &fs)
{
    const QString num = FixedDigits(rec, decimals, true, fs);
    const QString &cur = fs.CurrencyString;
    const QString sp = QStringLiteral(" ");
    if (!rec.Negative) {
        switch (fs.CurrencyFormat) {
        case 1: return num + cur;
        case 2: return cur + sp + num;
        case 3: return num + sp + cur;
        default: return cur + num;
        }
    }
    const QString m = QStringLiteral("-");
    // Each case fixes the order of minus or brackets, currency text and number: with "$" and two
    // decimals, -5 is "($5.00)" in pattern 0 and "-5.00 $" in pattern 8.
    switch (fs.NegCurrFormat) {
    case 1: return m + cur + num;
    case 2: return cur + m + num;
    case 3: return cur + num + m;
    case 4: return QLatin1Char('(') + num + cur + QLatin1Char(')');
    case 5: return m + num + cur;
    case 6: return num + m + cur;
    case 7: return num + cur + m;
    case 8: return m + num + sp + cur;
    case 9: return m + cur + sp + num;
    case 10: return num + sp + cur + m;
    case 11: return cur + sp + num + m;
    case 12: return cur + sp + m + num;
    case 13: return num + m + sp + cur;
    case 14: return QLatin1Char('(') + cur + sp + num + QLatin1Char(')');
    case 15: return QLatin1Char('(') + num + sp + cur + QLatin1Char(')');
    default: return QLatin1Char('(') + cur + num + QLatin1Char(')');
    }
}

} // namespace

// digits means two things: for ffGeneral and ffExponent the least number of exponent digits, held
// to 0..4; for the other formats the number of decimals, held to 0..18. precision is the limit of
// significant digits throughout.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &fs)
{
    // These must leave before any digits are made, since FloatToDecimal relies on the digit layout
    // of a finite value.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    precision = std::clamp(precision, 1, MaxPrecision);

    switch (format) {
    case TFloatFormat::ffGeneral:
        return FormatGeneral(value, precision, std::clamp(digits, 0, 4), fs);
    case TFloatFormat::ffExponent:
        return FormatExponent(value, precision, std::clamp(digits, 0, 4), fs);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency:
        break;
    }
    digits = std::clamp(digits, 0, MaxPrecision);
    TFloatRec rec;
    // Rounding comes before the exponent test, as it can add an integer digit: 9.99 at precision 2
    // with 1 decimal becomes 10.
    FloatToDecimal(rec, value, precision, digits);
    // More integer digits than the precision holds: fixed notation would
    // print invented digits, so the general form takes over.
    if (rec.Exponent > precision)
        return FormatGeneral(value, precision, 0, fs);
    if (format == TFloatFormat::ffCurrency)
        return FormatCurrency(rec, digits, fs);
    // The minus is put on last, from the rounded record, so -0.001 with two decimals is "0.00" and
    // not "-0.00".
    QString out = FixedDigits(rec, digits, format == TFloatFormat::ffNumber, fs);
    if (rec.Negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

// Fifteen digits hide the noise of binary fractions, so 0.1 + 0.2 prints as "0.3". The price is
// that two neighbouring doubles may give the same text.
QString FloatToStr(double value, const TFormatSettings &fs)
{
    return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs);
}

// ---------------------------------------------------------------------------
// Text to float

bool TryStrToFloat(const QString &s, double &value, const TFormatSettings &fs)
{
    // Only blanks are trimmed, not tabs or other white space; one of those left over makes the
    // final end test refuse the text.
    const QChar *p = s.constData();
    const QChar *end = p + s.size();
    while (p < end && *p == QLatin1Char(' '))
        ++p;
    while (end > p && end[-1] == QLatin1Char(' '))
        --end;

    // Rebuild the number in the form std::from_chars reads, which is
    // independent of the process locale and exact to the last bit.
    std::string buf;
    buf.reserve(end - p + 2);
    bool negative = false;
    if (p < end && (*p == QLatin1Char('+') || *p == QLatin1Char('-'))) {
        // A leading plus is consumed but not copied, because std::from_chars would refuse it.
        negative = *p == QLatin1Char('-');
        ++p;
    }
    if (negative)
        buf += '-';
    // Only the ASCII digits count, so narrowing the character to char when filling buf loses
    // nothing.
    auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    int intDigits = 0, fracDigits = 0;
    // Position of the first significant digit relative to the point, for
    // telling overflow from underflow.
    int64_t magnitude = 0;
    bool seenNonZero = false;
    while (p < end && isDigit(*p)) {
        buf += char(p->unicode());
        if (p->unicode() != '0')
            seenNonZero = true;
        // Counts the integer digits from the first non-zero one. For "123.4" magnitude becomes 3;
        // for "0.00123" it stays 0 here and falls to -2 in the decimals.
        if (seenNonZero)
            ++magnitude;
        ++intDigits;
        ++p;
    }
    // The separator of fs is replaced by the point from_chars expects. Thousand separators are not
    // accepted: in "1,234" with a point as decimal separator the comma stops the scan, and the end
    // test refuses the text.
    if (p < end && *p == fs.DecimalSeparator) {
        ++p;
        if (intDigits == 0)
            buf += '0';
        buf += '.';
        while (p < end && isDigit(*p)) {
            buf += char(p->unicode());
            if (!seenNonZero) {
                if (p->unicode() != '0')
                    seenNonZero = true;
                else
                    --magnitude;
            }
            ++fracDigits;
            ++p;
        }
    }
    // A digit on one side of the separator is enough: ".5" and "5." pass, a lone separator or an
    // empty text does not.
    if (intDigits + fracDigits == 0)
        return false;
    if (p < end && (*p == QLatin1Char('e') || *p == QLatin1Char('E'))) {
        ++p;
        buf += 'e';
        bool expNegative = false;
        if (p < end && (*p == QLatin1Char('+') || *p == QLatin1Char('-'))) {
            expNegative = *p == QLatin1Char('-');
            buf += char(p->unicode());
            ++p;
        }
        if (p == end || !isDigit(*p))
            return false;
        int64_t exp = 0;
        while (p < end && isDigit(*p)) {
            buf += char(p->unicode());
            // The count stops growing once it reaches a thousand million, so a very long exponent
            // can't overflow exp; its size is then beyond doubt anyway. buf still receives all its
            // digits.
            if (exp < 1000000000)
                exp = exp * 10 + (p->unicode() - '0');
            ++p;
        }
        // Shifts the position by the written exponent: "0.001e400" gives -2 + 400 = 398, clearly a
        // large number despite its leading zeros.
        magnitude += expNegative ? -exp : exp;
    }
    if (p != end)
        return false;

    double v = 0;
    const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    if (res.ptr != buf.data() + buf.size())
        return false;
    // from_chars reports this one error for both directions and leaves v alone, so magnitude has
    // to tell them apart: "1e400" gives 401 and fails, "1e-400" gives -399 and is zero. The sign
    // of a vanished negative number is kept as -0.0.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large for a double fails; too small is zero.
        if (!seenNonZero || magnitude <= 0)
            v = negative ? -0.0 : 0.0;
        else
            return false;
    } else if (res.ec != std::errc()) {
        return false;
    }
    // Written only here, so a failed conversion leaves the caller's variable as it was.
    value = v;
    return true;
}

double StrToFloat(const QString &s, const TFormatSettings &fs)
{
    double v = 0;
    if (!TryStrToFloat(s, v, fs))
        throw EConvertError(Format(SysConst::SInvalidFloat, s));
    return v;
}

double StrToFloatDef(const QString &s, double def, const TFormatSettings &fs)
{
    double v = 0;
    return TryStrToFloat(s, v, fs) ? v : def;
}

// ---------------------------------------------------------------------------
// Integers and text

namespace {

// Text of v in the given base, filled with leading zeros to minDigits. Longer numbers are not cut,
// and a minDigits of -1, which FormatV passes when no precision was given, adds nothing.
QString UIntToText(uint64_t v, int base, int minDigits)
{
    char buf[72];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, base);
    int n = int(res.ptr - buf);
    // std::to_chars writes the hexadecimal letters in lower case; the output here is upper case.
    if (base == 16)
        for (int i = 0; i < n; ++i)
            if (buf[i] >= 'a')
                buf[i] = char(buf[i] - 'a' + 'A');
    QString out;
    if (minDigits > n) {
        out.reserve(minDigits);
        // fill() sets the length to the number of missing zeros; the reserve above already covers
        // the digits appended next.
        out.fill(QLatin1Char('0'), minDigits - n);
    }
    out += QLatin1String(buf, n);
    return out;
}

// Decimal or hexadecimal ('$', '0x', 'x' prefix) with optional sign and
// surrounding blanks. Hex values may use the whole unsigned width and are
// taken as two's complement, as the earlier runtime did ('$FFFFFFFF' = -1).
bool ParseInteger(const QString &s, int bits, int64_t &value)
{
    const QChar *p = s.constData();
    const QChar *end = p + s.size();
    while (p < end && *p == QLatin1Char(' '))
        ++p;
    while (end > p && end[-1] == QLatin1Char(' '))
        --end;
    bool negative = false;
    if (p < end && (*p == QLatin1Char('+') || *p == QLatin1Char('-'))) {
        negative = *p == QLatin1Char('-');
        ++p;
    }
    bool hex = false;
    if (p < end && (*p == QLatin1Char('$') || *p == QLatin1Char('x') || *p == QLatin1Char('X'))) {
        hex = true;
        ++p;
    } else if (end - p >= 2 && p[0] == QLatin1Char('0')
               && (p[1] == QLatin1Char('x') || p[1] == QLatin1Char('X'))) {
        hex = true;
        p += 2;
    }
    // A lone sign or prefix, or a text of blanks, has no digits and is refused.
    if (p == end)
        return false;
    const uint64_t hexLimit = bits == 32 ? 0xFFFFFFFFull : ~0ull;
    // Two's complement reaches one further below zero than above it: with 32 bits "-2147483648"
    // passes and "2147483648" fails.
    const uint64_t decLimit = (uint64_t(1) << (bits - 1)) - (negative ? 0 : 1);
    const uint64_t limit = hex ? hexLimit : decLimit;
    const unsigned base = hex ? 16 : 10;
    uint64_t mag = 0;
    for (; p < end; ++p) {
        const char16_t c = p->unicode();
        unsigned d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Tests mag * base + d against the limit before computing it, so the product can't wrap.
        // At limit 2147483647 and mag 214748364, digit 7 gives 214748364 and passes, digit 8 gives
        // 214748363 and fails.
        if (mag > (limit - d) / base)
            return false;
        mag = mag * base + d;
    }
    // Spreads the sign bit of a 32-bit hexadecimal value over all 64 bits, so "$FFFFFFFF" comes
    // out as -1 and not as 4294967295.
    if (bits == 32 && hex)
        mag = uint64_t(int64_t(int32_t(uint32_t(mag))));
    // The negation is done on the unsigned number, where it wraps by definition; the smallest
    // 64-bit value has no positive signed counterpart to negate.
    value = negative ? int64_t(0 - mag) : int64_t(mag);
    return true;
}

} // namespace

QString IntToStr(int64_t value)
{
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

// digits is a minimum, not a width: IntToHex(0x1234, 2) is "1234". A negative value asked for with
// more than 8 digits shows its full 64-bit form, so IntToHex(-1, 16) is sixteen F's.
QString IntToHex(int64_t value, int digits)
{
    // A negative value that fits 32 bits asked for at most 8 digits is the
    // 32-bit form (IntToHex(-1, 8) = "FFFFFFFF").
    const uint64_t u = (value < 0 && value >= INT32_MIN && digits <= 8)
                           ? uint64_t(uint32_t(int32_t(value)))
                           : uint64_t(value);
    return UIntToText(u, 16, digits);
}

bool TryStrToInt(const QString &s, int32_t &value)
{
    int64_t v = 0;
    if (!ParseInteger(s, 32, v))
        return false;
    value = int32_t(v);
    return true;
}

int32_t StrToInt(const QString &s)
{
    int32_t v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(Format(SysConst::SInvalidInteger, s));
    return v;
}

int32_t StrToIntDef(const QString &s, int32_t def)
{
    int32_t v = 0;
    return TryStrToInt(s, v) ? v : def;
}

// ParseInteger writes its result only on success, so value is untouched when false comes back.
bool TryStrToInt64(const QString &s, int64_t &value)
{
    return ParseInteger(s, 64, value);
}

// ---------------------------------------------------------------------------
// Rounding

namespace {

// Halves to even, independent of the FPU rounding mode.
double RoundHalfEven(double v)
{
    double t = std::trunc(v);
    const double frac = v - t;   // exact
    const double sign = v < 0 ? -1.0 : 1.0;
    // On an exact half an odd t moves away from zero and an even one stays: 2.5 gives 2, 3.5 gives
    // 4, -1.5 gives -2. Adding 0.5 and cutting would go wrong just below a half, where the sum
    // itself rounds up.
    if (std::fabs(frac) > 0.5 || (std::fabs(frac) == 0.5 && std::fmod(t, 2.0) != 0))
        t += sign;
    return t;
}

int64_t CheckedInt64(double r)
{
    // Written as a negated test so that NaN, for which each comparison is false, raises the error
    // too. The upper bound is excluded: 2^63 is the first value that doesn't fit, while -2^63
    // still does.
    if (!(r >= -0x1p63 && r < 0x1p63))
        RaiseRangeError();
    return int64_t(r);
}

double PowerOf10(int n)
{
    static constexpr double Exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // 10^22 is the largest power of ten a double holds exactly; beyond it pow() gives an
    // approximation. n must not be negative, which RoundToDigit sees to by passing -digit for a
    // negative digit.
    return n < int(std::size(Exact)) ? Exact[n] : std::pow(10.0, n);
}

// Rounds the exact value p + e (p the rounded double, e its exact error) to
// an integer. Only a p lying exactly on a half can round differently from
// the exact value; there the sign of e decides.
template <class F>
double RoundExact(double p, double e, F round)
{
    // The sign of e works for negative values as well: at p = -267.5 a positive e puts the exact
    // value above the half, and ceil gives -267. With e = 0 the half is real, and round applies
    // its own rule.
    if (e != 0 && std::fabs(p - std::trunc(p)) == 0.5)
        return e > 0 ? std::ceil(p) : std::floor(p);
    return round(p);
}

// Round(value * 10^-digit) / 10^-digit for a negative digit, Round(value /
// 10^digit) * 10^digit otherwise, with the rounding decided on the exact
// scaled value as the earlier runtime's extended arithmetic did:
// RoundTo(2.675, -2) is 2.67 because 2.675 is stored as 2.67499999...,
// although the product rounded to double would be exactly 267.5.
template <class F>
double RoundToDigit(double value, int digit, F round)
{
    if (!std::isfinite(value))
        return value;
    if (digit < 0) {
        const double f = PowerOf10(-digit);
        const double p = value * f;
        // Where scaling leaves the range of a double, the value goes back unchanged instead of
        // becoming infinite.
        if (!std::isfinite(p))
            return value;
        const double e = std::fma(value, f, -p);   // value * f == p + e exactly
        // Divides by the power instead of multiplying by its inverse: 100 is exact in a double
        // while 0.01 is not, so 267 / 100 gives the double nearest to 2.67.
        return RoundExact(p, e, round) / f;
    }
    const double f = PowerOf10(digit);
    const double q = value / f;
    // f is positive, so r has the sign of the exact quotient minus q, which is all RoundExact
    // needs. 125 with digit 1 gives q = 12.5 and r = 0, a true half.
    const double r = std::fma(-q, f, value);   // sign of value - q * f
    return RoundExact(q, r, round) * f;
}

} // namespace

int64_t Round(double value)
{
    return CheckedInt64(RoundHalfEven(value));
}

int64_t Trunc(double value)
{
    return CheckedInt64(std::trunc(value));
}

// The range is tested after rounding: 2147483647.4 passes as 2147483647, while 2147483647.5 rounds
// to the even 2147483648 and raises the error.
int32_t RoundInt(double value)
{
    const int64_t r = Round(value);
    if (r < INT32_MIN || r > INT32_MAX)
        RaiseRangeError();
    return int32_t(r);
}

// digit is the power of ten to round to: -2 means hundredths, 3 means thousands. Halves go to the
// even digit, so RoundTo(0.125, -2) is 0.12.
double RoundTo(double value, int digit)
{
    return RoundToDigit(value, digit, RoundHalfEven);
}

// Same scaling as RoundTo, but halves go away from zero: 0.125 at -2 gives 0.13, and -0.125 gives
// -0.13.
double SimpleRoundTo(double value, int digit)
{
    return RoundToDigit(value, digit, [](double v) { return std::round(v); });
}

// ---------------------------------------------------------------------------
// Format

namespace {

// Widths and precisions beyond this are a damaged format or argument, not a
// request for megabytes of padding.
constexpr int MaxFormatNumber = 1 << 20;

// Fills in the text by plain replacement, not through Format: a failure there would lead straight
// back here.
[[noreturn]] void FormatError(const QString &fmt)
{
    throw EConvertError(QString::fromLatin1(SysConst::SInvalidFormat)
                            .replace(QLatin1String("%s"), fmt));
}

} // namespace

// Copies literal text and expands each specifier, of the form %[index:][-][width][.precision]type,
// with the next argument. A malformed specifier, a missing argument or one of the wrong kind
// raises EConvertError; surplus arguments are ignored.
QString FormatV(const QString &fmt, std::initializer_list<TVarRec> args, const TFormatSettings &fs)
{
    const TVarRec *argv = args.begin();
    const int argc = int(args.size());
    QString out;
    out.reserve(fmt.size() + 16 * argc);
    const QChar *p = fmt.constData();
    const QChar *const end = p + fmt.size();
    // Shared by readNumber, the explicit index and the value itself, so the order of reading
    // matters: "%*d" takes the width first and then the number.
    int argIndex = 0;

    auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    // A number or '*' (taken from the next argument, which must be an integer).
    auto readNumber = [&](int &n) -> bool {
        if (p < end && *p == QLatin1Char('*')) {
            ++p;
            if (argIndex >= argc)
                FormatError(fmt);
            const TVarRec &a = argv[argIndex++];
            int64_t v;
            if (a.kind == TVarRec::vkInt)
                v = a.i;
            else if (a.kind == TVarRec::vkInt64)
                v = a.i64;
            else if (a.kind == TVarRec::vkUInt64 && a.u64 <= uint64_t(INT32_MAX))
                v = int64_t(a.u64);
            else
                FormatError(fmt);
            if (v > MaxFormatNumber)
                FormatError(fmt);
            // Negative values all become -1, the mark for "not given", so a negative width from an
            // argument means no padding.
            n = int(std::max<int64_t>(v, -1));
            return true;
        }
        if (p >= end || !isDigit(*p))
            return false;
        int v = 0;
        while (p < end && isDigit(*p)) {
            v = v * 10 + (p->unicode() - '0');
            // Tested after each digit, so v stays near ten million at most and the int can't
            // overflow.
            if (v > MaxFormatNumber)
                FormatError(fmt);
            ++p;
        }
        n = v;
        return true;
    };

    while (p < end) {
        const QChar *q = p;
        while (q < end && *q != QLatin1Char('%'))
            ++q;
        out.append(p, q - p);
        p = q;
        if (p == end)
            break;
        ++p;
        if (p == end)
            FormatError(fmt);
        if (*p == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++p;
            continue;
        }

        bool left = false;
        int width = -1, prec = -1, n = 0;
        if (p < end && *p == QLatin1Char('-')) {
            left = true;
            ++p;
        }
        bool haveNumber = readNumber(n);
        // The first number may be an index or a width, and only the colon tells: "%1:s" picks an
        // argument, "%5s" sets a width. After an index the width is read anew.
        if (haveNumber && p < end && *p == QLatin1Char(':')) {
            if (n < 0)
                FormatError(fmt);
            // Moves the running position, not just this one lookup: "%1:s %s" prints the second
            // argument and then the third.
            argIndex = n;
            ++p;
            if (p < end && *p == QLatin1Char('-')) {
                left = true;
                ++p;
            }
            haveNumber = readNumber(n);
        }
        if (haveNumber)
            width = n;
        if (p < end && *p == QLatin1Char('.')) {
            ++p;
            // A point without a number counts as precision 0, which is not the same as leaving the
            // precision out (-1), where the defaults below apply.
            if (!readNumber(prec))
                prec = 0;
        }
        if (p == end)
            FormatError(fmt);
        const char16_t type = p->toUpper().unicode();
        ++p;
        if (argIndex >= argc)
            FormatError(fmt);
        const TVarRec &a = argv[argIndex++];

        QString s;
        switch (type) {
        case 'D':
        case 'U': {
            bool negative = false;
            uint64_t mag;
            if (a.kind == TVarRec::vkInt) {
                if (type == 'U') {
                    // 'U' shows the bits of the argument's own width: -1 is 4294967295 as a 32-bit
                    // argument and 18446744073709551615 as a 64-bit one.
                    mag = uint32_t(a.i);
                } else {
                    negative = a.i < 0;
                    // Widened and negated as unsigned, so that the smallest int has a magnitude
                    // too.
                    mag = negative ? 0 - uint64_t(int64_t(a.i)) : uint64_t(a.i);
                }
            } else if (a.kind == TVarRec::vkInt64) {
                if (type == 'U') {
                    mag = uint64_t(a.i64);
                } else {
                    negative = a.i64 < 0;
                    mag = negative ? 0 - uint64_t(a.i64) : uint64_t(a.i64);
                }
            } else if (a.kind == TVarRec::vkUInt64) {
                mag = a.u64;
            } else {
                FormatError(fmt);
            }
            // Precision is a minimum of digits here, and the minus goes on after the zeros: -7
            // with "%.3d" is "-007".
            s = UIntToText(mag, 10, prec);
            if (negative)
                s.prepend(QLatin1Char('-'));
            break;
        }
        case 'X':
            if (a.kind == TVarRec::vkInt)
                s = UIntToText(uint32_t(a.i), 16, prec);
            else if (a.kind == TVarRec::vkInt64)
                s = UIntToText(uint64_t(a.i64), 16, prec);
            else if (a.kind == TVarRec::vkUInt64)
                s = UIntToText(a.u64, 16, prec);
            else
                FormatError(fmt);
            break;
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M': {
            // Integer arguments are not converted: "%f" with an int raises the error.
            if (a.kind != TVarRec::vkDouble)
                FormatError(fmt);
            // Precision means significant digits for 'E' and 'G', 15 by default, but decimals for
            // 'F', 'N' and 'M'. Those three run at the full 18 digits, so the decimals decide
            // where the number is cut.
            switch (type) {
            case 'E':
                s = FloatToStrF(a.d, TFloatFormat::ffExponent, prec < 0 ? 15 : prec, 3, fs);
                break;
            case 'F':
                s = FloatToStrF(a.d, TFloatFormat::ffFixed, MaxPrecision, prec < 0 ? 2 : prec, fs);
                break;
            case 'G':
                s = FloatToStrF(a.d, TFloatFormat::ffGeneral, prec < 0 ? 15 : prec, 0, fs);
                break;
            case 'N':
                s = FloatToStrF(a.d, TFloatFormat::ffNumber, MaxPrecision, prec < 0 ? 2 : prec, fs);
                break;
            default:
                s = FloatToStrF(a.d, TFloatFormat::ffCurrency, MaxPrecision,
                                prec < 0 ? fs.CurrencyDecimals : prec, fs);
                break;
            }
            break;
        }
        case 'P':
            if (a.kind != TVarRec::vkPointer)
                FormatError(fmt);
            // Padded to the full width of a pointer, 16 digits on a 64-bit system; a given
            // precision has no effect.
            s = UIntToText(uint64_t(reinterpret_cast<uintptr_t>(a.p)), 16, int(2 * sizeof(void *)));
            break;
        case 'S':
            if (a.kind == TVarRec::vkString)
                s = a.s;
            else if (a.kind == TVarRec::vkChar)
                s = QChar(a.ch);
            else
                FormatError(fmt);
            // For text the precision is a maximum, counted in UTF-16 units: "%.3s" of "abcdef"
            // gives "abc".
            if (prec >= 0 && prec < s.size())
                s.truncate(prec);
            break;
        default:
            FormatError(fmt);
        }

        // Width is a minimum: longer text goes out whole, and the -1 of a missing width is never
        // larger than the size.
        if (width > s.size()) {
            const QString pad(width - s.size(), QLatin1Char(' '));
            if (left)
                out += s + pad;
            else
                out += pad + s;
        } else {
            out += s;
        }
    }
    return out;
}
