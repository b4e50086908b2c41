// Arbitrary recipient list files through the list reader. Every line is
// counted once, either as a recipient or as a refused line; a recipient has
// a name and a number without quotes or blanks, short enough for one SMS
// frame; the refused line numbers ascend within the lines read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "messaging/SmsList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const zy::SmsList list = zy::ParseSmsList(bytes);
  if (list.recipients.size() + list.refusedLines.size() != list.linesRead) std::abort();
  size_t last = 0;
  for (size_t line : list.refusedLines) {
    if (line <= last || line > list.linesRead) std::abort();
    last = line;
  }
  for (const zy::SmsRecipient& r : list.recipients) {
    if (r.name.empty() || r.number.empty() || r.number.size() > zy::kMaxSmsNumber) std::abort();
    if (r.name.find_first_of("\"'\n") != std::string_view::npos) std::abort();
    if (r.number.find_first_of("\"' +,\n") != std::string_view::npos) std::abort();
  }
  return 0;
}
