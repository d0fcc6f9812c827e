// Small element helpers shared by the list and contour code (not part of the
// library's interface).
#pragma once

#include "geometry/Geometry2DElements.h"
#include "geometry/SpatialIndex2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Elements2dDetail {

// Whether the counter-clockwise piece of the circle (C, R) from A to B must
// be made of two halves, and then the point Mid between them: an arc whose
// end directions agree within GeomAccuracy reads as sweeping almost
// nothing, so the rest of a circle cut at two such points cannot be one arc.
inline bool CirclePieceInHalves(const T2DPoint &C, double R, const T2DPoint &A, const T2DPoint &B, T2DPoint &Mid)
{
    const T2DPoint ua = Sub2D(A, C), ub = Sub2D(B, C);
    const double la = Length2D(ua), lb = Length2D(ub);
    if (!(la > 0 && lb > 0) || !IsEqualPoints2D(Scale2D(ua, 1 / la), Scale2D(ub, 1 / lb)) || Cross2D(ua, ub) > 0)
        return false;
    const T2DPoint sum = Add2D(Scale2D(ua, 1 / la), Scale2D(ub, 1 / lb));
    const double ls = Length2D(sum);
    Mid = ls > 0 ? AddScaled2D(C, sum, -R / ls) : AddScaled2D(C, T2DPoint{-ua.y, ua.x}, R / la);
    return true;
}

// The ray-crossing counts of the point-in-contour test, for the ray
// P + u*(DX, DY), u > 0, without the quick rejections of the callers. One
// segment X1-X2: 0 or 1.
inline int SegmentRayCrossing(const T2DPoint &P, double DX, double DY, double X1, double Y1, double X2,
                              double Y2) noexcept
{
    const double ex = X2 - X1, ey = Y2 - Y1;
    const double den = DX * ey - DY * ex;
    if (std::abs(den) <= GeomTinyEps)
        return 0;
    const double s = (P.y * DX - P.x * DY + X1 * DY - Y1 * DX) / den;
    return s >= 0 && s < 1 && X1 + s * ex > P.x ? 1 : 0;
}

// Whether the direction W from an arc's centre lies on the arc that runs from
// the direction U to the direction V (counter-clockwise when Ccw), its start
// included and its end not. Read from the directions alone: an end a hair
// off the circle (an arc cut or bent at a vertex) moves the end along the
// circle only as far as its direction turns, and arcs that follow one
// another round one centre share their joint's direction bit for bit, so a
// crossing there belongs to exactly one of them. (Which side of an arc's
// chord a crossing lies on cannot tell that of a tiny arc: its chord lies
// nearer the circle than its ends may lie off it.) Ends of one direction
// (a whole circle, or nothing) give what the chord gives: all for a
// counter-clockwise arc, nothing for a clockwise one.
inline bool OnArcSector(const T2DPoint &U, const T2DPoint &V, const T2DPoint &W, bool Ccw) noexcept
{
    const double sign = Ccw ? 1 : -1;
    // 0 along U, 1 in the half turn after it, 2 in the half turn after that
    // (the turn counted the arc's way).
    const auto half = [&](const T2DPoint &X) {
        const double c = sign * Cross2D(U, X);
        return c > 0 ? 1 : c < 0 ? 2 : Dot2D(U, X) > 0 ? 0 : 2;
    };
    const int hv = half(V), hw = half(W);
    if (hv == 0)
        return Ccw;
    if (hw != hv)
        return hw < hv;
    return hw != 0 && sign * Cross2D(W, V) > 0;
}

// The arc from E1 to E2 on the circle (C, R), counter-clockwise unless Dir
// is false as T2DArc::ArcDir; A is DX^2 + DY^2: 0, 1 or 2. A crossing on the
// circle is the arc's when it lies on the arc's side of its chord, or, with
// BySector, between the directions of its ends (OnArcSector).
template <bool BySector = false>
inline int ArcRayCrossings(const T2DPoint &P, double DX, double DY, double A, const T2DPoint &C, double R,
                           const T2DPoint &E1, const T2DPoint &E2, bool Dir) noexcept
{
    const double px = P.x - C.x, py = P.y - C.y;
    const double b = 2 * (px * DX + py * DY);
    const double c = px * px + py * py - R * R;
    const double disc = b * b - 4 * A * c;
    if (!(disc > 0))
        return 0;
    const double sq = std::sqrt(disc);
    int n = 0;
    for (const double u : {(-b - sq) / (2 * A), (-b + sq) / (2 * A)}) {
        if (!(u >= 0))
            continue;
        if constexpr (BySector) {
            if (OnArcSector(Sub2D(E1, C), Sub2D(E2, C), T2DPoint{px + u * DX, py + u * DY}, Dir))
                ++n;
        } else {
            const T2DPoint Q{P.x + u * DX, P.y + u * DY};
            if ((Cross2D(Sub2D(E1, Q), Sub2D(E2, Q)) > 0) != Dir)
                ++n;
        }
    }
    return n;
}

