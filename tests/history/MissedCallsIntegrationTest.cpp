// The missed calls against a real database server and the simulated PBX:
// the rows of the own groups with their icons (node 0 and 3), rows with
// NULLs or for other groups left out, the load under ONLY_FULL_GROUP_BY, a
// failed reload that keeps the rows, the check of the change counter (one at
// a time), claims that only one operator wins, the callback, the delete
// with and without a `calls` row, names for the phone book, the release of
// claims on idle that leaves served calls alone, and the group table read
// from the PBX.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "history/CallHandlerDb.h"
#include "history/MissedCalls.h"
#include "link/LinkClient.h"
#include "pbxsim/Simulator.h"
#include "support/DbServer.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Three one-second timeouts handed to the CallHandlerDb built in SetUp.
constexpr DbTimeouts kShort{1s, 1s, 1s};
// Bit 15 is set, so the qualified form grows by node * 1024. Rows 2 and 7 below tell the raw and
// qualified forms apart.
constexpr uint16_t kOwnId = 0x8010;
// Raw group ids as the owner's group list holds them. Rows stored with these raw values, like row
// 5, are not shown.
constexpr uint16_t kGroupA = 0x7001;
constexpr uint16_t kGroupB = 0x7002;
constexpr uint16_t kOtherGroup = 0x7003;

// The ids as the call handler writes them, worked out by hand: node 0 and 3.
struct Qualified {
  uint8_t node;
  int own;
  int groupA;
  int groupB;
  int other;
};
// Node 3's values exceed node 0's by 3 * 1024 = 0xC00 for the own id and by 3 * 128 = 0x180 for
// each group: 0x8010 + 0xC00 = 0x8C10 and 0x4001 + 0x180 = 0x4181.
constexpr Qualified kNode0{0, 0x8010, 0x4001, 0x4002, 0x4003};
constexpr Qualified kNode3{3, 0x8C10, 0x4181, 0x4182, 0x4183};

class MissedCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZY_REQUIRE_DB_SERVER(server);
    schema = test::SchemaNameForTest();
    ASSERT_TRUE(test::FreshSchema(server, schema));
    probe.emplace(server, schema);
    test::WriteCallHandlerSettings(store, server, schema);
    // The change counter starts at 10. LastSeen reports this value after a load, and the bump
    // tests count up from it.
    ASSERT_TRUE(probe->Exec("INSERT INTO `missed_flag` VALUES (1, 10)"));
    db.emplace(store, nullptr, kShort);
    ASSERT_EQ(db->InitCallHandlerDb(), 1);
  }
  void TearDown() override {
    if (db) db->ShutdownCallHandlerDb();
  }

  void SetUpMissed(MissedCalls& m, const Qualified& q) {
    // The owner's node decides which qualified ids count as its own. Each group carries a short
    // and a long name, and the long name is the one shown on a row.
    m.SetOwner({kOwnId, q.node, "200", "Centralino"});
    m.SetGroups({{kGroupA, "Ricev", "Ricevimento"}, {kGroupB, "Ristoro", "Ristorante e bar"}});
  }

  // A missed row: id, number, name, time, ExtId, Flags, group, call id
  // (100 + id unless given; "NULL" hides the row).
  bool Row(int id, const std::string& number, const std::string& name, const std::string& time,
           int extId, int flags, int group, std::string callId = "") {
    // The call id is spliced in unquoted, so passing "NULL" stores SQL NULL. Occurrences are id %
    // 3 + 1, which gives row 1 the value 2 checked further down. Text values go inside single
    // quotes as given, so callers pass text with no single quote.
    if (callId.empty()) callId = std::to_string(100 + id);
    return probe->Exec(
        "INSERT INTO `missed` (`Id`,`CallerNumber`,`CallerName`,`CallTime`,`ExtId`,`Flags`,"
        "`GroupId`,`Occurrences`,`CallId`) VALUES (" +
        std::to_string(id) + ",'" + number + "','" + name + "','" + time + "'," +
        std::to_string(extId) + "," + std::to_string(flags) + "," + std::to_string(group) + "," +
        std::to_string(id % 3 + 1) + "," + callId + ")");
  }
  std::optional<std::string> Flag() {
    return probe->Value("SELECT `TimeStamp` FROM `missed_flag` WHERE `Id`=1");
  }
  // `what` is an SQL expression spliced into the SELECT. CONCAT is used to read several columns as
  // one string.
  std::optional<std::string> Of(int id, const std::string& what) {
    return probe->Value("SELECT " + what + " FROM `missed` WHERE `Id`=" + std::to_string(id));
  }

  test::DbServer server;
  std::string schema;
  std::optional<test::DbProbe> probe;
  MemorySettingsStore store;
  std::optional<CallHandlerDb> db;
};

