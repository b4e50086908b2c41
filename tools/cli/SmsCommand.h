// zyphone-cli sms-parse: a recipient list read as a list run reads it.
#pragma once

#include <string>
#include <vector>

namespace zy::cli {

// sms-parse FILE: "Formato non valido a linea N" on stderr per refused line,
// NAME;NUMBER per recipient, then the count question's text. 0, or 1 when
// the file cannot be read (the open message).
int SmsParse(const std::vector<std::string>& args);

// Reads a whole file; false when it cannot be opened or read.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace zy::cli
