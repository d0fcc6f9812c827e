// The mitre kites of a sharp offset (see TMitreKites). Not part of the
// library's interface.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace OffsetDetail {

// The mitred corners of a sharp offset. At a corner where two source lines
// turn away from the offset side, the offset covers the kite between the
// source vertex, the two offset ends and their mitre point; a point in it
// may lie farther than the distance from every source element. A piece of
// the split lying in such a kite (the offset of a step that the mitre of a
// neighbouring corner covers) keeps the distance and passes the distance
// filter, yet lies inside the offset: its side away from the source lies in
// the kite too, which no piece on the boundary has.
class TMitreKites
{
public:
    // The kites of the line corners of the closed contour Src, each
    // element offset by its Dists (corners of two distances are left out).
    void Build(const T2DElemList &Src, const std::vector<double> &Dists)
    {
        FKites.clear();
        const int n = Src.Count();
        // The unit direction of a line and its length, kept from one corner
        // for the next (its second line is the next one's first).
        int known = -1;
        T2DPoint knownDir{0, 0};
        double knownLen = 0;
        // Each corner's second element is the next one's first.
        const T2DElement *b = n > 0 ? Src.Objects(0) : nullptr;
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 < n ? i + 1 : 0;
            const T2DElement *a = b;
            b = Src.Objects(j);
            if (!a || !b || !a->IsLine() || !b->IsLine() || Dists[size_t(i)] != Dists[size_t(j)])
                continue;
            const T2DLine &l1 = static_cast<const T2DLine &>(*a), &l2 = static_cast<const T2DLine &>(*b);
            const double d = Dists[size_t(i)];
            const T2DPoint v = l1.Pos2;
            if (!IsEqualPoints2D(v, l2.Pos1))
                continue;
            // A corner clearly turning towards the offset side has none: the
            // sign of the turn needs no unit directions where it stands out
            // of their rounding (a few ulps of the lengths' product).
            const T2DPoint d1 = l1.LineDir(), d2 = l2.LineDir();
            const double raw = Cross2D(d1, d2);
            if (raw * d > 0 && raw * raw > 1e-12 * LengthSqr2D(d1) * LengthSqr2D(d2))
                continue;
            T2DPoint t1, t2 = d2;
            double len1;
            if (known == i) {
                t1 = knownDir;
                len1 = knownLen;
            } else {
                t1 = d1;
                len1 = Length2D(t1);
                if (len1 > GeomAccuracy)
                    t1 = Scale2D(t1, 1 / len1);
            }
            const double len2 = Length2D(t2);
            if (len2 > GeomAccuracy)
                t2 = Scale2D(t2, 1 / len2);
            known = j;
            knownDir = t2;
            knownLen = len2;
            if (!(len1 > GeomAccuracy) || !(len2 > GeomAccuracy))
                continue;
            const double turn = Cross2D(t1, t2);
            const double cosine = Dot2D(t1, t2);
            // Only corners turning away from the offset side, and not so
            // sharp that the tangents hardly meet (the join rounds those).
            if (!(turn * d < 0) || cosine < -0.99)
                continue;
            const T2DPoint n1{-t1.y, t1.x}, n2{-t2.y, t2.x};
            TKite k;
            k.P[0] = v;
            k.P[1] = AddScaled2D(v, n1, d);
            k.P[2] = AddScaled2D(v, Add2D(n1, n2), d / (1 + Dot2D(n1, n2)));
            k.P[3] = AddScaled2D(v, n2, d);
            // Counter-clockwise order.
            if (Cross2D(Sub2D(k.P[1], k.P[0]), Sub2D(k.P[2], k.P[0])) < 0)
                std::swap(k.P[1], k.P[3]);
            // The box of the four (the first is V itself).
            k.Min = k.Max = v;
            for (int e = 1; e < 4; ++e) {
                k.Min = Min2D(k.Min, k.P[e]);
                k.Max = Max2D(k.Max, k.P[e]);
            }
            FKites.push_back(k);
        }
        FScan = FKites.size() <= ScanLimit;
        FKeyed = false;
        if (!FScan && FKites.size() <= KeyLimit)
            BuildKeys();
        if (!FScan && !FKeyed)
            BuildCells();
    }

    bool Empty() const noexcept { return FKites.empty(); }

    // Whether P lies in a kite, more than the tolerance inside.
    bool Inside(const T2DPoint &P) const
    {
        if (FKeyed) {
            bool in = false, unused = false;
            KeyedEach(P, P, in, unused);
            return in;
        }
        if (FScan) {
            for (const TKite &k : FKites)
                if (In(k, P))
                    return true;
            return false;
        }
        if (FSorted) {
            auto it = std::upper_bound(FKites.begin(), FKites.end(), P.x - FWidest,
                                       [](double x, const TKite &k) { return x < k.Min.x; });
            for (; it != FKites.end() && !(it->Min.x > P.x); ++it)
                if (In(*it, P))
                    return true;
            return false;
        }
        // A point outside the kites' common box (or NaN) lies in none.
        if (!(P.x >= FLo.x && P.x <= FHi.x && P.y >= FLo.y && P.y <= FHi.y))
            return false;
        for (const int i : FWide)
            if (In(FKites[size_t(i)], P))
                return true;
        const size_t c = Bucket(Col(P.x), Row(P.y));
        for (int i = FStart[c]; i < FStart[c + 1]; ++i) {
            const TEntry &e = FEntries[size_t(i)];
            if (!(P.x > e.Max.x || P.y < e.Min.y || P.y > e.Max.y || e.Min.x > P.x) && In(FKites[size_t(e.Kite)], P))
                return true;
        }
        return false;
    }

    // Inside (A) and Inside (B) of two points near each other: a few kites
    // scanned whole are passed by both at once where the box of the two
    // misses theirs.
    void InsideEach(const T2DPoint &A, const T2DPoint &B, bool &InA, bool &InB) const
    {
        if (FKeyed) {
            KeyedEach(A, B, InA, InB);
            return;
        }
        if (!FScan) {
            InA = Inside(A);
            InB = Inside(B);
            return;
        }
        InA = InB = false;
        const T2DPoint lo = Min2D(A, B), hi = Max2D(A, B);
        for (const TKite &k : FKites) {
            if (lo.x > k.Max.x || hi.y < k.Min.y || lo.y > k.Max.y || k.Min.x > hi.x)
                continue;
            InA = InA || In(k, A);
            InB = InB || In(k, B);
            if (InA && InB)
                return;
        }
    }

