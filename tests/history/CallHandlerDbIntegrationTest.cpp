// The database module against a real server: the start-up results, the
// change counter, the release of claims, escaped texts, refused statements,
// servers that refuse or never answer, and rows shorter than asked for.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "history/CallHandlerDb.h"
#include "support/DbServer.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Short enough that a dead server costs a test a few seconds.
constexpr DbTimeouts kShort{1s, 1s, 1s};

// A TCP listener on 127.0.0.1: silent (connections are taken by the kernel
// and never answered) or, once closed, a port that refuses.
class Listener {
 public:
  // Binding with port 0 lets the kernel choose a free port; getsockname then reads back the chosen
  // one. If any of bind, listen or getsockname fails, port_ stays 0.
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The backlog of 16 lets the kernel complete TCP handshakes without any accept, so a client
    // connects but never hears a reply and must run into its own time-out.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
      port_ = ntohs(a.sin_port);
    }
  }
  ~Listener() { Close(); }
  // Safe to call twice: fd_ is -1 after the first call, and the destructor calls it again.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  uint16_t Port() const { return port_; }

 private:
  // -1 while no socket is open.
  int fd_ = -1;
  // 0 means the listener could not be set up.
  uint16_t port_ = 0;
};

class CallHandlerDbTest : public ::testing::Test {
 protected:
  // Skips or stops unless a database server is configured, then gives each test a fresh schema of
  // its own, a probe connection into it and a settings store that points the module at that
  // schema.
  void SetUp() override {
    ZY_REQUIRE_DB_SERVER(server);
    schema = test::SchemaNameForTest();
    // A failed assertion in SetUp ends the test before its body runs, so no test body runs against
    // a schema it could not create.
    ASSERT_TRUE(test::FreshSchema(server, schema));
    // The probe is built in place only once the schema exists, which is why it is held in an
    // optional.
    probe.emplace(server, schema);
    test::WriteCallHandlerSettings(store, server, schema);
  }
  // The counter row with `Id` 1, read back as text, so the tests compare it with literals such as
  // "2".
  std::optional<std::string> Flag() {
    return probe->Value("SELECT `TimeStamp` FROM `missed_flag` WHERE `Id`=1");
  }

  test::DbServer server;
  // Unique per test, so the tests never see each other's rows.
  std::string schema;
  std::optional<test::DbProbe> probe;
  // Holds the full, valid settings that WriteCallHandlerSettings wrote; tests change single
  // entries in it before a Restart.
  MemorySettingsStore store;
};

