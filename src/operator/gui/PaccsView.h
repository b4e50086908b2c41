// CPaccsView, the list of the keyboard configuration: full-row selection,
// three columns (120, 105 and 105 pixels at 96 dpi, scaled with the
// screen's), and the modifier and key cells edited in place with a drop-down
// list that starts on the current value. A click on such a cell of the
// selected row opens the list; so do F2 and Enter on the current cell (Left
// and Right choose the cell). Each choice is stored at once. Leaving a row
// takes a half shortcut back; Delete clears a row that has a modifier.
//
// Threading: window thread.
#pragma once

#include <QTableView>

namespace zy {

class ShortcutListModel;

class CPaccsView : public QTableView {
 public:
  static constexpr int kColumnWidths[3] = {120, 105, 105};

  explicit CPaccsView(QWidget* parent = nullptr);

  // Sets the model (it outlives the view) and the column widths.
  void SetShortcuts(ShortcutListModel* model);
  // Ends the editing of a cell: the choice is stored and the editor goes.
  void FinishEditing();
  // The open drop-down list's editor; null when no cell is edited.
  QWidget* Editor() const;
  // The accessible names of the editors: the column and the row.
  void Relabel();

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ShortcutListModel* model_ = nullptr;
  bool popupPending_ = false;
};

}  // namespace zy
