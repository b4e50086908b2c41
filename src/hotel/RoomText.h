// The texts of the room status panel: a room's label, an event's
// description and time, the WiFi credentials of a room (data-memory
// parameter 1073) and the six column texts of each event.
//
// Threading: pure functions (any thread); the column texts are computed on
// the thread that owns the entries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/StringTable.h"
#include "hotel/RoomEntry.h"
#include "model/ExtInfo.h"

namespace zy {

// Texts of the room functions (string table ids).
inline constexpr int kStrRoomAlarm = 107;  // "Sveglia"
inline constexpr int kStrRoomColumnRoom = 192;
inline constexpr int kStrRoomColumnStart = 296;
inline constexpr int kStrRoomNotActive = 323;
inline constexpr int kStrRoomAttempt = 61930;
inline constexpr int kStrRoomAnswered = 61931;
inline constexpr int kStrRoomBusy = 61932;
inline constexpr int kStrRoomNoAnswer = 61933;
inline constexpr int kStrRoomCancelledBy = 61934;
inline constexpr int kStrRoomSetBy = 61935;
inline constexpr int kStrRoomCheckIn = 61936;
inline constexpr int kStrRoomCheckOut = 61937;
inline constexpr int kStrRoomCheckInNoOut = 61938;
inline constexpr int kStrRoomCheckInOut = 61939;
inline constexpr int kStrRoomStatusTitle = 61940;  // "Stato camera/e:"
inline constexpr int kStrRoomColumnDescription = 61941;
inline constexpr int kStrRoomColumnWifiUser = 61942;
inline constexpr int kStrRoomColumnPassword = 61943;
inline constexpr int kStrRoomStatusDocument = 61944;  // "Stato camera"

// Parameter of a room's WiFi credentials.
inline constexpr uint16_t kParamRoomCredentials = 1073;

// "number-name" of an extension.
std::string RoomLabel(const CExtEntry& extension);
// The label of a room id; empty when no extension has that id.
std::string RoomLabelOf(uint16_t room, const CExtInfo& extensions);

// The description cell of an event. Alarm results above 4 have no text of
// their own: "Sveglia" and the result's number.
std::string RoomDescription(const CRoomEntry& entry, Language language);
// The time cell: the event time in local time, "dd/mm/yy hh:mm:ss"; an
// event whose received fields name no real time shows them as received.
std::string RoomTimeText(const CRoomEntry& entry);

// The value of parameter 1073: user name, password and plan code, each a
// NUL-terminated text (a missing NUL ends the text at the value's end).
struct RoomCredentials {
  std::string user;
  std::string password;
  std::string plan;  // decimal plan code as stored
  bool operator==(const RoomCredentials&) const = default;
};
RoomCredentials ParseRoomCredentials(std::span<const uint8_t> value);
// The plan code as a number; nothing when it is not a decimal number that
// fits 16 bits.
std::optional<uint16_t> RoomPlanCode(const RoomCredentials& credentials);

// The description of a plan code (the auxiliary charge of that code); empty
// when there is none.
using PlanDescription = std::function<std::string(uint16_t code)>;

// The column headers in a language.
std::array<std::string, kRoomColumns> RoomColumnHeaders(Language language);

// Fills the column texts of every entry. WiFi cells go only to the latest
// check-in of each room (by event time, then list order): older check-ins
// are past guests'. `credentials` holds what parameter 1073 of a room held
// (a room missing from it has none).
void ComputeRoomColumnTexts(std::vector<CRoomEntry>& entries, const CExtInfo& extensions,
                            const std::unordered_map<uint16_t, RoomCredentials>& credentials,
                            const PlanDescription& planDescription, Language language);

}  // namespace zy
