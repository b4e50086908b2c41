/*
 * Keeps the room event rows in a sortable view order and turns them into export text and print
 * rows. The entries themselves never move. rows_ holds indexes into them and is rebuilt by Sort on
 * construction and after every header click. ExportText and PrintRows walk rows_ in order, so they
 * follow the sort currently chosen.
 */
#include "hotel/RoomView.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "accounting/ChargeDocumentation.h"
#include "hotel/RoomText.h"

namespace zy {

namespace {
// Longer export cells are cut to their first 255 bytes.
constexpr size_t kMaxExportCell = 255;

// The order of event times: a real time by its value; fields that name no
// real time by the fields themselves, after every real time.
auto TimeKey(const CRoomEntry& e) {
  // The first element separates entries that have an epoch time from those that have only local
  // fields, and the local fields then order the second group.
  const ChargeDateTime& l = e.local;
  return std::make_tuple(e.time.has_value(), e.time.value_or(0), l.year, l.month, l.day, l.hour,
                         l.minute, l.second);
}

void AppendLine(std::string& out, const std::array<std::string, kRoomColumns>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) out += ';';
    // append with a count copies at most kMaxExportCell bytes of the cell.
    out.append(cells[i], 0, kMaxExportCell);
  }
  out += '\n';
}
}  // namespace

RoomView::RoomView(std::vector<CRoomEntry> entries) : entries_(std::move(entries)) {
  rows_.resize(entries_.size());
  // rows_ starts as the identity order, with one index per entry.
  std::iota(rows_.begin(), rows_.end(), size_t{0});
  Sort();
}

void RoomView::ClickColumn(int column) {
  if (column < 0 || column >= static_cast<int>(kRoomColumns)) return;
  if (column == sortColumn_) {
    ascending_ = !ascending_;
  } else {
    sortColumn_ = column;
    ascending_ = true;
  }
  Sort();
}

void RoomView::Sort() {
  // Back to list order first, so equal rows keep it in both directions.
  std::iota(rows_.begin(), rows_.end(), size_t{0});
  const auto col = static_cast<size_t>(sortColumn_);
  const auto less = [&](size_t a, size_t b) {
    const CRoomEntry& x = entries_[a];
    const CRoomEntry& y = entries_[b];
    if (sortColumn_ == kRoomColStart) {
      const auto kx = TimeKey(x), ky = TimeKey(y);
      // Real times come first.
      if (std::get<0>(kx) != std::get<0>(ky)) return std::get<0>(kx);
      return kx < ky;
    }
    return x.columnTexts[col] < y.columnTexts[col];
  };
  if (ascending_) {
    std::stable_sort(rows_.begin(), rows_.end(), less);
  } else {
    // Descending swaps the comparison arguments instead of reversing the result, so stable_sort
    // still keeps equal rows in list order. Example: equal rows at indexes 2 and 5 stay 2 before 5
    // in both directions.
    std::stable_sort(rows_.begin(), rows_.end(), [&](size_t a, size_t b) { return less(b, a); });
  }
}

std::string RoomView::ExportText(bool header, Language language) const {
  std::string out;
  if (header) AppendLine(out, RoomColumnHeaders(language));
  for (size_t row = 0; row < rows_.size(); ++row) AppendLine(out, Row(row).columnTexts);
  return out;
}

ChargeExportResult RoomView::Export(const std::string& path, Language language,
                                    const std::function<ExportHeaderChoice()>& askHeader) const {
  ChargeDocumentationFile file;
  if (!file.Open(path)) return ChargeExportResult::kCannotOpen;
  // Without an askHeader callback the export has no header line.
  const ExportHeaderChoice choice = askHeader ? askHeader() : ExportHeaderChoice::kNo;
  if (choice == ExportHeaderChoice::kCancel) return ChargeExportResult::kCancelled;
  const std::string text = ExportText(choice == ExportHeaderChoice::kYes, language);
  if (!file.WriteText(text) || !file.Commit()) return ChargeExportResult::kWriteFailed;
  return ChargeExportResult::kOk;
}

std::vector<std::array<std::string, kRoomColumns>> RoomView::PrintRows() const {
  std::vector<std::array<std::string, kRoomColumns>> out;
  out.reserve(rows_.size());
  for (size_t row = 0; row < rows_.size(); ++row) out.push_back(Row(row).columnTexts);
  return out;
}

}  // namespace zy
