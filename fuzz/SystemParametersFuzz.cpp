// Arbitrary stored texts for the system parameters' settings, shown and
// confirmed again (the OK sequence against an in-memory store), and numbers
// masked with whatever length the stored texts give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "accounting/ChargeData.h"
#include "base/SettingsStore.h"
#include "settings/SystemParameters.h"

namespace {

class MapStore final : public zy::SettingsStore {
 public:
  std::optional<std::string> ReadText(zy::SettingsRoot root, std::string_view key,
                                      std::string_view valueName) const override {
    const auto it = texts_.find({root, std::string(key), std::string(valueName)});
    if (it == texts_.end()) return std::nullopt;
    return it->second;
  }
  zy::SettingsWriteResult WriteText(zy::SettingsRoot root, std::string_view key,
                                    std::string_view valueName, std::string_view text) override {
    texts_[{root, std::string(key), std::string(valueName)}] = std::string(text);
    return {};
  }
  std::optional<std::uint32_t> ReadNumber(zy::SettingsRoot, std::string_view,
                                          std::string_view) const override {
    return std::nullopt;
  }
  zy::SettingsWriteResult WriteNumber(zy::SettingsRoot, std::string_view, std::string_view,
                                      std::uint32_t) override {
    return {};
  }

 private:
  std::map<std::tuple<zy::SettingsRoot, std::string, std::string>, std::string> texts_;
};

constexpr std::string_view kNames[] = {
    zy::kSettingCheckCharge,   zy::kSettingChargeValue,  zy::kSettingCheckTime,
    zy::kSettingTableFile,     zy::kSettingCheckOut,     zy::kSettingCheckIn,
    zy::kSettingExtPercent,    zy::kSettingCheckDmd,     zy::kSettingMaskDigits,
    zy::kSettingCheckPipe,     zy::kSettingCheckPipeLog, zy::kSettingCallHandler,
    zy::kSettingChIpAddress,   zy::kSettingChPort,       zy::kSettingChUser,
    zy::kSettingChPassword,    zy::kSettingChSchema,     zy::kSettingWifiEnable,
    zy::kSettingWifiIpAddress, zy::kSettingWifiPassword,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is the settings' texts one after the other, split at NULs;
  // missing ones stay absent. The table file is never one the input names.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  MapStore store;
  size_t pos = 0;
  for (std::string_view name : kNames) {
    if (pos > input.size()) break;
    const size_t end = std::min(input.find('\0', pos), input.size());
    if (name != zy::kSettingTableFile)
      (void)zy::WriteSetting(store, name, input.substr(pos, end - pos));
    pos = end + 1;
  }
  zy::SystemParameters shown = zy::LoadSystemParameters(store);
  zy::CChargeData charge;
  const zy::SystemParametersResult r = zy::SaveSystemParameters(store, shown, &charge);
  (void)r.Message(zy::Language::Italian, r.field);
  (void)r.Message(zy::Language::English, r.field);
  // What was stored shows again as it was, when OK went through (the
  // decimals as four digits, N only while masking is on).
  if (r.ok()) {
    zy::SystemParameters again = zy::LoadSystemParameters(store);
    if (zy::FormatChargeValue(again.chargeUnits, again.chargeDecimals) !=
        zy::FormatChargeValue(shown.chargeUnits, shown.chargeDecimals)) {
      __builtin_trap();
    }
    again.chargeUnits = shown.chargeUnits;
    again.chargeDecimals = shown.chargeDecimals;
    // N is stored as -1 while numbers are shown as received.
    if (shown.showAsReceived) again.maskDigits = shown.maskDigits;
    if (again != shown) __builtin_trap();
  }

  const int length = zy::ReadMaskLength(store);
  const std::string masked = zy::MaskNumber(input.substr(0, 40), length);
  if (masked.size() != std::min<size_t>(input.size(), 40)) __builtin_trap();
  (void)zy::MaskNumber(input.substr(0, 40), static_cast<int>(size) - 20);
  return 0;
}
