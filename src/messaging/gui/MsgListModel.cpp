/*
 * Shows a sorted copy of the message container as a three-column Qt table. rows_ changes only on
 * Reload, which copies and sorts, and on Click, which sorts it again; both happen inside a model
 * reset.
 */
#include "messaging/gui/MsgListModel.h"

#include "base/Cp1252.h"
#include "base/gui/Language.h"

namespace zy {

MsgListModel::MsgListModel(const CMsgInfo& messages, QObject* parent)
    : QAbstractTableModel(parent), messages_(messages) {}

int MsgListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MsgListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant MsgListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const CMsgEntry& entry = rows_[static_cast<size_t>(index.row())];
  // The slot answers for any column of the row, so the panel can read it from whichever cell is
  // current.
  if (role == kSlotRole) return entry.slot;
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  switch (index.column()) {
    case MsgSort::kFrom:
      // Stored texts are Windows-1252 and are converted before Qt sees them.
      return QString::fromStdString(Cp1252ToUtf8(entry.senderLabel));
    case MsgSort::kReceived:
      return QString::fromStdString(MsgTimeText(entry.time));
    case MsgSort::kText:
      return QString::fromStdString(Cp1252ToUtf8(MsgListText(entry.text)));
    default:
      return {};
  }
}

QVariant MsgListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section > 2) return {};
  if (role == Qt::DisplayRole) {
    static constexpr int kIds[3] = {kStrMsgColumnFrom, kStrMsgColumnReceived, kStrMsgColumnText};
    return ui::UiLanguage::Instance().Text(kIds[section]);
  }
  return {};
}

void MsgListModel::Reload() {
  beginResetModel();
  rows_ = messages_.Snapshot();
  // Rows arrive in container order and are sorted stably, so ties keep that order.
  sort_.Apply(rows_);
  endResetModel();
}

void MsgListModel::Click(int column) {
  if (column < 0 || column > 2) return;
  sort_.Click(static_cast<MsgSort::Column>(column));
  beginResetModel();
  sort_.Apply(rows_);
  endResetModel();
}

const CMsgEntry* MsgListModel::EntryAt(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  // The pointer lasts only until the next Reload or Click, since both replace or reorder rows_.
  return &rows_[static_cast<size_t>(row)];
}

}  // namespace zy
