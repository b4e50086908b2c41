/*
 * Turns an immutable directory snapshot into the rows a panel shows. Refill keeps pointers to the
 * entries that pass the active filter, then stable-sorts them by the sort column in that column's
 * own direction. Each setter (SetSnapshot, SetFilterText, ResetFilter, ClickHeader) ends in
 * Refill, so rows_ follows the current filter and sort. The rows point into *snapshot_, which the
 * view holds until the next SetSnapshot; foldedNames_ is indexed by an entry's place in that same
 * snapshot and is dropped whenever the snapshot changes.
 */
#include "directory/DirectoryView.h"

#include <algorithm>

#include "base/StringIds.h"

namespace zy {

namespace {

// Folds only the ASCII capitals A..Z; Windows-1252 bytes above 127 stay as they are, so accented
// capitals and small letters do not match.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Compares only the first prefix.size() bytes; an empty prefix matches any text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

// Compares folded bytes as unsigned values, so bytes above 127 sort after ASCII; when one name is
// a prefix of the other the shorter comes first, e.g. "ab" against "ABC" gives -1.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(Lower(a[i]));
    const auto y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Starts with an empty snapshot so snapshot_ is never null and Refill can run before any load.
DirectoryView::DirectoryView(DirectoryKind kind)
    : kind_(kind), snapshot_(std::make_shared<DirectorySnapshot>()) {}

std::string DirectoryView::ColumnTitle(int column, Language language) {
  switch (column) {
    case 0:
      return LoadString(kStrShortNumber, language);
    case 1:
      return LoadString(kStrName, language);
    case 2:
      return LoadString(kStrPhoneNumber, language);
    case 3:
      return LoadString(kStrArea, language);
    default:
      return {};
  }
}

int DirectoryView::ColumnWidth(int column) {
  static constexpr int kWidths[] = {120, 140, 120, 60};
  // Any index outside 0..3 gives 0.
  return column >= 0 && column < 4 ? kWidths[column] : 0;
}

void DirectoryView::SetSnapshot(DirectorySnapshotPtr snapshot) {
  // A null snapshot becomes an empty one. foldedNames_ belongs to the old entries, so it is
  // dropped before Refill can read it.
  snapshot_ = snapshot ? std::move(snapshot) : std::make_shared<DirectorySnapshot>();
  foldedNames_.clear();
  Refill();
}

bool DirectoryView::SetFilterText(FilterKind kind, std::string text) {
  // kNone (255), and kArea on the three-column private view, are refused here: false, with no
  // refill.
  if (static_cast<int>(kind) >= ColumnCount()) return false;
  bool emptyOthers = false;
  if (!text.empty()) {
    // True only when a different kind was active. Switching moves the sort column; that column
    // keeps its own direction.
    emptyOthers = filterKind_ != kind && filterKind_ != FilterKind::kNone;
    filterKind_ = kind;
    sortColumn_ = static_cast<int>(kind);
    filterText_ = std::move(text);
  } else if (filterKind_ == kind || filterKind_ == FilterKind::kNone) {
    filterText_.clear();
  }
  Refill();
  return emptyOthers;
}

void DirectoryView::ResetFilter() {
  filterKind_ = FilterKind::kNone;
  filterText_.clear();
  sortColumn_ = 0;
  Refill();
}

void DirectoryView::ClickHeader(int column) {
  if (column < 0 || column >= ColumnCount()) return;
  // A second click on the sort column flips its direction; a new column keeps the direction it
  // last had.
  if (column == sortColumn_) {
    ascending_[static_cast<size_t>(column)] = !ascending_[static_cast<size_t>(column)];
  } else {
    sortColumn_ = column;
  }
  Refill();
}

bool DirectoryView::Ascending(int column) const {
  // Columns outside 0..3 report ascending.
  return column >= 0 && column < 4 ? ascending_[static_cast<size_t>(column)] : true;
}

// at() throws std::out_of_range for a row past the end.
const CDirEntry& DirectoryView::Row(size_t row) const { return *rows_.at(row); }

std::string DirectoryView::Cell(size_t row, int column) const {
  const CDirEntry& e = Row(row);
  switch (column) {
    case 0:
      return snapshot_->DisplayShortNumber(e.shortNumber);
    case 1:
      return e.name;
    case 2:
      return e.phoneNumber;
    case 3:
      // Areas are kept from 0 and shown from 1; the private directory leaves the column empty.
      return kind_ == DirectoryKind::kSystem ? std::to_string(e.area + 1) : std::string();
    default:
      return {};
  }
}

std::string DirectoryView::DialString(size_t row) const {
  return snapshot_->DisplayShortNumber(Row(row).shortNumber);
}

// Linear scan: the first matching row, or nullopt when the entry is filtered out or absent.
std::optional<size_t> DirectoryView::RowOfShortNumber(uint16_t shortNumber) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->shortNumber == shortNumber) return i;
  }
  return std::nullopt;
}

bool DirectoryView::Passes(const CDirEntry& e) const {
  // With text "1", area values 0 and 9 (shown "1" and "10") both pass, since the match is on the
  // decimal text.
  if (filterKind_ == FilterKind::kNone || filterText_.empty()) return true;
  switch (filterKind_) {
    case FilterKind::kShortNumber:
      return StartsWith(snapshot_->DisplayShortNumber(e.shortNumber), filterText_);
    case FilterKind::kName:
      return StartsWithNoCase(e.name, filterText_);
    case FilterKind::kPhoneNumber:
      return StartsWith(e.phoneNumber, filterText_);
    case FilterKind::kArea:
      return StartsWith(std::to_string(e.area + 1), filterText_);
    case FilterKind::kNone:
      break;
  }
  return true;
}

void DirectoryView::Refill() {
  rows_.clear();
  for (const CDirEntry& e : snapshot_->Entries()) {
    if (Passes(e)) rows_.push_back(&e);
  }
  const int column = sortColumn_;
  const bool ascending = Ascending(column);
  const std::vector<CDirEntry>& entries = snapshot_->Entries();
  // Built only when sorting by name and stale. SetSnapshot clears it, so its size differs from a
  // non-empty snapshot's entry count. Folding once spares lower-casing inside every comparison.
  if (column == 1 && foldedNames_.size() != entries.size()) {
    foldedNames_.clear();
    foldedNames_.reserve(entries.size());
    for (const CDirEntry& e : entries) {
      std::string folded = e.name;
      for (char& c : folded) c = Lower(c);
      foldedNames_.push_back(std::move(folded));
    }
  }
  // Byte-wise order of the folded names is the order CompareNoCase gives.
  auto folded = [this, &entries](const CDirEntry* e) -> const std::string& {
    // The pointer difference is the entry's index; this holds because rows_ points into this same
    // entries vector.
    return foldedNames_[static_cast<size_t>(e - entries.data())];
  };
  auto less = [column, &folded](const CDirEntry* a, const CDirEntry* b) {
    switch (column) {
      case 1:
        return folded(a) < folded(b);
      case 2:
        return a->phoneNumber < b->phoneNumber;
      case 3:
        return a->area < b->area;
      default:
        // Column 0, and any other value, sorts by the numeric short number.
        return a->shortNumber < b->shortNumber;
    }
  };
  if (ascending) {
    std::stable_sort(rows_.begin(), rows_.end(), less);
  } else {
    // Descending swaps the arguments rather than negating the result, so entries with equal keys
    // stay in snapshot order in both directions.
    std::stable_sort(rows_.begin(), rows_.end(),
                     [&less](const CDirEntry* a, const CDirEntry* b) { return less(b, a); });
  }
}

}  // namespace zy
