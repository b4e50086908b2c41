/*
 * Implements the tariff subcommands, which run without the PBX link. check loads a tariff table
 * file and prints its classes, bands and holidays. cost builds one external call record and prices
 * it with the charge settings. mask prints numbers masked with the stored mask length. With no
 * settings store, NoSettings stands in so that cost, mask and the login's charge step run the same
 * code either way.
 */
#include "TariffCommands.h"

#include <cstdio>
#include <optional>

#include "accounting/ChargeData.h"
#include "accounting/ChargingLoginStep.h"
#include "accounting/TariffTable.h"
#include "base/Cp1252.h"

namespace zy::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// A store without any setting, where the client has no settings backend.
class NoSettings final : public SettingsStore {
 public:
  // Every read finds nothing and every write fails through ValueSetFailed, so callers see an empty
  // store that cannot be filled.
  std::optional<std::string> ReadText(SettingsRoot, std::string_view,
                                      std::string_view) const override {
    return std::nullopt;
  }
  SettingsWriteResult WriteText(SettingsRoot, std::string_view, std::string_view valueName,
                                std::string_view) override {
    return ValueSetFailed(valueName);
  }
  std::optional<std::uint32_t> ReadNumber(SettingsRoot, std::string_view,
                                          std::string_view) const override {
    return std::nullopt;
  }
  SettingsWriteResult WriteNumber(SettingsRoot, std::string_view, std::string_view valueName,
                                  std::uint32_t) override {
    return ValueSetFailed(valueName);
  }
};

const SettingsStore& StoreOrNone(const SettingsStore* store) {
  // One shared instance, built on first use and kept for the process.
  static const NoSettings none;
  return store ? *store : none;
}

void Print(const std::string& cp1252) { std::printf("%s\n", Cp1252ToUtf8(cp1252).c_str()); }

int Usage() {
  std::fputs(kTariffUsage, stderr);
  return kExitUsage;
}

// Joined with commas and no spaces: {"0","00"} gives "0,00"; an empty list gives "".
std::string Prefixes(const std::vector<std::string>& prefixes) {
  std::string joined;
  for (size_t i = 0; i < prefixes.size(); ++i) {
    if (i > 0) joined += ',';
    joined += prefixes[i];
  }
  return joined;
}

// args[0] is "check", so scanning starts at 1. Flags may come in any order; only the first
// non-flag word is the file, and a second word or any other "--" word is a usage error.
int Check(const std::vector<std::string>& args) {
  std::optional<std::string> file;
  bool out = false, in = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--out") {
      out = true;
    } else if (args[i] == "--in") {
      in = true;
    } else if (!file && args[i].rfind("--", 0) != 0) {
      file = args[i];
    } else {
      return Usage();
    }
  }
  if (!file) return Usage();
  // Neither flag selects both directions.
  if (!out && !in) out = in = true;
  const TariffLoadResult load = LoadTariffTable(*file, out, in);
  if (!load.ok()) {
    Print(load.Message(Language::Italian));
    return kExitRefused;
  }
  const TariffTable& t = load.table;
  // Outgoing before incoming, both for the classes and again for the bands.
  for (const auto* classes : {&t.outgoingClasses, &t.incomingClasses}) {
    for (const CPrefix& c : *classes) {
      Print("class " + std::to_string(c.classId) + (c.incoming ? " in " : " out ") + c.name + " " +
            Prefixes(c.prefixes));
    }
  }
  for (const auto* bands : {&t.outgoingBands, &t.incomingBands}) {
    for (const CCharge& b : *bands) {
      // start and end hold the hour in the high byte and the minute in the low byte: 0x081E prints
      // as 08.30.
      std::printf("band %u %s %02u.%02u-%02u.%02u 0x%02x %u %u\n", b.classId,
                  b.incoming ? "in" : "out", b.start >> 8, b.start & 0xFFu, b.end >> 8,
                  b.end & 0xFFu, b.dayMask, b.fixed, b.rate);
    }
  }
  for (const CHoliday& h : t.holidays) std::printf("holiday %02u/%02u\n", h.day, h.month);
  return kExitOk;
}

// Whole decimal text up to `max`.
std::optional<uint64_t> Decimal(const std::string& text, uint64_t max) {
  // At most 19 digits keeps the value below 2^64, so the loop cannot overflow; signs, spaces and
  // empty text are refused.
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

// YYYY-MM-DDTHH:MM, taken as written (an impossible date stays one).
std::optional<ChargeDateTime> StartTime(const std::string& text) {
  // In YYYY-MM-DDTHH:MM the separators sit at indexes 4, 7, 10 and 13; the fields are only checked
  // as digits, so month 13 or day 00 pass through.
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':') {
    return std::nullopt;
  }
  const auto y = Decimal(text.substr(0, 4), 9999);
  const auto mo = Decimal(text.substr(5, 2), 99);
  const auto d = Decimal(text.substr(8, 2), 99);
  const auto h = Decimal(text.substr(11, 2), 99);
  const auto mi = Decimal(text.substr(14, 2), 99);
  if (!y || !mo || !d || !h || !mi) return std::nullopt;
  ChargeDateTime t;
  t.year = static_cast<int>(*y);
  t.month = static_cast<uint8_t>(*mo);
  t.day = static_cast<uint8_t>(*d);
  t.hour = static_cast<uint8_t>(*h);
  t.minute = static_cast<uint8_t>(*mi);
  return t;
}

