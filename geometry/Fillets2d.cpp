#include "geometry/Fillets2d.h"

#include "geometry/PolynomialSolver.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>
#include <vector>

namespace {


// Circles beyond this radius are the near-straight limit of a construction
// (a leading coefficient that rounding kept from vanishing), of no use as a
// fillet.
constexpr double MaxRadius = 2147483647.0;

// The carrier of an element as plain values: the infinite line P + t*D with
// D of unit length, or the circle (C, R). Lines are handled with a unit
// direction so that the parallel test is on the angle, not on the length of
// the element.
struct TCarrier
{
    bool IsLine = false;
    bool Valid = false;   // a line with coincident ends has no direction
    T2DPoint P{0, 0}, D{0, 0};
    T2DPoint C{0, 0};
    double R = 0;
};

bool IsFinite(const T2DPoint &P) noexcept
{
    return std::isfinite(P.x) && std::isfinite(P.y);
}

TCarrier LineCarrier(const T2DPoint &P, const T2DPoint &Dir) noexcept
{
    TCarrier k;
    k.IsLine = true;
    k.P = P;
    const double len = Length2D(Dir);
    k.Valid = len > GeomTinyEps && IsFinite(P) && std::isfinite(len);
    if (k.Valid)
        k.D = Scale2D(Dir, 1 / len);
    return k;
}

TCarrier CircleCarrier(const T2DPoint &C, double R) noexcept
{
    TCarrier k;
    k.C = C;
    k.R = R;
    k.Valid = IsFinite(C) && R >= 0 && std::isfinite(R);
    return k;
}

TCarrier CarrierOf(const T2DElement &E)
{
    switch (E.ElType()) {
    case etLine: {
        const auto &l = static_cast<const T2DLine &>(E);
        return LineCarrier(l.Pos1, l.LineDir());
    }
    case etArc: {
        const auto &a = static_cast<const T2DArc &>(E);
        return CircleCarrier(a.Center, a.ArcRadius());
    }
    case etCircle: {
        const auto &c = static_cast<const T2DCircle &>(E);
        return CircleCarrier(c.Center, c.CirRadius);
    }
    default:
        throw E2DError::CreateInvalidElType(&E);
    }
}

// Signed distance of P from a line carrier (positive on its left), 0 within
// GeomAccuracy.
double SideOf(const TCarrier &L, const T2DPoint &P) noexcept
{
    const double s = Cross2D(L.D, Sub2D(P, L.P));
    return std::abs(s) < GeomAccuracy ? 0 : s;
}

// Appends circles to the destination, each at most once: near-tangent
// configurations give a double root that rounding may split in two, and
// symmetric ones reach one circle by two ways.
class TCircleSink
{
public:
    explicit TCircleSink(T2DElemList &Dest) : FDest(Dest) {}

