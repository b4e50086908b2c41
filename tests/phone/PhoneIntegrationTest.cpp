// The headless phone against the simulator, in-process and without Qt: this
// thread owns the phone and pumps its event queue, as the command-line client
// does; the sound side is the virtual device on its real-time clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/StringIds.h"
#include "base/StringTable.h"
#include "link/Codes.h"
#include "link/LinkEventQueue.h"
#include "media/MediaTestSupport.h"
#include "pbxsim/Simulator.h"
#include "phone/Phone.h"
#include "phone/Session.h"
#include "platform/VirtualAudioDevice.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kOwnId = 0x0010;

// Remembers what the phone showed and asked.
class RecordingView : public PhoneView {
 public:
  void ShowLine(const DisplayLine&) override { ++lines; }
  void ShowLamp(PhoneLamp, bool) override {}
  void ShowMode(int mode, const std::string& name) override {
    modes.push_back(std::to_string(mode) + " " + name);
  }
  void MediaCommand(uint16_t command) override { media.push_back(command); }
  void ShowMessage(int stringId) override { messages.push_back(stringId); }
  void ShowAudioStatus(int stringId) override { audioStatus.push_back(stringId); }
  void LinkLost() override { ++lost; }
  bool AskRetry(int stringId, int64_t) override {
    asked.push_back(stringId);
    askedOffOwner |= std::this_thread::get_id() != owner;
    return retry;
  }
  void LinkRestored() override { ++restored; }
  void ShowText(const std::string& text) override { texts.push_back(text); }
  void PhoneEnded() override { ended = true; }

  bool retry = false;
  std::thread::id owner = std::this_thread::get_id();
  bool askedOffOwner = false;
  int restored = 0;
  std::vector<std::string> texts;

  int lines = 0;
  std::vector<std::string> modes;
  std::vector<uint16_t> media;
  std::vector<int> messages;
  std::vector<int> audioStatus;
  int lost = 0;
  std::vector<int> asked;
  bool ended = false;
};

class PhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pbxsim::Scenario s;
    auto& own = s.AddExtension(kOwnId, "200");
    own.name = "Centralino";
    own.password = "1234";
    own.grants.edition = pbxsim::edition::kHotel;  // status records carry the mode
    own.grants.operatorFlag = true;
    s.AddExtension(0x0012, "202").name = "Direzione";
    pbxsim::MediaService echo;
    echo.number = "600";
    s.AddMediaService(echo);
    s.SetModeName(1, "Giorno");
    s.SetDialPause(0ms);
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    ASSERT_TRUE(sim->Start(0));

    link.SetReplyTimeout(2000ms);
    link.SetPbxAddress("127.0.0.1", sim->Port());
    ASSERT_TRUE(link.OpenLink());
    ASSERT_TRUE(sim->WaitForClient(5s));
    session.settings.rtpPort = test::FreeEvenPort();
    LoginParams params;
    params.extension = "200";
    params.password = "1234";
    params.rtpPort = static_cast<uint16_t>(session.settings.rtpPort);
    ASSERT_TRUE(zy::Login(link, params, session.flags).ok);
    ASSERT_TRUE(LoadModel(link, session.model, true));

    auto devices = std::make_unique<VirtualAudioSystem>(VirtualAudioConfig{});
    device = &devices->Device(0);
    audio = std::make_unique<PhoneAudio>(std::move(devices), std::string());
    audio->Engine().SetLostLimit(300ms);  // injected short: 5 s in the program
    audio->Media().SetTrace([](std::string_view) {});
    audio->Configure(session.settings);
    ASSERT_EQ(audio->CheckAvailable(), 0);

    phone = std::make_unique<Phone>(PhoneParts{link, session, events, audio.get()}, view);
    ASSERT_TRUE(phone->Start());
    // Key 'p' brings the idle screen.
    ASSERT_TRUE(Pump([&] { return Line(0).find("Centralino") != std::string::npos; })) << Line(0);
    ASSERT_TRUE(Pump([&] { return KeysSent() == std::vector<uint16_t>{kKeyRefresh}; }));
  }

  void TearDown() override {
    phone.reset();
    audio.reset();
    link.Close();
    if (sim) sim->Stop();
  }

  // Hands the queued events to the phone until `done` holds or 5 s pass.
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return false;
      if (auto event = events.Take(std::min(end, now + 20ms))) phone->Handle(std::move(*event));
    }
    return true;
  }
  size_t Reads() const {
    size_t n = 0;
    for (const auto& f : sim->Received()) n += f.code == code::kRead;
    return n;
  }
  std::string Line(int i) const { return phone->Display().Line(i).text; }
  bool PumpForLine(int i, const std::string& part) {
    return Pump([&] { return Line(i).find(part) != std::string::npos; });
  }
  std::vector<uint16_t> KeysSent() const {
    std::vector<uint16_t> keys;
    for (const auto& f : sim->Received()) {
      if (f.code == code::kKey) keys.push_back(f.subject);
    }
    return keys;
  }

  LinkEventQueue events;  // before the link: it outlives the receive thread
  LinkClient link{&events};
  AppSession session;
  RecordingView view;
  std::unique_ptr<pbxsim::Simulator> sim;
  VirtualAudioDevice* device = nullptr;
  std::unique_ptr<PhoneAudio> audio;
  std::unique_ptr<Phone> phone;
};

