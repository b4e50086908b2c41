// The missed calls of the operator's groups as a Qt table: one row per row
// of MissedCalls, five columns ("Numero chiamante" with the row's icon,
// "Nome chiamante", "Data e ora chiamata", "Occorrenze", "Gruppo").
//
// The model follows MissedCalls by the changes it hears. A load does not
// reset the table: rows that went are removed, rows that came are inserted
// and changed rows are updated, each found by its key, so a view keeps its
// selection and current row across reloads.
//
// Threading: window thread. OnChange is called there (the panel queues the
// changes to it).
#pragma once

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QIcon>
#include <vector>

#include "history/MissedCalls.h"

namespace zy {

class MissedCallModel : public QAbstractTableModel {
  Q_DECLARE_TR_FUNCTIONS(MissedCallModel)

 public:
  enum Column {
    kColumnNumber = 0,
    kColumnName = 1,
    kColumnTime = 2,
    kColumnOccurrences = 3,
    kColumnGroup = 4,
    kColumns = 5
  };
  static constexpr int kKeyRole = Qt::UserRole + 1;
  static constexpr int kIconRole = Qt::UserRole + 2;  // MissedIcon as int

  explicit MissedCallModel(const MissedCalls& missed, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Brings the table up to the rows of MissedCalls now.
  void Sync();
  void OnChange(const MissedChange& change);
  const MissedRow* RowAt(int row) const;
  // The row of a key; -1 when none.
  int RowOfKey(uint64_t key) const;

  // The icons of the four states, told apart by shape as well as colour: a
  // hollow ring with a dot (free), a plain tick (served by another
  // extension), a tick in a square (served here), an arrow out (being
  // called back).
  static QIcon StateIcon(MissedIcon icon);
  // What a screen reader says of a state.
  static QString StateText(MissedIcon icon);

 private:
  void ReplaceAll(std::vector<MissedRow> rows);

  const MissedCalls& missed_;
  std::vector<MissedRow> rows_;
};

}  // namespace zy
