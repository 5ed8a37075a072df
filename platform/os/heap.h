// The process's heap, as the C library keeps it: memory freed by the program stays with the
// heap (in the arena of the thread that used it) for later allocations rather than going back
// to the system.
#pragma once

namespace os {

// Hands back to the system the memory the heap keeps free, in every arena: after a burst of work
// on many threads, so that what the burst took does not stay the process's.
void ReturnFreeHeap();
// At most one arena for each processor from now on (the C library makes up to eight): the many
// threads of a server then share them, and what one frees serves the others rather than staying
// in an arena of its own, part of each page still held.
void ArenaPerProcessor();
// Blocks of a MiB and more mapped each on its own from now on, and so handed back to the system
// as soon as they are freed. The C library otherwise raises that bound as large blocks come and
// go (to 32 MiB), and keeps what they leave at the top of a thread's arena, which handing the
// free memory back does not reach.
void MapLargeBlocks();

}  // namespace os
