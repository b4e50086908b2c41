// The groups built from the simulated PBX (parameter 275 of each extension,
// the operator bit of 273, the description files in a throw-away folder),
// a PBX that leaves the reads unanswered, and the check-out of a group:
// one request per member, the failed members named, the charge panel for
// the group, then the WiFi credentials of the members checked out deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hotel/Group.h"
#include "hotel/GroupFile.h"
#include "hotel/RoomEntry.h"
#include "hotel/RoomText.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

namespace fs = std::filesystem;

// Runs group loading and group check-out against the simulated PBX. SetUp gives each test a fresh
// folder for the description files. Start builds a scenario with operator 200 and six extensions
// whose group records and flags differ, logs in, and loads the extension list. Reader hands
// LoadGroups a reader that looks in that folder. The loop tests run Start, the check and the
// cleanup by hand several times within one test.
class GroupTest : public SimLinkTest {
 protected:
  void SetUp() override {
    // The gtest random seed and the test name keep tests from sharing a folder, and anything left
    // from an earlier run with the same name is removed first.
    folder_ = fs::temp_directory_path() /
              ("zy-groups-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The link cleanup runs before the folder goes. The folder is not created again, so iterations
    // after an explicit TearDown find no description files.
    SimLinkTest::TearDown();
    fs::remove_all(folder_);
  }

  // The tests that expect unanswered frames pass 200ms, so each silent read fails quickly.
  void Start(std::chrono::milliseconds timeout = 2000ms) {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    struct Ext {
      uint16_t id;
      const char* number;
      std::optional<uint32_t> group;
      const char* flags;
    };
    // 201 and 202 share group 3, 203 is in 12, 204 in 7, 205 has group 0 and 206 no group record,
    // so 205 and 206 make no row. Of the flag values, 30 and 20 mark the member as an operator in
    // the expected rows below, and 10 and 0 do not.
    for (const Ext& e : {Ext{0x11, "201", 3, "10"}, Ext{0x12, "202", 3, "30"},
                         Ext{0x13, "203", 12, "0"}, Ext{0x14, "204", 7, "20"},
                         Ext{0x15, "205", 0, "20"}, Ext{0x16, "206", std::nullopt, "0"}}) {
      auto& x = s.AddExtension(e.id, e.number);
      x.flags = e.flags;
      x.group = e.group;
    }
    // Both members of group 3 are occupied rooms, but only 0x11 has WiFi credentials, so only it
    // can appear among the deleted credentials.
    s.AddRoom(0x11, pbxsim::RoomState::kOccupied);
    s.AddRoom(0x12, pbxsim::RoomState::kOccupied);
    s.SetRoomCredentials(0x11, "ospite", "segreto", "91");
    StartWith(std::move(s), timeout);
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
  }

  GroupDescriptionReader Reader() const {
    return [folder = folder_](uint32_t group) -> std::optional<std::string> {
      // Numbers above the int range would turn negative in the cast, so they are answered as
      // having no description.
      if (group > 0x7FFFFFFF) return std::nullopt;
      return ReadGroupDescription(folder, static_cast<int>(group));
    };
  }

  fs::path folder_;
  CExtInfo extensions;
};

TEST_F(GroupTest, BuildsRowsFromThePbxAndTheFiles) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // CRLF ends the description, so only Piano terra is used.
  std::ofstream(folder_ / "Group03.txt", std::ios::binary) << "Piano terra\r\nseconda riga";
  std::ofstream(folder_ / "Group07.txt", std::ios::binary) << "";
  const auto all = extensions.Snapshot();
  const GroupLoad load = LoadGroups(link, all, Reader());
  ASSERT_TRUE(load.ok);
  EXPECT_FALSE(load.unanswered);
  // Highest group first, members separated by commas, and the bullet byte before each operator.
  // Group 12 has no file and group 7 has an empty one, yet both show an empty description cell.
  const std::vector<GroupRow> expected = {{12, "12", "", "203"},
                                          {7, "7", "",
                                           "\x95"
                                           "204"},
                                          {3, "3", "Piano terra",
                                           "201,\x95"
                                           "202"}};
  EXPECT_EQ(GroupRows(load.groups), expected);
  // A missing file leaves the description absent, an empty one empty.
  for (const CGroup& g : load.groups) {
    if (g.number == 12) {
      EXPECT_FALSE(g.description);
    }
    if (g.number == 7) {
      EXPECT_EQ(g.description, "");
    }
  }
}

