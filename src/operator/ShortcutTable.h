// Keyboard shortcuts: the seventeen phone functions and the programmable
// keys, each with a modifier combination and one key of the PC keyboard.
//
// A shortcut is a 6-byte record (modifier flags, a spare byte, the key's
// 16-bit code, the 16-bit command; the 16-bit fields little-endian). Commands
// 0-16 are functions of the phone window, 0xF800 + n is programmable key n.
// The per-extension file "DlAc%04.4x.bin" holds the assigned records one
// after the other, nothing else.
//
// ShortcutTable is what the keyboard configuration dialog edits: 17 fixed
// rows, then one "P%d" row per programmable key in the key container's
// order, with the rules for half shortcuts, Delete and "Applica". Records of
// the active table whose command has no row (a programmable key the PBX no
// longer has, or keys not loaded yet) are carried: "Applica" writes them
// again, unchanged, after the table's rows, so a configuration is never lost
// because the keys were not there while the dialog was open.
//
// ActiveShortcuts is the application's table: the records last applied or
// read at start, and the lookup of a key press. Codes outside the modifier
// and key lists, and commands that are neither a function nor a
// programmable key, never act; of equal combinations the first in order acts.
//
// Threading: plain values; the owner thread uses them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/StringTable.h"
#include "operator/KeyInfo.h"

namespace zy {

inline constexpr uint8_t kNoShortcutModifier = 255;
inline constexpr uint16_t kNoShortcutKey = 0xFFFF;
inline constexpr size_t kShortcutRecordSize = 6;
inline constexpr int kShortcutFunctionRows = 17;
// Commands of the functions that need more than a click.
inline constexpr uint16_t kShortcutCommandAlarm = 12;
inline constexpr uint16_t kShortcutCommandMessages = 16;
inline constexpr uint16_t kShortcutProgKeyFirst = 0xF800;

struct ShortcutRecord {
  uint8_t modifier = kNoShortcutModifier;
  uint8_t spare = 0;
  uint16_t key = kNoShortcutKey;
  uint16_t command = 0;
  bool operator==(const ShortcutRecord&) const = default;
};

// A choice of the modifier or the key list: its code and text.
struct ShortcutChoice {
  uint16_t code;
  int stringId;
  int number;  // the F key's number for kStrKeyFunction; 0 otherwise
};

// The eight modifiers and the twenty-two keys, in list order.
std::span<const ShortcutChoice> ShortcutModifiers();
std::span<const ShortcutChoice> ShortcutKeys();
// The position of a code in its list; nothing for a code outside it.
std::optional<size_t> ModifierIndex(uint8_t modifier);
std::optional<size_t> KeyIndex(uint16_t key);
// The text of a choice (Windows-1252).
std::string ChoiceText(const ShortcutChoice& choice, Language lang);
// The text of a code; empty for none and for a code outside its list.
std::string ModifierText(uint8_t modifier, Language lang);
std::string KeyText(uint16_t key, Language lang);

// "DlAc" + ownId as at least four lower-case hexadecimal digits + ".bin".
std::string ShortcutFileName(uint16_t ownId);

std::vector<uint8_t> EncodeShortcuts(std::span<const ShortcutRecord> records);
// Whole records only: a trailing part of a record is ignored.
std::vector<ShortcutRecord> DecodeShortcuts(std::span<const uint8_t> bytes);

// A file holds at most this many records that are read (four times a full
// table); the rest of a larger file is ignored.
inline constexpr size_t kMaxShortcutFileRecords = (kShortcutFunctionRows + kMaxKeys) * 4;

// The records of a file; none when it is missing or cannot be read.
std::vector<ShortcutRecord> ReadShortcutFile(const std::filesystem::path& path);
// Writes a temporary file beside `path` and renames it over it: the old
// file stays whole when anything fails (false).
[[nodiscard]] bool WriteShortcutFile(const std::filesystem::path& path,
                                     std::span<const ShortcutRecord> records);

// One row of the dialog's table.
struct ShortcutRow {
  uint16_t command = 0;
  int nameId = 0;     // the function's text; kStrProgKeyRow for a key row
  int keyNumber = 0;  // key rows: the key's index + 1
  uint8_t modifier = kNoShortcutModifier;
  uint16_t key = kNoShortcutKey;
  bool HasModifier() const { return modifier != kNoShortcutModifier; }
  bool HasKey() const { return key != kNoShortcutKey; }
  bool operator==(const ShortcutRow&) const = default;
};

class ShortcutTable {
 public:
  // The rows for `keys` (container order), filled from `active`.
  ShortcutTable(std::span<const CKeyEntry> keys, std::span<const ShortcutRecord> active);

  size_t Size() const { return rows_.size(); }
  const ShortcutRow& Row(size_t i) const { return rows_.at(i); }
  std::string RowName(size_t i, Language lang) const;

  // A choice from a list, stored at once. A change that leaves the row with
  // both a modifier and a key enables "Applica". False for a row outside
  // the table or a code outside its list.
  bool SetModifier(size_t row, uint8_t modifier);
  bool SetKey(size_t row, uint16_t key);
  // The end of editing a row (another row, "Applica"): a row with only one
  // of the two loses it again. True when the row changed.
  bool EndEdit(size_t row);
  // Delete on a row with a modifier clears modifier and key and enables
  // "Applica"; false (nothing changed) otherwise.
  bool Clear(size_t row);

  bool ApplyEnabled() const { return applyEnabled_; }
  // What "Applica" writes and activates: the rows with a modifier in table
  // order, then the carried records. Call EndEdit first.
  std::vector<ShortcutRecord> Records() const;
  // After "Applica": disabled until the next change.
  void Applied() { applyEnabled_ = false; }
  const std::vector<ShortcutRecord>& Carried() const { return carried_; }

 private:
  void ChoiceMade(size_t row, bool changed);

  std::vector<ShortcutRow> rows_;
  std::vector<ShortcutRecord> carried_;
  bool applyEnabled_ = false;
};

// The application's active shortcuts.
class ActiveShortcuts {
 public:
  // Replaces the whole table (at start from the file, and by "Applica").
  void Replace(std::vector<ShortcutRecord> records);
  const std::vector<ShortcutRecord>& Records() const { return records_; }
  // The command of a key press: the first record with this modifier and
  // key whose command acts; nothing otherwise.
  std::optional<uint16_t> Match(uint8_t modifier, uint16_t key) const {
    const auto m = ModifierIndex(modifier);
    const auto k = KeyIndex(key);
    if (!m || !k) return std::nullopt;
    const uint32_t slot = index_[*m][*k];
    if (slot == 0) return std::nullopt;
    return static_cast<uint16_t>(slot - 1);
  }
  // Reads "DlAc%04.4x.bin" of `ownId` in `folder` and makes it the table.
  void LoadFile(const std::filesystem::path& folder, uint16_t ownId);

 private:
  std::vector<ShortcutRecord> records_;
  // command + 1 of the first acting record per modifier and key; 0: none.
  std::array<std::array<uint32_t, 22>, 8> index_{};
};

// Whether a command acts: a function (0-16) or a programmable key.
constexpr bool ShortcutCommandActs(uint16_t command) {
  return command < kShortcutFunctionRows || command >= kShortcutProgKeyFirst;
}

}  // namespace zy
