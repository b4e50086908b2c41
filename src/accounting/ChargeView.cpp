#include "accounting/ChargeView.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace zy {
namespace {

bool IsAux(const CChargeEntry& r) {
  return r.recordCode == kChargeCharge || r.recordCode == kChargeCredit;
}

// The number with its leading non-digits skipped; nothing when it has no
// digit.
std::optional<std::string_view> DigitsFrom(std::string_view number) {
  const size_t first = number.find_first_of("0123456789");
  if (first == std::string_view::npos) return std::nullopt;
  return number.substr(first);
}

// Calls `f` with each element of a ';' list: every text ended by ';', and
// the text after the last ';' when it is not empty.
template <typename F>
bool AnyElement(std::string_view list, F f) {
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
  const auto rest = DigitsFrom(number);
  if (!rest) return false;
  return AnyElement(list, [&](std::string_view e) { return rest->starts_with(e); });
}

bool SuffixMatch(std::string_view list, std::string_view number) {
  const auto rest = DigitsFrom(number);
  if (!rest) return false;
  return AnyElement(list, [&](std::string_view e) { return rest->ends_with(e); });
}

bool CodeMatch(std::string_view list, uint16_t code) {
  return AnyElement(list, [&](std::string_view e) {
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

auto DateKey(const ChargeDateTime& t) { return std::make_tuple(t.year, t.month, t.day); }

auto TimeKey(const ChargeDateTime& t) {
  return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

int64_t SortValue(const CChargeEntry& r) { return IsAux(r) ? r.amount * 100 : r.cost; }

// "a before b" in the ascending order of a column; the sort reverses it for
// a descending column.
bool Before(int column, const CChargeEntry& a, const CChargeEntry& b) {
  const bool a08 = a.recordCode == kChargeExternalCall;
  const bool b08 = b.recordCode == kChargeExternalCall;
  switch (column) {
    case kColTrunk:
      if (a08 != b08) return b08;
      return a08 && a.trunkLine < b.trunkLine;
    case kColAccount: {
      const bool ac = a08 || IsAux(a);
      const bool bc = b08 || IsAux(b);
      if (ac != bc) return bc;
      return ac && a.accountCode > b.accountCode;
    }
    case kColStart:
      return TimeKey(a.start) < TimeKey(b.start);
    case kColPulses: {
      auto group = [](const CChargeEntry& r) {
        if (r.recordCode != kChargeExternalCall) return 0;
        return !r.externalNumber.empty() && r.externalNumber.front() == '<' ? 1 : 2;
      };
      const int ga = group(a);
      const int gb = group(b);
      if (ga != gb) return ga < gb;
      return ga == 2 && a.pulses < b.pulses;
    }
    case kColCost:
      return SortValue(a) < SortValue(b);
    default: {
      const std::string& ta = a.columnTexts[static_cast<size_t>(column)];
      const std::string& tb = b.columnTexts[static_cast<size_t>(column)];
      return std::lexicographical_compare(
          ta.begin(), ta.end(), tb.begin(), tb.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
          });
    }
  }
}

}  // namespace

bool ChargePasses(const CChargeEntry& r, const ChargeFilter& filter) {
  const uint8_t flags = filter.flags;
  const auto& choice = filter.choices;
  if (flags == 0) return true;
  if (IsAux(r)) {
    if ((flags & kFilterAuxiliary) && choice[kChoiceAuxiliary] == kChoiceExcluding) return false;
  } else {
    if ((flags & kFilterAuxiliary) && choice[kChoiceAuxiliary] == kChoiceOnly) return false;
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
      const bool incoming = !number.empty() && number.front() == '<';
      if (incoming != (choice[kChoiceDirection] == 1)) return false;
    }
  }
  if (flags & kFilterDate) {
    const auto d = DateKey(r.start);
    const bool inside =
        (!filter.from || DateKey(*filter.from) <= d) && (!filter.to || d <= DateKey(*filter.to));
    if (!ByChoice(choice[kChoiceDate], inside)) return false;
  }
  if (flags & kFilterTime) {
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
    totalCost_ += r.amount * 100;
    if (r.cost != kCostNotComputed && r.cost != kCostNoTariff) totalCost_ += r.cost;
  }
  Sort();
}

void ChargeView::ClickColumn(int column) {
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
  std::stable_sort(rows_.begin(), rows_.end(), [&](size_t a, size_t b) {
    return ascending ? Before(column, records_[a], records_[b])
                     : Before(column, records_[b], records_[a]);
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
    line.append(cells[i], 0, kMaxExportCell);
  }
  line += '\n';
  return std::fwrite(line.data(), 1, line.size(), f) == line.size();
}
}  // namespace

ChargeExportResult ChargeView::Export(const std::string& path, Language language,
                                      const std::function<ExportHeaderChoice()>& askHeader) const {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return ChargeExportResult::kCannotOpen;
  const ExportHeaderChoice choice = askHeader ? askHeader() : ExportHeaderChoice::kNo;
  if (choice == ExportHeaderChoice::kCancel) {
    return std::fclose(f) == 0 ? ChargeExportResult::kCancelled : ChargeExportResult::kWriteFailed;
  }
  bool ok = true;
  if (choice == ExportHeaderChoice::kYes) ok = WriteCells(f, Headers(language));
  for (size_t row = 0; ok && row < rows_.size(); ++row) ok = WriteCells(f, Row(row).columnTexts);
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok ? ChargeExportResult::kOk : ChargeExportResult::kWriteFailed;
}

std::vector<std::array<std::string, kChargeColumns>> ChargeView::PrintRows(
    Language language) const {
  std::vector<std::array<std::string, kChargeColumns>> out;
  out.reserve(rows_.size() + 2);
  for (size_t row = 0; row < rows_.size(); ++row) out.push_back(Row(row).columnTexts);
  std::array<std::string, kChargeColumns> pulses{};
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
