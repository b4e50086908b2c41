// The PBX's display (0xFE04) and status (0xFE3B) streams through the phone
// logic, applied the way the phone window applies them: PhoneStream turns
// each payload into actions, the display model takes the lines and the
// cursor, and the mouse and the keyboard act on what the display shows.
//
// Input: byte 0 picks the layout (bits 0-1) and the operator flag (bit 2);
// then records, each a kind byte (low two bits) followed by its fields:
//   0  display payload: length byte, payload
//   1  status frame: subject (2 bytes, big-endian), length byte, payload
//   2  phone status command: value byte (0xFF: the link was lost)
//   3  mouse and keyboard: y byte (hover and click at 2*y), typed character
// A record cut short by the end of the input takes what is left. Every
// action and the model after it are checked against what the window relies
// on; a broken rule stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>

#include "phone/DisplayModel.h"
#include "phone/PhoneKeys.h"
#include "phone/PhoneStream.h"

namespace {

using namespace zy;

void Check(bool rule) {
  if (!rule) std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::span<const uint8_t> Bytes(size_t n) {
    if (n > size_ - at_) n = size_ - at_;
    std::span<const uint8_t> s(data_ + at_, n);
    at_ += n;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// What the window does with each action, with the rules each one keeps.
void Apply(const PhoneActions& actions, const PhoneStream& stream, DisplayModel& display,
           bool statusRecord) {
  for (const PhoneAction& action : actions) {
    if (const auto* cursor = std::get_if<CursorAction>(&action)) {
      Check(cursor->command >= 0x50 && cursor->command <= 0x57);
      display.SetCursor(cursor->command, cursor->position);
    } else if (const auto* line = std::get_if<DisplayLineAction>(&action)) {
      Check(line->line.line >= 0 && line->line.line < kDisplayLines);
      Check(line->line.text.size() <= kDisplayColumns);
      display.SetLine(line->line);
    } else if (const auto* key = std::get_if<KeyLampAction>(&action)) {
      Check(key->key >= 0 && key->key < 1024 && key->state >= 0 && key->state < 8);
    } else if (const auto* ring = std::get_if<StartRingAction>(&action)) {
      Check(static_cast<int>(ring->sound) >= 0 && static_cast<int>(ring->sound) < kRingSoundCount);
    } else if (const auto* mode = std::get_if<ModeAction>(&action)) {
      Check(mode->mode >= 0 && mode->mode <= 9);
      Check(stream.Mode() == mode->mode);
      Check(mode->parameter == kModeNameBase + mode->mode);
      Check(ModeButtonText(mode->mode, std::nullopt) == mode->fallbackName);
    }
    // A status record never reaches a layout without function buttons.
    if (statusRecord) {
      Check(HasFunctionButtons(stream.Layout()) ||
            std::holds_alternative<DisplayLineAction>(action));
    }
  }
}

// The model as the window draws it.
void CheckModel(const PhoneStream& stream, const DisplayModel& display) {
  Check(stream.PhoneStatus() <= kPhoneStatusMask);
  if (stream.Mode()) Check(*stream.Mode() >= 0 && *stream.Mode() <= 9);
  int hovered = 0;
  for (int i = 0; i < kDisplayLines; ++i) {
    const DisplayLineState& l = display.Line(i);
    Check(l.text.size() <= kDisplayColumns);
    if (l.hovered) ++hovered;
  }
  const int h = display.Hovered();
  if (h >= 0) {
    Check(h >= kFirstMenuLine && h < kDisplayLines);
    Check(display.Line(h).hovered && IsMenuLineText(display.Line(h).text));
    Check(hovered == 1);
  } else {
    Check(hovered == 0);
  }
  const CursorState& c = display.Cursor();
  if (c.shown) Check(c.line >= 0 && c.line < kDisplayLines && c.column >= 0 && c.column < 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t setup = in.Byte();
  const PhoneLayout layouts[] = {PhoneLayout::Basic, PhoneLayout::Pro, PhoneLayout::Hotel,
                                 PhoneLayout::Pro};
  PhoneStream stream(layouts[setup & 0x03], (setup & 0x04) != 0);
  DisplayModel display;

  while (!in.Empty()) {
    const uint8_t kind = in.Byte() & 0x03;
    if (kind == 0) {
      const size_t length = in.Byte();
      Apply(stream.Display(in.Bytes(length)), stream, display, false);
    } else if (kind == 1) {
      const uint8_t high = in.Byte();
      const uint16_t subject = static_cast<uint16_t>(high << 8 | in.Byte());
      const size_t length = in.Byte();
      const std::span<const uint8_t> payload = in.Bytes(length);
      const bool record = !ParseDisplayLine(subject, payload.data(), payload.size());
      Apply(stream.Status(subject, payload), stream, display, record);
      // The mode button's text from a name read back from the PBX.
      if (stream.Mode()) {
        const std::string name(payload.begin(), payload.end());
        Check(!ModeButtonText(*stream.Mode(), name).empty() || name.empty() || name[0] == '\0');
      }
    } else if (kind == 2) {
      const uint8_t value = in.Byte();
      Apply(value == 0xFF ? stream.ClearPhoneStatus() : stream.SetPhoneStatus(value), stream,
            display, false);
      if (value == 0xFF) Check(stream.PhoneStatus() == 0 && !stream.Busy());
    } else {
      // The mouse moves to a line and clicks it; a character is typed.
      const int y = in.Byte() * 2;
      const int line = display.HitLine(y, kNormalLineHeight);
      Check(line == -1 || (line >= kFirstMenuLine && line < kDisplayLines));
      display.SetHovered(line);
      const int digit = display.LineDigit();
      const std::optional<uint16_t> key = MenuLineKeyCode(digit);
      Check(key.has_value() == (digit >= 0 && digit <= 9));
      const char32_t typed = in.Byte();
      if (const auto press = TypedKey(typed, display.CursorShown())) {
        if (display.CursorShown()) {
          Check(!press->toneEvent && press->keyCode >= kTextKeyFirst &&
                press->keyCode <= kTextKeyLast);
        }
      }
    }
    CheckModel(stream, display);
  }
  return 0;
}
