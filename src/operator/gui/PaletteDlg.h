// CPaletteDlg, the service bar: a small floating window of picture buttons,
// one per PBX service (voice mailbox, redial, caller identity on or masked,
// queue the call) and one that opens the bar's configuration
// (CSetupbarDlg). A click on a service button sends its code as a service
// request (0xFE27) without waiting; the answer is the PBX's, on the display.
//
// The bar is made hidden with the phone window; its place, the buttons shown
// and the columns are the "Ppbar window" record. The window is grey with a
// darker inner panel, rounded corners but the bottom-right one, and is
// dragged by any point of it outside a 10-pixel strip at its right and
// bottom edges. Every button takes the focus (Tab, Space) and has its text
// as tooltip and accessible name.
//
// Threading: window thread.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/SettingsStore.h"

class QDialog;

namespace zy {

class LinkClient;

// One picture button of the bar.
class ServiceButton : public QAbstractButton {
 public:
  ServiceButton(int button, QWidget* parent);
  int Number() const { return button_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int button_;
  bool hover_ = false;
};

struct PaletteContext {
  LinkClient& link;
  SettingsStore& store;
  // The phone window's flag: raised while the configuration dialog is open.
  std::atomic<bool>& modalOpen;
};

class CPaletteDlg : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(CPaletteDlg)

 public:
  static constexpr QColor kBackground{215, 215, 215};
  static constexpr QColor kInnerPanel{200, 200, 200};
  static constexpr int kInnerInset = 12;
  static constexpr int kCornerDiameter = 50;
  static constexpr int kSquareCorner = 25;
  static constexpr int kDragStrip = 10;

  CPaletteDlg(PaletteContext context, QWidget* parent = nullptr);
  ~CPaletteDlg() override;

  // The text of a button: its tooltip and its configuration box.
  static QString ButtonText(int button);

  // A button's click: the service request, or the configuration dialog.
  void Click(int button);
  // The configuration dialog; `run` runs it (exec by default; tests answer
  // it).
  void Configure();
  std::function<int(QDialog&)> runDialog;
  // Takes a new mask and column count: stores them when they changed
  // (message 103 or 106 when that fails), builds the buttons again and
  // resizes the window.
  void Apply(uint32_t mask, int columns);

  // Writes the rectangle, the mask and the columns; message 103 or 106 on
  // a failure.
  void SaveWindowRecord();
  // Whether the record asked for the bar at start.
  bool ActiveAtStart() const { return activeAtStart_; }

  uint32_t Mask() const { return mask_; }
  int Columns() const { return columns_; }
  // The button of a number (0-5); null when it is not shown.
  ServiceButton* Button(int button) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Build();
  void Relabel();
  void Place(const std::optional<WindowRect>& rect);

  PaletteContext context_;
  uint32_t mask_ = 0xFFFF;
  int columns_ = 6;
  bool activeAtStart_ = false;
  std::array<ServiceButton*, 6> buttons_{};
  std::optional<QPoint> dragOffset_;
};

}  // namespace zy
