// Where the sound libraries' own diagnostics go. Below PortAudio, ALSA's
// library prints a line on standard error for every device it cannot open
// ("ALSA lib pcm.c:...") and the JACK client library for every server it
// cannot reach. Once routed, each such line goes to the trace (a replaced
// DebugTrace sink) and to standard error only when ZYPHONE_AUDIO_DEBUG is
// set; with neither, it is dropped.
//
// Threading: RouteSoundLibraryLog from any thread (it acts once, before the
// first use of the libraries); SoundLibraryLine from any thread. The
// libraries call back on the thread that failed, PortAudio's stream threads
// included; that happens only on failures, never while sound flows.
#pragma once

#include <string_view>

namespace zy {

// Takes over the libraries' diagnostics for the rest of the process. The
// JACK client library is taken over only when it is already loaded (as
// PortAudio's dependency); it is never loaded for this.
void RouteSoundLibraryLog();

// One diagnostic line of a sound library (without its newline).
void SoundLibraryLine(std::string_view line);

}  // namespace zy
