// CPcalsDlg, "Lista chiamate": the panel of the extension's call list. The
// list shows missed, received and made calls as the three check boxes
// choose (none at start), in grouped or expanded form ("Lista espansa"),
// sorted by name or date (a click on a header); Enter or a double click
// calls the party of the row back; "Cancella..." deletes the stored
// history, "Stampa..." prints the list.
//
// The panel does not own the list; it hears the list's changes and queues
// them to its own thread, so a record that arrives inserts or changes one
// row.
//
// Threading: window thread. The list's observer (set by the panel) may be
// called from any thread; it only queues.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include "base/SettingsStore.h"
#include "history/CallDisplay.h"
#include "history/CallInfo.h"
#include "link/LinkClient.h"

class QCheckBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTableView;

namespace zy {

class CallListModel;
class CallListProxy;

class CPcalsDlg : public QWidget {
  Q_DECLARE_TR_FUNCTIONS(CPcalsDlg)

 public:
  // Without a saved rectangle; and the smallest the panel may be.
  static constexpr QRect kDefaultRect{QPoint(282, 17), QPoint(645, 239)};
  static constexpr QSize kMinimumSize{364, 223};

  CPcalsDlg(CCallInfo& calls, LinkClient& link, SettingsStore& store, QWidget* parent = nullptr);
  ~CPcalsDlg() override;

  void SetMaskLength(int maskLength);
  // Where the list finds the directory's name of a number (see
  // CallListModel::SetNameLookup).
  void SetNameLookup(NameByNumberFn lookup);

  // The panel's commands, as the controls run them.
  void SetTypeShown(uint16_t bit, bool shown);
  void SetExpanded(bool expanded);
  // "Cancella...": asks first (message 369, No by default).
  void DeleteHistory();
  void Print();
  // Prints the rows on a printer that is set up already (the pages it
  // names); the PDF printer in tests. The number of pages printed.
  int PrintTo(QPrinter& printer);
  // Calls back the party of a shown row. False when nothing was dialled.
  bool DialRow(int row);
  // The rebuild that WM_CALLS_REFRESH asked for: the list read again.
  void Refresh();

  QTableView* View() const { return view_; }
  QCheckBox* TypeBox(int index) const { return types_[index]; }
  QCheckBox* ExpandedBox() const { return expanded_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* PrintButton() const { return print_; }
  const CallListProxy& Proxy() const { return *proxy_; }
  // The rows shown (after the filter).
  int ShownRows() const;

  // The record of the window: restored at creation, written on close.
  void SaveWindowRecord();

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Relabel();
  void UpdateButtons();
  void RestoreWindowRecord();
  void UpdateSortIndicator();

  CCallInfo& calls_;
  LinkClient& link_;
  SettingsStore& store_;
  CallListModel* model_ = nullptr;
  CallListProxy* proxy_ = nullptr;
  QLabel* title_ = nullptr;
  QTableView* view_ = nullptr;
  QCheckBox* types_[3] = {};
  QCheckBox* expanded_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* print_ = nullptr;
};

}  // namespace zy
