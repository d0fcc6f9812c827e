// Ordering and nesting of contours: turns loose lines and arcs (an outline
// drawn element by element, the pieces left after cutting, an import) into
// closed contours, tells which contour lies inside which and orients them by
// the system's rule: an outer boundary counter-clockwise, a hole clockwise,
// alternating with depth.
//
// Two ways of chaining: plain chaining takes the first continuation in list
// order (FindContour); the turning-rule tracer follows the outer boundary
// through junctions where three or more elements meet, always taking the
// sharpest left turn.
#pragma once

#include "geometry/Geometry2DElemList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace NestingDetail {
struct TBox;
}

// ---------------------------------------------------------------------------
// A Width x Height matrix of bytes, zero-filled; cell (x, y) is element
// x + y*Width of the data.
class TByteTable : public TObject
{
public:
    // ERangeError "Range check error" for a negative size or one whose cell
    // count does not fit an Integer.
    TByteTable(int AWidth, int AHeight);

    int Width() const noexcept { return FWidth; }
    int Height() const noexcept { return FHeight; }
    // ERangeError when x is outside 0..Width-1 or y outside 0..Height-1 (each
    // coordinate is tested, so no cell is reached through another's index).
    uint8_t Items(int X, int Y) const { return FData[CellIndex(X, Y)]; }
    void SetItems(int X, int Y, uint8_t Value) { FData[CellIndex(X, Y)] = Value; }

private:
    size_t CellIndex(int X, int Y) const;

    std::vector<uint8_t> FData;
    int FWidth = 0;
    int FHeight = 0;
};

// ---------------------------------------------------------------------------
// One closed contour with its nesting depth: 0 inside no other contour, n + 1
// inside one of level n.
class TOrderedContour : public T2DElemList
{
public:
    TOrderedContour() noexcept = default;

    std::unique_ptr<T2DElement> NewInstance() const override;
    // The list's Assign; from another ordered contour the level too.
    void Assign(const T2DElement &Src) override;

    int Level() const noexcept { return FLevel; }
    void SetLevel(int AValue) noexcept { FLevel = AValue; }

private:
    int FLevel = 0;
};

// ---------------------------------------------------------------------------
// A list of closed, levelled and oriented contours (TOrderedContour elements,
// owned).
class TContoursList : public T2DElemList
{
public:
    // TempList starts non-owning.
    TContoursList();
    ~TContoursList() override;

    std::unique_ptr<T2DElement> NewInstance() const override;

    // The work list of AddAndOrder; empty between calls.
    T2DElemList &TempList() noexcept { return FTempList; }
    const T2DElemList &TempList() const noexcept { return FTempList; }

    // The element at Index as an ordered contour: EListError outside the
    // list, E2DError "Invalid element type" for an element of another class.
    TOrderedContour *GetContour(int Index) const;
    TOrderedContour *Contour(int Index) const { return GetContour(Index); }

    // Copies the lines, arcs, circles and ellipses of AContour (nested lists
    // descended), chains them into closed contours appended to this list
    // (what does not close is discarded), then levels and orients all
    // contours of the list.
    void AddAndOrder(const T2DElemList &AContour);
    // The same with the turning-rule tracer: at a junction the outer boundary
    // is followed; inner edges that form no contour of their own, dangling
    // edges and bridges between contours are dropped.
    void AddAndOrderNonManifold(const T2DElemList &AContour);

    // Replaces List's elements by copies of them chained into levelled and
    // oriented contours, contour after contour, flat (what closes no contour
    // is dropped). An owning list without nested lists has its own elements
    // ordered rather than copies of them, as nobody else holds them (an
    // exception half-way may then leave it without them). List ends owning
    // what it holds. True when List is not empty afterwards.
    static bool OrderContourList(T2DElemList &List);
    static bool OrderContourListNonManifold(T2DElemList &List);

    // --- the steps of AddAndOrder --------------------------------------------
    // Appends to TempList copies of List's lines, arcs, circles and ellipses,
    // descending into sub-lists; other kinds are skipped.
    void CollectElements(const T2DElemList &List);
    // Takes every element of Work: each closed chain (as Work's FindContour
    // would give them one after another) becomes a contour of this list, the
    // elements of open chains are freed. A closed chain that passes a point
    // twice (contours touching at a corner or along an edge) gives one
    // contour per loop. Work must own its elements.
    void ChainContours(T2DElemList &Work);
    // The same with TraceNonManifoldContour.
    void ChainContoursNonManifold(T2DElemList &Work);
    // Moves one contour of Work into Contour: a circle or ellipse alone, or
    // the boundary traced from an element on the outside of Work's elements.
    // When the trace does not close but runs round a loop (a contour with a
    // dangling edge), the loop goes to Contour and the rest back to Work.
    // True when Contour then holds a closed contour; otherwise Contour holds
    // what was traced. Work's ownership flag is restored on every exit.
    static bool TraceNonManifoldContour(T2DElemList &Work, T2DElemList &Contour);
    // Sets every contour's level by containment and orients it by the parity
    // of its level (even counter-clockwise, odd clockwise; the direction is
    // read from the sign of the contour's area). Each ordered pair of
    // contours is tested at most once, on a point of the one clear of the
    // other; pairs whose boxes are apart are never tested. The relaxation
    // stops after 101 passes.
    void AssignLevels();
    // The same, with the contours' boxes (as their Gabarits) in Boxes.
    void AssignLevels(std::vector<NestingDetail::TBox> *Boxes);
    // The same, with each contour's box as RawBoxOf measures it and its
    // quick orientation answer (TAreaSum::QuickClockwise) given in Raw and
    // Quick, measured by the caller on copies of the elements.
    void AssignLevels(std::vector<NestingDetail::TBox> *Boxes, const NestingDetail::TBox *Raw, const int *Quick);

private:
    T2DElemList FTempList;
};

