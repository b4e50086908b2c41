/*
 * Parses 0xFE41 payloads into queue entries held by CQueueInfo under a mutex, and hands each
 * change back as a QueueEvent copy, which the installed handler posts to the sink. The rest are
 * stateless helpers: the origin filter, the row text with its directory lookup, reference
 * formatting and parsing, and picking up a call with two frames sent in order.
 */
#include "operator/QueueInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "accounting/ChargeData.h"
#include "directory/DirectoryCopy.h"
#include "link/Codes.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "link/LinkEventSink.h"

namespace zy {

namespace {
constexpr size_t kQueueHeader = 6;
constexpr uint16_t kOnHookKey = '$';
}  // namespace

// Example payload 01 02 03 04 01 00 '2' '0' '1' 00 gives reference 01020304, entered, internal,
// number "201". A missing NUL makes the number run to the payload's end.
std::optional<QueueEvent> CQueueInfo::Apply(const uint8_t* payload, size_t length) {
  if (payload == nullptr || length < kQueueHeader) return std::nullopt;
  QueueEvent event;
  std::copy_n(payload, 4, event.reference.begin());
  event.entered = payload[4] == 1;
  event.origin = payload[5] != 0 ? kQueueOriginExternal : kQueueOriginInternal;
  const uint8_t* number = payload + kQueueHeader;
  const size_t rest = length - kQueueHeader;
  // When exactly the header arrives, rest is 0, memchr is skipped and the number is empty.
  const void* nul = rest ? std::memchr(number, 0, rest) : nullptr;
  const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - number) : rest;

  // Parsing is done before the lock; the lookup and the change happen under one lock, so two
  // frames for the same reference cannot interleave.
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const CQueueEntry& e) {
    return e.reference == event.reference;
  });
  if (event.entered) {
    if (it != entries_.end()) return std::nullopt;
    event.number.assign(reinterpret_cast<const char*>(number), n);
    entries_.push_back(CQueueEntry{event.origin, event.reference, event.number});
    return event;
  }
  if (it == entries_.end()) return std::nullopt;
  // The copy tells the panel which row goes: the entry as it was queued.
  event.origin = it->origin;
  // The number can be moved out because the entry is erased next.
  event.number = std::move(it->number);
  entries_.erase(it);
  return event;
}

std::vector<CQueueEntry> CQueueInfo::Snapshot() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

size_t CQueueInfo::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

bool QueueFilter::Shows(uint16_t origin) const {
  // Only the low four bits are compared, so an origin of 0x11 counts as external and any other
  // value is never shown.
  switch (origin & 0x0F) {
    case kQueueOriginExternal:
      return (bits_ & kExternal) != 0;
    case kQueueOriginInternal:
      return (bits_ & kInternal) != 0;
    default:
      return false;
  }
}

// Falls back to the masked number when the directory is null, not loaded, or has no entry for the
// number.
std::string QueueRowText(std::string_view number, const CPdirInfo* directory, int maskLength) {
  if (directory) {
    const auto snapshot = directory->Snapshot();
    if (snapshot->Loaded()) {
      if (const CDirEntry* entry = snapshot->FindByPhoneNumber(number)) return entry->name;
    }
  }
  return MaskNumber(number, maskLength);
}

std::string QueueReferenceText(const std::array<uint8_t, 4>& reference) {
  // Nine bytes hold eight upper-case hex digits plus snprintf's terminating NUL.
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", reference[0], reference[1], reference[2],
                reference[3]);
  return text;
}

// Digits of either case are accepted; "0A1b2C3d" gives {0x0A, 0x1B, 0x2C, 0x3D}. Any other length
// or character gives nothing.
std::optional<std::array<uint8_t, 4>> ParseQueueReference(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  std::array<uint8_t, 4> out{};
  for (size_t i = 0; i < 8; ++i) {
    const char c = text[i];
    int v = 0;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      v = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // Each pair of characters fills one byte: the first digit is shifted into the high nibble when
    // the second is added.
    out[i / 2] = static_cast<uint8_t>(out[i / 2] << 4 | v);
  }
  return out;
}

bool PickUpQueuedCall(LinkClient& link, const std::array<uint8_t, 4>& reference) {
  if (!SendPickUpQueued(link, reference)) return false;
  // The ONHOOK key is sent only after the pick-up frame went out.
  return SendKey(link, kOnHookKey);
}

bool RegisterQueueHandlers(LinkClient& link, CQueueInfo& queue, LinkEventSink& sink) {
  // The lambda captures queue and sink by reference, which is why both must outlive the link
  // client. Frames that change nothing post nothing.
  return link.Handlers().TakeOver(code::kQueuedCall, [&queue, &sink](const ReceivedFrame& f) {
    if (auto change = queue.Apply(f.payload, f.length)) sink.Post(std::move(*change));
  });
}

}  // namespace zy