// Only the fields the ordering and icon checks compare, so the whole list can be tested with one
// EXPECT_EQ.
struct Shown {
  uint32_t id;
  MissedIcon icon;
  std::string group;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> ShownRows(const MissedCalls& m) {
  std::vector<Shown> out;
  for (const MissedRow& r : m.Snapshot()) out.push_back({r.id, r.icon, r.group});
  return out;
}

// Icons follow Flags and ExtId. Row 1 (0, 0) is free. Row 2 (1, own) is served by the owner. Row 3
// (1, 4242) is served by someone else. Row 4 (2, 4242) is claimed. Rows come in CallTime order, so
// row 3 at 09:00 leads.
TEST_F(MissedCallsTest, OwnGroupsInTimeOrderWithIconsForNodeZeroAndThree) {
  struct Case {
    Qualified q;
    std::vector<Shown> shown;
  };
  const Case cases[] = {
      {kNode0,
       {{3, MissedIcon::kServedOther, "Ricevimento"},
        {1, MissedIcon::kFree, "Ricevimento"},
        {2, MissedIcon::kServedOwn, "Ristorante e bar"},
        {4, MissedIcon::kClaimed, "Ricevimento"},
        // ExtId unqualified: the same as qualified with node 0.
        {7, MissedIcon::kServedOwn, "Ristorante e bar"}}},
      {kNode3,
       {{3, MissedIcon::kServedOther, "Ricevimento"},
        {1, MissedIcon::kFree, "Ricevimento"},
        {2, MissedIcon::kServedOwn, "Ristorante e bar"},
        {4, MissedIcon::kClaimed, "Ricevimento"},
        {7, MissedIcon::kServedOther, "Ristorante e bar"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.q.node));
    // Both cases reuse the same row ids, so the table is emptied first.
    ASSERT_TRUE(probe->Exec("DELETE FROM `missed`"));
    ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, c.q.groupA));
    ASSERT_TRUE(Row(2, "0612", "Due", "2026-12-13 10:02:00", c.q.own, 1, c.q.groupB));
    ASSERT_TRUE(Row(3, "0613", "Tre", "2026-12-13 09:00:00", 4242, 1, c.q.groupA));
    ASSERT_TRUE(Row(4, "0614", "Quattro", "2026-12-13 10:04:00", 4242, 2, c.q.groupA));
    // The group's raw id and a group the extension is not in: not shown.
    ASSERT_TRUE(Row(5, "0615", "Cinque", "2026-12-13 10:05:00", 0, 0, kGroupA));
    ASSERT_TRUE(Row(6, "0616", "Sei", "2026-12-13 10:06:00", 0, 0, c.q.other));
    // ExtId holds the raw 0x8010. That equals the node 0 qualified own id but not node 3's 0x8C10,
    // so the icon flips between the two cases.
    ASSERT_TRUE(Row(7, "0617", "Sette", "2026-12-13 10:07:00", kOwnId, 1, c.q.groupB));
    MissedCalls m(*db);
    SetUpMissed(m, c.q);
    ASSERT_EQ(m.LoadMissedCalls(), MissedLoad::kLoaded);
    EXPECT_EQ(ShownRows(m), c.shown);
    EXPECT_EQ(m.LastSeen(), 10u);
    const auto row = m.Find(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->number, "0611");
    EXPECT_EQ(row->name, "Uno");
    EXPECT_EQ(row->callTime, "2026-12-13 10:01:00");
    EXPECT_EQ(row->occurrences, "2");
    // groupId is reported in raw form even though the row stores the qualified group id.
    EXPECT_EQ(row->groupId, kGroupA);
  }
}

