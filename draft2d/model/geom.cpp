/*
 * Does the plane geometry of drafting: measures, line equations, feet of perpendiculars,
 * membership tests, intersections, arc construction, snapping and clipping. Lines are turned into
 * A*x + B*y + C = 0 with a unit normal, and one 2x2 solver gives both feet and line crossings.
 * Intersections with arcs first treat them as full circles, then drop the points off the elements
 * when N comes in as IntersectSegments. N also carries the result out, so a caller must set it
 * again before each such call. Many limits come from DraftTolerance in the drafting state. ORN
 * tells which way an arc runs from pl1 to pl2 around pl3.
 */
#include "draft2d/model/geom.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;

double Tolerance()
{
    return DraftState().DraftTolerance;
}

double Hypot(const Pnt &P1, const Pnt &P2)
{
    return std::hypot(P2.xp - P1.xp, P2.yp - P1.yp);
}

double DugaRadius(const DUGA &Duga)
{
    return Hypot(Duga.pl3, Duga.pl1);
}

// The foot of the perpendicular from P on the line A*x + B*y + C = 0, or P
// itself when the equation is degenerate.
Pnt EquationFoot(const Pnt &P, double A, double B, double C)
{
    bool ok = false;
    // SolveLinear2x2 leaves its outputs alone when it fails, so f = P is the answer for a
    // degenerate equation. For y = 2 (A 0, B 1, C -2) and P (3, 5) the system is y = 2, x = 3.
    Pnt f = P;
    // The line and the perpendicular through P: B*x - A*y = B*P.x - A*P.y.
    SolveLinear2x2(ok, f.xp, f.yp, A, B, -C, B, -A, B * P.xp - A * P.yp);
    return f;
}

// The end of the element nearer to P (E2 on equal distances) as F, Dist.
void NearerEnd(const Pnt &P, const Pnt &E1, const Pnt &E2, double &Dist, Pnt &F)
{
    // Where the squared distances differ by far more than their rounding,
    // the distances (within an ulp) compare the same way: only the nearer
    // one is taken. Near ties, tiny and huge values compare the distances.
    const double x1 = E1.xp - P.xp, y1 = E1.yp - P.yp, x2 = E2.xp - P.xp, y2 = E2.yp - P.yp;
    const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2;
    constexpr double Lo = 1e-280, Hi = 1e280, Clear = 1 - 1e-9;
    if (s1 > Lo && s1 < Hi && s2 > Lo && s2 < Hi) {
        if (s1 < s2 * Clear) {
            F = E1;
            Dist = Hypot(P, E1);
            return;
        }
        if (s2 < s1 * Clear) {
            F = E2;
            Dist = Hypot(P, E2);
            return;
        }
    }
    const double d1 = Hypot(P, E1);
    const double d2 = Hypot(P, E2);
    if (d1 < d2) {
        F = E1;
        Dist = d1;
    } else {
        F = E2;
        Dist = d2;
    }
}

// The Mode rules shared by the segment and arc projections.
void ApplyProjectionMode(int Mode, const Pnt &P, bool OnElement, const Pnt &E1, const Pnt &E2, double &Dist,
                         Pnt &F)
{
    // Mode -1 accepts only a foot that lies on the element and is at least the tolerance away from
    // P; otherwise Dist becomes DraftNoFoot. Mode 1 replaces a foot off the element with the
    // nearer end. Other modes keep the foot on the extension.
    if (Mode == -1) {
        if (Dist < Tolerance() || !OnElement)
            Dist = DraftNoFoot;
    } else if (Mode == 1 && !OnElement) {
        NearerEnd(P, E1, E2, Dist, F);
    }
}

// Orientation of a normalised equation fixed so that parallel lines compare
// their offsets with the sign: (A, B) turned to point the same way as (A1, B1).
double OrientedOffset(double A1, double B1, double A2, double B2, double C2)
{
    // Line y = 1 may come as (0, 1, -1) or, drawn the other way, as (0, -1, 1). The dot product of
    // the normals is -1, so C2 is turned to -1 and the two agree.
    return A1 * A2 + B1 * B2 < 0 ? -C2 : C2;
}

