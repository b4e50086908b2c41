/*
 * Reads the own extension's text messages from the PBX data memory into a locked container, turns
 * each record's NUL-separated texts into an entry with a sender label, and orders the entries for
 * the panel. Load drops the cached records of the range, reads the range again and swaps the
 * parsed list in only when that read succeeded. Delete removes one slot on the PBX and leaves the
 * container for the next Load to update. MsgSort keeps one direction per column, and Apply sorts
 * stably with it, so equal keys keep their earlier order.
 */
#include "messaging/MsgInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "base/SettingsStore.h"
#include "directory/DirectoryCopy.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"

namespace zy {

namespace {

// The texts of a record: up to four, each ending at its NUL or at the end
// of the value; missing ones empty.
std::array<std::string_view, 4> SplitTexts(std::string_view value) {
  // Each text starts one past the previous NUL. Once `at` passes the end, the remaining texts stay
  // empty, and anything after a fourth text is ignored. Example: "1A\0C1F0A05" gives "1A" and
  // "C1F0A05", then two empty texts.
  std::array<std::string_view, 4> out{};
  size_t at = 0;
  for (auto& text : out) {
    if (at >= value.size()) break;
    const size_t nul = value.find('\0', at);
    const size_t end = nul == std::string_view::npos ? value.size() : nul;
    text = value.substr(at, end - at);
    at = end + 1;
  }
  return out;
}

int CompareBytes(const std::string& a, const std::string& b) {
  // memcmp compares as unsigned bytes, so Windows-1252 letters above 0x7F sort after ASCII. On a
  // shared prefix the shorter string comes first: "ab" goes before "abc".
  const size_t n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

std::string MsgSenderLabel(uint16_t senderId, std::string_view senderNumber,
                           const CExtInfo* extensions, const CPdirInfo* directory) {
  // An id that the extension list does not know falls through to the number, just as the outside
  // id does.
  if (senderId != kMsgSenderOutside && extensions) {
    if (const auto ext = extensions->FindById(senderId)) return ext->number + "-" + ext->name;
  }
  std::string label(senderNumber);
  if (directory && !senderNumber.empty()) {
    // The directory name is added only when the snapshot is loaded and holds that exact number;
    // otherwise the label is the bare number, which may be empty.
    const auto snapshot = directory->Snapshot();
    if (snapshot->Loaded()) {
      if (const CDirEntry* entry = snapshot->FindByPhoneNumber(senderNumber)) {
        label += "-" + entry->name;
      }
    }
  }
  return label;
}

CMsgEntry ParseMsgRecord(uint8_t slot, std::string_view value, const CExtInfo* extensions,
                         const CPdirInfo* directory) {
  const auto texts = SplitTexts(value);
  CMsgEntry entry;
  entry.slot = slot;
  // The parsed value is cut to its low 16 bits.
  entry.senderId = static_cast<uint16_t>(ParseHexNumber(texts[0]));
  entry.time = ParseHexNumber(texts[1]);
  entry.senderNumber = std::string(texts[2]);
  entry.text = std::string(texts[3]);
  entry.senderLabel = MsgSenderLabel(entry.senderId, entry.senderNumber, extensions, directory);
  return entry;
}

std::string MsgTimeText(uint32_t time) {
  char text[32];
  // The month is in the top byte and the day in the next, so the day is printed first: 0x0C1F0A05
  // gives "31/12 10:05".
  std::snprintf(text, sizeof text, "%02u/%02u %02u:%02u", (time >> 16) & 0xFF, time >> 24,
                (time >> 8) & 0xFF, time & 0xFF);
  return text;
}

std::string MsgListText(std::string_view text) {
  std::string out(text.substr(0, kMsgListTextMax));
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    // The cut comes first, so at most kMsgListTextMax bytes are scanned, and each byte is checked
    // on its own rather than each character.
    if (b < 0x20 || b == 0x7F) c = ' ';
  }
  return out;
}

bool CMsgInfo::Load(LinkClient& link, uint16_t ownId, const CExtInfo* extensions,
                    const CPdirInfo* directory) {
  // What the cache holds of the own mailbox may be gone on the PBX (deleted
  // from another station): only what this read brings counts.
  std::vector<uint16_t> stale;
  uint64_t position = 0;
  uint16_t owner = 0;
  uint16_t parameter = 0;
  // Records of other owners share the range and stay in the cache. Only the own ones are
  // collected, and they are removed after the walk ends.
  while (link.NextParameter(position, kMsgParameterMask, kMsgParameterBase, owner, parameter)) {
    if (owner == ownId) stale.push_back(parameter);
  }
  for (uint16_t p : stale) (void)link.Cache().Remove(ownId, p);
  // After a failed read the cache has already lost the own records, but entries_ is untouched.
  if (!link.ReadParameterRange(kMsgParameterMask, kMsgParameterBase)) return false;

  std::vector<CMsgEntry> loaded;
  position = 0;
  std::string value;
  while (link.NextParameter(position, kMsgParameterMask, kMsgParameterBase, owner, parameter,
                            &value)) {
    if (owner != ownId) continue;
    loaded.push_back(
        ParseMsgRecord(static_cast<uint8_t>(parameter & 0xFF), value, extensions, directory));
  }
  // Parsing runs without the lock, which covers only the swap, so a reader sees either the old
  // list or the new one whole.
  std::lock_guard lock(mutex_);
  entries_ = std::move(loaded);
  return true;
}

bool CMsgInfo::Delete(LinkClient& link, uint16_t ownId, uint8_t slot) {
  if (!link.LinkUp()) return false;
  // The container is not touched here; the caller has to reload to see the slot gone.
  if (!link.DeleteParameter(ownId, static_cast<uint16_t>(kMsgParameterBase + slot), true)) {
    return false;
  }
  return SendMessagesChanged(link);
}

std::vector<CMsgEntry> CMsgInfo::Snapshot() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can sort and keep rows without holding the lock.
  return entries_;
}

size_t CMsgInfo::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void CMsgInfo::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

void MsgSort::Click(Column column) {
  // Only a click on the current column flips a direction. Another column becomes current with the
  // direction it had when it was last left, which starts out descending.
  if (column == current_) {
    descending_[column] = !descending_[column];
  } else {
    current_ = column;
  }
}

bool MsgSort::Before(const CMsgEntry& a, const CMsgEntry& b) const {
  int c = 0;
  switch (current_) {
    case kFrom:
      c = CompareBytes(a.senderLabel, b.senderLabel);
      break;
    case kReceived:
      c = a.time < b.time ? -1 : (a.time > b.time ? 1 : 0);
      break;
    case kText:
      c = CompareBytes(a.text, b.text);
      break;
  }
  // Equal keys give false in both directions, which lets stable_sort keep ties in their prior
  // order.
  return descending_[current_] ? c > 0 : c < 0;
}

void MsgSort::Apply(std::vector<CMsgEntry>& entries) const {
  std::stable_sort(entries.begin(), entries.end(),
                   [this](const CMsgEntry& a, const CMsgEntry& b) { return Before(a, b); });
}

}  // namespace zy
