// The call list kept by the call handler's database: the grouped and the
// expanded load (other extensions, NULLs, unknown types and party ids too
// wide are left out or kept as the list keeps them), the grouped statement
// under ONLY_FULL_GROUP_BY, and the delete with the PBX told.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>

#include "base/DebugTrace.h"
#include "history/CallHandlerDb.h"
#include "history/CallInfo.h"
#include "link/Codes.h"
#include "pbxsim/Simulator.h"
#include "support/DbServer.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Three one-second timeouts handed to every CallHandlerDb built in SetUp.
constexpr DbTimeouts kShort{1s, 1s, 1s};

class CallListDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZY_REQUIRE_DB_SERVER(server);
    schema = test::SchemaNameForTest();
    // Each test gets its own fresh schema, so rows left by another test never reach the counts
    // below.
    ASSERT_TRUE(test::FreshSchema(server, schema));
    probe.emplace(server, schema);
    test::WriteCallHandlerSettings(store, server, schema);
    // A NULL number must be possible to show that such rows are left out.
    ASSERT_TRUE(probe->Exec("ALTER TABLE `dalmcalls` MODIFY `Number` VARCHAR(64) NULL"));
    // Six rows belong to extension 18 and one to extension 19. The two type 1 rows share a number
    // and fold into one when grouped. Type 7 is expected back as type 0. The NULL number and party
    // id 70000, which is wider than the 16-bit partyId, are left out. Row 107 belongs to another
    // extension, so the grouped load keeps 3 rows and the expanded load keeps 4.
    ASSERT_TRUE(
        probe->Exec("INSERT INTO `dalmcalls` (`DateTime`,`ObjId`,`CallType`,`Occurrences`,`Number`,"
                    "`PartyObjId`,`CallRef`) VALUES "
                    "('2026-12-10 09:05:00',18,1,1,'0612345678',0,101),"
                    "('2026-12-12 10:30:00',18,1,1,'0612345678',0,102),"
                    "('2026-12-11 08:00:00',18,2,1,'5551234',773,103),"
                    "('2026-12-11 08:01:00',18,7,1,'999',0,104),"
                    "('2026-12-11 08:02:00',18,3,1,NULL,0,105),"
                    "('2026-12-11 08:03:00',18,3,1,'wide',70000,106),"
                    "('2026-12-11 08:04:00',19,3,1,'other',0,107)"));
    // Built only after the rows exist, so InitCallHandlerDb sees the final table; a return of 1 is
    // the expected result.
    db.emplace(store, nullptr, kShort);
    ASSERT_EQ(db->InitCallHandlerDb(), 1);
  }
  void TearDown() override {
    // SetUp can stop at a failed ASSERT before db is emplaced, so only an initialised handler is
    // shut down.
    if (db) db->ShutdownCallHandlerDb();
  }

  test::DbServer server;
  std::string schema;
  // Held in an optional so it is built only after the server check and the fresh schema succeed.
  std::optional<test::DbProbe> probe;
  MemorySettingsStore store;
  std::optional<CallHandlerDb> db;
};

