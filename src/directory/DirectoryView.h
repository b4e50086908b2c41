// What a directory panel shows: the rows of a copy that pass the panel's
// filter, in the panel's sort order, with the texts of each cell. The panel
// window wraps this in a table model; it keeps no state of its own but the
// fields it draws.
//
// Filters are prefix matches over the filter text's length: the short number
// as displayed (prefix included), the phone number and the area (1..16 in
// decimal) byte for byte, the name ignoring case (ASCII letters). An empty
// text lets every row pass. Sorting: short number and area numerically, name
// ignoring case, phone number byte-wise; each column keeps its own
// direction.
//
// Threading: one owner thread (the panel's window thread); the snapshot it
// shows is immutable, so a reload on another thread never changes the rows
// under it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/StringTable.h"
#include "directory/DirectoryCopy.h"

namespace zy {

// Columns; the private directory has the first three.
enum class DirColumn : int { kShortNumber = 0, kName = 1, kPhoneNumber = 2, kArea = 3 };

// Filter kinds (the numbers the panel keeps).
enum class FilterKind : uint8_t {
  kShortNumber = 0,
  kName = 1,
  kPhoneNumber = 2,
  kArea = 3,
  kNone = 255,
};

class DirectoryView {
 public:
  explicit DirectoryView(DirectoryKind kind);

  DirectoryKind Kind() const { return kind_; }
  int ColumnCount() const { return kind_ == DirectoryKind::kSystem ? 4 : 3; }
  // Header text and width in pixels of a column, in a language.
  static std::string ColumnTitle(int column, Language language = Language::Italian);
  static int ColumnWidth(int column);

  // Shows a new copy (after a load or reload) and refills.
  void SetSnapshot(DirectorySnapshotPtr snapshot);
  const DirectorySnapshotPtr& Snapshot() const { return snapshot_; }

  // The text of a filter field changed. A non-empty text after another
  // kind was active makes this kind the active one and its column the sort
  // column (keeping its direction); the result then says that the other
  // fields must be emptied (without their own handling). Refills always.
  [[nodiscard]] bool SetFilterText(FilterKind kind, std::string text);
  // No filter (kind 255, all fields empty), sort by short number; refills.
  void ResetFilter();
  FilterKind ActiveFilter() const { return filterKind_; }
  const std::string& FilterText() const { return filterText_; }

  // A click on a header: a new sort column, or the other direction of the
  // current one. Refills.
  void ClickHeader(int column);
  int SortColumn() const { return sortColumn_; }
  bool Ascending(int column) const;

  size_t RowCount() const { return rows_.size(); }
  const CDirEntry& Row(size_t row) const;
  // The cell's text (Windows-1252): the display short number, name, phone
  // number, area 1..16.
  std::string Cell(size_t row, int column) const;
  // The key presses that dial a row: the display short number's characters.
  std::string DialString(size_t row) const;
  // The row that shows this short number, if it is shown.
  std::optional<size_t> RowOfShortNumber(uint16_t shortNumber) const;
  // "Stampa..." is enabled when a row is shown.
  bool CanPrint() const { return !rows_.empty(); }

 private:
  void Refill();
  bool Passes(const CDirEntry& e) const;

  DirectoryKind kind_;
  DirectorySnapshotPtr snapshot_;
  FilterKind filterKind_ = FilterKind::kNone;
  std::string filterText_;
  int sortColumn_ = 0;
  std::array<bool, 4> ascending_{true, true, true, true};
  std::vector<const CDirEntry*> rows_;  // into *snapshot_
  // Each entry's name with its letters lower-cased, by the entry's place in
  // the copy: made once per copy, when the rows are first sorted by name.
  std::vector<std::string> foldedNames_;
};

// Case-insensitive (ASCII) comparison of Windows-1252 names: <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);

}  // namespace zy
