// The service bar against the simulator: each service button sends its code
// (0xFE27) and the PBX answers on the display, redial dials the last number
// again, the keyboard presses a button; the configuration dialog changes the
// buttons and columns, rebuilds and resizes the bar and stores the record;
// the record's defaults, a bar off every screen, failed writes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include "base/gui/Language.h"
#include "link/FrameBuilders.h"
#include "operator/ServiceBar.h"
#include "operator/gui/PaletteDlg.h"
#include "operator/gui/SetupbarDlg.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {
namespace {

// Fixture for the service bar against the simulated PBX reached through `link`, with an in-memory
// settings store and a `modal` flag handed to every bar the tests build.
class PaletteDlgTest : public SimLinkTest {
 protected:
  // Only the Qt application is prepared here; tests that need the PBX call Start themselves, so
  // the record and write tests build bars with no login.
  void SetUp() override { TestApp(); }

  // Builds a PBX with operator extension 200 (password 1) and an echo service on 600, starts the
  // simulator and logs in; callers wrap it in ASSERT_NO_FATAL_FAILURE because the ASSERT inside
  // only returns from Start, not from the test.
  void Start() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(0x0010, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    pbxsim::MediaService echo;
    echo.number = "600";
    s.AddMediaService(echo);
    // No pause between dialled digits, so the redial test's three key presses reach the call
    // without waiting.
    s.SetDialPause(0ms);
    StartWith(std::move(s), 500ms);
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1";
    ASSERT_TRUE(Login(link, p, flags).ok);
  }

  bool WaitForLine(int line, const std::string& text) {
    return sim->WaitForCall(
        [&](const pbxsim::CallInfo& c) { return c.lines[line].find(text) != std::string::npos; },
        3s);
  }

  // Settings the bar reads its record from at construction and writes through Apply and
  // SaveWindowRecord.
  MemorySettingsStore store;
  // Raised by the bar while its configuration dialog runs; the configuration test checks it is
  // true inside the dialog and false after.
  std::atomic<bool> modal{false};
};

TEST_F(PaletteDlgTest, ServiceButtonsSendTheirCodesAndThePbxAnswers) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPaletteDlg bar({link, store, modal});
  bar.show();
  struct Case {
    int button;
    uint16_t code;
    const char* answer;
  };
  // Redial (button 1) comes last: nothing has been dialled yet in this test, so the PBX answers
  // that there is no number to repeat.
  for (const Case& c :
       {Case{0, '.', "Casella vocale"}, Case{2, '9', "abilitato"}, Case{3, ':', "mascherato"},
        Case{4, '?', "Nessuna chiamata"}, Case{1, 0x0A, "Nessun numero da ripetere"}}) {
    // Clearing first lets the frame check below match only this button's frame, not one from an
    // earlier case.
    sim->ClearReceived();
    ASSERT_TRUE(bar.Button(c.button)) << c.button;
    EXPECT_EQ(bar.Button(c.button)->toolTip(), CPaletteDlg::ButtonText(c.button));
    EXPECT_EQ(bar.Button(c.button)->accessibleName(), CPaletteDlg::ButtonText(c.button));
    QTest::mouseClick(bar.Button(c.button), Qt::LeftButton);
    EXPECT_TRUE(sim->WaitForFrame(
        [&](const pbxsim::Frame& f) {
          // A service frame carries the button's code as subject and nothing else: both parameters
          // zero and no payload.
          return f.code == 0xFE27 && f.subject == c.code && f.param1 == 0 && f.param2 == 0 &&
                 f.payload.empty();
        },
        3s))
        << c.button;
    EXPECT_TRUE(WaitForLine(9, c.answer)) << c.button;
  }
}

TEST_F(PaletteDlgTest, RedialDialsTheLastNumberAgainFromTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPaletteDlg bar({link, store, modal});
  bar.show();
  for (char d : std::string("600")) ASSERT_TRUE(SendKey(link, static_cast<uint16_t>(d)));
  ASSERT_TRUE(sim->WaitForCall([](const pbxsim::CallInfo& c) { return c.number == "600"; }, 3s));
  // The test waits for the call to go idle after '$', so the redial below starts from an idle line
  // and must bring 600 back to talking.
  ASSERT_TRUE(SendKey(link, '$'));
  ASSERT_TRUE(sim->WaitForCall(
      [](const pbxsim::CallInfo& c) { return c.state == pbxsim::CallState::kIdle; }, 3s));
  sim->ClearReceived();
  // Focus, then Space: the button is pressed from the keyboard, not with the mouse.
  bar.Button(1)->setFocus();
  QTest::keyClick(bar.Button(1), Qt::Key_Space);
  EXPECT_TRUE(sim->WaitForFrame(
      [](const pbxsim::Frame& f) { return f.code == 0xFE27 && f.subject == 0x0A; }, 3s));
  EXPECT_TRUE(sim->WaitForCall(
      [](const pbxsim::CallInfo& c) {
        return c.state == pbxsim::CallState::kTalking && c.number == "600";
      },
      3s));
}

