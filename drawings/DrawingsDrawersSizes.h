// Chains of hole dimensions along the sides of a panel drawing: a chain
// along the top or bottom edge measures x positions, one along the left or
// right edge y positions. Each group of holes that shares a callout becomes a
// chain (TSize) of points (TSizePoint: the holes of one coordinate); the
// chains of a side (TGroupSizes) and of the panel (TSizesList) choose the
// hole of each point that is dimensioned, spread the chains between opposite
// sides, order them and tell the room they take and where the overall
// dimensions go. The dimension lines themselves are drawn by the panel's
// contour drawer.
#pragma once

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawers.h"

#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"

#include <memory>
#include <vector>

namespace drawings {

class TSizesList;

// The axis a side's chain runs along: y for left and right, x for top and
// bottom, none for sNil.
TSortAxis SizedGroupAxis(TSizedGroup Group) noexcept;
// The other one of x and y (none stays none).
TSortAxis CrossSortAxis(TSortAxis Axis) noexcept;
// The side is sTop or sBottom.
bool SizedGroupIsHorizontal(TSizedGroup Group) noexcept;

// Orders drilled holes by x (sAxisX) or y (otherwise), values within 1e-10
// being equal.
class TSorterHoles
{
public:
    explicit TSorterHoles(TSortAxis ASortAxis) : SortAxis(ASortAxis) {}
    // -1, 0 or 1.
    int Compare(const TDrilledHole &A, const TDrilledHole &B) const noexcept;
    bool operator()(const TDrilledHole *A, const TDrilledHole *B) const noexcept { return Compare(*A, *B) < 0; }
    TSortAxis SortAxis;
};

// The holes of one chain point: copies owned by the point.
class TSizePoint
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TDrilledHole *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TDrilledHole *operator[](int Index) const { return Items(Index); }
    // A copy of Hole (same body and fastener) appended.
    TDrilledHole *AddHole(const TDrilledHole &Hole);
    void Clear() noexcept { FItems.clear(); }
    // Stable by Sorter; the order reversed after when AReverse.
    void Sort(const TSorterHoles &Sorter, bool AReverse);
    // The coordinate of the first hole along Axis (x for sAxisX, else y).
    double FirstCoord(TSortAxis Axis) const;

private:
    std::vector<std::unique_ptr<TDrilledHole>> FItems;
};

// Orders chain points by their first hole, as TSorterHoles.
class TSorterTSizePoints
{
public:
    explicit TSorterTSizePoints(TSortAxis ASortAxis) : SortAxis(ASortAxis) {}
    int Compare(const TSizePoint &A, const TSizePoint &B) const;
    bool operator()(const std::unique_ptr<TSizePoint> &A, const std::unique_ptr<TSizePoint> &B) const
    {
        return Compare(*A, *B) < 0;
    }
    TSortAxis SortAxis;
};

// One chain: its points in order, the side it was made for, one
// representative hole per point and the room it takes across its side.
class TSize
{
public:
    explicit TSize(TSizedGroup AGroup) : Group(AGroup) {}

    TSizedGroup Group;
    TSizePoint SizedHoles;
    double Height = 0;

    int Count() const noexcept { return int(FItems.size()); }
    TSizePoint *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TSizePoint *operator[](int Index) const { return Items(Index); }

    // The same side, copies of every point and of SizedHoles, the same Height.
    std::unique_ptr<TSize> CreateCopy() const;
    // Copies of Source's points appended (the own points stay).
    void Assign(const TSize &Source);
    // An empty point appended.
    TSizePoint *AddNew();
    // One copy per point into ASizedHoles of the hole dimensioned for side
    // AGroup: the point's holes sorted across the side (the order reversed
    // unless the active set's DrawFastImmediate), then the last one for right
    // and top, the first for left and bottom. "SPoint.Count = 0" for a point
    // without holes.
    void GetSizedHoles(TSizedGroup AGroup, TSizePoint &ASizedHoles);
    // The same choice without copies: the chosen hole of every point.
    void GetSizedHoleRefs(TSizedGroup AGroup, std::vector<const TDrilledHole *> &Refs);
    void CalcSizedHoles() { GetSizedHoles(Group, SizedHoles); }
    // Holes over all points.
    int GetRealCountHoles() const noexcept;
    // Each of Source's points joins the first point of the same coordinate
    // (within 0.001) along this chain's axis, else is appended.
    void Merge(const TSize &Source);
    // Stable, along the chain's axis.
    void SortSizePoints();

private:
    std::vector<std::unique_ptr<TSizePoint>> FItems;
};

// The chains of one side.
class TGroupSizes
{
public:
    TGroupSizes(TSizedGroup AGroup, TSizesList *AOwner) : Group(AGroup), Owner(AOwner) {}

    TSizedGroup Group;
    TSizesList *Owner;
    // The extreme points of the panel outline; set by the drawer.
    TBoundRect4P Bounds;

    int Count() const noexcept { return int(FItems.size()); }
    TSize *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TSize *operator[](int Index) const { return Items(Index); }
    TSize *Add(std::unique_ptr<TSize> ASize);
    void Delete(int Index);
    // Chain Index taken out of the list (for another list).
    std::unique_ptr<TSize> Extract(int Index);
    void Clear() noexcept { FItems.clear(); }

