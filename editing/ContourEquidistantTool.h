// The offset the equidistant tool of the contour editor places: a picked
// contour offset by a constant distance towards the cursor, with sharp or
// rounded corners, traced as one contour.
#pragma once

#include "geometry/Geometry2DElemList.h"

// Corner joints of the offset, as the tool stores them under "Mode".
enum class TEquidistantCorner : int { Rounded = 0, Sharp = 1 };

// Fills Dest (emptied first; it must own its elements) with the offset of
// Source by |Distance| on the side of RefPoint. Source is chained first and
// turned so that RefPoint lies on its left: a closed contour around RefPoint
// runs counter-clockwise, one not around it clockwise; an open chain is
// reversed when the segment from just left of its element nearest to
// RefPoint to RefPoint crosses it an odd number of times; a single circle
// keeps its direction. Dest stays empty when nothing remains.
void BuildEquidistant(const T2DElemList &Source, const T2DPoint &RefPoint, double Distance, TEquidistantCorner Corner,
                      T2DElemList &Dest);
