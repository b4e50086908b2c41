// The tray icon, the desktop notice of an incoming call and the call timer,
// on the phone window logged in to the simulator. The notices go over a
// private session bus (a dbus-daemon started here) to a small notification
// service registered on it, which records what it is asked and can press
// the notice's action; and to a bus without any service, where the tray's
// own message stands in.
#include <gtest/gtest.h>

#include <QAction>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "link/Codes.h"
#include "media/AudioTestSupport.h"
#include "pbxsim/Simulator.h"
#include "phone/PhoneAudio.h"
#include "phone/PhoneMenus.h"
#include "phone/Session.h"
#include "phone/gui/PhoneButton.h"
#include "platform/VirtualAudioDevice.h"
#include "platform/qt/DesktopNotifier.h"
#include "support/MemorySettingsStore.h"
#include "support/PhoneWindowTest.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kOwnId = 0x0010;

// A session bus of the test's own.
class PrivateBus {
 public:
  bool Start() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) return false;
    process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    if (!process_.waitForStarted(5000)) return false;
    if (!test::WaitUntil([this] { return process_.canReadLine(); }, 5s)) return false;
    address_ = QString::fromUtf8(process_.readLine()).trimmed();
    return !address_.isEmpty();
  }
  ~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }
  // A connection of its own (the names are the process's: each is made
  // unique to this bus and dropped with it).
  QDBusConnection Connect(const QString& name) {
    names_ << name + u'@' + address_;
    return QDBusConnection::connectToBus(address_, names_.back());
  }

 private:
  QStringList names_;
  QProcess process_;
  QString address_;
};

// The notification service as the desktop offers it, recording each call.
class FakeNotifications : public QDBusVirtualObject {
 public:
  struct Notice {
    QString app;
    uint replaces = 0;
    QString title;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0;
  };

  explicit FakeNotifications(QDBusConnection bus) : bus_(std::move(bus)) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Notifications\">"
        "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
        "<method name=\"Notify\"><arg type=\"s\"/><arg type=\"u\"/><arg type=\"s\"/>"
        "<arg type=\"s\"/><arg type=\"s\"/><arg type=\"as\"/><arg type=\"a{sv}\"/>"
        "<arg type=\"i\"/><arg type=\"u\" direction=\"out\"/></method>"
        "<method name=\"CloseNotification\"><arg type=\"u\"/></method>"
        "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
        "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QList<QVariant> a = message.arguments();
    if (message.member() == QLatin1String("GetCapabilities")) {
      connection.send(
          message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
      return true;
    }
    if (message.member() == QLatin1String("Notify") && a.size() == 8) {
      Notice n{a[0].toString(),     a[1].toUInt(),
               a[3].toString(),     a[4].toString(),
               a[5].toStringList(), qdbus_cast<QVariantMap>(a[6]),
               a[7].toInt(),        0};
      n.id = n.replaces != 0 ? n.replaces : nextId_++;
      notices.push_back(n);
      connection.send(message.createReply(QVariant::fromValue(n.id)));
      return true;
    }
    if (message.member() == QLatin1String("CloseNotification") && a.size() == 1) {
      closed.push_back(a[0].toUInt());
      connection.send(message.createReply());
      Signal(QStringLiteral("NotificationClosed"), {a[0], QVariant::fromValue(3u)});
      return true;
    }
    return false;
  }

  // The user presses the action `key` of notice `id`.
  void Press(uint id, const QString& key) { Signal(QStringLiteral("ActionInvoked"), {id, key}); }

  std::vector<Notice> notices;
  std::vector<uint> closed;

 private:
  void Signal(const QString& name, const QList<QVariant>& args) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), name);
    signal.setArguments(args);
    bus_.send(signal);
  }

  QDBusConnection bus_;
  uint nextId_ = 7;
};

class TrayIconTest : public test::PhoneWindowTest {
 protected:
  TrayIconTest() : PhoneWindowTest(QMessageBox::No) {}

