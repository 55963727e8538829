#include "ovrin/db_core/db.hpp"

namespace ovrin::db_core {

// Temporary: the pool lands with the connection worker.
std::expected<Db, Error> Db::connect_local_read_only(const std::filesystem::path&) {
  return std::unexpected(Error::configuration("database access is not available yet"));
}

void Pool::submit(Statement, std::size_t, RowSink, Done done) const {
  done(Error::configuration("database access is not available yet"));
}

} // namespace ovrin::db_core
