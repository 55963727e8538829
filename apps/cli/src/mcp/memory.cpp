#include "mcp/memory.hpp"

#include <malloc.h>

namespace ovrin::mcp {

namespace {
// glibc raises its mapping threshold after each mapped block that is freed (up
// to 32 MiB), so that after one large request blocks of that size come from
// the heap and stay resident. Fixing the threshold keeps large blocks mapped;
// smaller ones (the common request needs far less) stay in the heap, where
// they are reused without page faults.
constexpr int k_mmap_threshold = 1024 * 1024;
constexpr int k_trim_threshold = 4 * 1024 * 1024;
} // namespace

void return_large_blocks_to_the_system() {
  (void)mallopt(M_MMAP_THRESHOLD, k_mmap_threshold);
  (void)mallopt(M_TRIM_THRESHOLD, k_trim_threshold);
}

} // namespace ovrin::mcp
