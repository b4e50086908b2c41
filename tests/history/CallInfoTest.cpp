// The call list: the record parser, the two merge modes, the store file's
// bytes and its damage, the masked number and the keys that call back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "accounting/ChargeData.h"
#include "base/DebugTrace.h"
#include "history/CallDisplay.h"
#include "history/CallInfo.h"
#include "link/Codes.h"
#include "link/Frame.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Each text is followed by a NUL; with lastNul false the final NUL is dropped, but only from a
// nonempty payload. Payload({"1", "55"}) gives '1', 0, '5', '5', 0.
std::vector<uint8_t> Payload(std::initializer_list<std::string> texts, bool lastNul = true) {
  std::vector<uint8_t> out;
  for (const std::string& t : texts) {
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
  }
  if (!lastNul && !out.empty()) out.pop_back();
  return out;
}

// A record of type code, number, year, date (MMDD), time (HHMM) and call id.
std::vector<uint8_t> Record(int type, const std::string& number, int year, int monthDay,
                            int hourMinute, uint32_t callId, uint16_t party = 0) {
  // The type is decimal and the second text is always "1"; the other numbers are hex. monthDay
  // 1213 becomes (12 << 8) | 13 = 0xC0D, "c0d", and hourMinute 1405 becomes 0xE05, "e05". `id` has
  // room for eight hex digits and the NUL.
  char y[8], md[8], hm[8], p[8], id[12];
  std::snprintf(y, sizeof y, "%x", year);
  std::snprintf(md, sizeof md, "%x", (monthDay / 100) << 8 | (monthDay % 100));
  std::snprintf(hm, sizeof hm, "%x", (hourMinute / 100) << 8 | (hourMinute % 100));
  std::snprintf(p, sizeof p, "%x", party);
  std::snprintf(id, sizeof id, "%x", callId);
  return Payload({std::to_string(type), "1", number, y, md, hm, p, id});
}

// A directory with a unique name under /tmp, removed with its contents when the object ends.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/zy-calls-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    // Owner permissions are restored before removal, so a test that took them away cannot block
    // it; the error_code overloads keep the destructor from throwing.
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Creates or truncates the file, then writes the bytes.
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Record(…, 1213, 1405, …) yields dateWord 0x0C0D0E05: month 0x0C, day 0x0D, hour 0x0E and minute
// 0x05, with the date half in the upper 16 bits.
TEST(CallRecordTest, ParsesTheEightTextsAndSurvivesBadPayloads) {
  const CCallEntry e = ParseCallRecord(Record(2, "0612345678", 26, 1213, 1405, 0x12345678, 0x0305));
  EXPECT_EQ(e.type, kCallReceived);
  EXPECT_EQ(e.number, "0612345678");
  EXPECT_EQ(e.year, 26);
  EXPECT_EQ(e.dateWord, 0x0C0D0E05u);
  EXPECT_EQ(e.partyId, 0x0305);
  EXPECT_EQ(e.callId, 0x12345678u);

  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    uint16_t type;
    std::string number;
    uint32_t callId;
  };
  // The number has no length cap: all 1,000 characters come back.
  const std::string longNumber(1000, '7');
  // Damaged payloads never fail the parse. Absent texts read as empty or zero, texts past the
  // eighth are ignored and a type outside the known codes becomes 0. A bad hex text keeps its
  // leading digits ("2zz" is 2, "q" is 0), and a long one keeps its low 32 bits (0x89abcdef).
  const Case cases[] = {
      {"empty", {}, 0, "", 0},
      {"type only", Payload({"3"}), kCallMade, "", 0},
      {"no final NUL", Payload({"1", "1", "555", "1a", "c0d", "e05", "0", "2a"}, false),
       kCallMissed, "555", 0x2a},
      {"more than eight texts",
       Payload({"1", "1", "555", "1a", "c0d", "e05", "0", "2a", "ff", "ee"}), kCallMissed, "555",
       0x2a},
      {"type 7 is kept as 0", Payload({"7", "1", "555"}), 0, "555", 0},
      {"bad hex reads its leading digits", Payload({"2zz", "1", "5", "1a", "c0d", "e05", "0", "q"}),
       kCallReceived, "5", 0},
      {"long hex wraps", Payload({"1", "1", "5", "1a", "c0d", "e05", "0", "123456789abcdef"}),
       kCallMissed, "5", 0x89abcdefu},
      {"1,000-character number", Payload({"1", "1", longNumber}), kCallMissed, longNumber, 0},
  };
  for (const Case& c : cases) {
    const CCallEntry r = ParseCallRecord(c.payload);
    EXPECT_EQ(r.type, c.type) << c.what;
    EXPECT_EQ(r.number, c.number) << c.what;
    EXPECT_EQ(r.callId, c.callId) << c.what;
  }
}

