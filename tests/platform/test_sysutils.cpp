/*
 * Runs text formatting, number parsing, rounding, date and code-page functions against fixed
 * results, exact exception messages and exhaustive or random round trips. Thin wrappers in the
 * unnamed namespace pin the float functions to invariant settings, so expected texts don't follow
 * the machine's locale. Formatted results are gathered as got/want pairs and compared in one
 * helper, while parser tests preset an output variable to see whether the call wrote to it. The
 * tests share only constants and helpers, so they can run alone or in any order.
 */
#include "platform/SysUtils.h"
#include "platform/TextEncoding.h"

#include <QDateTime>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// The '.' form that most cases read; cases of other separators pass theirs.
QString FloatToStr(double Value)
{
    // The leading :: names the global function, since this wrapper has the same name. A test that
    // passes its own settings, as in FloatToStr(1.5, CommaSettings()), reaches the global overload
    // without going through here.
    return ::FloatToStr(Value, InvariantFormatSettings());
}
QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits)
{
    return ::FloatToStrF(Value, Format, Precision, Digits, InvariantFormatSettings());
}
bool TryStrToFloat(const QString &S, double &Value)
{
    // Value is passed on by reference and not touched here, so the checks that a failed parse
    // keeps the old value test the global function itself.
    return ::TryStrToFloat(S, Value, InvariantFormatSettings());
}
double StrToFloat(const QString &S)
{
    return ::StrToFloat(S, InvariantFormatSettings());
}
double StrToFloatDef(const QString &S, double Def)
{
    return ::StrToFloatDef(S, Def, InvariantFormatSettings());
}

// The got text is computed while the list is being built, so an exception from one formatting call
// ends the test before any pair is compared.
struct TextCase
{
    QString got;
    const char *want;
};

// Uses EXPECT rather than ASSERT, so one run reports each mismatch. The printed case number is the
// zero-based position in the caller's list.
void ExpectAll(const std::vector<TextCase> &cases)
{
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].got, QString::fromUtf8(cases[i].want)) << "case " << i;
}

// Overrides just the two separators; the other fields keep what default construction gives them.
// The space as thousand separator matters to the parser tests as well as to %n.
TFormatSettings CommaSettings()
{
    TFormatSettings fs;
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char(' ');
    return fs;
}

// NaN compares unequal to itself, so tests check it through its text, through isnan or through the
// exception it causes, not with EXPECT_EQ.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

} // namespace

// ---------------------------------------------------------------------------
// Exceptions

TEST(SysUtilsException, MessageAndWhatFollowSetMessage)
{
    EConvertError e(QStringLiteral("Ошибка"));
    EXPECT_STREQ(e.what(), "Ошибка");
    // what() hands out a char pointer, so its UTF-8 text has to be renewed along with the message.
    // Text built once in the constructor would still read as the first message here.
    e.SetMessage(QStringLiteral("Другая"));
    EXPECT_EQ(e.Message(), QStringLiteral("Другая"));
    EXPECT_STREQ(e.what(), "Другая");
}

TEST(SysUtilsException, PlatformErrorsCarryTheirTexts)
{
    try {
        RaiseListIndexError(-3);
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (-3)"));
    }
    try {
        RaiseRangeError();
        FAIL();
    } catch (const EIntError &e) {
        // Catching by the base EIntError proves the inheritance, and the cast proves that the
        // object thrown is really an ERangeError.
        EXPECT_NE(dynamic_cast<const ERangeError *>(&e), nullptr);
        EXPECT_STREQ(e.what(), "Range check error");
    }
}

// ---------------------------------------------------------------------------
// Format

