// Small element helpers shared by the list and contour code (not part of the
// library's interface).
#pragma once

#include "geometry/Geometry2DElements.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace Elements2dDetail {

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
