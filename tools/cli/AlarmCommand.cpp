/*
 * Runs the wake-up alarm command without a window. It checks that the extensions exist and that
 * the room menu built for them offers an alarm item, then opens their alarms over the link and
 * prints the two boxes. When options are given, it edits the boxes and alarm slots as a person
 * would in the dialog, re-reads the ticked boxes as OK does and lets AlarmRefusal stop the work.
 * Otherwise it plans and applies the sends, then confirms them with one parameter read.
 * alarm-parse only runs the box parser on each text.
 */
#include "AlarmCommand.h"

#include <algorithm>
#include <array>

#include "base/Cp1252.h"
#include "base/StringIds.h"
#include "base/StringTable.h"
#include "hotel/RoomMenu.h"
#include "hotel/RoomText.h"
#include "hotel/WakeAlarm.h"
#include "link/LinkClient.h"

namespace zy::cli {

namespace {

// Callers pass text already converted to UTF-8; one call writes one output line.
void Print(std::FILE* out, const std::string& utf8) { std::fprintf(out, "%s\n", utf8.c_str()); }

// What a dialog box holds: ticked, and the time box's text.
struct Box {
  bool enabled = false;
  std::string text;
};

// Always three lines in this order; the boxes are indexed by kAlarmOneShot and kAlarmDaily, so
// both must be below 2.
void PrintBoxes(std::FILE* out, const std::string& title, const std::array<Box, 2>& boxes) {
  Print(out, "TITLE|" + title);
  Print(out, std::string("ONCE|") + (boxes[kAlarmOneShot].enabled ? "1" : "0") + "|" +
                 boxes[kAlarmOneShot].text);
  Print(out, std::string("DAILY|") + (boxes[kAlarmDaily].enabled ? "1" : "0") + "|" +
                 boxes[kAlarmDaily].text);
}

}  // namespace

std::optional<AlarmCommand> ParseAlarmArgs(const std::vector<std::string>& args,
                                           std::string& error) {
  AlarmCommand c;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The next argument is taken as the value whatever it looks like, and a repeated option keeps
    // its last value.
    if (a == "--once" || a == "--daily") {
      if (i + 1 >= args.size()) {
        error = a + " needs a time or off";
        return std::nullopt;
      }
      (a == "--once" ? c.once : c.daily) = args[++i];
    } else if (a.starts_with("--")) {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      // Every word that is not an option is an extension number, kept in the order typed.
      c.numbers.push_back(a);
    }
  }
  // RunAlarm relies on at least one number, since it reads the first selection's kind.
  if (c.numbers.empty()) {
    error = "no extension";
    return std::nullopt;
  }
  return c;
}

int RunAlarmParse(const std::vector<std::string>& texts, std::FILE* out) {
  for (const std::string& t : texts) {
    // The text is converted to Windows-1252 first, as the dialog's box holds it; kNoAlarmTime
    // marks a text with no time, printed as "-" in the last field.
    const uint16_t time = ParseAlarmBox(Utf8ToCp1252(t));
    Print(out, t + "|" + AlarmBoxText(time) + "|" +
                   (time == kNoAlarmTime ? std::string("-") : AlarmParamText(time)));
  }
  std::fflush(out);
  return 0;
}

