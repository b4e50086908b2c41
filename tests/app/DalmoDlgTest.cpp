// The phone window against the simulator, in-process: the session is logged
// in with the core login, the window runs on the offscreen platform with the
// virtual sound device, and the simulator plays the PBX. Each case drives
// the window the way a user does (clicks, typing, menus) and checks what
// reaches the PBX and what the window shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "app/WarningDlg.h"
#include "base/StringTable.h"
#include "base/gui/Language.h"
#include "directory/DirectoryCopy.h"
#include "directory/gui/DirectoryPanel.h"
#include "history/CallInfo.h"
#include "history/MissedCalls.h"
#include "history/gui/CallListModel.h"
#include "history/gui/MissedCallModel.h"
#include "history/gui/PcalsDlg.h"
#include "history/gui/PmcalDlg.h"
#include "link/Codes.h"
#include "media/AudioTestSupport.h"
#include "pbxsim/Simulator.h"
#include "phone/PhoneAudio.h"
#include "phone/Session.h"
#include "phone/gui/AudioStatusLine.h"
#include "phone/gui/Dial.h"
#include "phone/gui/PhoneButton.h"
#include "phone/gui/UcTextDlg.h"
#include "platform/VirtualAudioDevice.h"
#include "platform/qt/QtText.h"
#include "settings/gui/PrefDlg.h"
#include "support/DbServer.h"
#include "support/MemorySettingsStore.h"
#include "support/PhoneWindowTest.h"
#include "support/QtTestApp.h"

namespace zy {
namespace {

using namespace std::chrono_literals;
using ui::CPhoneButton;

constexpr uint16_t kOwnId = 0x0010;
constexpr const char* kEcho = "600";

struct Who {
  uint8_t edition = pbxsim::edition::kPro;
  bool isOperator = false;
};

class DalmoDlgTest : public test::PhoneWindowTest {
 protected:
  // Logs in as extension 200 and opens the window.
  void Open(Who who = {}) {
    pbxsim::Scenario s = test::PhoneScenario(who.edition, who.isOperator);
    pbxsim::MediaService echo;
    echo.number = kEcho;
    s.AddMediaService(echo);
    s.SetModeName(0, "Festivo");
    s.SetModeName(1, "Giorno");
    s.SetModeName(2, "Notte");
    s.SetModeName(3, "Pranzo");
    // The directories: prefix 7 with one entry, private prefix 66 with one.
    s.SetRecord(15, kParamServiceCode, "7");
    s.SetRecord(19, kParamServiceCode, "66");
    s.SetRecordTexts(5, kParamDirEntry, {"7fff", "0", "0612345678", "Rossi"});
    s.SetRecordTexts(kOwnId, kParamPrivateEntry + 7, {"7fff", "0331234", "Casa"});
    s.AddTrunkRoute(0x6001);
    s.AddTrunkLine(0x4081, "0107");
    for (const pbxsim::Group& g : groups) s.AddGroup(g);
    link.SetFrameObserver([this](const ReceivedFrame& f) {
      if (f.code == code::kCallRecord) ++callRecords;
    });
    AttachDirectories(session.model, directories);
    if (calls) {
      // The call list hears its records from the link's first frame on.
      calls->SetStoreFolder(dataDir.path().toStdString());
      ASSERT_TRUE(calls->RegisterHandler(link));
      AttachCallList(session.model, *calls);
    }
    // What the login dialog leaves there: the phone logs in again with it.
    ASSERT_NO_FATAL_FAILURE(
        LogIn(std::move(s), [](StartupSettings& settings) { settings.password = "1234"; }));

    // The virtual sound device on its real-time clock: a silent microphone,
    // the loudspeaker recorded in memory.
    auto devices = std::make_unique<VirtualAudioSystem>(VirtualAudioConfig{});
    device = &devices->Device(0);
    ASSERT_NO_FATAL_FAILURE(MakeAudio(std::move(devices), [](PhoneAudio& a) {
      a.Engine().SetLostLimit(300ms);  // injected short: 5 s in the program
    }));
    MakeWindow(true);
    ASSERT_NO_FATAL_FAILURE(ShowWindow());
    // Key 'p' brings the idle screen: name and number on line 0, the menu
    // ending with "3. Chiamate" on line 5.
    ASSERT_TRUE(WaitForLine(0, "Centralino")) << Line(0);
    ASSERT_TRUE(WaitForLine(5, "3. Chiamate")) << Line(5);
  }

