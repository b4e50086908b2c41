// The WiFi service against the gateway stand-in (tools/wifigw) as a real
// server: the start-up check and the plans, account creation, each fault of
// the gateway, its certificates, the kept connection and its one retry, and
// a login that does not wait for a hanging gateway.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base/DebugTrace.h"
#include "hotel/WifiGateway.h"
#include "hotel/WifiLoadStep.h"
#include "phone/Session.h"
#include "platform/CurlHttpClient.h"
#include "support/SimLink.h"
#include "support/WifiGatewayProcess.h"

namespace zy::test {
namespace {

using namespace std::chrono_literals;

// These are the plans the gateway process answers with when it is started without --plans. Prices
// are in cents, so 500 is 5.00.
const std::vector<CPrototypeEntry> kDefaultPlans = {{12, "Giornaliero", 500},
                                                    {13, "Settimanale", 2500}};

class WifiGatewayTest : public ::testing::Test {
 protected:
  // Start asserts, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop a test whose gateway
  // process did not come up. Both lanHost and address point at loopback so that either LAN or WAN
  // mode reaches the same process.
  void Start(std::vector<std::string> args = {}, int mode = kWifiLan) {
    // The gateway is reached directly, whatever proxy the run has.
    for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      // unsetenv changes the environment of the whole test process.
      // RequestsGoThroughTheEnvironmentsProxy therefore sets its proxy only after calling Start.
      unsetenv(v);
    }
    ASSERT_TRUE(gw.Start(args)) << "the gateway stand-in did not start";
    config.mode = mode;
    config.lanHost = "127.0.0.1";
    config.address = "127.0.0.1";
    // The port is the one the gateway process reports after starting, not a fixed number.
    config.port = gw.Port();
    config.password = "secret";
    // Short time-outs: a silent gateway ends a request within a second.
    wifi.SetTimeouts(HttpTimeouts{1000ms, 1000ms});
  }

  // Ops reduces each recorded request to its "op" query field, in the order the gateway received
  // them.
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const auto& r : gw.Requests()) ops.push_back(WifiGatewayProcess::Field(r, "op"));
    return ops;
  }

  WifiGatewayProcess gw;
  CurlHttpClient http;
  // wifi keeps a reference to http. Declaring http first makes it constructed before wifi and
  // destroyed after it.
  WifiGateway wifi{http};
  WifiConfig config;
};

// A start-up makes exactly two requests, device_status and then plan_get_all. Equal peer ports
// show that both went over one kept connection.
TEST_F(WifiGatewayTest, StartupLoadsThePlansOverOneConnection) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_EQ(wifi.RunStartup(config), kWifiLan);
  EXPECT_EQ(wifi.State(), kWifiLan);
  EXPECT_TRUE(wifi.Offered());
  EXPECT_EQ(wifi.Plans().plans, kDefaultPlans);
  const auto requests = gw.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(WifiGatewayProcess::Field(requests[0], "request"),
            "GET /api/?op=api_module&api_password=secret&module=device_status HTTP/1.1");
  EXPECT_EQ(WifiGatewayProcess::Field(requests[1], "request"),
            "GET /api/?op=plan_get_all&api_password=secret HTTP/1.1");
  EXPECT_NE(requests[0].find("\"User-Agent\": \"VoDeru Example/1.0\""), std::string::npos);
  EXPECT_EQ(WifiGatewayProcess::PeerPort(requests[0]), WifiGatewayProcess::PeerPort(requests[1]));
}

TEST_F(WifiGatewayTest, ModeOffAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(Start({}, kWifiOff));
  // In kWifiOff mode, RunStartup returns at once and the gateway records no request.
  EXPECT_EQ(wifi.RunStartup(config), kWifiOff);
  EXPECT_TRUE(gw.Requests().empty());
}

TEST_F(WifiGatewayTest, WrongApiPasswordLeavesTheServiceOff) {
  ASSERT_NO_FATAL_FAILURE(Start());
  config.password = "wrong";
  EXPECT_EQ(wifi.RunStartup(config), kWifiOff);
  EXPECT_FALSE(wifi.Offered());
}

