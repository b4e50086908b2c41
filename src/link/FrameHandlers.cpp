#include "link/FrameHandlers.h"

namespace zy {

bool FrameHandlers::Register(uint16_t code, Handler handler, FrameKind kind) {
  if (!handler || Sealed()) return false;
  // A code that is only ignored (records of a subsystem the program may
  // lack) is taken over by the subsystem that consumes it.
  if (auto it = table_.find(code); it != table_.end() && !it->second.handler) {
    it->second = Entry{std::move(handler), kind};
    return true;
  }
  return Add(code, Entry{std::move(handler), kind});
}

bool FrameHandlers::Ignore(uint16_t code, FrameKind kind) { return Add(code, Entry{{}, kind}); }

bool FrameHandlers::TakeOver(uint16_t code, Handler handler) {
  if (!handler || Sealed()) return false;
  const auto it = table_.find(code);
  if (it == table_.end() || it->second.handler) return false;
  it->second.handler = std::move(handler);
  return true;
}

bool FrameHandlers::Add(uint16_t code, Entry entry) {
  if (Sealed()) return false;
  return table_.emplace(code, std::move(entry)).second;
}

}  // namespace zy