// One merge case: the list before (records applied in order), the mode and
// the record, and what the list holds after.
struct MergeCase {
  const char* what;
  bool expanded;
  std::vector<std::vector<uint8_t>> before;
  std::vector<uint8_t> record;
  size_t entries;
  uint16_t occurrences;  // of the first entry
  uint32_t dateWord;     // of the first entry
  uint32_t callId;       // of the first entry
  // The expected second trace line: "Found0 ", "Found1 " or "!Found ".
  const char* trace;
};

// Grouped mode joins records of the same number and type into one entry. A different id counts one
// more occurrence, and a date equal or newer takes over the entry's date and id. Expanded mode
// matches by id, and a matched record resets occurrences to 1. In both modes new entries are
// placed after list[0], which the checks read.
TEST(CallMergeTest, TableOfMerges) {
  const MergeCase cases[] = {
      {"grouped: newer call of the same number and type counts",
       false,
       {Record(1, "100", 26, 1201, 900, 1)},
       Record(1, "100", 26, 1202, 800, 2),
       1,
       2,
       0x0C020800,
       2,
       "Found0 "},
      {"grouped: equal date with another id counts",
       false,
       {Record(1, "100", 26, 1201, 900, 1)},
       Record(1, "100", 26, 1201, 900, 2),
       1,
       2,
       0x0C010900,
       2,
       "Found0 "},
      {"grouped: an older record changes nothing",
       false,
       {Record(1, "100", 26, 1201, 900, 1)},
       Record(1, "100", 25, 1231, 2359, 2),
       1,
       1,
       0x0C010900,
       1,
       "Found0 "},
      {"grouped: the same id twice does not count",
       false,
       {Record(1, "100", 26, 1201, 900, 1)},
       Record(1, "100", 26, 1201, 900, 1),
       1,
       1,
       0x0C010900,
       1,
       "Found0 "},
      {"grouped: another type is another entry",
       false,
       {Record(1, "100", 26, 1201, 900, 1)},
       Record(2, "100", 26, 1201, 1000, 2),
       2,
       1,
       0x0C010900,
       1,
       "!Found "},
      {"expanded: a known id updates and sets occurrences to 1",
       true,
       {Record(1, "100", 26, 1201, 900, 5)},
       Record(2, "100", 26, 1201, 930, 5),
       1,
       1,
       0x0C01091E,  // 09:30
       5,
       "Found1 "},
      {"expanded: an unknown id appends",
       true,
       {Record(1, "100", 26, 1201, 900, 5)},
       Record(1, "100", 26, 1201, 930, 6),
       2,
       1,
       0x0C010900,
       5,
       "!Found "},
      {"expanded: id 0 matches no entry by id",
       true,
       {Record(1, "100", 26, 1201, 900, 0), Record(1, "200", 26, 1201, 901, 0)},
       Record(3, "300", 26, 1201, 930, 0),
       3,
       1,
       0x0C010900,
       0,
       "!Found "},
  };
  // A fresh list per case, with the mode set before any record is applied.
  for (const MergeCase& c : cases) {
    CCallInfo calls;
    calls.SetExpanded(c.expanded);
    for (const auto& r : c.before) calls.ApplyCallRecord(r);
    std::vector<std::string> trace;
    // The sink is swapped in only around the record under test and the previous one put back
    // afterwards, so exactly that record's lines are captured.
    auto old = SetDebugTraceSink([&](std::string_view l) { trace.emplace_back(l); });
    calls.ApplyCallRecord(c.record);
    SetDebugTraceSink(old);
    const auto list = calls.Snapshot();
    ASSERT_EQ(list.size(), c.entries) << c.what;
    EXPECT_EQ(list[0].occurrences, c.occurrences) << c.what;
    EXPECT_EQ(list[0].dateWord, c.dateWord) << c.what;
    EXPECT_EQ(list[0].callId, c.callId) << c.what;
    // Each applied record emits two lines: one starting with "CallID " and then the match result.
    ASSERT_EQ(trace.size(), 2u) << c.what;
    EXPECT_EQ(trace[0].rfind("CallID ", 0), 0u) << c.what;
    EXPECT_EQ(trace[1], c.trace) << c.what;
  }
}