TEST_F(PhoneTest, CallToTheEchoServiceCarriesMediaAndDigitsAsTelephoneEvents) {
  sim->ClearReceived();
  phone->SendKey(kKeyOffHook);
  ASSERT_TRUE(PumpForLine(2, "Selezionare numero")) << Line(2);
  ASSERT_TRUE(Pump([&] { return (phone->PhoneStatus() & 0x03) == 0x03; }));

  // No RTP session yet: the keypad sends its key codes.
  for (char32_t ch : {U'6', U'0', U'0'}) phone->PressKeypad(ch);
  ASSERT_TRUE(PumpForLine(2, "In conversazione")) << Line(2);
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{'X', '{', '.', '.'}));

  // The PBX's media command opens the RTP session towards the echo service.
  ASSERT_TRUE(Pump([&] { return audio->Engine().Mode() == kAudioVoice; }));
  EXPECT_TRUE(audio->Media().IsRtpOpen());
  EXPECT_EQ(view.media, (std::vector<uint16_t>{1}));
  EXPECT_TRUE(view.messages.empty());
  const auto voice =
      sim->WaitForMedia([](const pbxsim::MediaReport& m) { return m.voicePackets >= 10; }, 5s);
  EXPECT_GE(voice.voicePackets, 10u);

  // During the call a keypad digit is a telephone event, not a key frame.
  sim->ClearReceived();
  phone->PressKeypad(U'5');
  const auto withEvent =
      sim->WaitForMedia([](const pbxsim::MediaReport& m) { return !m.events.empty(); }, 5s);
  ASSERT_FALSE(withEvent.events.empty());
  EXPECT_EQ(withEvent.events.front().code, 5);
  EXPECT_TRUE(KeysSent().empty());

  // On hook: the PBX stops the media and the phone is idle again.
  phone->SendKey(kKeyOnHook);
  ASSERT_TRUE(Pump([&] { return audio->Engine().Mode() == kAudioIdle; }));
  EXPECT_FALSE(audio->Media().IsRtpOpen());
  ASSERT_TRUE(Pump([&] { return phone->PhoneStatus() == 0; }));
  EXPECT_EQ(view.media, (std::vector<uint16_t>{1, 0}));
  // Idle again: the keypad is back to key codes.
  sim->ClearReceived();
  phone->PressKeypad(U'5');
  ASSERT_TRUE(Pump([&] { return !KeysSent().empty(); }));
  EXPECT_EQ(KeysSent(), (std::vector<uint16_t>{']'}));
}

