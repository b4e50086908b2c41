/*
 * Turns the PBX's key-label set and clear frames into KeyLabelEvents for the own extension's keys.
 * RegisterKeyHandlers takes over both frame codes with a handler that calls LabelFor and posts
 * each result to the sink. The route and the sink are captured by reference, so they must outlive
 * those handlers.
 */
#include "operator/KeyLabels.h"

#include <cstring>
#include <string>

#include "directory/DirectoryCopy.h"
#include "link/Codes.h"
#include "link/LinkClient.h"
#include "link/LinkEventSink.h"
#include "operator/ProgKey.h"

namespace zy {

std::optional<KeyLabelEvent> KeyLabelRoute::LabelFor(const ReceivedFrame& frame) const {
  // While the panel is hidden, label frames are dropped.
  if (!PanelVisible()) return std::nullopt;
  if (frame.code != code::kKeyLabelSet && frame.code != code::kKeyLabelClear) return std::nullopt;
  // The frame's subject is the key's function code; a code that matches no loaded key yields
  // nothing.
  const auto index = keys_.FindByFunctionCode(frame.subject);
  if (!index) return std::nullopt;
  KeyLabelEvent event{*index, std::nullopt};
  // A clear frame carries no text: the event's label stays empty.
  if (frame.code == code::kKeyLabelClear) return event;
  // The text ends at the first NUL, or at the payload's end when it has none.
  const void* nul = frame.length ? std::memchr(frame.payload, 0, frame.length) : nullptr;
  const size_t n =
      nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - frame.payload) : frame.length;
  std::string text(reinterpret_cast<const char*>(frame.payload), n);
  if (directory_) {
    const auto snapshot = directory_->Snapshot();
    if (snapshot->Loaded()) {
      // When the loaded directory has the text as a phone number, that entry's name is shown
      // instead.
      if (const CDirEntry* entry = snapshot->FindByPhoneNumber(text)) text = entry->name;
    }
  }
  // Keys are shown 1-based: index 2 with text "201" becomes "P3 201".
  event.label = "P" + std::to_string(*index + 1) + " " + text;
  return event;
}

bool RegisterKeyHandlers(LinkClient& link, const KeyLabelRoute& route, LinkEventSink& sink) {
  for (uint16_t c : {code::kKeyLabelSet, code::kKeyLabelClear}) {
    if (!link.Handlers().TakeOver(c, [&route, &sink](const ReceivedFrame& f) {
          if (auto event = route.LabelFor(f)) sink.Post(std::move(*event));
        })) {
      // It stops at the first code that cannot be taken over; a code taken over before it stays
      // registered.
      return false;
    }
  }
  return true;
}

}  // namespace zy
