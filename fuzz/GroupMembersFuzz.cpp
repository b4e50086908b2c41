// A group's member list (parameter 0x2404) as the PBX sends it: NUL-
// terminated hexadecimal extension ids, the last one perhaps without its
// NUL, with anything else in between.
//
// Input: the payload as it is. Every id found must be a text of the
// payload, and the membership test must agree with the list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "history/MissedCalls.h"

namespace {

void Check(bool rule) {
  if (!rule) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zy;
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const std::vector<uint16_t> ids = ParseGroupMembers(payload);
  // No more ids than texts.
  Check(ids.size() <= static_cast<size_t>(std::count(payload.begin(), payload.end(), '\0')) + 1);
  for (const uint16_t id : ids) {
    Check(GroupHasMember(payload, id));
    // Each id is written in the payload in hexadecimal (either case).
    char lower[8];
    std::snprintf(lower, sizeof lower, "%x", static_cast<unsigned>(id));
    std::string text(payload);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c; });
    Check(text.find(lower) != std::string::npos);
  }
  if (size >= 2) {
    const uint16_t probe = static_cast<uint16_t>(data[0] << 8 | data[1]);
    Check(GroupHasMember(payload, probe) ==
          (std::find(ids.begin(), ids.end(), probe) != ids.end()));
  }
  return 0;
}
