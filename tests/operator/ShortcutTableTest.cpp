// Keyboard shortcuts without windows: the records' bytes, the file's name,
// reading whatever a file holds, the dialog table's rows and rules (half
// shortcuts, Delete, the enabling of "Applica", carried records), writing
// that keeps the old file on failure, and the active table's lookup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/StringIds.h"
#include "operator/ShortcutTable.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Keys P1, P3 and P6 (indices 0, 2, 5) in container order.
const std::vector<CKeyEntry> kKeysLoaded = {{0, 0x18011}, {2, 0x18012}, {5, 0x14001}};
// Function rows come first and key rows follow in container order, so P3, the second loaded key,
// is the row just after the first key row.
constexpr size_t kRowP3 = kShortcutFunctionRows + 1;

// A per-process, per-instance folder under the system temp directory, removed with its contents
// when the object goes.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() /
            ("zy-shortcuts-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps removal failures from throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  // Counts instances so that several folders in one process get distinct names.
  static inline int counter_ = 0;
  fs::path path_;
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the file's contents with exactly these bytes, truncating anything longer that was
// there.
void PutFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The modifier list has eight entries and the key list 22. F1 sits at index 10 and F12 at 21, so
// the function keys follow one another from 10. Each code maps to its index, back to the same
// code, and to its Italian and English text.
TEST(ShortcutListsTest, ModifiersAndKeysInListOrderWithTheirTexts) {
  struct Case {
    uint16_t code;
    bool modifier;
    size_t index;
    const char* italian;
    const char* english;
  };
  const Case cases[] = {
      {0x00, true, 0, "Nessuno", "None"},
      {0x10, true, 1, "Alt", "Alt"},
      {0x08, true, 2, "Ctrl", "Ctrl"},
      {0x04, true, 3, "Shift", "Shift"},
      {0x18, true, 4, "Ctrl+Alt", "Ctrl+Alt"},
      {0x0C, true, 5, "Ctrl+Shift", "Ctrl+Shift"},
      {0x14, true, 6, "Alt+Shift", "Alt+Shift"},
      {0x1C, true, 7, "Ctrl+Alt+Shift", "Ctrl+Alt+Shift"},
      {0x20, false, 0, "Barra spaziatrice", "Space bar"},
      {0x21, false, 1, "Pagina su", "Page up"},
      {0x22, false, 2, "Pagina gi\xF9", "Page down"},
      {0x23, false, 3, "Fine", "End"},
      {0x24, false, 4, "Inizio", "Home"},
      {0x25, false, 5, "Freccia a sinistra", "Left arrow"},
      {0x26, false, 6, "Freccia in su", "Up arrow"},
      {0x27, false, 7, "Freccia a destra", "Right arrow"},
      {0x28, false, 8, "Freccia in gi\xF9", "Down arrow"},
      {0x1B, false, 9, "Esc", "Esc"},
      {0x70, false, 10, "F1", "F1"},
      {0x74, false, 14, "F5", "F5"},
      {0x7B, false, 21, "F12", "F12"},
  };
  EXPECT_EQ(ShortcutModifiers().size(), 8u);
  EXPECT_EQ(ShortcutKeys().size(), 22u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.italian);
    if (c.modifier) {
      EXPECT_EQ(ModifierIndex(static_cast<uint8_t>(c.code)), c.index);
      EXPECT_EQ(ShortcutModifiers()[c.index].code, c.code);
      EXPECT_EQ(ModifierText(static_cast<uint8_t>(c.code), Language::Italian), c.italian);
      EXPECT_EQ(ModifierText(static_cast<uint8_t>(c.code), Language::English), c.english);
    } else {
      EXPECT_EQ(KeyIndex(c.code), c.index);
      EXPECT_EQ(ShortcutKeys()[c.index].code, c.code);
      EXPECT_EQ(KeyText(c.code, Language::Italian), c.italian);
      EXPECT_EQ(KeyText(c.code, Language::English), c.english);
    }
  }
  // Codes outside the lists have no place and no text.
  for (uint8_t m : {uint8_t{0x01}, uint8_t{0x03}, uint8_t{0x20}, kNoShortcutModifier}) {
    EXPECT_FALSE(ModifierIndex(m)) << int{m};
    EXPECT_EQ(ModifierText(m, Language::Italian), "");
  }
  // 0x0120 shows that a key code above the byte range is rejected too, and not cut to its low
  // byte.
  for (uint16_t k : {uint16_t{0x1A}, uint16_t{0x1F}, uint16_t{0x29}, uint16_t{0x41}, uint16_t{0x6F},
                     uint16_t{0x7C}, uint16_t{0x0120}, kNoShortcutKey}) {
    EXPECT_FALSE(KeyIndex(k)) << k;
    EXPECT_EQ(KeyText(k, Language::Italian), "");
  }
}

