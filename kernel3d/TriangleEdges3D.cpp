#include "kernel3d/TriangleEdges3D.h"

#include "kernel3d/Edges3D.h"
#include "kernel3d/Triangles3D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// The end points of side EdgeIndex of a triangle (the three corners lie
// one after the other in the triangle).
inline void SidePoints(const T3DTriangle &T, int EdgeIndex, TVector3d &P1, TVector3d &P2) noexcept
{
    static_assert(offsetof(T3DTriangle, Vertex2) == offsetof(T3DTriangle, Vertex1) + sizeof(TVector3d) &&
                  offsetof(T3DTriangle, Vertex3) == offsetof(T3DTriangle, Vertex2) + sizeof(TVector3d));
    const TVector3d *v = &T.Vertex1;
    P1 = v[EdgeIndex];
    P2 = v[EdgeIndex == 2 ? 0 : EdgeIndex + 1];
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

namespace {

// Cells of 0.61 units from an origin at -0.37: no common grid of a model
// (whole or half units) puts its midpoints on the borders.
constexpr double kCell = 0.61, kCellOrigin = 0.37;
// A little more than the tolerance, against rounding.
constexpr double kBorder = GeomAccuracy * 1.1;

// The floor by truncation (no call of floor on the hot path).
inline int64_t CellOf(double V, double &Frac) noexcept
{
    const double s = (V + kCellOrigin) * (1 / kCell);
    if (!(s > -9.0e18 && s < 9.0e18)) {   // beyond any model, or not a number
        Frac = 0.5;
        return s > 0 ? std::numeric_limits<int64_t>::max() / 2 : std::numeric_limits<int64_t>::min() / 2;
    }
    int64_t i = static_cast<int64_t>(s);
    if (double(i) > s)
        --i;
    Frac = (s - double(i)) * kCell;
    return i;
}

inline uint64_t CellTag(int64_t X, int64_t Y, int64_t Z) noexcept
{
    uint64_t h = uint64_t(X) * 0x9E3779B97F4A7C15ull ^ uint64_t(Y) * 0xC2B2AE3D27D4EB4Full ^
                 uint64_t(Z) * 0x165667B19E3779F9ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h < 2 ? h + 2 : h;
}

} // namespace

void TSideKeyIndex::Rehash(size_t NewSize)
{
    // The two blocks take turns, so that clearing out removed sides again and
    // again at one size allocates nothing.
    FSpare.assign(NewSize, TSide{0, 0, nullptr, 0, false});
    const size_t mask = NewSize - 1;
    for (const TSide &s : FTable) {
        if (s.Tag < 2)
            continue;
        size_t i = s.Tag & mask;
        while (FSpare[i].Tag != 0)
            i = (i + 1) & mask;
        FSpare[i] = s;
    }
    FTable.swap(FSpare);
    FMask = mask;
    FUsed = FLive;
}

void TSideKeyIndex::Insert(uint64_t Tag, double Key, T3DTriangle *Tri, int EdgeIndex, bool Flat)
{
    // At most three quarters of the slots in use, live or removed.
    if ((FUsed + 1) * 4 > FTable.size() * 3) {
        size_t n = 1024;
        // Room for four times the live sides, so that the removed ones fill
        // it only after many more pairings.
        while (n < (FLive + 1) * 4)
            n *= 2;
        Rehash(n);
    }
    const uint64_t tag = Tag;
    size_t i = tag & FMask;
    while (FTable[i].Tag > 1)
        i = (i + 1) & FMask;
    if (FTable[i].Tag == 0)
        ++FUsed;
    FTable[i] = TSide{tag, Key, Tri, EdgeIndex, Flat};
    ++FLive;
}

void TSideKeyIndex::Remove(int64_t Slot) noexcept
{
    FTable[size_t(Slot)].Tag = 1;
    --FLive;
}

template <class Pred>
int64_t TSideKeyIndex::Probe(uint64_t Tag, double Key, Pred &Same) const
{
    for (size_t i = Tag & FMask; FTable[i].Tag != 0; i = (i + 1) & FMask) {
        const TSide &s = FTable[i];
        if (s.Tag == Tag && std::abs(s.Key - Key) < GeomAccuracy && Same(s))
            return int64_t(i);
    }
    return -1;
}

template <class Pred>
int64_t TSideKeyIndex::Find(double Key, const TVector3d &Mid, uint64_t &OwnTag, Pred &&Same) const
{
    double frac[3];
    const int64_t x = CellOf(Mid.x, frac[0]), y = CellOf(Mid.y, frac[1]), z = CellOf(Mid.z, frac[2]);
    OwnTag = CellTag(x, y, z);
    if (FLive == 0)
        return -1;
    const int64_t own = Probe(OwnTag, Key, Same);
    if (own >= 0)
        return own;
    // The neighbour cells on the axes where the midpoint lies within the
    // tolerance of a border (rare).
    int64_t cells[3][2] = {{x, x}, {y, y}, {z, z}};
    int counts[3] = {1, 1, 1};
    bool nearBorder = false;
    for (int k = 0; k < 3; ++k) {
        if (frac[k] < kBorder)
            cells[k][counts[k]++] = cells[k][0] - 1;
        else if (kCell - frac[k] < kBorder)
            cells[k][counts[k]++] = cells[k][0] + 1;
        nearBorder = nearBorder || counts[k] > 1;
    }
    if (!nearBorder)
        return -1;
    for (int a = 0; a < counts[0]; ++a)
        for (int b = 0; b < counts[1]; ++b)
            for (int c = 0; c < counts[2]; ++c) {
                if (a == 0 && b == 0 && c == 0)
                    continue;   // the own cell, probed above
                const int64_t r = Probe(CellTag(cells[0][a], cells[1][b], cells[2][c]), Key, Same);
                if (r >= 0)
                    return r;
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

void TTriangleEdges::AddEdge(const TTriangleEdge &Edge)
{
    AddSide(Edge.Tri, Edge.EdgeIndex, Edge.P1, Edge.P2, Edge.LengthSqr, Edge.LengthIndex, Edge.Flat);
}

void TTriangleEdges::AddSide(T3DTriangle *Tri, int EdgeIndex, const TVector3d &P1, const TVector3d &P2,
                             double LengthSqr, double LengthIndex, bool Flat)
{
    const TVector3d mid = VectorMiddle(P1, P2);
    uint64_t tag;
    const int64_t found = FIndex.Find(LengthIndex, mid, tag, [&](const TSideKeyIndex::TSide &S) {
        TVector3d a, b;
        SidePoints(*S.Tri, S.EdgeIndex, a, b);
        bool same;
        return SameSide(a, b, VectorDistanceSqr(a, b), P1, P2, LengthSqr, same);
    });
    if (found < 0) {
        FIndex.Insert(tag, LengthIndex, Tri, EdgeIndex, Flat);
        return;
    }
    const TTriangleEdge Edge{P1, P2, Tri, EdgeIndex, LengthSqr, LengthIndex, Flat};
    if (!FCheckNormals) {
        FIndex.Remove(found);   // an inner side
        return;
    }
    const TSideKeyIndex::TSide &x = FIndex.At(found);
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
    FIndex.Remove(found);
}

void TTriangleEdges::AddTri(T3DTriangle &Tri)
{
    // The flatness only matters when normals are compared.
    const bool flat = FCheckNormals && IsFlat(Tri);
    const TVector3d *v[4] = {&Tri.Vertex1, &Tri.Vertex2, &Tri.Vertex3, &Tri.Vertex1};
    for (int k = 0; k < 3; ++k) {
        const TVector3d &p1 = *v[k], &p2 = *v[k + 1];
        const double len = VectorDistanceSqr(p1, p2);
        const double key = CoordSum(p1, p2) + len;
        AddSide(&Tri, k, p1, p2, len, FEps == 1 ? key : key / FEps, flat);   // no division for the usual 1
    }
}

void TTriangleEdges::AddList(TTriangleList &List)
{
    for (T3DTriangle &t : List)
        AddTri(t);
}

int TTriangleEdges::ApplyEdgeFlags() const
{
    int n = 0;
    FIndex.ForEach([&](const TSideKeyIndex::TSide &S) {
        switch (S.EdgeIndex) {
        case 0:
            S.Tri->Edge12 = true;
            break;
        case 1:
            S.Tri->Edge23 = true;
            break;
        default:
            S.Tri->Edge31 = true;
            break;
        }
        ++n;
    });
    return n;
}

std::vector<TTriangleEdge> TTriangleEdges::Sides() const
{
    std::vector<TTriangleEdge> r;
    r.reserve(FIndex.Count());
    FIndex.ForEach([&](const TSideKeyIndex::TSide &S) { r.emplace_back(S.Tri, S.EdgeIndex, FEps); });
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
        const TVector3d mid = VectorMiddle(p1, p2);
        uint64_t tag;
        const int64_t found = FTemp.Find(key, mid, tag, [&](const TSideKeyIndex::TSide &S) {
            TVector3d a, b;
            SidePoints(*S.Tri, S.EdgeIndex, a, b);
            bool same;
            return SameSide(a, b, VectorDistanceSqr(a, b), p1, p2, len, same);
        });
        if (found < 0) {
            FTemp.Insert(tag, key, &Tri, k, false);
            continue;
        }
        const TSideKeyIndex::TSide &x = FTemp.At(found);
        const TVector3d xn = x.Tri->Normal;
        if (IsEqualVectorsExact(xn, n)) {
            FTemp.Remove(found);   // coplanar faces
        } else if (IsEqualVectorsExact(xn, -n)) {
            // back to back: the side stays unpaired
        } else {
            // The stored side's key is its candidate key: no need to compute it again.
            TVector3d a, b;
            SidePoints(*x.Tri, x.EdgeIndex, a, b);
            FItems.emplace_back(a, b, xn, n, VectorDistanceSqr(a, b), x.Key);
            FTemp.Remove(found);
        }
    }
}

void TSilhouetteData::AddList(TTriangleList &List)
{
    // Room for the most candidates the list can give (every side shared by
    // two triangles): the block is large but only touched where filled, and
    // the candidates are never copied while they come.
    FItems.reserve(FItems.size() + size_t(List.Count()) * 3 / 2 + 1);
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
