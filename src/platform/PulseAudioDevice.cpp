/*
 * Connects to a sound server through libpulse's threaded main loop and offers its sinks and
 * sources as numbered playback and capture devices. Impl owns the loop and the context: it
 * connects, reconnects after a pause, subscribes to device and server events, and rebuilds the
 * device lists from three asynchronous answers, publishing them under listMutex_ once all have
 * come. PulseStream wraps one pa_stream that is made, connected and closed under the loop's lock.
 * PulseCapture cuts what the server delivers into frames in a ring that ReadFor drains;
 * PulsePlayback answers the server's write requests from a ring filled by Queue, or from a frame
 * source. The public methods turn ids into server names through Impl::NameOf, check the
 * connection, open streams by name and trace failures.
 */
#include "platform/PulseAudioDevice.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <vector>

#include "base/Cp1252.h"

namespace zy {
namespace {

using Clock = std::chrono::steady_clock;

// One frame of mono 16-bit samples, in bytes. It is the capture fragment and the playback prebuf
// and minreq, and twice it is the playback target.
constexpr size_t kFrameBytes = kAudioFrameSamples * sizeof(int16_t);
// The server's buffer of a playback stream: 20 ms target, refilled every
// 10 ms; capture fragments of 10 ms.
constexpr uint32_t kPlaybackTargetBytes = 2 * kFrameBytes;
// EnsureLocked connects again only when this long has passed since lastTry_. A missing server
// therefore costs at most two attempts a second, however often the lists are asked for.
constexpr auto kReconnectPause = std::chrono::milliseconds(500);

// Every stream asks for this format: signed 16-bit little-endian, one channel.
const pa_sample_spec kFormat{PA_SAMPLE_S16LE, kAudioSampleRate, 1};

// libpulse prints its diagnostics on standard error; unless asked for,
// they go nowhere (the system traces what it sees itself).
void QuietLibrary() {
  // setenv is called with overwrite 0, so a PULSE_LOG_TARGET the user already set is kept. With
  // the debug variable set nothing changes. It runs in Impl's constructor before the loop and
  // context exist.
  if (std::getenv("ZYPHONE_AUDIO_DEBUG") != nullptr) return;
  ::setenv("PULSE_LOG_TARGET", "null", 0);
}

// Reads the context's last error, so it is only meaningful right after a failing libpulse call on
// that context. Any code not listed becomes kAudioErrFailed.
uint32_t StreamError(pa_context* context) {
  switch (pa_context_errno(context)) {
    case PA_ERR_NOENTITY:
      return kAudioErrBadDevice;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
      return kAudioErrBadFormat;
    case PA_ERR_BUSY:
      return kAudioErrBusy;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
      return kAudioErrNoDriver;
    default:
      return kAudioErrFailed;
  }
}

// name is what streams connect to and what DefaultName is matched against. When the server gives
// no description, OnSink and OnSource store the name in its place.
struct Device {
  std::string name;         // the server's name
  std::string description;  // UTF-8
};

}  // namespace

// State comes in two groups. context_, ready_, pending_, dirty_ and the new* lists belong to the
// loop's lock. The published lists, the defaults and the trace sink are guarded by listMutex_, so
// readers never wait on the loop.
class PulseAudioSystem::Impl {
 public:
  // The loop is started before it is locked because ConnectLocked waits for state callbacks, which
  // only the running loop thread delivers. A failed connection still yields an object: context_
  // stays null, ready_ false, and later calls retry.
  Impl(std::string server, std::string appName)
      : server_(std::move(server)), appName_(std::move(appName)) {
    QuietLibrary();
    loop_ = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop_);
    Lock lock(loop_);
    ConnectLocked();
  }
  // The context is dropped, and its callbacks cleared, while the lock is held. The lock is then
  // released in its own scope before the loop is stopped, since stopping waits for the loop
  // thread.
  ~Impl() {
    {
      Lock lock(loop_);
      DropContextLocked();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  // Callbacks on the loop thread run with this lock held, so holding it keeps them out.
  struct Lock {
    explicit Lock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
    ~Lock() { pa_threaded_mainloop_unlock(loop); }
    pa_threaded_mainloop* loop;
  };

  pa_threaded_mainloop* Loop() const { return loop_; }

  // With the loop locked: connected, connecting again when the last try
  // is long enough ago.
  bool EnsureLocked() {
    if (ready_) return true;
    // lastTry_ is set at the start of every attempt. After a failure at time t, a call at t+200 ms
    // returns false at once, while one at t+600 ms connects again.
    if (Clock::now() - lastTry_ < kReconnectPause) return false;
    ConnectLocked();
    return ready_;
  }

  // Takes the loop's lock, so it is for threads other than the loop's own.
  bool Connected() {
    Lock lock(loop_);
    return EnsureLocked();
  }

  void SetTrace(TraceSink trace) {
    // SetTrace and Trace may run on different threads, one of them the loop thread; listMutex_
    // guards the sink.
    std::lock_guard guard(listMutex_);
    trace_ = std::move(trace);
  }
  void Trace(const std::string& line) {
    std::lock_guard guard(listMutex_);
    // With no sink set, the line is dropped.
    if (trace_) trace_(line);
  }

  // The connection is retried, but its result is ignored. The copy returned is whatever was last
  // published, which is empty while disconnected, because DropContextLocked and OnContextState
  // clear the lists. The loop's lock is released before listMutex_ is taken.
  std::vector<Device> List(AudioDirection direction) {
    {
      Lock lock(loop_);
      EnsureLocked();
    }
    std::lock_guard guard(listMutex_);
    return direction == AudioDirection::kCapture ? sources_ : sinks_;
  }
  std::string DefaultName(AudioDirection direction) {
    // Empty until the server's info has arrived, or when the server names no default.
    std::lock_guard guard(listMutex_);
    return direction == AudioDirection::kCapture ? defaultSource_ : defaultSink_;
  }
  uint64_t ListChanges() const { return listChanges_.load(); }

  // The server name of device `id` (-1: the default, an empty name), or
  // nothing when there is no such device.
  std::optional<std::string> NameOf(AudioDirection direction, int id) {
    // The empty name makes PulseStream::ConnectLocked pass no device, which means the server's
    // default. Any other id must be a position in the current list: with two devices, id 2 gives
    // nullopt.
    if (id == kDefaultAudioDevice) return std::string();
    const auto list = List(direction);
    if (id < 0 || static_cast<size_t>(id) >= list.size()) return std::nullopt;
    return list[static_cast<size_t>(id)].name;
  }

  pa_context* Context() const { return context_; }
  const std::string& AppName() const { return appName_; }

 private:
  // lastTry_ is stamped first, so even an attempt that fails at once paces the next.
  // PA_CONTEXT_NOAUTOSPAWN keeps the library from starting a server, and an empty server_ passes
  // null, which means the library's usual lookup.
  void ConnectLocked() {
    lastTry_ = Clock::now();
    DropContextLocked();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, appName_.c_str());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "zyphone");
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "phone");
    context_ =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), appName_.c_str(), props);
    pa_proplist_free(props);
    if (context_ == nullptr) return;
    pa_context_set_state_callback(context_, &Impl::OnContextState, this);
    pa_context_set_subscribe_callback(context_, &Impl::OnEvent, this);
    // A refused connect is traced here, and the context is dropped so the next attempt starts
    // fresh.
    if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      Trace(std::string("sound server: ") + pa_strerror(pa_context_errno(context_)));
      DropContextLocked();
      return;
    }
    // pa_threaded_mainloop_wait releases the lock until OnContextState signals, and the state is
    // then checked again. Only READY or a bad state ends the loop.
    for (;;) {
      const pa_context_state_t s = pa_context_get_state(context_);
      if (s == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(s)) {
        Trace(std::string("sound server: ") + pa_strerror(pa_context_errno(context_)));
        DropContextLocked();
        return;
      }
      pa_threaded_mainloop_wait(loop_);
    }
    // ready_ is set only after READY. The subscribe answer is not needed, so its operation is
    // released at once.
    ready_ = true;
    pa_operation_unref(pa_context_subscribe(
        context_,
        static_cast<pa_subscription_mask_t>(
            PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
        nullptr, nullptr));
    // The first lists are there before the connection is reported.
    pending_ = 0;
    // pending_ was reset just before because a lost connection can leave unanswered queries
    // behind. The wait ends when Answered publishes and signals, or when OnContextState clears
    // ready_.
    RefreshLocked();
    while (pending_ > 0 && ready_) pa_threaded_mainloop_wait(loop_);
  }

  // Callbacks are detached before the disconnect, so none of them reaches this Impl through a
  // context that is going away.
  void DropContextLocked() {
    ready_ = false;
    if (context_ != nullptr) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_set_subscribe_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
    ClearLists();
  }

  void ClearLists() {
    std::lock_guard guard(listMutex_);
    // The count grows only when something was listed, so repeated failed reconnects do not
    // register as list changes.
    if (!sinks_.empty() || !sources_.empty()) listChanges_.fetch_add(1);
    sinks_.clear();
    sources_.clear();
    newSinks_.clear();
    newSources_.clear();
  }

  // Asks for the server's defaults and both lists; the answers replace the
  // lists as a whole.
  void RefreshLocked() {
    // Without a context nothing is asked, and pending_ stays as it was.
    if (context_ == nullptr) return;
    // Three answers are expected: the server info, the end of the sink list and the end of the
    // source list. Each calls Answered once.
    pending_ += 3;
    newSinks_.clear();
    newSources_.clear();
    pa_operation_unref(pa_context_get_server_info(context_, &Impl::OnServerInfo, this));
    pa_operation_unref(pa_context_get_sink_info_list(context_, &Impl::OnSink, this));
    pa_operation_unref(pa_context_get_source_info_list(context_, &Impl::OnSource, this));
  }

  void Answered() {
    // Only the last of the three answers goes on. If an event came during the round, the collected
    // lists are thrown away and a new round starts. For example, pending_ goes 3, 2, 1 with dirty_
    // set, then reaches 0 and goes back to 3, and nothing is published until a round completes
    // undisturbed.
    if (--pending_ > 0) return;
    if (dirty_) {
      dirty_ = false;
      RefreshLocked();
      return;
    }
    {
      std::lock_guard guard(listMutex_);
      // Lists are compared in order by name and description, so a mere reordering also counts as a
      // change.
      if (!SameLists()) listChanges_.fetch_add(1);
      sinks_ = newSinks_;
      sources_ = newSources_;
    }
    // Wakes ConnectLocked, which waits for the first lists.
    pa_threaded_mainloop_signal(loop_, 0);
  }
  bool SameLists() const {
    auto same = [](const std::vector<Device>& a, const std::vector<Device>& b) {
      return a.size() == b.size() &&
             std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
               return x.name == y.name && x.description == y.description;
             });
    };
    return same(sinks_, newSinks_) && same(sources_, newSources_);
  }

  // On failure or termination the lists are emptied and ready_ cleared, but the context is kept
  // until the next ConnectLocked replaces it. The loss is traced only if the connection had been
  // ready, because ConnectLocked traces its own failures. The signal always fires, so a waiting
  // connect re-reads the state.
  static void OnContextState(pa_context* c, void* user) {
    auto* self = static_cast<Impl*>(user);
    const pa_context_state_t s = pa_context_get_state(c);
    if (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) {
      if (self->ready_) self->Trace("sound server: connection lost");
      self->ready_ = false;
      self->ClearLists();
    }
    pa_threaded_mainloop_signal(self->loop_, 0);
  }
  // Event type and index are ignored, and any subscribed event triggers a full refresh.
  static void OnEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* user) {
    auto* self = static_cast<Impl*>(user);
    // A burst of events asks once; one during a refresh asks again after it.
    if (self->pending_ == 0) {
      self->RefreshLocked();
    } else {
      self->dirty_ = true;
    }
  }
  static void OnServerInfo(pa_context*, const pa_server_info* info, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (info != nullptr) {
      std::lock_guard guard(self->listMutex_);
      // The defaults are written at once rather than with the lists, so for a moment they may name
      // a device the published lists lack yet.
      self->defaultSink_ = info->default_sink_name != nullptr ? info->default_sink_name : "";
      self->defaultSource_ = info->default_source_name != nullptr ? info->default_source_name : "";
    }
    self->Answered();
  }
  static void OnSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* self = static_cast<Impl*>(user);
    // A non-zero eol ends the list, and an error (negative eol) does too. In both cases what has
    // been collected gets published.
    if (eol != 0) {
      self->Answered();
      return;
    }
    if (info != nullptr) {
      self->newSinks_.push_back({info->name, info->description ? info->description : info->name});
    }
  }
  static void OnSource(pa_context*, const pa_source_info* info, int eol, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (eol != 0) {
      self->Answered();
      return;
    }
    // Real sources carry PA_INVALID_INDEX here. Monitors of sinks are left out of the capture
    // list.
    if (info != nullptr && info->monitor_of_sink == PA_INVALID_INDEX) {
      self->newSources_.push_back({info->name, info->description ? info->description : info->name});
    }
  }

  std::string server_;
  std::string appName_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ready_ = false;  // under the loop's lock
  Clock::time_point lastTry_{};
  int pending_ = 0;     // list answers awaited (loop thread, or under the lock)
  bool dirty_ = false;  // an event came during a refresh
  std::vector<Device> newSinks_, newSources_;

  // Guards the fields below it, except listChanges_, which is atomic so ListChanges can read it
  // without a lock.
  mutable std::mutex listMutex_;
  std::vector<Device> sinks_, sources_;
  std::string defaultSink_, defaultSource_;
  std::atomic<uint64_t> listChanges_{0};
  TraceSink trace_;
};

