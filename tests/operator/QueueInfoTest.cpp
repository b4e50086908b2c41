// The queue of waiting calls: what each 0xFE41 payload does to the queue
// (and whether it reports a change), the display filter, the row text and
// the reference texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "directory/DirectoryCopy.h"
#include "operator/QueueInfo.h"

namespace zy {
namespace {

// Builds a 0xFE41 payload: the four reference bytes high byte first, then the action byte, the
// external byte, the number's characters and, unless nul is false, a closing NUL. For example, ref
// 0xA1B2C3D4 starts the payload with A1 B2 C3 D4, and an empty number with nul false yields
// exactly six bytes.
std::vector<uint8_t> Event(uint32_t ref, uint8_t action, uint8_t external, std::string number,
                           bool nul = true) {
  std::vector<uint8_t> p{static_cast<uint8_t>(ref >> 24),
                         static_cast<uint8_t>(ref >> 16),
                         static_cast<uint8_t>(ref >> 8),
                         static_cast<uint8_t>(ref),
                         action,
                         external};
  p.insert(p.end(), number.begin(), number.end());
  if (nul) p.push_back(0);
  return p;
}

// One payload and whether Apply is expected to return a change (a non-empty optional) for it.
struct Step {
  std::vector<uint8_t> payload;
  bool changes;
};

// A named sequence of payloads and the queue expected after all of them, in Snapshot order.
struct QueueCase {
  const char* name;
  std::vector<Step> steps;
  // The queue afterwards: reference low byte, origin, number.
  std::vector<std::tuple<uint8_t, uint16_t, std::string>> queue;
};

// Each case runs its steps on a fresh queue and then checks the whole queue. The expected tables
// show several rules. A nonzero external byte gives origin 1 (even 5 does) and zero gives origin
// 2. A second enter (action 1) for a queued reference reports nothing and keeps the first number.
// Any other action removes the call. A leave for an unknown reference reports nothing. A payload
// under six bytes is ignored. The number runs to its first NUL or to the payload's end.
TEST(QueueInfo, EventsChangeTheQueueOnlyWhenTheyMeanSomething) {
  const QueueCase cases[] = {
      {"enter external and internal",
       {{Event(1, 1, 1, "0612345678"), true}, {Event(2, 1, 0, "201"), true}},
       {{1, 1, "0612345678"}, {2, 2, "201"}}},
      {"second enter of a queued call",
       {{Event(1, 1, 1, "0612"), true}, {Event(1, 1, 0, "999"), false}},
       {{1, 1, "0612"}}},
      {"leave of an unknown call",
       {{Event(1, 1, 1, "0612"), true}, {Event(7, 0, 1, "0612"), false}},
       {{1, 1, "0612"}}},
      {"leave with any action but 1",
       {{Event(1, 1, 1, "a"), true}, {Event(2, 1, 1, "b"), true}, {Event(1, 2, 0, ""), true}},
       {{2, 1, "b"}}},
      {"shorter than six bytes changes nothing", {{{0, 0, 0, 1, 1}, false}, {{}, false}}, {}},
      {"exactly six bytes: an empty number", {{Event(3, 1, 0, "", false), true}}, {{3, 2, ""}}},
      {"number without its NUL ends with the payload",
       {{Event(4, 1, 5, "0698", false), true}},
       {{4, 1, "0698"}}},
      {"number ends at its NUL",
       {{Event(5, 1, 1,
               std::string("12\0"
                           "34",
                           5)),
         true}},
       {{5, 1, "12"}}},
      {"leave then enter again queues anew",
       {{Event(1, 1, 1, "x"), true}, {Event(1, 0, 1, ""), true}, {Event(1, 1, 0, "y"), true}},
       {{1, 2, "y"}}},
  };
  // A new CQueueInfo per case keeps the cases from seeing each other's entries.
  for (const QueueCase& c : cases) {
    CQueueInfo queue;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const auto& p = c.steps[i].payload;
      // Only whether a change was reported is checked here; its contents are tested separately
      // below.
      EXPECT_EQ(queue.Apply(p.data(), p.size()).has_value(), c.steps[i].changes)
          << c.name << " step " << i;
    }
    // Entries are compared in order, so Snapshot must keep the order in which calls entered:
    // reference 1 before 2 in the first case.
    const auto entries = queue.Snapshot();
    ASSERT_EQ(entries.size(), c.queue.size()) << c.name;
    for (size_t i = 0; i < entries.size(); ++i) {
      // Only the reference's low byte is compared, which is enough because every case uses
      // references below 256.
      EXPECT_EQ(entries[i].reference[3], std::get<0>(c.queue[i])) << c.name;
      EXPECT_EQ(entries[i].origin, std::get<1>(c.queue[i])) << c.name;
      EXPECT_EQ(entries[i].number, std::get<2>(c.queue[i])) << c.name;
    }
  }
}

// The leave payload carries external 0 and an empty number, yet the reported change has origin
// external and number "0612". The change is built from the queued entry, not from the leaving
// payload.
TEST(QueueInfo, TheLeavingChangeCarriesTheEntryAsItWasQueued) {
  CQueueInfo queue;
  const auto in = Event(0xA1B2C3D4, 1, 1, "0612");
  ASSERT_TRUE(queue.Apply(in.data(), in.size()));
  const auto out = Event(0xA1B2C3D4, 0, 0, "");
  const auto change = queue.Apply(out.data(), out.size());
  ASSERT_TRUE(change);
  EXPECT_FALSE(change->entered);
  EXPECT_EQ(change->origin, kQueueOriginExternal);
  EXPECT_EQ(change->number, "0612");
  // The reference text is the four bytes as upper-case hex in payload order.
  EXPECT_EQ(QueueReferenceText(change->reference), "A1B2C3D4");
}

// Each row sets the two filter bits and asks whether one origin is shown. Origin 1 needs the
// external bit and origin 2 the internal bit. With both bits set, 0x11 and 0x22 are shown but 3 is
// not, so the check is not a plain test of the low bits.
TEST(QueueInfo, FilterShowsTheOriginsOfItsBits) {
  struct {
    bool external, internal;
    uint16_t origin;
    bool shown;
  } const cases[] = {
      {false, false, 1, false}, {false, false, 2, false}, {true, false, 1, true},
      {true, false, 2, false},  {false, true, 2, true},   {false, true, 1, false},
      {true, true, 0x11, true}, {true, true, 0x22, true}, {true, true, 3, false},
  };
  for (const auto& c : cases) {
    QueueFilter f;
    f.Set(QueueFilter::kExternal, c.external);
    f.Set(QueueFilter::kInternal, c.internal);
    EXPECT_EQ(f.Shows(c.origin), c.shown) << c.external << c.internal << " " << c.origin;
  }
}

// A directory with two published entries, one external-looking number and one short internal
// number, for the row-text lookups.
struct Directory : CPdirInfo {
  Directory() {
    Publish(std::make_shared<DirectorySnapshot>(
        DirectoryKind::kSystem, true, 3, "7",
        std::vector<CDirEntry>{{1, 0x7FFF, "Hotel Roma", "0612345678", 0},
                               {2, 0x7FFF, "Magazzino", "203", 0}}));
  }
};

// A number found in the directory shows the entry's name, even when mask is -1 ("203" shows
// "Magazzino"). Otherwise the last mask characters become '*', so "0612345678" with mask 3 gives
// "0612345***" and "<0612" with mask 2 gives "<06**". A mask of -1 keeps the number whole. A
// number starting "+x" is shown unmasked.
TEST(QueueInfo, RowTextIsTheDirectoryNameElseTheMaskedNumber) {
  const Directory directory;
  struct {
    const char* number;
    int mask;
    bool withDirectory;
    const char* shown;
  } const cases[] = {
      {"0612345678", 3, true, "Hotel Roma"}, {"0612345678", 3, false, "0612345***"},
      {"0699999999", 3, true, "0699999***"}, {"0699999999", -1, true, "0699999999"},
      {"203", -1, true, "Magazzino"},        {"<0612", 2, true, "<06**"},
      {"+x12345", 3, true, "+x12345"},
  };
  for (const auto& c : cases) {
    // A null directory pointer skips the lookup, so even a listed number is shown masked.
    EXPECT_EQ(QueueRowText(c.number, c.withDirectory ? &directory : nullptr, c.mask), c.shown)
        << c.number << " " << c.mask;
  }
}

// Parsing accepts lower-case hex and returns the same four bytes that the text came from. It
// rejects empty text, seven or nine digits, and any non-hex character.
TEST(QueueInfo, ReferenceTextsGoBothWays) {
  const std::array<uint8_t, 4> r{0x00, 0x1F, 0xA0, 0xFF};
  EXPECT_EQ(QueueReferenceText(r), "001FA0FF");
  EXPECT_EQ(ParseQueueReference("001fa0ff"), r);
  for (const char* bad : {"", "001FA0F", "001FA0FF0", "001FA0FG"}) {
    EXPECT_FALSE(ParseQueueReference(bad)) << bad;
  }
}

}  // namespace
}  // namespace zy
