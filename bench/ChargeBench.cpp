// Charge records: 100,000 records sent by the simulator, from the request
// to the panel's rows with costs and texts, against the same frames into a
// receiver that drops them; refiltering and resorting the panel's view of
// them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/ChargeText.h"
#include "accounting/ChargeView.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace {

constexpr int kRecords = 100000;
// The owner's id, given number "201" in MakeScenario, and the only item asked for in the request.
constexpr uint16_t kOwner = 0x0011;

pbxsim::Scenario MakeScenario() {
  pbxsim::Scenario s = pbxsim::Scenario::Generate(100);
  for (auto& e : s.MutableExtensions()) e.grants.operatorFlag = true;
  // Every record belongs to one extension, so one request brings them all.
  for (auto& r : pbxsim::GenerateCharges({{kOwner, "201"}}, kRecords, 7)) s.AddCharge(r);
  return s;
}

struct Rig {
  // Without handlers nothing is registered on the link, so the incoming frames go to the
  // dispatcher and are dropped; this is the baseline's receiver.
  explicit Rig(bool withHandlers) : sim(MakeScenario()) {
    if (withHandlers && !zy::RegisterChargeHandlers(link, info, charging, extensions)) return;
    if (!sim.Start(0)) return;
    link.SetPbxAddress("127.0.0.1", sim.Port());
    if (!link.OpenLink()) return;
    zy::SessionFlags flags;
    zy::LoginParams p;
    p.extension = "200";
    p.password = "1234";
    // The extension list is loaded after login, because the column texts in the panel bench look
    // up extensions in it.
    if (!zy::Login(link, p, flags).ok || !extensions.Load(link)) return;
    // Pulse charging at a unit price of 1200, shared as a const state, so the arriving records are
    // costed with these settings.
    zy::ChargeSettings settings;
    settings.pulseCharging = true;
    settings.unitPrice = 1200;
    charging.Apply(std::make_shared<const zy::ChargeState>(settings, zy::TariffTable{}));
    ready = true;
  }
  ~Rig() {
    link.Close();
    sim.Stop();
  }
  zy::CChargeInfo info;
  zy::CChargeData charging;
  zy::CExtInfo extensions;
  zy::LinkClient link;
  pbxsim::Simulator sim;
  bool ready = false;
};

// Request, records parsed and costed on arrival, texts computed, the view
// built (filter, totals, sort): what the panel shows.
void BM_RecordsToPanelRows(benchmark::State& state) {
  Rig rig(true);
  if (!rig.ready) return state.SkipWithError("no simulator session");
  const std::vector<uint16_t> items = {kOwner};
  for (auto _ : state) {
    std::vector<zy::CChargeEntry> records;
    if (!zy::RequestChargeRecords(rig.link, rig.info, zy::ChargeMode::kPerExtension, items, false,
                                  records)) {
      return state.SkipWithError("request failed");
    }
    for (auto& r : records) zy::ComputeChargeColumnTexts(r, rig.extensions, -1);
    zy::ChargeView view(std::move(records));
    // The row count must equal every generated record; a shortfall means frames were lost or
    // dropped by the view.
    if (view.RowCount() != kRecords) return state.SkipWithError("records missing");
    benchmark::DoNotOptimize(view.TotalCostText());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsToPanelRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same request and frames, dropped by the dispatcher.
void BM_RecordsIntoBareReceiver(benchmark::State& state) {
  Rig rig(false);
  if (!rig.ready) return state.SkipWithError("no simulator session");
  for (auto _ : state) {
    if (!zy::RequestStoredRecords(rig.link, kOwner, false)) {
      return state.SkipWithError("request failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsIntoBareReceiver)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 owners, ids 0x10 to 0x73 with numbers "200" to "299", spread the records; records that fail
// to parse are skipped, so the view can hold fewer than 100,000.
std::unique_ptr<zy::ChargeView> MakeView() {
  std::vector<std::pair<uint16_t, std::string>> owners;
  for (int i = 0; i < 100; ++i) owners.emplace_back(0x10 + i, std::to_string(200 + i));
  std::vector<zy::CChargeEntry> records;
  records.reserve(kRecords);
  for (const auto& c : pbxsim::GenerateCharges(owners, kRecords, 11)) {
    auto p = zy::ParseChargeRecord(c.code, c.owner, c.payload.data(), c.payload.size());
    if (!p.record) continue;
    // The cost is set directly as pulses × unit price; 3 pulses gives 3600.
    p.record->cost = static_cast<int32_t>(p.record->pulses * 1200);
    // An empty extension table: the texts are computed with no extension names to look up.
    zy::CExtInfo none;
    zy::ComputeChargeColumnTexts(*p.record, none, -1);
    records.push_back(std::move(*p.record));
  }
  return std::make_unique<zy::ChargeView>(std::move(records));
}

void BM_Refilter100k(benchmark::State& state) {
  auto view = MakeView();
  zy::ChargeFilter a;
  a.flags = zy::kFilterPrefixes | zy::kFilterTime;
  a.prefixes = "02;0471";
  a.from = zy::ChargeDateTime{2026, 1, 1, 22, 0, 0};
  a.to = zy::ChargeDateTime{2026, 1, 1, 6, 0, 0};
  const zy::ChargeFilter none;
  bool flip = false;
  // Filter a and no filter alternate, so every iteration changes the filter.
  for (auto _ : state) {
    view->SetFilter((flip = !flip) ? a : none);
    benchmark::DoNotOptimize(view->RowCount());
  }
}
BENCHMARK(BM_Refilter100k)->Unit(benchmark::kMillisecond);

void BM_Resort100k(benchmark::State& state) {
  auto view = MakeView();
  int column = 0;
  for (auto _ : state) {
    view->ClickColumn(column);  // text, trunk, number, ... in turn
    // Ten columns in turn, so the same column comes back only every tenth iteration.
    column = (column + 1) % 10;
    benchmark::DoNotOptimize(view->RowCount());
  }
}
BENCHMARK(BM_Resort100k)->Unit(benchmark::kMillisecond);

}  // namespace
