/*
 * Paints the service buttons' pictures from vector shapes in a 16 x 16 design box, so one drawing
 * serves every size. PaintPicture holds the drawings. PaintServiceButton puts a rounded gradient
 * face, an optional focus ring and the inset picture around it. ServiceIconPixmap draws the
 * picture alone into a transparent pixmap. Each function either saves and restores the painter or
 * owns it, so a caller's painter state is left as it was.
 */
#include "operator/gui/ServiceIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace zy::ui {

namespace {

// The stroke colour of every picture, also used for the focus ring; the two accents colour the
// tick of identity sent and the stroke of identity masked.
const QColor kInk(43, 40, 128);
const QColor kAccentOn(30, 140, 60);
const QColor kAccentOff(190, 40, 40);

// The picture in a 16 x 16 design box scaled into `area`.
void PaintPicture(QPainter& p, const QRectF& area, int button) {
  p.save();
  // The design box is the largest square centred in area: for a 30 x 20 area the side is 20, the
  // scale 1.25, and the box starts 5 units right of the area's left edge.
  const qreal side = std::min(area.width(), area.height());
  p.translate(area.center().x() - side / 2, area.center().y() - side / 2);
  p.scale(side / 16.0, side / 16.0);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A person: head and shoulders.
  const auto person = [&p](qreal x) {
    p.drawEllipse(QPointF(x, 5.0), 2.3, 2.3);
    QPainterPath body;
    body.moveTo(x - 4.2, 13.5);
    body.cubicTo(x - 4.2, 8.8, x + 4.2, 8.8, x + 4.2, 13.5);
    p.drawPath(body);
  };
  switch (button) {
    case 0: {  // voice mailbox: two reels joined below
      p.drawEllipse(QPointF(4.5, 8.5), 2.8, 2.8);
      p.drawEllipse(QPointF(11.5, 8.5), 2.8, 2.8);
      p.drawLine(QPointF(4.5, 11.3), QPointF(11.5, 11.3));
      break;
    }
    case 1: {  // redial: an arrow turning back on itself
      QPainterPath arc;
      // The arc starts at 60 degrees and sweeps 280, leaving an 80-degree gap; the arrowhead is
      // placed where the sweep ends, read back with currentPosition.
      arc.arcMoveTo(QRectF(3, 3, 10, 10), 60);
      arc.arcTo(QRectF(3, 3, 10, 10), 60, 280);
      p.drawPath(arc);
      const QPointF tip = arc.currentPosition();
      p.setBrush(kInk);
      QPolygonF head;
      head << tip + QPointF(-0.5, -3.2) << tip + QPointF(3.0, 0.6) << tip + QPointF(-1.6, 1.4);
      p.drawPolygon(head);
      break;
    }
    case 2: {  // identity sent: a person and a tick
      person(6.5);
      p.setPen(QPen(kAccentOn, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(10.5, 5.5), QPointF(12.0, 7.2), QPointF(15.0, 3.0)}));
      break;
    }
    case 3: {  // identity masked: a person struck through
      person(7.0);
      p.setPen(QPen(kAccentOff, 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(2.0, 14.0), QPointF(14.0, 2.0));
      break;
    }
    case 4: {  // queue the call: three waiting lines and an arrow into them
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(7.0, 4.0 + i * 4), QPointF(14.0, 4.0 + i * 4));
      p.drawLine(QPointF(1.5, 8.0), QPointF(5.0, 8.0));
      p.setBrush(kInk);
      p.drawPolygon(QPolygonF({QPointF(5.5, 8.0), QPointF(3.5, 6.2), QPointF(3.5, 9.8)}));
      break;
    }
    // Button 5 and any value outside 0-4 draw the cog.
    default: {  // configuration: a cog
      p.setBrush(kInk);
      p.setPen(Qt::NoPen);
      QPainterPath cog;
      for (int i = 0; i < 8; ++i) {
        const qreal a = qDegreesToRadians(i * 45.0);
        QTransform t;
        t.translate(8, 8);
        t.rotateRadians(a);
        QPainterPath tooth;
        // Each tooth spans 4 to 7 units from the centre and overlaps the disc of radius 5, so with
        // winding fill simplified() merges teeth and disc into one outline before the hole of
        // radius 2 is cut out.
        tooth.addRect(QRectF(-1.3, -7.0, 2.6, 3.0));
        cog.addPath(t.map(tooth));
      }
      cog.addEllipse(QPointF(8, 8), 5.0, 5.0);
      cog.setFillRule(Qt::WindingFill);
      QPainterPath hole;
      hole.addEllipse(QPointF(8, 8), 2.0, 2.0);
      p.drawPath(cog.simplified().subtracted(hole));
      break;
    }
  }
  p.restore();
}

}  // namespace

void PaintServiceButton(QPainter& p, const QRectF& area, int button, ServiceLook look,
                        bool focused) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient runs from top to bottom; the pressed look reverses it, darker at the top.
  QLinearGradient face(area.topLeft(), area.bottomLeft());
  switch (look) {
    case ServiceLook::kRest:
      face.setColorAt(0, QColor(250, 250, 250));
      face.setColorAt(1, QColor(214, 214, 220));
      break;
    case ServiceLook::kHover:
      face.setColorAt(0, QColor(255, 255, 255));
      face.setColorAt(1, QColor(200, 214, 240));
      break;
    case ServiceLook::kPressed:
      face.setColorAt(0, QColor(180, 186, 200));
      face.setColorAt(1, QColor(225, 228, 235));
      break;
  }
  // The half-pixel inset puts the 1-pixel pen on pixel centres, so the outline stays sharp and
  // inside area.
  const QRectF body = area.adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(look == ServiceLook::kPressed ? QColor(90, 90, 110) : QColor(130, 130, 140), 1));
  p.setBrush(face);
  p.drawRoundedRect(body, 3, 3);
  if (focused) {
    p.setPen(QPen(kInk, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
  }
  QRectF picture = area.adjusted(3, 3, -3, -3);
  // The pressed picture moves 0.6 down and right, so it looks pushed in.
  if (look == ServiceLook::kPressed) picture.translate(0.6, 0.6);
  PaintPicture(p, picture, button);
  p.restore();
}

QPixmap ServiceIconPixmap(int button, int size, qreal dpr) {
  // The pixmap holds size times dpr device pixels but reports size logical pixels: size 20 at dpr
  // 2 gives 40 x 40 pixels shown as 20 x 20.
  QPixmap pixmap(QSize(size, size) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  PaintPicture(p, QRectF(0, 0, size, size), button);
  return pixmap;
}

}  // namespace zy::ui
