/*
 * Evaluates an arithmetic expression typed as text. CalcFormula first puts the base value in place
 * of the percent sign and brings the decimal separators to one form, then hands the text to
 * TEvaluator. That class descends through Expr, Term, Unary, Power and Primary, one method per
 * level of precedence, and they share one read position and one success flag. A failing step
 * clears the flag and returns 0, which the callers drop, and the caller's value is written only
 * once the whole text has been read without failure.
 */
#include "core/Calc.h"

#include "platform/SysUtils.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The degree conversions work in extended precision, so that SIN(30) is
// exactly 0.5 and DEG(PI) exactly 180 once rounded back to double.
constexpr long double PiExt = 3.1415926535897932385L;
constexpr double PiConst = 3.141592653589793;
constexpr double EConst = 2.718281828459045;

// Deeper nesting than this is refused rather than risking the stack.
constexpr int MaxDepth = 200;

// PiExt draws the whole product into extended precision, so the result is rounded once, on return.
double ToRad(double x) { return double(x * PiExt / 180.0L); }

// Takes the angle in extended precision, so that the inverse functions in Apply don't round it
// before the conversion.
double FromRad(long double r) { return double(r * 180.0L / PiExt); }

enum class TFunc { None, Sin, Cos, Tg, Ctg, Asin, Acos, Atg, Actg, Sqr, Sqrt, Exp, Ln, Lg, Rad, Deg, Abs };

struct TFuncName
{
    const char *Name;
    TFunc Func;
};

// Names are in upper case because Name() raises the typed word before comparing. Whole words are
// compared, so SQR and SQRT don't clash whatever their order.
constexpr TFuncName Functions[] = {
    {"SIN", TFunc::Sin},   {"COS", TFunc::Cos},   {"TG", TFunc::Tg},     {"CTG", TFunc::Ctg},
    {"ASIN", TFunc::Asin}, {"ACOS", TFunc::Acos}, {"ATG", TFunc::Atg},   {"ACTG", TFunc::Actg},
    {"SQR", TFunc::Sqr},   {"SQRT", TFunc::Sqrt}, {"EXP", TFunc::Exp},   {"LN", TFunc::Ln},
    {"LG", TFunc::Lg},     {"RAD", TFunc::Rad},   {"DEG", TFunc::Deg},   {"ABS", TFunc::Abs},
};

// Doesn't check its argument: LN(-1) gives a NaN and CTG(0) an infinity, and the caller's Checked
// turns both into a failure.
double Apply(TFunc f, double x)
{
    switch (f) {
    case TFunc::Sin: return double(std::sin(x * PiExt / 180.0L));
    case TFunc::Cos: return double(std::cos(x * PiExt / 180.0L));
    case TFunc::Tg: return double(std::tan(x * PiExt / 180.0L));
    case TFunc::Ctg: return double(1.0L / std::tan(x * PiExt / 180.0L));
    case TFunc::Asin: return FromRad(std::asin(static_cast<long double>(x)));
    case TFunc::Acos: return FromRad(std::acos(static_cast<long double>(x)));
    case TFunc::Atg: return FromRad(std::atan(static_cast<long double>(x)));
    case TFunc::Actg:
        // Avoids dividing by zero and gives 90 on both sides of it, where 1/x for a tiny negative
        // x would give -90.
        if (std::fabs(x) <= 1e-12)
            return 90.0;
        return FromRad(std::atan(1.0L / x));
    case TFunc::Sqr: return x * x;
    case TFunc::Sqrt: return std::sqrt(x);
    case TFunc::Exp: return std::exp(x);
    case TFunc::Ln: return std::log(x);
    case TFunc::Lg: return std::log10(x);
    case TFunc::Rad: return ToRad(x);
    case TFunc::Deg: return FromRad(x);
    case TFunc::Abs: return std::fabs(x);
    case TFunc::None: break;
    }
    return std::nan("");
}

// Recursive-descent evaluator over the prepared text. Any failure (syntax,
// unknown name, a step that is not a finite number) clears Ok; evaluation
// stops at the first one.
class TEvaluator
{
public:
    // The text is held by reference, so the string must outlive the evaluator.
    TEvaluator(const QString &text, QChar sep) : FText(text), FSep(sep) {}

    bool Evaluate(double &value)
    {
        const double v = Expr(0);
        Skip();
        // Text left over is an error: "2 3" stops after the 2 and is refused.
        if (!FOk || FPos != FText.size())
            return false;
        value = v;
        return true;
    }

private:
    const QString &FText;
    const QChar FSep;
    qsizetype FPos = 0;
    bool FOk = true;

    double Fail()
    {
        FOk = false;
        return 0;
    }

    // Applied after each step that can overflow, so 1E308*10 fails at once instead of carrying an
    // infinity on.
    double Checked(double v) { return std::isfinite(v) ? v : Fail(); }

    void Skip()
    {
        while (FPos < FText.size() && FText[FPos].isSpace())
            ++FPos;
    }

    // Skips blanks even when the character doesn't match; the character itself is then left for
    // the next attempt.
    bool Take(char c)
    {
        Skip();
        if (FPos < FText.size() && FText[FPos] == QLatin1Char(c)) {
            ++FPos;
            return true;
        }
        return false;
    }

    static bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
    static bool IsNameStart(QChar c)
    {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               c == QLatin1Char('_');
    }

