// "Lista chiamate" against the simulator: records reach the panel as one
// new or one changed row, the type boxes filter (nothing at start), the
// headers sort with one direction per column, Enter calls back,
// "Cancella..." deletes the store, and the list prints to PDF pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "base/gui/Language.h"
#include "base/gui/MessageBox.h"
#include "directory/DirEntry.h"
#include "directory/DirectoryCopy.h"
#include "history/CallInfo.h"
#include "history/gui/CallListModel.h"
#include "history/gui/PcalsDlg.h"
#include "link/Codes.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Rec stamps this id on every record, and LogIn registers extension 201 under it.
constexpr uint16_t kOwnId = 0x0012;

// Year and month are fixed, so day, hour and minute alone order the records. The party defaults to
// 0.
pbxsim::CallRecord Rec(uint8_t type, std::string number, int day, int hour, int minute,
                       uint16_t party = 0) {
  pbxsim::CallRecord r;
  r.extensionId = kOwnId;
  r.type = type;
  r.number = std::move(number);
  r.year = 2026;
  r.month = 12;
  r.day = day;
  r.hour = hour;
  r.minute = minute;
  r.partyId = party;
  return r;
}

class PcalsDlgTest : public SimLinkTest {
 protected:
  // Italian is set first because the tests compare Italian captions. The store folder is a
  // temporary directory, so saving and deleting touch only it. The handler is registered before
  // any login so that the link's call frames reach `calls`.
  void SetUp() override {
    TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
    calls.SetStoreFolder(folder.path().toStdString());
    ASSERT_TRUE(calls.RegisterHandler(link));
  }
  // The interceptor is cleared so that a lambda capturing a finished test's locals is never called
  // again.
  void TearDown() override {
    ui::SetMessageBoxInterceptor({});
    SimLinkTest::TearDown();
  }
  // Logs extension 201 in with `records` kept on the PBX, then loads the
  // list as a login does.
  void LogIn(const std::vector<pbxsim::CallRecord>& records,
             const std::function<void(pbxsim::Scenario&)>& more = {}) {
    // `more` runs before extension 201 is added, so a test can place extra records in the
    // scenario. The call records are added only after the simulator starts.
    pbxsim::Scenario s;
    if (more) more(s);
    auto& e = s.AddExtension(kOwnId, "201");
    e.password = "42";
    e.grants.minVersion = 2;
    e.grants.maxVersion = 4;
    StartWith(std::move(s));
    for (const auto& r : records) sim->AddCallRecord(r);
    SessionFlags flags;
    LoginParams p{"201", "42", 20002, 8};
    ASSERT_TRUE(Login(link, p, flags).ok);
    (void)calls.LoadCalls(kOwnId);
    ASSERT_TRUE(calls.RequestCallRecords(link));
  }
  template <class Pred>
  static bool WaitUntil(Pred pred) {
    // Polls at most 500 times with a 10 ms wait, about five seconds, while processing events, then
    // returns the predicate's last value.
    for (int i = 0; i < 500 && !pred(); ++i) QTest::qWait(10);
    return pred();
  }
  static QStringList Column(const CPcalsDlg& dlg, int column) {
    QStringList out;
    const auto& proxy = dlg.Proxy();
    // Reads through the proxy, so the result is the filtered and sorted order the view shows.
    for (int r = 0; r < proxy.rowCount(); ++r) out << proxy.index(r, column).data().toString();
    return out;
  }
  // Joins the subject byte of every key frame the simulator received, skipping the first `from` of
  // them. Since each frame adds one character, Keys().size() can serve as `from` to see only later
  // keys.
  std::string Keys(size_t from = 0) const {
    std::string keys;
    const auto frames = sim->Received();
    size_t seen = 0;
    for (const auto& f : frames) {
      if (f.code != code::kKey) continue;
      if (seen++ >= from) keys += static_cast<char>(f.subject);
    }
    return keys;
  }

  // Declared first, so it is destroyed after `calls`, which writes its store inside it.
  QTemporaryDir folder;
  MemorySettingsStore store;
  CCallInfo calls;
};

