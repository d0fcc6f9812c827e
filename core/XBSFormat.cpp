// The in-memory tree of structured binary documents: identifiers, nodes,
// values, child operations and measures. The byte format is in XBSFormatIO.cpp.
#include "core/XBSFormat.h"
#include "core/XBSFormatImpl.h"

#include <QStringView>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

static_assert(sizeof(TXBSNode) == 64, "one node, one cache line: a document may hold millions");

// ===========================================================================
// Storage

namespace {

// Freed 2 MB blocks kept for the next documents, up to a bound: a program
// that loads big documents again and again then skips the page faults and the
// zeroing of fresh memory.
struct THugeBlockCache
{
    // With blocks of 2 MB, at most 64 MB stays mapped here while no document uses it.
    static constexpr size_t kMaxBlocks = 32;
    std::mutex lock;
    std::vector<void *> blocks;
};

THugeBlockCache &HugeCache()
{
    // Never destroyed: documents may outlive other statics.
    static THugeBlockCache *cache = [] {
        auto *c = new THugeBlockCache;
        c->blocks.reserve(THugeBlockCache::kMaxBlocks);
        return c;
    }();
    return *cache;
}

} // namespace

// Only requests of exactly kHugeBlock are served from the cache; other sizes are mapped anew. A
// cached block comes back with its old bytes, while a fresh mapping is zeroed, so a caller must
// not count on zeros.
void *TXBSStore::MapHuge(size_t n)
{
    if (n == kHugeBlock) {
        THugeBlockCache &c = HugeCache();
        std::lock_guard<std::mutex> guard(c.lock);
        if (!c.blocks.empty()) {
            void *p = c.blocks.back();
            c.blocks.pop_back();
            return p;
        }
    }
    // Map one huge page more than needed and cut the ends, for the alignment
    // huge pages need.
    const size_t len = n + kHugeBlock;
    void *raw = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    char *base = static_cast<char *>(raw);
    // Rounds up to the next multiple of kHugeBlock. With 2 MB blocks, n of 2 MB and a mapping from
    // 3 MB to 7 MB, aligned is 4 MB: the part from 3 to 4 MB is cut off in front and the part from
    // 6 to 7 MB behind.
    char *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(base) + kHugeBlock - 1) & ~(kHugeBlock - 1));
    if (aligned > base)
        ::munmap(base, size_t(aligned - base));
    char *end = base + len;
    if (end > aligned + n)
        ::munmap(aligned + n, size_t(end - (aligned + n)));
    ::madvise(aligned, n, MADV_HUGEPAGE);
    return aligned;
}

// The size must be the one given to MapHuge, since it decides both whether the block may be cached
// and how much is unmapped. A block beyond the cache's bound goes back to the system.
void TXBSStore::UnmapHuge(void *p, size_t n) noexcept
{
    if (n == kHugeBlock) {
        THugeBlockCache &c = HugeCache();
        std::lock_guard<std::mutex> guard(c.lock);
        if (c.blocks.size() < THugeBlockCache::kMaxBlocks) {
            c.blocks.push_back(p);   // can't throw: capacity reserved
            return;
        }
    }
    ::munmap(p, n);
}

// ===========================================================================
// Identifiers

TXBSIdentObj::TXBSIdentObj(const QByteArray &AName)
    : FName(AName), FHash(NameHash(AName))
{
}

// A new table starts with the empty name at index 0, which is also its place in the sort order, as
// the shortest name. Clear removes it like the others, and FindIdent enters it again when asked
// for it.
TXBSIdentTable::TXBSIdentTable(int ACapacity)
{
    Reserve(std::max(ACapacity, 1));
    FItems.push_back(std::make_unique<TXBSIdentObj>(QByteArray()));
    FItems.back()->FIndex = 0;
}

TXBSIdentTable::~TXBSIdentTable() = default;

void TXBSIdentTable::Reserve(int ACount)
{
    if (ACount > FCapacity) {
        FItems.reserve(size_t(ACount));
        FCapacity = ACount;
    }
}

void TXBSIdentTable::Grow()
{
    // Steps of 4 up to a capacity of 8, of 16 up to 64, then of a quarter. From the 20 entries of
    // a new document the capacity goes to 36, 52, 68 and 85.
    const int delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
    Reserve(FCapacity + delta);
}

// Keeps each FIndex equal to the position in FItems from From onwards. IndexOfIdent relies on
// this, so it must follow an insertion that is not at the end.
void TXBSIdentTable::Renumber(int From) noexcept
{
    for (size_t i = size_t(From); i < FItems.size(); ++i)
        FItems[i]->FIndex = int(i);
}

// Nodes hold plain pointers to identifiers, so removed ones are moved to FRetired instead of being
// destroyed at once; ResetTree calls PurgeRetired when the nodes are gone. The index -1 makes
// IndexOfIdent reject them, and the cache is emptied because it would otherwise still hand them
// out. Reserving first means the moves cannot fail half way.
void TXBSIdentTable::Clear()
{
    FRetired.reserve(FRetired.size() + FItems.size());
    for (auto &item : FItems) {
        item->FIndex = -1;
        FRetired.push_back(std::move(item));
    }
    FItems.clear();
    FItems.shrink_to_fit();
    FCapacity = 0;
    FCache.fill(nullptr);
}

void TXBSIdentTable::Assign(const TXBSIdentTable &Source)
{
    if (&Source == this)
        return;
    Clear();
    Reserve(Source.Count());
    for (const auto &item : Source.FItems)
        Append(item->Name());
}

// Orders by length first and by bytes second, so "b" comes before "aa". The binary search in
// FindIdent depends on this order. Empty names skip memcmp, as their data pointer may be null.
static int CompareIdent(QByteArrayView a, QByteArrayView b) noexcept
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.size() ? std::memcmp(a.data(), b.data(), size_t(a.size())) : 0;
}

TXBSIdentObj *TXBSIdentTable::FindIdent(QByteArrayView Ident)
{
    // Writers name nodes from a handful of keys over and over: a small cache
    // by name hash answers most lookups with one comparison.
    const uint32_t h = uint32_t(TXBSIdentObj::NameHash(Ident));
    // The slot is taken by reference, so the assignments in the return statements below refresh
    // the cache. A hit is confirmed by comparing the names; two names sharing a slot merely push
    // each other out. The mask acts as a remainder only while the cache size is a power of two.
    TXBSIdentObj *&slot = FCache[(h ^ (h >> 11) ^ uint32_t(Ident.size())) & (FCache.size() - 1)];
    if (slot && CompareIdent(slot->Name(), Ident) == 0)
        return slot;
    // When the name is absent, lo ends at the place where it belongs. Looking for "b" among "",
    // "a", "cc": mid 1 gives lo 2, mid 2 gives hi 1, and "b" is inserted at 2, before "cc".
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareIdent(FItems[size_t(mid)]->Name(), Ident);
        if (c == 0)
            return slot = FItems[size_t(mid)].get();
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    if (Count() == FCapacity)
        Grow();
    auto obj = std::make_unique<TXBSIdentObj>(Ident.toByteArray());
    TXBSIdentObj *result = obj.get();
    FItems.insert(FItems.begin() + lo, std::move(obj));
    Renumber(lo);
    return slot = result;
}

