// The first login against the simulator: what is stored, what the user is
// told, and how a failed connection is retried or given up.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/StringTable.h"
#include "link/Codes.h"
#include "link/FrameBuilders.h"
#include "link/LinkMessages.h"
#include "pbxsim/Simulator.h"
#include "phone/FirstLogin.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Each test owns an in-memory settings store, a LinkClient, an AppSession and, once started, a PBX
// simulator. messages collects what the user is shown and retries collects the ids passed to the
// retry callback.
class FirstLoginTest : public ::testing::Test {
 protected:
  void SetUp() override { link.SetReplyTimeout(2000ms); }
  void TearDown() override {
    // The link is closed before the simulator stops. Loops call TearDown between cases so the next
    // StartPbx starts from a closed link.
    link.Close();
    if (sim) sim->Stop();
  }

  // A PBX with extension 201 (id 0x0012, password 42).
  void StartPbx(pbxsim::LoginReply reply = pbxsim::LoginReply::kGrant) {
    pbxsim::Scenario s;
    auto& e = s.AddExtension(0x0012, "201");
    e.password = "42";
    e.reply = reply;
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    // Port 0 lets the simulator pick a free port, which Configure then stores.
    ASSERT_TRUE(sim->Start(0));
    Configure(sim->Port());
  }
  void Configure(uint16_t port) {
    EXPECT_TRUE(WriteSetting(store, kSettingConnectToIp, "1").ok());
    EXPECT_TRUE(WriteSetting(store, kSettingIpAddress, FormatIpAddress(0x7f000001)).ok());
    EXPECT_TRUE(WriteSetting(store, kSettingPort, std::to_string(port)).ok());
    EXPECT_TRUE(WriteSetting(store, kSettingRtpPort, "20000").ok());
    // Settings are reloaded after the writes, and addressResolved is cleared so the next login
    // resolves the address again.
    session.settings = LoadStartupSettings(store);
    session.addressResolved = false;
  }
  bool Run(const std::string& extension, const std::string& password,
           Language language = Language::Italian) {
    CFirstLogin login(store, link, session);
    return login.Run(
        extension, password,
        [this](int id, int64_t) {
          retries.push_back(id);
          return false;
        },
        [this](const std::string& text) { messages.push_back(text); }, language);
  }
  std::string Setting(std::string_view name) {
    // "(absent)" stays when ReadSetting finds nothing, which tells a missing setting from an empty
    // one.
    std::string v = "(absent)";
    ReadSetting(store, name, v);
    return v;
  }

  MemorySettingsStore store;
  LinkClient link;
  AppSession session;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::vector<int> retries;
  std::vector<std::string> messages;
};

TEST_F(FirstLoginTest, LogsInStoresTheTypedTextsAndLoadsTheModel) {
  StartPbx();
  // "0042" is accepted for the stored password "42" and is saved exactly as typed.
  ASSERT_TRUE(Run("201", "0042"));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(link.State().ownId, 0x0012);
  EXPECT_TRUE(link.State().keepAliveDue) << "one keep-alive goes out after the login";
  EXPECT_TRUE(session.model.extensions.IsLoaded());
  EXPECT_EQ(Setting(kSettingExtension), "201");
  EXPECT_EQ(Setting(kSettingPassword), "0042");
  EXPECT_TRUE(session.addressResolved);
  EXPECT_EQ(sim->Login().codec, 16) << "no stored codec sends code 16";
}

