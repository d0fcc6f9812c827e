// Round caps: the boxes of the pieces of an offset, the proof that a cap
// falls away whole, and the split that makes only the pieces it keeps. Not
// part of the library's interface.
#pragma once

#include "geometry/OffsetDetail2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/SpatialIndex2d.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace OffsetDetail {

// The box by which the split pairs pieces up: only pieces whose boxes meet
// (with a margin for the crossings reported a little outside an element) are
// tested for crossings; a piece without a usable box meets every other.
using TPieceBox = Elements2dDetail::TElemBox;

inline TPieceBox PieceBox(const T2DElement *E)
{
    return Elements2dDetail::ElemBox(E);
}

inline bool BoxesMeet(const TPieceBox &A, const TPieceBox &B, double Gap) noexcept
{
    return !A.Valid || !B.Valid || Elements2dDetail::BoxesOverlap(A, B, Gap);
}

// The margin by which the split pairs boxes up.
constexpr double SplitBoxMargin = 0.01;

// The boxes of the pieces of an offset (PieceBox) with a uniform grid over
// them, so that the pieces near a given box are found without a pass over
// all of them. Few pieces are simply scanned.
class TPieceBoxes
{
public:
    // Boxes is kept in Storage.
    TPieceBoxes(const T2DElemList &K, std::vector<TPieceBox> &Storage) : Boxes(Storage)
    {
        const int n = K.Count();
        Boxes.resize(size_t(n));
        for (int j = 0; j < n; ++j)
            Boxes[size_t(j)] = PieceBox(K.Objects(j));
        if (n < GridThreshold)
            return;
        FCells.BuildFrom(Boxes, SplitBoxMargin, MaxCellsPerBox);
        FIndexed = true;
        FSeen.assign(size_t(n), 0);
    }

    // The indices of the pieces whose boxes meet Box widened by Gap (all
    // pieces without a box, and all of them for a query without one),
    // ascending, in Result.
    void Near(const TPieceBox &Box, double Gap, std::vector<int> &Result)
    {
        Result.clear();
        const int n = int(Boxes.size());
        const auto scan = [&] {
            for (int j = 0; j < n; ++j)
                if (BoxesMeet(Box, Boxes[size_t(j)], Gap))
                    Result.push_back(j);
        };
        if (!FIndexed || !Box.Valid) {
            scan();
            return;
        }
        if (++FStamp == 0) {
            std::fill(FSeen.begin(), FSeen.end(), 0);
            FStamp = 1;
        }
        const auto take = [&](int j) {
            if (FSeen[size_t(j)] == FStamp)
                return;
            FSeen[size_t(j)] = FStamp;
            if (BoxesMeet(Box, Boxes[size_t(j)], Gap))
                Result.push_back(j);
        };
        for (const int j : FCells.Always())
            take(j);
        if (!FCells.ForEachIn(Box.x1 - Gap, Box.y1 - Gap, Box.x2 + Gap, Box.y2 + Gap, take)) {
            Result.clear();
            scan();
            return;
        }
        std::sort(Result.begin(), Result.end());
    }

    // Whether Near looks the boxes up in a grid rather than passing over
    // all of them.
    bool Indexed() const noexcept { return FIndexed; }

    std::vector<TPieceBox> &Boxes;

private:
    static constexpr int GridThreshold = 64;
    static constexpr int MaxCellsPerBox = 64;

    Elements2dDetail::TBoxCells FCells;
    bool FIndexed = false;
    std::vector<uint32_t> FSeen;
    uint32_t FStamp = 0;
};

// What CapFallsAway keeps from cap to cap within one offset. The turn it
// leaves out at each end of a cap, with its cosine and sine, for caps of
// radii within a hair of R: the caps of one run differ in radius by rounding
// only, and a turn taken for a radius a little above the cap's own is only
// wider (more cautious). And, where few pieces are passed over whole, the
// pieces whose boxes reach the boxes Ends around the last cap's ends, widened
// a little: the caps of two elements around one vertex share their ends, and
// the second takes the pieces of the first (more pieces to test is only more
// cautious).
struct TCapMemo
{
    explicit TCapMemo(std::vector<int> &ANear) : Near(ANear) {}

