// "&Stato camere" from the phone window's view menu against the simulator:
// the chooser lists rooms only, the room status panel shows the chosen
// rooms with the modal flag raised, a privileged station's clearing query
// opens the charge panel over the charge records it took off the PBX, and
// without the charge service bit only message 323 shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTimer>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/gui/ChooseExt.h"
#include "accounting/gui/PchrgDlg.h"
#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "hotel/RoomEntry.h"
#include "hotel/gui/ProomDlg.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Each test builds a hotel scenario in Open(), logs in as operator 200 and shows the phone window
// with charge and room services but no keys.
class RoomStatusMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { test::TestApp(); }
  void TearDown() override {
    if (window) {
      window->CloseNow();
      window.reset();
    }
    link.Close();
    if (sim) sim->Stop();
  }

  // Two rooms, 101 and 102, get ids 0x30 and 0x31. Only 0x31 gets a check-in event and a charge
  // record, so choosing room 102 yields one event row and one charge row.
  void Open(bool privileged, uint32_t options) {
    pbxsim::Scenario s;
    auto& own = s.AddExtension(0x0010, "200");
    own.name = "Centralino";
    own.password = "1234";
    own.grants.operatorFlag = true;
    own.grants.privileged = privileged;
    own.grants.edition = pbxsim::edition::kHotel;
    s.AddExtension(0x0011, "201").name = "Bar";
    for (uint16_t i = 0; i < 2; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.name = "Camera " + std::to_string(101 + i);
      r.flags = "10";
      s.AddRoom(r.id, pbxsim::RoomState::kOccupied);
    }
    s.SetSystemOptions(options);
    s.AddRoomEvent(pbxsim::MakeRoomEvent(0x31, pbxsim::code::kRoomCheckIn, {2026, 12, 1, 9, 0, 0}));
    s.AddCharge(pbxsim::ChargeOrCredit(0x31, {2026, 12, 2, 9, 0, 0}, false, "102", 450, 3));
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));
    ASSERT_TRUE(RegisterChargeHandlers(link, info, charging, session.model.extensions));
    ASSERT_TRUE(RegisterRoomHandlers(link, rooms));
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
    context = std::make_unique<PhoneWindowContext>(PhoneWindowContext{
        store, link, session, sink, nullptr, nullptr, nullptr, nullptr, &info, &charging, &rooms});
    window = std::make_unique<CDalmoDlg>(*context);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Searches depth first through submenus and returns the first action whose data equals id, or
  // null when none matches.
  static QAction* Find(QMenu& menu, int id) {
    for (QAction* a : menu.actions()) {
      if (a->data().toInt() == id) return a;
      if (a->menu()) {
        if (QAction* inner = Find(*a->menu(), id)) return inner;
      }
    }
    return nullptr;
  }

  template <class T, class F>
  void WhenModal(F act) {
    test::WhenModal<T>(pollers, std::move(act));
  }

  test::MessageBoxRecorder boxes;
  MemorySettingsStore store;
  ui::UiLinkEventSink sink;
  CChargeInfo info;
  CChargeData charging;
  CRoomInfo rooms;
  LinkClient link{&sink};
  AppSession session;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::unique_ptr<PhoneWindowContext> context;
  std::unique_ptr<CDalmoDlg> window;
  std::vector<std::unique_ptr<QTimer>> pollers;
};

