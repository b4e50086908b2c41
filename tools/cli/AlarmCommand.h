// zyphone-cli alarm and alarm-parse: the wake-up alarm dialog's work without
// the window. `alarm EXT... [--once T|off] [--daily T|off]` opens the
// alarms of the extensions as the dialog does, prints them, applies the
// options as a person would in the dialog (T ticks the box and is typed
// into it, off unticks it), prints them again and presses OK.
// `alarm-parse T...` shows how each text reads as a time.
//
// Threading: the command-line client's main thread (synchronous link
// requests).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "model/ExtInfo.h"

namespace zy {
class LinkClient;
}

namespace zy::cli {

struct AlarmCommand {
  std::vector<std::string> numbers;
  // Nothing: the box is left as it opened; "off": unticked; else the text
  // typed after ticking it.
  std::optional<std::string> once;
  std::optional<std::string> daily;
};

// The arguments after "alarm"; nothing (and `error` set) when they do not
// read.
std::optional<AlarmCommand> ParseAlarmArgs(const std::vector<std::string>& args,
                                           std::string& error);

// For each text: "T|box|hex" (the box as it shows the time, the stored
// value's text) or "T|    |-" for no time. Always 0.
int RunAlarmParse(const std::vector<std::string>& texts, std::FILE* out);

// After the login, with the extensions loaded: the station must be an
// operator and the numbers extensions of one kind (all rooms or none), as
// the key panel's menus require. Prints TITLE|, ONCE|enabled|box,
// DAILY|enabled|box, and again after the options (unless bare), then
// ERR|text for a message that stops it. 0 when done; 1 when a message
// stopped it or the menu does not offer the command.
int RunAlarm(LinkClient& link, const CExtInfo& extensions, bool isOperator,
             const AlarmCommand& command, std::FILE* out);

}  // namespace zy::cli
