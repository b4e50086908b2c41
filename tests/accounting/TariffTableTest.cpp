// The tariff table parser and loader: what each kind of line gives, which
// lines are errors, the line numbers of message 401, and the file checks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "accounting/TariffTable.h"
#include "base/StringIds.h"
#include "base/StringTable.h"

namespace zy {
namespace {

// The table as `zyphone-cli tariff check` prints it, one item a line.
std::string Dump(const TariffTable& t) {
  // Dump prints by list, not in file order: all outgoing classes, then all incoming ones, then
  // outgoing bands, incoming bands and holidays. So in SameNameAndDirectionMergeIdsAdvance the
  // outgoing class 3 comes before the incoming class 1.
  std::string out;
  // snprintf never writes past these 96 bytes; a longer line would be cut short, not overflow.
  char line[96];
  // Loops over pointers to the two class lists so that one body prints both directions.
  for (const auto* classes : {&t.outgoingClasses, &t.incomingClasses}) {
    for (const CPrefix& c : *classes) {
      // The space before the prefixes stays even when there are none, so a class with an empty
      // prefix field dumps as "class 1 out B " before its newline.
      out += "class " + std::to_string(c.classId) + (c.incoming ? " in " : " out ") + c.name + " ";
      // Empty prefixes keep their separators, so "00,,01" comes back exactly as written.
      for (size_t i = 0; i < c.prefixes.size(); ++i) out += (i ? "," : "") + c.prefixes[i];
      out += "\n";
    }
  }
  for (const auto* bands : {&t.outgoingBands, &t.incomingBands}) {
    for (const CCharge& b : *bands) {
      // start and end hold the hour in the high byte and the minutes in the low one: 18.30 is (18
      // << 8) | 30 = 4638 and prints as "18.30". The day mask prints in hex; in these cases DO
      // gives 0x01, LU 0x02 and LU MA 0x06.
      std::snprintf(line, sizeof line, "band %u %s %02u.%02u-%02u.%02u 0x%02x %u %u\n", b.classId,
                    b.incoming ? "in" : "out", b.start >> 8, b.start & 0xFFu, b.end >> 8,
                    b.end & 0xFFu, b.dayMask, b.fixed, b.rate);
      out += line;
    }
  }
  for (const CHoliday& h : t.holidays) {
    // Day first, then month, each padded to two digits.
    std::snprintf(line, sizeof line, "holiday %02u/%02u\n", h.day, h.month);
    out += line;
  }
  return out;
}

// Joins line numbers with commas and no spaces, the form compared against "errors N,M".
std::string Lines(const std::vector<uint32_t>& lines) {
  std::string s;
  for (uint32_t n : lines) s += (s.empty() ? "" : ",") + std::to_string(n);
  return s;
}

// One parser case: the text, the two direction flags passed to ParseTariffTable and the expected
// outcome.
struct ParseCase {
  const char* name;
  std::string text;
  // With a direction off, its classes and bands drop out of the table and its band lines go
  // unchecked. Class lines are still validated ("1;B;2x" fails with incoming off), and a band
  // naming no class is still an error.
  bool outgoing;
  bool incoming;
  // The table on success, or "errors N,M".
  std::string expected;
};

// The first line is a heading and is never parsed: in BandLineAsHeadingIsSkipped a valid band line
// there is skipped, and in HeadingOnly "0;A;00" leaves an empty table.
constexpr const char* kHead = "Tipo;Nome;Prefissi\n";
// A std::string, so that H + "..." concatenates.
const std::string H = kHead;

const ParseCase kParseCases[] = {
    {"HeadingOnly", "0;A;00", true, true, ""},
    {"BandLineAsHeadingIsSkipped", "2;A;x;08.00;18.00;LU;1;2\n0;A;00\n", true, true,
     "class 0 out A 00\n"},
    {"OneOfEach",
     H + "0;Intl;00\n1;Room;2\n2;Intl;-;08.00;18:30;LU MA;500;1500\n2;Room;x;22.00;06.00;DO;0;60\n"
         "3;a;b;c;d;e;f;g;25;12\n",
     true, true,
     "class 0 out Intl 00\nclass 1 in Room 2\nband 0 out 08.00-18.30 0x06 500 1500\n"
     "band 1 in 22.00-06.00 0x01 0 60\nholiday 25/12\n"},
    {"ClassAfterItsBandIsAnError", H + "2;A;x;08.00;18.00;LU;1;2\n0;A;00\n", true, true,
     "errors 2"},
    {"SameNameAndDirectionMergeIdsAdvance",
     H + "0;A;00\n1;A;5\n0;A;01\n0;C;7\n2;A;-;08.00;18.00;LU;1;2\n", true, true,
     "class 0 out A 00,01\nclass 3 out C 7\nclass 1 in A 5\nband 0 out 08.00-18.00 0x02 1 2\n"},
    {"NamesAreCaseSensitive", H + "0;A;00\n0;a;01\n", true, true,
     "class 0 out A 00\nclass 1 out a 01\n"},
    {"ErrorsGiveTheirIdsBack", H + "0;A;0x\n0;B;1\n", true, true, "errors 2"},
    {"EmptyPrefixesStay", H + "0;A;00,,01\n0;B;\n", true, true,
     "class 0 out A 00,,01\nclass 1 out B \n"},
    {"EmptyTypeIsZero", H + ";A;00\n", true, true, "class 0 out A 00\n"},
    {"LeadingZerosInTheType", H + "0001;A;00\n", true, true, "class 0 in A 00\n"},
    {"TypeAboveThree", H + "4;A;00\n", true, true, "errors 2"},
    {"TypeNotDigits", H + "x;A;00\n", true, true, "errors 2"},
    {"TypeWithoutSemicolon", H + "0\n", true, true, "errors 2"},
    {"HugeTypeDoesNotWrap", H + "4294967296;A;00\n", true, true, "errors 2"},
    {"PrefixWithALetter", H + "0;A;00a\n", true, true, "errors 2"},
    {"NameWithoutSemicolon", H + "0;A\n", true, true, "errors 2"},
    {"RestAfterTheLastSemicolonIgnored", H + "0;A;00;what ever\n3;;;;;;;;1;1;x\n", true, true,
     "class 0 out A 00\nholiday 01/01\n"},
    {"BlankLinesAreSkipped", H + "\n0;A;00\n\n", true, true, "class 0 out A 00\n"},
    {"MinutesFiftyNine", H + "0;A;0\n2;A;x;08.59;255.00;LU;0;0\n", true, true,
     "class 0 out A 0\nband 0 out 08.59-255.00 0x02 0 0\n"},
    {"MinutesSixty", H + "0;A;0\n2;A;x;08.60;09.00;LU;0;0\n", true, true, "errors 3"},
    {"MinutesNoWrap", H + "0;A;0\n2;A;x;08.00;09.316;LU;0;0\n", true, true, "errors 3"},
    {"HoursOver255", H + "0;A;0\n2;A;x;256.00;09.00;LU;0;0\n", true, true, "errors 3"},
    {"TimeWithoutSeparator", H + "0;A;0\n2;A;x;0800;09.00;LU;0;0\n", true, true, "errors 3"},
    {"DayCodesEitherCase", H + "0;A;0\n2;A;x;0.0;1.0;lu Ma mE gi VE sa do fe;0;0\n", true, true,
     "class 0 out A 0\nband 0 out 00.00-01.00 0xff 0 0\n"},
    {"DayCodeOneLetter", H + "0;A;0\n2;A;x;0.0;1.0;LU M;0;0\n", true, true, "errors 3"},
    {"DayCodeThreeLetters", H + "0;A;0\n2;A;x;0.0;1.0;LUN;0;0\n", true, true, "errors 3"},
    {"DayCodeUnknown", H + "0;A;0\n2;A;x;0.0;1.0;XY;0;0\n", true, true, "errors 3"},
    {"DayCodesWithAComma", H + "0;A;0\n2;A;x;0.0;1.0;LU,MA;0;0\n", true, true, "errors 3"},
    {"FixedAndRateAt65535", H + "0;A;0\n2;A;x;0.0;1.0;LU;65535;65535\n", true, true,
     "class 0 out A 0\nband 0 out 00.00-01.00 0x02 65535 65535\n"},
    {"FixedOver65535", H + "0;A;0\n2;A;x;0.0;1.0;LU;65536;1\n", true, true, "errors 3"},
    {"RateThatWouldWrapTo1", H + "0;A;0\n2;A;x;0.0;1.0;LU;1;4294967297\n", true, true, "errors 3"},
    {"RateNotDigits", H + "0;A;0\n2;A;x;0.0;1.0;LU;1;1,5\n", true, true, "errors 3"},
    {"BandOfUnknownClass", H + "0;A;0\n2;B;x;0.0;1.0;LU;1;1\n", true, true, "errors 3"},
    {"BandMissingFields", H + "0;A;0\n2;A;x;0.0;1.0\n", true, true, "errors 3"},
    {"UnchargedDirectionDroppedUnchecked", H + "0;A;0\n1;B;2\n2;A;rubbish\n2;B;x;0.0;1.0;LU;1;1\n",
     false, true, "class 1 in B 2\nband 1 in 00.00-01.00 0x02 1 1\n"},
    {"UnchargedDirectionStillNeedsTheClass", H + "0;A;0\n2;Z;rubbish\n", false, true, "errors 3"},
    {"UnchargedClassesStillChecked", H + "1;B;2x\n", true, false, "errors 2"},
    {"NeitherDirection", H + "0;A;0\n1;B;1\n3;;;;;;;;1;5\n", false, false, "holiday 01/05\n"},
    {"Feb29", H + "3;;;;;;;;29;2\n", true, true, "holiday 29/02\n"},
    {"Feb30", H + "3;;;;;;;;30;2\n", true, true, "errors 2"},
    {"Apr30", H + "3;;;;;;;;30;4\n", true, true, "holiday 30/04\n"},
    {"Apr31", H + "3;;;;;;;;31;4\n", true, true, "errors 2"},
    {"Nov31", H + "3;;;;;;;;31;11\n", true, true, "errors 2"},
    {"Dec31", H + "3;;;;;;;;31;12\n", true, true, "holiday 31/12\n"},
    {"Day32", H + "3;;;;;;;;32;1\n", true, true, "errors 2"},
    {"DayZero", H + "3;;;;;;;;0;1\n", true, true, "errors 2"},
    {"Month13", H + "3;;;;;;;;1;13\n", true, true, "errors 2"},
    {"MonthThatWouldWrapTo1", H + "3;;;;;;;;1;257\n", true, true, "errors 2"},
    {"DayThatWouldWrapTo1", H + "3;;;;;;;;257;1\n", true, true, "errors 2"},
    {"HolidayTooFewFields", H + "3;;;;;;1;1\n", true, true, "errors 2"},
    {"LastLineWithoutEndOrSemicolon", H + "0;A;0\n2;A;x;0.0;1.0;LU;500;1500", true, true,
     "class 0 out A 0\nband 0 out 00.00-01.00 0x02 500 1500\n"},
    {"LastLineCutShort", H + "0;A;0\n2;A;x;0.0", true, true, "errors 3"},
    {"CrLf", "Head\r\n0;A;00\r\n2;A;x;08.00;18.00;LU;500;1500\r\n3;;;;;;;;1;1\r\n", true, true,
     "class 0 out A 00\nband 0 out 08.00-18.00 0x02 500 1500\nholiday 01/01\n"},
    {"CrLfOnTheLastLineWithoutLf", "Head\r\n0;A;00\r", true, true, "class 0 out A 00\n"},
    {"ErrorsOnLines3And7", H + "0;A;0\n0;B;x\n0;C;1\n0;D;2\n0;E;3\n9;F;4\n0;G;5\n", true, true,
     "errors 3,7"},
};

// Parameterised over kParseCases; each case runs as its own test named after it.
class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesTheTableOrTheLinesInError) {
  const ParseCase& c = GetParam();
  // Parses text held in memory; the file checks are in TariffFileTest.
  const TariffLoadResult r = ParseTariffTable(c.text, c.outgoing, c.incoming);
  // A failed parse must report exactly LineErrors and the lines; a successful one lists no lines.
  // So "" in HeadingOnly means success with an empty table.
  if (r.ok()) {
    EXPECT_TRUE(r.errorLines.empty());
    EXPECT_EQ(Dump(r.table), c.expected);
  } else {
    EXPECT_EQ(r.status, TariffLoadStatus::LineErrors);
    EXPECT_EQ("errors " + Lines(r.errorLines), c.expected);
  }
}

// The generator uses each case's name, so names must stay unique and use only the letters, digits
// and underscores gtest accepts.
INSTANTIATE_TEST_SUITE_P(Lines, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TariffTable, AnErrorDropsOnlyItsLineAndGivesItsIdBack) {
  const TariffLoadResult r = ParseTariffTable(H + "0;A;0x\n0;B;1\n0;B;2\n", true, true);
  ASSERT_EQ(r.status, TariffLoadStatus::LineErrors);
  // What parsed is there, numbered as if the bad line had not been.
  EXPECT_EQ(Dump(r.table), "class 0 out B 1,2\n");
}

TEST(TariffTable, Message401ListsTheLinesInBothLanguages) {
  const TariffLoadResult r = ParseTariffTable(H + "x\n0;A;0\n0;B;x\n", true, true);
  ASSERT_EQ(r.StringId(), kStrTariffLineErrors);
  EXPECT_EQ(r.Message(Language::Italian),
            "Sono stati riscontrati degli errori alla/e linea/e: 2,4");
  // The same list, in the same form, after the English text.
  EXPECT_EQ(r.Message(Language::English), "Errors were found on line(s): 2,4");
}

TEST(TariffTable, AVeryLongListOfLinesIsCut) {
  std::string text = H;
  for (int i = 0; i < 5000; ++i) text += "x\n";
  const TariffLoadResult r = ParseTariffTable(text, true, true);
  // errorLines keeps every line; only the message is cut.
  ASSERT_EQ(r.errorLines.size(), 5000u);
  const std::string m = r.Message(Language::Italian);
  std::string expected;
  for (size_t i = 0; i < kMaxListedErrorLines; ++i)
    expected += (i ? "," : "") + std::to_string(i + 2);
  EXPECT_EQ(m, "Sono stati riscontrati degli errori alla/e linea/e: " + expected + ",...");
}

// Each test gets a fresh directory under the system temp path, removed with its contents
// afterwards.
class TariffFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's writable buffer;
    // afterwards the string holds the created name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-tariff-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Binary mode lets "\n" and "\r\n" reach the file unchanged. The temporary stream is destroyed,
  // and so flushed and closed, at the end of the statement, before the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::filesystem::path dir;
};

