// The tariff table: parsing a 1 MiB table file, and costing 100,000 call
// records against 20,000 prefixes (and against 10, the baseline).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "accounting/ChargeData.h"
#include "accounting/TariffTable.h"

namespace {

// Draws one value from `rng` per digit, so with a fixed seed the sequence of strings is the same
// on every run.
std::string Digits(std::mt19937& rng, int length) {
  std::uniform_int_distribution<int> digit(0, 9);
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>('0' + digit(rng));
  return s;
}

// A table of `prefixes` prefixes, four a class, each class with three bands
// (day, night, holidays); a dozen holidays.
std::string MakeTable(int prefixes) {
  // The fixed seed makes equal `prefixes` counts give byte-identical tables, so runs can be
  // compared.
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> length(2, 8);
  std::string table = "Tipo;Nome;Prefissi;;;;;;\n";
  // Rounds up to whole classes of four. For example, 21,500 gives 5,375 full classes, while 10
  // gives 3 classes whose last holds only 2 prefixes, because `made` stops the inner loop.
  const int classes = (prefixes + 3) / 4;
  for (int c = 0, made = 0; c < classes; ++c) {
    // Only every tenth class (c = 9, 19, …) starts with 1. With the 10-prefix baseline, classes
    // 0–2 all start with 0.
    table += (c % 10 == 9 ? "1;Classe " : "0;Classe ") + std::to_string(c) + ";";
    for (int p = 0; p < 4 && made < prefixes; ++p, ++made) {
      table += (p ? "," : "") + Digits(rng, length(rng));
    }
    table += "\n";
  }
  // The band lines refer to classes by the same "Classe N" name, and they come after every class
  // line.
  for (int c = 0; c < classes; ++c) {
    const std::string name = "Classe " + std::to_string(c);
    table += "2;" + name + ";giorno;08.00;18.30;LU MA ME GI VE;600;1500\n";
    table += "2;" + name + ";notte;18.30;08.00;LU MA ME GI VE SA DO;600;800\n";
    table += "2;" + name + ";festivi;00.00;23.59;FE;0;500\n";
  }
  // One line for each m from 1 to 12, with m in both trailing fields.
  for (int m = 1; m <= 12; ++m)
    table += "3;Festa;;;;;;;" + std::to_string(m) + ";" + std::to_string(m) + "\n";
  return table;
}

// About 1 MiB: 21,500 prefixes in classes of four, three bands each.
void BM_ParseTable1MiB(benchmark::State& state) {
  // The table is built once, outside the timed loop, so only parsing is measured.
  std::string table = MakeTable(21500);
  for (auto _ : state) {
    zy::TariffLoadResult r = zy::ParseTariffTable(table, true, true);
    benchmark::DoNotOptimize(r);
    if (!r.ok()) state.SkipWithError("the table did not parse");
  }
  // Bytes per iteration times iterations lets the report show parse throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
  state.counters["table_bytes"] = static_cast<double>(table.size());
}
BENCHMARK(BM_ParseTable1MiB)->Unit(benchmark::kMillisecond);

// Parsing and indexing together: what a set-up costs the window thread.
void BM_BuildState1MiB(benchmark::State& state) {
  std::string table = MakeTable(21500);
  zy::ChargeSettings settings;
  settings.tableCharging = settings.outgoingByTable = settings.incomingByTable = true;
  for (auto _ : state) {
    // The table is parsed again on each pass, because the previous result's table was moved into
    // the state.
    zy::TariffLoadResult r = zy::ParseTariffTable(table, true, true);
    zy::ChargeState built(settings, std::move(r.table));
    benchmark::DoNotOptimize(&built);
  }
}
BENCHMARK(BM_BuildState1MiB)->Unit(benchmark::kMillisecond);

// 100,000 outgoing and incoming records, half of them with a known prefix,
// at all hours and days of 2026, against a table of state.range(0)
// prefixes, with a 10 % markup.
void BM_Cost100kRecords(benchmark::State& state) {
  const int prefixes = static_cast<int>(state.range(0));
  zy::ChargeSettings settings;
  settings.tableCharging = settings.outgoingByTable = settings.incomingByTable = true;
  settings.percent = 10;
  // Parsing and applying happen once, before timing; only `ComputeCost` is measured.
  zy::TariffLoadResult r = zy::ParseTariffTable(MakeTable(prefixes), true, true);
  if (!r.ok()) {
    state.SkipWithError("the table did not parse");
    return;
  }
  std::vector<std::string> known;
  // Gathers the prefixes of both class lists so that records can be given numbers the table knows.
  for (const auto* classes : {&r.table.outgoingClasses, &r.table.incomingClasses}) {
    for (const auto& c : *classes) known.insert(known.end(), c.prefixes.begin(), c.prefixes.end());
  }
  zy::CChargeData data;
  data.Apply(std::make_shared<const zy::ChargeState>(settings, std::move(r.table)));

  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> pick(0, known.size() - 1);
  std::vector<zy::CChargeEntry> records(100000);
  for (size_t i = 0; i < records.size(); ++i) {
    zy::CChargeEntry& e = records[i];
    e.recordCode = zy::kChargeExternalCall;
    // Every tenth record (i = 0, 10, 20, …) is incoming.
    e.callFlags = i % 10 == 0 ? zy::kCallFlagIncoming : 0;
    e.ownerId = static_cast<uint16_t>(i % 50);
    // Odd records get a known prefix followed by 8 random digits; even ones get only the 8 digits.
    e.externalNumber = (i % 2 ? known[pick(rng)] : std::string()) + Digits(rng, 8);
    // Day stays within 1–28, so every month is valid. For example, i = 13 gives 13:13 on 14
    // February.
    e.start = zy::ChargeDateTime{2026,
                                 static_cast<uint8_t>(1 + i % 12),
                                 static_cast<uint8_t>(1 + i % 28),
                                 static_cast<uint8_t>(i % 24),
                                 static_cast<uint8_t>(i % 60),
                                 0};
    e.conversationTime = static_cast<uint32_t>(i % 600);
  }
  std::vector<std::string> owners;
  // Owner o gets known prefix o mod size plus "1". With few prefixes, owners reuse them
  // cyclically.
  for (int o = 0; o < 50; ++o) owners.push_back(known[static_cast<size_t>(o) % known.size()] + "1");
  // Owner ids run 0–49 (`i % 50`), matching the 50 entries, so the lookup stays in range.
  const zy::OwnerNumberFn owner = [&owners](uint16_t id) -> std::optional<std::string> {
    return owners[id];
  };
  int64_t priced = 0;
  for (auto _ : state) {
    // Resetting on each pass makes the "priced" counter describe a single pass over the records.
    priced = 0;
    for (zy::CChargeEntry& e : records) {
      data.ComputeCost(e, owner);
      priced += e.cost >= 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(priced);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records.size()));
  state.counters["priced"] = static_cast<double>(priced);
}
// Runs the 10-prefix baseline and the 20,000-prefix table.
BENCHMARK(BM_Cost100kRecords)->Arg(10)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