    void Add(const T2DPoint &Center, double Radius)
    {
        if (!IsFinite(Center) || !(Radius >= GeomAccuracy && Radius < MaxRadius))
            return;
        for (const TDone &d : FDone)
            if (IsEqualPoints2D(d.Center, Center) && std::abs(d.Radius - Radius) < GeomAccuracy)
                return;
        FDone.push_back(TDone{Center, Radius});
        FDest.Add(std::make_unique<T2DCircle>(Center, Radius));
    }

private:
    struct TDone
    {
        T2DPoint Center;
        double Radius;
    };
    T2DElemList &FDest;
    std::vector<TDone> FDone;
};

// Real roots of A*x^2 + B*x + C, ascending. A discriminant within rounding of
// zero is a double root: the tangent configurations of the constructions
// below sit exactly there, and an absolute test would lose them at some
// scales and split them at others.
int SolveQuadraticRel(double A, double B, double C, double &X1, double &X2) noexcept
{
    if (A == 0) {
        if (B == 0)
            return 0;
        X1 = -C / B;
        return std::isfinite(X1) ? 1 : 0;
    }
    double disc = B * B - 4 * A * C;
    const double scale = std::max(B * B, std::abs(4 * A * C));
    if (!(disc > 1e-12 * scale)) {
        if (!(disc > -1e-12 * scale))
            return 0;   // also NaN
        X1 = -B / (2 * A);
        return 1;
    }
    // The form without cancellation for the smaller root.
    const double q = -(B + std::copysign(std::sqrt(disc), B)) / 2;
    X1 = q / A;
    X2 = q == 0 ? X1 : C / q;
    if (X1 > X2)
        std::swap(X1, X2);
    return 2;
}

// ---------------------------------------------------------------------------
// Circles of a given radius.

void AddCrossings(const TCarrier &A, const TCarrier &B, double Radius, TCircleSink &Sink)
{
    if (A.IsLine && B.IsLine) {
        double t = 0;
        if (IntersectLinesParam2D(A.P, A.D, B.P, B.D, t))
            Sink.Add(AddScaled2D(A.P, A.D, t), Radius);
        return;
    }
    if (A.IsLine || B.IsLine) {
        const TCarrier &l = A.IsLine ? A : B, &c = A.IsLine ? B : A;
        double t1 = 0, t2 = 0;
        const int n = IntersectLineCircleParams2D(l.P, l.D, c.C, c.R, t1, t2);
        if (n >= 1)
            Sink.Add(AddScaled2D(l.P, l.D, t1), Radius);
        if (n == 2)
            Sink.Add(AddScaled2D(l.P, l.D, t2), Radius);
        return;
    }
    T2DPoint p1{0, 0}, p2{0, 0};
    const int n = IntersectCircles2D(A.C, B.C, p1, A.R, B.R, p2);
    if (n >= 1)
        Sink.Add(p1, Radius);
    if (n == 2)
        Sink.Add(p2, Radius);
}

// ---------------------------------------------------------------------------
// Circles through a point.

void LineLineThrough(const TCarrier &L1, const TCarrier &L2, const T2DPoint &Pos, TCircleSink &Sink)
{
    double t = 0;
    if (!IntersectLinesParam2D(L1.P, L1.D, L2.P, L2.D, t)) {
        // Parallel: the centres lie on the middle line of the strip, at half
        // its width from Pos.
        const T2DPoint f1 = ProjectPointOnLine2D(Pos, L1.P, L1.D), f2 = ProjectPointOnLine2D(Pos, L2.P, L2.D);
        const T2DPoint q = Middle2D(f1, f2);
        const double r = Distance2D(f1, f2) / 2, a = Distance2D(q, Pos);
        if (!(a < r || std::abs(a - r) < GeomAccuracy))
            return;
        // a may exceed r by the tolerance.
        const double f = std::sqrt(std::max(r * r - a * a, 0.0));
        for (const double s : {f, -f}) {
            const T2DPoint c = AddScaled2D(q, L1.D, s);
            Sink.Add(c, Distance2D(c, Pos));
        }
        return;
    }
    const T2DPoint x = AddScaled2D(L1.P, L1.D, t);
    if (Distance2D(Pos, x) < GeomAccuracy)
        return;

    // The two bisectors; of the four half-lines from X along them the first
    // in the angle holding Pos gives the centres.
    const double b = (Angle2D(Zero2DPoint, L1.D) + Angle2D(Zero2DPoint, L2.D)) / 2;
    const T2DPoint w0 = PolarVector2D(1, b);
    const T2DPoint dirs[4] = {w0, Negate2D(w0), w0.PerpCCW(), Negate2D(w0.PerpCCW())};
    const double side1 = SideOf(L1, Pos), side2 = SideOf(L2, Pos);
    int chosen = -1;
    if (side1 != 0 && side2 != 0)
        for (int i = 0; i < 4 && chosen < 0; ++i)
            // X lies on both lines, so the side of X + dir is that of dir.
            if (Cross2D(L1.D, dirs[i]) * side1 > 0 && Cross2D(L2.D, dirs[i]) * side2 > 0)
                chosen = i;

    if (chosen < 0) {
        // Pos on a line: every such circle touches that line at Pos, so its
        // centre is where the normal through Pos meets a bisector. (The
        // quadratic below has a double root here that rounding splits or
        // loses.)
        const TCarrier &l = side1 == 0 ? L1 : L2;
        for (const T2DPoint &w : {dirs[0], dirs[2]}) {
            double c = 0;
            if (IntersectLinesParam2D(x, w, Pos, l.D.PerpCCW(), c)) {
                const T2DPoint centre = AddScaled2D(x, w, c);
                Sink.Add(centre, Distance2D(centre, Pos));
            }
        }
        return;
    }

    // A centre at distance s from F (the foot of Pos on the bisector) towards
    // X is as far from L1 as from Pos: k^2 (m - s)^2 = p^2 + s^2, with k the
    // sine of the half angle.
    const T2DPoint w = dirs[chosen];
    const double tf = Dot2D(Sub2D(Pos, x), w);
    const T2DPoint f = AddScaled2D(x, w, tf);
    const double p = Distance2D(Pos, f), m = std::abs(tf);
    const double k = std::abs(Cross2D(L1.D, w)), k2 = k * k;
    const double towardsX = tf >= 0 ? -1 : 1;
    double s[2] = {0, 0};
    const int n = SolveQuadratic(1 - k2, 2 * m * k2, p * p - k2 * m * m, s[0], s[1]);
    for (int i = 0; i < n; ++i) {
        const T2DPoint centre = AddScaled2D(f, w, towardsX * s[i]);
        Sink.Add(centre, Distance2D(centre, Pos));
    }
}

void LineCircleThrough(const TCarrier &L, const TCarrier &C, const T2DPoint &Pos, TCircleSink &Sink)
{
    // A frame with L as the x axis and Pos at (0, h), h >= 0 (a rotation of
    // the plane, so the order of the results does not depend on a mirror).
    const T2DPoint f = ProjectPointOnLine2D(Pos, L.P, L.D);
    T2DPoint u = L.D, v = L.D.PerpCCW();
    double h = Dot2D(Sub2D(Pos, f), v);
    if (h < 0) {
        u = Negate2D(u);
        v = Negate2D(v);
        h = -h;
    }
    const T2DPoint rel = Sub2D(C.C, f);
    const double cx = Dot2D(rel, u), cy = Dot2D(rel, v), R = C.R;
    const double K = cx * cx + cy * cy - R * R;
    const auto add = [&](double X, double Y, double Radius) {
        Sink.Add(T2DPoint{f.x + u.x * X + v.x * Y, f.y + u.y * X + v.y * Y}, Radius);
    };

    if (h > GeomAccuracy) {
        // A circle through Pos touching the x axis has its centre at (x, r),
        // r = (x^2 + h^2) / (2h). Touching C from outside, (x - cx)^2 +
        // (r - cy)^2 = (r + R)^2; from inside the same with -R. Multiplied
        // out by 2h*g (g = cy + R, then cy - R) so that g = 0 (C touching L)
        // stays finite; the sign keeps the leading coefficient that of the
        // undivided form.
        for (const double g : {cy + R, cy - R}) {
            const double sg = g < 0 ? -1 : 1;
            double x[2] = {0, 0};
            const int n = SolveQuadraticRel(sg * (g - h), sg * (2 * h * cx), sg * (h * h * g - h * K), x[0], x[1]);
            for (int i = 0; i < n; ++i) {
                const double r = (x[i] * x[i] + h * h) / (2 * h);
                add(x[i], r, r);
            }
        }
        return;
    }
    // Pos on L: the circles touch L at Pos, centres on its normal there.
    for (const double g : {cy + R, cy - R}) {
        const double r = K / (2 * g);
        add(0, r, std::abs(r));
    }
}

bool TouchesCircle(const T2DPoint &Center, double Radius, const TCarrier &C) noexcept
{
    const double d = Distance2D(Center, C.C);
    return std::abs(d - (Radius + C.R)) < GeomAccuracy || std::abs(d - std::abs(Radius - C.R)) < GeomAccuracy;
}

struct TVec3
{
    double x, y, r;
};

constexpr double Dot3(const TVec3 &a, const TVec3 &b) noexcept { return a.x * b.x + a.y * b.y + a.r * b.r; }
// The form x^2 + y^2 - r^2 whose zero set is "centre at distance |r| from Pos".
constexpr double Cone(const TVec3 &a, const TVec3 &b) noexcept { return a.x * b.x + a.y * b.y - a.r * b.r; }

void CircleCircleThrough(const TCarrier &C1, const TCarrier &C2, const T2DPoint &Pos, TCircleSink &Sink)
{
    // With Pos at the origin, a centre X and signed radius r satisfy
    // |X| = |r| and |X - a_i| = |r + s_i| (a_i the centres, s_i = +-R_i).
    // Subtracting the squares leaves two linear equations
    // X.a_i + s_i*r = (|a_i|^2 - s_i^2) / 2 in (x, y, r): a line of
    // solutions Z0 + t*D, on which |X|^2 - r^2 = 0 is a quadratic in t.
    // s2 = +R2 with both signs of s1 and of r covers all four ways of
    // touching. Works for concentric circles and centres in line with Pos.
    const T2DPoint a1 = Sub2D(C1.C, Pos), a2 = Sub2D(C2.C, Pos);
    for (const double s1 : {C1.R, -C1.R}) {
        const double s2 = C2.R;
        const TVec3 n1{a1.x, a1.y, s1}, n2{a2.x, a2.y, s2};
        const double k1 = (Dot2D(a1, a1) - s1 * s1) / 2, k2 = (Dot2D(a2, a2) - s2 * s2) / 2;
        const double q11 = Dot3(n1, n1), q22 = Dot3(n2, n2), q12 = Dot3(n1, n2);
        TVec3 d{n1.y * n2.r - n1.r * n2.y, n1.r * n2.x - n1.x * n2.r, n1.x * n2.y - n1.y * n2.x};
        const double dd = Dot3(d, d);
        // Parallel rows: the same circle twice, or Pos at a common centre.
        if (!(dd > 1e-18 * q11 * q22))
            continue;
        const double f1 = (k1 * q22 - k2 * q12) / dd, f2 = (k2 * q11 - k1 * q12) / dd;
        const TVec3 z0{f1 * n1.x + f2 * n2.x, f1 * n1.y + f2 * n2.y, f1 * n1.r + f2 * n2.r};
        const double dl = std::sqrt(dd);
        d = TVec3{d.x / dl, d.y / dl, d.r / dl};
        double t[2] = {0, 0};
        const int n = SolveQuadraticRel(Cone(d, d), 2 * Cone(z0, d), Cone(z0, z0), t[0], t[1]);
        for (int i = 0; i < n; ++i) {
            const T2DPoint centre{Pos.x + z0.x + t[i] * d.x, Pos.y + z0.y + t[i] * d.y};
            const double r = std::abs(z0.r + t[i] * d.r);
            if (std::abs(r - Distance2D(centre, Pos)) < GeomAccuracy && TouchesCircle(centre, r, C1) &&
                TouchesCircle(centre, r, C2))
                Sink.Add(centre, r);
        }
    }
}

// The carrier of E1 or E2 as an element for TangencyPoint: the element
// itself, or the full circle of an arc.
class TCarrierElem
{
public:
    explicit TCarrierElem(const T2DElement &E)
    {
        switch (E.ElType()) {
        case etLine:
        case etCircle:
            FElem = &E;
            break;
        case etArc: {
            const auto &a = static_cast<const T2DArc &>(E);
            FCircle.Center = a.Center;
            FCircle.CirRadius = a.ArcRadius();
            FElem = &FCircle;
            break;
        }
        default:
            throw E2DError::CreateInvalidElType(&E);
        }
    }
    const T2DElement &Get() const noexcept { return *FElem; }

private:
    T2DCircle FCircle;
    const T2DElement *FElem = nullptr;
};

// Unit tangent of the circle around Center at P, in the counter-clockwise or
// clockwise sense.
T2DPoint CircleTangent(const T2DPoint &Center, const T2DPoint &P, bool Ccw) noexcept
{
    return PolarVector2D(1, Angle2D(Center, P) + (Ccw ? Pi / 2 : -Pi / 2));
}

// Cuts a line or arc E at P (a point within GeomAccuracy of it): the end on
// the side the fillet A leaves from gives way. Reverse is set for the
// element the fillet runs into. True when E was cut.
bool CutAtFillet(T2DElement &E, const T2DArc &A, const T2DPoint &P, bool Reverse)
{
    if (!(E.IsLine() || E.IsArc()) || !(E.DistanceToPoint(P) < GeomAccuracy))
        return false;
    T2DPoint t = CircleTangent(A.Center, P, A.ArcDir);
    if (Reverse)
        t = Negate2D(t);
    const bool toEnd = E.IsLine()
                           ? Dot2D(t, static_cast<T2DLine &>(E).LineDir()) >= 0
                           : Dot2D(t, CircleTangent(static_cast<T2DArc &>(E).Center, P,
                                                    static_cast<T2DArc &>(E).ArcDir)) >= 0;
    if (E.IsLine())
        (toEnd ? static_cast<T2DLine &>(E).Pos2 : static_cast<T2DLine &>(E).Pos1) = P;
    else
        (toEnd ? static_cast<T2DArc &>(E).Pos2 : static_cast<T2DArc &>(E).Pos1) = P;
    return true;
}

// Rebuilds a cut (or uncut: the fillet point beyond its end) line or arc so
// that it ends at the fillet point. The geometry is set in place: the
// element keeps its colour and tags.
void RebuildToFillet(T2DElement &E, const T2DArc &A, bool WasCut)
{
    if (E.IsLine()) {
        T2DLine &l = static_cast<T2DLine &>(E);
        const T2DPoint fp = DistanceToLine2D(A.Pos1, l.Pos1, l.LineDir()) < GeomAccuracy ? A.Pos1 : A.Pos2;
        const T2DPoint far = Distance2D(l.Pos1, fp) >= Distance2D(l.Pos2, fp) ? l.Pos1 : l.Pos2;
        if (Distance2D(far, fp) < GeomAccuracy)
            return;
        l.Pos1 = far;
        l.Pos2 = fp;
        return;
    }
    if (!E.IsArc())
        return;
    T2DArc &a = static_cast<T2DArc &>(E);
    // The rebuild below runs the shorter way round; a cut arc of more than a
    // half turn would become its complement, and the cut one is right.
    if (WasCut && a.ArcAngle() > Pi)
        return;
    const double r = a.ArcRadius();
    const T2DPoint fp = std::abs(Distance2D(A.Pos1, a.Center) - r) < GeomAccuracy ? A.Pos1 : A.Pos2;
    const auto shorter = [&](const T2DPoint &From) {
        return Cross2D(Sub2D(From, a.Center), Sub2D(fp, a.Center)) >= 0;   // counter-clockwise on a tie
    };
    const bool dir1 = shorter(a.Pos1), dir2 = shorter(a.Pos2);
    const double len1 = T2DArc(a.Pos1, fp, a.Center, dir1).ObjLength();
    const double len2 = T2DArc(a.Pos2, fp, a.Center, dir2).ObjLength();
    if (len2 > len1) {
        a.Pos1 = a.Pos2;
        a.ArcDir = dir2;
    } else {
        a.ArcDir = dir1;
    }
    a.Pos2 = fp;
}

} // namespace

