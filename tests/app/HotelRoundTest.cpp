// A guest's stay through the phone window, keyboard only, against the
// simulator and the gateway stand-in: the room menu's "Check in" (group and
// WiFi plan), "Imposta sveglia" ("730" typed, Enter), "Assegna addebito"
// (a minibar), then "Check out" with the charge panel; each step checked in
// the simulated PBX's memory.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "accounting/AuxchInfo.h"
#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/gui/PauxchDlg.h"
#include "accounting/gui/PchrgDlg.h"
#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "base/SettingsStore.h"
#include "base/gui/Language.h"
#include "hotel/GroupFile.h"
#include "hotel/RoomEntry.h"
#include "hotel/RoomGroupForm.h"
#include "hotel/WifiGateway.h"
#include "hotel/WifiRequests.h"
#include "hotel/gui/RoomgrpDlg.h"
#include "hotel/gui/SetAlarm.h"
#include "link/Codes.h"
#include "operator/KeyInfo.h"
#include "operator/gui/KeyListModel.h"
#include "operator/gui/PkeysDlg.h"
#include "pbxsim/Charges.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "platform/CurlHttpClient.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/WifiGatewayProcess.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Drives a hotel room's stay through the main phone window and checks each effect in the simulated
// PBX. Open starts the WiFi gateway process, writes its settings, builds a simulator scenario with
// an operator, a guest room and three extra charges, logs in over the link, loads the model and
// shows the window with the keys panel in hotel view. Each step arms a polling timer with
// WhenModal for the dialog it expects, and then MenuCommand, which arms a second timer for the
// popup menu, selects the room key and sends a keyboard context-menu event. Both timers are
// started before the event is sent, so they run while the menu or dialog holds its own event loop.
// Sync then makes a round trip so that the PBX state can be read. Open must run first, and
// WhenModal must come before its MenuCommand.
constexpr uint16_t kRoomId = 0x8030;

