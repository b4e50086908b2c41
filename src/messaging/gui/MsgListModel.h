// The messages panel's rows as a Qt table over the message container:
// "Da" (sender label), "Ricevuto" (dd/mm hh:mm), "Testo" (at most 255
// characters, control characters as blanks), in the panel's sort order
// (MsgSort). The header of the sort column carries its arrow.
//
// Threading: window thread.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "messaging/MsgInfo.h"

namespace zy {

class MsgListModel : public QAbstractTableModel {
 public:
  // The row's slot under this role.
  static constexpr int kSlotRole = Qt::UserRole + 1;

  explicit MsgListModel(const CMsgInfo& messages, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Refills the rows from the container in the current order.
  void Reload();
  // A header click.
  void Click(int column);
  const MsgSort& Sort() const { return sort_; }
  const CMsgEntry* EntryAt(int row) const;

 private:
  const CMsgInfo& messages_;
  MsgSort sort_;
  std::vector<CMsgEntry> rows_;
};

}  // namespace zy
