/*
 * Provides 4x4 matrix transforms, plane and line geometry, and the recovery of rotation angles
 * from a matrix. Points are row vectors multiplied from the left, so the shift sits in the fourth
 * row and in a product A * B the transform A acts first. TSumMatrix collects steps by putting each
 * new one in front of M44, which makes the latest call the first to act on a point. Angles are in
 * radians, and planes are written A*x + B*y + C*z = D.
 */
#include "draft2d/legacy/GprDatKarkas3D.h"

#include "draft2d/model/geom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace legacy {

namespace {

constexpr double Pi = std::numbers::pi;

// Read from the draft state at each call, so results of Eq follow the current setting. The same
// number serves for angles, matrix elements and plane coefficients.
double Tol()
{
    return DraftState().DraftTolerance;
}

bool Eq(double A, double B)
{
    return std::fabs(A - B) < Tol();
}

double Snap0(double V, double Eps)
{
    return std::fabs(V) < Eps ? 0.0 : V;
}

} // namespace

ZMatrix44 IdentityMatrix44()
{
    ZMatrix44 m;
    for (int i = 0; i < 4; ++i)
        m.M[i][i] = 1;
    return m;
}

// ---------------------------------------------------------------------------
// TSumMatrix

TSumMatrix::TSumMatrix()
{
    LoadOneMatrix();
}

void TSumMatrix::LoadOneMatrix()
{
    M44 = IdentityMatrix44();
}

// Multiplying in front means later calls act earlier: Sdvig(10, 0, 0) followed by Mstb(2, 2, 2)
// takes x = 1 to 2 and then to 12.
void TSumMatrix::Sdvig(double Dx, double Dy, double Dz)
{
    M44 = MatMul44(MakeShiftMatrix(Dx, Dy, Dz), M44);
}

void TSumMatrix::Rotate(double Fx, double Fy, double Fz)
{
    // Turns with all three angles below the tolerance are dropped, leaving M44 exactly as it was.
    if (Eq(Fx, 0) && Eq(Fy, 0) && Eq(Fz, 0))
        return;
    M44 = MatMul44(MakeRotMatrix(Fx, Fy, Fz), M44);
}

void TSumMatrix::RotateOtnLine3D(const ZLine3D &L3D, double Fi)
{
    // The axis points from p2 to p1. MakeAxisRotMatrix turns clockwise about its axis for row
    // vectors, so the two reversals together give a right-handed turn about the direction from p1
    // to p2.
    const ZPoint3D d{L3D.p1.x - L3D.p2.x, L3D.p1.y - L3D.p2.y, L3D.p1.z - L3D.p2.z};
    // No axis, no turn: a zero vector has no direction to normalise.
    if (d.x == 0 && d.y == 0 && d.z == 0)
        return;
    const ZPoint3D u = NormVector3D(d);
    // Read from the bottom up, as a point meets them: move p1 to the origin, turn, move back, then
    // apply the former M44. Swapping the two shifts would turn about a different line.
    M44 = MatMul44(MakeShiftMatrix(L3D.p1.x, L3D.p1.y, L3D.p1.z), M44);
    M44 = MatMul44(MakeAxisRotMatrix(u, Fi), M44);
    M44 = MatMul44(MakeShiftMatrix(-L3D.p1.x, -L3D.p1.y, -L3D.p1.z), M44);
}

void TSumMatrix::Mstb(double Mx, double My, double Mz)
{
    M44 = MatMul44(MakeScaleMatrix(Mx, My, Mz), M44);
}

void TSumMatrix::PushMatrix()
{
    FStack.push_back({M44});
}

void TSumMatrix::PopMatrix()
{
    // A pop without a matching push leaves the current matrix alone.
    if (FStack.empty())
        return;
    M44 = FStack.back().M44;
    FStack.pop_back();
}

ZPoint3D TSumMatrix::GetKoord(const ZPoint3D &P) const
{
    return TransformPoint3D(M44, P);
}

void TSumMatrix::InvertMatrix()
{
    // The inverse is the adjugate divided by the determinant, which must be taken first because
    // AdjointMatrix overwrites M44. A scale by 2 has determinant 8 and adjugate diagonal 4, 4, 4,
    // 8, giving 0.5, 0.5, 0.5, 1. A nearly singular matrix stays unchanged, with no sign to the
    // caller.
    const double det = MatrixDeterminant();
    if (std::fabs(det) < 1e-20)
        return;
    AdjointMatrix();
    ScaleMatrix(1 / det);
}

