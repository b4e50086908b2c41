// pbxsim: runs a simulated PBX until SIGINT or SIGTERM, or writes a generated
// scenario. Usage in tools/pbxsim/README.md.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CallHandler.h"
#include "pbxsim/Generators.h"
#include "pbxsim/RoomReport.h"
#include "pbxsim/Simulator.h"

namespace {

// Printed to stdout on --help, which exits with 0, and to stderr after an unknown option or a
// missing value, which exit with 2.
constexpr const char* kUsage =
    "usage: pbxsim [--scenario FILE] [--port N] [--bind ADDR] [--keepalive-ms N] [--verbose]\n"
    "              [--media-service NUMBER:echo|tone[:HZ]|wav:FILE]... [--record-dir DIR]\n"
    "              [--media-address ADDR] [--media-port N] [--dial-pause-ms N]\n"
    "              [--ring-in NUMBER[:NAME]] [--ring-in-after-ms N] [--commands]\n"
    "              [--directory N] [--speed-dials M] [--drop-writes PARAM]\n"
    "              [--call-handler HOST:PORT:USER:PASSWORD:SCHEMA] [--generate-missed N]\n"
    "              [--generate-call-records EXT N]...\n"
    "              [--generate-charges N] [--charge-seed S] [--charge-stall-after N]\n"
    "              [--generate-keys N] [--generate-room-events N] [--aux-charges N]\n"
    "              [--sms-log FILE]\n"
    "       pbxsim --generate-extensions N [--directory N] [--speed-dials M] [--groups K]\n"
    "              [--out FILE]\n";

// Returned by RunCommand for an unknown command and for several malformed ones (a bad dir
// subcommand, a bad charge amount or account, an unknown wake outcome, a bad queue origin), so the
// operator sees the syntax rather than a bare refusal.
constexpr const char* kCommandHelp =
    "commands: ring NUMBER [NAME] | answer | hangup | dial NUMBER | line N TEXT | state\n"
    "          | record TYPE NUMBER [PARTY] [CALLID]\n"
    "          dir set SHORT NUMBER AREA NAME | dir delete SHORT | dir show\n"
    "          with --call-handler: tick stop | tick start | bump\n"
    "          | ring-group GROUP NUMBER [NAME] | serve ID EXT | claim ID EXT | forget ID\n"
    "          charge NUMBER AMOUNT [CODE] | credit NUMBER AMOUNT [CODE]\n"
    "          checkin NUMBER | checkout NUMBER | ready NUMBER | rooms\n"
    "          frame SUBJECT CODE [HEX] | silent on|off\n"
    "          show ROOM | unanswered read PARAM on|off | unanswered code CODE on|off\n"

    "          lamp KEY STATE | label CODE TEXT | unlabel CODE\n"
    "          wake NUMBER answer|busy|none\n"
    "          queue in NUMBER [ext|int] | queue out REF | queue every SECONDS [STAY] | queue "
    "stop\n"
    "          | queue show | message EXT TEXT\n"
    "          sms (the outbox: NUMBER|taken|TEXT or NUMBER|refused|TEXT)\n";

// A small office PBX for when no scenario is given, with an echo on 600 and a
// tone on 601.
pbxsim::Scenario DefaultScenario() {
  pbxsim::Scenario s;
  // Keep-alive every 5 s unless --keepalive-ms overrides it later in main.
  s.SetKeepAlivePeriod(std::chrono::milliseconds(5000));
  s.SetSystemOptions(0);
  const char* names[] = {"Centralino", "Ufficio 201", "Ufficio 202", "Magazzino"};
  // Four extensions with ids 0x10-0x13 and numbers 200-203, each with password 1234; only the
  // first (200) is an operator, which is the one --generate-keys looks for.
  for (int i = 0; i < 4; ++i) {
    std::string number = std::to_string(200 + i);
    auto& e = s.AddExtension(static_cast<uint16_t>(0x10 + i), number);
    e.name = names[i];
    e.password = "1234";
    e.flags = "0";
    e.grants.operatorFlag = i == 0;
  }
  s.AddTrunkLine(0x4001, "101");
  s.AddTrunkRoute(0x6001);
  // The directory: prefix 7, three digits (7005 calls entry 5); speed dials
  // with the prefix 66.
  pbxsim::DirectorySection dir;
  dir.digits = 3;
  dir.entries = {{1, "Servizio eco", "600", 1, 0x7FFF},
                 {2, "Tono di prova", "601", 1, 0x7FFF},
                 {5, "Magazzino", "203", 2, 0x7FFF},
                 {10, "Ristorante Da Mario", "0612345678", 3, 0x7FFF}};
  s.SetDirectory(dir);
  // The second extension added (201) gets speed dial 7 to the echo service on 600; the fields
  // follow the directory order: short number, name, number, area, routing.
  s.MutableExtensions()[1].speedDials = {{7, "Eco", "600", 0, 0x7FFF}};
  pbxsim::MediaService echo;
  echo.number = "600";
  s.AddMediaService(echo);
  pbxsim::MediaService tone;
  tone.number = "601";
  tone.mode = pbxsim::MediaMode::kTone;
  s.AddMediaService(tone);
  return s;
}

// Reads base 0 as strtoul does: "0x1F" is 31, "017" is octal 15, "17" is 17. Refuses an empty
// string, trailing characters ("12a"), an ERANGE overflow, a value above max and a leading '-',
// which strtoul would otherwise turn into a huge unsigned value; out is untouched on failure.
bool ParseNumber(const char* text, unsigned long max, unsigned long& out) {
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || v > max || text[0] == '-') return false;
  out = v;
  return true;
}

