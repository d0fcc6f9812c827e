/*
 * Turns the stored numbers of a dimension into its drawing text. FormatRazmText picks a branch by
 * Kind and Attribute, lets the smaller formatters append angle, thread or deviation pieces in
 * backslash notation, and converts the joined text near the end. The precision-based angle text
 * and the input boxes share one split with carry, so both show the same parts. Precisions and
 * KakKw are read from DraftState(), so equal arguments can give another text once the current
 * style changes.
 */
#include "draft2d/commands/RazmFormat.h"

#include "draft2d/commands/Dopusk.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/gprdat.h"

#include "platform/SysUtils.h"

#include <cmath>

namespace {

QString RazmFmtNum(int64_t V)
{
    return QString::number(V);
}

// The parts of a magnitude in degrees; the last part kept (0 degrees,
// 1 minutes, 2 seconds) rounded and carried upward.
void RazmFmtSplit(double A, int Keep, int64_t &D, int64_t &M, int64_t &S)
{
    A = std::fabs(A);
    D = M = S = 0;
    if (Keep <= 0) {
        D = Round(A);
        return;
    }
    D = int64_t(std::floor(A));
    const double minutes = (A - double(D)) * 60;
    if (Keep == 1) {
        M = Round(minutes);
    } else {
        M = int64_t(std::floor(minutes));
        S = Round((minutes - double(M)) * 60);
    }
    // Seconds carry first, because they can fill the minutes to 60 in turn. With Keep 2, 29.9999
    // splits into 29, 59 and 59.64; the last rounds to 60 and the carries end in 30, 0, 0.
    if (S >= 60) {
        S -= 60;
        ++M;
    }
    if (M >= 60) {
        M -= 60;
        ++D;
    }
}

TAngleTexts RazmFmtAngleTexts(int64_t D, int64_t M, int64_t S)
{
    TAngleTexts t{RazmFmtNum(D), RazmFmtNum(M), RazmFmtNum(S), {}};
    // A larger part is written even when zero if a smaller one follows: 5 seconds alone give 0\34,
    // 0\52 and 5". Three zeros leave Text empty, which FormatRazmText tests for.
    if (D > 0 || M > 0 || S > 0) {
        t.Text = (t.Deg.isEmpty() ? QStringLiteral("0") : t.Deg) + QStringLiteral("\\34");
        if (M > 0 || S > 0)
            t.Text += (t.Min.isEmpty() ? QStringLiteral("0") : t.Min) + QStringLiteral("\\52");
        if (S > 0)
            t.Text += t.Sec + QLatin1Char('"');
    }
    return t;
}

int RazmFmtPrecision(int Precision)
{
    return Precision >= 0 ? Precision : int(DraftState().ParRazmer.tosuraz);
}

// A signed angular deviation: "+" for a positive one, "-" otherwise.
QString RazmFmtSignedAngle(double V)
{
    return (V > 0 ? QStringLiteral("+") : QStringLiteral("-")) + FormatAngleDMS(V).Text;
}

QString RazmFmtAngleDeviations(double Upper, double Lower)
{
    // Magnitudes are compared, so 0.5 and -0.5 share one text, \31 followed by 0\34 and 30\52. Two
    // zeros fall through and give an empty string.
    if (std::fabs(Lower) == std::fabs(Upper) && Upper != 0)
        return QStringLiteral("\\31") + FormatAngleDMS(Upper).Text;
    if (Upper == 0 || Lower == 0) {
        QString s;
        if (Upper != 0)
            s += QLatin1Char('#') + RazmFmtSignedAngle(Upper) + QLatin1Char('#');
        if (Lower != 0)
            s += QLatin1Char('$') + RazmFmtSignedAngle(Lower) + QLatin1Char('$');
        return s;
    }
    return QLatin1Char('#') + RazmFmtSignedAngle(Upper) + QLatin1Char('$') + RazmFmtSignedAngle(Lower) +
           QLatin1Char('$');
}

QString RazmFmtValue(int Digits, double V)
{
    return FloatToStrDigits(Digits, V);
}

} // namespace

TAngleTexts FormatAngleDMS(double Angle)
{
    int64_t d, m, s;
    const double a = std::fabs(Angle);
    d = int64_t(std::floor(a));
    const double minutes = (a - double(d)) * 60;
    m = int64_t(std::floor(minutes));
    // The rounded seconds can be 60: 29.9999 gives 29, 59 and 60 here, but 30, 0 and 0 from
    // FormatAngleByPrecision at precision 2.
    s = Round((minutes - double(m)) * 60);
    return RazmFmtAngleTexts(d, m, s);
}

TAngleTexts FormatAngleByPrecision(double Angle, int Precision)
{
    int64_t d, m, s;
    RazmFmtSplit(Angle, RazmFmtPrecision(Precision), d, m, s);
    return RazmFmtAngleTexts(d, m, s);
}

TAngleParts SplitAngleDMS(bool AllParts, double Angle, int Precision)
{
    int64_t d, m, s;
    RazmFmtSplit(Angle, AllParts ? 2 : RazmFmtPrecision(Precision), d, m, s);
    TAngleParts p{double(d), double(m), double(s)};
    // A zero part cannot show a sign, so the sign moves down: -0.5 becomes 0, -30, 0. The dialog
    // reads the whole angle as negative when one part is.
    if (Angle < 0) {
        if (d != 0)
            p.Deg = -p.Deg;
        else if (m != 0)
            p.Min = -p.Min;
        else
            p.Sec = -p.Sec;
    }
    return p;
}

