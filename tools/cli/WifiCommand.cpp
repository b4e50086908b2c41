/*
 * Drives the hotspot gateway from the command line: check runs the gateway's start-up check and
 * lists its plans, and add also creates a room's account on a plan. RunWifi first separates the
 * timeout options from the command words and validates the words and the plan id. It then reads
 * the WiFi settings, runs the start-up over a curl HTTP client and prints pipe-separated lines.
 * add always runs the check first and stops when the service comes out off.
 */
#include "WifiCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "CliOptions.h"
#include "base/Cp1252.h"
#include "base/StringTable.h"
#include "hotel/WifiGateway.h"
#include "platform/CurlHttpClient.h"

namespace zy::cli {

const char* const kWifiUsage =
    "  wifi check          the gateway's start-up check: WIFI|mode, then\n"
    "                      PLAN|index|id|name|cents per plan\n"
    "  wifi add ROOM PLANID\n"
    "                      the check, then the room's account on the plan:\n"
    "                      OK|user|password or ERR|text\n"
    "    --connect-timeout-ms N  --request-timeout-ms N   (defaults 5000, 15000)\n";

namespace {

constexpr int kExitOk = 0;
constexpr int kExitStopped = 1;
constexpr int kExitUsage = 2;

void Print(const std::string& cp1252) { std::printf("%s\n", Cp1252ToUtf8(cp1252).c_str()); }

// The reason comes before the usage text; returns 2.
int Usage(const std::string& why) {
  std::fprintf(stderr, "zyphone-cli: wifi: %s\n%s", why.c_str(), kWifiUsage);
  return kExitUsage;
}

}  // namespace

int RunWifi(const std::vector<std::string>& args, const SettingsStore* store) {
  HttpTimeouts timeouts;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Timeout options may appear anywhere among the words.
    if (a == "--connect-timeout-ms" || a == "--request-timeout-ms") {
      if (i + 1 >= args.size()) return Usage(a + " needs a value");
      const auto n = ParseNumber(args[++i], 3600000);
      // Accepted from 1 to 3600000 ms; zero is refused.
      if (!n || *n == 0) return Usage(a + ": not a number of milliseconds: " + args[i]);
      (a == "--connect-timeout-ms" ? timeouts.connect : timeouts.request) =
          std::chrono::milliseconds(*n);
    } else {
      words.push_back(a);
    }
  }
  const bool check = words.size() == 1 && words[0] == "check";
  const bool add = words.size() == 3 && words[0] == "add";
  if (!check && !add) return Usage("expected check or add ROOM PLANID");
  std::optional<int32_t> planId;
  if (add) {
    const char* text = words[2].c_str();
    char* end = nullptr;
    const long id = std::strtol(text, &end, 10);
    // strtol must consume the whole word, so "12x" and "" fail; long may be wider than int32, so
    // the range is checked before narrowing.
    if (end == text || *end != '\0' || id < INT32_MIN || id > INT32_MAX) {
      return Usage("not a plan id: " + words[2]);
    }
    planId = static_cast<int32_t>(id);
  }

  // With no store the default config is used.
  const WifiConfig config = store ? ReadWifiConfig(*store) : WifiConfig{};
  CurlHttpClient http;
  WifiGateway gateway(http);
  gateway.SetTimeouts(timeouts);
  const int state = gateway.RunStartup(config);
  Print("WIFI|" + std::to_string(state));
  if (state == kWifiOff) {
    // Off in the settings gives one message; a configured service that ended off means the gateway
    // did not answer.
    Print("ERR|" + LoadString(config.mode == kWifiOff ? kStrWifiOff : kStrWifiNoAnswer));
    return kExitStopped;
  }
  const CPrototypeInfo::Snapshot plans = gateway.Plans();
  // The index is the position in the snapshot, printed beside the plan's own id.
  for (size_t i = 0; i < plans.plans.size(); ++i) {
    const CPrototypeEntry& p = plans.plans[i];
    Print("PLAN|" + std::to_string(i) + "|" + std::to_string(p.id) + "|" + p.name + "|" +
          std::to_string(p.priceCents));
  }
  // check ends here with success once the service is on.
  if (check) return kExitOk;

  // words[1] is the room as typed; planId is always set here because add was validated above.
  const WifiAccount account = gateway.CreateAccount(config, words[1], *planId);
  if (!account.ok) {
    Print("ERR|" + WifiErrorText(account));
    return kExitStopped;
  }
  Print("OK|" + account.user + "|" + account.password);
  return kExitOk;
}

}  // namespace zy::cli
