// Rooms in a scenario file: by id or by number, their states, credentials
// and logged events, what a file may not say, and the way back to JSON.
#include <gtest/gtest.h>

#include "pbxsim/Scenario.h"

namespace pbxsim {
namespace {

// Room 101 is matched through the extension whose number is "101", so its id is 0x0030, while the
// second room is given by id directly. Events likewise name their room by "number" or by "room".
const char* const kRooms = R"({
  "extensions": [{"id": "0x0030", "number": "101", "room": true},
                 {"id": "0x0031", "number": "102", "room": true}],
  "rooms": [{"number": "101", "state": "occupied", "wifi": ["u", "p", "2"]},
            {"id": "0x0031", "state": "vacated"}],
  "roomEvents": [
    {"number": "101", "code": "0xFE0A", "time": "2026-12-10 14:05:12", "text": "t"},
    {"room": "0x0031", "code": "0xFE09", "time": "2026-12-11 07:30:05", "result": 4,
     "alarm": "6:05", "actor": "Reception"},
    {"number": "102", "code": "0xFE0B", "hex": "00"}]
})";

TEST(RoomScenarioTest, RoomsEventsAndCredentials) {
  const Scenario s = Scenario::FromJson(kRooms);
  ASSERT_EQ(s.Rooms().size(), 2u);
  EXPECT_EQ(s.Rooms()[0].id, 0x30);
  EXPECT_EQ(s.Rooms()[0].state, RoomState::kOccupied);
  EXPECT_EQ(s.Rooms()[1].state, RoomState::kVacated);
  // The three wifi texts become one record on the room's extension, each text followed by a NUL.
  const auto wifi = s.Records().at({0x30, kRoomCredentialsParam});
  // The literal is split because "\0" followed by "2" would read as the single octal escape "\02".
  // The length 6 is passed so the embedded NULs are kept.
  EXPECT_EQ(std::string(wifi.begin(), wifi.end()), std::string("u\0p\0"
                                                               "2\0",
                                                               6));
  ASSERT_EQ(s.RoomEvents().size(), 3u);
  // After a leading zero byte, each time field takes one byte, and what follows depends on the
  // code. Here it is four zero bytes and then the NUL-terminated text; the 0xFE09 event below
  // carries its result, alarm and actor instead.
  EXPECT_EQ(s.RoomEvents()[0].payload,
            (std::vector<uint8_t>{0, 26, 12, 10, 14, 5, 12, 0, 0, 0, 0, 't', 0}));
  EXPECT_EQ(s.RoomEvents()[1].room, 0x31);
  EXPECT_EQ(s.RoomEvents()[1].payload,
            (std::vector<uint8_t>{0, 26,  12,  11,  7,   30,  5,   4,   0,   6,   5,
                                  0, 'R', 'e', 'c', 'e', 'p', 't', 'i', 'o', 'n', 0}));
  // A "hex" field gives the payload bytes directly.
  EXPECT_EQ(s.RoomEvents()[2].payload, (std::vector<uint8_t>{0}));

  // Writing back to JSON and reading again must keep the states, the event rooms and payloads, and
  // the credentials record.
  const Scenario back = Scenario::FromJson(s.ToJson());
  ASSERT_EQ(back.Rooms().size(), 2u);
  EXPECT_EQ(back.Rooms()[1].state, RoomState::kVacated);
  ASSERT_EQ(back.RoomEvents().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.RoomEvents()[i].payload, s.RoomEvents()[i].payload);
    EXPECT_EQ(back.RoomEvents()[i].room, s.RoomEvents()[i].room);
  }
  EXPECT_EQ(back.Records().at({0x30, kRoomCredentialsParam}), wifi);
}

// Each text must be refused with ScenarioError, and the text is streamed into the failure message
// so a miss names its input. A room needs exactly one of "id" and "number", and "wifi" needs three
// texts.
TEST(RoomScenarioTest, MistakesAreNamed) {
  const char* const bad[] = {
      R"({"rooms": [{"number": "101"}]})",                                  // no such extension
      R"({"rooms": [{"id": 48, "state": "busy"}]})",                        // no such state
      R"({"rooms": [{"id": 48, "number": "101"}]})",                        // both
      R"({"rooms": [{"state": "free"}]})",                                  // neither
      R"({"rooms": [{"id": 48, "wifi": ["u", "p"]}]})",                     // two texts
      R"({"roomEvents": [{"room": 48}]})",                                  // no code
      R"({"roomEvents": [{"room": 48, "code": 65034, "time": "10/12"}]})",  // bad time
      R"({"roomEvents": [{"room": 48, "code": 65033, "alarm": "7"}]})",     // bad alarm
  };
  for (const char* text : bad) EXPECT_THROW(Scenario::FromJson(text), ScenarioError) << text;
}

}  // namespace
}  // namespace pbxsim
