// The rows of the charge panel as a Qt table model over ChargeView: ten
// columns with their headers in the current language, the texts computed
// once per record, the sort arrow of the current sort column, and the two
// totals.
//
// Threading: the window thread only.
#pragma once

#include <QAbstractTableModel>

#include "accounting/ChargeView.h"
#include "base/StringTable.h"

namespace zy {

class ChargeTableModel : public QAbstractTableModel {
 public:
  ChargeTableModel(ChargeView view, Language language, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // A header click: the view's order rule, the rows reset.
  void ClickColumn(int column);
  void SetFilter(const ChargeFilter& filter);
  const ChargeView& View() const { return view_; }

  // Pixel widths of the columns.
  static int ColumnWidth(int column);

 private:
  ChargeView view_;
  Language language_;
  std::array<std::string, kChargeColumns> headers_;
};

}  // namespace zy
