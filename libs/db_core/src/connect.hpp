#pragma once

#include "ovrin/db_change/notifier.hpp"
#include "ovrin/db_core/db.hpp"
#include "pool_options.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace ovrin::db_core::detail {

// Lets tests wrap the notifier's after-connect step, for example to make it
// fail.
using AfterConnectWrap = std::function<db_change::AfterConnect(db_change::AfterConnect)>;

// Db::connect_local_read_only with the given pool limits; the worker threads
// of `prepared_workers` further connections start while the first one opens.
[[nodiscard]] std::expected<Db, Error> connect_read_only(const std::filesystem::path &path,
                                                         const PoolOptions &options,
                                                         const AfterConnectWrap &wrap = {},
                                                         std::size_t prepared_workers = 0);

// The pragma batch every connection runs right after it opens.
[[nodiscard]] std::string pragma_batch();

// The pool behind `pool`, for tests that look inside.
[[nodiscard]] PoolShared &pool_shared(const Pool &pool);

} // namespace ovrin::db_core::detail