namespace {

// The 3x3 minor of M without row R and column C (0-based).
double Minor(const ZMatrix44 &M, int R, int C)
{
    double v[9];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == R)
            continue;
        for (int j = 0; j < 4; ++j)
            if (j != C)
                v[k++] = M.M[i][j];
    }
    return Det3x3(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

} // namespace

void TSumMatrix::AdjointMatrix()
{
    // Filled apart from M44, since each minor still reads the original elements. The indices go to
    // Minor as (j, i), which makes this the transposed cofactor matrix that InvertMatrix needs.
    ZMatrix44 a;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a.M[i][j] = (((i + j) & 1) ? -1.0 : 1.0) * Minor(M44, j, i);
    M44 = a;
}

double TSumMatrix::MatrixDeterminant() const
{
    // Expands along the first row with alternating signs.
    double d = 0;
    for (int j = 0; j < 4; ++j)
        d += ((j & 1) ? -1.0 : 1.0) * M44.M[0][j] * Minor(M44, 0, j);
    return d;
}

void TSumMatrix::ScaleMatrix(double Factor)
{
    for (auto &row : M44.M)
        for (double &v : row)
            v *= Factor;
}

// ---------------------------------------------------------------------------
// Routines

void SwapReal(double &A, double &B)
{
    std::swap(A, B);
}

LIN Line3DToLin(const ZLine3D &L)
{
    return LIN{{L.p1.x, L.p1.y}, {L.p2.x, L.p2.y}};
}

bool Point3DEqual(const ZPoint3D &P1, const ZPoint3D &P2)
{
    // A fixed limit per axis, independent of the draft tolerance: points 0.004 apart on all three
    // axes count as equal although their distance is about 0.007.
    return std::fabs(P1.x - P2.x) < 0.005 && std::fabs(P1.y - P2.y) < 0.005 && std::fabs(P1.z - P2.z) < 0.005;
}

bool MatrixEqual(const ZMatrix44 &A, const ZMatrix44 &B)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!Eq(A.M[i][j], B.M[i][j]))
                return false;
    return true;
}

ZPoint3D Line3DVector(const ZLine3D &L)
{
    return {L.p2.x - L.p1.x, L.p2.y - L.p1.y, L.p2.z - L.p1.z};
}

ZPoint3D NormVector3D(const ZPoint3D &V)
{
    // V must not be the zero vector, whose length 0 would make the result NaN; the callers here
    // test for it first.
    const double l = std::sqrt(V.x * V.x + V.y * V.y + V.z * V.z);
    return {V.x / l, V.y / l, V.z / l};
}

double Distance3D(const ZPoint3D &P1, const ZPoint3D &P2)
{
    const double dx = P2.x - P1.x, dy = P2.y - P1.y, dz = P2.z - P1.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Det3x3(double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
              double a33)
{
    return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
}

ZMatrix44 MatMul44(const ZMatrix44 &A, const ZMatrix44 &B)
{
    ZMatrix44 c;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += A.M[j][k] * B.M[k][i];
            c.M[j][i] = s;
        }
    return c;
}

void VecMulMat44(const double V[4], const ZMatrix44 &M, double Res[4])
{
    // Res must be a different array from V, because Res[0] is written before V[0] is used for the
    // next elements. The fourth component is returned as it comes, without dividing by it.
    for (int i = 0; i < 4; ++i)
        Res[i] = V[0] * M.M[0][i] + V[1] * M.M[1][i] + V[2] * M.M[2][i] + V[3] * M.M[3][i];
}

ZMatrix44 MakeRotMatrix(double Fx, double Fy, double Fz)
{
    const double cx = std::cos(Fx), sx = std::sin(Fx);
    const double cy = std::cos(Fy), sy = std::sin(Fy);
    const double cz = std::cos(Fz), sz = std::sin(Fz);
    // The product of the turns about Z, Y and X in that order, so a point turns about Z first and
    // X last. With Fz a quarter turn and the others 0, (1, 0, 0) goes to (0, 1, 0). MatrixToAngles
    // reads these very elements back, so the two must change together.
    ZMatrix44 r = IdentityMatrix44();
    r(1, 1) = cz * cy;
    r(1, 2) = sz * cx + cz * sy * sx;
    r(1, 3) = sz * sx - cz * sy * cx;
    r(2, 1) = -sz * cy;
    r(2, 2) = cz * cx - sz * sy * sx;
    r(2, 3) = cz * sx + sz * sy * cx;
    r(3, 1) = sy;
    r(3, 2) = -cy * sx;
    r(3, 3) = cy * cx;
    return r;
}