int TXBSIdentTable::IndexOfIdent(const TXBSIdentObj *Ident) const noexcept
{
    // FIndex is believed only if that slot holds this very object, so an identifier of another
    // table or a retired one gives -1 without a search.
    if (Ident && Ident->FIndex >= 0 && Ident->FIndex < Count() && FItems[size_t(Ident->FIndex)].get() == Ident)
        return Ident->FIndex;
    return -1;
}

TXBSIdentObj *TXBSIdentTable::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)].get();
}

// Adds at the end without looking for duplicates or a place. The caller must supply names in
// CompareIdent order if FindIdent is to search the table afterwards.
TXBSIdentObj *TXBSIdentTable::Append(const QByteArray &Name)
{
    if (Count() == FCapacity)
        Grow();
    FItems.push_back(std::make_unique<TXBSIdentObj>(Name));
    FItems.back()->FIndex = Count() - 1;
    return FItems.back().get();
}

// ===========================================================================
// Nodes: construction, storage of values and children

TXBSNode::TXBSNode(TXBSDoc *ADoc)
    : FDoc(ADoc), FOwner(nullptr), FIdent(nullptr), FInt(0)
{
}

TXBSNode::TXBSNode(ChildTag, TXBSDoc *ADoc, TXBSNode *AOwner, TXBSIdentObj *AIdent) noexcept
    : FDoc(ADoc), FOwner(AOwner), FIdent(AIdent), FInt(0)
{
}

TXBSNode::~TXBSNode()
{
    // Children are freed by their document (FreeChildren), never recursively
    // here: a deep tree must not exhaust the stack.
    if (FFlags & nfTextOwned)
        std::free(const_cast<char *>(FText));
    if (FFlags & nfDataOwned)
        std::free(FData);
    if (FFlags & nfItemsOwned)
        std::free(FItems);
}

// A data block of Count bytes: owned (freed with the node) or in the store.
TXBSNode::TData *TXBSNode::NewDataBlock(int Count, bool Owned)
{
    ClearData();
    if (Count <= 0)
        return nullptr;
    // The header and the bytes share one allocation, so freeing or reallocating FData covers both.
    const size_t bytes = sizeof(TData) + size_t(Count);
    void *p = Owned ? TXBSStore::Malloc(bytes) : FDoc->FStore->AllocBytes(bytes);
    FData = static_cast<TData *>(p);
    FData->Size = FData->Capacity = Count;
    if (Owned) {
        FFlags |= nfDataOwned;
        NoteOwned();
    }
    return FData;
}

// Gives the owned data block room for ACapacity bytes (Size unchanged).
void TXBSNode::ResizeOwnedData(int64_t ACapacity)
{
    // Keeps the header and the bytes together within a signed 32-bit size, which is what the Size
    // and Capacity fields can hold.
    if (ACapacity > INT32_MAX - int64_t(sizeof(TData)))
        throw EWriteError(QString::fromLatin1(SysConst::SWriteError));
    const int32_t size = FData ? FData->Size : 0;
    void *p;
    // Only a heap block can be given to realloc; a block in the store is copied out into a new
    // heap block. FData is replaced after success, so running out of memory leaves the node with
    // its old block.
    if (FData && (FFlags & nfDataOwned)) {
        p = std::realloc(FData, sizeof(TData) + size_t(ACapacity));
        if (!p)
            throw std::bad_alloc();
    } else {
        p = TXBSStore::Malloc(sizeof(TData) + size_t(ACapacity));
        if (size)
            std::memcpy(static_cast<TData *>(p)->Bytes(), FData->Bytes(), size_t(std::min<int64_t>(size, ACapacity)));
        FFlags |= nfDataOwned;
        NoteOwned();
    }
    FData = static_cast<TData *>(p);
    FData->Size = int32_t(std::min<int64_t>(size, ACapacity));
    FData->Capacity = int32_t(ACapacity);
}

TXBSNode *TXBSNode::Create(TXBSNode *AOwner, QByteArrayView AName)
{
    return AOwner->NodeNew(AName);
}

void TXBSNode::ClearValue() noexcept
{
    if (FFlags & nfTextOwned) {
        std::free(const_cast<char *>(FText));
        FFlags &= uint8_t(~nfTextOwned);
    }
    FVType = varEmpty;
    FInt = 0;
    FTextLen = 0;
}

// A block in the store is merely forgotten here; its bytes stay there until the document gives the
// whole store back.
void TXBSNode::ClearData() noexcept
{
    if (FFlags & nfDataOwned) {
        std::free(FData);
        FFlags &= uint8_t(~nfDataOwned);
    }
    FData = nullptr;
}

// Tells ReleaseNodes that some node has heap blocks to free, as without the mark it skips the walk
// over the tree. The root is left out because it is not among the nodes walked: its own blocks are
// freed by its own calls or its destructor.
void TXBSNode::NoteOwned() noexcept
{
    if (this != FDoc)
        FDoc->FStore->FAnyOwned = true;
}

// The old value is freed before Units is read, so Units must not point into text this node owns.
// An empty text keeps the type varUString with a length of 0 and no block.
void TXBSNode::SetTextOwned(const char16_t *Units, int Len)
{
    ClearValue();
    FVType = varUString;
    if (Len > 0) {
        void *p = TXBSStore::Malloc(size_t(Len) * 2);
        std::memcpy(p, Units, size_t(Len) * 2);
        FText = static_cast<const char *>(p);
        FTextLen = Len;
        FFlags |= nfTextOwned;
        NoteOwned();
    }
}

void TXBSNode::MakeDataOwned()
{
    if ((FFlags & nfDataOwned) || !FData)
        return;
    ResizeOwnedData(FData->Size);
}