// The shared part of the two segment intersections; Coincident decides the
// parallel case.
template <typename ParallelCode>
void IntersectLins(const LIN &L1, const LIN &L2, int &N, Pnt &P, ParallelCode Parallel)
{
    double a1, b1, c1, a2, b2, c2;
    LinEquation(L1, a1, b1, c1);
    LinEquation(L2, a2, b2, c2);
    bool ok = false;
    SolveLinear2x2Neg(ok, P.xp, P.yp, a1, b1, c1, a2, b2, c2);
    if (ok) {
        // N still holds the caller's request here. If the crossing lies off a segment, N keeps the
        // value IntersectSegments and P the crossing of the lines.
        if (N != IntersectSegments || (PntOnLin(P, L1) && PntOnLin(P, L2)))
            N = IntersectOne;
        return;
    }
    P = Pnt();
    N = Parallel(a1, b1, c1, a2, b2, c2);
}

// The points found on the arc's circle as they are (Whole: lines and full
// circles asked for), else those on the arc.
void TakeOnDuga(bool Whole, int &N, const Pnt &Q1, const Pnt &Q2, Pnt &P1, Pnt &P2, const DUGA &Duga)
{
    if (Whole) {
        P1 = Q1;
        P2 = Q2;
    } else {
        FilterOnDuga(N, Q1, Q2, P1, P2, N, Duga);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Comparisons and basic measures

bool RealEqual(double A, double B)
{
    return SameReal(A, B);
}

bool PntEqual(const Pnt &P1, const Pnt &P2)
{
    return P1.Equals(P2);
}

double PntDistance(const Pnt &P1, const Pnt &P2)
{
    return PntEqual(P1, P2) ? 0.0 : Hypot(P1, P2);
}

// Returns an angle from 0 up to 2*Pi, counted from the +x direction, and 0 for coinciding points.
// Offsets within DraftAngleZero count as zero, which gives clean axis angles. The atan of the
// absolute ratio is then placed by quadrant: the offset (1, -1) gives 2*Pi - Pi/4 = 7*Pi/4.
double PntAngle(const Pnt &P1, const Pnt &P2)
{
    const double dx = P2.xp - P1.xp;
    const double dy = P2.yp - P1.yp;
    const bool xZero = std::fabs(dx) <= DraftAngleZero;
    const bool yZero = std::fabs(dy) <= DraftAngleZero;
    if (xZero && yZero)
        return 0;
    if (xZero)
        return dy < 0 ? 3 * Pi / 2 : Pi / 2;
    if (yZero)
        return dx < 0 ? Pi : 0;
    const double t = std::atan(std::fabs(dy / dx));
    if (dx > 0)
        return dy > 0 ? t : TwoPi - t;
    return dy > 0 ? Pi - t : Pi + t;
}

double VectorAngle(double X, double Y)
{
    return PntAngle(Pnt(), Pnt{X, Y});
}

// Whole turns come off before rounding, so 750 degrees gives 30; the loop catches 359.7, which
// rounds to 360 and must become 0. Negative angles are not brought into range: -30 stays -30, and
// one too low for int16_t raises ERangeError.
int16_t RadToDegInt(double Angle)
{
    double d = Angle * 180 / Pi;
    if (d > 360)
        d -= 360 * double(Trunc(d / 360));
    const int64_t r = Round(d);
    if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max())
        throw ERangeError(QString::fromLatin1(SysConst::SRangeError));
    int n = int(r);
    while (n >= 360)
        n -= 360;
    return int16_t(n);
}

// The sweep from pl1 to pl2, with angles growing when ORN is set and falling otherwise. From 350
// to 10 degrees with ORN, the difference of -340 is turned into 20. Ends at the same angle give a
// full turn, not zero.
double DugaAngle(const DUGA &Duga)
{
    const double a1 = PntAngle(Duga.pl3, Duga.pl1);
    double a2 = PntAngle(Duga.pl3, Duga.pl2);
    const double s = Duga.ORN ? 1 : -1;
    if ((a2 - a1) * s <= 0)
        a2 += TwoPi * s;
    return std::fabs(a2 - a1);
}

void SwapReal(double &A, double &B)
{
    std::swap(A, B);
}

// ---------------------------------------------------------------------------
// Points

Pnt LinThirdPnt(const LIN &Lin)
{
    return Lin.pl1 + (Lin.pl2 - Lin.pl1) / 3;
}

Pnt DugaMiddle(const DUGA &Duga)
{
    const double half = DugaAngle(Duga) / 2;
    const double a = PntAngle(Duga.pl3, Duga.pl1) + (Duga.ORN ? half : -half);
    Pnt q;
    PolarPnt(Duga.pl3, q, a, DugaRadius(Duga));
    return q;
}

void PolarPnt(const Pnt &P, Pnt &Q, double Angle, double Dist)
{
    double c = std::cos(Angle);
    double s = std::sin(Angle);
    // cos(Pi/2) comes out as a tiny number, not 0; without this, points on a vertical or
    // horizontal ray would drift off the axis through P.
    if (std::fabs(c) < DraftTrigZero)
        c = 0;
    if (std::fabs(s) < DraftTrigZero)
        s = 0;
    Q = {P.xp + Dist * c, P.yp + Dist * s};
}

void PntAtDistance(const Pnt &P, Pnt &Q, double Dist)
{
    PolarPnt(P, Q, PntAngle(P, Q), Dist);
}

void ExtendLin(LIN &Lin, double Delta)
{
    PolarPnt(Lin.pl1, Lin.pl2, PntAngle(Lin.pl1, Lin.pl2), Hypot(Lin.pl1, Lin.pl2) + Delta);
}

void PntOffsetFromLin(const LIN &Lin, const Pnt &P, Pnt &Q, double Dist)
{
    // The shift is a quarter turn ahead of the line's direction and starts at P itself, not at its
    // foot on the line; a negative Dist goes to the other side.
    PolarPnt(P, Q, PntAngle(Lin.pl1, Lin.pl2) + Pi / 2, Dist);
}

void MovePnt(Pnt &P, double DX, double DY)
{
    P.xp += DX;
    P.yp += DY;
}

void DividePnt(Pnt &P, double K)
{
    P.xp /= K;
    P.yp /= K;
}

void TransformPnt(Pnt &P, const Pnt &Center, double Angle, double DX, double DY, double Scale)
{
    // No turn (the common move) spares the sine and cosine; sin(+-0) is +-0.
    const double c = Angle == 0 ? 1 : std::cos(Angle);
    const double s = Angle == 0 ? Angle : std::sin(Angle);
    const double x = P.xp - Center.xp;
    const double y = P.yp - Center.yp;
    // Center is subtracted but not added back, so DX, DY is where Center itself lands. With Center
    // (10, 0), P (12, 0), a 90 degree turn, Scale 2 and shift (10, 0), the offset (2, 0) turns to
    // (0, 2) and P ends at (10, 4).
    P = {Scale * (x * c - y * s) + DX, Scale * (x * s + y * c) + DY};
}

void MirrorPnt(Pnt &P, const LIN &Lin)
{
    Pnt f;
    LinFoot(Lin, P, f);
    // The foot is the midpoint between P and its image. For a line of no length the foot is P, so
    // P stays.
    P = f * 2 - P;
}

void AddPntToBox(const Pnt &P, Pnt &Min, Pnt &Max)
{
    Min.xp = std::min(Min.xp, P.xp);
    Min.yp = std::min(Min.yp, P.yp);
    Max.xp = std::max(Max.xp, P.xp);
    Max.yp = std::max(Max.yp, P.yp);
}

void OrderBoxCorners(Pnt &P1, Pnt &P2)
{
    if (P1.xp > P2.xp)
        std::swap(P1.xp, P2.xp);
    if (P1.yp > P2.yp)
        std::swap(P1.yp, P2.yp);
}

void UpdateExtremePnts(const Pnt &P, Pnt &Left, Pnt &Right, Pnt &Low, Pnt &High)
{
    // More extreme by the first coordinate, or equal there and lower by the other.
    const auto beyond = [](double v, double ref, bool greater, double other, double otherRef) {
        if (RealEqual(v, ref))
            return other < otherRef;
        return greater ? v > ref : v < ref;
    };
    if (beyond(P.xp, Left.xp, false, P.yp, Left.yp))
        Left = P;
    if (beyond(P.xp, Right.xp, true, P.yp, Right.yp))
        Right = P;
    if (beyond(P.yp, Low.yp, false, P.xp, Low.xp))
        Low = P;
    if (beyond(P.yp, High.yp, true, P.xp, High.xp))
        High = P;
}

// ---------------------------------------------------------------------------
// Line equations and solving

namespace {

void LinEquationTol(const LIN &Lin, double Tol, double &A, double &B, double &C)
{
    A = Lin.pl1.yp - Lin.pl2.yp;
    B = Lin.pl2.xp - Lin.pl1.xp;
    C = Lin.pl2.yp * Lin.pl1.xp - Lin.pl1.yp * Lin.pl2.xp;
    // Dividing by the normal's length makes A*x + B*y + C the signed distance to the line: (0,
    // 2)-(4, 2) gives 0, 4, -8 and then 0, 1, -2. A line shorter than Tol keeps its raw values.
    const double root = std::sqrt(A * A + B * B);
    if (root >= Tol) {
        A /= root;
        B /= root;
        C /= root;
    }
}

bool SamePnt(const Pnt &P1, const Pnt &P2, double Tol)
{
    return std::fabs(P1.xp - P2.xp) < Tol && std::fabs(P1.yp - P2.yp) < Tol;
}

// PntOnLin with the segment's equation A, B, C.
bool OnLinOfEquation(const Pnt &P, const LIN &Lin, double Tol, double A, double B, double C)
{
    // A segment of no length holds no point, not even its own ends. The negated comparison also
    // turns away NaN.
    if (SamePnt(Lin.pl1, Lin.pl2, Tol) || !(std::fabs(A * P.xp + B * P.yp + C) < Tol))
        return false;
    if (SamePnt(P, Lin.pl1, Tol) || SamePnt(P, Lin.pl2, Tol))
        return true;
    // A horizontal or vertical segment has a box of no width in one direction; without the margin
    // the strict comparisons would reject its inner points.
    const double m = DraftLinBoxMargin;
    return std::min(Lin.pl1.xp, Lin.pl2.xp) - m < P.xp && P.xp < std::max(Lin.pl1.xp, Lin.pl2.xp) + m &&
           std::min(Lin.pl1.yp, Lin.pl2.yp) - m < P.yp && P.yp < std::max(Lin.pl1.yp, Lin.pl2.yp) + m;
}

} // namespace

void LinEquation(const LIN &Lin, double &A, double &B, double &C)
{
    LinEquationTol(Lin, Tolerance(), A, B, C);
}

void ParallelLinEquation(const LIN &Lin, const Pnt &P, double &A, double &B, double &C)
{
    A = Lin.pl1.yp - Lin.pl2.yp;
    B = Lin.pl2.xp - Lin.pl1.xp;
    C = -A * P.xp - B * P.yp;
}

void SolveLinear2x2(bool &Ok, double &X, double &Y, double A1, double B1, double C1, double A2, double B2,
                    double C2)
{
    const double det = A1 * B2 - A2 * B1;
    // For unit normals the determinant is, up to its sign, the sine of the angle between the
    // lines, so the limit rejects nearly parallel ones. X and Y stay untouched then, and
    // EquationFoot relies on that.
    Ok = std::fabs(det) >= DraftDetEps;
    if (!Ok)
        return;
    X = (C1 * B2 - C2 * B1) / det;
    Y = (A1 * C2 - A2 * C1) / det;
}

void SolveLinear2x2Neg(bool &Ok, double &X, double &Y, double A1, double B1, double C1, double A2, double B2,
                       double C2)
{
    SolveLinear2x2(Ok, X, Y, A1, B1, -C1, A2, B2, -C2);
}

void LinEquationIntersect(const LIN &Lin, bool &Ok, Pnt &P, double A, double B, double C)
{
    double a, b, c;
    LinEquation(Lin, a, b, c);
    SolveLinear2x2Neg(Ok, P.xp, P.yp, a, b, c, A, B, C);
}

bool PntOnLine(const Pnt &P, const Pnt &L1, const Pnt &L2)
{
    // Works on the endless line, where PntOnLin wants the segment. Two equal points define no line
    // and accept any P.
    if (PntEqual(L1, L2))
        return true;
    double a, b, c;
    LinEquation({L1, L2}, a, b, c);
    return std::fabs(a * P.xp + b * P.yp + c) < Tolerance();
}

// ---------------------------------------------------------------------------
// Feet, perpendiculars and projections

void LinFoot(const LIN &Lin, const Pnt &P, Pnt &F)
{
    double a, b, c;
    LinEquation(Lin, a, b, c);
    F = EquationFoot(P, a, b, c);
}

void LinFootEx(const LIN &Lin, const Pnt &P, double &A2, Pnt &F, double &C2, double &B2)
{
    double a, b, c;
    LinEquation(Lin, a, b, c);
    F = EquationFoot(P, a, b, c);
    // The perpendicular through P has the normal (b, -a), and C2 is chosen so that P satisfies it.
    // The signature lists the outputs as A2, F, C2, B2, so mind the order.
    A2 = b;
    B2 = -a;
    C2 = -b * P.xp + a * P.yp;
}

void PerpendicularToLin(const LIN &Lin, const Pnt &P, LIN &Perp, double &Len)
{
    Perp.pl1 = P;
    LinFoot(Lin, P, Perp.pl2);
    Len = Hypot(Perp.pl1, Perp.pl2);
}

void PerpendicularToEquation(const Pnt &P, LIN &Perp, double A, double B, double C)
{
    Perp.pl1 = P;
    Perp.pl2 = EquationFoot(P, A, B, C);
}

void PntLinProjection(int Mode, const Pnt &P, const LIN &Lin, double &Dist, Pnt &F)
{
    // The pickers run this for every line of a layer: the equation and the
    // tolerance are taken once, and the distance to the foot only where it
    // is the answer.
    const double tol = Tolerance();
    double a, b, c;
    LinEquationTol(Lin, tol, a, b, c);
    F = EquationFoot(P, a, b, c);
    const bool on = OnLinOfEquation(F, Lin, tol, a, b, c);
    // These are the rules of ApplyProjectionMode written out, so a change to one must be made in
    // both.
    if (Mode == 1 && !on) {
        NearerEnd(P, Lin.pl1, Lin.pl2, Dist, F);
        return;
    }
    Dist = Hypot(F, P);
    if (Mode == -1 && (Dist < tol || !on))
        Dist = DraftNoFoot;
}

void PntDugaProjection(int Mode, const Pnt &P, const DUGA &Duga, double &Dist, Pnt &F)
{
    const double r = DugaRadius(Duga);
    const double b = Hypot(P, Duga.pl3);
    // At the centre there is no direction to project along, so the arc's start stands in.
    // Otherwise P is scaled onto the circle: centre (0, 0), radius 5 and P (6, 8) give b = 10, F
    // (3, 4) and Dist 5.
    F = b < Tolerance() ? Duga.pl1 : Duga.pl3 + (P - Duga.pl3) * (r / b);
    Dist = std::fabs(b - r);
    ApplyProjectionMode(Mode, P, PntOnDuga(F, Duga), Duga.pl1, Duga.pl2, Dist, F);
}

void PntOkrProjection(const Pnt &P, const OKR &Okr, double &Dist, Pnt &F)
{
    Dist = std::fabs(Hypot(Okr.pl1, P) - Okr.RO);
    if (Dist == 0)
        F = P;
    else
        PolarPnt(Okr.pl1, F, PntAngle(Okr.pl1, P), Okr.RO);
}

// ---------------------------------------------------------------------------
// Membership tests

bool PntOnOkr(const Pnt &P, const OKR &Okr)
{
    return std::fabs(Hypot(Okr.pl1, P) - Okr.RO) < Tolerance();
}

bool PntOnLin(const Pnt &P, const LIN &Lin)
{
    const double tol = Tolerance();
    double a, b, c;
    LinEquationTol(Lin, tol, a, b, c);
    return OnLinOfEquation(P, Lin, tol, a, b, c);
}

bool PntOnDuga(const Pnt &P, const DUGA &Duga)
{
    if (std::fabs(DugaRadius(Duga) - Hypot(Duga.pl3, P)) >= DraftDugaRadiusTol)
        return false;
    // The ends are accepted before the sweep test: a point a hair before the start would otherwise
    // measure almost a full turn and fail.
    if (PntEqual(P, Duga.pl1) || PntEqual(P, Duga.pl2))
        return true;
    DUGA part = Duga;
    part.pl2 = P;
    // P is on the arc when the sweep from the start to P is no longer than the whole: on an arc
    // from 0 to 90 degrees with ORN, 45 passes and 200 fails.
    return DugaAngle(part) <= DugaAngle(Duga);
}

// ---------------------------------------------------------------------------
// Intersections

void LinLinIntersect(const LIN &L1, const LIN &L2, int &N, Pnt &P)
{
    IntersectLins(L1, L2, N, P, [&](double, double, double, double, double, double) {
        // Coincident here means that one segment lies wholly on the other. Segments on one line
        // that overlap in part, such as 0..5 and 3..8, give IntersectParallel; LinLinIntersectEx
        // reports them as coincident.
        const bool l1OnL2 = PntOnLin(L1.pl1, L2) && PntOnLin(L1.pl2, L2);
        const bool l2OnL1 = PntOnLin(L2.pl1, L1) && PntOnLin(L2.pl2, L1);
        return l1OnL2 || l2OnL1 ? IntersectCoincident : IntersectParallel;
    });
}

void LinLinIntersectEx(const LIN &L1, const LIN &L2, int &N, Pnt &P)
{
    // One line when the offsets agree with their signs, the normals turned
    // the same way: y = 1 and y = -1 are the same distance from the origin.
    IntersectLins(L1, L2, N, P, [](double a1, double b1, double c1, double a2, double b2, double c2) {
        const double c2Oriented = OrientedOffset(a1, b1, a2, b2, c2);
        return std::fabs(c1 - c2Oriented) < DraftTouchTol ? IntersectCoincident : IntersectParallel;
    });
}

void LineOkrPoints(const OKR &Okr, const LIN &Lin, int &N, Pnt &P1, Pnt &P2, double Angle)
{
    P1 = P2 = Pnt();
    Pnt f;
    LinFoot(Lin, Okr.pl1, f);
    const double d = Hypot(Okr.pl1, f);
    if (std::fabs(d - Okr.RO) <= DraftAngleZero) {
        N = IntersectOne;
        P1 = P2 = f;
    } else if (d < Okr.RO) {
        // Half the chord, by Pythagoras. Angle must be the line's own direction, and P1 comes
        // before P2 along it. For a circle of radius 5 at the origin and the line y = 3 with Angle
        // 0, h = 4 gives (-4, 3) and (4, 3).
        const double h = std::sqrt(Okr.RO * Okr.RO - d * d);
        const Pnt step{h * std::cos(Angle), h * std::sin(Angle)};
        P1 = f - step;
        P2 = f + step;
        N = IntersectTwo;
    } else {
        N = IntersectNone;
    }
}

void LinOkrIntersect(const OKR &Okr, const LIN &Lin, int &N, Pnt &P1, Pnt &P2)
{
    const bool lines = N != IntersectSegments;
    int found = 0;
    Pnt q1, q2;
    LineOkrPoints(Okr, Lin, found, q1, q2, PntAngle(Lin.pl1, Lin.pl2));
    if (lines || found == IntersectNone) {
        N = found;
        P1 = q1;
        P2 = q2;
        return;
    }
    P1 = P2 = Pnt();
    N = 0;
    const Pnt qs[2] = {q1, q2};
    // The result code serves as the number of points, so IntersectOne and IntersectTwo must stay 1
    // and 2; FilterOnDuga counts the same way.
    for (int i = 0; i < found; ++i) {
        if (PntOnLin(qs[i], Lin))
            (N++ == 0 ? P1 : P2) = qs[i];
    }
}

void LinDugaIntersect(const DUGA &Duga, const LIN &Lin, int &N, Pnt &P1, Pnt &P2)
{
    // A segment drawn from or to an end of the arc meets it there and only
    // there as far as the callers are concerned.
    const auto touches = [&](const Pnt &E) { return PntEqual(E, Duga.pl1) || PntEqual(E, Duga.pl2); };
    int contacts = 0;
    if (touches(Lin.pl1)) {
        P1 = Lin.pl1;
        ++contacts;
    }
    if (touches(Lin.pl2)) {
        (contacts == 0 ? P1 : P2) = Lin.pl2;
        ++contacts;
    }
    if (contacts > 0) {
        if (contacts == 1)
            P2 = P1;
        N = contacts;
        return;
    }
    const bool lines = N != IntersectSegments;
    Pnt q1, q2;
    LinOkrIntersect({Duga.pl3, DugaRadius(Duga)}, Lin, N, q1, q2);
    TakeOnDuga(lines, N, q1, q2, P1, P2, Duga);
}

void OkrOkrIntersect(const OKR &Okr1, const OKR &Okr2, int &N, Pnt &P1, Pnt &P2)
{
    P1 = P2 = Pnt();
    N = IntersectNone;
    double x1 = Okr1.XOC(), y1 = Okr1.YOC(), r1 = Okr1.RO;
    double x2 = Okr2.XOC(), y2 = Okr2.YOC(), r2 = Okr2.RO;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double eps = Tolerance();
    if (std::fabs(dx) < eps && std::fabs(dy) < eps) {
        N = std::fabs(r1 - r2) < eps ? IntersectSameCircle : IntersectParallel;
        return;
    }
    if (std::fabs(dy) >= eps) {
        // Every common point satisfies x*dx + y*dy = t; put y from it into
        // the first circle's equation.
        const double t = (x2 * x2 + y2 * y2 - r2 * r2 - x1 * x1 - y1 * y1 + r1 * r1) / 2;
        // Circles of radius 5 at (0, 0) and (0, 6) give t = 18, c = 0 and g = -16, so d = 16 and
        // the points are (-4, 3) and (4, 3). The divisions by dy are why this branch needs the
        // centres apart in y.
        const double b = t - y1 * dy;
        const double den = dx * dx + dy * dy;
        const double c = (x1 * dy * dy + b * dx) / den;
        const double g = (dy * dy * (x1 * x1 - r1 * r1) + b * b) / den;
        const double d = c * c - g;
        if (std::fabs(d) < DraftTouchTol) {
            N = IntersectOne;
            P1 = P2 = {c, (t - c * dx) / dy};
        } else if (d > 0) {
            N = IntersectTwo;
            const double root = std::sqrt(d);
            P1.xp = c - root;
            P2.xp = c + root;
            P1.yp = (t - P1.xp * dx) / dy;
            P2.yp = (t - P2.xp * dx) / dy;
        }
        return;
    }
    // Centres on one horizontal: circle 1 the left one.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(r1, r2);
    }
    const double e = x2 - x1;
    if (e > r1 + r2)
        return;
    if (std::fabs(e - (r1 + r2)) < DraftTouchTol) {
        N = IntersectOne;
        P1 = P2 = {x1 + r1, y1};
        return;
    }
    // One circle inside the other, touching on the line of the centres: on
    // the right of the left circle when it is the larger one, else on its left.
    if (std::fabs(e - std::fabs(r1 - r2)) < DraftTouchTol) {
        N = IntersectOne;
        P1 = P2 = {r1 >= r2 ? x1 + r1 : x1 - r1, y1};
        return;
    }
    // q is the distance from the left centre to the common chord and h half the chord: radii 5 and
    // 5 with e = 6 give q = 3, h = 4. y1 serves both centres, whose heights differ by less than
    // the tolerance.
    const double q = (e * e + r1 * r1 - r2 * r2) / (2 * e);
    const double h2 = r1 * r1 - q * q;
    if (h2 <= 0)
        return;
    const double h = std::sqrt(h2);
    N = IntersectTwo;
    P1 = {x1 + q, y1 + h};
    P2 = {x1 + q, y1 - h};
}

