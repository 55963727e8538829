// Keeping freed memory for reuse while a long-running process works, and
// handing it back to the system once it is idle.
#pragma once

namespace ovrin::heap_release {

// Sets the allocator so that freed memory stays with the process for reuse:
// blocks below 12 MiB come from the heaps (larger ones are mapped on their
// own and unmapped when freed) and freeing never shrinks a heap by itself.
// Threads allocate from arenas of their own (up to one per core), so that
// threads working at once do not wait for each other's allocations. Call once at start-up,
// before any other thread runs; until then the two calls below do nothing.
void keep_freed_memory();

// Lets release_free_memory reach the arena of the calling thread. Call it on
// every thread that allocates for a request before it starts on one (it costs
// an atomic load when the arena is already reachable). Thread-safe.
void track_thread_heap() noexcept;

// Gives the memory that the allocator holds free in every arena back to the
// system (for instance the pages of a large transcript read by a finished
// request). Safe to call from any thread, also while requests run.
void release_free_memory();

} // namespace ovrin::heap_release
