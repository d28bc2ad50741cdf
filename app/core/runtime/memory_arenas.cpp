/*
 * Wraps glibc malloc tuning: one arena, and returning freed heap memory.
 */
#include "core/runtime/memory_arenas.h"

#include <malloc.h>

namespace kestrow {

void useOneMemoryArena() {
  ::mallopt(M_ARENA_MAX, 1);
}

void releaseFreeMemory() {
  ::malloc_trim(0);
}

}  // namespace kestrow