void FilterOnDuga(int Count, const Pnt &Q1, const Pnt &Q2, Pnt &P1, Pnt &P2, int &N, const DUGA &Duga)
{
    P1 = P2 = Pnt();
    // Only one or two points can be tested; other codes, such as IntersectSameCircle, pass through
    // with both points reset.
    if (Count != IntersectOne && Count != IntersectTwo) {
        N = Count;
        return;
    }
    int kept = 0;
    const Pnt qs[2] = {Q1, Q2};
    for (int i = 0; i < Count; ++i) {
        if (PntOnDuga(qs[i], Duga))
            (kept++ == 0 ? P1 : P2) = qs[i];
    }
    N = kept;
}

void OkrDugaIntersect(const OKR &Okr, const DUGA &Duga, int &N, Pnt &P1, Pnt &P2)
{
    const bool circles = N != IntersectSegments;
    Pnt q1, q2;
    OkrOkrIntersect({Duga.pl3, DugaRadius(Duga)}, Okr, N, q1, q2);
    TakeOnDuga(circles, N, q1, q2, P1, P2, Duga);
    // A shared circle has no separate points, so the arc's own ends are returned.
    if (N == IntersectSameCircle) {
        P1 = Duga.pl1;
        P2 = Duga.pl2;
    }
}

