/*
 * Keeps one process-wide sink behind one mutex, both function-local statics built on first use;
 * every call writes under that lock, so lines from different threads never interleave.
 */
#include "base/DebugTrace.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace zy {

namespace {
std::mutex& TraceMutex() {
  static std::mutex mutex;
  return mutex;
}
DebugTraceSink& Sink() {
  static DebugTraceSink sink;
  return sink;
}
}  // namespace

DebugTraceSink SetDebugTraceSink(DebugTraceSink sink) {
  std::lock_guard lock(TraceMutex());
  return std::exchange(Sink(), std::move(sink));
}

void DebugTrace(std::string_view line) {
  // The sink runs with the lock held, so a sink must not trace itself.
  std::lock_guard lock(TraceMutex());
  if (Sink()) {
    Sink()(line);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

bool DebugTraceToSink(std::string_view line) {
  std::lock_guard lock(TraceMutex());
  if (!Sink()) return false;
  Sink()(line);
  return true;
}

}  // namespace zy
