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
#include <vector>

namespace OffsetDetail {

namespace {

using SplitDetail::TBoxGrid;

// The room of SplitOffsetPieces, kept per thread from call to call.
struct TPiecesStore
{
    std::vector<int> Candidates;

    void Recycle() noexcept
    {
        if (Candidates.capacity() > (size_t(1) << 16))
            Candidates = {};
        Candidates.clear();
    }
};

} // namespace

bool SplitOffsetPieces(const T2DElemList &Src, const T2DElemList &Others, std::vector<TOffsetPiece> &Dest)
{
    for (const T2DElement *p : Src)
        if (p && !p->IsLine() && !p->IsArc())
            return false;
    TBoxGrid grid(Others);
    const TThreadScratch<TPiecesStore> lease;
    std::vector<int> &candidates = lease.Store.Candidates;
    T2DPointList cuts;
    const int n = Src.Count();
    for (int i = 0; i < n; ++i) {
        const T2DElement *p = Src.Objects(i);
        if (!p)
            continue;
        cuts.SetCount(0);
        grid.QueryNext(i, p, Others, candidates);
        CollectSplitPointsAmong(*p, Others, candidates.data(), int(candidates.size()), cuts);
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
        const T2DPoint end = piece.P2;
        for (int k = 0; k <= cuts.Count(); ++k) {
            piece.P2 = k < cuts.Count() ? cuts[k] : end;
            Dest.push_back(piece);
            piece.P1 = piece.P2;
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
