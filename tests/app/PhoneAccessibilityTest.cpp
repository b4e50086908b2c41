// The phone window with a screen reader and the keyboard alone, against the
// simulator: every control has a name and a description in the current
// language (as the accessibility interface reports them), lamps are
// checkable states, Tab follows the phone's layout, every function the
// mouse reaches has a key, and an arriving call reaches assistive
// technologies as a text update of the display.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "base/gui/Language.h"
#include "link/Codes.h"
#include "media/AudioTestSupport.h"
#include "pbxsim/Simulator.h"
#include "phone/PhoneAudio.h"
#include "phone/PhoneKeys.h"
#include "phone/Session.h"
#include "phone/gui/Dial.h"
#include "phone/gui/PhoneButton.h"
#include "phone/gui/PhoneFace.h"
#include "platform/VirtualAudioDevice.h"
#include "support/MemorySettingsStore.h"
#include "support/PhoneWindowTest.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;
using ui::CPhoneButton;

std::vector<QString>* g_spoken = nullptr;

// What a screen reader would hear of the display's changes.
void RecordTextUpdates(QAccessibleEvent* event) {
  if (g_spoken && event->type() == QAccessible::TextUpdated &&
      dynamic_cast<CDisplay*>(event->object())) {
    g_spoken->push_back(static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted());
  }
}

class PhoneAccessibilityTest : public test::PhoneWindowTest {
 protected:
  void SetUp() override {
    PhoneWindowTest::SetUp();
    // As with a screen reader running: events are sent.
    QAccessible::setActive(true);
  }

  void TearDown() override {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::setActive(false);
    g_spoken = nullptr;
    ui::UiLanguage::Instance().SwitchToItalian();
    PhoneWindowTest::TearDown();
  }

  void Open(uint8_t edition = pbxsim::edition::kPro) {
    ASSERT_NO_FATAL_FAILURE(LogIn(test::PhoneScenario(edition, true)));
    ASSERT_NO_FATAL_FAILURE(MakeAudio(std::make_unique<VirtualAudioSystem>(VirtualAudioConfig{})));
    MakeWindow();
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    window->activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return Line(0).find("Centralino") != std::string::npos; }));
  }

  static QString Name(QObject* o) {
    return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name);
  }
  static QString Description(QObject* o) {
    return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Description);
  }
};

TEST_F(PhoneAccessibilityTest, EveryControlHasANameAndADescriptionInBothLanguages) {
  for (uint8_t edition :
       {pbxsim::edition::kBasic, pbxsim::edition::kPro, pbxsim::edition::kHotel}) {
    SCOPED_TRACE(edition);
    Open(edition);
    QSet<QString> names;
    for (CPhoneButton* b : window->Buttons()) {
      const QString name = Name(b);
      EXPECT_FALSE(name.isEmpty()) << b->Id();
      EXPECT_FALSE(Description(b).isEmpty()) << b->Id();
      // Two controls with one name cannot be told apart by ear.
      EXPECT_FALSE(names.contains(name)) << name.toStdString();
      names.insert(name);
      EXPECT_TRUE(QAccessible::queryAccessibleInterface(b)->state().focusable) << b->Id();
    }
    EXPECT_EQ(Name(&window->Display()), QStringLiteral("Display"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&window->Display())
                    ->textInterface()
                    ->text(0, -1)
                    .contains(QStringLiteral("Centralino")));
    TearDown();
    sim.reset();
  }

  Open();
  const QString offHook = Name(window->Button(control::kOffHook));
  const QString keyDescription = Description(window->Button(control::kKey5));
  EXPECT_TRUE(keyDescription.contains(QStringLiteral("JKL"))) << keyDescription.toStdString();
  ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
  ASSERT_TRUE(test::WaitUntil([&] { return Name(window->Button(control::kOffHook)) != offHook; }));
  EXPECT_EQ(Name(window->Button(control::kUp)), QStringLiteral("Up arrow"));
  EXPECT_NE(Description(window->Button(control::kKey5)), keyDescription);
  EXPECT_TRUE(Description(window->Button(control::kKey5)).startsWith(QStringLiteral("Keypad key")));
  EXPECT_TRUE(Description(window->Button(control::kOffHook)).contains(QStringLiteral("F9")));
}

TEST_F(PhoneAccessibilityTest, LampsAreCheckableStates) {
  Open();
  CPhoneButton* calls = window->Button(control::kCalls);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(calls);
  EXPECT_TRUE(iface->state().checkable);
  EXPECT_FALSE(iface->state().checked);
  EXPECT_FALSE(
      QAccessible::queryAccessibleInterface(window->Button(control::kKey1))->state().checkable);
  sim->SendDisplay({0x41, 0x12});  // the calls lamp on
  ASSERT_TRUE(test::WaitUntil([&] { return calls->Lamp(); }));
  EXPECT_TRUE(iface->state().checked);
  // A click is a key for the PBX, never a toggle of the lamp.
  QTest::mouseClick(calls, Qt::LeftButton);
  EXPECT_TRUE(iface->state().checked);
  EXPECT_TRUE(calls->Lamp());
}

