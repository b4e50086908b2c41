/*
 * Implements the virtual sound device and the system that lists such devices. Capture and Playback
 * objects register themselves in the device under its mutex, and Tick, driven by the ClockLoop
 * thread or by Step and Advance, first mixes one frame from each registered playback into the
 * recording and the file, then produces one capture frame and queues it for the reader. Readers,
 * the stepping thread and the clock coordinate through reader_ and three condition variables:
 * captureCv_ wakes readers on a frame or abort, stepCv_ wakes Step on reader changes, and clockCv_
 * wakes the clock on quit, a taken frame or an unregistration.
 */
#include "platform/VirtualAudioDevice.h"
#include "media/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zy {
namespace {

using namespace std::chrono_literals;

// Step never waits longer than this for the reader; a reader that takes it
// is broken, and the test that steps it fails on what it then sees.
constexpr auto kStepGuard = 5s;
// One tick is one frame's worth of time; ClockLoop moves its deadline forward by this much per
// loop.
constexpr auto kTick = 10ms;
// At 10 ms a tick, 100 idle ticks make the one second without any open capture or playback after
// which ClockLoop ends.
constexpr int kIdleTicksBeforeClockEnds = 100;

// Playbacks are summed in 32 bits, and this clips the sum to 16 bits, e.g. 30000 + 10000 = 40000
// becomes 32767.
int16_t Saturate(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Strips only spaces and tabs, not other whitespace.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Generators and files

CaptureGenerator SineGenerator(double hz, int16_t peak) {
  // Phase increment per sample in radians, 2π·hz/rate, with acos(-1) giving π; at 1000 Hz and 8000
  // samples/s it is π/4, eight samples per period.
  const double step = 2.0 * std::acos(-1.0) * hz / kAudioSampleRate;
  // phase lives in the mutable lambda, so it carries over between calls and the sine continues
  // without a jump at frame edges.
  return [step, peak, phase = 0.0](int16_t* samples, size_t count) mutable {
    for (size_t i = 0; i < count; ++i) {
      samples[i] = static_cast<int16_t>(std::lround(peak * std::sin(phase)));
      phase += step;
      // One subtraction keeps phase within a period as long as step is below 2π, which
      // ParseVirtualAudioSpec's limit of half the rate ensures.
      if (phase > 2.0 * std::acos(-1.0)) phase -= 2.0 * std::acos(-1.0);
    }
  };
}

CaptureGenerator SamplesGenerator(std::vector<int16_t> samples, bool loop) {
  // The samples move into the lambda; pos carries over between calls.
  return [data = std::move(samples), loop, pos = size_t{0}](int16_t* out, size_t count) mutable {
    for (size_t i = 0; i < count; ++i) {
      // Rewinds only when looping over non-empty data, so an empty vector gives silence rather
      // than a rewind on every sample.
      if (pos >= data.size() && loop && !data.empty()) pos = 0;
      out[i] = pos < data.size() ? data[pos++] : int16_t{0};
    }
  };
}

// Starts from a default VirtualAudioConfig and sets one field per option, so a repeated option
// replaces the earlier one; the first bad option ends parsing with nothing returned.
std::optional<VirtualAudioConfig> ParseVirtualAudioSpec(std::string_view text, std::string& error) {
  VirtualAudioConfig config;
  text = Trim(text);
  // The "virtual" prefix is optional; after it only the end of text or ':' may follow, so
  // "virtualx" is rejected and a bare "virtual" yields the defaults.
  if (text.starts_with("virtual")) {
    text.remove_prefix(7);
    if (!text.empty() && text.front() != ':') {
      error = "expected ':' after \"virtual\"";
      return std::nullopt;
    }
  }
  while (!text.empty()) {
    // The option runs to the next ':' and text keeps that ':' for the next pass to drop; in
    // "loop::name=A" the empty middle segment is skipped at the continue.
    if (text.front() == ':') text.remove_prefix(1);
    const size_t end = text.find(':');
    const std::string_view option = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    if (option.empty()) continue;
    const size_t eq = option.find('=');
    const std::string_view key = option.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view{} : option.substr(eq + 1);
    // loop takes no value: "loop=1" matches no branch and is reported as an unknown option.
    if (key == "loop" && eq == std::string_view::npos) {
      config.loopCapture = true;
    } else if (key == "capture" && !value.empty()) {
      config.captureFile = std::string(value);
    } else if (key == "playback" && !value.empty()) {
      config.playbackFile = std::string(value);
    } else if (key == "name" && !value.empty()) {
      config.name = std::string(value);
    } else if (key == "clock" && (value == "realtime" || value == "stepped")) {
      config.clock = value == "stepped" ? VirtualClock::kStepped : VirtualClock::kRealTime;
    } else if (key == "tone" && !value.empty()) {
      // strtod needs a nul-terminated string, hence the copy into v.
      char* endp = nullptr;
      const std::string v(value);
      const double hz = std::strtod(v.c_str(), &endp);
      // Rejects text with no number, trailing characters ("440Hz" stops at 'H') and values outside
      // (0, rate/2); the negated test also rejects NaN.
      if (endp == v.c_str() || *endp != '\0' || !(hz > 0 && hz < kAudioSampleRate / 2.0)) {
        error = "tone=" + v + ": a frequency between 0 and 4000 Hz is needed";
        return std::nullopt;
      }
      // A tone is heard only without a capture file, since ProduceCaptureFrame prefers the file.
      config.generator = SineGenerator(hz, 8192);
    } else {
      error = "unknown option \"" + std::string(option) + "\"";
      return std::nullopt;
    }
  }
  return config;
}

// ---------------------------------------------------------------------------
// Capture and playback of the virtual device

class VirtualAudioDevice::Capture : public AudioCapture {
 public:
  explicit Capture(VirtualAudioDevice& device) : device_(device) {}
  // Unregistering clears the reader state and wakes Step and the clock, which then stop waiting on
  // this capture.
  ~Capture() override { device_.Unregister(this); }

  int Read(int16_t* samples) override { return ReadFor(samples, std::chrono::milliseconds::max()); }
  // The stepped clock has no time of its own: there a read waits for the
  // next step however long it takes, and never times out.
  int ReadFor(int16_t* samples, std::chrono::milliseconds limit) override {
    // Marking the reader waiting before blocking is what lets Step tick: it waits for kWaiting
    // before each Tick, and for kWaiting with an empty queue after it.
    std::unique_lock lock(device_.mutex_);
    device_.reader_ = ReaderState::kWaiting;
    device_.stepCv_.notify_all();
    // A read ends on a queued frame, an abort, or an injected failure.
    auto ready = [&] { return count_ > 0 || aborted_ || failed_; };
    if (limit == std::chrono::milliseconds::max() ||
        device_.config_.clock == VirtualClock::kStepped) {
      device_.captureCv_.wait(lock, ready);
    } else if (!device_.captureCv_.wait_for(lock, limit, ready)) {
      device_.reader_ = ReaderState::kBusy;
      return kCaptureTimedOut;
    }
    // Abort and failure are checked before the queue, so frames still queued are not returned;
    // kGone lets Step stop waiting for this reader.
    if (aborted_ || failed_) {
      device_.reader_ = ReaderState::kGone;
      device_.stepCv_.notify_all();
      return -1;
    }
    std::memcpy(samples, frames_[head_].data(), kAudioFrameSamples * sizeof(int16_t));
    // Frames leave in arrival order from head_.
    head_ = (head_ + 1) % kCaptureQueueBuffers;
    --count_;
    device_.reader_ = ReaderState::kBusy;
    // Taking a frame can release a clock that ClockLoop holds while Full() is true.
    device_.clockCv_.notify_all();
    return static_cast<int>(kAudioFrameSamples);
  }

  void Abort() override {
    std::lock_guard lock(device_.mutex_);
    // aborted_ is never cleared, so every later read of this capture returns -1 at once.
    aborted_ = true;
    device_.captureCv_.notify_all();
    // The clock is woken because Full() turns false once aborted_ is set.
    device_.clockCv_.notify_all();
  }

  uint64_t Overruns() const override { return overruns_.load(); }

  // With the device's mutex held.
  void Deliver(const int16_t* frame) {
    // After a failure nothing more is queued.
    if (failed_) return;
    // A full queue drops the new frame, keeps the older ones and counts an overrun; Advance, which
    // ticks without waiting for the reader, can get here.
    if (count_ == kCaptureQueueBuffers) {
      overruns_.fetch_add(1);
      return;
    }
    // The free slot follows the queued ones: with four buffers, head_ 3 and count_ 2 write slot 1.
    std::memcpy(frames_[(head_ + count_) % kCaptureQueueBuffers].data(), frame,
                kAudioFrameSamples * sizeof(int16_t));
    ++count_;
  }
  void Fail() { failed_ = true; }
  // ReaderSettled uses this to tell whether the reader has taken every delivered frame.
  int Waiting() const { return count_; }
  // Four frames wait for a reader that is still reading.
  bool Full() const { return count_ == kCaptureQueueBuffers && !aborted_ && !failed_; }

 private:
  VirtualAudioDevice& device_;
  std::array<std::array<int16_t, kAudioFrameSamples>, kCaptureQueueBuffers> frames_{};
  int head_ = 0;
  int count_ = 0;
  bool aborted_ = false;
  bool failed_ = false;
  std::atomic<uint64_t> overruns_{0};
};

class VirtualAudioDevice::Playback : public AudioPlayback {
 public:
  // source_ may be null; then frames come from Queue.
  Playback(VirtualAudioDevice& device, AudioFrameSource* source)
      : device_(device), source_(source) {}
  ~Playback() override { device_.Unregister(this); }

  // Under the device mutex, so Queue and Tick do not race on count_.
  bool Queue(const int16_t* samples, size_t count) override {
    std::lock_guard lock(device_.mutex_);
    // False when every buffer still holds an unplayed frame; the caller must retry after a tick.
    if (count_ == kPlaybackQueueBuffers) return false;
    Buffer& b = buffers_[(head_ + count_) % kPlaybackQueueBuffers];
    // A longer buffer is cut to one frame; a shorter one is padded with silence when played.
    b.length = std::min(count, kAudioFrameSamples);
    std::memcpy(b.samples.data(), samples, b.length * sizeof(int16_t));
    ++count_;
    return true;
  }
  uint64_t BuffersFinished() const override { return finished_.load(std::memory_order_acquire); }
  void Reset() override {
    std::lock_guard lock(device_.mutex_);
    // Discarded buffers count as finished, so BuffersFinished still grows by one for every buffer
    // Queue accepted.
    finished_.fetch_add(static_cast<uint64_t>(count_), std::memory_order_release);
    count_ = 0;
  }
  uint64_t Underruns() const override { return underruns_.load(); }
  bool Failed() const override { return failed_.load(); }
  // Only sets the flag; Play goes on as before.
  void Fail() { failed_.store(true); }

  // With the device's mutex held: the frame played in this tick.
  void Play(int16_t* frame) {
    // With a frame source the queue is ignored and no underrun is ever counted.
    if (source_ != nullptr) {
      source_->FillFrame(frame, kAudioFrameSamples);
      return;
    }
    // An empty queue plays silence and counts one underrun per tick.
    if (count_ == 0) {
      std::fill_n(frame, kAudioFrameSamples, int16_t{0});
      underruns_.fetch_add(1);
      return;
    }
    const Buffer& b = buffers_[head_];
    std::memcpy(frame, b.samples.data(), b.length * sizeof(int16_t));
    std::fill(frame + b.length, frame + kAudioFrameSamples, int16_t{0});
    head_ = (head_ + 1) % kPlaybackQueueBuffers;
    --count_;
    finished_.fetch_add(1, std::memory_order_release);
  }

 private:
  struct Buffer {
    size_t length = 0;
    std::array<int16_t, kAudioFrameSamples> samples{};
  };
  VirtualAudioDevice& device_;
  AudioFrameSource* source_;
  std::array<Buffer, kPlaybackQueueBuffers> buffers_{};
  int head_ = 0;
  int count_ = 0;
  std::atomic<uint64_t> finished_{0};
  std::atomic<uint64_t> underruns_{0};
  std::atomic<bool> failed_{false};
};

// ---------------------------------------------------------------------------
// The device

void VirtualAudioDevice::SoundFileCloser::operator()(void* file) const {
  // The header keeps the handle as void* without including sndfile.h; it is cast back here.
  sf_close(static_cast<SNDFILE*>(file));
}

// Both files are opened once here; a failure is kept in fileError_, and opens of that side then
// fail with kAudioErrFailed.
VirtualAudioDevice::VirtualAudioDevice(VirtualAudioConfig config)
    : config_(std::move(config)), acceptsFormat_(config_.acceptsFormat) {
  if (!config_.captureFile.empty()) {
    std::string error;
    if (auto samples = ReadSoundFile(config_.captureFile, error)) {
      captureSamples_ = std::move(*samples);
      haveCaptureFile_ = true;
    } else {
      fileError_ = error;
    }
  }
  if (!config_.playbackFile.empty()) {
    SF_INFO info{};
    info.samplerate = kAudioSampleRate;
    info.channels = 1;
    // The written format matches what Tick writes: one channel of 16-bit samples at the device
    // rate.
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(config_.playbackFile.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
      // Only the first error is kept, so a capture file error wins over a playback one.
      if (fileError_.empty()) fileError_ = config_.playbackFile + ": " + sf_strerror(nullptr);
    } else {
      // The header follows every write, so the file is whole at any moment.
      sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
      playbackFile_.reset(file);
    }
  }
}

VirtualAudioDevice::~VirtualAudioDevice() {
  {
    std::lock_guard lock(mutex_);
    // quit_ is set under the mutex so a clock waiting on its deadline or on a full capture queue
    // sees it when woken.
    quit_ = true;
    clockCv_.notify_all();
  }
  // Joined outside the lock, because ClockLoop needs the mutex to notice quit_ and return.
  if (clock_.joinable()) clock_.join();
}

uint32_t VirtualAudioDevice::OpenCapture(std::unique_ptr<AudioCapture>& out) {
  std::lock_guard lock(mutex_);
  if (failCaptureOpen_ != kAudioOk) {
    // exchange returns the injected code and resets it, so the fault hits only the next open; it
    // is checked before any other reason to fail.
    return std::exchange(failCaptureOpen_, kAudioOk);
  }
  if (!acceptsFormat_) return kAudioErrBadFormat;
  if (!config_.captureFile.empty() && !haveCaptureFile_) return kAudioErrFailed;
  if (capture_ != nullptr) return kAudioErrBusy;
  auto capture = std::make_unique<Capture>(*this);
  capture_ = capture.get();
  // Each open resets the reader state and restarts the capture file from its start; the first
  // frame comes with the next Tick after the tick count recorded here.
  reader_ = ReaderState::kNone;
  capturePosition_ = 0;
  captureOpenedAt_ = ticks_;
  ++captureOpens_;
  // Starts the real-time clock if it is not running; a stepped device only moves on Step or
  // Advance.
  EnsureClock();
  out = std::move(capture);
  return kAudioOk;
}

uint32_t VirtualAudioDevice::OpenPlayback(AudioFrameSource* source,
                                          std::unique_ptr<AudioPlayback>& out) {
  std::lock_guard lock(mutex_);
  if (failPlaybackOpen_ != kAudioOk) {
    return std::exchange(failPlaybackOpen_, kAudioOk);
  }
  if (!acceptsFormat_) return kAudioErrBadFormat;
  if (!config_.playbackFile.empty() && !playbackFile_) return kAudioErrFailed;
  // The first free slot among kMaxPlaybacks; none free means busy.
  auto slot = std::find(playbacks_.begin(), playbacks_.end(), nullptr);
  if (slot == playbacks_.end()) return kAudioErrBusy;
  auto playback = std::make_unique<Playback>(*this, source);
  *slot = playback.get();
  playbackOpenedAt_ = ticks_;
  ++playbackOpens_;
  EnsureClock();
  out = std::move(playback);
  return kAudioOk;
}

void VirtualAudioDevice::Unregister(Capture* capture) {
  std::lock_guard lock(mutex_);
  // Cleared only if this capture is still the registered one.
  if (capture_ == capture) {
    capture_ = nullptr;
    reader_ = ReaderState::kNone;
  }
  // Step waiting on this reader and a clock held by a full queue both recheck now that capture_
  // may be null.
  stepCv_.notify_all();
  clockCv_.notify_all();
}

void VirtualAudioDevice::Unregister(Playback* playback) {
  std::lock_guard lock(mutex_);
  for (auto& p : playbacks_) {
    // Frees the slot for a later OpenPlayback.
    if (p == playback) p = nullptr;
  }
}

// capturePosition_ carries over between ticks and is reset by each OpenCapture; a loaded file
// takes precedence over the generator.
void VirtualAudioDevice::ProduceCaptureFrame(int16_t* frame) {
  if (haveCaptureFile_) {
    for (size_t i = 0; i < kAudioFrameSamples; ++i) {
      if (capturePosition_ >= captureSamples_.size() && config_.loopCapture) capturePosition_ = 0;
      frame[i] =
          capturePosition_ < captureSamples_.size() ? captureSamples_[capturePosition_++] : 0;
    }
  } else if (config_.generator) {
    config_.generator(frame, kAudioFrameSamples);
  } else {
    std::fill_n(frame, kAudioFrameSamples, int16_t{0});
  }
}

// Runs with mutex_ held, from ClockLoop, Step or Advance.
void VirtualAudioDevice::Tick() {
  ++ticks_;
  bool playing = false;
  std::array<int32_t, kAudioFrameSamples> mix{};
  for (Playback* p : playbacks_) {
    if (p == nullptr) continue;
    playing = true;
    std::array<int16_t, kAudioFrameSamples> frame;
    p->Play(frame.data());
    for (size_t i = 0; i < kAudioFrameSamples; ++i) mix[i] += frame[i];
  }
  // Nothing is recorded or written for ticks without an open playback, so the recording only
  // covers time when something was playing.
  if (playing) {
    std::array<int16_t, kAudioFrameSamples> out;
    for (size_t i = 0; i < kAudioFrameSamples; ++i) out[i] = Saturate(mix[i]);
    if (config_.keepRecording) recording_.insert(recording_.end(), out.begin(), out.end());
    if (playbackFile_) {
      sf_write_short(static_cast<SNDFILE*>(playbackFile_.get()), out.data(),
                     static_cast<sf_count_t>(out.size()));
    }
  }
  // While stalled no frame is produced, so the capture file resumes where it stopped.
  if (capture_ != nullptr && !captureStalled_) {
    // Countdown: FailCaptureAfter(2) delivers on the next two ticks; on the third, Fail is set,
    // that tick's frame is produced but Deliver drops it, and the reader's next wait returns -1
    // even with frames still queued.
    if (captureFailsAfter_) {
      if (*captureFailsAfter_ == 0) {
        capture_->Fail();
        captureFailsAfter_.reset();
      } else {
        --*captureFailsAfter_;
      }
    }
    std::array<int16_t, kAudioFrameSamples> frame;
    ProduceCaptureFrame(frame.data());
    capture_->Deliver(frame.data());
    // Wakes a reader blocked in ReadFor.
    captureCv_.notify_all();
  }
}

bool VirtualAudioDevice::ReaderSettled() const {
  // Settled with no capture or a reader that has stopped; otherwise the reader must be blocked
  // again with nothing queued, which a stalled capture satisfies at once.
  if (capture_ == nullptr || reader_ == ReaderState::kGone) return true;
  return reader_ == ReaderState::kWaiting && capture_->Waiting() == 0;
}

// Each wait is bounded by kStepGuard and its result is ignored, so a stuck reader delays Step but
// does not hang it.
void VirtualAudioDevice::Step(int ticks) {
  std::unique_lock lock(mutex_);
  for (int i = 0; i < ticks; ++i) {
    // Before a tick, the reader must be blocked in a read, or there must be no reader to wait for.
    stepCv_.wait_for(lock, kStepGuard, [&] {
      return capture_ == nullptr || reader_ == ReaderState::kWaiting ||
             reader_ == ReaderState::kGone;
    });
    Tick();
    stepCv_.wait_for(lock, kStepGuard, [&] { return ReaderSettled(); });
  }
}

void VirtualAudioDevice::Advance(int ticks) {
  std::lock_guard lock(mutex_);
  // No waiting, so a reader that falls four frames behind loses frames as overruns.
  for (int i = 0; i < ticks; ++i) Tick();
}

uint64_t VirtualAudioDevice::Ticks() const {
  std::lock_guard lock(mutex_);
  return ticks_;
}

std::vector<int16_t> VirtualAudioDevice::Recording() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller can use it while ticks go on.
  return recording_;
}

void VirtualAudioDevice::ClearRecording() {
  std::lock_guard lock(mutex_);
  recording_.clear();
}

uint64_t VirtualAudioDevice::CaptureOpenedAtTick() const {
  std::lock_guard lock(mutex_);
  return captureOpenedAt_;
}

uint64_t VirtualAudioDevice::PlaybackOpenedAtTick() const {
  std::lock_guard lock(mutex_);
  return playbackOpenedAt_;
}

int VirtualAudioDevice::OpenCaptures() const {
  std::lock_guard lock(mutex_);
  // One capture at most, so 0 or 1.
  return capture_ != nullptr ? 1 : 0;
}

int VirtualAudioDevice::OpenPlaybacks() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(playbacks_.begin(), playbacks_.end(),
                                        [](const Playback* p) { return p != nullptr; }));
}

