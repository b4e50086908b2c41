// The rows of a directory panel as a Qt table model: a thin adapter over the
// core's DirectoryView, which holds the filtered and sorted rows. The model
// keeps nothing per row, so a panel of 65,536 entries costs only the rows on
// screen; a change of filter, sort or copy is one reset.
//
// Threading: window thread.
#pragma once

#include <QAbstractTableModel>

#include "directory/DirectoryView.h"

namespace zy {

class DirectoryTableModel : public QAbstractTableModel {
 public:
  explicit DirectoryTableModel(DirectoryView& view, QObject* parent = nullptr)
      : QAbstractTableModel(parent), view_(view) {}

  DirectoryView& View() { return view_; }

  // Runs `change` on the view and tells the table that every row changed.
  template <class F>
  void Change(F change) {
    beginResetModel();
    change(view_);
    endResetModel();
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  DirectoryView& view_;
};

}  // namespace zy
