// CChooseExt, "Seleziona gli interni": picks items out of a list given by
// the caller. The left list holds every item not chosen, the right list the
// chosen ones; "Aggiungi ->" moves the selected rows to the right, "<-
// Rimuovi" moves them back, each move appending at the end of the other
// list. The check box "Azzera i dati dopo la lettura" is there only when
// the caller offers clearing. OK is enabled only while something is chosen
// and returns the chosen items in their order.
//
// The charge views give it the extensions ("%s-%s", number and name); other
// panels give it their own items (rooms) and a title of their own.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace zy {

class CExtInfo;

// One item to choose: an object id and its label (Windows-1252 bytes).
struct ChooseItem {
  uint16_t id = 0;
  std::string label;
  bool operator==(const ChooseItem&) const = default;
};

// Every extension of the container as "%s-%s" (number, name), in the
// container's order.
std::vector<ChooseItem> ExtensionChoices(const CExtInfo& extensions);

class CChooseExt : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CChooseExt)

 public:
  // `title` empty: "Seleziona gli interni". `offerClearing` shows the
  // clearing check box (a privileged station).
  CChooseExt(std::vector<ChooseItem> items, bool offerClearing, QWidget* parent = nullptr,
             const QString& title = {});

  // What OK returns.
  std::vector<ChooseItem> Chosen() const;
  std::vector<uint16_t> ChosenIds() const;
  bool ClearAfterReading() const;

  // The buttons' commands.
  void AddSelected();
  void RemoveSelected();

  QListWidget* Available() const { return left_; }
  QListWidget* ChosenList() const { return right_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }
  QCheckBox* ClearBox() const { return clear_; }
  QPushButton* OkButton() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  void UpdateButtons();
  static void Move(QListWidget* from, QListWidget* to);

  std::vector<ChooseItem> items_;
  QString title_;
  QLabel* leftLabel_ = nullptr;
  QLabel* rightLabel_ = nullptr;
  QListWidget* left_ = nullptr;
  QListWidget* right_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QCheckBox* clear_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace zy
