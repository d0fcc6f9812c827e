// The store drafting elements are allocated from (TElement's operator new
// and delete): elements of up to MaxStoredElement bytes are cut one after
// another from blocks of BlockBytes, so that reading a sheet of a hundred
// thousand lines makes a few hundred blocks rather than a hundred thousand
// heap objects, and its elements lie in the order they were read.
//
// Ownership stays as everywhere: each element has one owner that frees it.
// A block counts its live elements and is let go once the last of them is
// freed, on whichever thread that happens (a thread counts its frees of one
// block and settles them when it frees from another block, makes a block or
// ends). Blocks are cut by the thread that makes the elements: small ones
// (BlockBytes) first, large ones (LargeBlockBytes, whole pages which the
// system may back with large pages) once the thread has made a few small
// ones. A let-go block goes to a list of the freeing thread (at most
// KeptBlockBytes of them) for that thread's next elements, so a document
// read after another one writes into memory already paged in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace ElemStore {

inline constexpr std::size_t BlockBytes = std::size_t(64) << 10;
inline constexpr std::size_t LargeBlockBytes = std::size_t(2) << 20;
inline constexpr std::size_t MaxStoredElement = 4096;
inline constexpr std::size_t KeptBlockBytes = std::size_t(32) << 20;

// Size bytes aligned to 16 (Size 0..MaxStoredElement from the store, larger
// from the global operator new).
inline void *Allocate(std::size_t Size);
// P from Allocate with the same Size.
inline void Free(void *P, std::size_t Size) noexcept;

// The arrays of element pointers of layers: from MinListBytes on they take
// a large block (or, beyond one, pages of their own) instead of the heap, so
// that a layer growing to a hundred thousand elements pays no fresh pages on
// each read of a sheet.
inline constexpr std::size_t MinListBytes = std::size_t(256) << 10;
void *AllocateList(std::size_t Bytes);
void FreeList(void *P, std::size_t Bytes) noexcept;

// The blocks the calling thread keeps for its next elements given back to
// the system: its counted frees are settled and its current block is left
// (let go at once when nothing cut from it lives). For a thread that has
// freed the last of its documents; its next elements take fresh blocks.
void ReleaseKept() noexcept;
// The bytes of blocks the calling thread keeps for its next elements.
std::size_t KeptBytes() noexcept;

template <class T>
struct TListAllocator
{
    using value_type = T;
    TListAllocator() noexcept = default;
    template <class U>
    TListAllocator(const TListAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t N) { return static_cast<T *>(AllocateList(N * sizeof(T))); }
    void deallocate(T *P, std::size_t N) noexcept { FreeList(P, N * sizeof(T)); }
    friend bool operator==(const TListAllocator &, const TListAllocator &) noexcept { return true; }
};

// ---------------------------------------------------------------------------
// The common paths of Allocate and Free, inline: a sheet read makes and frees
// a hundred thousand elements, each of them otherwise a call. Everything else (a new
// block, a free from another block, the thread's end) is out of line.
namespace Detail {

struct TBlock;

// The calling thread's part, plain data valid at any time of the thread's
// life (constant-initialised, no guard on access).
struct TArena
{
    TBlock *Cur = nullptr;
    char *Next = nullptr;
    char *End = nullptr;
    int64_t Cut = 0;   // elements cut from Cur since it became current or was last emptied
    TBlock *Kept = nullptr;
    std::size_t KeptBytes = 0;
    std::size_t SmallMade = 0;   // small blocks made from the heap
    // Frees of elements of one block one after another (a layer freed in
    // order) are counted here and settled with one subtraction.
    TBlock *Freeing = nullptr;
    int64_t Freed = 0;
};
extern constinit thread_local TArena tArena;

inline constexpr std::size_t HeaderBytes = 8;

inline std::size_t SlotBytes(std::size_t Size) noexcept
{
    return (Size + HeaderBytes + 15) & ~std::size_t(15);
}

void *AllocateSlow(std::size_t Size, std::size_t Slot);
void FreeSlow(void *P, std::size_t Size) noexcept;
// Count frees of elements of B, as Free of each.
void FreeCounted(TBlock *B, int64_t Count) noexcept;

// Under AddressSanitizer every slot is poisoned and unpoisoned: the out of
// line paths do all of it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Checked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool Checked = true;
#else
inline constexpr bool Checked = false;
#endif
#else
inline constexpr bool Checked = false;
#endif

} // namespace Detail

inline void *Allocate(std::size_t Size)
{
    if (Size > MaxStoredElement)
        return ::operator new(Size);
    const std::size_t slot = Detail::SlotBytes(Size);
    Detail::TArena &a = Detail::tArena;
    if (Detail::Checked || std::size_t(a.End - a.Next) < slot)
        return Detail::AllocateSlow(Size, slot);
    char *h = a.Next;
    a.Next += slot;
    ++a.Cut;
    *reinterpret_cast<Detail::TBlock **>(h) = a.Cur;
    return h + Detail::HeaderBytes;
}

// Frees of many elements one after another (a layer emptied): each block's
// frees are counted in the batch and handed over once, when the next one
// comes from another block or the batch ends.
class TFreeBatch
{
public:
    TFreeBatch() = default;
    TFreeBatch(const TFreeBatch &) = delete;
    TFreeBatch &operator=(const TFreeBatch &) = delete;
    ~TFreeBatch() { Flush(); }

    // As Free(P, Size), for Size up to MaxStoredElement.
    void Free(void *P, std::size_t Size) noexcept
    {
        if constexpr (Detail::Checked) {
            Detail::FreeSlow(P, Size);
        } else {
            auto *b = *reinterpret_cast<Detail::TBlock **>(static_cast<char *>(P) - Detail::HeaderBytes);
            if (b != FBlock) {
                Flush();
                FBlock = b;
            }
            ++FCount;
        }
    }
    void Flush() noexcept
    {
        if (FCount > 0)
            Detail::FreeCounted(FBlock, FCount);
        FCount = 0;
    }

private:
    Detail::TBlock *FBlock = nullptr;
    int64_t FCount = 0;
};

inline void Free(void *P, std::size_t Size) noexcept
{
    if (!Detail::Checked && P && Size <= MaxStoredElement) {
        Detail::TBlock *b = *reinterpret_cast<Detail::TBlock **>(static_cast<char *>(P) - Detail::HeaderBytes);
        Detail::TArena &a = Detail::tArena;
        if (b == a.Freeing) {
            ++a.Freed;
            return;
        }
    }
    Detail::FreeSlow(P, Size);
}

} // namespace ElemStore
