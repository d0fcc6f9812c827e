// Intersections of one line, circle or arc with every element of a buffer,
// and the questions answered with them (is a point inside a closed contour).
// Shared by the element kinds (hatches) and the editor's commands.
#pragma once

#include "draft2d/model/gprdat.h"

#include <vector>

class TOblBufer;

// One collected point: fi is a sort key, main marks the point asked about.
struct Pmas
{
    Pnt tp;
    double fi = 0;
    bool main = false;
};
using Tmas = std::vector<Pmas>;

// Appends to Pts the intersections of Prim (npr 1 line L, 2 circle O, 3 arc
// D) with each line, circle and arc of List, entering blocks and splines.
// Unless KeepAll, a point must lie on the list element; an arc primitive
// takes only points on itself. Infinite intersects lines as infinite lines.
// A line lying on a list line adds that line's ends. OnElem becomes True
// when P lies on a line, circle or arc of the list.
void IntersectPrimWithList(const TOblBufer &List, const Primitiv &Prim, const Pnt &P, bool &OnElem, bool KeepAll,
                           bool Infinite, Tmas &Pts);

// P inside the closed contour the elements of List make up; a point on the
// contour is inside.
bool PointInContour(const Pnt &P, const TOblBufer &List);

// The pieces between neighbouring crossings. Each collects the crossings of
// the element with layer 0 and the current layer of the current view.
// PieceOfLine: the start, the crossings and the end sorted along the line (by
// x, by y for a vertical line); Piece is the first stretch between distinct
// points that holds P. Found False (Piece the whole line) when nothing
// crosses it.
void PieceOfLine(const LIN &Line, LIN &Piece, const Pnt &P, bool &Found);
// The counterclockwise arc between the crossings around the circle that
// holds P (direction flag true); Found False when nothing crosses it.
void PieceOfCircle(const OKR &Circle, DUGA &Piece, const Pnt &P, bool &Found);
// The same along an arc from its start; Found False when nothing crosses it.
void PieceOfArc(const DUGA &Arc, DUGA &Piece, const Pnt &P, bool &Found);
// The segment's start, its crossings with Buffer and (with any crossing) its
// end, sorted along it: Found when there are more than two points; Segment
// becomes the stretch between points 1 and 2 and Second the one between
// points n-3 and n-2 (counted from 0): between the first two and the last two
// crossings.
void SplitSegmentAtList(LIN &Segment, LIN &Second, const TOblBufer &Buffer, bool &Found);
