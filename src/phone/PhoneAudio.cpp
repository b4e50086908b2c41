/*
 * Owns the sound devices, the media path, the engine, the media control and the ring player, and
 * wires them together. Resolve looks the configured device names up in the current list and keeps
 * two name lists, missing_ (not yet reported) and reported_, so each missing device is reported
 * once through TakeMissingDevices until it comes back. TakeAudioStatus turns the engine's mode and
 * health into a status-line id and a message, with lostReported_ holding the message to once per
 * loss. The wanted microphone mute is kept in micMuted_ and applied again when voice starts.
 */
#include "phone/PhoneAudio.h"

#include <algorithm>

namespace zy {

MediaPeer MediaPeerOf(const LinkState& state) {
  return MediaPeer{state.mediaCodec.load(), state.mediaPeerPort.load(),
                   state.mediaPeerAddress.load(), state.eventPayloadType.load()};
}

// The members are built in declaration order, so devices_ and media_ exist before the engine and
// the control that use them.
PhoneAudio::PhoneAudio(std::unique_ptr<AudioSystem> devices, std::string dataFolder,
                       std::unique_ptr<RtpSocket> socket)
    : devices_(std::move(devices)),
      media_(std::move(socket)),
      engine_(*devices_, media_),
      control_(engine_, media_),
      rings_(*devices_, std::move(dataFolder)) {
  control_.SetStopRing([this] { rings_.Stop(); });
  // Runs on the engine's worker; the lock lets SetAudioStatusNotify replace or clear the callback
  // meanwhile.
  engine_.SetHealthListener([this] {
    std::lock_guard lock(notifyMutex_);
    if (statusNotify_) statusNotify_();
  });
}

PhoneAudio::~PhoneAudio() {
  rings_.Stop();
  control_.StopMedia();
}

void PhoneAudio::Configure(const StartupSettings& settings) {
  settings_.rtpPort = settings.rtpPort;
  settings_.symmetricRtp = settings.symmetricRtp;
  settings_.echoCanc = settings.echoCanc;
  settings_.vadEnable = settings.vadEnable;
  inputName_ = settings.inputDevice;
  outputName_ = settings.outputDevice;
  // Both lists are cleared, so the names given now are reported afresh.
  missing_.clear();
  reported_.clear();
  Resolve();
  engine_.SetDeviceNames(inputName_, outputName_);
  engine_.SetEchoCanc(settings.echoCanc);
  rings_.SetVolumeLevel(settings.volumeLevel);
}

void PhoneAudio::Resolve() {
  ids_ = ResolveAudioDevices(*devices_, inputName_, outputName_);
  engine_.SetDevices(ids_.captureDevice, ids_.playbackDevice);
  rings_.SetPlaybackDevice(ids_.playbackDevice);
  // An empty name means no device was chosen. Example: "Headset" resolves to the default id, so it
  // enters missing_; TakeMissingDevices moves it to reported_; while it stays missing it is known
  // and not added again; once found, it leaves both lists.
  auto note = [&](const std::string& name, int id) {
    if (name.empty()) return;
    const bool known = std::find(missing_.begin(), missing_.end(), name) != missing_.end() ||
                       std::find(reported_.begin(), reported_.end(), name) != reported_.end();
    if (id == kDefaultAudioDevice) {
      if (!known) missing_.push_back(name);
    } else {
      // Back: reported again should it go missing again.
      std::erase(missing_, name);
      std::erase(reported_, name);
    }
  };
  note(inputName_, ids_.captureDevice);
  note(outputName_, ids_.playbackDevice);
}

int PhoneAudio::CheckAvailable() {
  Resolve();
  return CheckAudioAvailable(engine_, ids_.playbackDevice, control_);
}

std::vector<std::string> PhoneAudio::TakeMissingDevices() {
  // The moved-from vector is cleared so that it is empty for sure.
  std::vector<std::string> out = std::move(missing_);
  missing_.clear();
  reported_.insert(reported_.end(), out.begin(), out.end());
  return out;
}

void PhoneAudio::SetAudioStatusNotify(std::function<void()> notify) {
  std::lock_guard lock(notifyMutex_);
  statusNotify_ = std::move(notify);
}

AudioStatus PhoneAudio::TakeAudioStatus() {
  AudioStatus status;
  // An idle engine clears the status line and rearms the lost-device message.
  if (engine_.Mode() == kAudioIdle) {
    lostReported_ = false;
    return status;
  }
  switch (engine_.Health()) {
    case AudioHealth::kOk:
      lostReported_ = false;
      if (engine_.OnDefaultDevice()) status.statusText = kStrAudioMovedToDefault;
      break;
    case AudioHealth::kReconnecting:
      status.statusText = kStrAudioReconnecting;
      break;
    case AudioHealth::kLost:
      status.statusText = kStrAudioReconnecting;
      // The message goes out on the first poll in the lost state and again only after an Ok or
      // idle poll.
      if (!lostReported_) status.message = kStrAudioDeviceError;
      lostReported_ = true;
      break;
  }
  return status;
}

int PhoneAudio::OnMedia(uint16_t command, const LinkState& state) {
  const int message = control_.OnMediaCommand(command, MediaPeerOf(state), settings_);
  // Voice clears the engine's mute, so the wanted mute is applied again after it.
  if (command == kAudioVoice) ApplyMute();
  return message;
}

bool PhoneAudio::Ring(RingSound sound) {
  // The playback device is looked up by name before each ring.
  rings_.SetPlaybackDevice(ResolveAudioDevice(*devices_, AudioDirection::kPlayback, outputName_));
  return rings_.Play(sound);
}

void PhoneAudio::StopMedia() { control_.StopMedia(); }

bool PhoneAudio::OfferToneEvent(int event) {
  // Events outside 0..15 return false, so the caller sends the key code; any queue result other
  // than kNoSocket counts as taken.
  if (event < 0 || event > 15) return false;
  return media_.QueueDtmfDigit(static_cast<uint8_t>(event)) != DtmfQueueResult::kNoSocket;
}

void PhoneAudio::SetMicrophoneMuted(bool muted) {
  micMuted_ = muted;
  ApplyMute();
}

void PhoneAudio::ApplyMute() {
  // Without available audio the wish is only stored, and is applied when voice starts later.
  if (control_.AudioAvailable()) engine_.SetTxMute(micMuted_);
}

}  // namespace zy
