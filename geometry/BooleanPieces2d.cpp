#include "geometry/BooleanPieces2d.h"

#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

namespace {

using namespace BooleanDetail;

// The margin of the boxes compared before the exact crossing test, as the
// general cut compares them: it tests two lines against each other exactly
// when their boxes, widened by it, overlap.
constexpr double BoxMargin = 0.01;

// A line as the cut reads it: its ends, its box, its length and the
// element itself.
struct TSeg
{
    T2DPoint P1, P2;
    double X1, Y1, X2, Y2;
    double Len;
    const T2DElement *E;
};

// The cells of a box of B in the grid of the pairs' search (X1 < 0: none,
// tested against everything).
struct TCellBox
{
    int X1, Y1, X2, Y2;
};

// The arrays of a cut, kept per thread from call to call.
struct TStore
{
    std::vector<TSeg> SegA, SegB;
    std::vector<TCellBox> BoxB;
    std::vector<std::pair<int, int>> Found;
    std::vector<int> StartA, PairsA, StartB, PairsB, Fill, CellStart, CellItems, Always;
    std::vector<T2DPoint> Cuts;
    std::vector<double> Lengths;
    std::vector<int> By;   // per cut the candidate that made it
    // A line of a short cut as its sweep reads it: its box, the right side
    // and the top moved out by the margin, as Overlap compares them.
    struct TKey
    {
        double X1, X2, Y1, Y2;
        int Index;
    };
    std::vector<TKey> KeysA, KeysB;

    // Keeps the room for the next call up to some megabytes: a cut of a
    // hundred thousand lines would otherwise take it from the heap afresh.
    void Recycle() noexcept
    {
        const size_t bytes = (SegA.capacity() + SegB.capacity()) * sizeof(TSeg) + BoxB.capacity() * sizeof(TCellBox) +
                             Found.capacity() * sizeof(Found[0]) +
                             (StartA.capacity() + PairsA.capacity() + StartB.capacity() + PairsB.capacity() +
                              Fill.capacity() + CellStart.capacity() + CellItems.capacity() + Always.capacity()) *
                                 sizeof(int);
        if (bytes > (size_t(16) << 20)) {
            *this = TStore{};
            return;
        }
        SegA.clear();
        SegB.clear();
        BoxB.clear();
        Found.clear();
        for (auto *v : {&StartA, &PairsA, &StartB, &PairsB, &Fill, &CellStart, &CellItems, &Always})
            v->clear();
        Cuts.clear();
        Lengths.clear();
        By.clear();
        KeysA.clear();
        KeysB.clear();
    }
};

// The lines of List into Segs; false when List holds anything else or an end
// that is not finite or so far out that the grid's margins would drown in
// rounding.
bool ReadLines(const T2DElemList &List, std::vector<TSeg> &Segs)
{
    constexpr double Far = 1e9;
    const int n = List.Count();
    // Appended into room reserved, not written over a zero-filled array.
    Segs.clear();
    Segs.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const T2DElement *e = List.Objects(i);
        if (!e || e->ElType() != etLine)
            return false;
        const T2DLine &l = static_cast<const T2DLine &>(*e);
        const T2DPoint a = l.Pos1, b = l.Pos2;
        if (!(std::abs(a.x) < Far && std::abs(a.y) < Far && std::abs(b.x) < Far && std::abs(b.y) < Far))
            return false;
        const double dx = b.x - a.x, dy = b.y - a.y;
        Segs.push_back(TSeg{a,
                            b,
                            std::min(a.x, b.x),
                            std::min(a.y, b.y),
                            std::max(a.x, b.x),
                            std::max(a.y, b.y),
                            std::sqrt(dx * dx + dy * dy),
                            e});
    }
    return true;
}

// The overlap test of the general cut's boxes (A's box first).
inline bool Overlap(const TSeg &A, const TSeg &B) noexcept
{
    return A.X1 <= B.X2 + BoxMargin && B.X1 <= A.X2 + BoxMargin && A.Y1 <= B.Y2 + BoxMargin &&
           B.Y1 <= A.Y2 + BoxMargin;
}