// ---------------------------------------------------------------------------

void TangentCirclesWithRadius(const T2DElement &E1, const T2DElement &E2, T2DElemList &Dest, double Radius)
{
    const TCarrier k[2] = {CarrierOf(E1), CarrierOf(E2)};
    if (!(Radius >= GeomAccuracy) || !(Radius < MaxRadius))
        return;
    // The offset curves at distance Radius, each tagged with its carrier.
    TCarrier work[4];
    int src[4] = {0, 0, 0, 0};
    int count = 0;
    for (int i = 0; i < 2; ++i) {
        if (!k[i].Valid)
            continue;
        if (k[i].IsLine) {
            const T2DPoint n{k[i].D.y, -k[i].D.x};
            work[count] = LineCarrier(AddScaled2D(k[i].P, n, Radius), k[i].D);
            src[count++] = i;
            work[count] = LineCarrier(AddScaled2D(k[i].P, n, -Radius), k[i].D);
            src[count++] = i;
        } else {
            work[count] = CircleCarrier(k[i].C, k[i].R + Radius);
            src[count++] = i;
            // An inner offset of radius 0 is the centre alone: the circles
            // through it are the carrier itself.
            const double inner = std::abs(k[i].R - Radius);
            if (inner >= GeomAccuracy) {
                work[count] = CircleCarrier(k[i].C, inner);
                src[count++] = i;
            }
        }
    }
    TCircleSink sink(Dest);
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (src[i] != src[j])
                AddCrossings(work[i], work[j], Radius, sink);
}

