// CPkeysDlg, "Tasti programmabili": the panel of the own programmable keys.
// A list with one lamp image per key (flashing on the panel's 800 ms tick,
// which runs only while the panel is visible), the PBX's labels, and a key
// press on Enter or a double click. With the hotel functions the check box
// "Visualizzazione modo hotel" shows only the room keys with their
// occupancy; the PBX is told the view at opening and at each toggle (off
// without the hotel functions).
//
// The panel is made hidden with the phone window and lives until it closes;
// its rectangle is the "Pkeys window" record. Labels reach it only while it
// is visible (it sets the route's flag).
//
// Right click or the menu key asks for the room or extension menu of the
// selected keys (operators only): menuRequested; the application decides
// what it shows.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "link/LinkClient.h"
#include "operator/KeyLabels.h"

class QCheckBox;
class QListView;
class QSizeGrip;

namespace zy {

class KeyListModel;
class KeyFilterProxy;

class CPkeysDlg : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(CPkeysDlg)

 public:
  // Without a saved rectangle (left, top, right, bottom 282, 477, 646, 693);
  // and the smallest the panel may be.
  static constexpr QRect kDefaultRect{QPoint(282, 477), QPoint(645, 692)};
  static constexpr QSize kMinimumSize{266, 120};
  static constexpr int kTitleBand = 32;

  // `hotelFunctions`: the login's hotel-functions flag. The list is built
  // by the caller (BuildList) when the keys are loaded.
  CPkeysDlg(ProgrammableKeys& keys, LinkClient& link, SettingsStore& store, bool hotelFunctions,
            bool isOperator, QWidget* parent = nullptr);
  ~CPkeysDlg() override;

  // Builds the key list from the loaded keys (stored-number texts read
  // now) and shows it.
  void BuildList(const CExtInfo& extensions);

  // From the phone: a lamp report and a label (nothing clears it).
  void OnLamp(int keyIndex, int state);
  void OnLabel(uint16_t keyIndex, const std::optional<std::string>& label);
  // Shows the key list anew from its keys as they are now, keeping lamps,
  // labels and the selection (after a room command).
  void Refill();
  // One flashing tick (the timer's; tests call it).
  void Tick();

  void SetHotelView(bool on);
  bool HotelView() const;
  // Presses the key of a shown row; false when nothing was sent.
  bool PressRow(int row);
  // The key indices of the selected rows, ascending.
  std::vector<uint16_t> SelectedKeys() const;

  // The room or extension menu for the selected keys, at a global point.
  std::function<void(const std::vector<uint16_t>& keys, QPoint globalPos)> menuRequested;

  QListView* View() const { return view_; }
  QCheckBox* HotelBox() const { return hotel_; }
  const QTimer& TickTimer() const { return tick_; }
  KeyListModel& Model() const { return *model_; }
  const KeyFilterProxy& Proxy() const { return *proxy_; }

  void SaveWindowRecord();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Relabel();
  void RestoreWindowRecord();
  void RequestMenu(QPoint globalPos);

  ProgrammableKeys& keys_;
  LinkClient& link_;
  SettingsStore& store_;
  bool hotelFunctions_;
  bool isOperator_;
  KeyListModel* model_ = nullptr;
  KeyFilterProxy* proxy_ = nullptr;
  QListView* view_ = nullptr;
  QCheckBox* hotel_ = nullptr;
  QSizeGrip* grip_ = nullptr;
  QTimer tick_;
};

}  // namespace zy
