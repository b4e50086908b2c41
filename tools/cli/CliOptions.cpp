/*
 * Parses the command line into Options and holds the usage text. Options that the parser knows set
 * fields wherever they stand, and their values are read with ParseNumber and checked against a
 * range. The first word that is not an option becomes the command, and later words become its
 * args. For some commands unknown "--" words pass through to args, while tariff, wifi and
 * parameters take every argument that follows them. Errors come back as text in `error` with no
 * Options.
 */
#include "CliOptions.h"

#include <cstdlib>

namespace zy::cli {

// Only text: ParseOptions decides what is accepted, so adding or changing an option needs both
// places to agree.
const char* const kUsage =
    "usage: zyphone-cli [options] COMMAND [ARGS]\n"
    "options (override the phone's settings):\n"
    "  --host ADDR  --port N  --extension EXT  --password PW  --rtp-port N  --codec NAME\n"
    "  --tick-ms N     keep-alive timer period (default 5000)\n"
    "  --timeout-ms N  reply time-out (default 10000)\n"
    "commands:\n"
    "  param OWNER PARAM   print each text of a data-memory value on its own line\n"
    "  range MASK VALUE    print every record whose parameter AND MASK is VALUE\n"
    "  watch SECONDS       stay connected, answer keep-alive polls, print every frame\n"
    "  login [--stay]      log in, load the model and print what the PBX grants; with\n"
    "                      --stay keep the session: lines typed are sent as keys\n"
    "                      (\"offhook\", \"onhook\"), display lines print as L01|text;\n"
    "                      --pipe PATH also serves the command pipe there (\"-\" for\n"
    "                      the phone's own place), --pipe-log writes DalmLog.txt\n"
    "  tariff check|cost|mask ...  the tariff table and costs ('tariff' alone for help)\n"
    "  calls [--expanded] [--wait S] [--dial N] [--delete] [--save]\n"
    "                      log in, load the call list from the phone's store, merge the\n"
    "                      PBX's records (for S more seconds), print\n"
    "                      N|TYPE|OCC|DD/MM HH:MM|YY|PARTY|CALLID|NUMBER|SHOWN per entry;\n"
    "                      --dial calls entry N back, --delete deletes the history,\n"
    "                      --save writes the store (exit 3 when it fails)\n"
    "  call NUMBER SECONDS [--capture FILE.wav] [--playback FILE.wav]\n"
    "                      off hook, dial NUMBER, carry the call's audio for SECONDS\n"
    "                      (microphone from --capture, silent without; what is heard\n"
    "                      written to --playback), on hook\n"
    "  dir SUBCOMMAND ...  the system directory; pdir: the private speed dials\n"
    "    show              DISPLAY|name|number|area|routing (area 1-16, - in pdir)\n"
    "    add SHORT NAME NUMBER [--area N] [--routing HEX]   (defaults 1, 7fff)\n"
    "    edit OLD NEW NAME NUMBER [--area N] [--routing HEX]   (defaults: as it was)\n"
    "    delete SHORT | dial SHORT | export FILE [--header]\n"
    "    import FILE [--sep C] [--header] [--update] [--auto] [--map S,N,P,A]\n"
    "                      fields from 1, 0 for none; exit 1 when a message stops it\n"
    "  db init             start the call handler's database as the login does; print\n"
    "                      its result (1 active, 0 off, -1..-7 failed)\n"
    "  db bump             raise the missed calls' change counter\n"
    "  db release --own-id ID --node N\n"
    "                      give back the missed calls ID has claimed\n"
    "  db watch SECONDS [--poll-ms N]\n"
    "                      poll the heartbeat every N ms (default 10000), printing\n"
    "                      HEARTBEAT STATE keep|60000|10000 per poll\n"
    "  missed [--call-back ID] [--add-name ID NAME] [--delete ID... --settings-password PW]\n"
    "         [--wait S [--check-ms N]]\n"
    "                      log in, load the missed calls of the extension's groups from\n"
    "                      the call handler's database and print\n"
    "                      ID|ICON|NUMBER|NAME|CALLTIME|OCC|GROUP per row; --call-back\n"
    "                      claims row ID and dials it (prints claimed or refused),\n"
    "                      --add-name adds NAME for its number to the phone book,\n"
    "                      --delete deletes the rows; --wait stays S seconds, checking\n"
    "                      for changes every 2 s (every N ms with --check-ms), before\n"
    "                      the list is printed\n"
    "  --db-host H --db-port N --db-user U --db-password P --db-schema S\n"
    "                      the database instead of the stored \"Ch...\" settings\n"
    "  charges ext|code LIST [--clear] [--out FILE]\n"
    "                      the charge records of the extensions (numbers) or account\n"
    "                      codes in LIST (comma-separated) as the lines of the charge\n"
    "                      documentation file; --clear clears them on the PBX\n"
    "  rooms [--clear] NUMBER...\n"
    "                      the rooms' logged events as the lines of the room status\n"
    "                      export (room;description;start;wifi user;password;plan),\n"
    "                      then \"charge \" and each charge record that came with them;\n"
    "                      --clear clears the rooms' logs on the PBX\n"
    "  room checkout|ready NUMBER...\n"
    "                      check the rooms out (printing their charges, then deleting\n"
    "                      their WiFi credentials) or make them ready\n"
    "  checkin ROOM... [--group N] [--description T] [--operator 0|1] [--wifi I]\n"
    "  group EXT... [--group N] [--description T] [--operator 0|1] [--wifi I]\n"
    "                      the check-in and group dialog: TITLE|, GROUP|, DESCRIPTION|,\n"
    "                      OPERATOR|0|1|2 and PLAN|I|LINE at the opening and after the\n"
    "                      options, then OK with MSG|TEXT or ERR|TEXT per message (the\n"
    "                      WiFi start-up first); a bare group only shows\n"
    "  keys [--hotel] [--watch S]\n"
    "                      the own programmable keys as INDEX|ICON|TEXT (INDEX from 0,\n"
    "                      ICON the image number); --hotel shows the hotel view; --watch\n"
    "                      stays S seconds printing KEY INDEX STATE ICON and\n"
    "                      LABEL INDEX TEXT|- as the key panel applies them\n"
    "  press N             presses the programmable key with index N (0-2047)\n"
    "  aux EXT [+CODE|-CODE|+CODE=PRICE|-CODE=PRICE]...\n"
    "                      charges (+) or credits (-) one item of the auxiliary charge\n"
    "                      CODE to extension EXT, PRICE (\"12,50\") for a free-price\n"
    "                      item; prints TITLE|, ROW|code|description|price|quantity|total\n"
    "                      and FE28|subject|code|price|quantity|sign per frame sent\n"
    "  alarm EXT... [--once T|off] [--daily T|off]\n"
    "                      the wake-up alarms of the extensions (numbers) as\n"
    "                      TITLE|, ONCE|enabled|box and DAILY|enabled|box; T ticks\n"
    "                      the alarm and is typed into its box, off unticks it; then\n"
    "                      the same lines again and OK (ERR|text when refused)\n"
    "  alarm-parse T...    how each text reads as an alarm time: T|box|hex or T|box|-\n"
    "  queue SECONDS       stays SECONDS printing the queue of waiting calls as it\n"
    "                      changes: + REF E|I TEXT (a call entered, external or\n"
    "                      internal, TEXT as the queue panel shows it) and - REF\n"
    "  messages            the own text messages as Da|Ricevuto|Testo, in the\n"
    "                      messages panel's order\n"
    "  sms-parse FILE      read a recipient list: a warning per refused line on stderr,\n"
    "                      NAME;NUMBER per recipient, then the count question\n"
    "  sms-run FILE|--area N TEXT [--sms-tick-ms N] [--retry-ms N] [--take-ms N]\n"
    "                      an SMS run over the list (the question answered Yes) or over\n"
    "                      area N (1-16) of the system directory: SMS NUMBER per\n"
    "                      attempt, then REPORT PATH (periods 5000, 60000, 30000 ms)\n"
    "  groups              the groups of extensions as Gruppo|Descrizione|Appartenenti,\n"
    "                      highest group first, a group operator's number after a\n"
    "                      bullet; descriptions from the data folder's group files\n"
    "  parameters [set FIELD=VALUE...]\n"
    "                      the system parameters; with set, changed and confirmed as\n"
    "                      \"Impostazioni...\" does: OK, or the refusal and exit 1\n"
    "                      ('parameters --help' for the fields)\n"
    "  shortcuts [set ROW=SHORTCUT...]\n"
    "                      the keyboard shortcuts as ROW|MODIFIER|KEY (Messaggi|Ctrl|F5,\n"
    "                      P3|Alt|F1); with set (SHORTCUT as Ctrl+F5 or Nessuno+F9,\n"
    "                      empty to clear) applied and saved as \"Applica\" does, then\n"
    "                      printed; exit 1 when not saved, 2 for an unknown row or key\n"
    "  url-scheme register [PROGRAM] | url-scheme remove\n"
    "                      make the phone (PROGRAM, else the zyphone next to this\n"
    "                      program) this user's handler of zizovu: links, or stop\n"
    "                      every handler of them answering for this user\n"
    "numbers are decimal or 0x-hexadecimal\n";

// Reads decimal, or hexadecimal after 0x or 0X, with upper- or lower-case digits; signs, spaces
// and any other character refuse the whole text.
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t max) {
  if (text.empty()) return std::nullopt;
  int base = 10;
  size_t start = 0;
  // The prefix needs at least one digit after it: "0x" alone is read as decimal and refused at
  // 'x', and "0x1F" reads as 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  uint64_t value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // `value` stays at most `max` before this step, and `max` fits in 32 bits, so value * 16 + 15
    // cannot overflow 64 bits.
    value = value * base + digit;
    // The range is checked after each digit: with max 255, "300" is refused at its third digit and
    // "0x100" at its last.
    if (value > max) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Returns nothing, with `error` set, at the first argument that does not read; the Options filled
// so far are dropped.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  // Consumes the argument after the option by advancing the loop's index, so the caller's loop
  // skips it.
  auto value = [&](int& i, const std::string& name) -> std::optional<std::string> {
    if (i + 1 >= argc) {
      error = name + " needs a value";
      return std::nullopt;
    }
    return std::string(argv[++i]);
  };
  // Both bounds are checked: "--port 0" gives "--port: not a number from 1 to 65535: 0", because
  // ParseNumber accepts 0 and the minimum refuses it.
  auto number = [&](int& i, const std::string& name, uint32_t min,
                    uint32_t max) -> std::optional<uint32_t> {
    auto v = value(i, name);
    if (!v) return std::nullopt;
    auto n = ParseNumber(*v, max);
    if (!n || *n < min) {
      error = name + ": not a number from " + std::to_string(min) + " to " + std::to_string(max) +
              ": " + *v;
      return std::nullopt;
    }
    return n;
  };
  // Index 0 is the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Once the command is one of these three, every later argument goes to args, even "--host" or
    // "--help"; options before the command are still read here.
    if (o.command == "tariff" || o.command == "wifi" || o.command == "parameters") {
      o.args.push_back(a);  // these commands read their own options
    } else if (a == "--host") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      o.host = *v;
    } else if (a == "--port" || a == "--rtp-port") {
      // One rule covers both ports; the value is stored in the field chosen by the option's name.
      auto n = number(i, a, 1, 65535);
      if (!n) return std::nullopt;
      (a == "--port" ? o.port : o.rtpPort) = static_cast<uint16_t>(*n);
    } else if (a == "--extension") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      o.extension = *v;
    } else if (a == "--password") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      o.password = *v;
    } else if (a == "--codec") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      o.codec = *v;
    } else if (a == "--tick-ms" || a == "--timeout-ms") {
      // Both times take 1 to 3600000 ms.
      auto n = number(i, a, 1, 3600000);
      if (!n) return std::nullopt;
      (a == "--tick-ms" ? o.tickMs : o.timeoutMs) = static_cast<int>(*n);
    } else if (a == "--capture" || a == "--playback") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      (a == "--capture" ? o.capture : o.playback) = *v;
    } else if (a == "--db-host" || a == "--db-port" || a == "--db-user" || a == "--db-password" ||
               a == "--db-schema") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      // The database options are kept as setting names paired with their values, in the order
      // typed; a repeat adds a second pair and does not replace the first.
      const std::string setting = a == "--db-host"       ? "ChIpAddress"
                                  : a == "--db-port"     ? "ChPort"
                                  : a == "--db-user"     ? "ChUser"
                                  : a == "--db-password" ? "ChPassword"
                                                         : "ChSchema";
      o.dbSettings.emplace_back(setting, *v);
    } else if (a == "--poll-ms" || a == "--own-id" || a == "--node") {
      // --poll-ms takes 1 to 86400000, --own-id 0 to 0xFFFF and --node 0 to 0xFF.
      const uint32_t max = a == "--poll-ms" ? 86400000 : a == "--own-id" ? 0xFFFF : 0xFF;
      auto n = number(i, a, a == "--poll-ms" ? 1 : 0, max);
      if (!n) return std::nullopt;
      (a == "--poll-ms" ? o.pollMs : a == "--own-id" ? o.ownId : o.node) = *n;
    } else if (a == "--stay") {
      o.stay = true;
    } else if (a == "--expanded") {
      o.expanded = true;
    } else if (a == "--delete") {
      o.deleteHistory = true;
    } else if (a == "--save") {
      o.save = true;
    } else if (a == "--wait") {
      // 0 is accepted for --wait.
      const auto n = number(i, a, 0, 86400);
      if (!n) return std::nullopt;
      o.waitSeconds = static_cast<int>(*n);
    } else if (a == "--dial") {
      // Entry numbers start at 1, so "--dial 0" is refused.
      const auto n = number(i, a, 1, 0xFFFFFFFFu);
      if (!n) return std::nullopt;
      o.dial = *n;
    } else if (a == "--pipe") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      // "-" is stored as an empty path.
      o.pipe = *v == "-" ? std::string() : *v;
    } else if (a == "--call-back") {
      const auto n = number(i, a, 0, 0xFFFFFFFFu);
      if (!n) return std::nullopt;
      o.callBack = *n;
    } else if (a == "--add-name") {
      // Takes two values in order, the ID and then the name: "--add-name 7 Rossi".
      const auto n = number(i, a, 0, 0xFFFFFFFFu);
      if (!n) return std::nullopt;
      auto name = value(i, a);
      if (!name) return std::nullopt;
      o.addName.emplace(*n, *name);
    } else if (a == "--check-ms") {
      const auto n = number(i, a, 1, 600000);
      if (!n) return std::nullopt;
      o.checkMs = *n;
    } else if (a == "--settings-password") {
      auto v = value(i, a);
      if (!v) return std::nullopt;
      o.settingsPassword = *v;
    } else if (a == "--pipe-log") {
      o.pipeLog = true;
    } else if (a == "--help" || a == "-h") {
      // Replaces any command already read, and later words then become its args.
      o.command = "help";
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0 &&
               (o.command == "dir" || o.command == "pdir" || o.command == "charges" ||
                o.command == "rooms" || o.command == "keys" || o.command == "checkin" ||
                o.command == "group" || o.command == "alarm" || o.command == "alarm-parse" ||
                o.command == "sms-run")) {
      // For these commands an unknown "--" word is passed on only after the command is named;
      // before it, the same word is an error. An option that this parser knows is still taken here
      // and never reaches args.
      o.args.push_back(a);  // the subcommand's own options
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      // "--" alone is not treated as an option: it becomes the command or an argument.
      error = "unknown option " + a;
      return std::nullopt;
    } else if (o.command.empty()) {
      // The first word that is not an option names the command.
      o.command = a;
    } else {
      o.args.push_back(a);
    }
  }
  // Options without a command are refused.
  if (o.command.empty()) {
    error = "no command";
    return std::nullopt;
  }
  return o;
}

}  // namespace zy::cli
