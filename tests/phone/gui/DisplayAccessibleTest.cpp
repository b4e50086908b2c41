// The display as assistive technologies read it: its name, its lines as one
// text, and a text update for each line that changes (what a screen reader
// speaks when a call arrives), none for a line written again unchanged.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "phone/gui/Display.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

struct Update {
  QObject* object;
  int position;
  QString removed;
  QString inserted;
};
std::vector<Update>* g_updates = nullptr;

void Record(QAccessibleEvent* event) {
  if (!g_updates || event->type() != QAccessible::TextUpdated) return;
  auto* text = static_cast<QAccessibleTextUpdateEvent*>(event);
  g_updates->push_back(
      {event->object(), text->changePosition(), text->textRemoved(), text->textInserted()});
}

class DisplayAccessibleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TestApp();
    g_updates = &updates;
    // As with a screen reader running: events are sent.
    QAccessible::setActive(true);
    QAccessible::installUpdateHandler(&Record);
    display = std::make_unique<CDisplay>();
    display->resize(display->sizeHint());
    display->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(display.get()));
  }
  void TearDown() override {
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::setActive(false);
    g_updates = nullptr;
  }
  void Set(int line, const std::string& text) {
    const std::vector<uint8_t> chars(text.begin(), text.end());
    ASSERT_TRUE(display->SetLine(static_cast<uint16_t>(line), chars));
  }

  std::vector<Update> updates;
  std::unique_ptr<CDisplay> display;
};

TEST_F(DisplayAccessibleTest, LinesAreTextAndEveryChangeIsSent) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(display.get());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Display"));
  EXPECT_FALSE(iface->text(QAccessible::Description).isEmpty());
  EXPECT_TRUE(iface->state().readOnly);
  EXPECT_TRUE(iface->state().focusable);
  QAccessibleTextInterface* text = iface->textInterface();
  ASSERT_NE(text, nullptr);

  Set(0, "Centralino   200");
  Set(2, "Chiamata da 202 Direzione");
  // Twelve lines, blanks at the end dropped.
  Set(3, "Camera 101");
  const QString all = text->text(0, text->characterCount());
  EXPECT_EQ(all.split(u'\n').size(), kDisplayLines);
  EXPECT_TRUE(all.startsWith(QStringLiteral("Centralino   200\n\nChiamata da 202 Direzione\n")))
      << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("\nCamera 101\n")));

  // The events go out where an accessibility bridge runs (a screen reader
  // on the desktop; tests/accessibility checks them on the real bus).
  if (!QAccessible::isActive()) GTEST_SKIP() << "no accessibility bridge on this platform";
  ASSERT_EQ(updates.size(), 3u);
  EXPECT_EQ(updates[1].object, display.get());
  EXPECT_EQ(updates[1].inserted, QStringLiteral("Chiamata da 202 Direzione"));
  EXPECT_TRUE(updates[1].removed.isEmpty());
  // The change sits where line 2 starts in the text.
  EXPECT_EQ(updates[1].position, all.indexOf(QStringLiteral("Chiamata")));
  EXPECT_EQ(text->text(updates[1].position, updates[1].position + 8), QStringLiteral("Chiamata"));

  // The same line again: nothing to announce. A new text replaces the old.
  Set(2, "Chiamata da 202 Direzione");
  EXPECT_EQ(updates.size(), 3u);
  Set(2, "In conversazione");
  ASSERT_EQ(updates.size(), 4u);
  EXPECT_EQ(updates[3].removed, QStringLiteral("Chiamata da 202 Direzione"));
  EXPECT_EQ(updates[3].inserted, QStringLiteral("In conversazione"));
}

TEST_F(DisplayAccessibleTest, CtrlDAsksForTheDialDialog) {
  int asked = 0;
  display->onDoubleClicked = [&asked] { ++asked; };
  display->activateWindow();
  display->setFocus();
  QTest::keyClick(display.get(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace zy
