// The key panel's list: one row per programmable key in ascending key
// index (text or label, lamp image, a tooltip naming class and state), and
// the proxy that shows only room keys in the hotel view.
//
// The model keeps a copy of the keys; lamps, labels and ticks are applied
// to the core list first and change only the rows they touch (an equal
// label or lamp changes nothing).
//
// Threading: window thread.
#pragma once

#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <vector>

#include "base/StringTable.h"
#include "operator/ProgKey.h"

namespace zy {

class KeyListModel : public QAbstractListModel {
 public:
  static constexpr int kKeyIndexRole = Qt::UserRole + 1;
  static constexpr int kRoomRole = Qt::UserRole + 2;

  KeyListModel(CProgKeyList& list, QObject* parent = nullptr);

  // The list was built again: every row anew.
  void Reload();
  void SetLanguage(Language language);

  // Applied to the core list; the row changes only when the key did.
  void Lamp(uint16_t keyIndex, uint8_t state);
  void Label(uint16_t keyIndex, std::optional<std::string> label);
  void Tick();
  // The hotel view changed: every key's image and flashing again.
  void HotelViewChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  void Refresh(uint16_t keyIndex);
  int RowOf(uint16_t keyIndex) const;

  CProgKeyList& list_;
  std::vector<CProgKey> keys_;  // ascending key index
  Language language_ = Language::Italian;
};

// Every key, or in the hotel view only the room keys.
class KeyFilterProxy : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetHotelView(bool on);
  bool HotelView() const { return hotelView_; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  bool hotelView_ = false;
};

}  // namespace zy