TEST_F(WifiGatewayTest, SpecialCharactersReachTheGatewayByteForByte) {
  // The plans file writes the name with a JSON escape. The client is expected to get it as the
  // single byte 0xE8, and the price "0.29" as 29 cents.
  const std::string plans =
      (std::filesystem::temp_directory_path() / "zy-wifi-plans.json").string();
  std::ofstream(plans) << R"([{"id": 5, "price": "0.29", "name": "Caff\u00e8 & WiFi+"}])";
  ASSERT_NO_FATAL_FAILURE(Start({"--api-password", "p&ss w=rd%", "--plans", plans}));
  // The file is removed as soon as Start has returned.
  std::filesystem::remove(plans);
  config.password = "p&ss w=rd%";
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  const std::vector<CPrototypeEntry> expected = {{5, "Caff\xE8 & WiFi+", 29}};
  ASSERT_EQ(wifi.Plans().plans, expected);
  const WifiAccount a = wifi.CreateAccount(config, "1 01&x", 5);
  ASSERT_TRUE(a.ok) << a.detail;
  const auto requests = gw.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The fourth request is the add. Every reserved byte of the password, plan name and user id is
  // percent-encoded: "&" as %26, blank as %20, "=" as %3D, "%" as %25, "+" as %2B, and the byte
  // 0xE8 as %E8.
  EXPECT_EQ(WifiGatewayProcess::Field(requests[3], "path"),
            "/api/?op=account_add&api_password=p%26ss%20w%3Drd%25&creator=ruvov"
            "&plan_name=Caff%E8%20%26%20WiFi%2B&userid=1%2001%26x");
  // The gateway's account list shows it decoded the user id and plan name back to their original
  // text.
  EXPECT_NE(gw.Command("accounts").find("\"1 01&x\": {\"plan\": \"Caff\\u00e8 & WiFi+\""),
            std::string::npos);
}

struct FaultCase {
  const char* fault;
  int expectedState;  // after the start-up with the fault set
};

// Each fault is set with the "fault op=kind" command and removed with "clear" before the next row.
// A limited fault such as "down@1" is absorbed by the client's single retry, so those rows keep
// the service up. The 100 ms delay fits inside the one-second time-out, while 3000 ms does not,
// and a 302 answer is not followed.
TEST_F(WifiGatewayTest, StartupFaultsLeaveTheServiceOffAndKeepThePlans) {
  const FaultCase cases[] = {
      {"device_status=down", kWifiOff},       {"device_status=hang", kWifiOff},
      {"device_status=status:500", kWifiOff}, {"device_status=error", kWifiOff},
      {"device_status=garbage", kWifiOff},    {"device_status=truncated", kWifiOff},
      {"device_status=huge", kWifiOff},       {"device_status=slow:3000", kWifiOff},
      {"plan_get_all=down", kWifiOff},        {"plan_get_all=hang", kWifiOff},
      {"plan_get_all=status:404", kWifiOff},  {"plan_get_all=error", kWifiOff},
      {"plan_get_all=garbage", kWifiOff},     {"plan_get_all=truncated", kWifiOff},
      {"plan_get_all=huge", kWifiOff},        {"plan_get_all=status:302", kWifiOff},
      {"device_status=slow:100", kWifiLan},   {"device_status=down@1", kWifiLan},
      {"plan_get_all=down@1", kWifiLan},
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  // The first start-up loads kDefaultPlans, and every failed start-up below must leave that list
  // in place.
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(gw.Command(std::string("fault ") + c.fault), "ok");
    EXPECT_EQ(wifi.RunStartup(config), c.expectedState);
    EXPECT_EQ(wifi.Offered(), c.expectedState != kWifiOff);
    // A failed check keeps the plans a dialog may be showing.
    EXPECT_EQ(wifi.Plans().plans, kDefaultPlans);
    ASSERT_EQ(gw.Command("clear"), "ok");
  }
}

TEST_F(WifiGatewayTest, AccountIsMadeAfterDeletingTheOldOneOnOneConnection) {
  ASSERT_NO_FATAL_FAILURE(Start({"--seed", "3"}));
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  // The "password" command sets the password the gateway hands out on the next add.
  ASSERT_EQ(gw.Command("password ab-12"), "ok");
  const WifiAccount a = wifi.CreateAccount(config, "101", 13);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.user, "101");
  EXPECT_EQ(a.password, "ab-12");  // without the answer's line end
  EXPECT_EQ(a.plan, kDefaultPlans[1]);
  // planIndex is the position in the loaded plans: id 13 is the second entry, so its index is 1.
  EXPECT_EQ(a.planIndex, 1);
  const auto requests = gw.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // Account creation first deletes any old account for the room and then adds the new one. Both
  // requests use one connection, as the equal peer ports show.
  EXPECT_EQ(WifiGatewayProcess::Field(requests[2], "path"),
            "/api/?op=account_delete&api_password=secret&userid=101");
  EXPECT_EQ(WifiGatewayProcess::Field(requests[3], "path"),
            "/api/?op=account_add&api_password=secret&creator=ruvov&plan_name=Settimanale"
            "&userid=101");
  EXPECT_EQ(WifiGatewayProcess::PeerPort(requests[2]), WifiGatewayProcess::PeerPort(requests[3]));

  // Again for the same room: the old account goes first, a new password comes.
  const WifiAccount again = wifi.CreateAccount(config, "101", 12);
  ASSERT_TRUE(again.ok);
  EXPECT_NE(again.password, "ab-12");
  // Once the set password has been used, the gateway's next password is expected to differ from it
  // and to be 8 bytes long.
  EXPECT_EQ(again.password.size(), 8u);
  EXPECT_NE(gw.Command("accounts").find("\"101\": {\"plan\": \"Giornaliero\""), std::string::npos);
}

