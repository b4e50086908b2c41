// The sound-server backend against a private server started by the test:
// the device lists (descriptions, monitors left out, the default), a
// headset plugged in and out while the system runs, the streams' set-up
// (role, name, a tone carried from a playback into the microphone), and a
// server that starts only after the system was made.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioSystems.h"
#include "platform/PulseAudioDevice.h"
#include "platform/VirtualAudioDevice.h"
#include "support/PulseServer.h"
#include "support/ToneMeasure.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

class PulseAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = test::PulseServer::Unavailable();
    // An empty reason means a private server can be started here; otherwise the test is skipped
    // rather than failed.
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(server.Start()) << server.Log();
  }
  template <typename F>
  static bool WaitFor(F done, std::chrono::milliseconds limit = 3s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    return done();
  }
  static std::vector<std::string> Names(AudioSystem& s, AudioDirection d) {
    std::vector<std::string> out;
    // A name that cannot be read shows as "?", so a failing comparison still prints every entry.
    for (int id = 0; id < s.DeviceCount(d); ++id) out.push_back(s.DeviceName(d, id).value_or("?"));
    return out;
  }

  test::PulseServer server;
};

TEST_F(PulseAudioTest, ListsDevicesByDescriptionWithTheDefault) {
  PulseAudioSystem pulse(server.Address());
  ASSERT_TRUE(pulse.Connected());
  // The private server's two sinks are listed by description, and the one capture entry shows sink
  // monitors are not offered as microphones.
  EXPECT_EQ(Names(pulse, AudioDirection::kPlayback),
            (std::vector<std::string>{"Headset A", "Test feed"}));
  EXPECT_EQ(Names(pulse, AudioDirection::kCapture),
            std::vector<std::string>{"Headset A microphone"})
      << "monitors are not microphones";
  EXPECT_EQ(pulse.DefaultDevice(AudioDirection::kPlayback), 0);
  EXPECT_EQ(pulse.DefaultDevice(AudioDirection::kCapture), 0);
  EXPECT_TRUE(pulse.QueryFormat(AudioDirection::kPlayback, kDefaultAudioDevice));
  EXPECT_TRUE(pulse.QueryFormat(AudioDirection::kPlayback, 1));
  // Index 2 is one past the two playback devices, so the query fails and the open gives
  // kAudioErrBadDevice.
  EXPECT_FALSE(pulse.QueryFormat(AudioDirection::kPlayback, 2));
  std::unique_ptr<AudioPlayback> playback;
  EXPECT_EQ(pulse.OpenPlayback(2, nullptr, playback), kAudioErrBadDevice);
}

TEST_F(PulseAudioTest, AHeadsetPluggedInAndOutFollowsTheList) {
  PulseAudioSystem pulse(server.Address());
  ASSERT_TRUE(pulse.Connected());
  std::string index;
  // Loads a null sink described as "Headset B"; pactl writes the new module's index into index,
  // which is used to unload it.
  ASSERT_EQ(server.Pactl("load-module module-null-sink sink_name=headset_b "
                         "\"sink_properties='device.description=\\\"Headset B\\\"'\"",
                         &index),
            0)
      << index;
  // The system follows the server without being told, so the count is polled until the new sink
  // shows, last in the list.
  EXPECT_TRUE(WaitFor([&] { return pulse.DeviceCount(AudioDirection::kPlayback) == 3; }));
  EXPECT_EQ(Names(pulse, AudioDirection::kPlayback),
            (std::vector<std::string>{"Headset A", "Test feed", "Headset B"}));
  ASSERT_EQ(server.Pactl("unload-module " + index), 0);
  EXPECT_TRUE(WaitFor([&] { return pulse.DeviceCount(AudioDirection::kPlayback) == 2; }));
}

