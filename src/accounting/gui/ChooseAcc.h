// CChooseAcc, "Seleziona i codici conto": the account codes of a charge view
// by account code. A code typed into the field is added by "Aggiungi ->"
// as a row (once: a code already listed is not added again); "Rimuovi"
// removes the selected rows; the check box "Azzera i dati dopo la lettura"
// is there only when clearing is offered (a privileged station). OK is
// enabled only while the list has rows and returns the codes in order.
//
// An account code is a number 0-65535 of digits only: anything else is
// refused with a message, never cut down to another code.
//
// Threading: window thread.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zy {

// A typed account code: digits only, 0-65535 (blanks around it allowed).
std::optional<uint16_t> ParseAccountCode(const QString& text);

class CChooseAcc : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CChooseAcc)

 public:
  explicit CChooseAcc(bool offerClearing, QWidget* parent = nullptr);

  std::vector<uint16_t> Codes() const;
  bool ClearAfterReading() const;

  // "Aggiungi ->" with the field's text: false (a message shown, the field
  // kept for correction) when it is no account code.
  bool AddTyped();
  void RemoveSelected();

  QLineEdit* CodeField() const { return code_; }
  QListWidget* List() const { return list_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }
  QCheckBox* ClearBox() const { return clear_; }
  QPushButton* OkButton() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  void UpdateButtons();

  QLabel* codeLabel_ = nullptr;
  QLabel* listLabel_ = nullptr;
  QLineEdit* code_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QCheckBox* clear_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace zy
