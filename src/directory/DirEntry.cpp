/*
 * Converts directory entries to and from the NUL-joined text records of data memory, and
 * interprets the routing value and digit setting around them. Encoding joins the fields with Join,
 * which refuses rather than cuts. Parsing splits with Fields and turns each hexadecimal field with
 * HexField, falling back to defaults field by field so a damaged record still yields an entry. The
 * routing helpers map a raw 16-bit routing to the editor's four choices and back.
 */
#include "directory/DirEntry.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace zy {

namespace {

// A hexadecimal field: at least one digit, nothing else, at most `max`.
std::optional<uint32_t> HexField(std::string_view text, uint32_t max) {
  // Eight hex digits fill 32 bits, so the size limit keeps the shift below from overflowing.
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    uint32_t d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit shifts the value one nibble, so "1F" gives 0x1 and then 0x1F (31).
    v = v << 4 | d;
  }
  // The area allows at most kAreaCount - 1, so "f" gives 15 but "10" (16) is refused.
  if (v > max) return std::nullopt;
  return v;
}

// Cuts the payload into its NUL-terminated fields, never reading past it: a
// last field without its NUL runs to the payload's end.
std::vector<std::string_view> Fields(std::string_view payload) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  // A NUL right at the end makes start equal the size, so "a\0b\0" gives two fields, not a third
  // empty one. Adjacent NULs in "a\0\0b" give an empty middle field.
  while (start < payload.size()) {
    size_t end = payload.find('\0', start);
    if (end == std::string_view::npos) end = payload.size();
    fields.push_back(payload.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

RecordStatus Join(std::initializer_list<std::string_view> fields, std::string& out) {
  std::string record;
  for (std::string_view f : fields) {
    // A NUL inside a field would split it on parsing and shift every later field.
    if (f.find('\0') != std::string_view::npos) return RecordStatus::kBadText;
    record.append(f);
    record.push_back('\0');
  }
  // Every field, including the last, was followed by its NUL, so the size already counts the final
  // NUL that the limit includes.
  if (record.size() > kMaxRecordBytes) return RecordStatus::kTooLong;
  out = std::move(record);
  return RecordStatus::kOk;
}

}  // namespace

RoutingChoice RoutingChoiceOf(uint16_t routing) {
  if (routing == kRoutingDefault) return RoutingChoice::kDefault;
  if (routing == kRoutingNone) return RoutingChoice::kNone;
  // The line bit first: a line id may have bit 8 or 9 set.
  if (routing & kRoutingLine) return RoutingChoice::kLine;
  if (routing & kRoutingRoute) return RoutingChoice::kRoute;
  // A value with neither the line bit nor a route bit, such as 0x0001, opens as the default
  // choice.
  return RoutingChoice::kDefault;
}

uint16_t MakeRouting(RoutingChoice choice, uint8_t routeNumber, uint16_t lineId) {
  switch (choice) {
    case RoutingChoice::kNone:
      return kRoutingNone;
    case RoutingChoice::kRoute:
      // Route 5 gives 0x0305. The route number is added to 0x0300, so RouteOf reads it back from
      // the low byte.
      return static_cast<uint16_t>(kRoutingRoute + routeNumber);
    case RoutingChoice::kLine:
      // Bit 14 is stripped from the id before it is set, so id 0x0123 gives 0x4123 and LineOf
      // returns 0x0123.
      return static_cast<uint16_t>(kRoutingLine | (lineId & ~kRoutingLine));
    case RoutingChoice::kDefault:
      break;
  }
  return kRoutingDefault;
}

RecordStatus EncodeSystemRecord(const CDirEntry& e, std::string& out) {
  return Join({Hex(e.routing), Hex(e.area), e.phoneNumber, e.name}, out);
}

RecordStatus EncodePrivateRecord(const CDirEntry& e, std::string& out) {
  return Join({Hex(e.routing), e.phoneNumber, e.name}, out);
}

RecordStatus EncodeRecord(DirectoryKind kind, const CDirEntry& entry, std::string& out) {
  return kind == DirectoryKind::kSystem ? EncodeSystemRecord(entry, out)
                                        : EncodePrivateRecord(entry, out);
}

CDirEntry ParseSystemRecord(uint16_t shortNumber, std::string_view payload) {
  CDirEntry e;
  e.shortNumber = shortNumber;
  const auto f = Fields(payload);
  if (f.size() > 0)
    e.routing = static_cast<uint16_t>(HexField(f[0], 0xFFFF).value_or(kRoutingDefault));
  // An area above 15 falls back to 0, the first area.
  if (f.size() > 1) e.area = static_cast<uint8_t>(HexField(f[1], kAreaCount - 1).value_or(0));
  if (f.size() > 2) e.phoneNumber = f[2];
  if (f.size() > 3) e.name = f[3];
  return e;
}

CDirEntry ParsePrivateRecord(uint16_t shortNumber, std::string_view payload) {
  CDirEntry e;
  e.shortNumber = shortNumber;
  const auto f = Fields(payload);
  if (f.size() > 0)
    e.routing = static_cast<uint16_t>(HexField(f[0], 0xFFFF).value_or(kRoutingDefault));
  if (f.size() > 1) e.phoneNumber = f[1];
  if (f.size() > 2) e.name = f[2];
  return e;
}

uint8_t ParseDigits(std::string_view text) {
  // Only the text before the first NUL counts, so a NUL-terminated value parses the same as a bare
  // one.
  text = text.substr(0, text.find('\0'));
  // More than two characters could only exceed 5, and the limit keeps v from overflowing.
  if (text.empty() || text.size() > 2) return kDefaultDigits;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultDigits;
    v = v * 10 + (c - '0');
  }
  return (v >= 1 && v <= 5) ? static_cast<uint8_t>(v) : kDefaultDigits;
}

std::string DisplayShortNumber(std::string_view prefix, uint8_t digits, uint16_t shortNumber) {
  // Concatenated: the prefix is the PBX's text, never a format.
  std::string number = std::to_string(shortNumber);
  std::string out(prefix);
  // The number is padded but never cut. Prefix "8" with 3 digits gives "8007" for 7 and "812345"
  // for 12345.
  if (number.size() < digits) out.append(digits - number.size(), '0');
  out += number;
  return out;
}

}  // namespace zy