TEST_F(CallListDbTest, GroupedAndExpandedLoads) {
  // The same CCallInfo runs both cases, switched only by SetExpanded, so the second load must
  // replace the first list.
  CCallInfo calls(&*db);
  ASSERT_TRUE(calls.DatabaseActive());
  struct Case {
    bool expanded;
    std::vector<std::tuple<uint16_t, std::string, uint16_t, uint32_t, uint16_t, uint32_t>> rows;
  };
  // type, number, occurrences, date word, party, call id
  const Case cases[] = {
      {false,
       {{kCallMissed, "0612345678", 2, 0x0C0C0A1E, 0, 0},
        {kCallReceived, "5551234", 1, 0x0C0B0800, 773, 0},
        {0, "999", 1, 0x0C0B0801, 0, 0}}},
      {true,
       {{kCallMissed, "0612345678", 1, 0x0C0A0905, 0, 101},
        {kCallMissed, "0612345678", 1, 0x0C0C0A1E, 0, 102},
        {kCallReceived, "5551234", 1, 0x0C0B0800, 773, 103},
        {0, "999", 1, 0x0C0B0801, 0, 104}}},
  };
  for (const Case& c : cases) {
    calls.SetExpanded(c.expanded);
    EXPECT_EQ(calls.LoadCalls(18), CallStoreLoad::kLoaded);
    auto list = calls.Snapshot();
    // Load order is not pinned. Sorting by number and then date word gives the order of the
    // expected rows: "0612345678" < "5551234" < "999" as strings, with the two 0612345678 rows
    // ordered by date.
    std::sort(list.begin(), list.end(), [](const CCallEntry& a, const CCallEntry& b) {
      return std::tie(a.number, a.dateWord) < std::tie(b.number, b.dateWord);
    });
    // The grouped case carries the date word of row 102, the later of the two merged rows, with
    // occurrences 2 and call id 0. The expanded case keeps both rows with their own call ids.
    ASSERT_EQ(list.size(), c.rows.size()) << c.expanded;
    for (size_t i = 0; i < list.size(); ++i) {
      const auto& [type, number, occ, date, party, id] = c.rows[i];
      EXPECT_EQ(list[i].type, type) << c.expanded << " " << i;
      EXPECT_EQ(list[i].number, number) << c.expanded << " " << i;
      EXPECT_EQ(list[i].occurrences, occ) << c.expanded << " " << i;
      EXPECT_EQ(list[i].dateWord, date) << c.expanded << " " << i;
      // Every row inserted above is dated in the same year, so each entry must report 26.
      EXPECT_EQ(list[i].year, 26) << c.expanded << " " << i;
      EXPECT_EQ(list[i].partyId, party) << c.expanded << " " << i;
      EXPECT_EQ(list[i].callId, id) << c.expanded << " " << i;
    }
  }
  // With a database behind it, the list is not written out by SaveCalls.
  EXPECT_EQ(calls.SaveCalls(), CallStoreSave::kSkipped) << "the database keeps the list";
}

TEST_F(CallListDbTest, GroupedLoadRunsUnderOnlyFullGroupBy) {
  const auto mode = probe->Value("SELECT @@GLOBAL.sql_mode");
  ASSERT_TRUE(mode);
  ASSERT_TRUE(
      probe->Exec("SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',ONLY_FULL_GROUP_BY')"));
  // The statement that selects columns outside the group fails here.
  EXPECT_FALSE(probe->Value(
      "SELECT `Id`, max(`DateTime`), `ObjId`, `CallType`, COUNT(*), `Number`, `PartyObjId` from "
      "dalmcalls WHERE `ObjId` = '18' GROUP BY `Number`, `CallType`"));
  CCallInfo calls(&*db);
  const CallStoreLoad loaded = calls.LoadCalls(18);
  const size_t size = calls.Size();
  ASSERT_TRUE(probe->Exec("SET GLOBAL sql_mode = '" + *mode + "'"));
  EXPECT_EQ(loaded, CallStoreLoad::kLoaded);
  EXPECT_EQ(size, 3u);
}

TEST_F(CallListDbTest, DeleteRemovesTheRowsThenTellsThePbx) {
  pbxsim::Scenario s;
  s.AddExtension(18, "201").password = "42";
  // Extension 18 must exist on the simulated PBX so the delete notice has an owner; the link's own
  // id is set to the same 18.
  pbxsim::Simulator sim(std::move(s));
  ASSERT_TRUE(sim.Start(0));
  LinkClient link;
  link.SetReplyTimeout(2000ms);
  // The port is read back from the started simulator rather than fixed.
  link.SetPbxAddress("127.0.0.1", sim.Port());
  ASSERT_TRUE(link.OpenLink());
  link.State().ownId = 18;
  CCallInfo calls(&*db);
  // DeleteCalls must clear only ObjId 18; row 107 of extension 19 must survive. Only after that is
  // the PBX expected to receive kDeleteCalls.
  ASSERT_TRUE(calls.DeleteCalls(link));
  EXPECT_EQ(probe->Value("SELECT COUNT(*) FROM `dalmcalls` WHERE `ObjId`=18"), "0");
  EXPECT_EQ(probe->Value("SELECT COUNT(*) FROM `dalmcalls` WHERE `ObjId`=19"), "1");
  ASSERT_TRUE(sim.WaitForCode(code::kDeleteCalls, 2s));
  link.Close();
}

}  // namespace
}  // namespace zy