// Prints the loader's message and 402 when the stored settings do not set
// charging up.
bool SetUp(CChargeData& data, const SettingsStore* store) {
  // The same printer serves both of the step's message callbacks.
  auto print = [](const std::string& text) { Print(text); };
  return ChargingLoginStep(data, StoreOrNone(store), Language::Italian, print, print);
}

// Every option except --incoming takes the next word as its value; a missing value, an unknown
// option or a bad number is a usage error.
int Cost(const std::vector<std::string>& args, const SettingsStore* store) {
  CChargeEntry record;
  record.recordCode = kChargeExternalCall;
  std::optional<std::string> number, ownerNumber;
  std::optional<ChargeDateTime> start;
  std::optional<uint64_t> seconds;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--incoming") {
      record.callFlags |= kCallFlagIncoming;
      continue;
    }
    if (i + 1 >= args.size()) return Usage();
    const std::string& v = args[++i];
    if (a == "--number") {
      number = Utf8ToCp1252(v);
    } else if (a == "--owner-number") {
      ownerNumber = Utf8ToCp1252(v);
    } else if (a == "--start") {
      if (!(start = StartTime(v))) return Usage();
    } else if (a == "--seconds") {
      // Capped at UINT32_MAX because the record's times are 32-bit.
      if (!(seconds = Decimal(v, UINT32_MAX))) return Usage();
    } else if (a == "--pulses") {
      const auto p = Decimal(v, UINT32_MAX);
      if (!p) return Usage();
      record.pulses = static_cast<uint32_t>(*p);
    } else {
      return Usage();
    }
  }
  if (!number || !start || !seconds) return Usage();
  // Checked after the loop, so --owner-number may come before --incoming; without --incoming it is
  // refused.
  if (ownerNumber && !record.Incoming()) return Usage();
  record.externalNumber = *number;
  record.start = *start;
  record.conversationTime = static_cast<uint32_t>(*seconds);
  // The total time is set equal to the conversation time.
  record.totalTime = record.conversationTime;

  CChargeData data;
  // Charging must be set up from the settings before pricing; on failure the step has already
  // printed its messages.
  if (!SetUp(data, store)) return kExitRefused;
  // The owner lookup ignores the id it is given and returns the --owner-number text, or nothing.
  data.ComputeCost(record, [&ownerNumber](uint16_t) { return ownerNumber; });
  // Two sentinel costs print as words; otherwise the cost is in ten-thousandths, so 2500 is a
  // quarter of a unit.
  if (record.cost == kCostNotComputed) {
    std::puts("none");
  } else if (record.cost == kCostNoTariff) {
    std::puts("???");
  } else {
    std::printf("%d\n", record.cost);
  }
  return kExitOk;
}

int Mask(const std::vector<std::string>& args, const SettingsStore* store) {
  if (args.size() < 2) return Usage();
  // With no store this reads from NoSettings.
  const int length = ReadMaskLength(StoreOrNone(store));
  for (size_t i = 1; i < args.size(); ++i) Print(MaskNumber(Utf8ToCp1252(args[i]), length));
  return kExitOk;
}

}  // namespace

const char* const kTariffUsage =
    "usage: zyphone-cli tariff check FILE [--out] [--in]\n"
    "         the classes, bands and holidays of a tariff table (neither flag: both\n"
    "         directions charged), or its error message\n"
    "       zyphone-cli tariff cost --number N --start YYYY-MM-DDTHH:MM --seconds D\n"
    "         [--pulses P] [--incoming [--owner-number N]]\n"
    "         the cost of a call with the stored charge settings (ten-thousandths),\n"
    "         none (not computed) or ??? (no tariff applies)\n"
    "       zyphone-cli tariff mask TEXT...   the numbers as the stored masking shows them\n";

int RunTariff(const std::vector<std::string>& args, const SettingsStore* store) {
  // Dispatches on the first word; check needs no store.
  if (args.empty()) return Usage();
  if (args[0] == "check") return Check(args);
  if (args[0] == "cost") return Cost(args, store);
  if (args[0] == "mask") return Mask(args, store);
  return Usage();
}

bool ChargingStepForLogin(const SettingsStore* store) {
  // A throwaway CChargeData: only the step's success and printed messages matter here.
  CChargeData data;
  return SetUp(data, store);
}

}  // namespace zy::cli
