// The directory panel with 10,000 and 65,536 entries on the offscreen
// platform: filling it with a new copy, one keystroke in a filter field and
// a click on a column header, each up to the table painted again. The goal
// is under 100 ms per action. The bare view (filter and sort without the
// window) is measured in the same run as the baseline.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "directory/DirectoryCopy.h"
#include "directory/DirectoryView.h"
#include "directory/gui/PpdirDlg.h"
#include "link/LinkClient.h"
#include "phone/Session.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

// A system directory whose copy the benchmark publishes itself.
class BenchDirectory : public CPdirInfo {
 public:
  void Fill(size_t count, uint32_t seed) {
    std::vector<CDirEntry> entries;
    entries.reserve(count);
    uint32_t x = seed;
    for (size_t i = 0; i < count; ++i) {
      x = x * 1664525u + 1013904223u;
      CDirEntry e;
      e.shortNumber = static_cast<uint16_t>(i);
      e.name =
          std::string(1, static_cast<char>('A' + x % 26)) + "nome " + std::to_string(x % 100000);
      e.phoneNumber = "0" + std::to_string(100000000 + x % 900000000);
      e.area = static_cast<uint8_t>(x % 16);
      entries.push_back(std::move(e));
    }
    Publish(std::make_shared<const DirectorySnapshot>(DirectoryKind::kSystem, true, 5, "7",
                                                      std::move(entries)));
  }
};

struct Bench {
  explicit Bench(size_t count) {
    OffscreenApp();
    directory.Fill(count, 1);
    panel = std::make_unique<CPpdirDlg>(DirectoryPanelContext{store, link, model, directory});
    panel->resize(520, 700);
    panel->show();
    (void)QTest::qWaitForWindowExposed(panel.get());
  }
  // The table drawn again, as the screen would show it.
  void Paint() { panel->Table()->viewport()->repaint(); }

  MemorySettingsStore store;
  LinkClient link;
  PbxModel model;
  BenchDirectory directory;
  std::unique_ptr<CPpdirDlg> panel;
};

void BM_PanelFill(benchmark::State& state) {
  Bench b(static_cast<size_t>(state.range(0)));
  uint32_t seed = 2;
  for (auto _ : state) {
    state.PauseTiming();
    b.directory.Fill(static_cast<size_t>(state.range(0)), seed++);
    state.ResumeTiming();
    b.panel->Refresh();
    b.Paint();
  }
  state.counters["rows"] = static_cast<double>(b.panel->View().RowCount());
}

void BM_PanelKeystroke(benchmark::State& state) {
  Bench b(static_cast<size_t>(state.range(0)));
  QLineEdit* field = b.panel->FilterField(FilterKind::kName);
  bool typed = false;
  for (auto _ : state) {
    // One keystroke each: a letter narrows the list, Backspace widens it.
    QTest::keyClick(field, typed ? Qt::Key_Backspace : Qt::Key_M);
    typed = !typed;
    b.Paint();
  }
}

void BM_PanelSort(benchmark::State& state) {
  Bench b(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    b.panel->ClickHeader(1);  // by name, ignoring case; each click reverses
    b.Paint();
  }
}

// Baseline: the core view alone, the same actions without the window.
void BM_ViewOnlyKeystrokeAndSort(benchmark::State& state) {
  BenchDirectory directory;
  directory.Fill(static_cast<size_t>(state.range(0)), 1);
  DirectoryView view(DirectoryKind::kSystem);
  view.SetSnapshot(directory.Snapshot());
  bool typed = false;
  for (auto _ : state) {
    (void)view.SetFilterText(FilterKind::kName, typed ? "" : "M");
    typed = !typed;
    view.ClickHeader(1);
  }
}

BENCHMARK(BM_PanelFill)->Arg(10000)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelKeystroke)->Arg(10000)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelSort)->Arg(10000)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewOnlyKeystrokeAndSort)->Arg(10000)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zy

BENCHMARK_MAIN();
