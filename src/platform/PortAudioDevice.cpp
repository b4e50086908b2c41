/*
 * Provides the sound card backend on PortAudio. A PortAudioSystem initialises the library for its
 * lifetime. A device id is a position in the filtered list of PortAudio devices that have channels
 * in the wanted direction, or kDefaultAudioDevice for PortAudio's default. Opening a device builds
 * a PaCapture or PaPlayback that starts a mono 16-bit stream of kAudioFrameSamples frames. The
 * stream's callback trades whole frames with the reader or producer through a single-producer,
 * single-consumer ring of free-running counters. Stream opening and format probing are serialised
 * by one process-wide mutex, with standard error silenced while they run.
 */
#include "platform/PortAudioDevice.h"

#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <semaphore>

#include "base/Cp1252.h"
#include "platform/SoundLibraryLog.h"

namespace zy {
namespace {

// A capture device that delivers nothing for this long has failed.
constexpr auto kCaptureSilenceLimit = std::chrono::milliseconds(2000);

// Keeps standard error quiet while PortAudio probes and opens devices: the
// libraries below it report through SoundLibraryLog, but PortAudio's own
// failure lines ("Expression ... failed") can only be kept off this way.
class QuietStandardError {
 public:
  // Any value of ZYPHONE_AUDIO_DEBUG, even empty, leaves standard error alone; the flush sends
  // text already buffered to the real stream before the swap.
  QuietStandardError() {
    if (std::getenv("ZYPHONE_AUDIO_DEBUG") != nullptr) return;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If either descriptor cannot be had, standard error is left as it was and the destructor does
    // nothing.
    if (saved_ < 0 || null < 0) {
      if (null >= 0) ::close(null);
      Restore();
      return;
    }
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStandardError() { Restore(); }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  // Safe to call twice: saved_ is -1 after the first restore, so the destructor is then a no-op.
  void Restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
};

// PortAudio's probing is not safe to run from two threads at once.
std::mutex& PaMutex() {
  // A function-local static, built on first use, so it exists before any stream is opened.
  static std::mutex m;
  return m;
}

// paInvalidDevice maps to kAudioErrBadDevice and paDeviceUnavailable to kAudioErrBusy; any code
// not listed becomes kAudioErrFailed.
uint32_t ErrorCode(PaError e) {
  switch (e) {
    case paNoError:
      return kAudioOk;
    case paInvalidDevice:
    case paDeviceUnavailable:
      return e == paInvalidDevice ? kAudioErrBadDevice : kAudioErrBusy;
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paInvalidChannelCount:
      return kAudioErrBadFormat;
    case paNotInitialized:
      return kAudioErrNoDriver;
    default:
      return kAudioErrFailed;
  }
}

// Mono paInt16 in one direction; when PortAudio has no info for the index, a latency of 0.05 s is
// used instead of the device's low default.
PaStreamParameters Parameters(int paIndex, bool input) {
  PaStreamParameters p{};
  p.device = paIndex;
  p.channelCount = 1;
  p.sampleFormat = paInt16;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(paIndex);
  p.suggestedLatency = info != nullptr
                           ? (input ? info->defaultLowInputLatency : info->defaultLowOutputLatency)
                           : 0.05;
  p.hostApiSpecificStreamInfo = nullptr;
  return p;
}

// Abort rather than stop, so queued audio is dropped instead of played out before the close.
struct StreamCloser {
  void operator()(PaStream* s) const {
    Pa_AbortStream(s);
    Pa_CloseStream(s);
  }
};
using StreamHandle = std::unique_ptr<PaStream, StreamCloser>;

// Opens a 10 ms mono stream in one direction and starts it; `stream` holds
// it only when both steps worked.
uint32_t OpenStream(StreamHandle& stream, const PaStreamParameters* in,
                    const PaStreamParameters* out, PaStreamCallback* callback, void* user) {
  // The lock and the quiet stderr cover only the open; starting the stream runs outside them.
  PaStream* s = nullptr;
  PaError e;
  {
    std::lock_guard lock(PaMutex());
    QuietStandardError quiet;
    e = Pa_OpenStream(&s, in, out, kAudioSampleRate, kAudioFrameSamples, paClipOff, callback, user);
  }
  if (e != paNoError) return ErrorCode(e);
  // The stream is held before it is started, so a failed start closes it through reset instead of
  // leaking it.
  stream.reset(s);
  e = Pa_StartStream(s);
  if (e != paNoError) {
    stream.reset();
    return ErrorCode(e);
  }
  return kAudioOk;
}

class PaCapture : public AudioCapture {
 public:
  // Read treats kCaptureSilenceLimit (2000 ms) with no frame as a failed device and returns -1,
  // while ReadFor passes kCaptureTimedOut up so the caller can choose its own limit.
  int Read(int16_t* samples) override {
    const int n = ReadFor(samples, kCaptureSilenceLimit);
    return n == kCaptureTimedOut ? -1 : n;
  }
  int ReadFor(int16_t* samples, std::chrono::milliseconds limit) override {
    if (aborted_.load(std::memory_order_acquire)) return -1;
    // Each permit stands for one filled frame. Abort adds one extra permit to wake a waiting
    // reader, which is why aborted_ is checked again after the wait.
    if (!ready_.try_acquire_for(limit)) return kCaptureTimedOut;
    if (aborted_.load(std::memory_order_acquire)) return -1;
    // tail_ is written only by this reader, so a relaxed load reads its own last store.
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    std::memcpy(samples, frames_[tail % kCaptureQueueBuffers].data(),
                kAudioFrameSamples * sizeof(int16_t));
    tail_.store(tail + 1, std::memory_order_release);
    return static_cast<int>(kAudioFrameSamples);
  }
  void Abort() override {
    // exchange lets only the first Abort release, so the permits never pass kCaptureQueueBuffers +
    // 1: at most one per stored frame, plus this one.
    if (!aborted_.exchange(true)) ready_.release();
  }
  uint64_t Overruns() const override { return overruns_.load(); }

