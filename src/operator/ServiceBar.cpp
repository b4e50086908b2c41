/*
 * Maps service-bar buttons to service codes, normalises the stored mask and column count, lays out
 * the button grid and the window size, and reads and writes the bar's window record. LayoutBar
 * applies BarMask and BarColumns itself, so stored values can be passed to it as read.
 */
#include "operator/ServiceBar.h"

#include <algorithm>

namespace zy {

uint16_t ServiceCode(int button, bool isOperator, bool privileged) {
  if (button < 0 || button >= kServiceButtonCount) return 0;
  // The operator row is used when either flag is set.
  const auto& row = isOperator || privileged ? kOperatorServiceCodes : kStationServiceCodes;
  return row[static_cast<size_t>(button)];
}

int BarColumns(uint32_t stored) {
  // 0 and anything above 6 fall back to 6.
  return stored >= 1 && stored <= kMaxBarColumns ? static_cast<int>(stored) : kDefaultBarColumns;
}

uint32_t BarMask(uint32_t stored) { return (stored & 0xFFFF) | kConfigureBit; }

BarLayout LayoutBar(uint32_t mask, uint32_t columns) {
  const uint32_t shown = BarMask(mask);
  const int perRow = BarColumns(columns);
  BarLayout layout;
  int column = 0;
  int top = kBarFirstRowTop;
  for (int button = 0; button < kServiceButtonCount; ++button) {
    if ((shown & (1u << button)) == 0) continue;
    if (column == perRow) {
      column = 0;
      top += kBarRowStep;
    }
    ++column;
    // The x offset is column*28-12, so the first column sits at 16 and the second at 44.
    layout.buttons.push_back(BarButtonPlace{button, button + 1, column * kBarColumnStep - 12, top,
                                            kBarButtonWidth, kBarButtonHeight});
  }
  const int count = static_cast<int>(layout.buttons.size());
  const int across = std::min(perRow, count);
  // The configuration bit is always set, so count and across are at least 1 and the division is
  // defined. Mask 0x21 with 6 columns gives 2 buttons on one row and a window of 83 by 54.
  const int rows = (count + across - 1) / across;
  layout.width = std::max(kBarMinimumSide, across * kBarColumnStep + 27);
  layout.height = std::max(kBarMinimumSide, rows * kBarRowStep + 27);
  return layout;
}

uint32_t ToggleBarButton(uint32_t mask, int button) {
  // The configuration button and numbers out of range leave the mask unchanged, so the button that
  // brings the others back can never be hidden.
  if (button < 0 || button >= kConfigureButton) return mask;
  return mask ^ (1u << button);
}

BarRecord ReadBarRecord(const SettingsStore& store) {
  BarRecord record;
  record.rect = ReadWindowRect(store, kPpbarWindow);
  if (auto mask = ReadWindowNumber(store, kPpbarWindow, kWindowMask)) record.mask = *mask;
  if (auto columns = ReadWindowNumber(store, kPpbarWindow, kWindowColumns)) {
    // A stored column count outside 1-6 is read as 6.
    record.columns = BarColumns(*columns);
  }
  record.active = ReadWindowActive(store, kPpbarWindow).value_or(0) != 0;
  return record;
}

SettingsWriteResult WriteBarRecord(SettingsStore& store, const WindowRect& rect, uint32_t mask,
                                   int columns) {
  // Each write runs only if the one before succeeded; a failure leaves the later values as they
  // were.
  SettingsWriteResult written = WriteWindowRect(store, kPpbarWindow, rect);
  if (!written.ok()) return written;
  written = WriteWindowNumber(store, kPpbarWindow, kWindowMask, mask);
  if (!written.ok()) return written;
  return WriteWindowNumber(store, kPpbarWindow, kWindowColumns, static_cast<uint32_t>(columns));
}

}  // namespace zy
