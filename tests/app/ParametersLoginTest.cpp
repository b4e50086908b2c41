// From the system parameters to a working login: the installer opens the
// dialog from the login dialog (behind the settings password), turns on
// table charging, masking, the command pipe and the missed-call manager,
// and the next "Entra..." loads the table, reaches the database and opens
// the pipe, with no other setting written by hand.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/PipeLoginStep.h"
#include "app/WelcomeDlg.h"
#include "base/gui/Language.h"
#include "directory/DirectoryCopy.h"
#include "history/CallHandlerDb.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "settings/gui/IpAddressWidget.h"
#include "settings/gui/ParametersDlg.h"
#include "settings/gui/PasswordDlg.h"
#include "support/DbServer.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// A charge table of a header line and two entries. It is written to Table.csv under XDG_DATA_HOME,
// and the parameters dialog is pointed at that file.
const char* const kTable =
    "Tipo;Nome;Prefissi\n"
    "0;Italy;0039\n"
    "2;Italy;-;00.00;23.59;LU MA ME GI VE SA DO FE;0;300\n";

// Runs `work` once on the modal dialog of type D when it is up.
template <class D>
void OnModal(std::function<void(D&)> work) {
  // The timer has no parent. It deletes itself with deleteLater after its one run, so each OnModal
  // acts on the first matching dialog only.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, work] {
    // dynamic_cast picks out the one dialog type wanted. The password and parameters pollers can
    // therefore run at the same time, each waiting for its own dialog.
    auto* dlg = dynamic_cast<D*>(QApplication::activeModalWidget());
    if (!dlg) return;
    poll->stop();
    poll->deleteLater();
    work(*dlg);
  });
  poll->start();
}

