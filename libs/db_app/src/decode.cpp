/*
 * Decodes single named columns of a result row into record fields, and turns a missing column, a
 * wrong storage class or bad UTF-8 into the column errors the readers report. Each reader looks
 * the column up with find and treats NULL as the type's empty value. Any other value goes to
 * take_text or take_integer, which check the storage class and, for text, the UTF-8 before writing
 * the output. read_unchecked_text skips the UTF-8 step so that its caller can run check_text_utf8
 * once, later. No state is kept between calls.
 */
#include "decode.hpp"

#include "ovrin/text/utf8.hpp"

#include <fmt/format.h>

namespace ovrin::db_app::detail {

namespace {

using db_core::Error;
using db_core::Row;
using db_core::Value;

// How each value type is named in a mismatch, and the SQL type that stands for it.
struct ValueType {
  std::string_view name;
  std::string_view sql_type;
};
// The optional kinds differ from the plain ones only in the name shown in a message. For example,
// completed_at holding INTEGER 5 reports "value type optional text (SQL type TEXT) is not
// compatible with stored SQL type INTEGER".
constexpr ValueType k_text{"text", "TEXT"};
constexpr ValueType k_optional_text{"optional text", "TEXT"};
constexpr ValueType k_integer{"64-bit integer", "INTEGER"};
constexpr ValueType k_optional_integer{"optional 64-bit integer", "INTEGER"};
// BOOLEAN appears only in messages; booleans are still read from INTEGER storage alone.
constexpr ValueType k_boolean{"boolean", "BOOLEAN"};

// NULL breaks out of the switch to the final return, which also covers any value outside the
// listed cases.
std::string_view stored_sql_type(Value::Type type) {
  switch (type) {
  case Value::Type::integer:
    return "INTEGER";
  case Value::Type::real:
    return "REAL";
  case Value::Type::text:
    return "TEXT";
  case Value::Type::blob:
    return "BLOB";
  case Value::Type::null:
    break;
  }
  return "NULL";
}

// Builds the column_decode error for a value of the wrong storage class, naming the column, the
// expected type and the stored class.
Error mismatch(std::string_view column, const ValueType &expected, Value::Type stored) {
  return Error::column_decode(
      std::string(column),
      fmt::format("mismatched types; value type {} (SQL type {}) is not compatible with "
                  "stored SQL type {}",
                  expected.name, expected.sql_type, stored_sql_type(stored)));
}

// The column's value, or the column-not-found error.
std::expected<const Value *, Error> find(const Row &row, std::string_view name) {
  // A null pointer from Row::find means the row has no column of that name, whatever its other
  // columns are.
  const Value *value = row.find(name);
  if (value == nullptr) {
    return std::unexpected(Error::column_not_found(std::string(name)));
  }
  return value;
}

// Checks the class of a non-NULL value and copies a TEXT value after checking its UTF-8.
std::optional<Error> take_text(std::string_view name, const Value &value, const ValueType &type,
                               std::string &out) {
  if (value.type != Value::Type::text) {
    return mismatch(name, type, value.type);
  }
  // UTF-8 is checked before the copy, so on either failure `out` keeps what it held.
  if (auto error = check_text_utf8(name, value.bytes)) {
    return error;
  }
  out = value.bytes;
  return std::nullopt;
}

std::optional<Error> take_integer(std::string_view name, const Value &value, const ValueType &type,
                                  std::int64_t &out) {
  if (value.type != Value::Type::integer) {
    return mismatch(name, type, value.type);
  }
  out = value.integer;
  return std::nullopt;
}

} // namespace

// With error_len the text holds an invalid sequence of that many bytes; without it the text ends
// inside a sequence. Both messages count from valid_up_to.
std::optional<Error> check_text_utf8(std::string_view name, std::string_view bytes) {
  const auto bad = text::find_utf8_error(bytes);
  if (!bad) {
    return std::nullopt;
  }
  return Error::column_decode(
      std::string(name),
      bad->error_len
          ? fmt::format("invalid utf-8 sequence of {} bytes from index {}", *bad->error_len,
                        bad->valid_up_to)
          : fmt::format("incomplete utf-8 byte sequence from index {}", bad->valid_up_to));
}

// `out` views the row's own bytes without copying, so it is usable only while the row lives.
std::optional<Error> read_unchecked_text(const Row &row, std::string_view name,
                                         std::string_view &out) {
  const auto value = find(row, name);
  if (!value) {
    return value.error();
  }
  if ((*value)->type == Value::Type::null) {
    out = {};
    return std::nullopt;
  }
  // Only the storage class is checked here; TEXT bytes that are not UTF-8 still pass.
  if ((*value)->type != Value::Type::text) {
    return mismatch(name, k_text, (*value)->type);
  }
  out = (*value)->bytes;
  return std::nullopt;
}

std::optional<Error> read_field(const Row &row, std::string_view name, std::string &out) {
  const auto value = find(row, name);
  if (!value) {
    return value.error();
  }
  if ((*value)->type == Value::Type::null) {
    // NULL clears `out` rather than leaving its old contents, so a reused string reads as "".
    out.clear();
    return std::nullopt;
  }
  return take_text(name, **value, k_text, out);
}

std::optional<Error> read_field(const Row &row, std::string_view name, std::int64_t &out) {
  const auto value = find(row, name);
  if (!value) {
    return value.error();
  }
  if ((*value)->type == Value::Type::null) {
    out = 0;
    return std::nullopt;
  }
  return take_integer(name, **value, k_integer, out);
}

// take_integer is given k_boolean so that a mismatch names "boolean". Any nonzero integer, such as
// 2 or -1, is true, and NULL leaves stored at 0, giving false.
std::optional<Error> read_field(const Row &row, std::string_view name, bool &out) {
  const auto value = find(row, name);
  if (!value) {
    return value.error();
  }
  std::int64_t stored = 0;
  if ((*value)->type != Value::Type::null) {
    if (auto error = take_integer(name, **value, k_boolean, stored)) {
      return error;
    }
  }
  out = stored != 0;
  return std::nullopt;
}

std::optional<Error> read_field(const Row &row, std::string_view name,
                                std::optional<std::string> &out) {
  const auto value = find(row, name);
  if (!value) {
    return value.error();
  }
  if ((*value)->type == Value::Type::null) {
    out.reset();
    return std::nullopt;
  }
  // take_text writes a plain string, so the optional is engaged only after it succeeds.
  std::string text;
  if (auto error = take_text(name, **value, k_optional_text, text)) {
    return error;
  }
  out = std::move(text);
  return std::nullopt;
}

std::optional<Error> read_field(const Row &row, std::string_view name,
                                std::optional<std::int64_t> &out) {
  const auto value = find(row, name);
  if (!value) {
    return value.error();
  }
  if ((*value)->type == Value::Type::null) {
    out.reset();
    return std::nullopt;
  }
  // As for optional text: the optional is set only once the class check passes.
  std::int64_t stored = 0;
  if (auto error = take_integer(name, **value, k_optional_integer, stored)) {
    return error;
  }
  out = stored;
  return std::nullopt;
}

} // namespace ovrin::db_app::detail