TEST_F(PaletteDlgTest, ConfigurationChangesButtonsColumnsAndRecord) {
  ASSERT_NO_FATAL_FAILURE(Start());
  CPaletteDlg bar({link, store, modal});
  EXPECT_EQ(bar.size(), QSize(195, 54));  // defaults: every button, six columns
  bool modalDuring = false;
  // runDialog takes the place of running the dialog: the lambda checks its initial state, unticks
  // buttons 2, 3 and 4, sets two columns, presses OK and returns the dialog's result to the bar.
  bar.runDialog = [&](QDialog& d) {
    auto& setup = static_cast<CSetupbarDlg&>(d);
    modalDuring = modal.load();
    EXPECT_EQ(setup.windowTitle(), "Configura barra servizi");
    for (int b = 0; b < 5; ++b) {
      EXPECT_TRUE(setup.Box(b)->isChecked()) << b;
      EXPECT_EQ(setup.Box(b)->text(), CPaletteDlg::ButtonText(b));
    }
    EXPECT_EQ(setup.ColumnsBox()->minimum(), 1);
    EXPECT_EQ(setup.ColumnsBox()->maximum(), 6);
    for (int b : {2, 3, 4}) setup.Box(b)->click();
    setup.ColumnsBox()->setValue(2);
    setup.OkButton()->click();
    return d.result();
  };
  sim->ClearReceived();
  QTest::mouseClick(bar.Button(5), Qt::LeftButton);
  EXPECT_TRUE(modalDuring);
  EXPECT_FALSE(modal.load());
  EXPECT_EQ(CountReceived(0xFE27), 0u);  // the configuration button sends nothing
  // Unticking buttons 2 to 4 clears bits 0x1C from the default 0xFFFF, leaving 0xFFE3.
  EXPECT_EQ(bar.Mask(), 0xFFE3u);
  EXPECT_EQ(bar.Columns(), 2);
  EXPECT_EQ(ReadWindowNumber(store, kPpbarWindow, kWindowMask), 0xFFE3u);
  EXPECT_EQ(ReadWindowNumber(store, kPpbarWindow, kWindowColumns), 2u);
  // Buttons 0, 1 and 5 in two columns need two rows, so the bar grows to 81 high and the
  // configuration button sits on the second row.
  EXPECT_EQ(bar.size(), QSize(83, 81));
  EXPECT_TRUE(bar.Button(0) && bar.Button(1) && bar.Button(5));
  EXPECT_FALSE(bar.Button(2) || bar.Button(3) || bar.Button(4));
  EXPECT_EQ(bar.Button(5)->geometry(), QRect(16, 43, 23, 22));

  // Cancel changes nothing.
  bar.runDialog = [](QDialog& d) {
    static_cast<CSetupbarDlg&>(d).Box(0)->click();
    return int(QDialog::Rejected);
  };
  bar.Configure();
  EXPECT_EQ(bar.Mask(), 0xFFE3u);

  // Closing stores the rectangle with the mask and columns.
  bar.move(100, 120);
  bar.SaveWindowRecord();
  const BarRecord r = ReadBarRecord(store);
  ASSERT_TRUE(r.rect);
  // The stored rectangle keeps right and bottom as coordinates: 100 + 83 = 183 and 120 + 81 = 201.
  EXPECT_EQ(*r.rect, (WindowRect{100, 120, 183, 201}));
  EXPECT_EQ(r.mask, 0xFFE3u);
  EXPECT_EQ(r.columns, 2);
}

