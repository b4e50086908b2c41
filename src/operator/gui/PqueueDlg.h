// CPqueueDlg, "Chiamate in coda": the calls waiting for the operator. One
// column, "Chiamata da", with the origin's icon; the check boxes "Chiamate
// esterne" and "Chiamate interne" choose the origins shown (both off at
// start). Enter or a double click picks the row's call up (0xFE1C with its
// reference, then the ONHOOK key); the row stays until the PBX reports that
// the call left the queue.
//
// The panel is made hidden with the phone window and lives until it closes;
// every queue change shows it without taking the focus. Its rectangle is
// the "Pqueue window" record (default 282,17 - 646,240; a stored side under
// 100 pixels becomes 100; at least 220 x 223).
//
// Threading: window thread. Queue changes reach it as posted copies
// (OnQueueEvent); the rebuild reads the container's snapshot.
#pragma once

#include <QCoreApplication>
#include <QRect>
#include <QWidget>

#include "base/SettingsStore.h"
#include "link/LinkClient.h"
#include "operator/QueueInfo.h"

class QCheckBox;
class QSizeGrip;
class QTreeView;

namespace zy {

class QueueListModel;

class CPqueueDlg : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(CPqueueDlg)

 public:
  static constexpr QRect kDefaultRect{QPoint(282, 17), QPoint(645, 239)};
  static constexpr QSize kMinimumSize{220, 223};
  static constexpr int kFloor = 100;
  static constexpr int kTitleBand = 32;

  // `directory` may be null; `maskLength` -1 shows numbers as received.
  CPqueueDlg(CQueueInfo& queue, LinkClient& link, SettingsStore& store, const CPdirInfo* directory,
             int maskLength, QWidget* parent = nullptr);
  ~CPqueueDlg() override;

  // A posted queue change: the row is added or removed, and the panel is
  // shown without taking the focus.
  void OnQueueEvent(const QueueEvent& event);
  // Picks up the call of a shown row; false when nothing was sent.
  bool PickUpRow(int row);

  QTreeView* View() const { return view_; }
  QCheckBox* ExternalBox() const { return external_; }
  QCheckBox* InternalBox() const { return internal_; }
  QueueListModel& Model() const { return *model_; }

  // The rectangle a stored record gives (the default without one).
  static QRect RectFromRecord(const std::optional<WindowRect>& saved);
  // Stores the rectangle; errors are shown.
  void SaveWindowRecord();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Relabel();
  void RestoreWindowRecord();

  LinkClient& link_;
  SettingsStore& store_;
  QueueListModel* model_ = nullptr;
  QTreeView* view_ = nullptr;
  QCheckBox* external_ = nullptr;
  QCheckBox* internal_ = nullptr;
  QSizeGrip* grip_ = nullptr;
};

}  // namespace zy