  // Logs in as extension 200 and makes the phone window (not shown: another
  // program is in front). `microphone` feeds the virtual sound device.
  void Open(CaptureGenerator microphone = {}) {
    pbxsim::Scenario s = test::PhoneScenario();
    pbxsim::MediaService echo;
    echo.number = "600";
    s.AddMediaService(echo);
    ASSERT_NO_FATAL_FAILURE(LogIn(std::move(s), [](StartupSettings& settings) {
      // A ring does not bring the window forward: the notice is the sign.
      settings.noForegroundOnCall = true;
    }));

    VirtualAudioConfig device;
    device.generator = std::move(microphone);
    ASSERT_NO_FATAL_FAILURE(MakeAudio(std::make_unique<VirtualAudioSystem>(device)));
    MakeWindow();
    window->Tray().SetSettleTime(50ms);
    ASSERT_TRUE(test::WaitUntil([&] { return Line(0).find("Centralino") != std::string::npos; }));
  }

  // Pictures for the eye, when ZY_SCREENSHOT_DIR is set (under Xvfb): the
  // window as the screen shows it and the tray's icons.
  void Shoot(const QString& name) {
    const QString dir = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QPixmap picture;
    if (QScreen* screen = window->screen(); screen && QGuiApplication::platformName() == "xcb") {
      const QRect g = window->frameGeometry();
      picture = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height());
    }
    if (picture.isNull()) picture = window->grab();
    ASSERT_TRUE(picture.save(dir + u'/' + name + QStringLiteral(".png")));
    QPixmap icons(4 * 72, 2 * 72);
    icons.fill(QColor(0x30, 0x30, 0x30));
    QPainter p(&icons);
    for (int i = 0; i < 4; ++i) {
      for (int missed = 0; missed < 2; ++missed) {
        p.drawPixmap(i * 72 + 4, missed * 72 + 4,
                     TrayIcon::Picture(static_cast<TrayStatus>(i), missed != 0).pixmap(64, 64));
      }
    }
    p.end();
    ASSERT_TRUE(icons.save(dir + QStringLiteral("/tray-icons.png")));
  }

  // Starts the private bus with the notification service on it, and points
  // the tray's notices there.
  void WithNotificationService() {
    if (!bus.Start()) GTEST_SKIP() << "dbus-daemon is not installed";
    serviceBus = std::make_unique<QDBusConnection>(bus.Connect(QStringLiteral("service")));
    ASSERT_TRUE(serviceBus->isConnected());
    fake = std::make_unique<FakeNotifications>(*serviceBus);
    ASSERT_TRUE(serviceBus->registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                  fake.get()));
    ASSERT_TRUE(serviceBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
    window->Tray().SetNotifier(
        std::make_unique<FreedesktopNotifier>(bus.Connect(QStringLiteral("phone"))));
  }

  PrivateBus bus;
  std::unique_ptr<QDBusConnection> serviceBus;
  std::unique_ptr<FakeNotifications> fake;
};

