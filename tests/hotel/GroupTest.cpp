// The rows of the groups list: members in extension order with the bullet
// byte before each group operator, the groups highest first, the group
// number parsed from parameter 275 by the "%lx" rule.
#include "hotel/Group.h"

#include <gtest/gtest.h>

#include <map>

namespace zy {
namespace {

// Checks group building without a PBX. GroupNumberOf reads the group number from parameter 275,
// and AddGroupMember gathers members into groups in order of first appearance. GroupRows and
// GroupsInListOrder give the groups highest first. Ext builds a member entry from just an id and a
// number.
CExtEntry Ext(uint16_t id, const char* number) { return CExtEntry{false, id, "", number}; }

TEST(GroupNumber, ParsesTheRecord) {
  struct Case {
    std::optional<std::string> value;
    uint32_t number;
  };
  for (const Case& c :
       {Case{std::nullopt, 0}, Case{std::string("0\0", 2), 0}, Case{std::string("3\0", 2), 3},
        Case{std::string("c\0", 2), 12}, Case{std::string("28"), 40}, Case{std::string("zz"), 0},
        Case{std::string("ffffffff"), 0xFFFFFFFF}}) {
    // Parsed as hex, so "c" gives 12 and "28" gives 40. A trailing NUL is ignored, an absent or
    // unparsable value gives 0, and ffffffff keeps its full 32-bit value.
    EXPECT_EQ(GroupNumberOf(c.value), c.number) << c.value.value_or("<absent>");
  }
}

TEST(GroupRows, MembersBulletsAndOrder) {
  struct Member {
    uint16_t id;
    const char* number;
    uint32_t group;
    bool op;
  };
  struct Case {
    const char* name;
    std::vector<Member> members;
    std::map<uint32_t, std::string> descriptions;
    std::vector<GroupRow> rows;
  };
  const std::vector<Case> cases = {
      {"operatorMarked",
       {{1, "201", 3, false}, {2, "202", 3, true}},
       {{3, "Piano terra"}},
       {{3, "3", "Piano terra",
         "201,\x95"
         "202"}}},
      {"highestFirst",
       {{1, "201", 3, false}, {2, "202", 12, false}, {3, "203", 7, false}},
       {},
       {{12, "12", "", "202"}, {7, "7", "", "203"}, {3, "3", "", "201"}}},
      {"zeroIsNoGroup", {{1, "201", 0, true}, {2, "202", 5, false}}, {}, {{5, "5", "", "202"}}},
      {"memberOrderKept",
       {{9, "209", 2, true}, {1, "101", 2, false}, {4, "104", 2, true}},
       {},
       {{2, "2", "",
         "\x95"
         "209,101,\x95"
         "104"}}},
      {"nothing", {{1, "201", 0, false}}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<CGroup> groups;
    for (const Member& m : c.members) {
      AddGroupMember(groups, m.group, CGroupMember{Ext(m.id, m.number), m.op});
    }
    // Descriptions are attached only to the groups a case names, so the others keep none and show
    // an empty cell.
    for (CGroup& g : groups) {
      if (auto it = c.descriptions.find(g.number); it != c.descriptions.end()) {
        g.description = it->second;
      }
    }
    EXPECT_EQ(GroupRows(groups), c.rows) << c.name;
  }
}

TEST(GroupRows, GroupsKeepFirstAppearanceUntilListed) {
  std::vector<CGroup> groups;
  AddGroupMember(groups, 3, {Ext(1, "201"), false});
  AddGroupMember(groups, 12, {Ext(2, "202"), false});
  AddGroupMember(groups, 3, {Ext(3, "203"), false});
  // The second member of group 3 joins the existing group instead of making a new one.
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].number, 3u);
  EXPECT_EQ(GroupMemberIds(groups[0]), (std::vector<uint16_t>{1, 3}));
  // The stored order stays as first seen; only the listing puts 12 ahead of 3.
  EXPECT_EQ(GroupsInListOrder(groups)[0].number, 12u);
}

}  // namespace
}  // namespace zy
