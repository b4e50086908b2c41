// The process's device list (ZYPHONE_AUDIO) and the sound card backend. The
// build machines have no sound card: there the backend must list nothing
// and fail every open cleanly; on a machine with one, its devices are
// listed with names and the default playback device takes our format.
#include <gtest/gtest.h>

#include "media/AudioDevice.h"
#include "platform/AudioSystems.h"
#include "platform/PortAudioDevice.h"
#include "platform/VirtualAudioDevice.h"

namespace zy {
namespace {

// Holds whether or not the machine has a sound card: every id in [0, n) has a non-empty name,
// while n and -1 have none.
TEST(PortAudioSystem, ListsNamedDevicesOrFailsCleanlyWithoutThem) {
  PortAudioSystem pa;
  for (AudioDirection d : {AudioDirection::kCapture, AudioDirection::kPlayback}) {
    const int n = pa.DeviceCount(d);
    for (int id = 0; id < n; ++id) {
      const auto name = pa.DeviceName(d, id);
      ASSERT_TRUE(name) << id;
      EXPECT_FALSE(name->empty());
    }
    EXPECT_FALSE(pa.DeviceName(d, n));
    EXPECT_FALSE(pa.DeviceName(d, -1));
  }
  std::unique_ptr<AudioCapture> capture;
  std::unique_ptr<AudioPlayback> playback;
  // One past the last device: kAudioErrBadDevice when the library started, kAudioErrNoDriver when
  // Available() says it did not.
  EXPECT_EQ(pa.OpenCapture(pa.DeviceCount(AudioDirection::kCapture), capture),
            pa.Available() ? kAudioErrBadDevice : kAudioErrNoDriver);
  // -7 is no device, so it gets the same error as an id past the end.
  EXPECT_EQ(pa.OpenPlayback(-7, nullptr, playback),
            pa.Available() ? kAudioErrBadDevice : kAudioErrNoDriver);
  if (pa.DeviceCount(AudioDirection::kPlayback) == 0) {
    // No sound card: the default device does not exist either.
    EXPECT_FALSE(pa.QueryFormat(AudioDirection::kPlayback, kDefaultAudioDevice));
    // A failed open must leave the output pointer empty.
    EXPECT_NE(pa.OpenPlayback(kDefaultAudioDevice, nullptr, playback), kAudioOk);
    EXPECT_FALSE(playback);
  }
  if (pa.DeviceCount(AudioDirection::kCapture) == 0) {
    EXPECT_NE(pa.OpenCapture(kDefaultAudioDevice, capture), kAudioOk);
    EXPECT_FALSE(capture);
  }
}

TEST(MakeAudioSystem, VirtualAloneIsTheDefault) {
  std::string error;
  // The name option sets the listed name; a virtual system offers one device in each direction,
  // and the default can be queried and opened.
  auto system = MakeAudioSystem("virtual:name=Banco prova:clock=stepped", error);
  ASSERT_TRUE(system) << error;
  EXPECT_EQ(system->DeviceCount(AudioDirection::kCapture), 1);
  EXPECT_EQ(system->DeviceName(AudioDirection::kPlayback, 0), "Banco prova");
  EXPECT_TRUE(system->QueryFormat(AudioDirection::kPlayback, kDefaultAudioDevice));
  std::unique_ptr<AudioCapture> capture;
  EXPECT_EQ(system->OpenCapture(kDefaultAudioDevice, capture), kAudioOk);
}

TEST(MakeAudioSystem, NoneHasNoDevices) {
  std::string error;
  // "none" builds a system with no devices; opening the default reports kAudioErrBadDevice, not
  // kAudioErrNoDriver.
  auto system = MakeAudioSystem("none", error);
  ASSERT_TRUE(system);
  EXPECT_EQ(system->DeviceCount(AudioDirection::kPlayback), 0);
  EXPECT_FALSE(system->QueryFormat(AudioDirection::kPlayback, kDefaultAudioDevice));
  std::unique_ptr<AudioCapture> capture;
  EXPECT_EQ(system->OpenCapture(kDefaultAudioDevice, capture), kAudioErrBadDevice);
}

TEST(MakeAudioSystem, BadSettingsAreRefusedWithAReason) {
  // An unknown backend, an unknown virtual option and an unreadable capture file are each refused,
  // and the reason names the ZYPHONE_AUDIO variable.
  for (const char* choice : {"pulse", "virtual:speed=2", "virtual:capture=/nonexistent/a.wav"}) {
    std::string error;
    EXPECT_FALSE(MakeAudioSystem(choice, error)) << choice;
    EXPECT_NE(error.find("ZYPHONE_AUDIO"), std::string::npos) << choice << ": " << error;
  }
}

TEST(AudioErrorText, EveryCodeHasAText) {
  // 999 is no known code but must still get a text.
  for (uint32_t code : {kAudioOk, kAudioErrFailed, kAudioErrBadDevice, kAudioErrBusy,
                        kAudioErrNoDriver, kAudioErrBadFormat, kAudioErrNoThread, 999u}) {
    EXPECT_FALSE(AudioErrorText(code).empty()) << code;
  }
  EXPECT_NE(AudioErrorText(kAudioErrBadFormat), AudioErrorText(kAudioErrBusy));
}

}  // namespace
}  // namespace zy
