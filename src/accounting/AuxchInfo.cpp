/*
 * Turns the auxiliary charge records of parameter 0x2E01 into CAuxchEntry values and fills the
 * table from the link. Load empties the table, drops the cached range, reads it again, then walks
 * it with NextParameter. Each value goes through ParseAuxchRecord, which takes its NUL-separated
 * texts with NextText and reads the price with ParsePrice. Good entries are collected locally and
 * handed over in one Publish call; refused ones only raise skipped_.
 */
#include "accounting/AuxchInfo.h"

#include <vector>

#include "link/LinkClient.h"

namespace zy {

namespace {

// The NUL-terminated text at `from` (to the end when there is no NUL);
// `from` moves past it.
std::string_view NextText(std::string_view value, size_t& from) {
  // Past the end, `from` is set beyond the size, so every later call also returns empty.
  if (from >= value.size()) {
    from = value.size() + 1;
    return {};
  }
  const size_t end = value.find('\0', from);
  // With no NUL the text runs to the end and `from` becomes size + 1, so the next text is empty.
  const size_t stop = end == std::string_view::npos ? value.size() : end;
  std::string_view text = value.substr(from, stop - from);
  from = stop + 1;
  return text;
}

std::optional<uint16_t> ParsePrice(std::string_view text) {
  // Eight hex digits at most always fit the 32-bit sum, so the range check below cannot be fooled
  // by wrap-around.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t price = 0;
  for (char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    price = price * 16 + digit;
  }
  // "10000" reads as 65536 and is refused; "c8" gives 200 cents.
  if (price > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(price);
}

}  // namespace

std::optional<CAuxchEntry> ParseAuxchRecord(uint16_t owner, std::string_view value) {
  size_t at = 0;
  const std::string_view priceText = NextText(value, at);
  const auto price = ParsePrice(priceText);
  if (!price) return std::nullopt;
  CAuxchEntry entry;
  // Owner 0x015A gives charge code 0x5A, which is 90.
  entry.code = static_cast<uint16_t>(owner & ~kAuxOwnerBit);
  entry.unitPrice = *price;
  entry.description = std::string(NextText(value, at));
  return entry;
}

bool CAuxchInfo::Load(LinkClient& link) {
  Clear();
  skipped_ = 0;
  // Dropping the cache first means records the PBX has deleted are not read back from it.
  link.DropCachedRange(0xFFFF, kParamAuxCharge);
  if (!link.ReadParameterRange(0xFFFF, kParamAuxCharge)) return false;
  std::vector<CAuxchEntry> entries;
  uint64_t position = 0;
  uint16_t owner = 0;
  std::string value;
  while (link.NextParameter(position, 0xFFFF, kParamAuxCharge, owner, &value)) {
    if (auto entry = ParseAuxchRecord(owner, value)) {
      entries.push_back(std::move(*entry));
    } else {
      ++skipped_;
    }
  }
  Publish(std::move(entries));
  return true;
}

std::optional<CAuxchEntry> CAuxchInfo::FindByCode(uint16_t code) const {
  return FindIf([code](const CAuxchEntry& e) { return e.code == code; });
}

}  // namespace zy