// The store keeps no call ids: after a restart the PBX sends its last call
// again, and it must not count twice, in either mode.
TEST(CallMergeTest, ARecordSentAgainAfterARestartIsTheSameCall) {
  // The first list, in the default mode, saves one entry with two occurrences and, since the store
  // keeps no ids, reloads it with id 0. The re-sent record then keeps a single entry: 2
  // occurrences when grouped, 1 when expanded. Because the entry now carries id 2, the next call,
  // id 3, counts as new.
  for (bool expanded : {false, true}) {
    TempDir dir;
    {
      CCallInfo calls;
      calls.SetStoreFolder(dir.Path());
      // Loading first matters: a save with no load before it is skipped, as the store test below
      // shows.
      ASSERT_EQ(calls.LoadCalls(0x21), CallStoreLoad::kMissing);
      calls.ApplyCallRecord(Record(1, "100", 26, 1201, 900, 1));
      calls.ApplyCallRecord(Record(1, "100", 26, 1202, 900, 2));
      ASSERT_EQ(calls.SaveCalls(), CallStoreSave::kSaved);
    }
    CCallInfo calls;
    calls.SetStoreFolder(dir.Path());
    calls.SetExpanded(expanded);
    ASSERT_EQ(calls.LoadCalls(0x21), CallStoreLoad::kLoaded);
    calls.ApplyCallRecord(Record(1, "100", 26, 1202, 900, 2));  // re-sent
    auto list = calls.Snapshot();
    ASSERT_EQ(list.size(), 1u) << expanded;
    EXPECT_EQ(list[0].occurrences, expanded ? 1 : 2) << expanded;
    EXPECT_EQ(list[0].callId, 2u) << "the entry takes the id";
    // A new call afterwards counts again.
    calls.ApplyCallRecord(Record(1, "100", 26, 1203, 900, 3));
    list = calls.Snapshot();
    if (expanded) {
      EXPECT_EQ(list.size(), 2u);
    } else {
      EXPECT_EQ(list[0].occurrences, 3);
    }
  }
}

// Each id is distinct, so every record counts; five past the maximum, the count saturates at
// kMaxOccurrences instead of wrapping.
TEST(CallMergeTest, OccurrencesStopAt32767) {
  CCallInfo calls;
  for (uint32_t id = 1; id <= kMaxOccurrences + 5; ++id) {
    calls.ApplyCallRecord(Record(1, "100", 26, 1201, 900, id));
  }
  EXPECT_EQ(calls.Snapshot()[0].occurrences, kMaxOccurrences);
}

// Two different numbers give two adds with distinct keys. The third record repeats the first
// number with a newer time, so it updates that entry under the key it got at its add. ClearCalls
// then drops all keys and reports kReload as the last change.
TEST(CallMergeTest, ObserverHearsOneAddOrOneUpdateByAStableKey) {
  CCallInfo calls;
  std::vector<CallsChange> heard;
  calls.SetObserver([&](const CallsChange& c) { heard.push_back(c); });
  calls.ApplyCallRecord(Record(1, "100", 26, 1201, 900, 1));
  calls.ApplyCallRecord(Record(1, "200", 26, 1201, 900, 2));
  calls.ApplyCallRecord(Record(1, "100", 26, 1201, 901, 3));
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].kind, CallsChange::kAdded);
  EXPECT_EQ(heard[1].kind, CallsChange::kAdded);
  EXPECT_EQ(heard[2].kind, CallsChange::kUpdated);
  EXPECT_EQ(heard[2].key, heard[0].key);
  EXPECT_NE(heard[0].key, heard[1].key);
  const auto found = calls.Find(heard[2].key);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->number, "100");
  EXPECT_EQ(found->occurrences, 2);
  calls.ClearCalls();
  EXPECT_FALSE(calls.Find(heard[0].key)) << "keys of a cleared list are gone";
  EXPECT_EQ(heard.back().kind, CallsChange::kReload);
}

