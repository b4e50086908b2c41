/*
 * Exercises the cache of PBX parameter records that are keyed by owner and parameter. The tests
 * cover storing, replacing and removing records, masked walks in key order and removal of a masked
 * range. A walk keeps its place in a 64-bit position and goes on correctly when the cache changes
 * between steps. Records that arrive without being asked for are bounded: the oldest are dropped
 * first and the drops are traced. Records that were read or written are never dropped.
 * LinkClient's walk and range drop work through the same cache.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/DebugTrace.h"
#include "link/DataMemCache.h"
#include "link/LinkClient.h"

namespace zy {
namespace {

// The length is passed explicitly, so embedded NULs are kept: "201\0" is stored as 4 bytes.
void Put(DataMemCache& c, uint16_t owner, uint16_t param, const std::string& v,
         bool requested = true) {
  c.Store(owner, param, reinterpret_cast<const uint8_t*>(v.data()), v.size(), requested);
}

// Collects the keys that Next yields from position 0 until it returns false; `pos` is advanced by
// each call.
std::vector<std::pair<uint16_t, uint16_t>> Walk(const DataMemCache& c, uint16_t mask,
                                                uint16_t value) {
  std::vector<std::pair<uint16_t, uint16_t>> out;
  uint64_t pos = 0;
  uint16_t owner = 0, param = 0;
  while (c.Next(pos, mask, value, owner, param, nullptr)) out.emplace_back(owner, param);
  return out;
}

TEST(DataMemCache, StoresReplacesAndRemoves) {
  DataMemCache c;
  Put(c, 0x10, 258, std::string("201\0", 4));
  ASSERT_TRUE(c.Find(0x10, 258));
  EXPECT_EQ(*c.Find(0x10, 258), std::string("201\0", 4));
  Put(c, 0x10, 258, "2");
  EXPECT_EQ(*c.Find(0x10, 258), "2");
  EXPECT_FALSE(c.Find(258, 0x10)) << "owner and parameter are not interchangeable";
  EXPECT_TRUE(c.Remove(0x10, 258));
  // Remove reports true only when a record was actually removed.
  EXPECT_FALSE(c.Remove(0x10, 258));
  EXPECT_FALSE(c.Find(0x10, 258));
}

TEST(DataMemCache, WalksMatchingParametersInKeyOrder) {
  DataMemCache c;
  Put(c, 0x30, 257, "");
  Put(c, 0x10, 257, "");
  Put(c, 0x10, 258, "");
  Put(c, 0x20, 0x0301, "");
  Put(c, 0x20, 0x0302, "");
  Put(c, 0xFFFF, 0xFFFF, "");
  // The extreme keys check that a walk finds key (0, 0) from position 0 and ends after (0xFFFF,
  // 0xFFFF) instead of wrapping around.
  Put(c, 0x0000, 0x0000, "");

  using V = std::vector<std::pair<uint16_t, uint16_t>>;
  EXPECT_EQ(Walk(c, 0xFFFF, 257), (V{{0x10, 257}, {0x30, 257}}));
  // The mask applies to the parameter: 0x0301 & 0xFF00 and 0x0302 & 0xFF00 are both 0x0300.
  EXPECT_EQ(Walk(c, 0xFF00, 0x0300), (V{{0x20, 0x0301}, {0x20, 0x0302}}));
  EXPECT_EQ(Walk(c, 0xFFFF, 0xFFFF), (V{{0xFFFF, 0xFFFF}})) << "the last possible key ends";
  EXPECT_EQ(Walk(c, 0xFFFF, 0), (V{{0, 0}}));
  EXPECT_EQ(Walk(c, 0xFFFF, 0x1234), V{});
  // With mask 0, every parameter & 0 equals value 0, so all 7 keys match.
  EXPECT_EQ(Walk(c, 0, 0).size(), 7u) << "mask 0 matches everything";
}

TEST(DataMemCache, RemovesOneFamilyOnly) {
  DataMemCache c;
  Put(c, 0x10, 257, "1");
  Put(c, 0x10, 0x0300, "a", false);
  Put(c, 0x11, 0x0363, "b");
  Put(c, 5, 0x2D20, "c");
  Put(c, 6, 0x2D20, "d");
  Put(c, 6, 0x2D21, "e");
  using V = std::vector<std::pair<uint16_t, uint16_t>>;
  EXPECT_EQ(c.RemoveRange(0xFF00, 0x0300), 2u);
  // The unrequested record at 0x0300 was removed, so the unrequested count is updated by range
  // removal too.
  EXPECT_EQ(c.UnrequestedCount(), 0u);
  EXPECT_EQ(c.RemoveRange(0xFFFF, 0x2D20), 2u);
  EXPECT_EQ(Walk(c, 0, 0), (V{{0x10, 257}, {6, 0x2D21}}));
  // The payloads left are "1" and "e", one byte each.
  EXPECT_EQ(c.PayloadBytes(), 2u);
}

TEST(DataMemCache, TheLinkWalkGivesOwnerParameterAndPayload) {
  LinkClient link;
  Put(link.Cache(), 0x12, 0x0307, "x");
  Put(link.Cache(), 0x12, 0x0363, "y");
  Put(link.Cache(), 0x13, 0x0307, "z");
  std::vector<std::tuple<uint16_t, uint16_t, std::string>> seen;
  uint64_t pos = 0;
  uint16_t owner = 0, param = 0;
  std::string payload;
  while (link.NextParameter(pos, 0xFF00, 0x0300, owner, param, &payload)) {
    seen.emplace_back(owner, param, payload);
  }
  // Key order puts the parameter before the owner, so (0x13, 0x0307) comes before (0x12, 0x0363).
  EXPECT_EQ(seen, (std::vector<std::tuple<uint16_t, uint16_t, std::string>>{
                      {0x12, 0x0307, "x"}, {0x13, 0x0307, "z"}, {0x12, 0x0363, "y"}}));
  EXPECT_EQ(link.DropCachedRange(0xFF00, 0x0300), 3u);
  EXPECT_EQ(link.Cache().Size(), 0u);
  // Without a link nothing is sent, cached or not.
  EXPECT_FALSE(link.DeleteParameter(0x12, 0x0307, true));
}

// The position names a key rather than holding an iterator. After owner 1, removing owner 2 makes
// the walk resume at owner 3, and owner 4 yields its replaced payload.
TEST(DataMemCache, AWalkSurvivesChangesBetweenSteps) {
  DataMemCache c;
  for (uint16_t o = 1; o <= 5; ++o) Put(c, o, 257, "");
  uint64_t pos = 0;
  uint16_t owner = 0, param = 0;
  ASSERT_TRUE(c.Next(pos, 0xFFFF, 257, owner, param, nullptr));
  EXPECT_EQ(owner, 1);
  c.Remove(2, 257);
  Put(c, 4, 257, "changed");
  std::string payload;
  ASSERT_TRUE(c.Next(pos, 0xFFFF, 257, owner, param, &payload));
  EXPECT_EQ(owner, 3);
  ASSERT_TRUE(c.Next(pos, 0xFFFF, 257, owner, param, &payload));
  EXPECT_EQ(owner, 4);
  EXPECT_EQ(payload, "changed");
}

// A PBX pushing 200,000 records with new keys that nobody asked for: the
// cache stays at its bound, drops the oldest first and says so in the
// trace, and what was read or written stays.
TEST(DataMemCache, UnrequestedRecordsAreBounded) {
  std::vector<std::string> traces;
  const DebugTraceSink previous =
      SetDebugTraceSink([&](std::string_view line) { traces.emplace_back(line); });
  DataMemCache c;
  ASSERT_EQ(c.UnrequestedLimit(), DataMemCache::kDefaultUnrequestedLimit);
  Put(c, 0x0012, 258, std::string("201\0", 4));           // read
  Put(c, 0x0012, 272, std::string("In riunione\0", 12));  // written
  const std::string value(20, 'x');
  constexpr uint32_t kFlood = 200000;
  for (uint32_t i = 0; i < kFlood; ++i) {
    // The owner is i truncated to 16 bits and the parameter rises by one every 65536 records, from
    // 0x3000 up to 0x3003 for i = 199999, so all 200000 keys are distinct.
    Put(c, static_cast<uint16_t>(i), static_cast<uint16_t>(0x3000 + i / 65536), value, false);
  }
  // The previous sink is restored before the assertions, so other tests get their trace back even
  // if one of them fails.
  SetDebugTraceSink(previous);

  const size_t limit = DataMemCache::kDefaultUnrequestedLimit;
  EXPECT_EQ(c.UnrequestedCount(), limit);
  EXPECT_EQ(c.Size(), limit + 2);
  EXPECT_EQ(c.DroppedCount(), kFlood - limit);
  // The memory held is that of the bound, not of the flood.
  EXPECT_EQ(c.PayloadBytes(), limit * value.size() + 4 + 12);
  EXPECT_TRUE(c.Contains(0x0012, 258));
  EXPECT_TRUE(c.Contains(0x0012, 272));
  // The newest are kept, the oldest gone.
  const uint32_t last = kFlood - 1, firstKept = kFlood - limit;
  EXPECT_TRUE(
      c.Contains(static_cast<uint16_t>(last), static_cast<uint16_t>(0x3000 + last / 65536)));
  EXPECT_TRUE(c.Contains(static_cast<uint16_t>(firstKept),
                         static_cast<uint16_t>(0x3000 + firstKept / 65536)));
  EXPECT_FALSE(c.Contains(static_cast<uint16_t>(firstKept - 1),
                          static_cast<uint16_t>(0x3000 + (firstKept - 1) / 65536)));
  ASSERT_FALSE(traces.empty());
  EXPECT_LE(traces.size(), 20u) << "a flood does not flood the trace";
  EXPECT_NE(traces[0].find("50000"), std::string::npos) << traces[0];
}

// With a limit of 3, refreshing a record moves it to the newest place in the drop order. Once
// record 2 is stored as requested, it leaves the unrequested set for good. Adding 4 and 5 then
// makes the set 1, 4, 5 and drops 3, and adding 6 drops 1.
TEST(DataMemCache, AnsweredRecordsStayAndRefreshedOnesGoLast) {
  DataMemCache c;
  c.SetUnrequestedLimit(3);
  Put(c, 1, 900, "a", false);
  Put(c, 2, 900, "b", false);
  Put(c, 3, 900, "c", false);
  Put(c, 1, 900, "a2", false);  // refreshed: now the newest
  Put(c, 2, 900, "b2", true);   // asked for after all: kept from now on
  Put(c, 2, 900, "b3", false);  // a later push does not make it unrequested
  Put(c, 4, 900, "d", false);
  Put(c, 5, 900, "e", false);
  EXPECT_FALSE(c.Contains(3, 900));
  EXPECT_EQ(c.Find(2, 900), "b3");
  EXPECT_EQ(c.UnrequestedCount(), 3u);
  EXPECT_TRUE(c.Contains(1, 900));
  Put(c, 6, 900, "f", false);
  EXPECT_FALSE(c.Contains(1, 900));
  EXPECT_TRUE(c.Remove(6, 900));
  EXPECT_EQ(c.UnrequestedCount(), 2u);
  c.Clear();
  EXPECT_EQ(c.UnrequestedCount(), 0u);
  EXPECT_EQ(c.PayloadBytes(), 0u);
}

}  // namespace
}  // namespace zy
