// Shortcut files: any bytes give whole records only; written back they are
// the same bytes (less a trailing part of a record); the dialog's table
// over them carries every record it has no row for and applies them all
// again; the active table's lookup finds only listed codes and acting
// commands.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "operator/ShortcutTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const std::vector<zy::ShortcutRecord> records = zy::DecodeShortcuts(bytes);
  if (records.size() != size / zy::kShortcutRecordSize) __builtin_trap();
  const std::vector<uint8_t> again = zy::EncodeShortcuts(records);
  if (again.size() != records.size() * zy::kShortcutRecordSize) __builtin_trap();
  if (!std::equal(again.begin(), again.end(), data)) __builtin_trap();

  // The dialog's table: some keys, the records of the file.
  std::vector<zy::CKeyEntry> keys;
  for (uint16_t k = 0; k < (size % 7); ++k) {
    keys.push_back({static_cast<uint16_t>(k * 3), 0x18011});
  }
  zy::ShortcutTable table(keys, records);
  for (size_t r = 0; r < table.Size(); ++r) (void)table.EndEdit(r);
  size_t assigned = 0;
  for (size_t r = 0; r < table.Size(); ++r) assigned += table.Row(r).HasModifier() ? 1 : 0;
  if (table.Records().size() != assigned + table.Carried().size()) __builtin_trap();

  zy::ActiveShortcuts active;
  active.Replace(records);
  for (const zy::ShortcutRecord& r : records) {
    const auto command = active.Match(r.modifier, r.key);
    const bool listed = zy::ModifierIndex(r.modifier) && zy::KeyIndex(r.key);
    if (command && (!listed || !zy::ShortcutCommandActs(*command))) __builtin_trap();
    if (listed && zy::ShortcutCommandActs(r.command) && !command) __builtin_trap();
  }

  // Through a real file (one folder per process) for one input in sixteen:
  // every write waits for the disk.
  if (size % 16 != 0) return 0;
  static const std::filesystem::path folder = [] {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "zy-fuzz-shortcut-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    return std::filesystem::path(tmpl);
  }();
  const std::filesystem::path file = folder / zy::ShortcutFileName(static_cast<uint16_t>(size));
  if (!zy::WriteShortcutFile(file, records)) __builtin_trap();
  const std::vector<zy::ShortcutRecord> read = zy::ReadShortcutFile(file);
  const size_t kept = std::min(records.size(), zy::kMaxShortcutFileRecords);
  if (read.size() != kept || !std::equal(read.begin(), read.end(), records.begin())) {
    __builtin_trap();
  }
  return 0;
}
