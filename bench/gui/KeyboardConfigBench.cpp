// The keyboard configuration with 17 + 2,048 rows on the offscreen platform:
// from the dialog's construction (the table built from the keys and a full
// active table) to its first paint; and the lookup a key press makes in the
// active table, which runs for every key typed in the phone window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "OffscreenApp.h"
#include "operator/ShortcutTable.h"
#include "operator/gui/PaccsDlg.h"
#include "operator/gui/PaccsView.h"

namespace zy {
namespace {

std::vector<CKeyEntry> AllKeys() {
  std::vector<CKeyEntry> keys;
  for (uint16_t k = 0; k < kMaxKeys; ++k) keys.push_back({k, 0x18011});
  return keys;
}

// A shortcut on every function and on every eighth key.
std::vector<ShortcutRecord> SomeShortcuts() {
  std::vector<ShortcutRecord> records;
  const auto modifiers = ShortcutModifiers();
  const auto keys = ShortcutKeys();
  for (uint16_t c = 0; c < kShortcutFunctionRows; ++c) {
    records.push_back({static_cast<uint8_t>(modifiers[c % 8].code), 0, keys[c % 22].code, c});
  }
  for (uint16_t k = 0; k < kMaxKeys; k += 8) {
    records.push_back({static_cast<uint8_t>(modifiers[(k / 8) % 8].code), 0,
                       keys[(k / 8) % 22].code, static_cast<uint16_t>(0xF800 + k)});
  }
  return records;
}

void BM_DialogToFirstPaint(benchmark::State& state) {
  OffscreenApp();
  const std::vector<CKeyEntry> keys = AllKeys();
  ActiveShortcuts active;
  active.Replace(SomeShortcuts());
  for (auto _ : state) {
    auto dialog = std::make_unique<CPaccsDlg>(keys, active, "/nonexistent/DlAc0010.bin");
    dialog->show();
    (void)QTest::qWaitForWindowExposed(dialog.get());
    dialog->View()->viewport()->repaint();
    state.PauseTiming();
    dialog.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kShortcutFunctionRows + kMaxKeys));
}
BENCHMARK(BM_DialogToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every combination of the lists looked up in a table of 273 records.
void BM_KeyPressLookup(benchmark::State& state) {
  ActiveShortcuts active;
  active.Replace(SomeShortcuts());
  const auto modifiers = ShortcutModifiers();
  const auto keys = ShortcutKeys();
  size_t found = 0;
  for (auto _ : state) {
    for (const ShortcutChoice& m : modifiers) {
      for (const ShortcutChoice& k : keys) {
        found += active.Match(static_cast<uint8_t>(m.code), k.code).has_value() ? 1 : 0;
      }
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<int64_t>(modifiers.size() * keys.size()));
}
BENCHMARK(BM_KeyPressLookup);

}  // namespace
}  // namespace zy

BENCHMARK_MAIN();
