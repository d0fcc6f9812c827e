// Small element helpers shared by the list and contour code (not part of the
// library's interface).
#pragma once

#include "geometry/Geometry2DElements.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Elements2dDetail {

// floor(V) as an integer, for |V| < 4e18: without a call of floor, which the
// baseline instruction set has no single instruction for.
inline int64_t FloorInt(double V) noexcept
{
    const int64_t t = int64_t(V);
    return t - (V < double(t) ? 1 : 0);
}

// The cells of a uniform grid over Valid boxes spanning x1..x2, y1..y2 with
// sizes adding up to SizeSum, widened by Margin on every side: cells about
// the mean box size, enlarged until there are at most about four per box.
struct TGridShape
{
    double X = 0, Y = 0, Cell = 1;
    int Nx = 0, Ny = 0;
};
inline TGridShape GridOverBoxes(double x1, double y1, double x2, double y2, double SizeSum, int Valid, double Margin)
{
    TGridShape g;
    double cell = std::max(SizeSum / Valid, Margin);
    const double w = x2 - x1 + 2 * Margin, h = y2 - y1 + 2 * Margin;
    while ((w / cell + 1) * (h / cell + 1) > 4.0 * Valid)
        cell *= 1.5;
    g.X = x1 - Margin;
    g.Y = y1 - Margin;
    g.Cell = cell;
    g.Nx = int(w / cell) + 1;
    g.Ny = int(h / cell) + 1;
    return g;
}

// An element's bounding box (Gabarits); not Valid for kinds without one
// (sub-lists, unknown kinds) and for boxes that are not finite, which must
// meet everything.
struct TElemBox
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Valid = false;
};

inline TElemBox ElemBox(const T2DElement *E)
{
    if (!E)
        return TElemBox{};
    switch (E->ElType()) {
    case etLine:
    case etArc:
    case etCircle:
    case etEllipse: {
        T2DPoint mn, mx;
        E->Gabarits(mn, mx);
        const bool finite = std::isfinite(mn.x) && std::isfinite(mn.y) && std::isfinite(mx.x) && std::isfinite(mx.y);
        return TElemBox{mn.x, mn.y, mx.x, mx.y, finite};
    }
    default:
        return TElemBox{};
    }
}

// Whether two valid boxes overlap when widened by Gap.
inline bool BoxesOverlap(const TElemBox &A, const TElemBox &B, double Gap) noexcept
{
    return A.x1 <= B.x2 + Gap && B.x1 <= A.x2 + Gap && A.y1 <= B.y2 + Gap && B.y1 <= A.y2 + Gap;
}

// A uniform grid (GridOverBoxes) over boxes given by index: per cell the
// indices of the boxes that cover it, ascending. An index whose box would
// cover more than MaxCells cells, or that has no usable box, is listed in
// Always instead, to be tested by every query.
class TBoxCells
{
public:
    struct TBox
    {
        double x1, y1, x2, y2;
    };
    enum TKind { bkNone, bkBoxed, bkAlways };

