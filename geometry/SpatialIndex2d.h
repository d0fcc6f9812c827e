// The spatial indexes of the contour algorithms: a uniform grid over element
// boxes (the split, the offset's source and pieces) and cells of end points
// (chaining, tracing, pinches). One of each serves every unit.
#pragma once

#include "geometry/Geometry2DElements.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Elements2dDetail {

// floor(V) as an integer, for |V| < 4e18: without a call of floor, which the
// baseline instruction set has no single instruction for.
inline int64_t FloorInt(double V) noexcept
{
    const int64_t t = int64_t(V);
    return t - (V < double(t) ? 1 : 0);
}

// The cells of a uniform grid over Valid boxes spanning x1..x2, y1..y2 with
// sizes adding up to SizeSum, widened by Margin on every side: cells about
// the mean box size, enlarged until there are at most about four per box.
struct TGridShape
{
    double X = 0, Y = 0, Cell = 1;
    int Nx = 0, Ny = 0;
};
inline TGridShape GridOverBoxes(double x1, double y1, double x2, double y2, double SizeSum, int Valid, double Margin)
{
    TGridShape g;
    double cell = std::max(SizeSum / Valid, Margin);
    const double w = x2 - x1 + 2 * Margin, h = y2 - y1 + 2 * Margin;
    while ((w / cell + 1) * (h / cell + 1) > 4.0 * Valid)
        cell *= 1.5;
    g.X = x1 - Margin;
    g.Y = y1 - Margin;
    g.Cell = cell;
    g.Nx = int(w / cell) + 1;
    g.Ny = int(h / cell) + 1;
    return g;
}

// An element's bounding box (Gabarits); not Valid for kinds without one
// (sub-lists, unknown kinds) and for boxes that are not finite, which must
// meet everything.
struct TElemBox
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Valid = false;
};

inline TElemBox ElemBox(const T2DElement *E)
{
    if (!E)
        return TElemBox{};
    switch (E->ElType()) {
    case etLine:
    case etArc:
    case etCircle:
    case etEllipse: {
        T2DPoint mn, mx;
        E->Gabarits(mn, mx);
        const bool finite = std::isfinite(mn.x) && std::isfinite(mn.y) && std::isfinite(mx.x) && std::isfinite(mx.y);
        return TElemBox{mn.x, mn.y, mx.x, mx.y, finite};
    }
    default:
        return TElemBox{};
    }
}

// Whether two valid boxes overlap when widened by Gap.
inline bool BoxesOverlap(const TElemBox &A, const TElemBox &B, double Gap) noexcept
{
    return A.x1 <= B.x2 + Gap && B.x1 <= A.x2 + Gap && A.y1 <= B.y2 + Gap && B.y1 <= A.y2 + Gap;
}

// A uniform grid (GridOverBoxes) over boxes given by index: per cell the
// indices of the boxes that cover it, ascending. An index whose box would
// cover more than MaxCells cells, or that has no usable box, is listed in
// Always instead, to be tested by every query.
class TBoxCells
{
public:
    struct TBox
    {
        double x1, y1, x2, y2;
    };
    enum TKind { bkNone, bkBoxed, bkAlways };

    // Box(i, B) gives index i's kind and, for bkBoxed, its box in B.
    template <class FBox>
    void Build(int N, double Margin, int MaxCells, FBox &&Box)
    {
        std::vector<TBox> &boxes = FBoxes;
        boxes.resize(size_t(N));
        FBoxedList.clear();
        FAlwaysIn.clear();
        for (int i = 0; i < N; ++i) {
            const TKind kind = Box(i, boxes[size_t(i)]);
            if (kind == bkAlways)
                FAlwaysIn.push_back(i);
            else if (kind == bkBoxed)
                FBoxedList.push_back(i);
        }
        BuildListed(boxes, FBoxedList, FAlwaysIn, Margin, MaxCells);
    }

