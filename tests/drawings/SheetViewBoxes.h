// The views of a sheet as boxes, for checks of what a drawing run made.
#pragma once

#include "drawings/DrawingsDrawers.h"

#include <algorithm>
#include <vector>

namespace sheetviews {

// The boxes of a sheet's views: its lines (anything with ends A and B)
// gathered into groups whose boxes touch (within Tol).
template <class TSegments>
std::vector<TBoundRect2P> ViewBoxesOf(const TSegments &Outline, double Tol)
{
    std::vector<TBoundRect2P> views;
    for (const auto &s : Outline) {
        TBoundRect2P b(std::min(s.A.xp, s.B.xp), std::min(s.A.yp, s.B.yp), std::max(s.A.xp, s.B.xp),
                       std::max(s.A.yp, s.B.yp));
        for (size_t k = 0; k < views.size();) {
            const TBoundRect2P &v = views[k];
            if (v.BottomLeft.xp <= b.TopRight.xp + Tol && b.BottomLeft.xp <= v.TopRight.xp + Tol &&
                v.BottomLeft.yp <= b.TopRight.yp + Tol && b.BottomLeft.yp <= v.TopRight.yp + Tol) {
                b = TBoundRect2P(std::min(b.BottomLeft.xp, v.BottomLeft.xp), std::min(b.BottomLeft.yp, v.BottomLeft.yp),
                                 std::max(b.TopRight.xp, v.TopRight.xp), std::max(b.TopRight.yp, v.TopRight.yp));
                views.erase(views.begin() + long(k));
                k = 0;
            } else {
                ++k;
            }
        }
        views.push_back(b);
    }
    return views;
}

} // namespace sheetviews
