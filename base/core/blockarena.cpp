#include "base/core/blockarena.h"

#include <cstdlib>
#include <new>

namespace {

size_t aligned(size_t size) { return (size + BlockArena::kAlign - 1) & ~(BlockArena::kAlign - 1); }

// Blocks a thread gave back lately, ready for its next arenas. The heap would hand them to the
// system, and a search or load run again soon would fault every page of them in anew. Plain
// data, so that it stays usable after the thread's guard below has emptied it.
struct SpareBlocks {
    static constexpr size_t kKept = 16;
    void* blocks[kKept];
    size_t count;
    bool closed;
};

thread_local SpareBlocks spares{};

// Frees the spares when the thread ends; a block given back later goes to the heap.
struct SpareGuard {
    ~SpareGuard() {
        spares.closed = true;
        while (spares.count > 0) {
            std::free(spares.blocks[--spares.count]);
        }
    }
};

// Keeps the block unless enough are kept already.
bool keepSpare(void* block) {
    static thread_local SpareGuard guard;
    if (spares.closed || spares.count == SpareBlocks::kKept) return false;
    spares.blocks[spares.count++] = block;
    return true;
}

void* takeSpare() { return spares.count > 0 ? spares.blocks[--spares.count] : nullptr; }

// Releases this thread owes blocks while batches are open: a few blocks, each with the objects
// released from it so far. A tree's nodes come apart a subtree at a time, so a handful of
// blocks catches nearly every release.
struct Owed {
    static constexpr size_t kBlocks = 4;
    void* blocks[kBlocks];
    int64_t objects[kBlocks];
    size_t nextOut;
    uint32_t batches;
};

thread_local Owed owed __attribute__((tls_model("initial-exec"))){};

}  // namespace

struct BlockArena::Block {
    std::atomic<int64_t> live{kHold};
    // Where the block goes back to; null: this thread's spares, or the heap.
    BlockStore* store = nullptr;
};

BlockArena::BlockArena(BlockStore* store) : store_(store) {
    if (store_) store_->join();
}

BlockArena::~BlockArena() {
    retire();
    if (store_) store_->leave(opened_);
}

thread_local BlockArena* BlockArena::current_ = nullptr;

BlockArena::Use::Use(BlockArena* arena) : previous_(current_) { current_ = arena; }

BlockArena::Use::~Use() { current_ = previous_; }

BlockArena::Block* BlockArena::blockOf(const void* p) {
    return reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(p) & ~(kBlockSize - 1));
}

void BlockArena::freeBlock(Block* block) {
    BlockStore* store = block->store;
    block->~Block();
    if (store) return store->giveBack(block);
    if (keepSpare(block)) return;
    std::free(block);
}

bool BlockArena::open() {
    retire();
    void* room = store_ ? store_->lend() : takeSpare();
    // Not the aligned operator new: it would round the request up to the whole span.
    if (!room && posix_memalign(&room, kBlockSize, kBlockRoom) != 0) {
        if (store_) store_->giveBack(nullptr);
        return false;
    }
    ++opened_;
    block_ = new (room) Block;
    block_->store = store_;
    next_ = static_cast<char*>(room) + aligned(sizeof(Block));
    end_ = static_cast<char*>(room) + kBlockRoom;
    asked_ = next_;
    return true;
}

void BlockArena::retire() {
    if (!block_) return;
    Block* block = block_;
    const int64_t change = carved_ - kHold;
    block_ = nullptr;
    next_ = end_ = asked_ = nullptr;
    carved_ = 0;
    last_ = nullptr;
    if (block->live.fetch_add(change, std::memory_order_acq_rel) + change == 0) freeBlock(block);
}

void* BlockArena::Carve(size_t size) {
    size = aligned(size);
    // An object too big for a block is not carved.
    if (size > kBlockSize / 4) return nullptr;
    if (size_t(end_ - next_) < size && !open()) return nullptr;
    void* room = next_;
    next_ += size;
    ++carved_;
    last_ = room;
    writeAhead();
    return room;
}