namespace {

using Impl = PulseAudioSystem::Impl;

// A stream of either direction: made, connected and waited for under the
// loop's lock; destroyed likewise.
class PulseStream {
 public:
  // system_ is held by reference, so the system must outlive the stream.
  explicit PulseStream(Impl& system) : system_(system) {}
  ~PulseStream() { Close(); }

  // Safe to call more than once. Derived destructors call it first so the callbacks are detached
  // while the members they use still exist, and the base destructor's call then finds stream_
  // null.
  void Close() {
    Impl::Lock lock(system_.Loop());
    if (stream_ == nullptr) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  // The acquire pairs with the release store in OnState, the only place failed_ is set.
  bool Failed() const { return failed_.load(std::memory_order_acquire); }

 protected:
  // Connects in `direction` to device `device` (empty: the default) and
  // waits until the stream runs or fails. With the loop locked.
  uint32_t ConnectLocked(AudioDirection direction, const std::string& device,
                         pa_stream_request_cb_t data, void* user) {
    // Only a null context is checked. A context that is not ready makes pa_stream_new or the
    // connect fail, and StreamError maps the failure.
    pa_context* c = system_.Context();
    if (c == nullptr) return kAudioErrNoDriver;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "phone");
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, system_.AppName().c_str());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "zyphone");
    const char* name = direction == AudioDirection::kCapture ? "Microphone" : "Phone";
    stream_ = pa_stream_new_with_proplist(c, name, &kFormat, nullptr, props);
    pa_proplist_free(props);
    if (stream_ == nullptr) return StreamError(c);
    pa_stream_set_state_callback(stream_, &PulseStream::OnState, this);
    // maxlength -1 leaves the limit to the server. fragsize applies to capture, while tlength,
    // prebuf and minreq apply to playback.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(kFrameBytes);
    attr.tlength = kPlaybackTargetBytes;
    attr.prebuf = static_cast<uint32_t>(kFrameBytes);
    attr.minreq = static_cast<uint32_t>(kFrameBytes);
    // A chosen device is kept: when it goes away the stream fails and is
    // reopened on purpose. The default follows the server.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                (device.empty() ? 0 : PA_STREAM_DONT_MOVE));
    const char* dev = device.empty() ? nullptr : device.c_str();
    int r;
    // The data callback is set before connecting, so the first request cannot be missed.
    if (direction == AudioDirection::kCapture) {
      pa_stream_set_read_callback(stream_, data, user);
      r = pa_stream_connect_record(stream_, dev, &attr, flags);
    } else {
      pa_stream_set_write_callback(stream_, data, user);
      r = pa_stream_connect_playback(stream_, dev, &attr, flags, nullptr, nullptr);
    }
    // On failure stream_ stays set, and Close frees it when the object is destroyed.
    if (r < 0) return StreamError(c);
    for (;;) {
      const pa_stream_state_t s = pa_stream_get_state(stream_);
      if (s == PA_STREAM_READY) return kAudioOk;
      if (!PA_STREAM_IS_GOOD(s)) return StreamError(c);
      pa_threaded_mainloop_wait(system_.Loop());
    }
  }

  // Runs on the loop thread with the lock held.
  virtual void OnFailed() {}

  Impl& system_;
  pa_stream* stream_ = nullptr;
  std::atomic<bool> failed_{false};

 private:
  static void OnState(pa_stream* s, void* user) {
    auto* self = static_cast<PulseStream*>(user);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
      // Set before OnFailed runs, so a reader it wakes already sees Failed().
      self->failed_.store(true, std::memory_order_release);
      self->OnFailed();
    }
    // The signal lets ConnectLocked's wait re-check the state.
    pa_threaded_mainloop_signal(self->system_.Loop(), 0);
  }
};

