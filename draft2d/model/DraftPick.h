// Picking: which element of a drafting sheet the user points at. The core
// search returns the nearest element, however far, among the kinds a kind set
// accepts, searched through composites and blocks, in a Primitiv record
// (kind npr, composite kind ins, layer, index, nearest point pl, distance
// MIN, geometry); an aperture is the caller's business.
//
// Members of a kind set with a meaning of their own:
//   0    any kind; kinds below 6 must still be listed unless the set is {0};
//   4, 6 points and hatches only when listed, even with 0;
//   33   ignored;
//   60   only elements whose line type (below 128) is in the hatch line-type
//        set of the drafting state (an empty set: no filter);
//   115  blocks skipped, and only visible elements;
//   the exact sets {5} (single lines of text composites), {6} (hatches by
//   their boundary only), {15} (only elements inside blocks, reported as the
//   block) and {30} (assemblies not entered).
// Ties keep the earlier element.
#pragma once

#include "draft2d/model/typeEl.h"

class TOblBufer;

// Special members of a kind set.
enum : int {
    pkAnyKind = 0,
    pkIgnored = 33,
    pkLineTypeFilter = 60,
    pkVisibleNoBlocks = 115,
};

// The nearest element of List accepted by Kinds; npr 0 when none. An
// estimate (kind 23) is taken at once when 23 is in the set. With the ortho
// mode on after an ortho snap, the point on a line, circle or arc is moved to
// the element's crossing with the snap's axis-parallel line, and the one-shot
// snap flag is cleared.
void FindNearestElem(TOblBufer &List, const TElemKinds &Kinds, const Pnt &P, Primitiv &Rec);
// The same, never choosing the element at (ExList, ExIndex); no estimates,
// no {30} rule, no ortho refinement, 115 only skips blocks.
void FindNearestElemExcept(TOblBufer &List, TOblBufer *ExList, int ExIndex, const TElemKinds &Kinds, const Pnt &P,
                           Primitiv &Rec);
// The current layer of the current view, with WithBase also its layer 0,
// which wins only when nearer by more than the drafting tolerance; pl is P
// when nothing is found; nomerwid and mstbw are the current view's.
void FindElemUnderCursor(const TElemKinds &Kinds, const Pnt &P, bool WithBase, Primitiv &Rec);
// As FindElemUnderCursor, the element at (ExList, ExIndex) never chosen on the
// current layer.
void FindElemUnderCursorExcept(TOblBufer *ExList, int ExIndex, const TElemKinds &Kinds, Primitiv &Rec,
                               bool WithBase, const Pnt &P);
// Every element of Buffer not temporarily hidden asked as it is (Kinds passed
// on to composites), no kind filter and no descent; the nearest wins.
void FindNearestInBuffer(TOblBufer &Buffer, const TElemKinds &Kinds, const Pnt &P, Primitiv &Rec);
// The nearest characteristic point of Buffer's elements to P (sheet units:
// candidates are multiplied by ViewScale): line ends (Ends) and middles
// (Middles, not for lines over 1e6), centres of circles and arcs, arc ends
// (Ends) and middles (Middles), points, text ends and middles, raster
// corners. False and (0, 0) when there is none.
bool FindNearestCharPoint(const TOblBufer &Buffer, const Pnt &P, Pnt &Q, double ViewScale, bool Ends, bool Middles);
// The nearest crossing of the line, circle or arc under P (picked over the
// current sheet) with the elements of every shown view; Found False and Q = P
// when there is none.
void FindNearestIntersection(const Pnt &P, Pnt &Q, bool &Found);
