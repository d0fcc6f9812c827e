// The candidate search of the cut of elements at their crossings (by the
// general cut and by the offsets' cut into records, which must meet the same
// others in the same order). Not part of the library's interface.
#pragma once

#include "geometry/ElementHelpers2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace SplitDetail {

// Crossings are reported up to a few GeomAccuracy outside an element (segment
// ends, touching circles, arc ends), so boxes are compared with this margin
// before the exact test.
inline constexpr double BoxMargin = 0.01;

using Elements2dDetail::TElemBox;
using TBox = TElemBox;

inline TBox BoxOf(const T2DElement *E)
{
    return Elements2dDetail::ElemBox(E);
}

inline bool Overlap(const TBox &A, const TBox &B) noexcept
{
    return Elements2dDetail::BoxesOverlap(A, B, BoxMargin);
}

// Finds the elements whose boxes may meet a given box: a uniform grid over
// the boxes in flat arrays (cell lists in one block). Boxes that would cover
// many cells, and elements without a box, are checked for every query. The
// candidates come out in list order, so the cut behaves as a plain scan.
class TBoxGrid
{
public:
    explicit TBoxGrid(const T2DElemList &List)
    {
        const int n = List.Count();
        FBoxes.reserve(size_t(n));
        for (const T2DElement *e : List)
            FBoxes.push_back(BoxOf(e));

        const auto valid = std::count_if(FBoxes.begin(), FBoxes.end(), [](const TBox &b) { return b.Valid; });
        if (valid >= GridThreshold) {
            FCells.BuildFrom(FBoxes, BoxMargin, MaxCellsPerBox);
            if (FCells.Gridded()) {
                FStamp.assign(size_t(n), 0);
                FGrid = true;
                return;
            }
        }
        // Few elements (or boxes beyond any sensible grid): scan them all.
        constexpr double inf = std::numeric_limits<double>::infinity();
        for (auto *v : {&FScanX1, &FScanY1, &FScanX2, &FScanY2})
            v->resize(size_t(n));
        FScanHit.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const TBox &b = FBoxes[size_t(i)];
            FScanX1[size_t(i)] = b.Valid ? b.x1 : -inf;
            FScanY1[size_t(i)] = b.Valid ? b.y1 : -inf;
            FScanX2[size_t(i)] = b.Valid ? b.x2 + BoxMargin : inf;
            FScanY2[size_t(i)] = b.Valid ? b.y2 + BoxMargin : inf;
        }
    }

    // The indices of the elements whose boxes overlap Box (all elements
    // without a box included), ascending.
    void Query(const TBox &Box, std::vector<int> &Result)
    {
        Result.clear();
        if (!FGrid) {
            // No grid: one pass over all boxes, which are few; the test is
            // Overlap term for term.
            const int n = int(FScanX1.size());
            Result.resize(size_t(n));
            int *out = Result.data();
            int count = 0;
            if (!Box.Valid) {
                for (int i = 0; i < n; ++i)
                    out[count++] = i;
            } else {
                // Flags first, then the indices: no branch to mispredict.
                const double qx1 = Box.x1, qy1 = Box.y1, qx2 = Box.x2 + BoxMargin, qy2 = Box.y2 + BoxMargin;
                const double *x1 = FScanX1.data(), *y1 = FScanY1.data(), *x2 = FScanX2.data(), *y2 = FScanY2.data();
                int64_t *hit = FScanHit.data();
                for (int i = 0; i < n; ++i)
                    hit[i] = int64_t(qx1 <= x2[i]) & int64_t(x1[i] <= qx2) & int64_t(qy1 <= y2[i]) &
                             int64_t(y1[i] <= qy2);
                for (int i = 0; i < n; ++i) {
                    out[count] = i;
                    count += int(hit[i]);
                }
            }
            Result.resize(size_t(count));
            return;
        }
        ++FQuery;
        const auto take = [&](int i) {
            if (FStamp[size_t(i)] == FQuery)
                return;
            FStamp[size_t(i)] = FQuery;
            const TBox &b = FBoxes[size_t(i)];
            if (!Box.Valid || !b.Valid || Overlap(Box, b))
                Result.push_back(i);
        };
        for (int i : FCells.Always())
            take(i);
        // An element without a usable box is tested against everything.
        if (!Box.Valid ||
            !FCells.ForEachIn(Box.x1 - BoxMargin, Box.y1 - BoxMargin, Box.x2 + BoxMargin, Box.y2 + BoxMargin, take))
            for (int i = 0; i < int(FBoxes.size()); ++i)
                take(i);
        std::sort(Result.begin(), Result.end());
    }

    // The candidates of element I of the list being cut, P, against Others
    // (the list the grid was built from), for I = 0, 1, ... in turn. An
    // element that Others holds too (a list cut against itself or against a
    // list of the same elements, a few left out at the ends) has its box in
    // the grid already: it is looked for at a steady shift of the index,
    // until it is missed.
    void QueryNext(int I, const T2DElement *P, const T2DElemList &Others, std::vector<int> &Result)
    {
        if (FShared) {
            for (int s : {FShift, FShift + 1, FShift - 1}) {
                const int j = I + s;
                if (j >= 0 && j < Others.Count() && Others.Objects(j) == P) {
                    FShift = s;
                    QueryOwn(j, Result);
                    return;
                }
            }
            FShared = false;
        }
        Query(BoxOf(P), Result);
    }

    // Query(Box(J), Result). Without a grid the pairs of overlapping boxes
    // are found all at once, by a sweep along x, which costs far less than
    // a scan of all boxes for each element.
    void QueryOwn(int J, std::vector<int> &Result)
    {
        if (FGrid || FBoxes.size() > MaxPairElements) {
            Query(FBoxes[size_t(J)], Result);
            return;
        }
        if (!FPairsReady)
            FindPairs();
        Result.clear();
        for (uint64_t m = FPairs[size_t(J)]; m != 0; m &= m - 1)
            Result.push_back(std::countr_zero(m));
    }