// Moves text and data out of the store into heap blocks, so that they survive the release of the
// store. Values without text sit in the node itself and need nothing.
void TXBSNode::MakeOwned()
{
    if (FVType == varUString && FTextLen > 0 && !(FFlags & nfTextOwned))
        SetTextOwned(reinterpret_cast<const char16_t *>(FText), FTextLen);
    MakeDataOwned();
}

void TXBSNode::ReserveItems(int ACount)
{
    if (ACount <= FCapacity)
        return;
    // Lists of up to 16 children live in the store and cost no heap call. With the doubling in
    // NewChild the capacities 4, 8 and 16 come from the store, and 32 is the first on the heap;
    // from then on the list grows by realloc.
    if (ACount <= 16 && !(FFlags & nfItemsOwned)) {
        TXBSNode **items = FDoc->FStore->AllocItems(size_t(ACount));
        if (FCount)
            std::memcpy(items, FItems, size_t(FCount) * sizeof(TXBSNode *));
        FItems = items;
    } else if (FFlags & nfItemsOwned) {
        void *p = std::realloc(FItems, size_t(ACount) * sizeof(TXBSNode *));
        if (!p)
            throw std::bad_alloc();
        FItems = static_cast<TXBSNode **>(p);
    } else {
        auto **items = static_cast<TXBSNode **>(TXBSStore::Malloc(size_t(ACount) * sizeof(TXBSNode *)));
        if (FCount)
            std::memcpy(items, FItems, size_t(FCount) * sizeof(TXBSNode *));
        FItems = items;
        FFlags |= nfItemsOwned;
        NoteOwned();
    }
    FCapacity = ACount;
}

// The limit keeps the doubled capacity within an int. The node is made before FCount is raised, so
// a failure leaves the list as it was. The name is taken as an identifier of this document; a null
// one makes the node unnamed.
TXBSNode *TXBSNode::NewChild(TXBSIdentObj *AIdent)
{
    if (FCount == FCapacity) {
        if (FCapacity >= INT32_MAX / 2)
            throw EListError(QStringLiteral("Too many child nodes"));
        ReserveItems(FCapacity < 4 ? 4 : FCapacity * 2);
    }
    TXBSNode *n = FDoc->FStore->NewNode(FDoc, this, AIdent);
    FItems[FCount++] = n;
    return n;
}

TXBSIdentObj *TXBSNode::EnterName(QByteArrayView AName)
{
    // The empty name is entered into the table too, but makes the node unnamed.
    TXBSIdentObj *id = FDoc->FIdentTable->FindIdent(AName);
    return AName.isEmpty() ? nullptr : id;
}

// Frees the subtrees of all children, without recursion.
void TXBSNode::FreeChildren() noexcept
{
    // At the root every node of the document goes, so the whole store is released in one step
    // instead of node by node. The root keeps its own value and data.
    if (this == FDoc) {
        static_cast<TXBSDoc *>(this)->ReleaseNodes(true);
        return;
    }
    if (FCount == 0)
        return;
    TXBSStore &store = *FDoc->FStore;
    std::vector<TXBSNode *> stack(FItems, FItems + FCount);
    FCount = 0;
    while (!stack.empty()) {
        TXBSNode *n = stack.back();
        stack.pop_back();
        // The children are put on the stack before their parent is freed, because its list must
        // not be read afterwards.
        stack.insert(stack.end(), n->FItems, n->FItems + n->FCount);
        store.FreeNode(n);
    }
}

// ===========================================================================
// Structure

QByteArray TXBSNode::Name() const
{
    return FIdent ? FIdent->Name() : QByteArray();
}

void TXBSNode::SetName(QByteArrayView AName)
{
    FIdent = EnterName(AName);
}

// Counts the descendants without the node itself. Leaves are not put on the stack, as they add
// nothing, and the 64-bit sum is clamped to INT32_MAX.
int TXBSNode::RecursiveCount() const
{
    int64_t total = 0;
    std::vector<const TXBSNode *> stack{this};
    while (!stack.empty()) {
        const TXBSNode *n = stack.back();
        stack.pop_back();
        total += n->FCount;
        for (int i = 0; i < n->FCount; ++i)
            if (n->FItems[i]->FCount)
                stack.push_back(n->FItems[i]);
    }
    return int(std::min<int64_t>(total, INT32_MAX));
}

TXBSNode *TXBSNode::GetNode(int Index) const
{
    if (Index < 0 || Index >= FCount)
        RaiseListIndexError(Index);
    return FItems[Index];
}

TXBSNode *TXBSNode::NodeNew(QByteArrayView AName)
{
    return NewChild(EnterName(AName));
}

TXBSNode *TXBSNode::FindNode(QByteArrayView AName) const noexcept
{
    return FindNodeByHash(TXBSIdentObj::NameHash(AName));
}

// The first match in list order wins, so when several children share a name the later ones are
// reached by index.
TXBSNode *TXBSNode::FindNodeByHash(int32_t AHash) const noexcept
{
    for (int i = 0; i < FCount; ++i)
        if (FItems[i]->NameHash() == AHash)
            return FItems[i];
    return nullptr;
}

// Returns the existing child untouched, with its value and children; a new one is appended empty.
TXBSNode *TXBSNode::FindOrCreate(QByteArrayView AName)
{
    TXBSNode *n = FindNode(AName);
    return n ? n : NodeNew(AName);
}

// The node is taken out of the parent's list before it is freed, so the list does not hold a dead
// pointer. Removing index 1 of 4 moves two pointers down. After the call the pointer to this node
// and those into its subtree are invalid.
void TXBSNode::Delete()
{
    // A root belongs to whoever created its document.
    if (!FOwner)
        return;
    TXBSNode *parent = FOwner;
    TXBSNode **end = parent->FItems + parent->FCount;
    TXBSNode **pos = std::find(parent->FItems, end, this);
    if (pos == end)
        return;
    std::memmove(pos, pos + 1, size_t(end - pos - 1) * sizeof(TXBSNode *));
    --parent->FCount;
    FreeChildren();
    FDoc->FStore->FreeNode(this);
}

bool TXBSNode::DeleteNode(QByteArrayView AName)
{
    TXBSNode *n = FindNode(AName);
    if (!n)
        return false;
    n->Delete();
    return true;
}

void TXBSNode::NodesClear()
{
    FreeChildren();
}

// Drops children, value and data but keeps the name; NodesClear drops the children alone. For the
// root the document does the work, and it empties the identifier table as well.
void TXBSNode::Clear()
{
    if (this == FDoc) {
        FDoc->Clear();
        return;
    }
    FreeChildren();
    ClearValue();
    ClearData();
}

bool TXBSNode::IsEmpty() const noexcept
{
    return FVType == varEmpty && FCount == 0 && DataSize() == 0;
}

