/*
 * Checks agent access error texts: a missing meeting quotes its id verbatim, and a database
 * failure reads "<context> failed: " followed by the database error's own message.
 */
#include "ovrin/agent_access/error.hpp"

#include <gtest/gtest.h>

namespace ovrin::agent_access {
namespace {

TEST(AccessError, DisplayTexts) {
  struct Case {
    const char *name;
    Error error;
    std::string message;
  };
  const Case cases[] = {
      {"not found", Error::meeting_not_found("abc"), "meeting 'abc' not found"},
      {"verbatim id", Error::meeting_not_found("a'b "), "meeting 'a'b ' not found"},
      {"empty id", Error::meeting_not_found(""), "meeting '' not found"},
      {"pool time-out", Error::list_meetings(db_core::Error::pool_timed_out()),
       "list meetings failed: pool timed out while waiting for an open connection"},
      {"sqlite error", Error::load_meeting(db_core::Error::database(1, "no such table: x")),
       "load meeting failed: error returned from database: (code: 1) no such table: x"},
      {"transcript", Error::load_transcript(db_core::Error::worker_crashed()),
       "load transcript failed: attempted to communicate with a crashed background worker"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.message(), c.message);
  }
  // not_found and database give a pointer to the payload of the matching kind. The not-found text
  // holds only the quoted subject; " not found" is added when the message is built.
  const auto missing = Error::meeting_not_found("abc");
  ASSERT_NE(missing.not_found(), nullptr);
  EXPECT_EQ(missing.not_found()->text, "meeting 'abc'");
  const auto failed = Error::load_meeting(db_core::Error::pool_timed_out());
  ASSERT_NE(failed.database(), nullptr);
  EXPECT_EQ(failed.database()->context, "load meeting");
  EXPECT_EQ(failed.database()->source.message(),
            "pool timed out while waiting for an open connection");
}

} // namespace
} // namespace ovrin::agent_access