// Whether both ends of B lie on one side of A's line, more than Times
// GeomAccuracy from it.
template <int Times>
inline bool SidesBeyond(const TSeg &A, const TSeg &B) noexcept
{
    const double dx = A.P2.x - A.P1.x, dy = A.P2.y - A.P1.y;
    const double c1 = dx * (B.P1.y - A.P1.y) - dy * (B.P1.x - A.P1.x);
    const double c2 = dx * (B.P2.y - A.P1.y) - dy * (B.P2.x - A.P1.x);
    const double m = Times * GeomAccuracy * A.Len;
    return (c1 > m && c2 > m) || (c1 < -m && c2 < -m);
}

// Whether B lies wholly on one side of A's line, more than 4 GeomAccuracy
// from it. Then neither IntersectSegments2D(A, B) nor (B, A) finds a
// crossing: each accepts the meeting point of the two lines only within
// GeomAccuracy of both segments along their lines (with their directions
// at least GeomAccuracy apart in sine, so that rounding moves the point by
// far less than another GeomAccuracy within 1e9 of the origin), and a point
// of A's line that near B would bring some point of B that near A's line.
inline bool Apart(const TSeg &A, const TSeg &B) noexcept
{
    return SidesBeyond<4>(A, B);
}

// Whether B lies wholly on one side of A's line, more than twice
// GeomAccuracy from it: then B crosses no stretch within GeomAccuracy of A
// (a gap that the chaining lets pass included).
inline bool OneSide(const TSeg &A, const TSeg &B) noexcept
{
    return SidesBeyond<2>(A, B);
}

// Whether Q lies farther than ClearReach from the segment S.
inline bool ClearOf(const T2DPoint &Q, const TSeg &S) noexcept
{
    constexpr double r2 = ClearReach * ClearReach;
    const double dx = S.P2.x - S.P1.x, dy = S.P2.y - S.P1.y, wx = Q.x - S.P1.x, wy = Q.y - S.P1.y;
    const double dot = wx * dx + wy * dy, l2 = dx * dx + dy * dy;
    if (dot <= 0)
        return wx * wx + wy * wy > r2;
    if (dot >= l2) {
        const double vx = Q.x - S.P2.x, vy = Q.y - S.P2.y;
        return vx * vx + vy * vy > r2;
    }
    const double c = wx * dy - wy * dx;
    return c * c > r2 * l2;
}

// Whether the lines P and O cross at C plainly: C farther than ClearReach
// from all four ends, and each line's ends on opposite sides of the other's
// line by more than twice GeomAccuracy.
inline bool CleanCrossing(const TSeg &P, const TSeg &O, const T2DPoint &C) noexcept
{
    constexpr double r2 = ClearReach * ClearReach;
    if (!(LengthSqr2D(Sub2D(C, P.P1)) > r2 && LengthSqr2D(Sub2D(C, P.P2)) > r2 && LengthSqr2D(Sub2D(C, O.P1)) > r2 &&
          LengthSqr2D(Sub2D(C, O.P2)) > r2))
        return false;
    const auto across = [](const TSeg &A, const TSeg &B) {
        const double dx = A.P2.x - A.P1.x, dy = A.P2.y - A.P1.y;
        const double c1 = dx * (B.P1.y - A.P1.y) - dy * (B.P1.x - A.P1.x);
        const double c2 = dx * (B.P2.y - A.P1.y) - dy * (B.P2.x - A.P1.x);
        const double m = 2 * GeomAccuracy * A.Len;
        return (c1 > m && c2 < -m) || (c1 < -m && c2 > m);
    };
    return across(P, O) && across(O, P);
}

// Whether the general cut tests the pair (their boxes overlap) and the test
// may find a crossing.
inline bool MayCross(const TSeg &A, const TSeg &B) noexcept
{
    return Overlap(A, B) && !Apart(A, B) && !Apart(B, A);
}

// MayCross of two lines whose boxes the caller found to overlap.
inline bool MayCrossOverlapping(const TSeg &A, const TSeg &B) noexcept
{
    return !Apart(A, B) && !Apart(B, A);
}

// The boxes of Segs by their left sides (ties in any order).
void SortByLeft(const std::vector<TSeg> &Segs, std::vector<TStore::TKey> &Keys)
{
    Keys.clear();
    Keys.reserve(Segs.size());
    for (size_t i = 0; i < Segs.size(); ++i) {
        const TSeg &s = Segs[i];
        Keys.push_back({s.X1, s.X2 + BoxMargin, s.Y1, s.Y2 + BoxMargin, int(i)});
    }
    std::sort(Keys.begin(), Keys.end(), [](const TStore::TKey &a, const TStore::TKey &b) { return a.X1 < b.X1; });
}

