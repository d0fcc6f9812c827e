#include "editing/ContourEquidistantTool.h"

#include "geometry/ContourOffset2d.h"
#include "geometry/GeomConsts.h"

#include <cmath>

namespace {
// How far left of an element the side probe starts: far enough to leave the
// element itself, near enough to stay on its side.
constexpr double ProbeOffset = 10 * GeomAccuracy;

// Whether the cursor lies on the right of an open chain.
bool CursorRightOfChain(const T2DElemList &Chain, const T2DPoint &P)
{
    T2DElement *nearest = nullptr;
    double d = GeomInfinity;
    if (!Chain.FindNearestObject(P, d, nearest) || !nearest)
        return false;
    T2DPoint q;
    if (nearest->IsCircle()) {
        const T2DCircle &c = nearest->AsCircle();
        q = PolarPoint2D(c.Center, c.CirRadius + ProbeOffset, 0);
    } else
        OffsetMidPoint(*nearest, q, ProbeOffset);
    const T2DLine probe(q, P);
    int crossings = 0;
    for (const T2DElement *e : Chain) {
        T2DPoint p1, p2;
        const int n = probe.Intersect(*e, p1, p2);
        crossings += n > 0 ? n : 0;
    }
    return crossings % 2 == 1;
}
} // namespace

void BuildEquidistant(const T2DElemList &Source, const T2DPoint &RefPoint, double Distance, TEquidistantCorner Corner,
                      T2DElemList &Dest)
{
    Dest.Clear();
    T2DElemList src;
    src.AddList(Source, true);
    if (src.Count() == 0)
        return;
    src.OrderContours(false);
    const bool single = src.Count() == 1 && src.Objects(0)->IsCircle();
    if (!single) {
        const bool reverse = src.IsClosedContour() ? src.IsPointInside(RefPoint) == src.IsClockOtherWise()
                                                   : CursorRightOfChain(src, RefPoint);
        if (reverse)
            src.InvertDirection();
    }
    EquidistantContour(src, Dest, RefPoint, std::abs(Distance), uint8_t(Corner), 0);
}