void TangentCircles(const T2DElement &E1, const T2DElement &E2, const T2DPoint &Pos, T2DElemList &Dest)
{
    const TCarrier k1 = CarrierOf(E1), k2 = CarrierOf(E2);
    if (!k1.Valid || !k2.Valid || !IsFinite(Pos))
        return;
    TCircleSink sink(Dest);
    if (k1.IsLine && k2.IsLine)
        LineLineThrough(k1, k2, Pos, sink);
    else if (k1.IsLine)
        LineCircleThrough(k1, k2, Pos, sink);
    else if (k2.IsLine)
        LineCircleThrough(k2, k1, Pos, sink);
    else
        CircleCircleThrough(k1, k2, Pos, sink);
}

void TangencyPoint(const T2DCircle &K, const T2DElement &E, T2DPoint &P)
{
    switch (E.ElType()) {
    case etLine: {
        const auto &l = static_cast<const T2DLine &>(E);
        P = ProjectPointOnLine2D(K.Center, l.Pos1, l.LineDir());
        return;
    }
    case etCircle: {
        const auto &c = static_cast<const T2DCircle &>(E);
        const T2DPoint d = Sub2D(c.Center, K.Center);
        const double a = Length2D(d);
        if (!(a >= GeomAccuracy)) {
            P = K.Center;
            return;
        }
        // Touching from outside (or K inside E) the point lies towards E's
        // centre, E inside K away from it.
        P = AddScaled2D(K.Center, d, K.CirRadius / a);
        if (!(std::abs(Distance2D(P, c.Center) - c.CirRadius) < GeomAccuracy))
            P = AddScaled2D(K.Center, d, -K.CirRadius / a);
        return;
    }
    default:
        throw E2DError::CreateInvalidElType(&E);
    }
}