  CPhoneButton* B(int id) const { return window->Button(id); }
  void Click(int id) {
    CPhoneButton* b = B(id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isEnabled()) << id;
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }
  bool WaitForKeys(size_t n) {
    return test::WaitUntil([&] { return KeysSent().size() >= n; }, 5s);
  }
  std::vector<uint16_t> Functions() const {
    std::vector<uint16_t> functions;
    for (const auto& f : sim->Received()) {
      if (f.code == code::kServiceFunction) functions.push_back(f.subject);
    }
    return functions;
  }
  // Whether ND, mode, ID and "Uc" are enabled, where the layout has them.
  std::vector<bool> FunctionStates() const {
    std::vector<bool> states;
    for (int id : {control::kNd, control::kMode, control::kId, control::kUc}) {
      if (const CPhoneButton* b = B(id)) states.push_back(b->isEnabled());
    }
    return states;
  }
  QAction* Item(QMenu& menu, int id) const {
    for (QAction* a : menu.actions()) {
      if (a->data().toInt() == id) return a;
    }
    return nullptr;
  }
  // Answers the next modal dialog of type T with `act` once it is shown.
  template <class T, class F>
  void WhenModal(F act) {
    test::WhenModal<T>(pollers, std::move(act));
  }
  VirtualAudioDevice* device = nullptr;
  std::vector<pbxsim::Group> groups;  // PBX groups of the scenario
  std::atomic<int> callRecords{0};
  std::vector<std::unique_ptr<QTimer>> pollers;
};

// --- A whole call --------------------------------------------------------

TEST_F(DalmoDlgTest, CallToTheEchoServiceRunsMediaAndEndsWithACallRecord) {
  Open();
  EXPECT_EQ(window->PhoneStatus(), 0);
  EXPECT_EQ(FunctionStates(), (std::vector<bool>{true, false, true, true}));

  sim->ClearReceived();
  Click(control::kOffHook);
  ASSERT_TRUE(WaitForLine(2, "Selezionare numero")) << Line(2);
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'X'}));
  // Off hook: busy with the speech path open; the function keys are off.
  ASSERT_TRUE(test::WaitUntil([&] { return (window->PhoneStatus() & 0x03) == 0x03; }));
  EXPECT_EQ(FunctionStates(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(B(control::kMute)->Lamp());

  // No RTP session yet: the keypad sends the keypad codes of 6, 0, 0.
  for (int id : {control::kKey6, control::kKey0, control::kKey0}) Click(id);
  ASSERT_TRUE(WaitForLine(2, "In conversazione")) << Line(2);
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'X', '{', '.', '.'}));

  // The media command starts the RTP session and voice; the simulator's echo
  // peer hears the phone.
  ASSERT_TRUE(test::WaitUntil([&] { return audio->Engine().Mode() == kAudioVoice; }));
  EXPECT_TRUE(audio->Media().IsRtpOpen());
  const auto media =
      sim->WaitForMedia([](const pbxsim::MediaReport& m) { return m.voicePackets >= 10; }, 5s);
  EXPECT_GE(media.voicePackets, 10u);

  // In a call a keypad digit becomes a telephone event, not a key.
  sim->ClearReceived();
  Click(control::kKey5);
  const auto withEvent =
      sim->WaitForMedia([](const pbxsim::MediaReport& m) { return !m.events.empty(); }, 5s);
  ASSERT_FALSE(withEvent.events.empty());
  EXPECT_EQ(withEvent.events.front().code, 5);
  EXPECT_TRUE(KeysSent().empty());

  // On hook: the media stops, the phone is idle and the call record comes.
  Click(control::kOnHook);
  ASSERT_TRUE(test::WaitUntil([&] { return audio->Engine().Mode() == kAudioIdle; }));
  EXPECT_FALSE(audio->Media().IsRtpOpen());
  ASSERT_TRUE(test::WaitUntil([&] { return callRecords.load() == 1; }));
  ASSERT_TRUE(test::WaitUntil([&] { return window->PhoneStatus() == 0; }));
  EXPECT_EQ(FunctionStates(), (std::vector<bool>{true, false, true, true}));
  ASSERT_TRUE(WaitForLine(0, "Centralino"));
  ASSERT_EQ(sim->CallRecords(kOwnId).size(), 1u);
  EXPECT_EQ(sim->CallRecords(kOwnId).front().number, kEcho);
}

// The sound device lost in a call: the window's status line, outside the
// display and clear of every key, says it is reconnecting; 332 once after
// the lost limit; the line goes when sound is back.
TEST_F(DalmoDlgTest, ALostSoundDeviceShowsAStatusLineUntilSoundIsBack) {
  Open();
  auto* line = window->findChild<ui::AudioStatusLine*>("audioStatus");
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->isVisible());
  EXPECT_EQ(line->accessibleName(), "Stato dell'audio");
  EXPECT_TRUE(window->rect().contains(line->geometry()));
  EXPECT_FALSE(line->geometry().intersects(window->findChild<QWidget*>("display")->geometry()));
  for (auto* b : window->findChildren<ui::CPhoneButton*>()) {
    EXPECT_FALSE(line->geometry().intersects(b->geometry())) << b->objectName().toStdString();
  }

  Click(control::kOffHook);
  ASSERT_TRUE(WaitForLine(2, "Selezionare numero")) << Line(2);
  for (int id : {control::kKey6, control::kKey0, control::kKey0}) Click(id);
  ASSERT_TRUE(test::WaitUntil([&] { return audio->Engine().Mode() == kAudioVoice; }));
  boxes.calls.clear();

  device->StallCapture(true);
  ASSERT_TRUE(test::WaitUntil([&] { return line->isVisible(); }));
  EXPECT_EQ(line->text(), "Dispositivo audio perso: riconnessione in corso...");
  EXPECT_EQ(line->accessibleDescription(), line->text());
  ASSERT_TRUE(test::WaitUntil([&] { return !boxes.calls.empty(); }));
  EXPECT_EQ(boxes.calls[0].text, ui::UiLanguage::Instance().Text(kStrAudioDeviceError));

  device->StallCapture(false);
  ASSERT_TRUE(test::WaitUntil([&] { return !line->isVisible(); }));
  EXPECT_EQ(boxes.calls.size(), 1u) << "332 once";
  Click(control::kOnHook);
  ASSERT_TRUE(test::WaitUntil([&] { return audio->Engine().Mode() == kAudioIdle; }));
}

TEST_F(DalmoDlgTest, IncomingCallRingsUntilAnswered) {
  Open();
  ASSERT_TRUE(sim->RingIn("202"));
  ASSERT_TRUE(WaitForLine(2, "Chiamata in arrivo"));
  ASSERT_TRUE(test::WaitUntil([&] { return audio->Ringing(); }));
  Click(control::kOffHook);
  // The PBX stops the ring ('(') and starts the media of the answered call.
  ASSERT_TRUE(test::WaitUntil([&] { return !audio->Ringing(); }));
  ASSERT_TRUE(test::WaitUntil([&] { return audio->Engine().Mode() == kAudioVoice; }));
  Click(control::kOnHook);
  ASSERT_TRUE(test::WaitUntil([&] { return audio->Engine().Mode() == kAudioIdle; }));
}

// --- Layouts and enabling rules -------------------------------------------

struct LayoutCase {
  const char* name;
  uint8_t edition;
  PhoneLayout layout;
  bool hasFunctions;
  bool hasUc;
};