  uint32_t Start(int paIndex) {
    const PaStreamParameters in = Parameters(paIndex, true);
    return OpenStream(stream_, &in, nullptr, &PaCapture::Callback, this);
  }
  ~PaCapture() override { stream_.reset(); }

 private:
  static int Callback(const void* input, void*, unsigned long frames,
                      const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
    auto* self = static_cast<PaCapture*>(user);
    self->Deliver(static_cast<const int16_t*>(input), frames);
    return paContinue;
  }
  // Unsigned subtraction gives the number of unread frames even after the counters wrap: head 2
  // and tail 4294967294 give 4. When the ring is full the new frame is dropped and counted; frames
  // already queued are kept.
  void Deliver(const int16_t* input, unsigned long frames) {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kCaptureQueueBuffers) {
      overruns_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    auto& f = frames_[head % kCaptureQueueBuffers];
    // A longer callback buffer is cut to one frame, a shorter one is padded with zeros, and a null
    // input yields a frame of silence.
    const size_t n = std::min<size_t>(frames, kAudioFrameSamples);
    if (input != nullptr) {
      std::memcpy(f.data(), input, n * sizeof(int16_t));
    } else {
      std::fill_n(f.data(), n, int16_t{0});
    }
    std::fill(f.begin() + static_cast<std::ptrdiff_t>(n), f.end(), int16_t{0});
    // The frame is published before the permit is released, so the reader never copies a slot that
    // is still being filled.
    head_.store(head + 1, std::memory_order_release);
    ready_.release();
  }

  std::array<std::array<int16_t, kAudioFrameSamples>, kCaptureQueueBuffers> frames_{};
  std::atomic<uint32_t> head_{0};  // written by the callback
  std::atomic<uint32_t> tail_{0};  // written by the reader
  std::counting_semaphore<kCaptureQueueBuffers + 1> ready_{0};
  std::atomic<bool> aborted_{false};
  std::atomic<uint64_t> overruns_{0};
  StreamHandle stream_;
};

class PaPlayback : public AudioPlayback {
 public:
  explicit PaPlayback(AudioFrameSource* source) : source_(source) {}
  ~PaPlayback() override { stream_.reset(); }

