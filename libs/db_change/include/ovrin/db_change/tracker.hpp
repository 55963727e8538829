#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovrin::db_change {

// The revisions of one pool's committed changes, shared by all its
// connections: a counter of handed-out revisions and, per table, the
// revision of its last committed change. Thread-safe.
class ChangeTracker {
public:
  // Hands out the next revision; the first is 1.
  [[nodiscard]] std::uint64_t next_revision() noexcept;

  // Sets the revision of each of `tables` to `revision`.
  void record(const std::vector<std::string> &tables, std::uint64_t revision);

  // The last revision handed out (0 before the first).
  [[nodiscard]] std::uint64_t last_revision() const noexcept;

  // The revision of the last committed change of `table`, absent when none.
  [[nodiscard]] std::optional<std::uint64_t> table_revision(std::string_view table) const;

  // A copy of the whole table-to-revision map.
  [[nodiscard]] std::map<std::string, std::uint64_t, std::less<>> table_revisions() const;

private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::uint64_t, std::less<>> m_table_revisions;
  std::atomic<std::uint64_t> m_revision_counter{0};
};

} // namespace ovrin::db_change