TEST_F(WifiGatewayTest, UnknownPlanIdTakesTheLastPlanAndNoPlanNoAccount) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  // Id 999 matches no plan, so the last loaded plan, Settimanale, is used.
  const WifiAccount a = wifi.CreateAccount(config, "102", 999);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.plan.name, "Settimanale");

  // A gateway without plans: nothing to take the last of, nothing is sent.
  const std::string empty = (std::filesystem::temp_directory_path() / "zy-wifi-none.json").string();
  std::ofstream(empty) << "[]";
  WifiGatewayProcess bare;
  ASSERT_TRUE(bare.Start({"--plans", empty}));
  std::filesystem::remove(empty);
  WifiConfig c = config;
  c.port = bare.Port();
  WifiGateway other(http);
  // A start-up that loads an empty plan list still reports kWifiLan, but the service is not
  // offered.
  EXPECT_EQ(other.RunStartup(c), kWifiLan);
  EXPECT_FALSE(other.Offered());
  const WifiAccount none = other.CreateAccount(c, "102", 12);
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.detail, 0);
  // Both recorded requests are the start-up's, so the failed CreateAccount sent nothing.
  EXPECT_EQ(bare.Requests().size(), 2u);
}

TEST_F(WifiGatewayTest, AccountFaultsGiveTheirDetail) {
  struct Case {
    const char* fault;
    long detail;
  };
  // The detail is the HTTP status when an answer arrived, 200 included for answers whose body
  // cannot be used. Otherwise it is a transport error number.
  const Case cases[] = {
      {"account_add=down", 52},         // closed without an answer, also on the retry
      {"account_add=hang", 28},         // the request's time-out
      {"account_add=status:503", 503},  // the status
      {"account_add=status:301", 301},  // no redirect followed
      {"account_add=error", 200},       // "result = error"
      {"account_add=garbage", 200},    {"account_add=truncated", 200},
      {"account_add=huge", 200},       {"account_add=no-passwords", 200},
  };
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(gw.Command(std::string("fault ") + c.fault), "ok");
    const WifiAccount a = wifi.CreateAccount(config, "103", 12);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.password.empty());
    EXPECT_EQ(a.detail, c.detail);
    // WifiErrorText appends the detail to a fixed prefix, so 503 reads "Errore -001-503".
    EXPECT_EQ(WifiErrorText(a), "Errore -001-" + std::to_string(c.detail));
    ASSERT_EQ(gw.Command("clear"), "ok");
  }
}

TEST_F(WifiGatewayTest, DeleteFaultsDoNotStopTheAccount) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  // A delete that fails on its connection, even after the retry: the add
  // opens a new one.
  for (const char* fault :
       {"account_delete=error", "account_delete=status:500", "account_delete=down@1",
        "account_delete=down", "account_delete=garbage"}) {
    SCOPED_TRACE(fault);
    ASSERT_EQ(gw.Command(std::string("fault ") + fault), "ok");
    // A delete that fails in any of these ways is not reported, and CreateAccount still succeeds.
    EXPECT_TRUE(wifi.CreateAccount(config, "104", 12).ok);
    ASSERT_EQ(gw.Command("clear"), "ok");
  }
}

TEST_F(WifiGatewayTest, ClosedKeptConnectionIsRetriedOnce) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  ASSERT_EQ(gw.Command("fault account_add=down@1"), "ok");
  const WifiAccount a = wifi.CreateAccount(config, "105", 12);
  ASSERT_TRUE(a.ok);
  // With the first add closed without an answer, the add is expected exactly twice, with no delete
  // repeated between the two attempts.
  std::vector<std::string> expected = {"device_status", "plan_get_all", "account_delete",
                                       "account_add", "account_add"};
  EXPECT_EQ(Ops(), expected);
}

