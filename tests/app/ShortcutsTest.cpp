// Keyboard shortcuts in the phone window against the simulator: extension
// 200 sets "Sgancio" and P3 in "Configurazione tastiera" with the keyboard,
// "Applica" writes the file and activates them, the presses reach the PBX
// (off hook 'X', key 0x8002), and a new start reading the file acts the
// same. Then the rules of the active table: which control each function
// clicks (off hook and on hook the right way round), disabled controls, an
// open modal dialog, and the editing keys a text field keeps.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/DalmoDlg.h"
#include "base/gui/Language.h"
#include "operator/KeyLabels.h"
#include "operator/ShortcutTable.h"
#include "operator/gui/PaccsDlg.h"
#include "operator/gui/PaccsView.h"
#include "phone/PhoneControls.h"
#include "phone/gui/PhoneButton.h"
#include "support/PhoneWindowTest.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

class ShortcutsTest : public test::PhoneWindowTest {
 protected:
  void TearDown() override {
    for (auto& p : pollers) p->stop();
    test::PhoneWindowTest::TearDown();
  }

  // Logs in as 200 with keys P1-P3 (P3 takes a trunk line).
  void Open() {
    ui::UiLanguage::Instance().SwitchToItalian();
    pbxsim::Scenario s = test::PhoneScenario();
    for (auto& e : s.MutableExtensions()) {
      if (e.id == test::kPhoneOwnId) e.keys = {"18012", "18012", "14001"};
    }
    ASSERT_NO_FATAL_FAILURE(LogIn(std::move(s)));
    ASSERT_TRUE(keys.info.Load(link));
    ASSERT_EQ(keys.info.Size(), 3u);
    MakeShortcutWindow();
  }

  // The phone window over the active table `shortcuts`, shown.
  void MakeShortcutWindow() {
    context = std::make_unique<PhoneWindowContext>(
        PhoneWindowContext{store, link, session, sink, nullptr, nullptr, nullptr, nullptr});
    context->keys = &keys;
    context->shortcuts = &shortcuts;
    context->dataFolder = dataDir.path().toStdString();
    window = std::make_unique<CDalmoDlg>(*context);
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    window->activateWindow();
    window->setFocus();
    sim->ClearReceived();
  }

  std::filesystem::path File() const {
    return std::filesystem::path(dataDir.path().toStdString()) /
           ShortcutFileName(test::kPhoneOwnId);
  }

  template <class T, class F>
  void WhenModal(F act) {
    test::WhenModal<T>(pollers, std::move(act));
  }

  // With the keyboard: the row with Down, the cell with Right, F2, the entry
  // with Down, Enter.
  static void Choose(CPaccsView* view, int row, int column, int entry) {
    // Leaving the row would take back its half shortcut: stay on it.
    if (view->currentIndex().row() != row) {
      QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
      for (int r = view->currentIndex().row(); r < row; ++r) QTest::keyClick(view, Qt::Key_Down);
    }
    QTest::keyClick(view, Qt::Key_Home);
    for (int c = 0; c < column; ++c) QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(view->Editor());
    if (!combo) return;
    for (int i = combo->currentIndex(); i < entry; ++i) QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Return);
    (void)test::WaitUntil([&] { return view->Editor() == nullptr; });
  }

  // Presses a combination on the phone window and returns the keys the PBX
  // got for it.
  std::vector<uint16_t> Press(Qt::Key key, Qt::KeyboardModifiers modifiers,
                              QWidget* target = nullptr) {
    sim->ClearReceived();
    QTest::keyClick(target ? target : window.get(), key, modifiers);
    // Nothing more to come once key 'p' (a refresh) went out after it.
    (void)window->PhoneCore().SendKey('p');
    EXPECT_TRUE(sim->WaitForFrame(
        [](const pbxsim::Frame& f) { return f.code == code::kKey && f.subject == 'p'; }, 5s));
    std::vector<uint16_t> sent = KeysSent();
    if (!sent.empty() && sent.back() == 'p') sent.pop_back();
    return sent;
  }

  ProgrammableKeys keys{nullptr};
  ActiveShortcuts shortcuts;
  std::vector<std::unique_ptr<QTimer>> pollers;
};