class HotelRoundTest : public ::testing::Test {
 protected:
  // The working folder becomes the temporary folder, so group files written at check-in land
  // there; TearDown restores the previous folder.
  void SetUp() override {
    test::TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
    // The phone keeps the group description files in its working folder.
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path().toStdString());
  }
  void TearDown() override {
    // Pollers are stopped first, so a timer whose dialog never appeared cannot act on the window
    // while it is being closed; the other parts are then shut down in roughly the reverse of the
    // order Open started them.
    for (auto& p : pollers) p->stop();
    if (window) {
      window->CloseNow();
      window.reset();
    }
    wifi.Shutdown();
    link.Close();
    if (sim) sim->Stop();
    gateway.Stop();
    std::filesystem::current_path(previous);
  }

  // Open reports failures with ASSERT, which only leaves this helper, so the test calls it under
  // ASSERT_NO_FATAL_FAILURE to stop there.
  void Open() {
    ASSERT_TRUE(gateway.Start());
    // The port comes from the gateway started above, so Start must succeed before these settings
    // are written and then read back by RunStartup.
    for (auto [name, value] : {std::pair<std::string, std::string>{"WifiEnable", "1"},
                               {"WifiLanHost", "127.0.0.1"},
                               {"WifiPort", std::to_string(gateway.Port())},
                               {"WifiPassword", "secret"}}) {
      ASSERT_TRUE(WriteSetting(store, name, value).ok());
    }
    ASSERT_EQ(wifi.RunStartup(ReadWifiConfig(store)), kWifiLan);

    pbxsim::Scenario s;
    auto& own = s.AddExtension(0x8010, "200");
    own.name = "Centralino";
    own.password = "1234";
    own.flags = "80000000";  // may assign charges
    own.grants.operatorFlag = true;
    own.grants.edition = pbxsim::edition::kHotel;
    own.keys = {"18011", "18030"};
    s.AddExtension(0x8011, "201").name = "Rossi";
    auto& room = s.AddExtension(kRoomId, "101");
    room.name = "Camera 101";
    room.flags = "30";
    s.AddRoom(room.id, pbxsim::RoomState::kFree);
    // Codes 90 and 91 are the two WiFi plans; the check-in step picks the second, and
    // ChargesOf(91) later expects exactly one such charge.
    s.AddAuxCharge(1, 250, "Minibar");
    s.AddAuxCharge(90, 500, "WiFi 1 giorno");
    s.AddAuxCharge(91, 2500, "WiFi 7 giorni");
    s.SetSystemOptions(0x408);
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    // The handlers are registered before the link opens, so they are in place for the frames that
    // arrive during login and LoadModel.
    ASSERT_TRUE(RegisterChargeHandlers(link, info, charging, session.model.extensions));
    ASSERT_TRUE(RegisterRoomHandlers(link, rooms));
    ASSERT_TRUE(RegisterKeyHandlers(link, keys.route, sink));
    AttachKeys(session.model, keys.info);
    link.SetReplyTimeout(2000ms);
    link.SetPbxAddress("127.0.0.1", sim->Port());
    ASSERT_TRUE(link.OpenLink());
    ASSERT_TRUE(sim->WaitForClient(5s));
    session.settings.extension = "200";
    session.settings.password = "1234";
    LoginParams params;
    params.extension = "200";
    params.password = "1234";
    ASSERT_TRUE(zy::Login(link, params, session.flags).ok);
    ASSERT_TRUE(LoadModel(link, session.model, true));
    // The aggregate fills only the fields listed; wifi and auxCharges are set afterwards through
    // the pointer, before the window reads the context.
    context = std::make_unique<PhoneWindowContext>(
        PhoneWindowContext{store, link, session, sink, nullptr, nullptr, nullptr, nullptr, &info,
                           &charging, &rooms, &keys});
    context->wifi = &wifi;
    context->auxCharges = &aux;
    window = std::make_unique<CDalmoDlg>(*context);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_NE(window->KeysPanel(), nullptr);
    window->KeysPanel()->show();
    // The hotel view is what puts the room commands into the key menu that MenuCommand opens.
    window->KeysPanel()->SetHotelView(true);
  }

  // The room key selected and the menu key pressed on it; `choose` taken
  // from the menu by the keyboard.
  void MenuCommand(int choose) {
    // The timer stops on the first popup it sees. If no item carries `choose` in its data, it
    // records a failure and closes the menu, so the blocked event send returns and the test does
    // not hang.
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, choose] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      timer->stop();
      for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->data().toInt() == choose) {
          menu->setActiveAction(a);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
      }
      ADD_FAILURE() << "no menu item " << choose;
      menu->close();
    });
    timer->start();
    pollers.push_back(std::move(poll));
    CPkeysDlg& panel = *window->KeysPanel();
    panel.View()->clearSelection();
    const QAbstractItemModel& proxy = *panel.View()->model();
    // Every row whose key index is 1 is selected and made current, so the menu acts on that key
    // whatever the proxy's sort order.
    for (int row = 0; row < proxy.rowCount(); ++row) {
      const QModelIndex index = proxy.index(row, 0);
      if (index.data(KeyListModel::kKeyIndexRole).toUInt() == 1) {
        panel.View()->selectionModel()->select(index, QItemSelectionModel::Select);
        panel.View()->setCurrentIndex(index);
      }
    }
    // A Keyboard-reason event opens the same menu as the menu key; (5, 5) is only the place where
    // the menu is shown.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                           panel.View()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(panel.View(), &menu);
  }

  // Polls every 10 ms until the active modal widget is a T. It then records the window's modal
  // flag, so that the end of the test can check that each dialog was seen as modal, and runs `act`
  // on the dialog.
  template <class T, class F>
  void WhenModal(F act) {
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [this, timer, act]() mutable {
      if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
        timer->stop();
        modalSeen.push_back(window->ModalFlag().load());
        dialog->activateWindow();
        act(*dialog);
      }
    });
    timer->start();
    pollers.push_back(std::move(poll));
  }

  // A round trip, so that every frame sent before it has arrived.
  void Sync() { (void)link.ReadParameter(0x8010, 258); }

  // Each bool adds 0 or 1, so the result is the number of charge records owned by the room with
  // account code `code`.
  size_t ChargesOf(uint16_t code) const {
    size_t n = 0;
    for (const auto& c : sim->Charges()) {
      n += c.owner == kRoomId && c.code == pbxsim::code::kChargeCharge &&
           pbxsim::ChargeAccountCode(c) == code;
    }
    return n;
  }

  QTemporaryDir folder;
  std::filesystem::path previous;
  test::WifiGatewayProcess gateway;
  CurlHttpClient http;
  // wifi is built with http, which is declared above it, so the client exists when the gateway is
  // constructed.
  WifiGateway wifi{http};
  test::MessageBoxRecorder boxes;
  MemorySettingsStore store;
  ui::UiLinkEventSink sink;
  CChargeInfo info;
  CChargeData charging;
  CRoomInfo rooms;
  CAuxchInfo aux;
  ProgrammableKeys keys{nullptr};
  // link keeps &sink; sink is declared earlier, so it is built before link and destroyed after it.
  LinkClient link{&sink};
  AppSession session;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::unique_ptr<PhoneWindowContext> context;
  std::unique_ptr<CDalmoDlg> window;
  // The fixture owns the timers, so they outlive the lambdas that refer to them until TearDown
  // stops them.
  std::vector<std::unique_ptr<QTimer>> pollers;
  std::vector<bool> modalSeen;
};

