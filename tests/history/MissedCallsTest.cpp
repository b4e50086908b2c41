// The missed calls' rules without a server: a row of `missed` as read by
// position, the member list of a group, the icon of a row and the digits a
// callback dials.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "history/MissedCalls.h"

namespace zy {
namespace {

// A row of eleven columns; nullopt is NULL.
struct RowText {
  // The strings in `columns` are what Row() points into, so a RowText must outlive every DbRow it
  // hands out, and no column may change between Row() and the parse.
  explicit RowText(std::vector<std::optional<std::string>> c) : columns(std::move(c)) {}
  std::vector<std::optional<std::string>> columns;

  // Builds the pointer and length arrays again on each call. A NULL column becomes a null pointer
  // with length 0, while an empty string gives a non-null pointer with length 0, so the parser can
  // tell the two apart.
  DbRow Row() {
    // Cleared first so that a second call on the same object does not append to the arrays of the
    // first.
    values.clear();
    lengths.clear();
    for (const auto& c : columns) {
      values.push_back(c ? c->c_str() : nullptr);
      lengths.push_back(c ? c->size() : 0);
    }
    // The column count is the vector size, so resizing `columns` changes how many columns the
    // parser sees.
    return DbRow(values.data(), lengths.data(), static_cast<unsigned>(values.size()));
  }
  // Kept as members rather than locals so that the arrays given to DbRow still exist after Row()
  // returns.
  std::vector<const char*> values;
  std::vector<unsigned long> lengths;
};

// The row every case starts from: id 42, ExtId and Flags 0, group 16400, empty ExtNum and ExtName,
// occurrences "3" and a non-NULL column 10.
std::vector<std::optional<std::string>> Good() {
  return {"42", "0612345678", "Rossi", "2026-12-13 10:11:12", "0", "0", "16400", "", "", "3", "7"};
}

// Each case changes one column of the good row and checks only whether the row is kept.
// "4294967296" is 2^32 and is refused as an id, "65536" is 2^16 and is refused as a group, an
// empty Flags is refused, and text columns such as time and occurrences are not checked.
TEST(MissedRowTest, ReadsThePositionsItNeedsAndSkipsTheRest) {
  struct Case {
    const char* what;
    int column;  // -1: the good row as it is
    std::optional<std::string> value;
    bool kept;
  };
  const Case cases[] = {
      {"a whole row", -1, "", true},
      {"NULL id", 0, std::nullopt, false},
      {"NULL number", 1, std::nullopt, false},
      {"NULL name", 2, std::nullopt, false},
      {"NULL time", 3, std::nullopt, false},
      {"NULL ExtId", 4, std::nullopt, false},
      {"NULL Flags", 5, std::nullopt, false},
      {"NULL group", 6, std::nullopt, false},
      {"NULL ExtNum (not read)", 7, std::nullopt, true},
      {"NULL ExtName (not read)", 8, std::nullopt, true},
      {"NULL occurrences", 9, std::nullopt, false},
      {"NULL column 10", 10, std::nullopt, false},
      {"id not a number", 0, "abc", false},
      {"id negative", 0, "-1", false},
      {"id over 32 bits", 0, "4294967296", false},
      {"id hexadecimal", 0, "0x2A", true},
      {"id bad hexadecimal", 0, "0xZZ", false},
      {"group over 16 bits", 6, "65536", false},
      {"group not a number", 6, "g1", false},
      {"ExtId not a number", 4, "x", false},
      {"Flags not a number", 5, "", false},
      {"short time kept as stored", 3, "2026", true},
      {"occurrences text kept as stored", 9, "many", true},
  };
  // A fresh row for each case, so one case's change never carries into the next.
  for (const Case& c : cases) {
    RowText t{Good()};
    if (c.column >= 0) t.columns[static_cast<size_t>(c.column)] = c.value;
    const auto f = ParseMissedRow(t.Row());
    EXPECT_EQ(f.has_value(), c.kept) << c.what;
  }

  RowText t{Good()};
  const auto f = ParseMissedRow(t.Row());
  ASSERT_TRUE(f);
  // Occurrences stay text ("3"), and columns 7, 8 and 10 do not appear in the parsed fields even
  // though column 10 must not be NULL.
  EXPECT_EQ(*f,
            (MissedRowFields{42, "0612345678", "Rossi", "2026-12-13 10:11:12", 0, 0, 16400, "3"}));

  RowText hex{Good()};
  hex.columns[0] = "0x2A";
  // "0x2A" is read as hexadecimal: 0x2A is 42.
  EXPECT_EQ(ParseMissedRow(hex.Row())->id, 42u);

  // Fewer than eleven columns: position 10 is missing, the row is skipped.
  RowText shorter{Good()};
  // Dropping the last column ("7") leaves ten columns, so Row() reports a count of 10.
  shorter.columns.resize(10);
  EXPECT_FALSE(ParseMissedRow(shorter.Row()));
}

// A 1000-byte number and a name holding a NUL must both come back whole, which holds only if the
// parser uses the lengths array and does not stop at the first NUL.
TEST(MissedRowTest, KeepsTheWholeNumberAndNulBytes) {
  RowText t{Good()};
  const std::string longNumber(1000, '5');
  t.columns[1] = longNumber;
  t.columns[2] = std::string("a\0b", 3);
  const auto f = ParseMissedRow(t.Row());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->number, longNumber);
  EXPECT_EQ(f->name, std::string("a\0b", 3));
}

// The payload holds hexadecimal ids, each ended by a NUL, and the last one may lack its NUL. Ids
// that are empty, over 16 bits (0x12345), not hexadecimal, negative or written with "0x" are left
// out.
TEST(GroupMembersTest, HexadecimalIdsTerminatedOrNot) {
  struct Case {
    std::string payload;
    std::vector<uint16_t> ids;
  };
  // The adjacent literals are split so that "\0" followed by a digit is not read as one octal
  // escape, and the length argument keeps the embedded NULs.
  const Case cases[] = {
      {std::string("10\0"
                   "11\0",
                   6),
       {0x10, 0x11}},
      {std::string("10\0"
                   "1f",
                   5),
       {0x10, 0x1F}},  // last one without its NUL
      {std::string("10\0"
                   "11",
                   5),
       {0x10, 0x11}},
      {"", {}},
      {std::string("\0\0", 2), {}},
      {std::string("ABCD\0", 5), {0xABCD}},
      {std::string("12345\0"
                   "12\0",
                   9),
       {0x12}},  // over 16 bits: left out
      {std::string("zz\0"
                   "13\0",
                   6),
       {0x13}},
      {std::string("-1\0"
                   "0x12\0"
                   "14",
                   10),
       {0x14}},
      {std::string("0\0", 2), {0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseGroupMembers(c.payload), c.ids) << c.payload;
  }
  // Membership uses the same parse, so a final id without its NUL still counts.
  EXPECT_TRUE(GroupHasMember(std::string("10\0"
                                         "1f",
                                         5),
                             0x1F));
  EXPECT_FALSE(GroupHasMember(std::string("10\0"
                                          "1f",
                                          5),
                              0x1E));
  // Compared unqualified: a node number does not enter.
  EXPECT_FALSE(GroupHasMember(std::string("8010\0", 5), 0x10));
}

// Flags 1 means served: the icon is kServedOwn only when ExtId equals the qualified own id. Flags
// 2 is claimed whatever ExtId holds, and any other flag value, 7 and -1 included, is free.
TEST(MissedIconTest, FlagsAndExtIdGiveTheIcon) {
  // Own id 0x8010 qualified with node 0 and with node 3.
  const uint16_t own0 = QualifyObjectId(0x8010, 0);
  // The node enters the qualified id, so the same object id on node 0 and on node 3 gives two
  // different values.
  const uint16_t own3 = QualifyObjectId(0x8010, 3);
  ASSERT_NE(own0, own3);
  struct Case {
    int32_t flags;
    int32_t extId;
    uint16_t own;
    MissedIcon icon;
  };
  const Case cases[] = {
      {0, 0, own0, MissedIcon::kFree},           {0, own0, own0, MissedIcon::kFree},
      {7, 0, own0, MissedIcon::kFree},           {-1, 0, own0, MissedIcon::kFree},
      {1, own0, own0, MissedIcon::kServedOwn},   {1, own3, own3, MissedIcon::kServedOwn},
      {1, own0, own3, MissedIcon::kServedOther},  // the unqualified id is not ours
      {1, 0, own0, MissedIcon::kServedOther},    {2, own0, own0, MissedIcon::kClaimed},
      {2, 99, own3, MissedIcon::kClaimed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MissedIconOf(c.flags, c.extId, c.own), c.icon)
        << c.flags << " " << c.extId << " " << c.own;
  }
}

// Only digits, '*' and '#' survive. For example, "+39 06 1234-5678" loses '+', the spaces and '-',
// and becomes "390612345678". Bytes above 0x7F are dropped too.
TEST(CallBackDigitsTest, OnlyDialableCharacters) {
  struct Case {
    const char* number;
    const char* digits;
  };
  const Case cases[] = {
      {"0612345678", "0612345678"},
      {"+39 06 1234-5678", "390612345678"},
      {"Privato", ""},
      {"*31#", "*31#"},
      {"", ""},
      {"12\x80\xff"
       "3",
       "123"},
  };
  for (const Case& c : cases) EXPECT_EQ(CallBackDigits(c.number), c.digits) << c.number;
}

TEST(HeartbeatDigitTest, StateDigit) {
  for (uint8_t s = 0; s < 4; ++s) {
    // States 0 to 3 map to the characters '0' to '3'.
    EXPECT_EQ(HeartbeatDigit(HeartbeatState{s, 0}), static_cast<char>('0' + s));
  }
}

}  // namespace
}  // namespace zy
