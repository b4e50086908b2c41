// The room functions against the simulated PBX: the status query with its
// events and charges, check-out with the deletion of the WiFi credentials,
// room ready, and a PBX that does not answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "hotel/RoomCommands.h"
#include "hotel/RoomText.h"
#include "hotel/RoomView.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Runs the room commands against the simulated PBX through a logged-in link. Start gives operator
// 200 the hotel edition and adds rooms 101 to 103 as ids 0x30 to 0x32, with only the first
// occupied. It puts WiFi credentials on 0x30 and 0x31, a check-in and an alarm on 0x30, a
// check-out on 0x31 and one charge on 0x30, all stamped with kDay. The room and charge handlers
// are registered on the link before it starts. Sent picks, in order, the frames the simulator
// received with one code, so tests can check what each command sent.
const pbxsim::ChargeTime kDay{2026, 12, 10, 14, 5, 0};

class RoomCommandsTest : public SimLinkTest {
 protected:
  void Start() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Centralino";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    for (uint16_t i = 0; i < 3; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.name = "Camera " + std::to_string(101 + i);
      r.flags = "10";
      s.AddRoom(r.id, i == 0 ? pbxsim::RoomState::kOccupied : pbxsim::RoomState::kFree);
    }
    s.SetRoomCredentials(0x30, "ospite", "segreto", "2");
    s.SetRoomCredentials(0x31, "vecchio", "x", "1");
    s.AddRoomEvent(pbxsim::MakeRoomEvent(0x30, pbxsim::code::kRoomCheckIn, kDay, "ospite"));
    pbxsim::RoomAlarm alarm;
    alarm.result = 4;
    alarm.hour = 6;
    alarm.minute = 5;
    alarm.actor = "Reception";
    s.AddRoomEvent(pbxsim::MakeRoomEvent(0x30, pbxsim::code::kRoomAlarm, kDay, "", alarm));
    s.AddRoomEvent(pbxsim::MakeRoomEvent(0x31, pbxsim::code::kRoomCheckOut, kDay));
    s.AddCharge(pbxsim::ChargeOrCredit(0x30, kDay, false, "101", 450, 3));
    // Registration is skipped once the link's handlers are sealed, so Start also runs on a link
    // that already has them.
    if (!link.Handlers().Sealed()) {
      ASSERT_TRUE(RegisterRoomHandlers(link, rooms));
      ASSERT_TRUE(RegisterChargeHandlers(link, charges, charging, extensions));
    }
    StartWith(std::move(s), 300ms);
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
  }

  std::vector<pbxsim::Frame> Sent(uint16_t code) const {
    std::vector<pbxsim::Frame> out;
    for (auto& f : sim->Received())
      if (f.code == code) out.push_back(f);
    return out;
  }

  CRoomInfo rooms;
  CChargeInfo charges;
  CChargeData charging;
  CExtInfo extensions;
};

TEST_F(RoomCommandsTest, StatusQueryReadsAndClearsWhenAsked) {
  Start();
  const std::vector<uint16_t> ids = {0x31, 0x30};
  // The same query runs first reading only, then clearing. Both runs must see the same three
  // events, since nothing is cleared before the second one.
  for (bool clear : {false, true}) {
    sim->ClearReceived();
    RoomStatusResult r = QueryRoomStatus(link, rooms, charges, ids, clear);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.events.size(), 3u) << clear;
    EXPECT_EQ(r.events[0].code, kRoomEventCheckOut);
    EXPECT_EQ(r.events[1].code, kRoomEventCheckIn);
    EXPECT_EQ(r.events[2].actor, "Reception");
    EXPECT_EQ(rooms.Size(), 3u);
    // The charge records that answer the same query go to the charges.
    ASSERT_EQ(r.charges.size(), 1u);
    EXPECT_EQ(r.charges[0].amount, 450);
    // One request per room in the order of ids; param2 is 1 when reading and 3 when clearing.
    const auto asked = Sent(0xFE16);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].subject, 0x31);
    EXPECT_EQ(asked[1].subject, 0x30);
    for (const auto& f : asked) EXPECT_EQ(f.param2, clear ? 3 : 1);

    // 0x31 has credentials too, but only 0x30 has a check-in event among the results, so only it
    // is read.
    auto wifi = ReadCheckInCredentials(link, r.events);
    ASSERT_EQ(wifi.size(), 1u) << "only rooms with a check-in are read";
    ComputeRoomColumnTexts(r.events, extensions, wifi, {}, Language::Italian);
    // The view orders rows differently from r.events. Rows 0 and 1 are room 0x30, the second being
    // its alarm, and row 2 is the check-out of 0x31, which came first in r.events.
    RoomView view(r.events);
    EXPECT_EQ(view.Text(0, kRoomColRoom), "101-Camera 101");
    EXPECT_EQ(view.Text(0, kRoomColWifiUser), "ospite");
    EXPECT_EQ(view.Text(1, kRoomColDescription), "Sveglia 06:05 impostata da Reception");
    EXPECT_EQ(view.Text(2, kRoomColRoom), "102-Camera 102");
  }
  // Cleared on the PBX: the next query finds nothing.
  RoomStatusResult r = QueryRoomStatus(link, rooms, charges, ids, false);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.events.empty());
  EXPECT_TRUE(r.charges.empty());
  EXPECT_TRUE(sim->RoomEvents().empty());
  EXPECT_TRUE(sim->Charges().empty());
}

