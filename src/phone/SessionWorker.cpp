/*
 * Start cancels any earlier work, makes a fresh Shared block and runs the job on a thread, handing
 * it a question function. When the job returns, post queues Finished to the owner thread. Ask
 * posts each question to the owner thread and blocks until an answer or a cancellation. Cancel
 * clears the owner, wakes a waiting Ask, aborts the link and joins, so queued calls find no owner
 * and do nothing.
 */
#include "phone/SessionWorker.h"

namespace zy {

SessionWorker::SessionWorker(LinkClient& link, Post post) : link_(link), post_(std::move(post)) {}

SessionWorker::~SessionWorker() { Cancel(); }

void SessionWorker::Start(Job job, LinkClient::RetryDecision askRetry, std::function<void()> done) {
  Cancel();
  askRetry_ = std::move(askRetry);
  done_ = std::move(done);
  // A new block per start keeps calls queued by an earlier job tied to that job's cleared owner.
  shared_ = std::make_shared<Shared>();
  shared_->owner = this;
  running_ = true;
  link_.Resume();
  worker_ = std::thread([this, shared = shared_, job = std::move(job)] {
    job([this, shared](int stringId, int64_t code) { return Ask(shared, stringId, code); });
    post_([shared] {
      if (shared->owner) shared->owner->Finished();
    });
  });
}

bool SessionWorker::Ask(const std::shared_ptr<Shared>& shared, int stringId, int64_t code) {
  {
    std::lock_guard lock(shared->mutex);
    if (shared->cancelled) return false;
    // The earlier answer is cleared so that the wait below cannot take it for this question's.
    shared->answer.reset();
  }
  post_([shared, stringId, code] {
    // The owner may have gone or cancelled while the call was queued.
    // A copy: the question may outlast the worker object (a modal dialog).
    const LinkClient::RetryDecision ask = shared->owner ? shared->owner->askRetry_ : nullptr;
    const bool yes = ask && ask(stringId, code);
    {
      std::lock_guard lock(shared->mutex);
      shared->answer = yes;
    }
    shared->cv.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  shared->cv.wait(lock, [&] { return shared->answer.has_value() || shared->cancelled; });
  // A cancellation wins even over an answer that has already arrived.
  return !shared->cancelled && *shared->answer;
}

void SessionWorker::Finished() {
  // Finished runs after the job has posted it, so the join only waits for the thread to exit.
  if (worker_.joinable()) worker_.join();
  running_ = false;
  shared_->owner = nullptr;
  // `done` may start the next work: take it first.
  std::function<void()> done = std::move(done_);
  done_ = nullptr;
  if (done) done();
}

void SessionWorker::Cancel() {
  if (!shared_) return;
  shared_->owner = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
  }
  shared_->cv.notify_all();
  if (worker_.joinable()) {
    // The abort comes first so that a blocking link request inside the job returns, and the join
    // can finish.
    link_.Abort();
    worker_.join();
  }
  running_ = false;
  done_ = nullptr;
}

}  // namespace zy
