// "Stato camera/e:" against the simulator: the panel's rows, sort with its
// arrow, export (header question with No as default), printout read back
// with pdftotext, a PBX that does not answer, and the charge records a
// clearing query brings.
//
// With ZY_SCREENSHOT_DIR set (and a real display, e.g. under Xvfb), the
// Screenshots case writes pictures of the panel in both languages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "hotel/RoomEntry.h"
#include "hotel/gui/ProomDlg.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Looks up a string id in the current UI language, so expected texts follow the active language.
QString Text(int id) { return ui::UiLanguage::Instance().Text(id); }

class ProomDlgTest : public SimLinkTest {
 protected:
  void SetUp() override { TestApp(); }
  // Switches back to Italian before the base teardown, even when a test stops partway, because
  // other tests expect Italian texts.
  void TearDown() override {
    if (ui::UiLanguage::Instance().IsEnglish()) ui::UiLanguage::Instance().SwitchToItalian();
    SimLinkTest::TearDown();
  }

  // Sets up operator "Centralino" and rooms 101 and 102 (ids 0x30 and 0x31), both occupied. It
  // adds three room events: check-in of 101 on 05/03, check-in of 102 on 28/02, and an alarm for
  // 101 on 05/03 at 22:00. It also gives 101 credentials and one charge of 450, then logs in and
  // loads extensions.
  void Start() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Centralino";
    op.grants.operatorFlag = true;
    for (uint16_t i = 0; i < 2; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.name = "Camera " + std::to_string(101 + i);
      r.flags = "10";
      s.AddRoom(r.id, pbxsim::RoomState::kOccupied);
    }
    // As text "05/03" would sort before "28/02".
    s.AddRoomEvent(pbxsim::MakeRoomEvent(0x30, pbxsim::code::kRoomCheckIn, {2026, 3, 5, 9, 0, 0}));
    s.AddRoomEvent(pbxsim::MakeRoomEvent(0x31, pbxsim::code::kRoomCheckIn, {2026, 2, 28, 9, 0, 0}));
    // Shown as "Sveglia 06:05 impostata da Centralino": hour and minute zero-padded, followed by
    // the actor's name.
    pbxsim::RoomAlarm alarm;
    alarm.result = 4;
    alarm.hour = 6;
    alarm.minute = 5;
    alarm.actor = "Centralino";
    s.AddRoomEvent(
        pbxsim::MakeRoomEvent(0x30, pbxsim::code::kRoomAlarm, {2026, 3, 5, 22, 0, 0}, "", alarm));
    s.SetRoomCredentials(0x30, "ospite101", "segreto", "2");
    s.AddCharge(pbxsim::ChargeOrCredit(0x30, {2026, 3, 6, 8, 0, 0}, false, "101", 450, 3));
    // Registration happens only while the link's handlers are not yet sealed.
    if (!link.Handlers().Sealed()) {
      ASSERT_TRUE(RegisterRoomHandlers(link, rooms));
      ASSERT_TRUE(RegisterChargeHandlers(link, charges, charging, extensions));
    }
    StartWith(std::move(s), 300ms);
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
  }

  // Builds the panel for both rooms and runs Load at once. The panel is returned even when Load
  // fails, and the result goes to loaded when a pointer is given.
  std::unique_ptr<CProomDlg> Panel(bool clear, bool* loaded = nullptr) {
    auto panel = std::make_unique<CProomDlg>(RoomPanelContext{link, rooms, charges, extensions, {}},
                                             std::vector<uint16_t>{0x30, 0x31}, clear);
    const bool ok = panel->Load();
    if (loaded) *loaded = ok;
    return panel;
  }

  // Reads the display text down one column in the view's current row order, so it reflects
  // sorting.
  static QStringList Column(const CProomDlg& p, int column) {
    QStringList out;
    const QAbstractItemModel* m = p.Table()->model();
    for (int r = 0; r < m->rowCount(); ++r) out << m->data(m->index(r, column)).toString();
    return out;
  }

  CRoomInfo rooms;
  CChargeInfo charges;
  CChargeData charging;
  CExtInfo extensions;
};