// The id is written as lower-case hex padded to four digits between "DlAc" and ".bin".
TEST(ShortcutFileTest, NameIsLowerCaseHexOfAtLeastFourDigits) {
  EXPECT_EQ(ShortcutFileName(0x0010), "DlAc0010.bin");
  EXPECT_EQ(ShortcutFileName(0x8A1F), "DlAc8a1f.bin");
  EXPECT_EQ(ShortcutFileName(0), "DlAc0000.bin");
}

// Each record is six bytes: the modifier, a spare byte, the key as two bytes low first, and the
// command as two bytes low first. Command 0xF802 is thus written 02 F8. No records give no bytes,
// and records keep their order. Encoding and decoding are checked both ways.
TEST(ShortcutFileTest, RecordBytes) {
  struct Case {
    const char* what;
    std::vector<ShortcutRecord> records;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"Ctrl+F5 Messaggi", {{0x08, 0, 0x74, 16}}, {0x08, 0x00, 0x74, 0x00, 0x10, 0x00}},
      {"P3 Alt+F1", {{0x10, 0, 0x70, 0xF802}}, {0x10, 0x00, 0x70, 0x00, 0x02, 0xF8}},
      {"nothing assigned", {}, {}},
      {"two in order",
       {{0x00, 0, 0x1B, 1}, {0x1C, 0, 0x7B, 0xFFFF}},
       {0x00, 0x00, 0x1B, 0x00, 0x01, 0x00, 0x1C, 0x00, 0x7B, 0x00, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncodeShortcuts(c.records), c.bytes);
    EXPECT_EQ(DecodeShortcuts(c.bytes), c.records);
  }
}

// Reading drops any trailing partial record: five bytes give none and thirteen give two.
TEST(ShortcutFileTest, ReadingTakesWholeRecordsOnly) {
  const std::vector<uint8_t> record = {0x08, 0x7E, 0x74, 0x00, 0x10, 0x00};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t records;
  };
  std::vector<uint8_t> thirteen = record;
  thirteen.insert(thirteen.end(), record.begin(), record.end());
  thirteen.push_back(0x10);
  const Case cases[] = {
      {"empty", {}, 0},
      {"five bytes", {0x08, 0x00, 0x74, 0x00, 0x10}, 0},
      {"one record", record, 1},
      {"thirteen bytes", thirteen, 2},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file is overwritten for each case, and PutFile truncates it, so no case sees an
    // earlier case's bytes.
    const fs::path path = folder.Path() / ShortcutFileName(0x10);
    PutFile(path, c.bytes);
    const auto read = ReadShortcutFile(path);
    ASSERT_EQ(read.size(), c.records);
    for (const ShortcutRecord& r : read) {
      // The spare byte is read as it is and means nothing.
      EXPECT_EQ(r, (ShortcutRecord{0x08, 0x7E, 0x74, 16}));
    }
  }
  // A file larger than four full tables is read up to that size.
  const fs::path large = folder.Path() / "large.bin";
  // One record more than the maximum is written, so the read must stop at exactly
  // kMaxShortcutFileRecords.
  std::vector<uint8_t> many;
  for (size_t i = 0; i <= kMaxShortcutFileRecords; ++i)
    many.insert(many.end(), record.begin(), record.end());
  PutFile(large, many);
  EXPECT_EQ(ReadShortcutFile(large).size(), kMaxShortcutFileRecords);
  EXPECT_TRUE(ReadShortcutFile(folder.Path() / "missing.bin").empty());
  // A folder where the file should be reads as no shortcuts.
  EXPECT_TRUE(ReadShortcutFile(folder.Path()).empty());
}