  // Returns false while kPlaybackQueueBuffers frames are still unplayed. Samples past one frame
  // are dropped, and a short buffer plays out with zeros after it.
  bool Queue(const int16_t* samples, size_t count) override {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) >= kPlaybackQueueBuffers) return false;
    Buffer& b = buffers_[head % kPlaybackQueueBuffers];
    b.length = std::min(count, kAudioFrameSamples);
    std::memcpy(b.samples.data(), samples, b.length * sizeof(int16_t));
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  uint64_t BuffersFinished() const override { return finished_.load(std::memory_order_acquire); }
  // Dropped buffers are counted as finished, so BuffersFinished still reaches the number queued:
  // with 5 queued and 2 played it rises by 3.
  void Reset() override {
    // The stream is stopped first, so the callback no longer runs.
    if (stream_) Pa_AbortStream(stream_.get());
    const uint32_t head = head_.load(std::memory_order_acquire);
    const uint32_t tail = tail_.load(std::memory_order_acquire);
    finished_.fetch_add(head - tail, std::memory_order_release);
    tail_.store(head, std::memory_order_release);
  }
  uint64_t Underruns() const override { return underruns_.load(); }

  uint32_t Start(int paIndex) {
    const PaStreamParameters out = Parameters(paIndex, false);
    return OpenStream(stream_, nullptr, &out, &PaPlayback::Callback, this);
  }

