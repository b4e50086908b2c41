// The tariff state of the phone: which ways of pricing calls are on (pulses
// at a unit price, a tariff table for outgoing and/or incoming calls, a
// markup), the table itself, and the cost of one charge record.
//
// The state is an immutable ChargeState. Setting charging up builds a new
// one from the stored settings (reading and checking the table file) without
// touching the live state, and only a complete, valid one replaces it, in
// one step; a failed set-up or table leaves the live state as it was.
// ComputeCost takes the live state once per record and works on that.
//
// Number masking ("MaskDigits") is kept here too: the call list, the charge
// records and the queue show phone numbers through MaskNumber.
//
// Threading: SetUpCharging, CheckCharging, Reset, Apply and SetMaskLength
// on the owner thread (the window thread; the main thread of the
// command-line client). ComputeCost, State and MaskLength from any thread:
// the receive thread costs each arriving record. A ChargeState is read-only
// and may be used by any thread for as long as it is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "accounting/ChargeEntry.h"
#include "accounting/TariffTable.h"
#include "base/SettingsStore.h"

namespace zy {

class CExtInfo;

// The charge settings in force.
struct ChargeSettings {
  bool pulseCharging = false;
  int32_t unitPrice = -1;  // per pulse; -1 while pulse charging is off
  bool tableCharging = false;
  bool outgoingByTable = false;  // only with table charging
  bool incomingByTable = false;  // only with table charging
  int32_t percent = 0;           // markup on table costs; 0 without table charging
  std::string tableFile;
  bool operator==(const ChargeSettings&) const = default;
};

// "ChargeValue" and "ExtPercent": decimal digits (blanks around them
// allowed) up to 2147483647; nothing for any other text.
std::optional<int32_t> ParseChargeNumber(std::string_view text);

// The charge settings from the store: "CheckCharge" (with "ChargeValue"
// when on), "CheckTime" (with "CheckOut", "CheckIn", "ExtPercent" and
// "TableFile" when on). Nothing when a setting that is needed is missing or
// not a number; `fault` (when given) then names it.
std::optional<ChargeSettings> ReadChargeSettings(const SettingsStore& store,
                                                 std::string* fault = nullptr);

// The mask length from "CheckDMD" and "MaskDigits": -1 (numbers shown as
// received) unless "CheckDMD" is present and not 1 and "MaskDigits" is
// a whole decimal number (a negative one, or any other text, is -1 too).
int ReadMaskLength(const SettingsStore& store);

// The number as shown with `maskLength` (-1: unchanged). A non-empty text
// whose second character is not a digit is unchanged; otherwise its last k
// characters become '*', with k its length (without a leading '<') at most
// `maskLength`.
std::string MaskNumber(std::string_view number, int maskLength);

// The number text of the extension with an object id, nothing when there is
// none.
using OwnerNumberFn = std::function<std::optional<std::string>(uint16_t ownerId)>;

// One complete tariff state, read-only once built.
class ChargeState {
 public:
  ChargeState(ChargeSettings settings, TariffTable table);
  ChargeState(const ChargeState&) = delete;
  ChargeState& operator=(const ChargeState&) = delete;

  const ChargeSettings& Settings() const { return settings_; }
  const TariffTable& Table() const { return table_; }

  // The cost of a record: ten-thousandths, kCostNotComputed or
  // kCostNoTariff. `ownerNumber` gives an incoming record's number to match.
  int32_t Cost(const CChargeEntry& record, const OwnerNumberFn& ownerNumber) const;

 private:
  struct Direction {
    const std::vector<CPrefix>* classes = nullptr;
    const std::vector<CCharge>* bands = nullptr;
    // Prefix -> index of the first class (list order) that has it.
    struct Hash {
      using is_transparent = void;
      size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> prefixes;
    std::vector<size_t> lengths;  // of the prefixes, longest first
    // The bands of each class (by class index), in file order.
    std::vector<std::vector<uint32_t>> bandsOfClass;
  };
  void Index(Direction& d, const std::vector<CPrefix>& classes, const std::vector<CCharge>& bands);
  int32_t TableCost(const CChargeEntry& record, const Direction& d,
                    const std::string& number) const;

  ChargeSettings settings_;
  TariffTable table_;
  Direction outgoing_;
  Direction incoming_;
  uint64_t holidays_[13] = {};  // bit `day` of month `month`
};

// The outcome of checking a set of charge settings.
struct [[nodiscard]] ChargingCheck {
  // The state to apply; nothing when the settings are not usable.
  std::shared_ptr<const ChargeState> state;
  // The table's load when it failed (its message comes before 402).
  TariffLoadStatus loadStatus = TariffLoadStatus::Ok;
  std::vector<uint32_t> errorLines;

  bool ok() const { return state != nullptr; }
  // The table loader's message (397, 399, 401), empty when the table did
  // not fail.
  std::string LoaderMessage(Language language) const;
};

// Builds the state for `settings` (loading the table when table charging is
// on) without touching any live state.
ChargingCheck CheckCharging(const ChargeSettings& settings);

class CChargeData {
 public:
  // The set-up has run and succeeded since the last Reset.
  bool Loaded() const;
  // Everything off, not loaded.
  void Reset();
  // Makes `state` the live state in one step.
  void Apply(std::shared_ptr<const ChargeState> state);
  // The live state; nothing when not loaded.
  std::shared_ptr<const ChargeState> State() const;

  int MaskLength() const { return maskLength_.load(std::memory_order_relaxed); }
  void SetMaskLength(int length) { maskLength_.store(length < 0 ? -1 : length); }

  // Sets the record's cost from the live state.
  void ComputeCost(CChargeEntry& record, const OwnerNumberFn& ownerNumber) const;
  // The same with the owner's number from the extensions container.
  void ComputeCost(CChargeEntry& record, const CExtInfo& extensions) const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ChargeState> state_;
  std::atomic<int> maskLength_{-1};
};

// Sets charging up from the stored settings: on success the new state is
// live and the mask length set; on failure the live state is as it was.
ChargingCheck SetUpCharging(CChargeData& data, const SettingsStore& store);

}  // namespace zy
