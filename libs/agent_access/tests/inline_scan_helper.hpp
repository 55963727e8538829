#pragma once

// A scan helper for tests and fuzz targets that runs the second part of a
// split word-list check on the calling thread: when it is posted, or only
// when it is joined (by then the first part has told it whether to stop).

#include "array_split.hpp"

#include <functional>

namespace ovrin::agent_access::detail {

class InlineHelper final : public ScanHelper {
public:
  explicit InlineHelper(bool at_post) : m_at_post(at_post) {}
  void post(std::function<void()> &job) override {
    if (m_at_post) {
      job();
    } else {
      m_job = &job;
    }
  }
  void join() override {
    if (m_job != nullptr) {
      (*m_job)();
      m_job = nullptr;
    }
  }

private:
  bool m_at_post;
  std::function<void()> *m_job = nullptr;
};

} // namespace ovrin::agent_access::detail
