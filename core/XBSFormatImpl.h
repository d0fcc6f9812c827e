// Storage of a document's nodes. Private to the XBSFormat sources.
//
// Nodes are carved from large blocks owned by the document instead of one heap
// block each: loading a million nodes then costs a few hundred allocations,
// and dropping a whole tree frees a handful of blocks. A node removed on its
// own (Delete) runs its destructor and its slot is reused by the next new node.
// Child arrays of loaded nodes and loaded text and data bytes come from the same
// blocks; they live until the document's tree is emptied as a whole.
#pragma once

#include "core/XBSFormat.h"

#include <cstdlib>
#include <new>
#include <vector>

struct TXBSStore
{
    // Blocks start small, as most documents are (settings, copies of single
    // objects, the few parameters every fitting of a model keeps: a page for
    // each would be a fresh page touched per fitting), and double up to 2 MB. Blocks that large are mapped on their
    // own, aligned and marked for huge pages, so that filling a big document
    // costs a few page faults instead of one per 4 KB.
    static constexpr size_t kFirstBlock = 512;
    static constexpr size_t kHugeBlock = 2 * 1024 * 1024;

    struct FreeSlot
    {
        FreeSlot *next;
    };
    struct Block
    {
        void *ptr;
        size_t size;   // 0 for blocks from malloc
    };

    std::vector<Block> FBlocks;
    char *FNodeCur = nullptr;
    char *FNodeEnd = nullptr;
    char *FByteCur = nullptr;
    char *FByteEnd = nullptr;
    size_t FNodeBlock = kFirstBlock;
    size_t FByteBlock = kFirstBlock;
    FreeSlot *FFree = nullptr;
    bool FAnyOwned = false;   // some node below the root holds a heap block of its own

    TXBSStore() = default;
    TXBSStore(const TXBSStore &) = delete;
    TXBSStore &operator=(const TXBSStore &) = delete;
    ~TXBSStore() { Release(); }

    static void *Malloc(size_t n)
    {
        void *p = std::malloc(n ? n : 1);
        if (!p)
            throw std::bad_alloc();
        return p;
    }

    static void *MapHuge(size_t n);
    static void UnmapHuge(void *p, size_t n) noexcept;

    // A block of n bytes owned by the store, aligned to a cache line; n of
    // kHugeBlock or more is mapped.
    void *NewBlock(size_t n)
    {
        if (FBlocks.size() == FBlocks.capacity())
            FBlocks.reserve(FBlocks.size() * 2 + 16);
        if (n >= kHugeBlock) {
            n = (n + kHugeBlock - 1) & ~(kHugeBlock - 1);
            void *p = MapHuge(n);
            FBlocks.push_back({p, n});   // can't throw: room reserved
            return p;
        }
        n = (n + 63) & ~size_t(63);
        void *p = std::aligned_alloc(64, n);
        if (!p)
            throw std::bad_alloc();
        FBlocks.push_back({p, 0});
        return p;
    }

    static size_t NextSize(size_t &size) noexcept
    {
        const size_t n = size;
        if (size < kHugeBlock)
            size *= 2;
        return n;
    }

    TXBSNode *NewNode(TXBSDoc *doc, TXBSNode *owner, TXBSIdentObj *ident)
    {
        void *slot;
        if (FFree) {
            slot = FFree;
            FFree = FFree->next;
        } else {
            if (size_t(FNodeEnd - FNodeCur) < sizeof(TXBSNode)) [[unlikely]]
                NewNodeBlock();
            slot = FNodeCur;
            FNodeCur += sizeof(TXBSNode);
        }
        return new (slot) TXBSNode(TXBSNode::ChildTag{}, doc, owner, ident);
    }

    void NewNodeBlock()
    {
        const size_t n = NextSize(FNodeBlock);
        FNodeCur = static_cast<char *>(NewBlock(n));
        FNodeEnd = FNodeCur + n / sizeof(TXBSNode) * sizeof(TXBSNode);
    }

    void FreeNode(TXBSNode *n) noexcept
    {
        n->TXBSNode::~TXBSNode();
        auto *f = reinterpret_cast<FreeSlot *>(n);
        f->next = FFree;
        FFree = f;
    }

    // Memory that lives as long as the tree; 8-byte aligned.
    void *AllocBytes(size_t n)
    {
        n = (n + 7) & ~size_t(7);
        if (size_t(FByteEnd - FByteCur) < n) [[unlikely]]
            return AllocBytesSlow(n);
        void *p = FByteCur;
        FByteCur += n;
        return p;
    }

    void *AllocBytesSlow(size_t n)
    {
        if (n >= FByteBlock / 4)
            return NewBlock(n);   // on its own; the current block stays in use
        const size_t size = NextSize(FByteBlock);
        FByteCur = static_cast<char *>(NewBlock(size));
        FByteEnd = FByteCur + size;
        void *p = FByteCur;
        FByteCur += n;
        return p;
    }

    TXBSNode **AllocItems(size_t count)
    {
        return static_cast<TXBSNode **>(AllocBytes(count * sizeof(TXBSNode *)));
    }

    void Release() noexcept
    {
        for (const Block &b : FBlocks) {
            if (b.size)
                UnmapHuge(b.ptr, b.size);
            else
                std::free(b.ptr);
        }
        FBlocks.clear();
        FNodeCur = FNodeEnd = FByteCur = FByteEnd = nullptr;
        FNodeBlock = FByteBlock = kFirstBlock;
        FFree = nullptr;
        FAnyOwned = false;
    }
};

namespace xbs {
// Largest text (in characters) or data block (in bytes) a node record may hold.
inline constexpr int32_t kMaxPayload = 16 * 1024 * 1024;
inline constexpr uint8_t kMagic[4] = {0x01, 0x00, 0x00, 0xFF};
inline constexpr char kHeaderKey[] = "brelquin";

// XOR scrambling of one identifier table entry (index k); symmetric.
inline void Scramble(char *bytes, int len, int k, const QByteArray &key) noexcept
{
    const int kl = int(key.size());
    if (kl == 0)
        return;
    for (int j = 0; j < len; ++j)
        bytes[j] = char(uint8_t(bytes[j]) ^ uint8_t(uint8_t(key[j % kl]) + 12 + 3 * k));
}
} // namespace xbs
