// "Assegna addebito" from the keys panel's menus through the phone window
// against the simulator: offered in the room menu for one room and in the
// extension menu for several keys, only with the right to assign charges;
// chosen, it opens the charge assignment dialog for the room (or the first
// key) with the window's modal flag raised, and its OK charges the PBX.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <span>

#include "accounting/AuxchInfo.h"
#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/gui/PauxchDlg.h"
#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "base/gui/Language.h"
#include "hotel/RoomEntry.h"
#include "hotel/gui/RoomMenuRunner.h"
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

constexpr uint16_t kRoomId = 0x8030;

// The room's extension id, used as the scenario's room, as the owner expected on the new charge
// record and as the subject counted by Sent.
class AuxChargeMenuTest : public ::testing::Test {
 protected:
  // The language is switched to Italian before any window opens, because the room test compares
  // the dialog's Italian title.
  void SetUp() override {
    test::TestApp();
    ui::UiLanguage::Instance().SwitchToItalian();
  }
  // Pollers stop first so that no timer fires on a window that is closing, then the window closes
  // before the link, and the link before the simulator.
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
    pbxsim::Scenario s;
    auto& own = s.AddExtension(0x8010, "200");
    own.name = "Centralino";
    own.password = "1234";
    own.flags = assignRight ? "80000000" : "0";
    own.grants.operatorFlag = isOperator;
    own.grants.edition = pbxsim::edition::kHotel;
    // The tests address keys by index in this order; index 1 is the room, as the title check in
    // the room-menu test shows.
    own.keys = {"18011", "18030", "14002"};
    s.AddExtension(0x8011, "201").name = "Rossi";
    auto& room = s.AddExtension(kRoomId, "101");
    room.name = "Camera 101";
    room.flags = "10";
    s.AddRoom(room.id, pbxsim::RoomState::kOccupied);
    // An existing charge on the room. The later search filters by charge code and account code, so
    // this record is not taken for the new one.
    s.AddCharge(pbxsim::ChargeOrCredit(kRoomId, {2026, 12, 2, 9, 0, 0}, false, "102", 450, 3));
    s.SetSystemOptions(0x408);
    // Two aux charges; the room test selects the dialog's first row and expects account code 1 on
    // the resulting charge.
    s.AddAuxCharge(1, 250, "Minibar");
    s.AddAuxCharge(2, 0, "Lavanderia");
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    // The simulator starts on port 0, and the link then connects to whatever port sim->Port()
    // reports.
    ASSERT_TRUE(sim->Start(0));
    // Handlers are registered before OpenLink, so they are in place for every frame the link
    // receives after connecting.
    ASSERT_TRUE(RegisterChargeHandlers(link, info, charging, session.model.extensions));
    ASSERT_TRUE(RegisterRoomHandlers(link, rooms));
    ASSERT_TRUE(RegisterKeyHandlers(link, keys.route, sink));
    AttachKeys(session.model, keys.info);
    // Two seconds for normal replies; the failed-load test later cuts this to 200ms so that its
    // unanswered request fails quickly.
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
    // The keys panel lists keys from keys.info, so the model load must have filled it before the
    // window is built.
    ASSERT_TRUE(keys.info.IsLoaded());
    context = std::make_unique<PhoneWindowContext>(
        PhoneWindowContext{store, link, session, sink, nullptr, nullptr, nullptr, nullptr, &info,
                           &charging, &rooms, &keys, &aux});
    window = std::make_unique<CDalmoDlg>(*context);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_NE(window->KeysPanel(), nullptr);
    window->KeysPanel()->show();
  }

  // Selects the panel's row of `keyIndex` and presses the menu key on it.
  void MenuKeyOn(uint16_t keyIndex) {
    CPkeysDlg& panel = *window->KeysPanel();
    panel.View()->clearSelection();
    const QAbstractItemModel& proxy = *panel.View()->model();
    for (int row = 0; row < proxy.rowCount(); ++row) {
      const QModelIndex index = proxy.index(row, 0);
      if (index.data(KeyListModel::kKeyIndexRole).toUInt() == keyIndex) {
        panel.View()->selectionModel()->select(index, QItemSelectionModel::Select);
        panel.View()->setCurrentIndex(index);
      }
    }
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5),
                           panel.View()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(panel.View(), &menu);
  }

  // The first popup menu that opens: its item ids into `ids` (0 for a
  // separator); chooses `choose` when it is offered, else closes it.
  void WhenMenu(int choose, QList<int>& ids) {
    // The menu blocks in its own event loop, so a 10ms timer looks for it from inside that loop.
    // The timer stops at the first popup found, which means it handles only one menu. `ids` is
    // captured by reference and must outlive the menu.
    auto poll = std::make_unique<QTimer>();
    QTimer* timer = poll.get();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, choose, &ids] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      timer->stop();
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions()) {
        ids << (a->isSeparator() ? 0 : a->data().toInt());
        if (!a->isSeparator() && a->data().toInt() == choose) chosen = a;
      }
      if (!chosen) {
        menu->close();
        return;
      }
      // Making the action active and pressing Return triggers it the way a user would. The menu
      // then closes, and the chosen command runs before MenuKeyOn returns.
      menu->setActiveAction(chosen);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    timer->start();
    pollers.push_back(std::move(poll));
  }

  template <class T, class F>
  void WhenModal(F act) {
    // The timer is kept in `pollers`, so TearDown stops it even if no dialog of type T ever
    // appeared.
    test::WhenModal<T>(pollers, std::move(act));
  }

  // Counts every frame the simulator received with this code and subject; for example, 0 after a
  // cancelled dialog and 1 after one OK.
  size_t Sent(uint16_t code, uint16_t subject) const {
    size_t n = 0;
    for (const auto& f : sim->Received()) n += f.code == code && f.subject == subject;
    return n;
  }

  test::MessageBoxRecorder boxes;
  MemorySettingsStore store;
  ui::UiLinkEventSink sink;
  CChargeInfo info;
  CChargeData charging;
  CRoomInfo rooms;
  CAuxchInfo aux;
  ProgrammableKeys keys{nullptr};
  // `link` takes the address of `sink`, which is declared above it and so is constructed first.
  LinkClient link{&sink};
  AppSession session;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::unique_ptr<PhoneWindowContext> context;
  std::unique_ptr<CDalmoDlg> window;
  std::vector<std::unique_ptr<QTimer>> pollers;
};