void DugaDugaIntersect(const DUGA &Duga1, const DUGA &Duga2, int &N, Pnt &P1, Pnt &P2)
{
    const bool circles = N != IntersectSegments;
    Pnt q1, q2;
    OkrDugaIntersect({Duga1.pl3, DugaRadius(Duga1)}, Duga2, N, q1, q2);
    // Duga2 has been checked by OkrDugaIntersect, so only Duga1 is left. When segments were asked
    // for and the circles are the same, FilterOnDuga resets the points and only the code in N
    // tells it.
    TakeOnDuga(circles, N, q1, q2, P1, P2, Duga1);
}

// ---------------------------------------------------------------------------
// Construction

void DugaBy3Pnt(const Pnt &Start, const Pnt &Mid, const Pnt &End, bool &Ok, DUGA &Duga)
{
    const double mx = Mid.xp - Start.xp, my = Mid.yp - Start.yp;
    const double ex = End.xp - Start.xp, ey = End.yp - Start.yp;
    // k is the cross product of the chords from Start; near 0 the points lie on one line, and Duga
    // is left unchanged. The points (1, 0), (0, 1), (-1, 0) give k = 2, u = w = 0 and the centre
    // (0, 0).
    const double k = mx * ey - my * ex;
    Ok = std::fabs(k) >= Tolerance();
    if (!Ok)
        return;
    // The centre lies on both perpendicular bisectors.
    const double u = (Mid.yp * Mid.yp - Start.yp * Start.yp + Mid.xp * Mid.xp - Start.xp * Start.xp) / 2;
    const double w = (End.yp * End.yp - Start.yp * Start.yp + End.xp * End.xp - Start.xp * Start.xp) / 2;
    Duga.pl1 = Start;
    Duga.pl2 = End;
    Duga.pl3 = {(ey * u - my * w) / k, (mx * w - ex * u) / k};
    const double a = PntAngle(Duga.pl3, Start);
    const double m = PntAngle(Duga.pl3, Mid);
    const double b = PntAngle(Duga.pl3, End);
    // ORN is set if growing angles lead from Start through Mid to End. When a > b the way crosses
    // 0: from 350 to 20 degrees, m = 5 passes by m < b.
    Duga.ORN = a <= b ? (a < m && m < b) : (m < b || m > a);
}

