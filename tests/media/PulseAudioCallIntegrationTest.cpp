// A call through a private sound server: the phone logs in to the
// simulator, dials the echo service and carries its audio through the
// server's null-sink headset. A tone played into the headset's microphone
// must come back out of its loudspeaker (frequency and level), also after
// the server was killed and restarted mid-call, after the microphone was
// suspended for three seconds, and after the chosen headset was pulled out
// mid-call (the call then moves to the default device). A phone started
// while no server ran finds the server that starts later: the next login
// check passes and the next call has sound.
//
// Each case prints the tone-to-echo delay, the worker's CPU share and, for
// the faults, the time from the device's return to sound.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "link/FrameBuilders.h"
#include "media/MediaControl.h"
#include "media/MediaTestSupport.h"
#include "phone/PhoneAudio.h"
#include "phone/Session.h"
#include "platform/PulseAudioDevice.h"
#include "platform/VirtualAudioDevice.h"
#include "support/HeadsetListener.h"
#include "support/PulseServer.h"
#include "support/SimLink.h"
#include "support/ToneMeasure.h"

namespace zy {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kToneHz = 850;
constexpr int16_t kTonePeak = 8192;  // -15 dBFS rms

enum class Fault { kNone, kServerRestart, kSourceSuspended, kHeadsetPulled };

struct PulseCallCase {
  const char* name;
  Fault fault;
};
void PrintTo(const PulseCallCase& c, std::ostream* os) { *os << c.name; }

// The headset's listener with this test's tone.
class Listener : public test::HeadsetListener {
 public:
  explicit Listener(const std::string& address) : HeadsetListener(address, kToneHz, kTonePeak) {}
};

class PulseCallTest : public test::SimLinkTest,
                      public ::testing::WithParamInterface<PulseCallCase> {
 protected:
  void SetUp() override {
    const std::string why = test::PulseServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(server.Start()) << server.Log();
  }
  void TearDown() override {
    if (audio) audio->StopMedia();
    audio.reset();
    SimLinkTest::TearDown();
  }
  void LogIn(const std::string& outputDevice, bool expectSound = true) {
    pbxsim::Scenario scenario;
    scenario.AddExtension(0x0011, "201").password = "1234";
    pbxsim::MediaService echo;
    echo.number = "600";
    echo.mode = pbxsim::MediaMode::kEcho;
    scenario.AddMediaService(echo);
    StartWith(std::move(scenario));
    StartupSettings settings;
    settings.rtpPort = test::FreeEvenPort();
    settings.outputDevice = outputDevice;
    LoginParams params;
    params.extension = "201";
    params.password = "1234";
    params.rtpPort = static_cast<uint16_t>(settings.rtpPort);
    params.codecCode = 0;
    SessionFlags flags;
    ASSERT_TRUE(zy::Login(link, params, flags).ok);
    auto devices = std::make_unique<PulseAudioSystem>(server.Address());
    pulse = devices.get();
    audio = std::make_unique<PhoneAudio>(std::move(devices), ::testing::TempDir());
    audio->Media().SetTrace([](std::string_view) {});
    audio->Configure(settings);
    if (expectSound) {
      ASSERT_EQ(audio->CheckAvailable(), 0);
    }
  }
  void Call() {
    ASSERT_TRUE(SendKey(link, 'X'));
    for (char d : std::string("600")) ASSERT_TRUE(SendKey(link, d));
    ASSERT_TRUE(events.WaitFor([&] { return !events.media.empty(); }, 5s));
    uint16_t command;
    {
      std::lock_guard lock(events.mutex);
      command = events.media.front();
    }
    ASSERT_EQ(command, kAudioVoice);
    ASSERT_EQ(audio->OnMedia(command, link.State()), 0);
  }
  void ExpectTheTone(Listener& ear, const char* when) {
    const auto tail = ear.Last(4000);
    ASSERT_EQ(tail.size(), 4000u) << when;
    EXPECT_NEAR(test::DominantHz(tail), kToneHz, 10) << when;
    // G.711 twice (there and back) keeps the level within a fraction of a dB;
    // nearly all of the last half second carries the tone.
    const test::BlockLevels level = test::LevelOfBlocks(tail);
    EXPECT_GE(level.soundShare, 0.75) << when;
    EXPECT_NEAR(level.medianDbfs, 20 * std::log10(kTonePeak / 32768.0 / std::sqrt(2.0)), 1.0)
        << when;
  }

  test::PulseServer server;
  PulseAudioSystem* pulse = nullptr;
  std::unique_ptr<PhoneAudio> audio;
};

TEST_P(PulseCallTest, TheToneComesBackInTheSameCall) {
  const PulseCallCase c = GetParam();
  std::string headsetB;
  if (c.fault == Fault::kHeadsetPulled) {
    ASSERT_EQ(server.Pactl("load-module module-null-sink sink_name=headset_b "
                           "\"sink_properties='device.description=\\\"Headset B\\\"'\"",
                           &headsetB),
              0);
  }
  ASSERT_NO_FATAL_FAILURE(LogIn(c.fault == Fault::kHeadsetPulled ? "Headset B" : ""));
  ASSERT_NO_FATAL_FAILURE(Call());
  const auto cpuStart = audio->Engine().RunStats();
  const auto callStart = Clock::now();

  auto ear = std::make_unique<Listener>(server.Address());
  if (c.fault != Fault::kHeadsetPulled) {
    ASSERT_TRUE(ear->Start());
    const auto delay = ear->WaitForTone(3s);
    ASSERT_TRUE(delay) << "no echo";
    std::printf("[ %s ] tone to echo %lld ms\n", c.name, static_cast<long long>(delay->count()));
    std::this_thread::sleep_for(700ms);
    ExpectTheTone(*ear, "before");
  } else {
    std::this_thread::sleep_for(500ms);
  }

  Clock::time_point back;
  switch (c.fault) {
    case Fault::kNone:
      break;
    case Fault::kServerRestart:
      ear.reset();
      server.Kill();
      std::this_thread::sleep_for(1s);
      ASSERT_TRUE(server.Start()) << server.Log();
      back = Clock::now();
      break;
    case Fault::kSourceSuspended:
      ASSERT_EQ(server.Pactl("suspend-source headset_mic 1"), 0);
      std::this_thread::sleep_for(3s);
      ASSERT_EQ(server.Pactl("suspend-source headset_mic 0"), 0);
      back = Clock::now();
      ear.reset();
      break;
    case Fault::kHeadsetPulled:
      EXPECT_FALSE(audio->Engine().OnDefaultDevice());
      ASSERT_EQ(server.Pactl("unload-module " + headsetB), 0);
      back = Clock::now();
      break;
  }
  if (c.fault != Fault::kNone) {
    if (!ear) ear = std::make_unique<Listener>(server.Address());
    ASSERT_TRUE(ear->Start() || (std::this_thread::sleep_for(500ms), ear->Start()));
    const auto heard = ear->WaitForTone(8s);
    ASSERT_TRUE(heard) << "no sound after the fault";
    const auto toSound = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - back);
    std::printf("[ %s ] device back to sound %lld ms (recoveries %llu)\n", c.name,
                static_cast<long long>(toSound.count()),
                static_cast<unsigned long long>(audio->Engine().Recoveries()));
    EXPECT_GE(audio->Engine().Recoveries(), 1u);
    std::this_thread::sleep_for(700ms);
    ExpectTheTone(*ear, "after");
    EXPECT_EQ(audio->Engine().Health(), AudioHealth::kOk);
    if (c.fault == Fault::kHeadsetPulled) {
      EXPECT_TRUE(audio->Engine().OnDefaultDevice());
      EXPECT_EQ(audio->TakeAudioStatus().statusText, kStrAudioMovedToDefault);
    } else {
      EXPECT_EQ(audio->TakeAudioStatus(), AudioStatus{});
    }
  }
  const auto stats = audio->Engine().RunStats();
  const double seconds = std::chrono::duration<double>(Clock::now() - callStart).count();
  std::printf("[ %s ] worker CPU %.2f %% of a core\n", c.name,
              (stats.workerCpuNs - cpuStart.workerCpuNs) / 1e7 / seconds);
  EXPECT_EQ(audio->Engine().Mode(), kAudioVoice) << "the same call";
}

