#include "mcp/task_runner.hpp"

#include <gtest/gtest.h>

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
  void pass(int who) {
    std::unique_lock lock(m_mutex);
    m_arrived.push_back(who);
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_open; });
  }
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
  bool wait_for(int n) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, 5s, [&] { return m_count >= n; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_count = 0;
};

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

TEST(McpTaskRunner, PastTheThreadLimitTasksWaitInSubmissionOrder) {
  Gate gate;
  Finished finished;
  TaskRunner runner(TaskRunner::Limits{.max_threads = 2, .idle_timeout = 10s});
  for (int i = 0; i < 6; ++i) {
    runner.submit([&, i] {
      gate.pass(i);
      finished.add();
    });
  }
  EXPECT_EQ(gate.arrived(2), (std::vector<int>{0, 1}));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate.arrived(2).size(), 2u);
  EXPECT_EQ(runner.thread_count(), 2u);
  gate.open();
  ASSERT_TRUE(finished.wait_for(6));
  const auto order = gate.arrived(6);
  ASSERT_EQ(order.size(), 6u);
  EXPECT_EQ(std::vector<int>(order.begin() + 2, order.end()), (std::vector<int>{2, 3, 4, 5}));
}

TEST(McpTaskRunner, IdleThreadsAreReusedAndEndAfterTheIdleTime) {
  Finished finished;
  TaskRunner runner(TaskRunner::Limits{.max_threads = 8, .idle_timeout = 100ms});
  for (int i = 0; i < 20; ++i) {
    runner.submit([&] { finished.add(); });
    ASSERT_TRUE(finished.wait_for(i + 1));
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

TEST(McpTaskRunner, DestroyingLeavesBusyTasksToFinishAndDropsWaitingOnes) {
  auto gate = std::make_shared<Gate>();
  auto finished = std::make_shared<Finished>();
  std::atomic<int> ran = 0;
  {
    TaskRunner runner(TaskRunner::Limits{.max_threads = 1, .idle_timeout = 10s});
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
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ran.load(), 1);
}

} // namespace
} // namespace ovrin::mcp