// Writing an empty list still leaves the file present with no bytes, not deleted.
TEST(ShortcutFileTest, WriteReplacesTheFileAndAFailureKeepsTheOld) {
  TempFolder folder;
  const fs::path path = folder.Path() / ShortcutFileName(0x10);
  const std::vector<ShortcutRecord> first = {{0x08, 0, 0x74, 16}};
  ASSERT_TRUE(WriteShortcutFile(path, first));
  EXPECT_EQ(FileBytes(path), EncodeShortcuts(first));
  ASSERT_TRUE(WriteShortcutFile(path, std::vector<ShortcutRecord>{}));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(FileBytes(path).empty());
  ASSERT_TRUE(WriteShortcutFile(path, first));

  // A folder that is not there: nothing written, the old file untouched.
  EXPECT_FALSE(WriteShortcutFile(folder.Path() / "gone" / ShortcutFileName(0x10), first));
  // The rename fails over a folder in the file's place: the temporary file
  // goes again.
  const fs::path blocked = folder.Path() / ShortcutFileName(0x11);
  // A non-empty directory at the target path blocks the rename. The check then confirms that the
  // path with ".new" appended, used here as the temporary name, was removed, and that the first
  // file still holds its earlier bytes.
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(WriteShortcutFile(blocked, first));
  EXPECT_FALSE(fs::exists(fs::path(blocked) += ".new"));
  EXPECT_EQ(FileBytes(path), EncodeShortcuts(first));
}

