// The auxiliary charge records, the typed amounts, the rows' "++"/"--" and
// the charge-assignment frames OK sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounting/AuxchSheet.h"
#include "base/StringTable.h"

namespace zy {
namespace {

using namespace std::string_literals;

// A value holds a hex price, a NUL and a description, and any further texts are ignored. The code
// is the owner with bit 0x0100 cleared, so 0x015A gives 90 and 0x8301 gives 0x8201. A bad or empty
// price refuses the record.
TEST(AuxchRecord, ParsesOwnerPriceAndDescription) {
  struct Case {
    const char* name;
    uint16_t owner;
    std::string value;
    std::optional<CAuxchEntry> expected;
  };
  const std::vector<Case> cases = {
      {"minibar", 0x0101, "FA\0Minibar\0"s, CAuxchEntry{1, 250, "Minibar", 0, 0}},
      {"lower-case hex", 0x0103, "4b0\0Colazione\0"s, CAuxchEntry{3, 1200, "Colazione", 0, 0}},
      {"free price", 0x0102, "0\0Lavanderia\0"s, CAuxchEntry{2, 0, "Lavanderia", 0, 0}},
      {"largest price", 0x015A, "FFFF\0WiFi\0"s, CAuxchEntry{90, 0xFFFF, "WiFi", 0, 0}},
      {"owner without the bit", 0x0005, "1\0X\0"s, CAuxchEntry{5, 1, "X", 0, 0}},
      {"high owner keeps its other bits", 0x8301, "1\0X\0"s, CAuxchEntry{0x8201, 1, "X", 0, 0}},
      {"further texts ignored", 0x0101, "FA\0Minibar\0extra\0"s,
       CAuxchEntry{1, 250, "Minibar", 0, 0}},
      {"no description", 0x0101, "FA\0"s, CAuxchEntry{1, 250, "", 0, 0}},
      {"no NUL at all", 0x0101, "FA"s, CAuxchEntry{1, 250, "", 0, 0}},
      {"description bytes as received", 0x0101, "64\0Caff\xE8\0"s,
       CAuxchEntry{1, 100, "Caff\xE8", 0, 0}},
      {"price over 0xFFFF", 0x0101, "10000\0Too much\0"s, std::nullopt},
      {"price far over", 0x0101, "FFFFFFFFFFFF\0X\0"s, std::nullopt},
      {"price not hex", 0x0101, "zz\0X\0"s, std::nullopt},
      {"price with a blank", 0x0101, " FA\0X\0"s, std::nullopt},
      {"price with a sign", 0x0101, "-1\0X\0"s, std::nullopt},
      {"empty price", 0x0101, "\0X\0"s, std::nullopt},
      {"empty value", 0x0101, ""s, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseAuxchRecord(c.owner, c.value), c.expected) << c.name;
  }
}

// The result is in cents, and a comma or a dot can separate the decimals. A third decimal is
// dropped, not rounded ("12,349" gives 1234). 999,98 is the largest amount accepted, since
// "999,99" and "1000" give 0. Blanks, signs, a second separator or a stray letter also give 0.
TEST(AuxchPrice, ReadsTheTypedAmount) {
  struct Case {
    const char* text;
    int32_t cents;
  };
  const std::vector<Case> cases = {
      {"12,345", 1234},  {"999,99", 0},
      {"999,98", 99998}, {"1000", 0},
      {"1000,00", 0},    {"7a", 0},
      {"7", 700},        {"7,5", 750},
      {"7.5", 750},      {"7,05", 705},
      {"7,", 700},       {",5", 50},
      {"0,01", 1},       {"", 0},
      {",", 0},          {"1,2,3", 0},
      {"1.2,3", 0},      {" 7", 0},
      {"7 ", 0},         {"-5", 0},
      {"+5", 0},         {"12,3x", 0},
      {"12,34x", 0},     {"12,349", 1234},
      {"0000007", 700},  {"99999999999999999999999", 0},
      {"999", 99900},    {"656,00", 65600},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAuxPrice(c.text), c.cents) << '"' << c.text << '"';
}

TEST(AuxchText, CellTexts) {
  struct Case {
    int64_t cents;
    const char* text;
  };
  // Each amount is shown with two decimals after a comma; the minus sign stays even when the whole
  // units are 0, and the whole int32 range is covered.
  const std::vector<Case> cases = {{0, "0,00"},
                                   {5, "0,05"},
                                   {-50, "-0,50"},
                                   {-5, "-0,05"},
                                   {250, "2,50"},
                                   {65600, "656,00"},
                                   {-125000, "-1250,00"},
                                   {2147483647, "21474836,47"},
                                   {-2147483648LL, "-21474836,48"}};
  for (const auto& c : cases) EXPECT_EQ(AuxMoneyText(c.cents), c.text) << c.cents;
  // Codes are padded to at least two digits.
  EXPECT_EQ(AuxCodeText(1), "01");
  EXPECT_EQ(AuxCodeText(90), "90");
  EXPECT_EQ(AuxCodeText(512), "512");
  EXPECT_EQ(AuxQuantityText(-254), "-254");
}

// The demo table: minibar 2,50, laundry free, breakfast 12,00.
std::vector<CAuxchEntry> DemoRows() {
  return {{1, 250, "Minibar", 0, 0}, {2, 0, "Lavanderia", 0, 0}, {3, 1200, "Colazione", 0, 0}};
}

// Each press is a row, a sign, an optional typed price and a repeat count.
struct Press {
  size_t row;
  char sign;  // '+' or '-'
  const char* price = "";
  int times = 1;
};

TEST(AuxchSheet, PressesGiveTheFrames) {
  struct Case {
    const char* name;
    std::vector<Press> presses;
    std::vector<AuxchFrame> frames;
  };
  // Each frame is a code, a price, a quantity and whether it is a charge. A net negative quantity
  // becomes a credit of its size, and quantity is held between -254 and 255. A free-price total is
  // cut into frames of at most 65535, so 99998 gives 65535 + 34463 and 131070 gives two full
  // frames. Frames come in table order, whatever the press order.
  const std::vector<Case> cases = {
      {"nothing pressed", {}, {}},
      {"three up, one down", {{0, '+', "", 3}, {0, '-'}}, {{1, 250, 2, true}}},
      {"two down from 0 is a credit", {{0, '-', "", 2}}, {{1, 250, 2, false}}},
      {"up and down again sends nothing", {{0, '+'}, {0, '-'}}, {}},
      {"quantity stops at 255", {{0, '+', "", 300}}, {{1, 250, 255, true}}},
      {"quantity stops at -254", {{0, '-', "", 300}}, {{1, 250, 254, false}}},
      {"free price split at 65535", {{1, '+', "656,00"}}, {{2, 65535, 1, true}, {2, 65, 1, true}}},
      {"exactly 65535", {{1, '+', "655,35"}}, {{2, 65535, 1, true}}},
      {"131070: two full frames, no empty rest",
       {{1, '+', "655,35", 2}},
       {{2, 65535, 1, true}, {2, 65535, 1, true}}},
      {"free credit", {{1, '-', "1,00"}}, {{2, 100, 1, false}}},
      {"free credit over 65535",
       {{1, '-', "999,98"}},
       {{2, 65535, 1, false}, {2, 34463, 1, false}}},
      {"free amount of 0 changes nothing", {{1, '+', "7a"}, {1, '+', "1000"}, {1, '+', ""}}, {}},
      {"price edit ignored on a fixed row", {{2, '+', "1,00"}}, {{3, 1200, 1, true}}},
      {"table order",
       {{2, '+'}, {1, '+', "3"}, {0, '-'}},
       {{1, 250, 1, false}, {2, 300, 1, true}, {3, 1200, 1, true}}},
      {"no such row", {{7, '+'}}, {}},
  };
  for (const auto& c : cases) {
    AuxchSheet sheet(DemoRows());
    for (const Press& p : c.presses) {
      for (int i = 0; i < p.times; ++i) {
        if (p.sign == '+') {
          (void)sheet.Increase(p.row, p.price);
        } else {
          (void)sheet.Decrease(p.row, p.price);
        }
      }
    }
    EXPECT_EQ(sheet.Frames(), c.frames) << c.name;
  }
}

// The free row's quantity stays 0 while its total carries the typed amount; here the total is
// -0,50.
TEST(AuxchSheet, RowsShowQuantityAndTotal) {
  AuxchSheet sheet(DemoRows());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sheet.Increase(0));
  ASSERT_TRUE(sheet.Decrease(0));
  ASSERT_TRUE(sheet.Decrease(1, "0,50"));
  EXPECT_EQ(sheet.Rows()[0].quantity, 2);
  EXPECT_EQ(AuxMoneyText(sheet.Rows()[0].total), "5,00");
  EXPECT_EQ(sheet.Rows()[1].quantity, 0);
  EXPECT_EQ(AuxMoneyText(sheet.Rows()[1].total), "-0,50");
  // A bound reached, or nothing to add, reports that nothing changed.
  AuxchSheet full(DemoRows());
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(full.Increase(0));
  // Increase reports false when the 255 bound is reached or when the typed amount reads as 0.
  EXPECT_FALSE(full.Increase(0));
  EXPECT_FALSE(full.Increase(1, "abc"));
  // FreePrice is true only for a row whose table price is 0, and false for a row index past the
  // table.
  EXPECT_TRUE(full.FreePrice(1));
  EXPECT_FALSE(full.FreePrice(0));
  EXPECT_FALSE(full.FreePrice(9));
  // Loaded rows start at 0 whatever they held.
  auto rows = DemoRows();
  rows[0].quantity = 4;
  rows[0].total = 1000;
  EXPECT_TRUE(AuxchSheet(rows).Frames().empty());
}

// Adding 99998 cents until refused gives 2147483647 / 99998 = 21475 presses; the total stays
// positive and the frames add up to it exactly.
TEST(AuxchSheet, FreeTotalNeverLeaves32Bits) {
  AuxchSheet sheet(DemoRows());
  size_t presses = 0;
  while (sheet.Increase(1, "999,98")) ++presses;
  EXPECT_EQ(presses, static_cast<size_t>(2147483647 / 99998));
  EXPECT_GT(sheet.Rows()[1].total, 0);
  int64_t sent = 0;
  for (const auto& f : sheet.Frames()) sent += f.price;
  EXPECT_EQ(sent, sheet.Rows()[1].total);
}

TEST(AuxchSheet, ARefusedFrameKeepsWhatWasNotSent) {
  AuxchSheet sheet(DemoRows());
  ASSERT_TRUE(sheet.Increase(0));
  ASSERT_TRUE(sheet.Increase(0));
  ASSERT_TRUE(sheet.Increase(1, "656"));
  ASSERT_TRUE(sheet.Increase(2));
  std::vector<AuxchFrame> sent;
  bool failed = false;
  // The callback sends one frame at a time in order; Send stops at the first false, sets failed
  // and returns how many went out.
  const size_t count = sheet.Send(
      [&](const AuxchFrame& f) {
        if (sent.size() == 2) return false;
        sent.push_back(f);
        return true;
      },
      &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(count, 2u);
  // The second frame is the first half of row 1's 65600 split, so 65 cents stay pending on that
  // row.
  EXPECT_EQ(sent, (std::vector<AuxchFrame>{{1, 250, 2, true}, {2, 65535, 1, true}}));
  // Only the rest goes out next time: nothing twice, nothing lost.
  EXPECT_EQ(sheet.Frames(), (std::vector<AuxchFrame>{{2, 65, 1, true}, {3, 1200, 1, true}}));
  EXPECT_EQ(sheet.Rows()[0].quantity, 0);
  EXPECT_EQ(sheet.Rows()[1].total, 65);
  sent.clear();
  EXPECT_EQ(sheet.Send(
                [&](const AuxchFrame& f) {
                  sent.push_back(f);
                  return true;
                },
                &failed),
            2u);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(sheet.Frames().empty());
}

TEST(AuxchText, TextsInBothLanguages) {
  // Every auxiliary-charge string needs a non-empty text in both Italian and English.
  for (int id : kStrAuxIds) {
    EXPECT_FALSE(LoadString(id, Language::Italian).empty()) << id;
    EXPECT_FALSE(LoadString(id, Language::English).empty()) << id;
  }
  EXPECT_EQ(LoadString(kStrAuxTitle, Language::Italian), "Assegna addebiti a: ");
}

}  // namespace
}  // namespace zy
