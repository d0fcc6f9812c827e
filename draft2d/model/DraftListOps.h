// Operations on whole layer buffers of a drafting sheet: deleting, keeping,
// hiding and showing the highlighted (selected) elements, removing title
// blocks, measuring contours, chaining loose lines and arcs into contours,
// the view of a figure turned about an axis in its plane, and merging
// overlapping lines. Deletions run with drawing suppressed and go through
// TOblBufer::Delete (the sheet frame "$$$Ramka" is never removed).
#pragma once

#include "draft2d/model/gprdat.h"

class TElement;
class TOblBufer;
class TOblWid;

// Highlighted elements deleted, back to front; a block that is not
// highlighted is entered and deleted when left empty (never the frame).
void DeleteMarkedElems(TOblBufer &Buffer);
// DeleteMarkedElems on every layer of the view but layer 0.
void DeleteMarkedInLayers(TOblWid &View);
// As DeleteMarkedElems; blocks emptied by it stay.
void DeleteMarkedElemsOnly(TOblBufer &Buffer);
void DeleteMarkedOnlyInLayers(TOblWid &View);
// Every element that is not highlighted deleted.
void KeepOnlyMarked(TOblBufer &Buffer);
// On the current view's layers but 0: each element whose highlight is
// Highlighted (not the frame) becomes temporarily hidden and loses its
// highlight.
void HideElemsByHighlight(bool Highlighted);
// Clears the temporary hiding on the current view's layers but 0.
void ShowAllHidden();
// Title blocks (kind 8) and text composites (kind 12) deleted, blocks
// entered and deleted when left empty; True when nothing is left.
bool StripTitleBlocks(TOblBufer &Buffer);
// Lines by their length, circles 2*pi*R, arcs sweep times radius, other
// kinds 0; with OnlyHighlighted only highlighted elements count.
double ContourLength(const TOblBufer &List, bool OnlyHighlighted);
// The buffer rebuilt as one text composite (kind 12) per contour: lines,
// arcs and splines of line type 1 or 8 chained end to end (collinear lines
// and concentric arcs in one direction merged, duplicates dropped), each
// circle a contour of its own; other elements dropped. A composite of line
// type 1 is closed.
void ChainContours(TOblBufer &Buffer);
// Chained, then flat again: the elements of each contour in order, their
// inkont the contour's number from 1. True when every contour is closed;
// else Open is the buffer's last element.
bool ChainContoursFlat(TOblBufer &Buffer, TElement *&Open);
// Adds to Target the view of Source turned by AngleDeg degrees about the
// line of Axis lying in the drawing: points move towards the axis by the
// cosine. Lines stay lines, arcs become chords, circles arcs through their
// mapped points (a line where three of them fall on one line), blocks are
// entered and hatches keep their kind with mapped boundaries.
void ProjectRotatedAboutAxis(const TOblBufer &Source, TOblBufer &Target, const LIN &Axis, double AngleDeg);
// Collinear overlapping lines merged into one, lines of zero length and
// elements of line type 10 removed, blocks entered.
void MergeOverlappingLines(TOblBufer &Buffer);
