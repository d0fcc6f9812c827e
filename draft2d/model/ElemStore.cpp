// Blocks of drafting elements.
//
// An element's slot is 8 bytes of header (the block it was cut from) and
// the element, 16-aligned, its size rounded up so that the next header falls
// 8 bytes before the next 16-aligned address. A block's Live count is the
// number of its elements not yet freed, plus Bias while it is some thread's
// current block: frees from any thread only ever decrement it, and it reaches
// 0 exactly once, when the block is out of use. The thread cutting from a
// block counts its cuts in its own state and settles them with one addition
// when it moves on to another block.
#include "draft2d/model/ElemStore.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TV_ELEM_STORE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_ELEM_STORE_ASAN 1
#endif
#endif
#ifdef TV_ELEM_STORE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace ElemStore {
namespace Detail {

struct TBlock
{
    std::atomic<int64_t> Live;
    std::size_t Bytes;   // BlockBytes, or the size of a block made for one element
};

constinit thread_local TArena tArena;

} // namespace Detail

namespace {

using Detail::HeaderBytes;
using Detail::SlotBytes;
using Detail::TArena;
using Detail::TBlock;
using Detail::tArena;

constexpr int64_t Bias = int64_t(1) << 40;

static_assert(sizeof(TBlock) == 16);

// The first header stands 8 bytes before the first 16-aligned address after
// the block's own fields.
constexpr std::size_t FirstSlot = sizeof(TBlock) + 16 - HeaderBytes;

inline void Poison(const void *P, std::size_t N) noexcept
{
#ifdef TV_ELEM_STORE_ASAN
    ASAN_POISON_MEMORY_REGION(P, N);
#else
    (void)P;
    (void)N;
#endif
}

inline void Unpoison(const void *P, std::size_t N) noexcept
{
#ifdef TV_ELEM_STORE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(P, N);
#else
    (void)P;
    (void)N;
#endif
}

// A kept block links to the next one right after its own fields, in bytes
// no element is cut from. The link is never poisoned: the leak checker reads
// no poisoned memory, and the blocks behind an unread link would look leaked.
inline TBlock *&KeptLink(TBlock *B) noexcept
{
    return *reinterpret_cast<TBlock **>(reinterpret_cast<char *>(B) + sizeof(TBlock));
}

constexpr std::size_t LinkEnd = sizeof(TBlock) + sizeof(TBlock *);

// All of a block after its fields and its link made unreadable.
inline void PoisonBody(TBlock *B) noexcept
{
    Poison(reinterpret_cast<char *>(B) + LinkEnd, B->Bytes - LinkEnd);
}

constinit thread_local bool tGone = false;

// A thread that has made this many small blocks makes large ones from then
// on: a sheet of a hundred thousand elements fills a few dozen of them.
constexpr std::size_t SmallBlocksBeforeLarge = 16;

bool Reusable(const TBlock *B) noexcept
{
    return B->Bytes == BlockBytes || B->Bytes == LargeBlockBytes;
}

// A large block is whole pages of its own, which the system may back with
// large pages: its first touch costs a few page faults instead of hundreds.
// (Under AddressSanitizer from the heap: its leak check looks through heap
// blocks only.)
void *MapLarge(std::size_t Bytes = LargeBlockBytes)
{
#ifdef TV_ELEM_STORE_ASAN
    return std::malloc(Bytes);
#else
    const std::size_t span = Bytes + LargeBlockBytes;
    void *m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    // Aligned to its size, the rest given back.
    const auto at = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t start = (at + LargeBlockBytes - 1) & ~std::uintptr_t(LargeBlockBytes - 1);
    if (start > at)
        munmap(m, start - at);
    if (start + Bytes < at + span)
        munmap(reinterpret_cast<void *>(start + Bytes), at + span - start - Bytes);
    madvise(reinterpret_cast<void *>(start), Bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void *>(start);
#endif
}

void UnmapLarge(void *P, std::size_t Bytes) noexcept
{
#ifdef TV_ELEM_STORE_ASAN
    (void)Bytes;
    std::free(P);
#else
    munmap(P, Bytes);
#endif
}

TBlock *NewBlock(std::size_t Bytes)
{
    void *m = Bytes == LargeBlockBytes ? MapLarge() : std::malloc(Bytes);
    if (!m)
        throw std::bad_alloc();
    auto *b = static_cast<TBlock *>(m);
    new (&b->Live) std::atomic<int64_t>(0);
    b->Bytes = Bytes;
    KeptLink(b) = nullptr;
    PoisonBody(b);
    return b;
}

void FreeBlock(TBlock *B) noexcept
{
    Unpoison(B, B->Bytes);
    if (B->Bytes == LargeBlockBytes) {
        UnmapLarge(B, LargeBlockBytes);
        return;
    }
    std::free(B);
}

void Retire(TArena &a) noexcept;
void Settle(TArena &a) noexcept;

// The thread's counted frees settled, its current block left and the
// blocks it keeps freed.
void LetGo(TArena &a) noexcept
{
    Settle(a);
    Retire(a);
    while (TBlock *b = a.Kept) {
        a.Kept = KeptLink(b);
        FreeBlock(b);
    }
    a.KeptBytes = 0;
}

struct THolder
{
    ~THolder()
    {
        tGone = true;
        LetGo(tArena);
    }
};

// The thread's blocks are let go when it ends.
void Hold() noexcept
{
    thread_local THolder holder;
    (void)holder;
}

// A block whose last element was freed: kept by the calling thread for its
// next elements, or back to the heap.
void Release(TBlock *B) noexcept
{
    TArena &a = tArena;
    if (tGone || !Reusable(B) || a.KeptBytes + B->Bytes > KeptBlockBytes) {
        FreeBlock(B);
        return;
    }
    Hold();
    KeptLink(B) = a.Kept;
    a.Kept = B;
    a.KeptBytes += B->Bytes;
}

// The frees counted for a block are settled.
void Settle(TArena &a) noexcept
{
    TBlock *b = a.Freeing;
    if (!b)
        return;
    const int64_t n = a.Freed;
    a.Freeing = nullptr;
    a.Freed = 0;
    if (b->Live.fetch_sub(n, std::memory_order_acq_rel) == n)
        Release(b);
}

// The current block is left: its cuts are settled, and when nothing cut
// from it lives any more it is let go at once.
void Retire(TArena &a) noexcept
{
    TBlock *b = a.Cur;
    a.Cur = nullptr;
    a.Next = a.End = nullptr;
    if (!b)
        return;
    const int64_t settle = a.Cut - Bias;
    a.Cut = 0;
    if (b->Live.fetch_add(settle, std::memory_order_acq_rel) + settle == 0)
        Release(b);
}

inline void *Place(TBlock *B, char *Header, std::size_t Size) noexcept
{
    Unpoison(Header, HeaderBytes + Size);
    *reinterpret_cast<TBlock **>(Header) = B;
    return Header + HeaderBytes;
}

void *Refill(std::size_t Size, std::size_t Slot)
{
    TArena &a = tArena;
    if (tGone) {
        // The thread's store is gone (its last destructors run): a block of
        // this one element.
        TBlock *b = NewBlock(FirstSlot + Slot);
        b->Live.store(1, std::memory_order_relaxed);
        return Place(b, reinterpret_cast<char *>(b) + FirstSlot, Size);
    }
    Settle(a);
    if (a.Cur && a.Cur->Live.load(std::memory_order_acquire) == Bias - a.Cut) {
        // Everything cut from the current block was freed (no thread holds
        // a free of it to settle): cut it again.
        a.Cur->Live.store(Bias, std::memory_order_relaxed);
        a.Cut = 0;
        a.Next = reinterpret_cast<char *>(a.Cur) + FirstSlot;
    } else {
        if (a.Cur)
            Retire(a);
        else
            Hold();
        TBlock *b = a.Kept;
        if (b) {
            // A link left behind would keep a block it once led to in sight
            // of the leak checker.
            a.Kept = KeptLink(b);
            KeptLink(b) = nullptr;
            a.KeptBytes -= b->Bytes;
            PoisonBody(b);
        } else if (a.SmallMade < SmallBlocksBeforeLarge) {
            b = NewBlock(BlockBytes);
            ++a.SmallMade;
        } else
            b = NewBlock(LargeBlockBytes);
        b->Live.store(Bias, std::memory_order_relaxed);
        a.Cur = b;
        a.Cut = 0;
        a.Next = reinterpret_cast<char *>(b) + FirstSlot;
        a.End = reinterpret_cast<char *>(b) + b->Bytes;
    }
    char *h = a.Next;
    a.Next += Slot;
    ++a.Cut;
    return Place(a.Cur, h, Size);
}

// A large block taken whole: a kept one when the thread has one.
void *TakeLarge()
{
    TArena &a = tArena;
    TBlock *prev = nullptr;
    for (TBlock *b = a.Kept; b;) {
        TBlock *next = KeptLink(b);
        if (b->Bytes == LargeBlockBytes) {
            if (prev)
                KeptLink(prev) = next;
            else
                a.Kept = next;
            a.KeptBytes -= LargeBlockBytes;
            Unpoison(b, LargeBlockBytes);
            return b;
        }
        prev = b;
        b = next;
    }
    void *m = MapLarge();
    if (!m)
        throw std::bad_alloc();
    Unpoison(m, LargeBlockBytes);
    return m;
}

} // namespace

void *AllocateList(std::size_t Bytes)
{
    if (Bytes < MinListBytes)
        return ::operator new(Bytes);
    if (Bytes <= LargeBlockBytes)
        return TakeLarge();
    const std::size_t len = (Bytes + LargeBlockBytes - 1) & ~(LargeBlockBytes - 1);
    void *m = MapLarge(len);
    if (!m)
        throw std::bad_alloc();
    return m;
}

void FreeList(void *P, std::size_t Bytes) noexcept
{
    if (!P)
        return;
    if (Bytes < MinListBytes) {
        ::operator delete(P);
        return;
    }
    if (Bytes <= LargeBlockBytes) {
        // Kept as a large block for the thread's next elements or list.
        auto *b = static_cast<TBlock *>(P);
        new (&b->Live) std::atomic<int64_t>(0);
        b->Bytes = LargeBlockBytes;
        KeptLink(b) = nullptr;
        PoisonBody(b);
        Release(b);
        return;
    }
    UnmapLarge(P, (Bytes + LargeBlockBytes - 1) & ~(LargeBlockBytes - 1));
}

void ReleaseKept() noexcept
{
    if (!tGone)
        LetGo(tArena);
}

std::size_t KeptBytes() noexcept
{
    return tArena.KeptBytes;
}

namespace Detail {

void *AllocateSlow(std::size_t Size, std::size_t Slot)
{
    TArena &a = tArena;
    if (std::size_t(a.End - a.Next) < Slot)
        return Refill(Size, Slot);
    char *h = a.Next;
    a.Next += Slot;
    ++a.Cut;
    return Place(a.Cur, h, Size);
}

void FreeSlow(void *P, std::size_t Size) noexcept
{
    if (!P)
        return;
    if (Size > MaxStoredElement) {
        ::operator delete(P);
        return;
    }
    char *h = static_cast<char *>(P) - HeaderBytes;
    TBlock *b = *reinterpret_cast<TBlock **>(h);
    Poison(h, SlotBytes(Size));
    TArena &a = tArena;
    if (b == a.Freeing) {
        ++a.Freed;
        return;
    }
    if (tGone) {
        if (b->Live.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Release(b);
        return;
    }
    Settle(a);
    Hold();   // settles what is counted when the thread ends
    a.Freeing = b;
    a.Freed = 1;
}

void FreeCounted(TBlock *B, int64_t Count) noexcept
{
    TArena &a = tArena;
    if (B == a.Freeing) {
        a.Freed += Count;
        return;
    }
    if (tGone) {
        if (B->Live.fetch_sub(Count, std::memory_order_acq_rel) == Count)
            Release(B);
        return;
    }
    Settle(a);
    Hold();   // settles what is counted when the thread ends
    a.Freeing = B;
    a.Freed = Count;
}

} // namespace Detail
} // namespace ElemStore