TEST(SysUtilsFormat, IntegerDirectives)
{
    // The argument's own width decides how a negative number looks in hex: -1 as int gives 8
    // digits, as int64_t 16. Precision is a minimum count of digits that leaves out the sign, so
    // %.5d of -12 is -00012, while width counts the whole text. Neither one cuts a number: %2d of
    // 12345 stays 12345. An unsigned char prints as a number, not as a character.
    ExpectAll({
        {Format("Wrong XBS header: %x", 0x04034B50), "Wrong XBS header: 4034B50"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%x", int64_t(-1)), "FFFFFFFFFFFFFFFF"},
        {Format("%x", 0xFFFFFFFFu), "FFFFFFFF"},
        {Format("%X", 0xabcdefu), "ABCDEF"},
        {Format("%.4x", 0xAB), "00AB"},
        {Format("%x", size_t(0x1234567890)), "1234567890"},
        {Format("%d", -2147483647 - 1), "-2147483648"},
        {Format("%d", int64_t(-9223372036854775807LL - 1)), "-9223372036854775808"},
        {Format("%d", uint64_t(18446744073709551615ULL)), "18446744073709551615"},
        {Format("%.5d", -12), "-00012"},
        {Format("%.1d", 123), "123"},
        {Format("%5d", 42), "   42"},
        {Format("%-5d|", 42), "42   |"},
        {Format("%2d", 12345), "12345"},
        {Format("%u", -1), "4294967295"},
        {Format("%D", 7), "7"},
        {Format("%d", short(-5)), "-5"},
        {Format("%d", static_cast<unsigned char>(200)), "200"},
    });
}

TEST(SysUtilsFormat, StringsIndexesAndStars)
{
    // For strings, precision cuts and width pads. An explicit index also moves the position for
    // later directives: in "%1:s %0:s %s" the last one follows index 0 and takes argument 1,
    // giving "b a b". Each star takes an argument ahead of the value, so 8, 3, 3.14159 gives 3.142
    // padded to 8 characters. QByteArray arguments are decoded as Windows-1251, not UTF-8.
    ExpectAll({
        {Format("%-5s|", "ab"), "ab   |"},
        {Format("%5s|", "ab"), "   ab|"},
        {Format("%.2s", "abcdef"), "ab"},
        {Format("%.0s|", "abc"), "|"},
        {Format("100%%"), "100%"},
        {Format("%s (%s %s)", QStringLiteral("Дуб"), QStringLiteral("Артикул"), "12"),
         "Дуб (Артикул 12)"},
        {Format("%1:s %0:s %s", "a", "b"), "b a b"},
        {Format("%s (%s)|%1:s|", "Doc", "*.xbs"), "Doc (*.xbs)|*.xbs|"},
        {Format("%*d|", 6, 42), "    42|"},
        {Format("%-*d|", 4, 7), "7   |"},
        {Format("%*.*f", 8, 3, 3.14159), "   3.142"},
        {Format("%s", QChar(0x0416)), "Ж"},
        {Format("%s", QByteArray("\xC6\xE5\xEB")), "Жел"},
        {Format("%p", reinterpret_cast<const void *>(uintptr_t(0x1234))), "0000000000001234"},
        {Format(""), ""},
        {Format("no directives"), "no directives"},
    });
}

TEST(SysUtilsFormat, FloatDirectives)
{
    // Without a precision, %f gives two decimals, and for huge values such as 1e20 it switches to
    // exponent form. With %e, precision counts significant digits, not decimals: %.3e gives
    // -1.23E-004. A negative value that rounds to zero loses its sign, so -0.001 prints as 0.00. A
    // carry may lengthen the number, as in 999.999 to 1000.00.
    ExpectAll({
        {Format("%f", 1.0), "1.00"},
        {Format("%.3f", 2.0 / 3.0), "0.667"},
        {Format("%.3f", -2.0 / 3.0), "-0.667"},
        // Halves of the decimal expansion round away from zero; a value
        // stored just below the half stays below.
        {Format("%.2f", 0.125), "0.13"},
        {Format("%.0f", 2.5), "3"},
        {Format("%.0f", -2.5), "-3"},
        {Format("%.2f", 1.005), "1.00"},
        {Format("%.1f", 0.05), "0.1"},
        {Format("%.2f", 999.999), "1000.00"},
        {Format("%.2f", -0.001), "0.00"},
        {Format("%.0f", 0.4), "0"},
        {Format("%8.2f|", -1.5), "   -1.50|"},
        {Format("%-8.2f|", 1.5), "1.50    |"},
        {Format("%f", 1e20), "1E20"},
        {Format("%f", NaN), "NAN"},
        {Format("%f", -Inf), "-INF"},
        {Format("%e", 1000.0), "1.00000000000000E+003"},
        {Format("%.3e", -0.000123456), "-1.23E-004"},
        {Format("%.1e", 0.0), "0E+000"},
        {Format("%e", 1e300), "1.00000000000000E+300"},
        {Format("%g", 0.1), "0.1"},
        {Format("%g", 1e20), "1E20"},
        {Format("%g", 600.0), "600"},
        {Format("%.3g", 3.14159), "3.14"},
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%.0n", -999.5), "-1,000"},
        {Format("%n", 0.5), "0.50"},
        {Format("%m", 1234.5), "$1,234.50"},
        {Format("%m", -3.0), "($3.00)"},
        {Format("%.0m", 7.0), "$7"},
        {Format("%f", 1.5f), "1.50"},
    });
}

TEST(SysUtilsFormat, DecimalSeparatorComesFromTheSettings)
{
    const TFormatSettings fs = CommaSettings();
    // 2.25 is exact in binary, so it is a true half and rounds away from zero to 2,3. Only %n
    // groups digits here; %d leaves 1234567 unbroken despite the thousand separator.
    ExpectAll({
        {FormatFS(fs, QStringLiteral("%.1f"), 2.25), "2,3"},
        {FormatFS(fs, QStringLiteral("%g"), 0.5), "0,5"},
        {FormatFS(fs, QStringLiteral("%e"), 1.5), "1,50000000000000E+000"},
        {FormatFS(fs, QStringLiteral("%n"), 1234567.0), "1 234 567,00"},
        {FormatFS(fs, QStringLiteral("%d"), 1234567), "1234567"},
    });
}

TEST(SysUtilsFormat, MismatchesAndBrokenFormatsRaise)
{
    // Takes the call as a lambda so that the exception is raised inside this try block. The
    // expected message quotes the whole format string, not just the failing directive, as the "a
    // %d b" case shows.
    auto expectRaise = [](auto &&call, const char *fmt) {
        try {
            call();
            ADD_FAILURE() << "no exception for " << fmt;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Format '%1' invalid or incompatible with argument")
                          .arg(QString::fromUtf8(fmt)));
        }
    };
    // Argument types are matched strictly: an integer isn't accepted for %f, nor a float for %d,
    // nor numeric text for %d.
    expectRaise([] { Format("%d", 1.5); }, "%d");
    expectRaise([] { Format("%x", 1.5); }, "%x");
    expectRaise([] { Format("%f", 1); }, "%f");
    expectRaise([] { Format("%s", 1); }, "%s");
    expectRaise([] { Format("%d", "7"); }, "%d");
    expectRaise([] { Format("%p", 1); }, "%p");
    expectRaise([] { Format("a %d b"); }, "a %d b");
    expectRaise([] { Format("%d %d", 1); }, "%d %d");
    // Indexes start at zero, so two arguments allow 0 and 1 only.
    expectRaise([] { Format("%2:d", 1, 2); }, "%2:d");
    expectRaise([] { Format("%*d", 1.0, 2); }, "%*d");
    // The star uses up the 5 as its width, which leaves no value for d.
    expectRaise([] { Format("%*d", 5); }, "%*d");
    expectRaise([] { Format("50%", 1); }, "50%");
    expectRaise([] { Format("%q", 1); }, "%q");
    expectRaise([] { Format("%5", 1); }, "%5");
    // An absurd width is refused, whether it comes from an argument or, as a precision in the next
    // case, from digits too long for an int. Otherwise this call would try to build a text of two
    // billion characters.
    expectRaise([] { Format("%*d", 2000000000, 1); }, "%*d");
    expectRaise([] { Format("%.99999999999d", 1); }, "%.99999999999d");
}

