/*
 * Filters, sorts and totals a snapshot of charge records for the charge panel, and turns the
 * visible rows into export lines and printout rows. The constructor and SetFilter both call
 * Rebuild. Rebuild tests each record with ChargePasses, keeps the indices of the records that pass
 * in rows_, sums their pulses and costs, and then calls Sort. ClickColumn only sorts again. Trunk,
 * account, start, pulses and cost sort by an integer key; the other columns sort by the cached
 * column texts, so records need those texts before the view is built. Export and PrintRows read
 * rows_ in its current order.
 */
#include "accounting/ChargeView.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace zy {
namespace {

// Charge and credit records carry an amount rather than a call. The filter, the sort keys and the
// account key treat them apart from calls.
bool IsAux(const CChargeEntry& r) {
  return r.recordCode == kChargeCharge || r.recordCode == kChargeCredit;
}

// The number with its leading non-digits skipped; nothing when it has no
// digit.
std::optional<std::string_view> DigitsFrom(std::string_view number) {
  // For example, "+39 06" gives "39 06". A text such as "<" gives nothing, so no list element
  // matches a number that has no digit.
  const size_t first = number.find_first_of("0123456789");
  if (first == std::string_view::npos) return std::nullopt;
  return number.substr(first);
}

// Calls `f` with each element of a ';' list: every text ended by ';', and
// the text after the last ';' when it is not empty.
template <typename F>
bool AnyElement(std::string_view list, F f) {
  // Stops at the first element for which f is true. An empty element before a ';' is still passed
  // to f, but an empty tail is not: "12;;" calls f with "12" and then "". An empty list never
  // calls f and gives false.
  size_t at = 0;
  while (at < list.size()) {
    const size_t semi = list.find(';', at);
    if (semi == std::string_view::npos) return f(list.substr(at));
    if (f(list.substr(at, semi - at))) return true;
    at = semi + 1;
  }
  return false;
}

bool PrefixMatch(std::string_view list, std::string_view number) {
  // Elements are compared after the leading non-digits. "<0612" tests "0612" against each element
  // as a prefix. Because starts_with("") is true, an empty element matches any number that has a
  // digit.
  const auto rest = DigitsFrom(number);
  if (!rest) return false;
  return AnyElement(list, [&](std::string_view e) { return rest->starts_with(e); });
}

bool SuffixMatch(std::string_view list, std::string_view number) {
  // For example, number "0612345" and list "345;99" match through "345".
  const auto rest = DigitsFrom(number);
  if (!rest) return false;
  return AnyElement(list, [&](std::string_view e) { return rest->ends_with(e); });
}

bool CodeMatch(std::string_view list, uint16_t code) {
  return AnyElement(list, [&](std::string_view e) {
    // Each element is read as a decimal number and compared with the code. Leading zeros are
    // allowed, so "0042" equals code 42. Elements that are empty, longer than kMaxCodeElement,
    // hold a non-digit or go past 65535 never match.
    if (e.empty() || e.size() > kMaxCodeElement) return false;
    uint64_t v = 0;
    for (char c : e) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<uint64_t>(c - '0');
      if (v > 0xFFFF) return false;
    }
    return v == code;
  });
}

// Passes as "only" on a match, as "excluding" on no match.
bool ByChoice(uint32_t choice, bool match) { return choice == kChoiceOnly ? match : !match; }

// Only year, month and day, compared as a tuple in that order, so the date condition ignores the
// time of day.
auto DateKey(const ChargeDateTime& t) { return std::make_tuple(t.year, t.month, t.day); }

// Amounts are in hundredths and costs in ten-thousandths. Multiplying by 100 puts both on the cost
// scale, so an amount of 125 sorts as 12500, level with a cost of 12500.
int64_t SortValue(const CChargeEntry& r) { return IsAux(r) ? r.amount * 100 : r.cost; }

