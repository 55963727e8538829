/*
 * Opens read-only pools and queues statements on them. A statement, its row limit, sink,
 * completion callback and stop flag are packed into one Request and handed to the pool's acquire,
 * which sets its deadline and gives it to a connection worker.
 */
#include "ovrin/db_core/db.hpp"

#include "connect.hpp"
#include "pool_shared.hpp"

namespace ovrin::db_core {

std::expected<Db, Error> Db::connect_local_read_only(const std::filesystem::path &path) {
  return detail::connect_read_only(path, detail::PoolOptions{});
}

std::expected<Db, Error> Db::connect_local_read_only(const std::filesystem::path &path,
                                                     std::size_t parallel_reads) {
  // parallel_reads counts the first connection, which connect opens itself, so one fewer worker is
  // prepared (4 gives 3). The check keeps 0 from wrapping below zero.
  return detail::connect_read_only(path, detail::PoolOptions{}, {},
                                   parallel_reads > 0 ? parallel_reads - 1 : 0);
}

void Pool::submit(Statement statement, std::size_t max_rows, RowSink sink, Done done,
                  StopFlag stop) const {
  auto request = std::make_shared<detail::Request>();
  request->statement = std::move(statement);
  request->max_rows = max_rows;
  request->sink = std::move(sink);
  request->done = std::move(done);
  request->stop = std::move(stop);
  m_shared->acquire(std::move(request));
}

} // namespace ovrin::db_core
