// One charge record of the PBX: an internal or external call of an
// extension, or a charge or credit assigned to it, with the cost the tariff
// computes for it.
//
// The records are parsed from the PBX's frames and kept in arrival order by
// the charge container; this header gives their fields and the two cost
// markers.
//
// Threading: a plain value; whoever holds a record owns it. The receive
// thread fills a record and costs it before handing it on.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace zy {

// Costs are integers in ten-thousandths of the currency unit, or one of
// these markers.
inline constexpr int32_t kCostNotComputed = std::numeric_limits<int32_t>::min();  // shown empty
inline constexpr int32_t kCostNoTariff = kCostNotComputed + 1;                    // shown "???"

// Record codes.
inline constexpr uint16_t kChargeInternalCall = 0xFE07;
inline constexpr uint16_t kChargeExternalCall = 0xFE08;
inline constexpr uint16_t kChargeCharge = 0xFE34;
inline constexpr uint16_t kChargeCredit = 0xFE35;

// Bit 0 of the call flags: an incoming call.
inline constexpr uint8_t kCallFlagIncoming = 0x01;

// No transfer target: every record keeps this value.
inline constexpr uint16_t kNoTransferTarget = 0x7FFF;

// A local date and time exactly as the PBX wrote it (year = 2000 + a signed
// byte); nothing is converted through a time zone. The fields are kept as
// received, so an impossible date (month 13, 31 April, hour 25) stays
// visible as such.
struct ChargeDateTime {
  int year = 2000;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  bool operator==(const ChargeDateTime&) const = default;
};

// Whether the date names a real day and the time a real minute of it
// (seconds up to 59).
bool IsValidChargeDateTime(const ChargeDateTime& t);

// The weekday of a valid date, Sunday 0 to Saturday 6 (proleptic Gregorian
// calendar).
int WeekdayOf(const ChargeDateTime& t);

struct CChargeEntry {
  uint8_t callFlags = 0;
  uint16_t ownerId = 0;
  uint16_t recordCode = 0;
  uint16_t transferTarget = kNoTransferTarget;
  uint16_t trunkLine = 0;
  uint16_t accountCode = 0;
  uint32_t pulses = 0;
  std::string trunkName;
  std::string externalNumber;  // a first '<' marks an incoming call
  std::string partyExtension;
  std::string extensionText;
  int64_t amount = 0;  // charges and credits, in hundredths (a credit negated)
  int32_t cost = kCostNotComputed;
  uint32_t conversationTime = 0;  // seconds
  uint32_t totalTime = 0;         // seconds
  ChargeDateTime start;
  std::array<std::string, 10> columnTexts;

  bool Incoming() const { return (callFlags & kCallFlagIncoming) != 0; }
};

}  // namespace zy
