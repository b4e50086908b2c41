/*
 * Serves a read-only, three-column Qt table of groups. SetGroups stores the groups in the order
 * GroupsInListOrder returns and turns each one into a GroupRow of text up front, so data only has
 * to convert the stored CP1252 strings. groups_ and rows_ share their indexes, and Group relies on
 * that to map a view row back to its CGroup.
 */
#include "hotel/gui/GroupTableModel.h"

#include "platform/qt/QtText.h"

namespace zy {

void GroupTableModel::SetGroups(std::span<const CGroup> groups) {
  // The reset covers the rebuild of both vectors, so views never see groups_ and rows_ with
  // different lengths.
  beginResetModel();
  groups_ = GroupsInListOrder(groups);
  rows_.clear();
  for (const CGroup& g : groups_) rows_.push_back(MakeGroupRow(g));
  endResetModel();
}

const CGroup* GroupTableModel::Group(int row) const {
  // A negative row or one past the end, such as a stale row after a reload, gives null instead of
  // reading out of range.
  if (row < 0 || row >= static_cast<int>(groups_.size())) return nullptr;
  return &groups_[static_cast<size_t>(row)];
}

int GroupTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat, so any valid parent has no child rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GroupTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant GroupTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const GroupRow& row = rows_[static_cast<size_t>(index.row())];
  // Display, tooltip and accessible text are the same string, so a screen reader reads exactly
  // what the cell shows.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
    switch (index.column()) {
      case 0:
        return FromCp1252(row.group);
      case 1:
        return FromCp1252(row.description);
      case 2:
        return FromCp1252(row.members);
      default:
        return {};
    }
  }
  // Only the first column, the group number, is right-aligned.
  if (role == Qt::TextAlignmentRole && index.column() == 0) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant GroupTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return Header(section);
}

QString GroupTableModel::Header(int column) {
  switch (column) {
    case 0:
      return tr("Gruppo");
    case 1:
      return tr("Descrizione");
    case 2:
      return tr("Appartenenti");
    default:
      return {};
  }
}

}  // namespace zy
