// BlockArena: blocks of memory that many small objects (a loaded document's nodes and their
// values, a search's hits) are carved from, so that building many of them costs no heap
// allocation each.
//
// An object may outlive what made it (a node its document), so nothing owns the blocks: each block
// counts the objects carved from it that are still alive, and goes when the last of them does and
// the arena has moved on. A value carved beside an object lives as long as that object's block. An
// arena carves for one thread at a time, the one that installed it with Use; objects may be
// released on any thread. A thread keeps a few blocks freed on it for its next arenas; an arena
// made with a store (BlockStore) takes its blocks from there and they go back there.
// Internal to the library (the DOM's loader, a search's hits): not part of base/tamsel.h.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class BlockStore;

class BlockArena {
public:
    BlockArena() = default;
    // Takes its blocks from the store, and they go back to it when their last object goes.
    explicit BlockArena(BlockStore* store);
    // Lets go of the open block: it goes with its last object.
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // The boundary every object and value is carved on.
    static constexpr size_t kAlign = 8;
    // Blocks are aligned to their size, so an object finds its block from its address.
    static constexpr uintptr_t kBlockSize = uintptr_t(1) << 16;
    // A block asks the heap for a little less than its span. The heap keeps a header in front of
    // each allocation and takes room beyond the one asked for to find the boundary, so a whole
    // span leaves a gap of nearly a block before the next one, whose first page the freed gap
    // touches (a load's thousands of blocks would swell the process by that much); a request that
    // large is also mapped and unmapped anew by the system every time. Asked this much, blocks
    // come from the heap back to back, and the untouched tail of each costs no memory.
    static constexpr size_t kBlockRoom = kBlockSize - 1024;

    // Room for an object of size bytes, counted in its block; null when there is no memory.
    void* Carve(size_t size);
    // Room for size bytes that lives as long as the object at owner, carved here: in owner's
    // block when that is still the open one and has room, else null.
    char* CarveText(const void* owner, size_t size);
    // Whether the object at p is the one carved last.
    bool CarvedLast(const void* p) const { return p && p == last_; }
    // Gives back the room of an object carved by any arena.
    static void Release(void* p);
    // Holds the block of the room at p (carved by any arena) as one more object would, for
    // something that reads room there beyond the life of what was carved in it; Release(p)
    // lets go of it again.
    static void Retain(const void* p);
    // Whether two addresses lie in one block (for an object carved by an arena).
    static bool SameBlock(const void* a, const void* b) {
        return (reinterpret_cast<uintptr_t>(a) & ~(kBlockSize - 1)) ==
               (reinterpret_cast<uintptr_t>(b) & ~(kBlockSize - 1));
    }

    // The arena that carves this thread's new nodes right now; null when none does. Read inline:
    // every node a load makes asks.
    static BlockArena* Current() { return current_; }

    // The operators of a class whose objects may be carved. New carves from the current arena
    // when there is one, else takes the heap; JustCarved tells a constructor which it was, and
    // the class keeps that to hand to Delete after its destructor. Abandon takes back the room
    // of an object whose constructor failed. Destroy is the body of the class's destroying
    // delete: the flag is read before the destructor runs, which ends the object. Only the
    // object carved last knows itself carved: one made in the arguments of another's
    // new-expression is carved between that one's room and its constructor, so it is made first.
    static void* New(size_t size);
    static bool JustCarved(const void* p) {
        const BlockArena* arena = Current();
        return arena && arena->CarvedLast(p);
    }
    static void Delete(void* p, bool carved);
    static void Abandon(void* p);
    template <class T>
    static void Destroy(T* object, bool carved) {
        object->~T();
        Delete(object, carved);
    }

    // While one lives, the objects this thread releases are counted off their blocks in bulk,
    // when the same block comes again, rather than one atomic step each: a tree taken apart
    // releases its nodes block by block. A block goes no sooner than before, at the latest when
    // the outermost batch ends.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    // Makes the arena (null for none) the thread's current one for its lifetime.
    class Use {
    public:
        explicit Use(BlockArena* arena);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        BlockArena* previous_;
    };

private:
    struct Block;
    // Initial-exec: the library is loaded with the program, and the model spares every read a
    // call to find the variable.
    static thread_local BlockArena* current_ __attribute__((tls_model("initial-exec")));
    // The open block's count holds this much extra while the arena carves from it: no release
    // can bring it to zero before the arena adds the objects it carved and lets go.
    static constexpr int64_t kHold = int64_t(1) << 48;
    // How far beyond the free room's start the lines written next are asked for, by lines.
    static constexpr size_t kLine = 64;
    static constexpr size_t kWriteAhead = 4096;
    // Asks for the lines up to kWriteAhead beyond the free room's start that no carve asked for
    // yet: objects and the texts beside them alike, so that no line is written unasked.
    void writeAhead();

    bool open();
    void retire();
    static Block* blockOf(const void* p);
    static void freeBlock(Block* block);
    // Counts objects off a block, which goes when none is left.
    static void release(Block* block, int64_t objects);

    BlockStore* store_ = nullptr;
    // The blocks this arena opened, for its store.
    size_t opened_ = 0;
    Block* block_ = nullptr;
    // The open block's free room, and the objects carved from it so far.
    char* next_ = nullptr;
    char* end_ = nullptr;
    // The end of the lines asked for so far.
    char* asked_ = nullptr;
    int64_t carved_ = 0;
    const void* last_ = nullptr;
};

// Blocks kept for the arenas of one owner that carves many objects again and again (a topic
// path's hits, evaluation after evaluation). A block whose objects are all gone comes back here
// rather than to the heap, which would give it to the system and have every page of it faulted
// in anew at the next round: the owner's next arena carves from it. The store keeps no more than
// the owner's last arena opened, so one round larger than the rest is not kept for good. Blocks
// come back on any thread. The store lives until its owner has closed it and every block and
// arena it served has let go.
class BlockStore {
public:
    // A store for an owner, who closes it.
    static BlockStore* Make() { return new BlockStore; }
    // The owner is done with it: the kept blocks go to the heap now, the others when they come
    // back.
    void Close();
    // Bytes kept for the next round.
    size_t Kept();

private:
    friend class BlockArena;
    BlockStore() = default;
    ~BlockStore() = default;

    // An arena starts or ends using the store; the end says how many blocks it opened.
    void join();
    void leave(size_t opened);
    // A kept block, or null (the arena then takes one from the heap); either way the block
    // counts as out until it comes back.
    void* lend();
    // A block whose objects are gone: kept, or given to the heap.
    void giveBack(void* block);
    // Drops one hold under the lock; true when it was the last (the caller deletes the store).
    bool release();

    std::mutex lock_;
    std::vector<void*> kept_;
    // The owner (until Close), the arenas using the store and the blocks out.
    size_t holds_ = 1;
    size_t limit_ = 0;
    bool closed_ = false;
};

// An arena that threads take turns at, for objects made now and then by whichever thread asks
// (the attribute nodes of a loaded document's elements). While a Turn lives, the arena is the
// thread's current one and no other thread carves from it.
class SharedArena {
public:
    class Turn {
    public:
        explicit Turn(SharedArena& shared) : lock_(shared.lock_), use_(&shared.arena_) {}

    private:
        std::lock_guard<std::mutex> lock_;
        BlockArena::Use use_;
    };

private:
    std::mutex lock_;
    BlockArena arena_;
};