class DalmoDlgLayoutTest : public DalmoDlgTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DalmoDlgLayoutTest, EditionChoosesTheControls) {
  const LayoutCase& c = GetParam();
  Open({c.edition, false});
  EXPECT_EQ(window->Layout(), c.layout);
  for (int id :
       {control::kKey1, control::kKey0, control::kKeyStar, control::kKeyHash, control::kOffHook,
        control::kOnHook, control::kHold, control::kClose, control::kMinimise, control::kView}) {
    EXPECT_NE(B(id), nullptr) << id;
  }
  for (int id : {control::kMute, control::kMessages, control::kYes, control::kNo, control::kUp,
                 control::kDown, control::kLeft, control::kRight, control::kClear, control::kCalls,
                 control::kNd, control::kMode, control::kAlarm, control::kId}) {
    EXPECT_EQ(B(id) != nullptr, c.hasFunctions) << id;
  }
  EXPECT_EQ(B(control::kUc) != nullptr, c.hasUc);
  if (c.hasFunctions) {
    EXPECT_FALSE(B(control::kAlarm)->isEnabled());
    EXPECT_EQ(B(control::kUp)->toolTip(), QString::fromUtf8("Freccia in su"));
    EXPECT_EQ(B(control::kMute)->toolTip(), QString::fromUtf8("Esclusione microfono"));
    EXPECT_EQ(B(control::kMode)->toolTip(), QString::fromUtf8("Imposta modo"));
  }
  // Whatever the layout, the window is shaped and frameless.
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(window->mask().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Editions, DalmoDlgLayoutTest,
    ::testing::Values(
        LayoutCase{"basic", pbxsim::edition::kBasic, PhoneLayout::Basic, false, false},
        LayoutCase{"pro", pbxsim::edition::kPro, PhoneLayout::Pro, true, true},
        LayoutCase{"hotel", pbxsim::edition::kHotel, PhoneLayout::Hotel, true, false},
        LayoutCase{"basicWinsOverHotel", pbxsim::edition::kBasic | pbxsim::edition::kHotel,
                   PhoneLayout::Basic, false, false},
        LayoutCase{"none", 0, PhoneLayout::Basic, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DalmoDlgTest, StatusByteAndLampsFromTheDisplayStream) {
  Open({pbxsim::edition::kPro, true});
  // An operator: ND off, mode on.
  EXPECT_EQ(FunctionStates(), (std::vector<bool>{false, true, true, true}));

  ASSERT_TRUE(sim->SendDisplay({0x81}));
  ASSERT_TRUE(test::WaitUntil([&] { return window->PhoneStatus() == 0x01; }));
  EXPECT_EQ(FunctionStates(), (std::vector<bool>{false, false, false, false}));
  // The speech path did not change: neither did the MUTE lamp.
  EXPECT_FALSE(B(control::kMute)->Lamp());

  // The speech path closes while busy: the microphone is muted, and the
  // MUTE lamp says so.
  ASSERT_TRUE(sim->SendDisplay({0x83, 0x81}));
  ASSERT_TRUE(test::WaitUntil([&] { return B(control::kMute)->Lamp(); }));
  EXPECT_TRUE(audio->MicrophoneMuted());
  ASSERT_TRUE(sim->SendDisplay({0x83}));
  ASSERT_TRUE(test::WaitUntil([&] { return !B(control::kMute)->Lamp(); }));
  EXPECT_FALSE(audio->MicrophoneMuted());

  ASSERT_TRUE(sim->SendDisplay({0x81, 0x80}));
  ASSERT_TRUE(test::WaitUntil([&] { return window->PhoneStatus() == 0; }));
  EXPECT_EQ(FunctionStates(), (std::vector<bool>{false, true, true, true}));
  EXPECT_FALSE(B(control::kMute)->Lamp());

  // 0x41 0x11 lights MESSAGES, 0x40 0x11 puts it out; the 0x11 is no command.
  ASSERT_TRUE(sim->SendDisplay({0x41, 0x11, 0x42, 0x10}));
  ASSERT_TRUE(test::WaitUntil([&] { return B(control::kMessages)->Lamp(); }));
  EXPECT_TRUE(B(control::kNd)->Lamp());
  ASSERT_TRUE(sim->SendDisplay({0x40, 0x11}));
  ASSERT_TRUE(test::WaitUntil([&] { return !B(control::kMessages)->Lamp(); }));
  EXPECT_TRUE(B(control::kNd)->Lamp());
}

// --- Keys ------------------------------------------------------------------

TEST_F(DalmoDlgTest, TypingFollowsTheDisplayCursor) {
  Open();
  // A cursor on line 2, column 5: text entry; either case of A is 0x8010,
  // '1' is 0x802A + ('1' - ' ').
  ASSERT_TRUE(sim->SendDisplay({0x50, 0x45}));
  ASSERT_TRUE(test::WaitUntil([&] { return window->Display().CursorShown(); }));
  EXPECT_EQ(window->Display().Model().Cursor().line, 2);
  EXPECT_EQ(window->Display().Model().Cursor().column, 5);
  sim->ClearReceived();
  QTest::keyClicks(window.get(), "Aa1");
  ASSERT_TRUE(WaitForKeys(3));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{0x8010, 0x8010, 0x803B}));

  // 0xFF hides the cursor: digits are dialled as themselves, letters are
  // not sent.
  ASSERT_TRUE(sim->SendDisplay({0x50, 0xFF}));
  ASSERT_TRUE(test::WaitUntil([&] { return !window->Display().CursorShown(); }));
  sim->ClearReceived();
  QTest::keyClicks(window.get(), "5a#");
  ASSERT_TRUE(WaitForKeys(2));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'5', '#'}));
}

TEST_F(DalmoDlgTest, TypingDoesNotReachThePbxFromTextFieldsOrUnderAModalDialog) {
  Open();
  sim->ClearReceived();
  QLineEdit field;
  field.show();
  QTest::keyClicks(&field, "123");
  EXPECT_EQ(field.text(), QStringLiteral("123"));

  window->ModalFlag() = true;
  QTest::keyClicks(window.get(), "456");
  window->ModalFlag() = false;

  // A marker key proves that everything before it has been looked at.
  QTest::keyClicks(window.get(), "9");
  ASSERT_TRUE(WaitForKeys(1));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'9'}));
}

