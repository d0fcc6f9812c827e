/*
 * Converts tagged values between Booleans, integers, reals, fixed-point currency and text, and
 * orders two of them. Each conversion switches on FType, which decides whether the value is read
 * from FInt, FDouble or FString. FInt and FDouble share storage, so reading the wrong one would
 * give reinterpreted bits. Conversions to numbers read text through TextToDouble and end in
 * RaiseCast when it doesn't parse. Compare settles the special kinds first and leaves the rest to
 * AsDouble.
 */
#include "platform/Variants.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void RaiseCast()
{
    throw EVariantTypeCastError(QString::fromLatin1(SysConst::SInvalidVarCast));
}

// Text to number for variant conversions: the invariant form with '.'.
double TextToDouble(const QString &s)
{
    double v = 0;
    if (!TryStrToFloat(s, v, InvariantFormatSettings()))
        RaiseCast();
    return v;
}

} // namespace

Variant Variant::FromCurrency(double value)
{
    // The fixed-point form counts ten-thousandths, so 12.5 is stored as 125000.
    return FromCurrencyScaled(Round(value * 10000.0));
}

bool Variant::IsInteger() const noexcept
{
    switch (FType) {
    case varSmallint: case varInteger: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

bool Variant::AsBool() const
{
    switch (FType) {
    case varEmpty: case varNull: return false;
    case varBoolean: return FInt != 0;
    case varSingle: case varDouble: case varDate: return FDouble != 0;
    case varCurrency: return FInt != 0;
    case varUString: case varOleStr: {
        // The two words are settled first; any other text has to read as a number, so "0" gives
        // false and "2.5" gives true.
        if (FString.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (FString.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        return TextToDouble(FString) != 0;
    }
    default:
        if (IsInteger()) return FInt != 0;
        RaiseCast();
    }
}

int64_t Variant::AsInt64() const
{
    switch (FType) {
    case varEmpty: case varNull: return 0;
    case varBoolean: return FInt ? -1 : 0;   // True is -1 as an ordinal of the earlier platform
    case varSingle: case varDouble: case varDate: return Round(FDouble);
    case varCurrency: return Round(double(FInt) / 10000.0);
    case varUString: case varOleStr: {
        int64_t i;
        // Whole numbers are parsed exactly first. A double holds every integer only up to 2^53, so
        // 9007199254740993 would lose its last digit on the path below.
        if (TryStrToInt64(FString, i)) return i;
        return Round(TextToDouble(FString));
    }
    default:
        if (IsInteger()) return FInt;
        RaiseCast();
    }
}

int32_t Variant::AsInteger() const
{
    if (FType == varBoolean)
        return FInt ? -1 : 0;
    int64_t v = AsInt64();
    // A varLongWord of 4294967295 comes back as -1 instead of failing the range check below.
    if (FType == varUInt64 || FType == varLongWord) {
        // Unsigned 32-bit values keep their bits, as a cast would.
        if (FType == varLongWord) return int32_t(uint32_t(v));
    }
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        RaiseRangeError();
    return int32_t(v);
}

double Variant::AsDouble() const
{
    switch (FType) {
    case varEmpty: case varNull: return 0;
    case varBoolean: return FInt ? -1 : 0;
    case varSingle: case varDouble: case varDate: return FDouble;
    case varCurrency: return double(FInt) / 10000.0;
    // The bits are read back as unsigned; without the cast, values from 2^63 up would turn
    // negative.
    case varUInt64: return double(uint64_t(FInt));
    case varUString: case varOleStr: return TextToDouble(FString);
    default:
        if (IsInteger()) return double(FInt);
        RaiseCast();
    }
}

QString Variant::AsString() const
{
    switch (FType) {
    case varEmpty: case varNull: return QString();
    case varBoolean: return FInt ? QStringLiteral("True") : QStringLiteral("False");
    case varSingle: case varDouble: case varDate: return FloatToStr(FDouble, InvariantFormatSettings());
    case varCurrency: return FloatToStr(double(FInt) / 10000.0, InvariantFormatSettings());
    case varUInt64: return QString::number(uint64_t(FInt));
    case varUString: case varOleStr: return FString;
    default:
        if (IsInteger()) return QString::number(FInt);
        RaiseCast();
    }
}

bool operator==(const Variant &a, const Variant &b)
{
    return Variant::Compare(a, b) == 0;
}

int Variant::Compare(const Variant &a, const Variant &b)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Null and unassigned equal only their own kind and have no order against anything else, so
    // neither passes for 0 or for empty text here.
    if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) {
        if (a.FType == b.FType) return 0;
        return -2;
    }
    // QString::compare promises only a sign, so cmp reduces it to -1, 0 or 1; a raw -2 would read
    // as "can't be ordered".
    if (a.IsString() && b.IsString())
        return cmp(a.FString.compare(b.FString), 0);
    // True against a number falls through to AsDouble as -1, so it equals the integer -1 and
    // orders below 0.
    if (a.FType == varBoolean || b.FType == varBoolean) {
        if (a.FType != b.FType) {
            // A Boolean orders against numbers as its ordinal; texts don't order.
            if (a.IsString() || b.IsString()) return -2;
        }
        if (a.FType == varBoolean && b.FType == varBoolean)
            return cmp(a.FInt != 0, b.FInt != 0);
    }
    if (a.IsString() || b.IsString()) {
        // A text compares with a number when it reads as one.
        const Variant &s = a.IsString() ? a : b;
        double sv;
        if (!TryStrToFloat(s.FString, sv, InvariantFormatSettings()))
            return -2;
        // The parsed text stays on the side it came from: "10" against 9 gives 1, and 9 against
        // "10" gives -1.
        double av = a.IsString() ? sv : a.AsDouble();
        double bv = b.IsString() ? sv : b.AsDouble();
        return cmp(av, bv);
    }
    // These kinds fit FInt unchanged and compare without rounding. varUInt64 takes the double
    // path, since its upper half looks negative in FInt.
    if (a.IsInteger() && b.IsInteger() && a.FType != varUInt64 && b.FType != varUInt64)
        return cmp(a.FInt, b.FInt);
    double av = a.AsDouble(), bv = b.AsDouble();
    // NaN is neither below nor above anything, so cmp would report it as equal.
    if (std::isnan(av) || std::isnan(bv))
        return -2;
    return cmp(av, bv);
}
