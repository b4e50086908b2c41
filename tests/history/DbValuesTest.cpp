// The rules on values read from the call handler's database: decimal
// numbers, the port setting, columns by position, the qualified object id
// and the heartbeat's steps.
#include <gtest/gtest.h>

#include "history/DbValues.h"

namespace zy {
namespace {

TEST(DbValues, DecimalOnly) {
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"0", 0u},
      {"42", 42u},
      {"010", 10u},  // a leading 0 is not octal
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0x10", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"+1", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDecimalU32(c.text), c.value);
  }
  EXPECT_EQ(ParseDecimalI32("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseDecimalI32("2147483647"), INT32_MAX);
  EXPECT_FALSE(ParseDecimalI32("2147483648"));
  EXPECT_FALSE(ParseDecimalI32("-2147483649"));
  EXPECT_FALSE(ParseDecimalI32("-"));
}

TEST(DbValues, PortSetting) {
  struct Case {
    const char* text;
    std::optional<uint16_t> port;
  };
  const Case cases[] = {
      {"3306", 3306},
      {"", 0},
      {"abc", 0},
      {"  3307", 3307},
      {"3308xyz", 3308},
      {"0x3306", 0},
      {"65535", 65535},
      {"65536", std::nullopt},
      {"4294970602", std::nullopt},  // would wrap to 3306 in 32 bits
      {"-1", std::nullopt},
      {"-0", 0},
      {"+80", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePortSetting(c.text), c.port);
  }
}

TEST(DbValues, RowByPosition) {
  const char* values[] = {"12", nullptr, "", "x\0y"};
  const unsigned long lengths[] = {2, 0, 0, 3};
  const DbRow row(values, lengths, 4);
  EXPECT_EQ(row.Unsigned(0), 12u);
  EXPECT_EQ(row.Signed(0), 12);
  EXPECT_FALSE(row.Text(1));
  EXPECT_EQ(row.Text(2), "");
  EXPECT_EQ(row.Text(3), std::string_view("x\0y", 3));
  EXPECT_FALSE(row.Text(4));
  EXPECT_FALSE(row.Text(1000));
  // A row shorter than its array: the field count decides.
  const DbRow shortRow(values, lengths, 1);
  EXPECT_FALSE(shortRow.Text(2));
  EXPECT_FALSE(DbRow().Text(0));
}

TEST(DbValues, QualifyObjectIdStepsOnTheRunningValue) {
  struct Case {
    uint16_t id;
    uint8_t node;
    uint16_t qualified;
  };
  const Case cases[] = {
      {0x0012, 5, 0x0012},  // no high bits: unchanged
      {0x1FFF, 255, 0x1FFF},
      {0x8123, 3, 0x8D23},  // bit 15: node * 1024
      {0x4005, 2, 0x4105},  // bit 14: node * 128
      {0x2001, 1, 0x2041},  // bit 13: node * 64
      // Bit 15's step sets bit 14 (node 16 * 1024 = 0x4000): the next step
      // sees it.
      {0x8001, 16, 0xC801},
      // Node 0: the first step clears bits 14 and 13, so the later steps
      // do not run.
      {0xFFFF, 0, 0x83FF},
      // A large node spills into the bits of the later steps, which then
      // run too; each result cut to 16 bits.
      {0x8000, 255, 0xFFC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " node " << std::dec << int(c.node));
    EXPECT_EQ(QualifyObjectId(c.id, c.node), c.qualified);
  }
}

TEST(DbValues, HeartbeatSteps) {
  using P = PeriodRequest;
  struct Case {
    HeartbeatState before;
    std::optional<uint32_t> value;
    HeartbeatStep after;
  };
  const Case cases[] = {
      {{0, 0}, 7u, {{1, 7}, P::Slow}},
      {{0, 7}, 7u, {{1, 7}, P::Slow}},  // the first read never compares
      {{1, 7}, 7u, {{3, 7}, P::Fast}},
      {{1, 7}, 8u, {{2, 8}, P::Keep}},
      {{2, 8}, 8u, {{3, 8}, P::Fast}},
      {{2, 8}, 9u, {{2, 9}, P::Keep}},
      {{3, 9}, 9u, {{3, 9}, P::Keep}},
      {{3, 9}, 10u, {{2, 10}, P::Slow}},
      {{3, 9}, 0u, {{2, 0}, P::Slow}},  // a restarted counter is a change
      {{0, 0}, std::nullopt, {{0, 0}, P::Keep}},
      {{2, 8}, std::nullopt, {{2, 8}, P::Keep}},
      {{3, 9}, std::nullopt, {{3, 9}, P::Keep}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.before.state) << "/" << c.before.last << " read "
                                    << (c.value ? std::to_string(*c.value) : "nothing"));
    EXPECT_EQ(StepHeartbeat(c.before, c.value), c.after);
  }
  EXPECT_EQ(PeriodMs(P::Slow), 60000);
  EXPECT_EQ(PeriodMs(P::Fast), 10000);
  EXPECT_EQ(PeriodMs(P::Keep), 0);
  EXPECT_EQ(PeriodText(P::Keep), "keep");
  EXPECT_EQ(PeriodText(P::Slow), "60000");
  EXPECT_EQ(PeriodText(P::Fast), "10000");
}

}  // namespace
}  // namespace zy
