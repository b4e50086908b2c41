// The charge step of "Entra...": a tariff table with errors shows its
// message and then message 402, the dialog stays and nothing reaches the
// PBX; a good table lets the login go on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "accounting/ChargeData.h"
#include "app/WelcomeDlg.h"
#include "base/gui/Language.h"
#include "pbxsim/Simulator.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// The fixture uses a temporary directory, a simulator with extension 201 and in-memory settings.
// Those settings turn on time-based charging for outgoing and incoming calls with a faulty tariff
// table.
class WelcomeDlgChargingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ui::UiLanguage::Instance().SetEnglishFile({});
    ui::UiLanguage::Instance().SwitchToItalian();
    link.SetReplyTimeout(2000ms);
    std::string pattern = (std::filesystem::temp_directory_path() / "zy-welcome-XXXXXX").string();
    // mkdtemp writes the unique name in place over the XXXXXX, so the string's own buffer is
    // passed and only then copied into dir.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;

    pbxsim::Scenario s;
    s.AddExtension(0x0012, "201").password = "42";
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    Set(kSettingConnectToIp, "1");
    Set(kSettingIpAddress, "0x7f000001");
    // The simulator was started on port 0, so the system chose a free port. The setting takes the
    // port it got.
    Set(kSettingPort, std::to_string(sim->Port()));
    Set(kSettingRtpPort, "20000");
    // Table charging, outgoing and incoming, with a table that has an
    // error on line 3.
    table = (dir / "table.csv").string();
    WriteTable("Tipo;Nome;Prefissi\n0;Intl;00\n2;Intl;-;8.00;18.00;LU MX;500;1500\n");
    Set(kSettingCheckTime, "1");
    Set(kSettingCheckOut, "1");
    Set(kSettingCheckIn, "1");
    Set(kSettingExtPercent, "10");
    Set(kSettingTableFile, table);
    Set(kSettingExtension, "201");
    Set(kSettingPassword, "42");
  }
  void TearDown() override {
    ui::UiLanguage::Instance().SwitchToItalian();
    link.Close();
    sim->Stop();
    std::filesystem::remove_all(dir);
  }
  void Set(std::string_view name, std::string_view value) {
    ASSERT_TRUE(WriteSetting(store, name, value).ok());
  }
  // The file is rewritten whole in binary mode, so newlines stay as written. The temporary stream
  // closes at the end of the statement, so the file is complete before the next login reads it.
  void WriteTable(const std::string& text) { std::ofstream(table, std::ios::binary) << text; }
  // Startup settings are reloaded from the store on each call, so settings written by a test after
  // SetUp, such as kSettingCheckCharge, reach the dialog.
  std::unique_ptr<CWelcomeDlg> Dialog() {
    session.settings = LoadStartupSettings(store);
    auto dlg = std::make_unique<CWelcomeDlg>(store, link, session);
    dlg->SetChargeData(charge);
    return dlg;
  }

  std::filesystem::path dir;
  std::string table;
  MemorySettingsStore store;
  LinkClient link;
  AppSession session;
  // The dialog fills this object; Loaded() stays false until a tariff table passes its checks.
  CChargeData charge;
  std::unique_ptr<pbxsim::Simulator> sim;
  // Holds each message box the dialog asks for, with its icon and text, so no real box blocks the
  // test.
  test::MessageBoxRecorder boxes;
};

TEST_F(WelcomeDlgChargingTest, BadTableShows401Then402AndNothingReachesThePbx) {
  auto dlg = Dialog();
  dlg->show();
  ASSERT_TRUE(dlg->LoginButton()->isEnabled());

  struct Step {
    const char* language;
    QString lineErrors;
    QString invalid;
  } steps[] = {
      {"it", QString::fromUtf8("Sono stati riscontrati degli errori alla/e linea/e: 3"),
       QString::fromUtf8("Parametri di calcolo tassazione non validi")},
      {"en", QStringLiteral("Errors were found on line(s): 3"),
       QStringLiteral("Invalid charge calculation parameters")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.language);
    // The second pass switches language through the dialog's own button; the same bad table must
    // then give the English texts.
    if (std::string_view(step.language) == "en") dlg->EnglishButton()->click();
    boxes.calls.clear();
    dlg->LoginButton()->click();
    // There is no wait after the click, so both boxes come synchronously. The tariff check runs on
    // the window thread before any login attempt.
    ASSERT_EQ(boxes.calls.size(), 2u) << boxes.Texts().join('|').toStdString();
    EXPECT_EQ(boxes.calls[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.calls[0].text, step.lineErrors);
    EXPECT_EQ(boxes.calls[1].icon, QMessageBox::NoIcon) << "402 comes in a plain box";
    EXPECT_EQ(boxes.calls[1].text, step.invalid);
    // No login was started, and the dialog is left as it was for another try.
    EXPECT_FALSE(dlg->LoginInProgress());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(dlg->LoginButton()->isEnabled()) << "another attempt may follow";
    EXPECT_FALSE(charge.Loaded());
  }
  // No login frame left the phone: the PBX never saw a connection.
  QTest::qWait(50);
  // The 50 ms wait above gives a late connection time to show up; the counts still read zero.
  EXPECT_EQ(sim->ConnectionCount(), 0u);
  EXPECT_EQ(sim->ReceivedCount(), 0u);
  EXPECT_FALSE(sim->Login().loggedIn);

  // The table mended, the next "Entra..." sets charging up and logs in.
  WriteTable("Tipo;Nome;Prefissi\n0;Intl;00\n2;Intl;-;8.00;18.00;LU MA;500;1500\n");
  boxes.calls.clear();
  dlg->LoginButton()->click();
  // A good table lets the login start on the worker, so this time the test must wait for it to
  // end.
  ASSERT_TRUE(test::WaitUntil([&] { return !dlg->LoginInProgress(); }));
  EXPECT_TRUE(boxes.calls.empty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_TRUE(sim->Login().loggedIn);
  ASSERT_TRUE(charge.Loaded());
  // The 10 comes from kSettingExtPercent written in SetUp.
  EXPECT_EQ(charge.State()->Settings().percent, 10);
  // There is one outgoing band, from the single type-2 line of the table.
  EXPECT_EQ(charge.State()->Table().outgoingBands.size(), 1u);
}

TEST_F(WelcomeDlgChargingTest, MissingSettingShowsOnly402) {
  // Turning on pulse charging without a charge value fails before any table check, so only the
  // plain 402 box appears and no line-error box.
  Set(kSettingCheckCharge, "1");  // pulse charging without "ChargeValue"
  auto dlg = Dialog();
  dlg->show();
  dlg->LoginButton()->click();
  ASSERT_EQ(boxes.calls.size(), 1u) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(boxes.calls[0].icon, QMessageBox::NoIcon);
  EXPECT_EQ(boxes.calls[0].text, QString::fromUtf8("Parametri di calcolo tassazione non validi"));
  EXPECT_EQ(sim->ConnectionCount(), 0u);
}

}  // namespace
}  // namespace zy
