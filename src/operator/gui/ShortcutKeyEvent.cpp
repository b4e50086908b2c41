/*
 * Maps a Qt key and its modifiers to the shortcut's modifier and key codes, and tells which keys a
 * focused text field keeps.
 */
#include "operator/gui/ShortcutKeyEvent.h"

namespace zy {

std::optional<ShortcutPress> ShortcutOfKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  // Any press with Meta held gives nothing, whatever the key.
  if (modifiers & Qt::MetaModifier) return std::nullopt;
  uint16_t key = 0;
  switch (qtKey) {
    case Qt::Key_Space:
      key = 0x20;
      break;
    case Qt::Key_PageUp:
      key = 0x21;
      break;
    case Qt::Key_PageDown:
      key = 0x22;
      break;
    case Qt::Key_End:
      key = 0x23;
      break;
    case Qt::Key_Home:
      key = 0x24;
      break;
    case Qt::Key_Left:
      key = 0x25;
      break;
    case Qt::Key_Up:
      key = 0x26;
      break;
    case Qt::Key_Right:
      key = 0x27;
      break;
    case Qt::Key_Down:
      key = 0x28;
      break;
    case Qt::Key_Escape:
      key = 0x1B;
      break;
    default:
      // The F keys go by offset, which relies on Qt's F1 to F12 being consecutive: F1 gives 0x70
      // and F12 gives 0x7B.
      if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) {
        key = static_cast<uint16_t>(0x70 + (qtKey - Qt::Key_F1));
      } else {
        return std::nullopt;
      }
  }
  // The flags add up: Ctrl+Shift+F2 gives modifier 0x0C with key 0x71.
  uint8_t modifier = 0;
  if (modifiers & Qt::AltModifier) modifier |= 0x10;
  if (modifiers & Qt::ControlModifier) modifier |= 0x08;
  if (modifiers & Qt::ShiftModifier) modifier |= 0x04;
  return ShortcutPress{modifier, key};
}

bool IsTextEditingKey(int qtKey) {
  // The same ten keys as the ShortcutOfKey switch, without F1-F12.
  switch (qtKey) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

}  // namespace zy
