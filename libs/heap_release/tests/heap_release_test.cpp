#include "ovrin/heap_release/heap_release.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The sanitizers bring allocators of their own, which keep and return memory
// by their own rules; what is checked here is glibc's.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

using namespace ovrin::heap_release;

constexpr std::size_t k_mib = 1024 * 1024;

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0;
  std::size_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Blocks below the mapping threshold, written and freed again: they stay in
// the thread's arena.
void allocate_and_free(std::size_t blocks, std::size_t size) {
  std::vector<void *> held;
  for (std::size_t i = 0; i < blocks; ++i) {
    void *block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, size);
    held.push_back(block);
  }
  for (void *block : held) {
    std::free(block);
  }
}

// Threads that each fill their arena and free it again, once per round, and
// stay alive between rounds.
class Workers {
public:
  explicit Workers(int count) {
    for (int i = 0; i < count; ++i) {
      m_threads.emplace_back([this] { work(); });
    }
  }
  ~Workers() {
    {
      const std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_cv.notify_all();
    for (auto &thread : m_threads) {
      thread.join();
    }
  }
  Workers(const Workers &) = delete;
  Workers &operator=(const Workers &) = delete;

  // Runs one round on every thread and waits until all have freed.
  void round() {
    std::unique_lock lock(m_mutex);
    ++m_round;
    m_done = 0;
    m_cv.notify_all();
    m_cv.wait(lock, [&] { return m_done == m_threads.size(); });
  }

private:
  void work() {
    int seen = 0;
    while (true) {
      {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return m_stop || m_round != seen; });
        if (m_stop) {
          return;
        }
        seen = m_round;
      }
      track_thread_heap();
      allocate_and_free(12, 2 * k_mib);
      {
        const std::lock_guard lock(m_mutex);
        ++m_done;
      }
      m_cv.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::thread> m_threads;
  int m_round = 0;
  std::size_t m_done = 0;
  bool m_stop = false;
};

TEST(HeapRelease, FreedMemoryOfEveryThreadStaysUntilReleased) {
  keep_freed_memory();
  Workers workers(4);
  const std::size_t base = resident_bytes();
  // Twice: a thread tracked before one release is reached again after it.
  for (int round = 0; round < 2; ++round) {
    workers.round();
    const std::size_t kept = resident_bytes();
    EXPECT_GT(kept, base + 60 * k_mib) << "round " << round;
    release_free_memory();
    const std::size_t released = resident_bytes();
    EXPECT_LT(released, base + 12 * k_mib) << "round " << round;
  }
}

#endif

} // namespace