TEST_F(RoomCommandsTest, AFailedStatusQueryEmptiesTheListButHandsOnClearedCharges) {
  Start();
  // The charge read stalls after the first record, so the query fails after that record has
  // already been cleared on the PBX.
  sim->SetChargeStallAfter(1);
  const std::vector<uint16_t> ids = {0x30, 0x31};
  RoomStatusResult r = QueryRoomStatus(link, rooms, charges, ids, true);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(rooms.Size(), 0u);
  ASSERT_EQ(r.charges.size(), 1u) << "gone from the PBX, so not lost";
}

TEST_F(RoomCommandsTest, CheckOutSendsPerRoomShowsChargesThenDeletesCredentials) {
  Start();
  // The phone has never read 1073 of these rooms: the delete must still go.
  EXPECT_FALSE(link.Cache().Contains(0x30, kParamRoomCredentials));
  std::vector<std::string> steps;
  RoomCommandHooks hooks;
  // Each hook appends a step, so the order refill then charges can be checked; failed must not
  // appear.
  hooks.refill = [&] { steps.push_back("refill"); };
  hooks.failed = [&](std::span<const uint16_t>) { steps.push_back("failed"); };
  hooks.showCharges = [&](std::span<const uint16_t> ids) {
    steps.push_back("charges " + std::to_string(ids.size()));
    // The credentials are still there while the charge panel is open.
    EXPECT_TRUE(sim->Record(0x30, kParamRoomCredentials).has_value());
  };
  const std::vector<uint16_t> ids = {0x30, 0x31, 0x32};
  sim->ClearReceived();
  const RoomCommandResult r = CheckOutRooms(link, ids, hooks);
  EXPECT_EQ(r.done, ids);
  EXPECT_TRUE(r.failed.empty());
  EXPECT_EQ(steps, (std::vector<std::string>{"refill", "charges 3"}));
  // One frame per room in the order of ids, with both params zero and no payload. Every room ends
  // vacated, the free ones included.
  const auto out = Sent(0xFE18);
  ASSERT_EQ(out.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].subject, ids[i]);
    EXPECT_EQ(out[i].param1, 0);
    EXPECT_EQ(out[i].param2, 0);
    EXPECT_TRUE(out[i].payload.empty());
    EXPECT_EQ(sim->RoomStateOf(ids[i]), pbxsim::RoomState::kVacated);
  }
  for (uint16_t id : {0x30, 0x31}) {
    // The delete goes out without waiting for an answer.
    EXPECT_TRUE(sim->WaitForFrame(
        [id](const pbxsim::Frame& f) {
          return f.code == 0xFE13 && f.param1 == id && f.param2 == kParamRoomCredentials;
        },
        5s));
  }
  // Frames are handled in order: the room ready below is answered after
  // the deletes are done.
  EXPECT_EQ(r.credentialsDeleted, (std::vector<uint16_t>{0x30, 0x31}))
      << "a room without credentials needs no delete";

  steps.clear();
  // Room ready calls only refill, with no charges panel, and sends one 0xFE1B frame for its one
  // room.
  const RoomCommandResult ready = MakeRoomsReady(link, std::vector<uint16_t>{0x31}, hooks);
  EXPECT_EQ(ready.done, (std::vector<uint16_t>{0x31}));
  EXPECT_EQ(steps, (std::vector<std::string>{"refill"}));
  EXPECT_EQ(sim->RoomStateOf(0x31), pbxsim::RoomState::kFree);
  EXPECT_EQ(Sent(0xFE1B).size(), 1u);
  EXPECT_FALSE(sim->Record(0x30, kParamRoomCredentials));
  EXPECT_FALSE(sim->Record(0x31, kParamRoomCredentials));
}

TEST_F(RoomCommandsTest, ASilentPbxFailsEveryRoomAndNothingIsDeleted) {
  Start();
  // With the PBX silent, no room is done and all of them are handed to failed in a single call.
  sim->SetSilent(true);
  std::vector<std::vector<uint16_t>> failedCalls;
  bool chargesShown = false;
  bool refilled = false;
  RoomCommandHooks hooks;
  hooks.refill = [&] { refilled = true; };
  hooks.failed = [&](std::span<const uint16_t> ids) {
    failedCalls.emplace_back(ids.begin(), ids.end());
  };
  hooks.showCharges = [&](std::span<const uint16_t>) { chargesShown = true; };
  const std::vector<uint16_t> ids = {0x30, 0x31};
  sim->ClearReceived();
  const RoomCommandResult r = CheckOutRooms(link, ids, hooks);
  EXPECT_TRUE(r.done.empty());
  EXPECT_EQ(r.failed, ids);
  ASSERT_EQ(failedCalls.size(), 1u) << "one message for the failed rooms";
  EXPECT_EQ(failedCalls[0], ids);
  EXPECT_FALSE(chargesShown);
  EXPECT_FALSE(refilled);
  // Nothing further goes out after the failed check-out: no credential delete frame and no 0xFE11
  // frame.
  EXPECT_EQ(Sent(0xFE13).size(), 0u);
  EXPECT_EQ(Sent(0xFE11).size(), 0u);
  sim->SetSilent(false);
  // The room keeps both its credentials and its occupied state.
  EXPECT_TRUE(sim->Record(0x30, kParamRoomCredentials).has_value());
  EXPECT_EQ(sim->RoomStateOf(0x30), pbxsim::RoomState::kOccupied);

  sim->SetSilent(true);
  failedCalls.clear();
  // Room ready on a silent PBX fails the same way, with one failed call.
  const RoomCommandResult ready = MakeRoomsReady(link, ids, hooks);
  EXPECT_EQ(ready.failed, ids);
  EXPECT_EQ(failedCalls.size(), 1u);
}

}  // namespace
}  // namespace zy::test
