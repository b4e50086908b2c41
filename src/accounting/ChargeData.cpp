/*
 * Reads the charge settings, builds an immutable ChargeState with prefix and band indexes, prices
 * charge records and swaps the live state. SetUpCharging runs ReadChargeSettings, then
 * CheckCharging, which loads the tariff table when table charging is on. Only on success does it
 * call Apply and SetMaskLength. CChargeData guards one shared_ptr with a mutex. ComputeCost takes
 * that pointer once per record and calls Cost, which chooses between pulses and the table.
 * TableCost picks the longest matching prefix through the maps built by Index, then uses the first
 * band of that class that covers the call's day and start time.
 */
#include "accounting/ChargeData.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

#include "base/DebugTrace.h"
#include "model/ExtInfo.h"

namespace zy {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Costs are summed in 64 bits and never exceed the largest 32-bit value.
int32_t Capped(int64_t cost) {
  // Negative sums become 0, and anything above 2147483647 becomes that value.
  return static_cast<int32_t>(std::clamp<int64_t>(cost, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<int32_t> ParseChargeNumber(std::string_view text) {
  // Blanks on both sides are trimmed: "  42 " gives 42, while text of blanks only gives nothing.
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  size_t end = text.size();
  while (end > i && IsBlank(text[end - 1])) --end;
  if (i == end) return std::nullopt;
  int64_t value = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checking after every digit keeps the 64-bit value from overflowing; "2147483648" fails at
    // its last digit.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<ChargeSettings> ReadChargeSettings(const SettingsStore& store, std::string* fault) {
  // On failure `fault` names the setting and the reason, for example "ChargeValue missing".
  auto fail = [&](std::string_view name, std::string_view why) -> std::optional<ChargeSettings> {
    if (fault) *fault = std::string(name) + " " + std::string(why);
    return std::nullopt;
  };
  ChargeSettings s;
  std::string value;
  // When "CheckCharge" is absent, pulse charging stays off and unitPrice stays -1.
  if (ReadSetting(store, kSettingCheckCharge, value)) {
    s.pulseCharging = ParseFlag(value);
    if (s.pulseCharging) {
      std::string price;
      if (!ReadSetting(store, kSettingChargeValue, price))
        return fail(kSettingChargeValue, "missing");
      const auto n = ParseChargeNumber(price);
      if (!n) return fail(kSettingChargeValue, "not a number: " + price);
      s.unitPrice = *n;
    }
  }
  value.clear();
  if (ReadSetting(store, kSettingCheckTime, value) && ParseFlag(value)) {
    std::string out, in, percent;
    // All four table settings must be present and the percent must parse before any table flag is
    // set; on failure the partly filled `s` is dropped.
    if (!ReadSetting(store, kSettingCheckOut, out)) return fail(kSettingCheckOut, "missing");
    if (!ReadSetting(store, kSettingCheckIn, in)) return fail(kSettingCheckIn, "missing");
    if (!ReadSetting(store, kSettingExtPercent, percent))
      return fail(kSettingExtPercent, "missing");
    if (!ReadSetting(store, kSettingTableFile, s.tableFile))
      return fail(kSettingTableFile, "missing");
    const auto p = ParseChargeNumber(percent);
    if (!p) return fail(kSettingExtPercent, "not a number: " + percent);
    s.tableCharging = true;
    s.outgoingByTable = ParseFlag(out);
    s.incomingByTable = ParseFlag(in);
    s.percent = *p;
  }
  return s;
}

int ReadMaskLength(const SettingsStore& store) {
  std::string dmd, digits;
  // A missing "CheckDMD", or one that ParseFlag reads as set, leaves numbers unmasked.
  if (!ReadSetting(store, kSettingCheckDmd, dmd) || ParseFlag(dmd)) return -1;
  if (!ReadSetting(store, kSettingMaskDigits, digits)) return -1;
  // Only a whole decimal number counts: "abc", "4x" or "-5" leave numbers
  // whole.
  if (digits.empty() || digits.size() > 4) return -1;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
  }
  return ParseDecimalNumber(digits);
}

std::string MaskNumber(std::string_view number, int maskLength) {
  std::string shown(number);
  if (maskLength < 0 || number.empty()) return shown;
  // A single character, or text such as "ab", is left as it is.
  if (number.size() < 2 || number[1] < '0' || number[1] > '9') return shown;
  // A leading '<' is never masked. With a mask length of 3, "<5551234" becomes "<5551***"; with
  // 20, "<123" becomes "<***".
  size_t k = number.front() == '<' ? number.size() - 1 : number.size();
  k = std::min(k, static_cast<size_t>(maskLength));
  std::fill(shown.end() - static_cast<std::ptrdiff_t>(k), shown.end(), '*');
  return shown;
}

ChargeState::ChargeState(ChargeSettings settings, TariffTable table)
    : settings_(std::move(settings)), table_(std::move(table)) {
  // Index keeps pointers into table_'s vectors. table_ is already initialized here, and copying is
  // deleted, so those pointers always refer to this object's own table.
  Index(outgoing_, table_.outgoingClasses, table_.outgoingBands);
  Index(incoming_, table_.incomingClasses, table_.incomingBands);
  for (const CHoliday& h : table_.holidays) {
    // Holidays with a month outside 1–12 or a day of 64 or more are ignored; holidays_[0] stays
    // unused.
    if (h.month >= 1 && h.month <= 12 && h.day < 64) holidays_[h.month] |= uint64_t{1} << h.day;
  }
}

void ChargeState::Index(Direction& d, const std::vector<CPrefix>& classes,
                        const std::vector<CCharge>& bands) {
  d.classes = &classes;
  d.bands = &bands;
  std::unordered_map<uint16_t, uint32_t> byId;
  std::vector<bool> seenLength;
  for (uint32_t c = 0; c < classes.size(); ++c) {
    // With duplicate class ids, emplace keeps the first index, so bands go to the first class with
    // that id.
    byId.emplace(classes[c].classId, c);
    for (const std::string& p : classes[c].prefixes) {
      if (p.empty()) continue;
      d.prefixes.emplace(p, c);  // the first class keeps a prefix
      if (seenLength.size() <= p.size()) seenLength.resize(p.size() + 1);
      seenLength[p.size()] = true;
    }
  }
  // The lengths come out in descending order: prefixes "0", "00" and "0039" give 4, 2 and 1. This
  // lets TableCost stop at the first hit.
  for (size_t n = seenLength.size(); n-- > 1;) {
    if (seenLength[n]) d.lengths.push_back(n);
  }
  d.bandsOfClass.resize(classes.size());
  for (uint32_t b = 0; b < bands.size(); ++b) {
    // Bands whose class id matches no class are dropped.
    if (const auto it = byId.find(bands[b].classId); it != byId.end()) {
      d.bandsOfClass[it->second].push_back(b);
    }
  }
}

int32_t ChargeState::Cost(const CChargeEntry& record, const OwnerNumberFn& ownerNumber) const {
  const ChargeSettings& s = settings_;
  if (record.Incoming()) {
    if (!s.tableCharging || !s.incomingByTable) return kCostNotComputed;
    // Without a number for the owner, the incoming call has no tariff.
    const auto number = ownerNumber ? ownerNumber(record.ownerId) : std::nullopt;
    if (!number) return kCostNoTariff;
    return TableCost(record, incoming_, *number);
  }
  const bool byTable = s.tableCharging && s.outgoingByTable;
  if (s.pulseCharging) {
    // Pulses are priced at the unit price, so 12 × 150 gives 1800. A record without pulses falls
    // back to the table when that is on, and costs 0 otherwise.
    if (record.pulses != 0) return Capped(int64_t{record.pulses} * s.unitPrice);
    return byTable ? TableCost(record, outgoing_, record.externalNumber) : 0;
  }
  return byTable ? TableCost(record, outgoing_, record.externalNumber) : kCostNotComputed;
}

int32_t ChargeState::TableCost(const CChargeEntry& record, const Direction& d,
                               const std::string& number) const {
  // Only leading non-digits are skipped, so "+39…" is matched as "39…".
  const size_t first = number.find_first_of("0123456789");
  if (first == std::string::npos) return kCostNoTariff;
  const std::string_view digits = std::string_view(number).substr(first);
  // The longest prefix wins; a prefix held by several classes belongs to
  // the first of them.
  std::optional<uint32_t> chosen;
  for (size_t length : d.lengths) {
    if (length > digits.size()) continue;
    // The transparent hash allows lookup with a string_view, without building a string.
    if (const auto it = d.prefixes.find(digits.substr(0, length)); it != d.prefixes.end()) {
      chosen = it->second;
      break;
    }
  }
  if (!chosen) return kCostNoTariff;

  const ChargeDateTime& start = record.start;
  // The start is checked before its month and day index holidays_.
  if (!IsValidChargeDateTime(start)) return kCostNoTariff;
  const bool holiday = (holidays_[start.month] >> start.day) & 1u;
  // On a holiday, only the holiday bit is tested, not the weekday bit.
  const uint8_t dayBit = holiday ? kDayHoliday : static_cast<uint8_t>(1u << WeekdayOf(start));
  // The time is packed as hour × 256 + minute, so 13:30 becomes 3358; band bounds are compared in
  // the same form.
  const uint16_t t = static_cast<uint16_t>(start.hour * 256 + start.minute);

  for (uint32_t b : d.bandsOfClass[*chosen]) {
    const CCharge& band = (*d.bands)[b];
    if ((band.dayMask & dayBit) == 0) continue;
    // A band whose end is before its start wraps past midnight. With 22:00–06:00, a call at 23:00
    // is inside and one at 12:00 is not.
    const bool inside = band.end >= band.start ? (band.start <= t && t <= band.end)
                                               : (t >= band.start || t <= band.end);
    if (!inside) continue;
    const int64_t seconds = record.conversationTime;
    // The fixed part is charged only when the call lasted. The rate is per minute, prorated by the
    // second and truncated: a rate of 600 over 90 s gives 900.
    int64_t cost = (seconds > 0 ? band.fixed : 0) + int64_t{band.rate} * seconds / 60;
    cost = Capped(cost);
    // The markup applies to the capped cost: 1000 at 15 percent gives 1150, capped again.
    if (settings_.percent != 0) cost = Capped(cost + cost * settings_.percent / 100);
    // The first covering band in file order sets the cost.
    return static_cast<int32_t>(cost);
  }
  return kCostNoTariff;
}

std::string ChargingCheck::LoaderMessage(Language language) const {
  if (loadStatus == TariffLoadStatus::Ok) return {};
  TariffLoadResult load;
  load.status = loadStatus;
  load.errorLines = errorLines;
  return load.Message(language);
}

ChargingCheck CheckCharging(const ChargeSettings& settings) {
  ChargingCheck check;
  TariffTable table;
  // Without table charging the state gets an empty table.
  if (settings.tableCharging) {
    TariffLoadResult load =
        LoadTariffTable(settings.tableFile, settings.outgoingByTable, settings.incomingByTable);
    if (!load.ok()) {
      check.loadStatus = load.status;
      check.errorLines = std::move(load.errorLines);
      return check;
    }
    table = std::move(load.table);
  }
  check.state = std::make_shared<const ChargeState>(settings, std::move(table));
  return check;
}

bool CChargeData::Loaded() const { return State() != nullptr; }

void CChargeData::Reset() { Apply(nullptr); }

void CChargeData::Apply(std::shared_ptr<const ChargeState> state) {
  std::shared_ptr<const ChargeState> old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(state_, std::move(state));
  }
  // The old state (a large table, perhaps) is freed outside the lock.
}

std::shared_ptr<const ChargeState> CChargeData::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void CChargeData::ComputeCost(CChargeEntry& record, const OwnerNumberFn& ownerNumber) const {
  // Taking the state once means a concurrent Apply cannot change it partway through one record.
  const auto state = State();
  record.cost = state ? state->Cost(record, ownerNumber) : kCostNotComputed;
}

void CChargeData::ComputeCost(CChargeEntry& record, const CExtInfo& extensions) const {
  ComputeCost(record, [&extensions](uint16_t ownerId) -> std::optional<std::string> {
    if (auto e = extensions.FindById(ownerId)) return e->number;
    return std::nullopt;
  });
}

ChargingCheck SetUpCharging(CChargeData& data, const SettingsStore& store) {
  std::string fault;
  const auto settings = ReadChargeSettings(store, &fault);
  if (!settings) {
    DebugTrace("Charge settings: " + fault);
    // Bad settings return a check with no state and loadStatus Ok, so LoaderMessage is empty and
    // the live state is untouched.
    return {};
  }
  ChargingCheck check = CheckCharging(*settings);
  // A failed table leaves both the live state and the mask length as they were.
  if (!check.ok()) return check;
  data.Apply(check.state);
  data.SetMaskLength(ReadMaskLength(store));
  return check;
}

}  // namespace zy
