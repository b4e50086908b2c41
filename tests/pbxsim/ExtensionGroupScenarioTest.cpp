// An extension's group in the scenario: parameter 275 in lower-case
// hexadecimal, the group-operator mark as bit 5 of 273, both from JSON and
// from the generator, and the JSON written back.
#include <gtest/gtest.h>

#include <string>

#include "pbxsim/Scenario.h"

namespace pbxsim {
namespace {

// Returns the record's raw bytes, trailing NUL included, or "<absent>" when the data memory has no
// record for that owner and parameter, so a missing record and an empty value stay distinct.
std::string Text(const DataMemory& mem, uint16_t owner, uint16_t param) {
  const auto it = mem.find({owner, param});
  if (it == mem.end()) return "<absent>";
  return std::string(it->second.begin(), it->second.end());
}

TEST(ExtensionGroups, JsonFieldsAndRoundTrip) {
  struct Case {
    const char* json;
    std::string group;
    std::string flags;
  };
  for (const Case& c : {
           // Worked cases: group 3 is stored as "3"; group 40 becomes "28", its lower-case hex;
           // groupOperator true sets bit 5, giving flags "20"; with flags "10" already given it
           // combines to "30"; group 0 still writes "0"; groupOperator false alone writes neither
           // record.
           Case{R"({"id": 16, "group": 3})", std::string("3\0", 2), "<absent>"},
           Case{R"({"id": 16, "group": 40, "groupOperator": true})", std::string("28\0", 3),
                std::string("20\0", 3)},
           Case{R"({"id": 16, "flags": "10", "groupOperator": true, "group": 0})",
                std::string("0\0", 2), std::string("30\0", 3)},
           Case{R"({"id": 16, "groupOperator": false})", "<absent>", "<absent>"},
       }) {
    const Scenario s = Scenario::FromJson(std::string(R"({"extensions": [)") + c.json + "]}");
    const DataMemory mem = s.BuildDataMemory();
    EXPECT_EQ(Text(mem, 16, param::kGroupNumber), c.group) << c.json;
    EXPECT_EQ(Text(mem, 16, param::kFlags), c.flags) << c.json;
    // The JSON written back must rebuild exactly the same two records for every case.
    const DataMemory back = Scenario::FromJson(s.ToJson()).BuildDataMemory();
    EXPECT_EQ(Text(back, 16, param::kGroupNumber), c.group) << c.json;
    EXPECT_EQ(Text(back, 16, param::kFlags), c.flags) << c.json;
  }
  // Each input must throw: a non-numeric group, a group of 2^32 (one past the 32-bit range) and a
  // non-boolean groupOperator.
  for (const char* bad : {R"({"extensions": [{"id": 1, "group": "x"}]})",
                          R"({"extensions": [{"id": 1, "group": 4294967296}]})",
                          R"({"extensions": [{"id": 1, "groupOperator": 2}]})"}) {
    EXPECT_THROW(Scenario::FromJson(bad), ScenarioError) << bad;
  }
}

TEST(ExtensionGroups, GeneratedInTurnWithFirstMembersAsOperators) {
  Scenario s = Scenario::Generate(7);
  s.GenerateGroups(3);
  const DataMemory mem = s.BuildDataMemory();
  // Extensions 0x10 to 0x16 are dealt into the three groups in turn, so extension i gets group i
  // mod 3 plus 1.
  const char* groups[] = {"1", "2", "3", "1", "2", "3", "1"};
  for (uint16_t i = 0; i < 7; ++i) {
    const auto id = static_cast<uint16_t>(0x10 + i);
    EXPECT_EQ(Text(mem, id, param::kGroupNumber), std::string(groups[i]) + '\0') << i;
    // Only the first three extensions, the first member of each group, carry the operator bit
    // ("20"); the others get flags "0".
    EXPECT_EQ(Text(mem, id, param::kFlags), std::string(i < 3 ? "20" : "0") + '\0') << i;
  }
  // Generating zero groups writes no group record at all.
  Scenario none = Scenario::Generate(2);
  none.GenerateGroups(0);
  EXPECT_EQ(Text(none.BuildDataMemory(), 0x10, param::kGroupNumber), "<absent>");
}

}  // namespace
}  // namespace pbxsim
