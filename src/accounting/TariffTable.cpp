/*
 * Reads a tariff table file and parses it into classes of number prefixes, time bands and
 * holidays, and reports the numbers of the lines in error. LoadTariffTable reads the whole file
 * into memory, up to kMaxTariffFileSize, and passes the bytes to ParseTariffTable.
 * ParseTariffTable skips the first line as a heading and feeds each later line to a single Parser.
 * The Parser indexes the classes it has seen by name, so a band line must come after the class
 * line it names. The first field of each line picks its kind: 0 and 1 are outgoing and incoming
 * classes, 2 is a band and 3 is a holiday.
 */
#include "accounting/TariffTable.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>

#include "base/DebugTrace.h"
#include "base/StringIds.h"

namespace zy {
namespace {

// Numbers are read whole: anything past this is "too large" whatever the
// limit it is checked against, and never wraps.
constexpr uint64_t kSaturation = 1'000'000'000'000ull;

// Digits only (an empty text is 0); nothing for any other character.
std::optional<uint64_t> Digits(std::string_view text) {
  // For example, "123" gives 123, "" gives 0 and "12a" gives nothing; a 30-digit text stays at
  // kSaturation.
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > kSaturation) value = kSaturation;
  }
  return value;
}

// The fields of one line, left to right.
class Fields {
 public:
  explicit Fields(std::string_view line) : line_(line) {}
  // The text up to the next ';' and whether that ';' was there (false: the
  // line ended first).
  std::string_view Next(bool& closed) {
    // Once the line end is passed, pos_ is beyond the size, so every later call returns an empty,
    // unclosed field. The std::min keeps substr within range.
    const size_t at = line_.find(';', pos_);
    if (at == std::string_view::npos) {
      std::string_view rest = line_.substr(std::min(pos_, line_.size()));
      pos_ = line_.size() + 1;
      closed = false;
      return rest;
    }
    std::string_view field = line_.substr(pos_, at - pos_);
    pos_ = at + 1;
    closed = true;
    return field;
  }
  // A field that must be closed by ';'.
  std::optional<std::string_view> Closed() {
    bool closed = false;
    std::string_view f = Next(closed);
    if (!closed) return std::nullopt;
    return f;
  }
  // The last field of a record: closed by ';' or by the line end.
  std::string_view Last() {
    bool closed = false;
    return Next(closed);
  }

 private:
  std::string_view line_;
  size_t pos_ = 0;
};

// "HH.MM" or "HH:MM": hours up to 255, minutes up to 59.
std::optional<uint16_t> Time(std::string_view text) {
  // Splits at the first '.' or ':'. For example, "8:30" gives 8*256+30 = 2078. An empty hour or
  // minute part reads as 0, so ":30" gives 30.
  const size_t sep = text.find_first_of(".:");
  if (sep == std::string_view::npos) return std::nullopt;
  const auto hours = Digits(text.substr(0, sep));
  const auto minutes = Digits(text.substr(sep + 1));
  if (!hours || !minutes || *hours > 255 || *minutes > 59) return std::nullopt;
  return static_cast<uint16_t>(*hours * 256 + *minutes);
}

std::optional<uint8_t> DayBit(char a, char b) {
  static constexpr struct {
    char code[3];
    uint8_t bit;
  } kCodes[] = {{"DO", kDaySunday},    {"LU", kDayMonday},   {"MA", kDayTuesday},
                {"ME", kDayWednesday}, {"GI", kDayThursday}, {"VE", kDayFriday},
                {"SA", kDaySaturday},  {"FE", kDayHoliday}};
  // Codes match in any case: "lu" and "Lu" both give the Monday bit.
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  a = upper(a);
  b = upper(b);
  for (const auto& d : kCodes) {
    if (d.code[0] == a && d.code[1] == b) return d.bit;
  }
  return std::nullopt;
}

// Two-letter codes separated by blanks.
std::optional<uint8_t> DayMask(std::string_view text) {
  // Each word must be exactly two letters followed by a blank or the end of the text. "LU MA"
  // gives the Monday and Tuesday bits, "LUN" and "L1" are refused, and an empty or all-blank text
  // gives mask 0. A repeated code sets the same bit again.
  uint8_t mask = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() &&
           ((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= 'a' && text[j] <= 'z'))) {
      ++j;
    }
    if (j < text.size() && text[j] != ' ') return std::nullopt;  // not a letter
    if (j - i != 2) return std::nullopt;
    const auto bit = DayBit(text[i], text[i + 1]);
    if (!bit) return std::nullopt;
    mask |= *bit;
    i = j;
  }
  return mask;
}

