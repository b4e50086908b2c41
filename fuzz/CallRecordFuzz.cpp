// Arbitrary 0xFE36 payloads merged into a call list in both modes, against a
// list that already holds entries: nothing may crash, and every entry keeps
// a type the view knows (one of the bits, or 0) and occurrences within the
// limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/DebugTrace.h"
#include "history/CallInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    zy::SetDebugTraceSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  for (bool expanded : {false, true}) {
    zy::CCallInfo calls;
    calls.SetExpanded(expanded);
    // Cut the input at every 0xFF byte: several records, some equal.
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
      if (i == size || data[i] == 0xFF) {
        calls.ApplyCallRecord(std::span<const uint8_t>(data + start, i - start));
        calls.ApplyCallRecord(std::span<const uint8_t>(data + start, i - start));
        start = i + 1;
      }
    }
    for (const zy::CCallEntry& e : calls.Snapshot()) {
      if ((e.type & ~zy::kCallTypeBits) != 0 || e.occurrences == 0 ||
          e.occurrences > zy::kMaxOccurrences || !calls.Find(e.key)) {
        std::abort();
      }
    }
  }
  return 0;
}