void ArcsFromTangentCircles(const T2DElement &E1, const T2DElement &E2, const T2DElemList &Circles,
                            T2DElemList &Dest)
{
    const TCarrierElem c1(E1), c2(E2);
    for (const T2DElement *e : Circles) {
        if (!e)
            continue;
        const T2DCircle &k = e->AsCircle();
        T2DPoint t1{0, 0}, t2{0, 0};
        TangencyPoint(k, c1.Get(), t1);
        TangencyPoint(k, c2.Get(), t2);
        Dest.Add(std::make_unique<T2DArc>(t1, t2, k.Center, true));
        Dest.Add(std::make_unique<T2DArc>(t1, t2, k.Center, false));
    }
}

void FilletArcs(const T2DElement &E1, const T2DElement &E2, T2DElemList &Dest, double Radius)
{
    T2DElemList circles;
    TangentCirclesWithRadius(E1, E2, circles, Radius);
    ArcsFromTangentCircles(E1, E2, circles, Dest);
}

void FilletArcsThroughPoint(const T2DElement &E1, const T2DElement &E2, const T2DPoint &Pos, T2DElemList &Dest)
{
    T2DElemList circles;
    TangentCircles(E1, E2, Pos, circles);
    ArcsFromTangentCircles(E1, E2, circles, Dest);
}

std::unique_ptr<T2DArc> SelectFilletArc(T2DElement &E1, T2DElement &E2, const T2DPoint &Pos,
                                        const T2DElemList &Candidates, bool Trim)
{
    if (Candidates.Count() == 0)
        return nullptr;
    double distance = GeomInfinity;
    T2DElement *nearest = nullptr;
    if (!Candidates.FindNearestObject(Pos, distance, nearest) || !nearest->IsArc())
        return nullptr;
    const T2DArc &a = static_cast<const T2DArc &>(*nearest);
    if (Trim) {
        const bool cut1 = CutAtFillet(E1, a, a.Pos1, false);
        const bool cut2 = CutAtFillet(E2, a, a.Pos2, true);
        RebuildToFillet(E1, a, cut1);
        RebuildToFillet(E2, a, cut2);
    }
    auto copy = std::make_unique<T2DArc>();
    copy->Assign(a);
    return copy;
}
