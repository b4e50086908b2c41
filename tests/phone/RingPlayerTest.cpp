// The ring and signal sounds, played on a stepped virtual device: files of
// the data folder before the built-in sounds, the three levels, looping,
// the single beep, replacement and stop.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "phone/RingPlayer.h"
#include "platform/VirtualAudioDevice.h"

namespace zy {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tests pair this order with the file-name array in FileNamesAndRepeats by index, so both
// lists must keep the same order and have kRingSoundCount entries.
constexpr RingSound kAllSounds[] = {RingSound::Trunk, RingSound::Extension, RingSound::Hold,
                                    RingSound::Booking, RingSound::Beep};

// Returns the largest absolute sample in [from, min(to, size)), or 0 for an empty range. Widening
// to int keeps abs(-32768) in range; for {3, -7, 5} the result is 7.
int Peak(const std::vector<int16_t>& s, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int{s[i]}));
  return peak;
}

class RingPlayerTest : public ::testing::Test {
 protected:
  // The folder name carries the process id, so test processes running side by side do not share
  // files. The stepped clock makes the device advance only on Step, so each test decides exactly
  // how much audio comes out.
  RingPlayerTest()
      : folder(fs::path(::testing::TempDir()) / ("zy_ring_" + std::to_string(::getpid()))),
        device(devices.AddDevice([] {
          VirtualAudioConfig c;
          c.clock = VirtualClock::kStepped;
          return c;
        }())) {
    fs::create_directories(folder);
    // The folder is created before the player is built, so the player gets a data folder that
    // exists.
    player = std::make_unique<RingPlayer>(devices, folder.string());
  }
  ~RingPlayerTest() override {
    // The player is destroyed before its data folder is removed.
    player.reset();
    fs::remove_all(folder);
  }
  // Writes 16-bit mono PCM at 8000 Hz. If the file cannot be opened, ASSERT_NE fails the test and
  // returns before anything is written.
  void WriteWav(const std::string& name, const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open((folder / name).c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(f);
  }
  // Plays `ticks` 10 ms frames and returns what came out.
  std::vector<int16_t> Played(int ticks) {
    // Clearing first means the result holds only this call's output. At 8000 Hz a 10 ms tick is 80
    // samples, which is why the tests divide sample counts by 80.
    device.ClearRecording();
    device.Step(ticks);
    return device.Recording();
  }

  fs::path folder;
  VirtualAudioSystem devices;
  VirtualAudioDevice& device;
  std::unique_ptr<RingPlayer> player;
};

TEST(RingPlayerRoles, FileNamesAndRepeats) {
  const char* names[] = {"ringtk.wav", "ringext.wav", "ringhold.wav", "ringbook.wav", "beep.wav"};
  for (int i = 0; i < kRingSoundCount; ++i) {
    EXPECT_EQ(RingPlayer::FileName(kAllSounds[i]), names[i]);
    // Every role loops except the single beep.
    EXPECT_EQ(RingPlayer::Loops(kAllSounds[i]), kAllSounds[i] != RingSound::Beep);
  }
}

TEST(RingPlayerBuiltIn, FiveDistinctSoundsAtThreeLevels) {
  for (RingSound s : kAllSounds) {
    int last = 0;
    for (int level = 0; level <= 2; ++level) {
      const auto sound = RingPlayer::BuiltInSound(s, level);
      const int peak = Peak(sound);
      // Each level must be louder than the one below it and reach 95 to 100 percent of its
      // kLevelPeaks entry. With integer maths, a limit of 10000 allows peaks from 9500 to 10000.
      EXPECT_GT(peak, last) << "sound " << int(s) << " level " << level;
      EXPECT_LE(peak, RingPlayer::kLevelPeaks[level]);
      EXPECT_GE(peak, RingPlayer::kLevelPeaks[level] * 95 / 100);
      last = peak;
    }
    // Ring sounds carry their pause; a burst starts and ends without a click.
    const auto sound = RingPlayer::BuiltInSound(s, 2);
    // A first sample under 200 is the check that a burst starts without a click.
    EXPECT_LT(std::abs(int{sound.front()}), 200);
    if (RingPlayer::Loops(s)) {
      // A looping sound lasts at least 3 s (24000 samples) and ends with one silent second (8000
      // samples), which is the pause between rings.
      EXPECT_GE(sound.size(), 8000u * 3) << int(s);
      EXPECT_EQ(Peak(sound, sound.size() - 8000), 0) << int(s);
    } else {
      EXPECT_LE(sound.size(), 8000u / 2);
    }
  }
  for (int a = 0; a < kRingSoundCount; ++a) {
    for (int b = a + 1; b < kRingSoundCount; ++b) {
      EXPECT_NE(RingPlayer::BuiltInSound(kAllSounds[a], 2),
                RingPlayer::BuiltInSound(kAllSounds[b], 2));
    }
  }
  // An out-of-range level such as 9 plays like the top level.
  EXPECT_EQ(RingPlayer::BuiltInSound(RingSound::Beep, 9),
            RingPlayer::BuiltInSound(RingSound::Beep, 2));
}

TEST_F(RingPlayerTest, BuiltInSoundAtTheVolumeLevelLoopsUntilStopped) {
  player->SetVolumeLevel(0);
  ASSERT_TRUE(player->Play(RingSound::Trunk));
  EXPECT_FALSE(player->LastFromFile());
  const auto expected = RingPlayer::BuiltInSound(RingSound::Trunk, 0);
  // For example, 24000 samples make 300 ticks. The size check below holds only if the sound is a
  // whole number of ticks long.
  const int periodTicks = static_cast<int>(expected.size() / 80);
  const auto played = Played(periodTicks + 50);
  ASSERT_EQ(played.size(), expected.size() + 50 * 80);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
  // The 50 extra ticks (4000 samples) must be the start of the sound again, which shows that it
  // loops.
  EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 50 * 80,
                         played.begin() + static_cast<std::ptrdiff_t>(expected.size())))
      << "the ring starts again";
  EXPECT_TRUE(player->IsPlaying());

  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_EQ(device.OpenPlaybacks(), 0) << "the device is free for the audio engine";
  EXPECT_TRUE(Played(5).empty());
  // A second Stop with nothing playing must be harmless.
  player->Stop();  // nothing plays: nothing happens
}

