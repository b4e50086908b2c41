// The service bar's placement and size rules, the guards on what a stored
// record may hold (a column count of 0, a mask without the configuration
// button), the mask toggling of the configuration dialog and the record
// with its defaults and failed writes.
#include "operator/ServiceBar.h"

#include <gtest/gtest.h>

#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

// One bar layout: the mask and column count that go in, and the buttons, row count and window size
// expected back.
struct LayoutCase {
  const char* name;
  uint32_t mask;
  uint32_t columns;
  std::vector<int> buttons;  // shown, in order
  int rows;
  int width;
  int height;
};

class BarLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Every placed button is 23 by 22 with control id button + 1, and buttons come out in button
// order.
TEST_P(BarLayoutTest, PlacesButtonsAndSizesWindow) {
  const LayoutCase& c = GetParam();
  const BarLayout layout = LayoutBar(c.mask, c.columns);
  std::vector<int> shown;
  int lastTop = 0;
  for (const BarButtonPlace& b : layout.buttons) {
    shown.push_back(b.button);
    EXPECT_EQ(b.controlId, b.button + 1);
    EXPECT_EQ(b.width, 23);
    EXPECT_EQ(b.height, 22);
    lastTop = b.y;
  }
  EXPECT_EQ(shown, c.buttons);
  // Rows start at top 16 and are 27 apart, so three rows put the last row's top at 16 + 2 × 27 =
  // 70.
  EXPECT_EQ(lastTop, 16 + (c.rows - 1) * 27);
  EXPECT_EQ(layout.width, c.width);
  EXPECT_EQ(layout.height, c.height);
}

// The expected sizes fit width 27 + 28 × columns used and height 27 + 27 × rows. Three buttons in
// one row give 111 × 54 and one column of six gives 55 × 189. The columns used never exceed the
// buttons shown, and a column count of 0 or 7 acts as 6. The configuration button (bit 5) appears
// even when the mask lacks it, and bits above 5 show nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarLayoutTest,
    ::testing::Values(LayoutCase{"mailboxRedialConfigInOneRow", 0x23, 6, {0, 1, 5}, 1, 111, 54},
                      LayoutCase{"allInTwoColumns", 0xFFFF, 2, {0, 1, 2, 3, 4, 5}, 3, 83, 108},
                      LayoutCase{"onlyConfiguration", 0x20, 6, {5}, 1, 55, 54},
                      LayoutCase{
                          "zeroColumnsCountAsSix", 0xFFFF, 0, {0, 1, 2, 3, 4, 5}, 1, 195, 54},
                      LayoutCase{"sevenColumnsCountAsSix", 0x3F, 7, {0, 1, 2, 3, 4, 5}, 1, 195, 54},
                      LayoutCase{"maskWithoutAnyButtonKeepsConfiguration", 0x40, 6, {5}, 1, 55, 54},
                      LayoutCase{"emptyMaskKeepsConfiguration", 0, 3, {5}, 1, 55, 54},
                      LayoutCase{"oneColumn", 0x3F, 1, {0, 1, 2, 3, 4, 5}, 6, 55, 189},
                      LayoutCase{"fiveInFourColumns", 0x3B, 4, {0, 1, 3, 4, 5}, 2, 139, 81}),
    [](const auto& info) { return std::string(info.param.name); });

// With two columns the six buttons fill rows left to right, with x stepping by 28 from 16 and y by
// 27 from 16.
TEST(BarLayout, ColumnsAndRowsFollowTheFormula) {
  const BarLayout layout = LayoutBar(0xFFFF, 2);
  const std::vector<std::pair<int, int>> corners = {{16, 16}, {44, 16}, {16, 43},
                                                    {44, 43}, {16, 70}, {44, 70}};
  ASSERT_EQ(layout.buttons.size(), corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    EXPECT_EQ(layout.buttons[i].x, corners[i].first) << i;
    EXPECT_EQ(layout.buttons[i].y, corners[i].second) << i;
  }
}

