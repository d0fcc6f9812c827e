#include "kernel3d/TriangleEdges3D.h"

#include "kernel3d/Edges3D.h"
#include "kernel3d/Triangles3D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The end points of side EdgeIndex of a triangle.
inline void SidePoints(const T3DTriangle &T, int EdgeIndex, TVector3d &P1, TVector3d &P2) noexcept
{
    switch (EdgeIndex) {
    case 0:
        P1 = T.Vertex1;
        P2 = T.Vertex2;
        break;
    case 1:
        P1 = T.Vertex2;
        P2 = T.Vertex3;
        break;
    default:
        P1 = T.Vertex3;
        P2 = T.Vertex1;
        break;
    }
}

// The vertex normals at the two ends of a side.
inline void SideNormals(const T3DTriangle &T, int EdgeIndex, TVector3d &N1, TVector3d &N2) noexcept
{
    switch (EdgeIndex) {
    case 0:
        N1 = T.Normal1;
        N2 = T.Normal2;
        break;
    case 1:
        N1 = T.Normal2;
        N2 = T.Normal3;
        break;
    default:
        N1 = T.Normal3;
        N2 = T.Normal1;
        break;
    }
}

inline bool SideFlagged(const T3DTriangle &T, int EdgeIndex) noexcept
{
    return EdgeIndex == 0 ? T.Edge12 : (EdgeIndex == 1 ? T.Edge23 : T.Edge31);
}

inline double CoordSum(const TVector3d &P1, const TVector3d &P2) noexcept
{
    return P1.x + P1.y + P1.z + P2.x + P2.y + P2.z;
}

inline double SilhouetteKey(const TVector3d &P1, const TVector3d &P2, double &LengthSqr) noexcept
{
    const TVector3d d = P2 - P1;
    LengthSqr = d * d;
    return std::abs(d.V[DominantAxis(d)]) * 0.453327 + LengthSqr + CoordSum(P1, P2);
}

// The same side in either direction; Same tells which.
inline bool SameSide(const TVector3d &A1, const TVector3d &A2, double ALen, const TVector3d &B1,
                     const TVector3d &B2, double BLen, bool &Same) noexcept
{
    if (!(std::abs(ALen - BLen) < GeomAccuracy))
        return false;
    if (IsEqualVectors(A1, B1) && IsEqualVectors(A2, B2)) {
        Same = true;
        return true;
    }
    if (IsEqualVectors(A1, B2) && IsEqualVectors(A2, B1)) {
        Same = false;
        return true;
    }
    return false;
}

inline bool IsFlat(const T3DTriangle &T) noexcept
{
    return IsEqualVectors(T.Normal1, T.Normal2) && IsEqualVectors(T.Normal2, T.Normal3);
}

} // namespace

// --- TSideKeyIndex -----------------------------------------------------------------

// Buckets a little wider than the tolerance, so that two keys closer than it
// always fall into the same or neighbouring buckets despite rounding.
int64_t TSideKeyIndex::Bucket(double Key) noexcept
{
    const double s = std::floor(Key * 999.0);
    if (s >= -9.0e18 && s <= 9.0e18)
        return static_cast<int64_t>(s);
    // Not a number or beyond any model: one bucket each, compared by key.
    return s > 0 ? std::numeric_limits<int64_t>::max() - 4 : std::numeric_limits<int64_t>::min() + 4;
}

size_t TSideKeyIndex::Slot(int64_t B) const noexcept
{
    uint64_t h = static_cast<uint64_t>(B) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h >> 20) & FMask;
}

void TSideKeyIndex::Reserve(size_t Count)
{
    FSides.reserve(Count);
    size_t slotCount = 16;
    while (slotCount < Count + Count / 2)
        slotCount *= 2;
    if (slotCount > FHeads.size())
        Rehash(slotCount);
}

void TSideKeyIndex::Rehash(size_t NewSlots)
{
    FHeads.assign(NewSlots, -1);
    FMask = NewSlots - 1;
    // Re-chained in order, so a chain still runs from the newest side.
    for (size_t i = 0; i < FSides.size(); ++i) {
        TSide &s = FSides[i];
        const size_t slot = Slot(Bucket(s.Key));
        s.Next = FHeads[slot];
        FHeads[slot] = static_cast<int32_t>(i);
    }
}

int32_t TSideKeyIndex::Insert(double Key, int32_t Item)
{
    if (FHeads.empty() || FSides.size() + 1 > FHeads.size() - FHeads.size() / 4)
        Rehash(FHeads.empty() ? 16 : FHeads.size() * 2);
    const int32_t idx = static_cast<int32_t>(FSides.size());
    const size_t slot = Slot(Bucket(Key));
    FSides.push_back(TSide{Key, Item, FHeads[slot], true});
    FHeads[slot] = idx;
    return idx;
}