int VirtualAudioDevice::CaptureOpens() const {
  std::lock_guard lock(mutex_);
  return captureOpens_;
}

int VirtualAudioDevice::PlaybackOpens() const {
  std::lock_guard lock(mutex_);
  return playbackOpens_;
}

void VirtualAudioDevice::FailNextOpen(AudioDirection direction, uint32_t code) {
  std::lock_guard lock(mutex_);
  (direction == AudioDirection::kCapture ? failCaptureOpen_ : failPlaybackOpen_) = code;
}

void VirtualAudioDevice::StallCapture(bool stalled) {
  std::lock_guard lock(mutex_);
  captureStalled_ = stalled;
}

void VirtualAudioDevice::FailPlaybacks() {
  std::lock_guard lock(mutex_);
  for (Playback* p : playbacks_) {
    // Affects only playbacks open now; later opens are not failed.
    if (p != nullptr) p->Fail();
  }
}

void VirtualAudioDevice::FailCaptureAfter(uint64_t frames) {
  std::lock_guard lock(mutex_);
  captureFailsAfter_ = frames;
}

void VirtualAudioDevice::EnsureClock() {
  // Called with mutex_ held from the opens; does nothing for a stepped device or while the clock
  // runs.
  if (config_.clock != VirtualClock::kRealTime || clockRunning_) return;
  // A clock that ended for lack of devices has left the mutex for good.
  if (clock_.joinable()) clock_.join();
  clockRunning_ = true;
  // The new thread blocks on mutex_ until the opener releases it.
  clock_ = std::thread([this] { ClockLoop(); });
}

