// The call list panel with 100,000 entries on the offscreen platform:
// opening it (the model filled from the list and the window shown), one
// type box toggled, one click on a column header, each up to the table
// painted again; goals 300, 100 and 100 ms. One record merged into the
// open panel inserts one row (no rebuild). The list's own load of the same
// entries from its store, and the record merged without a panel, are
// measured in the same run as the baselines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenApp.h"
#include "base/DebugTrace.h"
#include "history/CallInfo.h"
#include "history/gui/PcalsDlg.h"
#include "link/LinkClient.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 100000;
constexpr uint16_t kOwnId = 0x10;

std::vector<CCallEntry> Entries(int n) {
  std::vector<CCallEntry> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    CCallEntry& e = out[static_cast<size_t>(i)];
    e.type = static_cast<uint16_t>(1 << (i % 3));
    e.occurrences = 1;
    e.year = 26;
    e.dateWord = static_cast<uint32_t>(1 + i % 12) << 24 | static_cast<uint32_t>(1 + i % 28) << 16 |
                 static_cast<uint32_t>(i % 1440 / 60) << 8 | static_cast<uint32_t>(i % 60);
    char number[16];
    std::snprintf(number, sizeof number, "06%08d", (i * 7919) % 100000000);
    e.number = number;
  }
  return out;
}

// A store of 100,000 entries in a throw-away folder, and a list that
// loads it with every type shown.
struct Store {
  Store() {
    SetDebugTraceSink([](std::string_view) {});
    char tmpl[] = "/tmp/zy-callpanelbench-XXXXXX";
    folder = ::mkdtemp(tmpl);
    const auto bytes = EncodeCallStore(Entries(kEntries));
    FILE* f = std::fopen((folder / CallStoreFileName(kOwnId)).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    calls.SetStoreFolder(folder);
    calls.SetTypeMask(kCallTypeBits);
    (void)calls.LoadCalls(kOwnId);
  }
  ~Store() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  CCallInfo calls;
};

struct Bench {
  Bench() {
    OffscreenApp();
    Open();
  }
  void Open() {
    panel = std::make_unique<CPcalsDlg>(store.calls, link, settings);
    panel->show();
    (void)QTest::qWaitForWindowExposed(panel.get());
    Paint();
  }
  // The table drawn again, as the screen would show it.
  void Paint() { panel->View()->viewport()->repaint(); }

  Store store;
  MemorySettingsStore settings;
  LinkClient link;
  std::unique_ptr<CPcalsDlg> panel;
};

// A new number each time: the record appends an entry.
CCallEntry NewRecord(int i) {
  CCallEntry r;
  r.type = kCallReceived;
  r.occurrences = 1;
  r.year = 27;
  r.dateWord = 0x01010000u | static_cast<uint32_t>(i % 60);
  r.callId = static_cast<uint32_t>(i + 1);
  char number[16];
  std::snprintf(number, sizeof number, "07%08d", i);
  r.number = number;
  return r;
}

void BM_PanelOpen(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    state.PauseTiming();
    b.panel.reset();
    state.ResumeTiming();
    b.Open();
  }
  state.counters["rows"] = b.panel->ShownRows();
}

void BM_PanelToggleType(benchmark::State& state) {
  Bench b;
  QCheckBox* box = b.panel->TypeBox(0);
  for (auto _ : state) {
    box->click();  // the missed calls hidden, then shown again
    b.Paint();
  }
  state.counters["rows"] = b.panel->ShownRows();
}

void BM_PanelSort(benchmark::State& state) {
  Bench b;
  QHeaderView* header = b.panel->View()->horizontalHeader();
  for (auto _ : state) {
    // By name; each click reverses the direction.
    emit header->sectionClicked(0);
    b.Paint();
  }
}

void BM_PanelOneRecord(benchmark::State& state) {
  Bench b;
  const int before = b.panel->ShownRows();
  int i = 0;
  for (auto _ : state) {
    b.store.calls.ApplyEntry(NewRecord(i++));
    QCoreApplication::sendPostedEvents();
    b.Paint();
  }
  state.counters["rows_added"] = b.panel->ShownRows() - before;
}

// Baselines: the list's own load of the same store, and a record merged
// into the list with no panel listening.
void BM_CoreLoad(benchmark::State& state) {
  Store s;
  for (auto _ : state) benchmark::DoNotOptimize(s.calls.LoadCalls(kOwnId));
  state.counters["entries"] = static_cast<double>(s.calls.Size());
}

void BM_CoreOneRecord(benchmark::State& state) {
  Store s;
  int i = 0;
  for (auto _ : state) s.calls.ApplyEntry(NewRecord(i++));
}

BENCHMARK(BM_PanelOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelToggleType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelOneRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoreLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreOneRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zy

BENCHMARK_MAIN();
