// Charge records that a simulated PBX keeps per extension: internal calls
// (0xFE07), external calls with their pulses (0xFE08), charges (0xFE34) and
// credits (0xFE35). 0xFE16 asks for an extension's records, 0xFE17 for an
// account code's; param2 3 removes what was sent.
//
// A payload is 7 bytes (call flags, year - 2000, month, day, hour, minute,
// second) and then NUL-terminated texts, numbers in upper-case hexadecimal.
//
// Threading: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pbxsim {

namespace code {
inline constexpr uint16_t kChargeInternal = 0xFE07;
inline constexpr uint16_t kChargeExternal = 0xFE08;
inline constexpr uint16_t kChargeCharge = 0xFE34;
inline constexpr uint16_t kChargeCredit = 0xFE35;
inline constexpr uint16_t kChargesOfExtension = 0xFE16;
inline constexpr uint16_t kChargesOfAccount = 0xFE17;
inline constexpr uint16_t kChargeAssignment = 0xFE28;
}  // namespace code

struct ChargeTime {
  int year = 2026;  // 1872..2127 (a signed byte above 2000)
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct ChargeRecord {
  uint16_t owner = 0;  // the extension's object id (the frame's subject)
  uint16_t code = code::kChargeExternal;
  std::vector<uint8_t> payload;
};

// How the simulator charges the calls it plays. A finished call between
// extensions leaves 0xFE07; a call with an outside number (one of the
// directory, one dialled with the trunk prefix, an incoming caller that is
// neither an extension nor a service) leaves 0xFE08, outgoing ones with one
// pulse per started pulse period of conversation. Calls to the PBX's own
// services are not charged. Without a trunk prefix (the default) numbers
// are not taken outside by their prefix.
struct ChargePlan {
  std::string trunkPrefix;
  int pulsePeriodSec = 60;
  uint16_t trunkLine = 1;
  std::string trunkName = "Linea 1";
};

std::vector<uint8_t> ChargePayload(uint8_t flags, const ChargeTime& start,
                                   const std::vector<std::string>& texts);
ChargeRecord InternalCharge(uint16_t owner, const ChargeTime& start, const std::string& party,
                            uint32_t conversation, uint32_t total);
// A number beginning with '<' is an incoming call (call flags bit 0 set).
ChargeRecord ExternalCharge(uint16_t owner, const ChargeTime& start, const std::string& number,
                            uint32_t conversation, uint32_t total, uint32_t pulses,
                            uint16_t accountCode, uint16_t trunkLine = 1,
                            const std::string& trunkName = "Linea 1");
// A charge (or, with `credit`, a credit) in hundredths; a negative amount
// is written with a '-'.
ChargeRecord ChargeOrCredit(uint16_t owner, const ChargeTime& start, bool credit,
                            const std::string& extensionText, int64_t amount, uint16_t accountCode);
// What the PBX keeps for a charge assignment (0xFE28) to an extension: a
// charge (sign 1) or a credit (sign 0) of quantity × price cents with the
// charge code as its account code, at `time`.
ChargeRecord AssignedCharge(uint16_t owner, const ChargeTime& time,
                            const std::string& extensionText, uint16_t chargeCode, uint16_t price,
                            uint8_t quantity, uint8_t sign);
// The account code a record is selected by with 0xFE17 (external calls,
// charges and credits whose code field reads).
std::optional<uint16_t> ChargeAccountCode(const ChargeRecord& record);

// `count` records (seeded) for the owners given as (id, number): external
// calls out and in, internal calls, charges and credits, over the year 2026,
// to numbers that the demo tariff prices.
std::vector<ChargeRecord> GenerateCharges(
    const std::vector<std::pair<uint16_t, std::string>>& owners, int count, uint32_t seed);

}  // namespace pbxsim