ZMatrix44 MakeShiftMatrix(double Dx, double Dy, double Dz)
{
    ZMatrix44 t = IdentityMatrix44();
    t(4, 1) = Dx;
    t(4, 2) = Dy;
    t(4, 3) = Dz;
    return t;
}

ZMatrix44 MakeScaleMatrix(double Mx, double My, double Mz)
{
    ZMatrix44 s = IdentityMatrix44();
    s(1, 1) = Mx;
    s(2, 2) = My;
    s(3, 3) = Mz;
    return s;
}

ZMatrix44 MakeAxisRotMatrix(const ZPoint3D &U, double Fi)
{
    const double c = std::cos(Fi), s = std::sin(Fi), t = 1 - c;
    const double ux = U.x, uy = U.y, uz = U.z;
    // U must have unit length, or the result also scales. For row vectors a positive Fi turns
    // clockwise seen from the tip of U: about (0, 0, 1) a quarter turn takes (1, 0, 0) to (0, -1,
    // 0).
    ZMatrix44 r = IdentityMatrix44();
    r(1, 1) = ux * ux * t + c;
    r(1, 2) = t * ux * uy - s * uz;
    r(1, 3) = t * uz * ux + s * uy;
    r(2, 1) = t * ux * uy + s * uz;
    r(2, 2) = uy * uy * t + c;
    r(2, 3) = t * uy * uz - s * ux;
    r(3, 1) = t * uz * ux - s * uy;
    r(3, 2) = t * uy * uz + s * ux;
    r(3, 3) = uz * uz * t + c;
    return r;
}

bool PlaneBy3Points(const ZPoint3D &P1, const ZPoint3D &P2, const ZPoint3D &P3, double &A, double &B, double &C,
                    double &D)
{
    // The normal comes from three determinants, and its sign follows the order of the points:
    // swapping two of them flips A, B, C and D. Rounding noise is snapped to 0 so that points on
    // one line are recognised below.
    A = Snap0(Det3x3(P1.y, P1.z, 1, P2.y, P2.z, 1, P3.y, P3.z, 1), 1e-10);
    B = Snap0(Det3x3(P1.z, P1.x, 1, P2.z, P2.x, 1, P3.z, P3.x, 1), 1e-10);
    C = Snap0(Det3x3(P1.x, P1.y, 1, P2.x, P2.y, 1, P3.x, P3.y, 1), 1e-10);
    if (A == 0 && B == 0 && C == 0) {
        D = 0;
        return false;
    }
    D = Det3x3(P1.x, P1.y, P1.z, P2.x, P2.y, P2.z, P3.x, P3.y, P3.z);
    const double l = std::sqrt(A * A + B * B + C * C);
    // D follows the first non-zero component.
    const double first = A != 0 ? A : (B != 0 ? B : C);
    const double firstN = first / l;
    // Since firstN is first / l, this divides D by l too. The points (0,0,5), (2,0,5), (0,2,5)
    // give C = 4 and D = 20, and after scaling C = 1 and D = 5.
    D = D * firstN / first;
    A /= l;
    B /= l;
    C /= l;
    A = Snap0(A, 1e-10);
    B = Snap0(B, 1e-10);
    C = Snap0(C, 1e-10);
    D = Snap0(D, 1e-10);
    return true;
}

