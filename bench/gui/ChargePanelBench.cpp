// The charge panel with 100,000 records sent by the simulator, on the
// offscreen platform: from the request to the panel shown with its rows,
// costs and totals (goal under 1 s), against the same request and frames
// into a receiver that drops them, in the same run; then a new filter and a
// header click on the panel's model at 100,000 rows, each up to the table
// painted again (goal under 100 ms each).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <memory>
#include <vector>

#include "OffscreenApp.h"
#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "accounting/ChargeView.h"
#include "accounting/gui/PchrgDlg.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

constexpr int kRecords = 100000;
constexpr uint16_t kOwner = 0x0011;

pbxsim::Scenario MakeScenario() {
  pbxsim::Scenario s = pbxsim::Scenario::Generate(100);
  for (auto& e : s.MutableExtensions()) e.grants.operatorFlag = true;
  // Every record belongs to one extension, so one request brings them all.
  for (auto& r : pbxsim::GenerateCharges({{kOwner, "201"}}, kRecords, 7)) s.AddCharge(r);
  return s;
}

// A logged-in operator session against the simulator; with handlers the
// records are parsed and costed on arrival, without them the dispatcher
// drops the frames.
struct Rig {
  explicit Rig(bool withHandlers) : sim(MakeScenario()) {
    OffscreenApp();
    if (withHandlers && !RegisterChargeHandlers(link, info, charging, extensions)) return;
    if (!sim.Start(0)) return;
    link.SetPbxAddress("127.0.0.1", sim.Port());
    if (!link.OpenLink()) return;
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1234";
    if (!Login(link, p, flags).ok || !extensions.Load(link)) return;
    ChargeSettings settings;
    settings.pulseCharging = true;
    settings.unitPrice = 1200;
    charging.Apply(std::make_shared<const ChargeState>(settings, TariffTable{}));
    ready = true;
  }
  ~Rig() {
    link.Close();
    sim.Stop();
  }
  std::unique_ptr<CPchrgDlg> Panel() {
    auto panel =
        std::make_unique<CPchrgDlg>(ChargePanelContext{link, info, extensions, charging, store});
    panel->SetSelection(ChargeMode::kPerExtension, {kOwner}, false);
    return panel;
  }

  CChargeInfo info;
  CChargeData charging;
  CExtInfo extensions;
  MemorySettingsStore store;
  LinkClient link;
  pbxsim::Simulator sim;
  bool ready = false;
};

// The table drawn again, as the screen would show it.
void Paint(CPchrgDlg& panel) { panel.Table()->viewport()->repaint(); }

// Request, records costed, texts, the model filled, the panel shown and
// painted with its totals.
void BM_RecordsToPanelShown(benchmark::State& state) {
  Rig rig(true);
  if (!rig.ready) return state.SkipWithError("no simulator session");
  for (auto _ : state) {
    auto panel = rig.Panel();
    if (!panel->Load()) return state.SkipWithError("request failed");
    panel->show();
    (void)QTest::qWaitForWindowExposed(panel.get());
    Paint(*panel);
    if (panel->Table()->model()->rowCount() != kRecords) {
      return state.SkipWithError("records missing");
    }
    benchmark::DoNotOptimize(panel->TotalCostField()->text());
    state.PauseTiming();
    panel.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsToPanelShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same request and frames, dropped by the dispatcher.
void BM_RecordsIntoBareReceiver(benchmark::State& state) {
  Rig rig(false);
  if (!rig.ready) return state.SkipWithError("no simulator session");
  for (auto _ : state) {
    if (!RequestStoredRecords(rig.link, kOwner, false)) {
      return state.SkipWithError("request failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsIntoBareReceiver)->Unit(benchmark::kMillisecond)->UseRealTime();

// The panel loaded once and shown, for the actions on its model.
struct ShownPanel {
  ShownPanel() : rig(true) {
    if (!rig.ready) return;
    panel = rig.Panel();
    if (!panel->Load()) return;
    panel->show();
    (void)QTest::qWaitForWindowExposed(panel.get());
    ready = panel->Table()->model()->rowCount() == kRecords;
  }
  Rig rig;
  std::unique_ptr<CPchrgDlg> panel;
  bool ready = false;
};

void BM_PanelRefilter100k(benchmark::State& state) {
  ShownPanel shown;
  if (!shown.ready) return state.SkipWithError("panel not loaded");
  ChargeFilter a;
  a.flags = kFilterPrefixes | kFilterTime;
  a.prefixes = "02;0471";
  a.from = ChargeDateTime{2026, 1, 1, 22, 0, 0};
  a.to = ChargeDateTime{2026, 1, 1, 6, 0, 0};
  const ChargeFilter none;
  bool flip = false;
  int shownRows = 0;
  for (auto _ : state) {
    shown.panel->SetFilter((flip = !flip) ? a : none);
    Paint(*shown.panel);
    if (flip) shownRows = shown.panel->Table()->model()->rowCount();
  }
  state.counters["filtered_rows"] = shownRows;
}
BENCHMARK(BM_PanelRefilter100k)->Unit(benchmark::kMillisecond);

void BM_PanelResort100k(benchmark::State& state) {
  ShownPanel shown;
  if (!shown.ready) return state.SkipWithError("panel not loaded");
  int column = 0;
  for (auto _ : state) {
    shown.panel->ClickColumn(column);  // text, trunk, number, ... in turn
    column = (column + 1) % static_cast<int>(kChargeColumns);
    Paint(*shown.panel);
  }
}
BENCHMARK(BM_PanelResort100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zy

BENCHMARK_MAIN();
