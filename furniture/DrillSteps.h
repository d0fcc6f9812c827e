// The steps of drilling one hole into one body, apart from how a ray is cast,
// so that the drilling and its measuring peers run one algorithm.
#pragma once

#include "furniture/Fasteners.h"

// Rays start this far before (or after) a surface.
inline constexpr double DrillStep = 0.1;
// How far after the entry the exit of a through hole is searched.
inline constexpr double DrillThroughSearch = 158.75;

struct TDrillOutcome
{
    TVector3d Entry{0, 0, 0};   // in the coordinates of the casts
    double Depth = 0;           // the length drilled inside the body
    THoleDrillMode Mode = hdmAutomatic;
    // >= 0: the through hole of the fitting ends at the body's far side at
    // this distance from its start.
    double ThroughDepth = -1;
};

// Cast(Pos, Dir, MaxDist, BackFaces, T) is true with T the distance of the
// nearest hit below MaxDist (front faces only unless BackFaces). Start is the
// hole's start moved back by DrillStep. False when the hole does not fit.
template <class TCast>
bool DrillHoleSteps(TCast &&Cast, const TVector3d &Start, const TVector3d &Dir, const THole &Hole,
                    TDrillOutcome &Out)
{
    double t1;
    if (!Cast(Start, Dir, Hole.Depth, false, t1))
        return false;
    const TVector3d e = Start + Dir * t1;
    const double d = t1 - DrillStep;   // from the hole's start to the entry
    Out.Entry = e;
    Out.Mode = Hole.DrillMode;
    Out.ThroughDepth = -1;
    Out.Depth = Hole.DrillMode == hdmThrough ? DrillThroughSearch : Hole.Depth - d;
    double t2;
    if (Cast(e + Dir * DrillStep, Dir, Out.Depth, true, t2)) {
        // The hole comes out of the body.
        if (Hole.DrillMode == hdmBlind) {
            // It must end inside a second wall of the body.
            const double full = Out.Depth;
            const TVector3d back = e + Dir * t2;   // the exit less one step
            double t3;
            Out.Depth = full - t2 - DrillStep;
            if (!Cast(back, Dir, full - t2, false, t3))
                return false;
            double t4;
            Out.Depth = full - t2 - t3;
            if (Cast(back + Dir * (t3 + DrillStep), Dir, full - t2 - DrillStep - t3, true, t4))
                return false;
        } else {
            Out.Depth = t2 + DrillStep;
            Out.Mode = hdmThrough;
            if (Hole.DrillMode == hdmThrough)
                Out.ThroughDepth = d + t2 + DrillStep;
        }
    } else {
        if (Hole.DrillMode == hdmThrough)
            return false;
        Out.Mode = hdmBlind;
    }
    return true;
}