TEST_F(PaletteDlgTest, RecordGuardsAndPlacement) {
  TestApp();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* name;
    std::optional<WindowRect> rect;
    std::optional<uint32_t> mask;
    std::optional<uint32_t> columns;
    QPoint topLeft;
    QSize size;
  };
  // The width grows by 28 per button: one button gives 55, three (mask 0x23, bits 0, 1, 5) give
  // 111, six give 195; zero columns falls back to the default size; mask 0x40 has no button bit
  // yet the configuration button remains; a bar with no record is centred on the screen, one off
  // every screen on the available area.
  const std::vector<Case> cases = {
      {"noRecord", std::nullopt, std::nullopt, std::nullopt, screen.center(), {195, 54}},
      {"stored", WindowRect{30, 40, 0, 0}, 0x23, 6, {30, 40}, {111, 54}},
      {"zeroColumns", WindowRect{30, 40, 0, 0}, 0xFFFF, 0, {30, 40}, {195, 54}},
      {"noButtonBits", WindowRect{30, 40, 0, 0}, 0x40, 3, {30, 40}, {55, 54}},
      {"offEveryScreen", WindowRect{-90000, -90000, 0, 0}, 0x20, 6, area.center(), {55, 54}},
  };
  for (const Case& c : cases) {
    MemorySettingsStore s;
    // The write results are ignored; each case only needs the values present in its own store.
    if (c.rect) (void)WriteWindowRect(s, kPpbarWindow, *c.rect);
    if (c.mask) (void)WriteWindowNumber(s, kPpbarWindow, kWindowMask, *c.mask);
    if (c.columns) (void)WriteWindowNumber(s, kPpbarWindow, kWindowColumns, *c.columns);
    CPaletteDlg bar({link, s, modal});
    EXPECT_EQ(bar.pos(), c.topLeft) << c.name;
    EXPECT_EQ(bar.size(), c.size) << c.name;
    EXPECT_TRUE(bar.Button(5)) << c.name;
  }
}

TEST_F(PaletteDlgTest, FailedWritesShowTheirMessages) {
  TestApp();
  struct Case {
    MemorySettingsStore::WriteFailure failure;
    std::string only;
    int id;
  };
  for (const Case& c : {Case{MemorySettingsStore::WriteFailure::CreateKey, "", 103},
                        Case{MemorySettingsStore::WriteFailure::SetValue, "Columns", 106}}) {
    MemorySettingsStore s;
    CPaletteDlg bar({link, s, modal});
    // The failure is set after the bar is built, so only the writes of Apply and SaveWindowRecord
    // meet it; each must show one Critical box, hence two in all.
    s.SetWriteFailure(SettingsRoot::User, c.failure, c.only);
    MessageBoxRecorder boxes;
    bar.Apply(0x21, 3);
    bar.SaveWindowRecord();
    ASSERT_EQ(boxes.calls.size(), 2u) << c.id;
    for (const auto& call : boxes.calls) {
      EXPECT_EQ(call.icon, QMessageBox::Critical);
      EXPECT_TRUE(call.text.startsWith(c.id == 103 ? "Errore nella creazione della chiave"
                                                   : "Errore nell'impostazione del valore"))
          << call.text.toStdString();
    }
  }
}

}  // namespace
}  // namespace zy::test

namespace zy::test {
namespace {

// With ZY_SCREENSHOT_DIR set (and a real display): the bar in 6, 2 and 1
// columns and its configuration dialog, in both languages.
TEST_F(PaletteDlgTest, Screenshots) {
  const QString out = qEnvironmentVariable("ZY_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "ZY_SCREENSHOT_DIR is not set";
  for (bool english : {false, true}) {
    if (english) {
      ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
    }
    const QString suffix = english ? "-en.png" : "-it.png";
    for (int columns : {6, 2, 1}) {
      MemorySettingsStore s;
      CPaletteDlg bar({link, s, modal});
      // Mask 0xFFFF shows every button, so only the column count differs between the pictures.
      bar.Apply(0xFFFF, columns);
      bar.show();
      QTest::qWait(150);
      EXPECT_TRUE(bar.grab().save(out + QStringLiteral("/service-bar-%1").arg(columns) + suffix));
    }
    // Mask 0x23 has bits 0, 1 and 5 set, so the dialog is shown with part of its boxes ticked.
    CSetupbarDlg setup(0x23, 2);
    setup.show();
    QTest::qWait(150);
    EXPECT_TRUE(setup.grab().save(out + "/service-bar-setup" + suffix));
  }
  // Italian is restored for the tests that run after this one.
  ui::UiLanguage::Instance().SwitchToItalian();
}

}  // namespace
}  // namespace zy::test
