#pragma once

// The five reads of one meeting load as one member of a join, so that the
// export can wait for it together with the transcript read.

#include "ovrin/agent_access/error.hpp"
#include "ovrin/agent_access/records.hpp"
#include "ovrin/db_app/session_ops.hpp"
#include "ovrin/db_core/future.hpp"
#include "ovrin/db_core/pool.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace ovrin::agent_access::detail {

// One meeting load: its five reads (meeting row, note, documents,
// participants, action items) begin when it is made, each on its own pooled
// connection, all binding the one copy of the id. Its result is the Meeting;
// "load meeting" with the first failure seen among the reads (the others are
// dropped with the load, and so stopped); or not found once all five have
// succeeded without a meeting row. A db_core::JoinMember; used by one thread
// at a time.
class MeetingLoad {
public:
  MeetingLoad(const db_core::Pool &pool, db_app::MeetingId id);

  void notify(const std::shared_ptr<db_core::detail::Signal> &signal) { m_reads.notify(signal); }

  [[nodiscard]] std::optional<std::expected<Meeting, Error>> poll();

private:
  using Reads = db_core::Join<db_app::DbFuture<std::optional<db_app::SessionRow>>,
                              db_app::DbFuture<std::optional<db_app::SessionDocumentRow>>,
                              db_app::DbFuture<std::vector<db_app::SessionDocumentRow>>,
                              db_app::DbFuture<std::vector<db_app::SessionParticipantRow>>,
                              db_app::DbFuture<std::vector<db_app::SessionActionItemRow>>>;

  db_app::MeetingId m_id;
  Reads m_reads;
};

} // namespace ovrin::agent_access::detail
