// The keys panel's room menu through the phone window against the
// simulator: the selected keys become the menu's selection (extension key,
// room, lamp) with the station's context; the menu key on an operator's
// panel opens the room menu, whose check-out sends 0xFE18 for the room and
// refills the panel keeping lamps; a station that is no operator gets no
// menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <span>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/gui/PchrgDlg.h"
#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "base/gui/Language.h"
#include "hotel/RoomEntry.h"
#include "hotel/gui/SetAlarm.h"
#include "link/Codes.h"
#include "operator/KeyInfo.h"
#include "operator/KeyLabels.h"
#include "operator/gui/KeyListModel.h"
#include "operator/gui/PkeysDlg.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Object id of room 101's extension. The lamp, menu, sent-frame and room-state checks all use it
// as the room's subject.
constexpr uint16_t kRoomId = 0x8030;

// Each test builds its own simulator scenario through Open(), logs in over a real link and shows
// the phone window with its keys panel. The members are destroyed in reverse order: pollers,
// window and context go before the link and the services they refer to.
class KeysRoomMenuTest : public ::testing::Test {
 protected:
  // Fixes the UI language before any window is built, so the keys' labels and menus come up in one
  // known language.
  void SetUp() override {
    test::TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
  }
  // Pollers stop first, so no pending timer fires on a window that is going away. The window
  // closes before the link it uses, and the simulator stops last.
  void TearDown() override {
    for (auto& p : pollers) p->stop();
    if (window) {
      window->CloseNow();
      window.reset();
    }
    link.Close();
    if (sim) sim->Stop();
  }

  // Operator 200 with keys on desk 201 and room 101; bit 31 of its
  // parameter 273 as `assignRight`.
  void Open(bool isOperator, bool assignRight) {
    // The station logs in as 200. Its three keys come out at indexes 0, 1 and 2, and the first
    // test shows them as desk 201, room 101 and a non-extension (trunk) key.
    pbxsim::Scenario s;
    auto& own = s.AddExtension(0x8010, "200");
    own.name = "Centralino";
    own.password = "1234";
    own.flags = assignRight ? "80000000" : "0";
    own.grants.operatorFlag = isOperator;
    own.grants.edition = pbxsim::edition::kHotel;
    own.keys = {"18011", "18030", "14002"};
    s.AddExtension(0x8011, "201").name = "Rossi";
    auto& room = s.AddExtension(kRoomId, "101");
    room.name = "Camera 101";
    room.flags = "10";
    // The room starts occupied, so a check-out has a visible effect: the state becomes kVacated.
    s.AddRoom(room.id, pbxsim::RoomState::kOccupied);
    // One charge record on the room, so the charge panel that a check-out opens has exactly one
    // row.
    s.AddCharge(pbxsim::ChargeOrCredit(kRoomId, {2026, 12, 2, 9, 0, 0}, false, "102", 450, 3));
    s.SetSystemOptions(0x408);
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    ASSERT_TRUE(RegisterChargeHandlers(link, info, charging, session.model.extensions));
    ASSERT_TRUE(RegisterRoomHandlers(link, rooms));
    ASSERT_TRUE(RegisterKeyHandlers(link, keys.route, sink));
    // Ties the model loaded below to the key info, so LoadModel also fills the programmable keys.
    AttachKeys(session.model, keys.info);
    link.SetReplyTimeout(2000ms);
    link.SetPbxAddress("127.0.0.1", sim->Port());
    ASSERT_TRUE(link.OpenLink());
    // Login goes only after the simulator has accepted the connection; otherwise the first request
    // could reach no client session.
    ASSERT_TRUE(sim->WaitForClient(5s));
    session.settings.extension = "200";
    session.settings.password = "1234";
    LoginParams params;
    params.extension = "200";
    params.password = "1234";
    ASSERT_TRUE(zy::Login(link, params, session.flags).ok);
    ASSERT_TRUE(LoadModel(link, session.model, true));
    ASSERT_TRUE(keys.info.IsLoaded());
    // The context carries the charge, room and key services by pointer. The room menu and its
    // check-out reach the PBX and the charge panel through them.
    context = std::make_unique<PhoneWindowContext>(
        PhoneWindowContext{store, link, session, sink, nullptr, nullptr, nullptr, nullptr, &info,
                           &charging, &rooms, &keys});
    window = std::make_unique<CDalmoDlg>(*context);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_NE(window->KeysPanel(), nullptr);
    // The view must be shown so that MenuKeyOn can select rows and send it a context-menu event.
    window->KeysPanel()->show();
  }

