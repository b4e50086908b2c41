#include "link/LinkClient.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>

#include "link/Codes.h"
#include "link/Frame.h"

namespace zy {

LinkClient::LinkClient(LinkEventSink* sink)
    : sink_(sink), abortFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  RegisterProtocolHandlers();
}

LinkClient::~LinkClient() {
  Close();
  if (abortFd_ >= 0) ::close(abortFd_);
}

void LinkClient::Abort() {
  {
    std::lock_guard lock(replyMutex_);
    aborted_ = true;
    deadline_ = std::chrono::steady_clock::now();
  }
  replyCv_.notify_all();
  if (abortFd_ >= 0) {
    const uint64_t one = 1;
    // A full counter is readable already: nothing is lost when this fails.
    (void)!::write(abortFd_, &one, sizeof one);
  }
}

void LinkClient::Resume() {
  {
    std::lock_guard lock(replyMutex_);
    aborted_ = false;
  }
  if (abortFd_ >= 0) {
    uint64_t count = 0;
    // Non-blocking: EAGAIN when nothing was written, which is fine.
    (void)!::read(abortFd_, &count, sizeof count);
  }
}

void LinkClient::SetPbxAddress(std::string address, uint16_t port) {
  address_ = std::move(address);
  port_ = port;
}

bool LinkClient::Connect(const RetryDecision& askRetry) {
  for (;;) {
    if (OpenLink()) return true;
    if (aborted_ || !askRetry || !askRetry(lastErrorId_, lastErrorCode_)) return false;
    Close();
  }
}

bool LinkClient::OpenLink() {
  Close();
  // The receive thread reads the frame table without a lock from now on.
  handlers_.Seal();
  auto link = std::make_unique<CLumoCliSocket>(*this);
  // Cleared before the receive thread starts, which may record a failure.
  lastErrorId_ = 0;
  lastErrorCode_ = -1;
  const bool ok = !aborted_ && link->Open(address_, port_, connectTimeoutMs_, abortFd_);
  if (!ok) {
    lastErrorId_ = aborted_ ? kErrConnect : link->ErrorStringId();
    lastErrorCode_ = aborted_ ? ECANCELED : link->ErrorCode();
  }
  // A failed link object stays current until it is replaced; sends on it fail.
  std::lock_guard lock(linkMutex_);
  link_ = std::move(link);
  return ok;
}

void LinkClient::Close() {
  std::unique_ptr<CCliSocket> old;
  {
    std::lock_guard lock(linkMutex_);
    old = std::move(link_);
  }
  // Destroyed outside the lock: joining the receive thread may take a moment.
  old.reset();
}

bool LinkClient::HasLink() const {
  std::lock_guard lock(linkMutex_);
  return link_ != nullptr;
}

bool LinkClient::LinkUp() const {
  std::lock_guard lock(linkMutex_);
  return link_ && link_->IsUp();
}

bool LinkClient::SendFrame(const uint8_t* bytes, size_t count) {
  std::lock_guard lock(linkMutex_);
  return link_ && link_->Send(bytes, count);
}

bool LinkClient::RequestAndWait(const std::vector<uint8_t>& frame) {
  std::lock_guard request(requestMutex_);
  timedOut_ = false;
  {
    std::lock_guard lock(replyMutex_);
    if (aborted_) return false;
    replyReceived_ = false;
    deadline_ = std::chrono::steady_clock::now() + replyTimeout_;
  }
  // Waiting before the send: a reply that beats us to the lock still
  // pushes the deadline and is seen below.
  waiting_ = true;
  struct WaitingReset {
    std::atomic<bool>& flag;
    ~WaitingReset() { flag = false; }
  } reset{waiting_};
  if (!SendFrame(frame)) return false;

  std::unique_lock lock(replyMutex_);
  // Unanswered with the link still up: the PBX is silent.
  const auto timedOut = [this] {
    timedOut_ = lastErrorId_ == 0 && !aborted_;
    return false;
  };
  if (pollingWait_) {
    while (!replyReceived_) {
      if (aborted_) return false;
      if (std::chrono::steady_clock::now() >= deadline_) return timedOut();
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.lock();
    }
    return true;
  }
  while (!replyReceived_) {
    if (aborted_) return false;
    // Every frame of the reply moves the deadline; wait again until it holds.
    if (replyCv_.wait_until(lock, deadline_) == std::cv_status::timeout && !replyReceived_ &&
        std::chrono::steady_clock::now() >= deadline_) {
      return aborted_ ? false : timedOut();
    }
  }
  return true;
}

