#include "ovrin/heap_release/heap_release.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace ovrin::heap_release {

namespace {

// Blocks below this come from the heaps and are reused (the copies a
// 100 000-word transcript costs are about 8 MB each); larger ones are mapped
// on their own and unmapped when freed, so that the growth of a single huge
// input line does not leave a trail of freed blocks resident (a string that
// doubles its way up to such a line passes 15.7 MB, a step kept out of the
// heap this way).
constexpr int k_mmap_threshold = 12 * 1024 * 1024;
// While requests come, freeing never shrinks a heap: a transcript page makes
// SQLite sort the whole stored row, several copies of the word text, and
// those blocks served from the heap again cost the next request nothing,
// whereas trimmed and grown again every page of them is faulted in anew,
// which costs more than the sort itself.
constexpr int k_keep_trim_threshold = 1024 * 1024 * 1024;
// glibc trims the free top of a thread's arena only when a block of at least
// 64 KiB of that arena is freed (malloc_trim reaches the free blocks inside
// every arena, but the free top of the main heap only). So every tracked
// arena holds one such block, whose release trims that arena.
constexpr std::size_t k_trigger_size = 68 * 1024;

std::atomic<bool> g_enabled{false};
// Bumped by every release: a thread whose trigger block is older allocates a
// new one before its next request.
std::atomic<std::uint64_t> g_generation{1};
thread_local std::uint64_t t_tracked = 0;

// The trigger blocks of the arenas tracked since the last release. Never
// destroyed: a thread may still finish a request while the process exits.
struct Triggers {
  std::mutex mutex;
  std::vector<void *> blocks; // guarded by mutex
};

Triggers &triggers() {
  static auto *const registry = new Triggers;
  return *registry;
}

} // namespace

void keep_freed_memory() {
  // One arena per core: more could not be used at once, and each keeps its
  // own freed blocks while requests come.
  const unsigned cores = std::thread::hardware_concurrency();
  (void)mallopt(M_ARENA_MAX, cores == 0 ? 8 : static_cast<int>(cores));
  (void)mallopt(M_MMAP_THRESHOLD, k_mmap_threshold);
  (void)mallopt(M_TRIM_THRESHOLD, k_keep_trim_threshold);
  g_enabled.store(true);
}

void track_thread_heap() noexcept {
  if (!g_enabled.load(std::memory_order_relaxed)) {
    return;
  }
  const std::uint64_t generation = g_generation.load(std::memory_order_acquire);
  if (t_tracked == generation) {
    return;
  }
  // Comes from this thread's arena: only its header page is ever touched.
  void *trigger = std::malloc(k_trigger_size);
  if (trigger == nullptr) {
    return;
  }
  try {
    Triggers &registry = triggers();
    const std::lock_guard lock(registry.mutex);
    registry.blocks.push_back(trigger);
  } catch (...) {
    std::free(trigger);
    return;
  }
  t_tracked = generation;
}

void release_free_memory() {
  if (!g_enabled.load()) {
    (void)malloc_trim(0);
    return;
  }
  std::vector<void *> blocks;
  {
    Triggers &registry = triggers();
    const std::lock_guard lock(registry.mutex);
    blocks.swap(registry.blocks);
    g_generation.fetch_add(1, std::memory_order_release);
  }
  // For the moment of these frees, a heap's free top is given back whatever
  // its size; the setting is process-wide, so a request running meanwhile
  // may give back a little more than it would have.
  (void)mallopt(M_TRIM_THRESHOLD, 0);
  for (void *block : blocks) {
    std::free(block);
  }
  (void)mallopt(M_TRIM_THRESHOLD, k_keep_trim_threshold);
  (void)malloc_trim(0);
}

} // namespace ovrin::heap_release
