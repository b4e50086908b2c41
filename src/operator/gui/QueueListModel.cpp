/*
 * Keeps a list of shown rows, each a copy of its queue entry with its text made once by MakeRow,
 * and reports every change to attached views through Qt's model signals. Rebuild discards the rows
 * and refills them from the container's snapshot, in that order, with the filter applied. OnChange
 * then applies each posted change to that list without reading the container again. SetFilter is
 * the only caller of Rebuild here, so a change of filter is when rows the filter skipped earlier
 * can come back.
 */
#include "operator/gui/QueueListModel.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "base/Cp1252.h"
#include "base/gui/Language.h"

namespace zy {

QueueListModel::QueueListModel(const CQueueInfo& queue, const CPdirInfo* directory, int maskLength,
                               QObject* parent)
    : QAbstractListModel(parent), queue_(queue), directory_(directory), maskLength_(maskLength) {}

int QueueListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant QueueListModel::data(const QModelIndex& index, int role) const {
  // An invalid index or a row past the end gives an empty QVariant for every role.
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return row.text;
    case Qt::AccessibleTextRole: {
      // Only the low four bits of the origin choose the word; any value there other than
      // kQueueOriginExternal reads as internal, the same test OriginIcon uses.
      const int id =
          (row.entry.origin & 0x0F) == kQueueOriginExternal ? kStrQueueExternal : kStrQueueInternal;
      return row.text + QStringLiteral(", ") + ui::UiLanguage::Instance().Text(id);
    }
    case Qt::DecorationRole:
      return OriginIcon(row.entry.origin);
    case kReferenceRole:
      return QString::fromStdString(QueueReferenceText(row.entry.reference));
    case kOriginRole:
      return row.entry.origin;
    default:
      return {};
  }
}

QVariant QueueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    return ui::UiLanguage::Instance().Text(kStrQueueColumn);
  }
  return {};
}

QueueListModel::Row QueueListModel::MakeRow(const CQueueEntry& entry) const {
  // The text is fixed when the row is made, converted from Windows-1252 to UTF-8 and then to
  // QString, so a later change of directory or mask shows only after a Rebuild.
  return Row{entry, QString::fromStdString(
                        Cp1252ToUtf8(QueueRowText(entry.number, directory_, maskLength_)))};
}

void QueueListModel::SetFilter(uint8_t bit, bool on) {
  filter_.Set(bit, on);
  Rebuild();
}

void QueueListModel::Rebuild() {
  // A full reset rather than row signals, since any number of rows can appear or vanish at once.
  beginResetModel();
  rows_.clear();
  for (const CQueueEntry& entry : queue_.Snapshot()) {
    if (filter_.Shows(entry.origin)) rows_.push_back(MakeRow(entry));
  }
  endResetModel();
}

void QueueListModel::OnChange(const QueueEvent& event) {
  if (event.entered) {
    // An entered call the filter hides is dropped here; it reaches the list only through a later
    // Rebuild from the snapshot.
    if (!filter_.Shows(event.origin)) return;
    const CQueueEntry entry{event.origin, event.reference, event.number};
    // A new call always goes after the last row.
    const int at = static_cast<int>(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(MakeRow(entry));
    endInsertRows();
    return;
  }
  // A left call is matched by reference alone, with no filter test; only the first matching row is
  // removed, and a reference with no row is ignored.
  const auto it = std::find_if(rows_.begin(), rows_.end(),
                               [&](const Row& r) { return r.entry.reference == event.reference; });
  if (it == rows_.end()) return;
  const int at = static_cast<int>(it - rows_.begin());
  beginRemoveRows({}, at, at);
  rows_.erase(it);
  endRemoveRows();
}

const CQueueEntry* QueueListModel::EntryAt(int row) const {
  // Null for a negative row or one past the end; the pointer points into rows_, so it is only good
  // until the rows next change.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<size_t>(row)].entry;
}

QIcon QueueListModel::OriginIcon(uint16_t origin) {
  QIcon icon;
  // Two pixmaps, 16 and 32 pixels, drawn from the same 16-unit design; at 32 the scale is 2, so
  // the 9 x 12 rectangle at 3.5,2.5 lands as 18 x 24 at 7,5.
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    if ((origin & 0x0F) == kQueueOriginExternal) {
      // A building with windows: a call from outside.
      p.setPen(QPen(QColor(20, 60, 120), 1));
      p.setBrush(QColor(70, 130, 200));
      p.drawRect(QRectF(3.5, 2.5, 9, 12));
      p.setBrush(Qt::white);
      p.setPen(Qt::NoPen);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) p.drawRect(QRectF(5 + x * 4, 4 + y * 3.3, 2, 2));
      }
    } else {
      // A desk phone: a call from an extension.
      p.setPen(QPen(QColor(20, 90, 30), 1));
      p.setBrush(QColor(60, 160, 70));
      p.drawRoundedRect(QRectF(2.5, 2.5, 11, 4), 2, 2);
      p.drawRect(QRectF(4.5, 7.5, 7, 6));
      p.setBrush(Qt::white);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(6.5, 9, 3, 3));
    }
    // Painting is finished before the pixmap is handed to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace zy