    // The grid of Build where Box(i) is bkBoxed with Boxes[i] for the
    // indices Boxed (ascending), bkAlways for AlwaysIn (ascending) and bkNone
    // for the rest, for a caller that has these lists at hand. Each box's
    // cell range is worked out once, for the count and the fill.
    void BuildListed(const std::vector<TBox> &Boxes, const std::vector<int> &Boxed, const std::vector<int> &AlwaysIn,
                     double Margin, int MaxCells)
    {
        FAlways.assign(AlwaysIn.begin(), AlwaysIn.end());
        FNx = FNy = 0;
        double x1 = GeomInfinity, y1 = GeomInfinity, x2 = -GeomInfinity, y2 = -GeomInfinity, size = 0;
        for (const int i : Boxed) {
            const TBox &b = Boxes[size_t(i)];
            x1 = std::min(x1, b.x1);
            y1 = std::min(y1, b.y1);
            x2 = std::max(x2, b.x2);
            y2 = std::max(y2, b.y2);
            size += std::max(b.x2 - b.x1, b.y2 - b.y1);
        }
        const int valid = int(Boxed.size());
        if (valid == 0 || !(x2 - x1 < GeomInfinity && y2 - y1 < GeomInfinity)) {
            FAlways.insert(FAlways.end(), Boxed.begin(), Boxed.end());
            std::sort(FAlways.begin(), FAlways.end());
            return;
        }
        const TGridShape g = GridOverBoxes(x1, y1, x2, y2, size, valid, Margin);
        FX = g.X;
        FY = g.Y;
        FCell = g.Cell;
        FNx = g.Nx;
        FNy = g.Ny;
        FStart.assign(size_t(FNx) * size_t(FNy) + 1, 0);
        FRanges.resize(Boxed.size());
        const size_t always = FAlways.size();
        for (size_t k = 0; k < Boxed.size(); ++k) {
            const int i = Boxed[k];
            const TBox &b = Boxes[size_t(i)];
            TRange &r = FRanges[k];
            CellRange(b.x1, b.y1, b.x2, b.y2, r.X1, r.Y1, r.X2, r.Y2);
            if (int64_t(r.X2 - r.X1 + 1) * (r.Y2 - r.Y1 + 1) > MaxCells) {
                FAlways.push_back(i);
                r.Y2 = r.Y1 - 1;   // no cells
                continue;
            }
            for (int cy = r.Y1; cy <= r.Y2; ++cy)
                for (int cx = r.X1; cx <= r.X2; ++cx)
                    ++FStart[size_t(cy) * size_t(FNx) + size_t(cx) + 1];
        }
        for (size_t c = 1; c < FStart.size(); ++c)
            FStart[c] += FStart[c - 1];
        FEntries.resize(size_t(FStart.back()));
        FFill.assign(FStart.begin(), FStart.end() - 1);
        for (size_t k = 0; k < Boxed.size(); ++k) {
            const TRange &r = FRanges[k];
            for (int cy = r.Y1; cy <= r.Y2; ++cy)
                for (int cx = r.X1; cx <= r.X2; ++cx)
                    FEntries[size_t(FFill[size_t(cy) * size_t(FNx) + size_t(cx)]++)] = Boxed[k];
        }
        // Both parts ascending: one merge instead of a sort.
        if (always > 0 && FAlways.size() > always)
            std::inplace_merge(FAlways.begin(), FAlways.begin() + std::ptrdiff_t(always), FAlways.end());
    }

    // Build over element boxes: the valid ones boxed, the others always.
    void BuildFrom(const std::vector<TElemBox> &Boxes, double Margin, int MaxCells)
    {
        Build(int(Boxes.size()), Margin, MaxCells, [&](int i, TBox &B) {
            const TElemBox &b = Boxes[size_t(i)];
            if (!b.Valid)
                return bkAlways;
            B = TBox{b.x1, b.y1, b.x2, b.y2};
            return bkBoxed;
        });
    }

    // The indices tested by every query, ascending.
    const std::vector<int> &Always() const noexcept { return FAlways; }
    // Whether there is a grid: without one every boxed index is in Always.
    bool Gridded() const noexcept { return FNx > 0; }
    // The room the arrays hold (they keep it from build to build).
    size_t Capacity() const noexcept
    {
        return FStart.capacity() + FEntries.capacity() + FAlways.capacity() + FFill.capacity() + FBoxes.capacity() +
               FBoxedList.capacity() + FAlwaysIn.capacity() + FRanges.capacity();
    }

