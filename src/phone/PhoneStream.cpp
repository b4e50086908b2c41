/*
 * Interprets the PBX's display and status streams as PhoneActions in stream order. Display walks
 * the 0xFE04 payload by command ranges, and Lamp and StatusChange append to the same list;
 * SetPhoneStatus calls StatusChange directly. StatusChange compares the new byte with the stored
 * status byte, so the actions returned depend on earlier calls. Status updates the stored mode.
 * Layout and operator flag are fixed at construction.
 */
#include "phone/PhoneStream.h"

#include "link/DataMemCache.h"

namespace zy {

PhoneLayout LayoutForEdition(uint8_t editionFlags) {
  // The bits are tested in this order, so flags 0x06 give Basic and 0x0A give Pro.
  if (editionFlags & 0x04) return PhoneLayout::Basic;
  if (editionFlags & 0x02) return PhoneLayout::Pro;
  if (editionFlags & 0x08) return PhoneLayout::Hotel;
  return PhoneLayout::Basic;
}

bool HasFunctionButtons(PhoneLayout layout) { return layout != PhoneLayout::Basic; }

std::optional<int> ModeOfCharacter(uint8_t c) {
  switch (c) {
    case 'H':
      return kHolidayMode;
    case 'F':
      return 1;
    case 'E':
      return 2;
    default:
      if (c >= '3' && c <= '9') return c - '0';
      return std::nullopt;
  }
}

std::string DefaultModeName(int mode) { return "Modo " + std::to_string(mode); }

std::string ModeButtonText(int mode, const std::optional<std::string>& readName) {
  if (!readName) return DefaultModeName(mode);
  return ParameterText(*readName);
}

EnableButtonsAction ButtonStates(bool busy, bool isOperator) {
  // The fields are nd, mode, id, uc: an operator gets mode but not ND, everyone else gets ND but
  // not mode, and busy disables all four.
  return EnableButtonsAction{!busy && !isOperator, !busy && isOperator, !busy, !busy};
}

void PhoneStream::Lamp(PhoneActions& out, uint8_t command, uint8_t number) const {
  // Any of the low three bits lights the lamp, so 0x40 is off and 0x41..0x47 are on.
  const bool on = (command & 0x07) != 0;
  switch (number) {
    case kLampNumberNd:
      out.push_back(SetLampAction{PhoneLamp::Nd, on});
      break;
    case kLampNumberMessages:
      out.push_back(SetLampAction{PhoneLamp::Messages, on});
      break;
    case kLampNumberCalls:
      out.push_back(SetLampAction{PhoneLamp::Calls, on});
      break;
    case kLampNumberUc:
      out.push_back(SetLampAction{PhoneLamp::Uc, on});
      break;
    default:
      break;
  }
}

PhoneActions PhoneStream::Display(std::span<const uint8_t> payload) {
  PhoneActions out;
  const size_t n = payload.size();
  size_t pos = 0;
  while (pos < n) {
    const uint8_t c = payload[pos];
    const bool hasNext = pos + 1 < n;
    if (c == 0x28) {
      out.push_back(StopRingAction{});
      pos += 1;
    } else if (c >= 0x29 && c <= 0x2D) {
      // 0x29..0x2D map to RingSound 0..4 in enum order; for example, 0x2B is Hold.
      out.push_back(StartRingAction{static_cast<RingSound>(c - 0x29)});
      pos += 1;
    } else if (c < 0x40) {
      pos += 1;  // control characters and the other punctuation: nothing
    } else if (c <= 0x47) {
      // The lamp number is read, then read again as the next command (the
      // lamp numbers in use, 0x10..0x13, do nothing there).
      if (hasNext) Lamp(out, c, payload[pos + 1]);
      pos += 1;
    } else if (c <= 0x4F) {
      // Commands 0x48..0x4F are skipped with their operand; if the operand is missing, pos passes
      // n and the loop ends.
      pos += 2;
    } else if (c <= 0x57) {
      if (hasNext) out.push_back(CursorAction{c, payload[pos + 1]});
      pos += 2;
    } else if (c <= 0x7F) {
      pos += 1;
    } else if (c <= 0x9F) {
      // 0x80..0x9F carry the new status byte in their low five bits.
      StatusChange(out, c & kPhoneStatusMask);
      pos += 1;
    } else if (c <= 0xBF) {
      if (hasNext)
        out.push_back(KeyLampAction{((c & 0x03) << 8) + payload[pos + 1], (c >> 2) & 0x07});
      pos += 2;
    } else if (c <= 0xDF) {
      pos += 2;
    } else {
      // For 0xE0..0xFF, the low five bits count the bytes that follow; 0xE3 skips itself and three
      // more.
      pos += 1 + static_cast<size_t>(c & 0x1F);
    }
  }
  return out;
}

PhoneActions PhoneStream::SetPhoneStatus(uint8_t value) {
  PhoneActions out;
  StatusChange(out, value & kPhoneStatusMask);
  return out;
}

void PhoneStream::StatusChange(PhoneActions& out, uint8_t f) {
  const uint8_t o = status_;
  const bool busy = (f & kPhoneBusy) != 0;
  const bool speech = (f & kPhoneSpeechPath) != 0;
  const bool fullLayout = HasFunctionButtons(layout_);

  // Busy and button states are sent only when the busy bit actually changes.
  if ((f ^ o) & kPhoneBusy) {
    out.push_back(BusyAction{busy});
    out.push_back(ButtonStates(busy, isOperator_));
  }
  // Whenever the phone is not busy, the MUTE lamp is switched off again, even if it was already
  // off.
  if (fullLayout && !busy) out.push_back(SetLampAction{PhoneLamp::Mute, false});
  if ((f ^ o) & kPhoneSpeechPath) {
    // The microphone is muted only while busy with the speech path closed: status 0x01 after 0x03
    // mutes, and 0x03 after 0x01 unmutes.
    const bool muted = busy && !speech;
    if (fullLayout) out.push_back(SetLampAction{PhoneLamp::Mute, muted});
    out.push_back(MuteMicrophoneAction{muted});
  }
  // Only a change from non-zero to zero counts, so repeated zeros give a single PhoneIdleAction.
  if (f == 0 && o != 0) out.push_back(PhoneIdleAction{});
  // The byte is stored last, so every test above compared against the previous byte.
  status_ = f;
}

PhoneActions PhoneStream::Status(uint16_t subject, std::span<const uint8_t> payload) {
  PhoneActions out;
  // A frame that parses as a display line is only that; its record fields are not read.
  if (auto line = ParseDisplayLine(subject, payload.data(), payload.size())) {
    out.push_back(DisplayLineAction{std::move(*line)});
    return out;
  }
  if (!HasFunctionButtons(layout_)) return out;

  if (payload.size() > 2) {
    if (const auto mode = ModeOfCharacter(payload[2])) {
      mode_ = *mode;
      // The name parameter is base plus mode: mode 3 reads 0x27A3 of owner 1280.
      out.push_back(ModeAction{*mode, kModeNameOwner, static_cast<uint16_t>(kModeNameBase + *mode),
                               DefaultModeName(*mode)});
    }
  }
  // 'B' at index 3 lights ALARM and any other byte turns it off; likewise '@' at index 6 for ID.
  if (payload.size() > 3) out.push_back(SetLampAction{PhoneLamp::Alarm, payload[3] == 'B'});
  if (payload.size() > 6) out.push_back(SetLampAction{PhoneLamp::Id, payload[6] == '@'});
  return out;
}

}  // namespace zy