std::optional<std::string> LinkClient::ReadParameter(uint16_t owner, uint16_t parameter,
                                                     bool* answered) {
  // A read always drops the stale value: no answer means no value.
  cache_.Remove(owner, parameter);
  const bool ok = AskAndWait(AskedKey(kAskedOne, owner, parameter),
                             BuildFrame(0, code::kRead, owner, parameter));
  if (answered) *answered = ok;
  if (!ok) return std::nullopt;
  return cache_.Find(owner, parameter);
}

bool LinkClient::ReadParameterRange(uint16_t mask, uint16_t value) {
  return AskAndWait(AskedKey(kAskedRange, mask, value),
                    BuildFrame(0, code::kRangeRead, mask, value));
}

bool LinkClient::AskAndWait(uint64_t asked, const std::vector<uint8_t>& frame) {
  // Requests are one at a time; the read that waits owns asked_ meanwhile.
  std::lock_guard ask(askMutex_);
  asked_.store(asked, std::memory_order_release);
  const bool ok = RequestAndWait(frame);
  asked_.store(0, std::memory_order_release);
  return ok;
}

bool LinkClient::IsAsked(uint16_t owner, uint16_t parameter) const {
  const uint64_t asked = asked_.load(std::memory_order_acquire);
  const auto a = static_cast<uint16_t>(asked >> 16);
  const auto b = static_cast<uint16_t>(asked);
  switch (asked >> 32) {
    case kAskedOne:
      return owner == a && parameter == b;
    case kAskedRange:
      return (parameter & a) == b;
    default:
      return false;
  }
}

bool LinkClient::NextParameter(uint64_t& position, uint16_t mask, uint16_t value, uint16_t& owner,
                               std::string* payload) const {
  uint16_t parameter = 0;
  return cache_.Next(position, mask, value, owner, parameter, payload);
}

bool LinkClient::NextParameter(uint64_t& position, uint16_t mask, uint16_t value, uint16_t& owner,
                               uint16_t& parameter, std::string* payload) const {
  return cache_.Next(position, mask, value, owner, parameter, payload);
}

size_t LinkClient::DropCachedRange(uint16_t mask, uint16_t value) {
  return cache_.RemoveRange(mask, value);
}

bool LinkClient::WriteParameter(uint16_t owner, uint16_t parameter, std::span<const uint8_t> data) {
  if (!HasLink()) return false;
  cache_.Store(owner, parameter, data.data(), data.size());
  return SendFrame(BuildFrame(0, code::kWrite, owner, parameter, data));
}

bool LinkClient::WriteParameter(uint16_t owner, uint16_t parameter, std::string_view text) {
  return WriteParameter(
      owner, parameter,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool LinkClient::DeleteParameter(uint16_t owner, uint16_t parameter, bool always) {
  if (!HasLink()) return false;
  // Unless asked otherwise, only what the phone has seen is deleted: an
  // uncached key sends nothing.
  if (!cache_.Remove(owner, parameter) && !always) return true;
  return SendFrame(BuildFrame(0, code::kDelete, owner, parameter));
}

bool LinkClient::SendKeepAlive() {
  return SendFrame(BuildFrame(0, code::kKeepAlive, 0, 0, std::string_view("SPKA")));
}

bool LinkClient::KeepAliveTick() {
  if (!state_.keepAliveDue.exchange(false)) return false;
  return SendKeepAlive();
}

void LinkClient::OnLinkFailure(int stringId, int64_t code) {
  // Kept for the caller of a request that failed with the link, so that it
  // reports the lost link rather than what the missing answer would mean.
  lastErrorId_ = stringId;
  lastErrorCode_ = code;
  {
    // The reply can no longer come: end a waiting request now rather than
    // after the time-out.
    std::lock_guard lock(replyMutex_);
    deadline_ = std::chrono::steady_clock::now();
  }
  replyCv_.notify_all();
  if (sink_) sink_->Post(LinkErrorEvent{stringId, code});
}

}  // namespace zy
