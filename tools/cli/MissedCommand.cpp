/*
 * Runs the missed command on the call handler's missed calls once the login has filled the groups.
 * RunMissedCommand checks the arguments and the settings password, loads the rows, then applies in
 * order the deletes, the added name and the call-back; each failure turns the exit to 1. It then
 * waits, checking the change flag at the model's period and calling tick every 50 ms, and finally
 * prints the rows of the latest snapshot.
 */
#include "MissedCommand.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/Cp1252.h"
#include "base/StringIds.h"
#include "base/StringTable.h"
#include "link/FrameBuilders.h"
#include "settings/ConnectionSettings.h"

namespace zy::cli {

namespace {

// Exit codes: 0 all done, 1 a step refused, 2 bad usage or the link lost during the wait.
constexpr int kExitOk = 0;
constexpr int kExitNotDone = 1;
constexpr int kExitUsage = 2;

void Say(FILE* out, int stringId) {
  std::fprintf(out, "%s\n", Cp1252ToUtf8(LoadString(stringId)).c_str());
}

// Texts on one line: the separators and line ends of a value would break it.
std::string Field(const std::string& cp1252) {
  std::string text = Cp1252ToUtf8(cp1252);
  for (char& c : text) {
    if (c == '|' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

void PrintRows(const MissedCalls& missed) {
  for (const MissedRow& r : missed.Snapshot()) {
    // The icon prints as its number; the text fields pass through Field.
    std::printf("%u|%d|%s|%s|%s|%s|%s\n", r.id, static_cast<int>(r.icon), Field(r.number).c_str(),
                Field(r.name).c_str(), Field(r.callTime).c_str(), Field(r.occurrences).c_str(),
                Field(r.group).c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int RunMissedCommand(LinkClient& link, MissedCalls& missed, const Options& o,
                     const std::function<bool()>& tick) {
  std::vector<uint32_t> deleteIds;
  // Positional arguments are row ids only with --delete; otherwise any of them is refused.
  if (o.deleteHistory) {
    for (const std::string& a : o.args) {
      const auto id = ParseNumber(a, 0xFFFFFFFFu);
      if (!id) {
        std::fprintf(stderr, "zyphone-cli: missed --delete: not a row id: %s\n", a.c_str());
        return kExitUsage;
      }
      deleteIds.push_back(*id);
    }
    if (deleteIds.empty()) {
      std::fprintf(stderr, "zyphone-cli: missed --delete needs the ids of the rows\n");
      return kExitUsage;
    }
  } else if (!o.args.empty()) {
    std::fprintf(stderr, "zyphone-cli: missed: unexpected %s\n", o.args.front().c_str());
    return kExitUsage;
  }
  // The password before anything changes, as the panel asks for it.
  if (!deleteIds.empty() &&
      (!o.settingsPassword || !IsSettingsPassword(Utf8ToCp1252(*o.settingsPassword)))) {
    Say(stdout, kStrInvalidSettingsPassword);
    return kExitNotDone;
  }

  // Loading comes after the argument and password checks and before any change, so a failed load
  // changes nothing.
  if (missed.LoadMissedCalls() != MissedLoad::kLoaded) {
    Say(stdout, kStrCannotLoadLists);
    return kExitNotDone;
  }
  int status = kExitOk;
  if (!deleteIds.empty()) {
    const DeleteResult deleted = missed.DeleteMissedCalls(deleteIds);
    // The count is printed even when some deletes failed.
    std::printf("deleted %zu\n", deleted.deleted);
    if (!deleted.ok) {
      Say(stdout, kStrMissedNotDeleted);
      status = kExitNotDone;
    }
  }
  if (o.addName) {
    switch (missed.AddName(o.addName->first, Utf8ToCp1252(o.addName->second))) {
      case AddNameResult::kAdded:
        std::printf("added\n");
        break;
      case AddNameResult::kTooLong:
        Say(stdout, kStrMissedTextTooLong);
        status = kExitNotDone;
        break;
      // An empty name, a missing row or a database failure all give the same message.
      case AddNameResult::kEmpty:
      case AddNameResult::kNoRow:
      case AddNameResult::kDbFailed:
        Say(stdout, kStrMissedNameNotAdded);
        status = kExitNotDone;
        break;
    }
  }
  if (o.callBack) {
    const CallBackResult back = missed.CallBack(*o.callBack);
    // Only kDial carries digits to send; every other result is a refusal.
    if (back.status == CallBackResult::kDial) {
      // The outside-line digit first, then the caller's number.
      if (!SendDigits(link, "0" + back.digits)) status = kExitNotDone;
      std::printf("claimed\n");
    } else {
      std::printf("refused\n");
      if (back.status == CallBackResult::kNoDigits) Say(stderr, kStrMissedNoDigits);
      if (back.status == CallBackResult::kRefused) Say(stderr, kStrMissedTaken);
      status = kExitNotDone;
    }
  }
  std::fflush(stdout);

  // What changed shows at the next check.
  (void)missed.CheckMissedFlag();
  // With waitSeconds 0 the loop is skipped and the rows print right after the changes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(o.waitSeconds);
  auto nextCheck = std::chrono::steady_clock::now() + missed.CheckPeriod();
  while (std::chrono::steady_clock::now() < until) {
    // A lost link ends with 2 and no rows printed.
    if (!tick()) return kExitUsage;
    if (std::chrono::steady_clock::now() >= nextCheck) {
      (void)missed.CheckMissedFlag();
      nextCheck = std::chrono::steady_clock::now() + missed.CheckPeriod();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  PrintRows(missed);
  return status;
}

}  // namespace zy::cli
