// Diagnostic trace lines of the plain C++ layers (a setting that could not be
// used, records dropped from the data-memory cache): one process-wide sink,
// standard error unless replaced.
//
// Threading: DebugTrace may be called from any thread except the audio
// thread (it takes a lock and may allocate); SetDebugTraceSink from any
// thread, usually once at start-up or in a test fixture.
#pragma once

#include <functional>
#include <string_view>

namespace zy {

using DebugTraceSink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty one restores standard error. Returns the
// sink it replaced (empty when it was standard error).
DebugTraceSink SetDebugTraceSink(DebugTraceSink sink);

// Writes one line (without its newline) to the sink.
void DebugTrace(std::string_view line);

// Writes one line to a replaced sink only: false, and nothing written, while
// the sink is standard error. For other libraries' chatter, which stays off
// standard error unless asked for.
bool DebugTraceToSink(std::string_view line);

}  // namespace zy
