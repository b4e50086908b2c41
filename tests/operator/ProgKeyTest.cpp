// The key list of the key panel: key values, classes, texts and images, the
// lamp images in both views, flashing by ticks, the hotel-view toggle,
// labels and the reads of stored-number texts.
#include <gtest/gtest.h>

#include <map>

#include "link/Codes.h"
#include "model/ExtInfo.h"
#include "operator/KeyInfo.h"
#include "operator/KeyLabels.h"
#include "operator/ProgKey.h"

namespace zy {
namespace {

struct Extensions : CExtInfo {
  Extensions() {
    Publish({{false, 0x8010, "Rossi", "201"},
             {true, 0x8030, "Camera 101", "101"},
             {false, 0x8011, "", "202"}});
  }
};

// Stored-number texts by function code; counts the reads, and answers none
// once `silent`.
struct StoredTexts {
  std::map<uint16_t, std::string> texts;
  bool silent = false;
  int reads = 0;
  StoredNumberReader Reader() {
    return [this](uint16_t owner, bool& answered) -> std::optional<std::string> {
      ++reads;
      answered = !silent;
      if (silent) return std::nullopt;
      auto it = texts.find(owner);
      if (it == texts.end()) return std::nullopt;
      return it->second;
    };
  }
};

CKeyEntry Key(uint16_t index, uint16_t function) { return {index, 0x10000u | function}; }

TEST(KeyValue, OnlyValuesWithBit16AloneAboveTheFunctionCodeAreKeys) {
  struct Case {
    const char* text;
    std::optional<uint32_t> code;
  };
  const Case cases[] = {
      {"18010", 0x18010},
      {"10000", 0x10000},
      {"1FFFF", 0x1FFFF},
      {"0x12001", 0x12001},
      {" 14002 ", 0x14002},
      {"FFFF", {}},
      {"20001", {}},
      {"0", {}},
      {"", {}},
      {"1801G", {}},
      {"x18010", {}},
      {"-18010", {}},
      {"100018010", {}},  // over 32 bits, whose low 32 bits would be a key
      {"FFFFFFFF", {}},
      {"000000018010", 0x18010},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseKeyValue(c.text), c.code) << '"' << c.text << '"';
  }
  // The text ends at its NUL.
  EXPECT_EQ(ParseKeyValue(std::string_view("18010\0"
                                           "99",
                                           8)),
            0x18010u);
}

TEST(KeyClasses, ValueClassTextAndIconOfEachKind) {
  Extensions extensions;
  StoredTexts stored;
  stored.texts[0x2005] = "0612345678";
  struct Case {
    uint16_t index;
    uint16_t function;
    KeyClass keyClass;
    const char* text;
    int icon;
  };
  const Case cases[] = {
      {9, 0x8010, KeyClass::kExtension, "P10 201-Rossi", 0},
      {3, 0x8030, KeyClass::kExtension, "P4 101-Camera 101", 24},
      {4, 0x8011, KeyClass::kExtension, "P5 202-", 0},
      {5, 0x8099, KeyClass::kExtension, "P6 -", 0},  // no such extension: not a room
      {2, 0x4002, KeyClass::kTrunk, "P3 Urbana:  2", 12},
      {6, 0xC002, KeyClass::kExtension, "P7 -", 0},  // bit 15 wins over bit 14
      {7, 0x2005, KeyClass::kStoredNumber, "P8 0612345678", 6},
      {8, 0x2006, KeyClass::kStoredNumber, "P9 ", 6},  // no 9217 record
      {10, 0x6001, KeyClass::kTrunk, "P11 Urbana:  8193", 12},
      {11, 0x0312, KeyClass::kNumbered, "P12 18", 18},
      {12, 0x0412, KeyClass::kOther, "P13", 0},
      {13, 0xFFFF, KeyClass::kExtension, "P14 -", 0},
      {2047, 0x0001, KeyClass::kOther, "P2048", 0},
  };
  std::vector<CKeyEntry> entries;
  for (const Case& c : cases) entries.push_back(Key(c.index, c.function));
  CProgKeyList list;
  list.Build(entries, extensions, stored.Reader());
  for (const Case& c : cases) {
    const auto k = list.Find(c.index);
    ASSERT_TRUE(k) << c.index;
    EXPECT_EQ(k->keyClass, c.keyClass) << c.text;
    EXPECT_EQ(k->text, c.text);
    EXPECT_EQ(k->Icon(), c.icon) << c.text;
    EXPECT_EQ(k->FunctionCode(), c.function);
  }
  EXPECT_EQ(list.Find(9)->room, false);
  EXPECT_EQ(list.Find(3)->room, true);
  EXPECT_EQ(ClassValue(0x6001), 0x2001);
  EXPECT_EQ(ClassValue(0x3FFF), 0x1FFF);
  EXPECT_EQ(ClassValue(0x8010), 0x0010);
  EXPECT_EQ(KeyText(2, KeyClass::kTrunk, 0x4002, "", "", Language::English), "P3 Trunk:  2");
}

TEST(KeyClasses, StoredTextsAreReadOncePerCodeAndNotAfterASilentRead) {
  Extensions extensions;
  StoredTexts stored;
  stored.texts[0x2001] = "600";
  CProgKeyList list;
  list.Build({Key(0, 0x2001), Key(1, 0x2001), Key(2, 0x2002)}, extensions, stored.Reader());
  EXPECT_EQ(stored.reads, 2);
  EXPECT_EQ(list.Find(1)->text, "P2 600");

  // The PBX stops answering: one read waits, the others are not made.
  stored.silent = true;
  stored.reads = 0;
  list.Build({Key(0, 0x2001), Key(1, 0x2002), Key(2, 0x2003), Key(3, 0x2004)}, extensions,
             stored.Reader());
  EXPECT_EQ(stored.reads, 1);
  EXPECT_EQ(list.StoredNumberReads(), 1u);
  EXPECT_EQ(list.Find(3)->text, "P4 ");
}

TEST(KeyIcons, OffsetOfEveryStateInBothViews) {
  // state -> offset outside the hotel view (any key) and in it for a room
  // key (starting from offset 2: the states that leave it keep 2).
  const uint8_t normal[8] = {0, 1, 2, 1, 2, 1, 2, 5};
  const uint8_t hotelRoom[8] = {3, 4, 2, 5, 2, 2, 2, 2};
  for (uint8_t s = 0; s < 8; ++s) {
    EXPECT_EQ(KeyIconOffset(s, false, false, 2), normal[s]) << int(s);
    EXPECT_EQ(KeyIconOffset(s, true, false, 2), normal[s]) << int(s);
    EXPECT_EQ(KeyIconOffset(s, false, true, 2), normal[s]) << int(s);
    EXPECT_EQ(KeyIconOffset(s, true, true, 2), hotelRoom[s]) << int(s);
  }
  const KeyFlash flashes[8] = {{0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 2}, {1, 2}, {0, 0}};
  for (uint8_t s = 0; s < 8; ++s) {
    EXPECT_EQ(KeyFlashOf(s, false, true).onTicks, flashes[s].onTicks) << int(s);
    EXPECT_EQ(KeyFlashOf(s, false, true).offTicks, flashes[s].offTicks) << int(s);
    EXPECT_EQ(KeyFlashOf(s, true, true).onTicks, 0) << int(s);  // rooms in hotel view
  }
}

class KeyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.Build({Key(0, 0x8010), Key(1, 0x8030), Key(2, 0x4001), Key(3, 0x2001)}, extensions,
               stored.Reader());
  }
  // The icon of key `index` after each of `ticks` ticks.
  std::vector<int> IconsOverTicks(uint16_t index, int ticks) {
    std::vector<int> icons;
    for (int i = 0; i < ticks; ++i) {
      list.Tick();
      icons.push_back(list.Find(index)->Icon());
    }
    return icons;
  }
  Extensions extensions;
  StoredTexts stored;
  CProgKeyList list;
};

