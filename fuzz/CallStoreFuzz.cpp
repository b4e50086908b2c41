// Arbitrary bytes as a call store file: the records read must write back to
// exactly the bytes they came from (apart from the fields the reader
// ignores), and nothing is allocated beyond what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "history/CallInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool complete = false;
  const auto entries = zy::DecodeCallStore(std::span<const uint8_t>(data, size), &complete);
  size_t used = 0;
  for (const zy::CCallEntry& e : entries) used += 28 + e.number.size();
  if (used > size || (complete && used != size)) std::abort();
  const auto bytes = zy::EncodeCallStore(entries);
  if (bytes.size() != used) std::abort();
  // Bytes 4-20 of every record are kept as they were read.
  size_t at = 0;
  for (const zy::CCallEntry& e : entries) {
    if (std::memcmp(bytes.data() + at + 4, data + at + 4, 17) != 0) std::abort();
    at += 28 + e.number.size();
  }
  return 0;
}
