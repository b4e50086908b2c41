// What the simulated PBX holds for one room, as text lines for its command
// `show ROOM`: the room state, the alarm times (270, 271), the flag word
// (273), the group number (275), the WiFi credentials (1073, its texts joined
// by "|") and the room's charge records.
//
//   room 101 0031 occupied
//   270 71e
//   271 -
//   273 10
//   275 3
//   1073 101|pw|91
//   charge fe34 <payload in hexadecimal>
//
// Absent parameters show "-"; a room number that is no room gives nothing.
//
// Threading: any thread (reads the simulator under its own lock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pbxsim {

class Simulator;

// Lines for the room with that extension number (each ended by "\n");
// nothing when no room has it.
std::optional<std::string> ShowRoom(const Simulator& sim, const std::string& number);

// "NUMBER on|off" of the command `unanswered read|code ...`: a parameter
// number or a message code (as C reads numbers) and whether it is left
// unanswered.
bool ParseUnansweredCommand(const std::string& args, uint16_t& param, bool& on);

}  // namespace pbxsim