TEST_F(PhoneAccessibilityTest, TabFollowsThePhonesLayout) {
  for (uint8_t edition : {pbxsim::edition::kBasic, pbxsim::edition::kPro}) {
    SCOPED_TRACE(edition);
    Open(edition);
    // The widgets in the window's focus chain, from the title band's menu.
    std::vector<int> chain;
    QWidget* w = window->Button(control::kView);
    for (size_t i = 0; i < 64 && w; ++i) {
      if (auto* b = dynamic_cast<CPhoneButton*>(w)) {
        chain.push_back(b->Id());
      } else if (w == &window->Display()) {
        chain.push_back(control::kDisplayArea);
      }
      w = w->nextInFocusChain();
      if (w == window->Button(control::kView)) break;
    }
    const std::vector<int> expected =
        ui::PhoneFace(window->Layout(), window->Display().size()).FocusOrder();
    ASSERT_GE(chain.size(), expected.size());
    chain.resize(expected.size());
    EXPECT_EQ(chain, expected);
    EXPECT_EQ(expected[1], control::kDisplayArea);
    if (window->Button(control::kNd)) {
      EXPECT_EQ(expected[2], control::kNd);
    }
    EXPECT_EQ(expected.back(), control::kClose);
    TearDown();
    sim.reset();
  }
}

TEST_F(PhoneAccessibilityTest, EveryFunctionHasAKey) {
  Open();
  QSet<QString> shortcuts;
  for (CPhoneButton* b : window->Buttons()) {
    bool keypad = false;
    for (const KeypadKey& k : kKeypad) keypad = keypad || k.id == b->Id();
    // Keypad keys are typed as they are; the close button is Escape.
    if (keypad || b->Id() == control::kClose) continue;
    const QString keys = b->KeyShortcut().toString();
    EXPECT_FALSE(keys.isEmpty()) << b->Id();
    EXPECT_FALSE(shortcuts.contains(keys)) << keys.toStdString();
    shortcuts.insert(keys);
  }

  // F9 is the off-hook key, Alt+M the mute key, F10 puts the handset down.
  sim->ClearReceived();
  QTest::keyClick(window.get(), Qt::Key_F9);
  ASSERT_TRUE(test::WaitUntil([&] { return !KeysSent().empty(); }));
  EXPECT_EQ(KeysSent().front(), kKeyOffHook);
  QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);
  ASSERT_TRUE(test::WaitUntil([&] { return KeysSent().size() >= 2; }));
  EXPECT_EQ(KeysSent()[1], kKeyMute);
  QTest::keyClick(window.get(), Qt::Key_F10);
  ASSERT_TRUE(test::WaitUntil([&] { return KeysSent().size() >= 3; }));
  EXPECT_EQ(KeysSent()[2], kKeyOnHook);

  // Ctrl+D opens the dial dialog the display's double-click opens.
  bool dialOpened = false;
  QTimer::singleShot(0, [&] {
    (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000);
    if (auto* dial = dynamic_cast<CDial*>(QApplication::activeModalWidget())) {
      dialOpened = true;
      dial->reject();
    }
  });
  QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(dialOpened);
}

TEST_F(PhoneAccessibilityTest, AnArrivingCallIsAnnounced) {
  Open();
  std::vector<QString> spoken;
  g_spoken = &spoken;
  QAccessible::installUpdateHandler(&RecordTextUpdates);
  ASSERT_TRUE(sim->RingIn("202", "Direzione"));
  // The caller is in the display's accessible text ...
  QAccessibleTextInterface* text =
      QAccessible::queryAccessibleInterface(&window->Display())->textInterface();
  ASSERT_TRUE(test::WaitUntil([&] {
    const QString all = text->text(0, text->characterCount());
    return all.contains(QStringLiteral("202")) || all.contains(QStringLiteral("Direzione"));
  }));
  // ... and, where an accessibility bridge runs, sent as a text update
  // (tests/accessibility checks it on the real bus).
  if (!QAccessible::isActive()) GTEST_SKIP() << "no accessibility bridge on this platform";
  ASSERT_TRUE(test::WaitUntil([&] {
    for (const QString& s : spoken) {
      if (s.contains(QStringLiteral("202")) || s.contains(QStringLiteral("Direzione"))) return true;
    }
    return false;
  })) << spoken.size();
}

}  // namespace
}  // namespace zy
