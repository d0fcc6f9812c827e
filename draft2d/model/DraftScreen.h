// The sheet screen layer: every picture of a drafting sheet goes through it.
// The transform between drawing coordinates and pixels of the drafting
// target, pens by line type, a pen-up/pen-down plotter that draws on the
// target or adds line elements to a buffer, rubber (not-xor) drawing of the
// commands' previews, the marks drawn at points, the grid and the line-end
// marks.
//
// Everything reads the calling thread's drafting state (the view loaded by
// the current window: Xokno, Yokno, KFokno, mstb, PixPerMmX/Y, PaintHeight,
// OknoMin/OknoMax, TekCanvas). Without a target every drawing procedure does
// nothing; the transforms still work. Settings (colours, line widths, grid)
// are read on the main thread only; other threads draw with their defaults.
//
// Rubber figures use the not-xor raster operation on the target image: the
// same figure drawn twice gives back the image bit for bit, so a preview is
// erased by drawing it again with the same arguments.
#pragma once

#include "draft2d/model/gprdat.h"

#include <QPoint>

#include <array>
#include <cstdint>

class QPainter;

class TOblBufer;

// Pen modes of SetPen: copy, or not-xor (drawn twice, gone).
enum TDraftPenMode : uint8_t { pmCopy, pmNotXor };

// Line-end mark kinds the layer knows (DrawLineEnd); 131 is 13 of a constant
// size in model units.
inline constexpr int LineEndTriangleModel = 131;

// ---------------------------------------------------------------------------
// Transforms

// Pixel of a drawing point: halves round to even; a point whose pixel leaves
// the Int32 range (or is not a number) gives (-100, -100), outside every box.
void WorldToScreen(int &X, int &Y, double x, double y);
QPoint WorldToScreen(const Pnt &P);
// Drawing point of a pixel.
void ScreenToWorld(int X, int Y, double &x, double &y);
// The paint-box pixel in screen coordinates; with Move the mouse pointer
// goes there.
QPoint MoveCursorTo(int X, int Y, bool Move);

// ---------------------------------------------------------------------------
// Pens and the plotter

// The target's pen: colour (0x00BBGGRR), mode and width in pixels.
void SetPen(uint32_t Color, TDraftPenMode Mode, int Width);
// The pen of an element of LineType: thick (1, 5) or thin width; below 0 the
// background colour (erasing); 100 and above not-xor, width 1 (a preview);
// 8 the custom width, always wider than a thick line. Highlight draws in
// 0xFFFF00.
void SetPenLineType(int LineType, uint32_t Color, bool Highlight);
// Pen up (PenDown False) only moves; pen down draws from the last point: into
// Buf as a line element of line type 1 (nothing for a repeated point), or,
// without a buffer, on the target from the last pixel (nothing for a
// repeated pixel).
void PlotTo(bool PenDown, TOblBufer *Buf, double x, double y);
// A circle of line type 1 into Buf, else an ellipse on the target in the
// current pen.
void PlotCircle(TOblBufer *Buf, double x, double y, double r);
// The target filled with the background; ClearSheetScreen also redraws the
// grid when it is shown.
void FillSheetBackground();
void ClearSheetScreen();
// Stores Show as the settings' grid flag and, when shown, inverts one pixel
// at every grid node (origin: the local coordinate system) in the window;
// nothing when the step is under 10 pixels or under 1.
void DrawGrid(bool Show);
void DrawGridDot(double x, double y);

// ---------------------------------------------------------------------------
// Rubber figures and marks (not-xor unless said)

void DrawRubberLine(const Pnt &P1, const Pnt &P2);
// The line and two strokes of 5 screen millimetres at its end, ±12 degrees.
void DrawRubberArrow(const Pnt &P1, const Pnt &P2);
// The circle about Centre through P.
void DrawRubberCircle(const Pnt &Centre, const Pnt &P);
// The axis-parallel rectangle between two corners, in the highlight colour.
void DrawRubberWindow(const Pnt &P1, const Pnt &P2);
// The rectangle with corner P and opposite corner A turned about P by the
// angle from direction P->A to P->B; the three other corners out (the one
// with A's x, A's image, the one with A's y).
void DrawRubberRotatedRect(const Pnt &P, const Pnt &A, const Pnt &B, std::array<Pnt, 3> &Corners);
// A dashed rectangle in pixels: kind 0 rubber, 1 copy in the rubber colour,
// 2 erase, 3 highlighted (0xFFFF00), other kinds erase.
void DrawDashFrame(int Kind, int X1, int Y1, int X2, int Y2);
void DrawPointMark(const Pnt &P);
void DrawSnapMark(const Pnt &P);
void DrawCrossMark(const Pnt &P);
void DrawCrossCircleMark(const Pnt &P);
// The local coordinate system's axes and arrow heads.
void DrawLskMark(const Pnt &P);

// The mark of end type EndType (1..15, 131) at the anchor (Ax, Ay) of the
// segment L, turned by Beta (0 at the start, pi at the end: pointing away
// from the segment): strokes into Buf through PlotTo, or on the target in the
// current pen, clipped. Lengths are sheet millimetres (model units / mstb),
// so marks keep their size on paper. Nothing for a zero-length segment.
void DrawLineEnd(int EndType, const LIN &L, TOblBufer *Buf, double Beta, double Ax, double Ay);
// The end marks of a line (start type Start, end type End, 0: none) in the
// rubber colour.
void DrawRubberLineEnds(int Start, int End, const LIN &L);
// The rubber pen (width 1, not-xor, no brush) set on the target for the
// scope's life, the target's state put back after: the rubber lines and
// texts of an image of many drawn within it find the pen set and do not
// set it each. What they draw is the same.
class TRubberPenScope
{
public:
    TRubberPenScope();
    ~TRubberPenScope();
    TRubberPenScope(const TRubberPenScope &) = delete;
    TRubberPenScope &operator=(const TRubberPenScope &) = delete;

private:
    QPainter *FCanvas;
};
// Whether the target draws with the rubber pen as TRubberPenScope sets it.
bool CanvasHasRubberPen();

// ---------------------------------------------------------------------------
// Settings as this thread sees them

// The background colour of the sheet.
uint32_t SheetBackgroundColor();
// The rubber colour and the highlight colour.
uint32_t RubberColor();
uint32_t HighlightMarkColor();