// A single-producer, single-consumer ring. Take on the loop thread advances head_ and the reader
// advances tail_. Both counters run freely and are reduced modulo kCaptureQueueBuffers, and their
// unsigned difference stays right across wraparound.
class PulseCapture : public AudioCapture, public PulseStream {
 public:
  explicit PulseCapture(Impl& system) : PulseStream(system) {}
  ~PulseCapture() override { Close(); }

  uint32_t Open(const std::string& device) {
    Impl::Lock lock(system_.Loop());
    return ConnectLocked(AudioDirection::kCapture, device, &PulseCapture::OnRead, this);
  }

  int Read(int16_t* samples) override {
    // A timeout is reported as -1, the same as failure or abort.
    const int n = ReadFor(samples, std::chrono::milliseconds(2000));
    return n == kCaptureTimedOut ? -1 : n;
  }
  int ReadFor(int16_t* samples, std::chrono::milliseconds limit) override {
    for (;;) {
      // Abort and failure are checked first, so frames still queued are not returned after either.
      if (aborted_.load(std::memory_order_acquire) || Failed()) return -1;
      const uint32_t tail = tail_.load(std::memory_order_relaxed);
      if (head_.load(std::memory_order_acquire) != tail) {
        std::memcpy(samples, frames_[tail % kCaptureQueueBuffers].data(), kFrameBytes);
        tail_.store(tail + 1, std::memory_order_release);
        return static_cast<int>(kAudioFrameSamples);
      }
      // The semaphore can hold more permits than frames, since a frame taken without waiting
      // leaves its permit, and Abort and OnFailed add one each. After waking, the loop therefore
      // re-checks and may wait again with a fresh limit.
      if (!ready_.try_acquire_for(limit)) return kCaptureTimedOut;
    }
  }
  void Abort() override {
    aborted_.store(true, std::memory_order_release);
    // The permit wakes a reader blocked in ReadFor.
    ready_.release();
  }
  uint64_t Overruns() const override { return overruns_.load(); }

