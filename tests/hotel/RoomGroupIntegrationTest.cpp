// The check-in and group dialog against the simulated PBX: what the group
// mode opens with, what OK writes (group number, the group-operator bit with
// every other bit kept, the description file), and the faults: an
// unanswered or non-hexadecimal flag word is never taken as 0, a lost link
// is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "accounting/AuxchInfo.h"
#include "base/StringIds.h"
#include "hotel/GroupFile.h"
#include "hotel/RoomGroupForm.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Rooms 101, 102 and 103 take these ids in this order. Members and Unanswered both rely on that
// index.
constexpr uint16_t kRooms[] = {0x31, 0x32, 0x33};

// Every test must call Start before it uses link, extensions, folder or services. Tests with
// several cases call TearDown and Start again for each one, so each case gets a fresh PBX and an
// empty folder.
class RoomGroupTest : public SimLinkTest {
 protected:
  // Three rooms 101..103 with these flag words and group numbers (nothing:
  // no record).
  void Start(const std::array<std::string, 3>& flags,
             const std::array<std::optional<std::string>, 3>& groups) {
    pbxsim::Scenario s;
    // The operator extension 200 with password 1 is the one Start logs in with.
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Centralino";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    for (size_t i = 0; i < 3; ++i) {
      auto& r = s.AddExtension(kRooms[i], std::to_string(101 + i));
      r.name = "Camera " + std::to_string(101 + i);
      r.flags = flags[i];
      s.AddRoom(r.id, pbxsim::RoomState::kFree);
      // A room whose group is nullopt gets no group record at all. This is not the same as a
      // record holding "0".
      if (groups[i]) s.SetRecord(r.id, kParamGroupNumber, *groups[i]);
    }
    StartWith(std::move(s), 300ms);
    SessionFlags sessionFlags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    // The extension list must be loaded after login, because Members looks the rooms up in it.
    ASSERT_TRUE(Login(link, p, sessionFlags).ok);
    ASSERT_TRUE(extensions.Load(link));
    // The folder is named after the current test, so two tests never share description files. It
    // is cleared on every Start.
    folder = std::filesystem::path(::testing::TempDir()) /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The description services read and write only inside this folder. show collects every message
    // so the tests can compare the texts.
    services.readDescription = [this](int g) { return ReadGroupDescription(folder, g); };
    services.writeDescription = [this](int g, const std::string& d) {
      return WriteGroupDescription(folder, g, d).ok;
    };
    services.descriptionFileName = [this](int g) { return GroupFilePath(folder, g).string(); };
    services.show = [this](const RoomGroupMessage& m) { shown.push_back(m); };
  }
  // This also runs between cases when a test calls it itself. The folder is then removed and Start
  // recreates it.
  void TearDown() override {
    SimLinkTest::TearDown();
    std::filesystem::remove_all(folder);
  }

  std::vector<CExtEntry> Members(size_t n = 3) const {
    std::vector<CExtEntry> out;
    // FindById is dereferenced without a check, so n must not exceed 3 and Start must have loaded
    // the extensions.
    for (size_t i = 0; i < n; ++i) out.push_back(*extensions.FindById(kRooms[i]));
    return out;
  }
  // Values the phone wrote to `param`, in order, with their owners (a read
  // first: writes are not answered, so one round trip brings them all in).
  std::vector<std::pair<uint16_t, std::string>> Writes(uint16_t param) {
    (void)link.ReadParameter(0x10, kParamNumber);
    // Only write frames for `param` are kept. param1 holds the owning extension, and the payload
    // is kept byte for byte, trailing NUL included.
    std::vector<std::pair<uint16_t, std::string>> out;
    for (const auto& f : sim->Received()) {
      if (f.code == pbxsim::code::kWrite && f.param2 == param) {
        out.emplace_back(f.param1, std::string(f.payload.begin(), f.payload.end()));
      }
    }
    return out;
  }
  // The expected error for a room at index `room`: index 1 gives "102-Camera 102", after the
  // "cannot load lists" text.
  std::string Unanswered(size_t room) const {
    return LoadFormatted(kStrRoomUnanswered, {LoadString(kStrCannotLoadLists),
                                              "10" + std::to_string(room + 1) + "-Camera 10" +
                                                  std::to_string(room + 1)});
  }

  CExtInfo extensions;
  std::filesystem::path folder;
  RoomGroupServices services;
  std::vector<RoomGroupMessage> shown;
};

