// The simulator's PBX groups: their data-memory parameters and their JSON.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pbxsim/Scenario.h"

namespace pbxsim {
namespace {

// Groups: their three parameters, and the JSON that writes them back.
TEST(ScenarioGroups, ParametersAndJsonRoundTrip) {
  const Scenario s = Scenario::FromJson(R"({"groups": [
    {"id": "0x7001", "label": "Ricev", "description": "Ricevimento",
     "members": ["0x0010", 17, "0xABCD"]},
    {"id": 28674, "label": "Vuoto"}]})");
  const DataMemory mem = s.BuildDataMemory();
  const std::vector<uint8_t> members = {'1', '0', 0, '1', '1', 0, 'a', 'b', 'c', 'd', 0};
  EXPECT_EQ(mem.at({0x7001, 0x2404}), members);
  EXPECT_EQ(mem.at({0x7001, 0x2401}), (std::vector<uint8_t>{'R', 'i', 'c', 'e', 'v', 0}));
  EXPECT_EQ(mem.at({0x7001, 0x2402}).size(), 12u);
  // No description: no record; no members: an empty list.
  EXPECT_EQ(mem.count({0x7002, 0x2402}), 0u);
  EXPECT_TRUE(mem.at({0x7002, 0x2404}).empty());
  const Scenario back = Scenario::FromJson(s.ToJson());
  EXPECT_EQ(back.Groups(), s.Groups());
  ASSERT_NE(s.FindGroup(0x7002), nullptr);
  EXPECT_EQ(s.FindGroup(0x7003), nullptr);

  for (const char* bad :
       {R"({"groups": [{"label": "x"}]})", R"({"groups": [{"id": 1, "members": ["0x10000"]}]})",
        R"({"groups": [{"id": 1, "colour": "red"}]})"}) {
    EXPECT_THROW(Scenario::FromJson(bad), ScenarioError) << bad;
  }
}

}  // namespace
}  // namespace pbxsim