// Walks up the owners, so the cost is the depth of the node. A node counts as being in its own
// subtree.
bool TXBSNode::IsInSubtreeOf(const TXBSNode *Node) const noexcept
{
    for (const TXBSNode *n = this; n; n = n->FOwner)
        if (n == Node)
            return true;
    return false;
}

// Copies value and data of Source; texts and data go to this document's storage.
void TXBSNode::CopyValueFrom(const TXBSNode *Source)
{
    // Clearing comes first, so Source must be another node.
    ClearValue();
    ClearData();
    FVType = Source->FVType;
    if (FVType == varUString) {
        if (Source->FTextLen > 0) {
            // The root's text and data go to the heap because the root outlives the store's
            // contents. For other nodes they go to the store, where they need no freeing of their
            // own and leave the store's FAnyOwned mark unset.
            if (this == FDoc) {
                SetTextOwned(reinterpret_cast<const char16_t *>(Source->FText), Source->FTextLen);
            } else {
                void *p = FDoc->FStore->AllocBytes(size_t(Source->FTextLen) * 2);
                std::memcpy(p, Source->FText, size_t(Source->FTextLen) * 2);
                FText = static_cast<const char *>(p);
                FTextLen = Source->FTextLen;
            }
        }
    } else {
        // Copies float values as well, which relies on FDouble sharing its storage with FInt.
        FInt = Source->FInt;
    }
    if (const int size = Source->DataSize(); size > 0)
        std::memcpy(NewDataBlock(size, this == FDoc)->Bytes(), Source->FData->Bytes(), size_t(size));
}

void TXBSNode::SetDataOwned(const void *Buffer, int Count)
{
    if (TData *d = NewDataBlock(Count, true))
        std::memcpy(d->Bytes(), Buffer, size_t(Count));
}

// Deep copies of Source's children appended to this node, without recursion.
// Names are entered by text into this document, each distinct one looked up once.
void TXBSNode::CopyChildren(const TXBSNode *Source)
{
    if (Source->FCount == 0)
        return;
    TXBSIdentTable &table = *FDoc->FIdentTable;
    const TXBSIdentTable *srcTable = Source->FDoc->FIdentTable.get();
    // Indexed by the position in the source's table: each name is searched for in this document at
    // its first use, and later nodes with that name take the pointer from here.
    std::vector<TXBSIdentObj *> map(size_t(srcTable->Count()), nullptr);
    bool emptyEntered = false;
    auto mapIdent = [&](const TXBSIdentObj *id) -> TXBSIdentObj * {
        if (!id || id->Name().isEmpty()) {
            // Enters the empty name into the table once, as EnterName does for an unnamed node,
            // though the node itself gets a null identifier.
            if (!emptyEntered) {
                table.FindIdent(QByteArrayView());
                emptyEntered = true;
            }
            return nullptr;
        }
        const int ix = srcTable->IndexOfIdent(id);
        if (ix < 0)
            return table.FindIdent(id->Name());
        if (!map[size_t(ix)])
            map[size_t(ix)] = table.FindIdent(id->Name());
        return map[size_t(ix)];
    };

    struct Pair
    {
        TXBSNode *dst;
        const TXBSNode *src;
    };
    std::vector<Pair> stack{{this, Source}};
    TXBSStore &store = *FDoc->FStore;
    while (!stack.empty()) {
        const Pair p = stack.back();
        stack.pop_back();
        // Making room for the whole list first lets the loop store the pointers without a capacity
        // check. The copies are added after children already present and keep the source's order.
        p.dst->ReserveItems(p.dst->FCount + p.src->FCount);
        for (int i = 0; i < p.src->FCount; ++i) {
            const TXBSNode *s = p.src->FItems[i];
            TXBSNode *d = store.NewNode(FDoc, p.dst, mapIdent(s->FIdent));
            p.dst->FItems[p.dst->FCount++] = d;
            d->CopyValueFrom(s);
            if (s->FCount)
                stack.push_back({d, s});
        }
    }
}

void TXBSNode::Assign(const TXBSNode *Source)
{
    if (this == FDoc) {
        FDoc->Assign(Source);
        return;
    }
    if (!Source || Source == this)
        return;
    if (Source->FDoc == FDoc && Source->IsInSubtreeOf(this)) {
        // Clearing this node would free the source: copy it aside first.
        TXBSDoc copy;
        copy.AssignFrom(Source);
        Assign(&copy);
        return;
    }
    FreeChildren();
    SetName(Source->FIdent ? QByteArrayView(Source->FIdent->Name()) : QByteArrayView());
    CopyValueFrom(Source);
    CopyChildren(Source);
}

// Takes over the children only. This node keeps its name, but its own value and data are cleared,
// not copied.
void TXBSNode::AssignChildren(const TXBSNode *Source)
{
    if (!Source)
        return;
    if (Source->FDoc == FDoc && Source->IsInSubtreeOf(this)) {
        TXBSDoc copy;
        copy.AssignFrom(Source);
        AssignChildren(&copy);
        return;
    }
    Clear();
    CopyChildren(Source);
}

// Looks through all descendants, each node before its children, and not at this node itself.
// Children are pushed last to first so that the first is popped first, which makes the result the
// earliest match in document order.
TXBSNode *TXBSNode::Search(QByteArrayView AName) const
{
    std::vector<const TXBSNode *> stack;
    for (int i = FCount - 1; i >= 0; --i)
        stack.push_back(FItems[i]);
    while (!stack.empty()) {
        const TXBSNode *n = stack.back();
        stack.pop_back();
        const QByteArrayView name = n->FIdent ? QByteArrayView(n->FIdent->Name()) : QByteArrayView();
        if (CompareIdent(name, AName) == 0)
            return const_cast<TXBSNode *>(n);
        for (int i = n->FCount - 1; i >= 0; --i)
            stack.push_back(n->FItems[i]);
    }
    return nullptr;
}

// Goes down one child per part: for "a/b" the first round looks up "a" from 0 to 1, the second "b"
// from 2 to the end. Parts may be empty, so an empty path looks for a child with the empty name
// and does not return this node. A missing part ends the loop with null.
TXBSNode *TXBSNode::SearchPath(QByteArrayView NodePath) const
{
    const TXBSNode *n = this;
    qsizetype start = 0;
    while (n) {
        const qsizetype slash = NodePath.indexOf('/', start);
        const qsizetype end = slash < 0 ? NodePath.size() : slash;
        n = n->FindNode(NodePath.sliced(start, end - start));
        if (slash < 0)
            break;
        start = slash + 1;
    }
    return const_cast<TXBSNode *>(n);
}

