/*
 * Carves small objects out of large aligned blocks, so that many share one heap allocation. The
 * arena counts its carvings in a plain member, while Release lowers the block's atomic count.
 * Retiring the block settles the two, and whichever of retire and the last Release brings the
 * count to zero frees the block.
 */
#include "base/dom/nodearena.h"

#include <new>

namespace {

size_t rounded(size_t size) { return (size + NodeArena::kAlign - 1) & ~(NodeArena::kAlign - 1); }

thread_local NodeArena* current = nullptr;

}  // namespace

struct NodeArena::Block {
    std::atomic<int64_t> live{kHold};
};

NodeArena::~NodeArena() { retire(); }

NodeArena* NodeArena::Current() { return current; }

NodeArena::Use::Use(NodeArena* arena) : previous_(current) { current = arena; }

NodeArena::Use::~Use() { current = previous_; }

// Blocks are aligned to their own size, so clearing an address's low bits gives its block's
// header.
NodeArena::Block* NodeArena::blockOf(const void* p) {
    return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(kBlockSize - 1));
}

void NodeArena::freeBlock(Block* block) {
    block->~Block();
    ::operator delete(static_cast<void*>(block), std::align_val_t(kBlockSize));
}

bool NodeArena::open() {
    retire();
    void* room = ::operator new(kBlockSize, std::align_val_t(kBlockSize), std::nothrow);
    if (!room) return false;
    block_ = new (room) Block;
    next_ = static_cast<char*>(room) + rounded(sizeof(Block));
    end_ = static_cast<char*>(room) + kBlockSize;
    return true;
}

void NodeArena::retire() {
    if (!block_) return;
    Block* block = block_;
    // With 3 carved and 1 released, live is kHold - 1 and change is 3 - kHold: their sum, 2, is
    // the objects still out.
    const int64_t change = carved_ - kHold;
    block_ = nullptr;
    next_ = end_ = nullptr;
    carved_ = 0;
    last_ = nullptr;
    if (block->live.fetch_add(change, std::memory_order_acq_rel) + change == 0) freeBlock(block);
}

void* NodeArena::Carve(size_t size) {
    size = rounded(size);
    // An object too big for a block is not carved.
    if (size > kBlockSize / 4) return nullptr;
    if (size_t(end_ - next_) < size && !open()) return nullptr;
    void* room = next_;
    next_ += size;
    ++carved_;
    last_ = room;
    return room;
}

char* NodeArena::CarveText(const void* owner, size_t size) {
    size = rounded(size);
    // Text is not counted, so it must share its owner's block, which frees it.
    if (!block_ || blockOf(owner) != block_ || size_t(end_ - next_) < size) return nullptr;
    char* room = next_;
    next_ += size;
    return room;
}

void NodeArena::Release(void* p) {
    Block* block = blockOf(p);
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(block);
}

void* NodeArena::New(size_t size) {
    if (NodeArena* arena = Current()) {
        if (void* room = arena->Carve(size)) return room;
    }
    return ::operator new(size);
}

// The flag must match how p was made: Release would take a heap pointer's rounded-down address for
// a block header.
void NodeArena::Delete(void* p, bool carved) {
    if (carved) {
        Release(p);
    } else {
        ::operator delete(p);
    }
}

void NodeArena::Abandon(void* p) { Delete(p, JustCarved(p)); }
