// "Impostazione sveglia per" against the simulator, worked with the
// keyboard: the boxes as the PBX's alarms open them, times typed and read
// on leaving the box or on Enter, the refusal that puts the focus on the
// empty box, OK's writes and deletes checked in the PBX's memory and room
// log, a PBX that does not answer, and the room menu's command with the
// modal flag raised around the dialog.
//
// With ZY_SCREENSHOT_DIR set (and a real display, e.g. under Xvfb), the
// Screenshots case writes pictures of the dialog in both languages.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "accounting/ChargeInfo.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "hotel/RoomEntry.h"
#include "hotel/RoomMenu.h"
#include "hotel/WakeAlarm.h"
#include "hotel/gui/RoomMenuRunner.h"
#include "hotel/gui/SetAlarm.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "phone/Session.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

class SetAlarmTest : public SimLinkTest {
 protected:
  void SetUp() override { TestApp(); }
  void TearDown() override {
    if (ui::UiLanguage::Instance().IsEnglish()) ui::UiLanguage::Instance().SwitchToItalian();
    SimLinkTest::TearDown();
  }

  void Start() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.name = "Centralino";
    op.grants.operatorFlag = true;
    for (uint16_t i = 0; i < 2; ++i) {
      auto& r = s.AddExtension(static_cast<uint16_t>(0x30 + i), std::to_string(101 + i));
      r.name = "Camera " + std::to_string(101 + i);
      r.flags = "10";
      s.AddRoom(r.id, pbxsim::RoomState::kOccupied);
    }
    s.SetRecord(0x30, 270, "700");  // 101: one-shot 07:00
    s.SetRecord(0x31, 271, "800");  // 102: daily 08:00
    StartWith(std::move(s), 300ms);
    // The PBX's alarm clock stands still: no alarm rings by itself here.
    sim->SetAlarmClock([] { return std::chrono::system_clock::time_point{}; });
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
    ASSERT_TRUE(extensions.Load(link));
  }

  std::vector<CExtEntry> Ext(std::initializer_list<uint16_t> ids) {
    std::vector<CExtEntry> out;
    for (uint16_t id : ids) out.push_back(*extensions.FindById(id));
    return out;
  }

  // Shows the dialog and makes it the active window, so focus and keys work
  // as for a person.
  static void Show(CSetAlarm& d) {
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  }

  // The PBX's answer to a read after the sends: they have been handled.
  void Settle() { (void)link.ReadParameter(0x10, 1); }

  // The room log as "room result hh:mm actor".
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (const auto& e : sim->RoomEvents()) {
      const auto& p = e.payload;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%x %d %02d:%02d ", e.room, p[7], p[9], p[10]);
      out.push_back(buf + std::string(reinterpret_cast<const char*>(p.data()) + 12));
    }
    return out;
  }

  CExtInfo extensions;
};