    double Expr(int depth)
    {
        // Parentheses, function arguments, signs and exponents each pass depth + 1, so no chain of
        // recursion escapes the limit.
        if (depth > MaxDepth)
            return Fail();
        double v = Term(depth);
        // The loop groups from the left: 10-4-3 is (10-4)-3 = 3.
        while (FOk) {
            if (Take('+'))
                v = Checked(v + Term(depth));
            else if (Take('-'))
                v = Checked(v - Term(depth));
            else
                break;
        }
        return v;
    }

    double Term(int depth)
    {
        double v = Unary(depth);
        while (FOk) {
            if (Take('*')) {
                v = Checked(v * Unary(depth));
            } else if (Take('/')) {
                const double d = Unary(depth);
                v = FOk && d == 0 ? Fail() : Checked(v / d);
            } else {
                break;
            }
        }
        return v;
    }

    // Signs are taken outside Power, so -2^2 is -(2^2) = -4.
    double Unary(int depth)
    {
        if (depth > MaxDepth)
            return Fail();
        if (Take('-'))
            return -Unary(depth + 1);
        if (Take('+'))
            return Unary(depth + 1);
        return Power(depth);
    }

    double Power(int depth)
    {
        const double base = Primary(depth);
        // The exponent is read by Unary, which admits a sign and a further power: 2^-1 is 0.5, and
        // 2^3^2 is 2^9 = 512.
        if (FOk && Take('^'))
            return Checked(std::pow(base, Unary(depth + 1)));
        return base;
    }

    double Primary(int depth)
    {
        if (!FOk)
            return 0;
        Skip();
        if (FPos >= FText.size())
            return Fail();
        const QChar c = FText[FPos];
        if (c == QLatin1Char('(')) {
            ++FPos;
            const double v = Expr(depth + 1);
            return FOk && Take(')') ? v : Fail();
        }
        // A number may start with the separator, as in ",5".
        if (IsDigit(c) || c == FSep)
            return Number();
        if (IsNameStart(c))
            return Name(depth);
        return Fail();
    }

    double Number()
    {
        // Copied into an ASCII buffer with '.' so that the conversion does not
        // depend on the process locale.
        std::string s;
        auto digits = [&] {
            while (FPos < FText.size() && IsDigit(FText[FPos]))
                s += char(FText[FPos++].unicode());
        };
        digits();
        if (FPos < FText.size() && FText[FPos] == FSep) {
            s += '.';
            ++FPos;
            digits();
        }
        // A separator with no digit on either side is not a number, though "5," and ",5" are.
        if (s == ".")
            return Fail();
        // Looks ahead with p and moves FPos only when a digit follows. "2E3" reads as 2000, while
        // "2E" leaves the E unread and the evaluation then fails on it.
        if (FPos < FText.size() && (FText[FPos] == QLatin1Char('E') || FText[FPos] == QLatin1Char('e'))) {
            qsizetype p = FPos + 1;
            std::string exp = "e";
            if (p < FText.size() && (FText[p] == QLatin1Char('+') || FText[p] == QLatin1Char('-')))
                exp += char(FText[p++].unicode());
            if (p < FText.size() && IsDigit(FText[p])) {
                while (p < FText.size() && IsDigit(FText[p]))
                    exp += char(FText[p++].unicode());
                s += exp;
                FPos = p;
            }
        }
        double v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        // Also catches numbers out of range for a double, such as 1E999.
        if (r.ec != std::errc() || r.ptr != s.data() + s.size())
            return Fail();
        return Checked(v);
    }

    double Name(int depth)
    {
        const qsizetype start = FPos;
        // Digits belong to the name after its first character, so "SIN2" is an unknown name and
        // not SIN followed by 2.
        while (FPos < FText.size() && (IsNameStart(FText[FPos]) || IsDigit(FText[FPos])))
            ++FPos;
        const QString name = FText.mid(start, FPos - start).toUpper();
        if (name == QLatin1String("PI"))
            return PiConst;
        if (name == QLatin1String("E"))
            return EConst;
        for (const TFuncName &f : Functions) {
            if (name == QLatin1String(f.Name)) {
                if (!Take('('))
                    return Fail();
                const double arg = Expr(depth + 1);
                if (!FOk || !Take(')'))
                    return Fail();
                return Checked(Apply(f.Func, arg));
            }
        }
        return Fail();
    }
};

} // namespace

bool CalcFormula(const QString &Text, double &Value, double Base)
{
    if (Text.trimmed().isEmpty())
        return false;
    const QChar sep = FormatSettings.DecimalSeparator;
    QString text = Text;
    // The replacement is textual: with Base 20, "10+%" becomes "10+20". A negative Base still
    // parses, as "10--5" reads its second minus as a sign. A second "%" stays in the text and
    // makes it fail.
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0)
        text.replace(percent, 1, FloatToStr(Base, FormatSettings));
    // Done after the replacement, so the inserted number goes through it as well. With both signs
    // read as the separator, "1,000.5" has two of them and is refused.
    for (QChar &c : text)
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            c = sep;
    return TEvaluator(text, sep).Evaluate(Value);
}

bool TryCalcFormula(const QString &Text, double &Value)
{
    return CalcFormula(Text, Value, 0);
}

bool CheckFormula(const QString &Text, int &ErrorCode)
{
    double value = 0;
    if (TryCalcFormula(Text, value))
        return true;
    // ErrorCode is written only on failure; after a success it keeps what the caller had in it.
    ErrorCode = 405;
    return false;
}
