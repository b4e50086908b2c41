// The call list as a Qt table: one row per entry of the list (CCallInfo),
// three columns ("Da/a", "Ricevuta/effettuata", "Occorrenze"); and the
// filter and sort over it: the shown call types and the sort column with one
// direction flag per column.
//
// The model follows the list by the changes it hears: an added entry
// inserts one row, a changed entry changes one row (found by its key), a
// load or a clear rebuilds. "Da/a" shows the system directory's name of a
// number when it has one, otherwise the number masked; the name order
// compares those names (or the raw number).
//
// Threading: window thread; the name lookup is called there too. OnChange is called there (the
// panel queues the list's changes to it).
#pragma once

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/CallDisplay.h"
#include "history/CallInfo.h"

namespace zy {

class CallListModel : public QAbstractTableModel {
  Q_DECLARE_TR_FUNCTIONS(CallListModel)

 public:
  enum Column { kColumnName = 0, kColumnDate = 1, kColumnCount = 2 };
  // The entry's key under this role; the raw number under NumberRole.
  static constexpr int kKeyRole = Qt::UserRole + 1;
  static constexpr int kNumberRole = Qt::UserRole + 2;
  static constexpr int kTypeRole = Qt::UserRole + 3;
  static constexpr int kWhenRole = Qt::UserRole + 4;
  // What the name order compares: the directory's name of the number, or
  // the raw number when the directory has none (bytes).
  static constexpr int kSortNameRole = Qt::UserRole + 5;

  explicit CallListModel(const CCallInfo& calls, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void SetMaskLength(int maskLength);
  // Where "Da/a" finds a number's name (the system directory); a number
  // with a name shows it instead of the masked number. Names are looked up
  // when a row is made and on Reload.
  void SetNameLookup(NameByNumberFn lookup);
  void Reload();
  void OnChange(const CallsChange& change);
  const CCallEntry* EntryAt(int row) const;
  // What the two orders compare for a row (see kSortNameRole and
  // kWhenRole), read without a copy: the proxy's sort compares many pairs.
  std::string_view SortNameAt(int row) const;
  uint64_t WhenAt(int row) const;

  // The icons of the three call types: told apart by shape as well as
  // colour (a cross, an arrow in, an arrow out).
  static QIcon TypeIcon(uint16_t type);

 private:
  const CCallInfo& calls_;
  std::optional<std::string> NameOf(const CCallEntry& entry) const;

  std::vector<CCallEntry> rows_;
  // The directory's name of each row's number, beside rows_.
  std::vector<std::optional<std::string>> names_;
  NameByNumberFn nameLookup_;
  std::unordered_map<uint64_t, int> rowOfKey_;
  int maskLength_ = -1;
};

class CallListProxy : public QSortFilterProxyModel {
 public:
  explicit CallListProxy(QObject* parent = nullptr);

  // Bits 1, 2, 4 of the shown types.
  void SetTypeMask(uint16_t mask);
  uint16_t TypeMask() const { return mask_; }

  // A click on a column's header: column 2 does not sort; the sort column
  // flips its direction, another column becomes the sort column as it is.
  void HeaderClicked(int column);
  int SortColumn() const { return sortColumn_; }
  // 1 ascending, 0 descending.
  int Direction(int column) const { return direction_[column == 0 ? 0 : 1]; }
  void ApplySort();

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  uint16_t mask_ = 0;
  int sortColumn_ = 1;
  int direction_[2] = {0, 0};
};

}  // namespace zy