// The store's bytes, written out by hand.
std::vector<uint8_t> FixtureBytes() {
  // The first record takes 32 bytes and the second, with an empty number, 28; the damage tests cut
  // the vector at these sizes.
  return {
      // record 1: type 1, occurrences 3, party 0x7fff, 12/13 14:05, 2026, "0612"
      0,
      0,
      0,
      0,
      0,
      0,
      1,
      0,
      3,
      0,
      0xff,
      0x7f,
      0x05,
      0x0e,
      0x0d,
      0x0c,
      4,
      0,
      0,
      0,
      26,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      '0',
      '6',
      '1',
      '2',
      // record 2: type 4, occurrences 1, party 0, 01/02 03:04, 2025, "" (empty number)
      0,
      0,
      0,
      0,
      0,
      0,
      4,
      0,
      1,
      0,
      0,
      0,
      0x04,
      0x03,
      0x02,
      0x01,
      0,
      0,
      0,
      0,
      25,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
  };
}

// Encoding drops the call id, so 0xdeadbeef appears nowhere in the bytes and decoding yields 0;
// the comparison includes the id, hence a.callId is reset first. File names use four lowercase,
// zero-padded hex digits: 0x2a gives "Dlps002a.dat".
TEST(CallStoreTest, BytesMatchTheHandWrittenFixtureBothWays) {
  CCallEntry a;
  a.type = kCallMissed;
  a.occurrences = 3;
  a.partyId = 0x7fff;
  a.dateWord = 0x0C0D0E05;
  a.year = 26;
  a.number = "0612";
  a.callId = 0xdeadbeef;  // never written
  CCallEntry b;
  b.type = kCallMade;
  b.occurrences = 1;
  b.dateWord = 0x01020304;
  b.year = 25;
  EXPECT_EQ(EncodeCallStore({a, b}), FixtureBytes());
  // Started as false, so only the decoder can make it true.
  bool complete = false;
  const auto decoded = DecodeCallStore(FixtureBytes(), &complete);
  EXPECT_TRUE(complete);
  a.callId = 0;
  EXPECT_EQ(decoded, (std::vector<CCallEntry>{a, b}));
  EXPECT_EQ(CallStoreFileName(0x2a), "Dlps002a.dat");
  EXPECT_EQ(CallStoreFileName(0xBEEF), "Dlpsbeef.dat");
}

