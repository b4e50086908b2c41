// Records of both directories, the display short number, the digits and the
// routing choices.
#include "directory/DirEntry.h"

#include <gtest/gtest.h>

#include <string>

namespace zy {
namespace {

using namespace std::string_literals;

// kind picks the parser, and expected holds the entry the payload must give when parsed under
// short number 5.
struct ParseCase {
  const char* what;
  DirectoryKind kind;
  std::string payload;
  CDirEntry expected;
};

// A system payload is routing in hex, area in hex, number and name, each ended by NUL; a private
// one has no area. The short number never comes from the payload. A missing routing field gives
// 0x7FFF, while "0" gives 0. Area "10" is hex 16, above 15, so the area stays 0. In the bad hex
// case, "zz" leaves routing at 0x7FFF and "q" leaves area at 0.
TEST(DirRecordTest, ParsesRecordsWithinTheirPayload) {
  const ParseCase cases[] = {
      {"four fields",
       DirectoryKind::kSystem,
       "7fff\0"
       "2\0"
       "0612345\0Rossi\0"s,
       {5, 0x7FFF, "Rossi", "0612345", 2}},
      {"upper-case hex",
       DirectoryKind::kSystem,
       "4A05\0F\0"
       "1\0N\0"s,
       {5, 0x4A05, "N", "1", 15}},
      {"fields missing keep defaults", DirectoryKind::kSystem, "0\0"s, {5, 0, "", "", 0}},
      {"empty payload", DirectoryKind::kSystem, ""s, {5, 0x7FFF, "", "", 0}},
      {"last field without NUL ends at the payload",
       DirectoryKind::kSystem,
       "7fff\0"
       "0\0"
       "06\0Bian"s,
       {5, 0x7FFF, "Bian", "06", 0}},
      {"bad hex keeps the default",
       DirectoryKind::kSystem,
       "zz\0q\0"
       "06\0X\0"s,
       {5, 0x7FFF, "X", "06", 0}},
      {"routing above 16 bits is not cut",
       DirectoryKind::kSystem,
       "100007fff\0"
       "1\0"
       "06\0X\0"s,
       {5, 0x7FFF, "X", "06", 1}},
      {"area above 15 is refused",
       DirectoryKind::kSystem,
       "0\0"
       "10\0"
       "06\0X\0"s,
       {5, 0, "X", "06", 0}},
      {"a name with 0xFF stays whole",
       DirectoryKind::kSystem,
       "7fff\0"
       "0\0"
       "06\0Ha\xFFl\0"s,
       {5, 0x7FFF, "Ha\xFFl", "06", 0}},
      {"private three fields",
       DirectoryKind::kPrivate,
       "305\0"
       "0039\0Mamma\0"s,
       {5, 0x305, "Mamma", "0039", 0}},
      {"private missing name",
       DirectoryKind::kPrivate,
       "0\0"
       "12\0"s,
       {5, 0, "", "12", 0}},
  };
  // The first argument, 5, becomes shortNumber in every case whatever the payload holds.
  for (const auto& c : cases) {
    const CDirEntry got = c.kind == DirectoryKind::kSystem ? ParseSystemRecord(5, c.payload)
                                                           : ParsePrivateRecord(5, c.payload);
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// EncodeRecord writes the parser's layout with lower-case hex and no leading zeros, so 0x4105
// becomes "4105". The limit counts the NULs: "0\0" (2) + "12\0" (3) + 94 letters + NUL = 100
// bytes. One more letter makes 101, which is kTooLong.
TEST(DirRecordTest, RoundTripsAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    DirectoryKind kind;
    CDirEntry entry;
    RecordStatus status;
    std::string bytes;
  };
  const Case cases[] = {
      {"system",
       DirectoryKind::kSystem,
       {7, 0x7FFF, "Rossi", "0612", 2},
       RecordStatus::kOk,
       "7fff\0"
       "2\0"
       "0612\0Rossi\0"s},
      {"private",
       DirectoryKind::kPrivate,
       {7, 0x4105, "Ha\xFFl", "06", 0},
       RecordStatus::kOk,
       "4105\0"
       "06\0Ha\xFFl\0"s},
      {"exactly 100 bytes",
       DirectoryKind::kPrivate,
       {1, 0, std::string(94, 'n'), "12", 0},
       RecordStatus::kOk,
       "0\0"
       "12\0"s +
           std::string(94, 'n') + "\0"s},
      {"101 bytes",
       DirectoryKind::kPrivate,
       {1, 0, std::string(95, 'n'), "12", 0},
       RecordStatus::kTooLong,
       ""},
      {"a NUL in a name",
       DirectoryKind::kSystem,
       {1, 0, "a\0b"s, "12", 0},
       RecordStatus::kBadText,
       ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(EncodeRecord(c.kind, c.entry, out), c.status) << c.what;
    // A refused entry leaves out empty: nothing partial is written into it.
    if (c.status != RecordStatus::kOk) {
      EXPECT_TRUE(out.empty()) << c.what;
      continue;
    }
    EXPECT_EQ(out, c.bytes) << c.what;
    EXPECT_LE(out.size(), kMaxRecordBytes);
    // Parsing the bytes back under the entry's own short number must give the same entry, area and
    // routing included.
    const CDirEntry back = c.kind == DirectoryKind::kSystem
                               ? ParseSystemRecord(c.entry.shortNumber, out)
                               : ParsePrivateRecord(c.entry.shortNumber, out);
    EXPECT_EQ(back, c.entry) << c.what;
  }
}

// The number is zero-padded to digits and the prefix is put in front as plain text, so "%d%s" is
// not treated as a format. A number wider than digits is not cut: prefix "7", 3 digits, 1234 gives
// "71234".
TEST(DirRecordTest, DisplayShortNumberConcatenatesThePrefix) {
  struct Case {
    std::string prefix;
    uint8_t digits;
    uint16_t number;
    std::string shown;
  };
  const Case cases[] = {
      {"7", 3, 5, "7005"},       {"66", 2, 7, "6607"},    {"", 3, 42, "042"},
      {"%d%s", 3, 5, "%d%s005"}, {"%n", 2, 1, "%n01"},    {"9", 1, 12, "912"},
      {"8", 5, 65535, "865535"}, {"7", 3, 1234, "71234"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayShortNumber(c.prefix, c.digits, c.number), c.shown) << c.prefix;
  }
}

// Only "1" to "5" are used; any other text gives 3. "05" and "4" followed by NUL are still read,
// as 5 and 4. " 4" is refused, and so is 4294967301, which is 2^32 + 5 and is not wrapped to 5.
TEST(DirRecordTest, DigitsOutsideOneToFiveAreNotUsed) {
  const std::pair<std::string, uint8_t> cases[] = {
      {"1", 1},   {"5", 5},  {"4\0"s, 4},       {"0", 3},  {"6", 3},  {"", 3},
      {"abc", 3}, {"-2", 3}, {"4294967301", 3}, {"05", 5}, {" 4", 3},
  };
  for (const auto& [text, digits] : cases) EXPECT_EQ(ParseDigits(text), digits) << text;
}

// 0x7FFF means default and 0 means none. Any other value with bit 14 (0x4000) set is a line, and
// the rest are routes, 0x0100 included.
TEST(DirRecordTest, RoutingChoiceTestsTheLineBitFirst) {
  const std::pair<uint16_t, RoutingChoice> cases[] = {
      {0x7FFF, RoutingChoice::kDefault}, {0x0000, RoutingChoice::kNone},
      {0x0305, RoutingChoice::kRoute},   {0x0100, RoutingChoice::kRoute},
      {0x4005, RoutingChoice::kLine},    {0x4105, RoutingChoice::kLine},
      {0x4205, RoutingChoice::kLine},    {0x4305, RoutingChoice::kLine},
  };
  for (const auto& [routing, choice] : cases) {
    EXPECT_EQ(RoutingChoiceOf(routing), choice) << std::hex << routing;
  }
  // The editor's choice round-trips: a line with bit 8 set stays that line.
  EXPECT_EQ(MakeRouting(RoutingChoice::kLine, 0, 0x0105), 0x4105);
  EXPECT_EQ(LineOf(MakeRouting(RoutingChoice::kLine, 0, 0x0105)), 0x0105);
  // A route is kept in the low byte with 0x0300 above it, so route 7 is 0x0307 and RouteOf takes 7
  // back out.
  EXPECT_EQ(MakeRouting(RoutingChoice::kRoute, 7), 0x0307);
  EXPECT_EQ(RouteOf(0x0307), 7);
  EXPECT_EQ(MakeRouting(RoutingChoice::kNone), 0);
  EXPECT_EQ(MakeRouting(RoutingChoice::kDefault), 0x7FFF);
}

}  // namespace
}  // namespace zy