// ---------------------------------------------------------------------------
// Float to text

TEST(SysUtilsFloatToStr, GeneralFormBoundaries)
{
    // The text holds at most 15 significant digits, with trailing zeros dropped: DBL_MIN rounds to
    // 2.22507385850720 and prints as 2.2250738585072E-308. Plain notation lasts up to 15 integer
    // digits, so 123456789012345 stays plain and 1e15, with 16, becomes 1E15. On the small side
    // 0.0001 is still plain and 1e-5 is not. Negative zero prints without a sign.
    ExpectAll({
        {FloatToStr(0.0), "0"},
        {FloatToStr(-0.0), "0"},
        {FloatToStr(1.0), "1"},
        {FloatToStr(-1.5), "-1.5"},
        {FloatToStr(100.0), "100"},
        {FloatToStr(0.1), "0.1"},
        {FloatToStr(0.1 + 0.2), "0.3"},
        {FloatToStr(1.0 / 3.0), "0.333333333333333"},
        {FloatToStr(2.0 / 3.0), "0.666666666666667"},
        {FloatToStr(0.0001), "0.0001"},
        {FloatToStr(0.00012345), "0.00012345"},
        {FloatToStr(1e-5), "1E-5"},
        {FloatToStr(1.5e-7), "1.5E-7"},
        {FloatToStr(-2.5e-10), "-2.5E-10"},
        {FloatToStr(123456789012345.0), "123456789012345"},
        {FloatToStr(1e15), "1E15"},
        {FloatToStr(1e20), "1E20"},
        {FloatToStr(1234567890123456.0), "1.23456789012346E15"},
        // The 15th digit rounds a half up, and a carry can reach the front.
        {FloatToStr(1000000000000005.0), "1.00000000000001E15"},
        {FloatToStr(999999999999999.5), "1E15"},
        {FloatToStr(0.99999999999999994), "1"},
        {FloatToStr(1e100), "1E100"},
        {FloatToStr(DBL_MAX), "1.79769313486232E308"},
        {FloatToStr(DBL_MIN), "2.2250738585072E-308"},
        {FloatToStr(5e-324), "4.94065645841247E-324"},
        {FloatToStr(NaN), "NAN"},
        {FloatToStr(Inf), "INF"},
        {FloatToStr(-Inf), "-INF"},
        {FloatToStr(1.5, CommaSettings()), "1,5"},
        {FloatToStr(1.5e-7, CommaSettings()), "1,5E-7"},
    });
}

TEST(SysUtilsFloatToStr, OtherFormats)
{
    using enum TFloatFormat;
    TFormatSettings ru = CommaSettings();
    ru.CurrencyString = QStringLiteral("р.");
    // With this value the symbol follows the amount after a space. The negative format below keeps
    // that layout and puts a minus in front, where the default settings use parentheses.
    ru.CurrencyFormat = 3;
    ru.NegCurrFormat = 8;
    // For ffExponent, Precision is the count of significant digits and Digits the least number of
    // exponent digits: 1234.5678 with 6 and 2 gives 1.23457E+03. For ffFixed and ffNumber, Digits
    // is the count of decimals. If the integer part needs more digits than Precision, the result
    // falls back to exponent form, so 123456 at precision 5 becomes 1.2346E5.
    ExpectAll({
        {FloatToStrF(1234.5678, ffExponent, 6, 2), "1.23457E+03"},
        {FloatToStrF(-1234.5678, ffExponent, 3, 0), "-1.23E+3"},
        {FloatToStrF(0.0, ffExponent, 4, 0), "0.000E+0"},
        {FloatToStrF(9.9999, ffExponent, 3, 1), "1.00E+1"},
        {FloatToStrF(1e-10, ffExponent, 2, 4), "1.0E-0010"},
        {FloatToStrF(3.14159, ffFixed, 15, 2), "3.14"},
        {FloatToStrF(3.14159, ffFixed, 15, 0), "3"},
        {FloatToStrF(0.001, ffFixed, 15, 5), "0.00100"},
        {FloatToStrF(1e20, ffFixed, 15, 2), "1E20"},
        {FloatToStrF(123456.0, ffFixed, 5, 2), "1.2346E5"},
        {FloatToStrF(-1234567.5, ffNumber, 15, 1), "-1,234,567.5"},
        {FloatToStrF(999.999, ffNumber, 15, 2), "1,000.00"},
        {FloatToStrF(123.0, ffNumber, 15, 0), "123"},
        {FloatToStrF(1234.5, ffCurrency, 15, 2, ru), "1 234,50 р."},
        {FloatToStrF(-1234.5, ffCurrency, 15, 2, ru), "-1 234,50 р."},
        {FloatToStrF(NaN, ffFixed, 15, 2), "NAN"},
        {FloatToStrF(1.0 / 3.0, ffGeneral, 5, 0), "0.33333"},
        {FloatToStrF(123456.0, ffGeneral, 5, 0), "1.2346E5"},
        {FloatToStrF(123456.0, ffGeneral, 5, 3), "1.2346E005"},
    });
}

