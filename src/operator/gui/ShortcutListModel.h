// The rows of the keyboard configuration as a Qt table model over a
// ShortcutTable: "Tasto" (the function or "P%d"), "Modificatore" and "Tasto
// della tastiera", empty where a row has none. Columns 1 and 2 are edited
// with the code of a choice (Qt::EditRole); each choice is stored at once.
//
// Threading: window thread.
#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "operator/ShortcutTable.h"

namespace zy {

class ShortcutListModel : public QAbstractTableModel {
 public:
  static constexpr int kNameColumn = 0;
  static constexpr int kModifierColumn = 1;
  static constexpr int kKeyColumn = 2;

  explicit ShortcutListModel(ShortcutTable& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // The rules of the table, with the cells refreshed.
  void EndEdit(int row);
  bool Clear(int row);
  // The texts of the current language.
  void Relabel();

  const ShortcutTable& Table() const { return table_; }

  // Called after every change: "Applica" may have become enabled.
  std::function<void()> onApplyState;

 private:
  void RowChanged(int row);

  ShortcutTable& table_;
};

}  // namespace zy