template <class Pred>
int32_t TSideKeyIndex::Find(double Key, Pred &&Same) const
{
    if (FHeads.empty())
        return -1;
    const int64_t b = Bucket(Key);
    const size_t slotIx[3] = {Slot(b), Slot(b - 1), Slot(b + 1)};
    for (int k = 0; k < 3; ++k) {
        // Neighbouring buckets may share a slot: walk each slot once.
        if ((k == 1 && slotIx[1] == slotIx[0]) || (k == 2 && (slotIx[2] == slotIx[0] || slotIx[2] == slotIx[1])))
            continue;
        for (int32_t i = FHeads[slotIx[k]]; i >= 0;) {
            const TSide &s = FSides[size_t(i)];
            if (s.Alive && std::abs(s.Key - Key) < GeomAccuracy && Same(s.Item))
                return i;
            i = s.Next;
        }
    }
    return -1;
}

// --- TTriangleEdge ------------------------------------------------------------------

TTriangleEdge::TTriangleEdge(T3DTriangle *ATri, int AEdgeIndex, double Scaling) noexcept
    : Tri(ATri), EdgeIndex(AEdgeIndex)
{
    SidePoints(*ATri, AEdgeIndex, P1, P2);
    LengthSqr = VectorDistanceSqr(P1, P2);
    LengthIndex = (CoordSum(P1, P2) + LengthSqr) / Scaling;
    Flat = IsFlat(*ATri);
}

bool TTriangleEdge::Equals(const TTriangleEdge &Edge) const noexcept
{
    bool same;
    return SameSide(P1, P2, LengthSqr, Edge.P1, Edge.P2, Edge.LengthSqr, same);
}

void TTriangleEdge::ApplyEdgeFlag() const noexcept
{
    switch (EdgeIndex) {
    case 0:
        Tri->Edge12 = true;
        break;
    case 1:
        Tri->Edge23 = true;
        break;
    default:
        Tri->Edge31 = true;
        break;
    }
}

// --- TTriangleEdges --------------------------------------------------------------------

TTriangleEdge TTriangleEdges::MakeEdge(const TRec &R) const noexcept
{
    return TTriangleEdge(R.Tri, R.EdgeIndex, FEps);
}

void TTriangleEdges::AddEdge(const TTriangleEdge &Edge)
{
    const int32_t found = FIndex.Find(Edge.LengthIndex, [&](int32_t Item) {
        const TRec &r = FRecs[size_t(Item)];
        TVector3d a, b;
        SidePoints(*r.Tri, r.EdgeIndex, a, b);
        bool same;
        return SameSide(a, b, VectorDistanceSqr(a, b), Edge.P1, Edge.P2, Edge.LengthSqr, same);
    });
    if (found < 0) {
        FRecs.push_back(TRec{Edge.Tri, Edge.EdgeIndex, Edge.Flat});
        FIndex.Insert(Edge.LengthIndex, static_cast<int32_t>(FRecs.size() - 1));
        ++FCount;
        return;
    }
    if (!FCheckNormals) {
        FIndex.Kill(found);   // an inner side
        --FCount;
        return;
    }
    const TRec &x = FRecs[size_t(FIndex.Side(found).Item)];
    TVector3d xa, xb, xn1, xn2, en1, en2;
    SidePoints(*x.Tri, x.EdgeIndex, xa, xb);
    SideNormals(*x.Tri, x.EdgeIndex, xn1, xn2);
    SideNormals(*Edge.Tri, Edge.EdgeIndex, en1, en2);
    bool same = true;
    SameSide(xa, xb, VectorDistanceSqr(xa, xb), Edge.P1, Edge.P2, Edge.LengthSqr, same);
    const bool smooth = same ? (IsEqualVectors(en1, xn1) && IsEqualVectors(en2, xn2))
                             : (IsEqualVectors(en1, xn2) && IsEqualVectors(en2, xn1));
    if (!smooth) {
        // A crease: the stored side stays and is flagged.
        if (FBindingDestination && x.Flat && Edge.Flat)
            FBindingDestination->AddLine(Edge.P1, Edge.P2);
        return;
    }
    if (x.Flat != Edge.Flat) {
        if (FBindingDestination)
            FBindingDestination->AddLine(Edge.P1, Edge.P2);
        return;
    }
    FIndex.Kill(found);
    --FCount;
}

void TTriangleEdges::AddTri(T3DTriangle &Tri)
{
    for (int k = 0; k < 3; ++k)
        AddEdge(TTriangleEdge(&Tri, k, FEps));
}

void TTriangleEdges::AddList(TTriangleList &List)
{
    FRecs.reserve(FRecs.size() + size_t(List.Count()) * 3);
    FIndex.Reserve(FIndex.Size() + size_t(List.Count()) * 3);
    for (T3DTriangle &t : List)
        AddTri(t);
}