// Up to this many lines in all, FindPairs sweeps.
constexpr int SweptPairs = 128;

// FindPairs for a few lines, by a sweep along x rather than a grid, whose
// set-up costs more than the search there: a pair whose boxes overlap is
// found from A's line where B's left side lies at or right of A's, else from
// B's line, each among the other side's lines whose left side lies within
// its own box widened by the margin, their y ranges compared as Overlap
// compares them.
void FindPairsSwept(TStore &S)
{
    const std::vector<TSeg> &segA = S.SegA, &segB = S.SegB;
    SortByLeft(segA, S.KeysA);
    SortByLeft(segB, S.KeysB);
    const TStore::TKey *ka = S.KeysA.data(), *kb = S.KeysB.data();
    const size_t na = segA.size(), nb = segB.size();
    size_t from = 0;
    for (size_t k = 0; k < na; ++k) {
        const TStore::TKey a = ka[k];
        while (from < nb && kb[from].X1 < a.X1)
            ++from;
        for (size_t m = from; m < nb && kb[m].X1 <= a.X2; ++m)
            if (a.Y1 <= kb[m].Y2 && kb[m].Y1 <= a.Y2 &&
                MayCrossOverlapping(segA[size_t(a.Index)], segB[size_t(kb[m].Index)]))
                S.Found.emplace_back(a.Index, kb[m].Index);
    }
    from = 0;
    for (size_t m = 0; m < nb; ++m) {
        const TStore::TKey b = kb[m];
        while (from < na && !(ka[from].X1 > b.X1))
            ++from;
        for (size_t k = from; k < na && ka[k].X1 <= b.X2; ++k)
            if (ka[k].Y1 <= b.Y2 && b.Y1 <= ka[k].Y2 &&
                MayCrossOverlapping(segA[size_t(ka[k].Index)], segB[size_t(b.Index)]))
                S.Found.emplace_back(ka[k].Index, b.Index);
    }
}