TEST_F(DalmoDlgTest, KeypadAndMenuLinesSendKeypadCodes) {
  Open();
  // The idle screen's "3. Chiamate" is a menu line: a click sends the keypad
  // code of 3.
  int menuLine = -1;
  for (int i = 1; i < kDisplayLines; ++i) {
    if (Line(i).rfind("3.", 0) == 0) menuLine = i;
  }
  ASSERT_GT(menuLine, 0);
  sim->ClearReceived();
  QWidget* layer = window->Display().Button();
  const QRect area = window->Display().Area();
  const QPointF at(area.left() + 30, area.top() + menuLine * window->Display().BandHeight() + 8);
  for (const auto& [type, button] : {std::pair{QEvent::MouseMove, Qt::NoButton},
                                     std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                     std::pair{QEvent::MouseButtonRelease, Qt::LeftButton}}) {
    QMouseEvent event(type, at, layer->mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(layer, &event);
  }
  EXPECT_EQ(window->Display().HoveredLine(), menuLine);
  ASSERT_TRUE(WaitForKeys(1));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{';'}));

  // Without a call the keypad sends its keypad codes.
  sim->ClearReceived();
  for (int id : {control::kKey9, control::kKeyStar, control::kKeyHash, control::kKey1}) Click(id);
  ASSERT_TRUE(WaitForKeys(4));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{')', '!', '|', ','}));
}

struct DialCase {
  const char* name;
  const char* number;
  DialOrigin origin;
  std::vector<uint16_t> keys;
};

class DalmoDlgDialTest : public DalmoDlgTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(DalmoDlgDialTest, HandedNumbersAreDialled) {
  Open();
  sim->ClearReceived();
  window->Dial(GetParam().number, GetParam().origin);
  ASSERT_TRUE(WaitForKeys(GetParam().keys.size()));
  EXPECT_EQ(KeysSent(), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, DalmoDlgDialTest,
    ::testing::Values(
        DialCase{"fiveDigitsNoZero", "12345", DialOrigin::Forwarded, {'1', '2', '3', '4', '5'}},
        DialCase{"sevenDigitsZeroFirst",
                 "0212345",
                 DialOrigin::Forwarded,
                 {'0', '0', '2', '1', '2', '3', '4', '5'}},
        DialCase{"otherCharactersIgnored",
                 "02-12 34",
                 DialOrigin::Forwarded,
                 {'0', '0', '2', '1', '2', '3', '4'}},
        DialCase{"commandLineAlwaysZero", "101", DialOrigin::CommandLine, {'0', '1', '0', '1'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DalmoDlgTest, PbxDialRequestIsDialled) {
  Open();
  sim->ClearReceived();
  ASSERT_TRUE(sim->SendDialRequest("0612345"));
  ASSERT_TRUE(WaitForKeys(8));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'0', '0', '6', '1', '2', '3', '4', '5'}));
}

// --- Menus -----------------------------------------------------------------

TEST_F(DalmoDlgTest, ModeFollowsTheStatusRecordAndTheMenuOffersNamedModes) {
  Open({pbxsim::edition::kHotel, true});
  // A status record (attribute bit 2) with mode 'F': mode 1, named "Giorno".
  ASSERT_TRUE(sim->SendFrame(0x0400 | 12, 0xFE3B, {'x', 'x', 'F', 'B', 'x', 'x', '@'}));
  ASSERT_TRUE(test::WaitUntil([&] { return window->ModeText() == QStringLiteral("Giorno"); }))
      << window->ModeText().toStdString();
  EXPECT_TRUE(B(control::kAlarm)->Lamp());
  EXPECT_TRUE(B(control::kId)->Lamp());

  std::unique_ptr<QMenu> menu = window->BuildMenu(control::kMode);
  ASSERT_NE(menu, nullptr);
  // Modes 0..3 are named; the others are left out.
  ASSERT_EQ(menu->actions().size(), 4);
  ASSERT_NE(Item(*menu, menu::kModeHoliday), nullptr);
  EXPECT_EQ(Item(*menu, menu::kModeHoliday)->text(), QStringLiteral("Festivo"));
  EXPECT_TRUE(Item(*menu, 32815)->isChecked());  // mode 1, the current one
  EXPECT_EQ(Item(*menu, 32818), nullptr);        // mode 4 has no name

  sim->ClearReceived();
  Item(*menu, 32815)->trigger();  // the current mode: nothing
  Item(*menu, 32817)->trigger();  // mode 3: function 99
  Item(*menu, menu::kModeHoliday)->trigger();
  ASSERT_TRUE(test::WaitUntil([&] { return Functions().size() >= 2; }));
  EXPECT_EQ(Functions(), (std::vector<uint16_t>{99, 53}));
}

TEST_F(DalmoDlgTest, NdAndIdentityMenusSendTheirFunctions) {
  Open();
  sim->SetRecord(kOwnId, kParamIdentity, "2");  // identity sending off
  sim->ClearReceived();
  {
    std::unique_ptr<QMenu> nd = window->BuildMenu(control::kNd);
    EXPECT_TRUE(Item(*nd, menu::kNdOff)->isChecked());
    Item(*nd, menu::kNdOff)->trigger();  // already off: nothing
    Item(*nd, menu::kNdOn)->trigger();   // toggle
  }
  {
    std::unique_ptr<QMenu> id = window->BuildMenu(control::kId);
    EXPECT_TRUE(Item(*id, menu::kIdOff)->isChecked());
    Item(*id, menu::kIdOn)->trigger();
  }
  ASSERT_TRUE(test::WaitUntil([&] { return Functions().size() >= 2; }));
  EXPECT_EQ(Functions(), (std::vector<uint16_t>{56, 54}));
}

TEST_F(DalmoDlgTest, AvailabilityMenuWritesTheWordAndAsksForTheNumber) {
  Open();
  {
    std::unique_ptr<QMenu> uc = window->BuildMenu(control::kUc);
    EXPECT_TRUE(Item(*uc, menu::kUcReachable)->isChecked());
    Item(*uc, menu::kUcReachable)->trigger();
  }
  ASSERT_TRUE(test::WaitUntil(
      [&] { return sim->RecordText(kOwnId, kParamAvailability) == std::string("20000"); }));

  // "contattabile su numero": the number first, then bit 16.
  WhenModal<CUcTextDlg>([](CUcTextDlg& dialog) {
    dialog.Field()->setText(QStringLiteral("0612345"));
    dialog.OkButton()->click();
  });
  {
    std::unique_ptr<QMenu> uc = window->BuildMenu(control::kUc);
    EXPECT_FALSE(Item(*uc, menu::kUcReachable)->isChecked());
    Item(*uc, menu::kUcOnNumber)->trigger();
  }
  ASSERT_TRUE(test::WaitUntil(
      [&] { return sim->RecordText(kOwnId, kParamAvailability) == std::string("30000"); }));
  EXPECT_EQ(sim->RecordText(kOwnId, kParamReachNumber), std::string("0612345"));

  // Cancelling the answer message writes nothing.
  WhenModal<CUcTextDlg>([](CUcTextDlg& dialog) { dialog.reject(); });
  {
    std::unique_ptr<QMenu> uc = window->BuildMenu(control::kUc);
    Item(*uc, menu::kUcAnswerMessage)->trigger();
  }
  QTest::qWait(50);
  EXPECT_EQ(sim->RecordText(kOwnId, kParamAvailability), std::string("30000"));
  EXPECT_FALSE(sim->RecordText(kOwnId, kParamAnswerMessage).has_value());
}

TEST_F(DalmoDlgTest, ViewMenuOffersWhatTheProgramHas) {
  Open({pbxsim::edition::kPro, true});
  std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
  ASSERT_NE(view, nullptr);
  QStringList texts;
  for (QAction* a : view->actions()) texts << a->text();
  EXPECT_EQ(texts,
            (QStringList{
                QStringLiteral("&Barra servizi"), QStringLiteral("&Elenco telefonico"),
                QStringLiteral("&Numeri brevi personali"), QStringLiteral("&Tasti programmabili"),
                QStringLiteral("&Documentazione addebiti"), QStringLiteral("&Gestione gruppi"),
                QStringLiteral("&Preferenze..."), QString::fromUtf8("&Informazioni su ...")}));
  EXPECT_EQ(B(control::kView)->text(), QStringLiteral("Visualizza"));
}

// With the call handler's database: timer 3 polls its heartbeat at 10 s and
// is re-armed as each poll asks; a claim is given back when a call ends.
TEST_F(DalmoDlgTest, CallHandlerHeartbeatAndClaimsFollowThePhone) {
  test::DbServer server;
  ZY_REQUIRE_DB_SERVER(server);
  const std::string schema = test::SchemaNameForTest();
  ASSERT_TRUE(test::FreshSchema(server, schema));
  test::DbProbe probe(server, schema);
  ASSERT_TRUE(
      probe.Exec("INSERT INTO `systick` VALUES (1, 5);"
                 "INSERT INTO `missed` (`Id`,`CallTime`,`ExtId`,`Flags`) VALUES (3,NOW()," +
                 std::to_string(QualifyObjectId(kOwnId, 0)) + ",2)"));
  test::WriteCallHandlerSettings(store, server, schema);
  callHandler = std::make_unique<CallHandlerDb>(store, &link.State(), DbTimeouts{1s, 1s, 1s});
  ASSERT_EQ(callHandler->InitCallHandlerDb(), 1);
  session.missedCalls = callHandler.get();
  Open({pbxsim::edition::kPro, true});

  QTimer& timer = window->HeartbeatTimer();
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 10000);
  struct Step {
    const char* update;  // statement before the poll, or empty
    int interval;
    uint8_t state;
  };
  const Step steps[] = {
      {"", 60000, 1},                                  // first value
      {"", 10000, 3},                                  // unchanged: stalled
      {"", 10000, 3},                                  // still stalled: kept
      {"UPDATE `systick` SET `SysTick`=6", 60000, 2},  // alive again
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.update);
    if (*step.update) {
      ASSERT_TRUE(probe.Exec(step.update));
    }
    window->PollHeartbeat();
    ASSERT_TRUE(window->HeartbeatPolling());
    ASSERT_TRUE(test::WaitUntil([&] { return !window->HeartbeatPolling(); }, 5s));
    EXPECT_EQ(callHandler->Heartbeat().state, step.state);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), step.interval);
  }

  // A call to the echo service ends: the phone is idle, the claim goes back.
  EXPECT_EQ(probe.Value("SELECT `Flags` FROM `missed` WHERE `Id`=3"), "2");
  Click(control::kOffHook);
  ASSERT_TRUE(test::WaitUntil([&] { return (window->PhoneStatus() & 0x01) != 0; }));
  for (int id : {control::kKey6, control::kKey0, control::kKey0}) Click(id);
  ASSERT_TRUE(WaitForLine(2, "In conversazione")) << Line(2);
  Click(control::kOnHook);
  ASSERT_TRUE(test::WaitUntil([&] { return window->PhoneStatus() == 0; }));
  ASSERT_TRUE(test::WaitUntil(
      [&] { return probe.Value("SELECT `Flags` FROM `missed` WHERE `Id`=3") == "0"; }, 5s));
  // The change counter follows on the same database job.
  ASSERT_TRUE(test::WaitUntil(
      [&] { return probe.Value("SELECT `TimeStamp` FROM `missed_flag`") == "1"; }, 5s));

  // The timer stops with the window.
  window->CloseNow();
  window.reset();
  callHandler->Stop();
}