int TTriangleEdges::ApplyEdgeFlags() const
{
    int n = 0;
    for (size_t i = 0; i < FIndex.Size(); ++i) {
        const TSideKeyIndex::TSide &s = FIndex.Side(static_cast<int32_t>(i));
        if (!s.Alive)
            continue;
        const TRec &r = FRecs[size_t(s.Item)];
        switch (r.EdgeIndex) {
        case 0:
            r.Tri->Edge12 = true;
            break;
        case 1:
            r.Tri->Edge23 = true;
            break;
        default:
            r.Tri->Edge31 = true;
            break;
        }
        ++n;
    }
    return n;
}

std::vector<TTriangleEdge> TTriangleEdges::Sides() const
{
    std::vector<TTriangleEdge> r;
    r.reserve(size_t(FCount));
    for (size_t i = 0; i < FIndex.Size(); ++i) {
        const TSideKeyIndex::TSide &s = FIndex.Side(static_cast<int32_t>(i));
        if (s.Alive)
            r.push_back(MakeEdge(FRecs[size_t(s.Item)]));
    }
    std::stable_sort(r.begin(), r.end(),
                     [](const TTriangleEdge &a, const TTriangleEdge &b) { return a.LengthIndex < b.LengthIndex; });
    return r;
}

int TTriangleEdges::SetEdges(TTriangleList &List, bool CheckNormals, T3DEdgeList *Bindings, double Eps)
{
    TTriangleEdges edges(CheckNormals, Bindings, Eps);
    edges.AddList(List);
    return edges.ApplyEdgeFlags();
}

// --- silhouettes -----------------------------------------------------------------------

TSilhouetteEdge::TSilhouetteEdge(const TVector3d &AP1, const TVector3d &AP2, const TVector3d &AN1) noexcept
    : P1(AP1), P2(AP2), N1(AN1), N2{}
{
    LengthIndex = SilhouetteKey(P1, P2, LengthSqr);
}

bool TSilhouetteEdge::Equals(const TSilhouetteEdge &Edge) const noexcept
{
    bool same;
    return SameSide(P1, P2, LengthSqr, Edge.P1, Edge.P2, Edge.LengthSqr, same);
}

void TSilhouetteData::AddTri(T3DTriangle &Tri)
{
    if (FBorders)
        return;
    Tri.CalcNormal();
    const TVector3d n = Tri.Normal;
    for (int k = 0; k < 3; ++k) {
        if (SideFlagged(Tri, k))
            continue;
        TVector3d p1, p2;
        SidePoints(Tri, k, p1, p2);
        double len;
        const double key = SilhouetteKey(p1, p2, len);
        const int32_t found = FIndex.Find(key, [&](int32_t Item) {
            const TTempRec &r = FTemp[size_t(Item)];
            TVector3d a, b;
            SidePoints(*r.Tri, r.EdgeIndex, a, b);
            bool same;
            return SameSide(a, b, VectorDistanceSqr(a, b), p1, p2, len, same);
        });
        if (found < 0) {
            FTemp.push_back(TTempRec{&Tri, k});
            FIndex.Insert(key, static_cast<int32_t>(FTemp.size() - 1));
            ++FTempCount;
            continue;
        }
        const TTempRec &x = FTemp[size_t(FIndex.Side(found).Item)];
        const TVector3d xn = x.Tri->Normal;
        if (IsEqualVectorsExact(xn, n)) {
            FIndex.Kill(found);   // coplanar faces
            --FTempCount;
        } else if (IsEqualVectorsExact(xn, -n)) {
            // back to back: the side stays unpaired
        } else {
            TVector3d a, b;
            SidePoints(*x.Tri, x.EdgeIndex, a, b);
            TSilhouetteEdge e(a, b, xn);
            e.N2 = n;
            FItems.push_back(e);
            FIndex.Kill(found);
            --FTempCount;
        }
    }
}

void TSilhouetteData::AddList(TTriangleList &List)
{
    FTemp.reserve(FTemp.size() + size_t(List.Count()) * 3);
    FIndex.Reserve(FIndex.Size() + size_t(List.Count()) * 3);
    for (T3DTriangle &t : List)
        AddTri(t);
}

void TSilhouetteData::MakeEdges(const TVector3d &ViewDir)
{
    Edges.SetCount(0);
    for (size_t i = FItems.size(); i-- > 0;) {
        const TSilhouetteEdge &e = FItems[i];
        const double d1 = e.N1 * ViewDir, d2 = e.N2 * ViewDir;
        if (std::abs(d1) < GeomTinyEps || std::abs(d2) < GeomTinyEps || d1 * d2 < 0) {
            Edges.Add(e.P1);
            Edges.Add(e.P2);
        }
    }
}