  // Selects the panel's row of `keyIndex` and presses the menu key on it.
  void MenuKeyOn(uint16_t keyIndex) {
    // The menu and modal pollers must be armed before this is called. sendEvent returns only after
    // the menu, and any dialog it opens, has run its event loop.
    CPkeysDlg& panel = *window->KeysPanel();
    // Cleared first, so exactly the one key is selected when the menu asks the panel for its
    // selection.
    panel.View()->clearSelection();
    const QAbstractItemModel& proxy = *panel.View()->model();
    // Rows are looked up through the view's model by the key-index role, not by row number. A
    // row's position therefore need not equal its key index.
    for (int row = 0; row < proxy.rowCount(); ++row) {
      const QModelIndex index = proxy.index(row, 0);
      if (index.data(KeyListModel::kKeyIndexRole).toUInt() == keyIndex) {
        panel.View()->selectionModel()->select(index, QItemSelectionModel::Select);
        panel.View()->setCurrentIndex(index);
      }
    }
    // A keyboard-reason event stands for the menu key rather than a right click. (5, 5) lies
    // inside the view's first row area, and the same point is mapped to global coordinates for the
    // popup.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                           panel.View()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(panel.View(), &menu);
  }

  // The first popup menu that opens: its item ids into `ids` (0 for a
  // separator); chooses `choose` when it is offered, else closes it.
  void WhenMenu(int choose, QList<int>& ids) {
    // Polls every 10 ms. The timer stops on the first popup it sees, so only that menu is
    // recorded.
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, choose, &ids] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // No popup yet: keep polling.
      if (!menu) return;
      timer->stop();
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions()) {
        // Every item's id is collected before any choice is made, so the test can check what was
        // offered even when nothing is chosen.
        ids << (a->isSeparator() ? 0 : a->data().toInt());
        if (!a->isSeparator() && a->data().toInt() == choose) chosen = a;
      }
      // The wanted item is absent: the menu is closed so its event loop returns and the test does
      // not hang.
      if (!chosen) {
        menu->close();
        return;
      }
      // Activates the item by keyboard, as a user would, so the menu's normal triggered path runs.
      menu->setActiveAction(chosen);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start();
    // The fixture owns the timer, and TearDown stops it whether or not a menu ever opened.
    pollers.push_back(std::move(poll));
  }

  template <class T, class F>
  void WhenModal(F act) {
    test::WhenModal<T>(pollers, std::move(act));
  }

  size_t Sent(uint16_t code, uint16_t subject) const {
    size_t n = 0;
    // A bool adds as 0 or 1, so the result is the number of frames that match both code and
    // subject.
    for (const auto& f : sim->Received()) n += f.code == code && f.subject == subject;
    return n;
  }

  test::MessageBoxRecorder boxes;
  MemorySettingsStore store;
  ui::UiLinkEventSink sink;
  CChargeInfo info;
  CChargeData charging;
  CRoomInfo rooms;
  ProgrammableKeys keys{nullptr};
  // Declared after the sink it reports to, so the sink outlives the link.
  LinkClient link{&sink};
  AppSession session;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::unique_ptr<PhoneWindowContext> context;
  std::unique_ptr<CDalmoDlg> window;
  // Declared last and destroyed first. Any timer still running dies before the window and link it
  // touches.
  std::vector<std::unique_ptr<QTimer>> pollers;
};

TEST_F(KeysRoomMenuTest, TheSelectionBecomesTheMenusKeysAndContext) {
  Open(true, true);
  // Gives key 1 an occupied lamp, so the menu's selection can be checked to carry the lamp state.
  window->KeysPanel()->OnLamp(1, kRoomLampOccupied);
  // Indexes absent from the panel are dropped. With 0, 1, 2 and 9, the selection has three
  // entries.
  const auto request = window->RoomMenuFor({0, 1, 2, 9});
  ASSERT_EQ(request.selection.size(), 3u) << "key 9 does not exist";
  EXPECT_TRUE(request.selection[0].extensionKey);
  ASSERT_TRUE(request.selection[0].extension.has_value());
  EXPECT_EQ(request.selection[0].extension->number, "201");
  EXPECT_FALSE(request.selection[0].extension->isRoom);
  EXPECT_TRUE(request.selection[1].extensionKey);
  ASSERT_TRUE(request.selection[1].extension.has_value());
  EXPECT_EQ(request.selection[1].extension->objectId, kRoomId);
  EXPECT_TRUE(request.selection[1].extension->isRoom);
  EXPECT_EQ(request.selection[1].lamp, kRoomLampOccupied);
  EXPECT_FALSE(request.selection[2].extensionKey) << "a trunk key";
  EXPECT_FALSE(request.selection[2].extension.has_value());
  EXPECT_TRUE(request.context.isOperator);
  EXPECT_FALSE(request.context.hotelView);
  EXPECT_TRUE(request.context.mayAssignCharges) << "bit 31 of parameter 273";
  // The context's edition must come from what the link learned at login, not from a fixed value.
  EXPECT_EQ(request.context.edition, link.State().edition.load());

  // In the hotel view the room key alone has the room menu with check-out.
  window->KeysPanel()->SetHotelView(true);
  const auto hotel = window->RoomMenuFor({1});
  EXPECT_TRUE(hotel.context.hotelView);
  // BuildRoomMenu is called directly on the request. The check-out item appears only with the
  // hotel-view context.
  const auto items = BuildRoomMenu(hotel.selection, hotel.context);
  EXPECT_NE(std::find(items.begin(), items.end(), RoomMenuItem{kMenuRoomCheckOut, false}),
            items.end());
}

