// The price edit's text: any text gives an amount from 0 to 99998 cents;
// a non-zero amount comes only from digits with at most one separator; an
// amount printed as the list shows it reads back as itself; the frames of
// the amount added to a free-price row carry it exactly.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "accounting/AuxchSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int32_t cents = zy::ParseAuxPrice(text);
  if (cents < 0 || cents > zy::kAuxMaxAmount) __builtin_trap();
  if (cents != 0) {
    int separators = 0;
    for (char c : text) {
      if (c == ',' || c == '.') {
        ++separators;
      } else if (c < '0' || c > '9') {
        __builtin_trap();
      }
    }
    if (separators > 1) __builtin_trap();
  }
  if (zy::ParseAuxPrice(zy::AuxMoneyText(cents)) != cents) __builtin_trap();
  zy::AuxchSheet sheet({zy::CAuxchEntry{2, 0, "Lavanderia", 0, 0}});
  if (sheet.Increase(0, text) != (cents != 0)) __builtin_trap();
  int64_t sent = 0;
  for (const zy::AuxchFrame& f : sheet.Frames()) sent += f.price;
  if (sent != cents) __builtin_trap();
  return 0;
}