TEST_F(HotelRoundTest, CheckInAlarmMinibarCheckOut) {
  ASSERT_NO_FATAL_FAILURE(Open());

  // Check in: group 3, the week plan, Enter.
  WhenModal<CRoomgrpDlg>([](CRoomgrpDlg& dlg) {
    EXPECT_EQ(dlg.PlanList()->count(), 2);
    dlg.GroupEdit()->setFocus();
    QTest::keyClicks(dlg.GroupEdit(), "3");
    dlg.WifiBox()->setFocus();
    QTest::keyClick(dlg.WifiBox(), Qt::Key_Space);
    EXPECT_TRUE(dlg.PlanList()->isEnabled());
    dlg.PlanList()->setFocus();
    // From no selection, two Down presses land on row 1, the second plan, which is checked on the
    // next line.
    QTest::keyClick(dlg.PlanList(), Qt::Key_Down);
    QTest::keyClick(dlg.PlanList(), Qt::Key_Down);
    EXPECT_EQ(dlg.PlanList()->currentRow(), 1);
    dlg.GroupEdit()->setFocus();
    // Return in the group field accepts the dialog with the choices made.
    QTest::keyClick(dlg.GroupEdit(), Qt::Key_Return);
  });
  MenuCommand(kMenuRoomCheckIn);
  Sync();
  EXPECT_EQ(sim->RoomStateOf(kRoomId), pbxsim::RoomState::kOccupied);
  EXPECT_EQ(sim->RecordText(kRoomId, 275), "3");
  EXPECT_EQ(sim->RecordText(kRoomId, 273), "10");  // check-in clears the operator bit
  const auto credentials = sim->Record(kRoomId, pbxsim::kRoomCredentialsParam);
  ASSERT_TRUE(credentials);
  // The credentials record starts with the room number followed by a NUL byte; the four-byte
  // string includes that byte.
  EXPECT_TRUE(
      std::string(credentials->begin(), credentials->end()).starts_with(std::string("101\0", 4)));
  EXPECT_EQ(ChargesOf(91), 1u);
  // The relative name resolves inside the temporary folder set in SetUp.
  EXPECT_TRUE(std::filesystem::exists(GroupFileName(3)));
  ASSERT_EQ(boxes.calls.size(), 1u);  // "WiFi per camera 101 ..."
  EXPECT_EQ(boxes.calls[0].icon, QMessageBox::Information);

  // Wake-up call at 07:30: the one-shot box ticked, "730" typed, Enter.
  WhenModal<CSetAlarm>([](CSetAlarm& dlg) {
    QCheckBox* once = dlg.Box(kAlarmOneShot);
    once->setFocus();
    QTest::keyClick(once, Qt::Key_Space);
    QComboBox* time = dlg.TimeBox(kAlarmOneShot);
    ASSERT_TRUE(time->isEnabled());
    time->setFocus();
    time->lineEdit()->selectAll();
    QTest::keyClicks(time->lineEdit(), "730");
    QTest::keyClick(time->lineEdit(), Qt::Key_Return);
    // The first Return may only commit the combo's text; a second Return is sent only when the
    // dialog is still open.
    if (dlg.isVisible()) QTest::keyClick(time->lineEdit(), Qt::Key_Return);
  });
  MenuCommand(kMenuRoomAlarm);
  Sync();
  EXPECT_EQ(sim->RecordText(kRoomId, 270), "71e");

  // A minibar: its row chosen, "+" once, OK.
  WhenModal<CPauxchDlg>([](CPauxchDlg& dlg) {
    QTableView* table = dlg.Table();
    table->setFocus();
    table->selectRow(0);
    QTest::keyClick(table, Qt::Key_Plus);
    // Space on the focused OK button presses it, so the dialog is confirmed with the keyboard
    // alone.
    QTest::keyClick(dlg.OkButton(), Qt::Key_Space);
  });
  MenuCommand(kMenuRoomAssignCharge);
  Sync();
  EXPECT_EQ(ChargesOf(1), 1u);

  // Check out: the charge panel shows the minibar and the WiFi fee.
  int rows = -1;
  WhenModal<CPchrgDlg>([&rows](CPchrgDlg& panel) {
    // rows stays -1 when the panel has no table, which fails the check against 2.
    if (auto* view = panel.findChild<QTableView*>()) rows = view->model()->rowCount();
    panel.accept();
  });
  MenuCommand(kMenuRoomCheckOut);
  Sync();
  EXPECT_EQ(sim->RoomStateOf(kRoomId), pbxsim::RoomState::kVacated);
  EXPECT_EQ(rows, 2);
  // After check-out the simulator must see this frame for the room within five seconds.
  EXPECT_TRUE(sim->WaitForFrame(
      [](const pbxsim::Frame& f) {
        return f.code == 0xFE13 && f.param1 == kRoomId && f.param2 == 1073;
      },
      5s));
  EXPECT_FALSE(sim->Record(kRoomId, pbxsim::kRoomCredentialsParam));
  // One entry per WhenModal step, so four; each must show the window's modal flag set while its
  // dialog was open.
  EXPECT_EQ(modalSeen, (std::vector<bool>{true, true, true, true}));
  // Once every dialog has closed, the window no longer counts as modal.
  EXPECT_FALSE(window->ModalFlag().load());
}

}  // namespace
}  // namespace zy