// ===========================================================================
// Values and data

QString TXBSNode::TextValue() const
{
    if (FTextLen <= 0)
        return QString();
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(FText), FTextLen);
}

Variant TXBSNode::Value() const
{
    // Integers of all widths are kept in FInt, and the cast restores the declared one: 255 in FInt
    // reads as 255 for varByte and as -1 for varShortInt. A type not listed reads as an empty
    // value.
    switch (FVType) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varBoolean: return Variant(FInt != 0);
    case varShortInt: return Variant(int8_t(FInt));
    case varByte: return Variant(uint8_t(FInt));
    case varSmallint: return Variant(int16_t(FInt));
    case varWord: return Variant(uint16_t(FInt));
    case varInteger: return Variant(int32_t(FInt));
    case varLongWord: return Variant(uint32_t(FInt));
    case varInt64: return Variant(int64_t(FInt));
    case varUInt64: return Variant(uint64_t(FInt));
    case varSingle: return Variant(float(FDouble));
    case varDouble: return Variant(FDouble);
    case varDate: return Variant::FromDateTime(FDouble);
    case varCurrency: return Variant::FromCurrencyScaled(FInt);
    case varUString: return Variant(TextValue());
    default: return Variant();
    }
}

// Both string types are stored as varUString, so the rest of the class tests for one text type.
// The data block is left alone; SetValue is the variant that drops it.
void TXBSNode::StoreValue(const Variant &AValue)
{
    const TVarType t = AValue.VarType();
    if (t == varUString || t == varOleStr) {
        const QString &s = AValue.RawString();
        SetTextOwned(reinterpret_cast<const char16_t *>(s.constData()), int(s.size()));
        return;
    }
    ClearValue();
    FVType = t;
    // Currency is kept as its scaled integer, the form in which Value() gives it to
    // FromCurrencyScaled, so it must not take the floating-point branch.
    if (AValue.IsFloat() && t != varCurrency)
        FDouble = AValue.RawDouble();
    else
        FInt = AValue.RawInt();
}

void TXBSNode::SetValue(const Variant &AValue)
{
    ClearData();
    StoreValue(AValue);
}

bool TXBSNode::AsBool() const
{
    return FVType == varBoolean ? FInt != 0 : Value().AsBool();
}

// Like the other typed setters, replaces the value and leaves a data block in place; the Overwrite
// methods clear the data themselves.
void TXBSNode::SetAsBool(bool AValue)
{
    ClearValue();
    FVType = varBoolean;
    FInt = AValue ? 1 : 0;
}

int32_t TXBSNode::AsInteger() const
{
    // Shortcut for the two types that need no conversion; the rest go through Variant and follow
    // its rules, errors included.
    if (FVType == varInteger || FVType == varByte)
        return int32_t(FInt);
    return Value().AsInteger();
}

void TXBSNode::SetAsInteger(int32_t AValue)
{
    ClearValue();
    FVType = varInteger;
    FInt = AValue;
}

double TXBSNode::AsFloat() const
{
    if (FVType == varDouble || FVType == varDate)
        return FDouble;
    return Value().AsDouble();
}

void TXBSNode::SetAsFloat(double AValue)
{
    ClearValue();
    FVType = varDouble;
    FDouble = AValue;
}

QString TXBSNode::AsString() const
{
    if (FVType == varUString)
        return TextValue();
    return Value().AsString();
}

void TXBSNode::SetAsString(const QString &AValue)
{
    SetTextOwned(reinterpret_cast<const char16_t *>(AValue.constData()), int(AValue.size()));
}

// Replaces the value by the data, so the node has no value afterwards. A Count of 0 or less leaves
// it without data too.
void TXBSNode::SetData(const void *Buffer, int Count)
{
    ClearValue();
    SetDataOwned(Buffer, Count);
}

void TXBSNode::GetData(void *Buffer, int Count) const
{
    // The size must match exactly, so a buffer is not filled in part. For a node without data,
    // Count must be 0.
    if (Count != DataSize())
        throw EReadError(QStringLiteral("Invalid data size"));
    if (Count > 0)
        std::memcpy(Buffer, FData->Bytes(), size_t(Count));
}

// Creating the stream already clears the node's value, and destroying it fixes the final size of
// the data. The node must therefore outlive the stream, and its data should be read only after the
// stream is gone.
std::unique_ptr<TXBSDataStream> TXBSNode::GetDataStream()
{
    return std::make_unique<TXBSDataStream>(this);
}

bool TXBSNode::ValueEquals(const Variant &KeyValue) const
{
    // Compares text in place, without building a string for each child that a key query passes.
    if (FVType == varUString && KeyValue.IsString())
        return QStringView(reinterpret_cast<const char16_t *>(FText), FTextLen) == QStringView(KeyValue.RawString());
    return Value() == KeyValue;
}

// ===========================================================================
// Reading children

bool TXBSNode::ReadBool(QByteArrayView Name) const { return ReadBool(Name, false); }
// Default stands in for a missing child only. A child that exists is converted, even if it holds
// no value; the other Read methods with a default work alike.
bool TXBSNode::ReadBool(QByteArrayView Name, bool Default) const
{
    const TXBSNode *n = FindNode(Name);
    return n ? n->AsBool() : Default;
}

int32_t TXBSNode::ReadInteger(QByteArrayView Name) const { return ReadInteger(Name, 0); }
int32_t TXBSNode::ReadInteger(QByteArrayView Name, int32_t Default) const
{
    const TXBSNode *n = FindNode(Name);
    return n ? n->AsInteger() : Default;
}

double TXBSNode::ReadFloat(QByteArrayView Name) const { return ReadFloat(Name, 0.0); }
double TXBSNode::ReadFloat(QByteArrayView Name, double Default) const
{
    const TXBSNode *n = FindNode(Name);
    return n ? n->AsFloat() : Default;
}

TDateTime TXBSNode::ReadDateTime(QByteArrayView Name) const { return ReadDateTime(Name, 0.0); }
TDateTime TXBSNode::ReadDateTime(QByteArrayView Name, TDateTime Default) const
{
    const TXBSNode *n = FindNode(Name);
    // Reads through AsFloat, so a child stored as a plain number is accepted as a date too.
    return n ? n->AsFloat() : Default;
}

QString TXBSNode::ReadString(QByteArrayView Name) const { return ReadString(Name, QString()); }
QString TXBSNode::ReadString(QByteArrayView Name, const QString &Default) const
{
    const TXBSNode *n = FindNode(Name);
    return n ? n->AsString() : Default;
}

