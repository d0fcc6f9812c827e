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
