// The send dialog and the SMS run of the phone window against the
// simulator: modes, the OK rules, a list run and an area run on short
// periods with their reports compared byte for byte.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <ctime>
#include <fstream>
#include <sstream>

#include "base/gui/Language.h"
#include "messaging/SmsList.h"
#include "messaging/gui/SendMsg.h"
#include "pbxsim/Sms.h"
#include "support/PhoneWindowTest.h"

namespace zy::test {
namespace {

using namespace std::chrono_literals;

// A missing file leaves the stream failed, so the result is an empty string and the compare fails
// instead of throwing.
std::string ReadAll(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Written in binary so the "\r\n" in list contents reaches the file unchanged.
void WriteAll(const QString& path, const std::string& bytes) {
  std::ofstream out(path.toStdString(), std::ios::binary);
  out << bytes;
}

// The local time of an attempt as the report shows it.
std::string Shown(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  // Minutes only, so the seconds of an entry's time never change the expected report text.
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &tm);
  return text;
}

// Fixture for the send dialog and the window's SMS run, with a directory of three numbers and a
// simulated PBX that refuses one prefix.
class SmsRunTest : public PhoneWindowTest {
 protected:
  // The own extension may send SMS (bit 18) unless told otherwise; the PBX
  // keeps the phone busy 150 ms per SMS and never takes numbers from 999.
  void Start(bool smsAllowed = true) {
    pbxsim::Scenario s = PhoneScenario();
    s.MutableExtensions()[0].flags = smsAllowed ? "40000" : "0";
    pbxsim::SmsPlan plan;
    plan.busy = 150ms;
    plan.refusedPrefixes = {"999"};
    s.SetSmsPlan(plan);
    pbxsim::DirectorySection dir;
    dir.digits = 3;
    // The area run test expects Uno and Tre to be sent to for the third area and Due to be left
    // out.
    dir.entries = {
        {1, "Uno", "111", 3, 0x7FFF}, {2, "Due", "222", 2, 0x7FFF}, {3, "Tre", "333", 3, 0x7FFF}};
    s.SetDirectory(dir);
    AttachDirectories(session.model, directories);
    ASSERT_NO_FATAL_FAILURE(LogIn(std::move(s)));
    MakeWindow(true);
    // Short periods: a tick every 50 ms, a retry 300 ms after an attempt,
    // an attempt not taken within 250 ms ends.
    window->SmsRun().SetPeriods({300, 250});
    window->SmsTimer().setInterval(50);
  }

  // Each call builds a new dialog over snapshots taken now of the extensions and the system
  // directory; smsAllowed is read from the link, so it follows the flags chosen in Start; area
  // reports go to the test's data folder.
  std::unique_ptr<CSendMsg> Dialog() {
    SendMsgContext c{link, window->SmsRun(), {}, {}, false, {}};
    c.extensions = session.model.extensions.Snapshot();
    c.directory = directories.system.Snapshot();
    c.smsAllowed = SmsAllowed(link);
    c.areaReportFolder = dataDir.path().toStdString();
    return std::make_unique<CSendMsg>(std::move(c));
  }

  bool WaitForRunEnd() {
    // A run with retries can take several periods, so the wait is bounded at 20 s.
    return WaitUntil([&] { return !window->SmsRun().Running(); }, 20s);
  }
};

TEST_F(SmsRunTest, SmsModesNeedBit18) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    // Start runs twice in one test; the dialog is destroyed and TearDown called by hand before the
    // second round.
    ASSERT_NO_FATAL_FAILURE(Start(allowed));
    auto d = Dialog();
    EXPECT_TRUE(d->ModeButton(CSendMsg::kInternal)->isEnabled());
    EXPECT_TRUE(d->ModeButton(CSendMsg::kInternal)->isChecked());
    for (auto m : {CSendMsg::kNumber, CSendMsg::kList, CSendMsg::kArea})
      EXPECT_EQ(d->ModeButton(m)->isEnabled(), allowed);
    d.reset();
    TearDown();
  }
}

