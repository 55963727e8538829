#include "mcp/task_runner.hpp"

#include "mcp/spin_wait.hpp"
#include "ovrin/heap_release/heap_release.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ovrin::mcp {

namespace {

// One thread and the slot through which it receives its next task.
struct Worker {
  std::mutex mutex;
  std::condition_variable cv;
  std::function<void()> task; // set under `mutex`, then `ready`
  std::atomic<bool> ready = false;
  std::atomic<bool> spinning = false;
  bool parked = false;
  bool stop = false;
  std::thread thread; // assigned before the worker is listed
};

void run_guarded(std::function<void()> &task) noexcept {
  try {
    task();
  } catch (...) {
    // A task reports its own failures; nothing is left to tell here.
  }
  task = nullptr;
}

} // namespace

struct TaskRunner::Shared {
  explicit Shared(Limits l) : limits(l) {}

  const Limits limits;
  std::mutex mutex;
  std::vector<std::shared_ptr<Worker>> idle; // the last to become idle at the back
  std::deque<std::function<void()>> waiting;
  std::list<std::shared_ptr<Worker>> workers; // every thread that has not ended
  std::vector<std::thread> retired;           // ended after idling; joined later
  std::atomic<int> spinning = 0;              // idle workers watching their slot
  bool stopping = false;

  // At most this many idle workers spin at once; the others park at once, so
  // that a burst of finished tasks does not keep many cores busy.
  static constexpr int k_max_spinning = 1;

  // Hands `task` to an idle worker, which was taken out of `idle`.
  static void hand(Worker &worker, std::function<void()> task) {
    bool parked = false;
    {
      std::lock_guard lock(worker.mutex);
      worker.task = std::move(task);
      worker.ready.store(true, std::memory_order_release);
      parked = worker.parked;
    }
    if (parked) {
      worker.cv.notify_one();
    }
  }

  // Takes the task handed to `worker`; its mutex is held.
  static std::function<void()> take(Worker &worker) {
    worker.ready.store(false, std::memory_order_relaxed);
    return std::move(worker.task);
  }

  // Leaves the pool of threads after an idle time-out, unless a submitter has
  // already chosen this worker. True when the thread is to end.
  bool retire(const std::shared_ptr<Worker> &worker) {
    std::lock_guard lock(mutex);
    const auto it = std::find(idle.begin(), idle.end(), worker);
    if (it == idle.end()) {
      return false;
    }
    idle.erase(it);
    workers.remove(worker);
    retired.push_back(std::move(worker->thread));
    return true;
  }

  // Waits for the next task of an idle worker: a short spin, then parked
  // until a task arrives, the runner stops or the idle time-out passes.
  // Empty when the thread is to end.
  std::function<void()> next_task(const std::shared_ptr<Worker> &worker) {
    Worker &w = *worker;
    if (spinning.fetch_add(1, std::memory_order_relaxed) < k_max_spinning) {
      w.spinning.store(true, std::memory_order_relaxed);
      const bool arrived = spin_until([&] { return w.ready.load(std::memory_order_acquire); });
      w.spinning.store(false, std::memory_order_relaxed);
      spinning.fetch_sub(1, std::memory_order_relaxed);
      if (arrived) {
        std::lock_guard lock(w.mutex);
        return take(w);
      }
    } else {
      spinning.fetch_sub(1, std::memory_order_relaxed);
    }
    std::unique_lock lock(w.mutex);
    w.parked = true;
    const auto woken = [&] { return w.ready.load(std::memory_order_relaxed) || w.stop; };
    while (!w.cv.wait_for(lock, limits.idle_timeout, woken)) {
      lock.unlock();
      if (retire(worker)) {
        return {};
      }
      lock.lock();
    }
    w.parked = false;
    if (w.ready.load(std::memory_order_relaxed)) {
      return take(w);
    }
    return {};
  }

  static void work(const std::shared_ptr<Shared> &shared, const std::shared_ptr<Worker> &worker,
                   std::function<void()> task) {
    while (task) {
      // What a task leaves free in this thread's arena can be given back.
      heap_release::track_thread_heap();
      run_guarded(task);
      {
        std::lock_guard lock(shared->mutex);
        if (!shared->waiting.empty()) {
          task = std::move(shared->waiting.front());
          shared->waiting.pop_front();
          continue;
        }
        if (shared->stopping) {
          return;
        }
        shared->idle.push_back(worker);
      }
      task = shared->next_task(worker);
    }
  }
};

TaskRunner::TaskRunner(Limits limits) : m_shared(std::make_shared<Shared>(limits)) {}

TaskRunner::~TaskRunner() {
  std::vector<std::shared_ptr<Worker>> idle;
  std::list<std::shared_ptr<Worker>> workers;
  std::vector<std::thread> retired;
  {
    std::lock_guard lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->waiting.clear();
    idle.swap(m_shared->idle);
    workers = m_shared->workers;
    retired.swap(m_shared->retired);
    for (const auto &worker : workers) {
      const bool is_idle = std::find(idle.begin(), idle.end(), worker) != idle.end();
      if (!is_idle && worker->thread.joinable()) {
        // Busy: it ends by itself once its task is done.
        worker->thread.detach();
      }
    }
  }
  for (const auto &worker : idle) {
    {
      std::lock_guard lock(worker->mutex);
      worker->stop = true;
    }
    worker->cv.notify_one();
  }
  for (const auto &worker : idle) {
    if (worker->thread.joinable()) {
      worker->thread.join();
    }
  }
  for (auto &thread : retired) {
    thread.join();
  }
}

void TaskRunner::submit(std::function<void()> task) {
  std::shared_ptr<Worker> worker;
  std::vector<std::thread> retired;
  {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->stopping) {
      return;
    }
    retired.swap(m_shared->retired);
    if (!m_shared->idle.empty()) {
      // The spinning worker takes it without a wake-up; else the warmest.
      auto &idle = m_shared->idle;
      auto chosen = std::find_if(idle.rbegin(), idle.rend(), [](const auto &w) {
        return w->spinning.load(std::memory_order_relaxed);
      });
      const auto it = chosen == idle.rend() ? idle.end() - 1 : std::next(chosen).base();
      worker = std::move(*it);
      idle.erase(it);
    } else if (m_shared->workers.size() >= m_shared->limits.max_threads) {
      m_shared->waiting.push_back(std::move(task));
      task = nullptr;
    } else {
      auto fresh = std::make_shared<Worker>();
      fresh->task = std::move(task);
      try {
        fresh->thread = std::thread([shared = m_shared, fresh] {
          std::function<void()> first;
          {
            std::lock_guard worker_lock(fresh->mutex);
            first = std::move(fresh->task);
          }
          Shared::work(shared, fresh, std::move(first));
        });
        m_shared->workers.push_back(std::move(fresh));
      } catch (const std::system_error &) {
        // No thread to be had now: the task waits for one of the others, or,
        // with none at all, the failure is the caller's.
        if (m_shared->workers.empty()) {
          throw;
        }
        m_shared->waiting.push_back(std::move(fresh->task));
      }
      task = nullptr;
    }
  }
  if (worker) {
    Shared::hand(*worker, std::move(task));
  }
  for (auto &thread : retired) {
    thread.join();
  }
}

std::size_t TaskRunner::thread_count() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->workers.size();
}

std::size_t TaskRunner::idle_count() const {
  std::lock_guard lock(m_shared->mutex);
  return m_shared->idle.size();
}

} // namespace ovrin::mcp