// With three keys loaded the table has 20 rows: 17 function rows with commands 0–16, then one row
// per key with command 0xF800 plus the key's index. P6, at index 5, gets 0xF805. Rows start empty
// and Applica starts disabled.
TEST(ShortcutTableTest, RowsFunctionsThenKeysInContainerOrder) {
  const ShortcutTable table(kKeysLoaded, {});
  ASSERT_EQ(table.Size(), 20u);
  const struct {
    size_t row;
    uint16_t command;
    const char* name;
  } cases[] = {
      {0, 0, "Sgancio"},           {1, 1, "Riaggancio"}, {2, 2, "Si"},
      {7, 7, "Freccia in gi\xF9"}, {12, 12, "Sveglia"},  {16, 16, "Messaggi"},
      {17, 0xF800, "P1"},          {18, 0xF802, "P3"},   {19, 0xF805, "P6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.Row(c.row).command, c.command);
    EXPECT_EQ(table.RowName(c.row, Language::Italian), c.name);
    EXPECT_FALSE(table.Row(c.row).HasModifier());
    EXPECT_FALSE(table.Row(c.row).HasKey());
  }
  EXPECT_EQ(table.RowName(0, Language::English), "Pick up");
  EXPECT_FALSE(table.ApplyEnabled());
  EXPECT_TRUE(table.Records().empty());
}

// A record whose command has a row fills that row. Records for an unloaded key (0xF8FF) or an
// unknown command (0x0040) are carried. Records lists the rows in table order and then the carried
// records, which here reproduces the active list exactly.
TEST(ShortcutTableTest, ActiveRecordsFillTheirRowsAndTheOthersAreCarried) {
  const std::vector<ShortcutRecord> active = {
      {0x08, 0, 0x74, 16},      // Messaggi
      {0x10, 0, 0x70, 0xF802},  // P3
      {0x04, 0, 0x7B, 0xF8FF},  // P256: not loaded
      {0x00, 0, 0x1B, 0x0040},  // no such function
  };
  ShortcutTable table(kKeysLoaded, active);
  EXPECT_EQ(table.Row(16).modifier, 0x08);
  EXPECT_EQ(table.Row(16).key, 0x74);
  EXPECT_EQ(table.Row(kRowP3).modifier, 0x10);
  EXPECT_EQ(table.Row(kRowP3).key, 0x70);
  EXPECT_EQ(table.Carried(), (std::vector<ShortcutRecord>{active[2], active[3]}));
  // Applied unchanged: the rows in table order, then the carried records.
  EXPECT_EQ(table.Records(), active);
  // Keys not loaded at all: every key record is carried through unchanged.
  const ShortcutTable noKeys({}, active);
  // With no keys loaded even the P3 record is carried, so only Messaggi fills a row and three
  // records are carried.
  EXPECT_EQ(noKeys.Records(),
            (std::vector<ShortcutRecord>{active[0], active[1], active[2], active[3]}));
  EXPECT_EQ(noKeys.Carried().size(), 3u);
}

// Every action works on row 16 (Messaggi). The value 255 means no modifier and 0xFFFF means no
// key. A row left with only one half is emptied by EndEdit. A row completed with both halves
// enables Applica at once, unless it equals the active record. Delete on a set row empties it and
// enables Applica. Codes outside the lists are refused.
TEST(ShortcutTableTest, EditingRules) {
  enum Step { kMod, kKey, kEnd, kDel };
  struct Action {
    Step step;
    uint16_t code = 0;
  };
  struct Case {
    const char* what;
    std::vector<ShortcutRecord> active;
    std::vector<Action> actions;
    uint8_t modifier;
    uint16_t key;
    bool applyEnabled;
  };
  const std::vector<ShortcutRecord> set = {{0x08, 0, 0x74, 16}};
  const Case cases[] = {
      {"modifier only, then another row", {}, {{kMod, 0x08}, {kEnd}}, 255, 0xFFFF, false},
      {"key only, then another row", {}, {{kKey, 0x74}, {kEnd}}, 255, 0xFFFF, false},
      {"both: enabled at once", {}, {{kMod, 0x08}, {kKey, 0x74}}, 0x08, 0x74, true},
      {"both, then another row", {}, {{kKey, 0x74}, {kMod, 0x00}, {kEnd}}, 0x00, 0x74, true},
      {"same value again", set, {{kMod, 0x08}, {kKey, 0x74}, {kEnd}}, 0x08, 0x74, false},
      {"new key for a set row", set, {{kKey, 0x70}}, 0x08, 0x70, true},
      {"Delete on a set row", set, {{kDel}}, 255, 0xFFFF, true},
      {"Delete on an empty row", {}, {{kDel}}, 255, 0xFFFF, false},
      {"Delete on a half row", {}, {{kKey, 0x74}, {kDel}}, 255, 0x74, false},
      {"code outside the list", {}, {{kMod, 0x01}, {kKey, 0x41}}, 255, 0xFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShortcutTable table(kKeysLoaded, c.active);
    for (const Action& a : c.actions) {
      // The calls' return values are ignored because each case checks only the row's final state
      // and Applica.
      switch (a.step) {
        case kMod:
          (void)table.SetModifier(16, static_cast<uint8_t>(a.code));
          break;
        case kKey:
          (void)table.SetKey(16, a.code);
          break;
        case kEnd:
          (void)table.EndEdit(16);
          break;
        case kDel:
          (void)table.Clear(16);
          break;
      }
    }
    EXPECT_EQ(table.Row(16).modifier, c.modifier);
    EXPECT_EQ(table.Row(16).key, c.key);
    EXPECT_EQ(table.ApplyEnabled(), c.applyEnabled);
  }
}

// Records holds only rows with a modifier, in table order, so row 0 comes before row 16 and P3.
// Modifier 0x00 ("Nessuno") counts as set. A row index equal to Size() is refused.
TEST(ShortcutTableTest, RecordsAreTheRowsWithAModifierInTableOrder) {
  ShortcutTable table(kKeysLoaded, {});
  ASSERT_TRUE(table.SetModifier(kRowP3, 0x10));
  ASSERT_TRUE(table.SetKey(kRowP3, 0x70));
  ASSERT_TRUE(table.SetModifier(16, 0x08));
  ASSERT_TRUE(table.SetKey(16, 0x74));
  ASSERT_TRUE(table.SetModifier(0, 0x00));  // "Nessuno" counts
  ASSERT_TRUE(table.SetKey(0, 0x78));
  EXPECT_FALSE(table.SetModifier(table.Size(), 0x08));
  EXPECT_EQ(table.Records(),
            (std::vector<ShortcutRecord>{
                {0x00, 0, 0x78, 0}, {0x08, 0, 0x74, 16}, {0x10, 0, 0x70, 0xF802}}));
  // Marking the table applied turns Applica off again.
  table.Applied();
  EXPECT_FALSE(table.ApplyEnabled());
}

// Match returns the command of the first record whose modifier and key are both in the lists and
// whose command exists. A later duplicate of a matching combination never acts. A record with an
// unknown command is skipped, so the next record with the same combination acts (0x04 with 0x20
// gives 5). Modifier 255 never matches, and the lookup is exact on the modifier, so 0x00 with 0x70
// finds nothing.
TEST(ActiveShortcutsTest, LookupFirstActingRecordWins) {
  ActiveShortcuts active;
  EXPECT_FALSE(active.Match(0x08, 0x74));
  active.Replace({
      {0x08, 0, 0x74, 16},
      {0x08, 0, 0x74, 3},  // same combination later: never acts
      {0x10, 0, 0x70, 0xF802},
      {0x01, 0, 0x70, 2},       // modifier outside the list
      {0x00, 0, 0x41, 2},       // key outside the list
      {0x04, 0, 0x20, 0x1234},  // no such command: skipped, the next acts
      {0x04, 0, 0x20, 5},
      {255, 0, 0x21, 6},  // no modifier
  });
  const struct {
    uint8_t modifier;
    uint16_t key;
    std::optional<uint16_t> command;
  } cases[] = {
      {0x08, 0x74, 16},           {0x10, 0x70, 0xF802},       {0x00, 0x70, std::nullopt},
      {0x01, 0x70, std::nullopt}, {0x00, 0x41, std::nullopt}, {0x04, 0x20, 5},
      {255, 0x21, std::nullopt},  {0x1C, 0x7B, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(active.Match(c.modifier, c.key), c.command) << int{c.modifier} << " " << c.key;
  }
  // Replacing with an empty list removes every shortcut.
  active.Replace({});
  EXPECT_FALSE(active.Match(0x08, 0x74));
}

// LoadFile replaces the records with those of the file named for the id, even when that file is
// missing. Loading id 0x11, which has no file, therefore drops the P3 shortcut loaded from id
// 0x10.
TEST(ActiveShortcutsTest, LoadFileReadsTheExtensionsFile) {
  TempFolder folder;
  ActiveShortcuts active;
  active.Replace({{0x08, 0, 0x74, 16}});
  // A missing file leaves no shortcuts of the file.
  active.LoadFile(folder.Path(), 0x10);
  EXPECT_TRUE(active.Records().empty());
  const std::vector<ShortcutRecord> p3 = {{0x10, 0, 0x70, 0xF802}};
  ASSERT_TRUE(WriteShortcutFile(folder.Path() / "DlAc0010.bin", p3));
  active.LoadFile(folder.Path(), 0x10);
  EXPECT_EQ(active.Match(0x10, 0x70), 0xF802);
  active.LoadFile(folder.Path(), 0x11);
  EXPECT_FALSE(active.Match(0x10, 0x70));
}

}  // namespace
}  // namespace zy
