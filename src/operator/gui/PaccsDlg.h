// CPaccsDlg, "Configurazione tastiera": the shortcut of each phone function
// and programmable key, edited in the list CPaccsView and saved with
// "Applica" (button 3) to the extension's file, which becomes the
// application's active table at once. "Applica" is enabled once a row holds
// a new complete shortcut or a shortcut was deleted. Nothing is saved on
// closing without "Applica".
//
// A failed write keeps the old file and says so (kStrShortcutsNotSaved); the
// new shortcuts are active all the same, until the program ends.
//
// Threading: window thread; modal.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <filesystem>
#include <span>

#include "operator/ShortcutTable.h"
#include "operator/gui/ShortcutListModel.h"

class QPushButton;

namespace zy {

class CPaccsView;

class CPaccsDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CPaccsDlg)

 public:
  static constexpr int kApplyId = 3;

  // `keys`: the programmable keys in container order; `file`: the shortcut
  // file of the own extension.
  CPaccsDlg(std::span<const CKeyEntry> keys, ActiveShortcuts& active, std::filesystem::path file,
            QWidget* parent = nullptr);
  ~CPaccsDlg() override;

  CPaccsView* View() const { return view_; }
  ShortcutListModel& Model() { return model_; }
  QPushButton* ApplyButton() const { return apply_; }
  // "Applica": false when the file could not be written (said to the user).
  bool Apply();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  void UpdateApply();

  ActiveShortcuts& active_;
  std::filesystem::path file_;
  ShortcutTable table_;
  ShortcutListModel model_;
  CPaccsView* view_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace zy
