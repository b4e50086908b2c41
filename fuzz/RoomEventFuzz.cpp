// Room event payloads of each code and the WiFi credentials of a room: the
// parser refuses a payload only for its length, its texts lie inside the
// payload, and every cell of the status panel formats.
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "hotel/RoomEntry.h"
#include "hotel/RoomText.h"
#include "hotel/RoomView.h"
#include "model/ExtInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* p = data + 1;
  const size_t n = size - 1;
  if (data[0] & 0x80) {
    // Parameter 1073.
    const zy::RoomCredentials c = zy::ParseRoomCredentials(std::span(p, n));
    if (c.user.size() + c.password.size() + c.plan.size() > n) __builtin_trap();
    (void)zy::RoomPlanCode(c);
    return 0;
  }
  const uint16_t code = static_cast<uint16_t>(0xFE09 + data[0] % 5);
  const zy::RoomParse r = zy::ParseRoomEvent(code, 0x30, p, n);
  if (r.entry.has_value() != (n >= zy::kRoomEventFixedBytes)) __builtin_trap();
  if (!r.entry) return 0;
  const zy::CRoomEntry& e = *r.entry;
  if (e.text.size() + e.actor.size() > n - zy::kRoomEventFixedBytes) __builtin_trap();
  if (code != zy::kRoomEventAlarm && !e.actor.empty()) __builtin_trap();
  if (e.time.has_value() != zy::IsValidChargeDateTime(e.local)) __builtin_trap();
  std::vector<zy::CRoomEntry> rows = {e, e};
  static const zy::CExtInfo extensions;
  const std::unordered_map<uint16_t, zy::RoomCredentials> wifi = {{0x30, {"u", "p", "1"}}};
  zy::ComputeRoomColumnTexts(rows, extensions, wifi, {}, zy::Language::Italian);
  if (rows[0].columnTexts[zy::kRoomColDescription].empty()) __builtin_trap();
  zy::RoomView view(std::move(rows));
  view.ClickColumn(zy::kRoomColStart);
  const std::string text = view.ExportText(true, zy::Language::English);
  if (text.empty() || text.back() != '\n') __builtin_trap();
  return 0;
}
