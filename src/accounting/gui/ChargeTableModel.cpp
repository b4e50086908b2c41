/*
 * Exposes a ChargeView as a flat Qt table of kChargeColumns columns, with its cell and header
 * texts converted from Windows-1252; sorting and filtering go through the view and reset the whole
 * model.
 */
#include "accounting/gui/ChargeTableModel.h"

#include "platform/qt/QtText.h"

namespace zy {

ChargeTableModel::ChargeTableModel(ChargeView view, Language language, QObject* parent)
    : QAbstractTableModel(parent),
      view_(std::move(view)),
      language_(language),
      headers_(ChargeView::Headers(language)) {}

int ChargeTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_.RowCount());
}

int ChargeTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kChargeColumns);
}

QVariant ChargeTableModel::data(const QModelIndex& index, int role) const {
  // Out-of-range indexes, and roles other than display and accessible text, give an empty
  // QVariant.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return FromCp1252(view_.Text(static_cast<size_t>(index.row()), index.column()));
  }
  return {};
}

QVariant ChargeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and out-of-range sections fall back to the base class; only the current sort
  // column reports a sort order.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole) return FromCp1252(headers_[static_cast<size_t>(section)]);
  if (role == Qt::InitialSortOrderRole && section == view_.SortColumn()) {
    return view_.Ascending(section) ? Qt::AscendingOrder : Qt::DescendingOrder;
  }
  return {};
}

void ChargeTableModel::ClickColumn(int column) {
  // A full reset rather than row signals, because reordering or filtering can change every row and
  // the row count.
  beginResetModel();
  view_.ClickColumn(column);
  endResetModel();
}

void ChargeTableModel::SetFilter(const ChargeFilter& filter) {
  beginResetModel();
  view_.SetFilter(filter);
  endResetModel();
}

int ChargeTableModel::ColumnWidth(int column) {
  // Out-of-range columns give 0; the printer spreads these widths over the page in proportion.
  static constexpr int kWidths[kChargeColumns] = {70, 30, 105, 105, 80, 80, 70, 70, 60, 60};
  return column >= 0 && column < static_cast<int>(kChargeColumns) ? kWidths[column] : 0;
}

}  // namespace zy
