/*
 * Maps the sound layer's open-result codes to short English descriptions for logs and tools.
 */
#include "media/AudioDevice.h"

namespace zy {

std::string_view AudioErrorText(uint32_t code) {
  switch (code) {
    case kAudioOk:
      return "no error";
    case kAudioErrBadDevice:
      return "no such audio device";
    case kAudioErrBusy:
      return "the audio device is in use";
    case kAudioErrNoDriver:
      return "no sound system";
    case kAudioErrBadFormat:
      return "the audio device refuses 8 kHz 16-bit mono";
    case kAudioErrNoThread:
      return "the audio thread could not start";
    // kAudioErrFailed and any other value not listed above land here, as a generic failure.
    default:
      return "the audio device failed";
  }
}

}  // namespace zy
