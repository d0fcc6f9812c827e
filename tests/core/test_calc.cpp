/*
 * Checks the formula evaluator through TryCalcFormula, CalcFormula with a base for the percent
 * sign, and CheckFormula, which reports failure by a code. The table of good formulas runs under
 * both decimal separators, and the tests after it cover exact results, percent replacement,
 * refusals and nesting depth. The separator is a global setting, so a test that changes it does so
 * through a guard object. Values and codes are preset to recognisable numbers to show whether a
 * call wrote to them.
 */
#include "core/Calc.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs a test body under a given decimal separator and puts the old one back.
class SeparatorGuard
{
public:
    // FOld is initialised before the body runs, so it holds the earlier separator. The destructor
    // puts it back even when a fatal assertion returns early from the test.
    explicit SeparatorGuard(QChar sep) : FOld(FormatSettings.DecimalSeparator) { FormatSettings.DecimalSeparator = sep; }
    ~SeparatorGuard() { FormatSettings.DecimalSeparator = FOld; }

private:
    QChar FOld;
};

struct GoodCase
{
    const char *Text;
    double Expected;
};

class CalcGood : public ::testing::TestWithParam<GoodCase>
{
};

TEST_P(CalcGood, EvaluatesUnderBothSeparators)
{
    for (QChar sep : {QLatin1Char('.'), QLatin1Char(',')}) {
        SeparatorGuard guard(sep);
        // No case expects this number, so a call that reports success without writing v fails the
        // comparison below.
        double v = -12345;
        ASSERT_TRUE(TryCalcFormula(QString::fromUtf8(GetParam().Text), v)) << GetParam().Text << " sep " << char(sep.unicode());
        // Tolerates a few units in the last place, which results that pass through radians may
        // need.
        EXPECT_DOUBLE_EQ(v, GetParam().Expected) << GetParam().Text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, CalcGood,
    ::testing::Values(
        // Both "," and "." are the decimal point, whatever the user's separator.
        GoodCase{"2,5+2.5", 5}, GoodCase{".5+,5", 1}, GoodCase{"1,000", 1}, GoodCase{"1,5E2", 150},
        GoodCase{"2e-1", 0.2}, GoodCase{" 7 ", 7},
        // Precedence and associativity.
        GoodCase{"2+3*4", 14}, GoodCase{"(1+2)*3", 9}, GoodCase{"10-4-3", 3}, GoodCase{"24/4/2", 3},
        GoodCase{"-2^2", -4}, GoodCase{"2^3^2", 512}, GoodCase{"2^-1", 0.5}, GoodCase{"--3", 3},
        GoodCase{"+3*-2", -6},
        // Degree functions and the rest.
        GoodCase{"COS(60)", 0.5}, GoodCase{"TG(45)", 1}, GoodCase{"CTG(45)", 1}, GoodCase{"ASIN(0,5)", 30},
        GoodCase{"ACOS(0.5)", 60}, GoodCase{"ATG(1)", 45}, GoodCase{"ACTG(1)", 45}, GoodCase{"ACTG(-1)", -45},
        GoodCase{"ACTG(1e-13)", 90}, GoodCase{"SQR(3)", 9}, GoodCase{"SQRT(16)", 4}, GoodCase{"EXP(0)", 1},
        GoodCase{"LN(e)", 1}, GoodCase{"LG(1000)", 3}, GoodCase{"RAD(180)", M_PI}, GoodCase{"ABS(-2.5)", 2.5},
        // Names are not case-sensitive.
        GoodCase{"sin(30)+Sqr(2)", 4.5}, GoodCase{"pi", 3.141592653589793}, GoodCase{"e", 2.718281828459045},
        GoodCase{"SIN(ASIN(0.25))", 0.25}));

TEST(Calc, DegreeFunctionsAreExact)
{
    double v = 0;
    ASSERT_TRUE(TryCalcFormula(QStringLiteral("SIN(30)"), v));
    // Compared exactly: the plain double sine of 30*pi/180 is 0.49999999999999994 and would fail
    // here.
    EXPECT_EQ(v, 0.5);
    ASSERT_TRUE(TryCalcFormula(QStringLiteral("ACTG(0)"), v));
    EXPECT_EQ(v, 90.0);
    ASSERT_TRUE(TryCalcFormula(QStringLiteral("DEG(PI)"), v));
    EXPECT_EQ(v, 180.0);
}

TEST(Calc, PercentIsTheBase)
{
    double v = 0;
    ASSERT_TRUE(TryCalcFormula(QStringLiteral("10+%"), v));
    // Without a base the percent sign stands for 0, so the text evaluated is 10+0.
    EXPECT_EQ(v, 10);
    // Replaced as text: a 5 followed by the percent sign reads as 50.
    ASSERT_TRUE(TryCalcFormula(QStringLiteral("5%"), v));
    EXPECT_EQ(v, 50);
    ASSERT_TRUE(CalcFormula(QStringLiteral("%*2"), v, -3));
    EXPECT_EQ(v, -6);
    {
        SeparatorGuard guard(QLatin1Char(','));
        // The base goes in as text and has to read back under a comma separator: 2.5+1 is 3.5.
        ASSERT_TRUE(CalcFormula(QStringLiteral("%+1"), v, 2.5));
        EXPECT_EQ(v, 3.5);
    }
    // Only the first percent sign is replaced.
    v = 42;
    // The text becomes 1+%, which is no formula, and v keeps its 42.
    EXPECT_FALSE(CalcFormula(QStringLiteral("%+%"), v, 1));
    EXPECT_EQ(v, 42);
    // A base that is not a number gives no number.
    EXPECT_FALSE(CalcFormula(QStringLiteral("%"), v, std::nan("")));
}

TEST(Calc, FailuresLeaveTheValue)
{
    const char *bad[] = {
        "", "   ", "1+", "2*(3", "(1))", "FOO(1)", "SIN 30", "SIN()", "1 2", "2..5", "1,000.5", ".", "$5", "5;",
        "SIN(30", "PI(1)",
        // Results that are not finite numbers are failures.
        "1/0", "0/0", "1/(1/0)", "LN(0)", "LN(-1)", "SQRT(-1)", "ASIN(2)", "ACOS(-1.5)", "CTG(0)", "EXP(1000)",
        "1e400", "10^400",
    };
    for (const char *text : bad) {
        double v = 42;
        EXPECT_FALSE(TryCalcFormula(QString::fromUtf8(text), v)) << text;
        EXPECT_EQ(v, 42) << text;
    }
}

TEST(Calc, DeepNestingIsRefusedNotACrash)
{
    double v = 1;
    // A parser that recursed freely would use up the stack at 100000 levels; the limit must still
    // let the 50 levels below through.
    const QString parens = QString(100000, QLatin1Char('(')) + QStringLiteral("1") + QString(100000, QLatin1Char(')'));
    EXPECT_FALSE(TryCalcFormula(parens, v));
    EXPECT_FALSE(TryCalcFormula(QString(100000, QLatin1Char('-')) + QStringLiteral("1"), v));
    EXPECT_FALSE(TryCalcFormula(QStringLiteral("SIN(").repeated(50000) + QStringLiteral("1") + QString(50000, QLatin1Char(')')), v));
    // Ordinary nesting still works.
    ASSERT_TRUE(TryCalcFormula(QString(50, QLatin1Char('(')) + QStringLiteral("2") + QString(50, QLatin1Char(')')), v));
    EXPECT_EQ(v, 2);
}

TEST(Calc, CheckFormulaSetsCodeOnlyOnFailure)
{
    int code = 7;
    EXPECT_TRUE(CheckFormula(QStringLiteral("1+SIN(30)"), code));
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(CheckFormula(QStringLiteral("1+"), code));
    EXPECT_EQ(code, 405);
    // Cleared so that the 405 left by the syntax error can't pass for the code of the division by
    // zero.
    code = 0;
    EXPECT_FALSE(CheckFormula(QStringLiteral("1/0"), code));
    EXPECT_EQ(code, 405);
}

} // namespace