TEST_F(SetAlarmTest, OpensAsThePbxHoldsThem) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const struct {
    std::initializer_list<uint16_t> ids;
    const char* title;
    bool once;
    const char* onceBox;
    bool daily;
    const char* dailyBox;
  } cases[] = {
      {{0x31}, "Impostazione sveglia per  102-Camera 102", false, "", true, "08.00"},
      {{0x30}, "Impostazione sveglia per  101-Camera 101", true, "07.00", false, ""},
      {{0x30, 0x31}, "Impostazione sveglia per  101-Camera 101 102-Camera 102", true, "", true, ""},
      {{0x31, 0x30}, "Impostazione sveglia per  102-Camera 102 101-Camera 101", true, "", true, ""},
  };
  for (const auto& c : cases) {
    CSetAlarm d(link, Ext(c.ids));
    ASSERT_TRUE(d.Load()) << c.title;
    EXPECT_EQ(d.Title().toStdString(), c.title);
    EXPECT_EQ(d.Box(kAlarmOneShot)->isChecked(), c.once) << c.title;
    EXPECT_EQ(d.TimeBox(kAlarmOneShot)->isEnabled(), c.once) << c.title;
    EXPECT_EQ(d.TimeBox(kAlarmOneShot)->currentText().toStdString(), c.onceBox) << c.title;
    EXPECT_EQ(d.Box(kAlarmDaily)->isChecked(), c.daily) << c.title;
    EXPECT_EQ(d.TimeBox(kAlarmDaily)->isEnabled(), c.daily) << c.title;
    EXPECT_EQ(d.TimeBox(kAlarmDaily)->currentText().toStdString(), c.dailyBox) << c.title;
    ASSERT_EQ(d.TimeBox(kAlarmDaily)->count(), 11);
    EXPECT_EQ(d.TimeBox(kAlarmDaily)->itemText(0), "06.00");
    EXPECT_EQ(d.TimeBox(kAlarmDaily)->itemText(10), "11.00");
  }
  // Cancel sends nothing.
  sim->ClearReceived();
  {
    CSetAlarm d(link, Ext({0x30}));
    ASSERT_TRUE(d.Load());
    d.CancelButton()->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
  }
  Settle();
  EXPECT_EQ(CountReceived(0xFE12) + CountReceived(0xFE13), 0u);
}

TEST_F(SetAlarmTest, EveryControlIsNamedInBothLanguages) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CSetAlarm d(link, Ext({0x30}));
  ASSERT_TRUE(d.Load());
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
      QCoreApplication::processEvents();
    }
    for (QWidget* w : d.findChildren<QWidget*>()) {
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w) ||
          qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w)) {
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
        EXPECT_EQ(w->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << w->metaObject()->className();
      }
    }
    EXPECT_EQ(d.Box(kAlarmOneShot)->accessibleName(),
              english ? "One-shot alarm" : "Sveglia temporanea");
    EXPECT_EQ(d.Title().startsWith(english ? "Wake-up alarm for " : "Impostazione sveglia per "),
              true);
  }
}

TEST_F(SetAlarmTest, KeyboardTimesAndOk) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CSetAlarm d(link, Ext({0x30, 0x31}));
  ASSERT_TRUE(d.Load());
  ASSERT_NO_FATAL_FAILURE(Show(d));
  QComboBox* once = d.TimeBox(kAlarmOneShot);
  QComboBox* daily = d.TimeBox(kAlarmDaily);
  // OK with both ticked and empty: refused, the first empty box has the
  // focus, nothing sent.
  sim->ClearReceived();
  d.OkButton()->setFocus();
  QTest::keyClick(d.OkButton(), Qt::Key_Space);
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(once->hasFocus() || once->lineEdit()->hasFocus());
  // Typed and left with Tab: read as a time.
  QTest::keyClicks(once->lineEdit(), "7:3");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(once->currentText(), "07.03");
  EXPECT_EQ(d.Slots()[kAlarmOneShot].time, 0x0703);
  // OK again: the daily box is still empty.
  QTest::keyClick(d.OkButton(), Qt::Key_Space);
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(daily->hasFocus() || daily->lineEdit()->hasFocus());
  // Unticked with the keyboard: Shift+Tab to its box, Space.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), d.Box(kAlarmDaily));
  QTest::keyClick(d.Box(kAlarmDaily), Qt::Key_Space);
  EXPECT_FALSE(d.Box(kAlarmDaily)->isChecked());
  EXPECT_FALSE(daily->isEnabled());
  Settle();
  EXPECT_EQ(CountReceived(0xFE12) + CountReceived(0xFE13), 0u);
  // Back in the one-shot box, "730" and Enter: read, then OK.
  once->setFocus();
  once->lineEdit()->selectAll();
  QTest::keyClicks(once->lineEdit(), "730");
  QTest::keyClick(once->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(once->currentText(), "07.30");
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), QDialog::Accepted);
  Settle();
  for (uint16_t id : {0x30, 0x31}) {
    EXPECT_EQ(sim->Record(id, 270), (std::vector<uint8_t>{'7', '1', 'e', 0})) << id;
    EXPECT_EQ(sim->Record(id, 271), std::nullopt) << id;
  }
  const std::vector<std::string> log = {"30 4 07:30 200", "31 4 07:30 200", "31 3 08:00 200"};
  EXPECT_EQ(Log(), log);
}

