/*
 * Turns each key record's function code into a class, an icon block, a flashing rhythm and a key
 * text, and keeps the resulting keys in CProgKeyList behind one mutex. Build makes the new keys
 * outside the lock, reading stored-number texts through the reader, sorts them by index and only
 * then swaps them in and runs Recompute on each. SetLamp, SetHotelView and Tick change lampState,
 * hotelView_ and the tick counters, from which Recompute and Tick derive iconOffset. SetLabel
 * changes only what Shown returns. Lookups by index binary-search the sorted vector; lookups by
 * function code scan it.
 */
#include "operator/ProgKey.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "base/StringIds.h"
#include "link/DataMemCache.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"

namespace zy {

// The tests run from the highest bit down, so the highest set bit decides: 0xC005 is an extension,
// not a trunk. 0x0312 is numbered (high byte 3), and 0x0105 falls through to other.
KeyClass ClassOfFunction(uint16_t functionCode) {
  if (functionCode & 0x8000) return KeyClass::kExtension;
  if (functionCode & 0x4000) return KeyClass::kTrunk;
  if (functionCode & 0x2000) return KeyClass::kStoredNumber;
  if ((functionCode >> 8) == 0x03) return KeyClass::kNumbered;
  return KeyClass::kOther;
}

// Each class keeps the bits below its own test bit. For example 0x4007 (trunk) gives 7, 0x0312
// (numbered) gives 0x12 = 18, and 0x0105 (other) gives 5.
uint16_t ClassValue(uint16_t functionCode) {
  switch (ClassOfFunction(functionCode)) {
    case KeyClass::kExtension:
      return functionCode & 0x7FFF;
    case KeyClass::kTrunk:
      return functionCode & 0x3FFF;
    case KeyClass::kStoredNumber:
      return functionCode & 0x1FFF;
    case KeyClass::kNumbered:
    case KeyClass::kOther:
      break;
  }
  return functionCode & 0xFF;
}

uint8_t KeyIconBase(KeyClass keyClass, bool room) {
  switch (keyClass) {
    case KeyClass::kExtension:
      return room ? 24 : 0;
    case KeyClass::kTrunk:
      return 12;
    case KeyClass::kStoredNumber:
      return 6;
    case KeyClass::kNumbered:
      return 18;
    case KeyClass::kOther:
      break;
  }
  return 0;
}

// For room keys in the hotel view, states other than 0, 1 and 3 return `current`, which is why
// Recompute and Tick pass the key's present offset. Everywhere else odd states 1/3/5 give image 1,
// even 2/4/6 image 2, and states above 6 give 5.
uint8_t KeyIconOffset(uint8_t state, bool room, bool hotelView, uint8_t current) {
  if (hotelView && room) {
    switch (state) {
      case 0:
        return 3;
      case 1:
        return 4;
      case 3:
        return 5;
      default:
        return current;
    }
  }
  switch (state) {
    case 0:
      return 0;
    case 1:
    case 3:
    case 5:
      return 1;
    case 2:
    case 4:
    case 6:
      return 2;
    default:
      return 5;
  }
}

KeyFlash KeyFlashOf(uint8_t state, bool room, bool hotelView) {
  if (hotelView && room) return {};
  // Returns {on, off} tick counts that Recompute and Tick use. States 3 and 4 alternate every
  // tick; states 5 and 6 show the lit image one tick and the dark image two.
  if (state == 3 || state == 4) return {1, 1};
  if (state == 5 || state == 6) return {1, 2};
  return {};
}

// The number shown is the index plus one. Index 9, an extension with textA "201" and textB
// "Rossi", gives "P10 201-Rossi"; index 0 with code 0x0312 gives "P1 18".
std::string KeyText(uint16_t keyIndex, KeyClass keyClass, uint16_t functionCode,
                    const std::string& textA, const std::string& textB, Language language) {
  const int number = keyIndex + 1;
  char buf[64];
  switch (keyClass) {
    case KeyClass::kExtension:
      std::snprintf(buf, sizeof buf, "P%d ", number);
      return buf + textA + "-" + textB;
    case KeyClass::kTrunk:
      // The prefix ends with a blank and the format adds one: two blanks.
      std::snprintf(buf, sizeof buf, " %d", ClassValue(functionCode));
      // Code 0x4007 at index 2 gives "P3 " + prefix + " 7", with the trunk number taken from
      // ClassValue.
      return "P" + std::to_string(number) + " " + LoadString(kStrKeyTrunkPrefix, language) + buf;
    case KeyClass::kStoredNumber:
      std::snprintf(buf, sizeof buf, "P%d ", number);
      return buf + textA;
    case KeyClass::kNumbered:
      std::snprintf(buf, sizeof buf, "P%d %d", number, ClassValue(functionCode));
      return buf;
    case KeyClass::kOther:
      break;
  }
  std::snprintf(buf, sizeof buf, "P%d", number);
  return buf;
}

std::string KeyClassName(KeyClass keyClass, bool room, Language language) {
  if (keyClass == KeyClass::kExtension && room) return LoadString(kStrKeyClassRoom, language);
  // The string id is found by adding the enum's value to kStrKeyClassExtension, so the class texts
  // must sit in the table in KeyClass order.
  return LoadString(kStrKeyClassExtension + static_cast<int>(keyClass), language);
}

std::string KeyStateName(uint8_t state, bool room, bool hotelView, Language language) {
  if (room && hotelView && (state == 0 || state == 1 || state == 3)) {
    const int id = state == 0   ? kStrKeyRoomFree
                   : state == 1 ? kStrKeyRoomOccupied
                                : kStrKeyRoomVacated;
    return LoadString(id, language);
  }
  // Masking with 7 keeps the id within kStrKeyState0..kStrKeyState0+7 for any state byte.
  return LoadString(kStrKeyState0 + (state & 7), language);
}

StoredNumberReader LinkStoredNumberReader(LinkClient& link) {
  // The lambda holds `link` by reference, so the reader must not be called after the link client
  // is gone. `answered` is reset first so it reflects only this call.
  return [&link](uint16_t owner, bool& answered) -> std::optional<std::string> {
    answered = false;
    auto value = link.ReadParameter(owner, kParamStoredNumberText, &answered);
    if (!value) return std::nullopt;
    return ParameterText(*value);
  };
}

void CProgKeyList::Build(const CKeyInfo& keys, const CExtInfo& extensions,
                         const StoredNumberReader& read, Language language) {
  Build(keys.Snapshot(), extensions, read, language);
}

void CProgKeyList::Build(const std::vector<CKeyEntry>& entries, const CExtInfo& extensions,
                         const StoredNumberReader& read, Language language) {
  // The texts are gathered before the lock: the reads wait on the PBX.
  std::vector<CProgKey> built;
  built.reserve(entries.size());
  // Texts are cached per function code: keys sharing a stored-number code cost one read. Empty
  // texts recorded after the PBX went silent are cached too, so they are not asked for again.
  std::unordered_map<uint16_t, std::string> storedTexts;
  bool pbxSilent = false;
  size_t reads = 0;
  for (const CKeyEntry& e : entries) {
    CProgKey k;
    k.keyIndex = e.keyIndex;
    k.keyCode = e.keyCode;
    const uint16_t function = k.FunctionCode();
    k.keyClass = ClassOfFunction(function);
    if (k.keyClass == KeyClass::kExtension) {
      if (auto ext = extensions.FindById(function)) {
        k.textA = ext->number;
        k.textB = ext->name;
        k.room = ext->isRoom;
      }
    } else if (k.keyClass == KeyClass::kStoredNumber) {
      auto it = storedTexts.find(function);
      if (it == storedTexts.end()) {
        std::string text;
        // Once pbxSilent is set, new codes get an empty text without a read, and `reads` counts
        // only the reads actually attempted. For codes A, B, C where A goes unanswered, reads is 1
        // and B and C stay empty.
        if (!pbxSilent && read) {
          bool answered = false;
          ++reads;
          if (auto value = read(function, answered)) text = *value;
          // One unanswered read: the PBX is not answering, the rest would
          // each wait for the whole time-out.
          if (!answered) pbxSilent = true;
        }
        it = storedTexts.emplace(function, std::move(text)).first;
      }
      k.textA = it->second;
    }
    k.iconBase = KeyIconBase(k.keyClass, k.room);
    k.text = KeyText(k.keyIndex, k.keyClass, function, k.textA, k.textB, language);
    built.push_back(std::move(k));
  }
  // FindKey's binary search needs ascending indices. The stable sort keeps record order among
  // equal indices, so the earlier record of a duplicate index is the one found.
  std::stable_sort(built.begin(), built.end(),
                   [](const CProgKey& a, const CProgKey& b) { return a.keyIndex < b.keyIndex; });
  // The lock is held only for the swap and Recompute, not for the reads. Keys are built fresh with
  // default lampState and label, so the old list's lamps and labels are dropped here.
  std::lock_guard lock(mutex_);
  keys_ = std::move(built);
  storedReads_ = reads;
  for (CProgKey& k : keys_) Recompute(k);
}

size_t CProgKeyList::StoredNumberReads() const {
  std::lock_guard lock(mutex_);
  return storedReads_;
}

// A flashing key's counter starts at 1, so the next Tick switches its image at once; a key that
// does not flash gets 0 and Tick skips it.
void CProgKeyList::Recompute(CProgKey& key) const {
  key.iconOffset = KeyIconOffset(key.lampState, key.room, hotelView_, key.iconOffset);
  const KeyFlash flash = KeyFlashOf(key.lampState, key.room, hotelView_);
  key.onTicks = flash.onTicks;
  key.offTicks = flash.offTicks;
  key.tickCounter = flash.onTicks != 0 ? 1 : 0;
}

void CProgKeyList::SetHotelView(bool on) {
  std::lock_guard lock(mutex_);
  // Without the early return, setting the same view again would run Recompute and restart every
  // flashing key's counter.
  if (hotelView_ == on) return;
  hotelView_ = on;
  for (CProgKey& k : keys_) Recompute(k);
}

bool CProgKeyList::HotelView() const {
  std::lock_guard lock(mutex_);
  return hotelView_;
}

std::vector<KeyRow> CProgKeyList::Rows() const {
  std::lock_guard lock(mutex_);
  std::vector<KeyRow> rows;
  rows.reserve(keys_.size());
  for (const CProgKey& k : keys_) {
    if (hotelView_ && !k.room) continue;
    rows.push_back(KeyRow{k.keyIndex, k.Icon(), k.Shown()});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const KeyRow& a, const KeyRow& b) { return a.keyIndex < b.keyIndex; });
  return rows;
}

