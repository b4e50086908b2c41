// The login's pipe step through the login dialog against the simulator: a
// pipe another program serves stops the login with message 408 before the
// PBX is asked anything and the dialog stays; once the place is free the
// server starts, and a second "Entra..." after a refused login keeps it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QLineEdit>
#include <QPushButton>

#include "app/PipeLoginStep.h"
#include "app/WelcomeDlg.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "directory/DirectoryCopy.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

class PipeLoginStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
    link.SetReplyTimeout(2000ms);
    pbxsim::Scenario s;
    s.AddExtension(0x0012, "201").password = "42";
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    EXPECT_TRUE(WriteSetting(store, kSettingConnectToIp, "1").ok());
    EXPECT_TRUE(WriteSetting(store, kSettingIpAddress, "0x7f000001").ok());
    EXPECT_TRUE(WriteSetting(store, kSettingPort, std::to_string(sim->Port())).ok());
    EXPECT_TRUE(WriteSetting(store, kSettingRtpPort, "20000").ok());
    EXPECT_TRUE(WriteSetting(store, kSettingCheckPipe, "1").ok());
  }
  void TearDown() override {
    step.Stop();
    link.Close();
    sim->Stop();
  }

  // One "Entra..." with `password`; true when the dialog accepted.
  bool Enter(CWelcomeDlg& dlg, const char* password) {
    dlg.ExtensionField()->setText("201");
    dlg.PasswordField()->setText(password);
    dlg.LoginButton()->click();
    EXPECT_TRUE(test::WaitUntil([&] { return !dlg.LoginInProgress(); }));
    return dlg.result() == QDialog::Accepted;
  }

  test::MessageBoxRecorder boxes;
  MemorySettingsStore store;
  LinkClient link;
  AppSession session;
  CPdirInfo directory;
  PipeService service{link, session.model.extensions, directory};
  PipeLoginStep step{service, store};
  std::unique_ptr<pbxsim::Simulator> sim;
};

TEST_F(PipeLoginStepTest, ABusyPipeStopsTheLoginAndASecondEntraKeepsTheServer) {
  const auto path = LocalCommandPath(std::string(kPipeName));
  ASSERT_TRUE(path);
  int started = 0;
  step.SetStartedHook([&](const QString& p) {
    ++started;
    EXPECT_EQ(p.toStdString(), *path);
  });
  session.settings = LoadStartupSettings(store);
  CWelcomeDlg dlg(store, link, session);
  dlg.SetPipeStep([this, &dlg](Language) { return step.Start(&dlg); });
  dlg.show();

  {
    // Another program serves the pipe.
    CPdirInfo otherDirectory;
    PipeService other(link, session.model.extensions, otherDirectory);
    LocalCommandServer occupant(other);
    ASSERT_EQ(occupant.Open(*path), LocalCommandServer::OpenResult::kOk);
    ASSERT_TRUE(occupant.Start());
    EXPECT_FALSE(Enter(dlg, "42"));
    EXPECT_EQ(boxes.Texts(), QStringList{ui::UiLanguage::Instance().Text(kStrPipeStartFailed)});
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays";
    EXPECT_EQ(sim->Login().attempts, 0u) << "the PBX was not asked";
    EXPECT_EQ(step.Server(), nullptr);
    occupant.Stop();
  }

  // Free again: the server starts; the PBX refuses the password.
  boxes.calls.clear();
  EXPECT_FALSE(Enter(dlg, "43"));
  ASSERT_NE(step.Server(), nullptr);
  const LocalCommandServer* first = step.Server();
  EXPECT_TRUE(first->Running());
  struct stat st {};
  ASSERT_EQ(::lstat(path->c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(boxes.calls.size(), 1u) << "the refusal";
  EXPECT_TRUE(dlg.isVisible());

  // The second "Entra...": the same server goes on.
  EXPECT_TRUE(Enter(dlg, "42"));
  EXPECT_EQ(step.Server(), first);
  EXPECT_TRUE(step.Server()->Running());
  EXPECT_EQ(started, 1);
}

TEST_F(PipeLoginStepTest, OffMeansNoServer) {
  EXPECT_TRUE(WriteSetting(store, kSettingCheckPipe, "0").ok());
  EXPECT_TRUE(step.Start(nullptr));
  EXPECT_EQ(step.Server(), nullptr);
  EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
}  // namespace zy
