// Files of separated values: the import dialog's checks, the line parser,
// the reading of lines and the export.
#include "directory/DirectoryCsv.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/StringIds.h"

namespace zy {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Makes a unique folder with mkdtemp and removes the whole tree when it goes out of scope.
// File("") gives the folder itself, which the failed-export test lists.
class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "zycsvXXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

// Binary mode, so CR, NUL and 0xFF bytes reach the file unchanged.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file byte for byte, so any line ends the export wrote can be compared exactly.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// CheckImportOptions returns the first failing message id, or 0. The order is: short number (280,
// skipped when numbers are automatic), name (281) before number (282), then area (415), and last a
// field used twice (205). With area -1 and name moved onto field 0, 415 still wins over the clash
// with the short number.
TEST(ImportOptionsTest, ChecksInOrder) {
  struct Case {
    const char* what;
    ImportOptions options;
    int message;
  };
  // Starts from the default options and applies one change. The lambdas use the comma operator to
  // set two fields in one statement.
  auto with = [](auto change) {
    ImportOptions o;
    change(o);
    return o;
  };
  const Case cases[] = {
      {"defaults", ImportOptions{}, 0},
      {"no short number", with([](auto& o) { o.shortField = -1; }), 280},
      {"no short number but automatic",
       with([](auto& o) { o.shortField = -1, o.autoNumber = true; }), 0},
      {"no name before no number", with([](auto& o) { o.nameField = -1, o.numberField = -1; }),
       281},
      {"no number", with([](auto& o) { o.numberField = -1; }), 282},
      {"no area", with([](auto& o) { o.areaField = -1; }), 415},
      {"no area before the same field", with([](auto& o) { o.areaField = -1, o.nameField = 0; }),
       415},
      {"the same field twice", with([](auto& o) { o.numberField = 1; }), 205},
      {"short number and area on one field", with([](auto& o) { o.areaField = 0; }), 205},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckImportOptions(c.options), c.message) << c.what;
}

TEST(ImportOptionsTest, PresetsAndTheirRules) {
  // A private import of name and number with automatic numbers: the area
  // list has no third field, so OK says 415.
  ImportOptions o;
  // Preset 2 with automatic numbers maps name to 0 and number to 1 and leaves no area, so the
  // check stops at the area.
  SetAutoNumber(o, true);
  PresetMapping(o, 2);
  EXPECT_EQ(o.shortField, -1);
  EXPECT_EQ(o.nameField, 0);
  EXPECT_EQ(o.numberField, 1);
  EXPECT_EQ(o.areaField, -1);
  EXPECT_EQ(CheckImportOptions(o), kStrNoAreaField);
  PresetMapping(o, 3);
  EXPECT_EQ(CheckImportOptions(o), 0);

  // Without automatic numbers, preset 3 maps short number, name and number to 0, 1 and 2 and
  // leaves no area field.
  ImportOptions p;
  PresetMapping(p, 3);
  EXPECT_EQ(p, (ImportOptions{',', false, true, false, 0, 1, 2, -1}));
  // "Aggiorna agenda" turns automatic numbers off, and they stay off.
  SetAutoNumber(p, true);
  // Once overwriting is off, SetAutoNumber(true) is ignored rather than stored.
  SetOverwrite(p, false);
  EXPECT_FALSE(p.autoNumber);
  SetAutoNumber(p, true);
  EXPECT_FALSE(p.autoNumber);

  // FieldLabels splits a line at the separator. Without a header the labels are numbered; with one
  // they are the line's own texts. The wrong separator leaves a single field.
  EXPECT_EQ(FieldLabels("a;b;c", ';', false),
            (std::vector<std::string>{"Campo 1", "Campo 2", "Campo 3"}));
  EXPECT_EQ(FieldLabels("a;b;c", ';', true), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(FieldLabels("a;b;c", ',', false).size(), 1u);
}

// The phone number is cleaned: "+" becomes "00", spaces go, and a comma becomes P. Quotes of both
// kinds are removed from fields. The file's area runs 1 to 16 and is stored as 0 to 15, so 3
// becomes 2 and 16 becomes 15. Short numbers must be below the limit, and private lines ignore the
// area field. Every accepted line gets routing 0x7FFF.
TEST(ImportLineTest, CleansAcceptsAndRefuses) {
  struct Case {
    const char* what;
    std::string line;
    DirectoryKind kind;
    std::optional<CDirEntry> entry;
  };
  ImportOptions semi;
  semi.separator = ';';
  const Case cases[] = {
      {"plain", "5;Rossi;0612;3", DirectoryKind::kSystem, CDirEntry{5, 0x7FFF, "Rossi", "0612", 2}},
      {"plus and spaces", "5;Rossi;+39 06;1", DirectoryKind::kSystem,
       CDirEntry{5, 0x7FFF, "Rossi", "003906", 0}},
      {"comma becomes P", "5;Rossi;123,45;1", DirectoryKind::kSystem,
       CDirEntry{5, 0x7FFF, "Rossi", "123P45", 0}},
      {"quotes removed", "5;\"D'Amico\";'06';16", DirectoryKind::kSystem,
       CDirEntry{5, 0x7FFF, "DAmico", "06", 15}},
      {"0xFF is a letter", "5;Ha\xFFl;06;1", DirectoryKind::kSystem,
       CDirEntry{5, 0x7FFF, "Ha\xFFl", "06", 0}},
      {"empty short number is 0", ";Rossi;06;1", DirectoryKind::kSystem,
       CDirEntry{0, 0x7FFF, "Rossi", "06", 0}},
      {"empty line", "", DirectoryKind::kSystem, std::nullopt},
      {"area 0", "5;Rossi;06;0", DirectoryKind::kSystem, std::nullopt},
      {"area 17", "5;Rossi;06;17", DirectoryKind::kSystem, std::nullopt},
      {"area empty", "5;Rossi;06;", DirectoryKind::kSystem, std::nullopt},
      {"area not digits", "5;Rossi;06;+3", DirectoryKind::kSystem, std::nullopt},
      {"short number 999 is the last", "999;Rossi;06;1", DirectoryKind::kSystem,
       CDirEntry{999, 0x7FFF, "Rossi", "06", 0}},
      {"short number 1000", "1000;Rossi;06;1", DirectoryKind::kSystem, std::nullopt},
      {"overflow is not 5", "4294967301;Rossi;06;1", DirectoryKind::kSystem, std::nullopt},
      {"short number not digits", "5a;Rossi;06;1", DirectoryKind::kSystem, std::nullopt},
      {"negative", "-5;Rossi;06;1", DirectoryKind::kSystem, std::nullopt},
      {"few fields", "5;Rossi;06", DirectoryKind::kSystem, std::nullopt},
      {"empty name", "5;'';06;1", DirectoryKind::kSystem, std::nullopt},
      {"empty number", "5;Rossi; ;1", DirectoryKind::kSystem, std::nullopt},
      {"NUL in the line", "5;Ro\0ssi;06;1"s, DirectoryKind::kSystem, std::nullopt},
      {"private 99", "99;Casa;06;x", DirectoryKind::kPrivate,
       CDirEntry{99, 0x7FFF, "Casa", "06", 0}},
      {"private 100", "100;Casa;06;x", DirectoryKind::kPrivate, std::nullopt},
      {"private needs no area field", "7;Casa;06", DirectoryKind::kPrivate,
       CDirEntry{7, 0x7FFF, "Casa", "06", 0}},
  };
  for (const auto& c : cases) {
    ImportCounter counter;
    // The limits tried are 1000 for the system directory and 100 for the private one, so 999 and
    // 99 are the largest accepted.
    const uint32_t limit = c.kind == DirectoryKind::kSystem ? 1000 : 100;
    EXPECT_EQ(ParseImportLine(c.line, semi, c.kind, limit, counter), c.entry) << c.what;
  }
}

TEST(ImportLineTest, AnUnmappedFieldRefusesTheLine) {
  // What the dialog's checks catch must not reach past the fields when the
  // parser is called without them.
  struct Case {
    const char* what;
    ImportOptions options;
    DirectoryKind kind;
    bool accepted;
  };
  const Case cases[] = {
      {"no area, system", {',', false, true, false, 0, 1, 2, -1}, DirectoryKind::kSystem, false},
      {"no area, private", {',', false, true, false, 0, 1, 2, -1}, DirectoryKind::kPrivate, true},
      {"no name", {',', false, true, false, 0, -1, 2, 3}, DirectoryKind::kSystem, false},
      {"no number", {',', false, true, false, 0, 1, -1, 3}, DirectoryKind::kPrivate, false},
      {"no short number", {',', false, true, false, -1, 1, 2, 3}, DirectoryKind::kSystem, false},
      {"no short number, automatic",
       {',', false, true, true, -1, 1, 2, 3},
       DirectoryKind::kSystem,
       true},
  };
  for (const auto& c : cases) {
    ImportCounter counter;
    // Every case parses the same line, so only the mapping and the kind decide. A missing area
    // matters only for the system directory.
    EXPECT_EQ(ParseImportLine("5,Rossi,06,1", c.options, c.kind, 100, counter).has_value(),
              c.accepted)
        << c.what;
  }
}

TEST(ImportLineTest, FiveDigitShortNumbersStopAtTheLargestOwner) {
  ImportOptions o;
  ImportCounter counter;
  // Even with a limit above 65535, short numbers must still fit in 16 bits: 65535 passes and 65536
  // and 99999 are refused.
  EXPECT_EQ(ParseImportLine("65535,A,1,1", o, DirectoryKind::kSystem, 65536, counter)->shortNumber,
            65535);
  EXPECT_FALSE(ParseImportLine("65536,A,1,1", o, DirectoryKind::kSystem, 65536, counter));
  EXPECT_FALSE(ParseImportLine("99999,A,1,1", o, DirectoryKind::kSystem, 100000, counter));
  SetAutoNumber(o, true);
  PresetMapping(o, 3);
  // The automatic counter hits the same bound. 65535 is handed out, and the next line would need
  // 65536 and is refused.
  counter.next = 65535;
  EXPECT_TRUE(ParseImportLine("A,1,1", o, DirectoryKind::kSystem, 100000, counter));
  EXPECT_FALSE(ParseImportLine("B,2,1", o, DirectoryKind::kSystem, 100000, counter));
}

TEST(ImportLineTest, AutomaticNumbersCountAcceptedAndRangeRefusedLines) {
  ImportOptions o;
  SetAutoNumber(o, true);
  PresetMapping(o, 3);
  ImportCounter counter;
  std::vector<std::optional<uint16_t>> got;
  // Trace with limit 3. "A" gets 0. "bad" and "B" (area 0) are refused, and so is the line with an
  // empty name; none of these uses a number. "C" gets 1 and "D" gets 2. "E" would get 3, which is
  // not below the limit, so it is refused but still moves next to 4.
  for (const char* line : {"A,1,1", "bad", "B,2,0", "C,3,2", ",4,1", "D,5,1", "E,6,1"}) {
    auto e = ParseImportLine(line, o, DirectoryKind::kSystem, 3, counter);
    got.push_back(e ? std::optional<uint16_t>(e->shortNumber) : std::nullopt);
  }
  // Refused by their fields: no number used; refused by the range: used.
  EXPECT_EQ(got, (std::vector<std::optional<uint16_t>>{0, std::nullopt, std::nullopt, 1,
                                                       std::nullopt, 2, std::nullopt}));
  EXPECT_EQ(counter.next, 4u);
}

// Lines are split at LF, and a CR just before the LF is dropped. A lone CR stays in the line. A
// leading UTF-8 byte-order mark is skipped. A last line without LF is kept, and a final LF adds no
// empty line.
TEST(ImportLineTest, SplitsLinesAtLfWithOptionalCr) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"last line without end", "a\nb", {"a", "b"}},
      {"empty lines count", "a\n\n\r\nb\n", {"a", "", "", "b"}},
      {"lone CR stays", "a\rb\n", {"a\rb"}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a\n",
       {"a"}},
      {"long line", std::string(200000, 'x') + "\n", {std::string(200000, 'x')}},
  };
  for (const auto& c : cases) {
    const auto views = SplitLines(c.text);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.lines) << c.what;
  }
}