// The same call fixture, with the server started only after the login.
class PulseLateServerTest : public PulseCallTest {
 protected:
  void SetUp() override {
    const std::string why = test::PulseServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }
};

TEST_F(PulseLateServerTest, AServerThatStartsAfterThePhoneGivesTheNextCallSound) {
  ASSERT_NO_FATAL_FAILURE(LogIn("", false));
  EXPECT_FALSE(pulse->Connected());
  EXPECT_EQ(audio->CheckAvailable(), kStrAudioNotSupported) << "no server: no sound yet";
  EXPECT_FALSE(audio->Available());

  ASSERT_TRUE(server.Start()) << server.Log();
  const auto started = Clock::now();
  // The next login check looks again (the system tries at most twice a
  // second, so a few checks may come before it connects).
  int message = -1;
  while ((message = audio->CheckAvailable()) != 0 && Clock::now() - started < 5s) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(message, 0) << "the server that came up is not found";
  ASSERT_NO_FATAL_FAILURE(Call());
  Listener ear(server.Address());
  ASSERT_TRUE(ear.Start());
  ASSERT_TRUE(ear.WaitForTone(3s)) << "no sound in the call after the server started";
  std::printf(
      "[ LateServer ] server start to sound %lld ms\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
  std::this_thread::sleep_for(700ms);
  ExpectTheTone(ear, "after the server started");
  EXPECT_EQ(audio->Engine().Health(), AudioHealth::kOk);
}

INSTANTIATE_TEST_SUITE_P(Faults, PulseCallTest,
                         ::testing::Values(PulseCallCase{"Plain", Fault::kNone},
                                           PulseCallCase{"ServerRestart", Fault::kServerRestart},
                                           PulseCallCase{"SourceSuspended",
                                                         Fault::kSourceSuspended},
                                           PulseCallCase{"HeadsetPulled", Fault::kHeadsetPulled}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zy
