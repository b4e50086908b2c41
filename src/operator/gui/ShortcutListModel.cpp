/*
 * Shows a ShortcutTable as three columns and passes every edit to the table, which decides whether
 * it is stored. After a stored change the changed cells are announced and onApplyState, when set,
 * is called. setData does this for the one edited cell, and RowChanged for both editable cells of
 * a row.
 */
#include "operator/gui/ShortcutListModel.h"

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "platform/qt/QtText.h"

namespace zy {

ShortcutListModel::ShortcutListModel(ShortcutTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int ShortcutListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(table_.Size());
}

int ShortcutListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant ShortcutListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto r = static_cast<size_t>(index.row());
  const ShortcutRow& row = table_.Row(r);
  // The texts depend on the language at the moment they are read, which is why Relabel refreshes
  // every cell.
  const Language lang = ui::UiLanguage::Instance().Current();
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    switch (index.column()) {
      case kNameColumn:
        return FromCp1252(table_.RowName(r, lang));
      case kModifierColumn:
        return FromCp1252(ModifierText(row.modifier, lang));
      case kKeyColumn:
        return FromCp1252(KeyText(row.key, lang));
      default:
        return {};
    }
  }
  if (role == Qt::EditRole) {
    // The edit value is -1 where a row has no modifier or no key, so an editor can tell "none"
    // from code 0.
    if (index.column() == kModifierColumn) return row.HasModifier() ? int{row.modifier} : -1;
    if (index.column() == kKeyColumn) return row.HasKey() ? int{row.key} : -1;
  }
  return {};
}

QVariant ShortcutListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static constexpr int kHeaders[] = {kStrShortcutRowColumn, kStrShortcutModifierColumn,
                                     kStrShortcutKeyColumn};
  // A section outside 0-2 gives nothing, before kHeaders is indexed.
  if (section < 0 || section > 2) return {};
  return ui::UiLanguage::Instance().Text(kHeaders[section]);
}

Qt::ItemFlags ShortcutListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Only the modifier and key cells are editable.
  if (index.isValid() && index.column() != kNameColumn) f |= Qt::ItemIsEditable;
  return f;
}

bool ShortcutListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()) return false;
  bool isNumber = false;
  const int code = value.toInt(&isNumber);
  // The value must convert to a non-negative integer, so -1, the value data gives for "none", is
  // refused; a row is emptied only through Clear.
  if (!isNumber || code < 0) return false;
  const auto r = static_cast<size_t>(index.row());
  bool stored = false;
  // Each column has its own range: 300 in the modifier column or 70000 in the key column is
  // refused without reaching the table, as is any edit of column 0.
  if (index.column() == kModifierColumn && code <= 0xFF) {
    stored = table_.SetModifier(r, static_cast<uint8_t>(code));
  } else if (index.column() == kKeyColumn && code <= 0xFFFF) {
    stored = table_.SetKey(r, static_cast<uint16_t>(code));
  }
  if (!stored) return false;
  // Only the edited cell is announced, and onApplyState runs after the signal.
  emit dataChanged(index, index);
  if (onApplyState) onApplyState();
  return true;
}

void ShortcutListModel::RowChanged(int row) {
  emit dataChanged(index(row, kModifierColumn), index(row, kKeyColumn));
  if (onApplyState) onApplyState();
}

void ShortcutListModel::EndEdit(int row) {
  // A negative row is ignored, and the cells are refreshed only when the table reports that
  // EndEdit changed the row.
  if (row >= 0 && table_.EndEdit(static_cast<size_t>(row))) RowChanged(row);
}

bool ShortcutListModel::Clear(int row) {
  if (row < 0 || !table_.Clear(static_cast<size_t>(row))) return false;
  RowChanged(row);
  return true;
}

void ShortcutListModel::Relabel() {
  emit headerDataChanged(Qt::Horizontal, 0, 2);
  // Skipped for an empty table, where the last row index would be -1.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 2));
}

}  // namespace zy
