/*
 * Fills a Scenario with generated test data: programmable keys for one extension, a run of room
 * events, and a numbered list of auxiliary charges. Each function writes through the Scenario's
 * own setters, and GenerateKeys also adds the stored-number records that its keys point to.
 * Results depend only on the arguments and on what the scenario already holds, so the same call
 * gives the same data.
 */
#include "pbxsim/Generators.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "pbxsim/Rooms.h"

namespace pbxsim {

namespace {

// Uppercase hex without leading zeros; the do-while makes 0 give "0".
std::string Hex(uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value);
  return out;
}

}  // namespace

// Returns false when no extension has the number; with duplicates the last one wins. Other
// extensions whose id has bit 0x8000 set are collected for the first key of each group of five.
bool GenerateKeys(Scenario& scenario, const std::string& number, int count) {
  Extension* owner = nullptr;
  std::vector<uint16_t> watched;
  for (Extension& e : scenario.MutableExtensions()) {
    if (e.number && *e.number == number) {
      owner = &e;
    } else if (e.id & 0x8000) {
      watched.push_back(e.id);
    }
  }
  if (!owner) return false;
  // The count is clamped to 0..2048, and the owner's previous keys are dropped.
  count = std::clamp(count, 0, 2048);
  owner->keys.clear();
  owner->keys.reserve(static_cast<size_t>(count));
  size_t nextWatched = 0;
  for (int i = 0; i < count; ++i) {
    const int round = i / 5;
    uint32_t function = 0;
    // Keys repeat in groups of five and round is the group number. Slot 0 takes the collected ids
    // in turn, or falls through to slot 1's form when there are none.
    switch (i % 5) {
      case 0:
        if (!watched.empty()) {
          function = watched[nextWatched++ % watched.size()];
          break;
        }
        [[fallthrough]];
      case 1:
        function = 0x4000u | static_cast<uint32_t>(1 + round % 32);
        break;
      case 2: {
        function = 0x2000u | static_cast<uint32_t>(1 + round % 0x1FFF);
        // The key's function code gets a stored number too: round 0 gives code 0x2001 with text
        // "065550000".
        scenario.SetRecord(static_cast<uint16_t>(function), param::kStoredNumber,
                           "06" + std::to_string(5550000 + round));
        break;
      }
      case 3:
        function = 0x0300u | static_cast<uint32_t>(round % 0x100);
        break;
      default:
        function = 0x0100u | static_cast<uint32_t>(round % 0x100);
        break;
    }
    // Bit 16 is added so every key text has at least five digits: round 0, slot 1 gives 0x4001,
    // stored as "14001".
    owner->keys.push_back(Hex(0x10000u | function));
  }
  return true;
}

bool GenerateRoomEvents(Scenario& scenario, int count, uint32_t seed) {
  const std::vector<Room>& rooms = scenario.Rooms();
  if (rooms.empty()) return false;
  static const uint16_t kCodes[] = {code::kRoomCheckIn, code::kRoomAlarm, code::kRoomCheckOut,
                                    code::kRoomCheckInNoOut, code::kRoomCheckInOut};
  std::tm at{};
  at.tm_year = 126;
  at.tm_mon = 11;
  at.tm_mday = 1;
  at.tm_hour = 8;
  // A zero seed becomes 1; the linear congruential step below then gives a repeatable sequence of
  // gaps of 1 to 7 minutes from a fixed start.
  uint32_t state = seed ? seed : 1;
  for (int i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    at.tm_min += 1 + static_cast<int>((state >> 16) % 7);
    std::tm norm = at;
    (void)timegm(&norm);  // carries minutes into hours and days
    at = norm;
    const ChargeTime time{norm.tm_year + 1900, norm.tm_mon + 1, norm.tm_mday,
                          norm.tm_hour,        norm.tm_min,     norm.tm_sec};
    // Rooms and codes are taken in turn, so with five codes every event with i % 5 == 1 is an
    // alarm.
    const uint16_t room = rooms[static_cast<size_t>(i) % rooms.size()].id;
    const uint16_t c = kCodes[static_cast<size_t>(i) % std::size(kCodes)];
    RoomAlarm alarm;
    if (c == code::kRoomAlarm) {
      // The alarm fields follow from i: i = 6 gives result 1, attempt 1, hour 7 and minute 30.
      alarm.result = static_cast<uint8_t>((i / 5) % 5);
      alarm.attempt = static_cast<uint8_t>(1 + (i / 25) % 3);
      alarm.hour = static_cast<uint8_t>(6 + (i / 5) % 4);
      alarm.minute = static_cast<uint8_t>((i * 5) % 60);
      alarm.actor = "Reception";
    }
    scenario.AddRoomEvent(MakeRoomEvent(room, c, time, "", alarm));
  }
  return true;
}

bool GenerateAuxCharges(Scenario& scenario, int count) {
  // Accepts 0 to 32768 charges; a negative or larger count adds nothing and returns false.
  if (count < 0 || count > 32768) return false;
  uint32_t code = 0;
  for (int i = 1; i <= count; ++i) {
    // Codes with bit 8 set are skipped because AddAuxCharge marks the record owner with that bit:
    // after 0xFF comes 0x200.
    do {
      ++code;
    } while ((code & 0x100) != 0);
    // Every seventh item has price 0; the others cost 50 to 4999 cents, item 1 giving 87.
    const uint16_t price = i % 7 == 0 ? 0 : static_cast<uint16_t>(50 + (i * 37) % 4950);
    scenario.AddAuxCharge(static_cast<uint16_t>(code), price, "Voce " + std::to_string(i));
  }
  return true;
}

}  // namespace pbxsim
