// A fake of the external solid-modelling kernel library for the tests: its
// solids hold two face groups, one edge of each kind and three silhouette
// curves, and it counts what the program asks of it.
#pragma once

#include "kernel3d/C3DInterface.h"

// Kinds of scripted solids.
enum TFakeSolidKind : int32_t {
    fskNormal = 0,
    fskOverlongEdge = 1,   // an edge query that claims more points than the buffer holds
    fskBuildFails = 2,     // Build answers 7
    fskNoBox = 3,          // CalculateGabarit answers 1
};

struct TFakeC3DStats
{
    int InitCalls = 0;
    int SolidsDeleted = 0;
    int CurvesDeleted = 0;
    int BuildUID = 0;
    double LastSag = 0;
    double LastTolerance = 0;
    int32_t LastMaxVertices = 0;
    TVector3d LastEye{};
    int32_t LastPerspective = -1;
    int GenSilhouetteCalls = 0;
};

extern "C" {
using TFakeC3DMakeSolid = ISolid *(*)(int32_t Kind);
using TFakeC3DStatsProc = TFakeC3DStats *(*)();
}