// The type mask starts at 0, so no rows show and delete and print stay disabled. TypeBox(0) shows
// type 1 records and TypeBox(2) shows type 3.
TEST_F(PcalsDlgTest, NothingShownAtStartThenTheTickedTypesAsRecordsArrive) {
  LogIn({Rec(1, "0612345678", 10, 9, 0), Rec(2, "202", 11, 10, 30), Rec(3, "600", 12, 8, 15)});
  CPcalsDlg dlg(calls, link, store);
  EXPECT_EQ(calls.Size(), 3u);
  EXPECT_EQ(dlg.ShownRows(), 0) << "mask 0 at start";
  EXPECT_FALSE(dlg.DeleteButton()->isEnabled());
  EXPECT_FALSE(dlg.PrintButton()->isEnabled());

  dlg.TypeBox(0)->click();  // "Chiamate perse"
  EXPECT_EQ(dlg.TypeBox(0)->text(), "Chiamate perse");
  EXPECT_EQ(Column(dlg, 0), QStringList{"0612345678"});
  EXPECT_TRUE(dlg.DeleteButton()->isEnabled());
  dlg.TypeBox(2)->click();  // "Chiamate effettuate"
  EXPECT_EQ(Column(dlg, 0), (QStringList{"600", "0612345678"})) << "newest first";
  // Dates show as day/month hour:minute.
  EXPECT_EQ(Column(dlg, 1), (QStringList{"12/12 08:15", "10/12 09:00"}));

  // A new call inserts one row; the same number again changes one row.
  const QAbstractItemModel* source = dlg.Proxy().sourceModel();
  // The spies watch the source model, so the proxy's re-sorting does not count as an insert or a
  // reset.
  QSignalSpy inserted(source, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(source, &QAbstractItemModel::modelReset);
  QSignalSpy changed(source, &QAbstractItemModel::dataChanged);
  sim->AddCallRecord(Rec(1, "0698765432", 13, 7, 0));
  ASSERT_TRUE(WaitUntil([&] { return dlg.ShownRows() == 3; }));
  EXPECT_EQ(Column(dlg, 0).front(), "0698765432");
  // A second call from a number already listed updates that row: occurrences become "2" and the
  // newer time moves it to the top.
  sim->AddCallRecord(Rec(1, "0612345678", 14, 7, 5));
  ASSERT_TRUE(WaitUntil([&] { return changed.count() == 1; }));
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(reset.count(), 0) << "no rebuild for one record";
  EXPECT_EQ(Column(dlg, 0).front(), "0612345678") << "the changed row sorts again";
  EXPECT_EQ(Column(dlg, 2).front(), "2");
  EXPECT_EQ(dlg.View()->accessibleName(), "Lista chiamate");
  // Every control carries an accessible name and description.
  for (QWidget* w :
       std::initializer_list<QWidget*>{dlg.TypeBox(0), dlg.TypeBox(1), dlg.TypeBox(2),
                                       dlg.ExpandedBox(), dlg.DeleteButton(), dlg.PrintButton()}) {
    EXPECT_FALSE(w->accessibleName().isEmpty());
    EXPECT_FALSE(w->accessibleDescription().isEmpty());
  }
}

TEST_F(PcalsDlgTest, CaptionsAndNamesFollowTheLanguage) {
  LogIn({});
  CPcalsDlg dlg(calls, link, store);
  struct Lang {
    bool english;
    QString title, header0, missed, expanded, print;
  };
  const Lang langs[] = {
      {false, "Lista chiamate", "Da/a", "Chiamate perse", "Lista espansa", "Stampa..."},
      {true, "Call list", "From/to", "Missed calls", "Expanded list", "Print..."},
      {false, "Lista chiamate", "Da/a", "Chiamate perse", "Lista espansa", "Stampa..."},
  };
  // The last entry switches back to Italian, to check that captions follow a change in either
  // direction.
  for (const Lang& l : langs) {
    if (l.english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    } else {
      ui::UiLanguage::Instance().SwitchToItalian();
    }
    // Without this the posted change is not yet applied when the captions are read.
    QCoreApplication::processEvents();  // the language change is posted
    EXPECT_EQ(dlg.windowTitle(), l.title);
    EXPECT_EQ(dlg.Proxy().headerData(0, Qt::Horizontal).toString(), l.header0);
    EXPECT_EQ(dlg.TypeBox(0)->text(), l.missed);
    EXPECT_EQ(dlg.TypeBox(0)->accessibleName(), l.missed);
    EXPECT_EQ(dlg.ExpandedBox()->accessibleName(), l.expanded);
    EXPECT_EQ(dlg.PrintButton()->text(), l.print);
    EXPECT_EQ(dlg.View()->accessibleName(), l.title);
  }
}

TEST_F(PcalsDlgTest, HeadersSortWithOneDirectionPerColumn) {
  // All three are type 2, shown by TypeBox(1), and they differ only in day.
  LogIn({Rec(2, "300", 10, 9, 0), Rec(2, "100", 12, 9, 0), Rec(2, "200", 11, 9, 0)});
  CPcalsDlg dlg(calls, link, store);
  dlg.TypeBox(1)->click();
  QHeaderView* header = dlg.View()->horizontalHeader();
  // Clicks 5 pixels inside the section so that the hit lands on that column.
  auto click = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, 5));
  };
  struct Step {
    int column;  // -1: no click
    QStringList names;
  };
  const Step steps[] = {
      {-1, {"100", "200", "300"}},  // date, newest first
      {1, {"300", "200", "100"}},   // date flips to ascending
      {0, {"300", "200", "100"}},   // name with its own flag 0: descending
      {0, {"100", "200", "300"}},   // name flips
      {2, {"100", "200", "300"}},   // occurrences do not sort
      {1, {"300", "200", "100"}},   // back to date, as it was left: ascending
  };
  // The view must be shown for the header to have geometry for sectionViewportPosition.
  dlg.show();
  for (const Step& s : steps) {
    if (s.column >= 0) click(s.column);
    EXPECT_EQ(Column(dlg, 0), s.names) << "after a click on " << s.column;
  }
}

