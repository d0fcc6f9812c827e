// What the sign builders share: the pieces of a sign added to the result
// buffer in draw mode or drawn as rubber lines in preview, and the current
// text style. Internal to the sign builders.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QString>

class TElement;
class TOblBufer;
class TSpecznak;

namespace signparts {

// The current text height in paper millimetres.
double H();
// A direction's unit vector and a point moved Dist along Angle.
Pnt Along(const Pnt &P, double Angle, double Dist);
// Angle taken into [0, 2 pi).
double Norm(double Angle);
// Whole degrees of an angle in [0, 360).
int Degrees(double Angle);

// A line of line type Lt in the colour of that line type (width -1; type 8
// takes Width), or a rubber line.
void Line(bool Draw, const Pnt &A, const Pnt &B, int Lt = 2, uint16_t EndA = 0, uint16_t EndB = 0,
          double Width = -1);
void Circle(bool Draw, const Pnt &C, double R, int Lt);
void Arc(bool Draw, const DUGA &D, int Lt);
// A text in the current style (height Height paper mm, -1: the current one)
// coloured as line type 2; in preview nothing, or its box's outline with
// Outline.
void Text(bool Draw, const Pnt &At, const QString &S, double Slope, double ScaleX = 1.0, double Height = -1,
          bool Outline = false);
// Width of a text at a height other than the current one.
double TextWidthAt(const QString &S, double Height);

// Nested elements of a sign, checked before use.
const TElement *Part(const TSpecznak &S, int I);
bool IsLine(const TSpecznak &S, int I);
bool IsText(const TSpecznak &S, int I);
const LIN *LineOf(const TSpecznak &S, int I);
const StrTxtNew *TextOf(const TSpecznak &S, int I);

// The two directions are one line (equal or opposite within the tolerance).
bool SameDirection(double A, double B);

} // namespace signparts
