/*
 * Presents a RoomView as a read-only Qt table with a fixed number of columns. Cells and headers
 * are returned as text converted from Cp1252. A change of order or of language is announced to
 * attached views through the model's reset and header signals.
 */
#include "hotel/gui/RoomTableModel.h"

#include <array>

#include "hotel/RoomText.h"
#include "platform/qt/QtText.h"

namespace zy {

namespace {
// Dialog units of each column, and pixels per dialog unit.
constexpr std::array<int, kRoomColumns> kUnits = {70, 120, 80, 80, 80, 200};
constexpr int kPixelsPer4Units = 7;
}  // namespace

RoomTableModel::RoomTableModel(RoomView view, Language language, QObject* parent)
    : QAbstractTableModel(parent), view_(std::move(view)), language_(language) {}

// Converts the column's dialog units to pixels at 7 pixels per 4 units, with integer division: 70
// units give 490/4 = 122 pixels, and 200 units give 350. A column outside the table gives 0.
int RoomTableModel::ColumnWidth(int column) {
  if (column < 0 || column >= static_cast<int>(kRoomColumns)) return 0;
  return kUnits[static_cast<size_t>(column)] * kPixelsPer4Units / 4;
}

void RoomTableModel::ClickColumn(int column) {
  // The reset makes views re-read every row, because the click changes the view as a whole.
  beginResetModel();
  view_.ClickColumn(column);
  endResetModel();
}

void RoomTableModel::SetLanguage(Language language) {
  language_ = language;
  // Only the headers depend on language_, so the cell texts are not sent again.
  emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(kRoomColumns) - 1);
}

int RoomTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_.RowCount());
}

int RoomTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kRoomColumns);
}

QVariant RoomTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() ||
      (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)) {
    return {};
  }
  // Display, accessible text and tooltip all get the same cell text; any other role gets an empty
  // value.
  return FromCp1252(view_.Text(static_cast<size_t>(index.row()), index.column()));
}

QVariant RoomTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(kRoomColumns) ||
      (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return FromCp1252(RoomColumnHeaders(language_)[static_cast<size_t>(section)]);
}

}  // namespace zy