TEST_F(SetAlarmTest, ListedTimeChosenWithTheKeys) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CSetAlarm d(link, Ext({0x31}));
  ASSERT_TRUE(d.Load());
  ASSERT_NO_FATAL_FAILURE(Show(d));
  d.Box(kAlarmOneShot)->setFocus();
  QTest::keyClick(d.Box(kAlarmOneShot), Qt::Key_Space);
  ASSERT_TRUE(d.TimeBox(kAlarmOneShot)->isEnabled());
  d.TimeBox(kAlarmOneShot)->setFocus();
  // Down from no entry picks the first offered time, 06.00, then 06.30.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(d.TimeBox(kAlarmOneShot)->currentText(), "06.30");
  d.accept();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  Settle();
  EXPECT_EQ(sim->RecordText(0x31, 270), "61e");
  EXPECT_EQ(sim->RecordText(0x31, 271), "800");
}

TEST_F(SetAlarmTest, UnansweredReadShowsTheMessageAndNoDialog) {
  ASSERT_NO_FATAL_FAILURE(Start());
  sim->SetReadFault(271, pbxsim::Simulator::ReadFault::kSilent);
  MessageBoxRecorder boxes;
  std::atomic<bool> modal{false};
  EXPECT_FALSE(OpenAlarmDialog(link, extensions, std::vector<uint16_t>{0x30}, modal, nullptr));
  EXPECT_EQ(boxes.Texts(), QStringList{ui::UiLanguage::Instance().Text(kStrCannotLoadLists)});
  EXPECT_FALSE(modal.load());
  EXPECT_EQ(sim->RecordText(0x30, 270), "700");
  EXPECT_TRUE(sim->RoomEvents().empty());
}

TEST_F(SetAlarmTest, RoomMenuOpensItWithTheModalFlag) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CRoomInfo rooms;
  CChargeInfo charges;
  std::atomic<bool> modal{false};
  RoomMenuServices services{link, rooms, charges, extensions, modal, {}, {}};
  for (int id : {kMenuRoomAlarm, kMenuExtAlarm}) {
    bool flagRaised = false;
    QString seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      timer.stop();
      flagRaised = modal.load();
      seen = d->objectName();
      auto* dialog = static_cast<CSetAlarm*>(d);
      dialog->Box(kAlarmOneShot)->setChecked(false);
      dialog->accept();
    });
    timer.start(10);
    RoomMenuRunner::Run(id, {0x30}, nullptr, services);
    EXPECT_EQ(seen, "SetAlarm") << id;
    EXPECT_TRUE(flagRaised) << id;
    EXPECT_FALSE(modal.load()) << id;
  }
  Settle();
  EXPECT_EQ(sim->Record(0x30, 270), std::nullopt);
  // The menus offer it.
  RoomMenuContext context;
  context.isOperator = true;
  context.hotelView = true;
  context.alarm = true;
  const RoomMenuKey key{true, *extensions.FindById(0x30), 1};
  const auto items = BuildRoomMenu(std::span(&key, 1), context);
  EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                          [](const RoomMenuItem& i) { return i.id == kMenuRoomAlarm; }));
}

TEST_F(SetAlarmTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  ASSERT_NO_FATAL_FAILURE(Start());
  QDir().mkpath(out);
  for (bool english : {false, true}) {
    if (english) ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    CSetAlarm d(link, Ext({0x30, 0x31}));
    ASSERT_TRUE(d.Load());
    d.show();
    QTest::qWait(200);
    EXPECT_TRUE(d.grab().save(out + (english ? "/alarm-en.png" : "/alarm-it.png")));
  }
}

}  // namespace
}  // namespace zy::test