TEST_F(MissedCallsTest, RowsWithNullsAreLeftOut) {
  // Every column the load reads is made nullable, plus ExtNum, which the load does not read.
  for (const char* column : {"`CallerNumber` VARCHAR(64)", "`CallerName` VARCHAR(128)",
                             "`CallTime` DATETIME", "`ExtId` INT", "`Flags` INT", "`GroupId` INT",
                             "`ExtNum` VARCHAR(64)", "`Occurrences` INT"}) {
    ASSERT_TRUE(probe->Exec(std::string("ALTER TABLE `missed` MODIFY ") + column + " NULL"));
  }
  const int g = kNode0.groupA;
  ASSERT_TRUE(Row(1, "0611", "Intera", "2026-12-13 10:01:00", 0, 0, g, "11"));
  const char* nulls[] = {"`CallerNumber`", "`CallerName`", "`CallTime`",    "`ExtId`",
                         "`Flags`",        "`GroupId`",    "`Occurrences`", "`CallId`"};
  int id = 2;
  // Rows 2 through 9 each have one read column set to NULL, and every one of them must be dropped.
  for (const char* column : nulls) {
    ASSERT_TRUE(Row(id, "0612", "Nulla", "2026-12-13 10:02:00", 0, 0, g, "12"));
    ASSERT_TRUE(probe->Exec(std::string("UPDATE `missed` SET ") + column +
                            "=NULL WHERE `Id`=" + std::to_string(id)));
    ++id;
  }
  // A column that is not read may be NULL.
  ASSERT_TRUE(Row(id, "0613", "Senza interno", "2026-12-13 10:03:00", 0, 0, g, "13"));
  ASSERT_TRUE(probe->Exec("UPDATE `missed` SET `ExtNum`=NULL WHERE `Id`=" + std::to_string(id)));
  MissedCalls m(*db);
  SetUpMissed(m, kNode0);
  ASSERT_EQ(m.LoadMissedCalls(), MissedLoad::kLoaded);
  std::vector<uint32_t> ids;
  for (const auto& r : m.Snapshot()) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, static_cast<uint32_t>(id)}));
}

TEST_F(MissedCallsTest, LoadRunsUnderOnlyFullGroupBy) {
  ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, kNode0.groupA));
  // The global mode is saved and then restored before any expectation, so a failing load still
  // leaves the server as it was for later tests.
  const auto mode = probe->Value("SELECT @@GLOBAL.sql_mode");
  ASSERT_TRUE(mode);
  ASSERT_TRUE(
      probe->Exec("SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',ONLY_FULL_GROUP_BY')"));
  MissedCalls m(*db);
  SetUpMissed(m, kNode0);
  // Results are captured while the strict mode is on and checked only after the restore.
  const MissedLoad loaded = m.LoadMissedCalls();
  const size_t size = m.Size();
  ASSERT_TRUE(probe->Exec("SET GLOBAL sql_mode = '" + *mode + "'"));
  EXPECT_EQ(loaded, MissedLoad::kLoaded);
  EXPECT_EQ(size, 1u);
}

