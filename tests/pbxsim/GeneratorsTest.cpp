// The generators of many keys and many room events: every key class in
// turn with its stored-number text, the key limit, every event code and
// alarm result spread over the rooms in time order, and nothing for a
// scenario without the extension or the rooms.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "pbxsim/Generators.h"
#include "pbxsim/Rooms.h"

namespace pbxsim {
namespace {

Scenario TwoRooms() {
  Scenario s;
  s.AddExtension(0x8010, "200").grants.operatorFlag = true;
  s.AddExtension(0x0011, "201");  // no bit 15: never on an extension key
  s.AddExtension(0x8030, "101").flags = "10";
  s.AddExtension(0x8031, "102").flags = "10";
  s.AddRoom(0x8030, RoomState::kOccupied);
  s.AddRoom(0x8031, RoomState::kFree);
  return s;
}

TEST(GeneratorsTest, KeysOfEveryClassInTurn) {
  Scenario s = TwoRooms();
  ASSERT_TRUE(GenerateKeys(s, "200", 12));
  const auto& keys = s.FindExtension("200")->keys;
  const std::vector<std::string> expected = {"18030", "14001", "12001", "10300", "10100", "18031",
                                             "14002", "12002", "10301", "10101", "18030", "14003"};
  EXPECT_EQ(keys, expected);
  const auto records = s.BuildDataMemory();
  for (uint16_t owner : {0x2001, 0x2002}) {
    ASSERT_TRUE(records.count({owner, param::kStoredNumber})) << owner;
  }
  const auto text = records.at({0x2002, param::kStoredNumber});
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("065550001\0", 10));
  EXPECT_TRUE(records.count({0x8010, static_cast<uint16_t>(param::kKey + 11)}));
}

TEST(GeneratorsTest, KeyLimitsAndMissingExtensions) {
  struct Case {
    int asked;
    size_t made;
  };
  for (const Case c : {Case{0, 0}, Case{2048, 2048}, Case{5000, 2048}, Case{-3, 0}}) {
    Scenario s = TwoRooms();
    ASSERT_TRUE(GenerateKeys(s, "200", c.asked));
    EXPECT_EQ(s.FindExtension("200")->keys.size(), c.made) << c.asked;
  }
  Scenario s = TwoRooms();
  EXPECT_FALSE(GenerateKeys(s, "999", 10));
  // Without watched extensions the extension keys become trunk keys.
  Scenario alone;
  alone.AddExtension(0x8010, "200");
  ASSERT_TRUE(GenerateKeys(alone, "200", 2));
  EXPECT_EQ(alone.FindExtension("200")->keys, (std::vector<std::string>{"14001", "14001"}));
}

TEST(GeneratorsTest, RoomEventsOfEveryKindOverTheRoomsInTimeOrder) {
  Scenario s = TwoRooms();
  ASSERT_TRUE(GenerateRoomEvents(s, 100, 7));
  const auto& events = s.RoomEvents();
  ASSERT_EQ(events.size(), 100u);
  std::set<uint16_t> codes;
  std::set<uint8_t> results;
  std::map<uint16_t, int> perRoom;
  std::tuple<int, int, int, int, int> last{};
  for (const RoomEvent& e : events) {
    codes.insert(e.code);
    ++perRoom[e.room];
    ASSERT_GE(e.payload.size(), 11u);
    // Status, year, month, day, hour, minute: strictly later each time.
    const std::tuple<int, int, int, int, int> at{e.payload[1], e.payload[2], e.payload[3],
                                                 e.payload[4], e.payload[5]};
    EXPECT_LT(last, at);
    last = at;
    if (e.code == code::kRoomAlarm) results.insert(e.payload[7]);
  }
  EXPECT_EQ(codes, (std::set<uint16_t>{0xFE09, 0xFE0A, 0xFE0B, 0xFE0C, 0xFE0D}));
  EXPECT_EQ(results, (std::set<uint8_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(perRoom, (std::map<uint16_t, int>{{0x8030, 50}, {0x8031, 50}}));

  Scenario none;
  EXPECT_FALSE(GenerateRoomEvents(none, 10));
  EXPECT_TRUE(none.RoomEvents().empty());
}

}  // namespace
}  // namespace pbxsim
