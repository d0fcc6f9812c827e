// The geometry of the window edits of the drafting elements: stretching what
// lies inside a window (LinRN), moving the defining points inside it (PntRN),
// turning the parts inside it about a centre (UglRN) and pushing points away
// from a centre (RadRN). The editor gives the window as command points 1
// (lower left) and 2 (upper right).
//
// The cuts are pure: they return the pieces an edit makes (lines, circles,
// arcs with their end types) and the element kinds turn them into elements of
// the result buffer or into a rubber preview. Composites apply the same
// routines to their nested elements.
#pragma once

#include "draft2d/model/gprdat.h"

#include <array>
#include <span>
#include <vector>

// The edit window (command points 1 and 2), corners ordered.
void EditWindow(Pnt &LL, Pnt &UR);
// (X, Y) inside the edit window, edges included.
bool InWindow(double X, double Y);
bool InWindow(const Pnt &P);
// The same for an explicit window.
bool InBox(const Pnt &P, const Pnt &LL, const Pnt &UR);

// Q := P + (DX, DY).
void OffsetPnt(const Pnt &P, Pnt &Q, double DX, double DY);
// Q := P turned about C by Angle (radians, counterclockwise).
void RotatePnt(const Pnt &P, const Pnt &C, Pnt &Q, double Angle);
// P moves D further from C along the ray C -> P (along +x when P is C).
void RadialPnt(const Pnt &C, Pnt &P, double D);
// Orders Pts[1..] by their sweep from the arc's start (Pts[0] stays first),
// ascending. ERangeError for more than 8 keys (more than 9 points).
void SortOnDuga(const DUGA &Duga, std::span<Pnt> Pts);
// The centre that keeps the arc similar to itself on the chord NewStart ->
// NewEnd: the same sweep, the radius scaled with the chord. A closed arc
// (no chord) keeps its centre's offset from the start.
void SimilarArcCentre(const DUGA &Duga, const Pnt &NewStart, const Pnt &NewEnd, Pnt &Centre);
// Refits the extension lines of a linear dimension after its base points
// (their starts) moved: the dimension line's ends go to the feet of the
// starts on its line, and each extension line runs from its start through
// that foot, keeping the length it had beyond the dimension line.
void ExtendDimLines(LIN &Ext1, LIN &Ext2, LIN &DimLine);

// One piece an edit makes.
struct TEditPiece
{
    uint8_t Kind = 1;   // ekLin, ekOkr or ekDug
    LIN L;
    OKR O;
    DUGA D;
    uint16_t tns = 0;   // start type
    uint16_t tks = 0;   // end type

    static TEditPiece Line(const LIN &L, uint16_t tns = 0, uint16_t tks = 0);
    static TEditPiece Circle(const OKR &O);
    static TEditPiece Arc(const DUGA &D, uint16_t tns = 0, uint16_t tks = 0);
};
using TEditPieces = std::vector<TEditPiece>;

// How the parts inside the window move: shifted by D, or turned about Pc by
// Fi (their connectors to the parts that stay are lines when VsLin, else
// arcs about Pc).
struct TEditMove
{
    bool Turn = false;
    Pnt D;
    Pnt Pc;
    double Fi = 0;
    bool VsLin = true;

    static TEditMove Shift(double dx, double dy);
    static TEditMove Rotation(const Pnt &pc, double fi, bool vs_lin);
    Pnt Apply(const Pnt &P) const;
};

// The window's edges: bottom, right, top, left (counterclockwise).
std::array<LIN, 4> WindowEdges(const Pnt &LL, const Pnt &UR);

// The window cuts of LinRN (a shift) and UglRN (a turn). Cut pieces and
// connectors have no end types; a turn gives none at all.
TEditPieces CutLin(const LIN &L, uint16_t tns, uint16_t tks, const TEditMove &M, const Pnt &LL, const Pnt &UR);
TEditPieces CutOkr(const OKR &O, const TEditMove &M, const Pnt &LL, const Pnt &UR);
TEditPieces CutDuga(const DUGA &D, uint16_t tns, uint16_t tks, const TEditMove &M, const Pnt &LL, const Pnt &UR);

// PntRN: the defining points inside the window move by (dx, dy).
LIN PntMoveLin(const LIN &L, double dx, double dy, const Pnt &LL, const Pnt &UR);
OKR PntMoveOkr(const OKR &O, double dx, double dy, const Pnt &LL, const Pnt &UR);
DUGA PntMoveDuga(const DUGA &D, double dx, double dy, const Pnt &LL, const Pnt &UR);

// RadRN: radial moves from pc by dr.
LIN RadialLin(const LIN &L, const Pnt &pc, double dr, const Pnt &LL, const Pnt &UR);
OKR RadialOkr(const OKR &O, const Pnt &pc, double dr);
// Concentric is set when the arc is centred on pc (its end types stay).
DUGA RadialDuga(const DUGA &D, const Pnt &pc, double dr, bool &Concentric);
