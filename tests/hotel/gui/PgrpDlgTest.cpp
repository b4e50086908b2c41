// The groups panel against the simulator: the rows with the bullet shown as
// U+2022 and the description read from the group file; the "Grp menu" with
// and without the Pro or hotel edition, opened from the keyboard; the
// check-out of a group with the charge panel opened afterwards and the
// credentials deleted only after it closed; a PBX that does not answer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/gui/PchrgDlg.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "hotel/RoomText.h"
#include "hotel/gui/GroupTableModel.h"
#include "hotel/gui/PgrpDlg.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Looks up a string id in the current UI language, so expected texts follow whichever language is
// active when the check runs.
QString Text(int id) { return ui::UiLanguage::Instance().Text(id); }

// Closes every modal dialog and pop-up menu that opens, noting its object
// name and whether the modal flag was raised.
class ModalCloser {
 public:
  // Polls every 20 ms, and timers still fire inside nested exec() loops, so it closes dialogs and
  // menus opened from within a blocking Run or exec call. The pop-up menu is checked before the
  // modal widget, so a menu shown over a dialog is closed first. Each entry is the object name
  // plus "+" if the modal flag was raised when the widget was found, or "-" if it was not.
  explicit ModalCloser(std::atomic<bool>& flag) : flag_(flag) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activePopupWidget();
      if (!w) w = QApplication::activeModalWidget();
      if (w) {
        seen.push_back(w->objectName().toStdString() + (flag_ ? "+" : "-"));
        w->close();
      }
    });
    timer_.start();
  }
  // Object names in the order they were closed; tests compare the whole vector, so the count and
  // the order both matter.
  std::vector<std::string> seen;

 private:
  // Refers to the fixture's modal flag, which must outlive this closer.
  std::atomic<bool>& flag_;
  QTimer timer_;
};

class PgrpDlgTest : public SimLinkTest {
 protected:
  void SetUp() override { TestApp(); }

  // Sets up operator 200 (password "1") with the given edition and four occupied rooms: 201 and
  // 202 in group 3, 203 in group 12, and 204 in group 0. It logs in, loads the extensions and
  // writes the description file for group 3. Tests that call it repeatedly rely on the handler
  // registration being skipped once the handlers are sealed.
  void Start(uint8_t edition = pbxsim::edition::kHotel) {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    op.grants.edition = edition;
    struct Ext {
      uint16_t id;
      const char* number;
      uint32_t group;
      const char* flags;
    };
    // 201 and 202 differ only in flags; the table later marks 202, the member with flags "30",
    // with the bullet.
    for (const Ext& e : {Ext{0x30, "201", 3, "10"}, Ext{0x31, "202", 3, "30"},
                         Ext{0x32, "203", 12, "10"}, Ext{0x33, "204", 0, "30"}}) {
      auto& x = s.AddExtension(e.id, e.number);
      x.name = "Camera";
      x.flags = e.flags;
      x.group = e.group;
      s.AddRoom(e.id, pbxsim::RoomState::kOccupied);
    }
    // Only the two members of group 3 get credentials, so the check-out tests can see a credential
    // delete for each of them.
    s.SetRoomCredentials(0x30, "u", "p", "91");
    s.SetRoomCredentials(0x31, "v", "q", "91");
    // One charge of 450 on 201; the check-out tests expect it still present afterwards, which
    // shows the charge panel only reads it.
    s.AddCharge(pbxsim::ChargeOrCredit(0x30, {2026, 3, 6, 8, 0, 0}, false, "201", 450, 3));
    // Handlers can be registered only before they are sealed. MenuItemsFollowTheEdition calls
    // Start several times on the same link, so later rounds reuse the first registration.
    if (!link.Handlers().Sealed()) {
      ASSERT_TRUE(RegisterChargeHandlers(link, charges, charging, extensions));
    }
    StartWith(std::move(s), 300ms);
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
    // Only the first line, "Primo piano", becomes group 3's description, so text after the CRLF is
    // not shown. Group 12 has no such file, so its description cell is empty.
    std::ofstream(dir.filePath("Group03.txt").toStdString(), std::ios::binary)
        << "Primo piano\r\naltro";
  }

  // The edition is read from the link state after login, and the temporary directory is where
  // group files are looked up. The showCharges callback records the ids it was given and runs a
  // real charge panel, which blocks in exec() until ModalCloser closes it.
  GroupPanelContext Context() {
    GroupPanelContext c{
        link, extensions, modal, link.State().edition.load(), dir.path().toStdString(), {}, {}, {}};
    c.showCharges = [this](std::span<const uint16_t> ids) {
      shown.assign(ids.begin(), ids.end());
      // Sampled just before the charge panel opens. A true value means check-out had not yet
      // deleted the credentials at this point.
      credentialsDuringPanel = sim->Record(0x30, kParamRoomCredentials).has_value();
      CPchrgDlg panel({link, charges, extensions, charging, store});
      panel.SetSelection(ChargeMode::kPerExtension, shown, false);
      // If Load fails, the panel never opens, so no "Pchrg" entry would reach ModalCloser.
      if (panel.Load()) panel.exec();
    };
    return c;
  }

