/*
 * Tests the MCP output queue, which takes lines from any thread and passes them to a writer. With
 * Wait::may_block a push may wait, and with Wait::never it must return at once. close takes a
 * deadline and reports whether the queued lines were written by then. CollectWriter records every
 * line, and BlockingWriter holds a write until release and reports blocked and the lines written
 * so far.
 */
#include "mcp/output_queue.hpp"
#include "mcp_streams.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace ovrin::mcp {
namespace {

using namespace std::chrono_literals;
using testing::BlockingWriter;
using testing::CollectWriter;

// Four threads push 500 lines each, half never waiting and half allowed to block; after the joins,
// close must flush all 2000 lines within five seconds, with no line split, merged, lost or
// duplicated.
TEST(McpOutputQueue, LinesFromManyThreadsAreWrittenWholeAndOnce) {
  auto writer = std::make_shared<CollectWriter>();
  OutputQueue queue(writer);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        queue.push(std::to_string(t) + ":" + std::to_string(i),
                   t % 2 == 0 ? Wait::never : Wait::may_block);
      }
    });
  }
  for (auto &thread : threads) {
    thread.join();
  }
  EXPECT_TRUE(queue.close(OutputQueue::Clock::now() + 5s));
  const auto lines = writer->lines();
  ASSERT_EQ(lines.size(), 2000u);
  // Each thread's lines keep the order in which it pushed them.
  std::vector<int> next(4, 0);
  for (const auto &line : lines) {
    // The first character is the thread number, a single digit for threads 0 to 3.
    const int t = line[0] - '0';
    EXPECT_EQ(line, std::to_string(t) + ":" + std::to_string(next[static_cast<std::size_t>(t)]++));
  }
}

// With the writer stuck, close returns false by its deadline instead of waiting, a second close
// also returns false, and a push after close returns without blocking; its line is never written.
TEST(McpOutputQueue, CloseGivesUpOnABlockedWriterAtItsDeadline) {
  auto writer = std::make_shared<BlockingWriter>(1);
  {
    OutputQueue queue(writer);
    queue.push("one", Wait::never);
    queue.push("two", Wait::never);
    queue.push("three", Wait::never);
    const auto started = OutputQueue::Clock::now();
    EXPECT_FALSE(queue.close(started + 300ms));
    // Leaves room over the 300 ms deadline but still catches a close that waits on the blocked
    // writer.
    EXPECT_LT(OutputQueue::Clock::now() - started, 2s);
    EXPECT_FALSE(queue.close(started + 100ms));
    queue.push("after close", Wait::never);
  }
  // The queue is gone; its writer finishes the write it was blocked in and
  // drops the rest.
  writer->release();
  // Polls for up to about a second for the second line, then waits a little longer so that any
  // extra line would have time to appear.
  for (int i = 0; i < 200 && writer->lines().size() < 2; ++i) {
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(writer->lines(), (std::vector<std::string>{"one", "two"}));
}

// While a may_block push is stuck in the writer, a never push from another thread still returns
// and close times out; after release only the task's line has been written.
TEST(McpOutputQueue, APushThatMustNotWaitReturnsWhileAWriteIsBlocked) {
  auto writer = std::make_shared<BlockingWriter>(0);
  {
    OutputQueue queue(writer);
    std::thread task([&] { queue.push("from a task", Wait::may_block); });
    // Waits until the writer reports that it is blocked in the task's write.
    for (int i = 0; i < 200 && writer->lines().empty() && !writer->blocked(); ++i) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(writer->blocked());
    queue.push("from the reader", Wait::never);
    EXPECT_FALSE(queue.close(OutputQueue::Clock::now() + 50ms));
    writer->release();
    task.join();
  }
  EXPECT_EQ(writer->lines(), (std::vector<std::string>{"from a task"}));
}

} // namespace
} // namespace ovrin::mcp