// ReadFirstLine gives 208 for a missing file and 207 for a file with no line end. Otherwise it
// gives 0 with the first line, CR and byte-order mark removed.
TEST(CsvFileTest, FirstLine) {
  TempDir dir;
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // nothing: no file
    FirstLine expected;
  };
  const Case cases[] = {
      {"no file", std::nullopt, {208, ""}},
      {"no line end", "5;Rossi;06;1", {207, ""}},
      {"CR LF", "a;b\r\nc\n", {0, "a;b"}},
      {"BOM", "\xEF\xBB\xBFNumero;Nome\n", {0, "Numero;Nome"}},
      {"0xFF is a letter", "Ha\xFFl;1\n", {0, "Ha\xFFl;1"}},
  };
  // Each case writes its own file name, so the "no file" case really finds nothing at its path.
  int i = 0;
  for (const auto& c : cases) {
    const std::string path = dir.File("f" + std::to_string(i++));
    if (c.bytes) WriteFile(path, *c.bytes);
    const FirstLine got = ReadFirstLine(path);
    EXPECT_EQ(got.messageId, c.expected.messageId) << c.what;
    EXPECT_EQ(got.text, c.expected.text) << c.what;
  }
}

// The entries are not in short-number order (12 before 3), so the export test can show they are
// written in the copy's own order.
DirectorySnapshot SampleCopy(DirectoryKind kind) {
  return DirectorySnapshot(kind, true, kind == DirectoryKind::kSystem ? 3 : 2, "7",
                           {{12, 0x4005, "Rossi", "0612", 2}, {3, 0, "Ha\xFFl", "P1", 15}});
}