Variant TXBSNode::ReadVariant(QByteArrayView Name) const
{
    const TXBSNode *n = FindNode(Name);
    return n ? n->Value() : Variant();
}

// False means that there is no such child and Buffer is untouched; a child whose data has another
// size raises in GetData.
bool TXBSNode::ReadData(QByteArrayView Name, void *Buffer, int Count) const
{
    const TXBSNode *n = FindNode(Name);
    if (!n)
        return false;
    n->GetData(Buffer, Count);
    return true;
}

// ===========================================================================
// Writing children: each appends a new child

void TXBSNode::WriteBool(QByteArrayView Name, bool Value)
{
    // False is left out, and ReadBool without a default gives it back for the missing child.
    // Integer 0 and empty text are treated the same way.
    if (Value)
        NodeNew(Name)->SetAsBool(true);
}

void TXBSNode::WriteBool(QByteArrayView Name, bool Value, bool Default)
{
    // A value equal to Default is not stored, so the reader has to pass the same Default to get it
    // back.
    if (Value != Default)
        NodeNew(Name)->SetAsBool(Value);
}

void TXBSNode::WriteInteger(QByteArrayView Name, int32_t Value)
{
    if (Value != 0)
        NodeNew(Name)->SetAsInteger(Value);
}

void TXBSNode::WriteInteger(QByteArrayView Name, int32_t Value, int32_t Default)
{
    if (Value != Default)
        NodeNew(Name)->SetAsInteger(Value);
}

void TXBSNode::WriteFloat(QByteArrayView Name, double Value)
{
    // Zero is written too, unlike in WriteInteger. A second write under the same name adds a
    // second child, while the Read methods return the first; the Overwrite methods change a value
    // in place.
    NodeNew(Name)->SetAsFloat(Value);
}

void TXBSNode::WriteFloat(QByteArrayView Name, double Value, double Default)
{
    // A difference of up to 1e-12 counts as none: the child is left out and reads back as exactly
    // Default.
    if (std::fabs(Value - Default) > 1e-12)
        NodeNew(Name)->SetAsFloat(Value);
}

void TXBSNode::WriteDateTime(QByteArrayView Name, TDateTime Value)
{
    TXBSNode *n = NodeNew(Name);
    // The node is new and holds neither text nor data, so its fields can be set without clearing
    // anything.
    n->FVType = varDate;
    n->FDouble = Value;
}

void TXBSNode::WriteDateTime(QByteArrayView Name, TDateTime Value, TDateTime Default)
{
    if (Value != Default)
        WriteDateTime(Name, Value);
}

void TXBSNode::WriteString(QByteArrayView Name, const QString &Value)
{
    if (!Value.isEmpty())
        NodeNew(Name)->SetAsString(Value);
}

void TXBSNode::WriteString(QByteArrayView Name, const QString &Value, const QString &Default)
{
    if (Value != Default)
        NodeNew(Name)->SetAsString(Value);
}

void TXBSNode::WriteVariant(QByteArrayView Name, const Variant &Value)
{
    if (!Value.IsEmpty())
        NodeNew(Name)->StoreValue(Value);
}

void TXBSNode::WriteData(QByteArrayView Name, const void *Buffer, int Count)
{
    NodeNew(Name)->SetDataOwned(Buffer, Count);
}

// ===========================================================================
// Overwriting a child's value

void TXBSNode::OverwriteBool(QByteArrayView Name, bool Value)
{
    // No value is skipped here as a default: false has to replace a true that is already stored.
    // If several children bear the name, the first is changed. Children of the node itself remain.
    TXBSNode *n = FindOrCreate(Name);
    n->ClearData();
    n->SetAsBool(Value);
}

void TXBSNode::OverwriteInteger(QByteArrayView Name, int32_t Value)
{
    TXBSNode *n = FindOrCreate(Name);
    n->ClearData();
    n->SetAsInteger(Value);
}

void TXBSNode::OverwriteFloat(QByteArrayView Name, double Value)
{
    TXBSNode *n = FindOrCreate(Name);
    n->ClearData();
    n->SetAsFloat(Value);
}

void TXBSNode::OverwriteDateTime(QByteArrayView Name, TDateTime Value)
{
    FindOrCreate(Name)->SetValue(Variant::FromDateTime(Value));
}

void TXBSNode::OverwriteString(QByteArrayView Name, const QString &Value)
{
    TXBSNode *n = FindOrCreate(Name);
    n->ClearData();
    n->SetAsString(Value);
}

void TXBSNode::OverwriteVariant(QByteArrayView Name, const Variant &Value)
{
    // An empty value neither creates a child nor clears an existing one.
    if (!Value.IsEmpty())
        FindOrCreate(Name)->SetValue(Value);
}

// ===========================================================================
// Key queries

TXBSNode *TXBSNode::QueryNode(const Variant &KeyValue) const
{
    for (int i = 0; i < FCount; ++i)
        if (FItems[i]->ValueEquals(KeyValue))
            return FItems[i];
    return nullptr;
}

TXBSNode *TXBSNode::QueryNode(QByteArrayView KeyName, const Variant &KeyValue) const
{
    for (int i = 0; i < FCount; ++i) {
        const TXBSNode *key = FItems[i]->FindNode(KeyName);
        // A child without the key matches an empty KeyValue. WriteVariant leaves empty values out,
        // so this is how QueryNewNode finds again a node it made for an empty key.
        if (key ? key->ValueEquals(KeyValue) : KeyValue.IsEmpty())
            return FItems[i];
    }
    return nullptr;
}

// Children are compared by their own value here, and by the value of their child KeyName in the
// other form. A new node is appended at the end and carries the key, so the same query finds it
// next time.
TXBSNode *TXBSNode::QueryNewNode(const Variant &KeyValue, QByteArrayView NodeName)
{
    TXBSNode *n = QueryNode(KeyValue);
    if (!n) {
        n = NodeNew(NodeName);
        n->StoreValue(KeyValue);
    }
    return n;
}

TXBSNode *TXBSNode::QueryNewNode(QByteArrayView KeyName, const Variant &KeyValue, QByteArrayView NodeName)
{
    TXBSNode *n = QueryNode(KeyName, KeyValue);
    if (!n) {
        n = NodeNew(NodeName);
        n->WriteVariant(KeyName, KeyValue);
    }
    return n;
}

Variant TXBSNode::QueryValue(const Variant &KeyValue, QByteArrayView Field) const
{
    const TXBSNode *n = QueryNode(KeyValue);
    return n ? n->ReadVariant(Field) : Variant();
}