// Each case removes some settings or changes some values and expects one start-up code: 1 when all
// is well, 0 when the switch is absent or is anything but "1", -1 to -5 for the first absent
// setting in the order address, port, user, password, schema, and -7 when the connection fails.
TEST_F(CallHandlerDbTest, InitResultsFollowTheSettingsInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string_view> missing;
    std::vector<std::pair<std::string_view, std::string>> changed;
    int expected;
  };
  const Case cases[] = {
      {"all there", {}, {}, 1},
      {"switch missing", {kSettingCallHandler}, {}, 0},
      {"switch 0", {}, {{kSettingCallHandler, "0"}}, 0},
      {"switch 2", {}, {{kSettingCallHandler, "2"}}, 0},
      {"switch text", {}, {{kSettingCallHandler, "yes"}}, 0},
      {"address missing", {kSettingChIpAddress}, {}, -1},
      {"port missing", {kSettingChPort}, {}, -2},
      {"user missing", {kSettingChUser}, {}, -3},
      {"password missing", {kSettingChPassword}, {}, -4},
      {"schema missing", {kSettingChSchema}, {}, -5},
      {"the first missing decides",
       {kSettingChSchema, kSettingChIpAddress, kSettingChUser},
       {},
       -1},
      {"wrong password", {}, {{kSettingChPassword, "wrong"}}, -7},
      {"unknown schema", {}, {{kSettingChSchema, "zy_no_such_schema"}}, -7},
      {"unknown user", {}, {{kSettingChUser, "nobody"}}, -7},
      // A port no connection may use is not cut to 16 bits.
      {"port above 65535", {}, {{kSettingChPort, std::to_string(server.port + 65536)}}, -7},
      {"negative port", {}, {{kSettingChPort, "-1"}}, -7},
      // "localhost" goes to the configured port over TCP, not to a local
      // socket.
      {"localhost", {}, {{kSettingChIpAddress, "localhost"}}, 1},
      {"port with trailing text", {}, {{kSettingChPort, std::to_string(server.port) + "x"}}, 1},
  };
  // Fresh stores in every case, so no case inherits another's changes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `all` holds every setting plus the case's changes; `s` receives copies of all of them except
    // the names the case lists as missing.
    MemorySettingsStore all;
    test::WriteCallHandlerSettings(all, server, schema);
    for (const auto& [name, value] : c.changed) ASSERT_TRUE(WriteSetting(all, name, value).ok());
    MemorySettingsStore s;
    // In the "first missing decides" case, schema, address and user are absent and the result is
    // -1, so the address is judged before the other two.
    for (std::string_view name : {kSettingCallHandler, kSettingChIpAddress, kSettingChPort,
                                  kSettingChUser, kSettingChPassword, kSettingChSchema}) {
      std::string value;
      // Missing names are skipped before ReadSetting, so they are never copied into `s`.
      if (std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end()) continue;
      ASSERT_TRUE(ReadSetting(all, name, value));
      ASSERT_TRUE(WriteSetting(s, name, value).ok());
    }
    // No link state here; kShort keeps the -7 cases to a few seconds each.
    CallHandlerDb db(s, nullptr, kShort);
    EXPECT_EQ(db.InitCallHandlerDb(), c.expected);
    EXPECT_EQ(db.Active(), c.expected == 1);
    // Only an active module opens connections.
    EXPECT_EQ(db.OpenConnection() != nullptr, c.expected == 1);
  }
}

// Every Restart stops and starts again; the counter writes from both good runs add up to "2", and
// neither the failed run nor the stopped module writes anything further.
TEST_F(CallHandlerDbTest, TwoLoginsInOneRunRestartTheLibrary) {
  CallHandlerDb db(store, nullptr, kShort);
  EXPECT_EQ(db.Restart(), 1);
  EXPECT_TRUE(db.BumpMissedFlag());
  // The second "Entra...": shut down, then start again.
  EXPECT_EQ(db.Restart(), 1);
  EXPECT_TRUE(db.Active());
  EXPECT_TRUE(db.BumpMissedFlag());
  EXPECT_EQ(Flag(), "2");
  // A failed start after a good one leaves the module off and unconnected.
  ASSERT_TRUE(WriteSetting(store, kSettingChPassword, "wrong").ok());
  // The password is the only setting changed, so -7 comes from the connection being refused.
  EXPECT_EQ(db.Restart(), -7);
  EXPECT_FALSE(db.Active());
  EXPECT_FALSE(db.BumpMissedFlag());
  // Restoring the server's own password makes the next Restart succeed again, so Stop is tested on
  // a running module.
  ASSERT_TRUE(WriteSetting(store, kSettingChPassword, server.password).ok());
  EXPECT_EQ(db.Restart(), 1);
  db.Stop();
  EXPECT_FALSE(db.Active());
  EXPECT_FALSE(db.BumpMissedFlag());
  EXPECT_EQ(Flag(), "2");
}