TEST(ParametersLoginTest, StoredParametersDriveTheNextLogin) {
  test::TestApp();
  ui::UiLanguage::Instance().SwitchToItalian();
  test::DbServer server;
  ZY_REQUIRE_DB_SERVER(server);
  const std::string schema = test::SchemaNameForTest();
  ASSERT_TRUE(test::FreshSchema(server, schema));
  test::DbProbe probe(server, schema);
  // Seeds the fresh schema before the missed-call manager connects to it at login.
  ASSERT_TRUE(probe.Exec("INSERT INTO `systick` VALUES (1, 5)"));

  const std::filesystem::path table =
      std::filesystem::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "Table.csv";
  std::filesystem::create_directories(table.parent_path());
  std::ofstream(table, std::ios::binary) << kTable;

  test::MessageBoxRecorder boxes;
  MemorySettingsStore store;
  LinkClient link;
  link.SetReplyTimeout(2000ms);
  AppSession session;
  pbxsim::Scenario s;
  s.AddExtension(0x0012, "201").password = "42";
  pbxsim::Simulator sim(std::move(s));
  ASSERT_TRUE(sim.Start(0));
  // The connection settings are written to the store before LoadStartupSettings reads them.
  // Everything else must come from what the parameters dialog stores.
  for (const auto& [name, value] : {std::pair{kSettingConnectToIp, std::string("1")},
                                    std::pair{kSettingIpAddress, std::string("0x7f000001")},
                                    std::pair{kSettingPort, std::to_string(sim.Port())},
                                    std::pair{kSettingRtpPort, std::string("20000")}}) {
    ASSERT_TRUE(WriteSetting(store, name, value).ok());
  }
  session.settings = LoadStartupSettings(store);

  CChargeData charge;
  CPdirInfo directory;
  PipeService service{link, session.model.extensions, directory};
  PipeLoginStep pipe{service, store};
  // Both the connect and the query timeouts are short, so a database that cannot be reached fails
  // the test quickly instead of stalling the login.
  CallHandlerDb db(store, &link.State(), DbTimeouts{2s, 2s, 2s});
  // The login reaches the manager through the session. The pointer is cleared before db goes out
  // of scope.
  session.missedCalls = &db;

  CWelcomeDlg dlg(store, link, session);
  dlg.SetChargeData(charge);
  // The login dialog runs this step during "Entra...". The language argument is ignored, and the
  // step's result decides whether the login goes on.
  dlg.SetPipeStep([&](Language) { return pipe.Start(&dlg); });
  const auto pipePath = LocalCommandPath(std::string(kPipeName));
  ASSERT_TRUE(pipePath);
  // The login dialog calls this factory for the settings button. The parameters dialog runs
  // modally on this stack frame and writes to the same store.
  dlg.SetSystemParametersDialog([&](QWidget* parent) {
    CParametersDlg params(store, &charge, QString::fromStdString(*pipePath), parent);
    params.exec();
  });
  dlg.show();

  // "Impostazioni...", the password, then the dialog filled in.
  OnModal<CPassword>([&](CPassword& p) {
    p.PasswordField()->setText("vonpek");
    p.OkButton()->click();
  });
  // Armed together with the password poller. It fires only once the password has been accepted and
  // the parameters dialog is up.
  OnModal<CParametersDlg>([&](CParametersDlg& d) {
    EXPECT_EQ(d.PipeName()->text().toStdString(), *pipePath);
    d.TimeBox()->setChecked(true);
    d.TableField()->setText(QString::fromStdString(table.string()));
    d.OutgoingBox()->setChecked(true);
    d.AsReceivedBox()->setChecked(false);
    d.MaskDigitsField()->setValue(3);
    d.PipeBox()->setChecked(true);
    d.CallHandlerBox()->setChecked(true);
    d.DbAddressField()->SetAddress(ParseDottedQuad(server.host));
    d.DbPortField()->setText(QString::number(server.port));
    d.DbUserField()->setText(QString::fromStdString(server.user));
    d.DbPasswordField()->setText(QString::fromStdString(server.password));
    d.DbSchemaField()->setText(QString::fromStdString(schema));
    d.OkButton()->click();
    // When the dialog refuses, the recorded message boxes are printed to show why.
    EXPECT_EQ(d.result(), QDialog::Accepted) << boxes.Texts().join('|').toStdString();
  });
  // Both pollers act inside this click, since the password and parameters dialogs run modally
  // within it.
  dlg.SettingsButton()->click();
  ASSERT_TRUE(boxes.calls.empty()) << boxes.Texts().join('|').toStdString();
  ASSERT_TRUE(charge.Loaded()) << "the dialog applied the charging at once";

  // The next login starts from what the dialog stored.
  charge.Reset();
  charge.SetMaskLength(-1);
  dlg.ExtensionField()->setText("201");
  dlg.PasswordField()->setText("42");
  dlg.LoginButton()->click();
  // Login runs asynchronously; waiting for it to finish means the dialog's result is final.
  ASSERT_TRUE(test::WaitUntil([&] { return !dlg.LoginInProgress(); }));
  EXPECT_TRUE(boxes.calls.empty()) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(sim.Login().loggedIn);

  ASSERT_TRUE(charge.Loaded());
  const auto state = charge.State();
  EXPECT_TRUE(state->Settings().tableCharging);
  EXPECT_EQ(state->Settings().tableFile, table.string());
  EXPECT_FALSE(state->Table().outgoingClasses.empty()) << "the table was loaded";
  EXPECT_EQ(charge.MaskLength(), 3);
  // With a mask length of 3, the last three digits are hidden: 0212345678 becomes 0212345***.
  EXPECT_EQ(MaskNumber("0212345678", charge.MaskLength()), "0212345***");

  EXPECT_TRUE(db.Active()) << "the missed-call manager reached its database";

  ASSERT_NE(pipe.Server(), nullptr);
  EXPECT_TRUE(pipe.Server()->Running());
  struct stat st {};
  // lstat, not stat, so the path itself is checked to be a socket.
  ASSERT_EQ(::lstat(pipePath->c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  // Teardown goes from the outside in: the pipe server first, then the manager's pointer, then the
  // link, and the simulator last.
  pipe.Stop();
  session.missedCalls = nullptr;
  link.Close();
  sim.Stop();
}

}  // namespace
}  // namespace zy
