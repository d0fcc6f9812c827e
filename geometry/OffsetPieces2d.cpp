#include "geometry/OffsetPieces2d.h"

#include "geometry/ElementHelpers2d.h"
#include "geometry/SplitGrid2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace OffsetDetail {

namespace {

using SplitDetail::TBoxGrid;

// The room of SplitOffsetPieces, kept per thread from call to call.
struct TPiecesStore
{
    std::vector<int> Candidates;
    // The pairs of a list cut against itself (see FindOwnPairs).
    std::vector<SplitDetail::TBox> Boxes;
    std::vector<double> X1, X2, Y1, Y2;
    std::vector<int> Order, Start, Pairs;
    std::vector<std::pair<double, int>> Keyed;   // x1 and index, sorted by x1
    std::vector<int> Found;   // the sweep's pairs, two entries each; kept at its size

    void Recycle() noexcept
    {
        if (Candidates.capacity() + Pairs.capacity() + Found.capacity() > (size_t(1) << 18)) {
            *this = TPiecesStore{};
            return;
        }
        Candidates.clear();
        Boxes.clear();
        Order.clear();
        Start.clear();
        Pairs.clear();
    }
};

// The candidates that TBoxGrid gives each element of a list cut against
// itself (the elements whose boxes overlap its box, itself included,
// ascending), all at once by a sweep along x: for a few hundred pieces the
// grid's cells and a sorted query per element cost more than the cut's
// crossing tests. Row i of the pairs is Pairs[Start[i] .. Start[i + 1]).
// False where the sweep does not pay (an element without a finite box,
// which meets everything, or boxes that overlap along x by the many, as in
// a tall column): the grid does the work then.
bool FindOwnPairs(const T2DElemList &List, TPiecesStore &S)
{
    using SplitDetail::BoxMargin;
    const int n = List.Count();
    std::vector<SplitDetail::TBox> &boxes = S.Boxes;
    boxes.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        boxes[size_t(i)] = SplitDetail::BoxOf(List.Objects(i));
        if (!boxes[size_t(i)].Valid)
            return false;
    }
    // Sorted as keys with their indices beside them (no look-up through the
    // boxes per comparison). Ties in x1 may come in any order: the pairs
    // found are the same.
    std::vector<std::pair<double, int>> &keyed = S.Keyed;
    keyed.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        keyed[size_t(i)] = {boxes[size_t(i)].x1, i};
    std::sort(keyed.begin(), keyed.end(), [](const std::pair<double, int> &a, const std::pair<double, int> &b) {
        return a.first < b.first;
    });
    std::vector<int> &order = S.Order;
    order.resize(size_t(n));
    for (int k = 0; k < n; ++k)
        order[size_t(k)] = keyed[size_t(k)].second;
    // The boxes in that order, their far sides with the margin: Overlap
    // term for term.
    for (auto *v : {&S.X1, &S.X2, &S.Y1, &S.Y2})
        v->resize(size_t(n));
    double *x1 = S.X1.data(), *x2 = S.X2.data(), *y1 = S.Y1.data(), *y2 = S.Y2.data();
    for (int k = 0; k < n; ++k) {
        const SplitDetail::TBox &b = boxes[size_t(order[size_t(k)])];
        x1[k] = b.x1;
        y1[k] = b.y1;
        x2[k] = b.x2 + BoxMargin;
        y2[k] = b.y2 + BoxMargin;
    }
    // Sorted by x1, the boxes that may meet one further on start before its
    // x2 (with the margin); every other pair is apart along x. Each pair is
    // written, and kept when it overlaps.
    const size_t budget = 32 * size_t(n) + 1024;
    std::vector<int> &found = S.Found;
    if (found.size() < 2 * (budget + 2 * size_t(n)))
        found.resize(2 * (budget + 2 * size_t(n)));
    int *out = found.data();
    size_t count = 0, tests = 0;
    for (int k = 0; k < n; ++k) {
        const double ax1 = x1[k], ay1 = y1[k], ax2 = x2[k], ay2 = y2[k];
        const int a = order[size_t(k)];
        out[2 * count] = a;
        out[2 * count + 1] = a;
        count += size_t(ax1 <= ax2 && ay1 <= ay2);
        int l = k + 1;
        for (; l < n && x1[l] <= ax2; ++l) {
            out[2 * count] = a;
            out[2 * count + 1] = order[size_t(l)];
            count += size_t(ax1 <= x2[l]) & size_t(ay1 <= y2[l]) & size_t(y1[l] <= ay2);
        }
        tests += size_t(l - k);
        if (tests > budget)
            return false;
    }
    // By row, each row ascending; a pair of two elements in both rows.
    std::vector<int> &start = S.Start;
    start.assign(size_t(n) + 1, 0);
    for (size_t p = 0; p < count; ++p) {
        ++start[size_t(out[2 * p]) + 1];
        if (out[2 * p] != out[2 * p + 1])
            ++start[size_t(out[2 * p + 1]) + 1];
    }
    for (int i = 0; i < n; ++i)
        start[size_t(i) + 1] += start[size_t(i)];
    std::vector<int> &pairs = S.Pairs;
    pairs.resize(size_t(start[size_t(n)]));
    std::vector<int> &fill = S.Order;   // the sweep's order is done with
    fill.assign(start.begin(), start.end() - 1);
    for (size_t p = 0; p < count; ++p) {
        const int a = out[2 * p], b = out[2 * p + 1];
        pairs[size_t(fill[size_t(a)]++)] = b;
        if (a != b)
            pairs[size_t(fill[size_t(b)]++)] = a;
    }
    for (int i = 0; i < n; ++i)
        std::sort(pairs.begin() + start[size_t(i)], pairs.begin() + start[size_t(i) + 1]);
    return true;
}

} // namespace

