// The room menu's commands against the simulator: check-out sends one frame
// per room, refills the key list, shows the rooms' charges and only then
// deletes their WiFi credentials; a silent PBX gets message 311 and nothing
// deleted; the status and charge commands need the charge service bit.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/gui/PchrgDlg.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "hotel/RoomEntry.h"
#include "hotel/RoomText.h"
#include "hotel/gui/RoomMenuRunner.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Looks up a string id in the current UI language.
QString Text(int id) { return ui::UiLanguage::Instance().Text(id); }

// Closes every modal dialog that opens, noting its class and whether the
// modal flag was raised.
class ModalCloser {
 public:
  // Unlike the groups-panel closer, this one checks only modal widgets, not pop-up menus. It polls
  // every 20 ms, closes whatever modal widget it finds, and appends "+" or "-" for the flag.
  explicit ModalCloser(std::atomic<bool>& flag) : flag_(flag) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        seen.push_back(w->objectName().toStdString() + (flag_ ? "+" : "-"));
        w->close();
      }
    });
    timer_.start();
  }
  std::vector<std::string> seen;

 private:
  std::atomic<bool>& flag_;
  QTimer timer_;
};

class RoomMenuRunnerTest : public SimLinkTest {
 protected:
  void SetUp() override { TestApp(); }

  // The options string is stored as the system options record. The default "408" lets every
  // command run, and "8" makes the status and charge commands report that the service is not
  // active. Both rooms are occupied and have credentials; 101 also has one charge of 450.
  void Start(const char* options = "408") {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    s.SetRecord(pbxsim::param::kSystemOwner, pbxsim::param::kSystemOptions, options);
    for (uint16_t i = 0; i < 2; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.name = "Camera";
      r.flags = "10";
      s.AddRoom(r.id, pbxsim::RoomState::kOccupied);
      s.SetRoomCredentials(r.id, "u", "p", "1");
    }
    s.AddCharge(pbxsim::ChargeOrCredit(0x30, {2026, 3, 6, 8, 0, 0}, false, "101", 450, 3));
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

  // The refill callback only counts calls. The charge callback opens a real charge panel for the
  // given ids and blocks in exec() until ModalCloser closes it.
  RoomMenuServices Services() {
    return {link,
            rooms,
            charges,
            extensions,
            modal,
            [this] { ++refills; },
            [this](std::span<const uint16_t> ids) {
              CPchrgDlg panel({link, charges, extensions, charging, store});
              panel.SetSelection(ChargeMode::kPerExtension,
                                 std::vector<uint16_t>(ids.begin(), ids.end()), false);
              if (panel.Load()) panel.exec();
            }};
  }

  CRoomInfo rooms;
  CChargeInfo charges;
  CChargeData charging;
  CExtInfo extensions;
  MemorySettingsStore store;
  std::atomic<bool> modal{false};
  int refills = 0;
};

TEST_F(RoomMenuRunnerTest, CheckOutShowsChargesThenDeletesTheCredentials) {
  Start();
  RoomMenuServices s = Services();
  ModalCloser closer(modal);
  bool credentialsDuringPanel = false;
  // Every 5 ms, while a modal widget is up (here only the charge panel), records whether 0x30's
  // credentials still exist.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget()) {
      credentialsDuringPanel = sim->Record(0x30, kParamRoomCredentials).has_value();
    }
  });
  probe.start(5);
  sim->ClearReceived();
  RoomMenuRunner::Run(kMenuRoomCheckOut, {0x30, 0x31}, nullptr, s);
  // One 0xFE18 frame per room, one refill of the key list, and only the charge panel opened, with
  // the modal flag raised.
  EXPECT_EQ(CountReceived(0xFE18), 2u);
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(closer.seen, (std::vector<std::string>{"Pchrg+"}));
  EXPECT_TRUE(credentialsDuringPanel);
  EXPECT_FALSE(modal.load());
  for (uint16_t id : {0x30, 0x31}) {
    // The delete goes out without waiting for an answer.
    EXPECT_TRUE(sim->WaitForFrame(
        [id](const pbxsim::Frame& f) {
          return f.code == 0xFE13 && f.param1 == id && f.param2 == kParamRoomCredentials;
        },
        5s));
    EXPECT_EQ(sim->RoomStateOf(id), pbxsim::RoomState::kVacated);
    EXPECT_FALSE(sim->Record(id, kParamRoomCredentials).has_value());
  }
  // Not cleared: the charge panel of a check-out only reads.
  EXPECT_EQ(sim->Charges().size(), 1u);

  // The ready command turns 102 from vacated to free and refills the list again, bringing the
  // count to 2.
  RoomMenuRunner::Run(kMenuRoomReady, {0x31}, nullptr, s);
  EXPECT_EQ(sim->RoomStateOf(0x31), pbxsim::RoomState::kFree);
  EXPECT_EQ(refills, 2);
}

