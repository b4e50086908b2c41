/*
 * Computes the phone window's geometry once, in the constructor, from a layout and a display size.
 * The results are the rectangles of every control, the display and its bezel, the keypad and
 * function-column plates, the navigation ring, the status line and the title text. The basic
 * layout (no function buttons) puts hold and the call keys in a row under the keypad and returns
 * early. The full layouts add the function column, the ring with yes, no and clear, and two rows
 * under the column and the keypad. Shape, Paint, CallTimer and FocusOrder only read those stored
 * rectangles.
 */
#include "phone/gui/PhoneFace.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QWidget>
#include <algorithm>

#include "phone/PhoneControls.h"

namespace zy::ui {

PhoneFace::PhoneFace(PhoneLayout layout, QSize displaySize) : layout_(layout) {
  using L = ButtonLook;
  constexpr int kMargin = 22;
  constexpr int kBezelInset = 12;
  constexpr int kGap = 12;
  constexpr int kKeyWidth = 64;
  constexpr int kKeyHeight = 50;
  constexpr int kKeyPitchY = 62;
  constexpr int kRowHeight = 40;
  constexpr int kRowPitch = 52;

  // Leaves a 6-pixel gap under the title band before the bezel.
  const int top = kTitleBand + 6;
  // The bezel frames the display with kBezelInset on each side, so display_, shrunk back by the
  // same inset, has exactly displaySize.
  bezel_ = QRect(kMargin, top, displaySize.width() + 2 * kBezelInset,
                 displaySize.height() + 2 * kBezelInset);
  display_ = bezel_.adjusted(kBezelInset, kBezelInset, -kBezelInset, -kBezelInset);
  const int firstRow = display_.top();
  // In the full layouts keypadLeft leaves room for the function column (its 18-pixel offset from
  // the bezel and its 132 width, both set again further down) plus a 22-pixel gap. These two
  // places must agree.
  const bool full = HasFunctionButtons(layout);

  // The keypad: three columns, four rows.
  const int keypadLeft = full ? bezel_.right() + 1 + 18 + 132 + 22 : bezel_.right() + 1 + 22;
  // Key i goes to column i % 3 and row i / 3. For example, i = 4 sits in column 1, row 1, at
  // keypadLeft + 76 and firstRow + 62.
  for (size_t i = 0; i < kKeypad.size(); ++i) {
    const int col = static_cast<int>(i % 3);
    const int row = static_cast<int>(i / 3);
    controls_.push_back({kKeypad[i].id, L::Key,
                         QRect(keypadLeft + col * (kKeyWidth + kGap), firstRow + row * kKeyPitchY,
                               kKeyWidth, kKeyHeight)});
  }
  // Three keys and two gaps make 216 pixels; the fourth row starts 186 below firstRow and ends 236
  // below it.
  const int keypadWidth = 3 * kKeyWidth + 2 * kGap;
  const int keypadBottom = firstRow + 3 * kKeyPitchY + kKeyHeight;
  // The plate reaches 10 pixels past the keys on every side.
  keypadPanel_ =
      QRect(keypadLeft - 10, firstRow - 10, keypadWidth + 20, keypadBottom - firstRow + 20);

  if (!full) {
    // Hold and the two call keys in a fifth row under the keypad.
    const int y = keypadBottom + 22;
    controls_.push_back({control::kHold, L::Function, QRect(keypadLeft, y, kKeyWidth, 44)});
    controls_.push_back(
        {control::kOffHook, L::Call, QRect(keypadLeft + kKeyWidth + kGap, y, kKeyWidth, 44)});
    controls_.push_back({control::kOnHook, L::HangUp,
                         QRect(keypadLeft + 2 * (kKeyWidth + kGap), y, kKeyWidth, 44)});
    // The sound status line: a row of its own at the bottom.
    const int statusTop = std::max(bezel_.bottom() + 1, y + 44) + 8;
    // The status line's top is 8 pixels below whichever is lower, the bezel or the call-key row.
    // It spans from the margin to the keypad's right edge.
    statusArea_ = QRect(kMargin, statusTop, keypadLeft + keypadWidth - kMargin, 24);
    // The width adds a right margin of kMargin + 4 after the keypad; the height ends kMargin − 8
    // below the status line.
    size_ = QSize(keypadLeft + keypadWidth + kMargin + 4, statusArea_.bottom() + 1 + kMargin - 8);
    // Empty rectangles make Paint skip the ring's well and the function plate.
    ring_ = QRect();
    functionPanel_ = QRect();
    // Must follow the setting of size_, because the window buttons are placed from its width.
    AddTitleBand();
    return;
  }

  // The function column beside the display_.
  const int columnLeft = bezel_.right() + 1 + 18;
  constexpr int kColumnWidth = 132;
  std::vector<int> functions = {control::kNd, control::kMode, control::kAlarm, control::kId};
  // Only the Pro layout has the fifth function key.
  if (layout == PhoneLayout::Pro) functions.push_back(control::kUc);
  // Spread over the height of five rows, so that the hotel layout's four
  // keys fill the column as the Pro layout's five do.
  const int span = 4 * kRowPitch;
  // Tops are i·span/steps rounded to nearest. With five keys, steps is 4 and tops fall every 52
  // pixels. With four keys, steps is 3 and (i·208 + 1) / 3 gives 0, 69, 139, 208, so both layouts
  // end at 208.
  const int steps = static_cast<int>(functions.size()) - 1;
  for (int i = 0; i <= steps; ++i) {
    controls_.push_back(
        {functions[static_cast<size_t>(i)], L::Function,
         QRect(columnLeft, firstRow + (i * span + steps / 2) / steps, kColumnWidth, kRowHeight)});
  }
  // The plate always spans the five-row height, matching the spread above.
  functionPanel_ =
      QRect(columnLeft - 10, firstRow - 10, kColumnWidth + 20, 4 * kRowPitch + kRowHeight + 20);

  // Below the display_: the navigation ring_, then yes / no / clear.
  const int lower = bezel_.bottom() + 1 + 22;
  constexpr int kRingSide = 128;
  // The ring's square starts 8 pixels further in and 8 pixels higher than the row of keys beside
  // it.
  ring_ = QRect(kMargin + 8, lower - 8, kRingSide, kRingSide);
  for (int id : {control::kUp, control::kRight, control::kDown, control::kLeft}) {
    // All four directions share the ring's whole square; DressButtons later gives each button its
    // quarter.
    controls_.push_back({id, L::NavRing, ring_});
  }
  const int choiceLeft = ring_.right() + 1 + 22;
  // Yes and no split the width between the ring and the bezel's right edge, less one gap; clear,
  // below them, spans both keys and the gap.
  const int choiceWidth = (bezel_.right() + 1 - choiceLeft - kGap) / 2;
  controls_.push_back(
      {control::kYes, L::Function, QRect(choiceLeft, lower, choiceWidth, kRowHeight)});
  controls_.push_back({control::kNo, L::Function,
                       QRect(choiceLeft + choiceWidth + kGap, lower, choiceWidth, kRowHeight)});
  controls_.push_back({control::kClear, L::Function,
                       QRect(choiceLeft, lower + kRowPitch, 2 * choiceWidth + kGap, kRowHeight)});

  // Under the function column: messages and the call list.
  controls_.push_back(
      {control::kMessages, L::Function, QRect(columnLeft, lower, kColumnWidth, kRowHeight)});
  controls_.push_back({control::kCalls, L::Function,
                       QRect(columnLeft, lower + kRowPitch, kColumnWidth, kRowHeight)});

  // Under the keypad: the call keys, then mute and hold.
  const int half = (keypadWidth - kGap) / 2;
  // half is (216 − 12) / 2 = 102, so two keys and a gap fill the keypad's width.
  controls_.push_back({control::kOffHook, L::Call, QRect(keypadLeft, lower, half, kRowHeight)});
  controls_.push_back(
      {control::kOnHook, L::HangUp, QRect(keypadLeft + half + kGap, lower, half, kRowHeight)});
  controls_.push_back(
      {control::kMute, L::Function, QRect(keypadLeft, lower + kRowPitch, half, kRowHeight)});
  controls_.push_back({control::kHold, L::Function,
                       QRect(keypadLeft + half + kGap, lower + kRowPitch, half, kRowHeight)});

  // The ring reaches lower + 120, below the second row's end at lower + 92, so the height is taken
  // from the ring's bottom.
  size_ = QSize(keypadLeft + keypadWidth + kMargin + 4, ring_.bottom() + 1 + kMargin - 4);
  // The sound status line: beside the ring, under the lowest row of keys.
  const int statusTop = lower + kRowPitch + kRowHeight + 6;
  // The status line fills from the yes key's left edge to the keypad's right, and from 6 pixels
  // under the second row to 6 pixels above the window's bottom.
  statusArea_ = QRect(choiceLeft, statusTop, keypadLeft + keypadWidth - choiceLeft,
                      size_.height() - 6 - statusTop);
  AddTitleBand();
}

void PhoneFace::AddTitleBand() {
  // The view menu's right edge lines up with the bezel's; the title text runs from the bezel's
  // left to 6 pixels before the menu.
  const QRect view(bezel_.right() + 1 - 128, 10, 128, 24);
  titleText_ = QRect(bezel_.left() + 6, 0, view.left() - bezel_.left() - 12, kTitleBand);
  controls_.push_back({control::kView, ButtonLook::Menu, view});
  // Minimise and close sit 80 and 44 pixels in from the right edge, so they depend on size_.
  controls_.push_back(
      {control::kMinimise, ButtonLook::Caption, QRect(size_.width() - 80, 8, 30, 26)});
  controls_.push_back(
      {control::kClose, ButtonLook::CaptionClose, QRect(size_.width() - 44, 8, 30, 26)});
}

QRect PhoneFace::CallTimer() const {
  const int left = bezel_.right() + 1 + 10;
  // Runs from 10 pixels past the bezel's right edge to 10 pixels before the minimise button at
  // width − 80.
  return QRect(left, 8, size_.width() - 80 - 10 - left, 26);
}

std::vector<int> PhoneFace::FocusOrder() const {
  using namespace control;
  // Lists every id any layout may have; the filter below drops those this layout lacks.
  std::vector<int> order{kView, kDisplayArea, kNd, kMode, kAlarm, kId, kUc};
  for (const KeypadKey& k : kKeypad) order.push_back(k.id);
  for (int id : {kUp, kRight, kDown, kLeft, kYes, kNo, kClear, kMessages, kCalls, kOffHook, kOnHook,
                 kMute, kHold, kMinimise, kClose}) {
    order.push_back(id);
  }
  // Only the controls of this layout.
  std::erase_if(order, [this](int id) {
    // kDisplayArea is not among controls_, so it is exempt from the filter and stays.
    return id != kDisplayArea && std::none_of(controls_.begin(), controls_.end(),
                                              [id](const Control& c) { return c.id == id; });
  });
  return order;
}

void PhoneFace::ApplyFocusOrder(const std::function<QWidget*(int)>& widgetOf) const {
  QWidget* previous = nullptr;
  for (int id : FocusOrder()) {
    QWidget* widget = widgetOf(id);
    // A missing widget is skipped without resetting previous, so its neighbours are chained
    // directly.
    if (!widget) continue;
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

// Traces clockwise from the end of the top-left arc. Each arcTo sweeps −90 degrees inside a
// 52-pixel square at its corner. The bottom-right corner is reached by a plain lineTo, which
// leaves it square.
QPainterPath PhoneFace::Shape() const {
  QPainterPath shape;
  const QRectF r(QPoint(0, 0), size_);
  const qreal d = 2 * kCornerRadius;
  shape.moveTo(r.left() + kCornerRadius, r.top());
  shape.lineTo(r.right() - kCornerRadius, r.top());
  shape.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
  shape.lineTo(r.right(), r.bottom());
  shape.lineTo(r.left() + kCornerRadius, r.bottom());
  shape.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
  shape.lineTo(r.left(), r.top() + kCornerRadius);
  shape.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
  shape.closeSubpath();
  return shape;
}

void PhoneFace::Paint(QPainter& p, const QString& edition, const QString& extension) const {
  // save and restore bracket all the drawing, so the caller's pen, brush, font and hints come back
  // unchanged.
  p.save();
  const QFont base = p.font();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPoint(0, 0), size_);

  // The body: graphite, lighter at the top.
  QLinearGradient body(r.topLeft(), r.bottomLeft());
  body.setColorAt(0, QColor(0x3A, 0x3F, 0x48));
  body.setColorAt(0.12, QColor(0x31, 0x35, 0x3D));
  body.setColorAt(1, QColor(0x21, 0x24, 0x29));
  p.fillRect(r, body);
  // A thin light edge along the top and the title band's rule.
  p.setPen(QPen(QColor(255, 255, 255, 40), 1));
  // Half-pixel offsets put 1-pixel lines on pixel centres, so they stay one pixel wide under
  // antialiasing.
  p.drawLine(QPointF(kCornerRadius, 0.5), QPointF(r.right() - kCornerRadius, 0.5));
  p.setPen(QPen(QColor(0, 0, 0, 70), 1));
  // A dark line over a faint light one forms the title band's rule.
  p.drawLine(QPointF(16, kTitleBand - 0.5), QPointF(r.right() - 16, kTitleBand - 0.5));
  p.setPen(QPen(QColor(255, 255, 255, 14), 1));
  p.drawLine(QPointF(16, kTitleBand + 0.5), QPointF(r.right() - 16, kTitleBand + 0.5));

  // The edition's name and the extension in the title band.
  QFont title = base;
  title.setPixelSize(15);
  title.setWeight(QFont::Bold);
  title.setLetterSpacing(QFont::PercentageSpacing, 104);
  p.setFont(title);
  p.setPen(QColor(0xEE, 0xF1, 0xF5));
  p.drawText(titleText_, Qt::AlignVCenter | Qt::AlignLeft, edition);
  const qreal editionWidth = QFontMetricsF(title).horizontalAdvance(edition);
  QFont small = base;
  small.setPixelSize(12);
  p.setFont(small);
  p.setPen(QColor(0x9C, 0xA5, 0xB1));
  // The extension starts 12 pixels after the edition's width, measured with the title font.
  p.drawText(titleText_.adjusted(static_cast<int>(editionWidth) + 12, 0, 0, 0),
             Qt::AlignVCenter | Qt::AlignLeft, extension);

  // The plates behind the keypad and the function column.
  auto plate = [&p](const QRect& area) {
    // The basic layout's empty functionPanel_ draws nothing here.
    if (area.isEmpty()) return;
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(QColor(0, 0, 0, 38));
    p.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  };
  plate(keypadPanel_);
  plate(functionPanel_);

  // The display's bezel: a dark recess with a light lower lip.
  const QRectF bezel = QRectF(bezel_).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient recess(bezel.topLeft(), bezel.bottomLeft());
  recess.setColorAt(0, QColor(0x12, 0x14, 0x17));
  recess.setColorAt(1, QColor(0x1B, 0x1E, 0x22));
  p.setBrush(recess);
  p.setPen(QPen(QColor(255, 255, 255, 30), 1));
  // The bezel is drawn one pixel lower with a light pen, then in place with a dark pen. This
  // leaves only a light line showing under the bottom edge.
  p.drawRoundedRect(bezel.translated(0, 1), 12, 12);
  p.setPen(QPen(QColor(0, 0, 0, 150), 1));
  p.drawRoundedRect(bezel, 12, 12);

  // The navigation ring's well and its centre cap.
  if (!ring_.isEmpty()) {
    const QRectF ring = QRectF(ring_);
    const QPointF c = ring.center();
    const qreal outer = ring.width() / 2;
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(QColor(0, 0, 0, 45));
    // The well reaches 5 pixels past the ring on every side. The cap's radius is 0.31 of the
    // ring's, and its gradient centre is shifted up and to the left.
    p.drawEllipse(c, outer + 5, outer + 5);
    const qreal cap = outer * 0.31;
    QRadialGradient capFill(c - QPointF(cap * 0.35, cap * 0.45), cap * 1.4);
    capFill.setColorAt(0, QColor(0x5A, 0x61, 0x6C));
    capFill.setColorAt(1, QColor(0x33, 0x37, 0x3E));
    p.setBrush(capFill);
    p.setPen(QPen(QColor(0x1A, 0x1C, 0x20), 1));
    p.drawEllipse(c, cap, cap);
  }

  // A speaker grille under the display of the basic layout.
  QRectF grille;
  if (!HasFunctionButtons(layout_)) {
    // The grille fills the space under the bezel, 8 pixels in from each side and 14 below it. Full
    // layouts leave it null, so the size test below skips it.
    grille = QRectF(bezel_.left() + 8, bezel_.bottom() + 14, bezel_.width() - 16,
                    size_.height() - bezel_.bottom() - 28);
  }
  if (grille.height() >= 6 && grille.width() >= 20) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    constexpr qreal kPitch = 7;
    // Dots every 7 pixels, the first half a pitch in from the top-left.
    for (qreal y = grille.top() + kPitch / 2; y < grille.bottom(); y += kPitch) {
      for (qreal x = grille.left() + kPitch / 2; x < grille.right(); x += kPitch) {
        p.drawEllipse(QPointF(x, y), 1.3, 1.3);
      }
    }
  }
  p.restore();
}

void DressButtons(const std::function<CPhoneButton*(int)>& button) {
  for (const KeypadKey& k : kKeypad) {
    // The constructor adds every keypad key in both branches, so each key is found in any layout.
    button(k.id)->setText(QString::fromUcs4(&k.ch, 1));
    button(k.id)->SetSubText(QString::fromLatin1(k.letters));
  }
  struct Look {
    int id;
    Glyph glyph;
    QColor lamp;
  };
  // A default QColor is invalid, which the loop below treats as no lamp.
  const Look looks[] = {
      {control::kOffHook, Glyph::HandsetUp, {}},
      {control::kOnHook, Glyph::HandsetDown, {}},
      {control::kHold, Glyph::Hold, {}},
      {control::kMute, Glyph::Microphone, ui::kLampRed},
      {control::kMessages, Glyph::Envelope, ui::kLampAmber},
      {control::kCalls, Glyph::CallList, ui::kLampAmber},
      {control::kYes, Glyph::Check, {}},
      {control::kNo, Glyph::Cross, {}},
      {control::kClear, Glyph::Backspace, {}},
      {control::kUp, Glyph::ArrowUp, {}},
      {control::kRight, Glyph::ArrowRight, {}},
      {control::kDown, Glyph::ArrowDown, {}},
      {control::kLeft, Glyph::ArrowLeft, {}},
      {control::kNd, Glyph::None, ui::kLampRed},
      {control::kMode, Glyph::None, {}},
      {control::kAlarm, Glyph::None, ui::kLampAmber},
      {control::kId, Glyph::None, ui::kLampGreen},
      {control::kUc, Glyph::None, ui::kLampBlue},
      {control::kMinimise, Glyph::Minimise, {}},
      {control::kClose, Glyph::Close, {}},
  };
  for (const Look& l : looks) {
    CPhoneButton* b = button(l.id);
    // Ids this layout lacks, such as kMute in the basic layout or kUc outside Pro, give null and
    // are skipped.
    if (!b) continue;
    b->SetGlyph(l.glyph);
    if (l.lamp.isValid()) b->SetLampColour(l.lamp);
  }
  for (int i = 0; i < 4; ++i) {
    static constexpr int kRing[4] = {control::kUp, control::kRight, control::kDown, control::kLeft};
    // The direction index follows kRing's order: 0 up, 1 right, 2 down, 3 left.
    if (CPhoneButton* b = button(kRing[i])) b->SetRingDirection(i);
  }
}

}  // namespace zy::ui
