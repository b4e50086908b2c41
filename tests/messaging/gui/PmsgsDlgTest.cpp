// "Gestione messaggi di testo" against the simulator: the own messages
// listed (another extension's are not), Delete removing one on the PBX with
// the update frame and a reload that drops what another station deleted,
// 311 with the list kept when the delete or the reload fails, the header
// clicks, the printed list read back with pdftotext, the opening through
// OpenMessagesPanel (modal flag, 311 without a panel) and "Invia nuovo..."
// asking about a running SMS run.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "base/gui/Language.h"
#include "directory/DirectoryCopy.h"
#include "link/Codes.h"
#include "messaging/MsgInfo.h"
#include "messaging/gui/MsgListModel.h"
#include "messaging/gui/PmsgsDlg.h"
#include "phone/Session.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// The operator's own extension, number "200"; only records stored under it may appear in the
// panel.
constexpr uint16_t kOwn = 0x8010;

class PmsgsDlgTest : public SimLinkTest {
 protected:
  // Builds a hotel-edition PBX holding the operator, desk 201, a directory entry whose number
  // matches one sender, three records in the operator's mailbox and one in 201's. It then logs in
  // and loads the model, so sender numbers can resolve to extension and directory names.
  void SetUp() override {
    TestApp();
    // Italian is selected because the tests compare Italian titles, headers and prompts.
    ui::UiLanguage::Instance().SwitchToItalian();
    AttachDirectories(model, directories);
    pbxsim::Scenario s;
    auto& op = s.AddExtension(kOwn, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    op.grants.edition = pbxsim::edition::kHotel;
    auto& desk = s.AddExtension(0x8011, "201");
    desk.name = "Rossi";
    pbxsim::DirectorySection dir;
    dir.digits = 3;
    dir.entries.push_back({1, "Hotel Roma", "0611111111", 1, 0x7FFF});
    s.SetDirectory(dir);
    // Record 0x3000 comes out as the row "201-Rossi", "05/03 09:05", "Chiamare la reception"; the
    // tab and line feed in 0x3001's body are expected to show as single spaces.
    s.SetRecordTexts(kOwn, 0x3000, {"8011", "3050905", "201", "Chiamare la reception"});
    s.SetRecordTexts(kOwn, 0x3001, {"7FFF", "20C1200", "0611111111", "riga\tuno\ndue"});
    // The escaped bytes of this body must appear in column 2 as the UTF-8 text checked in the
    // first test.
    s.SetRecordTexts(kOwn, 0x3002, {"7FFF", "1010800", "0699", "Men\xF9 gi\xE0 pronto"});
    // A record in 201's mailbox: it must never be listed or deleted by the operator's panel.
    s.SetRecordTexts(0x8011, 0x3000, {"8010", "1010101", "200", "non mio"});
    StartWith(std::move(s), std::chrono::milliseconds(400));
    LoginParams p{"200", "1", 20002, 8};
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(LoadModel(link, model, true));
  }

  // Each dialog gets a fresh context whose send callbacks stay empty unless a test fills them; the
  // modal flag is shared so tests can see the panel set and clear it.
  MsgPanelContext Context() {
    return MsgPanelContext{link,   kOwn, &model.extensions, &directories.system, messages,
                           &modal, {}};
  }

  // Reads a column's display texts in the model's current row order, which is how the tests
  // observe sorting.
  static QStringList Column(const CPmsgsDlg& dlg, int column) {
    QStringList out;
    for (int r = 0; r < dlg.Model().rowCount(); ++r) {
      out << dlg.Model().index(r, column).data().toString();
    }
    return out;
  }

  SessionFlags flags;
  PbxModel model;
  Directories directories;
  CMsgInfo messages;
  // Set while the panel runs modally and cleared when it closes.
  std::atomic<bool> modal{false};
};

TEST_F(PmsgsDlgTest, ListsTheOwnMessagesSortedBySenderDescending) {
  ASSERT_TRUE(messages.Load(link, kOwn, &model.extensions, &directories.system));
  MsgPanelContext context = Context();
  CPmsgsDlg dlg(context);
  // Descending by sender: "201-Rossi", then "0699", then "0611111111-Hotel Roma", since '9' sorts
  // above '1' after the shared "06".
  EXPECT_EQ(Column(dlg, 0), (QStringList{"201-Rossi", "0699", "0611111111-Hotel Roma"}));
  EXPECT_EQ(Column(dlg, 1), (QStringList{"05/03 09:05", "01/01 08:00", "12/02 18:00"}));
  EXPECT_EQ(Column(dlg, 2), (QStringList{"Chiamare la reception",
                                         QString::fromUtf8("Menù già pronto"), "riga uno due"}));
  EXPECT_TRUE(dlg.PrintButton()->isEnabled());
  EXPECT_EQ(dlg.View()->header()->sortIndicatorSection(), 0);
  EXPECT_EQ(dlg.View()->header()->sortIndicatorOrder(), Qt::DescendingOrder);

  // Header clicks: "Ricevuto" descending, then reversed.
  struct {
    int section;
    QStringList times;
    Qt::SortOrder order;
  } const clicks[] = {
      {1, {"05/03 09:05", "12/02 18:00", "01/01 08:00"}, Qt::DescendingOrder},
      {1, {"01/01 08:00", "12/02 18:00", "05/03 09:05"}, Qt::AscendingOrder},
      {0, {"05/03 09:05", "01/01 08:00", "12/02 18:00"}, Qt::DescendingOrder},
  };
  // The dialog must be shown and exposed so the header has a geometry to click.
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // A click on a new section sorts it descending, a second click on the same section reverses it,
  // and clicking the sender column restores the first order.
  for (const auto& c : clicks) {
    QHeaderView* header = dlg.View()->header();
    // Aims at the middle of the section in viewport coordinates, so the click lands on it whatever
    // the column widths.
    const int x = header->sectionViewportPosition(c.section) + header->sectionSize(c.section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    EXPECT_EQ(Column(dlg, 1), c.times) << c.section;
    EXPECT_EQ(header->sortIndicatorOrder(), c.order) << c.section;
  }
}

TEST_F(PmsgsDlgTest, DeleteRemovesOnThePbxAndTheReloadDropsWhatOthersDeleted) {
  ASSERT_TRUE(messages.Load(link, kOwn, &model.extensions, &directories.system));
  MsgPanelContext context = Context();
  CPmsgsDlg dlg(context);
  // Another station deletes slot 2 meanwhile: the cache still has it.
  sim->EraseRecord(kOwn, 0x3002);
  // Clears the frame log so the wait below finds only the update sent by this delete.
  sim->ClearReceived();
  dlg.View()->setFocus();
  dlg.View()->setCurrentIndex(dlg.Model().index(0, 0));  // slot 0, "201-Rossi"
  MessageBoxRecorder boxes;
  // Delete acts on the focused view's current row and asks for no confirmation.
  QTest::keyClick(dlg.View(), Qt::Key_Delete);
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_FALSE(sim->Record(kOwn, 0x3000));
  // The delete is announced with a messages-changed frame; the test pins its subject, the own
  // extension, a zero second parameter and an empty payload.
  const auto update = sim->WaitForCode(code::kMessagesChanged, std::chrono::seconds(5));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->subject, 256);
  EXPECT_EQ(update->param1, kOwn);
  EXPECT_EQ(update->param2, 0);
  EXPECT_TRUE(update->payload.empty());
  // The reload after the delete also drops slot 2, which was erased behind the cache, leaving one
  // row.
  EXPECT_EQ(Column(dlg, 0), QStringList{"0611111111-Hotel Roma"});
  // The other extension's mailbox is untouched.
  EXPECT_TRUE(sim->Record(0x8011, 0x3000));
}

TEST_F(PmsgsDlgTest, AFailedDeleteOrReloadShows311AndKeepsTheList) {
  ASSERT_TRUE(messages.Load(link, kOwn, &model.extensions, &directories.system));
  MsgPanelContext context = Context();
  CPmsgsDlg dlg(context);
  // Kept to prove that neither failure alters the rows shown.
  const QStringList before = Column(dlg, 2);
  const QString cannot = ui::UiLanguage::Instance().Text(311);

  // The reload goes unanswered: the delete happened, the list stays.
  sim->SetUnanswered(code::kRangeRead, true);
  {
    MessageBoxRecorder boxes;
    // DeleteRow reports whether the record was removed on the PBX: true here, although the
    // following reload failed and text 311 was shown.
    EXPECT_TRUE(dlg.DeleteRow(0));
    EXPECT_EQ(boxes.Texts(), QStringList{cannot});
    EXPECT_EQ(Column(dlg, 2), before);
    EXPECT_FALSE(sim->Record(kOwn, 0x3000));
  }
  // The link is gone: nothing deleted, the list stays.
  link.Close();
  {
    MessageBoxRecorder boxes;
    // Row 1 is "0699", record 0x3002; with the link closed the delete itself fails, so DeleteRow
    // returns false and the record survives.
    EXPECT_FALSE(dlg.DeleteRow(1));
    EXPECT_EQ(boxes.Texts(), QStringList{cannot});
    EXPECT_EQ(Column(dlg, 2), before);
    EXPECT_TRUE(sim->Record(kOwn, 0x3002));
  }
}

// Prints to a PDF and reads it back with pdftotext, which must be on the path; -layout keeps each
// row on one line so every cell can be searched whole.
TEST_F(PmsgsDlgTest, PrintsTheListWithItsTitleAndGrid) {
  ASSERT_TRUE(messages.Load(link, kOwn, &model.extensions, &directories.system));
  MsgPanelContext context = Context();
  CPmsgsDlg dlg(context);
  QTemporaryDir dir;
  const QString pdf = dir.filePath("messaggi.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ASSERT_TRUE(dlg.PrintTo(printer));
  EXPECT_EQ(printer.docName(), "Messaggi");
  QProcess run;
  run.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(run.waitForFinished(20000));
  const QString text = QString::fromUtf8(run.readAllStandardOutput());
  for (const char* part :
       {"Gestione messaggi di testo", "Da", "Ricevuto", "Testo", "201-Rossi", "05/03 09:05",
        "Chiamare la reception", "0611111111-Hotel Roma", "riga uno due"}) {
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
  }
  // The accented body is checked separately, showing that non-ASCII text reaches the PDF.
  EXPECT_TRUE(text.contains(QString::fromUtf8("Menù già pronto"))) << text.toStdString();
}

TEST_F(PmsgsDlgTest, OpensModallyThroughOneFunctionOr311WithoutAPanel) {
  // No Load here: OpenMessagesPanel loads the messages itself, which gives the 3 rows checked
  // below.
  MsgPanelContext context = Context();
  bool sawModal = false;
  int rows = -1;
  // A zero-delay timer fires once the modal loop is running, so it finds the panel as the active
  // modal widget, reads the flag and row count, and closes it; OpenMessagesPanel blocks until
  // then.
  QTimer::singleShot(0, [&] {
    auto* panel = dynamic_cast<CPmsgsDlg*>(QApplication::activeModalWidget());
    if (!panel) return;
    sawModal = modal.load();
    rows = panel->Model().rowCount();
    panel->reject();
  });
  EXPECT_TRUE(OpenMessagesPanel(context, nullptr));
  EXPECT_TRUE(sawModal);
  EXPECT_EQ(rows, 3);
  EXPECT_FALSE(modal.load());

  // With range reads unanswered the load fails: no panel opens, text 311 is shown, the cache stays
  // empty and the modal flag is never left set.
  sim->SetUnanswered(code::kRangeRead, true);
  MessageBoxRecorder boxes;
  EXPECT_FALSE(OpenMessagesPanel(context, nullptr));
  EXPECT_EQ(boxes.Texts(), QStringList{ui::UiLanguage::Instance().Text(311)});
  EXPECT_EQ(messages.Size(), 0u);
  EXPECT_FALSE(modal.load());
}

TEST_F(PmsgsDlgTest, SendNewAsksBeforeStoppingARunningSmsRun) {
  ASSERT_TRUE(messages.Load(link, kOwn, &model.extensions, &directories.system));
  // Each row gives whether a run is active and the button answered, then whether the user was
  // asked, the run stopped and the send dialog opened.
  struct {
    bool running;
    QMessageBox::StandardButton answer;
    bool asked, stopped, opened;
  } const cases[] = {
      {false, QMessageBox::Yes, false, false, true},
      {true, QMessageBox::No, true, false, false},
      {true, QMessageBox::Yes, true, true, true},
  };
  for (const auto& c : cases) {
    bool stopped = false, opened = false;
    MsgPanelContext context = Context();
    context.send.runActive = [&] { return c.running; };
    context.send.stopRun = [&] { stopped = true; };
    // Counts an opening only when no run is active or it was stopped first, so opening over a
    // running run counts as not opened.
    context.send.openSend = [&](QWidget*) { opened = !c.running || stopped; };
    CPmsgsDlg dlg(context);
    EXPECT_TRUE(dlg.SendButton()->isEnabled());
    // Answers every message box with the case's button and records each call.
    MessageBoxRecorder boxes(c.answer);
    QTest::mouseClick(dlg.SendButton(), Qt::LeftButton);
    EXPECT_EQ(!boxes.calls.empty(), c.asked) << c.running << c.answer;
    if (!boxes.calls.empty()) {
      EXPECT_EQ(boxes.calls[0].text,
                QString::fromUtf8("Invio sms in corso. Si vuole interrompere l'invio?"));
      // No is the default button, so pressing Enter keeps the run going.
      EXPECT_EQ(boxes.calls[0].defaultButton, QMessageBox::No);
    }
    EXPECT_EQ(stopped, c.stopped);
    EXPECT_EQ(opened, c.opened);
  }
}

TEST_F(PmsgsDlgTest, EveryControlHasAnAccessibleNameAndAnEmptyListCannotPrint) {
  // Extension 0x7777 owns no records, so the list loads empty.
  ASSERT_TRUE(messages.Load(link, 0x7777, &model.extensions, &directories.system));
  MsgPanelContext context = Context();
  CPmsgsDlg dlg(context);
  EXPECT_EQ(dlg.Model().rowCount(), 0);
  EXPECT_FALSE(dlg.PrintButton()->isEnabled());
  EXPECT_FALSE(dlg.SendButton()->isEnabled());  // nobody opens the send dialog
  for (QWidget* w :
       std::initializer_list<QWidget*>{&dlg, dlg.View(), dlg.PrintButton(), dlg.SendButton()}) {
    // The object name is streamed so a failure names the control that lacks an accessible name.
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
  EXPECT_EQ(dlg.windowTitle(), "Gestione messaggi di testo");
}

// With ZY_SCREENSHOT_DIR set (under Xvfb): the messages panel in Italian and
// English.
TEST_F(PmsgsDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  // Skipped unless an output folder is named, so ordinary runs write no files.
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(messages.Load(link, kOwn, &model.extensions, &directories.system));
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    MsgPanelContext context = Context();
    CPmsgsDlg dlg(context);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // A short wait lets pending paints finish before the grab.
    QTest::qWait(100);
    EXPECT_TRUE(dlg.grab().save(out + (english ? "/messages-en.png" : "/messages-it.png")));
  }
  // Restores Italian so later tests in the same process are not left in English.
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy::test
