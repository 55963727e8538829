#include "mcp/memory.hpp"

#include <malloc.h>

namespace ovrin::mcp {

namespace {
// Blocks below this come from the heap and are reused (the copies a
// 100 000-word transcript costs are about 8 MB each); larger ones are mapped
// on their own and unmapped when freed, so that the growth of a single huge
// input line does not leave a trail of freed blocks resident.
constexpr int k_mmap_threshold = 16 * 1024 * 1024;
// Freeing never shrinks the heap by itself; the idle release does.
constexpr int k_trim_threshold = 1024 * 1024 * 1024;
} // namespace

// A transcript page makes SQLite sort the whole stored row, several copies of
// the word text. Served from the heap again, those blocks cost the next
// request nothing; mapped afresh (or trimmed and grown again), every page of
// them is faulted in anew, which costs more than the sort itself. So freed
// memory stays for reuse while requests come, and is handed back once the
// server has been idle a while. malloc_trim releases the free pages inside
// every arena, but the free top of the main heap only, so all threads share
// the main arena; their per-thread caches keep most allocations off its lock.
void prepare_memory_release() {
  (void)mallopt(M_ARENA_MAX, 1);
  (void)mallopt(M_MMAP_THRESHOLD, k_mmap_threshold);
  (void)mallopt(M_TRIM_THRESHOLD, k_trim_threshold);
}

void release_free_memory() { (void)malloc_trim(0); }

} // namespace ovrin::mcp