private:
    static constexpr int GridThreshold = 32;
    static constexpr size_t MaxPairElements = 64;   // one bit each in a row of FPairs

    // FPairs[i]: the bits of the elements whose boxes meet element i's (all
    // of them when it has no box; one without a box is in every row).
    // Overlap is symmetric, so each pair is tested once.
    void FindPairs()
    {
        FPairsReady = true;
        const int n = int(FBoxes.size());
        const auto bit = [](int i) { return uint64_t(1) << i; };
        uint64_t always = 0;
        int valid = 0;
        for (int i = 0; i < n; ++i)
            if (FBoxes[size_t(i)].Valid)
                FOrder[size_t(valid++)] = i;
            else
                always |= bit(i);
        const uint64_t all = n == 64 ? ~uint64_t(0) : bit(n) - 1;
        for (int i = 0; i < n; ++i)
            FPairs[size_t(i)] = FBoxes[size_t(i)].Valid ? always : all;
        // Valid boxes are finite: sorted by x1, the boxes that may meet one
        // further on start before its x2 (with the margin).
        std::sort(FOrder.begin(), FOrder.begin() + valid,
                  [this](int a, int b) { return FBoxes[size_t(a)].x1 < FBoxes[size_t(b)].x1; });
        for (int k = 0; k < valid; ++k) {
            const int a = FOrder[size_t(k)];
            const TBox &A = FBoxes[size_t(a)];
            if (Overlap(A, A))
                FPairs[size_t(a)] |= bit(a);
            const double reach = A.x2 + BoxMargin;
            for (int l = k + 1; l < valid; ++l) {
                const int b = FOrder[size_t(l)];
                const TBox &B = FBoxes[size_t(b)];
                if (!(B.x1 <= reach))
                    break;
                if (Overlap(A, B)) {
                    FPairs[size_t(a)] |= bit(b);
                    FPairs[size_t(b)] |= bit(a);
                }
            }
        }
    }

    static constexpr int MaxCellsPerBox = 64;

    // The arrays of a grid, kept per thread from grid to grid: a cut builds
    // one per call, and fresh memory costs much of a small one.
    struct TStore
    {
        std::vector<TBox> Boxes;
        std::vector<double> ScanX1, ScanY1, ScanX2, ScanY2;
        std::vector<int64_t> ScanHit;
        Elements2dDetail::TBoxCells Cells;
        std::vector<uint32_t> Stamp;

        // Keeps the room for the next grid, unless it grew large.
        void Recycle() noexcept
        {
            if (Boxes.capacity() + Cells.Capacity() > (size_t(1) << 18)) {
                *this = TStore{};
                return;
            }
            Boxes.clear();
            for (auto *v : {&ScanX1, &ScanY1, &ScanX2, &ScanY2})
                v->clear();
            ScanHit.clear();
            Stamp.clear();
        }
    };
    TThreadScratch<TStore> FLease;
    std::vector<TBox> &FBoxes = FLease.Store.Boxes;
    // Without a grid only: the boxes, their far sides with the margin (an
    // element without a box meets every box), and the flags of a query.
    std::vector<double> &FScanX1 = FLease.Store.ScanX1, &FScanY1 = FLease.Store.ScanY1;
    std::vector<double> &FScanX2 = FLease.Store.ScanX2, &FScanY2 = FLease.Store.ScanY2;
    std::vector<int64_t> &FScanHit = FLease.Store.ScanHit;
    Elements2dDetail::TBoxCells &FCells = FLease.Store.Cells;   // with a grid only
    std::vector<uint32_t> &FStamp = FLease.Store.Stamp;
    uint32_t FQuery = 0;
    bool FGrid = false;
    bool FPairsReady = false;
    int FShift = 0;        // of QueryNext
    bool FShared = true;
    std::array<uint64_t, MaxPairElements> FPairs;
    std::array<int, MaxPairElements> FOrder;
};

} // namespace SplitDetail
