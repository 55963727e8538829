// How the long-running server hands freed memory back to the system.
#pragma once

#include <chrono>

namespace ovrin::mcp {

// How long the input must stay silent before freed memory is given back.
inline constexpr std::chrono::seconds k_release_memory_after{10};

// Makes every thread allocate from one arena, so that release_free_memory can
// give back all of it (glibc trims the top of the main heap only). Call once
// at start-up, before any other thread runs.
void prepare_memory_release();

// Gives the memory that the allocator holds free (for instance the pages of a
// large transcript read by a finished request) back to the system. Safe to
// call from any thread, also while requests run.
void release_free_memory();

} // namespace ovrin::mcp