// Each case prepares the counter row (or none), bumps once and expects the new value: an absent
// row or a NULL counts as 0, and 4294967295 plus one wraps to 0 in 32 bits.
TEST_F(CallHandlerDbTest, BumpRaisesTheCounterFromWhatIsThere) {
  struct Case {
    const char* before;  // statement that prepares missed_flag; empty: no row
    const char* after;
  };
  const Case cases[] = {
      {"", "1"},
      {"INSERT INTO `missed_flag` VALUES (1, NULL)", "1"},
      {"INSERT INTO `missed_flag` VALUES (1, 41)", "42"},
      {"INSERT INTO `missed_flag` VALUES (1, 4294967295)", "0"},
      // Decimal only: a leading zero is not octal.
      {"INSERT INTO `missed_flag` VALUES (1, 10)", "11"},
  };
  CallHandlerDb db(store, nullptr, kShort);
  // The loop below needs a connected module, so a failed start stops the test here.
  ASSERT_EQ(db.InitCallHandlerDb(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    // Every case starts from an empty table; the COUNT check then shows that a bump always leaves
    // exactly one row and never inserts a second.
    ASSERT_TRUE(probe->Exec("DELETE FROM `missed_flag`"));
    // An empty `before` text means the case runs with no row at all.
    if (*c.before) {
      ASSERT_TRUE(probe->Exec(c.before));
    }
    EXPECT_TRUE(db.BumpMissedFlag());
    EXPECT_EQ(Flag(), c.after);
    EXPECT_EQ(probe->Value("SELECT COUNT(*) FROM `missed_flag`"), "1");
  }
  // From empty: inserted with 1, then updated to 2.
  ASSERT_TRUE(probe->Exec("DELETE FROM `missed_flag`"));
  EXPECT_TRUE(db.BumpMissedFlag());
  EXPECT_TRUE(db.BumpMissedFlag());
  EXPECT_EQ(Flag(), "2");
}

// Of five claimed rows, only 1 and 5 carry both the qualified own id and `Flags` 2. Row 2 has the
// unqualified id, row 3 has `Flags` 1 and row 4 belongs to another extension. Those three stay as
// they are.
TEST_F(CallHandlerDbTest, ReleaseGivesBackOnlyTheOwnQualifiedClaims) {
  constexpr uint16_t kOwnId = 0x8123;
  constexpr uint8_t kNode = 3;
  const uint16_t own = QualifyObjectId(kOwnId, kNode);
  // If the qualified and raw ids were equal, row 2 could not show that the raw id is left alone.
  ASSERT_NE(own, kOwnId);
  const std::string rows =
      "INSERT INTO `missed` (`Id`,`CallerNumber`,`CallTime`,`ExtId`,`ExtNum`,`ExtName`,`Flags`) "
      "VALUES "
      "(1,'0612345','2026-12-13 10:00:00'," +
      std::to_string(own) +
      ",'200','Reception',2),"
      "(2,'0612346','2026-12-13 10:01:00'," +
      std::to_string(kOwnId) +
      ",'200','Reception',2),"
      "(3,'0612347','2026-12-13 10:02:00'," +
      std::to_string(own) +
      ",'200','Reception',1),"
      "(4,'0612348','2026-12-13 10:03:00',4242,'201','Ufficio',2),"
      "(5,'0612349','2026-12-13 10:04:00'," +
      std::to_string(own) +
      ",'200','Reception',2);"
      "INSERT INTO `missed_flag` VALUES (1, 5)";
  ASSERT_TRUE(probe->Exec(rows));
  CallHandlerDb db(store, nullptr, kShort);
  ASSERT_EQ(db.InitCallHandlerDb(), 1);

  // Two rows released; the counter goes from 5 to 6, one bump for the call and not one per row.
  EXPECT_EQ(db.ReleaseClaimedMissedCalls(kOwnId, kNode), 2u);
  // CONCAT gives NULL when any column is NULL, so the expected texts also prove that released rows
  // hold empty `ExtNum` and `ExtName`, not NULL.
  const auto released = probe->Column(
      "SELECT CONCAT(`Id`,':',`ExtId`,':',`ExtNum`,':',`ExtName`,':',`Flags`) FROM `missed` "
      "ORDER BY `Id`");
  ASSERT_TRUE(released);
  const std::vector<std::optional<std::string>> expected = {
      "1:0:::0",
      "2:" + std::to_string(kOwnId) + ":200:Reception:2",
      "3:" + std::to_string(own) + ":200:Reception:1",
      "4:4242:201:Ufficio:2",
      "5:0:::0",
  };
  EXPECT_EQ(*released, expected);
  EXPECT_EQ(Flag(), "6");
  // Nothing left to release: the counter stays.
  EXPECT_EQ(db.ReleaseClaimedMissedCalls(kOwnId, kNode), 0u);
  EXPECT_EQ(Flag(), "6");
}

// Three deferred releases are queued and Stop follows at once; the row is already released when
// Stop returns, and the counter, absent before, reads "1", so only the request that changed a row
// bumped it.
TEST_F(CallHandlerDbTest, ReleaseOnTheDatabaseThreadFinishesBeforeTheLibraryEnds) {
  LinkState state;
  // The link state supplies the id and node that the deferred release qualifies, matching the
  // `ExtId` written below.
  state.ownId = 0x0012;
  state.nodeNumber = 1;
  ASSERT_TRUE(probe->Exec(
      "INSERT INTO `missed` (`Id`,`CallTime`,`ExtId`,`Flags`) VALUES (7,'2026-12-13 10:00:00'," +
      std::to_string(QualifyObjectId(0x0012, 1)) + ",2)"));
  CallHandlerDb db(store, &state, kShort);
  ASSERT_EQ(db.Restart(), 1);
  for (int i = 0; i < 3; ++i) db.ReleaseClaimsLater();
  db.Stop();
  EXPECT_EQ(probe->Value("SELECT `Flags` FROM `missed` WHERE `Id`=7"), "0");
  EXPECT_EQ(Flag(), "1");
}

// Each text goes in as the number and, with " name" appended, as the name. The '|' join must give
// back exactly those bytes, so quotes, backslashes, semicolons, comment marks, percent signs and
// high bytes all have to survive escaping and formatting.
TEST_F(CallHandlerDbTest, TextsReachTheTableUnchanged) {
  const std::string texts[] = {
      "plain",
      "with \"double\" quotes",
      "back\\slash\\",
      "it's",
      "semi;colon",
      "x\"); DELETE FROM `newbook`; -- ",
      "\\\"",
      // Windows-1252: euro, e grave, Y diaeresis, the bytes latin1 leaves
      // undefined elsewhere.
      std::string("Caff\xE8 \x80 \x9F \x81\x8D\x8F\x90\x9D"),
      "100%s %d",
  };
  CallHandlerDb db(store, nullptr, kShort);
  ASSERT_EQ(db.InitCallHandlerDb(), 1);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // An empty table before each text, so the row read back is the one just written.
    ASSERT_TRUE(probe->Exec("DELETE FROM `newbook`"));
    EXPECT_TRUE(db.AddToNewbook(text, text + " name"));
    const auto names = probe->Column("SELECT CONCAT(`Number`, '|', `Name`) FROM `newbook`");
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 1u);
    EXPECT_EQ(names->front(), text + "|" + text + " name");
  }
}

