/*
 * Table-driven checks of ParseSmsList and of the report file names. ParseSmsList splits raw bytes
 * into lines and takes a name and a number at the first ';'. It turns a leading '+' into "00", a
 * comma into 'P', and drops blanks and quotes. It keeps the recipients of accepted lines in order,
 * and records refused lines by one-based index along with the count of lines read.
 */
#include "messaging/SmsList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zy {
namespace {

// One table row: the input bytes, the expected recipients in order, the one-based indices of
// refused lines, and how many lines were counted.
struct ListCase {
  const char* what;
  std::string bytes;
  std::vector<SmsRecipient> recipients;
  std::vector<size_t> refused;
  // A final line feed ends the last line rather than opening a new one, so "A;1\nB;2\n" counts 2
  // while a lone "\n" counts 1.
  size_t lines;
};

class SmsListLines : public testing::TestWithParam<ListCase> {};

TEST_P(SmsListLines, GivesRecipientsRefusedLinesAndCount) {
  const ListCase& c = GetParam();
  const SmsList list = ParseSmsList(c.bytes);
  EXPECT_EQ(list.recipients, c.recipients) << c.what;
  EXPECT_EQ(list.refusedLines, c.refused) << c.what;
  EXPECT_EQ(list.linesRead, c.lines) << c.what;
}

// The two lengths pin kMaxSmsNumber from both sides: one digit over is refused, exactly the limit
// is kept.
const std::string kLongNumber(kMaxSmsNumber + 1, '5');
const std::string kLongestNumber(kMaxSmsNumber, '5');
const std::string kLongName(2000, 'n');

// Cases are named by index because the descriptions hold spaces and punctuation, which gtest does
// not accept in parameter names.
INSTANTIATE_TEST_SUITE_P(
    Table, SmsListLines,
    testing::Values(
        ListCase{"plus, comma and blanks",
                 "Rossi;+39 333,123 4567",
                 {{"Rossi", "0039333P1234567"}},
                 {},
                 1},
        ListCase{"no separator", "Rossi\nBianchi;12", {{"Bianchi", "12"}}, {1}, 2},
        ListCase{"name and separator only", "Rossi;\nBianchi;12", {{"Bianchi", "12"}}, {1}, 2},
        ListCase{"empty name", ";12\n\"\";34", {}, {1, 2}, 2},
        ListCase{"blanks only as the number", "Rossi; ' \"", {}, {1}, 1},
        ListCase{"empty line in the middle", "A;1\n\nB;2", {{"A", "1"}, {"B", "2"}}, {2}, 3},
        ListCase{"CR LF", "A;1\r\nB;2\r\n", {{"A", "1"}, {"B", "2"}}, {}, 2},
        ListCase{"final line feed adds no line", "A;1\nB;2\n", {{"A", "1"}, {"B", "2"}}, {}, 2},
        ListCase{"no final line feed", "A;1\nB;2", {{"A", "1"}, {"B", "2"}}, {}, 2},
        ListCase{"two final line feeds: one empty line", "A;1\n\n", {{"A", "1"}}, {2}, 2},
        ListCase{"empty file", "", {}, {}, 0},
        ListCase{"a lone line feed is one empty line", "\n", {}, {1}, 1},
        ListCase{
            "quotes removed from both", "\"O'Brien\";'+44' \"20\"", {{"OBrien", "004420"}}, {}, 1},
        ListCase{"only the first separator splits", "A;1;2", {{"A", "1;2"}}, {}, 1},
        ListCase{"a 2,000-character name is kept", kLongName + ";1", {{kLongName, "1"}}, {}, 1},
        ListCase{"a number too long for one frame is refused",
                 "A;" + kLongNumber + "\nB;2",
                 {{"B", "2"}},
                 {1},
                 2},
        ListCase{
            "the longest number that fits", "A;" + kLongestNumber, {{"A", kLongestNumber}}, {}, 1},
        ListCase{"a 2,000-character line without separator", std::string(2000, 'x'), {}, {1}, 1},
        ListCase{"Windows-1252 letters kept", "Citt\xe0;1", {{"Citt\xe0", "1"}}, {}, 1},
        ListCase{"a lone CR is dropped", "A;1\r", {{"A", "1"}}, {}, 1}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::to_string(info.index); });

struct PathCase {
  std::string list;
  std::string report;
};

TEST(SmsReportPaths, ListReportBesideTheListWithoutExtension) {
  // Only the last extension is stripped ("a.b.txt" keeps "a.b"), and the report sits in the list's
  // folder, or carries no folder when the list has none.
  const std::vector<PathCase> cases = {
      {"/data/lists/clienti.txt", "/data/lists/Invio sms a - clienti -.log"},
      {"/data/lists/a.b.txt", "/data/lists/Invio sms a - a.b -.log"},
      {"/data/lists/noext", "/data/lists/Invio sms a - noext -.log"},
      {"clienti.txt", "Invio sms a - clienti -.log"},
  };
  for (const PathCase& c : cases) EXPECT_EQ(ListReportPath(c.list), c.report) << c.list;
}

TEST(SmsReportPaths, AreaReportNamesTheZeroBasedArea) {
  EXPECT_EQ(AreaReportPath("/home/u/data", 2), "/home/u/data/Invio sms a area - 2 -.log");
  // A trailing slash on the folder gives no doubled slash, and the area number is written as
  // passed.
  EXPECT_EQ(AreaReportPath("/home/u/data/", 0), "/home/u/data/Invio sms a area - 0 -.log");
}

}  // namespace
}  // namespace zy
