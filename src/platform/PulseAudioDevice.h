// The desktop's sound server through libpulse (a PulseAudio server, or the
// pulse service of a PipeWire desktop).
//
// Capture devices are the server's sources that are not monitors of a
// playback device; playback devices are its sinks. Both are listed in the
// server's order and named by their description ("USB headset ...", in
// Windows-1252). The lists follow the server's events: a headset plugged in
// appears in them, one pulled out disappears (ids are positions in the
// current list, so a device's id may change; names stay). The default
// device is the server's default sink or source at the moment of opening.
//
// Streams are 8 kHz, 16-bit, mono, with 10 ms fragments and a small target
// latency, and carry media.role=phone and the application's name and icon.
// A stream opened on a chosen device stays on it: when that device goes
// away the stream fails and its user reopens (see AudioEngine.h). A stream
// on the default device follows the server's default.
//
// When the server goes away, every stream fails and the lists empty; the
// system connects again on its own when next asked (at most twice a
// second), so that a server that comes back is found by the next call,
// the next login check or the next look at the lists.
//
// The library's own diagnostics go to the trace sink, and to standard error
// only when ZYPHONE_AUDIO_DEBUG is set.
//
// Threading: as AudioDevice.h. One libpulse threaded main loop per system
// runs the callbacks; every public member may be called from any thread
// except that thread. The system must outlive its devices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "media/AudioDevice.h"

namespace zy {

class PulseAudioSystem : public AudioSystem {
 public:
  using TraceSink = std::function<void(std::string_view)>;

  // `server`: the server's address (empty: the usual lookup, PULSE_SERVER
  // and the user's runtime folder); `appName`: shown by the server's
  // mixers. Connects at once; Connected() says whether that worked.
  explicit PulseAudioSystem(std::string server = {}, std::string appName = "Zyphone");
  ~PulseAudioSystem() override;
  PulseAudioSystem(const PulseAudioSystem&) = delete;
  PulseAudioSystem& operator=(const PulseAudioSystem&) = delete;

  // Connected to a server now (tries again when it was not, as any call).
  bool Connected();
  // Where the library's diagnostics go (besides standard error with
  // ZYPHONE_AUDIO_DEBUG). Set before use.
  void SetTrace(TraceSink trace);
  // Device-list changes seen since construction.
  uint64_t ListChanges() const override;

  int DeviceCount(AudioDirection direction) override;
  std::optional<std::string> DeviceName(AudioDirection direction, int id) override;
  int DefaultDevice(AudioDirection direction) override;
  bool QueryFormat(AudioDirection direction, int id) override;
  uint32_t OpenCapture(int id, std::unique_ptr<AudioCapture>& out) override;
  uint32_t OpenPlayback(int id, AudioFrameSource* source,
                        std::unique_ptr<AudioPlayback>& out) override;

  // Streams on a device given by its server name, monitors included (for
  // tests and measurements).
  uint32_t OpenCaptureByName(const std::string& source, std::unique_ptr<AudioCapture>& out);
  uint32_t OpenPlaybackByName(const std::string& sink, AudioFrameSource* source,
                              std::unique_ptr<AudioPlayback>& out);

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Whether a sound server answers at `server` (empty: the usual lookup),
// without starting one.
bool PulseServerAnswers(const std::string& server = {});

}  // namespace zy
