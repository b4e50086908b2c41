// The audio engine: one capture device, one playback device, one worker
// thread and a mode (idle, voice, or a local call-progress tone).
//
// The capture device clocks everything: each time it hands back a full 10 ms
// frame the worker runs one cycle.
// - Voice (while the RTP session has a socket): the next telephone-event
//   step; for every playback buffer the device has finished with, in order,
//   receive what waits on the socket, decode one frame into the buffer, run
//   the echo suppressor on the captured frame against it when a frame was
//   decoded (unless muted or "EchoCanc" is off), and queue it; then, unless
//   the transmit mute is on, encode and send the captured frame. Without a
//   socket a voice cycle does nothing and the output drains to silence.
// - A tone: every finished playback buffer is refilled with the next 80
//   samples of the tone generator; the captured frame is not used.
// Eight playback buffers (80 ms) are queued at all times; the first eight
// are silence, queued before capture starts.
//
// Recovery: a capture device that fails, or hands back no buffer within the
// stall limit (200 ms; 1 s for the first buffer after an opening), or a playback device that fails,
// makes the worker close both devices and reopen them: on the chosen devices (looked up again by
// name when names were given), else on the default device, retrying with a growing pause (100 ms
// doubling to 2 s) for as long as the engine runs. Meanwhile the worker keeps the 10 ms clock
// itself: in voice mode the call's packets leave at their rate (silence, which the encoder turns
// into comfort-noise descriptions when VAD is on), and what arrives is drained through the jitter
// buffer, so that the far end's media does not time out and the stream resumes in step. The health
// of the run tells the window: kReconnecting from the failure, kLost after five seconds without
// success (the worker keeps trying), kOk again once both devices run; OnDefaultDevice says when the
// reopened devices are the default rather than the chosen ones.
//
// Threading:
// - StartAudio, StopAudio, SetDevices, QueryAudioOutput: the window thread.
// - SetTxMute, SetEchoCanc: any thread; the worker reads them at the start of
//   each cycle (so does it the mode).
// - TakePeakLevels: one reader thread (the window's level meter); the worker
//   raises the peaks with a compare-exchange, without locks.
// - The worker runs one step above normal priority where the system allows
//   it, never allocates and never blocks except on the capture device. It
//   uses the media path only through MediaPath::TryVoiceCycle (voice) and
//   MediaPath::Tones (tones).
// - The health listener runs on the worker thread: it must only take note
//   (post to the window thread) and return.
// - The engine, the media path and the device system must outlive every
//   run; the destructor stops the engine.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/AudioDevice.h"
#include "media/MediaPath.h"

namespace zy {

// Modes: 0 idle (devices closed), 1 voice, anything else a local tone
// (0x0201-0x0211 sound; other codes play silence).
inline constexpr uint16_t kAudioIdle = 0;
inline constexpr uint16_t kAudioVoice = 1;

// The loudest sample (absolute value, 0..32768) of the voice frames in each
// direction since the last look: `send` what left towards the peer (0 while
// muted), `receive` what was decoded from the peer.
struct AudioLevels {
  uint16_t send = 0;
  uint16_t receive = 0;
  bool operator==(const AudioLevels&) const = default;
};

// The state of the running engine's devices.
enum class AudioHealth : uint8_t {
  kOk,            // both devices run (also: idle)
  kReconnecting,  // a device failed; the worker is reopening them
  kLost,          // reopening has failed for the lost limit (5 s); still trying
};

class AudioEngine {
 public:
  static constexpr std::chrono::milliseconds kDefaultStopTimeout{500};
  static constexpr std::chrono::milliseconds kDefaultStallLimit{200};
  // A device just opened may take longer for its first frame (a sound
  // server waking a device up, a headset switching on).
  static constexpr std::chrono::milliseconds kDefaultStartLimit{1000};
  static constexpr std::chrono::milliseconds kDefaultLostLimit{5000};
  static constexpr std::chrono::milliseconds kFirstRetry{100};
  static constexpr std::chrono::milliseconds kLongestRetry{2000};

  AudioEngine(AudioSystem& devices, MediaPath& media);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // The devices opened the next time the engine starts from idle (-1: the
  // default device); a running engine keeps the ones it opened.
  void SetDevices(int captureDevice, int playbackDevice);
  int CaptureDevice() const { return captureDevice_; }
  int PlaybackDevice() const { return playbackDevice_; }
  // The chosen devices by product name (Windows-1252; empty: the id given
  // to SetDevices). A start from idle and every reopening after a failure
  // look the names up in the current device list; a name not found means
  // the default device.
  void SetDeviceNames(std::string captureName, std::string playbackName);

  // "EchoCanc".
  void SetEchoCanc(bool on) { echoCanc_.store(on, std::memory_order_relaxed); }

  // Starts the engine in `mode`, or switches a running one:
  // - the current mode: nothing happens, 0;
  // - leaving idle or a tone: the tone cadence starts again;
  // - running: only the mode changes (the devices stay open), 0;
  // - from idle: opens the playback device, queues 80 ms of silence, opens
  //   the capture device and starts the worker with the transmit mute off;
  //   0, or the device error code of the step that failed, after every step
  //   done so far has been undone (the engine stays idle).
  // Mode 0 stops a running engine.
  uint32_t StartAudio(uint16_t mode);
  // Stops a running engine: the worker is told to end and waited for at
  // most the stop time-out (500 ms), then the devices are closed. Nothing
  // when idle.
  void StopAudio();
  // While on, captured audio is neither encoded nor sent (the RTP timestamp
  // stands still) and the echo suppressor is skipped; received audio still
  // plays and queued digits still go out. StartAudio from idle clears it.
  void SetTxMute(bool on) { txMute_.store(on, std::memory_order_relaxed); }
  bool TxMute() const { return txMute_.load(std::memory_order_relaxed); }
  // Whether playback device `device` (-1: the default) would accept 8 kHz,
  // 16-bit, mono, without opening it.
  [[nodiscard]] bool QueryAudioOutput(int device);

