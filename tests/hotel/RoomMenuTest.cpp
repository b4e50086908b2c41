// The room and extension menus as the selection and the station make them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hotel/RoomMenu.h"

namespace zy {
namespace {

// The lamp value is what the cases vary. Room and Ext differ in the entry's first field.
RoomMenuKey Room(uint16_t id, uint8_t lamp) {
  return {true, CExtEntry{true, id, "Camera", std::to_string(id)}, lamp};
}
RoomMenuKey Ext(uint16_t id) { return {true, CExtEntry{false, id, "Ufficio", "2"}, 0}; }
// Trunk has the first field false and no entry. Gone keeps it true but has no entry.
RoomMenuKey Trunk() { return {false, std::nullopt, 0}; }
RoomMenuKey Gone() { return {true, std::nullopt, 0}; }

// The menu as text: ids, '*' after a checked one, '-' for a separator.
std::string Show(const std::vector<RoomMenuItem>& items) {
  std::string s;
  for (const auto& i : items) {
    if (!s.empty()) s += ' ';
    s += i.id == kMenuSeparator ? "-" : std::to_string(i.id) + (i.checked ? "*" : "");
  }
  return s;
}

// Each context copies an earlier one and changes one or two fields. Each case therefore differs
// from its base only in what the menu must react to.
TEST(RoomMenuTest, SelectionsAndStations) {
  RoomMenuContext hotel;
  hotel.isOperator = true;
  hotel.hotelView = true;
  hotel.edition = 0x08;
  RoomMenuContext ext = hotel;
  ext.hotelView = false;
  RoomMenuContext basic = ext;
  basic.edition = 0x04;
  RoomMenuContext notOperator = hotel;
  notOperator.isOperator = false;
  RoomMenuContext everything = hotel;
  everything.checkIn = everything.group = everything.alarm = everything.assignCharge = true;
  everything.mayAssignCharges = true;
  RoomMenuContext everythingExt = everything;
  everythingExt.hotelView = false;
  RoomMenuContext noAssignRight = everything;
  noAssignRight.mayAssignCharges = false;

  const struct {
    const char* name;
    std::vector<RoomMenuKey> keys;
    RoomMenuContext context;
    const char* menu;
  } cases[] = {
      // The commands of today: no check-in, group, alarm or assignment, and
      // the separators close up.
      {"occupied", {Room(1, 1)}, hotel, "32798 32799 - 32802 32803"},
      {"vacated", {Room(1, 3)}, hotel, "32798* 32799 - 32802 32803"},
      {"free", {Room(1, 0)}, hotel, "32798 32799* - 32802 32803"},
      {"flashing", {Room(1, 5)}, hotel, "32798 32799 - 32802 32803"},
      {"marks differ", {Room(1, 1), Room(2, 3)}, hotel, "32798 32799 - 32802 32803"},
      {"marks agree", {Room(1, 3), Room(2, 3)}, hotel, "32798* 32799 - 32802 32803"},
      {"all commands",
       {Room(1, 1)},
       everything,
       "32797* 32798 32799 32801 - 32804 32800 - 32802 32803"},
      {"mixed, all commands",
       {Room(1, 1), Room(2, 0)},
       everything,
       "32797 32798 32799 32801 - 32800 - 32802 32803"},
      {"no right to assign",
       {Room(1, 0)},
       noAssignRight,
       "32797 32798 32799* 32801 - 32800 - 32802 32803"},
      {"ext menu", {Ext(1)}, ext, "32808"},
      {"ext menu, all", {Ext(1), Room(2, 1)}, everythingExt, ""},  // room marks differ
      {"ext menu, all commands", {Ext(1), Ext(2)}, everythingExt, "32806 - 32805 32807 - 32808"},
      {"ext menu, basic edition", {Ext(1)}, basic, ""},
      {"a trunk selected", {Room(1, 1), Trunk()}, hotel, ""},
      {"a trunk first", {Trunk(), Room(1, 1)}, hotel, ""},
      {"an extension that does not exist", {Room(1, 1), Gone()}, hotel, ""},
      {"room marks differ", {Room(1, 1), Ext(2)}, hotel, ""},
      {"nothing selected", {}, hotel, ""},
      {"not an operator", {Room(1, 1)}, notOperator, ""},
  };
  for (const auto& c : cases) {
    const auto items = BuildRoomMenu(c.keys, c.context);
    EXPECT_EQ(Show(items), c.menu) << c.name;
    // Never a separator first, last or twice in a row.
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].id != kMenuSeparator) continue;
      EXPECT_TRUE(i > 0 && i + 1 < items.size() && items[i + 1].id != kMenuSeparator) << c.name;
    }
  }
}

TEST(RoomMenuTest, SelectedIdsInSelectionOrder) {
  const std::vector<RoomMenuKey> keys = {Room(0x35, 1), Room(0x31, 0), Room(0x33, 3)};
  // The ids come out in selection order, not sorted.
  EXPECT_EQ(SelectedExtensionIds(keys), (std::vector<uint16_t>{0x35, 0x31, 0x33}));
}

}  // namespace
}  // namespace zy
