// How the long-running server hands freed memory back to the system.
#pragma once

namespace ovrin::mcp {

// Sets the allocator so that a large block (a long input line, a transcript's
// text) is given back to the system when it is freed instead of staying
// resident for the rest of the run: blocks from 1 MiB up are mapped on their
// own and unmapped at once, and free memory at the top of a heap beyond 4 MiB
// is released. Call once at start-up, before other threads run.
void return_large_blocks_to_the_system();

} // namespace ovrin::mcp
