#include "link/FrameHandlers.h"

namespace zy {

bool FrameHandlers::Register(uint16_t code, Handler handler, FrameKind kind) {
  if (!handler) return false;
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
