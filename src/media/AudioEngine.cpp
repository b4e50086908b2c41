#include "media/AudioEngine.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <system_error>

namespace zy {
namespace {

// One step above normal: a nice value one lower than the process's. Only
// the worker's own thread is changed; without the right to do so the
// worker runs at normal priority.
void RaiseWorkerPriority() {
  const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, tid);
  if (nice == -1 && errno != 0) return;
  ::setpriority(PRIO_PROCESS, tid, nice - 1);
}

uint64_t ThreadCpuNs() {
  timespec ts{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The loudest absolute sample of a frame.
uint16_t PeakOf(const int16_t* samples, size_t count) {
  int peak = 0;
  for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
  return static_cast<uint16_t>(peak);
}

// Raises `level` to `peak`; the reader may clear it meanwhile.
void RaisePeak(std::atomic<uint16_t>& level, uint16_t peak) {
  uint16_t seen = level.load(std::memory_order_relaxed);
  while (peak > seen && !level.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
  }
}

}  // namespace

AudioEngine::AudioEngine(AudioSystem& devices, MediaPath& media)
    : devices_(devices), media_(media) {}

AudioEngine::~AudioEngine() { StopAudio(); }

void AudioEngine::SetDevices(int captureDevice, int playbackDevice) {
  captureDevice_ = captureDevice;
  playbackDevice_ = playbackDevice;
}

void AudioEngine::SetDeviceNames(std::string captureName, std::string playbackName) {
  std::lock_guard lock(namesMutex_);
  captureName_ = std::move(captureName);
  playbackName_ = std::move(playbackName);
}

bool AudioEngine::QueryAudioOutput(int device) {
  return devices_.QueryFormat(AudioDirection::kPlayback, device);
}

namespace {

// The first device of that kind named `name`, nullopt when none is.
std::optional<int> FindByName(AudioSystem& devices, AudioDirection direction,
                              const std::string& name) {
  const int n = devices.DeviceCount(direction);
  for (int id = 0; id < n; ++id) {
    const auto deviceName = devices.DeviceName(direction, id);
    if (deviceName && *deviceName == name) return id;
  }
  return std::nullopt;
}

}  // namespace

uint32_t AudioEngine::OpenPair(int captureId, int playbackId,
                               std::unique_ptr<AudioCapture>& capture,
                               std::unique_ptr<AudioPlayback>& playback) {
  uint32_t r = devices_.OpenPlayback(playbackId, nullptr, playback);
  if (r != kAudioOk) {
    playback.reset();
    return r;
  }
  // 80 ms of silence before anything else.
  const std::array<int16_t, kAudioFrameSamples> silence{};
  for (int i = 0; i < kPlaybackQueueBuffers; ++i) {
    if (!playback->Queue(silence.data(), silence.size())) {
      playback.reset();
      return kAudioErrFailed;
    }
  }
  r = devices_.OpenCapture(captureId, capture);
  if (r != kAudioOk) {
    capture.reset();
    playback->Reset();
    playback.reset();
    return r;
  }
  return kAudioOk;
}

bool AudioEngine::ChosenIds(int& captureId, int& playbackId) {
  captureId = captureDevice_;
  playbackId = playbackDevice_;
  bool missing = false;
  std::lock_guard lock(namesMutex_);
  if (!captureName_.empty()) {
    const auto id = FindByName(devices_, AudioDirection::kCapture, captureName_);
    captureId = id.value_or(kDefaultAudioDevice);
    missing = missing || !id;
  }
  if (!playbackName_.empty()) {
    const auto id = FindByName(devices_, AudioDirection::kPlayback, playbackName_);
    playbackId = id.value_or(kDefaultAudioDevice);
    missing = missing || !id;
  }
  return missing;
}

uint32_t AudioEngine::OpenDevices(std::unique_ptr<AudioCapture>& capture,
                                  std::unique_ptr<AudioPlayback>& playback, bool& onDefault) {
  int captureId = kDefaultAudioDevice;
  int playbackId = kDefaultAudioDevice;
  const bool missing = ChosenIds(captureId, playbackId);
  const bool chosen = captureId != kDefaultAudioDevice || playbackId != kDefaultAudioDevice;
  uint32_t r = OpenPair(captureId, playbackId, capture, playback);
  onDefault = missing && r == kAudioOk;
  if (r == kAudioOk || !chosen) return r;
  // The chosen devices would not open: the default ones then.
  r = OpenPair(kDefaultAudioDevice, kDefaultAudioDevice, capture, playback);
  onDefault = r == kAudioOk;
  return r;
}

void AudioEngine::SetHealth(AudioHealth health, bool onDefault) {
  const AudioHealth before = health_.exchange(health, std::memory_order_acq_rel);
  const bool wasOnDefault = onDefault_.exchange(onDefault, std::memory_order_acq_rel);
  if ((before != health || wasOnDefault != onDefault) && healthListener_) healthListener_();
}

uint32_t AudioEngine::StartAudio(uint16_t mode) {
  const uint16_t current = Mode();
  if (mode == current) return kAudioOk;
  if (mode == kAudioIdle) {
    StopAudio();
    return kAudioOk;
  }
  // The cadence starts again when the engine leaves idle or a tone; from
  // voice it goes on where the last tone left it. The worker carries the
  // reset out before its next tone frame.
  if (current != kAudioVoice) media_.Tones().RequestCadenceReset();
  if (running_) {
    mode_.store(mode, std::memory_order_release);
    return kAudioOk;
  }

  // The first opening of a call: a failure is reported to the caller
  // (message 332), the default device is not tried behind its back unless
  // the chosen one is missing.
  std::unique_ptr<AudioCapture> capture;
  std::unique_ptr<AudioPlayback> playback;
  int captureId = kDefaultAudioDevice;
  int playbackId = kDefaultAudioDevice;
  const bool missing = ChosenIds(captureId, playbackId);
  const uint32_t r = OpenPair(captureId, playbackId, capture, playback);
  if (r != kAudioOk) return r;
  {
    std::lock_guard lock(devicesMutex_);
    capture_ = std::move(capture);
    playback_ = std::move(playback);
  }
  playIndex_ = kPlaybackQueueBuffers;

  stopping_.store(false);
  txMute_.store(false);
  cycles_.store(0);
  cpuNs_.store(0);
  (void)TakePeakLevels();  // a new run starts from silence
  recoveries_.store(0);
  health_.store(AudioHealth::kOk, std::memory_order_release);
  onDefault_.store(missing, std::memory_order_release);
  mode_.store(mode, std::memory_order_release);
  workerDone_.store(false);
  try {
    worker_ = std::thread([this] { Worker(); });
  } catch (const std::system_error&) {
    workerDone_.store(true);
    mode_.store(kAudioIdle, std::memory_order_release);
    CloseDevices();
    return kAudioErrNoThread;
  }
  running_ = true;
  return kAudioOk;
}

void AudioEngine::StopAudio() {
  if (!running_) return;
  {
    // The worker waits only on the capture device or, while it recovers,
    // on stopCv_: aborting the one and signalling the other ends the wait.
    std::lock_guard lock(devicesMutex_);
    stopping_.store(true);
    if (capture_) capture_->Abort();
  }
  stopCv_.notify_all();
  {
    std::unique_lock lock(doneMutex_);
    doneCv_.wait_for(lock, stopTimeout_, [&] { return workerDone_.load(); });
  }
  CloseDevices();
  mode_.store(kAudioIdle, std::memory_order_release);
  health_.store(AudioHealth::kOk, std::memory_order_release);
  onDefault_.store(false, std::memory_order_release);
}

void AudioEngine::CloseDevices() {
  // Closed in this order even when the worker is late: the capture cannot
  // deliver anything more, and the playback hands back every buffer.
  {
    std::lock_guard lock(devicesMutex_);
    stopping_.store(true);
    if (capture_) capture_->Abort();
    if (playback_) playback_->Reset();
  }
  stopCv_.notify_all();
  // Aborted, the capture device lets the worker out at once, and its cycle
  // never blocks, so this join is short.
  if (worker_.joinable()) worker_.join();
  capture_.reset();
  playback_.reset();
  running_ = false;
}

AudioLevels AudioEngine::TakePeakLevels() {
  return AudioLevels{sendPeak_.exchange(0, std::memory_order_relaxed),
                     receivePeak_.exchange(0, std::memory_order_relaxed)};
}

AudioEngine::Stats AudioEngine::RunStats() const {
  return Stats{cycles_.load(std::memory_order_relaxed), cpuNs_.load(std::memory_order_relaxed)};
}

void AudioEngine::Worker() {
  RaiseWorkerPriority();
  const uint64_t cpuStart = ThreadCpuNs();
  bool started = false;  // the capture has handed back a frame
  for (;;) {
    int n = capture_->ReadFor(captured_.data(), started ? stallLimit_ : startLimit_);
    started = true;
    if (stopping_.load(std::memory_order_acquire)) break;
    if (n < 0 || playback_->Failed()) {
      // A failed or stalled device: the run goes on without devices until
      // they are back; the first frame of the reopened capture comes back.
      n = Recover();
      if (n < 0) break;
    }
    const uint16_t mode = mode_.load(std::memory_order_acquire);
    if (mode == kAudioVoice) {
      VoiceCycle(static_cast<size_t>(n));
    } else if (mode != kAudioIdle) {
      ToneCycle(mode);
    }
    cycles_.fetch_add(1, std::memory_order_relaxed);
    cpuNs_.store(ThreadCpuNs() - cpuStart, std::memory_order_relaxed);
  }
  {
    std::lock_guard lock(doneMutex_);
    workerDone_.store(true);
  }
  doneCv_.notify_all();
}

void AudioEngine::DropDevices() {
  std::unique_ptr<AudioCapture> capture;
  std::unique_ptr<AudioPlayback> playback;
  {
    std::lock_guard lock(devicesMutex_);
    capture = std::move(capture_);
    playback = std::move(playback_);
  }
  // Closed outside the lock: closing may wait for the sound system.
  if (capture) capture->Abort();
  if (playback) playback->Reset();
}

int AudioEngine::Recover() {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  DropDevices();
  SetHealth(AudioHealth::kReconnecting, onDefault_.load(std::memory_order_acquire));

  const auto lostAt = Clock::now() + lostLimit_;
  auto retry = kFirstRetry;
  auto nextTry = Clock::now() + retry;
  auto tick = Clock::now();
  auto openedAt = tick;
  bool onDefault = false;
  for (;;) {
    tick += milliseconds(10);
    if (capture_) {
      // Reopened: the capture's first frame within the stall limit means
      // the devices are back. Until then the worker's clock goes on.
      const auto wait =
          std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(tick - Clock::now()));
      const int n = capture_->ReadFor(captured_.data(), wait);
      if (stopping_.load(std::memory_order_acquire)) return -1;
      const bool failed = n == -1 || playback_->Failed();
      if (!failed && n >= 0) {
        recoveries_.fetch_add(1, std::memory_order_relaxed);
        SetHealth(AudioHealth::kOk, onDefault);
        return n;
      }
      if (failed || Clock::now() - openedAt > startLimit_) {
        DropDevices();
        retry = std::min(retry * 2, kLongestRetry);
        nextTry = Clock::now() + retry;
      }
    } else {
      std::unique_lock lock(devicesMutex_);
      if (stopCv_.wait_until(lock, tick, [&] { return stopping_.load(); })) return -1;
    }
    // A late cycle (a loaded machine, a slow open) goes on from now rather
    // than sending a burst.
    const auto now = Clock::now();
    if (now - tick > milliseconds(100)) tick = now;
    DeviceLessCycle();
    if (now >= lostAt && Health() == AudioHealth::kReconnecting) {
      SetHealth(AudioHealth::kLost, onDefault_.load(std::memory_order_acquire));
    }
    if (capture_ || now < nextTry) continue;

    std::unique_ptr<AudioCapture> capture;
    std::unique_ptr<AudioPlayback> playback;
    if (OpenDevices(capture, playback, onDefault) != kAudioOk) {
      retry = std::min(retry * 2, kLongestRetry);
      nextTry = Clock::now() + retry;
      continue;
    }
    {
      std::lock_guard lock(devicesMutex_);
      if (stopping_.load()) return -1;  // the new devices close on the way out
      capture_ = std::move(capture);
      playback_ = std::move(playback);
    }
    playIndex_ = kPlaybackQueueBuffers;
    openedAt = Clock::now();
  }
}

void AudioEngine::DeviceLessCycle() {
  if (mode_.load(std::memory_order_acquire) != kAudioVoice) return;
  auto cycle = media_.TryVoiceCycle();
  if (!cycle) return;
  cycle->DtmfStep();
  cycle->RtpReceiveAll();
  if (cycle->ReceiveAndDecode(played_.data())) {
    RaisePeak(receivePeak_, PeakOf(played_.data(), played_.size()));
  }
  if (!txMute_.load(std::memory_order_relaxed)) {
    captured_.fill(0);
    cycle->EncodeAndSend(captured_.data(), captured_.size());
  }
}

void AudioEngine::ToneCycle(uint16_t mode) {
  ToneGenerator& tones = media_.Tones();
  while (playIndex_ < playback_->BuffersFinished() + kPlaybackQueueBuffers) {
    tones.AdvanceCadence();
    for (int16_t& s : played_) s = tones.NextToneSample(mode);
    if (!playback_->Queue(played_.data(), played_.size())) break;
    ++playIndex_;
  }
}

void AudioEngine::VoiceCycle(size_t captured) {
  auto cycle = media_.TryVoiceCycle();
  if (!cycle) return;
  cycle->DtmfStep();
  const bool mute = txMute_.load(std::memory_order_relaxed);
  const bool echo = echoCanc_.load(std::memory_order_relaxed);
  while (playIndex_ < playback_->BuffersFinished() + kPlaybackQueueBuffers) {
    cycle->RtpReceiveAll();
    const bool decoded = cycle->ReceiveAndDecode(played_.data());
    if (decoded) RaisePeak(receivePeak_, PeakOf(played_.data(), played_.size()));
    if (decoded && !mute && echo) {
      cycle->EchoSuppressor(played_.data(), captured_.data(), captured);
    }
    if (!playback_->Queue(played_.data(), played_.size())) break;
    ++playIndex_;
  }
  if (!mute) {
    RaisePeak(sendPeak_, PeakOf(captured_.data(), captured));
    cycle->EncodeAndSend(captured_.data(), captured);
  }
}

}  // namespace zy