  QTemporaryDir dir;
  CChargeInfo charges;
  CChargeData charging;
  CExtInfo extensions;
  MemorySettingsStore store;
  // Raised by the panel while its modal dialogs run; ModalCloser records its value, and tests
  // expect it lowered once Run returns.
  std::atomic<bool> modal{false};
  std::vector<uint16_t> shown;
  bool credentialsDuringPanel = false;
};

// Reads the display text of every column of one row, in column order.
QStringList Row(const QAbstractItemModel& m, int row) {
  QStringList out;
  for (int c = 0; c < m.columnCount(); ++c) out << m.index(row, c).data().toString();
  return out;
}

// Groups appear highest first: 12 before 3. Group 0, holding 204, gets no row. Members are joined
// by a comma without a space, and the bullet U+2022 goes before 202. The title is Italian because
// Italian is the default language.
TEST_F(PgrpDlgTest, ShowsGroupsHighestFirstWithOperatorBullet) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPgrpDlg panel(Context());
  ASSERT_TRUE(panel.Load());
  const QAbstractItemModel& m = *panel.Table()->model();
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(Row(m, 0), (QStringList{"12", "", "203"}));
  EXPECT_EQ(Row(m, 1), (QStringList{"3", "Primo piano", QString::fromUtf8("201,\u2022202")}));
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), GroupTableModel::Header(c));
  }
  EXPECT_EQ(panel.windowTitle(), "Gestione gruppi");
  EXPECT_FALSE(panel.Table()->accessibleName().isEmpty());
  EXPECT_FALSE(panel.CloseButton()->accessibleName().isEmpty());
}

// Every edition lists check-out and alarm first; only the hotel and Pro editions add the charges
// item.
TEST_F(PgrpDlgTest, MenuItemsFollowTheEdition) {
  struct Case {
    uint8_t edition;
    std::vector<int> ids;
  };
  for (const Case& c :
       {Case{pbxsim::edition::kHotel, {kMenuGroupCheckOut, kMenuGroupAlarm, kMenuGroupCharges}},
        Case{pbxsim::edition::kPro, {kMenuGroupCheckOut, kMenuGroupAlarm, kMenuGroupCharges}},
        Case{pbxsim::edition::kBasic, {kMenuGroupCheckOut, kMenuGroupAlarm}}}) {
    ASSERT_NO_FATAL_FAILURE(Start(c.edition));
    CPgrpDlg panel(Context());
    ASSERT_TRUE(panel.Load());
    auto menu = panel.BuildMenu();
    ASSERT_TRUE(menu);
    std::vector<int> ids;
    QStringList texts;
    for (QAction* a : menu->actions()) {
      ids.push_back(a->data().toInt());
      texts << a->text();
    }
    EXPECT_EQ(ids, c.ids) << int(c.edition);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{"Check out", "Imposta sveglia"}));
    // Ends each round so the next Start builds a new simulator, loads extensions into an emptied
    // list and finds the link resumed.
    TearDown();
    extensions.Clear();
    link.Resume();
  }
}

TEST_F(PgrpDlgTest, AlarmAndChargesOpenForTheMembers) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPgrpDlg panel(Context());
  ASSERT_TRUE(panel.Load());
  // Row 1 rather than row 0, because group 12 sorts above group 3.
  panel.Table()->selectRow(1);  // group 3: 201 and 202
  ModalCloser closer(modal);
  sim->ClearReceived();
  // Blocks until ModalCloser closes the alarm dialog.
  panel.Run(kMenuGroupAlarm);
  // The alarm dialog read both members' alarms before it opened.
  for (uint16_t id : {0x30, 0x31}) {
    // For each member, frames with code 0xFE11 and param2 270 and 271 must have been sent.
    for (uint16_t param : {270, 271}) {
      EXPECT_TRUE(sim->WaitForFrame(
          [&](const pbxsim::Frame& f) {
            return f.code == 0xFE11 && f.param1 == id && f.param2 == param;
          },
          1s))
          << id << " " << param;
    }
  }
  panel.Run(kMenuGroupCharges);
  EXPECT_EQ(shown, (std::vector<uint16_t>{0x30, 0x31}));
  // Two modal widgets: the alarm dialog first, then the charge panel named "Pchrg", both seen with
  // the flag raised.
  ASSERT_EQ(closer.seen.size(), 2u);
  EXPECT_EQ(closer.seen[1], "Pchrg+");
  EXPECT_EQ(closer.seen[0].back(), '+');
  EXPECT_FALSE(modal.load());
  // Neither the alarm nor the charges command sends the 0xFE18 frames that check-out sends, two of
  // them for this group.
  EXPECT_EQ(CountReceived(0xFE18), 0u);
}

