// The room status panel without pixels: its order and its export file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "hotel/RoomText.h"
#include "hotel/RoomView.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

// Builds a check-in row with six column texts. The start column is overwritten with the date as
// dd/mm/yy hh:mm:ss, so the year 2026 shows as "26".
CRoomEntry Row(std::string room, std::string description, ChargeDateTime t, int64_t time,
               std::string user = "") {
  CRoomEntry e;
  e.code = kRoomEventCheckIn;
  e.local = t;
  e.time = time;
  e.columnTexts = {std::move(room), std::move(description), "", std::move(user), "", ""};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", t.day, t.month, t.year % 100,
                t.hour, t.minute, t.second);
  e.columnTexts[kRoomColStart] = buf;
  return e;
}

// The list is out of order on purpose. Its two 101-A rows come check-out first, which the stable
// sorts must keep.
std::vector<CRoomEntry> Sample() {
  return {
      Row("102-B", "check-in", {2026, 3, 5, 9, 0, 0}, 1772701200),    // 05/03
      Row("101-A", "check-out", {2026, 2, 28, 9, 0, 0}, 1772269200),  // 28/02
      Row("101-A", "check-in", {2026, 2, 20, 9, 0, 0}, 1771578000, "u"),
      Row("103-C", "check-in", {2026, 3, 1, 9, 0, 0}, 1772355600),
  };
}

std::string Order(const RoomView& v, int column) {
  std::string s;
  for (size_t r = 0; r < v.RowCount(); ++r) s += v.Text(r, column) + "|";
  return s;
}

TEST(RoomViewTest, SortsStablyWithDirectionAndTheStartByTime) {
  RoomView v(Sample());
  // Room ascending; the two of 101 keep their list order.
  EXPECT_EQ(Order(v, kRoomColDescription), "check-out|check-in|check-in|check-in|");
  v.ClickColumn(kRoomColRoom);  // again: descending, equal rows still in list order
  EXPECT_EQ(Order(v, kRoomColRoom), "103-C|102-B|101-A|101-A|");
  // Rows that tie keep their original list order, not the order shown before the click: the 101-A
  // check-out still comes first.
  EXPECT_EQ(Order(v, kRoomColDescription), "check-in|check-in|check-out|check-in|");
  // "Inizio" by time: as text 05/03 would come before 28/02.
  v.ClickColumn(kRoomColStart);
  EXPECT_TRUE(v.Ascending());
  EXPECT_EQ(Order(v, kRoomColStart),
            "20/02/26 09:00:00|28/02/26 09:00:00|01/03/26 09:00:00|05/03/26 09:00:00|");
  v.ClickColumn(kRoomColStart);
  EXPECT_EQ(Order(v, kRoomColStart),
            "05/03/26 09:00:00|01/03/26 09:00:00|28/02/26 09:00:00|20/02/26 09:00:00|");
  // Other columns compare as bytes.
  v.ClickColumn(kRoomColDescription);
  // "check-in" sorts before "check-out" ('i' before 'o'). The three check-ins keep the original
  // list order 102, 101, 103, not the order of the previous start sort.
  EXPECT_EQ(Order(v, kRoomColRoom), "102-B|101-A|103-C|101-A|");
  v.ClickColumn(7);  // no such column: nothing changes
  EXPECT_EQ(v.SortColumn(), kRoomColDescription);
}

TEST(RoomViewTest, AnEventWithoutARealTimeSortsAfterTheRest) {
  std::vector<CRoomEntry> rows = Sample();
  // Month 13 and no time value make this row have no real time. It is inserted first so that its
  // final place cannot come from list order.
  CRoomEntry bad = Row("104-D", "check-in", {2026, 13, 1, 9, 0, 0}, 0);
  bad.time.reset();
  rows.insert(rows.begin(), bad);
  RoomView v(std::move(rows));
  v.ClickColumn(kRoomColStart);
  EXPECT_EQ(Order(v, kRoomColRoom), "101-A|101-A|103-C|102-B|104-D|");
}

class RoomExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder takes the process id and the test name, so separate runs and tests never collide.
    dir = fs::temp_directory_path() /
          ("zy-room-export-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir;
};

TEST_F(RoomExportTest, ByteExactWithAndWithoutHeader) {
  const RoomView v(Sample());
  const fs::path file = dir / "stato.csv";
  const struct {
    ExportHeaderChoice choice;
    Language language;
    const char* header;
  } cases[] = {
      {ExportHeaderChoice::kYes, Language::Italian,
       "Interno;Descrizione;Inizio;WiFi:user;Password;Descrizione\n"},
      {ExportHeaderChoice::kYes, Language::English,
       "Extension;Description;Start;WiFi:user;Password;Description\n"},
      {ExportHeaderChoice::kNo, Language::Italian, ""},
  };
  // The rows are in the view's opening room order, and the two 101-A rows keep their list order.
  const std::string rows =
      "101-A;check-out;28/02/26 09:00:00;;;\n"
      "101-A;check-in;20/02/26 09:00:00;u;;\n"
      "102-B;check-in;05/03/26 09:00:00;;;\n"
      "103-C;check-in;01/03/26 09:00:00;;;\n";
  for (const auto& c : cases) {
    // The same file is overwritten by each case. kNo writes no header line.
    ASSERT_EQ(v.Export(file.string(), c.language, [&] { return c.choice; }),
              ChargeExportResult::kOk);
    EXPECT_EQ(Read(file), c.header + rows);
  }
  // A cell is cut at 255 characters.
  std::vector<CRoomEntry> longRow = {Row(std::string(300, 'x'), "d", {2026, 1, 1, 0, 0, 0}, 0)};
  // An empty callback writes no header, as the expected text shows.
  ASSERT_EQ(RoomView(longRow).Export(file.string(), Language::Italian, {}),
            ChargeExportResult::kOk);
  EXPECT_EQ(Read(file), std::string(255, 'x') + ";d;01/01/26 00:00:00;;;\n");
  // Only the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(RoomExportTest, CancelAFailedWriteAndABadPlaceKeepTheOldFile) {
  const fs::path file = dir / "stato.csv";
  std::ofstream(file) << "old contents\n";
  std::vector<CRoomEntry> many;
  // 2000 rows of about 36 bytes each come to about 72000 bytes, well above the 4096-byte limit set
  // below.
  for (int i = 0; i < 2000; ++i) many.push_back(Row("101-A", "check-in", {2026, 1, 1, 0, 0, 0}, 0));
  const RoomView v(std::move(many));

  // Cancelling at the header question must leave the old contents as they were.
  EXPECT_EQ(v.Export(file.string(), Language::Italian, [] { return ExportHeaderChoice::kCancel; }),
            ChargeExportResult::kCancelled);
  EXPECT_EQ(Read(file), "old contents\n");

  // A folder that does not exist cannot be opened.
  EXPECT_EQ(v.Export((dir / "missing" / "x.csv").string(), Language::Italian, {}),
            ChargeExportResult::kCannotOpen);

  // A file size limit makes the write fail half way.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that going over the size limit makes the write fail instead of ending
  // the process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ChargeExportResult r = v.Export(file.string(), Language::Italian, {});
  // The limit and the handler are restored before the result is checked.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(r, ChargeExportResult::kWriteFailed);
  EXPECT_EQ(Read(file), "old contents\n");
  // A failed write must also remove its temporary file, leaving only the old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "the temporary is removed";
}

}  // namespace
}  // namespace zy
