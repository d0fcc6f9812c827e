// Lines and points of a drafting sheet in their line types: stretched
// dashes, dash-dots and dash-dot-dots, the wavy line, the line with a
// zig-zag break and plain lines, with the end marks of their ends.
//
// Pattern sizes are paper millimetres: divided by the sheet scale (mstb of
// the calling thread's drafting state) they keep their printed size at any
// scale. Patterns are laid on the part of a segment inside the visible
// window (OknoMin..OknoMax), so a pattern starts at the window edge.
#pragma once

#include "draft2d/model/gprdat.h"

#include <cstdint>

class TOblBufer;

// Line type codes with a pattern of their own.
enum TLineTypeCode : int {
    ltcDashed = 3,
    ltcDashDot = 4,
    ltcDashDotThick = 5,
    ltcWavy = 6,
    ltcDashDotDot = 7,
    ltcOwnWidth = 8,
    ltcBreak = 9,
    ltcInvisible = 10,
};

// Where the strokes of a pattern go, in drawing units: a pen-up move or a
// pen-down stroke from the last point.
class TStrokePlotter
{
public:
    virtual ~TStrokePlotter() = default;
    virtual void Plot(bool PenDown, const Pnt &P) = 0;
};

// The sheet canvas of the thread (PlotTo without a buffer).
class TCanvasPlotter final : public TStrokePlotter
{
public:
    void Plot(bool PenDown, const Pnt &P) override;
};

// Dashes (3), dash-dot (4, 5), dash-dot-dot (7); every other type one stroke.
// Nothing for a segment whose ends coincide exactly.
void DrawPatternLine(int LineType, const LIN &L, TStrokePlotter &Out);
// The wave of type 6 along the whole segment L: 1 mm high, whole waves of
// about 15 mm, steps of about 1 mm. Only the chords near the visible window
// are computed, each clipped to it, at the phase they have on the whole line.
void DrawWavyLine(const LIN &L, TStrokePlotter &Out);
// The line with one zig-zag break in its middle (type 9).
void DrawBreakLine(const LIN &L, TStrokePlotter &Out);

// Which ends of a segment are in the visible window (their end marks are drawn).
struct TVisibleEnds
{
    bool Start = false;
    bool End = false;
};

// The strokes of the segment in LineType, laid on its part inside the
// window (type 6 on the whole of it); nothing for type 10 or a segment
// outside the window.
TVisibleEnds PlotSpecialLine(int LineType, const LIN &L, TStrokePlotter &Out);

// One segment of a sheet: its strokes on the sheet canvas, then the end
// marks EndStart and EndEnd (0 none) at the ends inside the window, into
// Target when one is given (the pen then stays as the caller set it).
// Mode 1 normal, 2 erase (background colour), 3 highlighted. Width is the
// element's own width of line type 8 in paper millimetres (-1: the
// settings' width).
void DrawSpecialLine(int Mode, uint32_t Color, int LineType, int EndStart, int EndEnd, const LIN &L,
                     TOblBufer *Target, double Width = -1);

// The square mark of a point element, 7 pixels wide; erased in mode 2.
void DrawPointElem(int Mode, uint32_t Color, const Pnt &P);

// The pen of an element of LineType in a draw mode (the erase form in mode
// 2, the highlight colour in mode 3) and, for line type 8, the element's own
// Width (paper millimetres; -1 the settings').
void SetElementPen(int Mode, uint32_t Color, int LineType, double Width = -1);
