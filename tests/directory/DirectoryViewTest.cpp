// The panel's rows: filters, sorting, the cells and what a row dials.
#include "directory/DirectoryView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "directory/DirectoryEdit.h"

namespace zy {
namespace {

// Five entries with short numbers out of order, names in mixed case and two sharing the number
// "0612", so each sort, tie and first-match lookup below can be told apart. Digits 3 and prefix
// "7" make short number 5 show as "7005". The stored areas 2, 0, 11, 1, 2 show as 3, 1, 12, 2, 3.
DirectorySnapshotPtr SystemCopy() {
  return std::make_shared<DirectorySnapshot>(
      DirectoryKind::kSystem, true, 3, "7",
      std::vector<CDirEntry>{{5, 0x7FFF, "Rossi", "0612", 2},
                             {12, 0x7FFF, "ROberto", "ro99", 0},
                             {3, 0x7FFF, "bianchi", "Ro55", 11},
                             {40, 0x7FFF, "rOsa", "0234", 1},
                             {7, 0x7FFF, "Verdi", "0612", 2}});
}

// Reads a column as the view shows it, in row order, so the expectations compare displayed text
// rather than entries.
std::vector<std::string> Column(const DirectoryView& v, int column) {
  std::vector<std::string> out;
  for (size_t i = 0; i < v.RowCount(); ++i) out.push_back(v.Cell(i, column));
  return out;
}

using Strings = std::vector<std::string>;

TEST(DirectoryViewTest, FiltersByKind) {
  struct Case {
    FilterKind kind;
    std::string text;
    Strings names;  // sorted by the filter's column
  };
  // The name filter matches a prefix regardless of case: "ro" takes ROberto, rOsa and Rossi. The
  // number filter matches a prefix with case: "ro99" but not "Ro55". The short-number and area
  // filters match a prefix of the shown text, so "00" matches nothing although "7005" contains it,
  // and area "1" takes the shown 1 and 12. Empty text leaves short-number order: bianchi 3, Rossi
  // 5, Verdi 7, ROberto 12, rOsa 40.
  const Case cases[] = {
      {FilterKind::kName, "ro", {"ROberto", "rOsa", "Rossi"}},
      {FilterKind::kPhoneNumber, "ro", {"ROberto"}},
      {FilterKind::kPhoneNumber, "06", {"Rossi", "Verdi"}},
      {FilterKind::kShortNumber, "700", {"bianchi", "Rossi", "Verdi"}},
      {FilterKind::kShortNumber, "00", {}},
      {FilterKind::kArea, "1", {"ROberto", "bianchi"}},
      {FilterKind::kArea, "12", {"bianchi"}},
      {FilterKind::kName, "", {"bianchi", "Rossi", "Verdi", "ROberto", "rOsa"}},
  };
  for (const auto& c : cases) {
    DirectoryView v(DirectoryKind::kSystem);
    v.SetSnapshot(SystemCopy());
    (void)v.SetFilterText(c.kind, c.text);
    EXPECT_EQ(Column(v, 1), c.names) << static_cast<int>(c.kind) << " " << c.text;
    // CanPrint follows whether any row is left after filtering.
    EXPECT_EQ(v.CanPrint(), !c.names.empty());
  }
}

TEST(DirectoryViewTest, AnotherFilterEmptiesTheOthersAndSortsByItsColumn) {
  DirectoryView v(DirectoryKind::kSystem);
  v.SetSnapshot(SystemCopy());
  // False on the first filter typed. The true below comes where the area field had text and gets
  // emptied.
  EXPECT_FALSE(v.SetFilterText(FilterKind::kArea, "3"));
  EXPECT_EQ(v.SortColumn(), 3);
  // Area "3" is stored area 2: Rossi and Verdi, tied, in copy order.
  EXPECT_EQ(Column(v, 1), (Strings{"Rossi", "Verdi"}));
  // Typing in "Per nome" after "Per area": the area field is emptied.
  EXPECT_TRUE(v.SetFilterText(FilterKind::kName, "r"));
  EXPECT_EQ(v.ActiveFilter(), FilterKind::kName);
  EXPECT_EQ(v.SortColumn(), 1);
  // Names compare without case: "roberto" < "rosa" < "rossi".
  EXPECT_EQ(Column(v, 1), (Strings{"ROberto", "rOsa", "Rossi"}));
  // Emptying the active field shows every row again.
  EXPECT_FALSE(v.SetFilterText(FilterKind::kName, ""));
  EXPECT_EQ(v.RowCount(), 5u);
  // ResetFilter returns to no filter and to the short-number column.
  v.ResetFilter();
  EXPECT_EQ(v.ActiveFilter(), FilterKind::kNone);
  EXPECT_EQ(v.SortColumn(), 0);
}

TEST(DirectoryViewTest, SortsEachColumnItsOwnWay) {
  struct Case {
    int column;
    bool twice;  // clicked again: descending
    Strings shorts;
  };
  // Column 1 compares names without case. Column 2 compares numbers byte by byte, with 5 and 7
  // tied on "0612" in copy order. Column 3 compares the shown areas 1, 2, 3, 3, 12 as numbers.
  // Descending is no plain reverse: in the last case 7005 still precedes 7007, because the tie
  // keeps copy order.
  const Case cases[] = {
      {0, false, {"7003", "7005", "7007", "7012", "7040"}},
      {0, true, {"7040", "7012", "7007", "7005", "7003"}},
      {1, false, {"7003", "7012", "7040", "7005", "7007"}},
      {2, false, {"7040", "7005", "7007", "7003", "7012"}},  // byte-wise: "R" < "r"
      {3, false, {"7012", "7040", "7005", "7007", "7003"}},  // numerically, 12 after 3
      {3, true, {"7003", "7005", "7007", "7040", "7012"}},
  };
  for (const auto& c : cases) {
    DirectoryView v(DirectoryKind::kSystem);
    v.SetSnapshot(SystemCopy());
    // Column 0 is already the sort column of a new view, so a click on it would reverse it. The
    // first click is therefore skipped there, and one click gives descending.
    if (c.column != 0) v.ClickHeader(c.column);
    if (c.twice) v.ClickHeader(c.column);
    EXPECT_EQ(v.Ascending(c.column), !c.twice);
    EXPECT_EQ(Column(v, 0), c.shorts) << c.column << (c.twice ? " descending" : "");
  }
}

TEST(DirectoryViewTest, NameSortFollowsEachNewCopy) {
  // Each copy sorted by name, in one view: the order is that of the copy
  // shown, never of one shown before with as many rows. Letters beyond
  // ASCII (Windows-1252) come after every ASCII one and keep their case.
  struct Case {
    std::vector<std::string> names;  // short numbers 1, 2, 3 in this order
    Strings sorted;
  };
  const Case cases[] = {
      {{"beta", "Alfa", "gamma"}, {"Alfa", "beta", "gamma"}},
      {{"Zeta", "eco", "DELTA"}, {"DELTA", "eco", "Zeta"}},
      {{"\xC9lia", "zara", "\xE9mile"}, {"zara", "\xC9lia", "\xE9mile"}},
      {{"rosa", "Rosa", "ROSA"}, {"rosa", "Rosa", "ROSA"}},  // equal: copy order
  };
  // One view serves all cases, sorted by name before any copy arrives, so each SetSnapshot must
  // re-sort the new entries by name.
  DirectoryView v(DirectoryKind::kSystem);
  v.ClickHeader(1);
  for (const auto& c : cases) {
    std::vector<CDirEntry> entries;
    for (size_t i = 0; i < c.names.size(); ++i) {
      // Short numbers 1, 2, 3 and equal phone numbers, so only the names decide the order.
      entries.push_back({static_cast<uint16_t>(i + 1), 0x7FFF, c.names[i], "0612", 0});
    }
    v.SetSnapshot(std::make_shared<DirectorySnapshot>(DirectoryKind::kSystem, true, 3, "7",
                                                      std::move(entries)));
    EXPECT_EQ(Column(v, 1), c.sorted) << c.names[0];
  }
}

TEST(DirectoryViewTest, CellsAndDialling) {
  DirectoryView sys(DirectoryKind::kSystem);
  sys.SetSnapshot(SystemCopy());
  // RowOfShortNumber gives an optional row index, dereferenced here since entry 5 is in the copy.
  const size_t row = *sys.RowOfShortNumber(5);
  EXPECT_EQ(sys.Cell(row, 0), "7005");
  // The area column shows the stored area plus one: 2 shows as "3".
  EXPECT_EQ(sys.Cell(row, 3), "3");
  EXPECT_EQ(sys.DialString(row), "7005");

  DirectoryView priv(DirectoryKind::kPrivate);
  EXPECT_EQ(priv.ColumnCount(), 3);
  priv.SetSnapshot(
      std::make_shared<DirectorySnapshot>(DirectoryKind::kPrivate, true, 2, "66",
                                          std::vector<CDirEntry>{{7, 0x7FFF, "Casa", "0612", 0}}));
  // Two digits pad 7 to "07" after the prefix "66".
  EXPECT_EQ(priv.DialString(0), "6607");
  // No area filter in the private directory.
  EXPECT_FALSE(priv.SetFilterText(FilterKind::kArea, "1"));
  EXPECT_EQ(priv.ActiveFilter(), FilterKind::kNone);
  EXPECT_EQ(DirectoryView::ColumnTitle(2, Language::Italian), "Numero di telefono");
  EXPECT_EQ(DirectoryView::ColumnTitle(0, Language::English), "Short number");
}

TEST(DirectoryEditTest, ShortNumberChecksAndFields) {
  const auto copy = SystemCopy();
  struct Case {
    std::optional<uint16_t> old;
    uint16_t next;
    int message;
  };
  const Case cases[] = {
      {std::nullopt, 5, 293}, {std::nullopt, 6, 0}, {5, 5, 0}, {5, 7, 293}, {5, 6, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CheckShortNumber(*copy, c.old, c.next), c.message) << c.next;
  }
  // 0 is free in the copy (3, 5, 7, 12, 40 are used), padded to the three digits.
  EXPECT_EQ(PrefillShortNumber(*copy), "000");
  const std::pair<std::string, std::optional<uint16_t>> fields[] = {
      {"006", 6}, {"999", 999}, {"1000", std::nullopt}, {"", std::nullopt}, {"1a", std::nullopt},
  };
  for (const auto& [text, value] : fields) EXPECT_EQ(ParseShortNumberField(*copy, text), value);
  // Five digits: the short number is a 16-bit owner, 65535 at most.
  DirectorySnapshot five(DirectoryKind::kSystem, true, 5, "", {});
  EXPECT_EQ(ParseShortNumberField(five, "65535"), 65535);
  EXPECT_EQ(ParseShortNumberField(five, "65536"), std::nullopt);
  EXPECT_EQ(ParseShortNumberField(five, "99999"), std::nullopt);
  // The line id 0x0185 shows as decimal 389.
  EXPECT_EQ(LineLabel(CTkline{0x0185, 3, 10}), "3-389(3/10)");
  // Route numbers are padded to two digits.
  EXPECT_EQ(RouteLabel(CTkroute{4}), "04");
  // Areas show one-based: stored 15 is "Area 16".
  EXPECT_EQ(AreaLabel(15), "Area 16");
}

TEST(DirectorySnapshotTest, LookupsAreIndexedAndTakeTheFirst) {
  const auto copy = SystemCopy();
  ASSERT_NE(copy->FindByPhoneNumber("0612"), nullptr);
  // Rossi and Verdi both have "0612". The first in copy order, short number 5, is found, and only
  // whole numbers match.
  EXPECT_EQ(copy->FindByPhoneNumber("0612")->shortNumber, 5);
  EXPECT_EQ(copy->FindByPhoneNumber("061"), nullptr);
  EXPECT_EQ(copy->FindByShortNumber(40)->name, "rOsa");
  EXPECT_EQ(copy->EntriesOfArea(2).size(), 2u);
  DirectorySnapshot gaps(DirectoryKind::kSystem, true, 1, "",
                         {{0, 0, "a", "1", 0}, {1, 0, "b", "2", 0}, {3, 0, "c", "3", 0}});
  // The lowest unused short number is returned, filling the gap after 0 and 1.
  EXPECT_EQ(gaps.NextFreeShortNumber(), 2);
  std::vector<CDirEntry> full;
  // With one digit, 0 to 9 is every short number, so none is free.
  for (uint16_t n = 0; n < 10; ++n) full.push_back({n, 0, "x", std::to_string(n), 0});
  EXPECT_EQ(DirectorySnapshot(DirectoryKind::kSystem, true, 1, "", full).NextFreeShortNumber(),
            std::nullopt);
}

}  // namespace
}  // namespace zy