// Every pair (i of A, j of B) whose boxes overlap, each once, into Found,
// less those that cannot cross (Apart).
// B's boxes, widened by twice the margin, go into the cells of a uniform grid
// (those that would cover many cells are tested against every line of A);
// each line of A looks into the cells its own box covers, and a pair counts
// only in the cell of the larger of their first cells on each axis, which
// both cover whenever the boxes overlap, as cells grow with the coordinate.
// Up to SweptPairs lines in all, the sweep finds them.
void FindPairs(TStore &S)
{
    constexpr int MaxCells = 64;
    constexpr double Wide = 2 * BoxMargin;
    const std::vector<TSeg> &segA = S.SegA, &segB = S.SegB;
    const int na = int(segA.size()), nb = int(segB.size());
    if (na + nb <= SweptPairs) {
        FindPairsSwept(S);
        return;
    }
    double x0 = segB[0].X1, y0 = segB[0].Y1, x1 = segB[0].X2, y1 = segB[0].Y2;
    for (const TSeg &b : segB) {
        x0 = std::min(x0, b.X1);
        y0 = std::min(y0, b.Y1);
        x1 = std::max(x1, b.X2);
        y1 = std::max(y1, b.Y2);
    }
    x0 -= Wide;
    y0 -= Wide;
    x1 += Wide;
    y1 += Wide;
    const double w = x1 - x0, h = y1 - y0;
    // About one box of B per cell, no more cells than four per box.
    double cell = std::max(std::sqrt(w * h / nb), std::max(w, h) / (4.0 * nb));
    int nx = std::min(int(w / cell) + 1, 4 * nb), ny = std::min(int(h / cell) + 1, 4 * nb);
    while (int64_t(nx) * ny > 4 * int64_t(nb) + 16) {
        cell *= 1.5;
        nx = int(w / cell) + 1;
        ny = int(h / cell) + 1;
    }
    const double inv = 1 / cell;
    const auto cx = [&](double x) { return std::clamp(int((x - x0) * inv), 0, nx - 1); };
    const auto cy = [&](double y) { return std::clamp(int((y - y0) * inv), 0, ny - 1); };

    std::vector<TCellBox> &boxB = S.BoxB;
    std::vector<int> &start = S.CellStart, &items = S.CellItems, &always = S.Always;
    boxB.resize(size_t(nb));
    start.assign(size_t(nx) * size_t(ny) + 1, 0);
    for (int j = 0; j < nb; ++j) {
        const TSeg &b = segB[size_t(j)];
        TCellBox &c = boxB[size_t(j)];
        c = TCellBox{cx(b.X1 - Wide), cy(b.Y1 - Wide), cx(b.X2 + Wide), cy(b.Y2 + Wide)};
        if ((c.X2 - c.X1 + 1) * (c.Y2 - c.Y1 + 1) > MaxCells) {
            always.push_back(j);
            c.X1 = -1;
            continue;
        }
        for (int y = c.Y1; y <= c.Y2; ++y)
            for (int x = c.X1; x <= c.X2; ++x)
                ++start[size_t(y) * size_t(nx) + size_t(x) + 1];
    }
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    items.resize(size_t(start.back()));
    std::vector<int> &fill = S.Fill;
    fill.assign(start.begin(), start.end() - 1);
    for (int j = 0; j < nb; ++j) {
        const TCellBox &c = boxB[size_t(j)];
        if (c.X1 < 0)
            continue;
        for (int y = c.Y1; y <= c.Y2; ++y)
            for (int x = c.X1; x <= c.X2; ++x)
                items[size_t(fill[size_t(y) * size_t(nx) + size_t(x)]++)] = j;
    }

    for (int i = 0; i < na; ++i) {
        const TSeg &a = segA[size_t(i)];
        for (const int j : always)
            if (MayCross(a, segB[size_t(j)]))
                S.Found.emplace_back(i, j);
        const int ax1 = cx(a.X1), ay1 = cy(a.Y1), ax2 = cx(a.X2), ay2 = cy(a.Y2);
        if ((ax2 - ax1 + 1) * (ay2 - ay1 + 1) > MaxCells) {
            for (int j = 0; j < nb; ++j)
                if (boxB[size_t(j)].X1 >= 0 && MayCross(a, segB[size_t(j)]))
                    S.Found.emplace_back(i, j);
            continue;
        }
        for (int y = ay1; y <= ay2; ++y)
            for (int x = ax1; x <= ax2; ++x) {
                const size_t k = size_t(y) * size_t(nx) + size_t(x);
                for (int m = start[k]; m < start[k + 1]; ++m) {
                    const int j = items[size_t(m)];
                    const TCellBox &c = boxB[size_t(j)];
                    if (std::max(ax1, c.X1) == x && std::max(ay1, c.Y1) == y && MayCross(a, segB[size_t(j)]))
                        S.Found.emplace_back(i, j);
                }
            }
    }
}