    // HoleList sorted along the side's axis (the caller sees the order);
    // then a chain of points for this side: a used hole that is no edge hole
    // along the side's axis opens a point that takes the following holes
    // within 0.001 along that axis. No chain when no point opens.
    void AddSizeFromHoles(std::vector<TDrilledHole *> &HoleList);
    // Source's chains moved here from its last to its first: they arrive in
    // reverse order.
    void MoveItems(TGroupSizes &Source);
    // Stable, most points first.
    void SortSizes();
    // The chains' heights, plus 2 htxtrn of paper for the overall dimension
    // (AddGabSize, the set draws it and it goes to this side) and again for
    // the offset of the left and top sides (AddOffs).
    double GetAllSizeHeight(bool AddOffs, bool AddGabSize) const;
    // Where a chain's dimension line starts, Distance outside the panel: the
    // start and opposite outline points by the overall dimensions' sides.
    void GetBasePoints(TSizedBase GabPos, double Distance, Pnt &Start, Pnt &Base, Pnt &Opposite) const;

private:
    friend class TSizesList;
    std::vector<std::unique_ptr<TSize>> FItems;
};

// The chains of the four sides of a panel.
class TSizesList
{
public:
    TSizesList();
    ~TSizesList();
    TSizesList(const TSizesList &) = delete;
    TSizesList &operator=(const TSizesList &) = delete;

    TGroupSizes &LeftList() noexcept { return *FLeft; }
    TGroupSizes &RightList() noexcept { return *FRight; }
    TGroupSizes &TopList() noexcept { return *FTop; }
    TGroupSizes &BottomList() noexcept { return *FBottom; }

    // The side's list; null for sNil.
    TGroupSizes *GetSizesGroup(TSizedGroup Group) noexcept;
    // Chains over the four sides.
    int Count() const noexcept;
    void Clear() noexcept;
    // The sides of the overall dimensions: top when it has fewer chains than
    // the bottom, else bottom; right when it has fewer than the left, else left.
    TSizedBase GetGabSizesPos() const noexcept;
    // The chains of top and bottom, then of left and right, spread between
    // the two sides, most points first, each to the side where it costs less
    // room (ties go to the bottom and to the right).
    void ArrangeSizes(const TBoundRect4P &Bounds);
    // SortSizes on every side.
    void SortGroups();

private:
    void ArrangePair(TGroupSizes &First, TGroupSizes &Second, const TBoundRect4P &Bounds);
    std::unique_ptr<TGroupSizes> FLeft, FRight, FTop, FBottom;
};

} // namespace drawings

class T2DArc;
class T2DCircle;
class T2DElemList;
class TOblBufer;
class TRazmer;

namespace drawings {

// Dimension elements built without a user: each call fills the dimension
// working state of the drafting model, appends a TRazmer to the layer and
// lets the dimension builders put its lines and texts inside. Lengths given
// in paper millimetres are divided by the current sheet scale.
class TSizeDrawer
{
public:
    // A linear dimension from P1 to P2 with its line through P3, the value
    // measured; Star adds the reference mark. P3 lies on P2's extension line
    // (P2 P3 across the measured direction), as a user places it.
    static TRazmer *DrawLineRazmer(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, const Pnt &P3, bool Star);
    // An aligned dimension (line parallel to P1 P2) showing Value.
    static TRazmer *DrawParallelRazmer(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, const Pnt &P3, double Value);
    // One dimension of a hole row by the active set's FastSizeType: P1 the
    // row's base, P2 the dimension-line point, P3 the dimensioned point. It
    // continues the running chain (see StartNewChain). TextLength receives
    // the room the text of a common-line dimension takes along the row (0
    // for a chain link). Null when nothing could be built.
    static TRazmer *DrawFastSize(TOblBufer &Layer, const Pnt &P1, const Pnt &P2, const Pnt &P3, bool Star,
                                 double &TextLength);
    // The next DrawFastSize opens a new chain.
    static void StartNewChain();
    // A diameter dimension on a shelf at 45 degrees.
    static TRazmer *DrawDiamRazmer(TOblBufer &Layer, const T2DCircle &Circle);
    // A radius dimension to the middle of the arc.
    static TRazmer *DrawRadialRazmer(TOblBufer &Layer, const T2DArc &Arc);
    // Radius dimensions of the arcs and diameter dimensions of the circles
    // of List; lines get none.
    static void DrawSizesContour(const T2DElemList &List, TOblBufer &Layer);
};

// Keeps the dimension style and the sheet scale of the drafting model and
// puts them back when it goes: a sheet build that draws hole rows leaves
// the user's style as it found it.
class TSizeStyleScope
{
public:
    TSizeStyleScope();
    ~TSizeStyleScope();
    TSizeStyleScope(const TSizeStyleScope &) = delete;
    TSizeStyleScope &operator=(const TSizeStyleScope &) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> FSaved;
};

// What a row of hole dimensions is drawn with.
struct TSizeRowContext
{
    TGroupSizes *Group = nullptr;
    TSizedBase Base;
    TOblBufer *Layer = nullptr;
    // The row's real hole count (for its note).
    int RealCount = 0;
};

// The hole rows of a view on its four sides: Base the base corner, Bounds
// the measured contour's extreme points, OuterBounds the outer ones (the
// rows stand clear of them).
void DrawSizesList(TSizesList &List, TSizedBase Base, const TBoundRect4P &Bounds, const TBoundRect4P &OuterBounds,
                   TOblBufer &Layer);
// The rows of one side, one step apart (or their text length).
void DrawGroupSizes(TGroupSizes &Group, TSizedBase Base, const TBoundRect4P &Bounds, TOblBufer &Layer);
// One row at Offset outside the bounds; RowHeight rises to the longest text.
// Exception "HoleList.Count = 0" for an empty row.
void DrawSizeRow(const std::vector<TDrilledHole *> &Holes, double &RowHeight, double Offset,
                 const TSizeRowContext &Context);
// The note of a row's holes from EndPoint past the contour.
void DrawHolesInfo(const Pnt &EndPoint, const std::vector<TDrilledHole *> &Holes, const TSizeRowContext &Context);

} // namespace drawings