TEST_F(ProomDlgTest, RowsSortWithArrowsAndReadOnly) {
  Start();
  MessageBoxRecorder boxes;
  bool loaded = false;
  auto panel = Panel(false, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(boxes.calls.empty());
  // Each room appears as number-name, separated by spaces.
  EXPECT_EQ(panel->windowTitle(), "Stato camera/e: 101-Camera 101 102-Camera 102");
  const QAbstractItemModel* m = panel->Table()->model();
  ASSERT_EQ(m->columnCount(), 6);
  QStringList headers;
  for (int c = 0; c < 6; ++c) headers << m->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, QStringList({"Interno", "Descrizione", "Inizio", "WiFi:user", "Password",
                                  "Descrizione"}));
  // Sorted on column 0 ascending at first: 101's check-in and alarm rows come before 102's
  // check-in row.
  EXPECT_EQ(Column(*panel, 0), QStringList({"101-Camera 101", "101-Camera 101", "102-Camera 102"}));
  EXPECT_EQ(Column(*panel, 1),
            QStringList({"check-in", "Sveglia 06:05 impostata da Centralino", "check-in"}));
  // Only the room with credentials and its check-in shows them.
  EXPECT_EQ(Column(*panel, 3), QStringList({"ospite101", "", ""}));
  EXPECT_EQ(Column(*panel, 4), QStringList({"segreto", "", ""}));
  EXPECT_TRUE(panel->ExportButton()->isEnabled());
  EXPECT_TRUE(panel->PrintButton()->isEnabled());
  QHeaderView* header = panel->Table()->horizontalHeader();
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

  // "Inizio" sorts by time: 28/02 first.
  emit header->sectionClicked(2);
  EXPECT_EQ(Column(*panel, 2),
            QStringList({"28/02/26 09:00:00", "05/03/26 09:00:00", "05/03/26 22:00:00"}));
  EXPECT_EQ(header->sortIndicatorSection(), 2);
  emit header->sectionClicked(2);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(Column(*panel, 2).first(), "05/03/26 22:00:00");

  // Read only: param2 1, nothing cleared, no charge records kept.
  for (const auto& f : sim->Received()) {
    if (f.code == 0xFE16) {
      EXPECT_EQ(f.param2, 1);
    }
  }
  EXPECT_TRUE(panel->ClearedCharges().empty());
  EXPECT_EQ(sim->RoomEvents().size(), 3u);
  // The accessible names are set.
  EXPECT_FALSE(panel->Table()->accessibleName().isEmpty());
  for (QPushButton* b : {panel->ExportButton(), panel->PrintButton(), panel->CloseButton()}) {
    EXPECT_FALSE(b->accessibleName().isEmpty());
  }
}

// With clear true, each 0xFE16 request carries param2 3. The simulator's charges and events are
// emptied, and the 450 charge record is kept by the panel in ClearedCharges.
TEST_F(ProomDlgTest, ClearingKeepsTheChargeRecordsForTheChargePanel) {
  Start();
  auto panel = Panel(true);
  for (const auto& f : sim->Received()) {
    if (f.code == 0xFE16) {
      EXPECT_EQ(f.param2, 3);
    }
  }
  ASSERT_EQ(panel->ClearedCharges().size(), 1u);
  EXPECT_EQ(panel->ClearedCharges()[0].amount, 450);
  EXPECT_TRUE(sim->Charges().empty());
  EXPECT_TRUE(sim->RoomEvents().empty());
}

// A silent PBX makes Load return false with one message, and the room list stays empty.
TEST_F(ProomDlgTest, ASilentPbxShowsTheMessageAndNoPanel) {
  Start();
  sim->SetSilent(true);
  MessageBoxRecorder boxes;
  bool loaded = true;
  auto panel = Panel(false, &loaded);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrCannotLoadLists)});
  EXPECT_EQ(rooms.Size(), 0u);
}

// Answering Yes writes the header line. Fields are separated by semicolons, the last "Descrizione"
// column is empty in every row, and rows without credentials get empty user and password fields.
// Row order follows the default sort on column 0.
TEST_F(ProomDlgTest, ExportAsksWithNoAsDefaultAndWritesTheRows) {
  Start();
  auto panel = Panel(false);
  QTemporaryDir dir;
  const QString path = dir.path() + "/stato.csv";
  {
    MessageBoxRecorder boxes(QMessageBox::Yes);
    EXPECT_EQ(panel->ExportTo(path), ChargeExportResult::kOk);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, Text(kStrAskHeader));
    EXPECT_EQ(boxes.calls[0].defaultButton, QMessageBox::No);
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(),
            "Interno;Descrizione;Inizio;WiFi:user;Password;Descrizione\n"
            "101-Camera 101;check-in;05/03/26 09:00:00;ospite101;segreto;\n"
            "101-Camera 101;Sveglia 06:05 impostata da Centralino;05/03/26 22:00:00;;;\n"
            "102-Camera 102;check-in;28/02/26 09:00:00;;;\n");
  f.close();
  MessageBoxRecorder boxes(QMessageBox::No);
  // A directory that does not exist gives kCannotOpen and the file-open error as the last message.
  EXPECT_EQ(panel->ExportTo(dir.path() + "/missing/x.csv"), ChargeExportResult::kCannotOpen);
  EXPECT_EQ(boxes.Texts().last(), Text(kStrFileOpenError));
}

