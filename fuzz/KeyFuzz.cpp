// Key values and key-label frames: the first byte picks what the rest is.
// A key value is a key exactly when it reads as 65536..131071; a label
// frame for a built list either names a key of the list, with a label that
// starts "P<number> " and holds no more than the payload, or is dropped;
// lamps, labels and ticks in any order keep every image inside its block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/Codes.h"
#include "model/ExtInfo.h"
#include "operator/KeyInfo.h"
#include "operator/KeyLabels.h"
#include "operator/ProgKey.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    const auto code = zy::ParseKeyValue(rest);
    if (code && (*code < 0x10000 || *code > 0x1FFFF)) __builtin_trap();
    return 0;
  }
  // A list of keys from the first bytes, then frames and lamps.
  static const zy::CExtInfo extensions;
  std::vector<zy::CKeyEntry> entries;
  size_t at = 1;
  const size_t keys = size > 1 ? data[at++] % 16 : 0;
  for (size_t i = 0; i < keys && at + 2 <= size; ++i, at += 2) {
    entries.push_back({static_cast<uint16_t>(i * 3), 0x10000u | (data[at] << 8) | data[at + 1]});
  }
  zy::CProgKeyList list;
  list.Build(entries, extensions, {});
  list.SetHotelView((data[0] & 2) != 0);
  zy::KeyLabelRoute route(list, nullptr);
  route.SetPanelVisible(true);
  while (at + 4 <= size) {
    const uint8_t kind = data[at];
    const uint16_t subject = static_cast<uint16_t>((data[at + 1] << 8) | data[at + 2]);
    size_t length = data[at + 3];
    at += 4;
    if (length > size - at) length = size - at;
    switch (kind % 4) {
      case 0:
      case 1: {
        const zy::ReceivedFrame f{static_cast<uint16_t>(length), subject,
                                  kind % 4 == 0 ? zy::code::kKeyLabelSet : zy::code::kKeyLabelClear,
                                  data + at};
        const auto event = route.LabelFor(f);
        if (event) {
          const auto key = list.Find(event->keyIndex);
          if (!key || key->FunctionCode() != subject) __builtin_trap();
          if (event->label) {
            const std::string head = "P" + std::to_string(event->keyIndex + 1) + " ";
            if (event->label->compare(0, head.size(), head) != 0) __builtin_trap();
            if (event->label->size() > head.size() + length) __builtin_trap();
          }
          (void)list.SetLabel(event->keyIndex, event->label);
        }
        break;
      }
      case 2:
        (void)list.SetLamp(subject % 64, static_cast<uint8_t>(length % 8));
        break;
      default:
        (void)list.Tick();
        break;
    }
    at += length;
  }
  for (const zy::CProgKey& k : list.Keys()) {
    if (k.iconOffset > 5 || k.Icon() >= 30) __builtin_trap();
  }
  return 0;
}
