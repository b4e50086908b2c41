/*
 * Implements the painting and input handling of CPhoneButton, plus the table that maps control ids
 * to keyboard shortcuts. The constructor wires up a window-wide shortcut and a hover animation;
 * the animation's value, hover_ (0 to 1), drives the highlight in every paint routine. paintEvent
 * calls PaintFace, which branches on the look. Ring segments, caption buttons and the menu draw
 * themselves. Keypad, function, call and hang-up keys go through PaintKeyFace, PaintLamp and
 * PaintLabel. The lamp state is mirrored into the checked state so screen readers hear it.
 * Navigation-ring buttons share one square, and a mask plus hitButton decide which quarter owns a
 * point.
 */
#include "phone/gui/PhoneButton.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegion>
#include <QShortcut>
#include <QtMath>
#include <algorithm>

#include "phone/PhoneControls.h"
#include "phone/gui/PhoneButtonAccessible.h"

namespace zy::ui {

namespace {

// Length of a full fade. When the direction reverses mid-fade, the animation runs back from its
// current value.
constexpr int kHoverFadeMs = 120;

const QColor kKeyTop{0x4B, 0x52, 0x5D};
const QColor kKeyBottom{0x3A, 0x3F, 0x48};
const QColor kKeyHoverTop{0x5C, 0x65, 0x73};
const QColor kKeyHoverBottom{0x4A, 0x51, 0x5C};
const QColor kKeyPressed{0x2E, 0x32, 0x38};
const QColor kKeyDisabled{0x34, 0x38, 0x3F};
const QColor kKeyBorder{0x1A, 0x1C, 0x20};
const QColor kKeyText{0xF0, 0xF2, 0xF6};
const QColor kKeySubText{0x9C, 0xA5, 0xB1};
const QColor kDisabledText{0x7A, 0x80, 0x89};
const QColor kAccent{0x5F, 0xA8, 0xFF};
const QColor kCallTop{0x3F, 0xC4, 0x78};
const QColor kCallBottom{0x25, 0x98, 0x54};
const QColor kHangUpTop{0xF0, 0x5E, 0x52};
const QColor kHangUpBottom{0xC4, 0x37, 0x2F};
const QColor kCaptionGlyph{0xC9, 0xCE, 0xD6};
const QColor kCloseHover{0xE0, 0x44, 0x3A};

}  // namespace

// Linear search of the 20 entries; the first entry with the id wins. Ids absent from the table,
// such as the keypad digits, get an empty sequence, and the constructor then creates no shortcut.
QKeySequence ControlShortcut(int controlId) {
  struct Shortcut {
    int id;
    QKeyCombination keys;
  };
  static constexpr Shortcut kShortcuts[] = {
      {control::kOffHook, QKeyCombination(Qt::Key_F9)},
      {control::kOnHook, QKeyCombination(Qt::Key_F10)},
      {control::kYes, QKeyCombination(Qt::Key_F7)},
      {control::kNo, QKeyCombination(Qt::Key_F8)},
      {control::kHold, QKeyCombination(Qt::AltModifier, Qt::Key_H)},
      {control::kMute, QKeyCombination(Qt::AltModifier, Qt::Key_M)},
      {control::kClear, QKeyCombination(Qt::AltModifier, Qt::Key_Backspace)},
      {control::kUp, QKeyCombination(Qt::AltModifier, Qt::Key_Up)},
      {control::kDown, QKeyCombination(Qt::AltModifier, Qt::Key_Down)},
      {control::kLeft, QKeyCombination(Qt::AltModifier, Qt::Key_Left)},
      {control::kRight, QKeyCombination(Qt::AltModifier, Qt::Key_Right)},
      {control::kNd, QKeyCombination(Qt::AltModifier, Qt::Key_N)},
      {control::kMode, QKeyCombination(Qt::AltModifier, Qt::Key_O)},
      {control::kAlarm, QKeyCombination(Qt::AltModifier, Qt::Key_A)},
      {control::kId, QKeyCombination(Qt::AltModifier, Qt::Key_I)},
      {control::kUc, QKeyCombination(Qt::AltModifier, Qt::Key_U)},
      {control::kMessages, QKeyCombination(Qt::AltModifier, Qt::Key_E)},
      {control::kCalls, QKeyCombination(Qt::AltModifier, Qt::Key_C)},
      {control::kView, QKeyCombination(Qt::AltModifier, Qt::Key_V)},
      {control::kMinimise, QKeyCombination(Qt::ControlModifier, Qt::Key_M)},
  };
  for (const Shortcut& s : kShortcuts) {
    if (s.id == controlId) return QKeySequence(s.keys);
  }
  return {};
}

CPhoneButton::CPhoneButton(int id, ButtonLook look, QWidget* parent)
    : QAbstractButton(parent), id_(id), look_(look) {
  InstallPhoneButtonAccessible();
  // Tab reaches every button; a click does not take the focus from where
  // the user typed.
  setFocusPolicy(Qt::TabFocus);
  // A shortcut of its own: QAbstractButton's is replaced with every text.
  if (const QKeySequence keys = ControlShortcut(id); !keys.isEmpty()) {
    // Parented to the button, so it is deleted with it. WindowShortcut fires while the button's
    // window is active, wherever the focus is.
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this, [this] {
      // The shortcut itself stays enabled, so a disabled button is filtered here; animateClick
      // shows the key pressed briefly, then clicks it.
      if (isEnabled()) animateClick();
    });
    shortcut_ = shortcut;
  }
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setObjectName(QStringLiteral("button%1").arg(id));
  hoverFade_.setDuration(kHoverFadeMs);
  hoverFade_.setStartValue(0.0);
  hoverFade_.setEndValue(1.0);
  // Each animation step stores the new value and repaints, which gives the gradual highlight.
  QObject::connect(&hoverFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hover_ = v.toDouble();
    update();
  });
}