 private:
  void OnFailed() override { ready_.release(); }

  static void OnRead(pa_stream* s, size_t, void* user) {
    auto* self = static_cast<PulseCapture*>(user);
    const void* data = nullptr;
    size_t bytes = 0;
    // Drains everything readable in one callback. A peek giving null data with non-zero bytes is a
    // hole, which Take fills with zeros, and each peek is followed by a drop.
    while (pa_stream_readable_size(s) > 0) {
      if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) break;
      self->Take(static_cast<const uint8_t*>(data), bytes);
      pa_stream_drop(s);
    }
  }
  // Cuts what arrives into 10 ms frames (a hole counts as silence).
  void Take(const uint8_t* data, size_t bytes) {
    // For example, with a 160-byte frame, 60 bytes held and 300 arriving: 100 complete one frame,
    // 160 make a second, and the last 40 wait in partial_.
    while (bytes > 0) {
      const size_t n = std::min(bytes, kFrameBytes - partialBytes_);
      if (data != nullptr) {
        std::memcpy(reinterpret_cast<uint8_t*>(partial_.data()) + partialBytes_, data, n);
        data += n;
      } else {
        std::memset(reinterpret_cast<uint8_t*>(partial_.data()) + partialBytes_, 0, n);
      }
      partialBytes_ += n;
      bytes -= n;
      if (partialBytes_ < kFrameBytes) break;
      partialBytes_ = 0;
      const uint32_t head = head_.load(std::memory_order_relaxed);
      // When the ring is full, the finished frame is dropped and counted. partialBytes_ is already
      // 0, so cutting continues cleanly.
      if (head - tail_.load(std::memory_order_acquire) >= kCaptureQueueBuffers) {
        overruns_.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      // The frame is copied before head_ is published with release, so the reader sees its
      // samples, and each published frame releases one permit.
      frames_[head % kCaptureQueueBuffers] = partial_;
      head_.store(head + 1, std::memory_order_release);
      ready_.release();
    }
  }

  std::array<int16_t, kAudioFrameSamples> partial_{};
  size_t partialBytes_ = 0;
  std::array<std::array<int16_t, kAudioFrameSamples>, kCaptureQueueBuffers> frames_{};
  std::atomic<uint32_t> head_{0};
  std::atomic<uint32_t> tail_{0};
  std::counting_semaphore<1024> ready_{0};
  std::atomic<bool> aborted_{false};
  std::atomic<uint64_t> overruns_{0};
};

