/*
 * Builds the charge records a simulated PBX reports for calls, charges and credits, and reads an
 * account code back out of one. Every payload comes from ChargePayload: a 7-byte header (flags,
 * year minus 2000 as a signed byte, month, day, hour, minute, second) followed by NUL-terminated
 * texts, most numbers in them written by FormatHex. ChargeAccountCode relies on the text positions
 * chosen by ExternalCharge and ChargeOrCredit, so those must change together. GenerateCharges
 * draws owners, times and record kinds from a seeded generator to fill a demo list.
 */
#include "pbxsim/Charges.h"

#include <cstdio>

#include "pbxsim/Scenario.h"

namespace pbxsim {

std::vector<uint8_t> ChargePayload(uint8_t flags, const ChargeTime& s,
                                   const std::vector<std::string>& texts) {
  // The year goes through int8_t, so years 1872 to 2127 fit one byte: 2025 gives 25 and 1990 gives
  // 0xF6. The other fields are cast straight to a byte, so each must be 0..255.
  std::vector<uint8_t> p = {flags,
                            static_cast<uint8_t>(static_cast<int8_t>(s.year - 2000)),
                            static_cast<uint8_t>(s.month),
                            static_cast<uint8_t>(s.day),
                            static_cast<uint8_t>(s.hour),
                            static_cast<uint8_t>(s.minute),
                            static_cast<uint8_t>(s.second)};
  for (const auto& t : texts) {
    p.insert(p.end(), t.begin(), t.end());
    // Each text ends with its own NUL, so an empty text adds one zero byte and keeps the positions
    // of the texts after it.
    p.push_back(0);
  }
  return p;
}

ChargeRecord InternalCharge(uint16_t owner, const ChargeTime& start, const std::string& party,
                            uint32_t conversation, uint32_t total) {
  return {owner, code::kChargeInternal,
          ChargePayload(0, start, {"", party, "0", "", FormatHex(conversation), FormatHex(total)})};
}

ChargeRecord ExternalCharge(uint16_t owner, const ChargeTime& start, const std::string& number,
                            uint32_t conversation, uint32_t total, uint32_t pulses,
                            uint16_t accountCode, uint16_t trunkLine,
                            const std::string& trunkName) {
  // A number starting with '<' sets flag bit 0; GenerateCharges builds such numbers with no pulses
  // and account code 0.
  const uint8_t flags = !number.empty() && number[0] == '<' ? 1 : 0;
  // The account code is text 8 here, counting from 0; ChargeAccountCode reads that position.
  return {owner, code::kChargeExternal,
          ChargePayload(
              flags, start,
              {"", "0", "0", FormatHex(trunkLine), "", FormatHex(conversation), FormatHex(total),
               FormatHex(pulses), FormatHex(accountCode), number, trunkName, ""})};
}

ChargeRecord ChargeOrCredit(uint16_t owner, const ChargeTime& start, bool credit,
                            const std::string& extensionText, int64_t amount,
                            uint16_t accountCode) {
  // A negative amount is written as '-' and the hex of its magnitude: -300 gives "-12C".
  const std::string a = amount < 0 ? "-" + FormatHex(static_cast<uint64_t>(-amount))
                                   : FormatHex(static_cast<uint64_t>(amount));
  return {owner, credit ? code::kChargeCredit : code::kChargeCharge,
          ChargePayload(0, start, {extensionText, a, FormatHex(accountCode)})};
}

ChargeRecord AssignedCharge(uint16_t owner, const ChargeTime& time,
                            const std::string& extensionText, uint16_t chargeCode, uint16_t price,
                            uint8_t quantity, uint8_t sign) {
  // Example: quantity 3 at price 150 gives 450, written "1C2". Sign 0 makes a credit and any other
  // sign a charge, and the charge code fills the account code text.
  const int64_t amount = int64_t{quantity} * int64_t{price};
  return ChargeOrCredit(owner, time, sign == 0, extensionText, amount, chargeCode);
}

// Walks the NUL-terminated texts after the 7-byte header to the account code text (index 8 for
// external, 2 for charge or credit) and parses it as 1 to 4 hex digits. Any other code, a missing
// or unterminated text, an empty or longer text or a non-hex character gives nullopt.
std::optional<uint16_t> ChargeAccountCode(const ChargeRecord& r) {
  size_t index;
  if (r.code == code::kChargeExternal) {
    index = 8;
  } else if (r.code == code::kChargeCharge || r.code == code::kChargeCredit) {
    index = 2;
  } else {
    return std::nullopt;
  }
  size_t at = 7;
  for (size_t i = 0; at < r.payload.size(); ++i) {
    size_t end = at;
    while (end < r.payload.size() && r.payload[end] != 0) ++end;
    // A text with no closing NUL is not read.
    if (end >= r.payload.size()) return std::nullopt;
    if (i == index) {
      if (end == at || end - at > 4) return std::nullopt;
      uint32_t v = 0;
      for (size_t k = at; k < end; ++k) {
        const char c = static_cast<char>(r.payload[k]);
        int d;
        if (c >= '0' && c <= '9') {
          d = c - '0';
        } else if (c >= 'A' && c <= 'F') {
          d = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
          d = c - 'a' + 10;
        } else {
          return std::nullopt;
        }
        v = v * 16 + static_cast<uint32_t>(d);
      }
      // Four hex digits at most, so the cast to 16 bits keeps the whole value; "1F" gives 31.
      return static_cast<uint16_t>(v);
    }
    at = end + 1;
  }
  return std::nullopt;
}

// The same owners, count and seed give the same list, as long as the order of the pick calls below
// stays the same. No owners or a count of 0 or less gives an empty list.
std::vector<ChargeRecord> GenerateCharges(
    const std::vector<std::pair<uint16_t, std::string>>& owners, int count, uint32_t seed) {
  std::vector<ChargeRecord> out;
  if (owners.empty() || count <= 0) return out;
  out.reserve(static_cast<size_t>(count));
  std::mt19937 rng(seed);
  // pick(n) is a value in 0..n-1, taken by modulo of the generator's 32-bit output.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Prefixes the demo tariff prices: city, long distance, mobile,
  // international, free numbers.
  static const char* const kPrefixes[] = {"02", "0471", "347", "0044", "800"};
  for (int i = 0; i < count; ++i) {
    const auto& [id, number] = owners[static_cast<size_t>(pick(static_cast<int>(owners.size())))];
    ChargeTime t;
    t.month = 1 + pick(12);
    // Days come from a non-leap table, so February never gets a 29th. Only month to second are
    // set; the year keeps ChargeTime's default.
    t.day = 1 + pick(kDays[t.month - 1]);
    t.hour = pick(24);
    t.minute = pick(60);
    t.second = pick(60);
    // kind 0..99 picks the record: below 60 an external call, 60..74 an external with a '<' number
    // and no pulses, 75..89 an internal call to a random owner, 90..94 a charge and 95..99 a
    // credit.
    const int kind = pick(100);
    const uint32_t conv = static_cast<uint32_t>(pick(1800));
    // The total is the conversation time plus 0..39, never less than it.
    const uint32_t total = conv + static_cast<uint32_t>(pick(40));
    char digits[16];
    // Seven zero-padded digits: 42 becomes "0000042".
    std::snprintf(digits, sizeof digits, "%07d", pick(10000000));
    const std::string outside = std::string(kPrefixes[pick(5)]) + digits;
    if (kind < 60) {
      // Pulses round the conversation up to whole minutes: 61 seconds gives 2, 0 gives 0.
      out.push_back(ExternalCharge(id, t, outside, conv, total, (conv + 59) / 60,
                                   static_cast<uint16_t>(pick(20)), 1 + pick(4) % 4));
    } else if (kind < 75) {
      out.push_back(ExternalCharge(id, t, "<" + outside, conv, total, 0, 0, 1 + pick(4)));
    } else if (kind < 90) {
      const auto& party = owners[static_cast<size_t>(pick(static_cast<int>(owners.size())))];
      out.push_back(InternalCharge(id, t, party.second, conv, total));
    } else {
      out.push_back(ChargeOrCredit(id, t, kind >= 95, number, 50 + pick(5000),
                                   static_cast<uint16_t>(pick(20))));
    }
  }
  return out;
}

}  // namespace pbxsim