// The link fails at a read of the login sequence (the password, the
// extension's flags, the system options): the user is told about the link,
// never that the password is wrong. A PBX without a password record still
// gets the fallback comparison.
TEST_F(FirstLoginTest, ALinkFailureDuringTheLoginIsNeverAWrongPassword) {
  const std::string badPassword = LoadString(kStrBadPassword);
  const std::string lostLink = LinkErrorText(153, -1, Language::Italian);
  const std::string timedOut = LoadString(kStrNoReply);
  struct Case {
    uint16_t param;
    pbxsim::Simulator::ReadFault fault;
    std::string message;
  };
  // The drop and silent faults map to the lost-link and no-reply texts, at each of the read
  // parameters.
  const std::vector<Case> cases = {
      {260, pbxsim::Simulator::ReadFault::kDropLink, lostLink},
      {260, pbxsim::Simulator::ReadFault::kSilent, timedOut},
      {273, pbxsim::Simulator::ReadFault::kDropLink, lostLink},
      {9994, pbxsim::Simulator::ReadFault::kSilent, timedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.param << " " << static_cast<int>(c.fault));
    // The short time-out lets the silent cases fail quickly.
    link.SetReplyTimeout(200ms);
    StartPbx();
    sim->SetReadFault(c.param, c.fault);
    EXPECT_FALSE(Run("201", "42"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0], badPassword);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_FALSE(link.HasLink());
    messages.clear();
    TearDown();
  }

  // Without a password record the fallback value is compared.
  StartPbx();
  // With record 260 of extension 0x0012 gone, "42" is refused and only "6093" is accepted.
  sim->EraseRecord(0x0012, 260);
  EXPECT_FALSE(Run("201", "42"));
  EXPECT_EQ(messages, std::vector<std::string>{badPassword});
  messages.clear();
  EXPECT_TRUE(Run("201", "6093"));
}

// What the user reads about a failed connection names what happened: a PBX
// that stays silent (the time-out), a link the PBX closed, and a connection
// nobody accepts each get a message of their own, in both languages.
TEST_F(FirstLoginTest, TimeOutLostLinkAndRefusalEachHaveTheirOwnMessage) {
  struct Case {
    const char* what;
    std::function<void()> fail;  // leaves the link with the failure
    int stringId;
    std::string italian;
    std::string english;
  };
  const auto request = [this] {
    // A read of parameter 260 for extension 0x0012 that must fail, leaving the failure on the
    // link.
    EXPECT_FALSE(link.RequestAndWait(BuildFrame(0, code::kRead, 0x0012, 260)));
  };
  const std::vector<Case> cases = {
      {"silent PBX",
       [&] {
         sim->SetSilent(true);
         request();
       },
       kStrNoReply, "Il sistema non risponde: tempo di attesa della risposta scaduto",
       "The system does not answer: the wait for its reply timed out"},
      {"closed by the PBX",
       [&] {
         sim->SetReadFault(260, pbxsim::Simulator::ReadFault::kDropLink);
         request();
       },
       kErrClosedByServer, "Connessione abbattuta dal server", "Connection closed by the server"},
      {"refused",
       [&] {
         // The simulator stops before OpenLink, so nobody accepts the connection.
         sim->Stop();
         EXPECT_FALSE(link.OpenLink());
       },
       kErrConnect, "Errore 0x0000006f: impossibile connettersi al sistema",
       "Error 0x0000006f: unable to connect to the system"},
  };
  std::set<std::string> texts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link.SetReplyTimeout(200ms);
    StartPbx();
    // The link is opened directly, not through a login, so each case fails one known way.
    link.SetPbxAddress("127.0.0.1", sim->Port());
    ASSERT_TRUE(link.OpenLink());
    ASSERT_TRUE(sim->WaitForClient(5s));
    c.fail();
    EXPECT_EQ(ConnectionErrorMessage(link).stringId, c.stringId);
    EXPECT_EQ(ConnectionErrorText(link, Language::Italian), c.italian);
    EXPECT_EQ(ConnectionErrorText(link, Language::English), c.english);
    texts.insert(c.italian);
    TearDown();
  }
  // A set as large as the case list proves the three Italian texts differ, and none is the generic
  // connect error.
  EXPECT_EQ(texts.size(), cases.size());
  EXPECT_EQ(texts.count(LoadString(kStrGenericConnectError)), 0u);
}

