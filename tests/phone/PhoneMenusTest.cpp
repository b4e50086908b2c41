/*
 * Checks the menu helpers that turn a choice into a PBX function number, or into nothing when the
 * choice already matches the current state. It also checks the availability word, a bit set whose
 * items are toggled one at a time. Some availability items ask for a parameter before they are
 * switched on. The helpers are pure, and each test compares return values only.
 */
#include "phone/PhoneMenus.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zy {
namespace {

// The function number 56 is sent only when the two arguments differ. Equal arguments mean nothing
// needs to change.
TEST(PhoneMenus, NdSendsTheToggleOnlyForTheOtherState) {
  EXPECT_EQ(NdMenuFunction(false, true), 56);
  EXPECT_EQ(NdMenuFunction(true, false), 56);
  EXPECT_FALSE(NdMenuFunction(true, true));
  EXPECT_FALSE(NdMenuFunction(false, false));
}

// Modes 1, 2 and 0 give 51, 52 and 53, while 3 and 9 give 99 and 105. Values outside 0..9 give
// nothing. ModeMenuFunction sends nothing when the chosen mode equals the current one, and still
// sends when the current mode is unknown.
TEST(PhoneMenus, ModeFunctions) {
  EXPECT_EQ(ModeFunction(1), 51);
  EXPECT_EQ(ModeFunction(2), 52);
  EXPECT_EQ(ModeFunction(0), 53);
  EXPECT_EQ(ModeFunction(3), 99);
  EXPECT_EQ(ModeFunction(9), 105);
  EXPECT_FALSE(ModeFunction(10));
  EXPECT_FALSE(ModeFunction(-1));
  EXPECT_FALSE(ModeMenuFunction(4, 4));
  EXPECT_EQ(ModeMenuFunction(4, 0), 53);
  EXPECT_EQ(ModeMenuFunction(std::nullopt, 1), 51);
}

// Collecting into sets removes duplicates, so a size of 10 for both proves that no mode or command
// id appears twice.
TEST(PhoneMenus, ModeMenuHasEveryModeOnce) {
  std::set<int> modes;
  std::set<int> ids;
  for (const ModeMenuItem& item : ModeMenuItems()) {
    modes.insert(item.mode);
    ids.insert(item.commandId);
  }
  EXPECT_EQ(modes.size(), 10u);
  EXPECT_EQ(ids.size(), 10u);
  EXPECT_EQ(ModeMenuItems().back().defaultText, "Modo ferie");
  EXPECT_EQ(ModeMenuItems().back().commandId, 32814);
}

// IdentitySendingOff is false when the value is absent or "5", and true for "2" and "fe". The menu
// sends 54 only to switch on from off, and 55 only to switch off from on.
TEST(PhoneMenus, IdentitySending) {
  EXPECT_FALSE(IdentitySendingOff(std::nullopt));
  EXPECT_FALSE(IdentitySendingOff(std::string("5")));
  EXPECT_TRUE(IdentitySendingOff(std::string("2")));
  EXPECT_TRUE(IdentitySendingOff(std::string("fe")));
  EXPECT_EQ(IdentityMenuFunction(/*off=*/true, /*chooseOn=*/true), 54);
  EXPECT_EQ(IdentityMenuFunction(false, false), 55);
  EXPECT_FALSE(IdentityMenuFunction(false, true));
  EXPECT_FALSE(IdentityMenuFunction(true, false));
}

// An absent word reads as all clear, and a clear bit 17 shows Reachable as checked. Choosing it
// sets 0x20000 without asking for a parameter, and the word is formatted as hex without leading
// zeros. Choosing it on 0x20001 clears only bit 17 and leaves 0x1.
TEST(PhoneMenus, ReachableTogglesBit17AndMissingMeansClear) {
  const uint32_t word = AvailabilityWord(std::nullopt);
  EXPECT_TRUE(AvailabilityChecked(word, AvailabilityItem::Reachable));
  const AvailabilityStep step = AvailabilityChoice(word, AvailabilityItem::Reachable);
  EXPECT_EQ(step, (AvailabilityStep{std::nullopt, 0x20000}));
  EXPECT_EQ(FormatAvailabilityWord(step.word), "20000");
  EXPECT_FALSE(AvailabilityChecked(step.word, AvailabilityItem::Reachable));
  EXPECT_EQ(AvailabilityChoice(0x20001, AvailabilityItem::Reachable).word, 0x1u);
}

// Each item starts clear in the word parsed from hex "20000". Setting its bit first asks for
// parameter 291 or 272, while clearing it asks nothing. In both directions, bit 17 is kept.
TEST(PhoneMenus, NumberAndMessageAskFirstWhenClear) {
  struct Case {
    AvailabilityItem item;
    uint32_t bit;
    uint16_t parameter;
  };
  const Case cases[] = {
      {AvailabilityItem::OnNumber, 1u << 16, 291},
      {AvailabilityItem::AnswerMessage, 1u << 18, 272},
  };
  for (const Case& c : cases) {
    const uint32_t word = AvailabilityWord(std::string("20000"));
    EXPECT_FALSE(AvailabilityChecked(word, c.item));
    EXPECT_EQ(AvailabilityChoice(word, c.item), (AvailabilityStep{c.parameter, word | c.bit}));
    EXPECT_TRUE(AvailabilityChecked(word | c.bit, c.item));
    EXPECT_EQ(AvailabilityChoice(word | c.bit, c.item), (AvailabilityStep{std::nullopt, word}));
  }
}

}  // namespace
}  // namespace zy
