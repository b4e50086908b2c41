// Alarm time texts: what is typed into a time box and what the PBX stores.
// Every text reads as no time or a valid time, what a box shows reads back
// as the same time, and a stored valid time gives back its own text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hotel/WakeAlarm.h"

namespace {

bool Valid(uint16_t t) { return t == zy::kNoAlarmTime || ((t >> 8) <= 23 && (t & 0xFF) <= 59); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const uint16_t typed = zy::ParseAlarmBox(text);
  if (!Valid(typed)) __builtin_trap();
  const std::string shown = zy::AlarmBoxText(typed);
  if (zy::ParseAlarmBox(shown) != typed) __builtin_trap();
  if (typed != zy::kNoAlarmTime && zy::AlarmTimeFromParameter(zy::AlarmParamText(typed)) != typed)
    __builtin_trap();
  const uint16_t stored = zy::AlarmTimeFromParameter(text);
  if (!Valid(stored)) __builtin_trap();
  if (stored != zy::kNoAlarmTime && zy::ParseAlarmBox(zy::AlarmBoxText(stored)) != stored)
    __builtin_trap();
  return 0;
}
