// zyphone-cli's "shortcuts": the keyboard shortcuts as the keyboard
// configuration dialog shows them, and changed through the same table rules
// and "Applica".
//
// Threading: the main thread (one owner thread).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "operator/KeyInfo.h"

namespace zy::cli {

extern const char* const kShortcutsUsage;

// Whether the arguments have the command's form ("", or "set" and at least
// one ROW=SHORTCUT); checked before the login.
bool ShortcutsArgsValid(const std::vector<std::string>& args);

// Builds the dialog's table for `keys` from the shortcut file `file`. With
// "set ROW=SHORTCUT..." the changes go through the table's rules, the file
// is written as "Applica" writes it (exit 1 and the dialog's message when it
// cannot be); then prints ROW|MODIFIER|KEY per row with a shortcut. An
// unknown row or shortcut exits 2 and changes nothing. Returns the exit code.
int RunShortcuts(const std::vector<std::string>& args, std::span<const CKeyEntry> keys,
                 const std::filesystem::path& file);

}  // namespace zy::cli