char* BlockArena::CarveText(const void* owner, size_t size) {
    size = aligned(size);
    if (!block_ || blockOf(owner) != block_ || size_t(end_ - next_) < size) return nullptr;
    char* room = next_;
    next_ += size;
    writeAhead();
    return room;
}

// The lines of the objects and texts to come are asked for now, to be written: their misses
// then overlap the work on this one rather than stall the first locked step after each is built
// (counting a handle is one). Lines past the block's room are never written, and asking costs
// nothing there.
void BlockArena::writeAhead() {
    for (char* const until = next_ + kWriteAhead; asked_ < until; asked_ += kLine) {
        __builtin_prefetch(asked_, 1);
    }
}

void BlockArena::release(Block* block, int64_t objects) {
    if (block->live.fetch_sub(objects, std::memory_order_acq_rel) == objects) freeBlock(block);
}

// The caller reaches the room through a live object of the block, so the block stays meanwhile.
void BlockArena::Retain(const void* p) { blockOf(p)->live.fetch_add(1, std::memory_order_relaxed); }

void BlockArena::Release(void* p) {
    Block* block = blockOf(p);
    if (owed.batches == 0) {
        release(block, 1);
        return;
    }
    for (size_t i = 0; i < Owed::kBlocks; ++i) {
        if (owed.blocks[i] == block) {
            ++owed.objects[i];
            return;
        }
    }
    // The slot longest in use makes room.
    const size_t out = owed.nextOut;
    owed.nextOut = (out + 1) % Owed::kBlocks;
    if (owed.blocks[out]) release(static_cast<Block*>(owed.blocks[out]), owed.objects[out]);
    owed.blocks[out] = block;
    owed.objects[out] = 1;
}

BlockArena::Batch::Batch() { ++owed.batches; }

BlockArena::Batch::~Batch() {
    if (--owed.batches > 0) return;
    for (size_t i = 0; i < Owed::kBlocks; ++i) {
        if (!owed.blocks[i]) continue;
        Block* block = static_cast<Block*>(owed.blocks[i]);
        owed.blocks[i] = nullptr;
        release(block, owed.objects[i]);
    }
}

void* BlockArena::New(size_t size) {
    if (BlockArena* arena = Current()) {
        if (void* room = arena->Carve(size)) return room;
    }
    return ::operator new(size);
}

void BlockArena::Delete(void* p, bool carved) {
    if (carved) {
        Release(p);
    } else {
        ::operator delete(p);
    }
}

void BlockArena::Abandon(void* p) { Delete(p, JustCarved(p)); }

void BlockStore::join() {
    std::lock_guard<std::mutex> hold(lock_);
    ++holds_;
}

bool BlockStore::release() { return --holds_ == 0; }

// What a larger round left beyond what this one opened goes now.
void BlockStore::leave(size_t opened) {
    std::vector<void*> extra;
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        limit_ = opened;
        while (kept_.size() > limit_) {
            extra.push_back(kept_.back());
            kept_.pop_back();
        }
        last = release();
    }
    for (void* block : extra) std::free(block);
    if (last) delete this;
}

void* BlockStore::lend() {
    std::lock_guard<std::mutex> hold(lock_);
    ++holds_;
    if (kept_.empty()) return nullptr;
    void* block = kept_.back();
    kept_.pop_back();
    return block;
}

void BlockStore::giveBack(void* block) {
    bool keep = false;
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        keep = block && !closed_ && kept_.size() < limit_;
        if (keep) kept_.push_back(block);
        last = release();
    }
    if (!keep) std::free(block);
    if (last) delete this;
}

void BlockStore::Close() {
    std::vector<void*> blocks;
    bool last = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        blocks.swap(kept_);
        last = release();
    }
    for (void* block : blocks) std::free(block);
    if (last) delete this;
}

size_t BlockStore::Kept() {
    std::lock_guard<std::mutex> hold(lock_);
    return kept_.size() * BlockArena::kBlockRoom;
}
