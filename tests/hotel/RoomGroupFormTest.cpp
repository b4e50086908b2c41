// The check-in and group dialog's rules that need no PBX: flag words, the
// group-operator bit, the plan lines, the credentials value and the
// description that follows the typed group number (real files in a
// throw-away folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/StringTable.h"
#include "hotel/GroupFile.h"
#include "hotel/RoomGroupForm.h"

namespace zy::test {
namespace {

// ParseHexWord accepts only bare hexadecimal digits in either case, up to eight of them. A
// trailing NUL after the digits is allowed ("30\0" gives 0x30), but an empty text, a lone NUL, a
// space, a "0x" prefix, a sign or any non-hex letter gives no value at all.
TEST(RoomGroupFormTest, FlagWordsAreHexOrUnreadable) {
  struct Case {
    std::string value;
    std::optional<uint32_t> word;
  } cases[] = {
      {std::string("30\0", 3), 0x30},
      {"10", 0x10},
      {"80000030", 0x80000030u},
      {"FFFFFFFF", 0xFFFFFFFFu},
      {"aBc", 0xABC},
      {"", std::nullopt},
      {std::string("\0", 1), std::nullopt},
      {"1e3g", std::nullopt},
      {" 20", std::nullopt},
      {"0x20", std::nullopt},
      {"-1", std::nullopt},
      {"100000000", std::nullopt},  // 33 bits never wrap to 0
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHexWord(c.value), c.word) << c.value;
}

TEST(RoomGroupFormTest, GroupOperatorBitLeavesTheOtherBits) {
  struct Case {
    uint32_t flags;
    bool on;
    uint32_t want;
  } cases[] = {
      {0x10, true, 0x30},
      {0x30, false, 0x10},
      {0x80000030u, false, 0x80000010u},  // bit 31 kept
      {0x80000010u, true, 0x80000030u},
      {0xFFFFFFFFu, false, 0xFFFFFFDFu},
      {0, false, 0},
  };
  // Only 0x20 may change here. For example, 0x10 turned on becomes 0x30, and 0xFFFFFFFF turned off
  // becomes 0xFFFFFFDF, that is 0xFFFFFFFF minus 0x20.
  for (const Case& c : cases) EXPECT_EQ(WithGroupOperator(c.flags, c.on), c.want) << c.flags;
}

TEST(RoomGroupFormTest, PlanLinesShowEurosAndCents) {
  struct Case {
    int64_t cents;
    std::string name;
    std::string line;
  } cases[] = {
      {500, "Giorno", "\x80 5,00 - Giorno"},
      {2500, "Settimana", "\x80 25,00 - Settimana"},
      {7, "x", "\x80 0,07 - x"},
      {0, "", "\x80 0,00 - "},
      {-50, "Rimborso", "\x80 -0,50 - Rimborso"},
      {65535, "Max", "\x80 655,35 - Max"},
  };
  // Cents are split into whole units and two padded decimals after a comma: 7 gives "0,07" and
  // 65535 gives "655,35". The sign is kept even when the whole part is zero, so -50 gives "-0,50".
  // An empty name still leaves the " - " separator.
  for (const Case& c : cases) {
    EXPECT_EQ(PlanLine(c.cents, c.name, Language::Italian), c.line) << c.cents;
  }
}

TEST(RoomGroupFormTest, CredentialsHoldThreeTextsEachWithItsNul) {
  // The expected value is 3+1 plus 3+1 plus 2+1, that is 11 bytes. The number is written in
  // decimal, and the explicit length keeps the embedded NULs in the expected string.
  EXPECT_EQ(CredentialsValue("101", "a-b", 91), std::string("101\0a-b\0"
                                                            "91\0",
                                                            11));
}

TEST(RoomGroupFormTest, TypedGroupNumberFillsTheDescription) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "roomgroup-typing";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The file has a CRLF ending and a second line, so the reader must stop at the CR and keep only
  // "Piano terra".
  std::ofstream(folder / GroupFileName(7), std::ios::binary) << "Piano terra\r\nseconda";
  // readDescription is the only service this test sets.
  RoomGroupServices s;
  s.readDescription = [&](int g) { return ReadGroupDescription(folder, g); };
  const std::string none = LoadString(kStrNoGroup);

  struct Step {
    std::string typed;
    std::string groupText;
    std::string description;
  } steps[] = {
      {"7", "7", "Piano terra"},    // the file's first line
      {"", "", "Piano terra"},      // emptied: unchanged
      {"40", "40", "Piano terra"},  // no file for 33..99: unchanged
      {"0", "0", none},
      {"8", "8", ""},  // no file: nothing
      {"007", "7", "Piano terra"},
      {"a1b2", "12", ""},
      {"123", "99", ""},
      {"00", "0", none},
  };
  RoomGroupForm form({}, true);
  for (const Step& st : steps) {
    (void)form.SetGroupText(st.typed, s);
    EXPECT_EQ(form.GroupText(), st.groupText) << st.typed;
    EXPECT_EQ(form.Description(), st.description) << st.typed;
  }
  std::filesystem::remove_all(folder);
}

TEST(RoomGroupFormTest, TextsExistInBothLanguages) {
  for (int id :
       {kStrNoGroup, kStrGroupTitle, kStrWifiAccount, kStrPlanLine, kStrRoomUnanswered,
        kStrCheckInUnanswered, kStrRoomSendFailed, kStrWifiNoPlans, kStrGroupFileUnwritable}) {
    // Each listed text must be non-empty in both Italian and English.
    EXPECT_FALSE(LoadString(id, Language::Italian).empty()) << id;
    EXPECT_FALSE(LoadString(id, Language::English).empty()) << id;
  }
}

}  // namespace
}  // namespace zy::test