// ---------------------------------------------------------------------------
// Text to float

TEST(SysUtilsStrToFloat, AcceptedForms)
{
    struct Case
    {
        const char *text;
        double want;
    };
    // Underflow is accepted although overflow is not: 1e-400 reads as zero. The smallest double is
    // about 4.94e-324, so 3e-324 lies above half of it and rounds up, while -2e-324 lies below
    // half and becomes negative zero. A zero mantissa makes even an enormous exponent harmless.
    const Case cases[] = {
        {"1.5", 1.5},       {"  1.5  ", 1.5},     {"+1.5", 1.5},      {"-1.5", -1.5},
        {".5", 0.5},        {"5.", 5.0},          {"-.25", -0.25},    {"1e3", 1000.0},
        {"1E+3", 1000.0},   {"1.5e-3", 0.0015},   {"007", 7.0},       {"0", 0.0},
        {"1e-400", 0.0},    {"0e999999999999", 0.0},
        {"0.1", 0.1},
        {"2.2250738585072014e-308", DBL_MIN},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"1.7976931348623157e308", DBL_MAX},
        // Subnormal results are values, not range errors.
        {"1e-310", 1e-310},
        {"3e-324", 4.9406564584124654e-324},
        {"-2e-324", -0.0},
        // Exactly between two doubles: ties to even.
        {"9007199254740993", 9007199254740992.0},
        {"0.30000000000000004", 0.1 + 0.2},
    };
    for (const Case &c : cases) {
        // No case expects -123, so an output that was not written shows up as a mismatch.
        double v = -123;
        EXPECT_TRUE(TryStrToFloat(QString::fromLatin1(c.text), v)) << c.text;
        EXPECT_EQ(v, c.want) << c.text;
    }
    double v = 0;
    ASSERT_TRUE(TryStrToFloat(QStringLiteral("-0"), v));
    // Negative zero equals positive zero in a comparison, so only the sign bit can show that the
    // minus was kept.
    EXPECT_TRUE(std::signbit(v));
}

TEST(SysUtilsStrToFloat, RejectedForms)
{
    // NAN and INF are refused although FloatToStr writes them, so text of non-finite values
    // doesn't read back. The last entry is an Arabic-Indic digit one: a digit to Unicode, but not
    // to this parser.
    const char *bad[] = {"",    " ",    "1,5",  "1.5.2", "NAN", "INF",  "nan", "inf",  "1e",
                         "1e+", "e5",   ".",    "-",     "+",   "1 5",  "0x10", "1.5x", "1e400",
                         "-1e400", "--1", "1.5 e3", "١"};
    for (const char *s : bad) {
        double v = 42;
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(s), v)) << s;
        // A failed parse must leave the caller's value as it was.
        EXPECT_EQ(v, 42) << s;
    }
    try {
        StrToFloat(QStringLiteral("12abc"));
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'12abc' is not a valid floating point value"));
    }
    EXPECT_EQ(StrToFloatDef(QStringLiteral("x"), 2.5), 2.5);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("3.5"), 2.5), 3.5);
}

TEST(SysUtilsStrToFloat, OnlyTheSettingsSeparatorCounts)
{
    const TFormatSettings fs = CommaSettings();
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1,5"), v, fs));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(TryStrToFloat(QStringLiteral(" -2,5E2 "), v, fs));
    EXPECT_EQ(v, -250.0);
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1.5"), v, fs));
    // Outer spaces are trimmed, but a space inside the number is an error even though these
    // settings use it as thousand separator. Text written with grouping therefore can't be parsed
    // back.
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1 000,5"), v, fs));
    EXPECT_EQ(StrToFloat(QStringLiteral("0,1"), fs), 0.1);
}