TEST_F(DalmoDlgTest, PreferencesApplyAndAboutNamesTheEdition) {
  Open();
  WhenModal<CPrefDlg>([](CPrefDlg& dialog) {
    dialog.NoForegroundBox()->setChecked(true);
    dialog.VolumeList()->setCurrentIndex(0);
    dialog.OkButton()->click();
  });
  std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
  Item(*view, static_cast<int>(ViewCommand::Preferences))->trigger();
  EXPECT_TRUE(session.settings.noForegroundOnCall);
  EXPECT_EQ(session.settings.volumeLevel, 0);
  EXPECT_EQ(audio->Rings().VolumeLevel(), 0);
  std::string stored;
  EXPECT_TRUE(ReadSetting(store, kSettingNoForegroundOnCall, stored));
  EXPECT_EQ(stored, "1");

  QString edition;
  QString version;
  WhenModal<CAboutDlg>([&](CAboutDlg& dialog) {
    edition = dialog.EditionLabel()->text();
    version = dialog.VersionLabel()->text();
    dialog.accept();
  });
  Item(*view, static_cast<int>(ViewCommand::About))->trigger();
  EXPECT_EQ(edition, QStringLiteral("ZyphonePro"));
  EXPECT_TRUE(version.endsWith(QStringLiteral("001_010"))) << version.toStdString();
}