TEST_F(TrayIconTest, NoticeNamesTheCallerAndItsAnswerAnswersTheCall) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(WithNotificationService());
  if (IsSkipped()) return;
  TrayIcon& tray = window->Tray();
  EXPECT_EQ(tray.State().Status(), TrayStatus::kLoggedIn);
  EXPECT_TRUE(tray.ToolTip().contains(QStringLiteral("Collegato al centralino")))
      << tray.ToolTip().toStdString();

  ASSERT_TRUE(sim->RingIn("202"));
  ASSERT_TRUE(test::WaitUntil([&] { return fake->notices.size() == 1; }));
  const FakeNotifications::Notice& n = fake->notices.front();
  EXPECT_EQ(n.title, QStringLiteral("Chiamata in arrivo"));
  EXPECT_TRUE(n.body.contains(QStringLiteral("202"))) << n.body.toStdString();
  EXPECT_TRUE(n.body.contains(QStringLiteral("Direzione"))) << n.body.toStdString();
  EXPECT_EQ(n.actions, (QStringList{QStringLiteral("answer"), QStringLiteral("Rispondi")}));
  EXPECT_EQ(n.hints.value(QStringLiteral("urgency")).toInt(), 2);
  EXPECT_EQ(tray.State().Status(), TrayStatus::kRinging);

  // Another program's notice pressed: nothing happens.
  sim->ClearReceived();
  fake->Press(n.id + 100, QStringLiteral("answer"));
  QTest::qWait(100);
  EXPECT_TRUE(KeysSent().empty());

  // "Rispondi": the off-hook key goes to the PBX, the call's media start, the
  // notice goes away and the phone comes forward.
  fake->Press(n.id, QStringLiteral("answer"));
  ASSERT_TRUE(test::WaitUntil([&] { return !KeysSent().empty(); }));
  EXPECT_EQ(KeysSent().front(), kKeyOffHook);
  ASSERT_TRUE(test::WaitUntil([&] { return audio->Engine().Mode() == kAudioVoice; }));
  ASSERT_TRUE(test::WaitUntil([&] { return !fake->closed.empty(); }));
  EXPECT_EQ(fake->closed.front(), n.id);
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(test::WaitUntil([&] { return tray.State().Status() == TrayStatus::kInCall; }));
  QTest::qWait(150);  // past the settle time: answered, not missed
  EXPECT_FALSE(tray.State().MissedMark());
  EXPECT_TRUE(window->CallTimer().Running());
}

TEST_F(TrayIconTest, UnansweredCallMarksTheIconUntilTheWindowIsShown) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(WithNotificationService());
  if (IsSkipped()) return;
  TrayIcon& tray = window->Tray();
  const qint64 plainIcon = tray.Icon().icon().cacheKey();

  ASSERT_TRUE(sim->RingIn("202"));
  ASSERT_TRUE(test::WaitUntil([&] { return fake->notices.size() == 1; }));
  ASSERT_TRUE(sim->HangUpRemote());
  ASSERT_TRUE(test::WaitUntil([&] { return tray.State().MissedMark(); }));
  EXPECT_TRUE(test::WaitUntil([&] { return !fake->closed.empty(); })) << "the notice is withdrawn";
  EXPECT_TRUE(tray.ToolTip().contains(QStringLiteral("Chiamata persa")))
      << tray.ToolTip().toStdString();
  EXPECT_TRUE(tray.ToolTip().contains(QStringLiteral("202"))) << tray.ToolTip().toStdString();
  EXPECT_NE(tray.Icon().icon().cacheKey(), plainIcon);

  // "Mostra il telefono" brings the window and takes the mark away.
  QAction* show = tray.Menu().actions().value(0);
  ASSERT_NE(show, nullptr);
  EXPECT_EQ(show->text(), QStringLiteral("Mostra il telefono"));
  show->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(tray.State().MissedMark());
  EXPECT_FALSE(tray.ToolTip().contains(QStringLiteral("Chiamata persa")));

  // With the window in front a ring asks for no notice.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(test::WaitUntil([&] { return window->PhoneStatus() == 0; }));
  QTest::qWait(300);  // the simulator back to idle after the ended call
  ASSERT_TRUE(test::WaitUntil([&] { return sim->RingIn("202"); }));
  ASSERT_TRUE(test::WaitUntil([&] { return tray.State().Status() == TrayStatus::kRinging; }));
  QTest::qWait(100);
  EXPECT_EQ(fake->notices.size(), 1u);
}