TEST_F(PcalsDlgTest, EnterCallsThePartyBack) {
  // The newest record, "Privato", sorts to row 0, and the 5551234 call is row 1.
  LogIn({Rec(2, "5551234", 10, 9, 0, 0x0305), Rec(1, "Privato", 11, 9, 0)});
  sim->SetRecord(37, 0x2501, "7");
  CPcalsDlg dlg(calls, link, store);
  dlg.TypeBox(0)->click();
  dlg.TypeBox(1)->click();
  dlg.show();
  const size_t before = Keys().size();
  // Row 0 is "Privato" (newest): it has nothing to dial.
  EXPECT_FALSE(dlg.DialRow(0));
  dlg.View()->setCurrentIndex(dlg.Proxy().index(1, 0));
  dlg.View()->setFocus();
  QTest::keyClick(dlg.View(), Qt::Key_Return);
  // Waits for ten new keys, the length of the expected sequence, which ends with the record's
  // number.
  ASSERT_TRUE(WaitUntil([&] { return Keys(before).size() >= 10; }));
  EXPECT_EQ(Keys(before), "7055551234");
}

TEST_F(PcalsDlgTest, DeleteAsksThenDeletesTheStoreAndTakesThePbxRecordsAgain) {
  LogIn({Rec(2, "202", 10, 9, 0)});
  // Saving first makes the store file exist, so the deletion can be observed.
  ASSERT_EQ(calls.SaveCalls(), CallStoreSave::kSaved);
  const std::filesystem::path file = calls.StorePath(kOwnId);
  ASSERT_TRUE(std::filesystem::exists(file));
  CPcalsDlg dlg(calls, link, store);
  dlg.TypeBox(1)->click();

  std::vector<ui::MessageBoxCall> asked;
  // Captured by reference, so changing it before the second click changes the reply.
  QMessageBox::StandardButton answer = QMessageBox::No;
  ui::SetMessageBoxInterceptor([&](const ui::MessageBoxCall& c) {
    asked.push_back(c);
    return answer;
  });
  dlg.DeleteButton()->click();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Vuoi cancellare tutte le chiamate memorizzate sul computer?");
  EXPECT_TRUE(std::filesystem::exists(file)) << "No keeps everything";

  answer = QMessageBox::Yes;
  // Yes must send exactly one more request for call records besides deleting the file.
  const size_t requests = CountReceived(code::kRequestCalls);
  dlg.DeleteButton()->click();
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(CountReceived(code::kRequestCalls), requests + 1);
  // The PBX still keeps its record: it comes back.
  ASSERT_TRUE(WaitUntil([&] { return dlg.ShownRows() == 1; }));
}

