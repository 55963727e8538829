#pragma once

#include "ovrin/db_core/error.hpp"
#include "ovrin/db_core/future.hpp"
#include "ovrin/db_core/row.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ovrin::db_core {

namespace detail {
class PoolShared;
}

// Decodes one result row into a record, or fails with the driver's error.
template <typename T> using RowReader = std::expected<T, Error> (*)(const Row &);

// The shared handle to one connection pool. Copies refer to the same pool.
// Thread-safe: any thread may run statements through it at the same time.
class Pool {
public:
  // Receives each row as the connection's worker steps the statement; an
  // error it returns ends the run with that error.
  using RowSink = std::function<std::optional<Error>(Row &&)>;
  // Called once when the run has ended: no error, or the first failure
  // (acquire time-out, prepare or step error, or the sink's error).
  using Done = std::function<void(std::optional<Error>)>;

  // Starts the statement at once on a pooled connection: acquires one (opening
  // it when no idle one is free and fewer than the maximum exist, waiting in
  // arrival order otherwise), runs the statement on its worker, hands at most
  // `max_rows` rows to `sink` (0: every row) and returns the connection when the
  // worker has finished. Once `stop` is set (may be null: never), the request
  // is dropped if it still waits, or its statement is interrupted and no
  // further row is decoded; `done` then gets SQLite's interrupt error, and the
  // connection goes back at once.
  void submit(Statement statement, std::size_t max_rows, RowSink sink, Done done,
              StopFlag stop = {}) const;

  // Every row decoded with `reader`, in the order SQLite returns them; the first
  // failure gives no partial list. Dropping the future stops the statement.
  template <typename T>
  [[nodiscard]] Future<std::expected<std::vector<T>, Error>> fetch_all(Statement statement,
                                                                       RowReader<T> reader) const {
    Promise<std::expected<std::vector<T>, Error>> promise;
    auto future = promise.get_future();
    auto rows = std::make_shared<std::vector<T>>();
    submit(
        std::move(statement), 0,
        [rows, reader](Row &&row) -> std::optional<Error> {
          auto record = reader(row);
          if (!record) {
            return std::move(record.error());
          }
          rows->push_back(std::move(*record));
          return std::nullopt;
        },
        [promise, rows](std::optional<Error> error) {
          if (error) {
            promise.set_value(std::unexpected(std::move(*error)));
          } else {
            promise.set_value(std::move(*rows));
          }
        },
        promise.stop_flag());
    return future;
  }

  // The first row decoded with `reader`, or absent when there is none.
  // Dropping the future stops the statement.
  template <typename T>
  [[nodiscard]] Future<std::expected<std::optional<T>, Error>>
  fetch_optional(Statement statement, RowReader<T> reader) const {
    Promise<std::expected<std::optional<T>, Error>> promise;
    auto future = promise.get_future();
    auto row_out = std::make_shared<std::optional<T>>();
    submit(
        std::move(statement), 1,
        [row_out, reader](Row &&row) -> std::optional<Error> {
          auto record = reader(row);
          if (!record) {
            return std::move(record.error());
          }
          row_out->emplace(std::move(*record));
          return std::nullopt;
        },
        [promise, row_out](std::optional<Error> error) {
          if (error) {
            promise.set_value(std::unexpected(std::move(*error)));
          } else {
            promise.set_value(std::move(*row_out));
          }
        },
        promise.stop_flag());
    return future;
  }

  explicit Pool(std::shared_ptr<detail::PoolShared> shared) : m_shared(std::move(shared)) {}

  [[nodiscard]] const std::shared_ptr<detail::PoolShared> &shared() const noexcept {
    return m_shared;
  }

private:
  std::shared_ptr<detail::PoolShared> m_shared;
};

} // namespace ovrin::db_core