 private:
  struct Buffer {
    size_t length = 0;
    std::array<int16_t, kAudioFrameSamples> samples{};
  };
  static int Callback(const void*, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
    static_cast<PaPlayback*>(user)->Play(static_cast<int16_t*>(output), frames);
    return paContinue;
  }
  // The whole output is zeroed first, so every path leaves silence where nothing was written; a
  // frame source, when given, replaces the queue entirely.
  void Play(int16_t* out, unsigned long frames) {
    const size_t n = std::min<size_t>(frames, kAudioFrameSamples);
    std::fill_n(out, frames, int16_t{0});
    if (source_ != nullptr) {
      source_->FillFrame(out, n);
      return;
    }
    const uint32_t tail = tail_.load(std::memory_order_relaxed);
    // An empty queue plays silence and counts one underrun.
    if (head_.load(std::memory_order_acquire) == tail) {
      underruns_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    const Buffer& b = buffers_[tail % kPlaybackQueueBuffers];
    // Copies only what both the callback buffer and the queued frame hold, min(n, length) samples.
    std::memcpy(out, b.samples.data(), std::min(n, b.length) * sizeof(int16_t));
    tail_.store(tail + 1, std::memory_order_release);
    finished_.fetch_add(1, std::memory_order_release);
  }

  AudioFrameSource* source_;
  std::array<Buffer, kPlaybackQueueBuffers> buffers_{};
  std::atomic<uint32_t> head_{0};  // written by the producer
  std::atomic<uint32_t> tail_{0};  // written by the callback
  std::atomic<uint64_t> finished_{0};
  std::atomic<uint64_t> underruns_{0};
  StreamHandle stream_;
};

}  // namespace

// The log routing comes first, so the libraries' messages during Pa_Initialize already go through
// SoundLibraryLog. On failure, initError_ keeps PortAudio's text, and Devices and PaIndex then
// find no devices.
PortAudioSystem::PortAudioSystem() {
  RouteSoundLibraryLog();
  std::lock_guard lock(PaMutex());
  QuietStandardError quiet;
  const PaError e = Pa_Initialize();
  if (e == paNoError) {
    initialised_ = true;
  } else {
    initError_ = Pa_GetErrorText(e);
  }
}

// Pa_Terminate is called only to pair a Pa_Initialize that worked.
PortAudioSystem::~PortAudioSystem() {
  if (!initialised_) return;
  std::lock_guard lock(PaMutex());
  Pa_Terminate();
}

// Example: PortAudio devices 0 (output only), 1 (input) and 2 (both) give the capture list {1, 2},
// so capture id 1 means PortAudio index 2.
std::vector<int> PortAudioSystem::Devices(AudioDirection direction) const {
  std::vector<int> out;
  if (!initialised_) return out;
  const int n = Pa_GetDeviceCount();
  for (int i = 0; i < n; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info == nullptr) continue;
    const int channels =
        direction == AudioDirection::kCapture ? info->maxInputChannels : info->maxOutputChannels;
    if (channels > 0) out.push_back(i);
  }
  return out;
}

// The list is rebuilt on every call, so an id follows devices that come and go; PortAudio having
// no default device gives -1.
int PortAudioSystem::PaIndex(AudioDirection direction, int id) const {
  if (!initialised_) return -1;
  if (id == kDefaultAudioDevice) {
    const PaDeviceIndex d = direction == AudioDirection::kCapture ? Pa_GetDefaultInputDevice()
                                                                  : Pa_GetDefaultOutputDevice();
    return d == paNoDevice ? -1 : d;
  }
  const std::vector<int> devices = Devices(direction);
  if (id < 0 || static_cast<size_t>(id) >= devices.size()) return -1;
  return devices[static_cast<size_t>(id)];
}

int PortAudioSystem::DeviceCount(AudioDirection direction) {
  return static_cast<int>(Devices(direction).size());
}

// Names come from PortAudio in UTF-8 and are returned in code page 1252; a missing name gives
// nothing.
std::optional<std::string> PortAudioSystem::DeviceName(AudioDirection direction, int id) {
  if (id < 0) return std::nullopt;
  const int pa = PaIndex(direction, id);
  if (pa < 0) return std::nullopt;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(pa);
  if (info == nullptr || info->name == nullptr) return std::nullopt;
  return Utf8ToCp1252(info->name);
}

// Asks PortAudio with the same parameters an open would use, without opening a stream.
bool PortAudioSystem::QueryFormat(AudioDirection direction, int id) {
  const int pa = PaIndex(direction, id);
  if (pa < 0) return false;
  const PaStreamParameters p = Parameters(pa, direction == AudioDirection::kCapture);
  std::lock_guard lock(PaMutex());
  QuietStandardError quiet;
  const PaError e = direction == AudioDirection::kCapture
                        ? Pa_IsFormatSupported(&p, nullptr, kAudioSampleRate)
                        : Pa_IsFormatSupported(nullptr, &p, kAudioSampleRate);
  return e == paFormatIsSupported;
}

uint32_t PortAudioSystem::OpenCapture(int id, std::unique_ptr<AudioCapture>& out) {
  if (!initialised_) return kAudioErrNoDriver;
  const int pa = PaIndex(AudioDirection::kCapture, id);
  if (pa < 0) return kAudioErrBadDevice;
  auto capture = std::make_unique<PaCapture>();
  // On failure the new object is destroyed and `out` is left untouched.
  const uint32_t r = capture->Start(pa);
  if (r != kAudioOk) return r;
  out = std::move(capture);
  return kAudioOk;
}

uint32_t PortAudioSystem::OpenPlayback(int id, AudioFrameSource* source,
                                       std::unique_ptr<AudioPlayback>& out) {
  if (!initialised_) return kAudioErrNoDriver;
  const int pa = PaIndex(AudioDirection::kPlayback, id);
  if (pa < 0) return kAudioErrBadDevice;
  auto playback = std::make_unique<PaPlayback>(source);
  // As with capture, a failed start leaves `out` as it was.
  const uint32_t r = playback->Start(pa);
  if (r != kAudioOk) return r;
  out = std::move(playback);
  return kAudioOk;
}

}  // namespace zy
