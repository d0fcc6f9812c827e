// The bridge between drafting elements and the geometry module's element
// lists: lines, circles and arcs of a layer buffer (composites entered) become
// T2DLine, T2DCircle and T2DArc, and back. This is how profile sections drawn
// as fragments reach the fittings model and the contour editors, so it runs on
// the preview's build threads too: everything it reads or changes is the
// calling thread's drafting state.
//
// Only lines, circles and arcs convert; point marks, texts, hatches, title
// blocks, rasters, legacy furniture, estimates and lights are passed over
// without notice, as are ellipses on the way back. Special signs,
// dimensions, splines and blocks are entered; no other composite is.
#pragma once

#include "draft2d/model/typePrim.h"
#include "geometry/Geometry2DElemList.h"

#include <QString>

#include <memory>

class TStream;

// ---------------------------------------------------------------------------
// Colours. An element list marks "no colour of its own" by NoElementColor;
// a drafting element by its by-layer flag.

// By layer: NoElementColor; otherwise the element's own colour.
uint32_t PColorToColor(const TPColor &C);
// NoElementColor: by layer with colour 0; any other value: that colour.
TPColor ColorToPColor(uint32_t Color);
// The colour a converted element takes:
//   - the element's own colour when it has one;
//   - else, when the caller gives none (NoElementColor), the thread's
//     line-colour table entry of line type |LineType| (with its by-layer
//     flag), by layer for a line type outside the table (0..10);
//   - else the caller's colour, not by layer.
TPColor ElemPColor(const T2DElement &E, int LineType, uint32_t Color);

// ---------------------------------------------------------------------------
// Drafting elements to element lists

// Appends the lines, circles and arcs of Buf to List in buffer order, each
// with its colour (PColorToColor); line type, end types and width stay
// behind.
//   Nested: a special sign, dimension, spline or block becomes a sub-list of
//     its own (owning, appended even when it stays empty) filled the same
//     way; without it the composite's elements arrive flat, in order.
//   MainLinesOnly: lines, circles and arcs of any line type but 1 are
//     skipped (a composite's own line type is not tested).
void OblToElemList(const TOblBufer &Buf, T2DElemList &List, bool Nested, bool MainLinesOnly);

// New geometry elements, owned by the caller, in the drafting element's
// colour. An arc keeps its direction flag as it is.
std::unique_ptr<T2DLine> LinToElem(const TLin &L);
std::unique_ptr<T2DCircle> OkrToElem(const TOkr &O);
std::unique_ptr<T2DArc> DugToElem(const TDug &D);

// ---------------------------------------------------------------------------
// Element lists to drafting elements

// The drafting records of geometry elements (nothing else is filled).
void ElemToLin(const T2DLine &E, LIN &L);
void ElemToOkr(const T2DCircle &E, OKR &O);
void ElemToDug(const T2DArc &E, DUGA &D);

// One drafting element appended to Buf in the colour of ElemPColor and line
// type LineType: a line of width -1, a circle of width 0, an arc of width -1,
// end types 0. The buffer's own refusals hold (degenerate or far-out
// geometry, no buffer): False then. A negative line type makes a groove line
// of its absolute value; circles and arcs take the absolute value. A line
// type beyond 16 bits adds nothing.
bool AddLinFromElem(TOblBufer *Buf, const T2DLine &E, int LineType, uint32_t Color);
bool AddOkrFromElem(TOblBufer *Buf, const T2DCircle &E, int LineType, uint32_t Color);
bool AddDugFromElem(TOblBufer *Buf, const T2DArc &E, int LineType, uint32_t Color);

// E by its kind: a line, circle or arc as above, a list element by element
// (flat: no composite is made); ellipses and unknown kinds add nothing.
// Color NoElementColor: the caller gives no colour.
void AddElemToObl(TOblBufer *Buf, const T2DElement &E, int LineType, uint32_t Color);
// AddElemToObl of every element of List in order.
void ElemListToObl(TOblBufer *Buf, const T2DElemList &List, int LineType, uint32_t Color);

// ---------------------------------------------------------------------------
// Fragment files

// Reads the fragment file (errors shown by the reader) on a sheet of scale 1
// of its own and appends its lines, circles and arcs flat (MainLinesOnly as
// for OblToElemList), moved so that the fragment's base point is the origin;
// the elements the list held stay as they were. False when the file does not
// read: the list is unchanged. The calling thread's current sheet, view,
// command points and temporary buffer are as before on every path.
bool FragmentToElemList(const QString &FileName, T2DElemList &List, bool MainLinesOnly);
// The same for the bytes of a fragment file in Stream, read from its start
// whatever its position, without a message: False (the list unchanged) when
// they do not read as a fragment. Bytes of another kind of file are an empty
// fragment.
bool FragmentStreamToElemList(TStream &Stream, T2DElemList &List, bool MainLinesOnly);
