// The service bar: six picture buttons (voice mailbox, redial, caller
// identity on, caller identity masked, queue the call, and the bar's own
// configuration), the mask of those shown and the number of columns, where
// each button goes and how big the window is, and the bar's window record
// ("Ppbar window": the rectangle, `Mask`, `Columns`, `Active`).
//
// The configuration button is always shown, whatever the stored mask says:
// without it nothing could bring the other buttons back. A column count
// outside 1-6 counts as 6.
//
// Threading: pure functions, and the record functions on the window thread
// (settings are read and written there).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/SettingsStore.h"

namespace zy {

inline constexpr int kServiceButtonCount = 6;
inline constexpr int kConfigureButton = 5;
inline constexpr uint32_t kConfigureBit = 1u << kConfigureButton;
inline constexpr uint32_t kDefaultBarMask = 0xFFFF;
inline constexpr int kDefaultBarColumns = 6;
inline constexpr int kMaxBarColumns = 6;

// Service codes sent with 0xFE27, by button (0: the configuration button,
// which sends nothing). Two rows: one for operator or privileged stations,
// one for the others; today both hold the same codes.
inline constexpr std::array<uint16_t, kServiceButtonCount> kOperatorServiceCodes = {'.', 0x0A, '9',
                                                                                    ':', '?',  0};
inline constexpr std::array<uint16_t, kServiceButtonCount> kStationServiceCodes = {'.', 0x0A, '9',
                                                                                   ':', '?',  0};

// The code of button `button` for the login's flags; 0 for the
// configuration button and numbers out of range.
uint16_t ServiceCode(int button, bool isOperator, bool privileged);

// The columns in use: 1-6, anything else 6.
int BarColumns(uint32_t stored);
// The mask in use: the low 16 bits with the configuration bit set.
uint32_t BarMask(uint32_t stored);

struct BarButtonPlace {
  int button = 0;     // 0-5
  int controlId = 0;  // button + 1
  int x = 0;          // left edge
  int y = 0;          // top edge
  int width = 0;
  int height = 0;
  bool operator==(const BarButtonPlace&) const = default;
};

struct BarLayout {
  std::vector<BarButtonPlace> buttons;
  int width = 0;
  int height = 0;
};

inline constexpr int kBarFirstRowTop = 16;
inline constexpr int kBarRowStep = 27;
inline constexpr int kBarColumnStep = 28;
inline constexpr int kBarButtonWidth = 23;
inline constexpr int kBarButtonHeight = 22;
inline constexpr int kBarMinimumSide = 54;

// The buttons of `mask` in order, `columns` to a row, and the window's size
// (both after BarMask and BarColumns).
BarLayout LayoutBar(uint32_t mask, uint32_t columns);

// A copy of the mask with button `button` (0-4) toggled; the other bits as
// they were.
uint32_t ToggleBarButton(uint32_t mask, int button);

// What the bar's record holds, with the defaults for what is missing.
struct BarRecord {
  std::optional<WindowRect> rect;  // nothing: the screen's centre
  uint32_t mask = kDefaultBarMask;
  int columns = kDefaultBarColumns;
  bool active = false;
};
BarRecord ReadBarRecord(const SettingsStore& store);
// Writes Top, Left, Bottom, Right, Mask and Columns, stopping at the first
// failure (which is returned: message 103 or 106).
SettingsWriteResult WriteBarRecord(SettingsStore& store, const WindowRect& rect, uint32_t mask,
                                   int columns);

}  // namespace zy