TEST(SysUtilsStrToFloat, RoundTrips)
{
    // The fixed seed repeats the same sequence in each run, so a failure can be reproduced.
    std::mt19937_64 rng(20240601);
    // 17 significant digits restore every finite double exactly.
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns, unlike random values from a range, spread over the whole range of
        // exponents and both signs, subnormals included. Patterns that happen to be NaN or
        // infinity are skipped, as their text isn't parsed.
        uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d))
            continue;
        const QString text = FloatToStrF(d, TFloatFormat::ffExponent, 17, 0);
        EXPECT_EQ(StrToFloat(text), d) << text.toStdString();
    }
    // FloatToStr keeps 15 digits: every decimal of at most 15 significant
    // digits survives text -> double -> FloatToStr -> double, with either separator.
    const TFormatSettings comma = CommaSettings();
    // Starts at 1 to leave out zero and ends at the largest 15-digit integer, the most that
    // FloatToStr keeps.
    std::uniform_int_distribution<int64_t> mantissa(1, 999999999999999);
    // The top end stays finite: 999999999999999e290 is about 1e305, below DBL_MAX. The low end
    // reaches into the subnormals.
    std::uniform_int_distribution<int> exponent(-320, 290);
    for (int i = 0; i < 20000; ++i) {
        const QString text = QStringLiteral("%1e%2").arg(mantissa(rng)).arg(exponent(rng));
        const double d = StrToFloat(text);
        // Compares the doubles, not the texts, because the generated form, such as 1500e2, differs
        // from what FloatToStr writes for the same number.
        EXPECT_EQ(StrToFloat(FloatToStr(d)), d) << text.toStdString();
        EXPECT_EQ(StrToFloat(FloatToStr(-d, comma), comma), -d) << text.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Integers

TEST(SysUtilsInt, ToText)
{
    // The digit count of IntToHex is a minimum, and it also affects negatives. Those that fit in
    // 32 bits print 8 digits, so -2 with 1 gives FFFFFFFE, unless more are asked for, as with 16.
    // A negative beyond 32 bits prints all 16 even when 8 are requested.
    ExpectAll({
        {IntToStr(0), "0"},
        {IntToStr(-42), "-42"},
        {IntToStr(-9223372036854775807LL - 1), "-9223372036854775808"},
        {IntToHex(255, 4), "00FF"},
        {IntToHex(0, 0), "0"},
        {IntToHex(0x123456789LL, 1), "123456789"},
        {IntToHex(-1, 8), "FFFFFFFF"},
        {IntToHex(-2, 1), "FFFFFFFE"},
        {IntToHex(-1, 16), "FFFFFFFFFFFFFFFF"},
        {IntToHex(-0x100000000LL, 8), "FFFFFFFF00000000"},
    });
}

TEST(SysUtilsInt, FromText)
{
    struct Case
    {
        const char *text;
        int32_t want;
    };
    // Hex input may fill the whole 32-bit pattern, so $FFFFFFFF is -1, while decimal 2147483648 is
    // out of range. A minus in front of hex negates the value: -$10 is -16.
    const Case good[] = {
        {"42", 42},           {" -42 ", -42},          {"+7", 7},           {"007", 7},
        {"$FF", 255},         {"$ff", 255},            {"0x1A", 26},        {"0X1a", 26},
        {"x10", 16},          {"$FFFFFFFF", -1},       {"-$10", -16},       {"$7FFFFFFF", 2147483647},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    for (const Case &c : good) {
        int32_t v = 12345;
        EXPECT_TRUE(TryStrToInt(QString::fromLatin1(c.text), v)) << c.text;
        EXPECT_EQ(v, c.want) << c.text;
    }
    // Covers prefixes with no digits after them, one step past each decimal limit, and $100000000,
    // which needs 33 bits.
    const char *bad[] = {"", " ", "-", "$", "0x", "2147483648", "-2147483649", "99999999999999999999",
                         "$100000000", "1.0", "12a", "1 2", "- 1", "$G", "1e3", "١"};
    for (const char *s : bad) {
        int32_t v = 12345;
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(s), v)) << s;
        EXPECT_EQ(v, 12345) << s;
    }
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    // Overflow counts as a failed parse, so the default comes back rather than a wrapped or
    // clamped number.
    EXPECT_EQ(StrToIntDef(QStringLiteral("2147483648"), -7), -7);
    EXPECT_EQ(StrToInt(QStringLiteral(" 12 ")), 12);

    int64_t v = 0;
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("9223372036854775807"), v));
    EXPECT_EQ(v, INT64_MAX);
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("-9223372036854775808"), v));
    EXPECT_EQ(v, INT64_MIN);
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF"), v));
    EXPECT_EQ(v, -1);
    // The same text is -1 in 32 bits, but here it leaves the upper half zero and is 4294967295.
    EXPECT_TRUE(TryStrToInt64(QStringLiteral("$FFFFFFFF"), v));
    EXPECT_EQ(v, 0xFFFFFFFFLL);
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("9223372036854775808"), v));
    // One hex digit more than 64 bits can hold.
    EXPECT_FALSE(TryStrToInt64(QStringLiteral("$10000000000000000"), v));
}

// ---------------------------------------------------------------------------
// Rounding