TEST_F(MissedCallsTest, AFailedReloadKeepsTheRows) {
  ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, kNode0.groupA));
  ASSERT_TRUE(Row(2, "0612", "Due", "2026-12-13 10:02:00", 0, 0, kNode0.groupB));
  MissedCalls m(*db);
  SetUpMissed(m, kNode0);
  int reloads = 0;
  // Counts reload notices. After one successful load and two failed ones, the count stays at 1.
  m.SetObserver([&](const MissedChange& c) { reloads += c.kind == MissedChange::kReload; });
  ASSERT_EQ(m.LoadMissedCalls(), MissedLoad::kLoaded);
  // Hiding the table makes every load fail. Moving the counter to 11 gives the next check a change
  // to react to.
  ASSERT_TRUE(
      probe->Exec("RENAME TABLE `missed` TO `missed_away`; "
                  "UPDATE `missed_flag` SET `TimeStamp`=11"));
  EXPECT_EQ(m.LoadMissedCalls(), MissedLoad::kDbFailed);
  // The check reads 11, tries a reload that fails, and keeps the 2 rows of the last good load.
  const MissedCheck check = m.CheckMissedFlag();
  EXPECT_TRUE(check.read);
  EXPECT_TRUE(check.reloaded);
  EXPECT_EQ(check.load, MissedLoad::kDbFailed);
  EXPECT_EQ(m.Size(), 2u);
  EXPECT_EQ(reloads, 1);
  // The counter of the failed load is not taken: the next check loads.
  EXPECT_EQ(m.LastSeen(), 10u);
  // The table comes back without row 2. LastSeen is still 10, so the check reloads and ends at 1
  // row and counter 11.
  ASSERT_TRUE(
      probe->Exec("RENAME TABLE `missed_away` TO `missed`; DELETE FROM `missed` WHERE "
                  "`Id`=2"));
  EXPECT_TRUE(m.CheckMissedFlag().reloaded);
  EXPECT_EQ(m.Size(), 1u);
  EXPECT_EQ(m.LastSeen(), 11u);
}

TEST_F(MissedCallsTest, CheckReloadsOnlyWhenTheCounterMoved) {
  ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, kNode0.groupA));
  MissedCalls m(*db);
  SetUpMissed(m, kNode0);
  // Nothing loaded yet: the first check loads.
  MissedCheck check = m.CheckMissedFlag();
  EXPECT_TRUE(check.reloaded);
  EXPECT_EQ(m.Size(), 1u);
  // The row is added without moving the counter, so the next check reads the counter but does not
  // reload.
  ASSERT_TRUE(Row(2, "0612", "Due", "2026-12-13 10:02:00", 0, 0, kNode0.groupA));
  check = m.CheckMissedFlag();
  EXPECT_TRUE(check.read);
  EXPECT_FALSE(check.reloaded);
  EXPECT_EQ(m.Size(), 1u);
  ASSERT_TRUE(db->BumpMissedFlag());
  EXPECT_TRUE(m.CheckMissedFlag().reloaded);
  EXPECT_EQ(m.Size(), 2u);
  // Any change counts, also one backwards.
  ASSERT_TRUE(probe->Exec("UPDATE `missed_flag` SET `TimeStamp`=3"));
  EXPECT_TRUE(m.CheckMissedFlag().reloaded);
  // No counter at all: nothing to compare, nothing reloaded.
  ASSERT_TRUE(probe->Exec("DELETE FROM `missed_flag`"));
  check = m.CheckMissedFlag();
  EXPECT_FALSE(check.read);
  EXPECT_FALSE(check.reloaded);
}

TEST_F(MissedCallsTest, ChecksOnTheDatabaseThreadRunOneAtATime) {
  ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, kNode0.groupA));
  MissedCalls m(*db);
  SetUpMissed(m, kNode0);
  std::promise<void> release;
  // The database thread is kept busy until release is set, so the first check stays queued and
  // pending.
  db->Post([f = release.get_future().share()] { f.wait(); });
  std::promise<MissedCheck> first;
  const auto caller = std::this_thread::get_id();
  std::thread::id ranOn;
  ASSERT_TRUE(m.CheckMissedFlagLater([&](MissedCheck c) {
    ranOn = std::this_thread::get_id();
    first.set_value(c);
  }));
  // While the first check is pending, a second one is refused and its callback must never run.
  EXPECT_FALSE(m.CheckMissedFlagLater([](MissedCheck) { ADD_FAILURE() << "a second check ran"; }));
  // Nothing is loaded until the queued check has run.
  EXPECT_EQ(m.Size(), 0u);
  release.set_value();
  const MissedCheck c = first.get_future().get();
  EXPECT_TRUE(c.reloaded);
  // The callback runs on the database thread, not on the test thread.
  EXPECT_NE(ranOn, caller);
  // After Drain, the row loaded by the check shows up in Size.
  m.Drain();
  EXPECT_EQ(m.Size(), 1u);
  std::promise<void> again;
  // Once the first check has finished, a new one is accepted again.
  EXPECT_TRUE(m.CheckMissedFlagLater([&](MissedCheck) { again.set_value(); }));
  again.get_future().get();
}

