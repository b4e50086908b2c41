// Plan-list answers of the hotspot gateway: every plan read comes from one
// record line of the answer (its name is a piece of that line, without a
// line end), its price is not negative, and the display line formats.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hotel/WifiRequests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const auto plans = zy::ParsePlans(answer);
  size_t records = 0;
  for (size_t at = answer.find("record_"); at != answer.npos; at = answer.find("record_", at + 1)) {
    ++records;
  }
  if (plans.size() > records) __builtin_trap();
  for (const zy::CPrototypeEntry& p : plans) {
    if (p.name.empty() || p.priceCents < 0) __builtin_trap();
    if (p.name.find('\n') != std::string::npos) __builtin_trap();
    if (answer.find(p.name) == answer.npos) __builtin_trap();
    const std::string line = zy::PlanDisplayLine(p.priceCents, p.name);
    if (line.size() < p.name.size() + 8 || static_cast<unsigned char>(line[0]) != 0x80) {
      __builtin_trap();
    }
  }
  return 0;
}