void OrthoSnap(const Pnt &P, Pnt &Q)
{
    TDraftState &s = DraftState();
    // Whole degrees are compared, so with a zone of 10 a ray at 5.7 degrees counts as 6 and Q
    // takes the height of P.
    const double a = double(Round(PntAngle(P, Q) * 180 / Pi));
    const double z = s.OrthoZone;
    // Angular distance to the nearest vertical and horizontal direction.
    const double toVertical = std::min(std::fabs(a - 90), std::fabs(a - 270));
    const double toHorizontal = std::min({std::fabs(a), std::fabs(a - 180), std::fabs(a - 360)});
    bool vertical = toVertical < z;
    bool horizontal = toHorizontal < z;
    // A zone wider than 45 degrees takes both axes; the nearer one wins, so
    // that Q never collapses onto P.
    if (vertical && horizontal) {
        vertical = toVertical < toHorizontal;
        horizontal = !vertical;
    }
    if (vertical)
        Q.xp = P.xp;
    if (horizontal)
        Q.yp = P.yp;
    s.OrthoSnapLin = {P, Q};
    s.OrthoSnapped = true;
}

// ---------------------------------------------------------------------------
// Clipping

namespace {

// Each side has its bit: 1 left, 2 right, 4 below, 8 above. A point on an edge is inside.
int OutCode(const Pnt &P, const Pnt &LL, const Pnt &UR)
{
    int c = 0;
    if (P.xp < LL.xp)
        c |= 1;
    else if (P.xp > UR.xp)
        c |= 2;
    if (P.yp < LL.yp)
        c |= 4;
    else if (P.yp > UR.yp)
        c |= 8;
    return c;
}

} // namespace