// Eight MissedCalls share one handler, each with owner id 0x10 + i, node 0 and number 200 + i. A
// shared future releases all threads at once so their claims race on row 1.
TEST_F(MissedCallsTest, OfOperatorsClaimingAtOnceOnlyOneWins) {
  ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, kNode0.groupA));
  constexpr int kOperators = 8;
  std::vector<std::unique_ptr<MissedCalls>> operators;
  for (int i = 0; i < kOperators; ++i) {
    operators.push_back(std::make_unique<MissedCalls>(*db));
    operators.back()->SetOwner({static_cast<uint16_t>(0x10 + i), 0, std::to_string(200 + i), "Op"});
  }
  std::vector<ClaimResult> results(kOperators);
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  std::vector<std::thread> threads;
  for (int i = 0; i < kOperators; ++i) {
    threads.emplace_back([&, i] {
      start.wait();
      results[static_cast<size_t>(i)] = operators[static_cast<size_t>(i)]->ClaimMissedCall(1);
    });
  }
  go.set_value();
  for (auto& t : threads) t.join();
  int won = -1;
  for (int i = 0; i < kOperators; ++i) {
    if (results[static_cast<size_t>(i)] == ClaimResult::kClaimed) {
      EXPECT_EQ(won, -1) << "two operators claimed the same call";
      won = i;
    } else {
      EXPECT_EQ(results[static_cast<size_t>(i)], ClaimResult::kRefused);
    }
  }
  ASSERT_NE(won, -1);
  // The winner's own id and number must be the ones stored with Flags 2.
  EXPECT_EQ(Of(1, "CONCAT(`Flags`,':',`ExtId`,':',`ExtNum`)"),
            "2:" + std::to_string(0x10 + won) + ":" + std::to_string(200 + won));
}