TEST_F(DalmoDlgTest, DoubleClickOnTheDisplayDialsWithThePrefix) {
  Open();
  EXPECT_TRUE(WriteSetting(store, kSettingPrefix, "9").ok());
  bool typingWasOff = false;
  WhenModal<CDial>([&](CDial& dialog) {
    typingWasOff = window->ModalDialogOpen();
    dialog.NumberField()->setText(QStringLiteral("02 1234"));
    dialog.SendButton()->click();
  });
  sim->ClearReceived();
  QWidget* layer = window->Display().Button();
  QTest::mouseDClick(layer, Qt::LeftButton, {}, layer->rect().center());
  ASSERT_TRUE(WaitForKeys(7));
  EXPECT_TRUE(typingWasOff);
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'9', '0', '2', '1', '2', '3', '4'}));
}

TEST_F(DalmoDlgTest, RelabelsInEnglish) {
  Open();
  ASSERT_TRUE(ui::UiLanguage::Instance().SwitchToEnglish());
  ASSERT_TRUE(test::WaitUntil([&] { return B(control::kCalls)->text() == "Calls"; }));
  EXPECT_EQ(B(control::kYes)->text(), QStringLiteral("YES"));
  EXPECT_EQ(B(control::kUp)->toolTip(), QStringLiteral("Up arrow"));
  EXPECT_EQ(B(control::kView)->text(), QStringLiteral("View"));
  std::unique_ptr<QMenu> nd = window->BuildMenu(control::kNd);
  EXPECT_EQ(Item(*nd, menu::kNdOn)->text(), QStringLiteral("&on"));
  ui::UiLanguage::Instance().SwitchToItalian();
  ASSERT_TRUE(test::WaitUntil([&] { return B(control::kCalls)->text() == "Chiamate"; }));
  EXPECT_EQ(B(control::kYes)->text(), QStringLiteral("SI"));
}

// --- Lost link, closing ----------------------------------------------------

TEST_F(DalmoDlgTest, LostLinkMinimisesAsksAndReconnects) {
  Open();
  const size_t logins = sim->Login().attempts;
  WhenModal<CWarningDlg>([this](CWarningDlg& dialog) {
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(window->Reconnecting());
    dialog.RetryButton()->click();
  });
  sim->DropClient();
  ASSERT_TRUE(test::WaitUntil(
      [&] { return sim->Login().attempts == logins + 1 && !window->Reconnecting(); }, 10s));
  EXPECT_TRUE(window->isEnabled());
  EXPECT_FALSE(window->isMinimized());
  EXPECT_EQ(sim->Login().attempts, logins + 1);
  EXPECT_TRUE(sim->Login().loggedIn);
}

TEST_F(DalmoDlgTest, LostLinkCancelledClosesTheWindow) {
  Open();
  const size_t logins = sim->Login().attempts;
  WhenModal<CWarningDlg>([](CWarningDlg& dialog) { dialog.CancelButton()->click(); });
  sim->DropClient();
  ASSERT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }, 10s));
  EXPECT_EQ(sim->Login().attempts, logins);
  EXPECT_EQ(sim->ConnectionCount(), 1u);
  EXPECT_TRUE(boxes.calls.empty());  // no confirmation on the way out
}

// The reconnection runs on the phone's worker: while a silent PBX keeps the
// new login waiting, the window thread goes on (its timers fire) with the
// window minimised and disabled; the time-out then ends the phone with its
// own message.
TEST_F(DalmoDlgTest, ReconnectionDoesNotBlockTheWindowThread) {
  Open();
  link.SetReplyTimeout(1500ms);
  WhenModal<CWarningDlg>([this](CWarningDlg& dialog) {
    sim->SetSilent(true);
    sim->ClearReceived();
    dialog.RetryButton()->click();
  });
  sim->DropClient();
  ASSERT_TRUE(test::WaitUntil([&] { return sim->WaitForCode(code::kLogin, 0ms).has_value(); }));
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(10);
  ASSERT_TRUE(test::WaitUntil([&] { return ticks >= 5; }, 5s)) << "the window thread is blocked";
  EXPECT_TRUE(window->Reconnecting());
  EXPECT_TRUE(window->isMinimized());
  EXPECT_FALSE(window->isEnabled());
  EXPECT_TRUE(boxes.calls.empty());

  ASSERT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }, 10s));
  ASSERT_EQ(boxes.calls.size(), 1u) << boxes.Texts().join('|').toStdString();
  EXPECT_EQ(boxes.calls[0].text, FromCp1252(LoadString(kStrNoReply)));
  EXPECT_FALSE(link.HasLink());
}

TEST_F(DalmoDlgTest, CloseAsksAndWritesThePlacement) {
  EXPECT_TRUE(WriteWindowRect(store, kPhoneWindow, {40, 30, 100, 100}).ok());
  Open();
  EXPECT_EQ(window->pos(), QPoint(40, 30));

  boxes.calls.clear();
  test::MessageBoxRecorder no(QMessageBox::No);
  window->close();
  ASSERT_EQ(no.calls.size(), 1u);
  EXPECT_EQ(no.calls.front().text,
            QString::fromUtf8("Vuoi veramente chiudere il telefono software?"));
  EXPECT_TRUE(window->isVisible());
}

TEST_F(DalmoDlgTest, ClosedWindowKeepsItsRectangle) {
  Open();
  window->move(120, 90);
  QTest::qWait(20);
  window->close();  // the recorder answers Yes
  ASSERT_FALSE(window->isVisible());
  const auto rect = ReadWindowRect(store, kPhoneWindow);
  ASSERT_TRUE(rect.has_value());
  EXPECT_EQ(rect->left, 120);
  EXPECT_EQ(rect->top, 90);
  EXPECT_EQ(rect->right - rect->left, window->width());
  EXPECT_EQ(rect->bottom - rect->top, window->height());
}

// --- The directory panels ------------------------------------------------