// A header row is written only when asked for, and its texts follow the language, Italian by
// default. Areas are written 1-based (2 as 3, 15 as 16). The private export has no area column,
// and routing is never written.
TEST(CsvFileTest, ExportWritesTheCopyInItsOrder) {
  EXPECT_EQ(ExportText(SampleCopy(DirectoryKind::kSystem), true),
            "Numero breve;Nome;Numero di telefono;Area\n12;Rossi;0612;3\n3;Ha\xFFl;P1;16\n");
  EXPECT_EQ(ExportText(SampleCopy(DirectoryKind::kSystem), true, Language::English),
            "Short number;Name;Phone number;Area\n12;Rossi;0612;3\n3;Ha\xFFl;P1;16\n");
  EXPECT_EQ(ExportText(SampleCopy(DirectoryKind::kPrivate), false),
            "12;Rossi;0612\n3;Ha\xFFl;P1\n");
}

TEST(CsvFileTest, ExportedFileReimportsTheSameEntries) {
  TempDir dir;
  const std::string path = dir.File("out.csv");
  const auto copy = SampleCopy(DirectoryKind::kSystem);
  ASSERT_EQ(ExportDirectory(copy, path, true), ExportResult::kOk);
  ImportOptions o;
  o.separator = ';';
  o.header = true;
  const std::string text = ReadFile(path);
  const auto lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 3u);
  ImportCounter counter;
  // Starting at 1 skips the header row. Each data line must parse back to its entry, apart from
  // routing.
  for (size_t i = 1; i < lines.size(); ++i) {
    auto e = ParseImportLine(lines[i], o, DirectoryKind::kSystem, 1000, counter);
    ASSERT_TRUE(e) << lines[i];
    CDirEntry expected = copy.Entries()[i - 1];
    expected.routing = kRoutingDefault;  // routing is not exported
    EXPECT_EQ(*e, expected);
  }
  // A new export file can be read by others.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);
  // A file replaced by an export keeps its mode.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(ExportDirectory(copy, path, false), ExportResult::kOk);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(path), "12;Rossi;0612;3\n3;Ha\xFFl;P1;16\n");
}