TEST_F(MissedCallsTest, ClaimsOnlyAFreeRow) {
  const int g = kNode3.groupA;
  ASSERT_TRUE(Row(1, "0611", "Libera", "2026-12-13 10:01:00", 0, 0, g));
  ASSERT_TRUE(Row(2, "0612", "Servita", "2026-12-13 10:02:00", 4242, 1, g));
  ASSERT_TRUE(Row(3, "0613", "Presa", "2026-12-13 10:03:00", 4242, 2, g));
  ASSERT_TRUE(Row(4, "0614", "Strana", "2026-12-13 10:04:00", 0, 7, g));
  MissedCalls m(*db);
  SetUpMissed(m, kNode3);
  // The owner's number and name hold double quotes, a single quote and a backslash, which must be
  // stored exactly as given.
  m.SetOwner({kOwnId, 3, "2\"0'0\\", "Centr\"alino"});
  struct Case {
    uint32_t id;
    ClaimResult result;
    std::string after;  // Flags:ExtId:ExtNum:ExtName
  };
  // Only row 1 is free. A second claim of it is refused and leaves the first owner's values in
  // place. Rows with Flags 1, 2 or 7 are refused unchanged. Id 99 has no row, so Of yields nothing
  // and the expected text is empty.
  const Case cases[] = {
      {1, ClaimResult::kClaimed, "2:" + std::to_string(kNode3.own) + ":2\"0'0\\:Centr\"alino"},
      {1, ClaimResult::kRefused, "2:" + std::to_string(kNode3.own) + ":2\"0'0\\:Centr\"alino"},
      {2, ClaimResult::kRefused, "1:4242::"},
      {3, ClaimResult::kRefused, "2:4242::"},
      {4, ClaimResult::kRefused, "7:0::"},
      {99, ClaimResult::kRefused, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(m.ClaimMissedCall(c.id), c.result);
    EXPECT_EQ(Of(static_cast<int>(c.id), "CONCAT(`Flags`,':',`ExtId`,':',`ExtNum`,':',`ExtName`)")
                  .value_or(""),
              c.after);
  }
}

// The rows are loaded before row 4 is taken in the database. Row 4 therefore still looks free
// locally, and only the claim in the database refuses it.
TEST_F(MissedCallsTest, CallBackClaimsAndBumpsOnlyWhatCanBeDialled) {
  const int g = kNode0.groupA;
  ASSERT_TRUE(Row(1, "+39 06-1234 5678", "Uno", "2026-12-13 10:01:00", 0, 0, g));
  ASSERT_TRUE(Row(2, "Privato", "Due", "2026-12-13 10:02:00", 0, 0, g));
  ASSERT_TRUE(Row(3, "0613", "Tre", "2026-12-13 10:03:00", 4242, 2, g));
  ASSERT_TRUE(Row(4, "0614", "Quattro", "2026-12-13 10:04:00", 0, 0, g));
  MissedCalls m(*db);
  SetUpMissed(m, kNode0);
  ASSERT_EQ(m.LoadMissedCalls(), MissedLoad::kLoaded);
  // Another operator takes row 4 after the load.
  ASSERT_TRUE(probe->Exec("UPDATE `missed` SET `Flags`=2, `ExtId`=4242 WHERE `Id`=4"));
  struct Case {
    uint32_t id;
    CallBackResult::Status status;
    std::string digits;
    std::string flags;
    std::string counter;
  };
  // Row 1 keeps only its digits, so "+39 06-1234 5678" dials 390612345678. Only that claim moves
  // the counter from 10 to 11. Row 2 has no digits, so it is neither claimed nor bumped. Row 3 is
  // already claimed in the loaded rows.
  const Case cases[] = {
      {1, CallBackResult::kDial, "390612345678", "2", "11"},
      {2, CallBackResult::kNoDigits, "", "0", "11"},
      {3, CallBackResult::kNotFree, "", "2", "11"},
      {4, CallBackResult::kRefused, "", "2", "11"},
      {77, CallBackResult::kNoRow, "", "", "11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CallBackResult r = m.CallBack(c.id);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.digits, c.digits);
    EXPECT_EQ(Of(static_cast<int>(c.id), "`Flags`").value_or(""), c.flags);
    EXPECT_EQ(Flag(), c.counter);
  }
  // The refused callback leaves the other operator's ExtId on row 4.
  EXPECT_EQ(Of(4, "`ExtId`"), "4242");
}

TEST_F(MissedCallsTest, DeleteMarksTheCallsRowWhenThereIsOneAndBumpsOnce) {
  ASSERT_TRUE(
      probe->Exec("INSERT INTO `calls` (`Id`,`CallTime`,`Number`,`Flags`) VALUES "
                  "(10,'2026-12-13 10:01:00','0611',0),(11,'2026-12-13 10:02:00','0612',0)"));
  const int g = kNode0.groupA;
  struct Case {
    std::string what;
    std::vector<uint32_t> ids;
    size_t deleted;
    size_t marked;
    std::string counter;
  };
  // Each successful delete call moves the counter by one, whatever the number of rows, so three
  // rows at once go from 13 to 14. A delete that removes nothing leaves it at 14. Only call ids 10
  // and 11 have a row in `calls`.
  const Case cases[] = {
      {"with a calls row", {1}, 1, 1, "11"}, {"call id without its row", {2}, 1, 0, "12"},
      {"no call id", {3}, 1, 0, "13"},       {"several at once", {4, 5, 6}, 3, 1, "14"},
      {"gone already", {1}, 0, 0, "14"},
  };
  // Call ids 99 and 98 point at no `calls` row, and "NULL" stores no call id at all.
  ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, g, "10"));
  ASSERT_TRUE(Row(2, "0612", "Due", "2026-12-13 10:02:00", 0, 0, g, "99"));
  ASSERT_TRUE(Row(3, "0613", "Tre", "2026-12-13 10:03:00", 0, 0, g, "NULL"));
  ASSERT_TRUE(Row(4, "0614", "Quattro", "2026-12-13 10:04:00", 0, 0, g, "11"));
  ASSERT_TRUE(Row(5, "0615", "Cinque", "2026-12-13 10:05:00", 0, 0, g, "98"));
  ASSERT_TRUE(Row(6, "0616", "Sei", "2026-12-13 10:06:00", 0, 0, g, "NULL"));
  ASSERT_TRUE(Row(7, "0617", "Sette", "2026-12-13 10:07:00", 0, 0, g, "11"));
  MissedCalls m(*db);
  SetUpMissed(m, kNode0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DeleteResult r = m.DeleteMissedCalls(c.ids);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.deleted, c.deleted);
    EXPECT_EQ(r.callsMarked, c.marked);
    EXPECT_EQ(r.bumped, c.deleted > 0);
    EXPECT_EQ(Flag(), c.counter);
  }
  EXPECT_EQ(probe->Value("SELECT GROUP_CONCAT(`Id` ORDER BY `Id`) FROM `missed`"), "7");
  // Both `calls` rows end with Flags 5, one set through row 1 and the other through row 4.
  EXPECT_EQ(probe->Value("SELECT GROUP_CONCAT(CONCAT(`Id`,':',`Flags`) ORDER BY `Id`) FROM "
                         "`calls`"),
            "10:5,11:5");
  // The call's row cannot be marked: the missed row stays with its key.
  ASSERT_TRUE(probe->Exec("RENAME TABLE `calls` TO `calls_away`"));
  // The delete removes nothing, reports no bump, and leaves the counter at 14.
  const DeleteResult failed = m.DeleteMissedCalls({7});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.deleted, 0u);
  EXPECT_FALSE(failed.bumped);
  EXPECT_EQ(probe->Value("SELECT `CallId` FROM `missed` WHERE `Id`=7"), "11");
  EXPECT_EQ(Flag(), "14");
}

