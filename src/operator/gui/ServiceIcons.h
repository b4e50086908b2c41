// The pictures of the service bar's buttons, painted: voice mailbox, redial,
// caller identity on, caller identity masked, queue the call, and the bar's
// configuration. Each button has three looks (the one at rest, under the
// pointer, pressed), painted at any size and device pixel ratio so they stay
// sharp on high-density screens.
//
// Threading: window thread (QPainter, QPixmap).
#pragma once

#include <QPixmap>
#include <QRectF>

class QPainter;

namespace zy::ui {

enum class ServiceLook { kRest, kHover, kPressed };

// Paints button `button` (0-5) filling `area`.
void PaintServiceButton(QPainter& painter, const QRectF& area, int button, ServiceLook look,
                        bool focused = false);
// The button's picture alone (no face), `size` pixels square at
// `devicePixelRatio`.
QPixmap ServiceIconPixmap(int button, int size, qreal devicePixelRatio);

}  // namespace zy::ui
