// The picture of the phone window: where each control sits in each layout,
// the window's shape, and the body drawn behind the controls (the graphite
// case, the title band, the display's bezel, the plates behind the keypad
// and the function keys, the navigation ring's well, a speaker grille).
//
// Sizes are in device-independent pixels; the drawing is vector work, sharp
// at any screen scale.
//
// Threading: window thread.
#pragma once

#include <QPainterPath>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

#include "phone/PhoneStream.h"
#include "phone/gui/PhoneButton.h"

class QPainter;
class QWidget;

namespace zy::ui {

class PhoneFace {
 public:
  // The height of the title band, whose top part drags the window.
  static constexpr int kTitleBand = 40;
  // Radius of the window's three rounded corners.
  static constexpr qreal kCornerRadius = 26;

  struct Control {
    int id;
    ButtonLook look;
    QRect rect;
  };

  // Lays out `layout` around a display of `displaySize`.
  PhoneFace(PhoneLayout layout, QSize displaySize);

  QSize Size() const { return size_; }
  QRect Display() const { return display_; }
  // Where the sound device's status line goes (outside the display).
  QRect StatusArea() const { return statusArea_; }
  // The call timer's place: in the title band, between the "&Visualizza"
  // menu and the window's own buttons, outside the PBX's display.
  QRect CallTimer() const;
  // Every control of the layout, the title band's buttons included.
  const std::vector<Control>& Controls() const { return controls_; }

  // The window's outline: the top corners and the bottom left one rounded,
  // the bottom right square.
  QPainterPath Shape() const;

  // The controls in the order Tab visits them, the way the phone is read:
  // the title band's menu, the display (id control::kDisplayArea), the
  // function column, the keypad, the row under them from left to right,
  // then the window's own buttons.
  std::vector<int> FocusOrder() const;
  // Sets that order on the window's widgets (`widgetOf` gives the widget of
  // an id, null when the layout has none).
  void ApplyFocusOrder(const std::function<QWidget*(int)>& widgetOf) const;

  // Draws the body; `edition` and `extension` go into the title band.
  void Paint(QPainter& p, const QString& edition, const QString& extension) const;

 private:
  void AddTitleBand();

  PhoneLayout layout_;
  QSize size_;
  QRect bezel_;
  QRect display_;
  QRect ring_;         // the navigation ring, empty in the basic layout
  QRect keypadPanel_;  // the plate behind the keypad
  QRect functionPanel_;
  QRect titleText_;
  QRect statusArea_;
  std::vector<Control> controls_;
};

// Dresses the keys of any layout: the keypad's digits and letters, the glyph
// and lamp colour of each control that has them, and the navigation ring's
// quarters. `button` gives the key of a control id, or null.
void DressButtons(const std::function<CPhoneButton*(int)>& button);

}  // namespace zy::ui
