#pragma once

#include <cstdint>
#include <string>

namespace ovrin::db_change {

// The kind of a row change, as SQLite's update hook reports it (`delete_`
// because `delete` is a keyword).
enum class TableChangeKind { insert, update, delete_ };

// One committed change of one table: the revision of the transaction that
// changed it and the last kind of change made to it in that transaction.
struct TableChange {
  std::string table;
  std::uint64_t revision = 0;
  TableChangeKind kind = TableChangeKind::insert;

  friend bool operator==(const TableChange &, const TableChange &) = default;
};

} // namespace ovrin::db_change