// Each button's code is the same for both flags. The configuration button (5) sends 0, and so do
// indices outside 0–5.
TEST(BarButtons, CodesByRowAndConfigurationSendsNothing) {
  const uint16_t expected[] = {'.', 0x0A, '9', ':', '?', 0};
  for (int b = 0; b < kServiceButtonCount; ++b) {
    for (bool op : {false, true}) {
      for (bool priv : {false, true}) EXPECT_EQ(ServiceCode(b, op, priv), expected[b]) << b;
    }
  }
  EXPECT_EQ(ServiceCode(-1, true, false), 0);
  EXPECT_EQ(ServiceCode(6, false, false), 0);
}

// Toggling flips the bit of buttons 0–4 only, so 0x20 with button 4 gives 0x30. Button 5, index -1
// and all bits above the six are left as they were.
TEST(BarButtons, ToggleKeepsConfigurationAndHigherBits) {
  struct Case {
    uint32_t mask;
    int button;
    uint32_t expected;
  };
  for (const Case& c : {Case{0xFFFF, 0, 0xFFFE}, Case{0x20, 4, 0x30}, Case{0xFFE0, 2, 0xFFE4},
                        Case{0x23, 5, 0x23}, Case{0x23, -1, 0x23}}) {
    EXPECT_EQ(ToggleBarButton(c.mask, c.button), c.expected) << c.mask << " " << c.button;
  }
}

// With no stored record the read gives no rectangle, mask 0xFFFF, six columns and an inactive
// window.
TEST(BarRecord, DefaultsWithoutRecordAndGuardsStoredValues) {
  MemorySettingsStore store;
  BarRecord r = ReadBarRecord(store);
  EXPECT_FALSE(r.rect);
  EXPECT_EQ(r.mask, 0xFFFFu);
  EXPECT_EQ(r.columns, 6);
  EXPECT_FALSE(r.active);

  // A stored column count of 0 stays 0 in the store but reads back as 6.
  ASSERT_TRUE(WriteBarRecord(store, {10, 20, 121, 74}, 0x23, 0).ok());
  ASSERT_TRUE(WriteWindowActive(store, kPpbarWindow, 1).ok());
  r = ReadBarRecord(store);
  ASSERT_TRUE(r.rect);
  EXPECT_EQ(*r.rect, (WindowRect{10, 20, 121, 74}));
  EXPECT_EQ(r.mask, 0x23u);
  EXPECT_EQ(r.columns, 6);  // 0 stored
  EXPECT_TRUE(r.active);
  EXPECT_EQ(ReadWindowNumber(store, kPpbarWindow, kWindowColumns), 0u);
}

// The store is made to fail one kind of write. A key that cannot be created reports the key-create
// string with the window's key path. A value that cannot be set reports the value-set string with
// that value's name.
TEST(BarRecord, FailedWritesNameKeyOrValue) {
  struct Case {
    MemorySettingsStore::WriteFailure failure;
    std::string only;
    int stringId;
    std::string argument;
  };
  for (const Case& c :
       {Case{MemorySettingsStore::WriteFailure::CreateKey, "", kStringKeyCreateFailed,
             SettingsKeyPath(kPpbarWindow)},
        Case{MemorySettingsStore::WriteFailure::SetValue, "Mask", kStringValueSetFailed, "Mask"},
        Case{MemorySettingsStore::WriteFailure::SetValue, "Columns", kStringValueSetFailed,
             "Columns"}}) {
    MemorySettingsStore store;
    store.SetWriteFailure(SettingsRoot::User, c.failure, c.only);
    const SettingsWriteResult w = WriteBarRecord(store, {1, 2, 3, 4}, 0x3F, 2);
    EXPECT_EQ(w.stringId, c.stringId) << c.only;
    EXPECT_EQ(w.argument, c.argument) << c.only;
  }
}

}  // namespace
}  // namespace zy
