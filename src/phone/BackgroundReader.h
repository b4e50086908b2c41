// Data-memory reads that must not block the owner thread: a worker thread
// makes the synchronous read and posts the answer as a ParameterReadEvent to
// the owner's event sink, in the order the reads were asked for.
//
// Threading: Read and the destructor on the owner thread. The worker shares
// the link's one-request-at-a-time rule with every other request. The
// destructor waits for a read in progress (at most the link's reply
// time-out; a closed link ends it at once) and drops the ones not started.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "link/LinkClient.h"
#include "link/LinkEventSink.h"

namespace zy {

class BackgroundReader {
 public:
  BackgroundReader(LinkClient& link, LinkEventSink& answers) : link_(link), answers_(answers) {}
  ~BackgroundReader();
  BackgroundReader(const BackgroundReader&) = delete;
  BackgroundReader& operator=(const BackgroundReader&) = delete;

  // Asks for one record; the answer arrives later as a ParameterReadEvent.
  void Read(uint16_t owner, uint16_t parameter);

 private:
  void Run();

  LinkClient& link_;
  LinkEventSink& answers_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::pair<uint16_t, uint16_t>> pending_;
  bool stop_ = false;
  std::thread worker_;  // started with the first read
};

}  // namespace zy
