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

namespace ElemStore {

inline constexpr std::size_t BlockBytes = std::size_t(64) << 10;
inline constexpr std::size_t LargeBlockBytes = std::size_t(2) << 20;
inline constexpr std::size_t MaxStoredElement = 4096;
inline constexpr std::size_t KeptBlockBytes = std::size_t(32) << 20;

// Size bytes aligned to 16 (Size 0..MaxStoredElement from the store, larger
// from the global operator new).
void *Allocate(std::size_t Size);
// P from Allocate with the same Size.
void Free(void *P, std::size_t Size) noexcept;

// The arrays of element pointers of layers: from MinListBytes on they take
// a large block (or, beyond one, pages of their own) instead of the heap, so
// that a layer growing to a hundred thousand elements pays no fresh pages on
// each read of a sheet.
inline constexpr std::size_t MinListBytes = std::size_t(256) << 10;
void *AllocateList(std::size_t Bytes);
void FreeList(void *P, std::size_t Bytes) noexcept;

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

} // namespace ElemStore
