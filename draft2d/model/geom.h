// Plane geometry of the drafting model on its base records Pnt, LIN, OKR and
// DUGA: comparisons, angles, feet and projections, membership tests,
// intersections and the arc through three points. Every drafting unit
// measures with these routines, so their conventions are fixed:
//   - angles are radians counterclockwise from +x in [0, 2*pi); an arc's
//     sweep is in (0, 2*pi], a start equal to the end being a full turn;
//   - an arc runs counterclockwise when ORN; its radius is |pl3 - pl1|;
//   - equality is within DraftState().DraftTolerance, read on every call;
//   - nothing raises for degenerate geometry and every output is written
//     (a zero-length segment's foot is the input point), except where a
//     routine is said to leave its outputs untouched.
// No state of its own but the last ortho snap, kept in the calling thread's
// drafting state.
#pragma once

#include "draft2d/model/gprdat.h"

#include <cstdint>

// What the intersection routines leave in N. On input N chooses the mode:
// IntersectSegments (0) asks for points on the segments and arcs themselves,
// any other value for the infinite lines and the full circles.
enum TIntersectCode : int {
    IntersectSegments = 0,
    IntersectNone = 0,          // no point (segment mode of LinLinIntersect: N kept)
    IntersectLines = 1,         // input only: lines and full circles
    IntersectOne = 1,           // one point, also a tangent or a touching circle
    IntersectTwo = 2,
    IntersectParallel = 5,      // parallel lines, concentric circles of different radius
    IntersectSameCircle = 254,  // the two circles coincide
    IntersectCoincident = 255,  // one segment on the other / the lines coincide
};

// Tolerances of the routines, in drawing units unless said otherwise. The
// equality tolerance itself is DraftState().DraftTolerance.

// PntAngle: a coordinate difference this small counts as zero; larger values
// make near-axis directions snap to the axis more often. Also the tangency
// margin of LineOkrPoints.
inline constexpr double DraftAngleZero = 1e-4;
// PntOnLin: margin of the segment's box, so that a point found by
// intersecting just beyond an end still counts.
inline constexpr double DraftLinBoxMargin = 1.2e-4;
// PntOnDuga: how far a point's distance from the centre may differ from the
// radius.
inline constexpr double DraftDugaRadiusTol = 5e-4;
// Touching circles and coincident parallel lines.
inline constexpr double DraftTouchTol = 1e-5;
// Smallest determinant of a 2x2 solve; with normalised equations the sine of
// the angle between the lines, so smaller values find far-away crossings of
// nearly parallel lines.
inline constexpr double DraftDetEps = 1e-6;
// PolarPnt: a smaller cosine or sine is exactly 0, so that axis directions
// give exact coordinates.
inline constexpr double DraftTrigZero = 1e-9;
// The distance the projections give in mode -1 when no foot lies on the element.
inline constexpr double DraftNoFoot = 1e21;

// ---------------------------------------------------------------------------
// Comparisons and basic measures

// |B - A| below the drafting tolerance.
bool RealEqual(double A, double B);
// Both coordinates closer than the drafting tolerance.
bool PntEqual(const Pnt &P1, const Pnt &P2);
// 0 when PntEqual, else the Euclidean distance.
double PntDistance(const Pnt &P1, const Pnt &P2);
// Direction of P1 -> P2 in [0, 2*pi); differences up to 1e-4 count as zero
// (0 for equal points).
double PntAngle(const Pnt &P1, const Pnt &P2);
// PntAngle from the origin to (X, Y).
double VectorAngle(double X, double Y);
// Whole degrees: values above 360 brought into range, then rounded (halves to
// even) and reduced below 360; negative angles are not brought into range.
// ERangeError when the degrees leave the 16-bit range.
int16_t RadToDegInt(double Angle);
// The arc's sweep in (0, 2*pi].
double DugaAngle(const DUGA &Duga);
void SwapReal(double &A, double &B);

// ---------------------------------------------------------------------------
// Points

