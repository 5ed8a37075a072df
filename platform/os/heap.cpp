/*
 * Adjusts the C library's allocator for the whole process; the limits set here shape later
 * allocations.
 */
#include "platform/os/heap.h"

#include <malloc.h>
#include <unistd.h>

namespace os {

void ReturnFreeHeap() { malloc_trim(0); }

void ArenaPerProcessor() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    mallopt(M_ARENA_MAX, processors > 0 ? int(processors) : 1);
}

void MapLargeBlocks() { mallopt(M_MMAP_THRESHOLD, 1 << 20); }

}  // namespace os
