// The check-in and group dialog driven by the keyboard alone, from the room
// menu, against the simulator: every control named for a screen reader, the
// modal flag raised while it is open, the group number typed or stepped with
// the arrow keys (the description following it from the group's file), Enter
// as OK, the key list refilled after a check-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "accounting/AuxchInfo.h"
#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "base/gui/Language.h"
#include "hotel/GroupFile.h"
#include "hotel/RoomEntry.h"
#include "hotel/RoomGroupForm.h"
#include "hotel/gui/RoomMenuRunner.h"
#include "hotel/gui/RoomgrpDlg.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Fixture for the group dialog tests: each test gets its own folder for group files, an operator
// 200 and rooms 101 and 102 that both start free in group 3, and the modal flag and refill counter
// that the room menu services write into.
class RoomgrpDlgTest : public SimLinkTest {
 protected:
  void SetUp() override {
    TestApp();
    folder = std::filesystem::path(::testing::TempDir()) / "roomgrp-dlg";
    // Clearing the folder first means group files left by an earlier run cannot supply
    // descriptions that a test did not write.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    SimLinkTest::TearDown();
    std::filesystem::remove_all(folder);
  }

  // Room 101 starts with flags "30" and room 102 with "10", so a check-in that clears bit 5
  // changes only 101's value, to "10".
  void Start() {
    pbxsim::Scenario s;
    // The WiFi plans' prices (charge codes 90 + i).
    s.AddAuxCharge(90, 500, "WiFi 1 giorno");
    s.AddAuxCharge(91, 2500, "WiFi 7 giorni");
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    for (uint16_t i = 0; i < 2; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.name = "Camera";
      r.flags = i == 0 ? "30" : "10";
      s.AddRoom(r.id, pbxsim::RoomState::kFree);
      s.SetRecord(r.id, kParamGroupNumber, "3");
    }
    // Room handlers are registered only while the link's handler table is not yet sealed.
    if (!link.Handlers().Sealed()) {
      ASSERT_TRUE(RegisterRoomHandlers(link, rooms));
    }
    StartWith(std::move(s));
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    // The extension list is loaded after login because the room menu and the dialog look rooms up
    // in it by id.
    ASSERT_TRUE(extensions.Load(link));
  }

  // The refill callback only counts calls, so a test can tell whether the key list would have been
  // refilled. Group services are built on demand from the test folder, so the dialog reads and
  // writes group files only there.
  RoomMenuServices Services() {
    RoomMenuServices s{link, rooms, charges, extensions, modal, [this] { ++refills; }, {}};
    s.groupServices = [this] {
      return StandardRoomGroupServices(link, auxCharges, folder, nullptr, nullptr);
    };
    return s;
  }

  // Runs `drive` on the dialog once it is open (from the event loop).
  void WhenOpen(std::function<void(CRoomgrpDlg&)> drive) {
    // A zero-delay timer fires from the event loop that Run's modal dialog spins. If no
    // CRoomgrpDlg is the active modal widget yet, the lambda posts itself again and keeps looking
    // until one is.
    QTimer::singleShot(0, [this, drive] {
      auto* dlg = dynamic_cast<CRoomgrpDlg*>(QApplication::activeModalWidget());
      if (!dlg) {
        // Not open yet: look again.
        WhenOpen(drive);
        return;
      }
      // Sampled while the dialog is open, because Run lowers the flag again before it returns.
      modalWhileOpen = modal.load();
      // Activating the window lets the simulated keys reach the focused widget as they would for a
      // person.
      dlg->activateWindow();
      drive(*dlg);
    });
  }

  // Checks that the five controls have an accessible name and description and can be reached with
  // Tab, that every push button is named, and that the dialog itself is named.
  static void ExpectNamed(CRoomgrpDlg& dlg) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{dlg.GroupEdit(), dlg.DescriptionEdit(), dlg.OperatorBox(),
                                         dlg.WifiBox(), dlg.PlanList()}) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
      EXPECT_FALSE(w->accessibleDescription().isEmpty()) << w->metaObject()->className();
      // The TabFocus bit is set in TabFocus, StrongFocus and WheelFocus, and clear in NoFocus and
      // ClickFocus.
      EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->metaObject()->className();
    }
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
      EXPECT_FALSE(b->accessibleName().isEmpty());
    }
    EXPECT_FALSE(dlg.accessibleName().isEmpty());
  }

  std::filesystem::path folder;
  CRoomInfo rooms;
  CChargeInfo charges;
  CAuxchInfo auxCharges;
  CExtInfo extensions;
  std::atomic<bool> modal{false};
  // Copied from `modal` inside the open dialog, then checked after Run has returned.
  bool modalWhileOpen = false;
  int refills = 0;
};