// 2000 rows of about 50 bytes each are far over the 4096-byte limit. SIGXFSZ is ignored so that
// going over the limit becomes a write error instead of ending the process. Both the limit and the
// handler are put back straight after the export.
TEST(CsvFileTest, AFailedExportKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("keep.csv");
  WriteFile(path, "old contents\n");
  std::vector<CDirEntry> many;
  for (uint16_t n = 0; n < 2000; ++n) many.push_back({n, 0, std::string(40, 'n'), "0612345", 0});
  const DirectorySnapshot big(DirectoryKind::kSystem, true, 4, "", many);

  // A file size limit makes the write fail part-way, as a full disk does.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const ExportResult r = ExportDirectory(big, path, false);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, oldHandler);

  // The write failure gives message 210, and the old contents are still in place. The folder holds
  // exactly one entry, so no other file is left there.
  EXPECT_EQ(r, ExportResult::kWriteFailed);
  EXPECT_EQ(ExportMessageId(r), 210);
  EXPECT_EQ(ReadFile(path), "old contents\n");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("")), fs::directory_iterator()), 1);

  // A path whose folder does not exist cannot be opened and gives 208, the same id as a missing
  // file when reading.
  EXPECT_EQ(ExportDirectory(big, dir.File("missing/x.csv"), false), ExportResult::kCannotOpen);
  EXPECT_EQ(ExportMessageId(ExportResult::kCannotOpen), 208);
}

}  // namespace
}  // namespace zy
