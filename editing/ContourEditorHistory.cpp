#include "editing/ContourEditorHistory.h"

#include <array>
#include <unordered_set>

namespace {
using TShared = std::shared_ptr<const T2DElement>;
constexpr int BlockSize = 64;

// A block of consecutive element copies; unchanged blocks are shared by
// consecutive snapshots.
struct TBlock
{
    std::array<TShared, BlockSize> Items;
};

struct TElems
{
    std::vector<std::shared_ptr<const TBlock>> Blocks;
    int Count = 0;

    const TShared &At(int I) const { return Blocks[size_t(I / BlockSize)]->Items[size_t(I % BlockSize)]; }

    // A snapshot of List, reusing the copies of Prev wherever an element is
    // unchanged. Elements are matched by position; one insertion or deletion
    // shifts the match instead of breaking it.
    static TElems Take(const T2DElemList &List, const TElems *Prev)
    {
        TElems r;
        r.Count = List.Count();
        r.Blocks.reserve(size_t((r.Count + BlockSize - 1) / BlockSize));
        const int pn = Prev ? Prev->Count : 0;
        int shift = 0;
        auto match = [&](const T2DElement *E, int J) -> const TShared * {
            if (J < 0 || J >= pn)
                return nullptr;
            const TShared &s = Prev->At(J);
            return (E && s && SameElement2D(*s, *E)) || (!E && !s) ? &s : nullptr;
        };
        // The new copies of one snapshot are owned together: one
        // reference-counted owner instead of a count per element. States
        // are never dropped one by one, so this keeps nothing alive longer.
        std::shared_ptr<std::vector<std::unique_ptr<const T2DElement>>> copies;
        auto copy = [&](const T2DElement &E) {
            if (!copies)
                copies = std::make_shared<std::vector<std::unique_ptr<const T2DElement>>>();
            copies->push_back(E.MakeCopy());
            return TShared(copies, copies->back().get());
        };
        std::array<TShared, BlockSize> items;
        for (int b = 0; b * BlockSize < r.Count; ++b) {
            const int n = std::min(BlockSize, r.Count - b * BlockSize);
            // The common case first: the block of the previous snapshot holds
            // these very elements unchanged (no reference counts touched).
            if (shift == 0 && Prev && b < int(Prev->Blocks.size())) {
                const auto &pb = Prev->Blocks[size_t(b)];
                bool same = n == BlockSize ? b * BlockSize + n <= pn : pn == b * BlockSize + n;
                for (int k = 0; same && k < n; ++k) {
                    const T2DElement *e = List.Objects(b * BlockSize + k);
                    const T2DElement *q = pb->Items[size_t(k)].get();
                    same = e ? q && SameElement2D(*q, *e) : !q;
                }
                if (same) {
                    r.Blocks.push_back(pb);
                    continue;
                }
            }
            for (int k = 0; k < n; ++k) {
                const int i = b * BlockSize + k;
                const T2DElement *e = List.Objects(i);
                const TShared *m = match(e, i + shift);
                if (!m && (m = match(e, i + shift + 1)))
                    ++shift;
                else if (!m && (m = match(e, i + shift - 1)))
                    --shift;
                items[size_t(k)] = m ? *m : e ? copy(*e) : TShared();
            }
            auto blk = std::make_shared<TBlock>();
            for (int k = 0; k < n; ++k)
                blk->Items[size_t(k)] = std::move(items[size_t(k)]);
            r.Blocks.push_back(std::move(blk));
        }
        return r;
    }

    // Copies into List, re-expressed by M unless it is the identity.
    void Put(T2DElemList &List, const T2DMatrix &M, bool Transform) const
    {
        List.Clear();
        List.Reserve(Count);
        for (int i = 0; i < Count; ++i) {
            const TShared &s = At(i);
            if (!s) {
                List.Add(static_cast<T2DElement *>(nullptr));
                continue;
            }
            std::unique_ptr<T2DElement> c = s->MakeCopy();
            if (Transform)
                c->Transform(M);
            List.Add(std::move(c));
        }
    }
};

bool SameTag(const Variant &A, const Variant &B)
{
    // Strict: of one type and equal ("1" and 1 differ here).
    return A.VarType() == B.VarType() && (A.IsEmpty() || A == B);
}

inline bool Eq(const T2DPoint &P, const T2DPoint &Q)
{
    return P.x == Q.x && P.y == Q.y;
}
} // namespace

