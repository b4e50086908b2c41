// The sound side of the phone: the sound devices, the media path of a call,
// the audio engine with its media control, and the ring sounds. The phone
// window hands it the PBX's media commands, the dialled digits, the
// microphone mute and the ring commands; the program stops it before the
// link closes.
//
// The sound device's state during a call reaches the window through a
// notification and a poll: the notification runs on the engine's worker
// thread whenever the state changes, and the window, on its own thread,
// takes the status to show (TakeAudioStatus).
//
// Threading: window thread, except where a member says otherwise. The
// engine's worker and the devices' threads run underneath (see
// AudioEngine.h, RingPlayer.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "link/LinkState.h"
#include "media/AudioDevice.h"
#include "media/AudioEngine.h"
#include "media/DeviceSettings.h"
#include "media/MediaControl.h"
#include "media/MediaPath.h"
#include "phone/PhoneStream.h"
#include "phone/RingPlayer.h"

namespace zy {

// The PBX's media endpoint of the call as the link last recorded it.
MediaPeer MediaPeerOf(const LinkState& state);

// What the window shows about the sound device of the call.
struct AudioStatus {
  int statusText = 0;  // string id for the status line; 0: clear it
  int message = 0;     // a message to show once (332), or 0
  bool operator==(const AudioStatus&) const = default;
};

class PhoneAudio {
 public:
  // `devices`: the process's sound devices; `dataFolder`: where the ring
  // sound files are looked for; `socket` null: the real UDP socket.
  PhoneAudio(std::unique_ptr<AudioSystem> devices, std::string dataFolder,
             std::unique_ptr<RtpSocket> socket = nullptr);
  ~PhoneAudio();  // stops the sounds, the engine and the session
  PhoneAudio(const PhoneAudio&) = delete;
  PhoneAudio& operator=(const PhoneAudio&) = delete;

  // The settings a call and the rings use: the devices by name, "RTP port",
  // "Symmetric RTP", "EchoCanc", "VadEnable", "VolumeLevel".
  void Configure(const StartupSettings& settings);
  void SetVolumeLevel(int level) { rings_.SetVolumeLevel(level); }

  // After each successful login: whether the chosen playback device takes
  // the call format. 0 when it does (audio becomes available); 328 when it
  // does not (the flag stays as it was).
  // The chosen devices are looked up again in the current device list each
  // time, so that a sound server that came back is found.
  int CheckAvailable();
  // The chosen devices that were missing at the last check and have not
  // been reported yet, by name (Windows-1252): the login says once, naming
  // each, that the default device is used instead (kStrAudioDeviceMissing).
  std::vector<std::string> TakeMissingDevices();
  bool Available() const { return control_.AudioAvailable(); }

  // A media command of the PBX (0 stop, 1 voice towards the media endpoint
  // in `state`, other values a local tone). The ring sound stops first.
  // Returns 0 or the message to show (332).
  int OnMedia(uint16_t command, const LinkState& state);
  // Stops the engine and closes the session (lost link, program end).
  void StopMedia();

  // Called on the engine's worker thread when the sound device of the call
  // is lost, comes back or moves to the default device. It must only post
  // a call of TakeAudioStatus to the window thread. May be set or cleared
  // (empty) at any time on the window thread: once this returns, the old
  // notification is not running and is never called again.
  void SetAudioStatusNotify(std::function<void()> notify);
  // The status text for the phone window now ("sound device lost,
  // reconnecting", "moved to the default device", or 0 to clear it), and
  // message 332 once when the device has stayed lost for five seconds.
  AudioStatus TakeAudioStatus();

  // A dialled digit as an in-band tone event (0..11); true when the RTP
  // session took it, false when there is no session and the digit goes to
  // the PBX as a key.
  bool OfferToneEvent(int event);

  // The microphone mute the phone status asks for; applied when audio is
  // available and again whenever voice starts (a start clears the engine's
  // mute).
  void SetMicrophoneMuted(bool muted);
  bool MicrophoneMuted() const { return micMuted_; }

  // Ring sounds.
  // The ring plays on the chosen playback device as the list has it now.
  [[nodiscard]] bool Ring(RingSound sound);
  void StopRing() { rings_.Stop(); }
  bool Ringing() const { return rings_.IsPlaying(); }

  AudioSystem& Devices() { return *devices_; }
  AudioEngine& Engine() { return engine_; }
  MediaPath& Media() { return media_; }
  MediaControl& Control() { return control_; }
  RingPlayer& Rings() { return rings_; }
  const MediaSettings& Settings() const { return settings_; }

 private:
  void ApplyMute();
  // Looks the chosen devices up in the current list and notes the missing.
  void Resolve();

  std::unique_ptr<AudioSystem> devices_;
  MediaPath media_;
  AudioEngine engine_;
  MediaControl control_;
  RingPlayer rings_;
  MediaSettings settings_;
  AudioDeviceIds ids_;
  std::string inputName_;
  std::string outputName_;
  std::vector<std::string> missing_;   // not yet reported
  std::vector<std::string> reported_;  // reported, still missing
  std::mutex notifyMutex_;  // statusNotify_ is set on the window thread, called on the worker
  std::function<void()> statusNotify_;
  bool lostReported_ = false;
  bool micMuted_ = false;
};

}  // namespace zy
