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
    // The same side, in either direction.
    bool Equals(const TTriangleEdge &Edge) const noexcept;
    void ApplyEdgeFlag() const noexcept;
};

// The side records of one search: the key, the triangle and which side;
// end points are read from the triangle when compared. Unpaired sides are
// found through buckets of the key (one bucket per GeomAccuracy of key), so
// a lookup visits only the sides whose keys lie within the tolerance.
class TSideKeyIndex
{
public:
    struct TSide
    {
        double Key;
        int32_t Item;   // the caller's record
        int32_t Next;   // the next side hashed to the same slot
        bool Alive;
    };

    void Reserve(size_t Count);
    // The first live side whose key lies within GeomAccuracy of Key and that
    // Same(Item) accepts, or -1.
    template <class Pred>
    int32_t Find(double Key, Pred &&Same) const;
    int32_t Insert(double Key, int32_t Item);
    void Kill(int32_t Side) noexcept { FSides[size_t(Side)].Alive = false; }
    const TSide &Side(int32_t Side) const noexcept { return FSides[size_t(Side)]; }
    size_t Size() const noexcept { return FSides.size(); }

private:
    static int64_t Bucket(double Key) noexcept;
    size_t Slot(int64_t Bucket) const noexcept;
    void Rehash(size_t NewSlots);

    std::vector<TSide> FSides;
    std::vector<int32_t> FHeads;
    size_t FMask = 0;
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
    int Count() const noexcept { return FCount; }
    std::vector<TTriangleEdge> Sides() const;

    void AddList(TTriangleList &List);
    void AddTri(T3DTriangle &Tri);
    // Pairs the side with an unpaired one or keeps it.
    void AddEdge(const TTriangleEdge &Edge);
    // Sets the flags of the sides left; their number.
    int ApplyEdgeFlags() const;

private:
    struct TRec
    {
        T3DTriangle *Tri;
        int EdgeIndex;
        bool Flat;
    };
    TTriangleEdge MakeEdge(const TRec &R) const noexcept;

    std::vector<TRec> FRecs;
    TSideKeyIndex FIndex;
    int FCount = 0;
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
    int TempCount() const noexcept { return FTempCount; }

    // Adds the triangle's unflagged sides (its face normal is recomputed).
    void AddTri(T3DTriangle &Tri);
    void AddList(TTriangleList &List);
    // Fills Edges with the silhouette for ViewDir.
    void MakeEdges(const TVector3d &ViewDir);

private:
    std::vector<TSilhouetteEdge> FItems;
    struct TTempRec
    {
        T3DTriangle *Tri;
        int EdgeIndex;
    };
    std::vector<TTempRec> FTemp;   // live ones are those alive in FIndex
    TSideKeyIndex FIndex;
    int FTempCount = 0;
    bool FBorders;
};