void VirtualAudioDevice::ClockLoop() {
  std::unique_lock lock(mutex_);
  // Ticks follow a deadline that advances by kTick, so time spent in Tick does not add up as
  // drift.
  auto next = std::chrono::steady_clock::now();
  int idle = 0;
  while (!quit_) {
    next += kTick;
    // The predicate makes the wait end early only on quit_; spurious wakeups go back to waiting.
    clockCv_.wait_until(lock, next, [&] { return quit_; });
    if (quit_) break;
    const bool open =
        capture_ != nullptr || std::any_of(playbacks_.begin(), playbacks_.end(),
                                           [](const Playback* p) { return p != nullptr; });
    if (!open) {
      // The thread ends after 100 ticks in a row with nothing open and clears clockRunning_, so
      // the next open starts a new one.
      if (++idle >= kIdleTicksBeforeClockEnds) break;
      continue;
    }
    idle = 0;
    // A reader four frames behind holds the clock rather than lose frames.
    clockCv_.wait(lock, [&] { return quit_ || capture_ == nullptr || !capture_->Full(); });
    if (quit_) break;
    Tick();
    // After a stall (a loaded machine, a held clock) the clock goes on from
    // now rather than catching up in a burst.
    const auto now = std::chrono::steady_clock::now();
    // If a tick due at T runs at T+35 ms, next becomes T+35 ms and the following tick comes 10 ms
    // later instead of three ticks at once.
    if (now - next > kTick) next = now;
  }
  // Still under the lock, where EnsureClock reads it.
  clockRunning_ = false;
}

