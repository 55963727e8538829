#pragma once

// Reading one field of a row record from its result column by name. Each
// value type accepts exactly one storage class: TEXT for text (which must be
// UTF-8), INTEGER for integers and booleans; NULL gives "", 0, false or absent.

#include "ovrin/db_core/error.hpp"
#include "ovrin/db_core/row.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ovrin::db_app::detail {

[[nodiscard]] std::optional<db_core::Error> read_field(const db_core::Row &row,
                                                       std::string_view name, std::string &out);
[[nodiscard]] std::optional<db_core::Error> read_field(const db_core::Row &row,
                                                       std::string_view name, std::int64_t &out);
[[nodiscard]] std::optional<db_core::Error> read_field(const db_core::Row &row,
                                                       std::string_view name, bool &out);
[[nodiscard]] std::optional<db_core::Error>
read_field(const db_core::Row &row, std::string_view name, std::optional<std::string> &out);
[[nodiscard]] std::optional<db_core::Error>
read_field(const db_core::Row &row, std::string_view name, std::optional<std::int64_t> &out);

// A text column read as a view of the stored bytes (valid while the row's sink
// runs): NULL gives the empty view, another storage class the mismatch error.
// UTF-8 is left to check_text_utf8, so that a caller that validates the text
// anyway checks it only once.
[[nodiscard]] std::optional<db_core::Error>
read_unchecked_text(const db_core::Row &row, std::string_view name, std::string_view &out);

// The decoding error of column `name` when `bytes` is not UTF-8.
[[nodiscard]] std::optional<db_core::Error> check_text_utf8(std::string_view name,
                                                            std::string_view bytes);

// A record field: its column name and where it lives in the record.
template <typename Record, typename T> struct Field {
  std::string_view name;
  T Record::*member;
};

// Fills a Record from the fields in the order given; the first failure ends
// the reading and is returned.
template <typename Record, typename... Ts>
[[nodiscard]] std::expected<Record, db_core::Error> read_record(const db_core::Row &row,
                                                                Field<Record, Ts>... fields) {
  Record record;
  std::optional<db_core::Error> error;
  (void)(((error = read_field(row, fields.name, record.*(fields.member))), !error) && ...);
  if (error) {
    return std::unexpected(std::move(*error));
  }
  return record;
}

} // namespace ovrin::db_app::detail