// The sound device lost in a call: the status line says it is reconnecting
// (woken by the engine's worker through the events queue), 332 once after
// the lost limit, cleared when sound is back; a call that ends while the
// device is lost clears it too.
TEST_F(PhoneTest, ALostSoundDeviceShowsInTheStatusLineUntilSoundIsBack) {
  phone->SendKey(kKeyOffHook);
  ASSERT_TRUE(PumpForLine(2, "Selezionare numero")) << Line(2);
  for (char32_t ch : {U'6', U'0', U'0'}) phone->PressKeypad(ch);
  ASSERT_TRUE(Pump([&] { return audio->Engine().Mode() == kAudioVoice; }));
  EXPECT_TRUE(view.audioStatus.empty());

  device->StallCapture(true);
  ASSERT_TRUE(Pump([&] { return !view.audioStatus.empty(); }));
  EXPECT_EQ(view.audioStatus, std::vector<int>{kStrAudioReconnecting});
  ASSERT_TRUE(Pump([&] { return !view.messages.empty(); }));
  EXPECT_EQ(view.messages, std::vector<int>{kStrAudioDeviceError});

  device->StallCapture(false);
  ASSERT_TRUE(Pump([&] { return view.audioStatus.size() == 2; }));
  EXPECT_EQ(view.audioStatus, (std::vector<int>{kStrAudioReconnecting, 0}));
  EXPECT_EQ(view.messages, std::vector<int>{kStrAudioDeviceError}) << "332 once";

  // Lost again, and the call ends before it is back.
  device->StallCapture(true);
  ASSERT_TRUE(Pump([&] { return view.audioStatus.size() == 3; }));
  phone->SendKey(kKeyOnHook);
  ASSERT_TRUE(Pump([&] { return audio->Engine().Mode() == kAudioIdle; }));
  ASSERT_TRUE(Pump([&] { return view.audioStatus.size() == 4; }));
  EXPECT_EQ(view.audioStatus.back(), 0) << "no call, no status";
  device->StallCapture(false);
}

TEST_F(PhoneTest, ModeNameIsReadWithoutBlockingAndThenTakenFromTheCache) {
  const std::vector<uint8_t> modeF = {'x', 'x', 'F', 'B', 'x', 'x', '@'};
  link.ClearCache();
  ASSERT_TRUE(sim->SendFrame(0x0400 | 12, code::kStatus, modeF));
  // The status record is handled at once; the name follows as its own event.
  std::optional<LinkEvent> status;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!status && std::chrono::steady_clock::now() < end) {
    auto e = events.Take(std::chrono::steady_clock::now() + 20ms);
    if (!e) continue;
    const auto* record = std::get_if<StatusEvent>(&*e);
    if (record && record->subject == (0x0400 | 12) && record->payload == modeF) {
      status = std::move(e);
    } else {
      phone->Handle(std::move(*e));
    }
  }
  ASSERT_TRUE(status.has_value());
  phone->Handle(std::move(*status));
  EXPECT_TRUE(view.modes.empty()) << "the name was not waited for";
  EXPECT_EQ(phone->Mode(), 1);
  ASSERT_TRUE(Pump([&] { return !view.modes.empty(); }));
  EXPECT_EQ(view.modes, (std::vector<std::string>{"1 Giorno"}));
  EXPECT_EQ(phone->ModeName(), "Giorno");

  // Mode 2 (not cached: read in the background), then mode 1 again: its
  // name is in the cache now and shown with the record; the late answer for
  // mode 2 is stale and changes nothing.
  const size_t reads = Reads();
  ASSERT_TRUE(sim->SendFrame(0x0400 | 12, code::kStatus, {'x', 'x', 'E', 'B', 'x', 'x', '@'}));
  ASSERT_TRUE(sim->SendFrame(0x0400 | 12, code::kStatus, modeF));
  ASSERT_TRUE(Pump([&] { return view.modes.size() >= 2; }));
  EXPECT_EQ(view.modes.back(), "1 Giorno");
  ASSERT_TRUE(Pump([&] { return Reads() == reads + 1; })) << "the name of mode 2 is read";
  Pump([] { return false; }, 200ms);
  EXPECT_EQ(view.modes.size(), 2u);
  EXPECT_EQ(phone->ModeName(), "Giorno");
  EXPECT_EQ(phone->Mode(), 1);
}

