// The text of a dimension from its stored data: the value with its sign of
// diameter, radius or thread, the quality and deviations, the star, the hand
// texts around it. Written in the drafting text notation (a backslash and
// two digits for a drafting symbol, #..# an upper and $..$ a lower index)
// and converted to characters, the After text excepted.
#pragma once

#include <QString>

#include <cstdint>

// Degrees, minutes and seconds of an angle as texts, and the combined text
// ("30\34" "15\52" "36\"").
struct TAngleTexts
{
    QString Deg, Min, Sec;
    QString Text;
};

// Of the magnitude of Angle (degrees): whole degrees, whole minutes of the
// rest, seconds of the rest rounded (halves to even), no carry.
TAngleTexts FormatAngleDMS(double Angle);
// The same at the angular precision (0 degrees, 1 minutes, 2 seconds; -1:
// the current style's): the last part kept is rounded and carried upward.
TAngleTexts FormatAngleByPrecision(double Angle, int Precision = -1);

struct TAngleParts
{
    double Deg = 0, Min = 0, Sec = 0;
};
// The angle boxes of the input dialog: with AllParts degrees, minutes and
// rounded seconds, else by the precision (-1: the current style's). The sign
// goes on the first part that is not zero.
TAngleParts SplitAngleDMS(bool AllParts, double Angle, int Precision = -1);

// Value rounded to Digits decimals, halves up; negative values cut toward
// zero (the value box of the input dialog).
double RoundHalfUp(double Value, int Digits);

// The deviations of a linear value (millimetres) after its quality: both
// with the same decimals (at most 4), stacked, or after a plus-minus sign;
// in parentheses when the quality is written before them.
QString FormatDeviations(double Upper, double Lower, const QString &Quality);
// "M" + value, "\32" + pitch, "-" + quality.
QString FormatThreadText(double Value, double Pitch, const QString &Quality);

// Kind: 1 linear, 2 angular, 3 radius, 4 radius with break, 5 diameter;
// Attribute: 0 none, 1 diameter sign, 2 thread (Upper is the pitch),
// 3 chamfer (Upper is the angle); Star -1 none. Reads the current style's
// precisions, KakKw and the sub-type of the dimension in hand; a quality is
// looked up in the tolerance table (a failed lookup leaves its message in
// RazmErrorText and gives no deviations). Under is the second text line,
// not part of this one.
QString FormatRazmText(int Kind, const QString &Quality, uint8_t Attribute, double Value, double Upper, double Lower,
                       int Star, bool Positional, const QString &Before, const QString &After, const QString &Under);