TEST(SysUtilsRound, HalvesGoToEven)
{
    // Some values catch a shortcut of adding 0.5 and taking the floor. For 0.49999999999999994
    // that sum rounds to 1.0 in a double, and for 4503599627370497 it rounds to the next even
    // integer, so both results would be one too high.
    const std::pair<double, int64_t> cases[] = {
        {2.5, 2},   {3.5, 4},  {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
        {0.49999999999999994, 0}, {2.5000000000000004, 3}, {-0.4, 0},
        {1000000000000000.5, 1000000000000000}, {4503599627370497.0, 4503599627370497},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(Round(in), want) << in;
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_EQ(Trunc(2.7), 2);
    EXPECT_EQ(RoundInt(2147483647.4), 2147483647);
    // The range check applies to the rounded value: -2147483648.5 is a tie that goes to the even
    // -2147483648, which still fits.
    EXPECT_EQ(RoundInt(-2147483648.5), -2147483647 - 1);
}

TEST(SysUtilsRound, NonFiniteAndOutOfRangeRaise)
{
    // The last value is one below the smallest 32-bit integer.
    for (double v : {NaN, Inf, -Inf, 3e9, -2147483649.0})
        EXPECT_THROW(RoundInt(v), ERangeError) << v;
    for (double v : {NaN, Inf, 9.3e18, -9.3e18})
        EXPECT_THROW(Round(v), ERangeError) << v;
    EXPECT_THROW(Trunc(NaN), ERangeError);
    // The lowest 64-bit integer is exactly a double and must pass, so the lower bound is
    // inclusive.
    EXPECT_EQ(Round(-9223372036854775808.0), INT64_MIN);
}

TEST(SysUtilsRound, RoundToAndSimpleRoundTo)
{
    struct Case
    {
        double value;
        int digit;
        double want;
    };
    // The digit is a power of ten: -2 rounds to hundredths, 2 to hundreds. Exact halves go to
    // even: 1250 gives 1200 and 1350 gives 1400. 2.675 is stored slightly below the half and must
    // give 2.67; multiplying it by 100 in doubles yields exactly 267.5, which would round to 268.
    const Case roundTo[] = {
        {1.2345, -3, 1.234}, {2.5, 0, 2.0},   {3.5, 0, 4.0},   {1250, 2, 1200},  {1350, 2, 1400},
        {1234.5, 0, 1234},   {-2.5, 0, -2.0}, {1.005, -2, 1.0}, {0.125, -2, 0.12}, {2.675, -2, 2.67},
        {0.15, -1, 0.1},     {12.34, -1, 12.3}, {1e300, -2, 1e300}, {0.375, -2, 0.38},
        {-2.675, -2, -2.67}, {2.5e-7, -7, 2e-7}, {12345678.5, 0, 12345678}, {1e20, 3, 1e20},
    };
    for (const Case &c : roundTo)
        EXPECT_EQ(RoundTo(c.value, c.digit), c.want) << c.value << " " << c.digit;
    // Here halves go away from zero, so 1250 gives 1300 and 0.125 gives 0.13. -1.005 is stored
    // slightly nearer to zero than the half and still gives -1.0.
    const Case simple[] = {
        {2.5, 0, 3.0},  {-2.5, 0, -3.0}, {1.235, -2, 1.24}, {0.125, -2, 0.13},
        {1250, 2, 1300}, {-1.005, -2, -1.0}, {0.49999999999999994, 0, 0.0},
    };
    for (const Case &c : simple)
        EXPECT_EQ(SimpleRoundTo(c.value, c.digit), c.want) << c.value << " " << c.digit;
    // Without a digit the function rounds to two decimals.
    EXPECT_EQ(SimpleRoundTo(3.14159), 3.14);
    // Non-finite values pass through these two functions, while Round and Trunc raise on them.
    EXPECT_TRUE(std::isnan(RoundTo(NaN, -2)));
    EXPECT_EQ(SimpleRoundTo(Inf, -2), Inf);
}

// ---------------------------------------------------------------------------
// Dates

TEST(SysUtilsDate, KnownValues)
{
    // Day zero is 30 December 1899. The whole part counts days from there and the fraction is the
    // share of the day, so 6:00 is 6/24 = 0.25. The years 1 and 9999 are the ends of the range.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);

    int y, m, d, h, mi, s, ms;
    // In a negative value the fraction still runs forward from midnight: -1.25 is day -1, 29
    // December 1899, at 6:00, not 18:00 on the day before. By the same rule -0.5 and 0.5 are the
    // same moment.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, mi, s, ms}), std::vector<int>({1899, 12, 29, 6, 0, 0, 0}));
    DecodeDate(-0.5, y, m, d);
    DecodeTime(-0.5, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, mi, s, ms}), std::vector<int>({1899, 12, 30, 12, 0, 0, 0}));
    DecodeDate(36526.75, y, m, d);
    DecodeTime(36526.75, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, mi, s, ms}), std::vector<int>({2000, 1, 1, 18, 0, 0, 0}));
    // Values are taken to the nearest millisecond first: less than half a
    // millisecond before midnight is already the next day.
    DecodeDate(1.0 - 0.4 / 86400000.0, y, m, d);
    // The time must round in the same way as the date. If only one of them carried over midnight,
    // the pair would be off by a whole day.
    DecodeTime(1.0 - 0.4 / 86400000.0, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, mi, s, ms}), std::vector<int>({1899, 12, 31, 0, 0, 0, 0}));
    // 0.6 ms before midnight is nearest to 23:59:59.999, so the day doesn't change.
    DecodeDate(1.0 - 0.6 / 86400000.0, y, m, d);
    DecodeTime(1.0 - 0.6 / 86400000.0, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, mi, s, ms}), std::vector<int>({1899, 12, 30, 23, 59, 59, 999}));
}

