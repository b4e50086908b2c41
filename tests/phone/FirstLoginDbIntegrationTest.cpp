// The first login with the call handler's database: its start comes before
// anything reaches the PBX, a failed start keeps the dialog (message 130 in
// a plain box), a failed login stops it, a second login starts it afresh.
#include <gtest/gtest.h>

#include "base/StringIds.h"
#include "base/StringTable.h"
#include "history/CallHandlerDb.h"
#include "link/FrameBuilders.h"
#include "pbxsim/Simulator.h"
#include "phone/FirstLogin.h"
#include "support/DbServer.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

class FirstLoginDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZY_REQUIRE_DB_SERVER(server);
    schema = test::SchemaNameForTest();
    ASSERT_TRUE(test::FreshSchema(server, schema));
    test::WriteCallHandlerSettings(store, server, schema);
    link.SetReplyTimeout(2000ms);
    pbxsim::Scenario s;
    auto& e = s.AddExtension(0x0012, "201");
    e.password = "42";
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    EXPECT_TRUE(WriteSetting(store, kSettingConnectToIp, "1").ok());
    EXPECT_TRUE(WriteSetting(store, kSettingIpAddress, FormatIpAddress(0x7f000001)).ok());
    EXPECT_TRUE(WriteSetting(store, kSettingPort, std::to_string(sim->Port())).ok());
    session.settings = LoadStartupSettings(store);
    db = std::make_unique<CallHandlerDb>(store, &link.State(), DbTimeouts{1s, 1s, 1s});
    session.missedCalls = db.get();
  }
  void TearDown() override {
    link.Close();
    if (sim) sim->Stop();
  }
  bool Run(const std::string& password) {
    CFirstLogin login(store, link, session);
    login.SetPlainMessage([this](const std::string& text) { plain.push_back(text); });
    return login.Run(
        "201", password, [](int, int64_t) { return false; },
        [this](const std::string& text) { errors.push_back(text); }, Language::Italian);
  }

  test::DbServer server;
  std::string schema;
  MemorySettingsStore store;
  LinkClient link;
  AppSession session;
  std::unique_ptr<CallHandlerDb> db;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::vector<std::string> plain;
  std::vector<std::string> errors;
};

TEST_F(FirstLoginDbTest, ADeadDatabaseKeepsTheDialogAndThePbxUntouched) {
  ASSERT_TRUE(WriteSetting(store, kSettingChPassword, "wrong").ok());
  EXPECT_FALSE(Run("42"));
  EXPECT_EQ(plain, std::vector<std::string>{LoadString(kStrCallHandlerStartFailed)});
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(db->Active());
  EXPECT_FALSE(link.HasLink());
  EXPECT_TRUE(sim->Received().empty()) << "nothing reaches the PBX";
  std::string extension = "(absent)";
  ReadSetting(store, kSettingExtension, extension);
  EXPECT_EQ(extension, "(absent)") << "the typed texts are stored after the database step";
}

TEST_F(FirstLoginDbTest, TheManagerRunsOnlyAfterASuccessfulLogin) {
  // A wrong password: the login fails, the manager is stopped again.
  EXPECT_FALSE(Run("41"));
  EXPECT_FALSE(db->Active());
  EXPECT_TRUE(plain.empty());
  // The next "Entra..." starts it afresh and keeps it.
  EXPECT_TRUE(Run("42"));
  EXPECT_TRUE(db->Active());
  EXPECT_TRUE(db->BumpMissedFlag());
  // Another login in the same run: shut down and started again.
  link.Close();
  session.addressResolved = false;
  EXPECT_TRUE(Run("42"));
  EXPECT_TRUE(db->Active());
  EXPECT_TRUE(db->BumpMissedFlag());
  test::DbProbe probe(server, schema);
  EXPECT_EQ(probe.Value("SELECT `TimeStamp` FROM `missed_flag`"), "2");
}

TEST_F(FirstLoginDbTest, ALoginStoppedBeforeThePbxStopsTheManagerToo) {
  // No address to reach the PBX: the dialog stays after the database step.
  ASSERT_TRUE(WriteSetting(store, kSettingConnectToIp, "0").ok());
  session.settings = LoadStartupSettings(store);
  EXPECT_FALSE(Run("42"));
  EXPECT_EQ(errors, std::vector<std::string>{LoadString(kStrGenericConnectError)});
  EXPECT_FALSE(db->Active());
  EXPECT_TRUE(sim->Received().empty());
}

TEST_F(FirstLoginDbTest, SwitchedOffTheLoginGoesOnWithoutIt) {
  ASSERT_TRUE(WriteSetting(store, kSettingCallHandler, "0").ok());
  ASSERT_TRUE(WriteSetting(store, kSettingChPassword, "wrong").ok());
  EXPECT_TRUE(Run("42"));
  EXPECT_FALSE(db->Active());
  EXPECT_FALSE(session.MissedCallsActive());
  EXPECT_TRUE(plain.empty());
}

}  // namespace
}  // namespace zy
