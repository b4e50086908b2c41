// The readers of database columns: a row of values (some NULL, some with
// NUL bytes) read by position, as numbers and as texts, with positions past
// the row; the port setting and the heartbeat's step on what was read.
//
// Input: byte 0 the field count (0-15); then per field a flag byte (bit 0:
// NULL), a length byte and that many bytes; then the rest is a port text.
// Every read is checked against the rules the callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzDbRow.h"
#include "history/DbValues.h"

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
  const size_t at = input.consumed;
  HeartbeatState heartbeat;
  for (unsigned p = 0; p < fields + 3; ++p) {
    const auto text = row.Text(p);
    Check(text.has_value() == (p < fields && values[p] != nullptr));
    if (text) Check(*text == texts[p]);
    const auto u = row.Unsigned(p);
    if (u) {
      // Only plain decimal digits, and they say the number.
      Check(text && !text->empty() && text->find_first_not_of("0123456789") == std::string::npos);
      Check(std::stoull(std::string(*text)) == *u);
    }
    const auto s = row.Signed(p);
    if (s) Check(text && std::stoll(std::string(*text)) == *s);
    const HeartbeatStep step = StepHeartbeat(heartbeat, u);
    Check(step.next.state <= 3);
    Check(u || step.next == heartbeat);
    heartbeat = step.next;
  }
  const std::string portText(reinterpret_cast<const char*>(data + at), size - at);
  if (const auto port = ParsePortSetting(portText)) {
    Check(*port <= 65535);
  }
  for (unsigned i = 0; i < fields; ++i) {
    if (const auto v = row.Unsigned(i)) {
      Check(QualifyObjectId(static_cast<uint16_t>(*v), static_cast<uint8_t>(*v >> 16)) <= 0xFFFF);
    }
  }
  return 0;
}