TEST_F(PulseAudioTest, StreamsCarryTheRoleAndATone) {
  PulseAudioSystem pulse(server.Address());
  ASSERT_TRUE(pulse.Connected());
  struct Sine : AudioFrameSource {
    CaptureGenerator g = SineGenerator(850, 8192);
    void FillFrame(int16_t* s, size_t n) override { g(s, n); }
  } sine;
  std::unique_ptr<AudioPlayback> feed;
  // The sine plays into the sink named mic_in, and the capture on the default device is expected
  // to hear it.
  ASSERT_EQ(pulse.OpenPlaybackByName("mic_in", &sine, feed), kAudioOk);
  std::unique_ptr<AudioCapture> mic;
  ASSERT_EQ(pulse.OpenCapture(kDefaultAudioDevice, mic), kAudioOk);
  std::vector<int16_t> heard;
  std::array<int16_t, kAudioFrameSamples> frame{};
  for (int i = 0; i < 100; ++i) {
    // Each read waits up to 500 ms and must return a whole frame; 100 frames are collected.
    const int n = mic->ReadFor(frame.data(), 500ms);
    ASSERT_EQ(n, static_cast<int>(kAudioFrameSamples)) << "frame " << i;
    heard.insert(heard.end(), frame.begin(), frame.end());
  }
  // Only the last 4000 samples are measured, after the streams have settled.
  const std::span<const int16_t> last(heard.data() + heard.size() - 4000, 4000);
  EXPECT_NEAR(test::DominantHz(last), 850, 10);
  // A sine of peak 8192 has an RMS of 8192/√2, i.e. 0.25/√2 of full scale, about -15.1 dBFS.
  EXPECT_NEAR(test::LevelDbfs(last), 20 * std::log10(8192 / 32768.0 / std::sqrt(2.0)), 1.0);

  std::string inputs;
  // The server's own list of playback streams shows the role and application name the system gave
  // them.
  ASSERT_EQ(server.Pactl("list sink-inputs", &inputs), 0);
  EXPECT_NE(inputs.find("media.role = \"phone\""), std::string::npos) << inputs;
  EXPECT_NE(inputs.find("application.name = \"Zyphone\""), std::string::npos) << inputs;
}

TEST_F(PulseAudioTest, AServerThatStartsLaterIsFound) {
  // With no server at construction the system is not connected, lists nothing and opens give
  // kAudioErrNoDriver.
  server.Stop();
  PulseAudioSystem pulse(server.Address());
  EXPECT_FALSE(pulse.Connected());
  EXPECT_EQ(pulse.DeviceCount(AudioDirection::kPlayback), 0);
  std::unique_ptr<AudioPlayback> playback;
  EXPECT_EQ(pulse.OpenPlayback(kDefaultAudioDevice, nullptr, playback), kAudioErrNoDriver);
  ASSERT_TRUE(server.Start());
  // The server comes back at the same address and the system connects by itself, with no new
  // object made.
  EXPECT_TRUE(WaitFor([&] { return pulse.Connected(); }));
  EXPECT_EQ(pulse.DeviceCount(AudioDirection::kPlayback), 2);
  EXPECT_EQ(pulse.OpenPlayback(kDefaultAudioDevice, nullptr, playback), kAudioOk);
}

TEST(MakeAudioSystem, TheVirtualDeviceIsOfferedOnlyWhenSelected) {
  std::string error;
  // An empty choice makes the default system, in which the virtual device's name must not appear;
  // "virtual" then selects it.
  auto system = MakeAudioSystem("", error);
  ASSERT_TRUE(system) << error;
  for (AudioDirection d : {AudioDirection::kCapture, AudioDirection::kPlayback}) {
    for (int id = 0; id < system->DeviceCount(d); ++id) {
      EXPECT_NE(system->DeviceName(d, id), std::string(kVirtualAudioName));
    }
  }
  system = MakeAudioSystem("virtual", error);
  ASSERT_TRUE(system) << error;
  EXPECT_EQ(system->DeviceName(AudioDirection::kPlayback, 0), std::string(kVirtualAudioName));
}

}  // namespace
}  // namespace zy
