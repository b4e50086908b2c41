/*
 * Start plays a sine into "mic_in" and records "headset_out.monitor". A thread then appends each
 * recorded frame to heard_ and marks when the tone is first heard. WaitForTone polls that mark,
 * and Clear, Heard, Take and Last read or reset heard_ under the same lock. Stop aborts the
 * recording, so the thread's blocked read ends, the thread can be joined, and only then are both
 * connections released.
 */
#include "support/HeadsetListener.h"

#include <array>
#include <cmath>

#include "support/ToneMeasure.h"

namespace zy::test {

using namespace std::chrono_literals;

HeadsetListener::HeadsetListener(const std::string& address, double toneHz, int16_t tonePeak)
    : toneHz_(toneHz), sine_(SineGenerator(toneHz, tonePeak)), tools_(address) {}

HeadsetListener::~HeadsetListener() { Stop(); }

bool HeadsetListener::Start() {
  if (tools_.OpenPlaybackByName("mic_in", &sine_, feed_) != kAudioOk) return false;
  if (tools_.OpenCaptureByName("headset_out.monitor", ear_) != kAudioOk) return false;
  started_ = Clock::now();
  thread_ = std::thread([this] {
    std::array<int16_t, kAudioFrameSamples> f{};
    for (;;) {
      // Waits at most 500 ms, so the thread comes back to check for an abort. -1 ends the thread,
      // which is what a read after Abort in Stop gives; other negative counts are retried.
      const int n = ear_->ReadFor(f.data(), 500ms);
      if (n == -1) return;
      if (n < 0) continue;
      std::lock_guard lock(mutex_);
      heard_.insert(heard_.end(), f.begin(), f.end());
      // Only the first loud frame near the tone sets the mark. With a 1000 Hz tone, a frame above
      // -30 dBFS at 1100 Hz counts, while one at 1200 Hz does not.
      if (!firstTone_ && LevelDbfs(f) > -30 && std::abs(DominantHz(f) - toneHz_) < 150) {
        firstTone_ = Clock::now();
      }
    }
  });
  return true;
}

void HeadsetListener::Stop() {
  // Aborting before the join keeps join from waiting on a blocked read. Resetting after the join
  // means the thread never uses a freed capture.
  if (ear_) ear_->Abort();
  if (thread_.joinable()) thread_.join();
  ear_.reset();
  feed_.reset();
}

std::optional<std::chrono::milliseconds> HeadsetListener::WaitForTone(
    std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    {
      std::lock_guard lock(mutex_);
      if (firstTone_) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(*firstTone_ - started_);
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

void HeadsetListener::Clear() {
  std::lock_guard lock(mutex_);
  heard_.clear();
  // Saves the overrun count as the baseline for LostFrames.
  overrunsAtClear_ = ear_ ? ear_->Overruns() : 0;
}

size_t HeadsetListener::Heard() {
  std::lock_guard lock(mutex_);
  return heard_.size();
}

std::vector<int16_t> HeadsetListener::Take() {
  std::lock_guard lock(mutex_);
  return heard_;
}

std::vector<int16_t> HeadsetListener::Last(size_t samples) {
  std::lock_guard lock(mutex_);
  // Fewer samples come back when fewer were heard, and none before Start.
  const size_t n = std::min(samples, heard_.size());
  return std::vector<int16_t>(heard_.end() - static_cast<std::ptrdiff_t>(n), heard_.end());
}

uint64_t HeadsetListener::LostFrames() const {
  return ear_ ? ear_->Overruns() - overrunsAtClear_ : 0;
}

}  // namespace zy::test