void CPhoneButton::SetGlyph(Glyph glyph) {
  glyph_ = glyph;
  update();
}

void CPhoneButton::SetSubText(const QString& text) {
  subText_ = text;
  update();
}

void CPhoneButton::SetLampColour(const QColor& colour) {
  lampColour_ = colour;
  // A lamp is a state a screen reader reads as checked or not.
  setCheckable(colour.isValid());
  update();
}

void CPhoneButton::SetLamp(bool on) {
  // Returning early on an unchanged state avoids repeated accessibility events.
  if (lamp_ == on) return;
  lamp_ = on;
  // A button with no lamp colour still records lamp_, but its checked state stays false.
  if (isCheckable()) setChecked(on);
  QAccessible::State changed;
  // Only the checked flag is marked as changed, so assistive tools re-read just that state.
  changed.checked = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
  update();
}

void CPhoneButton::SetRingDirection(int direction) {
  // Masking with 3 keeps the value in 0 to 3, which PaintRing relies on to index kCentre: 5
  // becomes 1 (right), and -1 becomes 3 (left) in two's complement.
  ringDirection_ = direction & 3;
  UpdateRingMask();
  update();
}

QKeySequence CPhoneButton::KeyShortcut() const {
  return shortcut_ ? shortcut_->key() : QKeySequence();
}

QSize CPhoneButton::sizeHint() const { return QSize(64, 40); }

void CPhoneButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  hoverFade_.setDirection(QAbstractAnimation::Forward);
  // A running animation is not restarted; the new direction reverses it from wherever it is.
  if (hoverFade_.state() != QAbstractAnimation::Running) hoverFade_.start();
  QAbstractButton::enterEvent(event);
}

void CPhoneButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  hoverFade_.setDirection(QAbstractAnimation::Backward);
  if (hoverFade_.state() != QAbstractAnimation::Running) hoverFade_.start();
  QAbstractButton::leaveEvent(event);
}

void CPhoneButton::resizeEvent(QResizeEvent* event) {
  // The mask's triangle depends on the size, so it is rebuilt on every resize.
  if (look_ == ButtonLook::NavRing) UpdateRingMask();
  QAbstractButton::resizeEvent(event);
}

// The ring's quarter: the triangle from the centre to the two corners on
// this side, so that the four segments share the ring's square without
// overlapping.
void CPhoneButton::UpdateRingMask() {
  if (look_ != ButtonLook::NavRing) return;
  const QRect r = rect();
  const QPoint c = r.center();
  QPolygon triangle;
  switch (ringDirection_) {
    case 0:
      triangle << c << r.topLeft() << r.topRight();
      break;
    case 1:
      // QRect's right() and bottom() are one less than left + width and top + height. The +1
      // pushes the corners onto the outer edge so the region also covers the last pixel column and
      // row; for a 100-pixel square, right() is 99 and the corner goes to 100.
      triangle << c << r.topRight() + QPoint(1, 0) << r.bottomRight() + QPoint(1, 1);
      break;
    case 2:
      triangle << c << r.bottomRight() + QPoint(1, 1) << r.bottomLeft() + QPoint(0, 1);
      break;
    default:
      triangle << c << r.bottomLeft() + QPoint(0, 1) << r.topLeft();
      break;
  }
  // The mask limits both painting and mouse events to this triangle.
  setMask(QRegion(triangle));
}

