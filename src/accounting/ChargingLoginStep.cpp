/*
 * Runs the charge step of the first login. It resets the charge data and sets up charging from the
 * stored settings. On failure it shows the loader's message, when there is one, and then the
 * settings-invalid message. MakeChargingLoginStep wraps the step in a closure that holds data and
 * store by reference.
 */
#include "accounting/ChargingLoginStep.h"

#include "base/StringIds.h"

namespace zy {

bool ChargingLoginStep(CChargeData& data, const SettingsStore& store, Language language,
                       const ShowMessageFn& showError, const ShowMessageFn& showPlain) {
  data.Reset();
  const ChargingCheck check = SetUpCharging(data, store);
  if (check.ok()) return true;
  // The loader message is skipped when it is empty or when there is no showError callback; the
  // plain message still follows.
  if (const std::string loader = check.LoaderMessage(language); !loader.empty() && showError) {
    showError(loader);
  }
  if (showPlain) showPlain(LoadString(kStrChargeSettingsInvalid, language));
  return false;
}

CFirstLogin::PrepareStep MakeChargingLoginStep(CChargeData& data, const SettingsStore& store,
                                               ShowMessageFn showError, ShowMessageFn showPlain) {
  return [&data, &store, showError = std::move(showError),
          showPlain = std::move(showPlain)](Language language) {
    return ChargingLoginStep(data, store, language, showError, showPlain);
  };
}

}  // namespace zy