inline Pnt MidPnt(const Pnt &P1, const Pnt &P2)
{
    return {(P1.xp + P2.xp) / 2, (P1.yp + P2.yp) / 2};
}
inline Pnt LinMiddle(const LIN &Lin)
{
    return MidPnt(Lin.pl1, Lin.pl2);
}
// One third of the way from pl1 to pl2.
Pnt LinThirdPnt(const LIN &Lin);
// Half the sweep from the start, in the arc's direction, at its radius.
Pnt DugaMiddle(const DUGA &Duga);
// Q = P + Dist * (cos Angle, sin Angle), with |cos|, |sin| below 1e-9 taken as 0.
void PolarPnt(const Pnt &P, Pnt &Q, double Angle, double Dist);
// Moves Q along P -> Q to the distance Dist from P.
void PntAtDistance(const Pnt &P, Pnt &Q, double Dist);
// Moves pl2 along the segment so that its length grows by Delta (shrinks
// when negative); a zero-length segment grows along +x.
void ExtendLin(LIN &Lin, double Delta);
// Q = P moved by Dist at the segment's angle + pi/2 (to the left of pl1 -> pl2).
void PntOffsetFromLin(const LIN &Lin, const Pnt &P, Pnt &Q, double Dist);
void MovePnt(Pnt &P, double DX, double DY);
void DividePnt(Pnt &P, double K);
// P := Scale * R(Angle) * (P - Center) + (DX, DY): (DX, DY) is where Center lands.
void TransformPnt(Pnt &P, const Pnt &Center, double Angle, double DX, double DY, double Scale);
// P mirrored in the line of Lin; unchanged for a zero-length segment.
void MirrorPnt(Pnt &P, const LIN &Lin);
// Grows the box (Min, Max) to hold P, each coordinate on its own.
void AddPntToBox(const Pnt &P, Pnt &Min, Pnt &Max);
// P1 takes both minima, P2 both maxima.
void OrderBoxCorners(Pnt &P1, Pnt &P2);
// Replaces each extreme point by P when P is more extreme; coordinates equal
// within the tolerance are decided by the other one (Left, Right, High: the
// lower y, resp. Low, High: the smaller x).
void UpdateExtremePnts(const Pnt &P, Pnt &Left, Pnt &Right, Pnt &Low, Pnt &High);

// ---------------------------------------------------------------------------
// Line equations and solving

// A*x + B*y + C = 0 through the segment, normalised unless |(A, B)| is 0
// within the tolerance (then the raw coefficients).
void LinEquation(const LIN &Lin, double &A, double &B, double &C);
// The line through P parallel to Lin, not normalised.
void ParallelLinEquation(const LIN &Lin, const Pnt &P, double &A, double &B, double &C);
// A1*X + B1*Y = C1, A2*X + B2*Y = C2 by Cramer's rule. Ok False and X, Y
// untouched when the determinant is below 1e-6 in magnitude.
void SolveLinear2x2(bool &Ok, double &X, double &Y, double A1, double B1, double C1, double A2, double B2,
                    double C2);
// The same with the right-hand sides negated (equations A*x + B*y + C = 0).
void SolveLinear2x2Neg(bool &Ok, double &X, double &Y, double A1, double B1, double C1, double A2, double B2,
                       double C2);
// The segment's line crossed with A*x + B*y + C = 0; Ok False and P untouched
// when they are parallel.
void LinEquationIntersect(const LIN &Lin, bool &Ok, Pnt &P, double A, double B, double C);
// P on the infinite line through L1 and L2; a degenerate line (L1 = L2)
// accepts every point.
bool PntOnLine(const Pnt &P, const Pnt &L1, const Pnt &L2);

// ---------------------------------------------------------------------------
// Feet, perpendiculars and projections. A zero-length segment's foot is P.

void LinFoot(const LIN &Lin, const Pnt &P, Pnt &F);
// Also the perpendicular's equation A2*x + B2*y + C2 = 0.
void LinFootEx(const LIN &Lin, const Pnt &P, double &A2, Pnt &F, double &C2, double &B2);
// Perp from P to its foot on the line; Len its length.
void PerpendicularToLin(const LIN &Lin, const Pnt &P, LIN &Perp, double &Len);
// Perp from P to its foot on A*x + B*y + C = 0 (to P itself when A = B = 0).
void PerpendicularToEquation(const Pnt &P, LIN &Perp, double A, double B, double C);
// The nearest point F of the segment (arc) and its distance Dist from P:
//   Mode -1: the foot only when it lies on the element and not at P, else
//            Dist = 1e21 (F still the foot);
//   Mode 1:  a foot off the element gives way to the nearer end point
//            (pl2 on equal distances);
//   else:    the foot on the line (circle) and its distance.
void PntLinProjection(int Mode, const Pnt &P, const LIN &Lin, double &Dist, Pnt &F);
void PntDugaProjection(int Mode, const Pnt &P, const DUGA &Duga, double &Dist, Pnt &F);
// Dist = |distance(P, centre) - RO|; F the point of the circle towards P (P
// itself when on it; the point at angle 0 when P is the centre).
void PntOkrProjection(const Pnt &P, const OKR &Okr, double &Dist, Pnt &F);