private:
    // Up to this many kites are scanned whole.
    static constexpr size_t ScanLimit = 8;
    // Up to this many (with finite boxes) are looked up by their left sides
    // (cheaper to build than the grid, which pays for more).
    static constexpr size_t KeyLimit = 512;
    // A kite over more cells than this is tried for every point.
    static constexpr int64_t MaxCells = 64;

    struct TKite
    {
        T2DPoint P[4];
        T2DPoint Min, Max;
    };

    static bool In(const TKite &K, const T2DPoint &P)
    {
        if (P.x > K.Max.x || P.y < K.Min.y || P.y > K.Max.y || K.Min.x > P.x)
            return false;
        for (int e = 0; e < 4; ++e) {
            const T2DPoint &a = K.P[e], &b = K.P[(e + 1) % 4];
            const T2DPoint ab = Sub2D(b, a);
            const double len = Length2D(ab);
            if (!(len > 0 && Cross2D(ab, Sub2D(P, a)) > GeomAccuracy * len))
                return false;
        }
        return true;
    }

    // The kites' left sides, ascending, with their indices: a kite holding
    // a point starts at most the widest kite's width left of it (a little
    // more is taken, for the rounding of the width).
    void BuildKeys()
    {
        FKeys.clear();
        FWidest = 0;
        for (size_t i = 0; i < FKites.size(); ++i) {
            const TKite &k = FKites[i];
            if (!(std::isfinite(k.Min.x) && std::isfinite(k.Min.y) && std::isfinite(k.Max.x) &&
                  std::isfinite(k.Max.y)))
                return;
            FWidest = std::max(FWidest, k.Max.x - k.Min.x);
            FKeys.push_back(TKey{k.Min.x, int(i)});
        }
        if (!(FWidest < 1e15))
            return;
        std::sort(FKeys.begin(), FKeys.end(),
                  [](const TKey &x, const TKey &y) { return x.X < y.X || (x.X == y.X && x.Kite < y.Kite); });
        FReach = FWidest * (1 + 1e-9) + 1e-9;
        FKeyed = true;
    }

    // Inside of A and of B through the keys (the one left from A to B).
    void KeyedEach(const T2DPoint &A, const T2DPoint &B, bool &InA, bool &InB) const
    {
        InA = InB = false;
        const T2DPoint lo = Min2D(A, B), hi = Max2D(A, B);
        // NaN: in no kite (the box tests below fail).
        auto it = std::lower_bound(FKeys.begin(), FKeys.end(), lo.x - FReach - 1e-9 * std::abs(lo.x),
                                   [](const TKey &k, double x) { return k.X < x; });
        for (; it != FKeys.end() && !(it->X > hi.x); ++it) {
            const TKite &k = FKites[size_t(it->Kite)];
            if (lo.x > k.Max.x || hi.y < k.Min.y || lo.y > k.Max.y)
                continue;
            InA = InA || In(k, A);
            InB = InB || In(k, B);
            if (InA && InB)
                return;
        }
    }

    // Cell coordinates, monotone in the coordinate: a box holding a point
    // spans the point's cell.
    int64_t Col(double X) const { return int64_t((X - FLo.x) * FInv); }
    int64_t Row(double Y) const { return int64_t((Y - FLo.y) * FInv); }
    // Cells share a bucket of a table about twice as long as the kites are
    // many: a kite met through another cell's bucket is only tried once more.
    size_t Bucket(int64_t C, int64_t R) const
    {
        return size_t((uint64_t(C) * 0x9E3779B97F4A7C15ull ^ uint64_t(R) * 0xC2B2AE3D27D4EB4Full) >> 20) & FMask;
    }

    // A hashed grid of the kites' boxes, cells about a kite wide; kites
    // with coordinates that are not finite are looked up as before, along
    // a list sorted by their left sides.
    void BuildCells()
    {
        FSorted = false;
        FLo = FHi = FKites[0].Min;
        double extent = 0;
        for (const TKite &k : FKites) {
            if (!(std::isfinite(k.Min.x) && std::isfinite(k.Min.y) && std::isfinite(k.Max.x) &&
                  std::isfinite(k.Max.y))) {
                FSorted = true;
                break;
            }
            FLo = Min2D(FLo, k.Min);
            FHi = Max2D(FHi, k.Max);
            extent += std::max(k.Max.x - k.Min.x, k.Max.y - k.Min.y);
        }
        const double w = FHi.x - FLo.x, h = FHi.y - FLo.y;
        const double cell = std::max(extent / double(FKites.size()), 1e-9 * (1 + std::max(w, h)));
        FInv = 1 / cell;
        if (FSorted || !(w * FInv < 1e15) || !(h * FInv < 1e15)) {
            FSorted = true;
            std::sort(FKites.begin(), FKites.end(),
                      [](const TKite &x, const TKite &y) { return x.Min.x < y.Min.x; });
            // The greatest width of a kite bounds the scan back from a point.
            FWidest = 0;
            for (const TKite &k : FKites)
                FWidest = std::max(FWidest, k.Max.x - k.Min.x);
            return;
        }
        size_t size = 16;
        while (size < 2 * FKites.size())
            size *= 2;
        FMask = size - 1;
        FStart.assign(size + 1, 0);
        FWide.clear();
        const auto forCells = [&](const TKite &k, auto &&Visit) {
            const int64_t c0 = Col(k.Min.x), c1 = Col(k.Max.x), r0 = Row(k.Min.y), r1 = Row(k.Max.y);
            for (int64_t r = r0; r <= r1; ++r)
                for (int64_t c = c0; c <= c1; ++c)
                    Visit(Bucket(c, r));
        };
        const auto wide = [&](const TKite &k) {
            return (Col(k.Max.x) - Col(k.Min.x) + 1) * (Row(k.Max.y) - Row(k.Min.y) + 1) > MaxCells;
        };
        for (size_t i = 0; i < FKites.size(); ++i) {
            if (wide(FKites[i]))
                FWide.push_back(int(i));
            else
                forCells(FKites[i], [&](size_t c) { ++FStart[c + 1]; });
        }
        for (size_t c = 1; c < FStart.size(); ++c)
            FStart[c] += FStart[c - 1];
        FEntries.resize(size_t(FStart.back()));
        FFill.assign(FStart.begin(), FStart.end() - 1);
        for (size_t i = 0; i < FKites.size(); ++i)
            if (!wide(FKites[i]))
                forCells(FKites[i], [&](size_t c) {
                    FEntries[size_t(FFill[c]++)] = TEntry{FKites[i].Min, FKites[i].Max, int(i)};
                });
    }

    std::vector<TKite> FKites;
    bool FScan = true, FSorted = false, FKeyed = false;
    struct TKey
    {
        double X;
        int Kite;
    };
    std::vector<TKey> FKeys;
    double FReach = 0;
    double FWidest = 0;
    T2DPoint FLo{0, 0}, FHi{0, 0};
    double FInv = 1;
    size_t FMask = 0;
    // A bucket's kites with their boxes, read in one run.
    struct TEntry
    {
        T2DPoint Min, Max;
        int Kite;
    };
    std::vector<TEntry> FEntries;
    std::vector<int> FStart, FFill, FWide;
};

} // namespace OffsetDetail
