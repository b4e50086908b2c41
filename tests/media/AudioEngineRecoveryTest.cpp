// The audio engine's recovery on a real-time virtual device: a capture that
// fails, a capture that stalls (a suspended source), a playback that fails.
// The call's packets keep leaving at their rate while the devices are away,
// the health goes through "reconnecting" (and "lost" past the lost limit)
// and back to "ok" within the same run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "media/AudioTestSupport.h"

namespace zy {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::Datagram;
using test::FakeNet;
using test::FakeRtpSocket;

struct RecoveryCase {
  const char* name;
  std::function<void(VirtualAudioDevice&)> fault;
  std::chrono::milliseconds faultLasts;  // then `cure` runs
  std::function<void(VirtualAudioDevice&)> cure;
  bool lost;  // the outage outlasts the lost limit
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class AudioEngineRecoveryTest : public ::testing::TestWithParam<RecoveryCase> {
 protected:
  AudioEngineRecoveryTest()
      : net(std::make_shared<FakeNet>()),
        media(std::make_unique<FakeRtpSocket>(net), ssrc),
        device(devices.AddDevice(VirtualAudioConfig{})),
        engine(devices, media) {
    media.SetTrace([](std::string_view) {});
    engine.SetLostLimit(400ms);
    engine.SetHealthListener([this] {
      std::lock_guard lock(mutex);
      seen.push_back(engine.Health());
    });
  }
  ~AudioEngineRecoveryTest() override { engine.StopAudio(); }

  size_t VoicePackets() const {
    size_t n = 0;
    for (const Datagram& d : net->sent) n += d.bytes.size() >= 12 && (d.bytes[1] & 0x7F) == 8;
    return n;
  }

  SsrcGenerator ssrc;
  std::shared_ptr<FakeNet> net;
  MediaPath media;
  VirtualAudioSystem devices;
  VirtualAudioDevice& device;
  AudioEngine engine;
  std::mutex mutex;
  std::vector<AudioHealth> seen;
};

TEST_P(AudioEngineRecoveryTest, TheCallGoesOnAndTheDevicesComeBack) {
  const RecoveryCase c = GetParam();
  ASSERT_EQ(media.OpenCallMedia(test::kG711Peer, {}), kRtpOpened);
  const auto start = Clock::now();
  ASSERT_EQ(engine.StartAudio(kAudioVoice), kAudioOk);
  std::this_thread::sleep_for(300ms);
  c.fault(device);
  std::this_thread::sleep_for(c.faultLasts);
  if (c.cure) c.cure(device);
  for (int i = 0; i < 300 && engine.Recoveries() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(engine.Recoveries(), 1u);
  EXPECT_EQ(engine.Health(), AudioHealth::kOk);
  const uint64_t cyclesAtRecovery = engine.RunStats().cycles;
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(engine.RunStats().cycles, cyclesAtRecovery + 15) << "the devices clock the call again";
  EXPECT_EQ(engine.Mode(), kAudioVoice);
  engine.StopAudio();
  const auto elapsed = Clock::now() - start;

  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), AudioHealth::kReconnecting);
    EXPECT_EQ(seen.back(), AudioHealth::kOk);
    const bool wasLost = std::find(seen.begin(), seen.end(), AudioHealth::kLost) != seen.end();
    EXPECT_EQ(wasLost, c.lost);
  }
  // One packet per 20 ms throughout, but for the stall limit (200 ms) in
  // which the failure is noticed, and some slack for a loaded machine.
  const double expected = std::chrono::duration<double, std::milli>(elapsed).count() / 20.0;
  EXPECT_GT(static_cast<double>(VoicePackets()), expected * 0.7 - 10) << "of " << expected;
  EXPECT_LT(static_cast<double>(VoicePackets()), expected + 5) << "no burst";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, AudioEngineRecoveryTest,
    ::testing::Values(
        RecoveryCase{"CaptureFails", [](VirtualAudioDevice& d) { d.FailCaptureAfter(0); }, 0ms,
                     nullptr, false},
        RecoveryCase{"CaptureStalls", [](VirtualAudioDevice& d) { d.StallCapture(true); }, 250ms,
                     [](VirtualAudioDevice& d) { d.StallCapture(false); }, false},
        RecoveryCase{"PlaybackFails", [](VirtualAudioDevice& d) { d.FailPlaybacks(); }, 0ms,
                     nullptr, false},
        RecoveryCase{"CaptureStallsPastTheLostLimit",
                     [](VirtualAudioDevice& d) { d.StallCapture(true); }, 900ms,
                     [](VirtualAudioDevice& d) { d.StallCapture(false); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zy
