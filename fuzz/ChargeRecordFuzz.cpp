// Charge record payloads of each code: the parser either refuses one with a
// reason or gives a record whose texts lie inside the payload; the texts of
// a record never fail to format.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "accounting/ChargeInfo.h"
#include "accounting/ChargeText.h"
#include "model/ExtInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint16_t kCodes[] = {0xFE07, 0xFE08, 0xFE34, 0xFE35};
  const uint16_t code = kCodes[data[0] & 3];
  const zy::ChargeParse p = zy::ParseChargeRecord(code, 0x0011, data + 1, size - 1);
  if (p.record.has_value() != (p.fault == zy::ChargeParseFault::kNone)) __builtin_trap();
  if (!p.record) return 0;
  const zy::CChargeEntry& r = *p.record;
  const size_t texts = r.externalNumber.size() + r.trunkName.size() + r.partyExtension.size() +
                       r.extensionText.size();
  if (texts > size) __builtin_trap();
  if (!zy::IsValidChargeDateTime(r.start)) __builtin_trap();
  static const zy::CExtInfo extensions;
  const std::string line = zy::ChargeDocumentationLine(r, extensions, 3);
  if (line.empty() || line.back() != '\n') __builtin_trap();
  (void)zy::ChargeColumnTexts(r, extensions, -1);
  return 0;
}