TEST_F(RoomGroupTest, GroupModeOpensWithWhatTheMembersShare) {
  struct Case {
    const char* name;
    std::array<std::string, 3> flags;
    std::array<std::optional<std::string>, 3> groups;
    std::string groupText;
    GroupOperatorState op;
  } cases[] = {
      {"same group, all operators",
       {"30", "30", "30"},
       {"3", "3", "3"},
       "3",
       GroupOperatorState::kOn},
      {"groups differ", {"10", "10", "10"}, {"3", "4", "3"}, "", GroupOperatorState::kOff},
      {"two of three operators",
       {"30", "10", "80000030"},
       {"1c", "1c", "1c"},
       "28",
       GroupOperatorState::kMixed},
      {"absent counts as 0",
       {"10", "10", "10"},
       {std::nullopt, "0", std::nullopt},
       "0",
       GroupOperatorState::kOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh PBX for each case, because Start builds the rooms from the case's flags and groups.
    TearDown();
    shown.clear();
    ASSERT_NO_FATAL_FAILURE(Start(c.flags, c.groups));
    // false opens the form in group mode rather than check-in mode.
    RoomGroupForm form(Members(), false);
    // No plans are passed, so no WiFi choice is expected.
    ASSERT_TRUE(form.Open(link, {}, services));
    // The title lists every member as number-name, in selection order.
    EXPECT_EQ(form.Title(), "Assegna gruppo a:  101-Camera 101 102-Camera 102 103-Camera 103");
    EXPECT_EQ(form.GroupText(), c.groupText);
    EXPECT_EQ(form.Operator(), c.op);
    EXPECT_FALSE(form.WifiOffered());
    EXPECT_TRUE(shown.empty());
  }
}

TEST_F(RoomGroupTest, OkWritesGroupAndOperatorBitKeepingTheOtherBits) {
  struct Case {
    const char* name;
    bool checkIn;
    std::string typed;  // "" leaves the box as it opened
    std::optional<GroupOperatorState> op;
    std::array<std::string, 3> flags;
    // A group number typed in decimal is written in hexadecimal with its NUL: 40 is written as
    // "28".
    std::vector<std::pair<uint16_t, std::string>> group;  // 275 writes
    std::vector<std::pair<uint16_t, std::string>> flagWrites;
  } cases[] = {
      {"group 40 is 28, no operator change",
       false,
       "40",
       GroupOperatorState::kMixed,
       {"30", "10", "10"},
       {{0x31, std::string("28\0", 3)},
        {0x32, std::string("28\0", 3)},
        {0x33, std::string("28\0", 3)}},
       {}},
      {"check-in clears bit 5, bit 31 kept",
       true,
       "",
       std::nullopt,
       {"80000030", "10", "30"},
       {},
       {{0x31, std::string("80000010\0", 9)}, {0x33, std::string("10\0", 3)}}},
      {"operator set where missing",
       false,
       "0",
       GroupOperatorState::kOn,
       {"80000010", "30", "10"},
       {{0x31, std::string("0\0", 2)},
        {0x32, std::string("0\0", 2)},
        {0x33, std::string("0\0", 2)}},
       {{0x31, std::string("80000030\0", 9)}, {0x33, std::string("30\0", 3)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    shown.clear();
    // The groups are absent, 5 and 6. They differ, so the box opens empty.
    ASSERT_NO_FATAL_FAILURE(Start(c.flags, {std::nullopt, "5", "6"}));
    RoomGroupForm form(Members(), c.checkIn);
    ASSERT_TRUE(form.Open(link, {}, services));
    if (!c.typed.empty()) (void)form.SetGroupText(c.typed, services);
    if (c.op) form.SetOperator(*c.op);
    // Clearing here means Writes sees only the frames sent by Accept.
    sim->ClearReceived();
    const RoomGroupResult r = form.Accept(link, services);
    EXPECT_TRUE(r.close);
    EXPECT_EQ(Writes(kParamGroupNumber), c.group);
    EXPECT_EQ(Writes(kParamFlags), c.flagWrites);
    EXPECT_TRUE(shown.empty());
    // Only check-in mode reports the checked-in rooms and leaves each one occupied.
    EXPECT_EQ(r.checkedIn.size(), c.checkIn ? 3u : 0u);
    for (size_t i = 0; i < 3 && c.checkIn; ++i) {
      EXPECT_EQ(sim->RoomStateOf(kRooms[i]), pbxsim::RoomState::kOccupied);
    }
  }
}

TEST_F(RoomGroupTest, DescriptionFileOfGroupsOneToThirtyTwo) {
  ASSERT_NO_FATAL_FAILURE(Start({"10", "10", "10"}, {std::nullopt, std::nullopt, std::nullopt}));
  // Two rooms are enough here. Group 7 lies in 1..32, so Accept writes its description file.
  RoomGroupForm form(Members(2), false);
  ASSERT_TRUE(form.Open(link, {}, services));
  (void)form.SetGroupText("7", services);
  form.SetDescription("Gita scolastica");
  EXPECT_TRUE(form.Accept(link, services).close);
  EXPECT_EQ(ReadGroupDescription(folder, 7), "Gita scolastica");

  // An unwritable file is named; the old description stays.
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Where the permission has no effect and the probe file opens, the unwritable-file checks are
  // skipped.
  if (!std::ofstream(folder / "probe")) {
    form.SetDescription("Nuova");
    EXPECT_TRUE(form.Accept(link, services).close);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].error);
    // The error message must contain the full path of the group's file.
    EXPECT_NE(shown[0].text.find(GroupFilePath(folder, 7).string()), std::string::npos);
    EXPECT_EQ(ReadGroupDescription(folder, 7), "Gita scolastica");
  }
  // Full rights come back so that TearDown can remove the folder.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

TEST_F(RoomGroupTest, UnreadableFlagWordIsNeverTakenAsZero) {
  // At the opening: no dialog, the extension named, nothing written.
  struct Case {
    const char* name;
    bool silent;
  } cases[] = {{"unanswered", true}, {"not hexadecimal", false}};
  // "unanswered" silences the flag read for every room. "not hexadecimal" gives room 102 the word
  // "3z". Either way the opening must name the first room that fails: index 0 in the first case,
  // index 1 in the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    shown.clear();
    ASSERT_NO_FATAL_FAILURE(
        Start({"30", c.silent ? "30" : "3z", "30"}, {std::nullopt, std::nullopt, std::nullopt}));
    if (c.silent) sim->SetReadFault(kParamFlags, pbxsim::Simulator::ReadFault::kSilent);
    RoomGroupForm group(Members(), false);
    // In group mode the flags are read at opening, so a failed read stops Open and writes nothing.
    EXPECT_FALSE(group.Open(link, {}, services));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].error);
    EXPECT_EQ(shown[0].text, Unanswered(c.silent ? 0 : 1));

    // At OK (check-in mode reads 273 only there): the others are written,
    // that one is named and left alone.
    shown.clear();
    sim->ClearReceived();
    RoomGroupForm checkIn(Members(), true);
    // The same fault lets check-in mode open, because it has not read the flag word yet.
    ASSERT_TRUE(checkIn.Open(link, {}, services));
    const RoomGroupResult r = checkIn.Accept(link, services);
    EXPECT_TRUE(r.close);
    if (c.silent) {
      // Silent: no flag word is written, and each of the three rooms is named once, in order.
      EXPECT_TRUE(Writes(kParamFlags).empty());
      ASSERT_EQ(shown.size(), 3u);
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(shown[i].text, Unanswered(i));
    } else {
      // Rooms 101 and 103 still have 0x20 cleared (30 becomes 10). Room 102 keeps its unreadable
      // word untouched.
      EXPECT_EQ(Writes(kParamFlags),
                (std::vector<std::pair<uint16_t, std::string>>{{0x31, std::string("10\0", 3)},
                                                               {0x33, std::string("10\0", 3)}}));
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, Unanswered(1));
      EXPECT_EQ(sim->RecordText(0x32, kParamFlags), "3z");
    }
  }
}

