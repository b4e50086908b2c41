// The programmable keys of the own extension as the PBX keeps them: key n is
// data-memory parameter 0x800 + n of the extension, as hexadecimal text.
//
// Only values from 65536 to 131071 (bit 16 set, bits 17-31 clear) are keys;
// their low 16 bits are the key's function code. A value that is not plain
// hexadecimal or does not fit 32 bits is no key; the other keys still load.
//
// Threading: Load runs synchronous link requests (the thread that owns the
// link's requests for the while: the owner thread or the session worker);
// Snapshot, Size and IsLoaded from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/Container.h"

namespace zy {

class LinkClient;
struct PbxModel;

inline constexpr uint16_t kParamKeyFirst = 0x800;  // + key index (0..2047)
inline constexpr uint16_t kKeyRangeMask = 0xF800;
inline constexpr uint16_t kKeyRangeValue = 0x0800;
inline constexpr int kMaxKeys = 2048;
// The place of the keys in the order of the model's load.
inline constexpr int kKeysLoadPlace = 4;

struct CKeyEntry {
  uint16_t keyIndex = 0;  // 0..2047
  uint32_t keyCode = 0;   // bit 16 set, the function code in bits 0-15
  bool operator==(const CKeyEntry&) const = default;
};

// The key code of a stored value (its text up to the NUL): nothing when the
// text is not hexadecimal (blanks around it allowed, an optional 0x), has
// more than 32 bits, or is outside 65536..131071.
std::optional<uint32_t> ParseKeyValue(std::string_view text);

class CKeyInfo : public CLoadedList<CKeyEntry> {
 public:
  // One range read of parameters 0x800-0xFFF; the records of the own
  // extension become entries in ascending key index. False (and the list
  // cleared, not loaded) when the PBX does not answer. Does nothing when
  // already loaded.
  [[nodiscard]] bool Load(LinkClient& link);
};

// Adds the keys to the model's load: on the first login they are read
// again, on a reconnection only when not loaded. `keys` outlives the model.
void AttachKeys(PbxModel& model, CKeyInfo& keys);

}  // namespace zy