// ---------------------------------------------------------------------------
// A system of virtual devices

VirtualAudioDevice& VirtualAudioSystem::AddDevice(VirtualAudioConfig config) {
  // Held by unique_ptr, so references returned here stay valid as the vector grows.
  devices_.push_back(std::make_unique<VirtualAudioDevice>(std::move(config)));
  // Kept parallel to devices_, one flag per index.
  nameUnreadable_.push_back(false);
  return *devices_.back();
}

VirtualAudioDevice* VirtualAudioSystem::Find(int id) {
  // kDefaultAudioDevice maps to index 0; with no devices the range check then returns null.
  if (id == kDefaultAudioDevice) id = 0;
  if (id < 0 || static_cast<size_t>(id) >= devices_.size()) return nullptr;
  return devices_[static_cast<size_t>(id)].get();
}

// The same list serves both directions.
int VirtualAudioSystem::DeviceCount(AudioDirection) { return static_cast<int>(devices_.size()); }

int VirtualAudioSystem::DefaultDevice(AudioDirection) {
  return devices_.empty() ? kDefaultAudioDevice : 0;
}

std::optional<std::string> VirtualAudioSystem::DeviceName(AudioDirection, int id) {
  // Unlike Find, kDefaultAudioDevice is not mapped here and gives no name.
  if (id < 0 || static_cast<size_t>(id) >= devices_.size() ||
      nameUnreadable_[static_cast<size_t>(id)]) {
    return std::nullopt;
  }
  return devices_[static_cast<size_t>(id)]->Name();
}

bool VirtualAudioSystem::QueryFormat(AudioDirection, int id) {
  VirtualAudioDevice* d = Find(id);
  return d != nullptr && d->AcceptsFormat();
}

uint32_t VirtualAudioSystem::OpenCapture(int id, std::unique_ptr<AudioCapture>& out) {
  VirtualAudioDevice* d = Find(id);
  // An unknown id gives kAudioErrBadDevice.
  return d != nullptr ? d->OpenCapture(out) : kAudioErrBadDevice;
}

uint32_t VirtualAudioSystem::OpenPlayback(int id, AudioFrameSource* source,
                                          std::unique_ptr<AudioPlayback>& out) {
  VirtualAudioDevice* d = Find(id);
  return d != nullptr ? d->OpenPlayback(source, out) : kAudioErrBadDevice;
}

void VirtualAudioSystem::SetNameUnreadable(int id, bool unreadable) {
  // at() throws std::out_of_range for an id that was never added.
  nameUnreadable_.at(static_cast<size_t>(id)) = unreadable;
}

}  // namespace zy