TEST(CallStoreTest, DamagedFilesKeepTheWholeRecordsBeforeTheDamage) {
  const std::vector<uint8_t> good = FixtureBytes();
  // Keeps record 1 whole and writes n into bytes 16 to 19 of the copied second record, low byte
  // first. With n = 0 the bytes match the fixture, and with 0xFFFFFFFF the length runs past the
  // data.
  auto withLength = [&](uint32_t n) {
    std::vector<uint8_t> b(good.begin(), good.begin() + 32);  // record 1 whole
    std::vector<uint8_t> second(good.begin() + 32, good.end());
    second[16] = static_cast<uint8_t>(n);
    second[17] = static_cast<uint8_t>(n >> 8);
    second[18] = static_cast<uint8_t>(n >> 16);
    second[19] = static_cast<uint8_t>(n >> 24);
    b.insert(b.end(), second.begin(), second.end());
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t entries;
    bool complete;
  };
  // Only whole records are kept. 27 bytes hold no whole head, 30 bytes cut record 1's number, and
  // 40 bytes keep record 1 plus 8 bytes of record 2. An empty file is complete with no entries.
  const Case cases[] = {
      {"empty file", {}, 0, true},
      {"27 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 27), 0, false},
      {"number cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30), 0, false},
      {"second record cut in its head", std::vector<uint8_t>(good.begin(), good.begin() + 40), 1,
       false},
      {"n = 0xFFFFFFFF", withLength(0xFFFFFFFFu), 1, false},
      {"n = 0", withLength(0), 2, true},
  };
  for (const Case& c : cases) {
    // Preset to the opposite of the expected value, so each case proves the decoder wrote it.
    bool complete = !c.complete;
    EXPECT_EQ(DecodeCallStore(c.bytes, &complete).size(), c.entries) << c.what;
    EXPECT_EQ(complete, c.complete) << c.what;
  }
}

// A save before any load is skipped. After a load that finds no file, two records saved must give
// the fixture's exact bytes. Record type 3 parses to kCallMade, the second fixture record's type.
TEST(CallStoreTest, SaveReplacesTheFileWholeAndLoadReadsItBack) {
  TempDir dir;
  CCallInfo calls;
  calls.SetStoreFolder(dir.Path());
  EXPECT_EQ(calls.SaveCalls(), CallStoreSave::kSkipped) << "nothing loaded: nothing replaced";
  ASSERT_EQ(calls.LoadCalls(0x2a), CallStoreLoad::kMissing);
  calls.ApplyCallRecord(Record(1, "0612", 26, 1213, 1405, 9, 0x7fff));
  calls.ApplyCallRecord(Record(3, "", 25, 102, 304, 10));
  ASSERT_EQ(calls.SaveCalls(), CallStoreSave::kSaved);
  auto bytes = ReadBytes(dir.Path() / "Dlps002a.dat");
  auto expected = FixtureBytes();
  // Only one record was applied to the first entry, so its occurrences byte at offset 8 is 1, not
  // the fixture's 3.
  expected[8] = 1;  // occurrences 1 after one record
  EXPECT_EQ(bytes, expected);
  // Saving writes "Dlps002a.dat.new" first, as the failure tests show, and leaves none behind once
  // it succeeds.
  EXPECT_FALSE(fs::exists(dir.Path() / "Dlps002a.dat.new"));

  CCallInfo again;
  again.SetStoreFolder(dir.Path());
  ASSERT_EQ(again.LoadCalls(0x2a), CallStoreLoad::kLoaded);
  auto list = again.Snapshot();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].number, "0612");
  // Ids are not stored, so every loaded entry has id 0.
  EXPECT_EQ(list[0].callId, 0u);
  EXPECT_EQ(list[1].type, kCallMade);
}

// The save fails and the old file keeps its bytes, even though the list in memory was cleared and
// would have written an empty store.
TEST(CallStoreTest, AFailedSaveLeavesTheOldStore) {
  // The temporary file cannot be made: a folder stands in its place.
  TempDir dir;
  WriteBytes(dir.Path() / "Dlps002a.dat", FixtureBytes());
  CCallInfo calls;
  calls.SetStoreFolder(dir.Path());
  ASSERT_EQ(calls.LoadCalls(0x2a), CallStoreLoad::kLoaded);
  calls.ClearCalls();
  fs::create_directory(dir.Path() / "Dlps002a.dat.new");
  EXPECT_EQ(calls.SaveCalls(), CallStoreSave::kFailed);
  EXPECT_EQ(ReadBytes(dir.Path() / "Dlps002a.dat"), FixtureBytes());
}

// The temporary file opens through the link but no write succeeds, so the save reports kFailed and
// the old store keeps its bytes.
TEST(CallStoreTest, AFailedSaveOnAFullFilesystemLeavesTheOldStore) {
  // /dev/full refuses every write with ENOSPC: the folder of the temporary
  // file is a link to it.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir dir;
  WriteBytes(dir.Path() / "Dlps002a.dat", FixtureBytes());
  CCallInfo calls;
  calls.SetStoreFolder(dir.Path());
  ASSERT_EQ(calls.LoadCalls(0x2a), CallStoreLoad::kLoaded);
  fs::create_symlink("/dev/full", dir.Path() / "Dlps002a.dat.new");
  EXPECT_EQ(calls.SaveCalls(), CallStoreSave::kFailed);
  EXPECT_EQ(ReadBytes(dir.Path() / "Dlps002a.dat"), FixtureBytes());
}

