/*
 * Holds the shortcut code lists, the 6-byte record format and its file I/O, the dialog's editable
 * table and the application's lookup table. ShortcutTable is built from the programmable keys and
 * the active records. It is edited row by row through SetModifier, SetKey, EndEdit and Clear, and
 * turned back into records by Records. The dialog writes those records with WriteShortcutFile and
 * hands them to ActiveShortcuts::Replace. ActiveShortcuts keeps the records and an 8 by 22 index
 * addressed by the positions ModifierIndex and KeyIndex give, so a key press is found without
 * scanning the records.
 */
#include "operator/ShortcutTable.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/FileReplace.h"
#include "base/StringIds.h"

namespace zy {

namespace {

// Each combined code is the OR of its single flags, so 0x18 is 0x10 | 0x08 and 0x1C holds all
// three. The order here is the order of the drop-down list and the first index of ActiveShortcuts'
// table.
constexpr std::array<ShortcutChoice, 8> kModifiers = {{
    {0x00, kStrModNone, 0},
    {0x10, kStrModAlt, 0},
    {0x08, kStrModCtrl, 0},
    {0x04, kStrModShift, 0},
    {0x18, kStrModCtrlAlt, 0},
    {0x0C, kStrModCtrlShift, 0},
    {0x14, kStrModAltShift, 0},
    {0x1C, kStrModCtrlAltShift, 0},
}};

// The order must match KeyIndex, which computes positions instead of searching: 0x20-0x28 at 0-8,
// Esc at 9, 0x70-0x7B at 10-21. The number field fills the F key's text, so 0x72 sits at index 12
// with number 3.
constexpr std::array<ShortcutChoice, 22> kKeys = {{
    {0x20, kStrKeySpace, 0},     {0x21, kStrKeyPageUp, 0},    {0x22, kStrKeyPageDown, 0},
    {0x23, kStrKeyEnd, 0},       {0x24, kStrKeyHome, 0},      {0x25, kStrArrowLeft, 0},
    {0x26, kStrArrowUp, 0},      {0x27, kStrArrowRight, 0},   {0x28, kStrArrowDown, 0},
    {0x1B, kStrKeyEsc, 0},       {0x70, kStrKeyFunction, 1},  {0x71, kStrKeyFunction, 2},
    {0x72, kStrKeyFunction, 3},  {0x73, kStrKeyFunction, 4},  {0x74, kStrKeyFunction, 5},
    {0x75, kStrKeyFunction, 6},  {0x76, kStrKeyFunction, 7},  {0x77, kStrKeyFunction, 8},
    {0x78, kStrKeyFunction, 9},  {0x79, kStrKeyFunction, 10}, {0x7A, kStrKeyFunction, 11},
    {0x7B, kStrKeyFunction, 12},
}};

// The names of the function rows, command 0 first.
constexpr std::array<int, kShortcutFunctionRows> kFunctionNames = {
    kStrOffHook, kStrOnHook,    kStrYes,      kStrNo,       kStrArrowLeft,  kStrArrowRight,
    kStrArrowUp, kStrArrowDown, kStrCallList, kStrClearKey, kStrNotDisturb, kStrSetMode,
    kStrAlarm,   kStrIdentity,  kStrMute,     kStrHold,     kStrMessages,
};

// Low byte first: 0xF805 is pushed as 0x05, then 0xF8.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Reverses Put16; p must point at two readable bytes.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::span<const ShortcutChoice> ShortcutModifiers() { return kModifiers; }
std::span<const ShortcutChoice> ShortcutKeys() { return kKeys; }

// A linear search, so any code not listed exactly, such as 0x01 or kNoShortcutModifier, gives
// nothing.
std::optional<size_t> ModifierIndex(uint8_t modifier) {
  for (size_t i = 0; i < kModifiers.size(); ++i) {
    if (kModifiers[i].code == modifier) return i;
  }
  return std::nullopt;
}

// For example, 0x25 gives 5, 0x7B gives 21, and kNoShortcutKey gives nothing.
std::optional<size_t> KeyIndex(uint16_t key) {
  // Esc, the eight editing keys from 0x20, F1 to F12 from 0x70.
  if (key >= 0x20 && key <= 0x28) return key - 0x20u;
  if (key == 0x1B) return 9;
  if (key >= 0x70 && key <= 0x7B) return 10u + (key - 0x70u);
  return std::nullopt;
}

// The F keys share one string id and differ only in number, so a nonzero number picks the
// formatted text; {0x72, kStrKeyFunction, 3} is formatted with "3".
std::string ChoiceText(const ShortcutChoice& choice, Language lang) {
  if (choice.number != 0) {
    return LoadFormatted(choice.stringId, {std::to_string(choice.number)}, lang);
  }
  return LoadString(choice.stringId, lang);
}

std::string ModifierText(uint8_t modifier, Language lang) {
  const auto i = ModifierIndex(modifier);
  return i ? ChoiceText(kModifiers[*i], lang) : std::string();
}

std::string KeyText(uint16_t key, Language lang) {
  const auto i = KeyIndex(key);
  return i ? ChoiceText(kKeys[*i], lang) : std::string();
}

// %04x pads to four lower-case digits, so ownId 0x2A gives "DlAc002a.bin"; 32 bytes hold the name
// for any 16-bit id.
std::string ShortcutFileName(uint16_t ownId) {
  char name[32];
  std::snprintf(name, sizeof name, "DlAc%04x.bin", ownId);
  return name;
}

// Each record becomes six bytes in field order: modifier, spare, key low and high, command low and
// high. An empty span gives an empty vector.
std::vector<uint8_t> EncodeShortcuts(std::span<const ShortcutRecord> records) {
  std::vector<uint8_t> out;
  out.reserve(records.size() * kShortcutRecordSize);
  for (const ShortcutRecord& r : records) {
    out.push_back(r.modifier);
    out.push_back(r.spare);
    Put16(out, r.key);
    Put16(out, r.command);
  }
  return out;
}

std::vector<ShortcutRecord> DecodeShortcuts(std::span<const uint8_t> bytes) {
  std::vector<ShortcutRecord> out;
  // Integer division drops a trailing partial record: 14 bytes give two records, and the last two
  // bytes stay unread.
  const size_t whole = bytes.size() / kShortcutRecordSize;
  out.reserve(whole);
  for (size_t i = 0; i < whole; ++i) {
    const uint8_t* p = bytes.data() + i * kShortcutRecordSize;
    out.push_back(ShortcutRecord{p[0], p[1], Get16(p + 2), Get16(p + 4)});
  }
  return out;
}

std::vector<ShortcutRecord> ReadShortcutFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // A buffer of kMaxShortcutFileRecords whole records bounds both the memory used and the records
  // taken from an oversized file.
  std::vector<uint8_t> bytes(kMaxShortcutFileRecords * kShortcutRecordSize);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The buffer shrinks to the bytes actually read, so a short file yields only its own records.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return DecodeShortcuts(bytes);
}

bool WriteShortcutFile(const std::filesystem::path& path, std::span<const ShortcutRecord> records) {
  const std::vector<uint8_t> bytes = EncodeShortcuts(records);
  return ReplaceFileContents(path, bytes, "shortcut file");
}

// ---------------------------------------------------------------------------

ShortcutTable::ShortcutTable(std::span<const CKeyEntry> keys,
                             std::span<const ShortcutRecord> active) {
  rows_.reserve(kShortcutFunctionRows + keys.size());
  // The function rows come first, so row c holds command c for every c below
  // kShortcutFunctionRows; the key rows follow in the order of keys.
  for (int c = 0; c < kShortcutFunctionRows; ++c) {
    ShortcutRow row;
    row.command = static_cast<uint16_t>(c);
    row.nameId = kFunctionNames[static_cast<size_t>(c)];
    rows_.push_back(row);
  }
  for (const CKeyEntry& k : keys) {
    ShortcutRow row;
    // Only the low 11 bits of keyIndex are used, which keeps the command within 0xF800-0xFFFF. For
    // example, keyIndex 5 gives command 0xF805 and keyNumber 6.
    row.command = static_cast<uint16_t>(kShortcutProgKeyFirst + (k.keyIndex & 0x7FF));
    row.nameId = kStrProgKeyRow;
    row.keyNumber = (k.keyIndex & 0x7FF) + 1;
    rows_.push_back(row);
  }
  // Each active record goes to the first row with its command. A second record with the same
  // command lands on the same row and overwrites it, so the later one wins and neither is carried.
  for (const ShortcutRecord& r : active) {
    bool placed = false;
    for (ShortcutRow& row : rows_) {
      if (row.command == r.command) {
        row.modifier = r.modifier;
        row.key = r.key;
        placed = true;
        break;
      }
    }
    // A record with no row, such as command 20 or a key missing from keys, is kept unchanged so
    // that Records writes it back.
    if (!placed) carried_.push_back(r);
  }
}

// rows_.at throws std::out_of_range for an i outside the table; a key row formats its number into
// kStrProgKeyRow.
std::string ShortcutTable::RowName(size_t i, Language lang) const {
  const ShortcutRow& row = rows_.at(i);
  if (row.keyNumber != 0) return LoadFormatted(row.nameId, {std::to_string(row.keyNumber)}, lang);
  return LoadString(row.nameId, lang);
}

// rows_[row] is not bounds-checked, so callers must check row first. Apply is turned on only by a
// real change that leaves the row complete, and it is never turned off here, so setting a value
// back does not disable it.
void ShortcutTable::ChoiceMade(size_t row, bool changed) {
  const ShortcutRow& r = rows_[row];
  if (changed && r.HasModifier() && r.HasKey()) applyEnabled_ = true;
}

bool ShortcutTable::SetModifier(size_t row, uint8_t modifier) {
  if (row >= rows_.size() || !ModifierIndex(modifier)) return false;
  // The value is stored even when it is equal; changed only decides whether Apply may turn on.
  const bool changed = rows_[row].modifier != modifier;
  rows_[row].modifier = modifier;
  ChoiceMade(row, changed);
  return true;
}

bool ShortcutTable::SetKey(size_t row, uint16_t key) {
  if (row >= rows_.size() || !KeyIndex(key)) return false;
  const bool changed = rows_[row].key != key;
  rows_[row].key = key;
  ChoiceMade(row, changed);
  return true;
}

// For example, a row with Ctrl but no key loses both values and gives true. A complete or empty
// row is left alone and gives false. The Apply state is not touched.
bool ShortcutTable::EndEdit(size_t row) {
  if (row >= rows_.size()) return false;
  ShortcutRow& r = rows_[row];
  if (r.HasModifier() == r.HasKey()) return false;
  r.modifier = kNoShortcutModifier;
  r.key = kNoShortcutKey;
  return true;
}

// A row with a key but no modifier is not cleared, because the test is on the modifier alone.
bool ShortcutTable::Clear(size_t row) {
  if (row >= rows_.size() || !rows_[row].HasModifier()) return false;
  rows_[row].modifier = kNoShortcutModifier;
  rows_[row].key = kNoShortcutKey;
  applyEnabled_ = true;
  return true;
}

std::vector<ShortcutRecord> ShortcutTable::Records() const {
  std::vector<ShortcutRecord> out;
  for (const ShortcutRow& row : rows_) {
    // A row counts by its modifier alone, so a half-edited row would be written with
    // kNoShortcutKey. The spare byte is always written as 0, whatever was read.
    if (row.HasModifier()) out.push_back(ShortcutRecord{row.modifier, 0, row.key, row.command});
  }
  // The carried records follow all rows, in the order they came in active.
  out.insert(out.end(), carried_.begin(), carried_.end());
  return out;
}

// ---------------------------------------------------------------------------

void ActiveShortcuts::Replace(std::vector<ShortcutRecord> records) {
  // index_ is rebuilt from scratch, so no entry of the previous table survives.
  records_ = std::move(records);
  index_ = {};
  for (const ShortcutRecord& r : records_) {
    if (!ShortcutCommandActs(r.command)) continue;
    const auto m = ModifierIndex(r.modifier);
    const auto k = KeyIndex(r.key);
    if (!m || !k) continue;
    // The rows of index_ are modifier positions and its columns are key positions, matching the 8
    // and 22 entries of the two lists.
    uint32_t& slot = index_[*m][*k];
    // Storing command + 1 keeps 0 free for an empty slot: command 0 is stored as 1, and 0xFFFF as
    // 0x10000, which needs the 32-bit slot. Only an empty slot is filled, so the first record with
    // a combination wins.
    if (slot == 0) slot = uint32_t{r.command} + 1;
  }
}

// A missing or unreadable file reads as no records, which empties the active table.
void ActiveShortcuts::LoadFile(const std::filesystem::path& folder, uint16_t ownId) {
  Replace(ReadShortcutFile(folder / ShortcutFileName(ownId)));
}

}  // namespace zy