TEST_F(RingPlayerTest, AFileOfTheRoleTakesPrecedence) {
  std::vector<int16_t> custom(400);
  // A ramp 0, 10, ..., 3990: 400 samples, or 5 ticks, so 10 ticks must hold it twice.
  for (size_t i = 0; i < custom.size(); ++i) custom[i] = static_cast<int16_t>(i * 10);
  WriteWav("ringext.wav", custom);
  ASSERT_TRUE(player->Play(RingSound::Extension));
  EXPECT_TRUE(player->LastFromFile());
  const auto played = Played(10);
  EXPECT_TRUE(std::equal(custom.begin(), custom.end(), played.begin()));
  EXPECT_TRUE(std::equal(custom.begin(), custom.end(), played.begin() + 400)) << "looped";
  // The file is for that role only; the level does not touch it.
  player->SetVolumeLevel(0);
  // Hold has no file in the folder, so it uses the built-in sound. Replaying Extension afterwards
  // must start the file from its first sample.
  ASSERT_TRUE(player->Play(RingSound::Hold));
  EXPECT_FALSE(player->LastFromFile());
  ASSERT_TRUE(player->Play(RingSound::Extension));
  const auto again = Played(1);
  EXPECT_TRUE(std::equal(again.begin(), again.end(), custom.begin())) << "from its start";
}

TEST_F(RingPlayerTest, AnUnreadableFileFallsBackToTheBuiltInSound) {
  std::FILE* f = std::fopen((folder / "ringtk.wav").c_str(), "w");
  std::fputs("not a sound", f);
  std::fclose(f);
  player->SetVolumeLevel(1);
  ASSERT_TRUE(player->Play(RingSound::Trunk));
  EXPECT_FALSE(player->LastFromFile());
  const auto expected = RingPlayer::BuiltInSound(RingSound::Trunk, 1);
  const auto played = Played(20);
  // Only the first 20 ticks (1600 samples) are compared with the level-1 built-in sound.
  EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()));
}

TEST_F(RingPlayerTest, TheBeepPlaysOnceAndFreesTheDevice) {
  ASSERT_TRUE(player->Play(RingSound::Beep));
  const auto beep = RingPlayer::BuiltInSound(RingSound::Beep, 2);
  const auto played = Played(static_cast<int>(beep.size() / 80) + 20);
  EXPECT_TRUE(std::equal(beep.begin(), beep.end(), played.begin()));
  EXPECT_EQ(Peak(played, beep.size()), 0) << "silence after the beep";
  EXPECT_FALSE(player->IsPlaying());
  // The player closes the device by itself shortly after.
  for (int i = 0; i < 2000 && device.OpenPlaybacks() > 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(device.OpenPlaybacks(), 0);
}

TEST_F(RingPlayerTest, ANewSoundReplacesThePlayingOne) {
  ASSERT_TRUE(player->Play(RingSound::Trunk));
  Played(30);
  ASSERT_TRUE(player->Play(RingSound::Booking));
  // One open playback shows that the old stream was replaced, not that a second one was added.
  EXPECT_EQ(device.OpenPlaybacks(), 1);
  const auto expected = RingPlayer::BuiltInSound(RingSound::Booking, 2);
  const auto played = Played(30);
  EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()))
      << "the new sound from its start, nothing of the old one mixed in";
}

TEST_F(RingPlayerTest, ADeviceThatCannotOpenPlaysNothing) {
  // Only the next open fails, so Play reports false and leaves nothing playing.
  device.FailNextOpen(AudioDirection::kPlayback, kAudioErrBusy);
  EXPECT_FALSE(player->Play(RingSound::Trunk));
  EXPECT_FALSE(player->IsPlaying());
  // The fixture adds only one virtual device, so index 5 opens nothing; index 0 selects the
  // working device again.
  player->SetPlaybackDevice(5);
  EXPECT_FALSE(player->Play(RingSound::Trunk));
  player->SetPlaybackDevice(0);
  EXPECT_TRUE(player->Play(RingSound::Trunk));
}

}  // namespace
}  // namespace zy
