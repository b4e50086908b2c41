// CPauxchDlg, the charge assignment dialog: the PBX's auxiliary charges of
// one extension or room, five columns ("Codice", "Descrizione", "Costo",
// "Quantità", "Totale"), "++" and "--" on the selected row, the price edit
// "Prezzo (x,xx)" for a free-price row, OK sending one charge-assignment
// frame (0xFE28) per item.
//
// How to open it: AuxchDialog::Open(context, ids, parent, modalOpen) with
// the extension ids of the selection (a room, or several keys: the first
// one is charged). It reloads the table; when that fails it shows "Errore
// di comunicazione con il sistema..." and opens nothing. The modal flag is
// raised while the dialog is open.
//
// The keys "+" and "-" (main keyboard or keypad) act as "++" and "--". The
// price edit is enabled only while the selected row (by mouse or keys) is
// a free-price item. When a frame cannot be sent the dialog says so and
// stays open with what was not sent.
//
// Threading: window thread. Load blocks while the range read runs.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <span>

#include "accounting/AuxchSheet.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace zy {

class CExtInfo;
class LinkClient;

struct AuxchDialogContext {
  LinkClient& link;
  CAuxchInfo& table;
  const CExtInfo& extensions;
};

class CPauxchDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CPauxchDlg)

 public:
  CPauxchDlg(AuxchDialogContext context, uint16_t extensionId, QWidget* parent = nullptr);
  ~CPauxchDlg() override;

  // Reloads the table and fills the list. False (message 311 shown) when
  // the dialog must not open.
  [[nodiscard]] bool Load();

  // "++" / "--" on the selected row, as the buttons and keys run them.
  void Increase();
  void Decrease();

  uint16_t ExtensionId() const { return extensionId_; }
  const AuxchSheet& Sheet() const { return sheet_; }
  QTableView* Table() const { return table_; }
  QLineEdit* PriceEdit() const { return price_; }
  QPushButton* IncreaseButton() const { return increase_; }
  QPushButton* DecreaseButton() const { return decrease_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 protected:
  void accept() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fill();
  void Refresh(int row);
  void OnSelection();
  int SelectedRow() const;

  AuxchDialogContext context_;
  uint16_t extensionId_;
  AuxchSheet sheet_;
  QStandardItemModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QLabel* priceLabel_ = nullptr;
  QLineEdit* price_ = nullptr;
  QPushButton* increase_ = nullptr;
  QPushButton* decrease_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

struct AuxchDialog {
  // Opens the dialog for the first of `extensionIds` and runs it modally,
  // with `modalOpen` raised meanwhile. False when nothing opened (no id, or
  // the table could not be read: message 311 shown).
  static bool Open(AuxchDialogContext context, std::span<const uint16_t> extensionIds,
                   QWidget* parent, std::atomic<bool>& modalOpen);
};

}  // namespace zy
