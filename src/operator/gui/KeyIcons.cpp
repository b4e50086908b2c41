#include "operator/gui/KeyIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace zy::ui {

namespace {

// Outline colour of each block: extension, stored number, trunk, numbered
// function, room (other functions share the extension's block 0).
QColor BlockColour(int block) {
  static const QColor colours[5] = {QColor(30, 70, 160), QColor(120, 50, 150), QColor(130, 80, 20),
                                    QColor(0, 120, 120), QColor(40, 110, 40)};
  return colours[block % 5];
}

}  // namespace

QPixmap KeyIconPixmap(int icon, qreal dpr) {
  if (icon < 0 || icon >= kKeyIconCount) icon = 0;
  const int block = icon / 6;
  const int offset = icon % 6;
  QPixmap pixmap(QSize(kKeyIconSize, kKeyIconSize) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor outline = BlockColour(block);
  const QRectF box(2.5, 2.5, 11, 11);
  QPen pen(outline, 1.6);
  p.setPen(pen);
  switch (offset) {
    case 0:  // idle: an empty ring
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(box);
      break;
    case 1:  // lit: a filled disc
      p.setBrush(QColor(40, 180, 60));
      p.drawEllipse(box);
      break;
    case 2: {  // second signal: a filled diamond
      QPainterPath diamond;
      diamond.moveTo(8, 1.5);
      diamond.lineTo(14.5, 8);
      diamond.lineTo(8, 14.5);
      diamond.lineTo(1.5, 8);
      diamond.closeSubpath();
      p.setBrush(QColor(230, 140, 20));
      p.drawPath(diamond);
      break;
    }
    case 3:  // free room: an empty square
      p.setBrush(Qt::NoBrush);
      p.drawRect(box);
      break;
    case 4:  // occupied room: a filled square
      p.setBrush(QColor(200, 40, 40));
      p.drawRect(box);
      break;
    default:  // vacated room, special signal: a crossed square
      p.setBrush(QColor(250, 220, 80));
      p.drawRect(box);
      p.drawLine(box.topLeft(), box.bottomRight());
      p.drawLine(box.topRight(), box.bottomLeft());
      break;
  }
  // The class's mark: a small bar at the bottom in the block's colour (the
  // colour alone does not tell classes apart; the bar's length does).
  p.setPen(Qt::NoPen);
  p.setBrush(outline);
  p.drawRect(QRectF(1, 15, 2.0 + 3.0 * block, 1));
  return pixmap;
}

QIcon KeyIcon(int icon) {
  static std::array<QIcon, kKeyIconCount> cache;
  if (icon < 0 || icon >= kKeyIconCount) icon = 0;
  QIcon& i = cache[static_cast<size_t>(icon)];
  if (i.isNull()) {
    i.addPixmap(KeyIconPixmap(icon, 1.0));
    i.addPixmap(KeyIconPixmap(icon, 2.0));
  }
  return i;
}

}  // namespace zy::ui