// The cut of one line P against its candidates Others[Candidates[..]] (in
// that order), as the general cut makes it: a crossing at either end of P
// only marks that end as met; the others, each once, ordered by their
// distance from P's start, a later one after an equal one. Then the pieces
// and their touch entries.
template <class FPiece>
void CutLine(const TSeg &P, const std::vector<TSeg> &Others, const int *Candidates, int Count, TStore &S,
             std::vector<uint8_t> *Touch, std::vector<uint8_t> *Clear, bool Along, FPiece &&Piece)
{
    if (Count == 0) {
        // Most lines: one piece, met nowhere, clear of the other lines.
        if (Touch)
            Touch->push_back(0);
        if (Clear)
            Clear->push_back(ClearLine | ClearMiddle);
        Piece(P.P1, P.P2);
        return;
    }
    std::vector<T2DPoint> &cuts = S.Cuts;
    std::vector<double> &lengths = S.Lengths;
    std::vector<int> &by = S.By;
    cuts.clear();
    lengths.clear();
    by.clear();
    uint8_t ends = 0;
    // With Clear: whether every other line that crosses P or passes within
    // GeomAccuracy of it (a gap that the chaining lets pass) is found.
    bool sure = Clear != nullptr;
    for (int k = 0; k < Count; ++k) {
        const TSeg &o = Others[size_t(Candidates[k])];
        if (o.E == P.E) {
            sure = false;
            continue;
        }
        const auto offer = [&](const T2DPoint &c) {
            const bool atS = IsEqualPoints2D(c, P.P1), atE = IsEqualPoints2D(c, P.P2);
            if (atS || atE) {
                ends |= uint8_t((atS ? 1 : 0) | (atE ? 2 : 0));
                return;
            }
            if (std::any_of(cuts.begin(), cuts.end(), [&](const T2DPoint &q) { return IsEqualPoints2D(q, c); }))
                return;
            const double length = Distance2D(P.P1, c);
            size_t index = 0;
            while (index < lengths.size() && !(lengths[index] > length))
                ++index;
            lengths.insert(lengths.begin() + std::ptrdiff_t(index), length);
            cuts.insert(cuts.begin() + std::ptrdiff_t(index), c);
            if (Clear)
                by.insert(by.begin() + std::ptrdiff_t(index), k);
        };
        T2DPoint c;
        if (!IntersectSegments2D(P.P1, P.P2, o.P1, o.P2, c)) {
            sure = sure && (OneSide(P, o) || OneSide(o, P));
            if (Along)
                CollinearEnds(P.P1, P.P2, o.P1, o.P2, offer);
            continue;
        }
        offer(c);
    }

    const int m = int(cuts.size()) + 1;
    if (Touch)
        for (int k = 0; k < m; ++k)
            Touch->push_back(uint8_t((k > 0 ? 1 : ends & 1) | (k < m - 1 ? 2 : ends & 2)));
    if (Clear && !sure)
        Clear->insert(Clear->end(), size_t(m), uint8_t(0));
    else if (Clear) {
        // Whether a point of P lies farther than ClearReach from every
        // candidate but the one numbered Skip (the other lines lie farther
        // from all of P).
        const auto clearOf = [&](const T2DPoint &Q, int Skip) {
            for (int k = 0; k < Count; ++k)
                if (k != Skip && !ClearOf(Q, Others[size_t(Candidates[k])]))
                    return false;
            return true;
        };
        T2DPoint a = P.P1;
        for (int k = 0; k < m; ++k) {
            const T2DPoint b = k < m - 1 ? cuts[size_t(k)] : P.P2;
            uint8_t bits = ClearLine;
            if (k > 0 && CleanCrossing(P, Others[size_t(Candidates[by[size_t(k) - 1]])], a) &&
                clearOf(a, by[size_t(k) - 1]))
                bits |= ClearStart;
            if (clearOf(T2DPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}, -1))
                bits |= ClearMiddle;
            Clear->push_back(bits);
            a = b;
        }
    }
    T2DPoint a = P.P1;
    for (int k = 0; k < m; ++k) {
        const T2DPoint b = k < m - 1 ? cuts[size_t(k)] : P.P2;
        Piece(a, b);
        a = b;
    }
}

