// The PBX's table of auxiliary charges (minibar, laundry, WiFi fees and the
// like): one data-memory record of parameter 0x2E01 per charge, whose owner
// without bit 8 is the charge code and whose value holds the unit price in
// cents (hexadecimal text) and the description, each NUL-terminated.
//
// A unit price of 0 is a free-price item whose amount is typed in. A record
// whose price is not hexadecimal or does not fit 16 bits is no charge at
// all (it would otherwise turn into a free-price item) and is skipped.
//
// The process-wide table is read by the charge assignment dialog, the
// command-line client and the check-in dialog (the WiFi plan prices, codes
// 90 and up).
//
// Threading: ParseAuxchRecord is a pure function (any thread). Load runs
// synchronous link requests (the window thread; one owner thread in the
// command-line client); Snapshot, FindByCode, Size and IsLoaded from any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/Container.h"

namespace zy {

class LinkClient;

// Data-memory parameter of the auxiliary charge records.
inline constexpr uint16_t kParamAuxCharge = 0x2E01;
// The owner bit that the charge code leaves out.
inline constexpr uint16_t kAuxOwnerBit = 0x0100;

struct CAuxchEntry {
  uint16_t code = 0;
  uint16_t unitPrice = 0;  // cents; 0 = free price
  std::string description;
  int32_t quantity = 0;
  int32_t total = 0;  // cents
  bool FreePrice() const { return unitPrice == 0; }
  bool operator==(const CAuxchEntry&) const = default;
};

// One record from its owner and value; nothing when the price text is
// missing, empty, not hexadecimal or above 0xFFFF. The description is the
// second text (empty when there is none), bytes as received.
std::optional<CAuxchEntry> ParseAuxchRecord(uint16_t owner, std::string_view value);

class CAuxchInfo : public CLoadedList<CAuxchEntry> {
 public:
  // Empties the table, forgets every cached 0x2E01 record (so charges the
  // PBX has deleted since do not come back from the cache), reads the range
  // and takes every record in cache order, skipping those ParseAuxchRecord
  // refuses. False (and the table empty, not loaded) when the range read
  // fails. Always reads: quantities and totals start at 0.
  [[nodiscard]] bool Load(LinkClient& link);
  // The first charge with the code, copied.
  std::optional<CAuxchEntry> FindByCode(uint16_t code) const;
  // Records skipped by the last Load.
  size_t Skipped() const { return skipped_; }

 private:
  size_t skipped_ = 0;
};

}  // namespace zy