TEST_F(GroupTest, StopsAtTheFirstUnansweredRead) {
  struct Case {
    uint16_t param;
    uint16_t unanswered;
    size_t reads;
  };
  // 275 of the first extension, or 273 of the first member once every 275
  // has been read.
  for (const Case& c : {Case{kParamGroupNumber, 0x10, 1}, Case{kParamFlags, 0x11, 8}}) {
    ASSERT_NO_FATAL_FAILURE(Start(200ms));
    sim->SetReadFault(c.param, pbxsim::Simulator::ReadFault::kSilent);
    // Clearing first makes the simulator's count of 0xFE11 frames cover only this load, so it can
    // be compared with load.reads.
    sim->ClearReceived();
    const auto all = extensions.Snapshot();
    const GroupLoad load = LoadGroups(link, all, Reader());
    EXPECT_FALSE(load.ok) << c.param;
    EXPECT_EQ(load.unanswered, c.unanswered) << c.param;
    // With 273 silent, the seven 275 reads of 0x10 to 0x16 all succeed and the eighth read, 273 of
    // 0x11, is left unanswered, so reads is 8. With 275 silent the very first read fails, so reads
    // is 1.
    EXPECT_EQ(load.reads, c.reads) << c.param;
    EXPECT_EQ(CountReceived(0xFE11), c.reads) << c.param;
    // The per-test cleanup is repeated by hand so the next case starts from a new scenario.
    TearDown();
    extensions.Clear();
    link.Resume();
  }
}

TEST_F(GroupTest, CheckOutNamesFailuresShowsChargesThenDeletesCredentials) {
  struct Case {
    const char* name;
    bool unanswered;
    std::vector<uint16_t> failed;
    bool credentialsLeft;
  };
  for (const Case& c :
       {Case{"answered", false, {}, false}, Case{"unanswered", true, {0x11, 0x12}, true}}) {
    ASSERT_NO_FATAL_FAILURE(Start(200ms));
    const auto all = extensions.Snapshot();
    GroupLoad load = LoadGroups(link, all, Reader());
    ASSERT_TRUE(load.ok);
    const auto group = std::find_if(load.groups.begin(), load.groups.end(),
                                    [](const CGroup& g) { return g.number == 3; });
    ASSERT_NE(group, load.groups.end());
    // Set only after loading, so the group itself still loads.
    if (c.unanswered) sim->SetUnanswered(0xFE18, true);
    std::vector<std::string> steps;
    GroupCheckOutHooks hooks;
    hooks.failed = [&](std::span<const CGroupMember> members) {
      std::string names = "failed";
      for (const auto& m : members) names += " " + m.extension.number;
      steps.push_back(names);
    };
    // Records how many ids the panel gets and whether 0x11 still has its credentials record at
    // that moment.
    hooks.showCharges = [&](std::span<const uint16_t> ids) {
      // The credentials are still there while the panel shows.
      steps.push_back("charges " + std::to_string(ids.size()) +
                      (sim->RecordText(0x11, kParamRoomCredentials) ? " with" : " without"));
    };
    const GroupCheckOutResult r = CheckOutGroup(link, *group, hooks);
    EXPECT_EQ(r.failed, c.failed) << c.name;
    std::vector<std::string> expected;
    // The failed hook, when called, comes before the charges panel, and the panel is shown for
    // both members even when both failed.
    if (c.unanswered) expected.push_back("failed 201 202");
    expected.push_back("charges 2 with");
    EXPECT_EQ(steps, expected) << c.name;
    EXPECT_EQ(sim->RecordText(0x11, kParamRoomCredentials).has_value(), c.credentialsLeft)
        << c.name;
    // Two frames either way: one per member, with no retry after no answer.
    EXPECT_EQ(CountReceived(0xFE18), 2u) << c.name;
    if (!c.unanswered) {
      // Only 0x11 had credentials, so only its delete is reported, and the room ends vacated.
      EXPECT_EQ(r.credentialsDeleted, (std::vector<uint16_t>{0x11})) << c.name;
      EXPECT_EQ(sim->RoomStateOf(0x11), pbxsim::RoomState::kVacated) << c.name;
    }
    TearDown();
    extensions.Clear();
    link.Resume();
  }
}

TEST_F(GroupTest, EmptyGroupDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  bool called = false;
  GroupCheckOutHooks hooks;
  hooks.showCharges = [&](std::span<const uint16_t>) { called = true; };
  // A group with no members sends no frame and calls no hook.
  const GroupCheckOutResult r = CheckOutGroup(link, CGroup{std::nullopt, 4, {}}, hooks);
  EXPECT_FALSE(called);
  EXPECT_TRUE(r.done.empty());
  EXPECT_EQ(CountReceived(0xFE18), 0u);
}

}  // namespace
}  // namespace zy::test