TEST_F(RoomgrpDlgTest, CheckInByKeyboard) {
  Start();
  // Binary mode keeps the file to exactly the four bytes "Gita", with no line-end translation.
  std::ofstream(folder / GroupFileName(7), std::ios::binary) << "Gita";
  RoomMenuServices s = Services();
  WhenOpen([](CRoomgrpDlg& dlg) {
    ExpectNamed(dlg);
    EXPECT_EQ(dlg.GroupEdit()->text(), "");
    EXPECT_EQ(dlg.DescriptionEdit()->text(), "Nessun gruppo");
    EXPECT_EQ(dlg.OperatorBox()->checkState(), Qt::Unchecked);
    EXPECT_FALSE(dlg.WifiBox()->isEnabled());  // no gateway
    dlg.GroupEdit()->setFocus();
    QTest::keyClicks(dlg.GroupEdit(), "7");
    // Typing the group number alone loads that group's description from its file.
    EXPECT_EQ(dlg.DescriptionEdit()->text(), "Gita");
    QTest::keyClick(dlg.GroupEdit(), Qt::Key_Tab);
    EXPECT_EQ(dlg.focusWidget(), dlg.DescriptionEdit());
    QTest::keyClick(dlg.focusWidget(), Qt::Key_End);
    QTest::keyClicks(dlg.focusWidget(), " al mare");
    QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
  });
  // Run blocks until the dialog closes, and the WhenOpen callback runs inside it. Return accepts
  // the dialog, which checks in both rooms.
  RoomMenuRunner::Run(kMenuRoomCheckIn, {0x30, 0x31}, nullptr, s);
  EXPECT_TRUE(modalWhileOpen);
  EXPECT_FALSE(modal.load());
  EXPECT_EQ(refills, 1);
  for (uint16_t id : {0x30, 0x31}) {
    EXPECT_EQ(sim->RoomStateOf(id), pbxsim::RoomState::kOccupied);
    EXPECT_EQ(sim->RecordText(id, kParamGroupNumber), "7");
  }
  // Check-in mode: the operator box opened unchecked, so bit 5 is cleared.
  EXPECT_TRUE(sim->WaitForFrame(
      [](const pbxsim::Frame& f) {
        return f.code == 0xFE12 && f.param1 == 0x30 && f.param2 == 273;
      },
      5s));
  // The frame is awaited first, so the record is read only after the write for room 101's
  // parameter 273 has arrived.
  EXPECT_EQ(sim->RecordText(0x30, 273), "10");
  EXPECT_EQ(ReadGroupDescription(folder, 7), "Gita al mare");
}

TEST_F(RoomgrpDlgTest, GroupModeStepsWithArrowsAndCancelSendsNothing) {
  Start();
  std::ofstream(folder / GroupFileName(4), std::ios::binary) << "Quarto piano\nsecond";
  RoomMenuServices s = Services();
  WhenOpen([](CRoomgrpDlg& dlg) {
    ExpectNamed(dlg);
    EXPECT_TRUE(dlg.windowTitle().startsWith("Assegna gruppo a: "));
    // Both rooms hold group 3, so group mode opens with that number, while check-in opens with an
    // empty box.
    EXPECT_EQ(dlg.GroupEdit()->text(), "3");
    EXPECT_EQ(dlg.OperatorBox()->checkState(), Qt::PartiallyChecked);
    dlg.GroupEdit()->setFocus();
    QTest::keyClick(dlg.GroupEdit(), Qt::Key_Up);
    EXPECT_EQ(dlg.GroupEdit()->text(), "4");
    // Only the first line of the group file becomes the description; "second" is ignored.
    EXPECT_EQ(dlg.DescriptionEdit()->text(), "Quarto piano");
    QTest::keyClick(dlg.GroupEdit(), Qt::Key_Escape);
  });
  // Frames from Start are cleared, so the check below sees only what this dialog sent.
  sim->ClearReceived();
  RoomMenuRunner::Run(kMenuRoomGroup, {0x30, 0x31}, nullptr, s);
  EXPECT_TRUE(modalWhileOpen);
  EXPECT_EQ(refills, 0);
  (void)link.ReadParameter(0x10, 258);  // the round trip after anything sent
  for (const auto& f : sim->Received()) EXPECT_NE(f.code, 0xFE12);
  EXPECT_EQ(sim->RecordText(0x30, kParamGroupNumber), "3");
}

// With ZY_SCREENSHOT_DIR set (under Xvfb): the check-in dialog with its plan
// list, and the room menu with every entry, in Italian and in English.
TEST_F(RoomgrpDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  Start();
  std::ofstream(folder / GroupFileName(3), std::ios::binary) << "Terzo piano";
  RoomMenuServices s = Services();
  // Two plans are offered, so the plan list has a second row to select for the picture.
  s.wifiPlans = [] { return std::vector<WifiPlanOffer>{{1, "Giornaliero"}, {2, "Settimanale"}}; };
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    const QString tag = english ? "en" : "it";
    WhenOpen([out, tag](CRoomgrpDlg& dlg) {
      dlg.GroupEdit()->setFocus();
      QTest::keyClicks(dlg.GroupEdit(), "3");
      if (dlg.WifiBox()->isEnabled()) dlg.WifiBox()->setChecked(true);
      if (dlg.PlanList()->count() > 1) dlg.PlanList()->setCurrentRow(1);
      // The short wait lets the dialog lay itself out and paint before it is grabbed.
      QTest::qWait(100);
      EXPECT_TRUE(dlg.grab().save(out + "/checkin-" + tag + ".png"));
      QTest::keyClick(dlg.GroupEdit(), Qt::Key_Escape);
    });
    RoomMenuRunner::Run(kMenuRoomCheckIn, {0x30}, nullptr, s);
    RoomMenuContext context;
    context.isOperator = true;
    context.hotelView = true;
    context.mayAssignCharges = true;
    // Every menu permission is turned on, so the picture shows every entry.
    context.checkIn = context.group = context.alarm = context.assignCharge = true;
    const RoomMenuKey key{true, extensions.FindById(0x30), kRoomLampVacated};
    auto menu = RoomMenuRunner::Build(BuildRoomMenu(std::span(&key, 1), context), nullptr);
    menu->popup(QPoint(20, 20));
    QTest::qWait(200);
    EXPECT_TRUE(menu->grab().save(out + "/room-menu-full-" + tag + ".png"));
    menu->close();
  }
  // Italian is restored at the end, so later tests start in the default language.
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy::test
