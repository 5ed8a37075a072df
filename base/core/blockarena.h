// BlockArena: blocks of memory that many small objects (a loaded document's nodes and their
// values, a search's hits) are carved from, so that building many of them costs no heap
// allocation each.
//
// An object may outlive what made it (a node its document), so nothing owns the blocks: each block
// counts the objects carved from it that are still alive, and goes when the last of them does and
// the arena has moved on. A value carved beside an object lives as long as that object's block. An
// arena carves for one thread at a time, the one that installed it with Use; objects may be
// released on any thread. A thread keeps a few blocks freed on it for its next arenas.
// Internal to the library (the DOM's loader, a search's hits): not part of base/tamsel.h.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class BlockArena {
public:
    BlockArena() = default;
    // Lets go of the open block: it goes with its last object.
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // The boundary every object and value is carved on.
    static constexpr size_t kAlign = 8;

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

    // The arena that carves this thread's new nodes right now; null when none does.
    static BlockArena* Current();

    // The operators of a class whose objects may be carved. New carves from the current arena
    // when there is one, else takes the heap; JustCarved tells a constructor which it was, and
    // the class keeps that to hand to Delete after its destructor. Abandon takes back the room
    // of an object whose constructor failed. Destroy is the body of the class's destroying
    // delete: the flag is read before the destructor runs, which ends the object.
    static void* New(size_t size);
    static bool JustCarved(const void* p) { return Current() && Current()->CarvedLast(p); }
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
    // Blocks are aligned to their size, so an object finds its block from its address.
    static constexpr uintptr_t kBlockSize = uintptr_t(1) << 16;
    // A block asks the heap for a little less than its span. The heap keeps a header in front of
    // each allocation and takes room beyond the one asked for to find the boundary, so a whole
    // span leaves a gap of nearly a block before the next one, whose first page the freed gap
    // touches (a load's thousands of blocks would swell the process by that much); a request that
    // large is also mapped and unmapped anew by the system every time. Asked this much, blocks
    // come from the heap back to back, and the untouched tail of each costs no memory.
    static constexpr size_t kBlockRoom = kBlockSize - 1024;
    struct Block;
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

    Block* block_ = nullptr;
    // The open block's free room, and the objects carved from it so far.
    char* next_ = nullptr;
    char* end_ = nullptr;
    // The end of the lines asked for so far.
    char* asked_ = nullptr;
    int64_t carved_ = 0;
    const void* last_ = nullptr;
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
