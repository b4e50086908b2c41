// The lamp images of the programmable keys, painted: five blocks of six
// (KeyIconBase), each image 16x16 at any device pixel ratio. The class
// gives the colour of the outline and a small mark; the state gives the
// shape as well as the colour: idle an empty ring, lit a filled disc,
// second signal a filled diamond, free room an empty square, occupied room
// a filled square, vacated room (and the special signal) a crossed square.
//
// Threading: window thread (QPixmap).
#pragma once

#include <QIcon>
#include <QPixmap>

namespace zy::ui {

inline constexpr int kKeyIconSize = 16;
inline constexpr int kKeyIconCount = 30;

// Image `icon` (0..29) painted at `devicePixelRatio`.
QPixmap KeyIconPixmap(int icon, qreal devicePixelRatio);
// The image at 1x and 2x (cached).
QIcon KeyIcon(int icon);

}  // namespace zy::ui
