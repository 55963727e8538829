/*
 * Tests TaskRunner: how many threads it starts, the order in which it takes queued tasks, reuse
 * and expiry of idle threads, and what its destructor does with running and queued tasks. Gate
 * holds tasks at one point and records which arrived, while Finished counts completions, so the
 * test can see how many tasks run at the same time. Both pair a mutex with a condition variable,
 * and every wait is bounded so that a failure does not hang the test.
 */
#include "mcp/task_runner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ovrin::mcp {
namespace {

using namespace std::chrono_literals;

// A gate that tasks wait at until the test opens it, counting who arrived.
class Gate {
public:
  // Records the arrival and notifies before blocking, so arrived() sees this task while it still
  // waits at the gate.
  void pass(int who) {
    std::unique_lock lock(m_mutex);
    m_arrived.push_back(who);
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_open; });
  }
  // Opening is permanent; later callers of pass go straight through.
  void open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_cv.notify_all();
  }
  // Waits until `n` tasks have arrived (or two seconds passed).
  std::vector<int> arrived(std::size_t n) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, 2s, [&] { return m_arrived.size() >= n; });
    return m_arrived;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<int> m_arrived;
  bool m_open = false;
};

// Counts finished tasks and lets the test wait for a number of them.
class Finished {
public:
  void add() {
    std::lock_guard lock(m_mutex);
    ++m_count;
    m_cv.notify_all();
  }
  // Returns false if fewer than n tasks finished within five seconds.
  bool wait_for(int n) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, 5s, [&] { return m_count >= n; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_count = 0;
};

// Default limits: all 40 tasks must be waiting at the gate together, so the runner started a
// thread for each.
TEST(McpTaskRunner, EveryTaskStartsAtOnceWhileOthersWait) {
  Gate gate;
  Finished finished;
  TaskRunner runner;
  constexpr int k_tasks = 40;
  for (int i = 0; i < k_tasks; ++i) {
    runner.submit([&, i] {
      gate.pass(i);
      finished.add();
    });
  }
  // All of them are waiting at the gate at the same time.
  EXPECT_EQ(gate.arrived(k_tasks).size(), static_cast<std::size_t>(k_tasks));
  gate.open();
  EXPECT_TRUE(finished.wait_for(k_tasks));
}

// With a limit of n, only n tasks reach the gate, and after 50 ms it is still n with n threads.
// With one thread the full start order must be 0 to 7; with three, the first three may start in
// any order, so the test checks only that none of the waiting tasks started before them.
TEST(McpTaskRunner, PastTheThreadLimitTasksWaitInSubmissionOrder) {
  struct Case {
    const char *name;
    std::size_t max_threads;
  };
  for (const auto &c : {Case{"one thread", 1}, Case{"three threads", 3}}) {
    SCOPED_TRACE(c.name);
    Gate gate;
    Finished finished;
    TaskRunner runner(TaskRunner::Limits{.max_threads = c.max_threads, .idle_timeout = 10s});
    constexpr int k_tasks = 8;
    std::mutex started_mutex;
    std::vector<int> started;
    for (int i = 0; i < k_tasks; ++i) {
      runner.submit([&, i] {
        {
          std::lock_guard lock(started_mutex);
          started.push_back(i);
        }
        gate.pass(i);
        finished.add();
      });
    }
    EXPECT_EQ(gate.arrived(c.max_threads).size(), c.max_threads);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(gate.arrived(c.max_threads).size(), c.max_threads);
    EXPECT_EQ(runner.thread_count(), c.max_threads);
    gate.open();
    ASSERT_TRUE(finished.wait_for(k_tasks));
    // The waiting ones were taken from the queue in submission order.
    std::lock_guard lock(started_mutex);
    ASSERT_EQ(started.size(), static_cast<std::size_t>(k_tasks));
    const std::vector<int> waited(started.begin() + static_cast<std::ptrdiff_t>(c.max_threads),
                                  started.end());
    if (c.max_threads == 1) {
      EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    } else {
      EXPECT_TRUE(std::all_of(waited.begin(), waited.end(),
                              [&](int i) { return i >= static_cast<int>(c.max_threads); }));
    }
  }
}

// Each task is submitted only after the previous one finished and a thread went idle, so one
// reused thread serves all 20. With a 100 ms idle time it then ends, polled for up to two seconds,
// and a later submit still runs on a new thread.
TEST(McpTaskRunner, IdleThreadsAreReusedAndEndAfterTheIdleTime) {
  Finished finished;
  TaskRunner runner(TaskRunner::Limits{.max_threads = 8, .idle_timeout = 100ms});
  for (int i = 0; i < 20; ++i) {
    runner.submit([&] { finished.add(); });
    ASSERT_TRUE(finished.wait_for(i + 1));
    // Waiting for an idle thread keeps the next submit from racing a thread that is still
    // finishing its last task.
    for (int wait = 0; wait < 1000 && runner.idle_count() == 0; ++wait) {
      std::this_thread::sleep_for(1ms);
    }
  }
  // One after another: the thread that became idle takes the next task.
  EXPECT_EQ(runner.thread_count(), 1u);
  for (int i = 0; i < 100 && runner.thread_count() != 0; ++i) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(runner.thread_count(), 0u);
  runner.submit([&] { finished.add(); });
  EXPECT_TRUE(finished.wait_for(21));
}

// One thread: task 0 blocks at the gate and task 1 waits in the queue when the runner is
// destroyed. The destructor returns while task 0 is still blocked; it finishes after the gate
// opens, and ran staying 1 shows that task 1 never ran.
TEST(McpTaskRunner, DestroyingLeavesBusyTasksToFinishAndDropsWaitingOnes) {
  auto gate = std::make_shared<Gate>();
  auto finished = std::make_shared<Finished>();
  std::atomic<int> ran = 0;
  {
    TaskRunner runner(TaskRunner::Limits{.max_threads = 1, .idle_timeout = 10s});
    // gate and finished are captured by shared pointer so the task can still use them after the
    // runner is gone.
    runner.submit([gate, finished, &ran] {
      ++ran;
      gate->pass(0);
      finished->add();
    });
    runner.submit([&ran] { ran += 100; });
    ASSERT_EQ(gate->arrived(1).size(), 1u);
  }
  // The runner is gone while its one task still waits.
  gate->open();
  EXPECT_TRUE(finished->wait_for(1));
  // Gives a dropped task 20 ms to show up by adding 100 if it had run.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ran.load(), 1);
}

} // namespace
} // namespace ovrin::mcp
