// The geometry commands' scratch of the calling thread, kept in its drafting
// state so that two threads drawing sheets never share it. Private to the
// geometry commands' sources.
#pragma once

#include "draft2d/model/gprdat.h"

#include <cstdint>
#include <vector>

// One boundary element of a hatch turned into the hatch frame.
struct THatchItem
{
    uint8_t Kind = 0;        // 1 line, 2 circle, 3 arc
    bool Orn = false;        // arc: counter-clockwise from start to end
    bool Full = false;       // arc whose ends meet: a whole circle
    bool TopOn = false;      // arc: its topmost circle point lies on it
    bool BottomOn = false;   // and its bottommost one
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;   // line ends; arc start and end
    double Cx = 0, Cy = 0, R = 0;            // circle or arc
    double A1 = 0, A2 = 0;                   // arc: start and end angles
};

struct TDraftCommandState
{
    // The polyline last sampled by a spline; a rubber curve stays here
    // between calls to be drawn off again.
    std::vector<Pnt> SplineSamples;
    // The boundary of the hatch in hand turned into its frame, and the
    // crossings of one scan line (reused from line to line).
    std::vector<THatchItem> HatchItems;
    std::vector<double> HatchCrossings;
};

// The calling thread's scratch, made on first use.
TDraftCommandState &CommandState();
