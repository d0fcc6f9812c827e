// The store drafting elements are allocated from (TElement's operator new
// and delete): elements of up to MaxStoredElement bytes are cut one after
// another from blocks of BlockBytes, so that reading a sheet of a hundred
// thousand lines makes a few hundred blocks rather than a hundred thousand
// heap objects, and its elements lie in the order they were read.
//
// Ownership stays as everywhere: each element has one owner that frees it.
// A block counts its live elements and is let go when the last of them is
// freed, on whichever thread that happens. Blocks are cut by the thread that
// makes the elements; a let-go block goes to a list of the freeing thread
// (at most KeptBlockBytes of them) for that thread's next elements, so a
// document read after another one writes into memory already paged in.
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

} // namespace ElemStore