// ===========================================================================
// Lists of texts

void TXBSNode::SaveStrings(const QStringList &Strings)
{
    Clear();
    ReserveItems(int(Strings.size()));
    // Null, since the name is empty; the call is made once for the list so that the empty name is
    // in the table.
    TXBSIdentObj *unnamed = EnterName(QByteArrayView());
    for (const QString &s : Strings)
        NewChild(unnamed)->SetAsString(s);
}

// Appends to Strings and keeps what it already holds.
void TXBSNode::LoadStrings(QStringList &Strings) const
{
    Strings.reserve(Strings.size() + FCount);
    for (int i = 0; i < FCount; ++i)
        Strings.append(FItems[i]->AsString());
}

// ===========================================================================
// Measures

int TXBSNode::CompareValues(const TXBSNode *A, const TXBSNode *B)
{
    const int sizeA = A->DataSize(), sizeB = B->DataSize();
    // Data takes precedence: as soon as one of the nodes has any, the sizes and then the bytes are
    // compared, and the values are not looked at.
    if (sizeA > 0 || sizeB > 0) {
        int r = sizeA - sizeB;
        if (r == 0 && std::memcmp(A->FData->Bytes(), B->FData->Bytes(), size_t(sizeA)) != 0)
            r = 1;
        return r;
    }
    if (A->FVType == varUString && B->FVType == varUString) {
        const int c = QStringView(reinterpret_cast<const char16_t *>(A->FText), A->FTextLen)
                          .compare(QStringView(reinterpret_cast<const char16_t *>(B->FText), B->FTextLen));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return Variant::Compare(A->Value(), B->Value());
}

// A null node sorts before any other. Names take no part: two trees are equal when values, data
// and child counts agree at every position.
int TXBSNode::Compare(const TXBSNode *Node1, const TXBSNode *Node2)
{
    if (!Node1 || !Node2)
        return Node1 == Node2 ? 0 : (Node1 ? 1 : -1);
    struct Pair
    {
        const TXBSNode *a, *b;
    };
    std::vector<Pair> stack{{Node1, Node2}};
    while (!stack.empty()) {
        const Pair p = stack.back();
        stack.pop_back();
        int r = CompareValues(p.a, p.b);
        if (r == 0)
            r = p.a->FCount - p.b->FCount;
        if (r != 0)
            return r;
        // The counts are equal by now, so index i is valid in both lists. Pushing backwards makes
        // the first children the next to be compared.
        for (int i = p.a->FCount - 1; i >= 0; --i)
            stack.push_back({p.a->FItems[i], p.b->FItems[i]});
    }
    return 0;
}

int64_t TXBSNode::Complexity(int DataScale) const
{
    int64_t total = 0;
    std::vector<const TXBSNode *> stack{this};
    while (!stack.empty()) {
        const TXBSNode *n = stack.back();
        stack.pop_back();
        // Each node counts 1, plus DataScale for each byte of data and each UTF-16 unit of text.
        // With DataScale 2, a node with a text of three units and two empty children gives 1 + 6 +
        // 1 + 1 = 9.
        total += 1 + int64_t(DataScale) * n->DataSize();
        if (n->FVType == varUString)
            total += int64_t(DataScale) * n->FTextLen;
        stack.insert(stack.end(), n->FItems, n->FItems + n->FCount);
    }
    return total;
}

void TXBSNode::WriteAsXml(QStringList &Xml, const QString &Ident, int LinesLimit) const
{
    // The limit is tested once, against the lines already in Xml; after that the subtree is
    // written whole.
    if (LinesLimit > 0 && Xml.size() > LinesLimit)
        return;
    struct Item
    {
        const TXBSNode *node;
        int depth;
        bool closing;
    };
    // Each node passes through the stack twice: popped as opening, it pushes its closing entry and
    // above that its children, so the end tag comes out after the whole subtree.
    std::vector<Item> stack{{this, 0, false}};
    std::vector<QString> indents{Ident};
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        const TXBSNode *n = it.node;
        // Depth grows by one at a time, so one new entry is enough. It has to be added before the
        // reference to an entry is taken below, because push_back may move the strings.
        if (size_t(it.depth) >= indents.size())
            indents.push_back(indents.back() + QStringLiteral("  "));
        const QString &ind = indents[size_t(it.depth)];
        const QString name = AnsiToUnicode(n->Name());
        if (it.closing) {
            Xml.append(ind + QStringLiteral("</") + name + QLatin1Char('>'));
            continue;
        }
        Xml.append(ind + QLatin1Char('<') + name + QLatin1Char('>'));
        if (n->FVType != varEmpty)
            Xml.append(ind + QStringLiteral("  ") + n->AsString());
        if (n->DataSize() > 0) {
            // The raw view does not copy the data; toHex makes the new text. A line of 76 digits
            // shows 38 bytes and gets no indent.
            const QByteArray hex = QByteArray::fromRawData(n->FData->Bytes(), n->DataSize()).toHex().toUpper();
            for (qsizetype i = 0; i < hex.size(); i += 76)
                Xml.append(QString::fromLatin1(hex.mid(i, 76)));
        }
        stack.push_back({n, it.depth, true});
        for (int i = n->FCount - 1; i >= 0; --i)
            stack.push_back({n->FItems[i], it.depth + 1, false});
    }
}

// ===========================================================================
// The document as a tree

TXBSDoc::TXBSDoc()
    : TObject(), TXBSNode(this),
      FIdentTable(std::make_unique<TXBSIdentTable>(20)),
      FStore(std::make_unique<TXBSStore>())
{
}

TXBSDoc::TXBSDoc(QByteArrayView RootName)
    : TXBSDoc()
{
    SetName(RootName);
}

namespace {

bool XbsNodeIsNonFinite(const TXBSNode *Node) noexcept
{
    const TVarType type = Node->VarType();
    if (type == varDouble || type == varSingle || type == varCurrency) {
        try {
            if (!std::isfinite(Node->AsFloat()))
                return true;
        } catch (...) {
            // A value that is no number is the caller's reading to refuse.
        }
    }
    return false;
}

} // namespace

