#include "link/FrameHandlers.h"

namespace zy {

bool FrameHandlers::Register(uint16_t code, Handler handler) {
  if (!handler) return false;
  return Add(code, std::move(handler));
}

bool FrameHandlers::Ignore(uint16_t code) { return Add(code, Handler()); }

bool FrameHandlers::Add(uint16_t code, Handler handler) {
  if (Sealed()) return false;
  return table_.emplace(code, std::move(handler)).second;
}

}  // namespace zy