// Queue runs on the caller's thread and Write on the loop thread. When a frame source is given,
// Write takes every frame from it and never reads the queue.
class PulsePlayback : public AudioPlayback, public PulseStream {
 public:
  PulsePlayback(Impl& system, AudioFrameSource* source) : PulseStream(system), source_(source) {}
  ~PulsePlayback() override { Close(); }

  uint32_t Open(const std::string& device) {
    Impl::Lock lock(system_.Loop());
    return ConnectLocked(AudioDirection::kPlayback, device, &PulsePlayback::OnWrite, this);
  }

  bool Queue(const int16_t* samples, size_t count) override {
    const uint32_t head = head_.load(std::memory_order_relaxed);
    // The ring is full when head − tail reaches its size: head 9 and tail 1 in an eight-buffer
    // ring refuse. Samples beyond one frame are cut off.
    if (Failed() || head - tail_.load(std::memory_order_acquire) >= kPlaybackQueueBuffers) {
      return false;
    }
    Buffer& b = buffers_[head % kPlaybackQueueBuffers];
    b.length = std::min(count, kAudioFrameSamples);
    std::memcpy(b.samples.data(), samples, b.length * sizeof(int16_t));
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  uint64_t BuffersFinished() const override { return finished_.load(std::memory_order_acquire); }
  void Reset() override {
    // Under the loop's lock the write callback cannot run.
    Impl::Lock lock(system_.Loop());
    const uint32_t head = head_.load(std::memory_order_acquire);
    const uint32_t tail = tail_.load(std::memory_order_acquire);
    // Dropped buffers count as finished. For example, head 7 and tail 4 add 3 and set tail to 7.
    // offset_ is cleared so the next buffer plays from its start.
    finished_.fetch_add(head - tail, std::memory_order_release);
    tail_.store(head, std::memory_order_release);
    offset_ = 0;
  }
  uint64_t Underruns() const override { return underruns_.load(); }
  bool Failed() const override { return PulseStream::Failed(); }

 private:
  struct Buffer {
    size_t length = 0;
    std::array<int16_t, kAudioFrameSamples> samples{};
  };

  static void OnWrite(pa_stream* s, size_t bytes, void* user) {
    static_cast<PulsePlayback*>(user)->Write(s, bytes);
  }
  // The server asks for `bytes`: queued buffers in order (or the frame
  // source), silence when nothing is queued.
  void Write(pa_stream* s, size_t bytes) {
    // A request for 120 samples, with 80-sample frames and buffers, writes all of buffer A,
    // finishing it, then the first 40 of buffer B, leaving offset_ at 40. An odd trailing byte is
    // not written.
    while (bytes >= sizeof(int16_t)) {
      std::array<int16_t, kAudioFrameSamples> out{};
      size_t n = std::min(bytes / sizeof(int16_t), kAudioFrameSamples);
      if (source_ != nullptr) {
        // The source always gives a whole frame, even when less was asked.
        n = kAudioFrameSamples;
        source_->FillFrame(out.data(), n);
      } else {
        const uint32_t tail = tail_.load(std::memory_order_relaxed);
        if (head_.load(std::memory_order_acquire) == tail) {
          // Nothing queued: n zeroed samples are written, and one underrun is counted per pass.
          underruns_.fetch_add(1, std::memory_order_relaxed);
        } else {
          const Buffer& b = buffers_[tail % kPlaybackQueueBuffers];
          n = std::min(n, b.length - offset_);
          std::memcpy(out.data(), b.samples.data() + offset_, n * sizeof(int16_t));
          offset_ += n;
          if (offset_ >= b.length) {
            offset_ = 0;
            tail_.store(tail + 1, std::memory_order_release);
            finished_.fetch_add(1, std::memory_order_release);
          }
        }
      }
      // A failed write abandons the rest of the request.
      if (pa_stream_write(s, out.data(), n * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        return;
      }
      // min keeps bytes from wrapping when a frame from the source exceeds what was asked.
      bytes -= std::min(bytes, n * sizeof(int16_t));
    }
  }

  // Not owned here. While set, it is called on the loop thread for every frame.
  AudioFrameSource* source_;
  std::array<Buffer, kPlaybackQueueBuffers> buffers_{};
  size_t offset_ = 0;  // samples of buffers_[tail] already written (loop thread)
  std::atomic<uint32_t> head_{0};
  std::atomic<uint32_t> tail_{0};
  std::atomic<uint64_t> finished_{0};
  std::atomic<uint64_t> underruns_{0};
};

}  // namespace

// Impl connects at once; the result is seen through Connected().
PulseAudioSystem::PulseAudioSystem(std::string server, std::string appName)
    : impl_(std::make_unique<Impl>(std::move(server), std::move(appName))) {}

PulseAudioSystem::~PulseAudioSystem() = default;

bool PulseAudioSystem::Connected() { return impl_->Connected(); }
void PulseAudioSystem::SetTrace(TraceSink trace) { impl_->SetTrace(std::move(trace)); }
uint64_t PulseAudioSystem::ListChanges() const { return impl_->ListChanges(); }

// Ids are positions in the current list, which may change between calls.
int PulseAudioSystem::DeviceCount(AudioDirection direction) {
  return static_cast<int>(impl_->List(direction).size());
}

std::optional<std::string> PulseAudioSystem::DeviceName(AudioDirection direction, int id) {
  const auto list = impl_->List(direction);
  if (id < 0 || static_cast<size_t>(id) >= list.size()) return std::nullopt;
  // Descriptions are UTF-8 from the server and come back converted to Windows-1252. The default id
  // is negative, so it gives nullopt here.
  return Utf8ToCp1252(list[static_cast<size_t>(id)].description);
}

int PulseAudioSystem::DefaultDevice(AudioDirection direction) {
  const auto list = impl_->List(direction);
  const std::string name = impl_->DefaultName(direction);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return static_cast<int>(i);
  }
  // The default may be absent from the list, for instance a monitor source or a server not yet
  // answered. Then the default id is returned. For example, list [a, b] with default "b" gives 1.
  return kDefaultAudioDevice;
}