bool SplitOffsetPieces(const T2DElemList &Src, const T2DElemList &Others, std::vector<TOffsetPiece> &Dest)
{
    for (const T2DElement *p : Src)
        if (p && !p->IsLine() && !p->IsArc())
            return false;
    const TThreadScratch<TPiecesStore> lease;
    TPiecesStore &store = lease.Store;
    // A list cut against itself finds its pairs by the sweep where that
    // pays, else (and against another list) through the grid.
    const bool swept = &Src == &Others && FindOwnPairs(Src, store);
    std::optional<TBoxGrid> grid;
    if (!swept)
        grid.emplace(Others);
    std::vector<int> &candidates = store.Candidates;
    T2DPointList cuts;
    const int n = Src.Count();
    for (int i = 0; i < n; ++i) {
        const T2DElement *p = Src.Objects(i);
        if (!p)
            continue;
        cuts.SetCount(0);
        if (swept) {
            const int from = store.Start[size_t(i)];
            CollectSplitPointsAmong(*p, Others, store.Pairs.data() + from, store.Start[size_t(i) + 1] - from, cuts);
        } else {
            grid->QueryNext(i, p, Others, candidates);
            CollectSplitPointsAmong(*p, Others, candidates.data(), int(candidates.size()), cuts);
        }
        TOffsetPiece piece{};
        piece.Parent = int32_t(i);
        if (p->IsLine()) {
            const T2DLine &l = static_cast<const T2DLine &>(*p);
            piece.P1 = l.Pos1;
            piece.P2 = l.Pos2;
            piece.IsArc = false;
        } else {
            const T2DArc &a = static_cast<const T2DArc &>(*p);
            piece.P1 = a.Pos1;
            piece.P2 = a.Pos2;
            piece.Center = a.Center;
            piece.IsArc = true;
            piece.ArcDir = a.ArcDir;
        }
        // Each part written in place from the piece, its ends set there (a
        // record built on the stack and copied stalls on the fresh stores).
        const T2DPoint end = piece.P2;
        for (int k = 0; k <= cuts.Count(); ++k) {
            TOffsetPiece &part = Dest.emplace_back(piece);
            part.P2 = k < cuts.Count() ? cuts[k] : end;
            piece.P1 = part.P2;
        }
    }
    return true;
}

std::unique_ptr<T2DElement> MakePiece(const TOffsetPiece &Piece, const T2DElement &Parent)
{
    std::unique_ptr<T2DElement> e;
    if (Piece.IsArc)
        e = std::make_unique<T2DArc>(Piece.P1, Piece.P2, Piece.Center, Piece.ArcDir);
    else
        e = std::make_unique<T2DLine>(Piece.P1, Piece.P2);
    e->Data = Parent.Data;
    e->SetColor(Parent.Color());
    return e;
}

} // namespace OffsetDetail
