// CPchrgDlg, "Documentazione addebiti": the charge records of the chosen
// extensions or account codes. SetSelection gives it the items, the mode
// and the clearing choice; Load asks the PBX for the records (wait cursor)
// before the panel opens. The panel shows ten columns, the total pulses
// and the total cost of the rows shown, and offers the filter ("Imposta
// filtro"), sorting by a header click, export to a text file and printing.
//
// A failed request shows "Errore di comunicazione con il sistema..." and
// the panel does not open, unless the PBX had already sent and cleared
// records of the items answered before the failure: those would be lost,
// so the panel opens with them after the message.
//
// The panel's rectangle is kept under "Pchrg window".
//
// Threading: window thread. Load blocks while the query runs (the records
// arrive on the receive thread into the charge container).
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "accounting/ChargeInfo.h"
#include "accounting/ChargeView.h"
#include "base/SettingsStore.h"

class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPushButton;
class QTableView;

namespace zy {

class CChargeData;
class CExtInfo;
class ChargeTableModel;
class LinkClient;

inline constexpr std::string_view kPchrgWindow = "Pchrg window";

struct ChargePanelContext {
  LinkClient& link;
  CChargeInfo& info;
  const CExtInfo& extensions;
  const CChargeData& charging;  // the mask of external numbers
  SettingsStore& store;
};

class CPchrgDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CPchrgDlg)

 public:
  // Without a saved rectangle.
  static constexpr QRect kDefaultRect{QPoint(40, 40), QSize(1000, 420)};

  CPchrgDlg(ChargePanelContext context, QWidget* parent = nullptr);
  ~CPchrgDlg() override;

  // Items: extension object ids (per extension) or account codes.
  void SetSelection(ChargeMode mode, std::vector<uint16_t> items, bool clear);
  // Reads the records and builds the view. False when the panel must not
  // open (message 311 shown).
  [[nodiscard]] bool Load();
  // Shows records that another query brought (a clearing room status
  // query): no request goes out.
  void ShowRecords(std::vector<CChargeEntry> records);

  // The panel's commands, as the controls run them.
  void OpenFilter();
  void SetFilter(const ChargeFilter& filter);
  void ClickColumn(int column);
  // "Esporta...": asks for the file, then ExportTo.
  void Export();
  // Writes the rows to `path` (asks 308 about the header line); messages
  // 208 and 210 on failures. The outcome.
  ChargeExportResult ExportTo(const QString& path);
  // "Stampa...": the print dialog, then PrintTo.
  void Print();
  // Prints on a device that is set up already (a PDF writer in tests);
  // the pages printed.
  int PrintTo(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0);

  const ChargeView& View() const;
  QString Title() const { return title_; }
  QTableView* Table() const { return table_; }
  QLineEdit* TotalPulsesField() const { return pulses_; }
  QLineEdit* TotalCostField() const { return cost_; }
  QPushButton* FilterButton() const { return filter_; }
  QPushButton* ExportButton() const { return export_; }
  QPushButton* PrintButton() const { return print_; }
  QPushButton* CloseButton() const { return close_; }

  void SaveWindowRecord();

 protected:
  void changeEvent(QEvent* event) override;
  void done(int result) override;

 private:
  void Relabel();
  void UpdateTotals();
  void FitColumns();
  void UpdateSortIndicator();
  void RestoreWindowRecord();

  ChargePanelContext context_;
  ChargeMode mode_ = ChargeMode::kPerExtension;
  std::vector<uint16_t> items_;
  bool clear_ = false;
  QString title_;
  ChargeTableModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QLabel* pulsesLabel_ = nullptr;
  QLabel* costLabel_ = nullptr;
  QLineEdit* pulses_ = nullptr;
  QLineEdit* cost_ = nullptr;
  QPushButton* filter_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace zy
