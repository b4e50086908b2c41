// The login dialog: the enabling rule of "Entra...", relabelling on a
// language switch, and the first login against the simulator.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <cerrno>

#include "app/WelcomeDlg.h"
#include "base/StringIds.h"
#include "base/StringTable.h"
#include "base/gui/Language.h"
#include "history/CallHandlerDb.h"
#include "link/Codes.h"
#include "pbxsim/Simulator.h"
#include "platform/qt/QtText.h"
#include "settings/gui/IpAddressWidget.h"
#include "settings/gui/PasswordDlg.h"
#include "settings/gui/SettingsDlg.h"
#include "support/DbServer.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Gives the expected text for a string id. LoadString yields CP1252 bytes, and FromCp1252 converts
// them as the dialog's labels are expected to be.
QString Str(int id, Language lang) { return FromCp1252(LoadString(id, lang)); }

// SetUp gives each test Italian texts with the default English file. A 2 s reply timeout bounds
// every wait on the link.
class WelcomeDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ui::UiLanguage::Instance().SetEnglishFile({});
    ui::UiLanguage::Instance().SwitchToItalian();
    link.SetReplyTimeout(2000ms);
  }
  // The English file is reset too, because one test points it at a missing file. The link is
  // closed before the simulator stops.
  void TearDown() override {
    ui::UiLanguage::Instance().SetEnglishFile({});
    ui::UiLanguage::Instance().SwitchToItalian();
    link.Close();
    if (sim) sim->Stop();
  }
  // These are the four settings that count as connection settings for the enabling rule of
  // "Entra...". The enabling test passes port 40008, where nothing needs to listen.
  void Configure(uint16_t port) {
    EXPECT_TRUE(WriteSetting(store, kSettingConnectToIp, "1").ok());
    EXPECT_TRUE(WriteSetting(store, kSettingIpAddress, "0x7f000001").ok());
    EXPECT_TRUE(WriteSetting(store, kSettingPort, std::to_string(port)).ok());
    EXPECT_TRUE(WriteSetting(store, kSettingRtpPort, "20000").ok());
  }
  // A PBX with extension 201 (id 0x0012, password 42).
  void StartPbx(pbxsim::LoginReply reply = pbxsim::LoginReply::kGrant) {
    // reply decides how the simulator answers this extension's login: kGrant lets it in, other
    // values refuse it.
    pbxsim::Scenario s;
    auto& e = s.AddExtension(0x0012, "201");
    e.password = "42";
    e.reply = reply;
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    // Port 0 lets the system pick a free port, which Configure then stores.
    ASSERT_TRUE(sim->Start(0));
    Configure(sim->Port());
  }
  std::unique_ptr<CWelcomeDlg> Dialog() {
    // session.settings is loaded from the store when the dialog is made. Settings written later
    // need a new dialog or a direct change to session.
    session.settings = LoadStartupSettings(store);
    return std::make_unique<CWelcomeDlg>(store, link, session);
  }
  // The login runs on a worker: the dialog's event loop runs until it ends.
  static bool WaitForLogin(const CWelcomeDlg& dlg) {
    return test::WaitUntil([&] { return !dlg.LoginInProgress(); });
  }
  std::string Setting(std::string_view name) const {
    // "(absent)" survives when ReadSetting finds nothing, so tests can tell a setting never
    // written from an empty one.
    std::string v = "(absent)";
    ReadSetting(store, name, v);
    return v;
  }

  MemorySettingsStore store;
  LinkClient link;
  AppSession session;
  std::unique_ptr<pbxsim::Simulator> sim;
  test::MessageBoxRecorder boxes;
};

TEST_F(WelcomeDlgTest, LoginButtonNeedsExtensionPasswordAndSettings) {
  struct Case {
    bool configured;
    QString extension, password;
    bool enabled;
  };
  // The last case shows that a single space counts as an extension: the rule needs non-empty
  // fields, not trimmed ones.
  const std::vector<Case> cases = {
      {true, "200", "1234", true},   {true, "", "1234", false}, {true, "200", "", false},
      {false, "200", "1234", false}, {true, " ", "1", true},
  };
  for (const Case& c : cases) {
    // The store is cleared so a configured case does not carry its settings into the next
    // unconfigured one.
    store.Clear();
    if (c.configured) Configure(40008);
    auto dlg = Dialog();
    dlg->ExtensionField()->setText(c.extension);
    dlg->PasswordField()->setText(c.password);
    EXPECT_EQ(dlg->LoginButton()->isEnabled(), c.enabled)
        << c.configured << " '" << c.extension.toStdString() << "' '" << c.password.toStdString()
        << "'";
  }
}