TEST(SysUtilsDate, InvalidArgumentsRaise)
{
    // 1900 is divisible by 100 but not by 400, so it has no 29 February. Years 0 and 10000 lie
    // just outside the range.
    const int badDates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2000, 13, 1}, {2000, 0, 1},
                               {0, 1, 1},     {10000, 1, 1}, {2023, 4, 31}, {2023, 1, 0}};
    for (const auto &b : badDates) {
        TDateTime dt = 7;
        EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], dt));
        // A failed encode leaves the output alone.
        EXPECT_EQ(dt, 7);
        try {
            EncodeDate(b[0], b[1], b[2]);
            ADD_FAILURE() << b[0] << "-" << b[1] << "-" << b[2];
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to date encode"));
        }
    }
    const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto &b : badTimes) {
        try {
            EncodeTime(b[0], b[1], b[2], b[3]);
            ADD_FAILURE();
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid argument to time encode"));
        }
    }
    // Values no date can hold decode to zeros instead of failing.
    int y = 1, m = 1, d = 1;
    // -693594 and 2958466 are one day outside each end of the range.
    for (double v : {NaN, Inf, -693594.0, 2958466.0, 1e300}) {
        DecodeDate(v, y, m, d);
        EXPECT_EQ(y + m + d, 0) << v;
    }
}

TEST(SysUtilsDate, EveryDayRoundTripsAndAgreesWithTheCalendar)
{
    // Both calendars count days one by one, so a single offset, the Julian day of date zero, maps
    // one onto the other.
    const int64_t julianOfZero = QDate(1899, 12, 30).toJulianDay();
    int y, m, d;
    for (int64_t day = -693593; day <= 2958465; ++day) {
        DecodeDate(double(day), y, m, d);
        const QDate q = QDate::fromJulianDay(day + julianOfZero);
        // A plain comparison with a break stops at the first bad day; the loop covers more than
        // 3.6 million days, and one mistake could otherwise report nearly all of them.
        if (y != q.year() || m != q.month() || d != q.day()) {
            ADD_FAILURE() << "day " << day << " decoded as " << y << "-" << m << "-" << d;
            break;
        }
        if (EncodeDate(y, m, d) != double(day)) {
            ADD_FAILURE() << "day " << day << " does not encode back";
            break;
        }
    }
}

TEST(SysUtilsDate, TimesRoundTripOnBothSidesOfZero)
{
    // 997 is prime, so the steps don't fall into a pattern with seconds or minutes, and the
    // milliseconds keep changing: 0.997, 1.994, 2.991 seconds and so on.
    for (int msOfDay = 0; msOfDay < 86400000; msOfDay += 997) {
        const int h = msOfDay / 3600000, mi = msOfDay / 60000 % 60, s = msOfDay / 1000 % 60, ms = msOfDay % 1000;
        const TDateTime t = EncodeTime(h, mi, s, ms);
        for (double day : {0.0, 45000.0, -1.0, -20000.0}) {
            // On negative days the time is subtracted, because the fraction counts by its size:
            // 6:00 on day -1 is -1 - 0.25 = -1.25.
            const TDateTime dt = day < 0 ? day - t : day + t;
            int h2, mi2, s2, ms2, y, m, d;
            DecodeTime(dt, h2, mi2, s2, ms2);
            DecodeDate(dt, y, m, d);
            // Demands exact fields although the sum was rounded. Near day 45000 neighbouring
            // doubles are less than a microsecond apart, so rounding to milliseconds restores the
            // time.
            ASSERT_EQ(std::vector<int>({h, mi, s, ms}), std::vector<int>({h2, mi2, s2, ms2})) << dt;
            ASSERT_EQ(EncodeDate(y, m, d), day) << dt;
        }
    }
}

TEST(SysUtilsDate, QDateTimeConversions)
{
    const QDateTime q(QDate(2024, 3, 15), QTime(13, 45, 30, 250), Qt::LocalTime);
    const TDateTime dt = QDateTimeToDateTime(q);
    // Allows a few units in the last place, since the sum may round differently from the
    // conversion. The way back is compared exactly.
    EXPECT_DOUBLE_EQ(dt, EncodeDate(2024, 3, 15) + EncodeTime(13, 45, 30, 250));
    EXPECT_EQ(DateTimeToQDateTime(dt), q);

    const QDateTime early(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime);
    EXPECT_EQ(QDateTimeToDateTime(early), -1.25);
    EXPECT_EQ(DateTimeToQDateTime(-1.25), early);

    EXPECT_FALSE(DateTimeToQDateTime(NaN).isValid());
    // An invalid QDateTime becomes 0.0, which is also a real date, so the invalid state can't be
    // recovered from the number.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0.0);

    // Taken first so that Now() can't be earlier; the limit below leaves an hour for a slow run.
    const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = Now();
    const TDateTime today = Date();
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 1.0 / 24);
    EXPECT_EQ(today, std::floor(today));
    // Midnight may pass between the calls to Now() and Date(), so a difference of one day is
    // allowed.
    EXPECT_LE(std::fabs(today - std::floor(now)), 1.0);
}

// ---------------------------------------------------------------------------
// Code pages

TEST(SysUtilsCodePage, EveryByteRoundTrips)
{
    // Each byte must decode to exactly one character and encode back to itself, so no two bytes of
    // a page may share a character.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString a = AnsiToUnicode(one);
        const QString o = OemToUnicode(one);
        ASSERT_EQ(a.size(), 1);
        ASSERT_EQ(o.size(), 1);
        EXPECT_EQ(UnicodeToAnsi(a), one) << b;
        EXPECT_EQ(UnicodeToOem(o), one) << b;
    }
    // The buffer starts with a zero byte, so this also shows that conversion goes by length and
    // doesn't stop at a terminator.
    QByteArray all(256, 0);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(all)), all);
    EXPECT_EQ(UnicodeToOem(OemToUnicode(all)), all);
}

