/*
 * Presents the rows of a MissedCalls list as a five-column Qt table that is kept in step without
 * ever resetting. The constructor takes a full snapshot through Sync. OnChange patches one row in
 * place when an update names a key already shown; otherwise it falls back to Sync. ReplaceAll
 * reconciles the held rows with a new snapshot in three passes matched by key: removals, then a
 * reorder done as a layout change, then insertions and content updates. Because of this,
 * persistent indexes such as selection and current row follow their rows. data serves the cell
 * texts, StateIcon and StateText for the number column, and the raw key and icon through two
 * custom roles.
 */
#include "history/gui/MissedCallModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <unordered_map>

#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "platform/qt/QtText.h"

namespace zy {

MissedCallModel::MissedCallModel(const MissedCalls& missed, QObject* parent)
    : QAbstractTableModel(parent), missed_(missed) {
  // rows_ is still empty here, so the first ReplaceAll removes nothing, finds the empty vector
  // already ordered, and inserts the whole snapshot as one run.
  Sync();
}

int MissedCallModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has children, so any valid parent has zero rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MissedCallModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

const MissedRow* MissedCallModel::RowAt(int row) const {
  // Out-of-range rows, including the -1 of an invalid index, give null; data and the
  // persistent-index remap in ReplaceAll rely on this instead of checking bounds themselves.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<size_t>(row)];
}

int MissedCallModel::RowOfKey(uint64_t key) const {
  // Linear scan that returns the first row carrying the key.
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

QVariant MissedCallModel::data(const QModelIndex& index, int role) const {
  const MissedRow* r = RowAt(index.row());
  // An invalid or stale index yields an empty QVariant for every role.
  if (!r) return {};
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kColumnNumber:
          return FromCp1252(r->number);
        case kColumnName:
          return FromCp1252(r->name);
        case kColumnTime:
          return FromCp1252(r->callTime);
        case kColumnOccurrences:
          return FromCp1252(r->occurrences);
        default:
          // Reached for kColumnGroup and for any column number outside the enum.
          return FromCp1252(r->group);
      }
    case Qt::AccessibleTextRole:
      if (index.column() == kColumnNumber) {
        // Only the number column has spoken text of its own, the state first, for example "Non
        // servita, " followed by the number; other columns recurse once into DisplayRole.
        return StateText(r->icon) + QStringLiteral(", ") + FromCp1252(r->number);
      }
      return data(index, Qt::DisplayRole);
    case Qt::DecorationRole:
      if (index.column() == kColumnNumber) return StateIcon(r->icon);
      return {};
    case Qt::ToolTipRole:
      if (index.column() == kColumnNumber) return StateText(r->icon);
      return {};
    case kKeyRole:
      // The key travels as qulonglong so a view or proxy can read it back with toULongLong.
      return QVariant::fromValue<qulonglong>(r->key);
    case kIconRole:
      return static_cast<int>(r->icon);
    default:
      return {};
  }
}

QVariant MissedCallModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The order of kIds must match the Column enum, since section indexes it directly.
  static constexpr int kIds[kColumns] = {kStrCallerNumber, kStrCallerName, kStrCallTime,
                                         kStrOccurrences, kStrGroup};
  if (section < 0 || section >= kColumns) return {};
  // The text is looked up on every call, so a language switch shows after headerDataChanged
  // without caching here.
  return ui::UiLanguage::Instance().Text(kIds[section]);
}

void MissedCallModel::OnChange(const MissedChange& change) {
  if (change.kind == MissedChange::kUpdated) {
    const int row = RowOfKey(change.key);
    // Both tests are needed: the key must be shown and still present in MissedCalls.
    const auto now = missed_.Find(change.key);
    if (row >= 0 && now) {
      // Only this case is patched in place; inserts, removals and updates for unknown keys all go
      // through a full Sync.
      rows_[static_cast<size_t>(row)] = *now;
      emit dataChanged(index(row, 0), index(row, kColumns - 1));
      return;
    }
  }
  Sync();
}

void MissedCallModel::Sync() { ReplaceAll(missed_.Snapshot()); }