TEST_F(RoomStatusMenuTest, ChosenRoomsOpenThePanelAndClearedChargesTheChargePanel) {
  // Privileged, and the options include 0x400. The last test's 0x008 lacks that bit and gets only
  // the message.
  Open(true, 0x408);
  ASSERT_TRUE(session.flags.hotelFunctions);
  auto menu = window->BuildMenu(control::kView);
  QAction* item = Find(*menu, 32791);
  ASSERT_NE(item, nullptr);
  QStringList offered;
  bool clearingOffered = false;
  WhenModal<CChooseExt>([&](CChooseExt& choose) {
    for (int r = 0; r < choose.Available()->count(); ++r) {
      offered << choose.Available()->item(r)->text();
    }
    // The clearing box is checked to be visible for this privileged station before it is ticked.
    clearingOffered = !choose.ClearBox()->isHidden();
    // Row 1 of the list is room 102, the one with the event and the charge.
    choose.Available()->item(1)->setSelected(true);
    choose.AddSelected();
    choose.ClearBox()->setChecked(true);
    choose.accept();
  });
  QString title;
  int rows = -1;
  bool flag = false;
  WhenModal<CProomDlg>([&](CProomDlg& panel) {
    title = panel.windowTitle();
    rows = panel.Table()->model()->rowCount();
    flag = window->ModalFlag().load();
    panel.accept();
    // Then the charge panel over what the clearing query brought.
    WhenModal<CPchrgDlg>([&](CPchrgDlg& charges) {
      // Both counts go into one number: 1 event row plus 100 times 1 charge row gives 101.
      rows += 100 * charges.Table()->model()->rowCount();
      charges.accept();
    });
  });
  item->trigger();
  EXPECT_EQ(offered, QStringList({"101-Camera 101", "102-Camera 102"})) << "rooms only";
  EXPECT_TRUE(clearingOffered);
  EXPECT_EQ(title, "Stato camera/e: 102-Camera 102");
  EXPECT_EQ(rows, 101) << "one event, then one charge record in the charge panel";
  EXPECT_TRUE(flag);
  EXPECT_FALSE(window->ModalFlag().load());
  // The clearing query took the charge record off the PBX.
  EXPECT_TRUE(sim->Charges().empty());
  size_t fe16 = 0;
  for (const auto& f : sim->Received()) {
    // Counts the 0xFE16 frames; exactly one means the charge panel used the cleared records
    // without a second query.
    if (f.code == 0xFE16) {
      ++fe16;
      EXPECT_EQ(f.param2, 3);
    }
  }
  EXPECT_EQ(fe16, 1u) << "the charge panel asked nothing more";
  EXPECT_TRUE(boxes.calls.empty());
}

// The keys panel's room menu acts through the window: check-out shows the
// room's charges (read only) with the modal flag raised, then the
// credentials go.
TEST_F(RoomStatusMenuTest, TheRoomMenuChecksOutThroughTheWindow) {
  Open(false, 0x408);
  int refills = 0;
  // The callback counts the panel refills that the runner asks for after its action.
  auto services = window->RoomServices([&] { ++refills; });
  ASSERT_TRUE(services.has_value());
  int chargeRows = -1;
  bool flag = false;
  WhenModal<CPchrgDlg>([&](CPchrgDlg& charges) {
    chargeRows = charges.Table()->model()->rowCount();
    flag = window->ModalFlag().load();
    charges.accept();
  });
  // The runner is called directly for room 0x31, with the window as parent for its dialogs.
  RoomMenuRunner::Run(kMenuRoomCheckOut, {0x31}, window.get(), *services);
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(chargeRows, 1);
  EXPECT_TRUE(flag);
  EXPECT_FALSE(window->ModalFlag().load());
  EXPECT_EQ(sim->RoomStateOf(0x31), pbxsim::RoomState::kVacated);
  // A non-privileged check-out shows the charges but leaves the record on the PBX.
  EXPECT_EQ(sim->Charges().size(), 1u) << "not cleared";
}

TEST_F(RoomStatusMenuTest, WithoutTheServiceBitOnlyTheMessage) {
  // Options without the 0x400 bit: the item must show only the service message.
  Open(false, 0x008);
  auto menu = window->BuildMenu(control::kView);
  QAction* item = Find(*menu, 32791);
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(boxes.Texts(), QStringList{ui::UiLanguage::Instance().Text(kStrServiceNotActive)});
  // No 0xFE16 query reached the PBX.
  for (const auto& f : sim->Received()) EXPECT_NE(f.code, 0xFE16);
  EXPECT_FALSE(window->ModalFlag().load());
}

}  // namespace
}  // namespace zy
