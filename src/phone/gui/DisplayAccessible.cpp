/*
 * Exposes a CDisplay widget to assistive technologies as static, read-only, multi-line text. A
 * factory, registered once with QAccessible, builds a DisplayAccessible for each CDisplay object
 * and leaves other objects to Qt. All text queries read the display's AccessibleText. Geometry
 * queries map offsets through AccessibleLineColumn and AccessibleOffset to each line's rectangle
 * and font. Selection, caret and attribute queries report empty results.
 */
#include "phone/gui/DisplayAccessible.h"

#include <QCoreApplication>
#include <QFontMetrics>

#include "phone/gui/Display.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {

// Qt passes every object it needs an interface for to each installed factory; returning nullptr
// for anything that is not a CDisplay lets Qt fall back to its other factories and defaults.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* display = dynamic_cast<CDisplay*>(object)) return new DisplayAccessible(display);
  return nullptr;
}

}  // namespace

void InstallDisplayAccessible() {
  // A function-local static runs its initialiser once, even with concurrent first calls, so
  // repeated installs register the factory only once.
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

DisplayAccessible::DisplayAccessible(CDisplay* display)
    : QAccessibleWidget(display, QAccessible::StaticText) {}

CDisplay* DisplayAccessible::Display() const { return static_cast<CDisplay*>(widget()); }

QString DisplayAccessible::text(QAccessible::Text t) const {
  switch (t) {
    case QAccessible::Name:
      // An accessible name set on the widget wins over the translated default; the description
      // below follows the same rule.
      if (!widget()->accessibleName().isEmpty()) return widget()->accessibleName();
      return QCoreApplication::translate("CDisplay", "Display");
    case QAccessible::Description:
      if (!widget()->accessibleDescription().isEmpty()) return widget()->accessibleDescription();
      return QCoreApplication::translate(
          "CDisplay",
          "Le 12 righe del display del centralino; le cifre scelgono una riga di menu, "
          "Ctrl+D apre la selezione del numero");
    case QAccessible::Value:
      return Display()->AccessibleText();
    default:
      return QAccessibleWidget::text(t);
  }
}

QAccessible::State DisplayAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.readOnly = true;
  s.multiLine = true;
  return s;
}

void* DisplayAccessible::interface_cast(QAccessible::InterfaceType t) {
  // The static_cast yields the address of the QAccessibleTextInterface base, which differs from
  // this under multiple inheritance; without it a screen reader never sees the text methods.
  if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(t);
}

void DisplayAccessible::selection(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = 0;
}

QString DisplayAccessible::text(int startOffset, int endOffset) const {
  const QString all = Display()->AccessibleText();
  // Out-of-range bounds are clamped rather than rejected: with 10 characters, (-3, -1) becomes (0,
  // 10) and returns the whole text, while (5, 5) returns an empty string.
  if (endOffset < 0 || endOffset > all.size()) endOffset = static_cast<int>(all.size());
  if (startOffset < 0) startOffset = 0;
  if (startOffset >= endOffset) return {};
  return all.mid(startOffset, endOffset - startOffset);
}

int DisplayAccessible::characterCount() const {
  return static_cast<int>(Display()->AccessibleText().size());
}

QRect DisplayAccessible::characterRect(int offset) const {
  const auto [line, column] = Display()->AccessibleLineColumn(offset);
  // A negative line means the offset falls on no display line, and an empty rectangle is reported.
  if (line < 0) return {};
  const CLine& shown = Display()->Line(line);
  const QString text = FromCp1252(shown.State().text);
  const QFontMetrics metrics(shown.Font());
  // x is the pixel width of the characters before the column in the line's own font; past the end
  // of the line text the box is 1 pixel wide, like a caret.
  const int x = metrics.horizontalAdvance(text.left(column));
  const int w = column < text.size() ? metrics.horizontalAdvance(text.at(column)) : 1;
  const QRect local(shown.Rect().left() + 3 + x, shown.Rect().top(), w, shown.Rect().height());
  // Accessibility clients expect screen coordinates, so the widget-local box is mapped to global
  // coordinates.
  return QRect(Display()->mapToGlobal(local.topLeft()), local.size());
}

int DisplayAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Display()->mapFromGlobal(point);
  for (int i = 0; i < kDisplayLines; ++i) {
    // The point arrives in screen coordinates. Any point inside a line answers with that line's
    // first character, because the column passed is always 0; a point outside every line gives -1.
    if (Display()->Line(i).Rect().contains(local)) return Display()->AccessibleOffset(i, 0);
  }
  return -1;
}

QString DisplayAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = offset;
  *endOffset = offset;
  return {};
}

}  // namespace zy
