/*
 * Runs the dir and pdir subcommands on a loaded directory copy, through the same directory core
 * the panels use. DirCommand splits the arguments into positional words and options with Split and
 * refuses any bad option. It then dispatches: show prints a snapshot, add and edit go through
 * Save, delete and dial look up a short number, export writes the snapshot and import goes through
 * Import. Changes go out over the link, and refusals print the panel's message converted from
 * CP1252.
 */
#include "DirCommand.h"

#include <cstdio>
#include <optional>

#include "CliOptions.h"
#include "base/Cp1252.h"
#include "base/StringIds.h"
#include "base/StringTable.h"
#include "directory/DirectoryCsv.h"
#include "directory/DirectoryEdit.h"
#include "link/FrameBuilders.h"

namespace zy::cli {

// Printed on stderr by Usage for any bad command line.
const char* const kDirUsage =
    "dir|pdir show\n"
    "dir|pdir add SHORT NAME NUMBER [--area N] [--routing HEX]\n"
    "dir|pdir edit OLD NEW NAME NUMBER [--area N] [--routing HEX]\n"
    "dir|pdir delete SHORT\n"
    "dir|pdir dial SHORT\n"
    "dir|pdir export FILE [--header]\n"
    "dir|pdir import FILE [--sep C] [--header] [--update] [--auto] [--map S,N,P,A]\n";

namespace {

constexpr int kDone = 0;
constexpr int kStopped = 1;
constexpr int kUsage = 2;

// Texts of the directory and of the string table are CP1252 and are converted to UTF-8 for the
// terminal.
void Print(FILE* out, const std::string& cp1252) {
  std::fprintf(out, "%s\n", Cp1252ToUtf8(cp1252).c_str());
}

// Prints the message of the given id on stdout and gives the stopped status, as the panel's
// message would.
int Stop(int messageId) {
  Print(stdout, LoadString(messageId));
  return kStopped;
}

int Usage() {
  std::fputs(kDirUsage, stderr);
  return kUsage;
}

// The words of a subcommand: positional ones, and the options with their
// values.
struct Words {
  // Words left after the options, in order: SHORT NAME NUMBER, OLD NEW NAME NUMBER or FILE,
  // depending on the subcommand.
  std::vector<std::string> positional;
  std::optional<uint32_t> area;
  std::optional<uint32_t> routing;
  std::optional<std::string> sep;
  std::optional<std::string> map;
  bool header = false;
  bool update = false;
  bool autoNumber = false;
  // Set by an option with a missing or invalid value or by an unknown --option; the whole command
  // is then refused.
  bool bad = false;
};

// Routing is hexadecimal with or without the prefix: "1a" becomes "0x1a", which is 26; anything
// past 0xFFFF is refused.
std::optional<uint32_t> Hex(const std::string& text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseNumber(text, 0xFFFF);
  }
  return ParseNumber("0x" + text, 0xFFFF);
}

Words Split(const std::vector<std::string>& args) {
  Words w;
  // Starts at 1 because args[0] is the subcommand.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and skips it; nothing when the option is last.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--area") {
      auto v = value();
      // Areas are typed from 1 to 16; 0 and larger numbers are refused.
      w.area = v ? ParseNumber(*v, 16) : std::nullopt;
      if (!w.area || *w.area == 0) w.bad = true;
    } else if (a == "--routing") {
      auto v = value();
      w.routing = v ? Hex(*v) : std::nullopt;
      if (!w.routing) w.bad = true;
    } else if (a == "--sep") {
      w.sep = value();
      if (!w.sep || w.sep->size() != 1) w.bad = true;
    } else if (a == "--map") {
      w.map = value();
      if (!w.map) w.bad = true;
    } else if (a == "--header") {
      w.header = true;
    } else if (a == "--update") {
      w.update = true;
    } else if (a == "--auto") {
      w.autoNumber = true;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      w.bad = true;
    } else {
      w.positional.push_back(a);
    }
  }
  return w;
}

int Show(const DirectoryCopy& copy) {
  const auto s = copy.Snapshot();
  for (const CDirEntry& e : s->Entries()) {
    char routing[8];
    // Routing prints in lower-case hexadecimal without prefix, the form Hex accepts back.
    std::snprintf(routing, sizeof routing, "%x", e.routing);
    const std::string area =
        s->Kind() == DirectoryKind::kSystem ? std::to_string(e.area + 1) : std::string("-");
    Print(stdout, s->DisplayShortNumber(e.shortNumber) + "|" + e.name + "|" + e.phoneNumber + "|" +
                      area + "|" + routing);
  }
  return kDone;
}