// `fixed` is the template's length without its two "%s" (4 characters). With the 1-character
// number, "just fits" gives fixed + 1 + (limit - fixed - 1) = limit exactly, and the 2-character
// number in "one over" gives limit + 1. No refused statement leaves a partial row.
TEST_F(CallHandlerDbTest, StatementsOverTheLimitAreRefusedWhole) {
  CallHandlerDb db(store, nullptr, kShort);
  ASSERT_EQ(db.InitCallHandlerDb(), 1);
  const size_t fixed = std::string_view(sql::kInsertNewbook).size() - 4;  // without the %s
  struct Case {
    const char* what;
    std::string number;
    std::string name;
    bool written;
  };
  const Case cases[] = {
      {"just fits", "1", std::string(kMaxStatementLength - fixed - 1, 'a'), true},
      {"one over", "12", std::string(kMaxStatementLength - fixed - 1, 'a'), false},
      // Fits before escaping, not after: each quote becomes two characters.
      {"quotes grow", "1", std::string((kMaxStatementLength - fixed) / 2 + 1, '"'), false},
      {"very long", "1", std::string(5000, 'b'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(probe->Exec("DELETE FROM `newbook`"));
    EXPECT_EQ(db.AddToNewbook(c.number, c.name), c.written);
    EXPECT_EQ(probe->Value("SELECT COUNT(*) FROM `newbook`"), c.written ? "1" : "0");
  }
  // The same rule in the builder.
  EXPECT_TRUE(FormatStatement("%s", std::string(kMaxStatementLength, 'x').c_str()));
  EXPECT_FALSE(FormatStatement("%s", std::string(kMaxStatementLength + 1, 'x').c_str()));
}

// A silent port (accepted by the kernel, never answered) and a closed one must both fail start-up
// with -7 and leave the module inactive well within 20 seconds.
TEST_F(CallHandlerDbTest, DeadServersFailWithinTheTimeOuts) {
  Listener silent;
  Listener refusing;
  const uint16_t refusingPort = refusing.Port();
  // Closing frees the port, so nothing listens there any more.
  refusing.Close();
  // Only the silent listener must have bound; a zero port would make the silent case meaningless.
  ASSERT_NE(silent.Port(), 0);
  for (const uint16_t port : {silent.Port(), refusingPort}) {
    SCOPED_TRACE(port);
    ASSERT_TRUE(WriteSetting(store, kSettingChPort, std::to_string(port)).ok());
    CallHandlerDb db(store, nullptr, kShort);
    // steady_clock, so a change of the wall clock cannot distort the measured time.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(db.InitCallHandlerDb(), -7);
    // Two attempts of a one-second time-out each (not the system's minutes).
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_FALSE(db.Active());
  }
}

// Field access on a one-row result: NULL is absent while '' is present and empty; text that is
// empty or not a number gives no unsigned value; an index past the four fields is absent; a second
// Next returns nothing.
TEST_F(CallHandlerDbTest, ShortRowsAndNullsAreAbsent) {
  CallHandlerDb db(store, nullptr, kShort);
  ASSERT_EQ(db.InitCallHandlerDb(), 1);
  auto connection = db.OpenConnection();
  ASSERT_TRUE(connection);
  QueryResult r = db.RunQuery(*connection, "SELECT 7, NULL, '', 'x'");
  ASSERT_TRUE(r.ok);
  ASSERT_TRUE(r.rows);
  EXPECT_EQ(r.rowCount, 1u);
  const auto row = r.rows->Next();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->FieldCount(), 4u);
  EXPECT_EQ(row->Unsigned(0), 7u);
  EXPECT_FALSE(row->Text(1));
  EXPECT_EQ(row->Text(2), "");
  EXPECT_FALSE(row->Unsigned(2));
  EXPECT_FALSE(row->Unsigned(3));
  EXPECT_FALSE(row->Text(4));
  EXPECT_FALSE(row->Text(10));
  EXPECT_FALSE(r.rows->Next());

  // A statement without result reports the rows it changed.
  QueryResult insert = db.RunQuery(
      *connection, "INSERT INTO `calls` (`CallTime`,`Number`) VALUES (NOW(),'1'),(NOW(),'2')");
  EXPECT_TRUE(insert.ok);
  EXPECT_FALSE(insert.rows);
  EXPECT_EQ(insert.affectedRows, 2u);
  // A failing statement: not ok, and the connection stays usable.
  EXPECT_FALSE(db.RunQuery(*connection, "SELECT * FROM `no_such_table`").ok);
  // Several statements in one text: the first result, the connection usable.
  QueryResult two = db.RunQuery(*connection, "SELECT 1; SELECT 2");
  EXPECT_TRUE(two.ok);
  EXPECT_TRUE(db.RunQuery(*connection, "SELECT 3").ok);

  // The heartbeat: no row, NULL, then values.
  EXPECT_FALSE(db.ReadSysTick());
  ASSERT_TRUE(probe->Exec("INSERT INTO `systick` VALUES (1, NULL)"));
  EXPECT_FALSE(db.ReadSysTick());
  EXPECT_EQ(db.PollSysTick(), PeriodRequest::Keep);
  EXPECT_EQ(db.Heartbeat().state, 0);
  ASSERT_TRUE(probe->Exec("UPDATE `systick` SET `SysTick`=5"));
  EXPECT_EQ(db.PollSysTick(), PeriodRequest::Slow);
  EXPECT_EQ(db.PollSysTick(), PeriodRequest::Fast);
  EXPECT_EQ(db.Heartbeat().state, 3);
  ASSERT_TRUE(probe->Exec("UPDATE `systick` SET `SysTick`=6"));
  EXPECT_EQ(db.PollSysTick(), PeriodRequest::Slow);
  EXPECT_EQ(db.Heartbeat(), (HeartbeatState{2, 6}));
}

}  // namespace
}  // namespace zy
