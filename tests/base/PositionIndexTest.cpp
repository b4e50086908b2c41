// The position index against a plain list of (hash, position) pairs kept in
// the order they were added: the same answers after every add and drop,
// with hashes chosen to crowd a few home places and to wrap around the
// table's end, where dropping must keep every run of probes whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "base/PositionIndex.h"

namespace zy {
namespace {

struct Model {
  std::vector<std::pair<uint64_t, size_t>> added;  // in the order added

  std::vector<size_t> All(uint64_t hash) const {
    std::vector<size_t> out;
    for (const auto& [h, p] : added) {
      if (h == hash) out.push_back(p);
    }
    return out;
  }
  bool Drop(uint64_t hash, size_t position) {
    const auto it = std::find(added.begin(), added.end(), std::pair{hash, position});
    if (it == added.end()) return false;
    added.erase(it);
    return true;
  }
};

void ExpectSame(const PositionIndex& index, const Model& model, const std::vector<uint64_t>& hashes,
                int step) {
  ASSERT_EQ(index.Size(), model.added.size()) << "step " << step;
  const auto any = [](size_t) { return true; };
  for (const uint64_t h : hashes) {
    const std::vector<size_t> want = model.All(h);
    ASSERT_EQ(index.All(h, any), want) << "hash " << h << " step " << step;
    const auto first = index.First(h, any);
    ASSERT_EQ(first.has_value(), !want.empty()) << "hash " << h << " step " << step;
    if (first) {
      ASSERT_EQ(*first, want.front()) << "hash " << h << " step " << step;
    }
  }
}

TEST(PositionIndexTest, AgreesWithAPlainListThroughAddsAndDrops) {
  struct Case {
    const char* what;
    std::vector<uint64_t> hashes;
    size_t reserve;
  };
  // 16 slots at the start: hashes 14, 15, 30, 31 share the last places and
  // wrap to the front, 0/16/32 crowd the first.
  const Case cases[] = {
      {"crowded home places that wrap", {14, 15, 30, 31, 46, 0, 16, 32, 1}, 0},
      {"one hash for everything", {7}, 0},
      {"spread hashes, growing", {3, 0x9E3779B97F4A7C15ull, 12345, 1ull << 40, 99, 100, 101}, 0},
      {"reserved room", {14, 15, 30, 31, 0, 16}, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 random(42);
    PositionIndex index;
    index.Reserve(c.reserve);
    Model model;
    for (int step = 0; step < 3000; ++step) {
      const uint64_t h = c.hashes[random() % c.hashes.size()];
      const size_t position = random() % 40;
      if (random() % 5 < 3) {
        index.Add(h, position);
        model.added.emplace_back(h, position);
      } else {
        ASSERT_EQ(index.Drop(h, position), model.Drop(h, position)) << "step " << step;
      }
      ExpectSame(index, model, c.hashes, step);
      if (step == 2000) {
        index.Clear();
        model.added.clear();
        ExpectSame(index, model, c.hashes, step);
      }
    }
  }
}

TEST(PositionIndexTest, LookupsAskWhetherThePositionHasTheKey) {
  // Two keys under one hash: the caller's test tells them apart, and the
  // first accepted is the one added first, not the lowest position.
  PositionIndex index;
  index.Add(5, 9);
  index.Add(5, 2);
  index.Add(5, 4);
  const auto even = [](size_t p) { return p % 2 == 0; };
  EXPECT_EQ(index.First(5, even), std::optional<size_t>(2));
  EXPECT_EQ(index.All(5, even), (std::vector<size_t>{2, 4}));
  EXPECT_EQ(index.First(6, even), std::nullopt);
  EXPECT_FALSE(index.Drop(6, 2));
  EXPECT_TRUE(index.Drop(5, 2));
  EXPECT_EQ(index.First(5, even), std::optional<size_t>(4));
}

}  // namespace
}  // namespace zy