// Depth first, each node before its children, as a document of any depth
// reads: the walk keeps its own stack.
const TXBSNode *FindNonFiniteNumber(const TXBSNode *Node) noexcept
{
    if (!Node)
        return nullptr;
    // The number beside each node is -1 until the node itself has been tested, then the index of
    // its next child. The stack holds just the path from the start to the current node.
    std::vector<std::pair<const TXBSNode *, int>> pending{{Node, -1}};
    while (!pending.empty()) {
        auto &[node, next] = pending.back();
        if (next < 0) {
            if (XbsNodeIsNonFinite(node))
                return node;
            next = 0;
        }
        if (next >= node->Count()) {
            pending.pop_back();
            continue;
        }
        // next is advanced before emplace_back, which may move the vector's elements and leave
        // node and next dangling.
        const TXBSNode *child = node->Nodes(next++);
        pending.emplace_back(child, -1);
    }
    return nullptr;
}

TXBSDoc::~TXBSDoc()
{
    // The root's own text and data need no rescue here: the node destructor, which runs after this
    // body, frees those on the heap.
    ReleaseNodes(false);
}

// Frees every node below the root at once and gives their storage back.
// KeepRoot: the root's own text and data, which may sit in that storage, are
// moved to blocks of their own first.
void TXBSDoc::ReleaseNodes(bool KeepRoot) noexcept
{
    TXBSStore &store = *FStore;
    if (store.FAnyOwned) {
        // Only heap blocks of single nodes need freeing; the node slots go with the store.
        std::vector<TXBSNode *> stack(FItems, FItems + FCount);
        while (!stack.empty()) {
            TXBSNode *n = stack.back();
            stack.pop_back();
            // The children are pushed first because the destructor may free the list that names
            // them. It is called directly and not through delete, as the node's memory belongs to
            // the store.
            stack.insert(stack.end(), n->FItems, n->FItems + n->FCount);
            n->TXBSNode::~TXBSNode();
        }
    }
    if (KeepRoot) {
        // Must come before the store is released, since the text or data may lie in it. The
        // function cannot raise, so if memory runs out the root loses its value and data instead.
        try {
            MakeOwned();
        } catch (...) {
            ClearValue();
            ClearData();
        }
    }
    if (FFlags & nfItemsOwned)
        std::free(FItems);
    FFlags &= uint8_t(~nfItemsOwned);
    // The list may have lain in the store, so the pointer is dropped before the release.
    FItems = nullptr;
    FCount = FCapacity = 0;
    store.Release();
}

// The order matters: nodes point to identifiers, so the nodes go and the root's FIdent is cleared
// before the table is emptied and the retired identifiers are purged. With EmptyTable false the
// names stay for further use.
void TXBSDoc::ResetTree(bool EmptyTable)
{
    ClearValue();
    ClearData();
    ReleaseNodes(false);
    FIdent = nullptr;
    if (EmptyTable)
        FIdentTable->Clear();
    FIdentTable->PurgeRetired();
}

void TXBSDoc::Clear()
{
    // Taken as a copy, because ResetTree clears the root's identifier; the name is then entered
    // into the emptied table.
    const QByteArray name = Name();
    ResetTree(true);
    SetName(name);
}

void TXBSDoc::AssignFrom(const TXBSNode *Source)
{
    ResetTree(true);
    SetName(Source->FIdent ? QByteArrayView(Source->FIdent->Name()) : QByteArrayView());
    CopyValueFrom(Source);
    CopyChildren(Source);
}

void TXBSDoc::Assign(const TXBSNode *Source)
{
    if (!Source || Source == this)
        return;
    // A node is a document's root when it is its own FDoc. Only then is the compression setting
    // taken over; from an inner node this document keeps its own. It is read before the copying,
    // which may free Source.
    const bool fromDoc = Source->FDoc == Source;
    const bool compress = fromDoc ? static_cast<const TXBSDoc *>(Source)->FCompress : FCompress;
    // Resetting this tree would free a Source that lies in it, so it goes through a separate
    // document.
    if (Source->FDoc == this) {
        TXBSDoc copy;
        copy.AssignFrom(Source);
        AssignFrom(&copy);
    } else {
        AssignFrom(Source);
    }
    FCompress = compress;
}

// ===========================================================================
// The data stream of a node

TXBSDataStream::TXBSDataStream(TXBSNode *ANode)
    : FNode(ANode)
{
    ANode->ClearValue();
    // The stream grows the block with realloc, which needs it on the heap. Existing data is kept
    // and becomes the stream's initial contents.
    ANode->MakeDataOwned();
    if (ANode->FData)
        SetPointer(ANode->FData->Bytes(), ANode->FData->Size);
}

TXBSDataStream::~TXBSDataStream()
{
    // Cut the block to what was written.
    TXBSNode *n = FNode;
    if (FSize <= 0) {
        n->ClearData();
        return;
    }
    if (FSize < n->FData->Capacity) {
        // If realloc fails, the old block remains valid and merely keeps its larger capacity; the
        // size is cut all the same.
        if (void *p = std::realloc(n->FData, sizeof(TXBSNode::TData) + size_t(FSize))) {
            n->FData = static_cast<TXBSNode::TData *>(p);
            n->FData->Capacity = int32_t(FSize);
        }
    }
    n->FData->Size = int32_t(FSize);
}

// Grows the node's block to the next multiple of 8192 bytes holding `needed`;
// the node reports the grown size until the stream is freed.
void TXBSDataStream::GrowTo(int64_t needed)
{
    TXBSNode *n = FNode;
    // For example, 8192 stays 8192 and 8193 becomes 16384. The added bytes are zeroed, so a gap
    // left by writing beyond the end of the block reads as zeros. FMemory is set again because the
    // block may have moved.
    const int64_t newSize = (needed + 8191) / 8192 * 8192;
    const int32_t old = n->DataSize();
    n->ResizeOwnedData(newSize);
    std::memset(n->FData->Bytes() + old, 0, size_t(newSize - old));
    n->FData->Size = int32_t(newSize);
    FMemory = n->FData->Bytes();
}

int64_t TXBSDataStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0 || FPosition < 0)
        return 0;
    const int64_t end = FPosition + count;
    // Compared with the block's size, not with FSize: a first write of 10 bytes grows the block to
    // 8192 and sets FSize to 10, further writes up to 8192 need no growth, and the destructor cuts
    // the block to FSize.
    if (end > FNode->DataSize())
        GrowTo(end);
    std::memcpy(FMemory + FPosition, buffer, size_t(count));
    FPosition = end;
    if (end > FSize)
        FSize = end;
    return count;
}

void TXBSDataStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        newSize = 0;
    if (newSize > FNode->DataSize())
        GrowTo(newSize);
    // Shrinking moves the logical end alone and keeps the block until the stream is destroyed. The
    // position is pulled back so that it does not stay beyond the new end.
    FSize = newSize;
    if (FPosition > newSize)
        FPosition = newSize;
}