TEST(SysUtilsCodePage, KnownCharacters)
{
    // 0x98 has no character in Windows-1251; it maps to the control code U+0098, which lets that
    // byte survive a round trip.
    EXPECT_EQ(AnsiToUnicode("\xC0\xFF\xA8\xB8\xB9\x88\x98"), QStringLiteral("АяЁё№€\u0098"));
    EXPECT_EQ(OemToUnicode("\x80\xAF\xE0\xEF\xF0\xF1\xFC\xB0\xFF"), QStringLiteral("АпряЁё№░\u00A0"));
    // The literal is split before the 1 because a hex escape takes in as many hex digits as
    // follow; unsplit, it would read as \xB91.
    EXPECT_EQ(UnicodeToAnsi(QStringLiteral("Панель №1")), QByteArray("\xCF\xE0\xED\xE5\xEB\xFC \xB9" "1"));
    EXPECT_EQ(UnicodeToOem(QStringLiteral("Панель №1")), QByteArray("\x8F\xA0\xAD\xA5\xAB\xEC \xFC" "1"));
    EXPECT_EQ(AnsiToUnicode(QByteArray()), QString());
    EXPECT_EQ(UnicodeToAnsi(QString()), QByteArray());
}

TEST(SysUtilsCodePage, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(UnicodeToAnsi(QStringLiteral("aé中b")), QByteArray("a??b"));
    // The euro sign has a byte in the ANSI page, 0x88, but none in the OEM page.
    EXPECT_EQ(UnicodeToOem(QStringLiteral("A€b")), QByteArray("A?b"));
    // A character outside the BMP is one character, however it is stored.
    EXPECT_EQ(UnicodeToAnsi(QStringLiteral("x\U0001F600y")), QByteArray("x?y"));
    // A high surrogate without its partner becomes one question mark, and the character after it
    // isn't swallowed.
    EXPECT_EQ(UnicodeToAnsi(QString(QChar(0xD800)) + QLatin1Char('z')), QByteArray("?z"));
    EXPECT_EQ(UnicodeToAnsi(QString(QChar(0xFFFF))), QByteArray("?"));
}

// Text files: a byte-order mark names the encoding, valid UTF-8 is UTF-8,
// anything else Windows-1251; each encoding writes back the same bytes.
TEST(SysUtilsCodePage, TextFilesTellTheirEncoding)
{
    struct Case
    {
        QByteArray Bytes;
        TTextEncoding Encoding;
    };
    // The Cyrillic letters make the encodings differ in bytes, and the tab and CRLF must come
    // through unchanged.
    const QString text = QStringLiteral("Поз.\tПанель №1\r\n");
    // The ANSI case is recognised because its first bytes, CF EE, can't be UTF-8: CF needs a
    // continuation byte from 80 to BF after it. The UTF-16 case copies the string's own 16-bit
    // units, which gives the expected order on a little-endian machine.
    const Case cases[] = {
        {text.toUtf8(), TTextEncoding::Utf8},
        {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), TTextEncoding::Utf8Bom},
        {UnicodeToAnsi(text), TTextEncoding::Ansi},
        {QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
         TTextEncoding::Utf16LE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Encoding));
        TTextEncoding e = TTextEncoding::Utf8Bom;
        // The decoded text must not contain the byte-order mark; EncodeText puts it back from the
        // encoding value alone.
        EXPECT_EQ(DecodeText(c.Bytes, e), text);
        EXPECT_EQ(e, c.Encoding);
        EXPECT_EQ(EncodeText(text, c.Encoding), c.Bytes);
    }
    // Plain ASCII is both; it reads as UTF-8, which is what new files are.
    TTextEncoding e = TTextEncoding::Ansi;
    EXPECT_EQ(DecodeText("N\t1", e), QStringLiteral("N\t1"));
    EXPECT_EQ(e, TTextEncoding::Utf8);
    EXPECT_EQ(SystemTextEncoding(), TTextEncoding::Utf8);
    // One byte that UTF-8 can't hold makes the whole file Windows-1251.
    const QByteArray broken = text.toUtf8() + "\xC0";
    // The bytes before the bad one are also read as Windows-1251, so each Cyrillic letter turns
    // into two characters. Nothing is decoded piecemeal.
    EXPECT_EQ(DecodeText(broken, e), AnsiToUnicode(broken));
    EXPECT_EQ(e, TTextEncoding::Ansi);
}

TEST(SysUtilsCodePage, TablesAgreeWithTheSystemConverters)
{
    QStringDecoder cp1251("windows-1251");
    QStringDecoder cp866("IBM866");
    // Qt has these converters only when built with suitable support, so their absence skips the
    // test instead of failing it.
    if (!cp1251.isValid() || !cp866.isValid())
        GTEST_SKIP() << "no ICU code pages in this Qt";
    // Starts at 0x80 because the lower half of both pages is plain ASCII; the tables differ only
    // above it.
    for (int b = 0x80; b < 256; ++b) {
        const QByteArray one(1, char(b));
        // The decoder call returns a lazy object; converting it to QString is what runs the
        // decoding.
        EXPECT_EQ(AnsiToUnicode(one), QString(cp1251(one))) << b;
        EXPECT_EQ(OemToUnicode(one), QString(cp866(one))) << b;
    }
}