// Hexadecimal digits in pairs, nothing for an empty payload.
bool ParseHexBytes(const std::string& hex, std::vector<uint8_t>& out) {
  // Odd lengths are refused before out is cleared, so out keeps its old contents then; a bad digit
  // found later leaves out partly filled.
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char ch = hex[k];
      const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
      if (d < 0) return false;
      // Each pair is read high digit first in either case: "a7" gives 10*16+7 = 0xA7, so "0A1f"
      // yields {0x0A, 0x1F}.
      v = v * 16 + static_cast<unsigned>(d);
    }
    out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

// The object id of the room whose extension number is `number`.
// The number the console's messages come from.
constexpr const char* kOutsideSender = "0612345678";

// Returns the first object, in Records() order, whose kNumber record matches; only the bytes
// before the first NUL count, so a stored "201\0" matches "201".
std::optional<uint16_t> ExtensionIdOf(const pbxsim::Simulator& sim, const std::string& number) {
  for (const auto& [key, value] : sim.Records()) {
    if (key.second != pbxsim::param::kNumber) continue;
    const auto nul = std::find(value.begin(), value.end(), uint8_t{0});
    if (std::string(value.begin(), nul) == number) return key.first;
  }
  return std::nullopt;
}

// Four bytes as eight upper-case hex digits, e.g. {0x01, 0xAB, 0x00, 0xFF} gives "01AB00FF"; nine
// chars leave room for snprintf's NUL.
std::string ReferenceText(const std::array<uint8_t, 4>& r) {
  char text[9];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", r[0], r[1], r[2], r[3]);
  return text;
}