TEST_F(TrayIconTest, WithoutANotificationServiceTheTrayMessageStandsIn) {
  ASSERT_NO_FATAL_FAILURE(Open());
  const bool haveDaemon = bus.Start();
  struct Case {
    const char* name;
    std::function<QDBusConnection()> bus;
  };
  std::vector<Case> cases = {
      {"noBusAtAll", [] { return QDBusConnection(QStringLiteral("none")); }}};
  if (haveDaemon) {
    cases.push_back(
        {"busWithoutService", [this] { return bus.Connect(QStringLiteral("lonely")); }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrayIcon& tray = window->Tray();
    tray.SetNotifier(std::make_unique<FreedesktopNotifier>(c.bus()));
    const int before = tray.TrayMessageCount();
    ASSERT_TRUE(test::WaitUntil([&] { return sim->RingIn("202"); }));
    ASSERT_TRUE(test::WaitUntil([&] { return tray.TrayMessageCount() == before + 1; }));
    EXPECT_TRUE(tray.LastTrayMessage().contains(QStringLiteral("Chiamata in arrivo")));
    EXPECT_TRUE(tray.LastTrayMessage().contains(QStringLiteral("Direzione")));
    ASSERT_TRUE(sim->HangUpRemote());
    ASSERT_TRUE(test::WaitUntil([&] { return tray.State().MissedMark(); }));
    window->Tray().Menu().actions().value(0)->trigger();
    window->hide();
    ASSERT_TRUE(test::WaitUntil([&] { return window->PhoneStatus() == 0; }));
    QTest::qWait(300);
  }
  if (!haveDaemon) GTEST_SKIP() << "dbus-daemon is not installed: only the case without a bus ran";
}

TEST_F(TrayIconTest, MenuSendsDoNotDisturbAndQuitAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(Open());
  TrayIcon& tray = window->Tray();
  QMenu& menu = tray.Menu();
  ASSERT_EQ(menu.actions().size(), 4);  // show, ND, separator, quit
  QAction* nd = menu.actions()[1];
  QAction* quit = menu.actions()[3];
  EXPECT_EQ(nd->text(), QStringLiteral("Non disturbare"));
  EXPECT_EQ(quit->text(), QStringLiteral("Esci"));
  emit menu.aboutToShow();
  EXPECT_TRUE(nd->isCheckable());
  EXPECT_FALSE(nd->isChecked());
  ASSERT_TRUE(nd->isEnabled());

  sim->ClearReceived();
  nd->trigger();
  ASSERT_TRUE(test::WaitUntil([&] {
    for (const auto& f : sim->Received()) {
      if (f.code == code::kServiceFunction && f.subject == kFunctionNdToggle) return true;
    }
    return false;
  }));

  // Quit asks the window's close question; "No" keeps the phone.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  quit->trigger();
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(TrayIconTest, CallTimerRunsWithTheMediaAndItsLampsShowBothDirections) {
  // The microphone plays a tone; the simulator's echo service sends it back.
  ASSERT_NO_FATAL_FAILURE(Open(SineGenerator(440, 8000)));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ui::CallTimerWidget& timer = window->CallTimer();
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(timer.Polling());
  EXPECT_FALSE(timer.geometry().intersects(window->Display().geometry()))
      << "outside the PBX's display";
  EXPECT_TRUE(window->rect().contains(timer.geometry()));

  window->PhoneCore().PressControl(control::kOffHook);
  for (int id : {control::kKey6, control::kKey0, control::kKey0}) {
    window->PhoneCore().PressControl(id);
  }
  ASSERT_TRUE(test::WaitUntil([&] { return timer.Running(); }));
  EXPECT_TRUE(timer.Polling());
  ASSERT_TRUE(test::WaitUntil([&] { return timer.SendLit() && timer.ReceiveLit(); }))
      << timer.SendLit() << timer.ReceiveLit();
  Shoot(QStringLiteral("call-timer"));

  // Mute from the PBX: status busy without the speech path.
  sim->SendDisplay({0x81});
  ASSERT_TRUE(test::WaitUntil([&] { return timer.SendLamp().Muted(); }));
  EXPECT_TRUE(window->Button(control::kMute)->Lamp()) << "MUTE lights its lamp";
  ASSERT_TRUE(test::WaitUntil([&] { return !timer.SendLit(); }));
  sim->SendDisplay({0x83});
  ASSERT_TRUE(test::WaitUntil([&] { return !timer.SendLamp().Muted() && timer.SendLit(); }));

  window->PhoneCore().PressControl(control::kOnHook);
  ASSERT_TRUE(test::WaitUntil([&] { return !timer.Running(); }));
  EXPECT_FALSE(timer.Polling());
  EXPECT_FALSE(timer.SendLit());
  EXPECT_FALSE(timer.ReceiveLit());
}

}  // namespace
}  // namespace zy