TEST_F(TariffFileTest, LoadsAFile) {
  const TariffLoadResult r =
      LoadTariffTable(Write("t.csv", H + "0;A;00\n2;A;x;0.0;1.0;LU;1;2\n"), true, true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(Dump(r.table), "class 0 out A 00\nband 0 out 00.00-01.00 0x02 1 2\n");
}

TEST_F(TariffFileTest, MissingFileIs397) {
  // The directory exists but the file does not, so opening fails.
  const TariffLoadResult r = LoadTariffTable((dir / "none.csv").string(), true, true);
  EXPECT_EQ(r.status, TariffLoadStatus::OpenFailed);
  EXPECT_EQ(r.Message(Language::Italian),
            "Impossibile aprire la tabella degli addebiti selezionata");
}

TEST_F(TariffFileTest, UnreadableOrOversizedFileIs399) {
  // A folder opens but does not read.
  const TariffLoadResult folder = LoadTariffTable(dir.string(), true, true);
  EXPECT_EQ(folder.status, TariffLoadStatus::ReadFailed);
  // ReadFailed has its own message, distinct from the one for OpenFailed.
  EXPECT_EQ(folder.Message(Language::Italian),
            "Errore durante la lettura della tabella addebiti selezionata");

  // One byte over the limit (a sparse file), and exactly the limit.
  const std::string big = Write("big.csv", H);
  // resize_file pads with zero bytes; one byte past kMaxTariffFileSize is refused as a read
  // failure before any parsing.
  std::filesystem::resize_file(big, kMaxTariffFileSize + 1);
  EXPECT_EQ(LoadTariffTable(big, true, true).status, TariffLoadStatus::ReadFailed);
  std::filesystem::resize_file(big, kMaxTariffFileSize);
  // NUL bytes after the heading are a line of errors, not a read failure.
  EXPECT_EQ(LoadTariffTable(big, true, true).status, TariffLoadStatus::LineErrors);
}

}  // namespace
}  // namespace zy