TEST_F(DalmoDlgTest, DirectoryItemsShowAndHideTheirPanelsCheckedWhileVisible) {
  Open();
  auto checked = [&](ViewCommand command) {
    std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
    QAction* item = Item(*view, static_cast<int>(command));
    EXPECT_NE(item, nullptr);
    return item && item->isCheckable() && item->isChecked();
  };
  EXPECT_FALSE(checked(ViewCommand::SystemDirectory));
  {
    std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
    Item(*view, static_cast<int>(ViewCommand::SystemDirectory))->trigger();
  }
  DirectoryPanel* panel = window->Panel(DirectoryKind::kSystem);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->windowTitle(), QStringLiteral("Elenco telefonico"));
  EXPECT_TRUE(checked(ViewCommand::SystemDirectory));
  EXPECT_FALSE(checked(ViewCommand::PrivateDirectory));
  {
    std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
    Item(*view, static_cast<int>(ViewCommand::SystemDirectory))->trigger();
  }
  EXPECT_FALSE(panel->isVisible());
  EXPECT_FALSE(checked(ViewCommand::SystemDirectory));
}

TEST_F(DalmoDlgTest, PanelIsNotMadeWhenRoutesCannotBeReadAndTheNextClickRetries) {
  Open();
  link.SetReplyTimeout(200ms);  // injected short: 10 s in the program
  sim->SetSilent(true);
  boxes.calls.clear();
  window->TogglePanel(DirectoryKind::kPrivate);
  EXPECT_EQ(window->Panel(DirectoryKind::kPrivate), nullptr);
  EXPECT_EQ(boxes.Texts(), (QStringList{QString::fromUtf8(
                               "Errore di comunicazione con il sistema. Non è possibile acquisire "
                               "i dati richiesti.")}));
  EXPECT_FALSE(session.model.routes.IsLoaded());
  sim->SetSilent(false);
  window->TogglePanel(DirectoryKind::kPrivate);
  ASSERT_NE(window->Panel(DirectoryKind::kPrivate), nullptr);
  EXPECT_TRUE(window->Panel(DirectoryKind::kPrivate)->isVisible());
}

TEST_F(DalmoDlgTest, BasicLayoutOffersThePrivatePanelOnly) {
  Open({pbxsim::edition::kBasic, false});
  std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
  EXPECT_EQ(Item(*view, static_cast<int>(ViewCommand::SystemDirectory)), nullptr);
  QAction* own = Item(*view, static_cast<int>(ViewCommand::PrivateDirectory));
  ASSERT_NE(own, nullptr);
  own->trigger();
  DirectoryPanel* panel = window->Panel(DirectoryKind::kPrivate);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->Table()->model()->index(0, 0).data().toString(), QStringLiteral("6607"));

  // Enter in the list dials the entry; it is not a key typed for the phone.
  panel->Table()->setFocus();
  panel->Table()->selectRow(0);
  sim->ClearReceived();
  QTest::keyClick(panel->Table(), Qt::Key_Return);
  ASSERT_TRUE(WaitForKeys(4));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'6', '6', '0', '7'}));
  // Typing in a filter field sends nothing.
  sim->ClearReceived();
  QTest::keyClicks(panel->FilterField(FilterKind::kName), QStringLiteral("12"));
  QTest::qWait(50);
  EXPECT_TRUE(KeysSent().empty());
}

TEST_F(DalmoDlgTest, PanelsOpenAtCloseComeBackAtTheirPlace) {
  EXPECT_TRUE(WriteWindowActive(store, kPpdipWindow, 1).ok());
  EXPECT_TRUE(WriteWindowRect(store, kPpdipWindow, {200, 150, 700, 550}).ok());
  EXPECT_TRUE(WriteWindowActive(store, kPpdirWindow, 0).ok());
  Open();
  DirectoryPanel* own = window->Panel(DirectoryKind::kPrivate);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->isVisible());
  EXPECT_EQ(own->geometry(), QRect(200, 150, 500, 400));
  EXPECT_EQ(window->Panel(DirectoryKind::kSystem), nullptr);

  own->setGeometry(220, 160, 480, 380);
  window->close();  // the recorder answers Yes
  ASSERT_FALSE(window->isVisible());
  EXPECT_EQ(ReadWindowActive(store, kPpdipWindow), std::optional<uint8_t>(1));
  EXPECT_EQ(ReadWindowActive(store, kPpdirWindow), std::optional<uint8_t>(0));
  EXPECT_EQ(ReadWindowRect(store, kPpdipWindow), (std::optional<WindowRect>({220, 160, 700, 540})));
}