bool CPhoneButton::hitButton(const QPoint& pos) const {
  // A ring segment accepts only points in the band between 30% and 100% of half the shorter side
  // that also lie inside its own quarter's mask; a 100 x 100 ring accepts distances from 15 to 50.
  if (look_ != ButtonLook::NavRing) return QAbstractButton::hitButton(pos);
  const QPointF c = QRectF(rect()).center();
  const double dx = pos.x() - c.x();
  const double dy = pos.y() - c.y();
  const double d = std::hypot(dx, dy);
  const double outer = std::min(width(), height()) / 2.0;
  return d <= outer && d >= outer * 0.3 && mask().contains(pos);
}

void CPhoneButton::PaintKeyFace(QPainter& p, const QRectF& r, double radius) const {
  QColor top = kKeyTop;
  QColor bottom = kKeyBottom;
  if (look_ == ButtonLook::Call) {
    top = kCallTop;
    bottom = kCallBottom;
  } else if (look_ == ButtonLook::HangUp) {
    top = kHangUpTop;
    bottom = kHangUpBottom;
  }
  // The checks run in order of priority: disabled beats pressed, and pressed beats hover.
  if (!isEnabled()) {
    top = bottom = kKeyDisabled;
  } else if (isDown()) {
    top = bottom = (look_ == ButtonLook::Call || look_ == ButtonLook::HangUp) ? bottom.darker(115)
                                                                              : kKeyPressed;
  } else if (hover_ > 0) {
    const bool coloured = look_ == ButtonLook::Call || look_ == ButtonLook::HangUp;
    // hover_ blends towards the hover colour: at 0.5 the key is halfway there. Call and hang-up
    // keys blend towards a lighter version of their own colour.
    top = Mix(top, coloured ? top.lighter(118) : kKeyHoverTop, hover_);
    bottom = Mix(bottom, coloured ? bottom.lighter(118) : kKeyHoverBottom, hover_);
  }
  // A soft shadow under the key.
  p.setPen(Qt::NoPen);
  // The shadow is the same shape moved 1.5 pixels down and drawn first, so only its lower edge
  // shows below the key. It is fainter while the key is pressed.
  p.setBrush(QColor(0, 0, 0, isDown() ? 40 : 70));
  p.drawRoundedRect(r.translated(0, 1.5), radius, radius);
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.setBrush(fill);
  p.setPen(QPen(kKeyBorder, 1));
  p.drawRoundedRect(r, radius, radius);
  // The inner highlight is left out when the key is pressed or disabled, which makes it look sunk.
  if (isEnabled() && !isDown()) {
    // The light catching the upper edge.
    p.setPen(QPen(QColor(255, 255, 255, 34), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
  }
  if (hover_ > 0 && isEnabled() && look_ != ButtonLook::Call && look_ != ButtonLook::HangUp) {
    // The accent outline's alpha follows the fade: hover_ 0.5 gives 85 out of 255.
    p.setPen(QPen(WithAlpha(kAccent, static_cast<int>(170 * hover_)), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }
}

void CPhoneButton::PaintLamp(QPainter& p, const QPointF& centre, double radius) const {
  p.setPen(Qt::NoPen);
  if (lamp_) {
    // A lit lamp gets a halo 2.6 times its radius that fades to transparent. Its core gradient's
    // centre is moved up and left so the lamp looks domed.
    QRadialGradient glow(centre, radius * 2.6);
    glow.setColorAt(0, WithAlpha(lampColour_, 150));
    glow.setColorAt(1, WithAlpha(lampColour_, 0));
    p.setBrush(glow);
    p.drawEllipse(centre, radius * 2.6, radius * 2.6);
    QRadialGradient core(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.2);
    core.setColorAt(0, lampColour_.lighter(160));
    core.setColorAt(1, lampColour_);
    p.setBrush(core);
    p.setPen(QPen(lampColour_.darker(150), 0.8));
    p.drawEllipse(centre, radius, radius);
  } else {
    QRadialGradient off(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    off.setColorAt(0, QColor(0x5A, 0x60, 0x69));
    off.setColorAt(1, QColor(0x26, 0x29, 0x2E));
    p.setBrush(off);
    p.setPen(QPen(QColor(0x15, 0x17, 0x1A), 0.8));
    p.drawEllipse(centre, radius, radius);
  }
}

void CPhoneButton::PaintLabel(QPainter& p, const QRectF& r, const QColor& colour) const {
  const QString label = text();
  // Three layouts: a glyph alone, centred and at most 24 pixels or 62% of the height; a glyph and
  // text centred together as one group; or text alone.
  if (glyph_ != Glyph::None && label.isEmpty()) {
    const double side = std::min(r.height() * 0.62, 24.0);
    PaintGlyph(p, glyph_, QRectF(0, 0, side, side).translated(r.center() - QPointF(side, side) / 2),
               colour);
    return;
  }
  QRectF textRect = r;
  if (glyph_ != Glyph::None) {
    const double side = std::min(r.height() * 0.5, 18.0);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    const double textWidth = QFontMetricsF(f).horizontalAdvance(label);
    // The glyph, a 6-pixel gap and the text are centred as a block: with an 18-pixel glyph and 40
    // pixels of text, total is 64 and left is 32 pixels left of the centre.
    const double total = side + 6 + textWidth;
    const double left = r.center().x() - total / 2;
    PaintGlyph(p, glyph_, QRectF(left, r.center().y() - side / 2, side, side), colour);
    textRect = QRectF(left + side + 6, r.top(), textWidth + 2, r.height());
    p.setFont(f);
    p.setPen(colour);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, label);
    return;
  }
  QFont f = font();
  f.setPixelSize(look_ == ButtonLook::Key ? 21 : 13);
  f.setWeight(look_ == ButtonLook::Key ? QFont::DemiBold : QFont::DemiBold);
  p.setFont(f);
  p.setPen(colour);
  if (look_ == ButtonLook::Key && !subText_.isEmpty()) {
    // On a keypad key with letters, the digit is centred in the top 72% of the height, and the
    // letters start at 52% of the height.
    QRectF main = r.adjusted(0, 0, 0, -r.height() * 0.28);
    p.drawText(main, Qt::AlignCenter, label);
    QFont small = font();
    small.setPixelSize(9);
    small.setLetterSpacing(QFont::PercentageSpacing, 115);
    p.setFont(small);
    p.setPen(isEnabled() ? kKeySubText : kDisabledText);
    p.drawText(r.adjusted(0, r.height() * 0.52, 0, -2), Qt::AlignHCenter | Qt::AlignTop, subText_);
    return;
  }
  const QFontMetricsF metrics(f);
  // Text that does not fit is cut with an ellipsis, 4 pixels short of the full width.
  p.drawText(r, Qt::AlignCenter,
             metrics.elidedText(label, Qt::ElideRight, r.width() - 4, Qt::TextSingleLine));
}

void CPhoneButton::PaintRing(QPainter& p) const {
  const QRectF full = QRectF(rect());
  const QPointF c = full.center();
  const double outer = std::min(full.width(), full.height()) / 2.0 - 1.5;
  const double inner = outer * 0.40;
  // Qt's angles run anticlockwise from three o'clock; up is 90 degrees.
  static constexpr double kCentre[4] = {90, 0, 270, 180};
  // Each segment is an annular sector 90 - 2 x gap degrees wide, centred on its direction. Up has
  // mid 90, so it spans 47.2 to 132.8 degrees.
  const double mid = kCentre[ringDirection_];
  const double gap = 2.2;  // degrees left free between segments
  const double start = mid - 45 + gap;
  const double span = 90 - 2 * gap;
  QPainterPath segment;
  const QRectF outerBox(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
  const QRectF innerBox(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
  // The path moves to the start on the outer circle and runs anticlockwise along it. arcTo then
  // joins the end of the outer arc to the inner circle with a straight line and runs back with a
  // negative span. closeSubpath adds the last radial edge.
  segment.arcMoveTo(outerBox, start);
  segment.arcTo(outerBox, start, span);
  segment.arcTo(innerBox, start + span, -span);
  segment.closeSubpath();

  QColor top = kKeyTop;
  QColor bottom = kKeyBottom;
  if (!isEnabled()) {
    top = bottom = kKeyDisabled;
  } else if (isDown()) {
    top = bottom = kKeyPressed;
  } else if (hover_ > 0) {
    top = Mix(top, kKeyHoverTop, hover_);
    bottom = Mix(bottom, kKeyHoverBottom, hover_);
  }
  QLinearGradient fill(outerBox.topLeft(), outerBox.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.setPen(QPen(kKeyBorder, 1));
  p.setBrush(fill);
  p.drawPath(segment);
  if (hover_ > 0 && isEnabled()) {
    p.setPen(QPen(WithAlpha(kAccent, static_cast<int>(170 * hover_)), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(segment);
  }
  const double radians = qDegreesToRadians(mid);
  const double at = (outer + inner) / 2;
  // The sine is subtracted because screen y grows downwards while Qt's angles run anticlockwise.
  // The glyph sits halfway between the inner and outer radius.
  const QPointF glyphCentre(c.x() + at * std::cos(radians), c.y() - at * std::sin(radians));
  const double side = (outer - inner) * 0.62;
  PaintGlyph(p, glyph_, QRectF(glyphCentre - QPointF(side, side) / 2, QSizeF(side, side)),
             isEnabled() ? kKeyText : kDisabledText);
}

void CPhoneButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintFace(p);
  // The focus ring is drawn after the face so it lies on top.
  if (hasFocus()) PaintFocus(p);
}

void CPhoneButton::PaintFocus(QPainter& p) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (look_ == ButtonLook::NavRing) {
    // The mask keeps the segment: light it as a whole.
    p.fillRect(rect(), WithAlpha(kAccent, 90));
  } else {
    p.setPen(QPen(kAccent, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Matches the corner radius of each face, so the ring hugs the key's outline.
    const double radius =
        (look_ == ButtonLook::Call || look_ == ButtonLook::HangUp || look_ == ButtonLook::Menu)
            ? r.height() / 2
            : std::min(9.0, r.height() / 3);
    p.drawRoundedRect(r, radius, radius);
  }
  p.restore();
}

void CPhoneButton::PaintFace(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The larger bottom inset leaves room for the shadow, which is drawn 1.5 pixels lower.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -2.5);
  const QColor textColour = isEnabled() ? kKeyText : kDisabledText;
  // While the key is pressed, the lamp and label move 1 pixel down along with it.
  const QPointF pressShift = isDown() ? QPointF(0, 1) : QPointF(0, 0);

  switch (look_) {
    case ButtonLook::NavRing:
      PaintRing(p);
      return;
    case ButtonLook::Caption:
    case ButtonLook::CaptionClose: {
      const QColor hoverFill =
          look_ == ButtonLook::CaptionClose ? kCloseHover : QColor(255, 255, 255, 40);
      if (hover_ > 0 || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(
            WithAlpha(hoverFill, static_cast<int>(hoverFill.alpha() * (isDown() ? 1.0 : hover_))));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
      }
      const QColor glyphColour = Mix(
          kCaptionGlyph,
          look_ == ButtonLook::CaptionClose ? QColor(Qt::white) : QColor(0xFF, 0xFF, 0xFF), hover_);
      // Caption glyphs take 80% of the shorter side.
      const double side = std::min(width(), height()) * 0.8;
      PaintGlyph(p, glyph_,
                 QRectF(QRectF(rect()).center() - QPointF(side, side) / 2, QSizeF(side, side)),
                 glyphColour);
      return;
    }
    case ButtonLook::Menu: {
      const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      // The border alpha grows from 50 to 110 and the fill from 0 to 22 as hover_ rises; a press
      // adds 40 to the fill.
      p.setPen(QPen(QColor(255, 255, 255, 50 + static_cast<int>(60 * hover_)), 1));
      p.setBrush(QColor(255, 255, 255, (isDown() ? 40 : 0) + static_cast<int>(22 * hover_)));
      p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
      QFont f = font();
      f.setPixelSize(12);
      f.setWeight(QFont::DemiBold);
      p.setFont(f);
      p.setPen(kKeyText);
      // 22 pixels on the right are reserved for the chevron.
      const QRectF textBox = box.adjusted(12, 0, -22, 0);
      p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
      // The drop-down chevron.
      const QPointF a(box.right() - 16, box.center().y() - 2);
      p.setPen(QPen(kKeyText, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // A V 8 pixels wide and 4 deep, starting 16 pixels from the right edge.
      p.drawPolyline(QPolygonF({a, a + QPointF(4, 4), a + QPointF(8, 0)}));
      return;
    }
    case ButtonLook::Key:
    case ButtonLook::Call:
    case ButtonLook::HangUp:
    case ButtonLook::Function:
      break;
  }

  const double radius = (look_ == ButtonLook::Call || look_ == ButtonLook::HangUp)
                            ? r.height() / 2
                            : std::min(9.0, r.height() / 3);
  // Everything from here on applies to Key, Call, HangUp and Function; the other looks returned
  // above.
  PaintKeyFace(p, r, radius);
  QRectF content = r.translated(pressShift);
  if (HasLamp()) {
    const double lampRadius = 4.2;
    // The lamp sits 14 pixels from the left edge, and the label area then loses 22 pixels on the
    // left and 6 on the right.
    PaintLamp(p, QPointF(content.left() + 14, content.center().y()), lampRadius);
    content.adjust(22, 0, -6, 0);
  }
  const QColor labelColour =
      (look_ == ButtonLook::Call || look_ == ButtonLook::HangUp) ? QColor(Qt::white) : textColour;
  PaintLabel(p, content, labelColour);
}

}  // namespace zy::ui
