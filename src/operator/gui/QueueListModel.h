// The queue panel's rows as a Qt model over the queue container: one row
// per shown queued call ("Chiamata da": the directory's name, else the
// masked number), with the origin's icon. The rows follow the posted queue
// changes (an entered call appends a row when the filter shows its origin,
// a left call removes its row) and are rebuilt from the container, in
// order, when the filter changes.
//
// Threading: window thread.
#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <vector>

#include "operator/QueueInfo.h"

namespace zy {

class QueueListModel : public QAbstractListModel {
 public:
  // The row's reference (8 hexadecimal digits) under this role; its origin
  // under kOriginRole.
  static constexpr int kReferenceRole = Qt::UserRole + 1;
  static constexpr int kOriginRole = Qt::UserRole + 2;

  // `directory` may be null; `maskLength` -1 shows numbers as received.
  QueueListModel(const CQueueInfo& queue, const CPdirInfo* directory, int maskLength,
                 QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  QueueFilter& Filter() { return filter_; }
  void SetFilter(uint8_t bit, bool on);
  void Rebuild();
  void OnChange(const QueueEvent& event);
  const CQueueEntry* EntryAt(int row) const;

  // The icons of the two origins: a building (external) and a desk phone
  // (internal), told apart by shape as well as colour.
  static QIcon OriginIcon(uint16_t origin);

 private:
  struct Row {
    CQueueEntry entry;
    QString text;
  };
  Row MakeRow(const CQueueEntry& entry) const;

  const CQueueInfo& queue_;
  const CPdirInfo* directory_;
  int maskLength_;
  QueueFilter filter_;
  std::vector<Row> rows_;
};

}  // namespace zy
