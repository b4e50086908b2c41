/*
 * Draws each Glyph as vector shapes laid out in a 24 x 24 design box, which PaintGlyph scales
 * uniformly to the shorter side of the target rectangle and centres in it. Outline glyphs use a
 * round-capped 2-unit pen in the given colour, some of them thickened. Filled glyphs turn the pen
 * off and fill with that colour. The handset outline is built by a helper that both handset glyphs
 * share. The painter is saved and restored around the drawing, so the caller's transform, pen and
 * brush come back unchanged.
 */
#include "phone/gui/Glyph.h"

#include <QPainterPath>
#include <QtMath>

namespace zy::ui {
namespace {

// A handset lying flat, ear and mouth pieces hanging down, in a 24 x 24 box.
QPainterPath HandsetPath() {
  QPainterPath path;
  // Winding fill makes the overlapping stroke outline and rounded rectangles fill as one union;
  // with odd-even fill their overlaps would be left as holes.
  path.setFillRule(Qt::WindingFill);
  // The handle: a thick arch.
  QPainterPath arch;
  arch.moveTo(3.5, 12.5);
  arch.cubicTo(6.5, 5.0, 17.5, 5.0, 20.5, 12.5);
  // The stroker turns the open curve into a closed outline 3.6 units wide, which can then be
  // filled together with the two end pieces.
  QPainterPathStroker stroker;
  stroker.setWidth(3.6);
  stroker.setCapStyle(Qt::RoundCap);
  path.addPath(stroker.createStroke(arch));
  // The pieces sit under the ends of the arch, at x 1 to 8 and 16 to 23, around the arch's end
  // points at x 3.5 and 20.5.
  path.addRoundedRect(QRectF(1.0, 11.0, 7.0, 5.2), 2.0, 2.0);
  path.addRoundedRect(QRectF(16.0, 11.0, 7.0, 5.2), 2.0, 2.0);
  return path;
}

}  // namespace

void PaintGlyph(QPainter& p, Glyph glyph, const QRectF& r, const QColor& colour) {
  // Returns before save(), so nothing is pushed or drawn for None.
  if (glyph == Glyph::None) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // These transforms map the design box onto r. For a 48 x 30 rectangle, side is 30 and the scale
  // is 1.25, so the 24-unit box becomes 30 x 30 and is centred with 9 pixels free on each side.
  const double side = std::min(r.width(), r.height());
  p.translate(r.center());
  p.scale(side / 24.0, side / 24.0);
  // Moving by (-12, -12) puts the design point (12, 12) on the rectangle's centre.
  p.translate(-12, -12);
  QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::HandsetUp:
      // Rotates about the design centre: -38 degrees turns it anticlockwise on screen, since Qt's
      // y axis points down. Translating by (-12, -11) instead of (-12, -12) places the path point
      // (12, 11) on the centre, which sits the handset 1 unit lower.
      p.translate(12, 12);
      p.rotate(-38);
      p.translate(-12, -11);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawPath(HandsetPath());
      break;
    case Glyph::HandsetDown:
      // The resting handset is only shifted 2 units down, without rotation.
      p.translate(0, 2);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawPath(HandsetPath());
      break;
    case Glyph::Hold:
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawRoundedRect(QRectF(6.5, 5, 4, 14), 1.2, 1.2);
      p.drawRoundedRect(QRectF(13.5, 5, 4, 14), 1.2, 1.2);
      break;
    case Glyph::Microphone:
      p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
      // Angles are in sixteenths of a degree: the arc starts at 9 o'clock and runs 180 degrees
      // anticlockwise through 6 o'clock, drawing the lower half of the ellipse.
      p.drawArc(QRectF(5.5, 6, 13, 11), 180 * 16, 180 * 16);
      p.drawLine(QPointF(12, 17), QPointF(12, 20.5));
      p.drawLine(QPointF(8.5, 20.5), QPointF(15.5, 20.5));
      p.drawLine(QPointF(4.5, 3.5), QPointF(19.5, 20.5));
      break;
    case Glyph::Envelope:
      p.drawRoundedRect(QRectF(3.5, 6, 17, 12), 2, 2);
      p.drawPolyline(QPolygonF({QPointF(4.5, 7.5), QPointF(12, 13), QPointF(19.5, 7.5)}));
      break;
    case Glyph::CallList:
      // Three rows 5.5 units apart, at y 6.5, 12 and 17.5. The brush is switched on only for each
      // dot and then off again, so the lines and later shapes stay unfilled.
      for (int i = 0; i < 3; ++i) {
        const double y = 6.5 + i * 5.5;
        p.drawLine(QPointF(9, y), QPointF(20, y));
        p.setBrush(colour);
        p.drawEllipse(QPointF(5, y), 1.2, 1.2);
        p.setBrush(Qt::NoBrush);
      }
      break;
    case Glyph::ArrowUp:
      // pen is a local copy, so changing its width takes effect only after setPen is called again.
      pen.setWidthF(2.6);
      p.setPen(pen);
      p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)}));
      break;
    case Glyph::ArrowDown:
      pen.setWidthF(2.6);
      p.setPen(pen);
      p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
      break;
    case Glyph::ArrowLeft:
      pen.setWidthF(2.6);
      p.setPen(pen);
      p.drawPolyline(QPolygonF({QPointF(15, 6), QPointF(9, 12), QPointF(15, 18)}));
      break;
    case Glyph::ArrowRight:
      pen.setWidthF(2.6);
      p.setPen(pen);
      p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(15, 12), QPointF(9, 18)}));
      break;
    case Glyph::Check:
      pen.setWidthF(2.6);
      p.setPen(pen);
      p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
      break;
    case Glyph::Cross:
    case Glyph::Close:
      // Cross and Close draw the same X and differ only in pen width.
      pen.setWidthF(glyph == Glyph::Cross ? 2.6 : 1.8);
      p.setPen(pen);
      p.drawLine(QPointF(7, 7), QPointF(17, 17));
      p.drawLine(QPointF(17, 7), QPointF(7, 17));
      break;
    case Glyph::Backspace:
      // drawPolygon closes the outline from the last point back to (3, 12).
      p.drawPolygon(QPolygonF(
          {QPointF(3, 12), QPointF(8.5, 6), QPointF(21, 6), QPointF(21, 18), QPointF(8.5, 18)}));
      p.drawLine(QPointF(11.5, 9.5), QPointF(16.5, 14.5));
      p.drawLine(QPointF(16.5, 9.5), QPointF(11.5, 14.5));
      break;
    case Glyph::Minimise:
      pen.setWidthF(1.8);
      p.setPen(pen);
      p.drawLine(QPointF(7, 16), QPointF(17, 16));
      break;
    case Glyph::Moon: {
      QPainterPath moon;
      moon.addEllipse(QPointF(12, 12), 7.5, 7.5);
      QPainterPath bite;
      bite.addEllipse(QPointF(15.5, 9), 6.5, 6.5);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      // Subtracting the offset circle leaves a crescent.
      p.drawPath(moon.subtracted(bite));
      break;
    }
    case Glyph::Bell: {
      QPainterPath bell;
      // The outline starts on the bottom edge and climbs both sides through the cubic curves; the
      // clapper is drawn separately below it.
      bell.moveTo(5, 17);
      bell.lineTo(19, 17);
      bell.cubicTo(17, 15, 17.5, 12, 17.3, 10);
      bell.cubicTo(17, 6, 14.5, 4.5, 12, 4.5);
      bell.cubicTo(9.5, 4.5, 7, 6, 6.7, 10);
      bell.cubicTo(6.5, 12, 7, 15, 5, 17);
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
      p.drawPath(bell);
      p.drawEllipse(QPointF(12, 19.3), 2, 2);
      break;
    }
    case Glyph::IdCard:
      p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
      p.drawEllipse(QPointF(8.5, 10.5), 2, 2);
      p.drawLine(QPointF(6, 15.5), QPointF(11, 15.5));
      p.drawLine(QPointF(14, 10), QPointF(18, 10));
      p.drawLine(QPointF(14, 14), QPointF(18, 14));
      break;
    case Glyph::Person:
      p.drawEllipse(QPointF(12, 8), 3.5, 3.5);
      // Start 0 with span 180 degrees draws the upper half of the ellipse. Its box reaches y 25.5,
      // past the design box, but the upper half only spans y 13.5 to 19.5.
      p.drawArc(QRectF(5, 13.5, 14, 12), 0, 180 * 16);
      break;
    case Glyph::Modes:
      for (int i = 0; i < 3; ++i) {
        const double y = 6 + i * 6;
        p.drawLine(QPointF(4, y), QPointF(20, y));
        p.setBrush(colour);
        // Only the middle row's dot sits at x 15; the other two sit at x 8.
        p.drawEllipse(QPointF(i == 1 ? 15 : 8, y), 2.2, 2.2);
        p.setBrush(Qt::NoBrush);
      }
      break;
    // Listed so the switch covers every enum value; the early return at the top means this case is
    // never reached here.
    case Glyph::None:
      break;
  }
  // Undoes the transforms, pen, brush and antialiasing set above.
  p.restore();
}

}  // namespace zy::ui