// The ascending order of the columns that do not sort by their text, as
// one integer per record (col 4 sorts its codes the other way round).
bool HasIntegerKey(int column) {
  return column == kColTrunk || column == kColAccount || column == kColStart ||
         column == kColPulses || column == kColCost;
}

int64_t IntegerKey(int column, const CChargeEntry& r) {
  // A row with no value in the column gets 0. A row with a value gets bit 32 set above a 32-bit
  // value, so in ascending order the rows without a value come first.
  const bool external = r.recordCode == kChargeExternalCall;
  switch (column) {
    case kColTrunk:
      return external ? (int64_t{1} << 32) | r.trunkLine : 0;
    case kColAccount:
      // The key holds 0xFFFF minus the code, so code 10 keys above code 20, and ascending order
      // lists higher codes first.
      return external || IsAux(r) ? (int64_t{1} << 32) | (0xFFFF - r.accountCode) : 0;
    case kColStart: {
      const ChargeDateTime& t = r.start;
      // Packs date and time in mixed radix: month by 16, day and hour by 32, minute and second by
      // 64. Each field stays below its radix, so the number keeps chronological order.
      return ((((int64_t{t.year} * 16 + t.month) * 32 + t.day) * 32 + t.hour) * 64 + t.minute) *
                 64 +
             t.second;
    }
    case kColPulses:
      if (!external) return 0;
      // Incoming external calls (number starting with '<') rank between non-external rows (key 0)
      // and outgoing ones. Outgoing keys add the pulse count: 5 pulses gives 2<<32 | 5.
      if (!r.externalNumber.empty() && r.externalNumber.front() == '<') return int64_t{1} << 32;
      return (int64_t{2} << 32) | r.pulses;
    default:
      // Only kColCost reaches here, because Sort calls IntegerKey only for columns that pass
      // HasIntegerKey.
      return SortValue(r);
  }
}

bool TextBefore(const std::string& a, const std::string& b) {
  // Bytes are compared as unsigned, so characters above 0x7F sort after ASCII whether char is
  // signed or not.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

}  // namespace

// Checks the conditions in turn and returns false at the first one that fails. A zero flags byte
// passes every record. Pulses, prefixes, numbers and direction apply only to calls. The auxiliary
// condition separates charges and credits from calls. Date, time and codes apply to every record.
bool ChargePasses(const CChargeEntry& r, const ChargeFilter& filter) {
  const uint8_t flags = filter.flags;
  const auto& choice = filter.choices;
  if (flags == 0) return true;
  if (IsAux(r)) {
    if ((flags & kFilterAuxiliary) && choice[kChoiceAuxiliary] == kChoiceExcluding) return false;
  } else {
    if ((flags & kFilterAuxiliary) && choice[kChoiceAuxiliary] == kChoiceOnly) return false;
    // "Only" keeps calls whose pulses exceed the threshold: with threshold 3, a call of 4 pulses
    // passes and a call of 3 does not.
    if ((flags & kFilterPulses) && !ByChoice(choice[kChoicePulses], r.pulses > filter.threshold)) {
      return false;
    }
    // An internal call has no external number: it matches nothing and
    // counts as outgoing.
    const std::string_view number = r.externalNumber;
    if ((flags & kFilterPrefixes) &&
        !ByChoice(choice[kChoicePrefixes], PrefixMatch(filter.prefixes, number))) {
      return false;
    }
    if ((flags & kFilterNumbers) &&
        !ByChoice(choice[kChoiceNumbers], SuffixMatch(filter.numbers, number))) {
      return false;
    }
    if (flags & kFilterDirection) {
      // Choice 1 keeps incoming calls only; any other choice keeps outgoing ones.
      const bool incoming = !number.empty() && number.front() == '<';
      if (incoming != (choice[kChoiceDirection] == 1)) return false;
    }
  }
  if (flags & kFilterDate) {
    const auto d = DateKey(r.start);
    // A missing bound leaves that side open. Both bounds compare whole days and include their own
    // day.
    const bool inside =
        (!filter.from || DateKey(*filter.from) <= d) && (!filter.to || d <= DateKey(*filter.to));
    if (!ByChoice(choice[kChoiceDate], inside)) return false;
  }
  if (flags & kFilterTime) {
    // Hour times 256 plus minute orders the times of a day. For example, 22:00 is 5632 and 02:00
    // is 512, so the 22:00-02:00 window takes the wrap branch and holds 23:30 (5918) and 01:00
    // (256). With no bounds, the window runs from 00:00 to 23:59.
    const int hm = r.start.hour * 256 + r.start.minute;
    const int lo = filter.from ? filter.from->hour * 256 + filter.from->minute : 0;
    const int hi = filter.to ? filter.to->hour * 256 + filter.to->minute : 23 * 256 + 59;
    // A window whose start lies after its end crosses midnight.
    const bool inside = lo <= hi ? (lo <= hm && hm <= hi) : (hm >= lo || hm <= hi);
    if (!ByChoice(choice[kChoiceTime], inside)) return false;
  }
  if ((flags & kFilterCodes) &&
      !ByChoice(choice[kChoiceCodes], CodeMatch(filter.codes, r.accountCode))) {
    return false;
  }
  return true;
}