TEST_F(PgrpDlgTest, KeyboardOpensTheGroupMenu) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPgrpDlg panel(Context());
  ASSERT_TRUE(panel.Load());
  // The panel is shown and the table focused so the key clicks reach the table.
  panel.show();
  panel.Table()->setFocus();
  ModalCloser closer(modal);
  QTest::keyClick(panel.Table(), Qt::Key_F10, Qt::ShiftModifier);
  QTest::keyClick(panel.Table(), Qt::Key_Menu);
  // Shift+F10 and the Menu key each open the "Grp menu" pop-up once; "-" shows a pop-up menu does
  // not raise the modal flag.
  EXPECT_EQ(closer.seen, (std::vector<std::string>{"Grp menu-", "Grp menu-"}));
}

TEST_F(PgrpDlgTest, CheckOutOpensChargesThenDeletesCredentials) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPgrpDlg panel(Context());
  ASSERT_TRUE(panel.Load());
  panel.Table()->selectRow(1);  // group 3
  ModalCloser closer(modal);
  sim->ClearReceived();
  panel.Run(kMenuGroupCheckOut);
  // One 0xFE18 frame per member of group 3.
  EXPECT_EQ(CountReceived(0xFE18), 2u);
  EXPECT_EQ(shown, (std::vector<uint16_t>{0x30, 0x31}));
  EXPECT_EQ(closer.seen, (std::vector<std::string>{"Pchrg+"}));
  EXPECT_TRUE(credentialsDuringPanel);
  EXPECT_FALSE(modal.load());
  // The credential delete for each member must arrive within 5 s, and both rooms end up vacated.
  for (uint16_t id : {0x30, 0x31}) {
    EXPECT_TRUE(sim->WaitForFrame(
        [id](const pbxsim::Frame& f) {
          return f.code == 0xFE13 && f.param1 == id && f.param2 == kParamRoomCredentials;
        },
        5s));
    EXPECT_EQ(sim->RoomStateOf(id), pbxsim::RoomState::kVacated);
  }
  // Read, not cleared.
  EXPECT_EQ(sim->Charges().size(), 1u);
}

TEST_F(PgrpDlgTest, FailedCheckOutIsNamedAndChargesStillOpen) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPgrpDlg panel(Context());
  ASSERT_TRUE(panel.Load());
  panel.Table()->selectRow(1);
  MessageBoxRecorder boxes;
  // With 0xFE18 unanswered, the check-out fails for both members. The message lists them as "201,
  // 202", with a space, unlike the table cell.
  sim->SetUnanswered(0xFE18, true);
  ModalCloser closer(modal);
  panel.Run(kMenuGroupCheckOut);
  EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrGroupCheckOutFailed).arg("201, 202")});
  EXPECT_EQ(shown, (std::vector<uint16_t>{0x30, 0x31}));
  sim->SetUnanswered(0xFE18, false);
  // Nothing is deleted after a failed check-out: the record remains and no 0xFE13 frame was
  // received.
  EXPECT_TRUE(sim->Record(0x30, kParamRoomCredentials).has_value());
  EXPECT_EQ(CountReceived(0xFE13), 0u);
}

// A silent read makes Load return false after exactly one 0xFE11 request, shows the list-loading
// message, and leaves the modal flag lowered.
TEST_F(PgrpDlgTest, UnansweredReadShowsMessageAndStops) {
  ASSERT_NO_FATAL_FAILURE(Start());
  MessageBoxRecorder boxes;
  sim->SetReadFault(275, pbxsim::Simulator::ReadFault::kSilent);
  sim->ClearReceived();
  CPgrpDlg panel(Context());
  EXPECT_FALSE(panel.Load());
  EXPECT_EQ(boxes.Texts(), QStringList{Text(kStrCannotLoadLists)});
  EXPECT_EQ(CountReceived(0xFE11), 1u);
  EXPECT_FALSE(modal.load());
}

}  // namespace
}  // namespace zy::test

namespace zy::test {
namespace {

// With ZY_SCREENSHOT_DIR set (and a real display): the groups panel in both
// languages.
TEST_F(PgrpDlgTest, Screenshots) {
  // Skipped unless the variable names a directory; Italian is captured first, then English.
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  ASSERT_NO_FATAL_FAILURE(Start());
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    CPgrpDlg panel(Context());
    ASSERT_TRUE(panel.Load());
    panel.show();
    QTest::qWait(150);
    EXPECT_TRUE(panel.grab().save(out + (english ? "/groups-en.png" : "/groups-it.png")));
  }
  // Restores Italian so later tests in the same process see Italian texts.
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy::test