// Expects unit normals, as PlaneBy3Points makes them, because the parallel test compares the
// coefficients directly. Point and Dir are zero whenever the result is false.
bool PlanesIntersection(double A1, double B1, double C1, double D1, double A2, double B2, double C2, double D2,
                        ZPoint3D &Point, ZPoint3D &Dir)
{
    Point = {};
    Dir = {};
    // Parallel planes, whether their normals agree or oppose, share no line.
    if ((Eq(A1, A2) && Eq(B1, B2) && Eq(C1, C2)) || (Eq(A1, -A2) && Eq(B1, -B2) && Eq(C1, -C2)))
        return false;
    // Two points of the line: the given coordinate fixed at 0 and 1, the
    // other two solved from both equations (the last solved from plane 2
    // unless its coefficient is 0).
    auto solve = [&](double a1, double b1, double c1, double a2, double b2, double c2, double fix, double &u,
                     double &v) {
        // a*fix + b*u + c*v = D
        const double r1 = D1 - a1 * fix, r2 = D2 - a2 * fix;
        const double det = b1 * c2 - b2 * c1;
        u = (r1 * c2 - r2 * c1) / det;
        // When c2 is near 0, c1 can't be, or det would vanish as well, so plane 1 can give v.
        if (!Eq(c2, 0))
            v = (r2 - b2 * u) / c2;
        else
            v = (r1 - b1 * u) / c1;
    };
    ZPoint3D p[2];
    // Each tested term is, up to sign, a component of the normals' cross product, the direction of
    // the line; a coordinate can be fixed at 0 and 1 only if the line moves along it. For z = 5
    // and x = 2 the first test fails and the second holds, so y is fixed: the points are (2,0,5)
    // and (2,1,5), and Dir is (0,1,0).
    if (!Eq(B1 * C2 - B2 * C1, 0)) {
        for (int k = 0; k < 2; ++k) {
            p[k].x = k;
            solve(A1, B1, C1, A2, B2, C2, k, p[k].y, p[k].z);
        }
    } else if (!Eq(A1 * C2 - A2 * C1, 0)) {
        for (int k = 0; k < 2; ++k) {
            p[k].y = k;
            solve(B1, A1, C1, B2, A2, C2, k, p[k].x, p[k].z);
        }
    } else {
        for (int k = 0; k < 2; ++k) {
            p[k].z = k;
            solve(C1, A1, B1, C2, A2, B2, k, p[k].x, p[k].y);
        }
    }
    const ZPoint3D d{p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
    // Parallel planes that slipped past the first test divide by a determinant of 0 in solve; the
    // infinite or NaN coordinates are refused here.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) || (d.x == 0 && d.y == 0 && d.z == 0))
        return false;
    Point = p[0];
    Dir = NormVector3D(d);
    return true;
}

bool LinePlaneIntersection(const ZLine3D &L3D, ZPoint3D &P, double A, double B, double C, double D)
{
    P = {};
    const ZPoint3D v = Line3DVector(L3D);
    const double f = A * v.x + B * v.y + C * v.z;
    // f grows with the length of the segment as well as with its slope to the plane, so a very
    // short segment can also be taken for parallel. P is then left at zero.
    if (std::fabs(f) < 1e-6)
        return false;
    // t isn't limited to 0..1, so the hit may lie beyond the ends of the segment. From (0,0,0) to
    // (0,0,10) with the plane z = 4, f is 10, t is 0.4 and P is (0,0,4).
    const double t = -(A * L3D.p1.x + B * L3D.p1.y + C * L3D.p1.z - D) / f;
    P = {L3D.p1.x + t * v.x, L3D.p1.y + t * v.y, L3D.p1.z + t * v.z};
    return true;
}

ZPoint3D TransformPoint3D(const ZMatrix44 &M, const ZPoint3D &P)
{
    // Takes the fourth coordinate as 1 and ignores the fourth column, so it suits shifts, turns
    // and scales but not perspective.
    return {P.x * M.M[0][0] + P.y * M.M[1][0] + P.z * M.M[2][0] + M.M[3][0],
            P.x * M.M[0][1] + P.y * M.M[1][1] + P.z * M.M[2][1] + M.M[3][1],
            P.x * M.M[0][2] + P.y * M.M[1][2] + P.z * M.M[2][2] + M.M[3][2]};
}

double ZOnLine3D(const ZLine3D &L, const Pnt &P)
{
    // Interpolates by x if the line has any extent there, otherwise by y; a vertical line gives
    // the height of p1. From (0,0,0) to (10,0,5), xp = 4 gives 2. P isn't checked to lie on the
    // line, and positions past the ends are extrapolated.
    if (std::fabs(L.p2.x - L.p1.x) > 1e-10)
        return L.p1.z + (L.p2.z - L.p1.z) * (P.xp - L.p1.x) / (L.p2.x - L.p1.x);
    if (std::fabs(L.p2.y - L.p1.y) > 1e-10)
        return L.p1.z + (L.p2.z - L.p1.z) * (P.yp - L.p1.y) / (L.p2.y - L.p1.y);
    return L.p1.z;
}

double SnapReal(double Value, double Target, double Eps)
{
    return std::fabs(Value - Target) < Eps ? Target : Value;
}

void MatrixToAngles(const ZMatrix44 &M, double Dx, double Dy, double Dz, double &Fx, double &Fy, double &Fz)
{
    // Element (3,1) is the sine of Fy; rounding can push it just past 1, where asin would give
    // NaN.
    const double m31 = std::clamp(M(3, 1), -1.0, 1.0);
    const double fy0 = std::asin(m31);
    double fz0 = 0, fx0 = 0;
    // With the cosine of Fy near 0, the elements that give Fz and Fx separately vanish and only
    // their combination is left. Fz is then taken as 0, which makes element (2,3) the sine of Fx.
    bool gimbal = std::fabs(std::cos(fy0)) <= 1e-5;
    if (gimbal) {
        const double m23 = Snap0(M(2, 3), 1e-5);
        fx0 = m23 == 0 ? 0 : std::asin(std::clamp(m23, -1.0, 1.0));
    } else {
        fz0 = std::atan2(-M(2, 1), M(1, 1));
        fx0 = std::atan2(-M(3, 2), M(3, 3));
    }
    // Inverse functions leave the sign and half turn open, so these four candidates are tried for
    // each angle.
    auto variants = [](double a, double out[4]) {
        out[0] = a;
        out[1] = -a;
        out[2] = Pi - a;
        out[3] = a + Pi;
    };
    double vz[4], vy[4], vx[4];
    variants(fz0, vz);
    variants(fy0, vy);
    variants(fx0, vx);
    const ZMatrix44 shift = MakeShiftMatrix(Dx, Dy, Dz);
    // Each folded angle ends below 2 * Pi, so a sum of three is under this start value and the
    // first match is accepted.
    double best = 6 * Pi;
    auto tryOne = [&](double x, double y, double z) {
        // A candidate counts only if it rebuilds M, shift included, so Dx, Dy and Dz must be the
        // shift held in M. If none does, Fx, Fy and Fz keep the values they came with.
        if (!MatrixEqual(MatMul44(MakeRotMatrix(x, y, z), shift), M))
            return;
        if (x > 2 * Pi)
            x -= 2 * Pi;
        if (y > 2 * Pi)
            y -= 2 * Pi;
        if (z > 2 * Pi)
            z -= 2 * Pi;
        // The candidates lie between -Pi and 2 * Pi, so one full turn is enough to fold them. A
        // quarter turn back about Z alone, -Pi/2, comes out as 3 * Pi/2.
        if (x < 0)
            x += 2 * Pi;
        if (y < 0)
            y += 2 * Pi;
        if (z < 0)
            z += 2 * Pi;
        // An angle a hair below 0 has just become almost 2 * Pi; without this it would spoil the
        // choice of the smallest sum.
        auto zero = [](double &a) {
            if (Eq(a, 0) || Eq(a, 2 * Pi))
                a = 0;
        };
        zero(x);
        zero(y);
        zero(z);
        const double sum = x + y + z;
        if (sum < best) {
            best = sum;
            Fx = x;
            Fy = y;
            Fz = z;
        }
    };
    if (gimbal) {
        for (double x : vx)
            tryOne(x, fy0, 0);
    } else {
        for (double z : vz)
            for (double y : vy)
                for (double x : vx)
                    tryOne(x, y, z);
    }
}

void RotatePlacementAboutLine(ZPoint3D &Pos, double &Fx, double &Fy, double &Fz, const ZLine3D &L3D, double Fi)
{
    TSumMatrix m1;
    // Shift before Rotate makes the matrix turn first and move second, the same form
    // MatrixToAngles rebuilds when it checks its candidates.
    m1.Sdvig(Pos.x, Pos.y, Pos.z);
    m1.Rotate(Fx, Fy, Fz);
    TSumMatrix m2;
    m2.RotateOtnLine3D(L3D, Fi);
    // The placement stands on the left, so it acts first and the turn about the line is applied to
    // the already placed object.
    const ZMatrix44 m = MatMul44(m1.M44, m2.M44);
    MatrixToAngles(m, m(4, 1), m(4, 2), m(4, 3), Fx, Fy, Fz);
    Pos = {m(4, 1), m(4, 2), m(4, 3)};
}

} // namespace legacy
