// The program's one look for every dialog, message box and menu: the phone
// window's graphite body and lavender display, its light type, rounded keys
// with a blue focus ring. ApplyAppStyle sets the style, the palette and one
// style sheet on the application; windows made afterwards (and the ones
// open) take it, so no dialog styles itself.
//
// Every text colour of the palette reaches a contrast of 4.5:1 on the colour
// it is drawn on (AppStyleContrastPairs lists them for the tests). Sizes are
// in points and device-independent pixels, so the look scales with the
// screen (QT_SCALE_FACTOR=2 doubles it).
//
// The phone window draws itself and is not touched by the style sheet.
//
// Threading: window thread, after the QApplication exists.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <vector>

namespace zy::ui {

namespace look {
inline const QColor kGraphite{0x31, 0x35, 0x3D};
inline const QColor kGraphiteDark{0x21, 0x24, 0x29};
inline const QColor kKey{0x4B, 0x52, 0x5D};
inline const QColor kKeyHover{0x5C, 0x65, 0x73};
inline const QColor kText{0xEE, 0xF1, 0xF5};
inline const QColor kLavender{215, 218, 238};
inline const QColor kInk{0x1E, 0x21, 0x27};
inline const QColor kAccent{0x5F, 0xA8, 0xFF};
inline const QColor kDisabledText{0x9C, 0xA5, 0xB1};
}  // namespace look

// The palette of the look.
QPalette AppPalette();
// The style sheet of the look.
QString AppStyleSheet();
// Sets style, palette, style sheet and a legible minimum type size.
void ApplyAppStyle();

struct ContrastPair {
  const char* what;
  QColor text;
  QColor background;
};
// The text / background pairs the look draws text with.
std::vector<ContrastPair> AppStyleContrastPairs();

}  // namespace zy::ui
