// CPgrpDlg, "Gestione gruppi": every group of extensions with its
// description and members, built from the PBX when the panel is made (Load,
// with the wait cursor) and not followed afterwards. The "Grp menu" (right
// click, the menu key or Shift+F10 on a row) acts on the selected group:
// "Check out" (then the members' charges, then their WiFi credentials
// deleted), "Imposta sveglia" for the members and "Addebiti" (only in the
// Pro and hotel editions). The phone's modal flag is raised while a dialog
// of these commands is open.
//
// Threading: window thread. Load and the commands block while their
// requests run.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "hotel/Group.h"

class QMenu;
class QPushButton;
class QTableView;

namespace zy {

class CExtInfo;
class GroupTableModel;
class LinkClient;

enum GroupMenuId : int {
  kMenuGroupCheckOut = 32809,
  kMenuGroupAlarm = 32810,
  kMenuGroupCharges = 32811,
};

struct GroupPanelContext {
  LinkClient& link;
  const CExtInfo& extensions;
  // The phone window's flag: raised while a dialog of the commands is open.
  std::atomic<bool>& modalOpen;
  uint8_t edition = 0;  // edition flags of the login reply
  // Where the description files are; empty: the working folder.
  std::filesystem::path folder;
  // The members' charges, per extension and without clearing; returns when
  // the panel closes.
  std::function<void(std::span<const uint16_t>)> showCharges;
  // The wake-up alarm dialog for the members; CSetAlarm when not given.
  std::function<void(const std::vector<CExtEntry>&)> setAlarm;
  // The key list takes the rooms' new lamp states.
  std::function<void()> refill;
};

class CPgrpDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CPgrpDlg)

 public:
  CPgrpDlg(GroupPanelContext context, QWidget* parent = nullptr);
  ~CPgrpDlg() override;

  // Builds the groups. False when the PBX left a read unanswered: message
  // 311 has been shown and the panel must not open.
  [[nodiscard]] bool Load();

  // The menu for the selected row (each action's data is its id); null
  // without a selected group.
  std::unique_ptr<QMenu> BuildMenu();
  // Runs a menu command on the selected group.
  void Run(int id);
  // Shows the menu at a global point and runs the chosen command.
  void OpenMenu(const QPoint& globalPos);
  static QString Text(int id);

  const CGroup* SelectedGroup() const;
  QTableView* Table() const { return table_; }
  GroupTableModel& Model() const { return *model_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Relabel();

  GroupPanelContext context_;
  GroupTableModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace zy