TEST_F(WifiGatewayTest, PasswordsThatTheRoomCannotKeepFail) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  // Too long for parameter 1073 with "106" and code "90": the account is
  // taken back.
  ASSERT_EQ(gw.Command("password " + std::string(300, 'p')), "ok");
  WifiAccount a = wifi.CreateAccount(config, "106", 12);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.detail, 200);
  EXPECT_EQ(gw.Command("accounts").find("\"106\""), std::string::npos);
  EXPECT_EQ(Ops().back(), "account_delete");
  // An empty password.
  ASSERT_EQ(gw.Command("password %0D"), "ok");
  a = wifi.CreateAccount(config, "106", 12);
  EXPECT_FALSE(a.ok);
}

TEST_F(WifiGatewayTest, TracesNeverShowTheApiPassword) {
  std::mutex mutex;
  std::vector<std::string> lines;
  // The sink may be called from the client's threads, so appends take the mutex.
  const DebugTraceSink old = SetDebugTraceSink([&](std::string_view line) {
    std::lock_guard lock(mutex);
    lines.emplace_back(line);
  });
  ASSERT_NO_FATAL_FAILURE(Start({"--api-password", "Zq9-very-secret"}));
  config.password = "Zq9-very-secret";
  EXPECT_EQ(wifi.RunStartup(config), kWifiLan);
  ASSERT_EQ(gw.Command("fault account_add=status:500"), "ok");
  EXPECT_FALSE(wifi.CreateAccount(config, "107", 12).ok);
  ASSERT_EQ(gw.Command("fault account_add=hang"), "ok");
  EXPECT_FALSE(wifi.CreateAccount(config, "107", 12).ok);
  // The previous sink is put back before the first ASSERT. An early return could otherwise leave
  // installed a lambda that refers to this test's locals.
  SetDebugTraceSink(old);
  ASSERT_FALSE(lines.empty());
  bool masked = false;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("Zq9"), std::string::npos) << line;
    // At least one line must show the masked form, so the check cannot pass just because no
    // request path was traced at all.
    masked = masked || line.find("api_password=***") != std::string::npos;
  }
  EXPECT_TRUE(masked);
}

TEST_F(WifiGatewayTest, HttpsAcceptsTheGatewaysOwnCertificates) {
  // In WAN mode the client speaks HTTPS to address. Each certificate kind the gateway can present
  // must still let the start-up, the plans and an account through.
  for (const char* tls : {"self-signed", "expired", "wrong-name"}) {
    SCOPED_TRACE(tls);
    WifiGatewayProcess secure;
    ASSERT_TRUE(secure.Start({"--tls", tls}));
    WifiConfig c;
    c.mode = kWifiWan;
    c.address = "127.0.0.1";
    c.port = secure.Port();
    c.password = "secret";
    WifiGateway g(http);
    g.SetTimeouts(HttpTimeouts{2000ms, 2000ms});
    EXPECT_EQ(g.RunStartup(c), kWifiWan);
    EXPECT_EQ(g.Plans().plans, kDefaultPlans);
    EXPECT_TRUE(g.CreateAccount(c, "108", 12).ok);
    // Plain HTTP to the TLS port does not pass.
    c.mode = kWifiLan;
    c.lanHost = "127.0.0.1";
    // Switching the same gateway object to LAN sends plain HTTP to the TLS port, and the start-up
    // ends off.
    EXPECT_EQ(g.RunStartup(c), kWifiOff);
  }
}

// The environment's proxy carries the requests: the stand-in answers as the
// proxy too (it reads the query of the absolute request target).
TEST_F(WifiGatewayTest, RequestsGoThroughTheEnvironmentsProxy) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string proxy = "http://127.0.0.1:" + std::to_string(gw.Port());
  setenv("http_proxy", proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  // The host name under the reserved .invalid domain cannot resolve, so the start-up succeeds only
  // if the request goes through the proxy. Port 8081 appears only inside the absolute target.
  config.lanHost = "gateway.invalid";
  config.port = 8081;
  const int state = wifi.RunStartup(config);
  // The proxy variable is removed before the checks, since the ASSERT below may return early.
  unsetenv("http_proxy");
  EXPECT_EQ(state, kWifiLan);
  const auto requests = gw.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(WifiGatewayProcess::Field(requests[1], "request"),
            "GET http://gateway.invalid:8081/api/?op=plan_get_all&api_password=secret HTTP/1.1");
}