TEST_F(WelcomeDlgTest, FieldsStartWithTheStoredTexts) {
  EXPECT_TRUE(WriteSetting(store, kSettingExtension, "201").ok());
  auto dlg = Dialog();
  EXPECT_EQ(dlg->ExtensionField()->text(), "201");
  // Only the extension was stored, yet the password field is filled with the expected default.
  EXPECT_EQ(dlg->PasswordField()->text(), "5187") << "the default password";
  EXPECT_EQ(dlg->PasswordField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dlg->VersionText()->text(), "001_010");
  EXPECT_EQ(dlg->windowTitle(), "Benvenuti in Zyphone!!!");
  EXPECT_TRUE(dlg->ItalianButton()->isChecked());
  // The extension and password are filled, but none of the four connection settings exist, so the
  // button stays off.
  EXPECT_FALSE(dlg->LoginButton()->isEnabled()) << "no connection settings yet";
  EXPECT_FALSE(dlg->AudioButton()->isEnabled()) << "no audio device dialog yet";
}

TEST_F(WelcomeDlgTest, LanguageSwitchRelabelsAtOnceAndIsStored) {
  auto dlg = Dialog();
  dlg->EnglishButton()->click();
  EXPECT_TRUE(ui::UiLanguage::Instance().IsEnglish());
  // The language is stored at once on the click, not at login.
  EXPECT_EQ(Setting(kSettingLanguage), "2057");
  // The labels that are also messages read as the string table has them.
  for (const Language lang : {Language::English, Language::Italian}) {
    if (lang == Language::Italian) {
      dlg->ItalianButton()->click();
      EXPECT_EQ(Setting(kSettingLanguage), "1040");
    }
    // Lets any queued relabelling run before the texts are read.
    QApplication::processEvents();
    EXPECT_EQ(dlg->windowTitle(), Str(150, lang));
    EXPECT_EQ(dlg->LoginButton()->text(), Str(190, lang));
    EXPECT_EQ(dlg->ConnectionButton()->text(), Str(289, lang));
    EXPECT_EQ(dlg->AudioButton()->text(), Str(334, lang));
    EXPECT_EQ(dlg->SettingsButton()->text(), Str(391, lang));
    EXPECT_EQ(dlg->VersionLabel()->text(), Str(326, lang));
    EXPECT_EQ(dlg->VersionText()->text(), Str(389, lang));
  }
  // No box: SetUp reset the English file to the default one, which loads.
  EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(WelcomeDlgTest, MissingEnglishTextsShowMessage239AndStayItalian) {
  ui::UiLanguage::Instance().SetEnglishFile(QStringLiteral("/nonexistent/Vavavover_ENG.qm"));
  auto dlg = Dialog();
  dlg->EnglishButton()->click();
  // The message names the file that failed to load.
  EXPECT_EQ(boxes.Texts(),
            QStringList({"Impossibile caricare il modulo Vavavover_ENG.qm. Impossibile impostare "
                         "la lingua inglese"}));
  EXPECT_TRUE(dlg->ItalianButton()->isChecked());
  EXPECT_FALSE(ui::UiLanguage::Instance().IsEnglish());
  // A failed switch stores nothing and leaves the Italian labels in place.
  EXPECT_EQ(Setting(kSettingLanguage), "(absent)");
  EXPECT_EQ(dlg->LoginButton()->text(), "Entra...");
}

TEST_F(WelcomeDlgTest, EntraLogsInAndClosesWithOk) {
  StartPbx();
  auto dlg = Dialog();
  dlg->show();
  dlg->ExtensionField()->setText("201");
  dlg->PasswordField()->setText("42");
  ASSERT_TRUE(dlg->LoginButton()->isEnabled());
  // Return in the password field starts the login the same way the button does.
  QTest::keyClick(dlg->PasswordField(), Qt::Key_Return);
  ASSERT_TRUE(WaitForLogin(*dlg));
  EXPECT_TRUE(boxes.calls.empty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(sim->Login().loggedIn);
  EXPECT_EQ(sim->Login().number, "201");
  // ownId comes from the id the simulator gives extension 201, 0x0012.
  EXPECT_EQ(link.State().ownId, 0x0012);
  // Only a successful login stores the extension and the password typed.
  EXPECT_EQ(Setting(kSettingExtension), "201");
  EXPECT_EQ(Setting(kSettingPassword), "42");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
}

TEST_F(WelcomeDlgTest, RefusalShowsTheMessageAndKeepsTheDialogOpen) {
  StartPbx(pbxsim::LoginReply::kNotConfigured);
  auto dlg = Dialog();
  dlg->show();
  dlg->ExtensionField()->setText("201");
  dlg->PasswordField()->setText("42");
  dlg->LoginButton()->click();
  ASSERT_TRUE(WaitForLogin(*dlg));
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.calls[0].text,
            QString::fromUtf8("L'interno 201 non è configurato per la connessione al telefono "
                              "software"));
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_NE(dlg->result(), QDialog::Accepted);
  // A refused login leaves no open link behind.
  EXPECT_FALSE(link.HasLink());

  // Another try with a wrong password, in English this time.
  dlg->EnglishButton()->click();
  // A restarted simulator gets a new port. The dialog keeps the same session, so the port and
  // addressResolved are set on it directly instead of building a new dialog.
  sim->Stop();
  StartPbx();
  session.settings.port = sim->Port();
  session.addressResolved = false;
  dlg->PasswordField()->setText("43");
  dlg->LoginButton()->click();
  ASSERT_TRUE(WaitForLogin(*dlg));
  ASSERT_EQ(boxes.calls.size(), 2u);
  // The refusal now reads in English, because of the switch made before this attempt.
  EXPECT_EQ(boxes.calls[1].text, "Invalid extension password");
  EXPECT_TRUE(dlg->isVisible());
}

// The call handler's database does not answer: message 130 in a plain box
// (no icon), in the language in use; the dialog stays and no login reaches
// the PBX.
TEST_F(WelcomeDlgTest, ADeadCallHandlerDatabaseShows130AndStays) {
  StartPbx();
  // A port that refuses: taken for a moment, then given back.
  test::DbServer dead;
  {
    // The probe listens on loopback port 0 only to learn a free port. It is destroyed at the
    // closing brace, so nothing listens there when the database connects.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    dead.port = probe.serverPort();
  }
  test::WriteCallHandlerSettings(store, dead, "callhandler");
  // Timeouts of 1 s keep each failed database attempt short.
  CallHandlerDb db(store, &link.State(), DbTimeouts{1s, 1s, 1s});
  // session is a fixture member and outlives db, so the pointer is cleared at the end of the test.
  session.missedCalls = &db;
  auto dlg = Dialog();
  dlg->show();
  dlg->ExtensionField()->setText("201");
  dlg->PasswordField()->setText("42");
  struct Case {
    bool english;
    QString text;
  };
  const Case cases[] = {
      {false, QStringLiteral("Impossibile avviare l'applicazione di gestione chiamate")},
      {true, QStringLiteral("Unable to start the call handling application")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    (c.english ? dlg->EnglishButton() : dlg->ItalianButton())->click();
    boxes.calls.clear();
    dlg->LoginButton()->click();
    ASSERT_TRUE(WaitForLogin(*dlg));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes.calls[0].text, c.text);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    // The database is not left active after the failed start.
    EXPECT_FALSE(db.Active());
    EXPECT_FALSE(sim->Login().loggedIn);
    // The database is checked before any login frame is sent, so the simulator received nothing in
    // either language.
    EXPECT_TRUE(sim->Received().empty()) << "nothing reaches the PBX";
  }
  session.missedCalls = nullptr;
}

// With ZY_SCREENSHOT_DIR set (and a real display, e.g. under Xvfb): the
// real box of a dead call handler's database over the login dialog, in
// Italian and in English, as the screen shows them (welcome-db-dead-it.png,
// welcome-db-dead-en.png).
TEST_F(WelcomeDlgTest, DeadCallHandlerDatabaseScreenshots) {
  const QString dir = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  // Without the variable the test only skips, so ordinary runs need no display.
  if (dir.isEmpty()) GTEST_SKIP() << "set ZY_SCREENSHOT_DIR to write the pictures";
  QDir().mkpath(dir);
  StartPbx();
  test::DbServer dead;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    dead.port = probe.serverPort();
  }
  test::WriteCallHandlerSettings(store, dead, "callhandler");
  CallHandlerDb db(store, &link.State(), DbTimeouts{1s, 1s, 1s});
  session.missedCalls = &db;
  auto dlg = Dialog();
  // A fixed position keeps the dialog, and the box over it, inside the screen area being grabbed.
  dlg->move(40, 40);
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  dlg->ExtensionField()->setText("201");
  dlg->PasswordField()->setText("42");

  // The box the dialog asks for is made and shown for real, pictured with
  // the dialog behind it, then closed with OK.
  QString file;
  bool saved = false;
  // This replaces the recorder for this test. It still records each call, so the assertions below
  // hold, and it returns Ok as if the user had pressed it.
  ui::SetMessageBoxInterceptor([&](const ui::MessageBoxCall& call) {
    boxes.calls.push_back(call);
    std::unique_ptr<QMessageBox> box = ui::MakeMessageBox(dlg.get(), call);
    box->show();
    if (QTest::qWaitForWindowExposed(box.get())) {
      // Gives the box time to paint before the grab.
      QTest::qWait(300);
      // The area is the union of both window frames with a 20-pixel margin on every side.
      const QRect area =
          dlg->frameGeometry().united(box->frameGeometry()).adjusted(-20, -20, 20, 20);
      // grabWindow with window 0 grabs those screen coordinates, whichever windows are there.
      saved =
          box->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
    }
    box->close();
    return QMessageBox::Ok;
  });
  struct Case {
    bool english;
    const char* name;
    QString text;
  };
  const Case cases[] = {
      {false, "it", QStringLiteral("Impossibile avviare l'applicazione di gestione chiamate")},
      {true, "en", QStringLiteral("Unable to start the call handling application")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (c.english ? dlg->EnglishButton() : dlg->ItalianButton())->click();
    QTest::qWait(150);
    // The interceptor holds file by reference, so it must be set before the click that raises the
    // box.
    file = dir + QStringLiteral("/welcome-db-dead-%1.png").arg(QLatin1String(c.name));
    saved = false;
    boxes.calls.clear();
    dlg->LoginButton()->click();
    ASSERT_TRUE(WaitForLogin(*dlg));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes.calls[0].text, c.text);
    EXPECT_TRUE(saved) << file.toStdString();
    EXPECT_TRUE(dlg->isVisible());
  }
  session.missedCalls = nullptr;
}

