/*
 * Turns the own extension's key parameters into a sorted key list and hooks that load into the
 * model's load sequence. ParseKeyValue checks each stored value. Load range-reads the key
 * parameters, keeps the own extension's valid keys and publishes them sorted by index. AttachKeys
 * decides when the list is read again.
 */
#include "operator/KeyInfo.h"

#include <algorithm>
#include <string>
#include <vector>

#include "link/LinkClient.h"
#include "phone/Session.h"

namespace zy {

std::optional<uint32_t> ParseKeyValue(std::string_view text) {
  // Anything from the first NUL on is ignored, so "1002A\0xyz" reads as "1002A".
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // "0x" alone is not stripped (size 2), and its 'x' is then rejected as a digit.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    // Checked after every digit, so the 64-bit value cannot overflow on long input.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  // This keeps only 0x10000..0x1FFFF. For "0x1002A", 0x1002A >> 16 is 1, so the result is 65578.
  if ((value >> 16) != 1) return std::nullopt;
  return static_cast<uint32_t>(value);
}

bool CKeyInfo::Load(LinkClient& link) {
  if (IsLoaded()) return true;
  if (!link.ReadParameterRange(kKeyRangeMask, kKeyRangeValue)) {
    Clear();
    return false;
  }
  const uint16_t ownId = link.State().ownId;
  std::vector<CKeyEntry> entries;
  uint64_t position = 0;
  uint16_t owner = 0;
  uint16_t parameter = 0;
  // Other extensions' keys are skipped without copying their values.
  while (link.NextParameter(position, kKeyRangeMask, kKeyRangeValue, owner, parameter)) {
    if (owner != ownId) continue;
    // The value is read from the link's cache, filled by the range read above.
    const auto value = link.Cache().Find(owner, parameter);
    if (!value) continue;
    if (const auto code = ParseKeyValue(*value)) {
      // The key index is the offset from 0x800: parameter 0x805 is key 5.
      entries.push_back(CKeyEntry{static_cast<uint16_t>(parameter - kParamKeyFirst), *code});
    }
  }
  // Cache order is not assumed ascending, so entries are sorted by key index before they are
  // published.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CKeyEntry& a, const CKeyEntry& b) { return a.keyIndex < b.keyIndex; });
  Publish(std::move(entries));
  return true;
}

void AttachKeys(PbxModel& model, CKeyInfo& keys) {
  model.AddLoadStep(kKeysLoadPlace, [&keys](LinkClient& link, bool first) {
    // Clearing on the first login makes Load read again; otherwise Load would return at once when
    // already loaded.
    if (first) keys.Clear();
    return keys.Load(link);
  });
}

}  // namespace zy
