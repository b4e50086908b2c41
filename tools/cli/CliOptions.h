// Command line of zyphone-cli.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zy::cli {

struct Options {
  std::optional<std::string> host;
  std::optional<uint16_t> port;
  std::optional<std::string> extension;
  std::optional<std::string> password;
  std::optional<uint16_t> rtpPort;
  std::optional<std::string> codec;
  int tickMs = 5000;      // keep-alive timer period
  int timeoutMs = 10000;  // reply time-out
  bool stay = false;      // login --stay
  // calls: the list in expanded form, how long to stay for records, the
  // entry to call back (from 1), delete the history, save the store.
  bool expanded = false;
  int waitSeconds = 0;
  std::optional<uint32_t> dial;
  bool deleteHistory = false;
  bool save = false;
  // login --stay --pipe PATH: serve the command pipe at PATH ("" = the
  // phone's own place) while the session stays.
  std::optional<std::string> pipe;
  bool pipeLog = false;  // --pipe-log: write DalmLog.txt in the current folder

  std::optional<std::string> capture;   // call: the microphone's WAV file
  std::optional<std::string> playback;  // call: where the received audio is written
  // The database: --db-host, --db-port, --db-user, --db-password,
  // --db-schema as the settings they replace ("ChIpAddress"...).
  std::vector<std::pair<std::string, std::string>> dbSettings;
  std::optional<uint32_t> pollMs;  // db watch, login --stay: the heartbeat's period
  std::optional<uint32_t> ownId;   // db release
  std::optional<uint32_t> node;    // db release
  // missed: the row to call back, a row and the name to add for it, the
  // settings password that --delete needs (the rows are the arguments).
  std::optional<uint32_t> callBack;
  std::optional<std::pair<uint32_t, std::string>> addName;
  std::optional<std::string> settingsPassword;
  // missed --wait: the period of the check of the change counter (2 s).
  std::optional<uint32_t> checkMs;

  std::string command;
  std::vector<std::string> args;
};

// Parses argv; on failure returns nothing and sets `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

// Decimal, or hexadecimal with a 0x prefix; nothing unless the whole text is
// a number within [0, max].
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t max);

extern const char* const kUsage;

}  // namespace zy::cli