// Which charge assignment command the menu of `keys` has (a key listed
// twice stands for two selected keys); 0 for none.
int Offered(CDalmoDlg& window, const std::vector<uint16_t>& keys, bool hotelView) {
  window.KeysPanel()->SetHotelView(hotelView);
  const auto request = window.RoomMenuFor(keys);
  for (const auto& item : BuildRoomMenu(request.selection, request.context)) {
    if (item.id == kMenuRoomAssignCharge || item.id == kMenuExtAssignCharge) return item.id;
  }
  return 0;
}

struct OfferCase {
  const char* name;
  bool hotelView;
  std::vector<uint16_t> keys;
  int offered;
};

TEST_F(AuxChargeMenuTest, OfferedWithTheRightForOneRoomOrSeveralKeys) {
  Open(true, true);
  const std::vector<OfferCase> cases = {
      {"one room in the room menu", true, {1}, kMenuRoomAssignCharge},
      {"two keys in the room menu", true, {1, 1}, 0},
      {"one key in the extension menu", false, {0}, kMenuExtAssignCharge},
      {"two keys in the extension menu", false, {0, 0}, kMenuExtAssignCharge},
  };
  // Each failing case is named through `<< c.name`, so one run checks all cases without stopping
  // at the first.
  for (const auto& c : cases) EXPECT_EQ(Offered(*window, c.keys, c.hotelView), c.offered) << c.name;
}