bool SameElement2D(const T2DElement &A, const T2DElement &B)
{
    if (A.ElType() != B.ElType() || A.Color() != B.Color() || A.Data != B.Data)
        return false;
    bool same;
    switch (A.ElType()) {
    case etLine: {
        const auto &a = static_cast<const T2DLine &>(A), &b = static_cast<const T2DLine &>(B);
        same = Eq(a.Pos1, b.Pos1) && Eq(a.Pos2, b.Pos2);
        break;
    }
    case etArc: {
        const auto &a = static_cast<const T2DArc &>(A), &b = static_cast<const T2DArc &>(B);
        same = Eq(a.Pos1, b.Pos1) && Eq(a.Pos2, b.Pos2) && Eq(a.Center, b.Center) && a.ArcDir == b.ArcDir;
        break;
    }
    case etCircle: {
        const auto &a = static_cast<const T2DCircle &>(A), &b = static_cast<const T2DCircle &>(B);
        same = Eq(a.Center, b.Center) && a.CirRadius == b.CirRadius && a.Dir == b.Dir;
        break;
    }
    case etEllipse: {
        const auto &a = static_cast<const T2DEllipse &>(A), &b = static_cast<const T2DEllipse &>(B);
        same = Eq(a.Center, b.Center) && a.MajorRadius == b.MajorRadius && a.MinorRadius == b.MinorRadius &&
               a.MajorAxisAngle == b.MajorAxisAngle && a.Dir == b.Dir;
        break;
    }
    case etList: {
        const T2DElemList &a = A.AsList(), &b = B.AsList();
        same = a.Count() == b.Count() && a.OwnsObjects() == b.OwnsObjects();
        for (int i = 0; same && i < a.Count(); ++i) {
            const T2DElement *x = a.Objects(i), *y = b.Objects(i);
            same = (x == nullptr) == (y == nullptr) && (!x || SameElement2D(*x, *y));
        }
        break;
    }
    default:
        // A kind this code does not know: never taken for unchanged.
        return false;
    }
    return same && SameTag(A.Tag, B.Tag);
}

struct TEditedContour::TState
{
    TElems Contour, Aux;
    T2DMatrix Matrix;
};

TEditedContour::TEditedContour(T2DElemList *Aux) : FAux(Aux) {}

TEditedContour::~TEditedContour() = default;

void TEditedContour::Changed()
{
    if (CanRedo())
        // The state undone to becomes the newest before the new one.
        FHistory.push_back(std::make_unique<TState>(*FHistory[size_t(FHistoryIndex)]));
    // The state on screen is FHistory[FHistoryIndex]: share against it when
    // it is in the same axes (it is what the contour was restored from).
    const TState *base = FHistory.empty() ? nullptr : FHistory[size_t(FHistoryIndex)].get();
    if (base && !(base->Matrix == FContMatrix))
        base = nullptr;
    auto s = std::make_unique<TState>();
    s->Contour = TElems::Take(*this, base ? &base->Contour : nullptr);
    if (FAux)
        s->Aux = TElems::Take(*FAux, base ? &base->Aux : nullptr);
    s->Matrix = FContMatrix;
    FHistory.push_back(std::move(s));
    FHistoryIndex = HistoryCount() - 1;
}

void TEditedContour::Restore(int Index)
{
    const TState &s = *FHistory[size_t(Index)];
    const bool moved = !(s.Matrix == FContMatrix);
    // Snapshot axes -> object XY -> the current axes.
    const T2DMatrix m = Multiply2DMatrix(FContMatrix, Invert2DMatrix(s.Matrix));
    s.Contour.Put(*this, m, moved);
    if (FAux)
        s.Aux.Put(*FAux, m, moved);
}

void TEditedContour::Undo()
{
    if (!CanUndo())
        return;
    --FHistoryIndex;
    Restore(FHistoryIndex);
}

void TEditedContour::Redo()
{
    if (!CanRedo())
        return;
    ++FHistoryIndex;
    Restore(FHistoryIndex);
}

size_t TEditedContour::ElementBytes(const T2DElement &E)
{
    switch (E.ElType()) {
    case etLine:
        return sizeof(T2DLine);
    case etArc:
        return sizeof(T2DArc);
    case etCircle:
        return sizeof(T2DCircle);
    case etEllipse:
        return sizeof(T2DEllipse);
    case etList: {
        size_t n = sizeof(T2DElemList);
        for (const T2DElement *e : E.AsList())
            n += sizeof(void *) + (e ? ElementBytes(*e) : 0);
        return n;
    }
    default:
        return sizeof(T2DElement);
    }
}

size_t TEditedContour::HistoryBytes() const
{
    std::unordered_set<const void *> blocks, elems;
    size_t n = 0;
    for (const auto &s : FHistory) {
        n += sizeof(TState);
        for (const TElems *list : {&s->Contour, &s->Aux}) {
            n += list->Blocks.capacity() * sizeof(list->Blocks[0]);
            for (const auto &b : list->Blocks) {
                if (!blocks.insert(b.get()).second)
                    continue;
                // The block and its control block.
                n += sizeof(TBlock) + 2 * sizeof(void *);
                for (const TShared &e : b->Items)
                    if (e && elems.insert(e.get()).second)
                        n += ElementBytes(*e) + 2 * sizeof(void *);
            }
        }
    }
    return n;
}

// --- TEditedObject ---------------------------------------------------------------------------

TEditedObject::TEditedObject(T2DElement *Source) : OrigObj(Source), NewObj(Source->MakeCopy().release())
{
    if (Source->IsArc())
        ArcAngle = Source->AsArc().ArcAngle();
}

TEditedObject::~TEditedObject()
{
    delete NewObj;
}

void TEditedObject::Revert()
{
    NewObj->Assign(*OrigObj);
}