TEST_F(PhoneTest, LostLinkStopsTheCallAndEndsWhenNotRetried) {
  phone->SendKey(kKeyOffHook);
  for (char32_t ch : {U'6', U'0', U'0'}) phone->PressKeypad(ch);
  ASSERT_TRUE(Pump([&] { return audio->Engine().Mode() == kAudioVoice; }));
  sim->DropClient();
  ASSERT_TRUE(Pump([&] { return view.ended; }, 10s));
  EXPECT_EQ(view.lost, 1);
  ASSERT_EQ(view.asked.size(), 1u);
  EXPECT_EQ(audio->Engine().Mode(), kAudioIdle);
  EXPECT_FALSE(audio->Media().IsRtpOpen());
  EXPECT_EQ(phone->PhoneStatus(), 0);
  EXPECT_FALSE(phone->KeepAliveRunning());
}

// A lost link is rebuilt on the phone's worker: the owner thread keeps
// taking events meanwhile (the phone reports Reconnecting between them), the
// retry question is asked on the owner thread, and the session comes back
// with a new login and key 'p'.
TEST_F(PhoneTest, LostLinkIsRebuiltOnTheWorkerWhileTheOwnerGoesOn) {
  session.settings.extension = "200";
  session.settings.password = "1234";
  view.retry = true;
  const size_t logins = sim->Login().attempts;
  sim->DropClient();
  ASSERT_TRUE(Pump([&] { return view.lost == 1; }, 10s));
  EXPECT_TRUE(phone->Reconnecting()) << "the owner runs while the session is rebuilt";
  ASSERT_TRUE(Pump([&] { return view.restored == 1; }, 10s));
  EXPECT_FALSE(phone->Reconnecting());
  EXPECT_FALSE(view.ended);
  EXPECT_EQ(view.asked, std::vector<int>{kErrClosedByServer});
  EXPECT_FALSE(view.askedOffOwner);
  EXPECT_TRUE(view.texts.empty());
  EXPECT_EQ(sim->Login().attempts, logins + 1);
  EXPECT_TRUE(sim->Login().loggedIn);
  EXPECT_TRUE(phone->KeepAliveRunning());
  EXPECT_TRUE(link.LinkUp());
}

// A reconnection whose login the PBX never answers ends the phone with the
// time-out message; the phone's end while the worker waits closes the link
// at once.
TEST_F(PhoneTest, SilentPbxEndsTheReconnectionWithTheTimeOutMessage) {
  session.settings.extension = "200";
  session.settings.password = "1234";
  view.retry = true;
  link.SetReplyTimeout(300ms);
  sim->SetSilent(true);
  sim->DropClient();
  ASSERT_TRUE(Pump([&] { return view.ended; }, 10s));
  EXPECT_EQ(view.texts, std::vector<std::string>{LoadString(kStrNoReply)});
  EXPECT_EQ(view.restored, 0);
  EXPECT_FALSE(link.HasLink());

  // Another phone, stopped while its reconnection waits for the PBX.
  phone.reset();
  ASSERT_TRUE(link.OpenLink());
  ASSERT_TRUE(sim->WaitForClient(5s));
  link.SetReplyTimeout(60s);
  view = RecordingView{};
  view.retry = true;
  phone = std::make_unique<Phone>(PhoneParts{link, session, events, audio.get()}, view);
  sim->DropClient();
  ASSERT_TRUE(Pump([&] { return view.lost == 1; }, 10s));
  ASSERT_TRUE(sim->WaitForCode(code::kLogin, 5s));
  const auto start = std::chrono::steady_clock::now();
  phone->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "Stop waited for the PBX";
  EXPECT_FALSE(link.HasLink());
}

}  // namespace
}  // namespace zy