double RoundHalfUp(double Value, int Digits)
{
    double v = Value;
    for (int i = 0; i < Digits; ++i)
        v *= 10;
    double whole = std::trunc(v);
    // A negative fraction cannot reach 5, hence the cut toward zero. Rounding the tenfold fraction
    // absorbs binary noise: 2.345 at 2 digits scales to about 234.5, the fraction gives 5, and 235
    // scales back to 2.35.
    if (Round((v - whole) * 10) >= 5)
        whole += 1;
    for (int i = 0; i < Digits; ++i)
        whole *= 0.1;
    return whole;
}

QString FormatDeviations(double Upper, double Lower, const QString &Quality)
{
    if (Upper == 0 && Lower == 0)
        return {};
    const QChar sep = FormatSettings.DecimalSeparator;
    QString up = FloatToStrF(Upper, TFloatFormat::ffFixed, 15, 4, FormatSettings);
    QString lo = FloatToStrF(Lower, TFloatFormat::ffFixed, 15, 4, FormatSettings);
    // Zeros go from both texts together to keep equal decimals: 0.1000 and -0.0250 stop at 0.100
    // and -0.025. The separator ends the loop, which protects zeros of the whole part.
    while (up.endsWith(QLatin1Char('0')) && lo.endsWith(QLatin1Char('0'))) {
        up.chop(1);
        lo.chop(1);
    }
    if (up.endsWith(sep) && lo.endsWith(sep)) {
        up.chop(1);
        lo.chop(1);
    }
    const bool parens = DraftState().ParRazmer80.KakKw != 2 && !Quality.isEmpty();
    auto bare = [](const QString &s) { return s.startsWith(QLatin1Char('-')) ? s.mid(1) : s; };
    // Texts are compared, not numbers, so deviations that differ only beyond 4 decimals count as
    // equal.
    if (bare(up) != bare(lo) || Upper == 0) {
        if (Upper > 0)
            up.prepend(QLatin1Char('+'));
        if (Lower > 0)
            lo.prepend(QLatin1Char('+'));
        if (Upper != 0 && Lower != 0)
            return parens ? QStringLiteral("\\43#") + up + QLatin1Char('$') + lo + QStringLiteral("$\\44")
                          : QLatin1Char('#') + up + QLatin1Char('$') + lo + QLatin1Char('$');
        if (Upper != 0)
            return parens ? QStringLiteral("#(") + up + QStringLiteral(")#") : QLatin1Char('#') + up + QLatin1Char('#');
        return parens ? QStringLiteral("$(") + lo + QStringLiteral(")$") : QLatin1Char('$') + lo + QLatin1Char('$');
    }
    up = bare(up);
    return parens ? QStringLiteral("(\\31") + up + QLatin1Char(')') : QStringLiteral("\\31") + up;
}

QString FormatThreadText(double Value, double Pitch, const QString &Quality)
{
    QString s = QStringLiteral("M") + RazmFmtValue(DraftState().ParRazmer.toslraz, Value);
    if (Pitch != 0)
        s += QStringLiteral("\\32") + RazmFmtValue(4, Pitch);
    if (!Quality.isEmpty())
        s += QLatin1Char('-') + Quality;
    return s;
}

QString FormatRazmText(int Kind, const QString &Quality, uint8_t Attribute, double Value, double Upper, double Lower,
                       int Star, bool Positional, const QString &Before, const QString &After, const QString &)
{
    TDraftState &st = DraftState();
    const int kakKw = st.ParRazmer80.KakKw;
    const int digits = st.ParRazmer.toslraz;
    QString s = Before;
    // A hand text with a zero value replaces the whole text and is returned as typed, without
    // conversion, star or After.
    if (!Before.isEmpty() && Value == 0)
        return Before;
    bool done = false;
    if (Kind == 2) {
        const QString angle = FormatAngleByPrecision(Value).Text;
        // A small angle can round to nothing, such as 0.3 at precision 0; after a Before text it
        // is written as 0 degrees.
        s += angle.isEmpty() && !Before.isEmpty() ? QStringLiteral("0\\34") : angle;
        if (!Positional && (kakKw == 0 || kakKw == 2))
            s += RazmFmtAngleDeviations(Upper, Lower);
        done = true;
    }
    if (!done) {
        const double v = RoundToDigits(digits, Value);
        bool thread = false;
        if (Kind == 3 || Kind == 4) {
            thread = Attribute == 2;
            if (!thread)
                s += QLatin1Char('R');
        } else if (Kind == 5) {
            thread = Attribute == 2;
            if (!thread)
                s += QStringLiteral("\\29");
        } else if (Kind == 1 && st.RazmSubKind < 2) {
            if (Attribute == 1) {
                s += QStringLiteral("\\29");
            } else if (Attribute == 2) {
                thread = true;
            } else if (Attribute == 3) {
                s += RazmFmtValue(digits, v) + QStringLiteral("\\32") + RazmFmtValue(4, Upper) + QStringLiteral("\\34");
                done = true;
            }
        }
        if (thread) {
            s += FormatThreadText(v, Upper, Quality);
            done = true;
        }
        if (!done) {
            s += RazmFmtValue(digits, v);
            if (!Positional) {
                // KakKw 0 writes quality and deviations, 1 the quality alone, 2 the deviations
                // alone.
                if (kakKw == 0 || kakKw == 1)
                    s += Quality;
                if (kakKw == 0 || kakKw == 2) {
                    // With a quality, the table values replace the Upper and Lower passed in;
                    // these are local copies, so the caller's stay unchanged.
                    if (!Quality.isEmpty())
                        LookupTolerance(Quality, v, Upper, Lower);
                    s += FormatDeviations(Upper, Lower, Quality);
                }
            }
        }
    }
    if (Star != -1)
        s += Star <= 0 ? QStringLiteral("\\49") : QStringLiteral("\\49#") + QString::number(Star) + QLatin1Char('#');
    return TFontRenderer::ConvertText(s) + After;
}
