// The short path of a closed sharp-cornered offset whose joined pieces are
// already its contour (OffsetSimple2d.cpp). Not part of the library's
// interface.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace OffsetDetail {

// The piece of W that starts the traced contour when the general path
// (cutting, the distance filter, the touching-end cuts and the tracer) would
// return W's pieces themselves, in W's cyclic order from that piece; else -1,
// and nothing has changed. W is a closed run of lines, each ending bit for
// bit where the next starts, that meet nowhere else: no crossing the cut
// would find, no end within the tolerance of a piece it does not end, no
// two vertices the tracer would join. Kept(piece) is the general path's
// decision to keep a piece; the start is the nearest kept genuine piece to
// RefPoint, the first of equally near ones. TwiceArea: twice the signed area
// of the contour summed from the start, as the traced list would give it.
template <class TKept>
int SimpleLoopStart(const T2DElemList &W, const T2DPoint &RefPoint, const TKept &Kept, double &TwiceArea);

// The two halves of SimpleLoopStart around the keep decisions: whether W's
// lines meet nowhere but at their shared vertices, and the start and
// TwiceArea of a run that passed that and whose pieces are all kept.
bool SimpleLoopShape(const T2DElemList &W);
int SimpleLoopFirst(const T2DElemList &W, const T2DPoint &RefPoint, double &TwiceArea);

template <class TKept>
int SimpleLoopStart(const T2DElemList &W, const T2DPoint &RefPoint, const TKept &Kept, double &TwiceArea)
{
    if (!SimpleLoopShape(W))
        return -1;
    for (int i = 0; i < W.Count(); ++i)
        if (!Kept(*W.Objects(i)))
            return -1;
    return SimpleLoopFirst(W, RefPoint, TwiceArea);
}

// Moves W's pieces to the end of the owning Traced from Start on, round the
// loop; W is left empty.
void TakeLoop(T2DElemList &W, int Start, T2DElemList &Traced);

// The round-jointed counterpart: W holds, for each line k of a closed run,
// its start cap, its offset and its end cap, every corner turning away from
// the offset side with its caps cut short (see TRoundJoins in
// ContourOffset2d.cpp). Where the run is convex and its pieces meet only
// those of their own corners, the general path's contour is, from the line
// nearest to RefPoint (the first of equally near ones), each offset line and
// one arc of the caps of its end corner, their ends and the arc's centre
// where the cut and the tracer leave them (see OffsetSimple2d.cpp): that
// contour is moved into the empty owning Traced, W is left empty, and true
// is returned. Else false, and nothing has changed.
bool TakeRoundLoop(T2DElemList &W, const T2DPoint &RefPoint, T2DElemList &Traced);

// The same for a run offset by one distance Dist to the left whose corners
// turn either way, W holding three pieces for every element of the source:
// at a corner turning away (Joins[k] set for the corner after line k) the
// caps cut short as above, at one turning towards the offset whole caps.
// Where the lines cross their neighbours' offsets short of their ends at the
// latter and every piece meets only those of its own corners, the general
// path's contour is, from the line nearest to RefPoint, each line between
// its crossings or corners and, at the corners turning away, one arc of
// their caps (see OffsetSimple2d.cpp).
bool TakeReflexRoundLoop(T2DElemList &W, const std::vector<uint8_t> &Joins, double Dist, const T2DPoint &RefPoint,
                         T2DElemList &Traced);

} // namespace OffsetDetail
