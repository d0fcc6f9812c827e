// Hatches of the drafting sheet: the lines of a hatch element generated from
// its boundary by an even-odd scan-line fill at every draw, and one of nine
// material patterns laid along each inside stretch. Nothing of the lines is
// kept: the next draw generates them again at the sheet scale of the time.
//
// The boundary's lines, circles and arcs take part (any number of closed
// loops: a loop inside another is left empty); other elements are ignored.
// The step and the pattern sizes are paper millimetres, divided by the sheet
// scale (mstb of the calling thread's drafting state).
#pragma once

#include "draft2d/model/gprdat.h"

#include <cstdint>

class TOblBufer;

// Hatch kinds (the materials of the hatch dialog).
enum THatchKind : uint16_t {
    hkNone = 0,
    hkMetal = 1,       // one line per stretch
    hkNonMetal = 2,    // cross hatching
    hkStone = 3,       // 3 mm dashes, 2 mm gaps
    hkCeramics = 4,    // lines in pairs 1.5 mm apart
    hkConcrete = 5,    // broken round the middle
    hkGlass = 6,       // dashes with strokes beside them
    hkWater = 7,       // as stone
    hkSoil = 8,        // strokes outside the stretch only
    hkWood = 9,        // one arc per stretch
};

// What a hatch draws: straight strokes and, for wood, arcs.
class THatchSink
{
public:
    virtual ~THatchSink() = default;
    virtual void Stroke(const Pnt &P1, const Pnt &P2) = 0;
    virtual void Arc(const DUGA &D) = 0;
};

// Generates the hatch of Kind at Angle degrees, Step paper millimetres
// apart, inside Boundary into Out. Draws nothing for a step that is not
// above 0 or not a number, nor when the boundary would take more than a
// million scan lines.
void GenerateHatch(uint16_t Kind, double Angle, const TOblBufer &Boundary, double Step, THatchSink &Out);

// Generates and draws the hatch on the sheet canvas: thin solid strokes and
// arcs in Color; Mode 1 normal, 2 erase (background), 3 highlighted.
void DrawHatch(uint16_t Kind, int16_t Angle, const TOblBufer &Boundary, int Mode, const TPColor &Color, double Step);

// More scan lines than this over a boundary draw nothing.
inline constexpr double MaxHatchScanLines = 1e6;