// Spaces around the number are dropped. At most three characters are accepted, so "0255" is
// refused even though it equals 255; "256" is refused by the range check.
std::optional<uint8_t> ParseChargeThreshold(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 255) return std::nullopt;
  return static_cast<uint8_t>(v);
}

bool IsValidChargeCodeList(std::string_view text) {
  size_t at = 0;
  // The <= lets the text after the last ';' be checked even when it is empty. Empty elements pass,
  // so "" and "12;;34" are valid. Non-empty elements must meet the same limits as in CodeMatch.
  while (at <= text.size()) {
    size_t semi = text.find(';', at);
    if (semi == std::string_view::npos) semi = text.size();
    const std::string_view e = text.substr(at, semi - at);
    if (e.size() > kMaxCodeElement) return false;
    uint64_t v = 0;
    for (char c : e) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<uint64_t>(c - '0');
      if (v > 0xFFFF) return false;
    }
    at = semi + 1;
  }
  return true;
}

ChargeView::ChargeView(std::vector<CChargeEntry> records) : records_(std::move(records)) {
  // Sets rows_ and the totals before anything reads them.
  Rebuild();
}

void ChargeView::SetFilter(const ChargeFilter& filter) {
  filter_ = filter;
  Rebuild();
}

void ChargeView::Rebuild() {
  rows_.clear();
  totalPulses_ = 0;
  totalCost_ = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    const CChargeEntry& r = records_[i];
    if (!ChargePasses(r, filter_)) continue;
    rows_.push_back(i);
    totalPulses_ += r.pulses;
    // Amounts in hundredths are added to the ten-thousandths total times 100. Costs marked
    // kCostNotComputed or kCostNoTariff add nothing.
    totalCost_ += r.amount * 100;
    if (r.cost != kCostNotComputed && r.cost != kCostNoTariff) totalCost_ += r.cost;
  }
  Sort();
}

void ChargeView::ClickColumn(int column) {
  // Columns out of range are ignored. Every column keeps its own direction in ascending_, which
  // starts all false, so a column that has never been flipped sorts descending.
  if (column < 0 || column >= static_cast<int>(kChargeColumns)) return;
  if (column == sortColumn_) {
    ascending_[static_cast<size_t>(column)] = !ascending_[static_cast<size_t>(column)];
  } else {
    sortColumn_ = column;
  }
  Sort();
}