TEST_F(ShortcutsTest, ConfiguredWithTheKeyboardAppliedAndActiveAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(Open());
  bool applied = false;
  WhenModal<CPaccsDlg>([&](CPaccsDlg& dlg) {
    CPaccsView* view = dlg.View();
    view->setFocus();
    // "Sgancio": Ctrl (entry 2) + F9 (entry 18); P3 (row 19): Alt (1) + F1 (10).
    Choose(view, 0, 1, 2);
    Choose(view, 0, 2, 18);
    Choose(view, 19, 1, 1);
    Choose(view, 19, 2, 10);
    QTest::keyClick(view, Qt::Key_Tab);
    if (QApplication::focusWidget() == dlg.ApplyButton()) {
      QTest::keyClick(dlg.ApplyButton(), Qt::Key_Space);
      applied = !dlg.ApplyButton()->isEnabled();
    }
    QTest::keyClick(&dlg, Qt::Key_Escape);
  });
  {
    // The menu belongs to the window: it goes first.
    auto menu = window->BuildMenu(control::kView);
    QAction* item = nullptr;
    for (QAction* a : menu->actions()) {
      if (a->data().toInt() == 32787) item = a;
    }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "C&onfigurazione tastiera");
    item->trigger();
  }
  ASSERT_TRUE(applied);
  std::ifstream in(File(), std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}),
            (std::vector<uint8_t>{0x08, 0x00, 0x78, 0x00, 0x00, 0x00,  //
                                  0x10, 0x00, 0x70, 0x00, 0x02, 0xF8}));

  // Pressed on the phone window: off hook, then programmable key P3.
  EXPECT_EQ(Press(Qt::Key_F9, Qt::ControlModifier), (std::vector<uint16_t>{'X'}));
  EXPECT_TRUE(test::WaitUntil([&] { return sim->Call().state == pbxsim::CallState::kDialing; }));
  EXPECT_EQ(Press(Qt::Key_F1, Qt::AltModifier), (std::vector<uint16_t>{0x8002}));

  // A new start: a fresh active table read from the file, a new window.
  window->CloseNow();
  window.reset();
  shortcuts = ActiveShortcuts();
  EXPECT_FALSE(shortcuts.Match(0x08, 0x78));
  shortcuts.LoadFile(dataDir.path().toStdString(), test::kPhoneOwnId);
  ASSERT_NO_FATAL_FAILURE(MakeShortcutWindow());
  EXPECT_EQ(Press(Qt::Key_F1, Qt::AltModifier), (std::vector<uint16_t>{0x8002}));
  EXPECT_EQ(Press(Qt::Key_F9, Qt::ControlModifier), (std::vector<uint16_t>{'X'}));
}

TEST_F(ShortcutsTest, FunctionsClickTheirControls) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // One combination per function that sends a key of its own.
  shortcuts.Replace({
      {0x08, 0, 0x70, 0},  // Sgancio
      {0x08, 0, 0x71, 1},  // Riaggancio
      {0x08, 0, 0x72, 2},  // Si
      {0x08, 0, 0x73, 3},  // No
      {0x08, 0, 0x74, 4},  // Freccia a sinistra
      {0x08, 0, 0x75, 5},
      {0x08, 0, 0x76, 6},
      {0x08, 0, 0x77, 7},
      {0x08, 0, 0x78, 9},   // Cancella
      {0x08, 0, 0x79, 14},  // Esclusione microfono
      {0x08, 0, 0x7A, 15},  // Attesa/Ripresa
      {0x04, 0, 0x7A, 0xF800},
      {0x04, 0, 0x7A, 1},  // the same combination later never acts
  });
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<uint16_t> sent;
  } cases[] = {
      {Qt::Key_F1, Qt::ControlModifier, {'X'}},  {Qt::Key_F2, Qt::ControlModifier, {'$'}},
      {Qt::Key_F3, Qt::ControlModifier, {'Y'}},  {Qt::Key_F4, Qt::ControlModifier, {'N'}},
      {Qt::Key_F5, Qt::ControlModifier, {'L'}},  {Qt::Key_F6, Qt::ControlModifier, {'R'}},
      {Qt::Key_F7, Qt::ControlModifier, {'P'}},  {Qt::Key_F8, Qt::ControlModifier, {'D'}},
      {Qt::Key_F9, Qt::ControlModifier, {'C'}},  {Qt::Key_F10, Qt::ControlModifier, {'M'}},
      {Qt::Key_F11, Qt::ControlModifier, {'H'}}, {Qt::Key_F11, Qt::ShiftModifier, {0x8000}},
      {Qt::Key_F12, Qt::ControlModifier, {}},    {Qt::Key_F1, Qt::AltModifier, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Press(c.key, c.modifiers), c.sent) << c.key << " " << c.modifiers.toInt();
  }

  // A disabled control does nothing.
  window->Button(control::kYes)->setEnabled(false);
  EXPECT_EQ(Press(Qt::Key_F3, Qt::ControlModifier), std::vector<uint16_t>{});
  window->Button(control::kYes)->setEnabled(true);

  // Not while one of the program's modal dialogs is open.
  window->ModalFlag() = true;
  EXPECT_EQ(Press(Qt::Key_F3, Qt::ControlModifier), std::vector<uint16_t>{});
  window->ModalFlag() = false;
}

TEST_F(ShortcutsTest, ShortcutsWinOverTypingAndTextFieldsKeepTheirEditingKeys) {
  ASSERT_NO_FATAL_FAILURE(Open());
  shortcuts.Replace({
      {0x00, 0, 0x25, 2},  // Left alone: "Si"
      {0x00, 0, 0x74, 3},  // F5 alone: "No"
      {0x00, 0, 0x20, 4},  // Space alone: left arrow
  });
  EXPECT_EQ(Press(Qt::Key_Left, {}), (std::vector<uint16_t>{'Y'}));
  EXPECT_EQ(Press(Qt::Key_Space, {}), (std::vector<uint16_t>{'L'}));
  // A text field in the window keeps Left and Space; F5 still acts there.
  auto* field = new QLineEdit(window.get());
  field->show();
  field->setFocus();
  EXPECT_EQ(Press(Qt::Key_Left, {}, field), std::vector<uint16_t>{});
  EXPECT_EQ(Press(Qt::Key_Space, {}, field), std::vector<uint16_t>{});
  EXPECT_EQ(Press(Qt::Key_F5, {}, field), (std::vector<uint16_t>{'N'}));
}

}  // namespace
}  // namespace zy
