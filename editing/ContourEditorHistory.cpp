#include "editing/ContourEditorHistory.h"

#include "geometry/ElementHelpers2d.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>
#include <utility>

namespace {
using TShared = std::shared_ptr<const T2DElement>;
constexpr int BlockSize = 64;

// The new element copies of one snapshot. Lines, arcs and circles are made
// one after another in a few large buffers: a step that splits thousands of
// elements would otherwise pay the heap once per copy. Other kinds (and
// classes derived from these) are copied as they copy themselves. Nothing
// per element is kept beside the copies: the buffers are walked by the
// copies' own kinds.
class TCopyStore
{
public:
    // Copies of Sources in their order; Place receives each.
    template <class F>
    TCopyStore(const std::vector<const T2DElement *> &Sources, F &&Place)
    {
        size_t left = 0;
        for (const T2DElement *e : Sources)
            left += Slot(*e);
        std::byte *end = nullptr;
        for (const T2DElement *e : Sources) {
            const size_t n = Slot(*e);
            if (!n) {
                FOthers.push_back(e->MakeCopy());
                Place(FOthers.back().get());
                continue;
            }
            if (FBuffers.empty() || size_t(end - FBuffers.back().End) < n) {
                const size_t size = std::min(left, ChunkBytes);
                FBuffers.emplace_back(size);
                end = FBuffers.back().Data.get() + size;
            }
            TBuffer &b = FBuffers.back();
            Place(Make(*e, b.End));
            b.End += n;
            left -= n;
        }
    }
    TCopyStore(const TCopyStore &) = delete;
    TCopyStore &operator=(const TCopyStore &) = delete;

private:
    // Buffers stay below the size the heap maps afresh for each request:
    // the heap's freed memory (the elements a step replaced) is reused.
    static constexpr size_t ChunkBytes = 64 * 1024;
    // What the global operator new aligns every block to.
    static constexpr size_t Align = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    static_assert(alignof(T2DLine) <= Align && alignof(T2DArc) <= Align && alignof(T2DCircle) <= Align);

    struct TFree
    {
        void operator()(std::byte *P) const noexcept { ::operator delete(P); }
    };
    // The copies made in a buffer, [Data, End), are ended before it is
    // freed, also when a later copy throws.
    struct TBuffer
    {
        std::unique_ptr<std::byte, TFree> Data;
        std::byte *End;
        explicit TBuffer(size_t Size) : Data(static_cast<std::byte *>(::operator new(Size))), End(Data.get()) {}
        TBuffer(TBuffer &&B) noexcept : Data(std::move(B.Data)), End(std::exchange(B.End, nullptr)) {}
        TBuffer &operator=(TBuffer &&) = delete;
        ~TBuffer()
        {
            for (std::byte *p = Data.get(); p != End;) {
                auto *e = reinterpret_cast<T2DElement *>(p);
                p += Slot(*e);
                e->~T2DElement();
            }
        }
    };

    static constexpr size_t Round(size_t N) { return (N + Align - 1) / Align * Align; }

    // The bytes E takes in a buffer; 0 for a kind copied on the heap.
    static size_t Slot(const T2DElement &E)
    {
        using Elements2dDetail::IsExactly;
        if (IsExactly<T2DLine>(E))
            return Round(sizeof(T2DLine));
        if (IsExactly<T2DArc>(E))
            return Round(sizeof(T2DArc));
        if (IsExactly<T2DCircle>(E))
            return Round(sizeof(T2DCircle));
        return 0;
    }

    // What Assign copies, made at At.
    static T2DElement *Make(const T2DElement &E, std::byte *At)
    {
        T2DElement *c;
        if (E.IsLine()) {
            const auto &l = static_cast<const T2DLine &>(E);
            c = ::new (At) T2DLine(l.Pos1, l.Pos2);
        } else if (E.IsArc()) {
            const auto &a = static_cast<const T2DArc &>(E);
            c = ::new (At) T2DArc(a.Pos1, a.Pos2, a.Center, a.ArcDir);
        } else {
            const auto &o = static_cast<const T2DCircle &>(E);
            auto *circle = ::new (At) T2DCircle(o.Center, o.CirRadius);
            circle->Dir = o.Dir;
            c = circle;
        }
        c->Data = E.Data;
        c->Tag = E.Tag;
        c->SetColor(E.Color());
        return c;
    }

    std::vector<TBuffer> FBuffers;
    std::vector<std::unique_ptr<T2DElement>> FOthers;
};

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
        // The elements to copy and the places their copies go, made
        // together at the end: one reference-counted owner for all of them
        // instead of a count per element. States are never dropped one by
        // one, so this keeps nothing alive longer.
        std::vector<const T2DElement *> sources;
        std::vector<TShared *> places;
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
                items[size_t(k)] = m ? *m : TShared();
                if (!m && e)
                    sources.push_back(e);
            }
            auto blk = std::make_shared<TBlock>();
            for (int k = 0; k < n; ++k) {
                blk->Items[size_t(k)] = std::move(items[size_t(k)]);
                if (!blk->Items[size_t(k)] && List.Objects(b * BlockSize + k))
                    places.push_back(&blk->Items[size_t(k)]);
            }
            r.Blocks.push_back(std::move(blk));
        }
        if (!sources.empty()) {
            // The owner exists before the copies it owns are handed out.
            auto copies = std::make_shared<std::optional<TCopyStore>>();
            size_t next = 0;
            copies->emplace(sources, [&](const T2DElement *C) {
                *places[next++] = TShared(copies, C);
            });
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
