/*
 * Runs the call handler's database commands with a settings store that lets the --db-* options
 * override the stored settings. DbSettings answers CallHandlerDb's reads from the options first
 * and from the phone's store second, and refuses every write. RunDbCommand builds one over the
 * options, initialises the database once, then runs init, bump, release or watch on it.
 * CliDbTimeouts turns --timeout-ms into whole seconds for all three time-outs.
 */
#include "DbCommands.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/StringIds.h"
#include "base/StringTable.h"

namespace zy::cli {

namespace {

// Exit codes: 0 the command did its work, 1 the database refused or was not active, 2 bad usage.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

}  // namespace

DbSettings::DbSettings(const Options& options, const SettingsStore* stored)
    : options_(options), stored_(stored) {}

// Searching backwards makes a repeated option take its last value: two --db-port settings give the
// second.
std::optional<std::string> DbSettings::ReadText(SettingsRoot root, std::string_view key,
                                                std::string_view valueName) const {
  // The last option given wins.
  for (auto it = options_.dbSettings.rbegin(); it != options_.dbSettings.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  // Any --db-* option switches the cooperation on.
  if (key == kSettingCallHandler && !options_.dbSettings.empty()) return std::string("1");
  // With no stored settings, every key not given as an option reads as absent.
  return stored_ ? stored_->ReadText(root, key, valueName) : std::nullopt;
}

// Writes never reach the stored settings; each one fails as a key that could not be created.
SettingsWriteResult DbSettings::WriteText(SettingsRoot, std::string_view key, std::string_view,
                                          std::string_view) {
  return KeyCreateFailed(key);
}

std::optional<std::uint32_t> DbSettings::ReadNumber(SettingsRoot root, std::string_view key,
                                                    std::string_view valueName) const {
  return stored_ ? stored_->ReadNumber(root, key, valueName) : std::nullopt;
}

SettingsWriteResult DbSettings::WriteNumber(SettingsRoot, std::string_view key, std::string_view,
                                            std::uint32_t) {
  return KeyCreateFailed(key);
}

DbTimeouts CliDbTimeouts(const Options& options) {
  // Rounds up to whole seconds, at least one: 10000 ms gives 10 s, 1500 ms gives 2 s, and 0 gives
  // 1 s.
  const auto seconds = std::chrono::seconds(std::max(1, (options.timeoutMs + 999) / 1000));
  return {seconds, seconds, seconds};
}

int RunDbCommand(const Options& o, const SettingsStore* stored) {
  const std::string sub = o.args.empty() ? "" : o.args[0];
  DbSettings settings(o, stored);
  CallHandlerDb db(settings, nullptr, CliDbTimeouts(o));
  // The database is initialised before the subcommand is checked, so even a wrong subcommand opens
  // it once.
  const int init = db.InitCallHandlerDb();
  if (sub == "init") {
    std::printf("%d\n", init);
    return init == CallHandlerDb::kActive ? kExitOk : kExitFailed;
  }
  if (sub != "bump" && sub != "release" && sub != "watch") {
    std::fprintf(stderr, "zyphone-cli: db init|bump|release|watch\n");
    return kExitUsage;
  }
  // The other subcommands need an active database; otherwise the init result is printed and the
  // exit is 1.
  if (init != CallHandlerDb::kActive) {
    std::printf("%d\n", init);
    return kExitFailed;
  }
  if (sub == "bump") {
    const bool ok = db.BumpMissedFlag();
    std::printf("%s\n", ok ? "ok" : "failed");
    return ok ? kExitOk : kExitFailed;
  }
  if (sub == "release") {
    if (!o.ownId || !o.node) {
      std::fprintf(stderr, "zyphone-cli: db release --own-id ID --node N\n");
      return kExitUsage;
    }
    const uint64_t n = db.ReleaseClaimedMissedCalls(static_cast<uint16_t>(*o.ownId),
                                                    static_cast<uint8_t>(*o.node));
    std::printf("released %llu\n", static_cast<unsigned long long>(n));
    return kExitOk;
  }
  // watch SECONDS: the heartbeat as the phone window polls it, at --poll-ms
  // instead of the requested periods; one line per poll.
  const auto seconds = o.args.size() == 2 ? ParseNumber(o.args[1], 86400) : std::nullopt;
  if (!seconds) {
    std::fprintf(stderr, "zyphone-cli: db watch SECONDS [--poll-ms N]\n");
    return kExitUsage;
  }
  // Without --poll-ms the period is kHeartbeatFirstMs.
  const auto period = std::chrono::milliseconds(o.pollMs.value_or(kHeartbeatFirstMs));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(*seconds);
  auto next = std::chrono::steady_clock::now();
  while (true) {
    const auto value = db.ReadSysTick();
    const PeriodRequest request = db.PollStep(value);
    std::printf("HEARTBEAT %d %s\n", db.Heartbeat().state,
                std::string(PeriodText(request)).c_str());
    std::fflush(stdout);
    // Deadlines advance by the period from the first poll, so the spacing does not drift with each
    // poll's work; with 10 seconds and 1000 ms, polls fall at 0, 1, 2... seconds and stop once the
    // next would pass the end.
    next += period;
    if (next > end) break;
    std::this_thread::sleep_until(next);
  }
  return kExitOk;
}

}  // namespace zy::cli