// Skipped without pdftotext. Three rows fit on one landscape A4 page, and the text is read back
// with -layout to standard output.
TEST_F(ProomDlgTest, PrintsTitleHeadersAndRowsToPdf) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  Start();
  auto panel = Panel(false);
  QTemporaryDir dir;
  const QString pdf = dir.path() + "/rooms.pdf";
  {
    QPdfWriter writer(pdf);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Landscape);
    EXPECT_EQ(panel->PrintTo(writer), 1);
  }
  QProcess run;
  run.start(pdftotext, {"-layout", pdf, "-"});
  ASSERT_TRUE(run.waitForFinished(20000));
  const QString text = QString::fromUtf8(run.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Stato camera/e: 101-Camera 101 102-Camera 102")) << text.toStdString();
  EXPECT_TRUE(text.contains("WiFi:user")) << text.toStdString();
  EXPECT_TRUE(text.contains("ospite101")) << text.toStdString();
  EXPECT_TRUE(text.contains("28/02/26 09:00:00")) << text.toStdString();
}

// The print dialog's page range: on pages that hold one row each, the
// range chosen prints only its rows, each page with the title and headers.
TEST_F(ProomDlgTest, PrintsThePageRangeChosen) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  Start();
  auto panel = Panel(false);
  ASSERT_EQ(panel->View().PrintRows().size(), 3u);
  QTemporaryDir dir;
  // The highest page that holds the title, the headers and one row only
  // (lower ones hold the row cut off).
  const auto setUp = [](QPdfWriter& writer, double height) {
    writer.setPageSize(QPageSize(QSizeF(height, 297), QPageSize::Millimeter));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  };
  double height = 0;
  // Tries heights from 10 to 99 mm and keeps the largest one at which three rows take exactly
  // three pages.
  for (double h = 10; h < 100; h += 1) {
    QPdfWriter probe(dir.path() + "/probe.pdf");
    setUp(probe, h);
    if (RoomPrintPages(probe, 3) == 3) height = h;
  }
  ASSERT_GT(height, 0);

  struct Case {
    int from, to, pages;
    std::vector<const char*> shown, hidden;
  };
  // Pages are numbered from 1. Given the sample data, 0,0 prints all pages and a 0 "to" runs to
  // the last page: 2,0 prints pages 2 and 3, and 3,9 prints only page 3. A "from" past the last
  // page (4) or after "to" (3,2) prints nothing. Page 2 holds the alarm row, the second row in the
  // default order.
  const Case cases[] = {
      {0, 0, 3, {"ospite101", "Sveglia 06:05", "28/02/26 09:00:00"}, {}},
      {2, 2, 1, {"Sveglia 06:05"}, {"ospite101", "28/02/26 09:00:00"}},
      {2, 0, 2, {"Sveglia 06:05", "28/02/26 09:00:00"}, {"ospite101"}},
      {0, 1, 1, {"ospite101"}, {"Sveglia 06:05", "28/02/26 09:00:00"}},
      {3, 9, 1, {"28/02/26 09:00:00"}, {"ospite101", "Sveglia 06:05"}},
      {4, 0, 0, {}, {}},
      {3, 2, 0, {}, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pages " << c.from << " to " << c.to);
    const QString pdf = dir.path() + QStringLiteral("/range%1.pdf").arg(n++);
    {
      QPdfWriter writer(pdf);
      setUp(writer, height);
      EXPECT_EQ(panel->PrintTo(writer, c.from, c.to), c.pages);
    }
    // No PDF text to check when no page was printed.
    if (c.pages == 0) continue;
    QProcess run;
    run.start(pdftotext, {"-layout", pdf, "-"});
    ASSERT_TRUE(run.waitForFinished(20000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput());
    // Every page repeats the title and the headers, so each count equals the page count.
    EXPECT_EQ(text.count("Stato camera/e:"), c.pages) << text.toStdString();
    EXPECT_EQ(text.count("WiFi:user"), c.pages) << text.toStdString();
    for (const char* s : c.shown) EXPECT_TRUE(text.contains(s)) << s << "\n" << text.toStdString();
    for (const char* s : c.hidden)
      EXPECT_FALSE(text.contains(s)) << s << "\n" << text.toStdString();
  }
}

TEST_F(ProomDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  Start();
  // Creates the output directory if needed. TearDown restores Italian after the English picture.
  QDir().mkpath(out);
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    auto panel = Panel(false);
    panel->show();
    QTest::qWait(200);
    EXPECT_TRUE(
        panel->grab().save(out + (english ? "/room-status-en.png" : "/room-status-it.png")));
  }
}

}  // namespace
}  // namespace zy::test