// The inverse of ReferenceText: exactly eight hex digits in either case, so "01ab00ff" and
// "01AB00FF" give the same reference; anything else is nullopt.
std::optional<std::array<uint8_t, 4>> ParseReference(const std::string& text) {
  std::vector<uint8_t> bytes;
  if (text.size() != 8 || !ParseHexBytes(text, bytes) || bytes.size() != 4) return std::nullopt;
  return std::array<uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Rooms are found by extension number, not by id: the first room whose kNumber record text equals
// number.
std::optional<uint16_t> RoomIdOf(const pbxsim::Simulator& sim, const std::string& number) {
  for (const auto& r : sim.Rooms()) {
    if (sim.RecordText(r.id, pbxsim::param::kNumber) == number) return r.id;
  }
  return std::nullopt;
}

// NUMBER:MODE[:ARG] of --media-service.
bool ParseService(const std::string& text, pbxsim::MediaService& m, std::string& error) {
  // c1 == 0 refuses an empty NUMBER; the number runs to the first colon, the mode to the second,
  // and the argument is everything after, colons included.
  size_t c1 = text.find(':');
  if (c1 == std::string::npos || c1 == 0) {
    error = "expected NUMBER:MODE[:ARG]";
    return false;
  }
  m.number = text.substr(0, c1);
  size_t c2 = text.find(':', c1 + 1);
  std::string mode = text.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
  // E.g. "601:tone:440" gives number 601, mode tone, arg 440, and "700:wav:/tmp/a:b.wav" keeps
  // "/tmp/a:b.wav" whole.
  std::string arg = c2 == std::string::npos ? "" : text.substr(c2 + 1);
  // Echo takes no argument and ignores one if given, so "600:echo:x" is accepted.
  if (mode == "echo") {
    m.mode = pbxsim::MediaMode::kEcho;
  } else if (mode == "tone") {
    m.mode = pbxsim::MediaMode::kTone;
    // Without an argument the tone keeps whatever toneHz m already had; with one it must be 1-3999
    // Hz.
    if (!arg.empty()) {
      unsigned long hz = 0;
      if (!ParseNumber(arg.c_str(), 3999, hz) || hz == 0) {
        error = "bad tone frequency " + arg;
        return false;
      }
      m.toneHz = static_cast<int>(hz);
    }
  } else if (mode == "wav") {
    m.mode = pbxsim::MediaMode::kWav;
    m.wavFile = arg;
    // The file is read here only to check it at option time, so a bad WAV stops startup; the
    // samples are dropped and only the path stays in m. On a failed read, error holds what ReadWav
    // put there.
    std::vector<int16_t> samples;
    if (arg.empty() || !pbxsim::ReadWav(arg, samples, error)) {
      if (arg.empty()) error = "wav needs a file";
      return false;
    }
  } else {
    error = "unknown mode " + mode;
    return false;
  }
  return true;
}

// Commands typed on standard input while the simulator runs; the answer to
// print.
std::string RunCommand(pbxsim::Simulator& sim, pbxsim::CallHandler* handler,
                       const std::string& line) {
  // The call handler sees each line first; any non-empty answer it gives ends the command, so a
  // line it answers never reaches the commands below.
  if (handler) {
    if (std::string answer = handler->Command(line); !answer.empty()) return answer;
  }
  std::istringstream in(line);
  std::string cmd;
  if (!(in >> cmd)) return "";
  std::string arg;
  in >> arg;
  std::string rest;
  // The line splits into cmd, a one-word arg and rest, the remainder without leading blanks: "ring
  // 0612345678 Mario Rossi" gives arg "0612345678" and rest "Mario Rossi"; missing parts are empty
  // strings.
  std::getline(in >> std::ws, rest);
  // Branches that only set ok share the ok/refused reply at the bottom; those with their own
  // output return directly.
  bool ok = true;
  // A command that needs a word matches only when arg is non-empty, so a bare "ring" falls through
  // to the help text.
  if (cmd == "ring" && !arg.empty()) {
    ok = sim.RingIn(arg, rest);
  } else if (cmd == "answer") {
    ok = sim.AnswerCall();
  } else if (cmd == "hangup") {
    ok = sim.HangUpRemote();
  } else if (cmd == "dial" && !arg.empty()) {
    ok = sim.SendDialRequest(arg);
  } else if (cmd == "line" && !arg.empty()) {
    unsigned long n = 0;
    ok = ParseNumber(arg.c_str(), 11, n) && sim.SendStatusLine(static_cast<uint8_t>(n), 0, rest);
  } else if (cmd == "dir") {
    // Another station changes the system directory.
    if (arg == "show") {
      // Each entry as dir SHORT|NAME|NUMBER|AREA|ROUTING, routing in FormatHex form, then ok.
      std::string out;
      for (const auto& e : sim.DirectoryEntries()) {
        out += "dir " + std::to_string(e.shortNumber) + "|" + e.name + "|" + e.number + "|" +
               std::to_string(e.area) + "|" + pbxsim::FormatHex(e.routing) + "\n";
      }
      return out + "ok\n";
    }
    std::istringstream words(rest);
    std::string shortText;
    words >> shortText;
    unsigned long n = 0;
    // SHORT is parsed before the subcommand is checked, so "dir xyz" without a number answers
    // refused and only "dir xyz 5" reaches the help text.
    if (!ParseNumber(shortText.c_str(), 0xFFFF, n)) return "refused\n";
    if (arg == "delete") {
      // The reply is ok whatever DeleteDirectoryEntry finds, as ok is not changed in this branch.
      sim.DeleteDirectoryEntry(static_cast<uint16_t>(n));
    } else if (arg == "set") {
      std::string number;
      std::string areaText;
      std::string name;
      words >> number >> areaText;
      // E.g. "dir set 5 203 2 Magazzino Nord" gives short 5, number 203, area 2 and name
      // "Magazzino Nord"; the name may be empty.
      std::getline(words >> std::ws, name);
      unsigned long area = 0;
      // Area must be 1-16; the routing written is always 0x7FFF, as in DefaultScenario.
      if (number.empty() || !ParseNumber(areaText.c_str(), 16, area) || area == 0)
        return "refused\n";
      sim.SetDirectoryEntry(
          {static_cast<uint16_t>(n), name, number, static_cast<uint8_t>(area), 0x7FFF});
    } else {
      return kCommandHelp;
    }
  } else if (cmd == "record" && !arg.empty()) {
    // For the extension logged in, dated now.
    std::istringstream more(rest);
    std::string number, party = "0", callId = "0";
    // When PARTY or CALLID are left out the failed reads leave their "0" defaults in place.
    more >> number >> party >> callId;
    unsigned long type = 0, p = 0, id = 0;
    const pbxsim::LoginInfo login = sim.Login();
    // Refused unless an extension is logged in; TYPE must be 1-3, PARTY 0-65535 and CALLID fit 32
    // bits. E.g. "record 2 0612345678" stores type 2 for that number with party 0 and call id 0.
    ok = login.loggedIn && !number.empty() && ParseNumber(arg.c_str(), 3, type) && type >= 1 &&
         ParseNumber(party.c_str(), 0xFFFF, p) && ParseNumber(callId.c_str(), 0xFFFFFFFFul, id);
    if (ok) {
      // Local time now, to the minute; tm_year counts from 1900 and tm_mon from 0, hence the
      // adjustments below.
      const std::time_t t = std::time(nullptr);
      std::tm tm{};
      localtime_r(&t, &tm);
      pbxsim::CallRecord r;
      r.extensionId = login.extensionId;
      r.type = static_cast<uint8_t>(type);
      r.number = number;
      r.year = tm.tm_year + 1900;
      r.month = tm.tm_mon + 1;
      r.day = tm.tm_mday;
      r.hour = tm.tm_hour;
      r.minute = tm.tm_min;
      r.partyId = static_cast<uint16_t>(p);
      r.callId = static_cast<uint32_t>(id);
      const pbxsim::CallRecord kept = sim.AddCallRecord(r);
      // The id printed is taken from the record AddCallRecord returns.
      return "record " + std::to_string(kept.callId) + "\n";
    }
  } else if ((cmd == "charge" || cmd == "credit") && !arg.empty()) {
    // An amount in hundredths (decimal, a '-' allowed) and an account code.
    std::istringstream r(rest);
    long long amount = 0;
    unsigned long account = 0;
    // The amount must fit a signed 32-bit value: "charge 201 -150 7" is -1.50 on account 7 for
    // number 201, and "credit" sets the credit flag instead. A missing account is 0; one above
    // 0xFFFF gives the help text.
    if (!(r >> amount) || amount < -2147483648LL || amount > 2147483647LL) return kCommandHelp;
    if (!(r >> account)) account = 0;
    if (account > 0xFFFF) return kCommandHelp;
    ok = sim.AddChargeFor(arg, cmd == "credit", amount, static_cast<uint16_t>(account));
  } else if ((cmd == "checkin" || cmd == "checkout" || cmd == "ready") && !arg.empty()) {
    // Another station works on a room (by its extension number).
    const uint16_t command = cmd == "checkin"    ? pbxsim::code::kCheckIn
                             : cmd == "checkout" ? pbxsim::code::kCheckOut
                                                 : pbxsim::code::kRoomReady;
    // An unknown number answers refused without sending the room command.
    const auto id = RoomIdOf(sim, arg);
    ok = id && sim.RoomCommand(command, *id);
  } else if (cmd == "wake" && !arg.empty()) {
    // The PBX calls the room for its one-shot alarm, else its daily one.
    const auto id = RoomIdOf(sim, arg);
    // The outcome is checked before the room: a bad outcome word gives the help text even for an
    // unknown room, and a good one with no such room gives refused.
    const auto outcome = pbxsim::WakeOutcomeFromName(rest);
    if (!outcome) return kCommandHelp;
    ok = id && sim.WakeRoom(*id, *outcome);
  } else if (cmd == "sms") {
    std::string out;
    // The outbox in SmsLine form, the same format the --sms-log file gets, then ok.
    for (const auto& m : sim.Outbox()) out += "sms " + pbxsim::SmsLine(m) + "\n";
    return out + "ok\n";
  } else if (cmd == "rooms") {
    std::string out;
    for (const auto& r : sim.Rooms()) {
      // One line per room: its id in FormatHex form and its state's name.
      out += "room " + pbxsim::FormatHex(r.id) + " " + pbxsim::RoomStateName(r.state) + "\n";
    }
    return out + "ok\n";
  } else if (cmd == "frame" && !arg.empty()) {
    // Any frame to the phone: subject, code (numbers as C reads them) and
    // the payload in hexadecimal.
    std::istringstream more(rest);
    std::string codeText, hex;
    more >> codeText >> hex;
    unsigned long subject = 0, c = 0;
    std::vector<uint8_t> payload;
    // Both numbers follow ParseNumber, so "frame 0x10 8193 0A0B" and "frame 16 0x2001 0a0b" send
    // the same frame; with no HEX the payload is empty, and ok also reflects SendFrame's result.
    ok = ParseNumber(arg.c_str(), 0xFFFF, subject) && ParseNumber(codeText.c_str(), 0xFFFF, c) &&
         ParseHexBytes(hex, payload) &&
         sim.SendFrame(static_cast<uint16_t>(subject), static_cast<uint16_t>(c), payload);
  } else if (cmd == "show" && !arg.empty()) {
    // What the PBX holds for a room (by its extension number).
    const auto lines = pbxsim::ShowRoom(sim, arg);
    // The room's lines then ok, or refused when ShowRoom finds nothing for that number.
    return lines ? *lines + "ok\n" : "refused\n";
  } else if (cmd == "unanswered" && (arg == "read" || arg == "code")) {
    // Reads of one parameter (any owner), or requests of one code, are
    // recorded and never answered; everything else goes on.
    uint16_t n = 0;
    bool on = false;
    // rest holds the parameter or code and on/off; "read" switches a read fault between silent and
    // answering, "code" toggles SetUnanswered for that code.
    ok = pbxsim::ParseUnansweredCommand(rest, n, on);
    if (ok && arg == "read") {
      sim.SetReadFault(
          n, on ? pbxsim::Simulator::ReadFault::kSilent : pbxsim::Simulator::ReadFault::kAnswer);
    } else if (ok) {
      sim.SetUnanswered(n, on);
    }
  } else if (cmd == "silent" && (arg == "on" || arg == "off")) {
    // Only the exact words on and off reach here; anything else after silent gives the help text.
    sim.SetSilent(arg == "on");
  } else if (cmd == "lamp" && !arg.empty()) {
    // A programmable key's lamp (key index 0-1023, state 0-7).
    unsigned long key = 0, state = 0;
    // rest must be just the state, since ParseNumber refuses trailing text: "lamp 12 3" works,
    // "lamp 12 3 x" is refused.
    ok = ParseNumber(arg.c_str(), 1023, key) && ParseNumber(rest.c_str(), 7, state) &&
         sim.SendKeyLamp(static_cast<uint16_t>(key), static_cast<uint8_t>(state));
  } else if ((cmd == "label" || cmd == "unlabel") && !arg.empty()) {
    // The label of the keys with function code CODE (0x8010, 0x2001...).
    unsigned long function = 0;
    // label sends the rest of the line as the text, possibly empty, while unlabel sends nullopt,
    // so the two differ even when label has no text.
    ok = ParseNumber(arg.c_str(), 0xFFFF, function) &&
         sim.SendKeyLabel(static_cast<uint16_t>(function),
                          cmd == "label" ? std::optional<std::string>(rest) : std::nullopt);
  } else if (cmd == "queue" && arg == "in" && !rest.empty()) {
    // A call enters the queue; its reference is printed.
    std::istringstream more(rest);
    std::string number, origin;
    more >> number >> origin;
    // ORIGIN defaults to external and must be ext or int if given; "queue in 0612345678 int"
    // queues an internal call.
    if (number.empty() || (!origin.empty() && origin != "ext" && origin != "int")) {
      return kCommandHelp;
    }
    const auto ref = sim.QueueIn(number, origin != "int");
    // No reference from QueueIn answers failed rather than refused.
    if (!ref) return "failed\n";
    return "queue " + ReferenceText(*ref) + "\nok\n";
  } else if (cmd == "queue" && arg == "out" && !rest.empty()) {
    // REF is the eight-digit hex form printed by queue in and queue show.
    const auto ref = ParseReference(rest);
    ok = ref && sim.QueueOut(*ref);
  } else if (cmd == "queue" && arg == "every" && !rest.empty()) {
    // The generator: a call every N seconds, leaving after STAY seconds.
    std::istringstream more(rest);
    std::string every, stay;
    more >> every >> stay;
    unsigned long everyS = 0, stayS = 0;
    // Both periods are whole seconds up to one day and STAY defaults to 0: "queue every 30 120"
    // starts a call every 30 s, each leaving after 2 min.
    ok = ParseNumber(every.c_str(), 86400, everyS) &&
         (stay.empty() || ParseNumber(stay.c_str(), 86400, stayS));
    if (ok) sim.SetQueueGenerator(std::chrono::seconds(everyS), std::chrono::seconds(stayS));
  } else if (cmd == "queue" && arg == "stop") {
    // A zero period and stay stop the generator; "queue every 0" with no STAY makes the same call.
    sim.SetQueueGenerator(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
  } else if (cmd == "queue" && arg == "show") {
    std::string out;
    for (const auto& q : sim.QueuedCalls()) {
      // Each queued call as REF, ext or int, its number, and picked-up once q.pickedUp is set.
      out += "queue " + ReferenceText(q.reference) + (q.external ? " ext " : " int ") + q.number +
             (q.pickedUp ? " picked-up" : "") + "\n";
    }
    return out + "ok\n";
  } else if (cmd == "message" && !arg.empty() && !rest.empty()) {
    // A message from outside the PBX (sender 0x7FFF) into the mailbox of
    // the extension with that number.
    const auto id = ExtensionIdOf(sim, arg);
    // Refused when no object has that number or StoreMessage returns no value; "message 201 Call
    // back" stores "Call back" for 201.
    ok = id && sim.StoreMessage(*id, 0x7FFF, kOutsideSender, rest).has_value();
  } else if (cmd == "state") {
    pbxsim::CallInfo c = sim.Call();
    // One line: the call state's name, the call's number, and media 1 or 0.
    return std::string("state ") + pbxsim::CallStateName(c.state) + " number " + c.number +
           " media " + (c.mediaRunning ? "1" : "0") + "\n";
  } else {
    return kCommandHelp;
  }
  return ok ? "ok\n" : "refused\n";
}

// Builds a scenario with count extensions, then a directory and groups, and writes it as JSON, to
// stdout when --out is not given; returns 0 on success and 1 when the stream fails.
int Generate(unsigned long count, unsigned long entries, unsigned long speedDials,
             unsigned long groups, const std::string& out) {
  pbxsim::Scenario s = pbxsim::Scenario::Generate(static_cast<int>(count));
  s.GenerateDirectory(static_cast<int>(entries), static_cast<int>(speedDials));
  s.GenerateGroups(static_cast<int>(groups));
  std::string json = s.ToJson();
  if (out.empty()) {
    std::cout << json << std::flush;
    return std::cout ? 0 : 1;
  }
  // An existing file is truncated; binary mode keeps the JSON bytes as they are on platforms that
  // translate newlines.
  std::ofstream f(out, std::ios::binary | std::ios::trunc);
  f << json;
  f.close();
  // Checked after close, so a failure while flushing the last bytes is caught as well.
  if (!f) {
    std::cerr << "pbxsim: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Parses every option first, then either writes a generated scenario and exits, or loads a
// scenario, applies the overrides, starts the simulator and waits for SIGINT or SIGTERM. Exit code
// 2 means a bad option or one the scenario cannot satisfy; 1 means the scenario, the listener or
// the output failed.
int main(int argc, char** argv) {
  std::string scenarioPath;
  std::string bind = "127.0.0.1";
  std::string out;
  unsigned long port = 40008;
  std::optional<unsigned long> keepAliveMs;
  std::optional<unsigned long> generate;
  bool verbose = false;
  bool commands = false;
  unsigned long directoryEntries = 0;
  unsigned long speedDials = 0;
  unsigned long generateGroups = 0;
  std::vector<uint16_t> dropWrites;
  std::optional<std::string> smsLog;
  std::vector<pbxsim::MediaService> services;
  std::optional<std::string> recordDir, mediaAddress;
  std::optional<unsigned long> mediaPort, dialPauseMs, ringInAfterMs;
  std::optional<std::string> ringIn;
  std::optional<pbxsim::CallHandlerConfig> callHandler;
  unsigned long generateMissed = 0;
  std::vector<std::pair<std::string, unsigned long>> generatedRecords;
  // chargeSeed starts at 1, so every run without --charge-seed uses seed 1; a zero stall count
  // leaves the stall off.
  unsigned long generateCharges = 0, chargeSeed = 1, chargeStallAfter = 0;
  std::optional<unsigned long> generateKeys;
  unsigned long generateRoomEvents = 0;
  unsigned long auxCharges = 0;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as this option's value, moving i past it; with none left it prints
    // the usage and exits with 2 from inside the loop.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::cerr << "pbxsim: " << a << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    unsigned long n = 0;
    if (a == "--scenario") {
      scenarioPath = value();
    } else if (a == "--port") {
      if (!ParseNumber(value(), 65535, port)) {
        std::cerr << "pbxsim: bad port\n";
        return 2;
      }
    } else if (a == "--bind") {
      bind = value();
    } else if (a == "--keepalive-ms") {
      if (!ParseNumber(value(), 86400000, n)) {
        std::cerr << "pbxsim: bad keep-alive period\n";
        return 2;
      }
      keepAliveMs = n;
    } else if (a == "--verbose") {
      verbose = true;
    } else if (a == "--commands") {
      commands = true;
    } else if (a == "--media-service") {
      pbxsim::MediaService m;
      std::string error;
      if (!ParseService(value(), m, error)) {
        std::cerr << "pbxsim: --media-service: " << error << "\n";
        return 2;
      }
      services.push_back(std::move(m));
    } else if (a == "--record-dir") {
      recordDir = value();
    } else if (a == "--media-address") {
      mediaAddress = value();
    } else if (a == "--media-port") {
      if (!ParseNumber(value(), 65535, n)) {
        std::cerr << "pbxsim: bad media port\n";
        return 2;
      }
      mediaPort = n;
    } else if (a == "--dial-pause-ms") {
      if (!ParseNumber(value(), 600000, n)) {
        std::cerr << "pbxsim: bad dialling pause\n";
        return 2;
      }
      dialPauseMs = n;
    } else if (a == "--ring-in") {
      ringIn = value();
    } else if (a == "--ring-in-after-ms") {
      if (!ParseNumber(value(), 86400000, n)) {
        std::cerr << "pbxsim: bad ring-in delay\n";
        return 2;
      }
      ringInAfterMs = n;
    } else if (a == "--generate-call-records") {
      std::string extension = value();
      // Takes two values, EXT then N, e.g. "--generate-call-records 201 50"; it may repeat, and
      // EXT is only checked against the scenario after it loads.
      if (!ParseNumber(value(), 100000, n)) {
        std::cerr << "pbxsim: bad number of call records\n";
        return 2;
      }
      generatedRecords.emplace_back(extension, n);
    } else if (a == "--generate-extensions") {
      // Up to 0xFFEF extensions; this option switches to generate mode, where only --directory,
      // --speed-dials, --groups and --out still count.
      if (!ParseNumber(value(), 0xFFEF, n)) {
        std::cerr << "pbxsim: bad number of extensions\n";
        return 2;
      }
      generate = n;
    } else if (a == "--groups") {
      if (!ParseNumber(value(), 0xFFFF, n)) {
        std::cerr << "pbxsim: bad number of groups\n";
        return 2;
      }
      generateGroups = n;
    } else if (a == "--directory") {
      // From 0 to 65536 entries.
      if (!ParseNumber(value(), 0x10000, n)) {
        std::cerr << "pbxsim: bad number of directory entries\n";
        return 2;
      }
      directoryEntries = n;
    } else if (a == "--speed-dials") {
      if (!ParseNumber(value(), 100, n)) {
        std::cerr << "pbxsim: bad number of speed dials (0 to 100)\n";
        return 2;
      }
      speedDials = n;
    } else if (a == "--sms-log") {
      smsLog = value();
    } else if (a == "--drop-writes") {
      // May repeat; each parameter goes to SetDropWrites once the simulator exists.
      if (!ParseNumber(value(), 0xFFFF, n)) {
        std::cerr << "pbxsim: bad parameter\n";
        return 2;
      }
      dropWrites.push_back(static_cast<uint16_t>(n));
    } else if (a == "--call-handler") {
      // HOST:PORT:USER:PASSWORD:SCHEMA (the password may be empty).
      std::vector<std::string> parts;
      std::string part;
      std::istringstream in(value());
      while (std::getline(in, part, ':')) parts.push_back(part);
      // Four parts means the password was left out: "db:3306:pbx:calls" becomes host db, port
      // 3306, user pbx, empty password, schema calls. A password containing ':' splits into extra
      // parts and is refused.
      if (parts.size() == 4) parts.insert(parts.begin() + 3, "");
      if (parts.size() != 5 || !ParseNumber(parts[1].c_str(), 65535, n)) {
        std::cerr << "pbxsim: --call-handler HOST:PORT:USER:PASSWORD:SCHEMA\n";
        return 2;
      }
      callHandler.emplace();
      callHandler->host = parts[0];
      callHandler->port = static_cast<unsigned>(n);
      callHandler->user = parts[2];
      callHandler->password = parts[3];
      callHandler->schema = parts[4];
    } else if (a == "--generate-missed") {
      if (!ParseNumber(value(), 1000000, generateMissed)) {
        std::cerr << "pbxsim: bad number of missed calls\n";
        return 2;
      }
    } else if (a == "--generate-keys") {
      unsigned long n = 0;
      if (!ParseNumber(value(), 2048, n)) {
        std::cerr << "pbxsim: bad number of keys (0-2048)\n";
        return 2;
      }
      generateKeys = n;
    } else if (a == "--generate-room-events") {
      if (!ParseNumber(value(), 1000000, generateRoomEvents)) {
        std::cerr << "pbxsim: bad number of room events\n";
        return 2;
      }
    } else if (a == "--aux-charges") {
      if (!ParseNumber(value(), 32768, auxCharges)) {
        std::cerr << "pbxsim: bad number of auxiliary charges (0-32768)\n";
        return 2;
      }
    } else if (a == "--generate-charges") {
      if (!ParseNumber(value(), 10000000, generateCharges)) {
        std::cerr << "pbxsim: bad number of charge records\n";
        return 2;
      }
    } else if (a == "--charge-seed") {
      if (!ParseNumber(value(), 0xFFFFFFFF, chargeSeed)) {
        std::cerr << "pbxsim: bad seed\n";
        return 2;
      }
    } else if (a == "--charge-stall-after") {
      if (!ParseNumber(value(), 0xFFFFFFFF, chargeStallAfter)) {
        std::cerr << "pbxsim: bad number of requests\n";
        return 2;
      }
    } else if (a == "--out") {
      out = value();
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "pbxsim: unknown option " << a << "\n" << kUsage;
      return 2;
    }
  }

  // Generate mode ends here; --scenario and the simulator options play no part in it.
  if (generate) return Generate(*generate, directoryEntries, speedDials, generateGroups, out);

  pbxsim::Scenario scenario;
  try {
    // Without --scenario the built-in office PBX is used; a ScenarioError while reading the file
    // exits with 1.
    scenario = scenarioPath.empty() ? DefaultScenario() : pbxsim::Scenario::FromFile(scenarioPath);
  } catch (const pbxsim::ScenarioError& e) {
    std::cerr << "pbxsim: " << e.what() << "\n";
    return 1;
  }
  // Either count replaces the scenario's directory entries with generated ones, even when only
  // --speed-dials is given; both zero keep the scenario's entries.
  if (directoryEntries || speedDials) {
    scenario.Directory().entries.clear();
    scenario.GenerateDirectory(static_cast<int>(directoryEntries), static_cast<int>(speedDials));
  }
  if (generateCharges) {
    // Charges go only to extensions that have a number, paired as id and number.
    std::vector<std::pair<uint16_t, std::string>> owners;
    for (const auto& e : scenario.Extensions()) {
      if (e.number) owners.emplace_back(e.id, *e.number);
    }
    for (auto& r : pbxsim::GenerateCharges(owners, static_cast<int>(generateCharges),
                                           static_cast<uint32_t>(chargeSeed))) {
      scenario.AddCharge(std::move(r));
    }
  }
  if (generateKeys) {
    // The keys of the first operator.
    std::string number;
    // The first extension, in scenario order, that is an operator and has a number.
    for (const auto& e : scenario.Extensions()) {
      if (e.grants.operatorFlag && e.number) {
        number = *e.number;
        break;
      }
    }
    // No operator and a failed GenerateKeys both give the same message and exit with 2.
    if (number.empty() ||
        !pbxsim::GenerateKeys(scenario, number, static_cast<int>(*generateKeys))) {
      std::cerr << "pbxsim: --generate-keys: the scenario has no operator\n";
      return 2;
    }
  }
  if (generateRoomEvents &&
      !pbxsim::GenerateRoomEvents(scenario, static_cast<int>(generateRoomEvents))) {
    std::cerr << "pbxsim: --generate-room-events: the scenario has no rooms\n";
    return 2;
  }
  if (auxCharges && !pbxsim::GenerateAuxCharges(scenario, static_cast<int>(auxCharges))) {
    std::cerr << "pbxsim: --aux-charges: too many\n";
    return 2;
  }
  // Command-line values are applied after the scenario and its generators, so they win over the
  // file; media services are appended to the scenario's.
  if (keepAliveMs) scenario.SetKeepAlivePeriod(std::chrono::milliseconds(*keepAliveMs));
  for (auto& m : services) scenario.AddMediaService(std::move(m));
  // Only the media fields given change; the others keep the scenario's settings.
  if (recordDir || mediaAddress || mediaPort) {
    pbxsim::MediaSettings ms = scenario.Media();
    if (recordDir) ms.recordDir = *recordDir;
    if (mediaAddress) ms.address = *mediaAddress;
    if (mediaPort) ms.port = static_cast<uint16_t>(*mediaPort);
    scenario.SetMediaSettings(ms);
  }
  if (dialPauseMs) scenario.SetDialPause(std::chrono::milliseconds(*dialPauseMs));
  // Each --generate-call-records pair in command-line order, dated from now; an unknown extension
  // number exits with 2.
  for (const auto& [number, count] : generatedRecords) {
    const pbxsim::Extension* e = scenario.FindExtension(number);
    if (!e) {
      std::cerr << "pbxsim: --generate-call-records: no extension " << number << "\n";
      return 2;
    }
    scenario.GenerateCallRecords(e->id, static_cast<int>(count), std::chrono::system_clock::now());
  }
  if (ringIn || ringInAfterMs) {
    // Starts from the scenario's ring-in plan when it has one, so --ring-in-after-ms alone only
    // changes its delay. "--ring-in 0612345678:Mario" gives number 0612345678 and name Mario; with
    // no colon the name is empty.
    pbxsim::RingInPlan plan = scenario.RingIn().value_or(pbxsim::RingInPlan{});
    if (ringIn) {
      size_t colon = ringIn->find(':');
      plan.number = ringIn->substr(0, colon);
      plan.name = colon == std::string::npos ? "" : ringIn->substr(colon + 1);
    }
    if (ringInAfterMs) plan.afterLogin = std::chrono::milliseconds(*ringInAfterMs);
    // A delay with no number, from neither the option nor the scenario, is refused.
    if (plan.number.empty()) {
      std::cerr << "pbxsim: --ring-in needs a number\n";
      return 2;
    }
    scenario.SetRingIn(plan);
  }

  // The handler's config is filled from the scenario before the scenario is moved into the
  // simulator: its groups, the first extension's node, and every numbered extension as id, number
  // and name.
  if (callHandler) {
    callHandler->groups = scenario.Groups();
    if (!scenario.Extensions().empty())
      callHandler->node = scenario.Extensions().front().grants.node;
    for (const auto& e : scenario.Extensions()) {
      if (e.number) callHandler->stations.push_back({e.id, *e.number, e.name.value_or("")});
    }
  }

  // The signals are taken by sigwait below; the simulator's threads inherit
  // the blocked mask so none of them is interrupted.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  pbxsim::Simulator sim(std::move(scenario));
  // A long run must not keep every frame the phone ever sent.
  sim.SetReceivedLimit(1000);
  for (uint16_t p : dropWrites) sim.SetDropWrites(p, true);
  // Zero, the default, leaves the charge stall off.
  if (chargeStallAfter) sim.SetChargeStallAfter(chargeStallAfter);
  // Every SMS as it lands, one line each, flushed at once.
  std::ofstream smsFile;
  if (smsLog) {
    // Opened in append mode, so successive runs add to one log file.
    smsFile.open(*smsLog, std::ios::binary | std::ios::app);
    if (!smsFile) {
      std::cerr << "pbxsim: cannot open " << *smsLog << "\n";
      return 2;
    }
    sim.SetSmsObserver([&smsFile](const pbxsim::SmsMessage& sms) {
      smsFile << pbxsim::SmsLine(sms) << std::endl;
    });
  }
  // Serialises standard output between the simulator's logger, the command reader thread and
  // main's own messages.
  std::mutex outMu;
  if (verbose) {
    sim.SetLogger([&outMu](const std::string& line) {
      std::lock_guard lk(outMu);
      std::cout << line << std::endl;
    });
  }
  // Exits with 1 when listening fails, printing errno's text.
  if (!sim.Start(static_cast<uint16_t>(port), bind)) {
    std::cerr << "pbxsim: cannot listen on " << bind << ":" << port << ": " << std::strerror(errno)
              << "\n";
    return 1;
  }
  {
    // The port before the output lock: the server thread logs while it
    // holds the simulator's lock, so taking that lock under outMu could
    // deadlock against it.
    const uint16_t listening = sim.Port();
    std::lock_guard lk(outMu);
    std::cout << "pbxsim listening on " << bind << ":" << listening << std::endl;
  }
  std::unique_ptr<pbxsim::CallHandler> handler;
  if (callHandler) {
    handler = std::make_unique<pbxsim::CallHandler>(*callHandler);
    std::string error;
    // The PBX runs on without it: the phone then finds no database.
    std::lock_guard lk(outMu);
    // On failure the handler is dropped and RunCommand gets a null handler, so every command goes
    // straight to the simulator.
    if (handler->Start(error)) {
      // Generated before the line, so that whoever waits for it finds them.
      if (generateMissed && !handler->GenerateMissed(static_cast<int>(generateMissed), error)) {
        std::cout << "pbxsim missed calls not generated: " << error << std::endl;
      }
      // Every call record becomes a `dalmcalls` row: those kept so far
      // (the scenario's, generated ones), then each new one.
      for (const auto& e : scenario.Extensions()) {
        for (const auto& r : sim.CallRecords(e.id)) handler->AddCallRecord(r);
      }
      // From here each new call record reaches the handler through this observer; it holds the raw
      // pointer, which is why the observer is cleared before the handler stops at shutdown.
      sim.SetCallRecordObserver(
          [h = handler.get()](const pbxsim::CallRecord& r) { h->AddCallRecord(r); });
      std::cout << "pbxsim call handler on " << callHandler->host << ":" << callHandler->port << "/"
                << callHandler->schema << std::endl;
    } else {
      std::cout << "pbxsim call handler failed: " << error << std::endl;
      handler.reset();
    }
  }
  // Commands from standard input, until it ends or the simulator stops.
  int stopPipe[2] = {-1, -1};
  std::thread reader;
  // Without --commands, or if pipe fails, no reader starts and standard input is never read; the
  // pipe's read end is polled only to wake the reader at shutdown.
  if (commands && ::pipe(stopPipe) == 0) {
    reader = std::thread([&] {
      std::string line;
      char buf[512];
      while (true) {
        pollfd fds[2] = {{0, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        // poll waits with no timeout; EINTR is retried, and any other error ends the reader.
        if (::poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          return;
        }
        // A byte on the stop pipe ends the reader even if input is waiting.
        if (fds[1].revents) return;
        ssize_t n = ::read(0, buf, sizeof buf);
        // End of input or a read error ends the reader, dropping any last line without a newline,
        // while the simulator runs on until a signal.
        if (n <= 0) return;
        // Bytes gather in line across reads, so a command split over two reads still runs once its
        // newline arrives; the newline itself is not kept.
        for (ssize_t i = 0; i < n; ++i) {
          if (buf[i] != '\n') {
            line.push_back(buf[i]);
            continue;
          }
          // Not under outMu: the simulator logs through it while it holds its
          // own lock.
          std::string answer = RunCommand(sim, handler.get(), line);
          line.clear();
          std::lock_guard lk(outMu);
          std::cout << answer << std::flush;
        }
      }
    });
  }
  int sig = 0;
  // Main sleeps here until SIGINT or SIGTERM; they stay blocked in every thread, so no signal
  // handler is needed.
  sigwait(&signals, &sig);
  if (reader.joinable()) {
    // One byte wakes the reader's poll, and join then waits for a command in progress to finish; a
    // reader that already ended at end of input joins at once.
    char b = 1;
    ssize_t n = ::write(stopPipe[1], &b, 1);
    (void)n;
    reader.join();
  }
  // Closed only when pipe succeeded, since both ends start at -1.
  if (stopPipe[0] >= 0) {
    ::close(stopPipe[0]);
    ::close(stopPipe[1]);
  }
  // Shutdown order: detach the observer, stop the handler, then stop the simulator.
  sim.SetCallRecordObserver({});
  if (handler) handler->Stop();
  sim.Stop();
  return 0;
}
