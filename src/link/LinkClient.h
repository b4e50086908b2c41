// The link client: the current link object, the synchronous request, the
// data-memory cache, keep-alive and the dispatcher of received frames.
//
// Threading:
// - Connect, OpenLink, Close, SetPbxAddress: one thread at a time: the owner
//   thread (the window thread, or the command-line client's main thread), or
//   the session worker that logs in or reconnects on its behalf while the
//   owner leaves the connection alone (phone/SessionWorker.h).
// - Abort: any thread; Resume: the thread that opens the links, with nothing
//   of the link in progress.
// - Handlers(): registration on the owner thread before the first link is
//   opened; the table is sealed then (see FrameHandlers.h).
// - SendFrame, RequestAndWait and the data-memory operations: window thread
//   and pipe thread. Requests are serialised process-wide: one at a time.
// - DispatchFrame and OnLinkFailure: the receive thread of the current link.
// - State() and Cache(): any thread (atomics / the cache's own lock).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/CliSocket.h"
#include "link/DataMemCache.h"
#include "link/FrameHandlers.h"
#include "link/LinkEventSink.h"
#include "link/LinkState.h"

namespace zy {

class LinkClient : public FrameSink {
 public:
  static constexpr std::chrono::milliseconds kDefaultReplyTimeout{10000};

  explicit LinkClient(LinkEventSink* sink = nullptr);
  ~LinkClient() override;
  LinkClient(const LinkClient&) = delete;
  LinkClient& operator=(const LinkClient&) = delete;

  // What each received frame code does. The protocol's codes are registered
  // by the constructor; subsystems add theirs before the first OpenLink.
  FrameHandlers& Handlers() { return handlers_; }
  const FrameHandlers& Handlers() const { return handlers_; }

  // Set before the first link is opened; the sink must outlive the client.
  void SetSink(LinkEventSink* sink) { sink_ = sink; }
  // Sees every received frame before it is acted on, on the receive thread
  // (traces, the command-line client's watch). Set before opening a link.
  using FrameObserver = std::function<void(const ReceivedFrame&)>;
  void SetFrameObserver(FrameObserver observer) { observer_ = std::move(observer); }
  // Time without any received frame after which a request gives up.
  void SetReplyTimeout(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }
  // Waits by sleeping in 1 ms steps instead of on the condition variable;
  // kept only so benchmarks can show what the condition variable buys.
  void SetPollingWait(bool polling) { pollingWait_ = polling; }
  void SetConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }

  // PBX address (dotted IPv4) and TCP port used by the next connection.
  void SetPbxAddress(std::string address, uint16_t port);
  const std::string& PbxAddress() const { return address_; }

  // Replaces the current link object with a new one and opens it. On
  // failure `askRetry(stringId, code)` decides: true tries again (it may
  // change the address first), false gives up and Connect returns false.
  using RetryDecision = std::function<bool(int stringId, int64_t code)>;
  [[nodiscard]] bool Connect(const RetryDecision& askRetry);
  // One attempt; the failure is in LastError, which also takes the failure
  // of the link afterwards (153, 275) until the next attempt.
  [[nodiscard]] bool OpenLink();
  void Close();
  bool HasLink() const;
  bool LinkUp() const;
  int LastErrorStringId() const { return lastErrorId_; }
  int64_t LastErrorCode() const { return lastErrorCode_; }
  // The last request that failed went unanswered for the reply time-out on
  // a link that stayed up (not lost, not aborted).
  bool LastRequestTimedOut() const { return timedOut_; }

  // Ends what the link is doing, from any thread, at once: a connection
  // attempt in progress fails, a waiting request returns false, the
  // connection loop asks no more, and no new attempt or request starts until
  // Resume. The link itself is closed by whoever runs the aborted work.
  void Abort();
  void Resume();
  bool Aborted() const { return aborted_; }

  [[nodiscard]] bool SendFrame(const uint8_t* bytes, size_t count);
  [[nodiscard]] bool SendFrame(const std::vector<uint8_t>& frame) {
    return SendFrame(frame.data(), frame.size());
  }
  // Sends a whole frame and waits for an end-of-reply frame, or for the
  // reply time-out counted from the last received frame that answers a
  // request (FrameKind::kReply in the frame table; polls and events do not
  // count). True when a reply arrived; its code is then
  // State().lastReplyCode.
  [[nodiscard]] bool RequestAndWait(const std::vector<uint8_t>& frame);