bool PulseAudioSystem::QueryFormat(AudioDirection direction, int id) {
  // The server converts every format to its devices': a device that
  // exists (or a default, with a server) takes 8 kHz 16-bit mono.
  const auto name = impl_->NameOf(direction, id);
  if (!name) return false;
  // The default passes only with at least one device listed in that direction.
  return impl_->Connected() && (id != kDefaultAudioDevice || DeviceCount(direction) > 0);
}

uint32_t PulseAudioSystem::OpenCapture(int id, std::unique_ptr<AudioCapture>& out) {
  const auto name = impl_->NameOf(AudioDirection::kCapture, id);
  // Not being connected is reported before a bad id, because the lists are empty while
  // disconnected and every lookup would fail anyway.
  if (!impl_->Connected()) return kAudioErrNoDriver;
  if (!name) return kAudioErrBadDevice;
  return OpenCaptureByName(*name, out);
}

uint32_t PulseAudioSystem::OpenPlayback(int id, AudioFrameSource* source,
                                        std::unique_ptr<AudioPlayback>& out) {
  const auto name = impl_->NameOf(AudioDirection::kPlayback, id);
  if (!impl_->Connected()) return kAudioErrNoDriver;
  if (!name) return kAudioErrBadDevice;
  return OpenPlaybackByName(*name, source, out);
}

