// What the link tells the phone: one small struct per event, all in one
// variant, posted through one method of LinkEventSink. Adding an event is one
// struct here (and in the variant) plus its handler where it is consumed.
//
// Threading: plain values; an event is built on the thread that posts it (the
// receive thread, a worker for answers to asynchronous reads, the audio
// engine's worker for AudioStatusEvent) and consumed
// on the owner thread of whoever drains the sink's queue.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zy {

// The link failed: 153 closed by the PBX (code -1) or 275 read error.
struct LinkErrorEvent {
  int stringId = 0;
  int64_t code = -1;
};

// 0xFE04 display and indicator stream.
struct DisplayEvent {
  std::vector<uint8_t> payload;
};

// 0xFE3B mode and status stream.
struct StatusEvent {
  uint16_t subject = 0;
  std::vector<uint8_t> payload;
};

// 0xFE3C media control: 0 stop, 1 start, other values tones.
struct MediaEvent {
  uint16_t command = 0;
};

// 0xFE76: the PBX asks the phone to dial a number.
struct DialRequestEvent {
  std::string number;
};

// The answer to a data-memory read that was asked for without waiting:
// `value` is empty when the PBX has no such record or did not answer
// (`answered` tells the two apart).
struct ParameterReadEvent {
  uint16_t owner = 0;
  uint16_t parameter = 0;
  std::optional<std::string> value;
  bool answered = false;
};

// A call a worker of the phone hands to the owner thread (the session
// worker's retry question and the end of its work); the owner runs it.
struct OwnerCallEvent {
  std::function<void()> call;
};

// The sound device of the call was lost, came back or moved to the default
// device (posted by the audio engine's worker): the phone takes the status
// to show on its owner thread.
struct AudioStatusEvent {};

// 0xFE60 / 0xFE61: the label of the programmable key `keyIndex` (the text
// to show), or nothing to clear it.
struct KeyLabelEvent {
  uint16_t keyIndex = 0;
  std::optional<std::string> label;
};

// 0xFE41 as applied to the queue of waiting calls: a call entered
// (`entered`) or left it. Posted only when the queue changed; a copy of the
// entry (origin 1 external, 2 internal; the PBX's 4-byte reference; the
// calling number).
struct QueueEvent {
  bool entered = false;
  uint16_t origin = 0;
  std::array<uint8_t, 4> reference{};
  std::string number;
};

using LinkEvent =
    std::variant<LinkErrorEvent, DisplayEvent, StatusEvent, MediaEvent, DialRequestEvent,
                 ParameterReadEvent, OwnerCallEvent, AudioStatusEvent, KeyLabelEvent, QueueEvent>;

// Visiting helper: `std::visit(Overloaded{[](const DisplayEvent&) {...}, ...}, event)`.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace zy
