/*
 * Clips construction lines to the drafting square and tests shapes against the model's limits. The
 * acceptance tests share the same coordinate and length checks, and none of them changes its
 * argument.
 */
#include "draft2d/commands/EditGeom.h"

#include "draft2d/model/geom.h"

#include <cmath>

namespace {

constexpr double EditGeomMaxCoord = 1e11;
constexpr double EditGeomMinLength = 1e-9;

bool EditGeomCoordOk(double V)
{
    return std::fabs(V) <= EditGeomMaxCoord;   // NaN fails too
}

bool EditGeomPntOk(const Pnt &P)
{
    return EditGeomCoordOk(P.xp) && EditGeomCoordOk(P.yp);
}

bool EditGeomLongEnough(const Pnt &A, const Pnt &B)
{
    return std::hypot(B.xp - A.xp, B.yp - A.yp) >= EditGeomMinLength;
}

} // namespace

bool MakeEndlessLine(const Pnt &P, const Pnt &Q, LIN &Line)
{
    if (!EditGeomPntOk(P) || !EditGeomPntOk(Q) || P.Equals(Q))
        return false;
    // Equal points were refused above, so this divisor is not zero.
    const double len = std::hypot(Q.xp - P.xp, Q.yp - P.yp);
    const double ux = (Q.xp - P.xp) / len, uy = (Q.yp - P.yp) / len;
    // Far enough past both ends that the whole square is crossed.
    const double reach = 4 * EndlessLineReach + std::hypot(P.xp, P.yp);
    // For P at (3000000, 0) and a horizontal line, reach is 7000000: the ends fall at -4000000 and
    // 10000000, both outside the square.
    Pnt a{P.xp - ux * reach, P.yp - uy * reach};
    Pnt b{P.xp + ux * reach, P.yp + uy * reach};
    const Pnt ll{-EndlessLineReach, -EndlessLineReach}, ur{EndlessLineReach, EndlessLineReach};
    if (!ClipToWindow(ll, ur, a, b))
        return false;
    // A line that only touches a corner is clipped to a point and refused.
    if (a.Equals(b))
        return false;
    Line = LIN{a, b};
    return true;
}

bool DraftLineAccepted(const LIN &L)
{
    return EditGeomPntOk(L.pl1) && EditGeomPntOk(L.pl2) && EditGeomLongEnough(L.pl1, L.pl2);
}

bool DraftCircleAccepted(const OKR &O)
{
    return EditGeomPntOk(O.pl1) && EditGeomCoordOk(O.RO) && O.RO >= EditGeomMinLength;
}

bool DraftArcAccepted(const DUGA &D)
{
    // Chord and start radius are both tested, so an arc whose ends coincide is refused.
    return EditGeomPntOk(D.pl1) && EditGeomPntOk(D.pl2) && EditGeomPntOk(D.pl3) && EditGeomLongEnough(D.pl1, D.pl2) &&
           EditGeomLongEnough(D.pl3, D.pl1);
}
