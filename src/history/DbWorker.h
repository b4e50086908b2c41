// The database thread: runs the database work that must not hold up its
// owner (the heartbeat's read, the release of claims when the phone becomes
// idle), one job after the other in the order queued.
//
// Threading: Post, Drain and the destructor on the owner thread; the jobs
// run on the worker thread, which starts with the first job. A job that
// must report to the owner queues its own call there.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zy {

class DbWorker {
 public:
  DbWorker() = default;
  // Finishes the queued jobs, then ends the thread.
  ~DbWorker();
  DbWorker(const DbWorker&) = delete;
  DbWorker& operator=(const DbWorker&) = delete;

  void Post(std::function<void()> job);
  // Waits until every job queued so far has run.
  void Drain();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zy