TEST_F(AuxChargeMenuTest, NeverOfferedWithoutTheRight) {
  Open(true, false);
  const std::vector<OfferCase> cases = {
      {"room menu", true, {1}, 0},
      {"extension menu", false, {0}, 0},
      {"extension menu, two keys", false, {0, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Offered(*window, c.keys, c.hotelView), c.offered) << c.name;
}

TEST_F(AuxChargeMenuTest, TheRoomMenuOpensTheDialogAndItsOkChargesTheRoom) {
  Open(true, true);
  window->KeysPanel()->SetHotelView(true);
  QList<int> ids;
  WhenMenu(kMenuRoomAssignCharge, ids);
  bool flagWhileOpen = false;
  QString title;
  // The modal flag is read inside the dialog, because it is lowered again once the dialog closes,
  // as the check after MenuKeyOn confirms.
  WhenModal<CPauxchDlg>([&](CPauxchDlg& dialog) {
    flagWhileOpen = window->ModalFlag().load();
    title = dialog.windowTitle();
    // Selects the first row and presses Plus twice on it before OK.
    dialog.Table()->selectRow(0);
    QTest::keyClick(dialog.Table(), Qt::Key_Plus);
    QTest::keyClick(dialog.Table(), Qt::Key_Plus);
    dialog.OkButton()->click();
  });
  MenuKeyOn(1);
  EXPECT_TRUE(ids.contains(kMenuRoomAssignCharge));
  EXPECT_TRUE(flagWhileOpen);
  EXPECT_EQ(title, QStringLiteral("Assegna addebiti a:  101-Camera 101"));
  EXPECT_FALSE(window->ModalFlag().load());
  // OK sends asynchronously, so the test waits for a frame with this code before reading the
  // simulator's charges. Sent then proves exactly one such frame for the room.
  ASSERT_TRUE(sim->WaitForFrame([](const pbxsim::Frame& f) { return f.code == 0xFE28; }, 5s));
  const auto charges = sim->Charges();
  const auto charged = std::find_if(charges.begin(), charges.end(), [](const auto& r) {
    return r.owner == kRoomId && r.code == pbxsim::code::kChargeCharge &&
           pbxsim::ChargeAccountCode(r) == 1;
  });
  ASSERT_NE(charged, charges.end());
  EXPECT_EQ(Sent(0xFE28, kRoomId), 1u);
}

TEST_F(AuxChargeMenuTest, SeveralKeysChargeTheFirstAndAFailedLoadOpensNothing) {
  Open(true, true);
  window->KeysPanel()->SetHotelView(false);
  uint16_t charged = 0;
  WhenModal<CPauxchDlg>([&](CPauxchDlg& dialog) {
    charged = dialog.ExtensionId();
    dialog.reject();
  });
  // The window's room services are taken with an empty callback, so RoomMenuRunner can be driven
  // directly without a popup menu.
  auto services = window->RoomServices([] {});
  ASSERT_TRUE(services.has_value());
  // Two ids are passed; the dialog opens for the first one, 0x8011. Rejecting it must send
  // nothing.
  RoomMenuRunner::Run(kMenuExtAssignCharge, {0x8011, kRoomId}, window.get(), *services);
  EXPECT_EQ(charged, 0x8011);
  EXPECT_EQ(Sent(0xFE28, 0x8011), 0u) << "cancelled";

  // The simulator stops answering this code, and with a 200ms timeout the load before the dialog
  // fails.
  sim->SetUnanswered(0xFE10, true);
  link.SetReplyTimeout(200ms);
  // Earlier boxes are cleared, so the check below sees only the failed run's message (text 311)
  // and no dialog. The modal flag stays low.
  boxes.calls.clear();
  RoomMenuRunner::Run(kMenuExtAssignCharge, {kRoomId}, window.get(), *services);
  EXPECT_EQ(boxes.Texts(), QStringList{ui::UiLanguage::Instance().Text(311)});
  EXPECT_FALSE(window->ModalFlag().load());
}

}  // namespace
}  // namespace zy
