// The glyphs drawn on the phone window's keys (handsets, arrows, symbols),
// as vector paths scaled to any size, and the colour helpers the key
// painting shares.
//
// Threading: window thread (painting).
#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <algorithm>

namespace zy::ui {

enum class Glyph {
  None,
  HandsetUp,
  HandsetDown,
  Hold,
  Microphone,
  Envelope,
  CallList,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  Check,
  Cross,
  Backspace,
  Close,
  Minimise,
  Moon,
  Bell,
  IdCard,
  Person,
  Modes,
};

// Colour helpers of the painted keys.
inline QColor Mix(const QColor& a, const QColor& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                          static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

inline QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

// Draws a glyph centred in `r` with the pen colour `colour`.
void PaintGlyph(QPainter& p, Glyph glyph, const QRectF& r, const QColor& colour);

}  // namespace zy::ui