TEST_F(SmsRunTest, OkNeedsTheTextAndTheModesInput) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto d = Dialog();
  EXPECT_FALSE(d->OkButton()->isEnabled());
  d->TextEdit()->setText("Ciao");
  // OK needs the text and the current mode's input together.
  EXPECT_FALSE(d->OkButton()->isEnabled());  // no extension chosen
  // No extension is preselected, so the index is -1 until one is chosen.
  EXPECT_EQ(d->ExtensionBox()->currentIndex(), -1);
  d->ExtensionBox()->setCurrentIndex(1);
  EXPECT_TRUE(d->OkButton()->isEnabled());
  // Number mode disables the extension box, so the chosen extension no longer counts and a number
  // is needed.
  d->SetMode(CSendMsg::kNumber);
  EXPECT_FALSE(d->ExtensionBox()->isEnabled());
  EXPECT_TRUE(d->NumberEdit()->isEnabled());
  EXPECT_FALSE(d->OkButton()->isEnabled());
  d->NumberEdit()->setText("333");
  EXPECT_TRUE(d->OkButton()->isEnabled());
  d->SetMode(CSendMsg::kList);
  EXPECT_TRUE(d->BrowseButton()->isEnabled());
  EXPECT_FALSE(d->OkButton()->isEnabled());
  d->SetMode(CSendMsg::kArea);
  // Sixteen areas named from 1, so index 2 shows "Area 3".
  EXPECT_EQ(d->AreaBox()->count(), 16);
  EXPECT_EQ(d->AreaBox()->itemText(2), "Area 3");
  EXPECT_FALSE(d->OkButton()->isEnabled());
  d->AreaBox()->setCurrentIndex(2);
  EXPECT_TRUE(d->OkButton()->isEnabled());
  // Text beyond 160 characters is cut, e.g. 200 'x' become 160.
  d->TextEdit()->setText(QString(200, 'x'));
  EXPECT_EQ(d->TextEdit()->text().size(), 160);
  // Every focusable child other than a label must carry an accessible name.
  for (QWidget* w : d->findChildren<QWidget*>()) {
    if (w->focusPolicy() != Qt::NoFocus && !w->inherits("QLabel")) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
    }
  }
}

TEST_F(SmsRunTest, InternalMessageAndSingleSmsGoOutAndClose) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto d = Dialog();
  d->TextEdit()->setText("Ciao");
  // The extension is picked by its shown text, number and name joined by a dash.
  d->ExtensionBox()->setCurrentIndex(d->ExtensionBox()->findText("202-Direzione"));
  ASSERT_TRUE(d->Send());
  auto f = sim->WaitForCode(0xFE5E, 2s);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->subject, kPhoneOwnId);
  EXPECT_EQ(f->param1, 0x0012);
  // The payload is the text followed by a terminating zero.
  EXPECT_EQ(f->payload, (std::vector<uint8_t>{'C', 'i', 'a', 'o', 0}));

  // A fresh dialog for the second send: the single SMS keeps the number as typed and starts no
  // run.
  d = Dialog();
  d->SetMode(CSendMsg::kNumber);
  d->NumberEdit()->setText("+39 333");
  d->TextEdit()->setText("Ciao");
  ASSERT_TRUE(d->Send());
  ASSERT_TRUE(WaitUntil([&] { return sim->Outbox().size() == 1; }, 2s));
  EXPECT_EQ(sim->Outbox()[0].number, "+39 333");  // as typed
  EXPECT_EQ(sim->Outbox()[0].text, "Ciao");
  EXPECT_FALSE(window->SmsRun().Running());  // no run, no report
}

TEST_F(SmsRunTest, ASendThatFailsKeepsTheDialogWithAnError) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto d = Dialog();
  d->SetMode(CSendMsg::kNumber);
  d->NumberEdit()->setText("333");
  d->TextEdit()->setText("Ciao");
  // With the link closed Send fails, the dialog is not accepted and a critical box is shown.
  link.Close();
  EXPECT_FALSE(d->Send());
  EXPECT_NE(d->result(), QDialog::Accepted);
  ASSERT_FALSE(boxes.calls.empty());
  EXPECT_EQ(boxes.calls.back().icon, QMessageBox::Critical);
}

TEST_F(SmsRunTest, AListThatCannotBeOpenedNamesItAndStays) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto d = Dialog();
  d->SetMode(CSendMsg::kList);
  const QString missing = dataDir.filePath("manca.txt");
  d->FileEdit()->setText(missing);
  d->TextEdit()->setText("Ciao");
  EXPECT_FALSE(d->Send());
  // The error names the full path that was tried.
  EXPECT_EQ(boxes.Texts(), QStringList{"Impossibile aprire " + missing});
}

