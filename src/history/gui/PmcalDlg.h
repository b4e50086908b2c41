// CPmcalDlg, "Chiamate non servite": the panel of the calls to the
// operator's PBX groups that nobody answered, as the call handler
// application keeps them. Every operator of a group sees its rows; one takes
// a row in hand by activating it (Enter, a double click or the first item of
// the popup menu): the row is claimed for this extension, so the others see
// it taken, and the caller is dialled with the outside-line digit first.
// The popup menu (right click, the menu key or Shift+F10) also adds the
// caller's name to the phone book table ("&Aggiungi in elenco") and deletes
// the selected rows ("&Elimina", or the Delete key) after a question and the
// settings password.
//
// While the panel is shown the change counter is checked every period
// (MissedCalls::CheckPeriod, 2 s; CheckTimer() for tests) and the rows are
// loaded again when another program changed them; the small button at the
// bottom left shows the digit of the call handler's heartbeat. Hidden, the
// checks stop and the rows go.
//
// The database work runs on MissedCalls' own thread, one check at a time;
// the panel hears the results queued back, so an unreachable server never
// holds up the window.
//
// Threading: window thread. The hooks are called there.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "base/SettingsStore.h"
#include "history/CallHandlerDb.h"
#include "history/MissedCalls.h"
#include "link/LinkClient.h"

class QLabel;
class QMenu;
class QTableView;

namespace zy {

class MissedCallModel;

// The heartbeat indicator: a small owner-drawn button with one digit.
class HeartbeatButton : public QAbstractButton {
 public:
  explicit HeartbeatButton(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CPmcalDlg : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(CPmcalDlg)

 public:
  // Without a saved rectangle; and the smallest the panel may be.
  static constexpr QRect kDefaultRect{QPoint(282, 17), QPoint(645, 239)};
  static constexpr QSize kMinimumSize{364, 223};
  // Commands of the popup menu.
  static constexpr int kCmdCallBack = 32831;
  static constexpr int kCmdAddName = 32829;
  static constexpr int kCmdDelete = 32830;

  struct Hooks {
    // Asks for the settings password; true when it was given right.
    std::function<bool(QWidget* parent)> askPassword;
    // The application's modal flag, raised while the panel's dialogs run.
    std::atomic<bool>* modalFlag = nullptr;
  };

  CPmcalDlg(MissedCalls& missed, CallHandlerDb& db, LinkClient& link, SettingsStore& store,
            Hooks hooks, QWidget* parent = nullptr);
  ~CPmcalDlg() override;

  // The panel's commands, as the controls run them.
  // Calls the caller of a row back (row of the table); the claim runs on
  // the database thread, the keys go out when it came back claimed.
  void CallBackRow(int row);
  // "&Aggiungi in elenco" on the selected row.
  void AddNameToSelected();
  // "&Elimina" on the selected rows: question 304, the settings password,
  // then the rows go from the database.
  void DeleteSelected();
  // The popup menu of the selected rows; nothing without a selection.
  std::unique_ptr<QMenu> BuildPopup();
  void PopupAt(const QPoint& globalPos);
  // One tick of the check timer.
  void Check();

  QTableView* View() const { return view_; }
  const MissedCallModel& Model() const { return *model_; }
  QAbstractButton* Indicator() const { return indicator_; }
  QTimer& CheckTimer() { return timer_; }
  // The rows of the selection, in list order.
  std::vector<int> SelectedRows() const;
  // Work given to the database thread and not back yet (tests wait on it).
  int Pending() const { return pending_; }

  // The record of the window: restored at creation, written on close.
  void SaveWindowRecord();

  // What a finished callback did (tests and the trace).
  std::function<void(const CallBackResult&)> onCallBack;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Relabel();
  void RestoreWindowRecord();
  void UpdateIndicator();
  int RunModal(class QDialog& dialog);
  int FocusRow() const;

  MissedCalls& missed_;
  CallHandlerDb& db_;
  LinkClient& link_;
  SettingsStore& store_;
  Hooks hooks_;
  MissedCallModel* model_ = nullptr;
  QLabel* title_ = nullptr;
  QTableView* view_ = nullptr;
  HeartbeatButton* indicator_ = nullptr;
  QTimer timer_;
  int pending_ = 0;
};

}  // namespace zy