  // Data memory.
  // Nothing when the PBX has no such record or did not answer; `answered`
  // tells the two apart.
  std::optional<std::string> ReadParameter(uint16_t owner, uint16_t parameter,
                                           bool* answered = nullptr);
  [[nodiscard]] bool ReadParameterRange(uint16_t mask, uint16_t value);
  // Walks the cached records whose parameter AND mask equals value (start
  // with position 0); yields each one's owner, and its parameter and payload
  // when asked.
  bool NextParameter(uint64_t& position, uint16_t mask, uint16_t value, uint16_t& owner,
                     std::string* payload = nullptr) const;
  bool NextParameter(uint64_t& position, uint16_t mask, uint16_t value, uint16_t& owner,
                     uint16_t& parameter, std::string* payload = nullptr) const;
  // Drops every cached record whose parameter AND mask equals value, so that
  // the next range read shows only what the PBX holds now (not what this
  // phone wrote, nor what another station has deleted since). The number
  // dropped.
  size_t DropCachedRange(uint16_t mask, uint16_t value);
  [[nodiscard]] bool WriteParameter(uint16_t owner, uint16_t parameter,
                                    std::span<const uint8_t> data);
  [[nodiscard]] bool WriteParameter(uint16_t owner, uint16_t parameter, std::string_view text);
  // Only a cached key is deleted (and sent) unless `always`: then 0xFE13
  // goes out whether the phone has seen the record or not (after a
  // reconnection the cache is empty while the PBX still holds it).
  [[nodiscard]] bool DeleteParameter(uint16_t owner, uint16_t parameter, bool always = false);
  void ClearCache() { cache_.Clear(); }

  // Keep-alive: SendKeepAlive sends the frame; KeepAliveTick is the phone's
  // 5 s timer: it sends one keep-alive when the PBX has polled since the last
  // tick, and nothing otherwise.
  [[nodiscard]] bool SendKeepAlive();
  bool KeepAliveTick();

  LinkState& State() { return state_; }
  const LinkState& State() const { return state_; }
  DataMemCache& Cache() { return cache_; }

  // FrameSink, on the receive thread.
  void DispatchFrame(const uint8_t* buffer) override;
  void OnLinkFailure(int stringId, int64_t code) override;

 private:
  void RegisterProtocolHandlers();
  // What the pending read asks for: kind << 32 | a << 16 | b, 0 for nothing.
  static constexpr uint64_t kAskedOne = 1;    // a = owner, b = parameter
  static constexpr uint64_t kAskedRange = 2;  // a = mask, b = value
  static constexpr uint64_t AskedKey(uint64_t kind, uint16_t a, uint16_t b) {
    return kind << 32 | uint64_t{a} << 16 | b;
  }
  [[nodiscard]] bool AskAndWait(uint64_t asked, const std::vector<uint8_t>& frame);
  // Whether a received record answers the pending read (receive thread).
  bool IsAsked(uint16_t owner, uint16_t parameter) const;
  void EndOfReply(uint16_t code);
  void OnLoginAccepted(const ReceivedFrame& f);
  void OnMediaControl(const ReceivedFrame& f);
  void OnDialRequestFrame(const ReceivedFrame& f);

  LinkEventSink* sink_;
  FrameObserver observer_;
  FrameHandlers handlers_;
  std::string address_ = "127.0.0.1";
  uint16_t port_ = 40008;
  int connectTimeoutMs_ = 10000;
  std::chrono::milliseconds replyTimeout_ = kDefaultReplyTimeout;
  bool pollingWait_ = false;
  std::atomic<int> lastErrorId_{0};  // written by the receive thread on failure
  std::atomic<int64_t> lastErrorCode_{-1};

  mutable std::mutex linkMutex_;  // guards link_ (not held while closing)
  std::unique_ptr<CCliSocket> link_;

  std::mutex requestMutex_;  // one synchronous request at a time
  std::mutex replyMutex_;    // guards the fields below
  std::condition_variable replyCv_;
  bool replyReceived_ = false;
  std::atomic<bool> waiting_{false};
  std::chrono::steady_clock::time_point deadline_;
  // Written under replyMutex_, so a request never misses an Abort.
  std::atomic<bool> aborted_{false};
  std::atomic<bool> timedOut_{false};
  // Readable while aborted: a connection attempt waits on it too.
  int abortFd_ = -1;

  std::mutex askMutex_;  // one read at a time owns asked_
  std::atomic<uint64_t> asked_{0};

  LinkState state_;
  DataMemCache cache_;
};

}  // namespace zy
