// The system parameters dialog on the offscreen platform: opening it (its
// twenty settings read from the INI files, the controls filled, the window
// shown and painted), against one settings read from the same files as the
// baseline; goal: the dialog opens within 50 ms (about twenty reads and
// one paint).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "OffscreenApp.h"
#include "base/SettingsStore.h"
#include "platform/qt/QtSettingsStore.h"
#include "settings/gui/ParametersDlg.h"

namespace zy {
namespace {

// Settings folders with every setting of the dialog stored.
struct Folders {
  Folders() : store(dir.filePath(QStringLiteral("user")), dir.filePath(QStringLiteral("machine"))) {
    const std::pair<std::string_view, std::string_view> values[] = {
        {kSettingCheckCharge, "1"},
        {kSettingChargeValue, "15000"},
        {kSettingCheckTime, "0"},
        {kSettingTableFile, "/srv/tariffe/Table.csv"},
        {kSettingCheckOut, "1"},
        {kSettingCheckIn, "0"},
        {kSettingExtPercent, "10"},
        {kSettingCheckDmd, "0"},
        {kSettingMaskDigits, "4"},
        {kSettingCheckPipe, "1"},
        {kSettingCheckPipeLog, "0"},
        {kSettingCallHandler, "1"},
        {kSettingChIpAddress, "10.0.0.7"},
        {kSettingChPort, "3306"},
        {kSettingChUser, "dalmo"},
        {kSettingChPassword, "secret"},
        {kSettingChSchema, "callhandler"},
        {kSettingWifiEnable, "2"},
        {kSettingWifiIpAddress, "10.0.0.9"},
        {kSettingWifiPassword, "wifi"},
    };
    for (const auto& [name, value] : values) (void)WriteSetting(store, name, value);
  }
  QTemporaryDir dir;
  QtSettingsStore store;
};

void BM_OneSettingsRead(benchmark::State& state) {
  OffscreenApp();
  Folders f;
  for (auto _ : state) {
    std::string value;
    benchmark::DoNotOptimize(ReadSetting(f.store, kSettingChargeValue, value));
  }
}
BENCHMARK(BM_OneSettingsRead)->Unit(benchmark::kMicrosecond);

void BM_OpenParametersDialog(benchmark::State& state) {
  OffscreenApp();
  Folders f;
  CChargeData charge;
  for (auto _ : state) {
    CParametersDlg dlg(f.store, &charge, QStringLiteral("/run/user/1000/ZazIreviPipe"));
    dlg.show();
    benchmark::DoNotOptimize(dlg.grab());
  }
}
BENCHMARK(BM_OpenParametersDialog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zy

BENCHMARK_MAIN();
