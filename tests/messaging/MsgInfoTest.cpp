// The own text messages: what a record's value becomes (sender labels,
// missing texts), the list's texts, and the order after header clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "directory/DirectoryCopy.h"
#include "messaging/MsgInfo.h"
#include "model/ExtInfo.h"

namespace zy {
namespace {

// Extension 0x8011 has the number "201", so its messages are labelled "201-Reception" below.
struct Extensions : CExtInfo {
  Extensions() {
    Publish({{false, 0x8011, "Reception", "201"}, {true, 0x8030, "Camera 101", "101"}});
  }
};

// A single directory entry lets the number 0612345678 resolve to "Hotel Roma".
struct Directory : CPdirInfo {
  Directory() {
    Publish(std::make_shared<DirectorySnapshot>(
        DirectoryKind::kSystem, true, 3, "7",
        std::vector<CDirEntry>{{1, 0x7FFF, "Hotel Roma", "0612345678", 0}}));
  }
};

// Ends each text with a NUL, giving the record layout ParseMsgRecord splits: sender id, time,
// number and text.
std::string Value(std::vector<std::string> texts) {
  std::string v;
  for (const auto& t : texts) v += t + '\0';
  return v;
}

TEST(MsgRecord, ValuesBecomeMessagesWithTheirSenderLabels) {
  const Extensions extensions;
  const Directory directory;
  struct {
    const char* name;
    std::string value;
    uint16_t senderId;
    uint32_t time;
    const char* label;
    const char* text;
  } const cases[] = {
      {"known extension", Value({"8011", "0C0D0905", "201", "Ciao"}), 0x8011, 0x0C0D0905,
       "201-Reception", "Ciao"},
      {"0x7FFF with a number in the directory", Value({"7FFF", "3050000", "0612345678", "x"}),
       0x7FFF, 0x03050000, "0612345678-Hotel Roma", "x"},
      {"0x7FFF with an unknown number", Value({"7fff", "1", "0699", "y"}), 0x7FFF, 1, "0699", "y"},
      {"0x7FFF even when an extension has that id's number", Value({"7FFF", "0", "201", ""}),
       0x7FFF, 0, "201", ""},
      {"unknown extension id falls back to the number", Value({"8099", "0", "0612345678", "z"}),
       0x8099, 0, "0612345678-Hotel Roma", "z"},
      {"missing text", Value({"8011", "0C0D0905", "201"}), 0x8011, 0x0C0D0905, "201-Reception", ""},
      {"only the sender", std::string("8011"), 0x8011, 0, "201-Reception", ""},
      {"nothing at all", std::string(), 0, 0, "", ""},
      {"text without its NUL",
       std::string("7FFF\0"
                   "1\0"
                   "0699\0"
                   "fine",
                   16),
       0x7FFF, 1, "0699", "fine"},
  };
  for (const auto& c : cases) {
    // Sender id and time are read as hex, and lowercase "7fff" is accepted too. For sender 0x7FFF
    // the label is the number, plus "-name" when the directory knows it; extensions are never
    // consulted. Any other id is labelled by its extension, and an unknown id falls back to the
    // directory lookup. Missing trailing fields come out as 0 or empty.
    const CMsgEntry m = ParseMsgRecord(7, c.value, &extensions, &directory);
    EXPECT_EQ(m.slot, 7) << c.name;
    EXPECT_EQ(m.senderId, c.senderId) << c.name;
    EXPECT_EQ(m.time, c.time) << c.name;
    EXPECT_EQ(m.senderLabel, c.label) << c.name;
    EXPECT_EQ(m.text, c.text) << c.name;
  }
}

TEST(MsgRecord, ListTextsShowControlsAsBlanksAndKeepAccents) {
  struct {
    std::string text;
    std::string shown;
  } const cases[] = {
      {"a\tb", "a b"},
      {"riga 1\nriga 2\r", "riga 1 riga 2 "},
      {"caff\xE8 pi\xF9", "caff\xE8 pi\xF9"},
      {"\x7F\x01x", "  x"},
      {std::string(300, 'm'), std::string(255, 'm')},
  };
  // Tab, CR, LF, 0x7F and 0x01 each become one space, and bytes above 0x7F are kept. A
  // 300-character text is cut to 255.
  for (const auto& c : cases) EXPECT_EQ(MsgListText(c.text), c.shown) << c.text;
  // The time packs month, day, hour and minute into one byte each, from high to low. For example,
  // 0x030C0905 gives day 0x0C = 12, month 3, 09:05.
  EXPECT_EQ(MsgTimeText(0x030C0905), "12/03 09:05");
  EXPECT_EQ(MsgTimeText(0x0C1F1700), "31/12 23:00");
}

// Sorts its copy of the entries and returns their texts, so an order can be compared as a list of
// strings.
std::vector<std::string> Order(const MsgSort& sort, std::vector<CMsgEntry> entries) {
  sort.Apply(entries);
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.text);
  return out;
}

TEST(MsgSort, HeaderClicksFollowTheColumnsOwnDirections) {
  // 3 March 09:05 and 12 February 18:00, from senders ordered the other way.
  const std::vector<CMsgEntry> entries = {
      {0, 0x7FFF, 0x03030905, "marzo", "A", "A"},
      {1, 0x7FFF, 0x020C1200, "febbraio", "B", "B"},
      {2, 0x7FFF, 0x0101FFFF, "\xE8 gennaio", "\xC0", ""},
  };
  using C = MsgSort::Column;
  struct {
    std::vector<C> clicks;
    std::vector<std::string> order;
  } const cases[] = {
      {{}, {"\xE8 gennaio", "febbraio", "marzo"}},  // "Da", descending, bytes
      {{C::kReceived}, {"marzo", "febbraio", "\xE8 gennaio"}},
      {{C::kReceived, C::kReceived}, {"\xE8 gennaio", "febbraio", "marzo"}},
      {{C::kFrom}, {"marzo", "febbraio", "\xE8 gennaio"}},
      // Back to a column: its last direction.
      {{C::kReceived, C::kReceived, C::kText, C::kReceived}, {"\xE8 gennaio", "febbraio", "marzo"}},
      {{C::kText}, {"\xE8 gennaio", "marzo", "febbraio"}},
      {{C::kText, C::kText}, {"febbraio", "marzo", "\xE8 gennaio"}},
  };
  // Each case starts from a new MsgSort, so clicks never carry over. By default the sort is "Da",
  // descending by unsigned bytes, which puts the label above ASCII first. Received and Text sort
  // descending on their first click, and a second click flips them. From is already descending, so
  // its first click turns it ascending. A column clicked again after another keeps its last
  // direction.
  for (const auto& c : cases) {
    MsgSort sort;
    for (C click : c.clicks) sort.Click(click);
    EXPECT_EQ(Order(sort, entries), c.order) << c.clicks.size();
  }
}

}  // namespace
}  // namespace zy
