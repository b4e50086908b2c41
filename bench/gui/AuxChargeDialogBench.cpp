// The charge assignment dialog with 1,000 auxiliary charges on the
// offscreen platform: opening it (the table read from the simulator, the
// rows parsed, the list filled, the window shown and painted), against the
// bare range read of the same records as the baseline; goal: within 100 ms
// of the baseline. Also the table load alone, and OK's frames for 1,000
// rows with a quantity each.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <memory>

#include "OffscreenApp.h"
#include "accounting/AuxchInfo.h"
#include "accounting/AuxchSheet.h"
#include "accounting/gui/PauxchDlg.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "pbxsim/Generators.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace zy {
namespace {

constexpr int kItems = 1000;
constexpr uint16_t kRoom = 0x0011;

pbxsim::Scenario MakeScenario() {
  pbxsim::Scenario s = pbxsim::Scenario::Generate(20);
  for (auto& e : s.MutableExtensions()) e.grants.operatorFlag = true;
  (void)pbxsim::GenerateAuxCharges(s, kItems);
  return s;
}

struct Rig {
  Rig() : sim(MakeScenario()) {
    OffscreenApp();
    if (!sim.Start(0)) return;
    link.SetPbxAddress("127.0.0.1", sim.Port());
    if (!link.OpenLink()) return;
    SessionFlags flags;
    LoginParams p;
    p.extension = "200";
    p.password = "1234";
    if (!Login(link, p, flags).ok || !extensions.Load(link)) return;
    ready = true;
  }
  ~Rig() {
    link.Close();
    sim.Stop();
  }
  CAuxchInfo table;
  CExtInfo extensions;
  LinkClient link;
  pbxsim::Simulator sim;
  bool ready = false;
};

// Read, parsed, listed, shown and painted.
void BM_ItemsToDialogShown(benchmark::State& state) {
  Rig rig;
  if (!rig.ready) return state.SkipWithError("no simulator session");
  for (auto _ : state) {
    auto dialog = std::make_unique<CPauxchDlg>(
        AuxchDialogContext{rig.link, rig.table, rig.extensions}, kRoom);
    if (!dialog->Load()) return state.SkipWithError("table not read");
    dialog->show();
    (void)QTest::qWaitForWindowExposed(dialog.get());
    dialog->Table()->viewport()->repaint();
    if (dialog->Table()->model()->rowCount() != kItems) return state.SkipWithError("rows missing");
    state.PauseTiming();
    dialog.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ItemsToDialogShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same range read, the cache emptied of the records
// first as the table's load does.
void BM_BareRangeRead(benchmark::State& state) {
  Rig rig;
  if (!rig.ready) return state.SkipWithError("no simulator session");
  for (auto _ : state) {
    rig.link.DropCachedRange(0xFFFF, kParamAuxCharge);
    if (!rig.link.ReadParameterRange(0xFFFF, kParamAuxCharge)) {
      return state.SkipWithError("range read failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_BareRangeRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The core's part: the range read and the records parsed into the table.
void BM_TableLoad(benchmark::State& state) {
  Rig rig;
  if (!rig.ready) return state.SkipWithError("no simulator session");
  for (auto _ : state) {
    if (!rig.table.Load(rig.link)) return state.SkipWithError("table not read");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TableLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// OK with a quantity on every row: the frames built and sent.
void BM_OkFrames(benchmark::State& state) {
  Rig rig;
  if (!rig.ready || !rig.table.Load(rig.link)) return state.SkipWithError("no table");
  size_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AuxchSheet sheet(rig.table.Snapshot());
    for (size_t i = 0; i < sheet.Size(); ++i) (void)sheet.Increase(i, "12,50");
    state.ResumeTiming();
    size_t sent = 0;
    if (!SendAuxCharges(rig.link, kRoom, sheet, &sent)) return state.SkipWithError("not sent");
    frames += sent;
  }
  state.SetItemsProcessed(static_cast<int64_t>(frames));
}
BENCHMARK(BM_OkFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zy

BENCHMARK_MAIN();