bool ClipToWindow(const Pnt &LL, const Pnt &UR, Pnt &P1, Pnt &P2)
{
    int c1 = OutCode(P1, LL, UR);
    int c2 = OutCode(P2, LL, UR);
    bool swapped = false;
    // Each pass puts P1 on one more edge line; four edges bound the passes,
    // the spare ones only guard against rounding.
    for (int pass = 0; pass < 16; ++pass) {
        if ((c1 | c2) == 0) {
            if (swapped)
                std::swap(P1, P2);
            return true;
        }
        // A shared bit means both ends lie beyond the same side, so no part can be visible.
        if (c1 & c2)
            break;
        // Keeps the end to be moved in P1; swapped remembers to give the ends back in the caller's
        // order.
        if (c1 == 0) {
            std::swap(P1, P2);
            std::swap(c1, c2);
            swapped = !swapped;
        }
        if (c1 & 3) {
            const double edge = (c1 & 1) ? LL.xp : UR.xp;
            // P2 is not beyond the same side, so the two xp differ and the divisor is not 0. yp
            // must be computed before xp is overwritten. In a window from (0, 0) to (10, 10), the
            // line (-10, 0)-(10, 10) gets P1 = (0, 5).
            P1.yp += (P2.yp - P1.yp) * (edge - P1.xp) / (P2.xp - P1.xp);
            P1.xp = edge;
        } else {
            const double edge = (c1 & 4) ? LL.yp : UR.yp;
            P1.xp += (P2.xp - P1.xp) * (edge - P1.yp) / (P2.yp - P1.yp);
            P1.yp = edge;
        }
        c1 = OutCode(P1, LL, UR);
    }
    // On failure P1 and P2 may already be cut to an edge, so callers must not take them for the
    // ends they passed in.
    if (swapped)
        std::swap(P1, P2);
    return false;
}
