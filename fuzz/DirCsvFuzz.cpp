// Arbitrary file contents through the CSV reader and the import line
// parser, for both directories, with the options taken from the first byte.
// An accepted line must give an entry the PBX record can carry or that the
// write refuses cleanly, with its short number in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "directory/DirectoryCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  zy::ImportOptions o;
  o.separator = (flags & 1) ? ';' : ',';
  o.header = (flags & 2) != 0;
  zy::SetOverwrite(o, (flags & 4) == 0);
  zy::SetAutoNumber(o, (flags & 8) != 0);
  const auto lines = zy::SplitLines(text);
  const std::string first = lines.empty() ? std::string() : std::string(lines[0]);
  zy::PresetMapping(o, static_cast<int>(zy::SplitFields(first, o.separator).size()));
  (void)zy::FieldLabels(first, o.separator, o.header);
  (void)zy::CheckImportOptions(o);
  const auto kind = (flags & 16) ? zy::DirectoryKind::kPrivate : zy::DirectoryKind::kSystem;
  const uint32_t limit = kind == zy::DirectoryKind::kPrivate ? 100 : ((flags & 32) ? 65536 : 1000);
  zy::ImportCounter counter;
  for (std::string_view line : lines) {
    const auto e = zy::ParseImportLine(line, o, kind, limit, counter);
    if (!e) continue;
    if (e->shortNumber >= limit || e->name.empty() || e->phoneNumber.empty() || e->area > 15 ||
        e->name.find('\0') != std::string::npos) {
      std::abort();
    }
    std::string record;
    (void)zy::EncodeRecord(kind, *e, record);
  }
  return 0;
}
