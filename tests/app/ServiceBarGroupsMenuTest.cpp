// The phone window's joins of the service bar and the groups panel: the bar
// made hidden in the full layouts (none in the basic one), shown at start
// when its record was active, toggled by "&Barra servizi" (checked while
// visible), its record and "Active" stored at close; "&Gestione gruppi"
// opening the groups built from the simulator.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTimer>

#include "app/DalmoDlg.h"
#include "hotel/gui/PgrpDlg.h"
#include "operator/ServiceBar.h"
#include "operator/gui/PaletteDlg.h"
#include "phone/PanelMenu.h"
#include "support/PhoneWindowTest.h"

namespace zy::test {
namespace {

// Fixture over the phone window harness; each helper builds a fresh View menu through BuildMenu,
// so every check reads the menu as the window would build it at that moment.
class ServiceBarGroupsMenuTest : public PhoneWindowTest {
 protected:
  // Returns the first action whose data holds the command's integer value, or null when none
  // matches, as when the window's layout leaves the item out.
  QAction* Item(QMenu& menu, ViewCommand command) const {
    for (QAction* a : menu.actions()) {
      if (a->data().toInt() == static_cast<int>(command)) return a;
    }
    return nullptr;
  }
  // A missing or non-checkable item reads as unchecked instead of failing, so this can be asked
  // before the item exists.
  bool Checked(ViewCommand command) {
    // The menu is owned here and destroyed on return, so the found action must not be kept past
    // this call.
    std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
    QAction* item = Item(*view, command);
    return item && item->isCheckable() && item->isChecked();
  }
  void Trigger(ViewCommand command) {
    std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
    QAction* item = Item(*view, command);
    // Fails fatally when the item is absent; callers wrap the call in ASSERT_NO_FATAL_FAILURE so
    // the test stops there.
    ASSERT_NE(item, nullptr);
    item->trigger();
  }
};

TEST_F(ServiceBarGroupsMenuTest, BarFollowsLayoutAndActiveRecord) {
  // Each case gives the edition, the stored Active value (nullopt writes no record), whether the
  // bar is made and whether it starts visible.
  struct Case {
    const char* name;
    uint8_t edition;
    std::optional<uint8_t> active;
    bool made;
    bool visible;
  };
  for (const Case& c : {Case{"basic", pbxsim::edition::kBasic, 1, false, false},
                        Case{"proNoRecord", pbxsim::edition::kPro, std::nullopt, true, false},
                        Case{"proInactive", pbxsim::edition::kPro, 0, true, false},
                        Case{"hotelActive", pbxsim::edition::kHotel, 1, true, true}}) {
    // Each case starts from an empty store, so a record written at a previous case's close cannot
    // carry over.
    store.Clear();
    if (c.active) {
      ASSERT_TRUE(WriteWindowActive(store, kPpbarWindow, *c.active).ok());
    }
    ASSERT_NO_FATAL_FAILURE(LogIn(PhoneScenario(c.edition, true)));
    MakeWindow();
    // The basic case stores Active 1 yet expects no bar: the record alone never makes one.
    EXPECT_EQ(window->ServiceBar() != nullptr, c.made) << c.name;
    // Visibility is checked only when the bar was made.
    if (window->ServiceBar()) {
      EXPECT_EQ(window->ServiceBar()->isVisible(), c.visible) << c.name;
    }
    // Each case closes its own window and session before the next LogIn on the same fixture.
    TearDown();
    link.Resume();
  }
}

TEST_F(ServiceBarGroupsMenuTest, MenuTogglesBarAndCloseStoresItsRecord) {
  ASSERT_NO_FATAL_FAILURE(LogIn(PhoneScenario(pbxsim::edition::kPro, true)));
  MakeWindow();
  ASSERT_NE(window->ServiceBar(), nullptr);
  // With no stored record the Pro bar starts hidden, so its item starts unchecked.
  EXPECT_FALSE(Checked(ViewCommand::ServiceBar));
  ASSERT_NO_FATAL_FAILURE(Trigger(ViewCommand::ServiceBar));
  EXPECT_TRUE(window->ServiceBar()->isVisible());
  EXPECT_TRUE(Checked(ViewCommand::ServiceBar));
  // The mask, column count and moved position set here are what the close must write into the bar
  // record.
  window->ServiceBar()->Apply(0x23, 6);
  window->ServiceBar()->move(40, 50);
  window->CloseNow();
  EXPECT_EQ(ReadWindowActive(store, kPpbarWindow), 1);
  const BarRecord r = ReadBarRecord(store);
  ASSERT_TRUE(r.rect);
  // The stored rectangle keeps the moved corner 40,50 together with the bar's width and height.
  EXPECT_EQ(*r.rect, (WindowRect{40, 50, 151, 104}));
  EXPECT_EQ(r.mask, 0x23u);
  EXPECT_EQ(r.columns, 6);
}

TEST_F(ServiceBarGroupsMenuTest, GroupsItemOpensThePanelOverThePbx) {
  pbxsim::Scenario s = PhoneScenario(pbxsim::edition::kHotel, true);
  auto& room = s.AddExtension(0x0030, "101");
  room.group = 2;
  room.flags = "30";
  ASSERT_NO_FATAL_FAILURE(LogIn(std::move(s)));
  MakeWindow();
  QStringList rows;
  bool modal = false;
  // The panel is modal, so Trigger does not return while it is open; this 10 ms timer runs inside
  // the dialog's event loop, reads the panel and rejects it, which lets Trigger return.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* panel = dynamic_cast<CPgrpDlg*>(QApplication::activeModalWidget())) {
      poll.stop();
      // Read while the panel is still open: the window must report a modal dialog at that moment.
      modal = window->ModalDialogOpen();
      const QAbstractItemModel* m = panel->Table()->model();
      for (int r = 0; r < m->rowCount(); ++r) {
        // Each row is joined as column 0, a bar, column 2; extension 101 in group 2 gives
        // "2|•101".
        rows << m->index(r, 0).data().toString() + "|" + m->index(r, 2).data().toString();
      }
      panel->reject();
    }
  });
  poll.start();
  ASSERT_NO_FATAL_FAILURE(Trigger(ViewCommand::Groups));
  EXPECT_TRUE(modal);
  EXPECT_EQ(rows, QStringList{QString::fromUtf8("2|\u2022101")});
  // Once the panel is rejected, the window no longer reports a modal dialog.
  EXPECT_FALSE(window->ModalDialogOpen());
}

}  // namespace
}  // namespace zy::test