// Moves one contour traced with the turning rule from Src to the end of Dest:
// forward from Src's first element taking the sharpest left turn at every end
// point until it returns to the start; when it does not, Dest is reversed and
// continued with the sharpest right turns. Src's ownership flag is restored
// on every exit; elements of Src may be left reversed.
void TraceContour(T2DElemList &Src, T2DElemList &Dest);

// Chooses the line or arc of List that continues Elem (a line or an arc, else
// E2DError) at its end point: the sharpest left turn (Turn false) or right
// turn (Turn true); on a tie within 0.001 rad the tightest counter-clockwise
// arc, then a line, then the widest clockwise arc (mirrored for Turn true).
// Candidates are the elements with an end within GeomAccuracy of Elem's end;
// one that touches with its own end is reversed in place, chosen or not. A
// candidate doubling back along Elem is never chosen. Index is set to the
// chosen element's position; false when there is none.
bool FindNextContourElem(T2DElemList &List, const T2DElement &Elem, bool Turn, int &Index);

// ---------------------------------------------------------------------------
// A node of a containment tree: its elements are the contour's elements (at
// the root: references to the top-level contours), its children the contours
// directly inside it.
class TNestedContour : public T2DElemList
{
public:
    TNestedContour();
    ~TNestedContour() override;

    std::unique_ptr<T2DElement> NewInstance() const override;

    int ChildCount() const noexcept { return static_cast<int>(FChildren.size()); }
    int GetChildCount() const noexcept { return ChildCount(); }
    // EListError outside 0..ChildCount-1.
    TNestedContour *GetChildren(int Index) const;
    TNestedContour *Children(int Index) const { return GetChildren(Index); }
    // What OrderContoursRecursive could not chain into closed contours.
    T2DElemList &TempListRecursive() noexcept { return FTempListRecursive; }
    const T2DElemList &TempListRecursive() const noexcept { return FTempListRecursive; }

    // Appends Child to the children; the node owns it from now on.
    TNestedContour *AddChild(std::unique_ptr<TNestedContour> Child);

    using T2DElemList::OrderContours;
    // Two-level tree: copies of Contours' elements chained into closed
    // contours (open chains are dropped), every contour that lies inside
    // another moved under it; top-level contours counter-clockwise, their
    // children clockwise. This node ends non-owning, holding references to
    // all chained contours.
    void OrderContours(const T2DElemList &Contours);
    // The full tree: every contour becomes a child of the innermost contour
    // that holds it; orientation alternates with depth, counter-clockwise at
    // the top. Open chains go to TempListRecursive; contours that fit nowhere
    // (inconsistent containment) stay as references in this node's list.
    void OrderContoursRecursive(const T2DElemList &Contours);

private:
    // Declared first: destroyed after FTempListRecursive, before the list.
    std::vector<std::unique_ptr<TNestedContour>> FChildren;
    T2DElemList FTempListRecursive;
};

namespace NestingDetail {

// The contours that TContoursList::OrderContourList would chain from List
// without moving an element, as index ranges [Bounds[k], Bounds[k + 1]):
// List is in chain order, every chain closes (a circle or ellipse alone is
// one) and none passes a point twice. False when any of this fails; the
// contours' nesting and orientation are not looked at. With Pinched, a chain
// that passes a point twice counts as one contour too (the operands of a
// boolean: a self-touching outline bounds its region as one chain, and its
// loops taken apart may not).
bool ChainedAsContours(const T2DElemList &List, std::vector<int> &Bounds, bool Pinched = false);

// The same for a List of lines only, line i's ends read from Ends as
// Elements2dDetail::AlreadyChainedLines reads them (Stride bytes from one
// line's start to the next one's).
bool ChainedLinesAsContours(const T2DElemList &List, const T2DPoint *Ends, size_t Stride, std::vector<int> &Bounds,
                            bool Pinched = false);

// What OrderContourList does with an owning List of that form: the contours
// of the ranges Bounds levelled and oriented, the ranges of those turned
// round reversed in List (Reversed[k] set for range k); with Boxes, the
// contours' boxes there.
// Raw and Quick, where given, hold each range's box and quick orientation
// answer as RawBoxOf would measure them.
void OrderChainedRanges(T2DElemList &List, const std::vector<int> &Bounds, std::vector<uint8_t> &Reversed,
                        std::vector<TBox> *Boxes = nullptr, const TBox *Raw = nullptr, const int *Quick = nullptr);

} // namespace NestingDetail
