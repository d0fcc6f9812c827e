// Arcs and circles drawn on the drafting target in their line types: solid,
// dashed (3, 103), dash-dot (4, 5), dash-dot-dot (7) and wavy (6), with the
// end marks of an arc. Pattern lengths are screen millimetres (a dash of 4
// and a gap of 4 whatever the zoom); chords keep a height of 0.05 screen
// millimetres.
//
// Only the part of the curve inside the visible window is generated: at a
// large zoom a circle of many screen metres gives the same pixels as if it
// were drawn whole, at the cost of what is seen.
#pragma once

#include "draft2d/model/gprdat.h"

#include <cstdint>

// Mode of the curve drawers: 1 normal (4 draws as 1), 2 erase in the
// background colour, 3 highlighted.
enum TCurveDrawMode : int { cdmNormal = 1, cdmErase = 2, cdmHighlight = 3, cdmNormal4 = 4 };

// The arc D in LineType (above 120: less 128) with the end marks tns at its
// start and tks at its end; line type 10 draws nothing. An arc whose start
// is its end (within 0.001) is a full circle. Returns the number of chords
// generated (the cost of the picture: those near the window only).
long DrawArcLineType(int Mode, uint32_t Color, int LineType, const DUGA &D, int tns, int tks);
// The circle O in LineType, starting at angle 0; the chords generated.
long DrawCircleLineType(int Mode, uint32_t Color, int LineType, const OKR &O);
