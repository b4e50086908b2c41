// What the call list shows and dials for an entry: the masked number, the
// date text, and the keys that call the other party back.
//
// Threading: plain functions; any thread. DialBack sends keys on the link
// and so runs on the owner thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/SettingsStore.h"
#include "history/CallInfo.h"
#include "link/LinkClient.h"

namespace zy {

// Numbers are shown masked through MaskNumber and ReadMaskLength
// (accounting/ChargeData.h), as the charges are.

// The name the system directory gives a number (exact match), nothing when
// it has none.
using NameByNumberFn = std::function<std::optional<std::string>(std::string_view number)>;

// "%02d/%02d %02d:%02d" of day, month, hour and minute.
std::string CallDateText(const CCallEntry& entry);

// The owners of the system values (parameter 0x2501) that dialling back
// puts before a number.
inline constexpr uint16_t kParamDialPrefix = 0x2501;
inline constexpr uint16_t kPrefixOwnerLong = 1;    // before six or more digits
inline constexpr uint16_t kPrefixOwnerLine = 37;   // a trunk line's party id
inline constexpr uint16_t kPrefixOwnerRoute = 38;  // a route's party id

// The system value of an owner, nothing when the PBX has none.
using SystemValueFn = std::function<std::optional<std::string>(uint16_t owner)>;

// The text that calls back a number reached through a party id.
std::string DialBackString(std::string_view number, uint16_t partyId,
                           const SystemValueFn& systemValue);

// Only the characters a phone dials ('0'-'9', '*', '#'): a text like
// "Privato" gives nothing, never keys that move the display.
std::string DialCharacters(std::string_view text);

// Sends the keys that call an entry back, reading the system values from
// the PBX. False when nothing could be dialled (no dial character) or a key
// could not be sent.
[[nodiscard]] bool DialBack(LinkClient& link, const CCallEntry& entry);

}  // namespace zy
