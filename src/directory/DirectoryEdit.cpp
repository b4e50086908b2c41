/*
 * Checks and applies the directory editor's changes and formats the labels it shows. SaveEntry and
 * DeleteEntry send each change through DirectoryCopy, then reload the copy, turning each failure
 * into a message id; the other helpers read a snapshot only.
 */
#include "directory/DirectoryEdit.h"

#include <cstdio>

#include "base/StringIds.h"
#include "link/LinkClient.h"

namespace zy {

int CheckShortNumber(const DirectorySnapshot& copy, std::optional<uint16_t> oldShortNumber,
                     uint16_t newShortNumber) {
  // Keeping an edited entry's own number passes; the lookup would find the entry itself.
  if (oldShortNumber && *oldShortNumber == newShortNumber) return 0;
  return copy.FindByShortNumber(newShortNumber) ? kStrShortNumberUsed : 0;
}

ChangeResult SaveEntry(LinkClient& link, DirectoryCopy& copy,
                       std::optional<uint16_t> oldShortNumber, const CDirEntry& entry) {
  switch (copy.Write(link, entry)) {
    case WriteStatus::kOk:
      break;
    case WriteStatus::kTooLong:
    case WriteStatus::kBadText:
    case WriteStatus::kOutOfRange:
      return {false, kStrRecordTooLong};
    case WriteStatus::kNoLink:
      return {false, kStrCannotLoadLists};
  }
  // A failed delete leaves both records and skips the reload.
  if (oldShortNumber && *oldShortNumber != entry.shortNumber &&
      !copy.Delete(link, *oldShortNumber)) {
    return {false, kStrCannotLoadLists};
  }
  if (!copy.Reload(link)) return {false, kStrCannotLoadLists};
  return {true, 0};
}

ChangeResult DeleteEntry(LinkClient& link, DirectoryCopy& copy, uint16_t shortNumber) {
  if (!copy.Delete(link, shortNumber)) return {false, kStrCannotLoadLists};
  if (!copy.Reload(link)) return {false, kStrCannotLoadLists};
  return {true, 0};
}

std::string PrefillShortNumber(const DirectorySnapshot& copy) {
  const auto n = copy.NextFreeShortNumber();
  if (!n) return {};
  // The display form without the prefix.
  return zy::DisplayShortNumber("", copy.Digits(), *n);
}

std::optional<uint16_t> ParseShortNumberField(const DirectorySnapshot& copy,
                                              std::string_view text) {
  // The length check bounds the value: with 2 digits "07" gives 7 and "100" is refused.
  if (text.empty() || text.size() > copy.Digits()) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v >= copy.ShortNumberLimit()) return std::nullopt;
  return static_cast<uint16_t>(v);
}

std::string RouteLabel(const CTkroute& route) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", route.routeNumber);
  return buf;
}

std::string LineLabel(const CTkline& line) {
  char buf[48];
  // Example: lineId 0x0283 with positions 1 and 3 gives "5-643(1/03)".
  std::snprintf(buf, sizeof buf, "%d-%d(%d/%02d)", (line.lineId >> 7) & 0x7F, line.lineId & 0x3FFF,
                line.positionHigh, line.positionLow);
  return buf;
}

std::string AreaLabel(int areaIndex, Language language) {
  return LoadString(kStrArea, language) + " " + std::to_string(areaIndex + 1);
}

}  // namespace zy
