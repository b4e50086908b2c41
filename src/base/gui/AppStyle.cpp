/*
 * Sets the application's look. AppPalette colours the palette roles, AppStyleSheet fills a style
 * sheet with the same look colours, and ApplyAppStyle installs both on the QApplication, together
 * with the Fusion style and a minimum font size. AppStyleContrastPairs lists, for a contrast
 * check, each text colour next to the background it is drawn on in the palette and the sheet. The
 * palette and the sheet read their colours from the same look constants.
 */
#include "base/gui/AppStyle.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace zy::ui {

namespace {

// Type smaller than this is hard to read on a front desk's screen.
constexpr qreal kMinimumPointSize = 10;

// Gives the "#rrggbb" form with alpha dropped; QColor(0x4A, 0x4F, 0x5A) gives "#4a4f5a".
QString Css(const QColor& c) { return c.name(QColor::HexRgb); }

}  // namespace

QPalette AppPalette() {
  using namespace look;
  QPalette p;
  // Active and Inactive get the same colours, so a window that loses focus does not change its
  // look.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, kGraphite);
    p.setColor(group, QPalette::WindowText, kText);
    p.setColor(group, QPalette::Base, kLavender);
    // Factor 106 makes the alternate rows about 6% darker than kLavender, so striped lists stay
    // readable with the same ink.
    p.setColor(group, QPalette::AlternateBase, kLavender.darker(106));
    p.setColor(group, QPalette::Text, kInk);
    p.setColor(group, QPalette::PlaceholderText, QColor(0x4A, 0x4F, 0x5A));
    p.setColor(group, QPalette::Button, kKey);
    p.setColor(group, QPalette::ButtonText, kText);
    p.setColor(group, QPalette::BrightText, Qt::white);
    p.setColor(group, QPalette::Highlight, kAccent);
    p.setColor(group, QPalette::HighlightedText, kInk);
    p.setColor(group, QPalette::ToolTipBase, kLavender);
    p.setColor(group, QPalette::ToolTipText, kInk);
    p.setColor(group, QPalette::Link, QColor(0x8C, 0xC4, 0xFF));
    p.setColor(group, QPalette::Light, kKeyHover);
    p.setColor(group, QPalette::Midlight, kKey);
    p.setColor(group, QPalette::Mid, kGraphiteDark);
    p.setColor(group, QPalette::Dark, kGraphiteDark);
    p.setColor(group, QPalette::Shadow, Qt::black);
  }
  // Only these roles get a Disabled colour; the other disabled roles keep what the
  // default-constructed palette holds.
  p.setColor(QPalette::Disabled, QPalette::Window, kGraphite);
  p.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledText);
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x5A, 0x5F, 0x6A));
  p.setColor(QPalette::Disabled, QPalette::Base, kLavender.darker(115));
  p.setColor(QPalette::Disabled, QPalette::Button, kGraphite);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, kDisabledText);
  p.setColor(QPalette::Disabled, QPalette::Highlight, kKey);
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, kText);
  return p;
}

// QString::arg with several arguments fills %1 to %9 in order: %1 graphite, %2 text, %3 key, %4
// lavender, %5 accent, %6 dark graphite, %7 key hover, %8 disabled text, %9 ink.
QString AppStyleSheet() {
  using namespace look;
  // Every rule names the widgets it styles: the phone window's own painted
  // buttons (QAbstractButton) are left alone.
  return QStringLiteral(R"(
QDialog, QMessageBox { background: %1; color: %2; }
QLabel { color: %2; }
QGroupBox { color: %2; border: 1px solid %6; border-radius: 8px; margin-top: 1.2em; padding: 0.5em; }
QGroupBox::title { subcontrol-origin: margin; left: 0.8em; padding: 0 0.3em; }
QPushButton {
  color: %2; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %7, stop:1 %3);
  border: 1px solid %6; border-radius: 7px; padding: 0.35em 1.1em; min-height: 1.4em;
}
QPushButton:hover { background: %7; }
QPushButton:pressed { background: %6; }
QPushButton:default { border: 1px solid %5; }
QPushButton:focus { border: 2px solid %5; }
QPushButton:disabled { color: %8; background: %1; }
QLineEdit, QSpinBox, QComboBox, QPlainTextEdit, QTextEdit {
  background: %4; color: %9; border: 1px solid %6; border-radius: 5px; padding: 0.2em 0.4em;
  selection-background-color: %5; selection-color: %9;
}
QLineEdit:focus, QSpinBox:focus, QComboBox:focus, QPlainTextEdit:focus, QTextEdit:focus {
  border: 2px solid %5;
}
QLineEdit[readOnly="true"] { background: %1; color: %2; }
QLineEdit:disabled, QSpinBox:disabled, QComboBox:disabled { background: %1; color: %8; }
QComboBox QAbstractItemView { background: %4; color: %9; selection-background-color: %5; }
QCheckBox, QRadioButton { color: %2; spacing: 0.5em; }
QCheckBox:focus, QRadioButton:focus { color: #ffffff; text-decoration: underline; }
QCheckBox::indicator, QRadioButton::indicator {
  width: 12px; height: 12px; background: %4; border: 2px solid %6;
}
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: %5; border: 2px solid %9; }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { background: %8; }
QMenu { background: %1; color: %2; border: 1px solid %6; padding: 4px; }
QMenu::item { padding: 0.35em 1.6em 0.35em 1.6em; border-radius: 4px; }
QMenu::item:selected { background: %5; color: %9; }
QMenu::item:disabled { color: %8; }
QToolTip { background: %4; color: %9; border: 1px solid %6; }
)")
      .arg(Css(kGraphite), Css(kText), Css(kKey), Css(kLavender), Css(kAccent), Css(kGraphiteDark),
           Css(kKeyHover), Css(kDisabledText), Css(kInk));
}

void ApplyAppStyle() {
  // QStyleFactory::create returns null when Fusion is not available; the platform style then stays
  // in place.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
  }
  QApplication::setPalette(AppPalette());
  QFont font = QApplication::font();
  // pointSizeF is -1 for a font sized in pixels, so such a font is left as it is. A 9 pt font
  // becomes 10 pt, and a 12 pt font is not changed.
  if (font.pointSizeF() > 0 && font.pointSizeF() < kMinimumPointSize) {
    font.setPointSizeF(kMinimumPointSize);
    QApplication::setFont(font);
  }
  qApp->setStyleSheet(AppStyleSheet());
}

// Each entry is a description, then a foreground, then its background, as the palette and sheet
// pair them. For example, "button text under the mouse" matches the sheet's hover background %7.
std::vector<ContrastPair> AppStyleContrastPairs() {
  using namespace look;
  return {
      {"window text", kText, kGraphite},
      {"button text", kText, kKey},
      {"button text under the mouse", kText, kKeyHover},
      {"field text", kInk, kLavender},
      {"selected text", kInk, kAccent},
      {"disabled text", kDisabledText, kGraphite},
      {"tooltip", kInk, kLavender},
  };
}

}  // namespace zy::ui
