// The blocks of 2D elements, kept per thread for reuse.
//
// A boolean or an offset of a panel makes tens of thousands of pieces and
// its caller frees them soon after; through the general heap each piece
// costs a search of its bins, and a large free consolidates them. Freed
// blocks of up to MaxSize bytes are kept here, by size in steps of Grain,
// on a list of the freeing thread (a block made on one thread may end on
// another's list: every block comes from the global operator new, so any
// thread may hand it back). Lists keep at most Keep blocks each (a list of
// many would hand a large cut blocks scattered over the heap, slower to walk
// than the heap's fresh ones); the rest, and everything once the thread's
// cache is gone, goes back to the heap.
#include "geometry/Geometry2DElements.h"

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TV_ELEMENT_CACHE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_ELEMENT_CACHE_ASAN 1
#endif
#endif
#ifdef TV_ELEMENT_CACHE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t Grain = 16;
constexpr std::size_t MaxSize = 512;
constexpr std::size_t Classes = MaxSize / Grain;
constexpr std::uint32_t Keep = 1u << 12;

struct TFreeBlock
{
    TFreeBlock *Next;
};

struct TElementCache
{
    TFreeBlock *Head[Classes] = {};
    std::uint32_t Count[Classes] = {};
};

// Plain thread-locals, valid at any time of the thread's life: the cache of
// the thread while it lives, and whether it has been let go.
thread_local TElementCache *tCache = nullptr;
thread_local bool tGone = false;

// Unpoisoned while a block is in use; a block on a list is poisoned after
// its link, so that the sanitizer still reports a use after free.
inline void Poison(TFreeBlock *B, std::size_t Size) noexcept
{
#ifdef TV_ELEMENT_CACHE_ASAN
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<char *>(B) + sizeof(TFreeBlock), Size - sizeof(TFreeBlock));
#else
    (void)B;
    (void)Size;
#endif
}

inline void Unpoison(TFreeBlock *B, std::size_t Size) noexcept
{
#ifdef TV_ELEMENT_CACHE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(B, Size);
#else
    (void)B;
    (void)Size;
#endif
}

struct TCacheHolder
{
    TElementCache Cache;

    TCacheHolder() noexcept { tCache = &Cache; }
    ~TCacheHolder()
    {
        tCache = nullptr;
        tGone = true;
        for (std::size_t c = 0; c < Classes; ++c)
            while (TFreeBlock *b = Cache.Head[c]) {
                Unpoison(b, (c + 1) * Grain);
                Cache.Head[c] = b->Next;
                ::operator delete(b);
            }
    }
};

TElementCache *Cache() noexcept
{
    if (tCache || tGone)
        return tCache;
    thread_local TCacheHolder holder;   // sets tCache
    return tCache;
}

// The size class of a block of Size bytes (1..MaxSize): blocks of class c
// are (c + 1) * Grain bytes.
inline std::size_t ClassOf(std::size_t Size) noexcept
{
    return (Size + Grain - 1) / Grain - 1;
}

} // namespace

void *T2DElement::operator new(std::size_t Size)
{
    if (Size == 0 || Size > MaxSize)
        return ::operator new(Size);
    const std::size_t c = ClassOf(Size);
    if (TElementCache *cache = Cache())
        if (TFreeBlock *b = cache->Head[c]) {
            Unpoison(b, (c + 1) * Grain);
            cache->Head[c] = b->Next;
            --cache->Count[c];
            // The next block's link is read on the next call: a cut makes
            // its pieces one after another, and the blocks lie scattered.
            if (b->Next)
                __builtin_prefetch(b->Next, 1);
            return b;
        }
    return ::operator new((c + 1) * Grain);
}

void T2DElement::operator delete(void *P, std::size_t Size) noexcept
{
    if (!P)
        return;
    if (Size == 0 || Size > MaxSize) {
        ::operator delete(P);
        return;
    }
    const std::size_t c = ClassOf(Size);
    TElementCache *cache = Cache();
    if (!cache || cache->Count[c] >= Keep) {
        ::operator delete(P);
        return;
    }
    TFreeBlock *b = static_cast<TFreeBlock *>(P);
    b->Next = cache->Head[c];
    cache->Head[c] = b;
    ++cache->Count[c];
    Poison(b, (c + 1) * Grain);
}
