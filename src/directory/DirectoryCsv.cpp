/*
 * Writes a directory snapshot to a separated-values file and reads such a file back into the PBX.
 * Export builds the whole text in memory with ExportText and lands it through a temporary file
 * that replaces the target only after every byte is written and synced. Import reads the file
 * whole, splits it with SplitLines and parses each line with ParseImportLine, using the options
 * the dialog helpers keep consistent. The accepted entries are written only after the copy is
 * reloaded from the PBX, and the copy is reloaded again at the end. Results are returned as
 * message ids.
 */
#include "directory/DirectoryCsv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "base/StringIds.h"
#include "link/LinkClient.h"

namespace zy {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A field of decimal digits (an empty one is 0) below `limit`; nothing when
// it holds anything else or reaches the limit (no overflow on the way).
std::optional<uint32_t> DecimalBelow(std::string_view s, uint32_t limit) {
  // AllDigits passes an empty field, so it yields 0; callers that must refuse an empty field check
  // that first. The test inside the loop stops long before 64 bits could overflow: with limit 17,
  // "9999999999" is refused at "99".
  if (!AllDigits(s)) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v >= limit) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Reads a whole file; false on an open or read error (`opened` tells which).
bool ReadWhole(const std::string& path, std::string& out, bool& opened) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  opened = f != nullptr;
  if (!f) return false;
  char buf[65536];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

// ---- export

std::string ExportText(const DirectorySnapshot& copy, bool header, Language language) {
  const bool system = copy.Kind() == DirectoryKind::kSystem;
  std::string out;
  if (header) {
    out += LoadString(kStrShortNumber, language) + ";" + LoadString(kStrName, language) + ";" +
           LoadString(kStrPhoneNumber, language);
    if (system) out += ";" + LoadString(kStrArea, language);
    out += '\n';
  }
  for (const CDirEntry& e : copy.Entries()) {
    out += std::to_string(e.shortNumber);
    out += ';';
    out += e.name;
    out += ';';
    out += e.phoneNumber;
    if (system) {
      out += ';';
      // Areas are 0-based in the entry and 1-based in the file, as ParseImportLine reads them:
      // area 0 is written as "1".
      out += std::to_string(e.area + 1);
    }
    out += '\n';
  }
  return out;
}

ExportResult ExportDirectory(const DirectorySnapshot& copy, const std::string& path, bool header,
                             Language language) {
  // Written aside and renamed over the chosen file only when complete.
  std::string temp = path + ".XXXXXX";
  // mkstemp replaces the six X's in `temp` in place and creates the file, so it needs the writable
  // buffer; failing here leaves the target untouched.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return ExportResult::kCannotOpen;
  const std::string text = ExportText(copy, header, language);
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    // write may take fewer bytes than asked, so the loop resumes at `done`; EINTR is retried, and
    // a zero or negative return ends it as a failure so it cannot spin.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // fsync and close run even after a failed write, so the descriptor is always released; `ok`
  // collects every step.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  // mkstemp makes the file 0600: a replaced file keeps its own mode, a new
  // one is an ordinary document.
  struct stat old {};
  // An existing file's permission bits are kept; a new one gets 0644, which chmod applies
  // unaffected by the umask.
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  ok = ::chmod(temp.c_str(), mode) == 0 && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return ExportResult::kOk;
  ::unlink(temp.c_str());
  return ExportResult::kWriteFailed;
}

int ExportMessageId(ExportResult result) {
  switch (result) {
    case ExportResult::kOk:
      return 0;
    case ExportResult::kCannotOpen:
      return kStrFileOpenError;
    case ExportResult::kWriteFailed:
      return kStrFileWriteError;
  }
  return 0;
}

// ---- reading

std::vector<std::string_view> SplitLines(std::string_view text) {
  // Example: BOM, then "a\r\n\nb" gives "a", "", "b"; the empty middle line is kept, while a text
  // ending in "\n" gives no trailing empty line because the loop stops when start reaches the
  // size.
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

FirstLine ReadFirstLine(const std::string& path) {
  std::string text;
  bool opened = false;
  if (!ReadWhole(path, text, opened)) return {opened ? kStrFileReadError : kStrFileOpenError, {}};
  std::string_view view = text;
  if (view.substr(0, kBom.size()) == kBom) view.remove_prefix(kBom.size());
  const size_t end = view.find('\n');
  // A file without any line end is refused.
  if (end == std::string_view::npos) return {kStrBadFileFormat, {}};
  std::string_view line = view.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return {0, std::string(line)};
}

// ---- options

std::vector<std::string> SplitFields(std::string_view line, char separator) {
  // No quoting: a separator inside quotes still splits. "" gives one empty field, "a,,b" gives
  // three, "a," gives "a" and "".
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find(separator, start);
    if (end == std::string_view::npos) {
      fields.emplace_back(line.substr(start));
      return fields;
    }
    fields.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::string> FieldLabels(std::string_view firstLine, char separator, bool header,
                                     Language language) {
  std::vector<std::string> labels = SplitFields(firstLine, separator);
  if (!header) {
    // Without a header the first line only sets how many labels there are: kStrField's text
    // followed by 1, 2, 3 for three fields.
    for (size_t i = 0; i < labels.size(); ++i) {
      labels[i] = LoadString(kStrField, language) + " " + std::to_string(i + 1);
    }
  }
  return labels;
}

void PresetMapping(ImportOptions& o, int fieldCount) {
  // Example: fieldCount 2 without automatic numbers gives short 0, name 1, number and area -1,
  // which CheckImportOptions then refuses.
  auto pick = [fieldCount](int i) { return i < fieldCount ? i : -1; };
  if (o.autoNumber) {
    o.shortField = -1;
    o.nameField = pick(0);
    o.numberField = pick(1);
    o.areaField = pick(2);
  } else {
    o.shortField = pick(0);
    o.nameField = pick(1);
    o.numberField = pick(2);
    o.areaField = pick(3);
  }
}

void SetOverwrite(ImportOptions& o, bool overwrite) {
  o.overwrite = overwrite;
  // Turning overwrite back on does not restore automatic numbering; SetAutoNumber must be called
  // again.
  if (!overwrite) o.autoNumber = false;
}

void SetAutoNumber(ImportOptions& o, bool on) {
  // Automatic numbers exist only when overwriting.
  o.autoNumber = on && o.overwrite;
  // Turning it off later leaves shortField at -1, so CheckImportOptions refuses until a field is
  // chosen.
  if (o.autoNumber) o.shortField = -1;
}

int CheckImportOptions(const ImportOptions& o) {
  if (o.shortField < 0 && !o.autoNumber) return kStrNoShortNumberField;
  if (o.nameField < 0) return kStrNoNameField;
  if (o.numberField < 0) return kStrNoNumberField;
  if (o.areaField < 0) return kStrNoAreaField;
  std::set<int> used;
  // The short field is left out when numbers are automatic. Example: name 1 and number 1 both
  // insert 1; the second insert fails and kStrSameFieldTwice is returned.
  for (int f : {o.autoNumber ? -1 : o.shortField, o.nameField, o.numberField, o.areaField}) {
    if (f >= 0 && !used.insert(f).second) return kStrSameFieldTwice;
  }
  return 0;
}

// ---- lines

std::string CleanName(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    if (c != '\'' && c != '"') out.push_back(c);
  }
  return out;
}

std::string CleanNumber(std::string_view field) {
  std::string out;
  // Two extra bytes cover one "+" becoming "00". Example: "+39 06,12" becomes "003906P12".
  out.reserve(field.size() + 2);
  for (char c : field) {
    if (c == ' ' || c == '\'' || c == '"') continue;
    if (c == '+') {
      out += "00";
    } else if (c == ',') {
      out.push_back('P');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<CDirEntry> ParseImportLine(std::string_view line, const ImportOptions& o,
                                         DirectoryKind kind, uint32_t shortLimit,
                                         ImportCounter& counter) {
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  const bool system = kind == DirectoryKind::kSystem;
  const std::vector<std::string> fields = SplitFields(line, o.separator);
  // Every field this directory uses must be mapped and on the line.
  int highest = -1;
  // The 0 for the private area and for an automatic short field are placeholders that pass the -1
  // test. Example: name 1, number 2, area 3 on a three-field line gives highest 3, so the line is
  // refused.
  for (int f :
       {o.nameField, o.numberField, system ? o.areaField : 0, o.autoNumber ? 0 : o.shortField}) {
    if (f < 0) return std::nullopt;
    highest = std::max(highest, f);
  }
  if (static_cast<size_t>(highest) >= fields.size()) return std::nullopt;

  CDirEntry e;
  e.name = CleanName(fields[static_cast<size_t>(o.nameField)]);
  if (e.name.empty()) return std::nullopt;
  e.phoneNumber = CleanNumber(fields[static_cast<size_t>(o.numberField)]);
  if (e.phoneNumber.empty()) return std::nullopt;
  if (system) {
    const auto& field = fields[static_cast<size_t>(o.areaField)];
    // Areas 1..16 are accepted and stored as 0..15; "0", "17" and an empty field are refused.
    const auto area = field.empty() ? std::nullopt : DecimalBelow(field, 17);
    if (!area || *area < 1) return std::nullopt;
    e.area = static_cast<uint8_t>(*area - 1);
  }
  // Example: a system copy with 3 digits keeps its limit of 1000; a private copy is capped at 100
  // whatever it is passed.
  const uint32_t limit = std::min<uint32_t>(shortLimit, system ? 0x10000 : 100);
  if (o.autoNumber) {
    // A number is used even when the range check below refuses the line.
    const uint32_t n = counter.next++;
    if (n >= limit) return std::nullopt;
    e.shortNumber = static_cast<uint16_t>(n);
  } else {
    // An empty short-number field reads as 0, since DecimalBelow accepts it.
    const auto n = DecimalBelow(fields[static_cast<size_t>(o.shortField)], limit);
    if (!n) return std::nullopt;
    e.shortNumber = static_cast<uint16_t>(*n);
  }
  // Imported entries always get the default routing; the file carries none.
  e.routing = kRoutingDefault;
  return e;
}

// ---- import

std::string ImportResult::SummaryText(Language language) const {
  return LoadFormatted(kStrImported, {std::to_string(imported), std::to_string(lines)}, language);
}

ImportResult ImportFile(LinkClient& link, DirectoryCopy& copy, const std::string& path,
                        const ImportOptions& options) {
  ImportResult r;
  std::string text;
  bool opened = false;
  const bool readAll = ReadWhole(path, text, opened);
  if (!opened) {
    r.messages.push_back(kStrFileOpenError);
    return r;
  }
  // The limit comes from the copy as it stands before the reload below.
  const uint32_t limit = copy.Snapshot()->ShortNumberLimit();
  std::vector<std::string_view> lines = SplitLines(text);
  // The header line is skipped and not counted in r.lines.
  size_t first = options.header && !lines.empty() ? 1 : 0;
  std::vector<CDirEntry> accepted;
  ImportCounter counter;
  for (size_t i = first; i < lines.size(); ++i) {
    ++r.lines;
    if (auto e = ParseImportLine(lines[i], options, copy.Kind(), limit, counter)) {
      accepted.push_back(std::move(*e));
    }
  }
  // Lines of a partly read file are still counted for message 218, but nothing is applied.
  if (!readAll) r.messages.push_back(kStrFileReadError);
  // Nothing is touched unless the whole file was read and a line accepted.
  if (!readAll || accepted.empty()) {
    r.messages.push_back(kStrImported);
    r.messages.push_back(kStrImportNothing);
    return r;
  }
  // What the PBX holds now (another station may have changed it since the
  // copy was read) is what gets deleted or replaced.
  if (!copy.Reload(link)) {
    r.messages.push_back(kStrCannotLoadLists);
    return r;
  }
  // Taken after the reload, so update-mode deletions are decided against the PBX's current
  // entries, unaffected by the deletes and writes below.
  const DirectorySnapshotPtr before = copy.Snapshot();
  r.changed = true;
  if (options.overwrite) (void)copy.DeleteAll(link);  // a lost link shows at the reload
  for (const CDirEntry& e : accepted) {
    if (!options.overwrite) {
      // The same number under another short number: that entry goes.
      const CDirEntry* same = before->FindByPhoneNumber(e.phoneNumber);
      // Only the first entry with that phone number is looked up; one already on the same short
      // number is replaced by the write itself.
      if (same && same->shortNumber != e.shortNumber) (void)copy.Delete(link, same->shortNumber);
    }
    // Only writes returning kOk are counted; others are skipped silently.
    if (copy.Write(link, e) == WriteStatus::kOk) ++r.imported;
  }
  r.messages.push_back(kStrImported);
  // Reported apart from `changed`, so a caller can tell a change that was applied but not read
  // back.
  r.reloaded = copy.Reload(link);
  return r;
}

}  // namespace zy
