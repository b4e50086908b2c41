// A LinkEventSink for an owner thread without an event loop (the
// command-line client, tests): events wait in a queue until the owner takes
// them.
//
// Threading: Post from any thread; Take and TakeAll on the owner thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "link/LinkEventSink.h"

namespace zy {

class LinkEventQueue final : public LinkEventSink {
 public:
  void Post(LinkEvent event) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    cv_.notify_all();
  }

  // The oldest event, waiting for one until `until`; nothing when none came.
  std::optional<LinkEvent> Take(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_until(lock, until, [&] { return !events_.empty(); })) return std::nullopt;
    LinkEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<LinkEvent> events_;
};

}  // namespace zy
