// Offset (equidistant) contours: the outline at a constant distance beside a
// contour, for edge bands and profiles that follow a panel outline, the inner
// and outer outlines of frames and glazing fields, groove paths and offset
// drawings.
//
// Sides: a line or an arc offset by a positive distance moves to its left
// (seen in its travel direction), which is the inside of a counter-clockwise
// outer contour; callers choose the sign and the orientation. Circles follow
// a reference point rule instead (see OffsetElement and EquidistantContour:
// the two rules are the reverse of each other, and callers rely on both).
//
// Offset pieces carry a marker in Data while a contour is built: the offset
// line or arc made from a source element refers to itself, and the pieces cut
// from it inherit that; caps, bridges and corner pieces have an empty Data.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <cstdint>
#include <functional>

// The offset distance of one element of the source contour.
using TOffsetDistances = std::function<double(const T2DElement &Elem)>;

// A point at distance Dist beside the middle of Elem on its offset side (a
// line or arc: to the left for a positive Dist; a circle: outward when Dir
// is true). E2DError for other kinds.
void OffsetMidPoint(const T2DElement &Elem, T2DPoint &P, double Dist);

// Appends to List the offset of Elem by Dist: for a line or an arc the offset
// piece (its Data refers to itself; an arc whose radius would vanish gives
// none) and, with RoundEnds, a clockwise cap arc around each end; for a
// circle a copy with the radius grown by Dist when RefPoint lies strictly
// inside it differs from its Dir, else shrunk (nothing at 0.001 or less).
// Other kinds add nothing. List must own its elements.
void OffsetElement(const T2DElement &Elem, T2DElemList &List, bool RoundEnds, double Dist, const T2DPoint &RefPoint);

// Moves the end of E1 and the start of E2 (lines or arcs) to the point where
// they meet: their crossing, else the crossing of the two lines' extensions,
// or of a line's extension with the arc's circle. False (nothing changed)
// when there is no such point.
bool TrimOffsetCorner(T2DElement &E1, T2DElement &E2);

// Makes E1's end and E2's start meet: by TrimOffsetCorner, else by extending
// lines to the crossing of the end tangents or appending bridge lines to
// List (which must own its elements). Circles are left alone.
void JoinOffsetPieces(T2DElement &E1, T2DElement &E2, T2DElemList &List);

// Appends to Dest the offset of the contour Src by Dist.
// Joint 1 joins consecutive pieces at sharp corners (elements shorter than
// GeomAccuracy, and in a closed contour those a few times that whose ends do
// not stand out, count as points; an element whose offset its corners cut
// away drops out, except in a traced closed contour a line between lines
// with a corner turning away from the offset side, which stays as the side
// of its band as in EquidistantRegion, so that the contour traced is one of
// the region's loops; an arc offset past its radius gives way to its chord's
// offset where its neighbours would come within the distance of it; a corner
// whose tangents cannot meet is rounded); 0 rounds every
// element end with caps. Mode 1 appends all pieces cut at their crossings; 2
// the same with the nearest valid piece to RefPoint first (markers cleared);
// any other value one contour traced from that piece through the pieces that
// keep the distance, with empty Data (and the Data of what Dest held before
// emptied too), or nothing when no piece keeps it. A
// negative distance is run as the mirror image of a positive one. A single
// circle grows by Dist when RefPoint lies strictly inside it equals its Dir,
// else shrinks. Dest is unchanged when nothing remains; it must own its
// elements.
void EquidistantContour(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint, double Dist,
                        uint8_t Joint, int Mode);

// The offset of a region: Src holds the closed contours that bound it, one
// after the other (outer contours counter-clockwise, holes clockwise, as
// OrderContourList leaves them; they may touch themselves and each other;
// a chain that comes back to its start and goes on from there round a loop
// that runs the other way is one contour passing that point twice).
// Appends to Dest every contour of the region shrunk (positive Dist) or grown
// (negative Dist) by |Dist|, one after the other, outer contours
// counter-clockwise and holes clockwise; nothing when it vanishes. Joint as
// in EquidistantContour.
void EquidistantRegion(const T2DElemList &Src, T2DElemList &Dest, double Dist, uint8_t Joint);

// As EquidistantContour with each element's own distance; Distances is called
// once for each element of Src, in order. A piece of one element keeps from
// every other element the smaller of their two distances (sharp corners
// between a near and a far element lie there), a cap or bridge the smallest
// distance of all. All distances at most 0 (one below) run as the mirror
// image.
void EquidistantContourVar(const T2DElemList &Src, T2DElemList &Dest, const TOffsetDistances &Distances,
                           const T2DPoint &RefPoint, uint8_t Joint, int Mode);