// An existing store that could not be read loads as kUnreadable with an empty list. Every later
// save reports kKept and leaves the store untouched, so calls merged since then cannot overwrite
// data that was never read.
TEST(CallStoreTest, AStoreThatCouldNotBeReadIsNotReplaced) {
  // Two stores that exist but cannot be read: one without read permission
  // (not for root, who reads it anyway) and a folder in the file's place.
  for (bool folder : {false, true}) {
    if (!folder && ::geteuid() == 0) continue;
    TempDir dir;
    const fs::path file = dir.Path() / "Dlps002a.dat";
    if (folder) {
      fs::create_directory(file);
      WriteBytes(file / "inside", FixtureBytes());
    } else {
      WriteBytes(file, FixtureBytes());
      fs::permissions(file, fs::perms::none);
    }
    CCallInfo calls;
    calls.SetStoreFolder(dir.Path());
    EXPECT_EQ(calls.LoadCalls(0x2a), CallStoreLoad::kUnreadable) << folder;
    EXPECT_EQ(calls.Size(), 0u);
    calls.ApplyCallRecord(Record(1, "100", 26, 1201, 900, 1));
    EXPECT_EQ(calls.SaveCalls(), CallStoreSave::kKept) << folder;
    if (folder) {
      EXPECT_TRUE(fs::is_directory(file));
      EXPECT_EQ(ReadBytes(file / "inside"), FixtureBytes());
    } else {
      // Read permission is restored only to compare the bytes.
      fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(ReadBytes(file), FixtureBytes());
    }
  }
}

// 40 bytes hold record 1 whole and part of record 2: kDamaged, with the one whole record loaded.
TEST(CallStoreTest, ADamagedStoreLoadsItsWholeRecords) {
  TempDir dir;
  auto bytes = FixtureBytes();
  bytes.resize(40);
  WriteBytes(dir.Path() / "Dlps002a.dat", bytes);
  CCallInfo calls;
  calls.SetStoreFolder(dir.Path());
  EXPECT_EQ(calls.LoadCalls(0x2a), CallStoreLoad::kDamaged);
  ASSERT_EQ(calls.Size(), 1u);
  EXPECT_EQ(calls.Snapshot()[0].number, "0612");
}

// The link hands the list only the records of its own extension.
TEST(CallRecordTest, TheLinkAppliesOnlyTheOwnExtensionsRecords) {
  // Frames are built by hand: STX at offset 0, then big-endian payload length, subject and code at
  // offsets 1, 3 and 5, and the payload after the header. Only subject 0x0012, the own id, reaches
  // the list.
  LinkClient link;
  CCallInfo calls;
  ASSERT_TRUE(calls.RegisterHandler(link));
  link.State().ownId = 0x0012;
  auto feed = [&](uint16_t subject, const std::vector<uint8_t>& payload) {
    // Header plus payload; the length field holds only the payload's size.
    std::vector<uint8_t> buf(kReceiveHeaderSize + payload.size());
    buf[0] = kStx;
    WriteBe16(&buf[1], static_cast<uint16_t>(payload.size()));
    WriteBe16(&buf[3], subject);
    WriteBe16(&buf[5], code::kCallRecord);
    std::copy(payload.begin(), payload.end(), buf.begin() + kReceiveHeaderSize);
    link.DispatchFrame(buf.data());
  };
  feed(0x0013, Record(1, "100", 26, 1201, 900, 1));
  EXPECT_EQ(calls.Size(), 0u) << "another extension's record";
  feed(0x0012, Record(1, "100", 26, 1201, 900, 1));
  EXPECT_EQ(calls.Size(), 1u);
  // Call records are handed to the list and kept out of the link's cache.
  EXPECT_EQ(link.Cache().Size(), 0u) << "records are not data memory";
}

// A reconnection reads the store again: the calls merged since the login
// are stored first, so none is lost.
TEST(CallListStepsTest, AReconnectionKeepsTheCallsMergedSinceTheLogin) {
  // AttachCallList registers one step at the list's load place. A first run, as at login, and a
  // second run, as at reconnection, keep the record merged between them. The store file is named
  // after the own id 0x0012, and one step is also registered at the records' load place.
  TempDir dir;
  CCallInfo calls;
  calls.SetStoreFolder(dir.Path());
  PbxModel model;
  AttachCallList(model, calls);
  LinkClient link;
  link.State().ownId = 0x0012;
  auto runListStep = [&](bool first) {
    auto [begin, end] = model.steps.equal_range(kCallListLoadPlace);
    ASSERT_EQ(std::distance(begin, end), 1);
    EXPECT_TRUE(begin->second(link, first));
  };
  runListStep(true);
  calls.ApplyCallRecord(Record(1, "100", 26, 1201, 900, 1));
  runListStep(false);
  ASSERT_EQ(calls.Size(), 1u);
  EXPECT_EQ(calls.Snapshot()[0].number, "100");
  EXPECT_TRUE(fs::exists(dir.Path() / "Dlps0012.dat"));
  EXPECT_EQ(model.steps.count(kCallRecordsLoadPlace), 1u);
}

