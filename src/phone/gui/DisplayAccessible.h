// The phone's display as a screen reader sees it: a read-only text of the
// twelve lines (one line of text per display line, trailing blanks dropped,
// lines joined by '\n'), named "Display" in the current language. The
// display sends a text-update event for every line that changes, so a
// screen reader hears a new call or a changed menu as it arrives.
//
// Threading: window thread (the accessibility bridge calls it there).
#pragma once

#include <QAccessibleWidget>
#include <QString>

namespace zy {

class CDisplay;

class DisplayAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit DisplayAccessible(CDisplay* display);

  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType t) override;

  // QAccessibleTextInterface: read-only, no selection, no caret of its own.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  CDisplay* Display() const;
};

void InstallDisplayAccessible();

}  // namespace zy
