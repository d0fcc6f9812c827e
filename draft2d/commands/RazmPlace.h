// The geometry of dimensions: extension and dimension lines, the dimension
// text turned to read from left to right or from bottom to top, placed on
// the line, beside it beyond the arrows or on a shelf at the end of a
// leader, the frame of a positional tolerance, and the rebuilds after a
// transform, a stretch and a change of scale.
//
// The routines work on the drafting state's dimension working state: the
// points KomPoints (P0..P6), the records RazmRecord(rrLine ...), the flags
// Razm*. They add their elements to the result buffer (OutBufer), in final
// mode; in preview mode they draw rubber lines and add nothing.
//
// The record rrLine carries, besides its segment L: the leader start (pl),
// the measured value (max), the radius and centre of the dimensioned circle
// (O), the end types of the dimension line (tns, tks) and the index of the
// dimension line element (adres).
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>

#include <array>
#include <functional>

class TElement;
class TRazmer;

// Width in drawing units of a dimension text of a height in paper
// millimetres. Tests put a measure of their own in; null: the drafting font.
using TRazmTextMeasure = double (*)(const QString &FontName, bool Italic, const QString &Text, double Height);
// Sets the calling thread's measure; returns the one set before.
TRazmTextMeasure SetRazmTextMeasure(TRazmTextMeasure Measure) noexcept;
double MeasureRazmText(const QString &Text);

// Turns L to read from left to right or from bottom to top; sets
// RazmTextAngle; True when the line lies in the zone where its text goes on
// a shelf (past the vertical by less than 30 degrees).
bool OrientRazmLine(LIN &L);
// The starts of the main and second text centred on L.
void CalcRazmTextPos(const LIN &L);
void PlaceRazmText(const LIN &L);
// The main text (with its frame) and the second text at their starts.
void AddRazmText(double Angle);
void AdjustRazmTextGap();
// The working texts and text style from a dimension element.
void LoadRazmTexts(const TElement &E);
// The text moved along the dimension line towards P5.
void PlaceLinearRazmText(bool Final);
// Leader (Mode 1 from the dimension line, 0 and 2 from the leader start
// rrLine.pl), shelf and texts from P5 and P6.
void BuildRazmShelf(int Mode, bool FirstPending, bool Final);

// The two clicks of a shelf. FirstPending is the command's first-point
// flag. Returns True when the shelf was built (the command's step is then
// done); Error receives the text for the command's error line.
bool ShelfPointStep(int Mode, bool PointGiven, bool &FirstPending, QString &Error);

// Extension lines and dimension line of a linear dimension from P1, P2, P3.
void BuildLinearRazmLines(bool Final, int SubKind, int Type1, int Type2);
// True when a linear dimension's line Dim runs from the first extension
// line to the second (Ext2): the builders run it from the second, whose end
// is the dimension-line point P3; older or foreign files and the drawing
// generator's common lines hold it the other way.
bool RazmLineStoredReversed(const LIN &Dim, const LIN &Ext2);
// The diameter line through the centre rrLine.pl towards P0.
void BuildRadiusRazmLine(bool Final);
// Value and text line (rrLine.L) of an angular dimension over Arc.
void CalcArcRazmAngle(const DUGA &Arc);
void PlaceArcRazmText(const DUGA &Arc);

// The texts placed again after the other elements of the dimension in hand
// were transformed (Place: 1 on the line, 2 on a shelf, 3 moved along it).
void RebuildLinearRazmText(int Place);
void RebuildArcRazmText(int Place, const DUGA &Arc);
void RebuildRadiusRazmText(int Place, bool ShelfFromFoot);

// The dimension rebuilt in place so that its paper distances survive a
// change of scale from OldScale to the current one.
void RescaleLinearRazm(TRazmer &E, double OldScale);
void RescaleRadiusRazm(TRazmer &E, double OldScale);

// Of the longer text, its start when that lies on L, else the end of it
// nearer L's first point.
Pnt NearestTextEnd(const LIN &L);
// Rubber outline of a text at its working position.
void DrawRazmTextFrame(const StrTxtNew &T);

// The rebuilds behind the drafting model's dimension hooks.
void ReplaceRazmTextsOf(const TRazmer &Source, TRazmer &Copy, const std::function<Pnt(const Pnt &)> &Map,
                        bool Mirror);
void RebuildStretchedRazmer(const TRazmer &Source, const std::array<LIN, 3> &Lines);
