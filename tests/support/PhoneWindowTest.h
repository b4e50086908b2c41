// Fixture of the phone-window tests: the simulator plays the PBX, the
// session logs in as extension 200 with the core login and loads its
// model, and the phone window (CDalmoDlg) runs over it on the offscreen
// platform with the virtual sound device. Each test program adds its own
// scenario, sound and checks between the steps.
//
// Threading: the test's thread (the window thread).
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/DalmoDlg.h"
#include "app/UiLinkEventSink.h"
#include "directory/DirectoryCopy.h"
#include "history/CallHandlerDb.h"
#include "history/CallInfo.h"
#include "link/Codes.h"
#include "media/MediaTestSupport.h"
#include "pbxsim/Simulator.h"
#include "phone/PhoneAudio.h"
#include "phone/Session.h"
#include "platform/VirtualAudioDevice.h"
#include "support/MemorySettingsStore.h"
#include "support/QtTestApp.h"
#include "support/SimLink.h"

namespace zy::test {

inline constexpr uint16_t kPhoneOwnId = 0x0010;

// The PBX of the phone-window tests: extension 200 "Centralino" (password
// 1234) of `edition`, an operator's or not, extension 202 "Direzione", no
// pause between keys.
inline pbxsim::Scenario PhoneScenario(uint8_t edition = pbxsim::edition::kPro,
                                      bool isOperator = false) {
  pbxsim::Scenario s;
  auto& own = s.AddExtension(kPhoneOwnId, "200");
  own.name = "Centralino";
  own.password = "1234";
  own.grants.edition = edition;
  own.grants.operatorFlag = isOperator;
  s.AddExtension(0x0012, "202").name = "Direzione";
  s.SetDialPause(std::chrono::milliseconds(0));
  return s;
}

class PhoneWindowTest : public ::testing::Test {
 protected:
  // `answer`: what every message box is answered.
  explicit PhoneWindowTest(QMessageBox::StandardButton answer = QMessageBox::Yes) : boxes(answer) {}

  void SetUp() override { TestApp(); }

  void TearDown() override {
    if (window) {
      window->CloseNow();
      window.reset();
    }
    audio.reset();
    link.Close();
    if (sim) sim->Stop();
  }

  // Starts the simulator on `scenario` and logs in as extension 200 with
  // the settings stored for it (changed by `adjust` first), a free RTP port
  // and the model loaded. Call under ASSERT_NO_FATAL_FAILURE.
  void LogIn(pbxsim::Scenario scenario, const std::function<void(StartupSettings&)>& adjust = {}) {
    EXPECT_TRUE(WriteSetting(store, kSettingExtension, "200").ok());
    session.settings = LoadStartupSettings(store);
    session.settings.rtpPort = FreeEvenPort();
    if (adjust) adjust(session.settings);
    LoginParams params;
    params.extension = "200";
    params.password = "1234";
    params.rtpPort = static_cast<uint16_t>(session.settings.rtpPort);
    StartSimAndLogIn(sim, std::move(scenario), link, params, session.flags, session.model,
                     std::chrono::milliseconds(2000));
  }

  // The phone's sound on `devices` (changed by `adjust` first), configured
  // with the session's settings; the sound must be available.
  void MakeAudio(std::unique_ptr<AudioSystem> devices,
                 const std::function<void(PhoneAudio&)>& adjust = {}) {
    audio = std::make_unique<PhoneAudio>(std::move(devices), dataDir.path().toStdString());
    audio->Media().SetTrace([](std::string_view) {});
    if (adjust) adjust(*audio);
    audio->Configure(session.settings);
    ASSERT_EQ(audio->CheckAvailable(), 0);
  }

  // The phone window over the session, with the directories' panels when
  // asked (and the call handler's database when a test made one).
  void MakeWindow(bool withDirectories = false) {
    context = std::make_unique<PhoneWindowContext>(PhoneWindowContext{
        store, link, session, sink, audio.get(), withDirectories ? &directories : nullptr,
        callHandler.get(), calls.get()});
    window = std::make_unique<CDalmoDlg>(*context);
  }

  // Shows the window and waits until it is on the screen.
  void ShowWindow() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  std::string Line(int i) const { return window->Display().Model().Line(i).text; }
  bool WaitForLine(int i, const std::string& part,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return WaitUntil([&] { return Line(i).find(part) != std::string::npos; }, timeout);
  }
  // The keys (0xFE14) the simulator received since the last ClearReceived.
  std::vector<uint16_t> KeysSent() const {
    std::vector<uint16_t> keys;
    for (const auto& f : sim->Received()) {
      if (f.code == code::kKey) keys.push_back(f.subject);
    }
    return keys;
  }

  MessageBoxRecorder boxes;
  QTemporaryDir dataDir;
  MemorySettingsStore store;
  ui::UiLinkEventSink sink;  // before the link: it outlives the receive thread
  LinkClient link{&sink};
  Directories directories;  // before the session, whose model's load step uses it
  AppSession session;
  std::unique_ptr<pbxsim::Simulator> sim;
  std::unique_ptr<PhoneAudio> audio;
  std::unique_ptr<CallHandlerDb> callHandler;  // the call handler's database, when a test has one
  std::unique_ptr<CCallInfo> calls;            // the call list, when a test has one
  std::unique_ptr<PhoneWindowContext> context;
  std::unique_ptr<CDalmoDlg> window;
};

}  // namespace zy::test
