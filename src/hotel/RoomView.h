// What the room status panel shows, without pixels: the rows in the chosen
// order, the export file and the rows of a printout.
//
// Threading: one owner thread (the window thread; the command-line
// client's main thread). The view owns its entries.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "accounting/ChargeView.h"
#include "hotel/RoomEntry.h"

namespace zy {

class RoomView {
 public:
  // `entries` need their column texts (ComputeRoomColumnTexts). Sorted by
  // the room column, ascending.
  explicit RoomView(std::vector<CRoomEntry> entries = {});

  // A header click: the sort column flips its direction, another column
  // becomes the sort column, ascending. The sort is stable: rows that
  // compare equal keep their list order. Cells compare byte by byte, but
  // the time column compares by the event time.
  void ClickColumn(int column);
  int SortColumn() const { return sortColumn_; }
  bool Ascending() const { return ascending_; }

  size_t RowCount() const { return rows_.size(); }
  const CRoomEntry& Row(size_t row) const { return entries_[rows_[row]]; }
  const std::string& Text(size_t row, int column) const {
    return Row(row).columnTexts[static_cast<size_t>(column)];
  }

  // The rows in view order, one line each: cells cut to 255 characters,
  // ';' between them, a newline after each; the headers first when asked.
  std::string ExportText(bool header, Language language) const;
  // Writes the export to `path` through a temporary renamed over it, so a
  // failure or a cancel keeps the old file. `askHeader` is asked once the
  // file can be written.
  ChargeExportResult Export(const std::string& path, Language language,
                            const std::function<ExportHeaderChoice()>& askHeader) const;

  std::vector<std::array<std::string, kRoomColumns>> PrintRows() const;

 private:
  void Sort();

  std::vector<CRoomEntry> entries_;
  std::vector<size_t> rows_;
  int sortColumn_ = kRoomColRoom;
  bool ascending_ = true;
};

}  // namespace zy