TEST_F(MissedCallsTest, ANameShowsOnlyAfterTheInsert) {
  ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, kNode0.groupA));
  MissedCalls m(*db);
  SetUpMissed(m, kNode0);
  ASSERT_EQ(m.LoadMissedCalls(), MissedLoad::kLoaded);
  std::vector<uint64_t> updated;
  m.SetObserver([&](const MissedChange& c) {
    if (c.kind == MissedChange::kUpdated) updated.push_back(c.key);
  });
  // Double quotes, single quotes and backslashes must reach `newbook` and the shown name exactly
  // as given.
  const std::string tricky = "Rossi \"Mario\" 'l\\'amico' \\";
  struct Case {
    uint32_t id;
    std::string name;
    AddNameResult result;
    std::string shown;
  };
  // Empty, overlong and unknown-id names are refused, and the shown name stays "Uno". Only the
  // accepted name changes it.
  const Case cases[] = {
      {1, "", AddNameResult::kEmpty, "Uno"},
      {1, std::string(400, 'x'), AddNameResult::kTooLong, "Uno"},
      {2, "Nessuno", AddNameResult::kNoRow, "Uno"},
      {1, tricky, AddNameResult::kAdded, tricky},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    EXPECT_EQ(m.AddName(c.id, c.name), c.result);
    EXPECT_EQ(m.Find(1)->name, c.shown);
  }
  EXPECT_EQ(probe->Value("SELECT CONCAT(`Number`,'|',`Name`) FROM `newbook`"), "0611|" + tricky);
  EXPECT_EQ(probe->Value("SELECT COUNT(*) FROM `newbook`"), "1");
  // Only the accepted name sends an update notice, keyed by row id 1.
  EXPECT_EQ(updated, (std::vector<uint64_t>{1}));
  // The table refuses: the row keeps its name.
  ASSERT_TRUE(probe->Exec("DROP TABLE `newbook`"));
  EXPECT_EQ(m.AddName(1, "Altro"), AddNameResult::kDbFailed);
  EXPECT_EQ(m.Find(1)->name, tricky);
}