// ---------------------------------------------------------------------------
// Membership tests

bool PntOnOkr(const Pnt &P, const OKR &Okr);
// False for a zero-length segment or a point off its line; True at the end
// points (within the tolerance) and within the segment's box grown by 1.2e-4.
bool PntOnLin(const Pnt &P, const LIN &Lin);
// P at the radius (within 5e-4) and at an end point or within the sweep.
bool PntOnDuga(const Pnt &P, const DUGA &Duga);

// ---------------------------------------------------------------------------
// Intersections. N is the mode on input and a TIntersectCode on output.

// P is the crossing of the lines whenever they cross. N := 1 in line mode or
// when P lies on both segments, else N stays 0; parallel segments give 255
// when one lies wholly on the other, else 5 (P zero).
void LinLinIntersect(const LIN &L1, const LIN &L2, int &N, Pnt &P);
// As LinLinIntersect, but parallel lines give 255 when they are one line and
// 5 otherwise, whatever the segments.
void LinLinIntersectEx(const LIN &L1, const LIN &L2, int &N, Pnt &P);
// The points of the circle on the segment's line (Angle = PntAngle(pl1, pl2)),
// in the segment's direction; both zeroed first. N: 0, 1 (tangent, P1 = P2) or 2.
void LineOkrPoints(const OKR &Okr, const LIN &Lin, int &N, Pnt &P1, Pnt &P2, double Angle);
// Segment mode keeps the points on the segment, in order.
void LinOkrIntersect(const OKR &Okr, const LIN &Lin, int &N, Pnt &P1, Pnt &P2);
// Contacts of the segment's end points with the arc's come first and alone;
// otherwise the arc's circle with the segment, filtered by the arc in
// segment mode.
void LinDugaIntersect(const DUGA &Duga, const LIN &Lin, int &N, Pnt &P1, Pnt &P2);
// Outputs zeroed first; 254 for one circle, 5 for concentric ones.
void OkrOkrIntersect(const OKR &Okr1, const OKR &Okr2, int &N, Pnt &P1, Pnt &P2);
// The points Q1 (and Q2 when Count is 2) that lie on the arc, to P1 first;
// another Count goes to N unchanged with P1, P2 zero.
void FilterOnDuga(int Count, const Pnt &Q1, const Pnt &Q2, Pnt &P1, Pnt &P2, int &N, const DUGA &Duga);
// The arc's circle with Okr; on 254 P1, P2 are the arc's end points.
void OkrDugaIntersect(const OKR &Okr, const DUGA &Duga, int &N, Pnt &P1, Pnt &P2);
// Two arcs of one circle give 254 with zero points in segment mode.
void DugaDugaIntersect(const DUGA &Duga1, const DUGA &Duga2, int &N, Pnt &P1, Pnt &P2);

// ---------------------------------------------------------------------------
// Construction

// The arc from Start through Mid to End; Ok False and Duga untouched when the
// three points are on one line (within the tolerance).
void DugaBy3Pnt(const Pnt &Start, const Pnt &Mid, const Pnt &End, bool &Ok, DUGA &Duga);
// Within the ortho zone (degrees, of the drafting state) of the vertical Q
// takes P's x, of the horizontal P's y. The segment P-Q is then the calling
// thread's OrthoSnapLin and OrthoSnapped is set.
void OrthoSnap(const Pnt &P, Pnt &Q);

// ---------------------------------------------------------------------------
// Clipping

// Cuts the segment P1-P2 to the box LL (lower left) - UR (upper right), edges
// included (Cohen-Sutherland). True when a part of it is inside; P1 and P2
// then hold that part, each on its own side. False leaves them unspecified.
bool ClipToWindow(const Pnt &LL, const Pnt &UR, Pnt &P1, Pnt &P2);
