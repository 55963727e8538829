#include "worker_thread.hpp"

#include <memory>
#include <system_error>

namespace ovrin::db_core::detail {

namespace {

// Closes the attribute object on every path out of the constructor.
struct Attributes {
  pthread_attr_t attr{};
  Attributes() { pthread_attr_init(&attr); }
  ~Attributes() { pthread_attr_destroy(&attr); }
  Attributes(const Attributes &) = delete;
  Attributes &operator=(const Attributes &) = delete;
};

} // namespace

WorkerThread::WorkerThread(std::function<void()> body, std::size_t stack_size) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  Attributes attributes;
  // A size the system refuses (below its minimum) leaves the default.
  (void)pthread_attr_setstacksize(&attributes.attr, stack_size);
  const int rc = pthread_create(&m_thread, &attributes.attr, &WorkerThread::start, owned.get());
  if (rc != 0) {
    throw std::system_error(rc, std::generic_category(), "pthread_create");
  }
  (void)owned.release(); // the thread owns the body now
}

WorkerThread::~WorkerThread() { (void)pthread_join(m_thread, nullptr); }

bool WorkerThread::is_current() const noexcept { return pthread_equal(m_thread, pthread_self()); }

void *WorkerThread::start(void *body) noexcept {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()> *>(body));
  (*owned)();
  return nullptr;
}

} // namespace ovrin::db_core::detail
