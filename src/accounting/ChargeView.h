// What the charge panel shows, without pixels: the filter record and its
// test, the rows that pass in the chosen order, the totals, the rows of an
// export file and of a printout. The Qt table model of the panel reads
// only this.
//
// Threading: one owner thread (the window thread; the command-line
// client's main thread). The view owns its snapshot of the records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/ChargeEntry.h"
#include "accounting/ChargeText.h"
#include "base/StringTable.h"

namespace zy {

// Condition flags of the filter.
inline constexpr uint8_t kFilterPulses = 0x01;
inline constexpr uint8_t kFilterPrefixes = 0x02;
inline constexpr uint8_t kFilterNumbers = 0x04;
inline constexpr uint8_t kFilterDate = 0x08;
inline constexpr uint8_t kFilterTime = 0x10;
inline constexpr uint8_t kFilterCodes = 0x20;
inline constexpr uint8_t kFilterAuxiliary = 0x40;
inline constexpr uint8_t kFilterDirection = 0x80;

// Index of each condition's choice.
enum ChargeFilterChoice : int {
  kChoicePulses = 0,
  kChoicePrefixes,
  kChoiceNumbers,
  kChoiceDate,
  kChoiceTime,
  kChoiceCodes,
  kChoiceAuxiliary,
  kChoiceDirection,
};
// Choice values: 0 only (direction: outgoing only), 1 excluding (direction:
// incoming only).
inline constexpr uint32_t kChoiceOnly = 0;
inline constexpr uint32_t kChoiceExcluding = 1;

inline constexpr size_t kMaxCodeElement = 51;

struct ChargeFilter {
  uint8_t flags = 0;
  uint8_t threshold = 0;
  std::array<uint32_t, 8> choices{};
  std::string prefixes;  // elements separated by ';'
  std::string numbers;
  std::string codes;
  std::optional<ChargeDateTime> from;  // not set: no limit
  std::optional<ChargeDateTime> to;
  bool operator==(const ChargeFilter&) const = default;
};

// The nine-step test of one record. A time window whose from lies after its
// to crosses midnight (22:00-02:00 holds 23:30 and 01:00).
bool ChargePasses(const CChargeEntry& record, const ChargeFilter& filter);

// Input checks of the filter dialog: a threshold is an integer 0-255; a
// code list holds elements of digits only, each at most 51 characters and
// at most 65535.
std::optional<uint8_t> ParseChargeThreshold(std::string_view text);
bool IsValidChargeCodeList(std::string_view text);

// What the export asks before it writes the header line.
enum class ExportHeaderChoice { kYes, kNo, kCancel };
enum class ChargeExportResult { kOk, kCancelled, kCannotOpen, kWriteFailed };

class ChargeView {
 public:
  // `records` need their column texts (ComputeChargeColumnTexts).
  explicit ChargeView(std::vector<CChargeEntry> records = {});

  void SetFilter(const ChargeFilter& filter);
  const ChargeFilter& Filter() const { return filter_; }

  // A header click: the sort column flips its direction, another column
  // becomes the sort column with the direction it had.
  void ClickColumn(int column);
  int SortColumn() const { return sortColumn_; }
  bool Ascending(int column) const { return ascending_[static_cast<size_t>(column)]; }

  size_t RowCount() const { return rows_.size(); }
  const CChargeEntry& Row(size_t row) const { return records_[rows_[row]]; }
  const std::string& Text(size_t row, int column) const {
    return Row(row).columnTexts[static_cast<size_t>(column)];
  }
  size_t RecordCount() const { return records_.size(); }

  uint64_t TotalPulses() const { return totalPulses_; }
  int64_t TotalCost() const { return totalCost_; }  // ten-thousandths
  std::string TotalPulsesText() const;
  std::string TotalCostText() const;

  // The column headers in a language (strings 192, 299, 260, 184, 105, 296,
  // 313, 234, 142, 347).
  static std::array<std::string, kChargeColumns> Headers(Language language);

  // Writes the rows in view order to `path`, each cell cut to 255
  // characters, ';' between them, no quoting; `askHeader` is asked after
  // the file is open (kCancel leaves it empty).
  ChargeExportResult Export(const std::string& path, Language language,
                            const std::function<ExportHeaderChoice()>& askHeader) const;

  // The rows of a printout: the view's rows, then the two summary rows
  // ("Scatti totali" and "Costo totale" in column 8, the totals in 9).
  std::vector<std::array<std::string, kChargeColumns>> PrintRows(Language language) const;

 private:
  void Rebuild();
  void Sort();

  std::vector<CChargeEntry> records_;
  std::vector<size_t> rows_;  // indices into records_
  ChargeFilter filter_;
  int sortColumn_ = kColStart;
  std::array<bool, kChargeColumns> ascending_{};
  uint64_t totalPulses_ = 0;
  int64_t totalCost_ = 0;
};

}  // namespace zy