// Each row fixes one output: a leading '<' is kept, a negative or zero mask leaves the number
// whole, and masks longer than the number star every character but the '<'.
TEST(CallDisplayTest, Masking) {
  struct Case {
    const char* number;
    int mask;
    const char* shown;
  };
  const Case cases[] = {
      {"0123456789", 4, "012345****"},
      {"<12345", 9, "<*****"},
      {"AB12", 4, "AB12"},
      {"A123", 4, "****"},
      {"0123456789", -1, "0123456789"},
      {"0123456789", 20, "**********"},
      {"<1234", 20, "<****"},
      {"5", 3, "5"},
      {"", 3, ""},
      {"0612345678", 3, "0612345***"},
      {"0612", 0, "0612"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskNumber(c.number, c.mask), c.shown) << c.number;
}

// Masking applies only when CheckDmd is present and not "1" and the digit count is a whole
// non-negative decimal; otherwise -1. "0" gives 0, and "-5", "abc", "4x" or "" give -1.
TEST(CallDisplayTest, MaskLengthFromTheSettings) {
  struct Case {
    std::optional<std::string> checkDmd, digits;
    int length;
  };
  const Case cases[] = {
      {std::nullopt, "4", -1}, {"1", "4", -1},  {"0", std::nullopt, -1}, {"0", "4", 4},
      {"0", "0", 0},           {"0", "-5", -1}, {"0", "abc", -1},        {"0", "4x", -1},
      {"0", "", -1},           {"2", "20", 20},
  };
  for (const Case& c : cases) {
    MemorySettingsStore store;
    // The write status is dropped; a failed write would show up as a wrong length.
    if (c.checkDmd) (void)WriteSetting(store, kSettingCheckDmd, *c.checkDmd);
    if (c.digits) (void)WriteSetting(store, kSettingMaskDigits, *c.digits);
    EXPECT_EQ(ReadMaskLength(store), c.length)
        << c.checkDmd.value_or("-") << " " << c.digits.value_or("-");
  }
}

// The lookup answers only owners 1, 37 and 38. Party 0 dials the number unchanged, and characters
// that cannot be dialled are cut ("12ab" gives "12"). The prefixed rows come out bare when the
// lookup answers nothing.
TEST(CallDisplayTest, DialBackRows) {
  const std::map<uint16_t, std::string> values{{1, "0"}, {37, "7"}, {38, "8"}};
  auto with = [&](uint16_t owner) -> std::optional<std::string> {
    auto it = values.find(owner);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  auto none = [](uint16_t) -> std::optional<std::string> { return std::nullopt; };
  struct Case {
    const char* number;
    uint16_t party;
    bool haveValues;
    const char* dialled;
  };
  const Case cases[] = {
      {"5551234", 0, true, "5551234"},
      {"12345", 0x7FFF, true, "12345"},
      {"0612345678", 0x7FFF, true, "00612345678"},
      {"0612345678", 0x7FFF, false, "0612345678"},
      {"12ab", 0x7FFF, true, "12"},
      {"ab12", 0x7FFF, true, ""},
      {"5551234", 0x8123, true, "5551234"},
      {"5551234", 0x4005, true, "8055551234"},
      {"5551234", 0x4123, true, "82915551234"},
      {"5551234", 0x4005, false, "5551234"},
      {"5551234", 0x2001, true, "5551234"},
      {"5551234", 0x0305, true, "7055551234"},
      {"5551234", 0x0305, false, "5551234"},
      {"5551234", 0x0405, true, "5551234"},
      {"5551234", 0xC305, true, "5551234"},  // bit 15 comes first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        DialBackString(c.number, c.party, c.haveValues ? SystemValueFn(with) : SystemValueFn(none)),
        c.dialled)
        << c.number << " " << std::hex << c.party;
  }
  // Only digits, '*' and '#' remain; letters, spaces, '+' and '-' are dropped.
  EXPECT_EQ(DialCharacters("Privato"), "");
  EXPECT_EQ(DialCharacters("+39 06-123*#"), "3906123*#");
}

}  // namespace
}  // namespace zy