std::optional<uint16_t> Amount(std::string_view text) {
  const auto v = Digits(text);
  // Fixed and rate amounts must fit in 16 bits: 65535 is accepted and 65536 is refused.
  if (!v || *v > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*v);
}

bool IsValidHoliday(uint64_t day, uint64_t month) {
  // February allows day 29 because a holiday has no year.
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (month == 2) return day <= 29;
  if (month == 4 || month == 6 || month == 9 || month == 11) return day <= 30;
  return true;
}

class Parser {
 public:
  Parser(bool outgoing, bool incoming) : outgoing_(outgoing), incoming_(incoming) {}

  // False when the line is in error; it then added nothing.
  bool Line(std::string_view line) {
    // Returning true keeps an empty line out of the error list.
    if (line.empty()) return true;  // a blank line
    Fields f(line);
    const auto typeField = f.Closed();
    if (!typeField) return false;
    const auto type = Digits(*typeField);
    if (!type) return false;
    switch (*type) {
      case 0:
      case 1:
        return Class(f, *type == 1);
      case 2:
        return Band(f);
      case 3:
        return Holiday(f);
      default:
        return false;
    }
  }

  TariffTable& Table() { return table_; }

 private:
  // The last field is a comma list of digit prefixes. An empty list, or an empty element between
  // commas, becomes the prefix "" because Digits accepts empty text.
  bool Class(Fields& f, bool incoming) {
    const auto name = f.Closed();
    if (!name) return false;
    std::vector<std::string> prefixes;
    std::string_view list = f.Last();
    size_t start = 0;
    for (;;) {
      const size_t comma = list.find(',', start);
      const std::string_view p = list.substr(
          start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      if (!Digits(p)) return false;
      prefixes.emplace_back(p);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    // Ids are 16-bit: a class line beyond the last id is refused rather
    // than given an id that another class already has.
    if (nextClassId_ > 0xFFFF) return false;
    // The id is drawn before the name is looked up, so a repeated name still uses up an id.
    const auto id = static_cast<uint16_t>(nextClassId_++);
    // Outgoing and incoming classes have separate indexes, so one name can be a class in each
    // direction. A second line with the same name and direction appends its prefixes to the first
    // class.
    auto& index = incoming ? incomingIndex_ : outgoingIndex_;
    auto& classes = incoming ? table_.incomingClasses : table_.outgoingClasses;
    const std::string key(*name);
    if (const auto it = index.find(key); it != index.end()) {
      auto& existing = classes[it->second].prefixes;
      existing.insert(existing.end(), std::make_move_iterator(prefixes.begin()),
                      std::make_move_iterator(prefixes.end()));
      return true;
    }
    index.emplace(key, classes.size());
    classes.push_back(CPrefix{id, key, std::move(prefixes), incoming});
    return true;
  }

  bool Band(Fields& f) {
    const auto name = f.Closed();
    if (!name) return false;
    const CPrefix* found = nullptr;
    const std::string key(*name);
    // The name is looked up among the outgoing classes first, so when both directions have a class
    // of that name, the band joins the outgoing one.
    if (const auto it = outgoingIndex_.find(key); it != outgoingIndex_.end()) {
      found = &table_.outgoingClasses[it->second];
    } else if (const auto in = incomingIndex_.find(key); in != incomingIndex_.end()) {
      found = &table_.incomingClasses[in->second];
    }
    if (!found) return false;
    if (!(found->incoming ? incoming_ : outgoing_)) return true;  // dropped, unchecked
    CCharge band;
    band.classId = found->classId;
    band.incoming = found->incoming;
    if (!f.Closed()) return false;  // the skipped field
    const auto start = f.Closed();
    const auto startTime = start ? Time(*start) : std::nullopt;
    if (!startTime) return false;
    const auto end = f.Closed();
    const auto endTime = end ? Time(*end) : std::nullopt;
    if (!endTime) return false;
    const auto days = f.Closed();
    const auto mask = days ? DayMask(*days) : std::nullopt;
    if (!mask) return false;
    const auto fixedText = f.Closed();
    const auto fixed = fixedText ? Amount(*fixedText) : std::nullopt;
    if (!fixed) return false;
    const auto rate = Amount(f.Last());
    if (!rate) return false;
    band.start = *startTime;
    band.end = *endTime;
    band.dayMask = *mask;
    band.fixed = *fixed;
    band.rate = *rate;
    (band.incoming ? table_.incomingBands : table_.outgoingBands).push_back(band);
    return true;
  }

  bool Holiday(Fields& f) {
    // The seven fields after the type are skipped, and each still needs its ';'. The eighth field
    // is the day and the last field is the month.
    for (int i = 0; i < 7; ++i) {
      if (!f.Closed()) return false;
    }
    const auto dayText = f.Closed();
    if (!dayText) return false;
    const uint64_t day = Digits(*dayText).value_or(0);  // 0 is no day
    const uint64_t month = Digits(f.Last()).value_or(0);
    if (!IsValidHoliday(day, month)) return false;
    table_.holidays.push_back(CHoliday{static_cast<uint8_t>(day), static_cast<uint8_t>(month)});
    return true;
  }

  bool outgoing_;
  bool incoming_;
  TariffTable table_;
  uint32_t nextClassId_ = 0;
  std::unordered_map<std::string, size_t> outgoingIndex_;
  std::unordered_map<std::string, size_t> incomingIndex_;
};

}  // namespace

// Ok maps to 0; every other status maps to its message id.
int TariffLoadResult::StringId() const {
  switch (status) {
    case TariffLoadStatus::Ok:
      return 0;
    case TariffLoadStatus::OpenFailed:
      return kStrTariffOpenFailed;
    case TariffLoadStatus::ReadFailed:
      return kStrTariffReadFailed;
    case TariffLoadStatus::LineErrors:
      return kStrTariffLineErrors;
  }
  return 0;
}

std::string TariffLoadResult::Message(Language language) const {
  if (status != TariffLoadStatus::LineErrors) {
    return status == TariffLoadStatus::Ok ? std::string() : LoadString(StringId(), language);
  }
  std::string lines;
  for (size_t i = 0; i < errorLines.size(); ++i) {
    if (i == kMaxListedErrorLines) {
      lines += ",...";
      break;
    }
    if (i > 0) lines += ',';
    lines += std::to_string(errorLines[i]);
  }
  return LoadFormatted(kStrTariffLineErrors, {lines}, language);
}

TariffLoadResult ParseTariffTable(std::string_view bytes, bool outgoing, bool incoming) {
  TariffLoadResult result;
  Parser parser(outgoing, incoming);
  // The heading: everything up to the first line end.
  size_t pos = bytes.find('\n');
  uint32_t number = 1;
  while (pos != std::string_view::npos && pos < bytes.size()) {
    ++pos;
    ++number;
    if (pos >= bytes.size()) break;  // the file ends with its line end
    size_t end = bytes.find('\n', pos);
    std::string_view line =
        bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF
    if (!parser.Line(line)) result.errorLines.push_back(number);
    pos = end;
  }
  // The table is returned even when lines are in error, holding the lines that parsed.
  result.table = std::move(parser.Table());
  if (!result.errorLines.empty()) {
    result.status = TariffLoadStatus::LineErrors;
    return result;
  }
  // Class lines of both directions are always parsed so that bands can find their class. The
  // classes of a direction that is not loaded are removed only here, on success; their bands were
  // already dropped in Band.
  if (!outgoing) result.table.outgoingClasses.clear();
  if (!incoming) result.table.incomingClasses.clear();
  return result;
}

TariffLoadResult LoadTariffTable(const std::string& path, bool outgoing, bool incoming) {
  TariffLoadResult result;
  // The unique_ptr with fclose closes the file on every return.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    DebugTrace("Tariff table " + path + ": cannot open");
    result.status = TariffLoadStatus::OpenFailed;
    return result;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    // Reads in 64 KiB blocks until a short read, and stops as soon as the bytes read go past
    // kMaxTariffFileSize.
    const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (bytes.size() > kMaxTariffFileSize) {
      DebugTrace("Tariff table " + path + ": larger than " + std::to_string(kMaxTariffFileSize) +
                 " bytes");
      result.status = TariffLoadStatus::ReadFailed;
      return result;
    }
    if (n < sizeof buffer) break;
  }
  // A read error also ends the loop with a short read; ferror tells it apart from the end of the
  // file.
  if (std::ferror(file.get())) {
    DebugTrace("Tariff table " + path + ": read error");
    result.status = TariffLoadStatus::ReadFailed;
    return result;
  }
  return ParseTariffTable(bytes, outgoing, incoming);
}

}  // namespace zy
