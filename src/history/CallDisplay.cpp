/*
 * Turns a call entry into what the call list shows and dials: the date text, and the keys that
 * call the party back. The keys come from the entry's number and party id, plus system values read
 * over the link. DialBack chains DialBackString, DialCharacters and SendDigits.
 */
#include "history/CallDisplay.h"

#include <cstdio>

#include "link/FrameBuilders.h"

namespace zy {

std::string CallDateText(const CCallEntry& e) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", e.Day(), e.Month(), e.Hour(), e.Minute());
  return text;
}

std::string DialBackString(std::string_view number, uint16_t p, const SystemValueFn& systemValue) {
  // Puts the owner's system value and the index, as at least two digits, before the number: value
  // "0", index 5 and number "123" give "005123". Without a value the number stays alone.
  auto prefixed = [&](uint16_t owner, unsigned index) {
    const auto value = systemValue(owner);
    if (!value) return std::string(number);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02u", index);
    return *value + digits + std::string(number);
  };
  if (p == 0) return std::string(number);
  // Only the leading digits count here: "0612345X9" keeps "0612345", seven digits, so the
  // long-number value goes in front; five leading digits would go alone.
  if (p == 0x7FFF) {
    size_t d = 0;
    while (d < number.size() && number[d] >= '0' && number[d] <= '9') ++d;
    const std::string lead(number.substr(0, d));
    if (d < 6) return lead;
    const auto value = systemValue(kPrefixOwnerLong);
    return value ? *value + lead : lead;
  }
  // The bit tests run in this order, so a set 0x8000 wins over 0x4000, and 0x4000 wins over the
  // 0x0300 high byte.
  if ((p & 0x8000) != 0) return std::string(number);
  if ((p & 0x4000) != 0) return prefixed(kPrefixOwnerRoute, p & 0x3FFF);
  if ((p & 0x2000) != 0) return std::string(number);
  if ((p & 0xFF00) == 0x0300) return prefixed(kPrefixOwnerLine, p & 0xFF);
  return std::string(number);
}

std::string DialCharacters(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '*' || c == '#') out += c;
  }
  return out;
}

bool DialBack(LinkClient& link, const CCallEntry& entry) {
  const std::string keys =
      DialCharacters(DialBackString(entry.number, entry.partyId, [&link](uint16_t owner) {
        auto value = link.ReadParameter(owner, kParamDialPrefix);
        if (!value) return std::optional<std::string>{};
        // Values are NUL-terminated texts.
        const size_t nul = value->find('\0');
        if (nul != std::string::npos) value->resize(nul);
        return std::optional<std::string>{std::move(*value)};
      }));
  if (keys.empty()) return false;
  return SendDigits(link, keys);
}

}  // namespace zy
