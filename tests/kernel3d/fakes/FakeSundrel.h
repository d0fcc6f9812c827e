// A fake of the external solid-modelling kernel library for the tests: its
// solids hold two face groups, one edge of each kind and three silhouette
// curves, and it counts what the program asks of it. Its panel builder
// records every call and makes a solid of one face group per record given.
#pragma once

#include "kernel3d/C3DInterface.h"

#include <string>
#include <vector>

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
    // Panel builders: CreatePanelBuilder answers null, CreateSolid answers
    // null, the solid's Build fails.
    bool NoPanelBuilder = false;
    bool NoPanelSolid = false;
    bool PanelSolidFails = false;
    int PanelBuildersDeleted = 0;
};

// One call to a panel builder, its cuts or contour builders. Op is the
// call's name, prefixed for contour builders by "Outline.", "Bend." or
// "Cut<n>.Section." / "Cut<n>.Trajectory."; P holds points (an arc: centre,
// start, end), V numbers (thickness, radius, depth), Flag the Boolean.
struct TFakePanelCall
{
    std::string Op;
    T2DPoint P[3] = {};
    double V = 0;
    bool Flag = false;
    void *Data = nullptr;
    void *Data2 = nullptr;
};

struct TFakePanelLog
{
    std::vector<TFakePanelCall> Calls;
};

extern "C" {
using TFakeC3DMakeSolid = ISolid *(*)(int32_t Kind);
using TFakeC3DStatsProc = TFakeC3DStats *(*)();
using TFakeC3DPanelLogProc = TFakePanelLog *(*)();
}
