// DispatchFrame: what the phone does with every frame the PBX sends, and the
// protocol's own entries of the frame table.
#include <cstdlib>
#include <cstring>

#include "link/Codes.h"
#include "link/Frame.h"
#include "link/LinkClient.h"

namespace zy {

namespace {
// Longest dial-request text taken from a 0xFE76 frame.
constexpr size_t kMaxDialText = 199;

std::vector<uint8_t> CopyPayload(const ReceivedFrame& f) {
  return std::vector<uint8_t>(f.payload, f.payload + f.length);
}

// Registration on a fresh table cannot fail; a failure is a programming
// error (a code listed twice) and stops here.
void Must(bool registered) {
  if (!registered) std::abort();
}
}  // namespace

void LinkClient::RegisterProtocolHandlers() {
  FrameHandlers& h = handlers_;
  for (uint16_t c :
       {code::kAck,
        code::kOptionDisabled,  // a login refusal: it ends the request too
        code::kNotConfigured, code::kNotExisting, code::kNoPort, code::kAlreadyConnected}) {
    Must(h.Register(
        c, [this](const ReceivedFrame& f) { EndOfReply(f.code); }, FrameKind::kReply));
  }
  Must(h.Register(code::kKeepAlivePoll,
                  [this](const ReceivedFrame&) { state_.keepAliveDue = true; }));
  Must(h.Register(
      code::kLoginAccepted, [this](const ReceivedFrame& f) { OnLoginAccepted(f); },
      FrameKind::kReply));
  Must(h.Register(code::kDisplay, [this](const ReceivedFrame& f) {
    if (sink_) sink_->Post(DisplayEvent{CopyPayload(f)});
  }));
  Must(h.Register(code::kStatus, [this](const ReceivedFrame& f) {
    if (sink_) sink_->Post(StatusEvent{f.subject, CopyPayload(f)});
  }));
  Must(h.Register(code::kMedia, [this](const ReceivedFrame& f) { OnMediaControl(f); }));
  Must(h.Register(code::kDialRequest, [this](const ReceivedFrame& f) { OnDialRequestFrame(f); }));
  // Control codes without a meaning for the phone.
  for (uint16_t c : {code::kUnused05, code::kUnused06, code::kUnused40}) Must(h.Ignore(c));
  // Records and events of containers and panels: they are not data-memory
  // records, so they are never cached. A subsystem that consumes one takes
  // its code over (FrameHandlers::TakeOver); without it the frames are
  // dropped. The records answer a request; the queue and key-label events
  // come on their own.
  for (uint16_t c : {code::kCharge07, code::kCharge08, code::kCharge34, code::kCharge35,
                     code::kRoomAlarm, code::kRoomCheckIn, code::kRoomCheckOut,
                     code::kRoomCheckInNoOut, code::kRoomCheckInOut, code::kCallRecord}) {
    Must(h.Ignore(c, FrameKind::kReply));
  }
  for (uint16_t c : {code::kQueuedCall, code::kKeyLabelSet, code::kKeyLabelClear}) {
    Must(h.Ignore(c));
  }
}

void LinkClient::DispatchFrame(const uint8_t* buffer) {
  const ReceivedFrame f = ParseReceivedFrame(buffer);
  const FrameHandlers::Entry* entry = handlers_.Find(f.code);
  // A frame of the reply shows the PBX is working on the request: a long
  // series of records never times out, while polls and events do not keep
  // an unanswered request alive.
  const bool answers = entry == nullptr || entry->kind == FrameKind::kReply;
  if (answers && waiting_.load(std::memory_order_relaxed)) {
    std::lock_guard lock(replyMutex_);
    deadline_ = std::chrono::steady_clock::now() + replyTimeout_;
  }
  if (observer_) observer_(f);
  if (entry != nullptr) {
    if (entry->handler) entry->handler(f);
    return;
  }
  cache_.Store(f.subject, f.code, f.payload, f.length, IsAsked(f.subject, f.code));
}

void LinkClient::EndOfReply(uint16_t replyCode) {
  {
    std::lock_guard lock(replyMutex_);
    state_.lastReplyCode = replyCode;
    replyReceived_ = true;
  }
  replyCv_.notify_all();
}

void LinkClient::OnLoginAccepted(const ReceivedFrame& f) {
  const uint8_t* p = f.payload;
  state_.ownId = f.subject;
  if (f.length > 0) {
    state_.isOperator = (p[0] & 0x01) != 0;
    state_.privileged = (p[0] & 0x02) != 0;
  }
  if (f.length > 2) {
    state_.minVersion = p[1];
    state_.maxVersion = p[2];
  }
  state_.edition = f.length > 3 ? p[3] : 0;
  if (f.length > 5) state_.eventPayloadType = p[5];
  state_.nodeNumber = f.length > 6 ? p[6] : 0;
  EndOfReply(f.code);
}

void LinkClient::OnMediaControl(const ReceivedFrame& f) {
  // Only a start carries the endpoint; a short one keeps the stored peer.
  if (f.subject == 1 && f.length >= 7) {
    const uint8_t* p = f.payload;
    state_.mediaCodec = p[0];
    state_.mediaPeerPort = ReadBe16(p + 1);
    state_.mediaPeerAddress = (static_cast<uint32_t>(p[3]) << 24) |
                              (static_cast<uint32_t>(p[4]) << 16) |
                              (static_cast<uint32_t>(p[5]) << 8) | p[6];
  }
  if (sink_) sink_->Post(MediaEvent{f.subject});
}

void LinkClient::OnDialRequestFrame(const ReceivedFrame& f) {
  // The text ends at its NUL, at the payload's end, or after 199 characters.
  const size_t limit = f.length < kMaxDialText ? f.length : kMaxDialText;
  const void* nul = std::memchr(f.payload, 0, limit);
  const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - f.payload) : limit;
  if (sink_)
    sink_->Post(DialRequestEvent{std::string(reinterpret_cast<const char*>(f.payload), n)});
}

}  // namespace zy
