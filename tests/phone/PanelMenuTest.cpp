// The items of the "&Visualizza" menu: the two forms, the rules that remove
// items for the station's grants, and the commands the program has.
#include "phone/PanelMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace zy {
namespace {

// Accepts every command, so only the context rules filter the menu.
bool Everything(ViewCommand) { return true; }

std::vector<ViewCommand> Commands(const ViewMenuContext& context,
                                  bool (*available)(ViewCommand) = Everything) {
  // Commands are collected in menu order, and the vector comparisons depend on that order.
  std::vector<ViewCommand> commands;
  for (const ViewMenuItem& item : ViewMenuItems(context, available)) {
    commands.push_back(item.command);
  }
  return commands;
}

using C = ViewCommand;

TEST(ViewMenu, BasicLayoutHasTheShortForm) {
  // With the layout left at its default, even every grant gives only the four-item short form.
  ViewMenuContext basic;
  basic.isOperator = true;
  basic.hotelFunctions = true;
  basic.missedCallManager = true;
  EXPECT_EQ(Commands(basic),
            (std::vector<C>{C::PrivateDirectory, C::KeyboardConfig, C::Preferences, C::About}));
}

// Five inputs describing one station, then whether RoomStatus, Groups and MissedCalls are expected
// in its menu.
struct Grants {
  const char* name;
  PhoneLayout layout;
  bool isOperator;
  bool hotelFunctions;
  bool missedCallManager;
  bool roomStatus;
  bool groups;
  bool missedCalls;
};

class ViewMenuRules : public ::testing::TestWithParam<Grants> {};

TEST_P(ViewMenuRules, ItemsFollowTheGrants) {
  const Grants& g = GetParam();
  ViewMenuContext context;
  context.layout = g.layout;
  context.isOperator = g.isOperator;
  context.hotelFunctions = g.hotelFunctions;
  context.missedCallManager = g.missedCallManager;
  const auto commands = Commands(context);
  auto has = [&](C c) { return std::find(commands.begin(), commands.end(), c) != commands.end(); };
  EXPECT_EQ(has(C::RoomStatus), g.roomStatus);
  EXPECT_EQ(has(C::Groups), g.groups);
  // From the cases: RoomStatus appears for a hotel operator, Groups for any operator, and
  // MissedCalls only with the missed-call manager.
  EXPECT_EQ(has(C::MissedCalls), g.missedCalls);
  // The rest of the full form is always there.
  for (C c :
       {C::ServiceBar, C::SystemDirectory, C::PrivateDirectory, C::ProgrammableKeys, C::CallQueue,
        C::ChargesByExtension, C::ChargesByAccount, C::KeyboardConfig, C::Preferences, C::About}) {
    EXPECT_TRUE(has(c)) << static_cast<int>(c);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stations, ViewMenuRules,
    ::testing::Values(
        Grants{"hotelOperator", PhoneLayout::Hotel, true, true, false, true, true, false},
        Grants{"hotelStaff", PhoneLayout::Hotel, false, true, false, false, false, false},
        Grants{"operatorWithoutHotel", PhoneLayout::Pro, true, false, false, false, true, false},
        Grants{"withMissedCallManager", PhoneLayout::Pro, false, false, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewMenu, ChargesByAccountCodeNeedsAnOperatorOrPrivilegedStation) {
  for (const auto& [isOperator, privileged, enabled] :
       {std::tuple{false, false, false}, std::tuple{true, false, true},
        std::tuple{false, true, true}}) {
    ViewMenuContext context;
    context.layout = PhoneLayout::Pro;
    context.isOperator = isOperator;
    context.privileged = privileged;
    for (const ViewMenuItem& item : ViewMenuItems(context, Everything)) {
      // The account-charges item is always present with kChargesSubmenu. It is enabled only for an
      // operator or a privileged station.
      if (item.command == C::ChargesByAccount) {
        EXPECT_EQ(item.enabled, enabled) << isOperator << privileged;
        EXPECT_EQ(item.submenu, kChargesSubmenu);
      }
    }
  }
}

TEST(ViewMenu, CommandsTheProgramLacksAreLeftOut) {
  ViewMenuContext context;
  context.layout = PhoneLayout::Hotel;
  context.isOperator = true;
  context.hotelFunctions = true;
  EXPECT_EQ(
      Commands(context, ViewCommandAvailable),
      (std::vector<C>{C::ServiceBar, C::SystemDirectory, C::PrivateDirectory, C::ProgrammableKeys,
                      C::CallQueue, C::ChargesByExtension, C::ChargesByAccount, C::RoomStatus,
                      C::Groups, C::KeyboardConfig, C::Preferences, C::About}));
  context.layout = PhoneLayout::Basic;
  // The Basic layout falls back to the short form whatever the grants.
  EXPECT_EQ(Commands(context, ViewCommandAvailable),
            (std::vector<C>{C::PrivateDirectory, C::KeyboardConfig, C::Preferences, C::About}));
  // The missed calls with their manager, in the full layouts only.
  context.missedCallManager = true;
  EXPECT_EQ(Commands(context, ViewCommandAvailable),
            (std::vector<C>{C::PrivateDirectory, C::KeyboardConfig, C::Preferences, C::About}));
  context.layout = PhoneLayout::Pro;
  // In Pro, the missed-call manager adds MissedCalls right after ProgrammableKeys.
  EXPECT_EQ(
      Commands(context, ViewCommandAvailable),
      (std::vector<C>{C::ServiceBar, C::SystemDirectory, C::PrivateDirectory, C::ProgrammableKeys,
                      C::MissedCalls, C::CallQueue, C::ChargesByExtension, C::ChargesByAccount,
                      C::RoomStatus, C::Groups, C::KeyboardConfig, C::Preferences, C::About}));
}

TEST(ViewMenu, ServiceChecksNeedTheOptionBit) {
  // Charge views need the 0x400 option bit and a full layout: 0x408 passes in Pro but not in
  // Basic, and 0x008 fails even in Hotel.
  EXPECT_TRUE(ChargeViewsActive(0x408, PhoneLayout::Pro));
  EXPECT_FALSE(ChargeViewsActive(0x408, PhoneLayout::Basic));
  EXPECT_FALSE(ChargeViewsActive(0x008, PhoneLayout::Hotel));
  // Room status needs the 0x400 bit and both flags.
  EXPECT_TRUE(RoomStatusActive(0x400, true, true));
  EXPECT_FALSE(RoomStatusActive(0x400, false, true));
  EXPECT_FALSE(RoomStatusActive(0x400, true, false));
  EXPECT_FALSE(RoomStatusActive(0x008, true, true));
}

}  // namespace
}  // namespace zy