// With the missed-call manager: "Gestione c&hiamate" shows and hides the
// panel (checked while shown), the panel open at the last close comes back,
// a row of the own group is claimed and dialled with Enter, the claim goes
// back when the phone is idle again, and the panel's record is written at
// close.
TEST_F(DalmoDlgTest, MissedCallsPanelFollowsTheManagerTheMenuAndTheCalls) {
  test::DbServer server;
  ZY_REQUIRE_DB_SERVER(server);
  const std::string schema = test::SchemaNameForTest();
  ASSERT_TRUE(test::FreshSchema(server, schema));
  test::DbProbe probe(server, schema);
  test::WriteCallHandlerSettings(store, server, schema);
  callHandler = std::make_unique<CallHandlerDb>(store, &link.State(), DbTimeouts{1s, 1s, 1s});
  ASSERT_EQ(callHandler->InitCallHandlerDb(), 1);
  session.missedCalls = callHandler.get();
  groups.push_back(pbxsim::Group{0x0301, "RIC", "Reception", {0x0012, kOwnId}});
  EXPECT_TRUE(WriteWindowActive(store, kPmcalWindow, 1).ok());
  EXPECT_TRUE(WriteWindowRect(store, kPmcalWindow, {300, 200, 800, 500}).ok());
  ASSERT_TRUE(
      probe.Exec("INSERT INTO `missed` (`CallerNumber`,`CallerName`,`CallTime`,`GroupId`,`CallId`) "
                 "VALUES ('0612345678','Bianchi',NOW()," +
                 std::to_string(QualifyObjectId(0x0301, 0)) +
                 ",0);"
                 "INSERT INTO `missed_flag` VALUES (1,1)"));
  Open({pbxsim::edition::kPro, true});

  CPmcalDlg* panel = window->MissedPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible()) << "open at the last close";
  EXPECT_EQ(panel->geometry(), QRect(300, 200, 500, 300));
  const auto item = [&](bool checked) {
    std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
    QAction* a = Item(*view, static_cast<int>(ViewCommand::MissedCalls));
    EXPECT_NE(a, nullptr);
    if (!a) return;
    EXPECT_EQ(a->text(), QStringLiteral("Gestione c&hiamate"));
    EXPECT_TRUE(a->isCheckable());
    EXPECT_EQ(a->isChecked(), checked);
    a->trigger();
  };
  item(true);
  EXPECT_FALSE(panel->isVisible());
  item(false);
  EXPECT_TRUE(panel->isVisible());

  ASSERT_TRUE(
      test::WaitUntil([&] { return panel->Pending() == 0 && panel->Model().rowCount() == 1; }));
  EXPECT_EQ(panel->Model().index(0, 4).data().toString(), QStringLiteral("Reception"));
  panel->View()->setFocus();
  panel->View()->setCurrentIndex(panel->Model().index(0, 0));
  const size_t before = KeysSent().size();
  QTest::keyClick(panel->View(), Qt::Key_Return);
  const std::vector<uint16_t> dialled = {'0', '0', '6', '1', '2', '3', '4', '5', '6', '7', '8'};
  ASSERT_TRUE(WaitForKeys(before + dialled.size()));
  const std::vector<uint16_t> sent = KeysSent();
  EXPECT_EQ(
      std::vector<uint16_t>(sent.begin() + static_cast<std::ptrdiff_t>(before),
                            sent.begin() + static_cast<std::ptrdiff_t>(before + dialled.size())),
      dialled);
  EXPECT_EQ(probe.Value("SELECT `Flags` FROM `missed`"), "2");

  // A call that ends leaves the phone idle: the claim goes back and the
  // panel shows the row free at its next check.
  Click(control::kOnHook);
  Click(control::kOffHook);
  ASSERT_TRUE(test::WaitUntil([&] { return (window->PhoneStatus() & 0x01) != 0; }));
  for (int id : {control::kKey6, control::kKey0, control::kKey0}) Click(id);
  ASSERT_TRUE(WaitForLine(2, "In conversazione")) << Line(2);
  Click(control::kOnHook);
  ASSERT_TRUE(
      test::WaitUntil([&] { return probe.Value("SELECT `Flags` FROM `missed`") == "0"; }, 5s));
  ASSERT_TRUE(test::WaitUntil([&] {
    if (panel->Pending() == 0) panel->Check();
    return panel->Model().index(0, 0).data(MissedCallModel::kIconRole).toInt() == 0;
  }));

  panel->setGeometry(320, 210, 480, 280);
  window->close();  // the recorder answers Yes
  EXPECT_EQ(ReadWindowActive(store, kPmcalWindow), std::optional<uint8_t>(1));
  EXPECT_EQ(ReadWindowRect(store, kPmcalWindow), (std::optional<WindowRect>({320, 210, 800, 490})));
  window.reset();
  callHandler->Stop();
}

// Without the manager the menu has no "Gestione c&hiamate" and the panel
// does not come back, whatever the record says.
TEST_F(DalmoDlgTest, MissedCallsPanelNeedsTheManager) {
  EXPECT_TRUE(WriteWindowActive(store, kPmcalWindow, 1).ok());
  Open({pbxsim::edition::kPro, true});
  EXPECT_EQ(window->MissedPanel(), nullptr);
  std::unique_ptr<QMenu> view = window->BuildMenu(control::kView);
  EXPECT_EQ(Item(*view, static_cast<int>(ViewCommand::MissedCalls)), nullptr);
}

// The call list shows the system directory's name of a number; after a lost
// link, with the missed-call manager, the list panel that was open shows
// again and is shown anew.
TEST_F(DalmoDlgTest, CallListNamesAndItsPanelAfterAReconnection) {
  test::DbServer server;
  ZY_REQUIRE_DB_SERVER(server);
  const std::string schema = test::SchemaNameForTest();
  ASSERT_TRUE(test::FreshSchema(server, schema));
  test::WriteCallHandlerSettings(store, server, schema);
  callHandler = std::make_unique<CallHandlerDb>(store, &link.State(), DbTimeouts{1s, 1s, 1s});
  ASSERT_EQ(callHandler->InitCallHandlerDb(), 1);
  session.missedCalls = callHandler.get();
  calls = std::make_unique<CCallInfo>(callHandler.get());
  test::DbProbe probe(server, schema);
  ASSERT_TRUE(
      probe.Exec("INSERT INTO `dalmcalls` (`DateTime`,`ObjId`,`CallType`,`Number`) VALUES "
                 "(NOW()," +
                 std::to_string(kOwnId) + ",2,'0612345678'),(NOW()," + std::to_string(kOwnId) +
                 ",2,'0698765432')"));
  Open({pbxsim::edition::kPro, true});
  CPcalsDlg* list = window->CallsPanel();
  ASSERT_NE(list, nullptr);
  Click(control::kCalls);
  ASSERT_TRUE(list->isVisible());
  list->TypeBox(1)->click();
  ASSERT_TRUE(test::WaitUntil([&] { return list->ShownRows() == 2; }));
  QStringList names;
  for (int r = 0; r < list->ShownRows(); ++r) {
    names << list->Proxy().index(r, 0).data().toString();
  }
  names.sort();
  EXPECT_EQ(names, (QStringList{"0698765432", "Rossi"}));

  // The window system hides the panel with its minimised owner.
  WhenModal<CWarningDlg>([&](CWarningDlg& dialog) {
    list->hide();
    dialog.RetryButton()->click();
  });
  const size_t logins = sim->Login().attempts;
  sim->DropClient();
  ASSERT_TRUE(test::WaitUntil(
      [&] { return sim->Login().attempts == logins + 1 && !window->Reconnecting(); }, 10s));
  EXPECT_TRUE(list->isVisible());
  ASSERT_TRUE(test::WaitUntil([&] { return list->ShownRows() == 2; }));
  window->CloseNow();
  window.reset();
  callHandler->Stop();
}

}  // namespace
}  // namespace zy
