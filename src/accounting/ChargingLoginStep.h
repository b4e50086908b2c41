// The charge step of the first login (from the login dialog, once per
// "Entra..."; a reconnection does not run it): the charge data are reset
// and charging is set up again from the stored settings, before anything
// is sent to the PBX.
//
// Threading: the owner thread (the window thread).
#pragma once

#include "accounting/ChargeData.h"
#include "base/SettingsStore.h"
#include "phone/FirstLogin.h"

namespace zy {

// True when charging is set up. Otherwise the table loader's message (397,
// 399 or 401) goes to `showError` and then message 402 to `showPlain`, and
// the login must stop there.
[[nodiscard]] bool ChargingLoginStep(CChargeData& data, const SettingsStore& store,
                                     Language language, const ShowMessageFn& showError,
                                     const ShowMessageFn& showPlain);

// The same as the login's step: `data` and `store` must outlive the login.
CFirstLogin::PrepareStep MakeChargingLoginStep(CChargeData& data, const SettingsStore& store,
                                               ShowMessageFn showError, ShowMessageFn showPlain);

}  // namespace zy