    // Visits the entries of the cells that x1..x2, y1..y2 covers (an index
    // once per cell it lies in; none when the box misses the grid). False,
    // without a visit, when the box is no finite range.
    template <class F>
    bool ForEachIn(double x1, double y1, double x2, double y2, F &&Visit) const
    {
        if (!(x1 <= x2 && y1 <= y2) || !std::isfinite(x1 + y1 + x2 + y2))
            return false;
        if (FNx == 0 || (x2 - FX) / FCell < 0 || (y2 - FY) / FCell < 0 || (x1 - FX) / FCell >= FNx ||
            (y1 - FY) / FCell >= FNy)
            return true;
        int cx1, cy1, cx2, cy2;
        CellRange(x1, y1, x2, y2, cx1, cy1, cx2, cy2);
        for (int cy = cy1; cy <= cy2; ++cy)
            for (int cx = cx1; cx <= cx2; ++cx) {
                const size_t c = size_t(cy) * size_t(FNx) + size_t(cx);
                for (int k = FStart[c]; k < FStart[c + 1]; ++k)
                    Visit(FEntries[size_t(k)]);
            }
        return true;
    }

private:
    struct TRange
    {
        int X1, Y1, X2, Y2;
    };

    void CellRange(double x1, double y1, double x2, double y2, int &cx1, int &cy1, int &cx2, int &cy2) const
    {
        cx1 = int(std::clamp((x1 - FX) / FCell, 0.0, double(FNx - 1)));
        cy1 = int(std::clamp((y1 - FY) / FCell, 0.0, double(FNy - 1)));
        cx2 = int(std::clamp((x2 - FX) / FCell, 0.0, double(FNx - 1)));
        cy2 = int(std::clamp((y2 - FY) / FCell, 0.0, double(FNy - 1)));
    }

    double FX = 0, FY = 0, FCell = 1;
    int FNx = 0, FNy = 0;
    std::vector<int> FStart, FEntries, FAlways;
    // Work arrays of Build and BuildListed.
    std::vector<int> FFill;
    std::vector<TBox> FBoxes;
    std::vector<int> FBoxedList, FAlwaysIn;
    std::vector<TRange> FRanges;
};

// Points (element ends) by cells four tolerances wide, hashed: the points
// equal to a given one within GeomAccuracy lie in the one to four cells its
// tolerance square touches. Built in linear time by a counting sort of the
// cells' hashes, every bucket in the order of the points' ids; the arrays are
// kept per thread from index to index (an index built per call would
// otherwise fault fresh pages every time).
class TPointCells
{
public:
    TPointCells() = default;
    TPointCells(const TPointCells &) = delete;
    TPointCells &operator=(const TPointCells &) = delete;

    // Indexes N ids: Point(k, P) sets P for id k and returns whether it has
    // one. Non-finite points equal nothing and are left out.
    template <class F>
    void Build(size_t N, F &&Point)
    {
        std::vector<TEntry> &raw = FLease.Store.Raw;
        raw.clear();
        for (size_t k = 0; k < N; ++k) {
            T2DPoint p;
            if (Point(k, p) && std::isfinite(p.x) && std::isfinite(p.y))
                raw.push_back(TEntry{CellOf(p.x), CellOf(p.y), int32_t(k)});
        }
        size_t buckets = 16;
        while (buckets < raw.size())
            buckets *= 2;
        FMask = buckets - 1;
        std::vector<uint32_t> &start = FLease.Store.Start;
        start.assign(buckets + 1, 0);
        for (const TEntry &x : raw)
            ++start[Bucket(x.Kx, x.Ky) + 1];
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        std::vector<uint32_t> &fill = FLease.Store.Fill;
        fill.assign(start.begin(), start.end() - 1);
        std::vector<TEntry> &entries = FLease.Store.Entries;
        entries.resize(raw.size());
        for (const TEntry &x : raw)
            entries[fill[Bucket(x.Kx, x.Ky)]++] = x;
    }

