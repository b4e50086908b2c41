// Group description files: any bytes give a description of at most 254
// bytes without a line feed or NUL, that is a prefix of the file's first
// line; written back, the file reads as the same description.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "hotel/GroupFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string d = zy::GroupDescriptionFromBytes(bytes);
  if (d.size() > zy::kGroupDescriptionMax) __builtin_trap();
  if (d.find('\n') != std::string::npos || d.find('\0') != std::string::npos) __builtin_trap();
  if (bytes.substr(0, d.size()) != d) __builtin_trap();
  if (zy::GroupDescriptionFromBytes(d) != d) __builtin_trap();
  // Through a real file, once per process folder.
  static const std::filesystem::path folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zy-fuzz-group-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    return std::filesystem::path(tmpl);
  }();
  const int group = 1 + static_cast<int>(size % 32);
  if (!zy::WriteGroupDescription(folder, group, d).ok) __builtin_trap();
  if (zy::ReadGroupDescription(folder, group) != d) __builtin_trap();
  return 0;
}
