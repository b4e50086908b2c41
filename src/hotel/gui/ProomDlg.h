// CProomDlg, the room status panel: the events the PBX has logged for the
// chosen rooms (check-ins, check-outs, wake-up alarms), six columns, sorted
// by a header click, exported to a text file or printed.
//
// Load runs the status query (read, or read and clear) before the panel
// opens: a failed query shows "Errore di comunicazione con il sistema..."
// and the panel does not open. Charge records that a clearing query
// brought are kept for the caller (ClearedCharges), which shows them in the
// charge panel: the PBX no longer has them.
//
// Threading: window thread. Load blocks while the query runs (the events
// arrive on the receive thread into the room event list).
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <cstdint>
#include <vector>

#include "accounting/ChargeEntry.h"
#include "accounting/ChargeView.h"
#include "hotel/RoomText.h"
#include "hotel/RoomView.h"

class QPagedPaintDevice;
class QPushButton;
class QTableView;

namespace zy {

class CChargeInfo;
class CExtInfo;
class CRoomInfo;
class LinkClient;
class RoomTableModel;

struct RoomPanelContext {
  LinkClient& link;
  CRoomInfo& rooms;
  CChargeInfo& charges;
  const CExtInfo& extensions;
  // The plan descriptions of the WiFi column; empty: the cells stay empty.
  PlanDescription planDescription;
};

class CProomDlg : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(CProomDlg)

 public:
  CProomDlg(RoomPanelContext context, std::vector<uint16_t> rooms, bool clear,
            QWidget* parent = nullptr);
  ~CProomDlg() override;

  // Steps of the opening: the query, the WiFi credentials, the rows. False
  // when the panel must not open (message shown).
  [[nodiscard]] bool Load();
  const std::vector<CChargeEntry>& ClearedCharges() const { return clearedCharges_; }

  void ClickColumn(int column);
  // "Esporta...": asks for the file, then ExportTo.
  void Export();
  // Writes the rows to `path` (asks 308 about the header line, No by
  // default); messages 208 and 210 on failures.
  ChargeExportResult ExportTo(const QString& path);
  // "Stampa...": the print dialog, then PrintTo.
  void Print();
  // Prints on a device that is set up already: pages `fromPage` to
  // `toPage` (1-based; 0 for the first or last page); the pages printed.
  int PrintTo(QPagedPaintDevice& device, int fromPage = 0, int toPage = 0);

  const RoomView& View() const;
  QString Title() const { return title_; }
  QTableView* Table() const { return table_; }
  QPushButton* ExportButton() const { return export_; }
  QPushButton* PrintButton() const { return print_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void Relabel();
  void UpdateSortIndicator();

  RoomPanelContext context_;
  std::vector<uint16_t> rooms_;
  bool clear_ = false;
  std::vector<CChargeEntry> clearedCharges_;
  QString title_;
  RoomTableModel* model_ = nullptr;
  QTableView* table_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* close_ = nullptr;
};

// The pages a printout of `rows` rows takes on `device`.
int RoomPrintPages(QPagedPaintDevice& device, size_t rows);
// Prints the rows of `view` under `title` (bold, on every page) with the
// column headers and grid lines: pages `fromPage` to `toPage` (1-based; 0
// for the first or last page). The pages printed, 0 when the device cannot
// be painted on or the range holds no page.
int PrintRooms(QPagedPaintDevice& device, const RoomView& view, const QString& title,
               Language language, int fromPage = 0, int toPage = 0);

}  // namespace zy
