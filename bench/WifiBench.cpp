// The WiFi service: reading a plan list of 10,000 records (against a bare
// scan of the same answer for its record lines), and 20 account creations
// (delete and add) against the gateway stand-in over one kept connection
// and over a new connection each, with 20 bare status GETs on one
// connection in the same run as the baseline.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "hotel/WifiGateway.h"
#include "hotel/WifiLoadStep.h"
#include "hotel/WifiRequests.h"
#include "link/LinkClient.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "platform/CurlHttpClient.h"
#include "support/WifiGatewayProcess.h"

namespace {

constexpr int kPlanRecords = 10000;
constexpr int kAccounts = 20;

std::string PlanAnswer() {
  std::string answer = "result = ok\n";
  for (int i = 0; i < kPlanRecords; ++i) {
    answer += "record_" + std::to_string(i) + " = " + std::to_string(1000 + i) + "|" +
              std::to_string(i % 100) + "." + std::to_string(10 + i % 90) +
              "|a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|Piano numero " + std::to_string(i) + "\r\n";
  }
  return answer;
}

void BM_ParsePlans(benchmark::State& state) {
  const std::string answer = PlanAnswer();
  for (auto _ : state) {
    auto plans = zy::ParsePlans(answer);
    benchmark::DoNotOptimize(plans);
    if (plans.size() != kPlanRecords) state.SkipWithError("records lost");
  }
  state.SetItemsProcessed(state.iterations() * kPlanRecords);
}
BENCHMARK(BM_ParsePlans)->Unit(benchmark::kMillisecond);

// Baseline: finding the record lines alone.
void BM_ScanPlanLines(benchmark::State& state) {
  const std::string answer = PlanAnswer();
  for (auto _ : state) {
    size_t n = 0;
    for (size_t at = answer.find("record_"); at != std::string::npos;
         at = answer.find("record_", answer.find('\n', at))) {
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kPlanRecords);
}
BENCHMARK(BM_ScanPlanLines)->Unit(benchmark::kMillisecond);

// One gateway for the network benchmarks.
struct Gateway {
  Gateway() {
    if (!process.Start()) return;
    config.mode = zy::kWifiLan;
    config.lanHost = "127.0.0.1";
    config.port = process.Port();
    config.password = "secret";
    up = wifi.RunStartup(config) == zy::kWifiLan;
  }
  zy::test::WifiGatewayProcess process;
  zy::CurlHttpClient http;
  zy::WifiGateway wifi{http};
  zy::WifiConfig config;
  bool up = false;
};

Gateway& TheGateway() {
  static Gateway g;
  return g;
}

std::string Path(std::string_view pattern, const zy::WifiConfig& c, const std::string& room) {
  return zy::SubstituteTemplate(pattern, {c.password, zy::kWifiCreator, "Giornaliero", room});
}

// 20 status GETs on one connection.
void BM_BareGets(benchmark::State& state) {
  Gateway& g = TheGateway();
  if (!g.up) return state.SkipWithError("no gateway");
  const std::string path = Path(zy::kWifiCheckTemplate, g.config, "");
  for (auto _ : state) {
    auto c = g.http.Open(g.config.Endpoint(), {}, nullptr);
    for (int i = 0; i < kAccounts; ++i) {
      if (!c->Get(path, "status").ok) state.SkipWithError("status failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kAccounts);
}
BENCHMARK(BM_BareGets)->Unit(benchmark::kMillisecond);

// 20 creations, each a delete and an add, all over one kept connection.
void BM_AccountsKeptConnection(benchmark::State& state) {
  Gateway& g = TheGateway();
  if (!g.up) return state.SkipWithError("no gateway");
  for (auto _ : state) {
    auto c = g.http.Open(g.config.Endpoint(), {}, nullptr);
    for (int i = 0; i < kAccounts; ++i) {
      const std::string room = std::to_string(101 + i);
      (void)c->Get(Path(zy::kWifiDeleteTemplate, g.config, room), "delete");
      const std::string add = zy::SubstituteTemplate(
          zy::kWifiAddTemplate, {g.config.password, zy::kWifiCreator, "Giornaliero", room});
      if (!c->Get(add, "add").ok) state.SkipWithError("add failed");
    }
    state.counters["connections"] = c->ConnectionsOpened();
  }
  state.SetItemsProcessed(state.iterations() * kAccounts);
}
BENCHMARK(BM_AccountsKeptConnection)->Unit(benchmark::kMillisecond);

// 20 creations as the service makes them: each on a connection of its own.
void BM_AccountsNewConnections(benchmark::State& state) {
  Gateway& g = TheGateway();
  if (!g.up) return state.SkipWithError("no gateway");
  for (auto _ : state) {
    for (int i = 0; i < kAccounts; ++i) {
      const zy::WifiAccount a = g.wifi.CreateAccount(g.config, std::to_string(101 + i), 12);
      if (!a.ok) state.SkipWithError("account failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kAccounts);
}
BENCHMARK(BM_AccountsNewConnections)->Unit(benchmark::kMillisecond);

// The login's model load with the WiFi step (range 1) against a gateway
// that hangs on every request, or without WiFi (range 0).
void BM_LoginWithHangingGateway(benchmark::State& state) {
  const bool withWifi = state.range(0) != 0;
  pbxsim::Simulator sim(pbxsim::Scenario::Generate(200));
  sim.SetReceivedLimit(64);
  zy::test::WifiGatewayProcess gw;
  if (!sim.Start(0) || !gw.Start({"--fault", "all=hang"})) {
    return state.SkipWithError("simulator or gateway");
  }
  zy::CurlHttpClient http;
  zy::WifiGateway wifi(http);
  zy::WifiConfig config;
  config.mode = zy::kWifiLan;
  config.lanHost = "127.0.0.1";
  config.port = gw.Port();
  config.password = "secret";
  for (auto _ : state) {
    zy::LinkClient link;
    link.SetPbxAddress("127.0.0.1", sim.Port());
    if (!link.OpenLink()) return state.SkipWithError("no link");
    zy::LoginParams params{"200", "1234", 20000, 16};
    zy::SessionFlags flags;
    zy::PbxModel model;
    if (withWifi) zy::AttachWifiStartup(model, [&] { wifi.StartAsync(config); });
    if (!zy::Login(link, params, flags).ok || !zy::LoadModel(link, model, true)) {
      return state.SkipWithError("login failed");
    }
    state.PauseTiming();
    if (withWifi && !wifi.Busy()) state.SkipWithError("the check did not wait on the gateway");
    link.Close();
    sim.WaitForDisconnect(std::chrono::seconds(5));
    state.ResumeTiming();
  }
  wifi.Shutdown();
  state.SetLabel(withWifi ? "hanging gateway" : "without WiFi");
}
BENCHMARK(BM_LoginWithHangingGateway)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