TEST_F(PcalsDlgTest, PrintsAsManyPagesAsTheRowsNeedAndTheChosenRange) {
  std::vector<pbxsim::CallRecord> records;
  // Ninety type 3 records with distinct numbers, all at the same time.
  for (int i = 0; i < 90; ++i) records.push_back(Rec(3, "3" + std::to_string(1000 + i), 1, 0, 0));
  LogIn(records);
  CPcalsDlg dlg(calls, link, store);
  dlg.TypeBox(2)->click();
  ASSERT_EQ(dlg.ShownRows(), 90);  // the simulator keeps 100
  auto pagesIn = [](const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // Counts page objects in the PDF. "[^s]" keeps "/Pages" tree nodes out of the count.
    return static_cast<int>(
        QString::fromLatin1(f.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
  };
  const QString all = folder.filePath("all.pdf");
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(all);
  const int pages = dlg.PrintTo(printer);
  EXPECT_GT(pages, 1);
  EXPECT_EQ(pagesIn(all), pages);

  const QString second = folder.filePath("second.pdf");
  QPrinter range(QPrinter::ScreenResolution);
  range.setOutputFormat(QPrinter::PdfFormat);
  range.setOutputFileName(second);
  range.setPrintRange(QPrinter::PageRange);
  // Asking for page 2 alone must make PrintTo report and write exactly one page.
  range.setFromTo(2, 2);
  EXPECT_EQ(dlg.PrintTo(range), 1);
  EXPECT_EQ(pagesIn(second), 1);
}

// "Da/a" shows the system directory's name of a number (the numbers without
// one masked), and the name order compares those names.
TEST_F(PcalsDlgTest, DirectoryNamesStandForTheirNumbers) {
  // Records 5 and 7 name two of the call numbers, and record 6 names "202". The third call number,
  // 0698765432, has no entry.
  LogIn({Rec(2, "0612345678", 10, 9, 0), Rec(2, "0698765432", 11, 9, 0), Rec(2, "202", 12, 9, 0)},
        [](pbxsim::Scenario& s) {
          s.SetRecord(15, pbxsim::param::kServiceCode, "7");
          s.SetRecordTexts(5, pbxsim::param::kDirectoryEntry, {"7fff", "0", "0612345678", "Rossi"});
          s.SetRecordTexts(6, pbxsim::param::kDirectoryEntry,
                           {"7fff", "0", "202", "Amministrazione"});
          s.SetRecordTexts(7, pbxsim::param::kDirectoryEntry, {"7fff", "0", "0331234", "Casa"});
        });
  CPdirInfo directory;
  ASSERT_TRUE(directory.LoadDirectory(link));
  ASSERT_EQ(directory.NameByNumber("0612345678"), "Rossi");
  CPcalsDlg dlg(calls, link, store);
  // With a mask length of 4, a number without a name loses its last four digits: "0698765432"
  // shows as "069876****".
  dlg.SetMaskLength(4);
  dlg.SetNameLookup(
      [&directory](std::string_view number) { return directory.NameByNumber(number); });
  dlg.TypeBox(1)->click();
  dlg.show();
  EXPECT_EQ(Column(dlg, 0), (QStringList{"Amministrazione", "069876****", "Rossi"}))
      << "newest first";
  // The name order: names and raw numbers byte by byte.
  QHeaderView* header = dlg.View()->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(0) + 5, 5));
  // The first click on the name column sorts descending, and digits sort before capitals byte by
  // byte, so the masked number comes last.
  EXPECT_EQ(Column(dlg, 0), (QStringList{"Rossi", "Amministrazione", "069876****"}));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(0) + 5, 5));
  EXPECT_EQ(Column(dlg, 0), (QStringList{"069876****", "Amministrazione", "Rossi"}));
  // A new call from a number with a name shows the name at once.
  sim->AddCallRecord(Rec(2, "0331234", 13, 9, 0));
  ASSERT_TRUE(WaitUntil([&] { return dlg.ShownRows() == 4; }));
  EXPECT_EQ(Column(dlg, 0), (QStringList{"069876****", "Amministrazione", "Casa", "Rossi"}));
}

}  // namespace
}  // namespace zy::test