TEST_F(SmsRunTest, AListRunSendsEachRecipientAndWritesTheReport) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const QString list = dataDir.filePath("clienti.txt");
  WriteAll(list, "Rossi;+39 333,12\r\nsenza separatore\n\"Bianchi\";999 1\n");
  auto d = Dialog();
  d->SetMode(CSendMsg::kList);
  d->FileEdit()->setText(list);
  d->TextEdit()->setText("Buongiorno");
  ASSERT_TRUE(d->Send());
  EXPECT_EQ(boxes.Texts(), (QStringList{"Formato non valido a linea 2",
                                        "Importate 2 voci su 3. Proseguire con l'invio?"}));
  // The question before the send has No as its default button.
  EXPECT_EQ(boxes.calls.back().defaultButton, QMessageBox::No);
  // The timer ticks only while a run is in progress and stops at its end.
  ASSERT_TRUE(window->SmsRun().Running());
  EXPECT_TRUE(window->SmsTimer().isActive());
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_FALSE(window->SmsTimer().isActive());

  // Rossi's SMS was taken once; Bianchi's never, three attempts.
  std::vector<std::string> outbox;
  for (const auto& m : sim->Outbox()) outbox.push_back(pbxsim::SmsLine(m));
  // The simulator logs every attempt, so the refused recipient shows once per attempt while the
  // run keeps one entry each.
  EXPECT_EQ(outbox,
            (std::vector<std::string>{"0039333P12|taken|Buongiorno", "9991|refused|Buongiorno",
                                      "9991|refused|Buongiorno", "9991|refused|Buongiorno"}));
  const auto& entries = window->SmsRun().Entries();
  ASSERT_EQ(entries.size(), 2u);
  // One report line per recipient, "positivo" for taken and "negativo" for refused, after a header
  // with the message text.
  const std::string expected =
      "Report di invio del messaggio:\nBuongiorno\n"
      "Invio sms a;Rossi;0039333P12;" +
      Shown(entries[0].time) + ";positivo\n" + "Invio sms a;Bianchi;9991;" +
      Shown(entries[1].time) + ";negativo\n";
  // The report's name is built from the list file's base name.
  EXPECT_EQ(ReadAll(dataDir.filePath("Invio sms a - clienti -.log")), expected);
  // Only the two boxes from before the run: the run's end shows no error.
  EXPECT_EQ(boxes.calls.size(), 2u);  // no error at the end
}

TEST_F(SmsRunTest, TheThirdAreaRunsOverAreaValueTwo) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto d = Dialog();
  d->SetMode(CSendMsg::kArea);
  d->AreaBox()->setCurrentIndex(2);  // "Area 3"
  d->TextEdit()->setText("Avviso");
  ASSERT_TRUE(d->Send());
  ASSERT_TRUE(WaitForRunEnd());
  std::vector<std::string> numbers;
  for (const auto& m : sim->Outbox()) numbers.push_back(m.number);
  // Only the directory entries of that area are sent, in directory order.
  EXPECT_EQ(numbers, (std::vector<std::string>{"111", "333"}));
  const auto& e = window->SmsRun().Entries();
  ASSERT_EQ(e.size(), 2u);
  // The report's name carries the area value 2, not the shown "Area 3".
  EXPECT_EQ(ReadAll(dataDir.filePath("Invio sms a area - 2 -.log")),
            "Report di invio del messaggio:\nAvviso\nInvio sms a;Uno;111;" + Shown(e[0].time) +
                ";positivo\nInvio sms a;Tre;333;" + Shown(e[1].time) + ";positivo\n");
}

TEST_F(SmsRunTest, TheMessagesPanelStopsARunThroughTheHooks) {
  ASSERT_NO_FATAL_FAILURE(Start());
  window->SmsTimer().setInterval(60000);  // the run stays where it is
  // With the tick moved to 60 s the run cannot advance before it is stopped.
  window->SmsRun().StartRun({{"A", "1"}}, "t", dataDir.filePath("r.log").toStdString());
  const MsgSendHooks hooks = window->SmsSendHooks();
  // All three hooks given to the messages panel must be set.
  ASSERT_TRUE(hooks.runActive && hooks.stopRun && hooks.openSend);
  EXPECT_TRUE(hooks.runActive());
  hooks.stopRun();
  EXPECT_FALSE(hooks.runActive());
  // Stopping clears the entries and the timer and writes no report.
  EXPECT_TRUE(window->SmsRun().Entries().empty());
  EXPECT_FALSE(window->SmsTimer().isActive());
  EXPECT_FALSE(QFile::exists(dataDir.filePath("r.log")));
}

TEST_F(SmsRunTest, AReportThatCannotBeWrittenShowsAnErrorNamingIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The folder does not exist, so the report cannot be written when the run ends.
  const std::string path = dataDir.filePath("nessuna/cartella/r.log").toStdString();
  window->SmsRun().StartRun({{"A", "1"}}, "t", path);
  ASSERT_TRUE(WaitForRunEnd());
  // The error box may come after Running turns false, so it is waited for separately.
  ASSERT_TRUE(WaitUntil([&] { return !boxes.calls.empty(); }, 2s));
  EXPECT_EQ(boxes.Texts(),
            QStringList{"Impossibile scrivere il report di invio " + QString::fromStdString(path)});
}

// With ZY_SCREENSHOT_DIR set (under Xvfb): the send dialog in each of its
// four modes, in Italian and English.
TEST_F(SmsRunTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  ASSERT_NO_FATAL_FAILURE(Start());
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    for (auto m : {CSendMsg::kInternal, CSendMsg::kNumber, CSendMsg::kList, CSendMsg::kArea}) {
      auto d = Dialog();
      d->SetMode(m);
      d->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
      // A short wait after exposure before grabbing the dialog's picture.
      QTest::qWait(100);
      EXPECT_TRUE(d->grab().save(
          out + QString("/send-%1-%2.png").arg(static_cast<int>(m)).arg(english ? "en" : "it")));
    }
  }
  // Back to Italian, so later tests find the Italian texts they compare against.
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy::test
