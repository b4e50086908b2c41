// The missed calls' readers: a row of `missed` (values NULL or not, with NUL
// bytes, any count of columns) as the panel reads it, and the callback's
// digits of its number.
//
// Input: byte 0 the field count (0-15); then per field a flag byte (bit 0:
// NULL), a length byte and that many bytes. Every row kept is checked
// against the rules the panel relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzDbRow.h"
#include "history/MissedCalls.h"

namespace {

void Check(bool rule) {
  if (!rule) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zy;
  const fuzz::FuzzDbRow input(data, size);
  const unsigned fields = input.fields;
  const std::vector<std::string>& texts = input.texts;
  const std::vector<const char*>& values = input.values;
  const DbRow row = input.Row();
  const auto f = ParseMissedRow(row);
  if (!f) return 0;
  // Kept only with every position it reads present.
  Check(fields >= 11);
  for (const unsigned p : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 9u, 10u}) Check(values[p] != nullptr);
  Check(f->number == texts[1] && f->name == texts[2] && f->callTime == texts[3]);
  Check(f->occurrences == texts[9]);
  Check(std::to_string(f->groupId) == texts[6]);
  for (const uint8_t node : {0, 3, 255}) {
    const MissedIcon icon = MissedIconOf(f->flags, f->extId, QualifyObjectId(0x8010, node));
    Check(icon == MissedIcon::kFree || icon == MissedIcon::kServedOther ||
          icon == MissedIcon::kServedOwn || icon == MissedIcon::kClaimed);
  }
  const std::string digits = CallBackDigits(f->number);
  Check(digits.size() <= f->number.size());
  Check(digits.find_first_not_of("0123456789*#") == std::string::npos);
  return 0;
}
