// The dimension style: the current style (ParRazmer and ParRazmer80 of the
// calling thread's drafting state), the working records of the dimension in
// hand, the style applied to existing dimensions, and the values the style
// dialog moves ("Параметры размеров", draft2d/ui/FormParRazm).
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>

class TOblBufer;

// The seven picked-element records of the dimension in hand: entries of the
// drafting state's TekPrimitivy. rrLine is the editor's picking record.
enum TRazmRecord : int {
    rrLine = 0,    // the dimension line, leader start, value, end types
    rrPrev = 1,    // the dimension picked for editing (a copy)
    rrExt1 = 2,    // first extension line; the measured arc
    rrExt2 = 3,    // second extension line; the turned arc; scratch
    rrText1 = 4,   // the main text
    rrText2 = 5,   // the text under the line
    rrText3 = 6,   // the text under the dimension; the common line
};

Primitiv &RazmRecord(TRazmRecord R);

// The arrow kinds of dimensions (end types 1..4 of the line-end marks).
inline constexpr int MinArrowKind = 1;
inline constexpr int MaxArrowKind = 4;
// The accepted arrow sizes and text heights, paper millimetres.
inline constexpr double MinArrowSize = 1;
inline constexpr double MaxArrowSize = 10;
inline constexpr double MinTextHeight = 0.1;
inline constexpr double MaxTextHeight = 1000;

// The style's arrow size, arrow kind, font, italic flag and text height given
// to every dimension of List (recursing into blocks): the end types of its
// lines and arcs that are not 0 take the arrow kind, except an end type 4 at
// the end of a linear dimension of sub-type 3 and at the start of an angular
// one of sub-type 3; its texts keep what they say. Each changed dimension is
// redrawn.
void ApplyStyleToRazmers(TOblBufer &List);
// The same over every layer but layer 0 of the current view, then the
// window's content is refreshed.
void ApplyStyleToAllRazmers();

// What the style dialog shows and takes back.
struct TParRazmValues
{
    int ArrowIndex = 0;        // arrow kind - 1
    QString TextHeight;        // as typed
    int KakKw = 0;             // how quality and deviations are written
    QString ArrowSize;         // as typed
    QString FontName;          // empty: the drafting font
    bool Italic = true;
    int LinearDecimals = 1;    // toslraz
    int AngularPrecision = 1;  // tosuraz: 0 degrees, 1 minutes, 2 seconds
    bool ApplyToAll = false;
};

// The dialog's values from the current style; an arrow kind outside 1..4
// becomes 1 in the style itself.
TParRazmValues ReadParRazm();
// Which box refused its value.
enum class TParRazmField { None, ArrowSize, TextHeight };
// Checks the arrow size, then the text height, with the editor's number
// check (its message box); on success writes the values into the current
// style and, when asked and AllowApply, applies it to every dimension.
TParRazmField WriteParRazm(const TParRazmValues &V, bool AllowApply);
