// Runs the link work of a login or a reconnection (connect, log in, load the
// model) on a worker thread, so the owner thread stays free for its window
// or its events meanwhile. The connection loop's question (retry after a
// failed connection?) is still asked on the owner thread: the worker hands
// it over and waits for the answer. When the work is done, the owner is told
// on its own thread.
//
// Threading: the constructor, Start, Cancel, Running and the destructor on
// the owner thread. `post` is called on the worker thread; it must queue the
// call it is given to the owner thread and return (the window's event queue,
// the phone's link event sink). The job runs on the worker thread; the
// question and `done` run on the owner thread, from the calls `post` queued.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "link/LinkClient.h"

namespace zy {

class SessionWorker {
 public:
  using Post = std::function<void(std::function<void()> call)>;
  // The work: `askRetry` is the connection loop's question, to hand to
  // LinkClient::Connect.
  using Job = std::function<void(const LinkClient::RetryDecision& askRetry)>;

  SessionWorker(LinkClient& link, Post post);
  // Cancels the work in progress.
  ~SessionWorker();
  SessionWorker(const SessionWorker&) = delete;
  SessionWorker& operator=(const SessionWorker&) = delete;

  // Starts `job` on the worker (nothing else may be running). Each question
  // of the job is asked through `askRetry` on the owner thread; once the job
  // has returned, `done` runs on the owner thread. The link's work is no
  // longer aborted from here on (LinkClient::Resume).
  void Start(Job job, LinkClient::RetryDecision askRetry, std::function<void()> done);
  // Ends the work at once: the link aborts what it is doing, a question not
  // answered yet counts as "no", and the worker is joined (the job's own
  // failure path runs, quickly). `done` does not run. Nothing when idle.
  void Cancel();
  // Started and `done` not run yet.
  bool Running() const { return running_; }

 private:
  // What the worker and the calls it queued share; the calls may outlive
  // this object (they are dropped then).
  struct Shared {
    SessionWorker* owner = nullptr;  // owner thread only
    std::mutex mutex;
    std::condition_variable cv;
    std::optional<bool> answer;
    bool cancelled = false;
  };
  bool Ask(const std::shared_ptr<Shared>& shared, int stringId, int64_t code);
  void Finished();

  LinkClient& link_;
  Post post_;
  LinkClient::RetryDecision askRetry_;
  std::function<void()> done_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  bool running_ = false;
};

}  // namespace zy