TEST_F(MissedCallsTest, IdleReleasesTheClaimButNotAServedCall) {
  const int g = kNode3.groupA;
  ASSERT_TRUE(Row(1, "0611", "Uno", "2026-12-13 10:01:00", 0, 0, g));
  MissedCalls m(*db);
  SetUpMissed(m, kNode3);
  ASSERT_EQ(m.LoadMissedCalls(), MissedLoad::kLoaded);
  // The callback claims row 1, setting Flags 2 with the node 3 qualified own id.
  ASSERT_EQ(m.CallBack(1).status, CallBackResult::kDial);
  EXPECT_EQ(Of(1, "`Flags`"), "2");
  // The callback ends: the phone becomes idle.
  EXPECT_EQ(db->ReleaseClaimedMissedCalls(kOwnId, 3), 1u);
  EXPECT_EQ(Of(1, "CONCAT(`Flags`,':',`ExtId`)"), "0:0");
  ASSERT_EQ(m.LoadMissedCalls(), MissedLoad::kLoaded);
  ASSERT_EQ(m.CallBack(1).status, CallBackResult::kDial);
  // The call handler application marks it served meanwhile.
  ASSERT_TRUE(probe->Exec("UPDATE `missed` SET `Flags`=1 WHERE `Id`=1"));
  // A served row (Flags 1) is not a claim, so nothing is released and ExtId keeps the qualified
  // own id 0x8C10.
  EXPECT_EQ(db->ReleaseClaimedMissedCalls(kOwnId, 3), 0u);
  EXPECT_EQ(Of(1, "CONCAT(`Flags`,':',`ExtId`)"), "1:" + std::to_string(kNode3.own));
  ASSERT_EQ(m.LoadMissedCalls(), MissedLoad::kLoaded);
  EXPECT_EQ(m.Find(1)->icon, MissedIcon::kServedOwn);
}

// The group table from the PBX's data memory (no database needed).
TEST(MissedGroupsTest, GroupsOfTheOwnExtensionHoweverMany) {
  pbxsim::Scenario s;
  // The own extension 0x10 is a member of all 25 generated groups, alongside 0x11.
  s.AddExtension(0x10, "200").password = "1234";
  std::vector<MissedGroup> expected;
  for (uint16_t i = 0; i < 25; ++i) {
    const uint16_t id = static_cast<uint16_t>(0x7100 + i);
    s.AddGroup({id, "G" + std::to_string(i), "Gruppo " + std::to_string(i), {0x11, 0x10}});
    expected.push_back({id, "G" + std::to_string(i), "Gruppo " + std::to_string(i)});
  }
  // 0x7200 lacks 0x10 and is left out. 0x7201 is kept even though its long name is empty.
  s.AddGroup({0x7200, "Altri", "Non nostro", {0x11, 0x12}});
  s.AddGroup({0x7201, "Senza", "", {0x10}});
  expected.push_back({0x7201, "Senza", ""});
  // The member list's last id without its NUL; a label too long is cut.
  s.SetRawRecord(0x7202, 0x2401, {'E', 't', 'i', 'c', 'h', 'e', 't', 't', 'a', 'X', 0});
  s.SetRawRecord(0x7202, 0x2402, {'U', 'l', 't', 'i', 'm', 'o', 0});
  // The member list ends with "10" and no terminating NUL, yet 0x10 must still be found as a
  // member.
  s.SetRawRecord(0x7202, 0x2404, {'1', '1', 0, '1', '0'});
  // "EtichettaX" is cut to its first nine characters.
  expected.push_back({0x7202, "Etichetta", "Ultimo"});
  // The own id only as a prefix of a longer id: not a member.
  s.SetRawRecord(0x7203, 0x2401, {'P', 0});
  s.SetRawRecord(0x7203, 0x2404, {'1', '0', '0', 0});
  pbxsim::Simulator sim(std::move(s));
  ASSERT_TRUE(sim.Start(0));
  LinkClient link;
  link.SetReplyTimeout(2000ms);
  link.SetPbxAddress("127.0.0.1", sim.Port());
  ASSERT_TRUE(link.OpenLink());
  // Expected order: the 25 generated groups, then 0x7201, then 0x7202. The non-member groups
  // 0x7200 and 0x7203 do not appear.
  const auto groups = LoadMissedGroups(link, 0x10);
  ASSERT_TRUE(groups);
  EXPECT_EQ(*groups, expected);
  link.Close();
  // No PBX: no table.
  EXPECT_FALSE(LoadMissedGroups(link, 0x10));
}

}  // namespace
}  // namespace zy
