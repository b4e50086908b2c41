// Arbitrary bytes as a tariff table file (the first byte picks the charged
// directions), and records costed against whatever state it gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "accounting/ChargeData.h"
#include "accounting/TariffTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool outgoing = data[0] & 1;
  const bool incoming = data[0] & 2;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  zy::TariffLoadResult r = zy::ParseTariffTable(text, outgoing, incoming);
  (void)r.Message(zy::Language::Italian);
  (void)r.Message(zy::Language::English);

  // Cost against the result, a partly filled table included: numbers made
  // of the input's prefixes and of its own bytes, at the holidays and hours
  // the input names.
  zy::ChargeSettings settings;
  settings.tableCharging = true;
  settings.outgoingByTable = outgoing;
  settings.incomingByTable = incoming;
  settings.percent = data[0] >> 2;
  settings.pulseCharging = data[0] & 0x80;
  settings.unitPrice = settings.pulseCharging ? 2147483647 : -1;
  std::vector<std::string> numbers{std::string(text.substr(0, 24)), ""};
  for (const auto* classes : {&r.table.outgoingClasses, &r.table.incomingClasses}) {
    for (const auto& c : *classes) {
      for (const auto& p : c.prefixes) numbers.push_back(p + "123");
    }
  }
  std::vector<zy::ChargeDateTime> times{{2026, 2, 29, 12, 0, 0}, {2028, 2, 29, 23, 59, 0}};
  for (const auto& h : r.table.holidays) times.push_back({2026, h.month, h.day, 0, 0, 0});
  for (const auto* bands : {&r.table.outgoingBands, &r.table.incomingBands}) {
    for (const auto& b : *bands) {
      times.push_back({2026, 12, 14, static_cast<uint8_t>(b.start >> 8),
                       static_cast<uint8_t>(b.start & 0xFF), 0});
    }
  }
  const zy::ChargeState state(settings, std::move(r.table));
  size_t budget = 4096;
  for (const auto& n : numbers) {
    for (const auto& t : times) {
      if (budget-- == 0) return 0;
      zy::CChargeEntry e;
      e.externalNumber = n;
      e.start = t;
      e.conversationTime = static_cast<uint32_t>(budget * 2654435761u);
      e.pulses = budget % 3 == 0 ? 0 : static_cast<uint32_t>(budget);
      e.callFlags = budget % 2;
      const int32_t cost = state.Cost(e, [&n](uint16_t) { return std::optional<std::string>(n); });
      if (cost < 0 && cost != zy::kCostNotComputed && cost != zy::kCostNoTariff) __builtin_trap();
    }
  }
  return 0;
}