void MissedCallModel::ReplaceAll(std::vector<MissedRow> next) {
  std::unordered_map<uint64_t, size_t> nextPos;
  nextPos.reserve(next.size());
  // Maps each key to its position in the new list; with a duplicate key, emplace keeps the first
  // position.
  for (size_t i = 0; i < next.size(); ++i) nextPos.emplace(next[i].key, i);

  // 1. The rows that went, as contiguous runs from the bottom up.
  for (int i = static_cast<int>(rows_.size()) - 1; i >= 0;) {
    // Kept rows are skipped one by one while walking up from the last row.
    if (nextPos.count(rows_[static_cast<size_t>(i)].key) != 0) {
      --i;
      continue;
    }
    // Widens the removal upward over adjacent gone rows. For example, with keys A B C D held and A
    // D new, i=2 (C) extends to first=1 (B); rows 1..2 go in one removal, and i jumps to 0.
    // Working bottom-up keeps the indexes still to visit valid.
    int first = i;
    while (first > 0 && nextPos.count(rows_[static_cast<size_t>(first - 1)].key) == 0) --first;
    beginRemoveRows({}, first, i);
    rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
    endRemoveRows();
    i = first - 1;
  }

  // 2. The rows that stay, in the order of the new list (a layout change
  // that carries the selection along), when their order changed.
  const bool ordered = std::is_sorted(
      rows_.begin(), rows_.end(),
      [&](const MissedRow& a, const MissedRow& b) { return nextPos[a.key] < nextPos[b.key]; });
  // After pass 1 every held key is in nextPos, so operator[] here never inserts a new entry.
  if (!ordered) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Sorting a copy keeps rows_ in its old order while persistent indexes are mapped, because
    // RowAt below must see the old positions.
    std::vector<MissedRow> sorted = rows_;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const MissedRow& a, const MissedRow& b) {
      return nextPos[a.key] < nextPos[b.key];
    });
    std::unordered_map<uint64_t, int> newRow;
    for (size_t i = 0; i < sorted.size(); ++i) newRow[sorted[i].key] = static_cast<int>(i);
    // Each persistent index is moved to the new row of the same key, keeping its column; an index
    // with no row maps to an invalid index.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& p : from) {
      const MissedRow* r = RowAt(p.row());
      to.append(r ? index(newRow[r->key], p.column()) : QModelIndex());
    }
    rows_ = std::move(sorted);
    // rows_ is replaced first, and the row count is unchanged, so index() can build the target
    // indexes.
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }

  // 3. The rows that came, inserted where the new list has them; the rows
  // that stayed take their new contents.
  size_t n = 0;
  // Invariant: rows_[0..n) holds the same keys as next[0..n).
  while (n < next.size()) {
    if (n < rows_.size() && rows_[n].key == next[n].key) {
      // dataChanged is emitted only when MissedRow's operator== reports different contents.
      if (!(rows_[n] == next[n])) {
        rows_[n] = next[n];
        const int row = static_cast<int>(n);
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
      }
      ++n;
      continue;
    }
    // next[n] is new (the rows that stayed keep the new list's order): the
    // run of new rows goes up to the next row that stayed.
    size_t end = n + 1;
    while (end < next.size() && !(n < rows_.size() && rows_[n].key == next[end].key)) ++end;
    // The run ends at the kept row now at rows_[n]; past the end of rows_ it takes the rest of
    // next. Example: held A D, new A B C D; at n=1, end stops at 3 on D, so B and C are inserted
    // at rows 1..2, then n=3 matches D.
    beginInsertRows({}, static_cast<int>(n), static_cast<int>(end - 1));
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(n),
                 next.begin() + static_cast<std::ptrdiff_t>(n),
                 next.begin() + static_cast<std::ptrdiff_t>(end));
    endInsertRows();
    n = end;
  }
}

QString MissedCallModel::StateText(MissedIcon icon) {
  switch (icon) {
    case MissedIcon::kFree:
      return tr("Non servita");
    case MissedIcon::kServedOther:
      return tr("Servita da un altro interno");
    case MissedIcon::kServedOwn:
      return tr("Servita da questo interno");
    case MissedIcon::kClaimed:
      return tr("In richiamata");
  }
  // Reached only for a value outside the four enumerators.
  return {};
}

QIcon MissedCallModel::StateIcon(MissedIcon icon) {
  // A fresh 16 by 16 transparent pixmap is painted on every call; nothing is cached.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (icon) {
    case MissedIcon::kFree:
      // A red ring with a dot: waiting for someone.
      p.setPen(QPen(QColor(0xB0, 0x10, 0x10), 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xB0, 0x10, 0x10));
      // The dot spans 5.5 to 10.5, centred at 8 like the ring drawn over 2 to 14.
      p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
      break;
    case MissedIcon::kServedOther:
      // A grey tick.
      p.setPen(QPen(QColor(0x60, 0x60, 0x60), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
      break;
    case MissedIcon::kServedOwn:
      // A green tick in a square.
      p.setPen(QPen(QColor(0x10, 0x70, 0x20), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setPen(QPen(QColor(0x10, 0x70, 0x20), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12, 4.5)}));
      break;
    case MissedIcon::kClaimed: {
      // A blue arrow pointing out: being called back.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x10, 0x40, 0xA0));
      QPainterPath arrow;
      // The tip sits at x=15 on the vertical middle y=8; the shaft runs from y=5.5 to 10.5, 5 px
      // thick, from x=1 to the head at x=9.
      arrow.moveTo(15, 8);
      arrow.lineTo(9, 2);
      arrow.lineTo(9, 5.5);
      arrow.lineTo(1, 5.5);
      arrow.lineTo(1, 10.5);
      arrow.lineTo(9, 10.5);
      arrow.lineTo(9, 14);
      arrow.closeSubpath();
      p.drawPath(arrow);
      break;
    }
  }
  return QIcon(pixmap);
}

}  // namespace zy
