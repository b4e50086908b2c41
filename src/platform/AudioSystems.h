// The sound devices of the process: the desktop's sound server, the sound
// card's, or the virtual device, chosen by the environment.
//
// Threading: call from the owner thread at start.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "media/AudioDevice.h"

namespace zy {

// The devices of the process, chosen by the text of ZYPHONE_AUDIO:
// - unset or empty: the desktop's sound server while one answers, else the
//   sound card through PortAudio (the server is asked again at each use);
//   the virtual device is not offered;
// - "virtual[:OPTION...]": only the virtual device, which is then the
//   default; options as in ParseVirtualAudioSpec (VirtualAudioDevice.h),
//   e.g. "virtual:capture=in.wav:playback=out.wav";
// - "none": no device at all (every open fails with kAudioErrBadDevice).
// On a text it cannot read it says why in `error` and returns nothing.
std::unique_ptr<AudioSystem> MakeAudioSystem(std::string_view choice, std::string& error);
// The role of the process's sound streams, "phone", for the sound server's
// policy (ducking other sounds during a call, a phone's own volume): the
// server backend sets it on each stream; for the sound card's path through
// the server's ALSA plugin it goes into the environment as
// PULSE_PROP_media.role, unless that is already set. Call it at the start
// of main, before any other thread runs (it changes the environment).
inline constexpr char kSoundRoleVariable[] = "PULSE_PROP_media.role";
void SetProcessSoundRole();

// MakeAudioSystem with the environment's ZYPHONE_AUDIO; a malformed value
// is reported on standard error and treated as unset.
std::unique_ptr<AudioSystem> MakeProcessAudioSystem();

}  // namespace zy