TEST_F(KeysRoomMenuTest, TheMenuKeyOnARoomKeyChecksOutThroughTheMenu) {
  // No assign right here: the context must report that charges may not be assigned.
  Open(true, false);
  CPkeysDlg& panel = *window->KeysPanel();
  EXPECT_FALSE(window->RoomMenuFor({1}).context.mayAssignCharges);
  // Lamp and label on key 0 act as markers. After the check-out refills the panel, they must still
  // be there.
  panel.OnLamp(0, 1);
  panel.OnLabel(0, std::string("P1 Bianchi"));
  // Without the hotel view, the room key's menu has no check-out item.
  panel.SetHotelView(true);
  QList<int> ids;
  WhenMenu(kMenuRoomCheckOut, ids);
  bool chargesShown = false;
  WhenModal<CPchrgDlg>([&](CPchrgDlg& charges) {
    chargesShown = true;
    charges.accept();
  });
  // The menu chooses check-out, and the charge panel that follows is accepted. Both happen inside
  // this call.
  MenuKeyOn(1);
  EXPECT_TRUE(ids.contains(kMenuRoomCheckOut));
  EXPECT_TRUE(ids.contains(kMenuRoomReady));
  // Exactly one check-out frame for the room: choosing the item once sends it once.
  EXPECT_EQ(Sent(code::kCheckOut, kRoomId), 1u);
  EXPECT_TRUE(chargesShown);
  EXPECT_EQ(sim->RoomStateOf(kRoomId), pbxsim::RoomState::kVacated);
  // The refill kept the lamp, the label and the selection.
  EXPECT_EQ(keys.list.Find(0)->lampState, 1);
  EXPECT_EQ(keys.list.Find(0)->Shown(), "P1 Bianchi");
  EXPECT_EQ(panel.SelectedKeys(), std::vector<uint16_t>{1});
  // The modal flag raised while the charge panel was open must be lowered again afterwards.
  EXPECT_FALSE(window->ModalFlag().load());
}

TEST_F(KeysRoomMenuTest, AStationThatIsNoOperatorGetsNoMenu) {
  // Not an operator, though the assign right is set: the right alone must not open a menu.
  Open(false, true);
  QList<int> ids;
  WhenMenu(kMenuRoomCheckOut, ids);
  MenuKeyOn(1);
  // Asked for the menu directly as well, so the refusal does not depend on how the menu is
  // requested.
  window->OpenRoomMenu({1}, QPoint(10, 10));
  // Gives the 10 ms poller several turns, so a popup that did open would have been recorded in
  // ids.
  QTest::qWait(50);
  EXPECT_TRUE(ids.isEmpty()) << "a menu opened";
  EXPECT_EQ(Sent(code::kCheckOut, kRoomId), 0u);
  EXPECT_EQ(sim->RoomStateOf(kRoomId), pbxsim::RoomState::kOccupied);
}

TEST_F(KeysRoomMenuTest, TheRoomMenuSetsAWakeUpAlarm) {
  Open(true, false);
  // The PBX's alarm clock stands still: the alarm set here does not ring.
  sim->SetAlarmClock([] { return std::chrono::system_clock::time_point{}; });
  window->KeysPanel()->SetHotelView(true);
  QList<int> ids;
  WhenMenu(kMenuRoomAlarm, ids);
  bool flagWhileOpen = false;
  // The flag is sampled inside the dialog, since it is expected to be down again once the dialog
  // closes.
  WhenModal<CSetAlarm>([&](CSetAlarm& dialog) {
    flagWhileOpen = window->ModalFlag().load();
    // Space toggles the one-shot check box before its time box is filled.
    QTest::keyClick(dialog.Box(kAlarmOneShot), Qt::Key_Space);
    QComboBox* box = dialog.TimeBox(kAlarmOneShot);
    box->setFocus();
    // Typed into the editable combo's line edit, then Return accepts the dialog.
    QTest::keyClicks(box->lineEdit(), "730");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  });
  MenuKeyOn(1);
  EXPECT_TRUE(ids.contains(kMenuRoomAlarm));
  EXPECT_TRUE(flagWhileOpen);
  EXPECT_FALSE(window->ModalFlag().load());
  (void)link.ReadParameter(kRoomId, 1);  // answered after the write
  EXPECT_EQ(sim->RecordText(kRoomId, 270), "71e");
  const auto events = sim->RoomEvents();
  ASSERT_FALSE(events.empty());
  // The last room event must be the alarm that was set here.
  const auto& set = events.back();
  EXPECT_EQ(set.code, pbxsim::code::kRoomAlarm);
  EXPECT_EQ(set.payload[7], 4);
}

}  // namespace
}  // namespace zy
