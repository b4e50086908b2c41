/*
 * Draws the phone display as a stack of line bands; each band is a CLine holding a copy of the
 * model's line state, its font and its rectangle. Updates from the status stream go into the
 * DisplayModel first. Only a line the model reports as changed is laid out and repainted again,
 * and a change in its spoken text is announced to assistive technologies. A transparent
 * CDisplayButton over the whole widget maps the mouse position to the highlighted menu line and
 * reports clicks and double-clicks through the display's callbacks. The cursor is a one-pixel bar
 * whose rectangle is recomputed when its line or position changes, blinked by a timer.
 */
#include "phone/gui/Display.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QShortcut>
#include <QStringList>
#include <utility>

#include "phone/gui/DisplayAccessible.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// The frame is the ring between rect() and Area(), painted by filling both in turn.
constexpr int kFrameWidth = 1;
// Room between the frame and the first character.
constexpr int kTextInset = 3;
// The frame that shows the display has the keyboard focus.
const QColor kFocusFrame{0x5F, 0xA8, 0xFF};

// A line as a screen reader reads it.
QString SpokenLine(const DisplayLineState& state) {
  // Trailing blanks are dropped, so padding to the full width is neither read aloud nor counted in
  // accessible offsets.
  QString text = FromCp1252(state.text);
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

// The first of `families` that is installed; the last one otherwise (Qt then
// substitutes its own default). The font database may list a family with
// its foundry, as in "Nimbus Sans Narrow [urw]".
QString FirstInstalled(const QStringList& families) {
  QStringList installed = QFontDatabase::families();
  for (QString& name : installed) {
    // A family listed as "Name [foundry]" is compared as "Name". The index must be above 0, so a
    // name is never cut to nothing.
    const qsizetype foundry = name.indexOf(QLatin1String(" ["));
    if (foundry > 0) name.truncate(foundry);
  }
  // Matching ignores case and follows the order of `families`, so the first installed preference
  // is chosen.
  for (const QString& family : families) {
    if (installed.contains(family, Qt::CaseInsensitive)) return family;
  }
  return families.back();
}

}  // namespace