std::vector<CProgKey> CProgKeyList::Keys() const {
  std::lock_guard lock(mutex_);
  return keys_;
}

size_t CProgKeyList::Size() const {
  std::lock_guard lock(mutex_);
  return keys_.size();
}

namespace {
// The return type follows the container's constness, giving a const pointer for Find and a mutable
// one for SetLamp and SetLabel. Nullptr means no key has that index.
template <class Keys>
auto FindKey(Keys& keys, uint16_t keyIndex) -> decltype(&keys.front()) {
  // Keys are kept in ascending index (the container's order).
  auto it = std::lower_bound(keys.begin(), keys.end(), keyIndex,
                             [](const CProgKey& k, uint16_t i) { return k.keyIndex < i; });
  if (it == keys.end() || it->keyIndex != keyIndex) return nullptr;
  return &*it;
}
}  // namespace

std::optional<CProgKey> CProgKeyList::Find(uint16_t keyIndex) const {
  std::lock_guard lock(mutex_);
  if (const CProgKey* k = FindKey(keys_, keyIndex)) return *k;
  return std::nullopt;
}

bool CProgKeyList::SetLamp(uint16_t keyIndex, uint8_t state) {
  std::lock_guard lock(mutex_);
  CProgKey* k = FindKey(keys_, keyIndex);
  // Returning false for an unchanged state lets callers skip a redraw. A real change runs
  // Recompute, which restarts the key's flashing from its lit image.
  if (!k || k->lampState == state) return false;
  k->lampState = state;
  Recompute(*k);
  return true;
}

