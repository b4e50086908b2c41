// The rows of the groups panel as a Qt table model over the groups: "Gruppo",
// "Descrizione", "Appartenenti", one row per group, highest group first.
// The bullet byte before a group operator's number shows as U+2022.
//
// Threading: window thread.
#pragma once

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <span>
#include <vector>

#include "hotel/Group.h"

namespace zy {

class GroupTableModel : public QAbstractTableModel {
  Q_DECLARE_TR_FUNCTIONS(GroupTableModel)

 public:
  static constexpr int kColumns = 3;
  // Widths in dialog units: 50, 140, 120.
  static constexpr int kColumnUnits[kColumns] = {50, 140, 120};

  explicit GroupTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // The groups in any order; the model lists them highest first.
  void SetGroups(std::span<const CGroup> groups);
  // The group of a row; null outside the rows.
  const CGroup* Group(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  static QString Header(int column);

 private:
  std::vector<CGroup> groups_;
  std::vector<GroupRow> rows_;
};

}  // namespace zy
