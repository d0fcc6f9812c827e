// Element-level routines shared by the contour algorithms: end points and
// tangents, cutting elements at their mutual crossings (the first step of
// offsets and boolean operations), merging overlapping collinear lines and
// concentric arcs, distances between elements, snapping to the characteristic
// points of a contour and the elastic stretch of a contour inside a window.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <cstdint>
#include <memory>
#include <vector>

// Start (First) or end point of a line, arc or (nested) list; a circle starts
// and ends at its angle-0 point; an empty list gives the origin. E2DError for
// other kinds.
void GetElemEndPoint(const T2DElement &Elem, bool First, T2DPoint &P);

// Unit tangent of a line or arc in its travel direction at the start or end;
// E2DError for other kinds.
void GetElemTangent(const T2DElement &Elem, bool AtStart, T2DPoint &Dir);

// Adds to Points the distinct interior cut points of Elem (a line, arc or
// circle) against the elements of List (Elem itself skipped), ordered by the
// distance along Elem; positions on a circle run counter-clockwise from its
// angle-0 point. Points closer than GeomAccuracy to an end or to a point
// already in Points are dropped.
void CollectSplitPoints(const T2DElement &Elem, const T2DElemList &List, T2DPointList &Points);
// The same against only the Count elements of List whose indices are at
// Candidates, ascending (Elem itself may be among them), for a caller that
// finds the elements near Elem itself.
void CollectSplitPointsAmong(const T2DElement &Elem, const T2DElemList &List, const int *Candidates, int Count,
                             T2DPointList &Points);

// Appends to Dest the pieces of every line, arc and circle of Src cut at its
// crossings with Others (which may be Src itself). A circle cut at two or
// more points gives counter-clockwise arcs (the rest of a circle cut at two
// points whose directions from the centre agree within GeomAccuracy comes as
// two halves: one arc between them would read as sweeping almost nothing);
// a circle cut fewer times is copied whole. Pieces take their source's Data and colour; ellipses and sub-lists
// give nothing. Dest owns the new pieces (an owning list); it may be Src or
// Others, the pieces are then appended after the cutting.
void SplitElementsAtIntersections(const T2DElemList &Src, const T2DElemList &Others, T2DElemList &Dest);

// The pieces of SplitElementsAtIntersections(A, B, DestA) in DestA and those
// of SplitElementsAtIntersections(B, A, DestB) in DestB, the same pieces in
// the same order, both lists cut before either Dest changes (a Dest may be
// an input), with less work than the two calls.
void SplitBothAtIntersections(const T2DElemList &A, const T2DElemList &B, T2DElemList &DestA, T2DElemList &DestB);
// The same, appending one entry per new piece of DestA to TouchA (of DestB to
// TouchB), in order: bit 0 when the other list meets the piece at its start,
// bit 1 at its end (the pieces of a circle count as met at both ends). Between
// such points a run of pieces does not meet the other list. With AlongEnds,
// as the booleans cut: two lines that run along each other within
// GeomAccuracy are also cut where the other one ends, and their ends that lie
// along the other one count as met.
void SplitBothAtIntersections(const T2DElemList &A, const T2DElemList &B, T2DElemList &DestA, T2DElemList &DestB,
                              std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB, bool AlongEnds = false);

// One line covering both when they lie on one line and overlap or touch
// (within GeomAccuracy), running towards the increasing main coordinate, with
// L1's colour; else nullptr.
std::unique_ptr<T2DLine> MergeCollinearLines(const T2DLine &L1, const T2DLine &L2);

// One arc, or a full circle when together they close it, covering two arcs of
// one circle that overlap or touch; else nullptr.
std::unique_ptr<T2DElement> MergeConcentricArcs(const T2DArc &A1, const T2DArc &A2);

// Merges overlapping lines, arcs and circles of List in place: the merged
// element keeps the place and Data of the first of each pair.
void MergeOverlappingElements(T2DElemList &List);

// The smallest distance between two elements, 0 when they touch or cross.
// Pairs with an ellipse or a list give 0.
double ElementsDistance(const T2DElement &E1, const T2DElement &E2);

// The smallest ElementsDistance of Obj to the elements of List; GeomInfinity
// for an empty list.
double MinElementsDistance(const T2DElemList &List, const T2DElement &Obj);

// The characteristic point of Kinds (ends, middles, centres) of Contour's
// elements nearest to Pos and strictly nearer than Distance; Distance, Point
// and Kind are updated. True when a point was found.
bool FindNearestBindPoint(const T2DElemList &Contour, const T2DPoint &Pos, double &Distance, T2DPoint &Point,
                          TBindPointTypes Kinds, TBindPointType &Kind);

// Moves by Delta the parts of List's elements that lie in the window
// AMin-AMax (widened by GeomAccuracy): line ends, arc ends and middles (the
// arc is rebuilt through three points), circle centres.
void ElasticMoveContour(T2DElemList &List, const T2DPoint &Delta, const T2DPoint &AMin, const T2DPoint &AMax);