TEST_F(RoomGroupTest, LostLinkIsNamedAndStopsThere) {
  ASSERT_NO_FATAL_FAILURE(Start({"10", "10", "10"}, {std::nullopt, std::nullopt, std::nullopt}));
  RoomGroupForm form(Members(), true);
  ASSERT_TRUE(form.Open(link, {}, services));
  (void)form.SetGroupText("3", services);
  // The link is closed after the form is filled in, so the failure comes from Accept's first send.
  link.Close();
  const RoomGroupResult r = form.Accept(link, services);
  EXPECT_TRUE(r.linkLost);
  EXPECT_TRUE(r.checkedIn.empty());
  ASSERT_EQ(shown.size(), 1u);
  // Only the first room is named. Accept stops there, with no check-ins and no group 3 description
  // file.
  EXPECT_EQ(shown[0].text, LoadFormatted(kStrRoomSendFailed, {"101-Camera 101"}));
  EXPECT_FALSE(ReadGroupDescription(folder, 3).has_value());
}

TEST_F(RoomGroupTest, FailedChargeTableReloadSendsNothingSoOkAgainChecksInOnce) {
  ASSERT_NO_FATAL_FAILURE(Start({"10", "10", "10"}, {std::nullopt, std::nullopt, std::nullopt}));
  CAuxchInfo charges;
  // The charge table is reloaded through the services at OK time. chargePrice looks each plan's
  // code up in that reloaded table.
  services.reloadCharges = [&] { return charges.Load(link); };
  services.chargePrice = [&](uint16_t code) -> std::optional<int64_t> {
    const auto e = charges.FindByCode(code);
    if (!e) return std::nullopt;
    return e->unitPrice;
  };
  int accounts = 0;
  // Counts each account request. It fails every time with code -1.
  services.createAccount = [&](const std::string& room, int32_t) {
    ++accounts;
    WifiAccountResult r;
    r.code = -1;  // the gateway is not the point here: the loop stops at once
    r.user = room;
    return r;
  };
  RoomGroupForm form(Members(1), true);
  // Passing one plan makes check-in mode offer WiFi. The plan is then chosen by its index, 0.
  ASSERT_TRUE(form.Open(link, {{12, "Giornaliero"}}, services));
  ASSERT_TRUE(form.WifiOffered());
  form.SetWifiRequested(true);
  form.ChoosePlan(0);
  // With range reads unanswered, the charge reload fails.
  sim->SetUnanswered(pbxsim::code::kRangeRead, true);
  sim->ClearReceived();
  RoomGroupResult r = form.Accept(link, services);
  // The form stays open, and nothing has reached the PBX or the gateway: no check-in, no flag
  // write, no account.
  EXPECT_FALSE(r.close);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], (RoomGroupMessage{true, LoadString(kStrCannotLoadLists)}));
  EXPECT_EQ(CountReceived(pbxsim::code::kCheckIn), 0u);
  EXPECT_TRUE(Writes(kParamFlags).empty());
  EXPECT_EQ(accounts, 0);

  // OK again once the PBX answers: one check-in.
  sim->SetUnanswered(pbxsim::code::kRangeRead, false);
  shown.clear();
  r = form.Accept(link, services);
  EXPECT_TRUE(r.close);
  EXPECT_EQ(CountReceived(pbxsim::code::kCheckIn), 1u);
  EXPECT_EQ(accounts, 1);
}

}  // namespace
}  // namespace zy::test