// On failure the half-made capture is destroyed, closing its stream, and out is left untouched.
uint32_t PulseAudioSystem::OpenCaptureByName(const std::string& source,
                                             std::unique_ptr<AudioCapture>& out) {
  if (!impl_->Connected()) return kAudioErrNoDriver;
  auto capture = std::make_unique<PulseCapture>(*impl_);
  const uint32_t r = capture->Open(source);
  if (r != kAudioOk) {
    impl_->Trace("sound server: capture on \"" + source +
                 "\" failed: " + std::string(AudioErrorText(r)));
    return r;
  }
  out = std::move(capture);
  return kAudioOk;
}

uint32_t PulseAudioSystem::OpenPlaybackByName(const std::string& sink, AudioFrameSource* source,
                                              std::unique_ptr<AudioPlayback>& out) {
  if (!impl_->Connected()) return kAudioErrNoDriver;
  auto playback = std::make_unique<PulsePlayback>(*impl_, source);
  const uint32_t r = playback->Open(sink);
  if (r != kAudioOk) {
    impl_->Trace("sound server: playback on \"" + sink +
                 "\" failed: " + std::string(AudioErrorText(r)));
    return r;
  }
  out = std::move(playback);
  return kAudioOk;
}

// A temporary system with the default application name connects without spawning a server, and is
// torn down on return.
bool PulseServerAnswers(const std::string& server) {
  PulseAudioSystem probe(server);
  return probe.Connected();
}

}  // namespace zy