TEST_F(WifiGatewayTest, HttpsToAPlainGatewayFails) {
  ASSERT_NO_FATAL_FAILURE(Start({}, kWifiWan));
  // Start in kWifiWan mode makes the client speak HTTPS to the gateway process started without
  // --tls.
  EXPECT_EQ(wifi.RunStartup(config), kWifiOff);
}

TEST_F(WifiGatewayTest, GatewayThatIsNotThereFails) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(wifi.RunStartup(config), kWifiLan);
  gw.Stop();
  // Once Stop has run, the start-up ends off. The next account request fails with detail 7, which
  // the existing comment reads as could not connect.
  EXPECT_EQ(wifi.RunStartup(config), kWifiOff);
  const WifiAccount a = wifi.CreateAccount(config, "109", 12);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.detail, 7);  // could not connect
}

TEST_F(WifiGatewayTest, ShutdownEndsAHangingStartup) {
  ASSERT_NO_FATAL_FAILURE(Start({"--fault", "device_status=hang"}));
  wifi.SetTimeouts(HttpTimeouts{});  // the long ones: only the abort ends it
  wifi.StartAsync(config);
  // The loop waits at most 500 x 10 ms for the hanging request to reach the gateway, so that
  // Shutdown meets a start-up still in progress.
  for (int i = 0; i < 500 && gw.Requests().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(gw.Requests().size(), 1u);
  EXPECT_TRUE(wifi.Busy());
  wifi.Shutdown();
  // Busy is false right after Shutdown returns, so Shutdown has ended the background start-up, and
  // the state is off.
  EXPECT_FALSE(wifi.Busy());
  EXPECT_EQ(wifi.State(), kWifiOff);
  wifi.StartAsync(config);  // refused after shutdown
  EXPECT_FALSE(wifi.Busy());
}

TEST_F(WifiGatewayTest, NewerStartupReplacesOneInProgress) {
  // "hang@1" hangs only the first device_status. The second start-up gets its answers and ends in
  // kWifiLan.
  ASSERT_NO_FATAL_FAILURE(Start({"--fault", "device_status=hang@1"}));
  wifi.SetTimeouts(HttpTimeouts{});
  int calls = 0;
  int last = -1;
  wifi.StartAsync(config, [&](int s) {
    ++calls;
    last = s;
  });
  for (int i = 0; i < 500 && gw.Requests().empty(); ++i) std::this_thread::sleep_for(10ms);
  wifi.StartAsync(config, [&](int s) {
    ++calls;
    last = s;
  });
  // WaitIdle returns once no start-up is running. Only then are calls and last read, since the
  // callbacks may have written them on another thread.
  wifi.WaitIdle();
  EXPECT_EQ(calls, 1);  // the replaced one does not report
  EXPECT_EQ(last, kWifiLan);
  EXPECT_EQ(wifi.State(), kWifiLan);
}

// The login's model load only starts the check: with a gateway that never
// answers (and the long time-outs), the load is done while the check still
// waits, as without WiFi.
TEST_F(WifiGatewayTest, LoginDoesNotWaitForAHangingGateway) {
  ASSERT_NO_FATAL_FAILURE(Start({"--fault", "all=hang"}));
  wifi.SetTimeouts(HttpTimeouts{});
  pbxsim::Scenario s;
  auto& op = s.AddExtension(0x0010, "200");
  op.password = "1";
  RecordingLinkEvents events;
  LinkClient link(&events);
  PbxModel model;
  // The model load calls this hook, which only starts the check in the background.
  AttachWifiStartup(model, [&] { wifi.StartAsync(config); });
  std::unique_ptr<pbxsim::Simulator> sim;
  SessionFlags flags;
  LoginParams p;
  p.extension = "200";
  p.password = "1";
  // Logging in must finish within 2000 ms even though the hanging check is still Busy and the
  // state is still off.
  ASSERT_NO_FATAL_FAILURE(StartSimAndLogIn(sim, std::move(s), link, p, flags, model, 2000ms));
  EXPECT_TRUE(wifi.Busy());
  EXPECT_EQ(wifi.State(), kWifiOff);
  // A reconnection's load starts it again, still without waiting.
  EXPECT_TRUE(LoadModel(link, model, false));
  EXPECT_TRUE(wifi.Busy());
  // Shutdown ends the hanging check before the link and the simulator are closed.
  wifi.Shutdown();
  EXPECT_FALSE(wifi.Busy());
  link.Close();
  sim->Stop();
}

}  // namespace
}  // namespace zy::test