int RunAlarm(LinkClient& link, const CExtInfo& extensions, bool isOperator,
             const AlarmCommand& command, std::FILE* out) {
  std::vector<RoomMenuKey> selection;
  for (const std::string& number : command.numbers) {
    // The first unknown number stops the command with 1, before the link is used.
    const auto e = extensions.FindByNumber(Utf8ToCp1252(number));
    if (!e) {
      std::fprintf(stderr, "zyphone-cli: alarm: no extension %s\n", number.c_str());
      return 1;
    }
    selection.push_back({true, *e, 0});
  }
  // The menu of these keys, in the view their kind asks for.
  RoomMenuContext context;
  context.isOperator = isOperator;
  // The first extension's kind decides the view for the whole selection; an empty `numbers` would
  // make front() invalid.
  context.hotelView = selection.front().extension->isRoom;
  context.alarm = true;
  const auto menu = BuildRoomMenu(selection, context);
  // Operator status and the mix of kinds are checked only through the menu: with no alarm item in
  // it, nothing is opened.
  if (std::none_of(menu.begin(), menu.end(), [](const RoomMenuItem& i) {
        return i.id == kMenuRoomAlarm || i.id == kMenuExtAlarm;
      })) {
    std::fprintf(stderr, "zyphone-cli: alarm: not offered for these extensions\n");
    return 1;
  }
  std::string title = LoadString(kStrAlarmTitle);
  // The title is built in Windows-1252, the alarm title followed by each label after a space, and
  // converted once.
  for (const RoomMenuKey& k : selection) title += " " + RoomLabel(*k.extension);
  title = Cp1252ToUtf8(title);

  const AlarmOpening opening = OpenAlarms(link, SelectedExtensionIds(selection));
  if (!opening.ok) {
    Print(out, "ERR|" + Cp1252ToUtf8(LoadString(kStrCannotLoadLists)));
    std::fflush(out);
    return 1;
  }
  // A working copy: `opening` keeps the slots as read, and PlanAlarmSends receives both the
  // opening and the edited slots.
  std::array<AlarmSlot, 2> alarms = opening.alarms;
  std::array<Box, 2> boxes;
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    boxes[k].enabled = alarms[k].enabled;
    // An unticked box, or a ticked one without a time, opens with empty text.
    if (alarms[k].enabled && alarms[k].time != kNoAlarmTime)
      boxes[k].text = AlarmBoxText(alarms[k].time);
  }
  PrintBoxes(out, title, boxes);
  // With neither option the boxes print once and nothing is sent.
  if (!command.once && !command.daily) {
    std::fflush(out);
    return 0;
  }
  // Indexed by kind, so each loop pairs an option with its own slot and box.
  const std::optional<std::string>* typed[2] = {&command.once, &command.daily};
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    if (!*typed[k]) continue;
    const std::string& t = **typed[k];
    // "off" unticks the slot and the box but leaves the time and the text as they were.
    if (t == "off") {
      alarms[k].enabled = boxes[k].enabled = false;
      continue;
    }
    alarms[k].enabled = boxes[k].enabled = true;
    // Typed, then the box is left: it reads as a time and shows it.
    alarms[k].time = ParseAlarmBox(Utf8ToCp1252(t));
    boxes[k].text = AlarmBoxText(alarms[k].time);
  }
  // OK reads the boxes that are ticked once more, as they show.
  for (AlarmKind k : {kAlarmOneShot, kAlarmDaily}) {
    // Boxes that were typed into are re-read from their normalised text, and untouched ones from
    // their opened text; an empty box keeps the slot's time.
    if (alarms[k].enabled && !boxes[k].text.empty()) alarms[k].time = ParseAlarmBox(boxes[k].text);
  }
  PrintBoxes(out, title, boxes);
  // A refusal prints the needs-time message and sends nothing.
  if (AlarmRefusal(alarms)) {
    Print(out, "ERR|" + Cp1252ToUtf8(LoadString(kStrAlarmNeedsTime)));
    std::fflush(out);
    return 1;
  }
  const AlarmApply applied = ApplyAlarms(link, PlanAlarmSends(opening, alarms));
  // A read after the sends: the PBX has them when it answers.
  bool answered = false;
  // Only the reply flag matters, so the value that is read is discarded.
  if (applied.ok) (void)link.ReadParameter(opening.owners.front(), kParamOneShotAlarm, &answered);
  // A failed send reports "not sent"; sends that went out but got no answer to the read report the
  // lists message.
  if (!applied.ok || !answered) {
    Print(out,
          "ERR|" + Cp1252ToUtf8(LoadString(applied.ok ? kStrCannotLoadLists : kStrAlarmNotSent)));
    std::fflush(out);
    return 1;
  }
  std::fflush(out);
  return 0;
}

}  // namespace zy::cli