QFont DisplayFont(bool large) {
  // Looked up once: the installed families do not change while the phone
  // runs (the display fonts are added at start).
  static const QString normalFamily = FirstInstalled(
      {"Tahoma Bold", "Tahoma", "DejaVu Sans", "Liberation Sans", "Verdana", "Sans Serif"});
  static const QString largeFamily =
      FirstInstalled({"Arial Narrow", "Liberation Sans Narrow", "Nimbus Sans Narrow",
                      "DejaVu Sans Condensed", "Sans Serif"});
  QFont font(large ? largeFamily : normalFamily);
  font.setPixelSize(large ? kLargeFontPixels : kNormalFontPixels);
  font.setWeight(QFont::Bold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// ---------------------------------------------------------------------------
// CLine

void CLine::Update(const DisplayLineState& state, int index, const QRect& area, int bandHeight) {
  state_ = state;
  // fontPixels_ starts at 0, so the first Update always builds a font; later ones rebuild it only
  // when the line switches size.
  if (fontPixels_ != state.FontPixels()) {
    font_ = DisplayFont(state.large);
    fontPixels_ = state.FontPixels();
  }
  // The height is the line's own height, not the band's, so a 40-pixel large line in a 20-pixel
  // band reaches into the band below.
  rect_ = QRect(area.left(), area.top() + index * bandHeight, area.width(), state.LineHeight());
}

void CLine::Paint(QPainter& painter) const {
  painter.fillRect(rect_, Background());
  painter.setFont(font_);
  painter.setPen(Foreground());
  const QRect textRect = rect_.adjusted(kTextInset, 0, 0, 0);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   FromCp1252(state_.text));
  // The dotted frame marks the hovered line only while its text is a menu line.
  if (state_.hovered && IsMenuLineText(state_.text)) {
    painter.setPen(QPen(Foreground(), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect_.adjusted(1, 1, -2, -2));
  }
}

// ---------------------------------------------------------------------------
// CDisplayButton

CDisplayButton::CDisplayButton(CDisplay* display) : QWidget(display), display_(display) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // The layer paints nothing, so the display underneath shows through.
  setAttribute(Qt::WA_NoSystemBackground);
}

void CDisplayButton::HoverAt(const QPoint& point) {
  const int line = display_->HitLine(point);
  const int old = display_->HoveredLine();
  // Moving within the same line changes nothing and repaints nothing.
  if (line == old) return;
  if (old >= 0) display_->SetHover(old, false);
  if (line >= 0) display_->SetHover(line, true);
  // The pointing hand appears only over a line HitLine returned.
  setCursor(line >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CDisplayButton::mouseMoveEvent(QMouseEvent* event) {
  HoverAt(event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

void CDisplayButton::mousePressEvent(QMouseEvent* event) {
  // A new press starts a fresh click and clears any leftover double-click.
  doubleClicked_ = false;
  event->accept();
}

void CDisplayButton::mouseReleaseEvent(QMouseEvent* event) {
  // The release that ends a double-click is not a second click.
  const bool afterDoubleClick = std::exchange(doubleClicked_, false);
  // Only a left release inside the layer counts, so dragging off cancels the click. HoverAt first
  // makes the highlight match the release point, so LineDigit reports that line.
  if (event->button() == Qt::LeftButton && !afterDoubleClick &&
      rect().contains(event->position().toPoint())) {
    HoverAt(event->position().toPoint());
    if (display_->onLineClicked) display_->onLineClicked(display_->LineDigit());
  }
  QWidget::mouseReleaseEvent(event);
}

void CDisplayButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers press, release, double-click, release; the flag set here makes that final release
  // do nothing.
  if (event->button() == Qt::LeftButton) {
    doubleClicked_ = true;
    if (display_->onDoubleClicked) display_->onDoubleClicked();
  }
  event->accept();
}

void CDisplayButton::leaveEvent(QEvent* event) {
  // Leaving clears the highlight, so no line stays marked once the pointer is gone.
  const int old = display_->HoveredLine();
  if (old >= 0) display_->SetHover(old, false);
  unsetCursor();
  QWidget::leaveEvent(event);
}

// ---------------------------------------------------------------------------
// CDisplay

CDisplay::CDisplay(QWidget* parent) : QWidget(parent), button_(this) {
  InstallDisplayAccessible();
  // paintEvent fills the whole widget, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Reachable with Tab, so a screen reader can read it; a click leaves the
  // focus where it was.
  setFocusPolicy(Qt::TabFocus);
  // Ctrl+D works anywhere in the window and runs the same callback as a double-click.
  auto* dial = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_D), this);
  dial->setContext(Qt::WindowShortcut);
  QObject::connect(dial, &QShortcut::activated, this, [this] {
    if (onDoubleClicked) onDoubleClicked();
  });
  const int flash = QApplication::cursorFlashTime();
  // Each blink phase lasts half the platform's flash time. With no flash time the interval is 0,
  // SetCursor never starts the timer, and the cursor stays on.
  blinkTimer_.setInterval(flash > 0 ? flash / 2 : 0);
  QObject::connect(&blinkTimer_, &QTimer::timeout, this, [this] { Blink(); });
  // Every CLine gets its rectangle and font before the first paint.
  Relayout();
}

QRect CDisplay::Area() const {
  return rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
}

QSize CDisplay::sizeHint() const {
  const QFontMetrics metrics(DisplayFont(false));
  // The width fits kDisplayColumns zeros in the normal font. The height fits kDisplayLines normal
  // lines, so at this size each band is exactly one normal line high.
  const int width = metrics.horizontalAdvance(QString(static_cast<int>(kDisplayColumns), '0'));
  return QSize(width + 2 * kTextInset + 2 * kFrameWidth,
               kDisplayLines * kNormalLineHeight + 2 * kFrameWidth);
}

// The display is never laid out smaller than its natural size.
QSize CDisplay::minimumSizeHint() const { return sizeHint(); }

void CDisplay::Relayout() {
  const QRect area = Area();
  const int band = BandHeight();
  for (int i = 0; i < kDisplayLines; ++i) {
    // All lines are placed again because the band height follows the widget's height.
    shown_[static_cast<size_t>(i)].Update(model_.Line(i), i, area, band);
  }
  cursorRect_ = CursorRect();
  // The click layer also covers the frame; HitLine rejects points outside Area.
  button_.setGeometry(rect());
}

void CDisplay::resizeEvent(QResizeEvent* event) {
  Relayout();
  QWidget::resizeEvent(event);
}

void CDisplay::UpdateLine(int index) {
  CLine& line = shown_[static_cast<size_t>(index)];
  const QRect before = line.Rect();
  line.Update(model_.Line(index), index, Area(), BandHeight());
  // Both the old and the new rectangle are repainted, so a line that shrank from large to normal
  // also clears the band it covered.
  update(before.united(line.Rect()));
}

bool CDisplay::SetLine(uint16_t subject, std::span<const uint8_t> chars) {
  // A block that does not parse as a display line leaves the display untouched.
  const auto line = ParseDisplayLine(subject, chars.data(), chars.size());
  if (!line) return false;
  SetLine(*line);
  return true;
}

void CDisplay::SetLine(const DisplayLine& line) {
  // The highlight is sampled before the update so that a lost highlight can be detected
  // afterwards.
  const int hovered = model_.Hovered();
  const bool inRange = line.line >= 0 && line.line < kDisplayLines;
  // The old text is read only for a line index in range.
  const QString before = inRange ? SpokenLine(model_.Line(line.line)) : QString();
  // A false result means nothing shown changed, so nothing is redrawn or announced.
  if (!model_.SetLine(line)) return;
  UpdateLine(line.line);
  // A change of attributes alone, such as inverse, is repainted but not announced.
  if (const QString after = SpokenLine(model_.Line(line.line)); after != before) {
    // The event carries the line's start offset in AccessibleText and both the old and the new
    // spoken text.
    QAccessibleTextUpdateEvent event(this, AccessibleOffset(line.line, 0), before, after);
    QAccessible::updateAccessibility(&event);
  }
  // A line that stopped being a menu line lost the highlight.
  if (hovered >= 0 && model_.Hovered() < 0) button_.unsetCursor();
  // The cursor's x depends on the text of its line.
  if (model_.CursorShown() && model_.Cursor().line == line.line) {
    // The old bar's rectangle is invalidated before it is replaced, so the bar at the old x is
    // erased.
    update(cursorRect_);
    cursorRect_ = CursorRect();
    update(cursorRect_);
  }
}

QRect CDisplay::CursorRect() const {
  if (!model_.CursorShown()) return {};
  const CursorState& cursor = model_.Cursor();
  const CLine& line = shown_[static_cast<size_t>(cursor.line)];
  const QString text = FromCp1252(line.State().text);
  // The x is the width of the first `column` characters in the line's own font, so the bar follows
  // proportional text; column 0 sits at the inset.
  const int x = cursor.column == 0
                    ? 0
                    : QFontMetrics(line.Font()).horizontalAdvance(text.left(cursor.column));
  const int height = line.State().FontPixels();
  const QRect& r = line.Rect();
  // The bar is one pixel wide and as tall as the font, centred in the line: a 16-pixel font on a
  // 20-pixel line starts 2 pixels down.
  return QRect(r.left() + kTextInset + x, r.top() + (r.height() - height) / 2, 1, height);
}

int CDisplay::SetCursor(uint8_t command, uint8_t position) {
  if (model_.SetCursor(command, position)) {
    update(cursorRect_);
    cursorRect_ = CursorRect();
    update(cursorRect_);
    cursorOn_ = true;
    // After any accepted change the bar shows at once, and blinking runs only while the cursor is
    // shown.
    if (model_.CursorShown() && blinkTimer_.interval() > 0) {
      blinkTimer_.start();
    } else {
      blinkTimer_.stop();
    }
  }
  // Two bytes are consumed whether or not the model accepted the command.
  return 2;
}

void CDisplay::Blink() {
  cursorOn_ = !cursorOn_;
  update(cursorRect_);
}

int CDisplay::HitLine(const QPoint& point) const {
  const QRect area = Area();
  if (!area.contains(point)) return -1;
  // The y is made relative to the area's top; the model picks the band and decides whether it
  // holds a menu line.
  return model_.HitLine(point.y() - area.top(), BandHeight());
}

void CDisplay::SetHover(int index, bool on) {
  if (on) {
    // The model returns the line it had highlighted. That line is redrawn when it differs, and the
    // new one only if the model kept a highlight.
    const int previous = model_.SetHovered(index);
    if (previous >= 0 && previous != index) UpdateLine(previous);
    if (model_.Hovered() >= 0) UpdateLine(model_.Hovered());
  } else if (model_.Hovered() == index && index >= 0) {
    model_.SetHovered(-1);
    UpdateLine(index);
  }
}

QString CDisplay::AccessibleText() const {
  QStringList lines;
  for (int i = 0; i < kDisplayLines; ++i) lines << SpokenLine(model_.Line(i));
  return lines.join(u'\n');
}

int CDisplay::AccessibleOffset(int line, int column) const {
  int offset = 0;
  for (int i = 0; i < line && i < kDisplayLines; ++i) {
    offset += static_cast<int>(SpokenLine(model_.Line(i)).size()) + 1;
  }
  return offset + column;
}

std::pair<int, int> CDisplay::AccessibleLineColumn(int offset) const {
  if (offset < 0) return {-1, -1};
  for (int i = 0; i < kDisplayLines; ++i) {
    const int length = static_cast<int>(SpokenLine(model_.Line(i)).size());
    // The newline position counts as the end of its line. With "AB" first, offset 2 gives {0, 2}
    // and offset 3 gives {1, 0}; past the last line the result is {-1, -1}.
    if (offset <= length) return {i, offset};
    offset -= length + 1;
  }
  return {-1, -1};
}

void CDisplay::focusInEvent(QFocusEvent* event) {
  // The frame shows a focus the keyboard brought.
  keyboardFocus_ = event->reason() == Qt::TabFocusReason ||
                   event->reason() == Qt::BacktabFocusReason ||
                   event->reason() == Qt::ShortcutFocusReason;
  // The whole widget is repainted because both the frame and the inner ring change.
  update();
  QWidget::focusInEvent(event);
}

void CDisplay::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  update();
  QWidget::focusOutEvent(event);
}

void CDisplay::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = Area();
  // Frame and the background of any band not covered by a line.
  painter.fillRect(rect(), keyboardFocus_ ? kFocusFrame : kDisplayFrame);
  painter.fillRect(area, kDisplayBackground);
  // The clip keeps a line from painting over the frame, including a large last line that would
  // extend below the area.
  painter.setClipRegion(event->region().intersected(area));
  // From the last line to the first, so that a large line covers the band
  // below it.
  for (int i = kDisplayLines - 1; i >= 0; --i) {
    const CLine& line = shown_[static_cast<size_t>(i)];
    // Lines outside the damaged region are skipped.
    if (event->region().intersects(line.Rect())) line.Paint(painter);
  }
  if (model_.CursorShown() && cursorOn_) {
    // The bar takes its line's foreground colour, so it stays visible on an inverse line.
    painter.fillRect(cursorRect_, shown_[static_cast<size_t>(model_.Cursor().line)].Foreground());
  }
  if (keyboardFocus_) {
    painter.setPen(QPen(kFocusFrame, 2));
    painter.setBrush(Qt::NoBrush);
    // The focus ring is drawn inside the area, on top of the lines.
    painter.drawRect(QRectF(area).adjusted(1, 1, -1, -1));
  }
}

}  // namespace zy
