#include "platform/SoundLibraryLog.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/DebugTrace.h"

namespace zy {
namespace {

// The longest line kept; longer ones are cut.
constexpr size_t kLineLimit = 1024;

// ALSA's library: the same text its own handler would print.
void AlsaLine(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[kLineLimit];
  int n = std::snprintf(text, sizeof text, "ALSA lib %s:%i:(%s) ", file != nullptr ? file : "?",
                        line, function != nullptr ? function : "?");
  if (n < 0) return;
  size_t used = std::min(static_cast<size_t>(n), sizeof text - 1);
  va_list args;
  va_start(args, fmt);
  n = std::vsnprintf(text + used, sizeof text - used, fmt != nullptr ? fmt : "", args);
  va_end(args);
  if (n > 0) used = std::min(used + static_cast<size_t>(n), sizeof text - 1);
  if (err != 0 && used < sizeof text - 1) {
    n = std::snprintf(text + used, sizeof text - used, ": %s", snd_strerror(err));
    if (n > 0) used = std::min(used + static_cast<size_t>(n), sizeof text - 1);
  }
  SoundLibraryLine(std::string_view(text, used));
}

// The JACK client library's messages come whole, some of them empty.
void JackLine(const char* message) {
  if (message == nullptr || *message == '\0') return;
  SoundLibraryLine(std::string("jack: ").append(message));
}

using JackSetter = void (*)(void (*)(const char*));

void RouteJack() {
  // Looked up among the libraries already loaded: PortAudio brings the JACK
  // client library along where it was built with it.
  for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
    void* symbol = ::dlsym(RTLD_DEFAULT, name);
    if (symbol != nullptr) reinterpret_cast<JackSetter>(symbol)(&JackLine);
  }
}

}  // namespace

void RouteSoundLibraryLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    snd_lib_error_set_handler(&AlsaLine);
    RouteJack();
  });
}

void SoundLibraryLine(std::string_view line) {
  // Some messages bring a line feed of their own (ALSA's plug-ins do).
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.empty() || line == "jack: ") return;
  DebugTraceToSink(line);
  if (std::getenv("ZYPHONE_AUDIO_DEBUG") == nullptr) return;
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

}  // namespace zy