void ChargeView::Sort() {
  const int column = sortColumn_;
  const bool ascending = ascending_[static_cast<size_t>(column)];
  // Rows start in container order, so equal rows keep it either way.
  std::sort(rows_.begin(), rows_.end());
  if (HasIntegerKey(column)) {
    std::vector<std::pair<int64_t, size_t>> keyed;
    keyed.reserve(rows_.size());
    for (size_t i : rows_) keyed.emplace_back(IntegerKey(column, records_[i]), i);
    // The comparator never reverses ties, so stable_sort keeps equal keys in index order in both
    // directions.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
      return ascending ? a.first < b.first : b.first < a.first;
    });
    for (size_t k = 0; k < keyed.size(); ++k) rows_[k] = keyed[k].second;
    return;
  }
  const size_t c = static_cast<size_t>(column);
  std::stable_sort(rows_.begin(), rows_.end(), [&](size_t a, size_t b) {
    const std::string& ta = records_[a].columnTexts[c];
    const std::string& tb = records_[b].columnTexts[c];
    return ascending ? TextBefore(ta, tb) : TextBefore(tb, ta);
  });
}

std::string ChargeView::TotalPulsesText() const { return std::to_string(totalPulses_); }

std::string ChargeView::TotalCostText() const { return FormatChargeTotal(totalCost_); }

std::array<std::string, kChargeColumns> ChargeView::Headers(Language language) {
  static constexpr int kIds[kChargeColumns] = {192, 299, 260, 184, 105, 296, 313, 234, 142, 347};
  std::array<std::string, kChargeColumns> h;
  for (size_t i = 0; i < kChargeColumns; ++i) h[i] = LoadString(kIds[i], language);
  return h;
}

namespace {
constexpr size_t kMaxExportCell = 255;

bool WriteCells(std::FILE* f, const std::array<std::string, kChargeColumns>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) line += ';';
    // Appending with a count cuts each cell to its first 255 bytes and copies a shorter cell
    // whole.
    line.append(cells[i], 0, kMaxExportCell);
  }
  line += '\n';
  // Any short fwrite makes the line count as failed.
  return std::fwrite(line.data(), 1, line.size(), f) == line.size();
}
}  // namespace

ChargeExportResult ChargeView::Export(const std::string& path, Language language,
                                      const std::function<ExportHeaderChoice()>& askHeader) const {
  // The file is opened, and so emptied, before the header question is asked. On cancel it is
  // closed empty, and kCancelled is returned only if the close succeeds.
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return ChargeExportResult::kCannotOpen;
  // With no askHeader callback, no header line is written.
  const ExportHeaderChoice choice = askHeader ? askHeader() : ExportHeaderChoice::kNo;
  if (choice == ExportHeaderChoice::kCancel) {
    return std::fclose(f) == 0 ? ChargeExportResult::kCancelled : ChargeExportResult::kWriteFailed;
  }
  bool ok = true;
  if (choice == ExportHeaderChoice::kYes) ok = WriteCells(f, Headers(language));
  // Writing stops at the first failed line.
  for (size_t row = 0; ok && row < rows_.size(); ++row) ok = WriteCells(f, Row(row).columnTexts);
  // Flush and close run even after a failed write, so the file is always closed. A failure at any
  // step gives kWriteFailed.
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok ? ChargeExportResult::kOk : ChargeExportResult::kWriteFailed;
}

std::vector<std::array<std::string, kChargeColumns>> ChargeView::PrintRows(
    Language language) const {
  std::vector<std::array<std::string, kChargeColumns>> out;
  // The two extra slots are for the summary rows.
  out.reserve(rows_.size() + 2);
  for (size_t row = 0; row < rows_.size(); ++row) out.push_back(Row(row).columnTexts);
  std::array<std::string, kChargeColumns> pulses{};
  // The summary rows put their labels in the pulses column and the totals in the cost column;
  // every other cell is empty.
  pulses[kColPulses] = LoadString(298, language);
  pulses[kColCost] = TotalPulsesText();
  std::array<std::string, kChargeColumns> cost{};
  cost[kColPulses] = LoadString(404, language);
  cost[kColCost] = TotalCostText();
  out.push_back(std::move(pulses));
  out.push_back(std::move(cost));
  return out;
}

}  // namespace zy