// The cut of A's and B's lines at each other: Room(extraA, extraB) is told
// how many more pieces than lines each side may get, then PieceA(i, p1, p2)
// and PieceB(j, p1, p2) receive the pieces of A's line i and B's line j in
// order. False, with nothing cut, where SplitLinesBoth does not apply.
template <class FRoom, class FPieceA, class FPieceB>
bool CutLines(const T2DElemList &A, const T2DElemList &B, std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB,
              std::vector<uint8_t> *ClearA, std::vector<uint8_t> *ClearB, bool Along, FRoom &&Room, FPieceA &&PieceA,
              FPieceB &&PieceB)
{
    const TThreadScratch<TStore> lease;
    TStore &s = lease.Store;
    const int na = A.Count(), nb = B.Count();
    if (na == 0 || nb == 0 || !ReadLines(A, s.SegA) || !ReadLines(B, s.SegB))
        return false;
    FindPairs(s);

    // The pairs from A's side, B indices ascending for each A element, and
    // from B's side, A indices ascending.
    std::vector<int> &startA = s.StartA, &pairsA = s.PairsA, &startB = s.StartB, &pairsB = s.PairsB;
    startA.assign(size_t(na) + 1, 0);
    startB.assign(size_t(nb) + 1, 0);
    for (const auto &[i, j] : s.Found) {
        ++startA[size_t(i) + 1];
        ++startB[size_t(j) + 1];
    }
    for (int i = 0; i < na; ++i)
        startA[size_t(i) + 1] += startA[size_t(i)];
    for (int j = 0; j < nb; ++j)
        startB[size_t(j) + 1] += startB[size_t(j)];
    pairsA.resize(s.Found.size());
    pairsB.resize(s.Found.size());
    std::vector<int> &fill = s.Fill;
    fill.assign(startA.begin(), startA.end() - 1);
    for (const auto &[i, j] : s.Found)
        pairsA[size_t(fill[size_t(i)]++)] = j;
    for (int i = 0; i < na; ++i)
        if (startA[size_t(i) + 1] - startA[size_t(i)] > 1)
            std::sort(pairsA.begin() + startA[size_t(i)], pairsA.begin() + startA[size_t(i) + 1]);
    fill.assign(startB.begin(), startB.end() - 1);
    for (int i = 0; i < na; ++i)
        for (int k = startA[size_t(i)]; k < startA[size_t(i) + 1]; ++k)
            pairsB[size_t(fill[size_t(pairsA[size_t(k)])]++)] = i;

    const int extra = int(std::min(pairsA.size(), 2 * (size_t(na) + size_t(nb))));
    Room(extra, extra);
    for (int i = 0; i < na; ++i)
        CutLine(s.SegA[size_t(i)], s.SegB, pairsA.data() + startA[size_t(i)], startA[size_t(i) + 1] - startA[size_t(i)],
                s, TouchA, ClearA, Along, [&](const T2DPoint &P1, const T2DPoint &P2) { PieceA(i, P1, P2); });
    for (int j = 0; j < nb; ++j)
        CutLine(s.SegB[size_t(j)], s.SegA, pairsB.data() + startB[size_t(j)], startB[size_t(j) + 1] - startB[size_t(j)],
                s, TouchB, ClearB, Along, [&](const T2DPoint &P1, const T2DPoint &P2) { PieceB(j, P1, P2); });
    return true;
}

// A piece of the line Source as the general cut makes it.
void AddPiece(T2DElemList &Dest, const T2DElement &Source, const T2DPoint &P1, const T2DPoint &P2)
{
    auto piece = std::make_unique<T2DLine>(P1, P2);
    piece->Data = Source.Data;
    piece->SetColor(Source.Color());
    Dest.Add(std::unique_ptr<T2DElement>(std::move(piece)));
}

} // namespace

namespace BooleanDetail {

bool SplitLinesBoth(const T2DElemList &A, const T2DElemList &B, T2DElemList &DestA, T2DElemList &DestB,
                    std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB, bool Along)
{
    // Room for the pieces at once, as the general cut makes.
    const auto room = [&](int ExtraA, int ExtraB) {
        DestA.Reserve(DestA.Count() + A.Count() + ExtraA);
        DestB.Reserve(DestB.Count() + B.Count() + ExtraB);
    };
    return CutLines(
        A, B, TouchA, TouchB, nullptr, nullptr, Along, room,
        [&](int I, const T2DPoint &P1, const T2DPoint &P2) { AddPiece(DestA, *A.Objects(I), P1, P2); },
        [&](int J, const T2DPoint &P1, const T2DPoint &P2) { AddPiece(DestB, *B.Objects(J), P1, P2); });
}

bool SplitLinesFlat(const T2DElemList &A, const T2DElemList &B, std::vector<TLinePiece> &PiecesA,
                    std::vector<TLinePiece> &PiecesB, std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB,
                    std::vector<uint8_t> *ClearA, std::vector<uint8_t> *ClearB, bool Along)
{
    PiecesA.clear();
    PiecesB.clear();
    for (std::vector<uint8_t> *c : {ClearA, ClearB})
        if (c)
            c->clear();
    const auto room = [&](int ExtraA, int ExtraB) {
        PiecesA.reserve(size_t(A.Count() + ExtraA));
        PiecesB.reserve(size_t(B.Count() + ExtraB));
    };
    return CutLines(
        A, B, TouchA, TouchB, ClearA, ClearB, Along, room,
        [&](int I, const T2DPoint &P1, const T2DPoint &P2) { PiecesA.push_back(TLinePiece{P1, P2, I}); },
        [&](int J, const T2DPoint &P1, const T2DPoint &P2) { PiecesB.push_back(TLinePiece{P1, P2, J}); });
}

} // namespace BooleanDetail