TEST_F(FirstLoginTest, RefusalsAreShownInTheLanguageInUseAndCloseTheLink) {
  struct Case {
    pbxsim::LoginReply reply;
    std::string password;
    Language language;
    std::string text;
  };
  const std::vector<Case> cases = {
      {pbxsim::LoginReply::kNotConfigured, "42", Language::Italian,
       "L'interno 201 non \xE8 configurato per la connessione al telefono software"},
      {pbxsim::LoginReply::kNotConfigured, "42", Language::English,
       "Extension 201 is not configured for connection to the software phone"},
      {pbxsim::LoginReply::kAlreadyConnected, "42", Language::Italian,
       "Interno gi\xE0 collegato al sistema"},
      {pbxsim::LoginReply::kPlainAck, "42", Language::Italian, ""},
      {pbxsim::LoginReply::kGrant, "43", Language::English, "Invalid extension password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StartPbx(c.reply);
    messages.clear();
    EXPECT_FALSE(Run("201", c.password, c.language));
    EXPECT_EQ(messages, std::vector<std::string>{c.text});
    EXPECT_FALSE(link.HasLink());
    // The typed texts are kept even when the PBX refuses them.
    EXPECT_EQ(Setting(kSettingPassword), c.password);
    TearDown();
  }
}

TEST_F(FirstLoginTest, NoServerAsksToRetryAndGivingUpResetsTheLinkNextTime) {
  // A port nobody listens on: bind a simulator, note its port, stop it.
  StartPbx();
  const uint16_t port = sim->Port();
  sim->Stop();
  Configure(port);
  // A short connect time-out keeps the refused attempt brief.
  link.SetConnectTimeoutMs(500);
  EXPECT_FALSE(Run("201", "42"));
  // One retry prompt, id 157, is declined by the callback. The session then marks the link for a
  // reset.
  EXPECT_EQ(retries, std::vector<int>{157});
  EXPECT_TRUE(messages.empty()) << "the warning dialog is the only message";
  EXPECT_TRUE(session.linkNeedsReset);

  // The PBX is back: the next attempt starts afresh and succeeds.
  pbxsim::Scenario s;
  s.AddExtension(0x0012, "201").password = "42";
  sim = std::make_unique<pbxsim::Simulator>(std::move(s));
  // The simulator restarts on the same port, so the stored settings still reach it.
  ASSERT_TRUE(sim->Start(port));
  EXPECT_TRUE(Run("201", "42"));
  EXPECT_FALSE(session.linkNeedsReset);
}

TEST_F(FirstLoginTest, DialUpModeCannotResolveAnAddress) {
  // Connect-to-IP "0" selects a device instead of an address. The settings count as complete, yet
  // no address resolves, so the generic error appears with no retry prompt.
  EXPECT_TRUE(WriteSetting(store, kSettingConnectToIp, "0").ok());
  EXPECT_TRUE(WriteSetting(store, kSettingDevice, "Ufficio").ok());
  EXPECT_TRUE(WriteSetting(store, kSettingPort, "40008").ok());
  EXPECT_TRUE(WriteSetting(store, kSettingRtpPort, "20000").ok());
  session.settings = LoadStartupSettings(store);
  ASSERT_TRUE(session.settings.settingsComplete);
  EXPECT_FALSE(Run("201", "42"));
  EXPECT_EQ(messages, std::vector<std::string>{LoadString(kStrGenericConnectError)});
  EXPECT_TRUE(retries.empty());
  EXPECT_FALSE(session.addressResolved);
}

TEST_F(FirstLoginTest, FailedSettingsWritesAreShownAndTheLoginGoesOn) {
  StartPbx();
  // Every value write under the user root fails. The login still succeeds, and exactly two copies
  // of formatted text 106 are shown.
  store.SetWriteFailure(SettingsRoot::User, MemorySettingsStore::WriteFailure::SetValue);
  EXPECT_TRUE(Run("201", "42"));
  const std::string failed = LoadFormatted(106, {"Value"});
  EXPECT_EQ(messages, (std::vector<std::string>{failed, failed}));
}

TEST(SessionMessageTextTest, NotAvailableFollowsTheLanguage) {
  // The argument is the loaded kStrNotAvailable text, yet the English output reads "not
  // available", so that argument is rendered in the requested language.
  const SessionMessage m{kStrIncompatible, {"4", LoadString(kStrNotAvailable)}};
  EXPECT_EQ(SessionMessageText(m, Language::English),
            "The softphone's communication software (4) is not compatible with the system's "
            "communication software (not available)");
  EXPECT_EQ(SessionMessageText({kStrNotExisting, {"77"}}, Language::Italian),
            "Interno 77 non esistente");
}

}  // namespace
}  // namespace zy
