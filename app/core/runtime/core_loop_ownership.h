#pragma once

namespace kestrow {

// Whether the core-loop ownership rule (core_loop_thread.h) is checked at all. The app turns it on
// before its loop starts; test fixtures that still set up state from the test thread while a loop
// runs leave it off until they go through the loop. While it is off, every thread passes.
void enforceCoreLoopOwnership(bool on);

}  // namespace kestrow