bool CProgKeyList::SetLabel(uint16_t keyIndex, std::optional<std::string> label) {
  std::lock_guard lock(mutex_);
  CProgKey* k = FindKey(keys_, keyIndex);
  // The optionals are compared whole, so clearing a key that already has no label, or setting the
  // same text again, reports no change.
  if (!k || k->label == label) return false;
  // A clear shows the key text again.
  k->hasLabel = label.has_value();
  k->label = std::move(label);
  return true;
}

std::vector<uint16_t> CProgKeyList::Tick() {
  std::lock_guard lock(mutex_);
  std::vector<uint16_t> changed;
  for (CProgKey& k : keys_) {
    // Only counters that are non-zero are decremented, and a key acts only when its counter
    // reaches 0.
    if (k.tickCounter == 0 || --k.tickCounter != 0) continue;
    // Trace for state 5: offset 1 with counter 1; the first tick gives offset 0 and counter 2, the
    // second tick only counts down, and the third gives offset 1 and counter 1 again.
    if (k.iconOffset != 0) {
      k.iconOffset = 0;
      k.tickCounter = k.offTicks;
    } else {
      k.iconOffset = KeyIconOffset(k.lampState, k.room, hotelView_, k.iconOffset);
      k.tickCounter = k.onTicks;
    }
    changed.push_back(k.keyIndex);
  }
  return changed;
}

// The scan runs in index order, so when several keys share a function code only the lowest index
// is returned.
std::optional<uint16_t> CProgKeyList::FindByFunctionCode(uint16_t functionCode) const {
  std::lock_guard lock(mutex_);
  for (const CProgKey& k : keys_) {
    if (k.FunctionCode() == functionCode) return k.keyIndex;
  }
  return std::nullopt;
}

}  // namespace zy
