#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ovrin::db_core {

// One value of a result row, in the storage class SQLite reported for it.
// `bytes` views the raw bytes of TEXT and BLOB values where SQLite holds them
// (TEXT is not checked for UTF-8 here; the row readers do that); the view is
// valid only while the row sink that received the row runs, so readers copy
// what they keep.
struct Value {
  enum class Type { null, integer, real, text, blob };
  Type type = Type::null;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string_view bytes;
};

// One result row. Its TEXT and BLOB values view SQLite's memory and are valid
// only during the row sink's call; column names are shared by all rows of one
// statement run.
struct Row {
  std::shared_ptr<const std::vector<std::string>> columns;
  std::vector<Value> values;

  // The value of the first column whose name is exactly `name`, or nullptr.
  [[nodiscard]] const Value *find(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < columns->size(); ++i) {
      if ((*columns)[i] == name) {
        return &values[i];
      }
    }
    return nullptr;
  }
};

// Text that several statements bind without a copy each (one long meeting id
// bound by every read of a meeting load is held once).
using SharedText = std::shared_ptr<const std::string>;

// A value bound to an anonymous "?" placeholder: text, shared text, or a
// 64-bit integer.
using Param = std::variant<std::string, std::int64_t, SharedText>;

// A statement text and the values bound to its placeholders, in order. The
// text is prepared once per connection and kept in its statement cache.
struct Statement {
  std::string sql;
  std::vector<Param> params;
};

} // namespace ovrin::db_core
