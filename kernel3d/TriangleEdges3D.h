// Lines derived from the triangles of a list: feature edges (sides not shared
// within the list, and optionally creases of the shading), recorded in the
// triangles' edge flags, and silhouettes (shared sides between a face turned
// to the viewer and one turned away), selected per view direction.
//
// Sides are matched by their end points within GeomAccuracy. Both classes
// keep plain side records in flat arrays, keyed on a number that both
// directions of a side share, and compare end points only between sides whose
// keys lie within the tolerance.
#pragma once

#include "geometry/Geometry3D.h"
#include "geometry/VectorListsLib.h"

#include <cstdint>
#include <vector>

struct T3DTriangle;
class TTriangleList;
class T3DEdgeList;

// One side of a triangle: EdgeIndex 0 = 1-2, 1 = 2-3, 2 = 3-1.
struct TTriangleEdge
{
    TVector3d P1, P2;
    T3DTriangle *Tri;
    int EdgeIndex;
    double LengthSqr;
    // (sum of the end points' coordinates + LengthSqr) / Scaling: the same
    // for both directions of a side.
    double LengthIndex;
    // The triangle's three vertex normals are equal.
    bool Flat;

    TTriangleEdge(T3DTriangle *ATri, int AEdgeIndex, double Scaling) noexcept;
    TTriangleEdge(const TVector3d &AP1, const TVector3d &AP2, T3DTriangle *ATri, int AEdgeIndex, double ALengthSqr,
                  double ALengthIndex, bool AFlat) noexcept
        : P1(AP1), P2(AP2), Tri(ATri), EdgeIndex(AEdgeIndex), LengthSqr(ALengthSqr), LengthIndex(ALengthIndex),
          Flat(AFlat)
    {
    }
    // The same side, in either direction.
    bool Equals(const TTriangleEdge &Edge) const noexcept;
    void ApplyEdgeFlag() const noexcept;
};

// The unpaired sides of one search, in a flat open-addressed table that
// holds only the sides still waiting for a partner (a mesh walked in any
// coherent order keeps few of them, so the table stays small and warm).
// Two sides can only pair when their end points agree within GeomAccuracy,
// so their midpoints do too: a side is hashed by the cell of its midpoint
// (cells much wider than the tolerance; a midpoint near a cell's border
// looks into the neighbour too). The key window is checked as well.
class TSideKeyIndex
{
public:
    struct TSide
    {
        uint64_t Tag;   // the midpoint cell's hash; 0 empty, 1 removed
        double Key;
        T3DTriangle *Tri;
        int32_t EdgeIndex;
        bool Flat;
    };

    // The table slot of the first live side whose key lies within
    // GeomAccuracy of Key, whose midpoint lies near Mid and that Same(Side)
    // accepts, or -1. OwnTag: the tag to insert a side with that midpoint.
    template <class Pred>
    int64_t Find(double Key, const TVector3d &Mid, uint64_t &OwnTag, Pred &&Same) const;
    void Insert(uint64_t Tag, double Key, T3DTriangle *Tri, int EdgeIndex, bool Flat);
    void Remove(int64_t Slot) noexcept;
    const TSide &At(int64_t Slot) const noexcept { return FTable[size_t(Slot)]; }
    size_t Count() const noexcept { return FLive; }
    // Calls F for every live side.
    template <class F>
    void ForEach(F &&Fn) const
    {
        for (const TSide &s : FTable)
            if (s.Tag > 1)
                Fn(s);
    }

private:
    template <class Pred>
    int64_t Probe(uint64_t Tag, double Key, Pred &Same) const;
    void Rehash(size_t NewSize);

    std::vector<TSide> FTable, FSpare;
    size_t FMask = 0;
    size_t FLive = 0;
    size_t FUsed = 0;   // live and removed slots
};

class TTriangleEdges
{
public:
    // Flags the sides of List that are not shared within it (with
    // CheckNormals: and the sides where shading is not smooth; their lines
    // go to Bindings when given). Eps scales the sort key. Returns the
    // number of flagged sides.
    static int SetEdges(TTriangleList &List, bool CheckNormals, T3DEdgeList *Bindings, double Eps);

    TTriangleEdges(bool ACheckNormals, T3DEdgeList *ABindingDestination, double AEps) noexcept
        : FCheckNormals(ACheckNormals), FBindingDestination(ABindingDestination), FEps(AEps)
    {
    }

    bool CheckNormals() const noexcept { return FCheckNormals; }
    T3DEdgeList *BindingDestination() const noexcept { return FBindingDestination; }
    double Eps() const noexcept { return FEps; }
    // The sides left (not paired), in ascending key order.
    int Count() const noexcept { return static_cast<int>(FIndex.Count()); }
    std::vector<TTriangleEdge> Sides() const;

    void AddList(TTriangleList &List);
    void AddTri(T3DTriangle &Tri);
    // Pairs the side with an unpaired one or keeps it.
    void AddEdge(const TTriangleEdge &Edge);
    // Sets the flags of the sides left; their number.
    int ApplyEdgeFlags() const;

private:
    void AddSide(T3DTriangle *Tri, int EdgeIndex, const TVector3d &P1, const TVector3d &P2, double LengthSqr,
                 double LengthIndex, bool Flat);

    TSideKeyIndex FIndex;
    bool FCheckNormals;
    T3DEdgeList *FBindingDestination;
    double FEps;
};

// A side shared by two faces of different normals (N1: the first face's,
// N2: the second's).
struct TSilhouetteEdge
{
    TVector3d P1, P2, N1, N2;
    double LengthSqr;
    // |D[k]| * 0.453327 + LengthSqr + the sum of the end points' coordinates,
    // D = P2 - P1, k its dominant axis.
    double LengthIndex;

    TSilhouetteEdge(const TVector3d &AP1, const TVector3d &AP2, const TVector3d &AN1) noexcept;
    TSilhouetteEdge(const TVector3d &AP1, const TVector3d &AP2, const TVector3d &AN1, const TVector3d &AN2,
                    double ALengthSqr, double ALengthIndex) noexcept
        : P1(AP1), P2(AP2), N1(AN1), N2(AN2), LengthSqr(ALengthSqr), LengthIndex(ALengthIndex)
    {
    }
    bool Equals(const TSilhouetteEdge &Edge) const noexcept;
};

class TSilhouetteData
{
public:
    // With Borders nothing is collected.
    explicit TSilhouetteData(bool ABorders = false) noexcept : FBorders(ABorders) {}
    TSilhouetteData(const TSilhouetteData &) = delete;
    TSilhouetteData &operator=(const TSilhouetteData &) = delete;

    // The current silhouette: two points per line.
    TVectorList Edges;

    bool Borders() const noexcept { return FBorders; }
    // The candidates, in the order they were found.
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    const TSilhouetteEdge &Items(int Index) const { return FItems.at(size_t(Index)); }
    // Sides seen once so far.
    int TempCount() const noexcept { return static_cast<int>(FTemp.Count()); }

    // Adds the triangle's unflagged sides (its face normal is recomputed).
    void AddTri(T3DTriangle &Tri);
    void AddList(TTriangleList &List);
    // Fills Edges with the silhouette for ViewDir.
    void MakeEdges(const TVector3d &ViewDir);

private:
    std::vector<TSilhouetteEdge> FItems;
    TSideKeyIndex FTemp;   // sides seen once so far
    bool FBorders;
};