  uint16_t Mode() const { return mode_.load(std::memory_order_acquire); }
  // The worker of the current run has not ended (it ends only when the
  // engine stops, or when a failed start tells it to).
  bool WorkerRunning() const { return running_ && !workerDone_.load(); }

  // The health of the current run (kOk when idle); any thread.
  AudioHealth Health() const { return health_.load(std::memory_order_acquire); }
  // The devices of the current run are the default ones although others
  // were chosen (the chosen ones were missing or failed); any thread.
  bool OnDefaultDevice() const { return onDefault_.load(std::memory_order_acquire); }
  // Called on the worker thread whenever Health or OnDefaultDevice changes.
  // Set while idle.
  void SetHealthListener(std::function<void()> listener) { healthListener_ = std::move(listener); }
  // Successful reopenings since the engine started.
  uint64_t Recoveries() const { return recoveries_.load(std::memory_order_relaxed); }

  // The peaks since the last call (or the run's start), and clears them.
  AudioLevels TakePeakLevels();

  // Counters of the current (or last) run: cycles done, and the worker's
  // CPU time in nanoseconds.
  struct Stats {
    uint64_t cycles = 0;
    uint64_t workerCpuNs = 0;
  };
  Stats RunStats() const;

  // For tests: how long StopAudio waits for the worker.
  void SetStopTimeout(std::chrono::milliseconds timeout) { stopTimeout_ = timeout; }
  // For tests: the capture stall that counts as a failure, and how long
  // reopening may fail before the health says kLost. Set while idle.
  void SetStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }
  void SetStartLimit(std::chrono::milliseconds limit) { startLimit_ = limit; }
  void SetLostLimit(std::chrono::milliseconds limit) { lostLimit_ = limit; }

 private:
  void Worker();
  void ToneCycle(uint16_t mode);
  void VoiceCycle(size_t captured);
  // A 10 ms cycle without devices: voice packets of silence leave and the
  // received ones are decoded and dropped.
  void DeviceLessCycle();
  // The worker's recovery: closes the failed devices, then runs the clock
  // itself and reopens them with back-off until the reopened capture hands
  // back a frame (its sample count is returned, the frame in captured_) or
  // the engine stops (-1).
  int Recover();
  // Takes the run's devices away from the window thread and closes them.
  void DropDevices();
  // The chosen devices' ids now (names looked up); true when a chosen name
  // is missing and the default stands in for it.
  bool ChosenIds(int& captureId, int& playbackId);
  // Opens playback (with 80 ms of silence) and capture on the chosen
  // devices, else on the default ones; `onDefault` when the default ones
  // stand in for chosen ones.
  uint32_t OpenDevices(std::unique_ptr<AudioCapture>& capture,
                       std::unique_ptr<AudioPlayback>& playback, bool& onDefault);
  uint32_t OpenPair(int captureId, int playbackId, std::unique_ptr<AudioCapture>& capture,
                    std::unique_ptr<AudioPlayback>& playback);
  void SetHealth(AudioHealth health, bool onDefault);
  // Closes whatever the run has open and forgets the worker.
  void CloseDevices();

  AudioSystem& devices_;
  MediaPath& media_;
  int captureDevice_ = kDefaultAudioDevice;
  int playbackDevice_ = kDefaultAudioDevice;
  std::mutex namesMutex_;  // the names are read by the worker when it reopens
  std::string captureName_;
  std::string playbackName_;
  std::chrono::milliseconds stopTimeout_ = kDefaultStopTimeout;
  std::chrono::milliseconds stallLimit_ = kDefaultStallLimit;
  std::chrono::milliseconds startLimit_ = kDefaultStartLimit;
  std::chrono::milliseconds lostLimit_ = kDefaultLostLimit;
  std::function<void()> healthListener_;
  std::atomic<AudioHealth> health_{AudioHealth::kOk};
  std::atomic<bool> onDefault_{false};
  std::atomic<uint64_t> recoveries_{0};

  std::atomic<uint16_t> mode_{kAudioIdle};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> txMute_{false};
  std::atomic<bool> echoCanc_{false};

  bool running_ = false;  // a run is going on (window thread)
  // The devices of the run. The worker swaps them while it recovers; the
  // window thread aborts the capture to stop the worker. Both under
  // devicesMutex_; the worker uses them without it between swaps.
  std::mutex devicesMutex_;
  std::condition_variable stopCv_;  // wakes a worker pausing between retries
  std::unique_ptr<AudioCapture> capture_;
  std::unique_ptr<AudioPlayback> playback_;
  std::thread worker_;
  std::mutex doneMutex_;
  std::condition_variable doneCv_;
  std::atomic<bool> workerDone_{true};

  // The worker's own state.
  uint64_t playIndex_ = 0;  // playback buffers queued since the devices opened
  std::array<int16_t, kAudioFrameSamples> captured_{};
  std::array<int16_t, kAudioFrameSamples> played_{};
  std::atomic<uint16_t> sendPeak_{0};
  std::atomic<uint16_t> receivePeak_{0};
  std::atomic<uint64_t> cycles_{0};
  std::atomic<uint64_t> cpuNs_{0};
};

}  // namespace zy
