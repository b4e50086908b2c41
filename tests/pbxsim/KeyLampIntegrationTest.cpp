// The lamps of the logged-in extension's extension keys as the simulator
// drives them from its own state, over loopback with a plain socket: a
// watched extension's lamp while it rings, calls or talks with the phone,
// a room key's lamp with the room's state, and every lamp that is on sent
// again when the keys panel tells its view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Loopback.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"

namespace pbxsim {
namespace {

using namespace test;
using Frames = std::vector<Reply>;
using Lamp = std::pair<int, int>;  // key index, state

constexpr uint16_t kOwnId = 0x8010;
constexpr uint16_t kDeskId = 0x8011;  // "201", key P1
constexpr uint16_t kRoomId = 0x8030;  // "101", key P2

class KeyLampTest : public ::testing::Test {
 protected:
  KeyLampTest() {
    auto& own = scenario.AddExtension(kOwnId, "200");
    own.name = "Centralino";
    own.grants.operatorFlag = true;
    // P1 desk 201, P2 room 101, P3 a trunk, P4 extension 202 (never in a call).
    own.keys = {"18011", "18030", "14002", "18012"};
    scenario.AddExtension(kDeskId, "201").name = "Portineria";
    scenario.AddExtension(0x8012, "202").name = "Bar";
    auto& room = scenario.AddExtension(kRoomId, "101");
    room.name = "Camera 101";
    room.flags = "10";
    scenario.AddRoom(kRoomId, RoomState::kOccupied);
    MediaService echo;
    echo.number = "600";
    scenario.AddMediaService(echo);
    scenario.SetDialPause(std::chrono::milliseconds(0));
  }

  Frames Start() {
    sim = std::make_unique<Simulator>(scenario);
    EXPECT_TRUE(sim->Start(0));
    EXPECT_TRUE(phone.Connect(sim->Port()));
    phone.Send(LoginRequest(rtp.Port(), 0, "200"));
    return Sync();
  }

  // Everything the simulator sent up to now.
  Frames Sync() {
    phone.Send(Request(0, 0xFE11, 0x7FFE, 0x7FFE));
    Frames out;
    while (auto r = phone.ReadFrame()) {
      if (r->code == 0xFE01) return out;
      out.push_back(*r);
    }
    ADD_FAILURE() << "no end of the answer";
    return out;
  }

  // A request answered by the end of an answer, then everything after it.
  Frames Ask(const Bytes& request) {
    phone.Send(request);
    Frames out;
    while (auto r = phone.ReadFrame()) {
      if (r->code == 0xFE01) {
        for (Reply& f : Sync()) out.push_back(std::move(f));
        return out;
      }
      out.push_back(*r);
    }
    ADD_FAILURE() << "no end of the answer";
    return out;
  }

  Frames Press(const std::string& keys) {
    for (char k : keys) phone.Send(Request(static_cast<uint8_t>(k), 0xFE14));
    return Sync();
  }

  // The lamp commands among the display streams (0xA0-0xBF, key index).
  static std::vector<Lamp> Lamps(const Frames& frames) {
    std::vector<Lamp> out;
    for (const auto& f : frames) {
      if (f.code != 0xFE04 || f.payload.size() != 2) continue;
      const uint8_t c = f.payload[0];
      if (c < 0xA0 || c > 0xBF) continue;
      out.emplace_back(((c & 3) << 8) | f.payload[1], (c >> 2) & 7);
    }
    return out;
  }

  Scenario scenario;
  std::unique_ptr<Simulator> sim;
  PhoneSocket phone;
  UdpPeer rtp;
};

TEST_F(KeyLampTest, AWatchedExtensionsLampFollowsItsCallWithThePhone) {
  const Frames login = Start();
  EXPECT_EQ(Lamps(login), (std::vector<Lamp>{{1, 1}})) << "the occupied room";
  struct Step {
    const char* what;
    std::function<Frames()> act;
    std::vector<Lamp> lamps;
  };
  const Step steps[] = {
      {"off hook", [&] { return Press("X"); }, {}},
      {"201 rings", [&] { return Press("201#"); }, {{0, 3}}},
      {"201 answers",
       [&] {
         EXPECT_TRUE(sim->AnswerCall());
         return Sync();
       },
       {{0, 1}}},
      {"hang up", [&] { return Press("$"); }, {{0, 0}}},
      {"a service call lights nothing", [&] { return Press("X600#"); }, {}},
      {"its end neither", [&] { return Press("$"); }, {}},
      {"201 calls the phone",
       [&] {
         EXPECT_TRUE(sim->RingIn("201"));
         return Sync();
       },
       {{0, 1}}},
      {"201 gives up",
       [&] {
         EXPECT_TRUE(sim->HangUpRemote());
         return Sync();
       },
       {{0, 0}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Lamps(s.act()), s.lamps);
  }
}

TEST_F(KeyLampTest, ARoomKeysLampFollowsTheRoomsState) {
  Start();
  struct Step {
    const char* what;
    std::function<Frames()> act;
    RoomState state;
    std::vector<Lamp> lamps;
  };
  const Step steps[] = {
      {"check-out", [&] { return Ask(Request(kRoomId, 0xFE18)); }, RoomState::kVacated, {{1, 3}}},
      {"check-out again", [&] { return Ask(Request(kRoomId, 0xFE18)); }, RoomState::kVacated, {}},
      {"ready", [&] { return Ask(Request(kRoomId, 0xFE1B)); }, RoomState::kFree, {{1, 0}}},
      {"check-in by another station",
       [&] {
         EXPECT_TRUE(sim->RoomCommand(0xFE19, kRoomId));
         return Sync();
       },
       RoomState::kOccupied,
       {{1, 1}}},
      {"a command for no room",
       [&] { return Ask(Request(kDeskId, 0xFE18)); },
       RoomState::kOccupied,
       {}},
      // The keys panel tells its view when it opens, its lamps all off.
      // (0xFE1A has no answer.)
      {"the view told",
       [&] {
         phone.Send(Request(kOwnId, 0xFE1A, 1));
         return Sync();
       },
       RoomState::kOccupied,
       {{1, 1}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(Lamps(s.act()), s.lamps);
    EXPECT_EQ(sim->RoomStateOf(kRoomId), s.state);
  }
}

// A key press (0x8000 + index) of a key that only the PBX could carry out,
// or of a key without a function, shows the key's name; an extension key
// dials its extension.
TEST_F(KeyLampTest, AKeyPressDialsAnExtensionKeyAndNamesAnyOther) {
  Start();
  auto texts = [](const Frames& frames) {
    std::string all;
    for (const auto& f : frames) {
      if (f.code == 0xFE04) continue;
      all.append(f.payload.begin(), f.payload.end());
      all.push_back('|');
    }
    return all;
  };
  struct Case {
    const char* what;
    uint16_t key;
    const char* shown;
    const char* notShown;
  };
  const Case cases[] = {
      {"a key without a function", 0x8004, "Tasto P5", "Chiamata in corso"},
      {"a key past the programmed ones", 0x8063, "Tasto P100", "Chiamata in corso"},
      {"the extension key of 202", 0x8003, "Chiamata in corso", "Tasto"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    phone.Send(Request(c.key, 0xFE14));
    const std::string shown = texts(Sync());
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    EXPECT_EQ(shown.find(c.notShown), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace pbxsim