// add and edit: the entry from SHORT NAME NUMBER and the options.
int Save(LinkClient& link, DirectoryCopy& copy, const Words& w, bool edit) {
  // edit has OLD before NEW NAME NUMBER, so its fields start one word later: 4 words against add's
  // 3.
  const size_t first = edit ? 1 : 0;
  if (w.positional.size() != first + 3) return Usage();
  const auto s = copy.Snapshot();
  std::optional<uint16_t> old;
  if (edit) {
    old = ParseShortNumberField(*s, w.positional[0]);
    if (!old || !s->FindByShortNumber(*old)) {
      std::fprintf(stderr, "zyphone-cli: no entry %s\n", w.positional[0].c_str());
      return kStopped;
    }
  }
  const auto number = ParseShortNumberField(*s, w.positional[first]);
  if (!number) {
    std::fprintf(stderr, "zyphone-cli: bad short number %s\n", w.positional[first].c_str());
    return kUsage;
  }
  // A non-zero result is the id of the panel's refusal message, and the entry is not sent.
  if (const int message = CheckShortNumber(*s, old, *number)) return Stop(message);
  CDirEntry e;
  e.shortNumber = *number;
  e.name = Utf8ToCp1252(w.positional[first + 1]);
  e.phoneNumber = Utf8ToCp1252(w.positional[first + 2]);
  // An edit keeps the entry's area and routing unless told otherwise.
  const CDirEntry* before = old ? s->FindByShortNumber(*old) : nullptr;
  // Order: --routing, then the edited entry's routing, then kRoutingDefault for a new entry.
  e.routing = static_cast<uint16_t>(w.routing.value_or(before ? before->routing : kRoutingDefault));
  if (copy.Kind() == DirectoryKind::kSystem) {
    // --area 3 stores 2; an edit without --area keeps the old area and a new entry gets 0.
    e.area = w.area ? static_cast<uint8_t>(*w.area - 1) : before ? before->area : 0;
  }
  const ChangeResult r = SaveEntry(link, copy, old, e);
  return r.ok ? kDone : Stop(r.messageId);
}

int Import(LinkClient& link, DirectoryCopy& copy, const Words& w) {
  if (w.positional.size() != 1) return Usage();
  const std::string& path = w.positional[0];
  // The first line is read first because its field count presets the column mapping before --map
  // overrides it.
  const FirstLine first = ReadFirstLine(path);
  if (first.messageId) return Stop(first.messageId);
  ImportOptions o;
  if (w.sep) o.separator = (*w.sep)[0];
  o.header = w.header;
  // --update turns overwriting off.
  SetOverwrite(o, !w.update);
  SetAutoNumber(o, w.autoNumber);
  PresetMapping(o, static_cast<int>(SplitFields(first.text, o.separator).size()));
  if (w.map) {
    // Four field numbers from 1; 0 for none.
    const std::vector<std::string> parts = SplitFields(*w.map, ',');
    if (parts.size() != 4) return Usage();
    int* fields[] = {&o.shortField, &o.nameField, &o.numberField, &o.areaField};
    // "1,2,3,0" maps short, name and number to columns 0, 1 and 2 and the area to -1, no column.
    for (size_t i = 0; i < 4; ++i) {
      const auto n = ParseNumber(parts[i], 1000);
      if (!n) return Usage();
      *fields[i] = static_cast<int>(*n) - 1;
    }
  }
  if (const int message = CheckImportOptions(o)) return Stop(message);
  const ImportResult r = ImportFile(link, copy, path, o);
  int status = kDone;
  // kStrImported prints the count summary without changing the status; any other message makes the
  // result stopped.
  for (int message : r.messages) {
    if (message == kStrImported) {
      Print(stdout, r.SummaryText());
    } else {
      Print(stdout, LoadString(message));
      status = kStopped;
    }
  }
  // Changes made but not loaded back leave the copy stale, reported as lists that cannot be
  // loaded.
  if (r.changed && !r.reloaded) return Stop(kStrCannotLoadLists);
  return status;
}

}  // namespace

int DirCommand(LinkClient& link, DirectoryCopy& copy, const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  const std::string& sub = args[0];
  // Options are checked for every subcommand before dispatch, so a bad option stops even show.
  const Words w = Split(args);
  if (w.bad) return Usage();
  // show with extra words falls through to the usage.
  if (sub == "show" && w.positional.empty()) return Show(copy);
  if (sub == "add") return Save(link, copy, w, false);
  if (sub == "edit") return Save(link, copy, w, true);
  if ((sub == "delete" || sub == "dial") && w.positional.size() == 1) {
    const auto s = copy.Snapshot();
    const auto n = ParseShortNumberField(*s, w.positional[0]);
    if (!n || !s->FindByShortNumber(*n)) {
      std::fprintf(stderr, "zyphone-cli: no entry %s\n", w.positional[0].c_str());
      return kStopped;
    }
    if (sub == "dial") {
      // As the panel dials: the display short number, one key a character.
      for (unsigned char c : s->DisplayShortNumber(*n)) {
        // A key that could not be sent stops with the cannot-load-lists message.
        if (!SendKey(link, c)) return Stop(kStrCannotLoadLists);
      }
      return kDone;
    }
    const ChangeResult r = DeleteEntry(link, copy, *n);
    return r.ok ? kDone : Stop(r.messageId);
  }
  if (sub == "export" && w.positional.size() == 1) {
    const ExportResult r = ExportDirectory(*copy.Snapshot(), w.positional[0], w.header);
    return r == ExportResult::kOk ? kDone : Stop(ExportMessageId(r));
  }
  if (sub == "import") return Import(link, copy, w);
  return Usage();
}

}  // namespace zy::cli
