/*
 * Runs data-memory reads on a lazily started worker thread. A FIFO of (owner, parameter) pairs
 * under one mutex feeds it, and a condition variable wakes it. Answers are posted in queue order.
 * Destruction sets stop, drops queued pairs and joins.
 */
#include "phone/BackgroundReader.h"

namespace zy {

BackgroundReader::~BackgroundReader() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Unstarted reads are dropped here, so the worker sees stop with an empty queue.
    pending_.clear();
  }
  cv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void BackgroundReader::Read(uint16_t owner, uint16_t parameter) {
  {
    std::lock_guard lock(mutex_);
    pending_.emplace_back(owner, parameter);
  }
  cv_.notify_all();
  // The worker only leaves its loop on stop, so it stays joinable and a second thread is never
  // started.
  if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
}

void BackgroundReader::Run() {
  for (;;) {
    std::pair<uint16_t, uint16_t> next;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stop_ || !pending_.empty(); });
      // Stop wins over any pairs still queued.
      if (stop_) return;
      next = pending_.front();
      pending_.pop_front();
    }
    ParameterReadEvent answer;
    answer.owner = next.first;
    answer.parameter = next.second;
    // The read runs outside the lock, so Read can queue more while the link waits.
    answer.value = link_.ReadParameter(next.first, next.second, &answer.answered);
    answers_.Post(std::move(answer));
  }
}

}  // namespace zy