    double Rho = 0, R = 0;
    double Beta = 0, Cos = 1, Sin = 0;

    bool Found = false;
    TPieceBox Ends[2];
    std::vector<int> &Near;   // (the caller's scratch space)
};

// Whether the whole cap X can go without being cut (OffsetCaps2d.cpp).
bool CapFallsAway(const T2DArc &X, const T2DElemList &Src, int I, bool Closed, double Reach, const T2DElemList &K,
                  TPieceBoxes &Boxes, std::vector<int> &Candidates, TCapMemo &Memo);

// SplitElementsAtIntersections(W, K, P) where only the pieces that Drop (a
// piece, the index in W of what it was cut from) does not reject are
// wanted: the rest are measured on the stack and never made, and the pieces
// of a piece of W that Whole says falls away completely are not cut at all.
// Boxes holds K's (PieceBox); candidates is scratch space. The result:
// whether the split's first piece is in P.
template <class FWhole, class FDrop>
bool SplitKeeping(const T2DElemList &W, const T2DElemList &K, TPieceBoxes &Boxes, int KShift, T2DElemList &P,
                  std::vector<int> &candidates, FWhole &&Whole, FDrop &&Drop)
{
    T2DPointList cuts;
    bool first = true, firstKept = false;
    int w = 0;   // the piece of W being cut
    // A piece is measured on the stack and made only when it is kept.
    const auto offer = [&](auto &&Piece, const T2DElement &Of) {
        Piece.Data = Of.Data;
        Piece.SetColor(Of.Color());
        const bool keep = !Drop(Piece, w);
        if (first)
            firstKept = keep;
        first = false;
        if (!keep)
            return;
        std::unique_ptr<T2DElement> made;
        if constexpr (std::is_same_v<std::decay_t<decltype(Piece)>, T2DLine>)
            made = std::make_unique<T2DLine>(Piece.Pos1, Piece.Pos2);
        else
            made = std::make_unique<T2DArc>(Piece.Pos1, Piece.Pos2, Piece.Center, Piece.ArcDir);
        made->Data = Of.Data;
        made->SetColor(Of.Color());
        P.Add(std::move(made));
    };
    for (; w < W.Count(); ++w) {
        const T2DElement *x = W.Objects(w);
        if (!x || !(x->IsLine() || x->IsArc() || x->IsCircle()))
            continue;
        if (Whole(*x, w)) {
            first = false;
            continue;
        }
        Boxes.Near(Boxes.Boxes[size_t(w + KShift)], SplitBoxMargin, candidates);
        cuts.SetCount(0);
        CollectSplitPointsAmong(*x, K, candidates.data(), int(candidates.size()), cuts);
        if (x->IsCircle()) {
            const T2DCircle &c = static_cast<const T2DCircle &>(*x);
            if (cuts.Count() < 2) {
                std::unique_ptr<T2DElement> copy = c.MakeCopy();
                const bool keep = !Drop(*copy, w);
                if (first)
                    firstKept = keep;
                first = false;
                if (keep)
                    P.Add(std::move(copy));
                continue;
            }
            for (int k = 0; k < cuts.Count(); ++k) {
                const T2DPoint &a = cuts[k], &b = cuts[(k + 1) % cuts.Count()];
                T2DPoint m;
                if (Elements2dDetail::CirclePieceInHalves(c.Center, c.CirRadius, a, b, m)) {
                    offer(T2DArc(a, m, c.Center, true), c);
                    offer(T2DArc(m, b, c.Center, true), c);
                } else
                    offer(T2DArc(a, b, c.Center, true), c);
            }
            continue;
        }
        T2DPoint a, b;
        GetElemEndPoint(*x, true, a);
        for (int k = 0; k <= cuts.Count(); ++k) {
            if (k < cuts.Count())
                b = cuts[k];
            else
                GetElemEndPoint(*x, false, b);
            if (x->IsLine())
                offer(T2DLine(a, b), *x);
            else {
                const T2DArc &arc = static_cast<const T2DArc &>(*x);
                offer(T2DArc(a, b, arc.Center, arc.ArcDir), *x);
            }
            a = b;
        }
    }
    return firstKept;
}

} // namespace OffsetDetail
