/*
 * Presents a DirectoryView as a flat Qt table. Every row count, cell and header is read from the
 * view on each request, and text is given only for the display and accessible-text roles.
 */
#include "directory/gui/DirectoryTableModel.h"

#include "base/gui/Language.h"
#include "platform/qt/QtText.h"

namespace zy {

int DirectoryTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent means a request for children, and this flat table has none.
  return parent.isValid() ? 0 : static_cast<int>(view_.RowCount());
}

int DirectoryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : view_.ColumnCount();
}

QVariant DirectoryTableModel::data(const QModelIndex& index, int role) const {
  // Out-of-range indexes yield an empty QVariant rather than reaching the view.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return FromCp1252(view_.Cell(static_cast<size_t>(index.row()), index.column()));
    default:
      return {};
  }
}

QVariant DirectoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and out-of-range sections are left to the base class.
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    // Titles follow the interface language current at each call.
    return FromCp1252(DirectoryView::ColumnTitle(section, ui::UiLanguage::Instance().Current()));
  }
  return {};
}

}  // namespace zy
