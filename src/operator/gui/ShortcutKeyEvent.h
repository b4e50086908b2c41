// A Qt key press as a keyboard shortcut: the modifier flags (Alt 0x10, Ctrl
// 0x08, Shift 0x04) and the key's code in the shortcut lists (space, the
// page and arrow keys, Home, End, Esc, F1-F12). Nothing for other keys, and
// with the Meta key held.
//
// Threading: pure functions.
#pragma once

#include <Qt>
#include <cstdint>
#include <optional>

namespace zy {

struct ShortcutPress {
  uint8_t modifier = 0;
  uint16_t key = 0;
  bool operator==(const ShortcutPress&) const = default;
};

std::optional<ShortcutPress> ShortcutOfKey(int qtKey, Qt::KeyboardModifiers modifiers);

// The unmodified keys that a focused text field keeps for its editing.
bool IsTextEditingKey(int qtKey);

}  // namespace zy
