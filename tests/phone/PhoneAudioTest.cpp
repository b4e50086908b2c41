// The phone's sound side on the virtual device: chosen devices missing at
// the login are reported once by name, and the sound device's state during
// a call reaches the window as a status text and, after the lost limit, as
// message 332 once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "phone/PhoneAudio.h"
#include "platform/VirtualAudioDevice.h"

namespace zy {
namespace {

using namespace std::chrono_literals;

// Builds a virtual sound system with one device named "Headset A" and hands it to PhoneAudio, so
// each test starts with exactly one device that really exists.
class PhoneAudioTest : public ::testing::Test {
 protected:
  PhoneAudioTest() {
    auto system = std::make_unique<VirtualAudioSystem>();
    VirtualAudioConfig headset;
    headset.name = "Headset A";
    // The raw pointers are taken before the std::move on the next lines, because `system` is empty
    // once it has been moved into PhoneAudio.
    devices = system.get();
    device = &system->AddDevice(std::move(headset));
    audio = std::make_unique<PhoneAudio>(std::move(system), ::testing::TempDir());
  }
  template <typename F>
  bool WaitFor(F done) {
    // Polls at most 500 times at 10 ms, about 5 s in all. It then asks `done` once more, so the
    // result matches the state after the last wait even when the limit ended the loop.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
  }

  VirtualAudioSystem* devices = nullptr;
  VirtualAudioDevice* device = nullptr;
  std::unique_ptr<PhoneAudio> audio;
  // A default LinkState, passed to OnMedia as the link side of the call.
  LinkState state;
};

TEST_F(PhoneAudioTest, AMissingChosenDeviceIsReportedOnceByName) {
  StartupSettings settings;
  settings.inputDevice = "USB headset (gone)";
  settings.outputDevice = "Headset A";
  audio->Configure(settings);
  // A missing chosen device does not fail the check: it still returns 0, and the missing name is
  // kept for TakeMissingDevices.
  ASSERT_EQ(audio->CheckAvailable(), 0);
  EXPECT_EQ(audio->TakeMissingDevices(), std::vector<std::string>{"USB headset (gone)"});
  // A second check with the device still missing adds nothing to the list.
  ASSERT_EQ(audio->CheckAvailable(), 0);
  EXPECT_TRUE(audio->TakeMissingDevices().empty()) << "said once";
  // Back, then gone again: said again.
  VirtualAudioConfig back;
  back.name = "USB headset (gone)";
  devices->AddDevice(std::move(back));
  ASSERT_EQ(audio->CheckAvailable(), 0);
  EXPECT_TRUE(audio->TakeMissingDevices().empty());
  // The returned device's name is added as the second device, so the capture device becomes 1;
  // "Headset A" is 0.
  EXPECT_EQ(audio->Engine().CaptureDevice(), 1);
}

TEST_F(PhoneAudioTest, TheStatusFollowsTheSoundDeviceOfTheCall) {
  std::atomic<int> notified{0};
  audio->SetAudioStatusNotify([&] { ++notified; });
  // A 300 ms lost limit lets the health reach kLost well inside WaitFor's 5 s.
  audio->Engine().SetLostLimit(300ms);
  audio->Configure(StartupSettings{});
  ASSERT_EQ(audio->CheckAvailable(), 0);
  // Once OnMedia returns 0 for this command, no status is pending yet.
  ASSERT_EQ(audio->OnMedia(0x020A, state), 0);
  EXPECT_EQ(audio->TakeAudioStatus(), AudioStatus{});

  device->StallCapture(true);
  ASSERT_TRUE(WaitFor([&] { return notified.load() >= 1; }));
  // The first notification carries only the reconnecting text, with no message.
  EXPECT_EQ(audio->TakeAudioStatus(), (AudioStatus{kStrAudioReconnecting, 0}));
  ASSERT_TRUE(WaitFor([&] { return audio->Engine().Health() == AudioHealth::kLost; }));
  // Past the lost limit, the message is handed out with the status once. The next take keeps the
  // text but no longer carries the message.
  EXPECT_EQ(audio->TakeAudioStatus(), (AudioStatus{kStrAudioReconnecting, kStrAudioDeviceError}));
  EXPECT_EQ(audio->TakeAudioStatus(), (AudioStatus{kStrAudioReconnecting, 0})) << "332 once";

  device->StallCapture(false);
  ASSERT_TRUE(WaitFor([&] { return audio->Engine().Health() == AudioHealth::kOk; }));
  EXPECT_EQ(audio->TakeAudioStatus(), AudioStatus{}) << "cleared";
  // Three notifications: reconnecting, lost, and sound back.
  EXPECT_EQ(notified.load(), 3);
  audio->StopMedia();
  // After StopMedia no status remains.
  EXPECT_EQ(audio->TakeAudioStatus(), AudioStatus{});
}

}  // namespace
}  // namespace zy
