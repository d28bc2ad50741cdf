#pragma once

namespace kestrow {

// Makes every thread of the process allocate from one malloc arena. Called first thing in main,
// before any thread starts. The C library gives each thread that meets contention an arena of its
// own, and memory freed in one arena serves only that arena's threads: the core loop's sessions then
// grew the process by what the window's and the file pool's threads had already freed (a 20,000-file
// send: 35 MiB over idle with an arena per thread, 13 with one). Small allocations still come from
// each thread's own cache without the arena's lock.
void useOneMemoryArena();

// Gives the free pages of the heap back to the system. The C library gives back only the top of the
// heap by itself; pages freed below a block still in use stay with the process until reused. Walks
// the heap once: a millisecond or so for tens of megabytes. Any thread.
void releaseFreeMemory();

}  // namespace kestrow
