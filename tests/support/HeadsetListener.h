// Plays a tone into the private sound server's microphone feed ("mic_in")
// and records the headset loudspeaker's monitor ("headset_out.monitor"),
// each through its own connection to the server (support/PulseServer.h):
// what a call carries from the microphone to the loudspeaker is heard here.
//
// Threading: one owner thread calls everything; the recording runs on a
// thread of its own, guarded by one lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/PulseAudioDevice.h"
#include "platform/VirtualAudioDevice.h"

namespace zy::test {

class HeadsetListener {
 public:
  HeadsetListener(const std::string& address, double toneHz, int16_t tonePeak);
  ~HeadsetListener();
  HeadsetListener(const HeadsetListener&) = delete;
  HeadsetListener& operator=(const HeadsetListener&) = delete;

  // Opens the feed and the recording; false when either cannot be opened.
  [[nodiscard]] bool Start();
  void Stop();
  // Waits until the tone is heard (above -30 dBFS, within 150 Hz); the time
  // from Start, or nothing.
  std::optional<std::chrono::milliseconds> WaitForTone(std::chrono::milliseconds limit);
  // Drops what was heard so far, and the lost frames counted so far.
  void Clear();
  size_t Heard();
  std::vector<int16_t> Take();
  // The last `samples` samples heard.
  std::vector<int16_t> Last(size_t samples);
  // Frames the recording lost since Start or Clear.
  uint64_t LostFrames() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Sine : AudioFrameSource {
    explicit Sine(CaptureGenerator generator) : g(std::move(generator)) {}
    CaptureGenerator g;
    void FillFrame(int16_t* s, size_t n) override { g(s, n); }
  };

  const double toneHz_;
  Sine sine_;
  PulseAudioSystem tools_;
  std::unique_ptr<AudioPlayback> feed_;
  std::unique_ptr<AudioCapture> ear_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<int16_t> heard_;
  uint64_t overrunsAtClear_ = 0;
  Clock::time_point started_;
  std::optional<Clock::time_point> firstTone_;
};

}  // namespace zy::test