TEST_F(WelcomeDlgTest, UnreachablePbxAsksThroughTheRetryDecision) {
  StartPbx();
  // Nothing listens on the stored port, so every connect fails.
  sim->Stop();  // nobody listens on its port any more
  // A 500 ms connect timeout keeps the failed attempt short.
  link.SetConnectTimeoutMs(500);
  auto dlg = Dialog();
  std::vector<int> asked;
  // The decision takes the place of the warning dialog. Returning false gives up after the first
  // failure, so no box is shown.
  dlg->SetRetryDecision([&](int id, int64_t) {
    asked.push_back(id);
    return false;
  });
  dlg->ExtensionField()->setText("201");
  dlg->LoginButton()->click();
  ASSERT_TRUE(WaitForLogin(*dlg));
  // The question was asked exactly once.
  EXPECT_EQ(asked, std::vector<int>{157});
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_NE(dlg->result(), QDialog::Accepted);
  // Giving up marks the link as needing a reset before the next use.
  EXPECT_TRUE(session.linkNeedsReset);
}

// A PBX that takes the connection and never answers the login: the dialog
// says it is connecting and keeps working (its timers fire, its window
// events are handled) while the worker waits, and "Annulla" gives the
// attempt up at once, closing the link; the next "Entra..." logs in.
TEST_F(WelcomeDlgTest, ConnectingStaysResponsiveAndAnnullaAbortsAtOnce) {
  StartPbx();
  // A silent simulator accepts the connection but never answers the login.
  sim->SetSilent(true);
  link.SetReplyTimeout(60s);  // only "Annulla" ends this wait
  auto dlg = Dialog();
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  dlg->ExtensionField()->setText("201");
  dlg->PasswordField()->setText("42");
  EXPECT_FALSE(dlg->StatusLabel()->isVisible());
  EXPECT_EQ(dlg->CancelButton()->text(), "Annulla");

  dlg->LoginButton()->click();
  // The click returns with the login still running, because the login runs on the worker.
  ASSERT_TRUE(dlg->LoginInProgress());
  // The request is out and unanswered.
  ASSERT_TRUE(sim->WaitForCode(code::kLogin, 5s));
  // A 10 ms timer on the window thread must tick at least five times within 5 s. This proves the
  // event loop keeps running while the worker waits.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  ASSERT_TRUE(test::WaitUntil([&] { return ticks >= 5; }, 5s)) << "the window thread is blocked";
  EXPECT_TRUE(dlg->LoginInProgress());
  EXPECT_TRUE(dlg->StatusLabel()->isVisible());
  EXPECT_EQ(dlg->StatusLabel()->text(), Str(kStrConnecting, Language::Italian));
  EXPECT_FALSE(dlg->LoginButton()->isEnabled());
  EXPECT_FALSE(dlg->ExtensionField()->isEnabled());
  EXPECT_FALSE(dlg->ConnectionButton()->isEnabled());
  EXPECT_TRUE(dlg->CancelButton()->isEnabled());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_TRUE(link.HasLink());

  QElapsedTimer clock;
  clock.start();
  // A real mouse click delivered through the event system, as the user would make it.
  QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
  const qint64 abortMs = clock.elapsed();
  EXPECT_FALSE(dlg->LoginInProgress());
  // Well under the 60 s reply timeout: "Annulla" ends the attempt without waiting for the worker's
  // timeout.
  EXPECT_LT(abortMs, 100) << "Annulla took " << abortMs << " ms (a loaded machine may need more)";
  EXPECT_FALSE(link.HasLink()) << "the link is closed";
  EXPECT_TRUE(dlg->isVisible()) << "the dialog stays for another try";
  EXPECT_NE(dlg->result(), QDialog::Accepted);
  EXPECT_FALSE(dlg->StatusLabel()->isVisible());
  EXPECT_TRUE(dlg->LoginButton()->isEnabled());
  EXPECT_TRUE(dlg->ExtensionField()->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QTest::qWait(50);  // nothing of the given-up attempt comes back
  EXPECT_TRUE(boxes.calls.empty()) << boxes.Texts().join('|').toStdString();
  // result stays 0, the value of QDialog::Rejected, while the dialog is still shown.
  EXPECT_EQ(dlg->result(), 0);

  // The PBX answers again: the next attempt ends in the phone window's
  // start, the dialog closed with OK.
  sim->SetSilent(false);
  // The same dialog tries again, and this time the simulator answers.
  dlg->LoginButton()->click();
  ASSERT_TRUE(WaitForLogin(*dlg));
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_TRUE(sim->Login().loggedIn);
  EXPECT_TRUE(boxes.calls.empty()) << boxes.Texts().join('|').toStdString();

  // "Annulla" with no login in progress closes the dialog as before.
  auto idle = Dialog();
  idle->show();
  idle->CancelButton()->click();
  EXPECT_EQ(idle->result(), QDialog::Rejected);
  EXPECT_FALSE(idle->isVisible());
}

// Escape while connecting gives the attempt up instead of leaving a login
// running behind a closed dialog; a dialog destroyed mid-login closes the link.
TEST_F(WelcomeDlgTest, EscapeAndDestructionEndTheLoginInProgress) {
  StartPbx();
  sim->SetSilent(true);
  link.SetReplyTimeout(60s);
  auto dlg = Dialog();
  dlg->show();
  dlg->ExtensionField()->setText("201");
  dlg->LoginButton()->click();
  ASSERT_TRUE(sim->WaitForCode(code::kLogin, 5s));
  // Escape in a dialog with a login running behaves like "Annulla": the attempt ends, the link
  // closes and the dialog stays.
  QTest::keyClick(dlg.get(), Qt::Key_Escape);
  EXPECT_FALSE(dlg->LoginInProgress());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(link.HasLink());

  // Earlier frames are dropped so the next wait matches the second login request.
  sim->ClearReceived();
  dlg->LoginButton()->click();
  ASSERT_TRUE(sim->WaitForCode(code::kLogin, 5s));
  ASSERT_TRUE(dlg->LoginInProgress());
  // Destroying the dialog mid-login must close the link and give back the cursor.
  dlg.reset();
  EXPECT_FALSE(link.HasLink());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The retry question of a refused connection is asked on the window thread
// while the worker waits for its answer.
TEST_F(WelcomeDlgTest, TheRetryQuestionIsAskedOnTheWindowThread) {
  StartPbx();
  // The port is kept so a new simulator can be started on the same one the settings point at.
  const uint16_t port = sim->Port();
  sim->Stop();
  link.SetConnectTimeoutMs(500);
  auto dlg = Dialog();
  int asked = 0;
  bool onWindowThread = true;
  dlg->SetRetryDecision([&](int id, int64_t code) {
    // This turns false for good once any call comes from another thread.
    onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
    EXPECT_EQ(id, kErrConnect);
    // The connect fails with ECONNREFUSED, because the port has no listener.
    EXPECT_EQ(code, ECONNREFUSED);
    if (++asked == 2) {
      // The PBX is back for the third attempt.
      pbxsim::Scenario s;
      s.AddExtension(0x0012, "201").password = "42";
      // The stopped simulator is replaced; TearDown stops the new one.
      sim = std::make_unique<pbxsim::Simulator>(std::move(s));
      EXPECT_TRUE(sim->Start(port));
    }
    // Returning true asks for another attempt each time; the third attempt succeeds, so asked ends
    // at 2.
    return true;
  });
  dlg->ExtensionField()->setText("201");
  dlg->PasswordField()->setText("42");
  dlg->LoginButton()->click();
  ASSERT_TRUE(WaitForLogin(*dlg));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(onWindowThread);
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

// Runs `work` on the modal dialog of type D once it is up.
template <class D>
void OnModal(std::function<void(D&)> work) {
  // The timer fires when the event loop next runs, which is inside the modal exec started by the
  // click that follows. work is copied into the lambda because OnModal returns first.
  QTimer::singleShot(0, [work] {
    // dynamic_cast yields null when the active modal widget is not a D. A failing ASSERT then
    // returns from this lambda only.
    auto* dlg = dynamic_cast<D*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    work(*dlg);
  });
}

TEST_F(WelcomeDlgTest, ConnectionSettingsEnableEntraAfterOk) {
  auto dlg = Dialog();
  dlg->ExtensionField()->setText("201");
  ASSERT_FALSE(dlg->LoginButton()->isEnabled());
  // It is scheduled before the click, because the click blocks in the settings dialog's exec.
  OnModal<CSettingsDlg>([](CSettingsDlg& s) {
    s.IpModeButton()->click();
    s.AddressField()->SetAddress(0x7f000001);
    s.OkButton()->click();
  });
  dlg->ConnectionButton()->click();
  EXPECT_TRUE(dlg->LoginButton()->isEnabled());
  EXPECT_EQ(Setting(kSettingIpAddress), "0x7f000001");
  // OK both writes the address to the store and updates the session the dialog holds.
  EXPECT_EQ(session.settings.ipAddress, 0x7f000001u);
}

TEST_F(WelcomeDlgTest, SystemParametersOpenOnlyWithTheSettingsPassword) {
  auto dlg = Dialog();
  int opened = 0;
  dlg->SetSystemParametersDialog([&](QWidget*) { ++opened; });
  OnModal<CPassword>([](CPassword& p) {
    p.PasswordField()->setText("vonpek");
    p.OkButton()->click();
  });
  dlg->SettingsButton()->click();
  EXPECT_EQ(opened, 1);
  OnModal<CPassword>([](CPassword& p) {
    // The uppercase form is refused, so the comparison is case-sensitive. OK shows the
    // invalid-password box and leaves the password dialog open, so Cancel then closes it.
    p.PasswordField()->setText("VONPEK");
    p.OkButton()->click();
    p.CancelButton()->click();
  });
  dlg->SettingsButton()->click();
  // Still one: the refused password opened nothing.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(boxes.Texts(), QStringList({"Password non valida"}));
}

}  // namespace
}  // namespace zy