    // Calls Visit(k) for the ids whose point lies in a cell that a point
    // equal to P (within GeomAccuracy) can lie in; some of them may not be
    // equal to P, none is visited twice.
    template <class F>
    void ForEachNear(const T2DPoint &P, F &&Visit) const
    {
        if (!std::isfinite(P.x) || !std::isfinite(P.y))
            return;   // equals nothing
        // Rounding keeps P - Reach at or below every coordinate within the
        // tolerance of P, and the cells are monotone.
        constexpr double Reach = 1.25 * GeomAccuracy;
        const int64_t x0 = CellOf(P.x - Reach), x1 = CellOf(P.x + Reach);
        const int64_t y0 = CellOf(P.y - Reach), y1 = CellOf(P.y + Reach);
        const std::vector<uint32_t> &start = FLease.Store.Start;
        const std::vector<TEntry> &entries = FLease.Store.Entries;
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y) {
                const size_t b = Bucket(x, y);
                for (uint32_t s = start[b]; s < start[b + 1]; ++s)
                    if (entries[s].Kx == x && entries[s].Ky == y)
                        Visit(entries[s].Id);
            }
    }

    // The ids of ForEachNear, ascending, in Dest.
    void Near(const T2DPoint &P, std::vector<int32_t> &Dest) const
    {
        Dest.clear();
        ForEachNear(P, [&](int32_t k) { Dest.push_back(k); });
        if (Dest.size() > 1)
            std::sort(Dest.begin(), Dest.end());
    }

private:
    struct TEntry
    {
        int64_t Kx, Ky;
        int32_t Id;
    };
    struct TStore
    {
        std::vector<TEntry> Entries, Raw;
        std::vector<uint32_t> Start, Fill;

        // Lets go of the arrays after an index of very many points.
        void Recycle() noexcept
        {
            if (Raw.capacity() > (size_t(1) << 18))
                *this = TStore{};
        }
    };

public:
    // Cells four tolerances wide: the tolerance square around a point
    // touches one cell in most cases and at most four.
    static int64_t CellOf(double V) noexcept
    {
        const double c = V * (0.25 / GeomAccuracy);
        // Far-away coordinates share the edge cells; the exact test decides.
        if (!(c > -4e18))
            return int64_t(-4e18);
        if (c > 4e18)
            return int64_t(4e18);
        return FloorInt(c);
    }

private:
    size_t Bucket(int64_t Kx, int64_t Ky) const noexcept
    {
        const uint64_t h = (uint64_t(Kx) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(Ky) * 0xC2B2AE3D27D4EB4Full);
        return size_t((h ^ (h >> 29)) & FMask);
    }

    TThreadScratch<TStore> FLease;
    size_t FMask = 0;
};

// The end points of the lines and arcs of a list of elements in point cells:
// id 2 * i is the start of element i, 2 * i + 1 its end.
class TElemEnds
{
public:
    explicit TElemEnds(const std::vector<T2DElement *> &Items)
    {
        FCells.Build(Items.size() * 2, [&](size_t k, T2DPoint &P) {
            const T2DElement *e = Items[k >> 1];
            if (!e || (e->ElType() != etLine && e->ElType() != etArc))
                return false;
            const bool end = (k & 1) != 0;
            P = e->ElType() == etLine ? (end ? static_cast<const T2DLine *>(e)->Pos2 : static_cast<const T2DLine *>(e)->Pos1)
                                      : (end ? static_cast<const T2DArc *>(e)->Pos2 : static_cast<const T2DArc *>(e)->Pos1);
            return true;
        });
    }

    // Calls Visit(i, End) for the element ends that may equal P (see
    // TPointCells::ForEachNear).
    template <class F>
    void ForEachNear(const T2DPoint &P, F &&Visit) const
    {
        FCells.ForEachNear(P, [&](int32_t k) { Visit(size_t(k) >> 1, (k & 1) != 0); });
    }

    // The elements with an end that may equal P, ascending, without repeats.
    void Near(const T2DPoint &P, std::vector<int32_t> &Dest) const
    {
        Dest.clear();
        FCells.ForEachNear(P, [&](int32_t k) { Dest.push_back(k >> 1); });
        if (Dest.size() > 1) {
            std::sort(Dest.begin(), Dest.end());
            Dest.erase(std::unique(Dest.begin(), Dest.end()), Dest.end());
        }
    }

private:
    TPointCells FCells;
};

} // namespace Elements2dDetail