TEST_F(KeyListTest, FlashingStatesAlternateByTicks) {
  struct Case {
    uint8_t state;
    int base;
    std::vector<int> icons;  // after each tick
  };
  const Case cases[] = {
      // State 5: lit until the first tick, then two ticks dark, one lit.
      {5, 0, {0, 0, 1, 0, 0, 1}}, {3, 0, {0, 1, 0, 1, 0, 1}}, {4, 0, {0, 2, 0, 2, 0, 2}},
      {6, 0, {0, 0, 2, 0, 0, 2}}, {1, 0, {1, 1, 1, 1, 1, 1}}, {7, 0, {5, 5, 5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(list.SetLamp(0, 0) || list.Find(0)->lampState == 0);
    ASSERT_TRUE(list.SetLamp(0, c.state));
    EXPECT_EQ(list.Find(0)->Icon(), KeyIconOffset(c.state, false, false, 0)) << int(c.state);
    EXPECT_EQ(IconsOverTicks(0, 6), c.icons) << "state " << int(c.state);
  }
}

TEST_F(KeyListTest, ATickReportsOnlyTheKeysWhoseImageChanged) {
  ASSERT_TRUE(list.SetLamp(0, 3));
  ASSERT_TRUE(list.SetLamp(2, 5));
  ASSERT_TRUE(list.SetLamp(3, 1));  // steady
  EXPECT_EQ(list.Tick(), (std::vector<uint16_t>{0, 2}));
  EXPECT_EQ(list.Tick(), (std::vector<uint16_t>{0}));
  EXPECT_EQ(list.Tick(), (std::vector<uint16_t>{0, 2}));
}

TEST_F(KeyListTest, ALampReportAlikeTheLastChangesNothing) {
  EXPECT_FALSE(list.SetLamp(0, 0));
  EXPECT_TRUE(list.SetLamp(0, 5));
  EXPECT_FALSE(list.SetLamp(0, 5));
  EXPECT_FALSE(list.SetLamp(99, 1));  // no such key
}

TEST_F(KeyListTest, TheHotelViewShowsRoomsAndAToggleRecomputesEveryKey) {
  ASSERT_TRUE(list.SetLamp(1, 3));  // the room, vacated: flashes outside the hotel view
  ASSERT_TRUE(list.SetLamp(0, 3));
  EXPECT_EQ(list.Rows().size(), 4u);
  list.SetHotelView(true);
  const auto rows = list.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (KeyRow{1, 24 + 5, "P2 101-Camera 101"}));
  // The room stands still at "vacated" however many ticks pass.
  EXPECT_EQ(IconsOverTicks(1, 4), (std::vector<int>{29, 29, 29, 29}));
  // Back out of the hotel view, the room key flashes again.
  list.SetHotelView(false);
  EXPECT_EQ(list.Find(1)->Icon(), 24 + 1);
  EXPECT_EQ(IconsOverTicks(1, 4), (std::vector<int>{24, 25, 24, 25}));
}

TEST_F(KeyListTest, RoomStatesInTheHotelView) {
  list.SetHotelView(true);
  struct Case {
    uint8_t state;
    int icon;
  };
  // 0 free, 1 occupied, 3 vacated; other states keep the image.
  const Case cases[] = {{1, 28}, {0, 27}, {3, 29}, {2, 29}, {7, 29}, {0, 27}, {5, 27}};
  for (const Case& c : cases) {
    list.SetLamp(1, c.state);
    EXPECT_EQ(list.Find(1)->Icon(), c.icon) << int(c.state);
  }
}

TEST_F(KeyListTest, LabelsReplaceTheTextUntilCleared) {
  struct Step {
    uint16_t index;
    std::optional<std::string> label;
    bool changed;
    const char* shown;
  };
  const Step steps[] = {
      {0, "P1 Bianchi", true, "P1 Bianchi"},
      {0, "P1 Bianchi", false, "P1 Bianchi"},  // equal twice: nothing to redraw
      {0, "P1 Verdi", true, "P1 Verdi"},
      {0, std::nullopt, true, "P1 201-Rossi"},  // a clear shows the key text again
      {0, std::nullopt, false, "P1 201-Rossi"},
      {0, "", true, ""},
      {7, "P8 x", false, nullptr},  // no such key
  };
  for (const Step& s : steps) {
    EXPECT_EQ(list.SetLabel(s.index, s.label), s.changed) << s.index;
    const auto k = list.Find(s.index);
    if (!s.shown) {
      EXPECT_FALSE(k);
      continue;
    }
    ASSERT_TRUE(k);
    EXPECT_EQ(k->Shown(), s.shown);
    EXPECT_EQ(k->hasLabel, s.label.has_value());
    EXPECT_EQ(list.Rows()[s.index].text, s.shown);
  }
}

// Label frames as the receive thread sees them.
class KeyLabelRouteTest : public KeyListTest {
 protected:
  std::optional<KeyLabelEvent> Frame(uint16_t code, uint16_t subject, std::string payload) {
    bytes.assign(payload.begin(), payload.end());
    return route.LabelFor(
        ReceivedFrame{static_cast<uint16_t>(bytes.size()), subject, code, bytes.data()});
  }
  std::vector<uint8_t> bytes;
  KeyLabelRoute route{list, nullptr};
};

TEST_F(KeyLabelRouteTest, LabelsGoToTheFirstKeyWithThatFunctionCodeWhileVisible) {
  EXPECT_FALSE(Frame(code::kKeyLabelSet, 0x8010, "0612"));  // the panel is hidden
  route.SetPanelVisible(true);
  struct Case {
    uint16_t code;
    uint16_t subject;
    std::string payload;
    std::optional<uint16_t> index;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {code::kKeyLabelSet, 0x8010, std::string("0612\0junk", 9), 0, "P1 0612"},
      {code::kKeyLabelSet, 0x4001, "0699", 2, "P3 0699"},  // no NUL: the payload's end
      {code::kKeyLabelSet, 0x4001, "", 2, "P3 "},
      {code::kKeyLabelClear, 0x4001, "", 2, std::nullopt},
      // The key code (bit 16 set) never matches a 16-bit subject; an
      // unknown code is dropped.
      {code::kKeyLabelSet, 0x0010, "1", std::nullopt, std::nullopt},
      {code::kKeyLabelClear, 0x7777, "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto event = Frame(c.code, c.subject, c.payload);
    ASSERT_EQ(event.has_value(), c.index.has_value()) << std::hex << c.subject;
    if (!event) continue;
    EXPECT_EQ(event->keyIndex, *c.index);
    EXPECT_EQ(event->label, c.label);
  }
}

}  // namespace
}  // namespace zy
