#pragma once

// A word list checked by two threads at once: the thread that reads it checks
// the first half while another thread checks the second half, started at a
// guessed element boundary.

#include "ovrin/agent_access/json_array_scan.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace ovrin::agent_access::detail {

// Runs the second half's check on another thread. `post` hands the job over
// (it may run at once, or later); `join` returns once it has run: if no
// thread has taken it yet, `join` runs it on the calling thread. One job at a
// time; `post` and `join` are called by one thread.
class ScanHelper {
public:
  virtual ~ScanHelper() = default;
  virtual void post(std::function<void()> &job) = 0;
  virtual void join() = 0;
};

// scan_json_array, with the part of the list from the first likely element
// boundary at or after byte `split_from` checked through `helper`. That part's
// verdict counts only when the first part ends at an element boundary exactly
// where it began; otherwise the first part's check goes on alone, so the
// result is always scan_json_array's. Lists shorter than `min_size` bytes are
// checked in one part. Thread-safe as scan_json_array is, given a helper.
[[nodiscard]] std::optional<JsonArrayScan>
scan_json_array_split(std::string_view text, std::size_t first, std::size_t count,
                      ScanHelper &helper, std::size_t split_from, std::size_t min_size);

// The size from which scan_json_array_helped splits a list.
inline constexpr std::size_t k_min_split_size = std::size_t{1} << 18;

// scan_json_array_split at the middle of lists of k_min_split_size bytes or
// more.
[[nodiscard]] std::optional<JsonArrayScan> scan_json_array_helped(std::string_view text,
                                                                  std::size_t first,
                                                                  std::size_t count,
                                                                  ScanHelper &helper);

} // namespace ovrin::agent_access::detail