    // Box(i, B) gives index i's kind and, for bkBoxed, its box in B.
    template <class FBox>
    void Build(int N, double Margin, int MaxCells, FBox &&Box)
    {
        FAlways.clear();
        FNx = FNy = 0;
        std::vector<TBox> &boxes = FBoxes;
        std::vector<uint8_t> &boxed = FBoxed;
        boxes.assign(size_t(N), TBox{0, 0, 0, 0});
        boxed.assign(size_t(N), 0);
        double x1 = GeomInfinity, y1 = GeomInfinity, x2 = -GeomInfinity, y2 = -GeomInfinity, size = 0;
        int valid = 0;
        for (int i = 0; i < N; ++i) {
            TBox &b = boxes[size_t(i)];
            const TKind kind = Box(i, b);
            if (kind == bkAlways)
                FAlways.push_back(i);
            if (kind != bkBoxed)
                continue;
            boxed[size_t(i)] = 1;
            x1 = std::min(x1, b.x1);
            y1 = std::min(y1, b.y1);
            x2 = std::max(x2, b.x2);
            y2 = std::max(y2, b.y2);
            size += std::max(b.x2 - b.x1, b.y2 - b.y1);
            ++valid;
        }
        if (valid == 0 || !(x2 - x1 < GeomInfinity && y2 - y1 < GeomInfinity)) {
            // No grid: every boxed index is met by every query.
            for (int i = 0; i < N; ++i)
                if (boxed[size_t(i)])
                    FAlways.push_back(i);
            std::sort(FAlways.begin(), FAlways.end());
            return;
        }
        const TGridShape g = GridOverBoxes(x1, y1, x2, y2, size, valid, Margin);
        FX = g.X;
        FY = g.Y;
        FCell = g.Cell;
        FNx = g.Nx;
        FNy = g.Ny;
        FStart.assign(size_t(FNx) * size_t(FNy) + 1, 0);
        std::vector<int> &fill = FFill;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                for (size_t c = 1; c < FStart.size(); ++c)
                    FStart[c] += FStart[c - 1];
                FEntries.resize(size_t(FStart.back()));
                fill.assign(FStart.begin(), FStart.end() - 1);
            }
            for (int i = 0; i < N; ++i) {
                if (!boxed[size_t(i)])
                    continue;
                const TBox &b = boxes[size_t(i)];
                int cx1, cy1, cx2, cy2;
                CellRange(b.x1, b.y1, b.x2, b.y2, cx1, cy1, cx2, cy2);
                if (int64_t(cx2 - cx1 + 1) * (cy2 - cy1 + 1) > MaxCells) {
                    if (pass == 0)
                        FAlways.push_back(i);
                    continue;
                }
                for (int cy = cy1; cy <= cy2; ++cy)
                    for (int cx = cx1; cx <= cx2; ++cx) {
                        const size_t c = size_t(cy) * size_t(FNx) + size_t(cx);
                        if (pass == 0)
                            ++FStart[c + 1];
                        else
                            FEntries[size_t(fill[c]++)] = i;
                    }
            }
        }
        std::sort(FAlways.begin(), FAlways.end());
    }

    // Build over element boxes: the valid ones boxed, the others always.
    void BuildFrom(const std::vector<TElemBox> &Boxes, double Margin, int MaxCells)
    {
        Build(int(Boxes.size()), Margin, MaxCells, [&](int i, TBox &B) {
            const TElemBox &b = Boxes[size_t(i)];
            if (!b.Valid)
                return bkAlways;
            B = TBox{b.x1, b.y1, b.x2, b.y2};
            return bkBoxed;
        });
    }

    // The indices tested by every query, ascending.
    const std::vector<int> &Always() const noexcept { return FAlways; }
    // Whether there is a grid: without one every boxed index is in Always.
    bool Gridded() const noexcept { return FNx > 0; }
    // The room the arrays hold (they keep it from build to build).
    size_t Capacity() const noexcept
    {
        return FStart.capacity() + FEntries.capacity() + FAlways.capacity() + FFill.capacity() + FBoxes.capacity() +
               FBoxed.capacity();
    }

    // Visits the entries of the cells that x1..x2, y1..y2 covers (an index
    // once per cell it lies in; none when the box misses the grid). False,
    // without a visit, when the box is no finite range.
    template <class F>
    bool ForEachIn(double x1, double y1, double x2, double y2, F &&Visit) const
    {
        if (!(x1 <= x2 && y1 <= y2) || !std::isfinite(x1 + y1 + x2 + y2))
            return false;
        if (FNx == 0 || (x2 - FX) / FCell < 0 || (y2 - FY) / FCell < 0 || (x1 - FX) / FCell >= FNx ||
            (y1 - FY) / FCell >= FNy)
            return true;
        int cx1, cy1, cx2, cy2;
        CellRange(x1, y1, x2, y2, cx1, cy1, cx2, cy2);
        for (int cy = cy1; cy <= cy2; ++cy)
            for (int cx = cx1; cx <= cx2; ++cx) {
                const size_t c = size_t(cy) * size_t(FNx) + size_t(cx);
                for (int k = FStart[c]; k < FStart[c + 1]; ++k)
                    Visit(FEntries[size_t(k)]);
            }
        return true;
    }

private:
    void CellRange(double x1, double y1, double x2, double y2, int &cx1, int &cy1, int &cx2, int &cy2) const
    {
        cx1 = int(std::clamp((x1 - FX) / FCell, 0.0, double(FNx - 1)));
        cy1 = int(std::clamp((y1 - FY) / FCell, 0.0, double(FNy - 1)));
        cx2 = int(std::clamp((x2 - FX) / FCell, 0.0, double(FNx - 1)));
        cy2 = int(std::clamp((y2 - FY) / FCell, 0.0, double(FNy - 1)));
    }

    double FX = 0, FY = 0, FCell = 1;
    int FNx = 0, FNy = 0;
    std::vector<int> FStart, FEntries, FAlways;
    // Work arrays of Build.
    std::vector<int> FFill;
    std::vector<TBox> FBoxes;
    std::vector<uint8_t> FBoxed;
};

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

// The arc from E1 to E2 on the circle (C, R), counter-clockwise unless Dir
// is false as T2DArc::ArcDir; A is DX^2 + DY^2: 0, 1 or 2.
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
        const T2DPoint Q{P.x + u * DX, P.y + u * DY};
        if ((Cross2D(Sub2D(E1, Q), Sub2D(E2, Q)) > 0) != Dir)
            ++n;
    }
    return n;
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

} // namespace Elements2dDetail