// ArcRayCrossings<BySector> for the arc of centre C from E1 to E2 and a ray
// towards the upper right, passing over an arc wholly left of or below P first:
// |dx| + |dy| (padded) bounds the radius from above without the square root,
// and a rounded sum only grows with its terms, so C + bound < P implies
// C + R < P. Within these magnitudes the squares of R neither overflow nor
// lose more than rounding.
template <bool BySector = false>
inline int ArcRayCrossingsRight(const T2DPoint &P, double DX, double DY, double A, const T2DPoint &C,
                                const T2DPoint &E1, const T2DPoint &E2, bool Dir) noexcept
{
    const double bound = (std::abs(E1.x - C.x) + std::abs(E1.y - C.y)) * (1 + 1e-12);
    if (bound > 1e-150 && bound < 1e150 && (C.x + bound < P.x || C.y + bound < P.y))
        return 0;
    const double R = Distance2D(C, E1);
    if (C.x + R < P.x || C.y + R < P.y)
        return 0;
    return ArcRayCrossings<BySector>(P, DX, DY, A, C, R, E1, E2, Dir);
}

// Whether E is a line or an arc: the elements a chain is made of.
inline bool IsChainable(const T2DElement *E) noexcept
{
    return E && (E->ElType() == etLine || E->ElType() == etArc);
}

// Start and end point of a line or an arc.
inline const T2DPoint &StartOf(const T2DElement *E) noexcept
{
    return E->ElType() == etLine ? static_cast<const T2DLine *>(E)->Pos1 : static_cast<const T2DArc *>(E)->Pos1;
}
inline const T2DPoint &EndOf(const T2DElement *E) noexcept
{
    return E->ElType() == etLine ? static_cast<const T2DLine *>(E)->Pos2 : static_cast<const T2DArc *>(E)->Pos2;
}

// The turning rule at a junction: the turn from the unit direction T to the
// unit direction D, positive to the left; whether D doubles straight back
// along T; and the tie value of a candidate run with its arcs counter-
// clockwise when Ccw (0 for a line, the tighter a counter-clockwise arc the
// higher, clockwise arcs below all, the widest first).
inline double TurnAngle(const T2DPoint &T, const T2DPoint &D) noexcept
{
    const double a = std::acos(std::clamp(Dot2D(T, D), -1.0, 1.0));
    return Cross2D(T, D) < 0 ? -a : a;
}
inline bool DoublesBack(const T2DPoint &T, const T2DPoint &D) noexcept
{
    return Dot2D(T, D) < GeomAccuracy - 1;
}
inline double TurnTie(const T2DElement &C, bool Ccw)
{
    if (C.ElType() != etArc)
        return 0;
    const double r = static_cast<const T2DArc &>(C).ArcRadius();
    return Ccw ? 1e9 - r : r - 1e9;
}

// Whether Obj is of class T itself, not of a class derived from it. The
// type_info objects are compared by address, which needs no string compare;
// should one class have two of them (across shared libraries) the answer is
// false and the caller takes its general way.
template <class T, class U>
inline bool IsExactly(const U &Obj) noexcept
{
    return &typeid(Obj) == &typeid(T);
}

// A copy of a line, arc or circle made directly, else through MakeCopy: the
// virtual constructor and the dynamic_cast of Assign cost more than the copy
// itself, and the contour code copies every element. Only the exact classes
// are copied here; a class derived from them keeps its own Assign.
inline std::unique_ptr<T2DElement> CopyElement(const T2DElement &E)
{
    std::unique_ptr<T2DElement> copy;
    if (IsExactly<T2DLine>(E)) {
        const auto &l = static_cast<const T2DLine &>(E);
        copy = std::make_unique<T2DLine>(l.Pos1, l.Pos2);
    } else if (IsExactly<T2DArc>(E)) {
        const auto &a = static_cast<const T2DArc &>(E);
        copy = std::make_unique<T2DArc>(a.Pos1, a.Pos2, a.Center, a.ArcDir);
    } else if (IsExactly<T2DCircle>(E)) {
        const auto &c = static_cast<const T2DCircle &>(E);
        auto circle = std::make_unique<T2DCircle>(c.Center, c.CirRadius);
        circle->Dir = c.Dir;
        copy = std::move(circle);
    } else
        return E.MakeCopy();
    // The rest of what Assign copies.
    copy->Data = E.Data;
    copy->Tag = E.Tag;
    copy->SetColor(E.Color());
    return copy;
}

// Whether chaining the N elements of Items (as T2DElemList::OrderContours
// does) would take them as they stand: runs meeting end to start that all
// close, with nothing after a run touching the point where it closes.
// False also where that cannot be decided cheaply. Elements without ends
// are passed over. With Runs, the runs' index ranges [first, last) there.
bool AlreadyChained(T2DElement *const *Items, size_t N, std::vector<std::pair<size_t, size_t>> *Runs = nullptr);

// The same for N lines given by their ends alone: line i's start lies
// Stride bytes after line i - 1's, its end right after its start (dense
// ends have a Stride of two points; records whose first members the ends
// are are read in place).
bool AlreadyChainedLines(const T2DPoint *Ends, size_t Stride, size_t N,
                         std::vector<std::pair<size_t, size_t>> *Runs = nullptr);

// Line I's start of such records (I's end is the point after it).
inline const T2DPoint *StridedStart(const T2DPoint *Ends, size_t Stride, size_t I) noexcept
{
    return reinterpret_cast<const T2DPoint *>(reinterpret_cast<const char *>(Ends) + I * Stride);
}

} // namespace Elements2dDetail
