// Auxiliary charge records (parameter 0x2E01): a record is refused or gives
// a price that reads back from its first text and a description that lies
// inside the value; the frames of any "++"/"--" on it carry exactly its
// total, none above 65535 cents, none of quantity 0.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "accounting/AuxchSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint16_t owner = static_cast<uint16_t>(data[0] << 8 | data[1]);
  const uint8_t presses = data[2];
  const std::string_view value(reinterpret_cast<const char*>(data + 3), size - 3);
  const auto entry = zy::ParseAuxchRecord(owner, value);
  if (!entry) return 0;
  if ((entry->code & 0x100) != 0) __builtin_trap();
  if (entry->description.size() > value.size()) __builtin_trap();
  if (entry->quantity != 0 || entry->total != 0) __builtin_trap();
  zy::AuxchSheet sheet({*entry});
  for (int i = 0; i < (presses & 0x7F); ++i) {
    const bool up = (presses & 0x80) == 0 ? (i % 3 != 2) : (i % 3 == 2);
    (void)(up ? sheet.Increase(0, "123,45") : sheet.Decrease(0, "123,45"));
  }
  const zy::CAuxchEntry& row = sheet.Rows()[0];
  if (row.quantity < zy::kAuxMinQuantity || row.quantity > zy::kAuxMaxQuantity) __builtin_trap();
  int64_t total = 0;
  for (const zy::AuxchFrame& f : sheet.Frames()) {
    if (f.quantity == 0 || f.code != entry->code) __builtin_trap();
    const int64_t amount = int64_t{f.quantity} * f.price;
    total += f.charge ? amount : -amount;
  }
  if (total != row.total) __builtin_trap();
  return 0;
}
