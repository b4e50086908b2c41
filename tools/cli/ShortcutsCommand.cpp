/*
 * Prints the keyboard shortcut table built from the extension's programmable keys and the shortcut
 * file, or applies ROW=SHORTCUT changes to it and writes the file back. RunShortcuts resolves
 * every argument to a row index and a modifier/key record with FindRow and FindShortcut before
 * touching the table. It then replays the changes through the table's edit calls, writes the
 * records, marks the table applied and prints it. Texts are matched in Italian and in
 * Windows-1252, so UTF-8 arguments are converted first and output is converted back.
 */
#include "ShortcutsCommand.h"

#include <cstdio>
#include <optional>
#include <system_error>

#include "base/Cp1252.h"
#include "base/StringIds.h"
#include "base/StringTable.h"
#include "operator/ShortcutTable.h"

namespace zy::cli {

const char* const kShortcutsUsage =
    "usage: zyphone-cli shortcuts [set ROW=SHORTCUT...]\n"
    "  logs in and prints the keyboard shortcuts, ROW|MODIFIER|KEY per row that has one\n"
    "  set: ROW a row of \"Configurazione tastiera\" (Sgancio, Messaggi, P3...), SHORTCUT\n"
    "       MODIFIER+KEY with the lists' texts (Ctrl+F5, Alt+F1, Nessuno+F9) or empty to\n"
    "       clear the row; applied and saved as \"Applica\" does, then printed. Exits 2\n"
    "       for an unknown row or shortcut, 1 when the file cannot be written\n";

namespace {

constexpr int kExitOk = 0;
constexpr int kExitNotSaved = 1;
constexpr int kExitUsage = 2;
// Row, modifier and key texts are all looked up and printed in Italian, so arguments must use the
// Italian list texts.
constexpr Language kLang = Language::Italian;

struct Change {
  size_t row = 0;
  // Nothing: clear the row.
  std::optional<ShortcutRecord> shortcut;
};

// Exact, case-sensitive match on the Windows-1252 name; the first matching row wins.
std::optional<size_t> FindRow(const ShortcutTable& table, const std::string& name) {
  for (size_t i = 0; i < table.Size(); ++i) {
    if (table.RowName(i, kLang) == name) return i;
  }
  return std::nullopt;
}

// MODIFIER+KEY with the lists' texts; modifiers hold '+' themselves, so the
// whole text is matched against every combination.
std::optional<ShortcutRecord> FindShortcut(const std::string& text) {
  for (const ShortcutChoice& m : ShortcutModifiers()) {
    const std::string modifier = ChoiceText(m, kLang);
    // For "Ctrl+F5" and modifier "Ctrl": size 7 > 5, the prefix matches and text[4] is '+', so the
    // key text is "F5". The size check also refuses "Ctrl+" with no key. A shorter modifier that
    // is a prefix of a longer one only goes on when the rest is a key text.
    if (text.size() <= modifier.size() + 1 || text.compare(0, modifier.size(), modifier) != 0 ||
        text[modifier.size()] != '+') {
      continue;
    }
    const std::string key = text.substr(modifier.size() + 1);
    for (const ShortcutChoice& k : ShortcutKeys()) {
      if (ChoiceText(k, kLang) == key) {
        // Only the modifier and key are filled; the second and fourth fields stay zero.
        return ShortcutRecord{static_cast<uint8_t>(m.code), 0, k.code, 0};
      }
    }
  }
  return std::nullopt;
}

void PrintTable(const ShortcutTable& table) {
  for (size_t i = 0; i < table.Size(); ++i) {
    const ShortcutRow& row = table.Row(i);
    // Rows without a modifier count as having no shortcut, so cleared rows are not printed.
    if (!row.HasModifier()) continue;
    const std::string line = table.RowName(i, kLang) + "|" + ModifierText(row.modifier, kLang) +
                             "|" + KeyText(row.key, kLang);
    std::printf("%s\n", Cp1252ToUtf8(line).c_str());
  }
}

}  // namespace

bool ShortcutsArgsValid(const std::vector<std::string>& args) {
  // Empty means list only; "set" needs at least one change, so "set" alone or any other word is a
  // usage error.
  return args.empty() || (args[0] == "set" && args.size() >= 2);
}

int RunShortcuts(const std::vector<std::string>& args, std::span<const CKeyEntry> keys,
                 const std::filesystem::path& file) {
  if (!ShortcutsArgsValid(args)) {
    std::fputs(kShortcutsUsage, stderr);
    return kExitUsage;
  }
  ShortcutTable table(keys, ReadShortcutFile(file));
  if (args.empty()) {
    PrintTable(table);
    return kExitOk;
  }
  // Every change is checked before any is made: a mistake changes nothing.
  std::vector<Change> changes;
  for (size_t i = 1; i < args.size(); ++i) {
    // Converted so that row and shortcut texts compare with the table's Windows-1252 texts; the
    // row error prints the original UTF-8 argument.
    const std::string a = Utf8ToCp1252(args[i]);
    const size_t eq = a.find('=');
    const std::optional<size_t> row =
        eq == std::string::npos ? std::nullopt : FindRow(table, a.substr(0, eq));
    if (!row) {
      std::fprintf(stderr, "zyphone-cli: shortcuts: no row %s\n", args[i].c_str());
      return kExitUsage;
    }
    Change change{*row, std::nullopt};
    // Nothing after '=' leaves the shortcut empty, which clears the row: for "P3=" eq + 1 equals
    // the size, so no lookup is made.
    if (eq + 1 < a.size()) {
      change.shortcut = FindShortcut(a.substr(eq + 1));
      if (!change.shortcut) {
        std::fprintf(stderr, "zyphone-cli: shortcuts: no shortcut %s\n",
                     Cp1252ToUtf8(a.substr(eq + 1)).c_str());
        return kExitUsage;
      }
    }
    changes.push_back(change);
  }
  // As the dialog: the two lists' choices, the end of the row's editing, or
  // Delete; then "Applica".
  for (const Change& c : changes) {
    // The table's results are dropped, since every row and shortcut was found above; changes are
    // applied in argument order.
    if (c.shortcut) {
      (void)table.SetModifier(c.row, c.shortcut->modifier);
      (void)table.SetKey(c.row, c.shortcut->key);
      (void)table.EndEdit(c.row);
    } else {
      (void)table.Clear(c.row);
    }
  }
  // The phone makes its data folder at start; the client may come first.
  std::error_code ignored;
  // A failure here is ignored; a folder that cannot be made shows up as a failed write below.
  std::filesystem::create_directories(file.parent_path(), ignored);
  // On a failed write the message goes to stdout, the table is not marked applied and nothing is
  // printed.
  if (!WriteShortcutFile(file, table.Records())) {
    std::printf("%s\n", Cp1252ToUtf8(LoadFormatted(kStrShortcutsNotSaved,
                                                   {Utf8ToCp1252(file.string())}, kLang))
                            .c_str());
    return kExitNotSaved;
  }
  // Marked applied only after the write succeeded; the printout then shows the table's new state.
  table.Applied();
  PrintTable(table);
  return kExitOk;
}

}  // namespace zy::cli
