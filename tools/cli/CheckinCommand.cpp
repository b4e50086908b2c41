/*
 * Runs checkin and group, the check-in and group dialog without its window. The command parses its
 * own options and checks for an operator station and for extensions that exist and are all of one
 * kind. It runs the WiFi start-up when the settings ask for it, then opens a RoomGroupForm with
 * the standard services, whose show callback prints each message. The form is printed, changed by
 * the options in a fixed order, printed again and accepted, and the exit status comes from the
 * result and the error messages.
 */
#include "CheckinCommand.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "accounting/AuxchInfo.h"
#include "base/Cp1252.h"
#include "hotel/GroupFile.h"
#include "hotel/RoomGroupForm.h"
#include "hotel/WifiGateway.h"
#include "hotel/WifiRequests.h"
#include "platform/CurlHttpClient.h"

namespace zy::cli {

namespace {

// Exit statuses: 2 is returned only by Usage, and 1 for any refusal or error message.
constexpr int kExitOk = 0;
constexpr int kExitStopped = 1;
constexpr int kExitUsage = 2;

// Line breaks become spaces so that a field never splits an output line: "a\r\nb" prints as "a
// b".
std::string Line(const std::string& cp1252) {
  std::string out = Cp1252ToUtf8(cp1252);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

void PrintForm(const RoomGroupForm& form) {
  std::printf("TITLE|%s\n", Line(form.Title()).c_str());
  // The group text prints as it stands, with no conversion.
  std::printf("GROUP|%s\n", form.GroupText().c_str());
  std::printf("DESCRIPTION|%s\n", Line(form.Description()).c_str());
  // The operator state prints as its numeric value.
  std::printf("OPERATOR|%d\n", static_cast<int>(form.Operator()));
  for (size_t i = 0; i < form.PlanLines().size(); ++i) {
    std::printf("PLAN|%zu|%s\n", i, Line(form.PlanLines()[i]).c_str());
  }
}

// Prints the error when one is given, then the usage text for both commands.
int Usage(const char* error) {
  if (error) std::fprintf(stderr, "zyphone-cli: %s\n", error);
  std::fprintf(stderr,
               "usage: zyphone-cli checkin ROOM... [--group N] [--description T] "
               "[--operator 0|1] [--wifi I]\n"
               "       zyphone-cli group EXT... [--group N] [--description T] "
               "[--operator 0|1] [--wifi I]\n");
  return kExitUsage;
}

}  // namespace

int RunRoomGroupCommand(LinkClient& link, const CExtInfo& extensions, const Options& o,
                        const SettingsStore* store, const std::string& folder) {
  // Every command name except "checkin" runs the group form.
  const bool checkIn = o.command == "checkin";
  std::vector<std::string> words;
  std::optional<std::string> group, description, op, wifi;
  for (size_t i = 0; i < o.args.size(); ++i) {
    const std::string& a = o.args[i];
    // Each known option takes the next argument whatever it is; a repeat keeps its last value.
    std::optional<std::string>* slot = a == "--group"         ? &group
                                       : a == "--description" ? &description
                                       : a == "--operator"    ? &op
                                       : a == "--wifi"        ? &wifi
                                                              : nullptr;
    if (slot) {
      if (i + 1 >= o.args.size()) return Usage(("missing value of " + a).c_str());
      *slot = o.args[++i];
    } else if (a.starts_with("--")) {
      return Usage(("unknown option " + a).c_str());
    } else {
      words.push_back(a);
    }
  }
  // No numbers: the usage text alone, with no error line.
  if (words.empty()) return Usage(nullptr);
  // ParseNumber already refuses an empty text; this also accepts 0x-hexadecimal, so "0x10" reads
  // as group 16.
  if (group && (group->empty() || !ParseNumber(*group, kMaxGroupNumber))) {
    return Usage("--group takes 0 to 99");
  }
  if (op && *op != "0" && *op != "1") return Usage("--operator takes 0 or 1");
  std::optional<uint32_t> plan;
  // Only the index's range is checked here; whether it names an offered plan is known only after
  // the form opens.
  if (wifi && !(plan = ParseNumber(*wifi, 0xFFFF))) return Usage("--wifi takes a plan index");

  // The menus' conditions: an operator station, extensions that exist, all
  // rooms or all not rooms, and rooms for a check-in.
  if (!link.State().isOperator.load()) {
    std::fprintf(stderr, "zyphone-cli: %s: not an operator station\n", o.command.c_str());
    return kExitStopped;
  }
  std::vector<CExtEntry> members;
  for (const std::string& w : words) {
    const auto e = extensions.FindByNumber(Utf8ToCp1252(w));
    // The kind is compared with the first member's, so "101 201 22" stops at the first number
    // whose kind differs.
    if (!e || (checkIn && !e->isRoom) || (!members.empty() && e->isRoom != members[0].isRoom)) {
      std::fprintf(stderr, "zyphone-cli: %s: no %s %s\n", o.command.c_str(),
                   checkIn ? "room" : "such extension", w.c_str());
      return kExitStopped;
    }
    members.push_back(*e);
  }

  // The WiFi start-up, awaited.
  const WifiConfig config = store ? ReadWifiConfig(*store) : WifiConfig{};
  CurlHttpClient http;
  WifiGateway gateway(http);
  // The start-up's result is ignored; it only has to finish before the form opens.
  if (config.mode != kWifiOff) (void)gateway.RunStartup(config);

  // The phone's data folder may not exist yet on this machine.
  if (!folder.empty()) {
    // Errors are ignored here.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  CAuxchInfo charges;
  RoomGroupServices services = StandardRoomGroupServices(link, charges, folder, &gateway, &config);
  bool failed = false;
  // `failed` latches on the first error message; each message is flushed so it appears in order
  // with the form's lines.
  services.show = [&](const RoomGroupMessage& m) {
    failed = failed || m.error;
    std::printf("%s|%s\n", m.error ? "ERR" : "MSG", Line(m.text).c_str());
    std::fflush(stdout);
  };

  RoomGroupForm form(std::move(members), checkIn);
  // A failed opening returns 1 without printing the form.
  if (!form.Open(link, OfferedPlans(&gateway), services)) return kExitStopped;
  PrintForm(form);
  // Printed through show, so it appears as an ERR line after the opened form.
  if (plan && *plan >= form.Plans().size()) {
    services.show({true, LoadString(kStrWifiNoPlans)});
    return kExitStopped;
  }
  // Only a group with no options is bare; checkin always presses OK, even with no options.
  const bool bare = !checkIn && !group && !description && !op && !wifi;
  if (bare) return kExitOk;
  // Changes apply in the order the header lists; a refused group text is reported through services
  // and does not stop the others.
  if (group) (void)form.SetGroupText(*group, services);
  if (description) form.SetDescription(Utf8ToCp1252(*description));
  if (op) form.SetOperator(*op == "1" ? GroupOperatorState::kOn : GroupOperatorState::kOff);
  if (plan) {
    form.SetWifiRequested(true);
    form.ChoosePlan(static_cast<int>(*plan));
  }
  PrintForm(form);
  std::fflush(stdout);
  const RoomGroupResult r = form.Accept(link, services);
  std::fflush(stdout);
  // Exit 1 when the form stayed open, or when any error message was shown even though it closed.
  return !r.close || failed ? kExitStopped : kExitOk;
}

}  // namespace zy::cli