// A silent PBX gets the list-loading message. No refill follows, no 0xFE13 frame goes out, and the
// credentials record is still there once the silence is lifted.
TEST_F(RoomMenuRunnerTest, ASilentPbxShowsTheMessageAndDeletesNothing) {
  Start();
  RoomMenuServices s = Services();
  MessageBoxRecorder boxes;
  sim->SetSilent(true);
  sim->ClearReceived();
  RoomMenuRunner::Run(kMenuRoomCheckOut, {0x30}, nullptr, s);
  EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrCannotLoadLists)});
  EXPECT_EQ(refills, 0);
  EXPECT_EQ(CountReceived(0xFE13), 0u);
  sim->SetSilent(false);
  EXPECT_TRUE(sim->Record(0x30, kParamRoomCredentials).has_value());
}

// With options "8", each of the three commands shows the service-not-active message and sends no
// 0xFE16 request.
TEST_F(RoomMenuRunnerTest, StatusAndChargesNeedTheServiceBit) {
  Start("8");
  RoomMenuServices s = Services();
  for (int id : {kMenuRoomStatus, kMenuRoomCharges, kMenuExtCharges}) {
    MessageBoxRecorder boxes;
    sim->ClearReceived();
    RoomMenuRunner::Run(id, {0x30}, nullptr, s);
    EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrServiceNotActive)}) << id;
    EXPECT_EQ(CountReceived(0xFE16), 0u) << id;
  }
}

// A true mark makes the action checked, kMenuSeparator becomes a separator action, and each
// action's data holds its command id.
TEST_F(RoomMenuRunnerTest, TheMenuCarriesItsMarksAndSeparators) {
  const std::vector<RoomMenuItem> items = {{kMenuRoomCheckOut, true},
                                           {kMenuRoomReady, false},
                                           {kMenuSeparator, false},
                                           {kMenuRoomStatus, false}};
  auto menu = RoomMenuRunner::Build(items, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), "Check out");
  EXPECT_TRUE(actions[0]->isChecked());
  EXPECT_FALSE(actions[1]->isChecked());
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->data().toInt(), kMenuRoomStatus);
  EXPECT_EQ(actions[3]->text(), "Stato camera");
}

}  // namespace
}  // namespace zy::test

namespace zy::test {
namespace {

// With ZY_SCREENSHOT_DIR set (and a real display): the room menu of an
// occupied room in both languages.
TEST(RoomMenuPictures, Screenshots) {
  // A plain test, not the fixture: no simulator is started. It builds the menu for one occupied
  // room key, pops it up at 20,20 and grabs it in each language.
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  TestApp();
  RoomMenuContext context;
  context.isOperator = true;
  context.hotelView = true;
  const RoomMenuKey key{true, CExtEntry{true, 0x30, "Camera 101", "101"}, kRoomLampVacated};
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    auto menu = RoomMenuRunner::Build(BuildRoomMenu(std::span(&key, 1), context), nullptr);
    menu->popup(QPoint(20, 20));
    QTest::qWait(200);
    EXPECT_TRUE(menu->grab().save(out + (english ? "/room-menu-en.png" : "/room-menu-it.png")));
    menu->close();
  }
  // Restores Italian for later tests in the same process.
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy::test
