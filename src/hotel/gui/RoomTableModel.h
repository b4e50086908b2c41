// The table model of the room status panel: a read-only view of a
// RoomView, six columns, header texts in the current language.
//
// Threading: window thread.
#pragma once

#include <QAbstractTableModel>

#include "base/StringTable.h"
#include "hotel/RoomView.h"

namespace zy {

class RoomTableModel : public QAbstractTableModel {
 public:
  RoomTableModel(RoomView view, Language language, QObject* parent = nullptr);

  // Width of a column in pixels (the panel's dialog units at the usual
  // font).
  static int ColumnWidth(int column);

  const RoomView& View() const { return view_; }
  void ClickColumn(int column);
  void SetLanguage(Language language);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  RoomView view_;
  Language language_;
};

}  // namespace zy
