// What the system parameters dialog ("Impostazioni di ...") decides without
// a window: the installer's settings it shows (charging, number masking, the
// command pipe, the missed-call manager's database, the WiFi service), their
// defaults, and the order in which OK checks, stores and applies them.
//
// Texts in SystemParameters are UTF-8, as typed; they are stored as
// Windows-1252, so a text that has no Windows-1252 form, or that is longer
// than a setting holds (255 bytes), is refused before anything is stored.
//
// Threading: window thread (settings are read and written there only; the
// charge data are applied on the owner thread, as CChargeData asks).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/ChargeData.h"
#include "base/SettingsStore.h"
#include "base/StringTable.h"

namespace zy {

// The WiFi service's choices, as stored in "WifiEnable".
enum class WifiService { None = 0, Lan = 1, Wan = 2 };

struct SystemParameters {
  // Pulses
  bool checkCharge = false;
  std::string chargeUnits = "0";     // one digit, or empty
  std::string chargeDecimals = "0";  // up to four digits, or empty
  // Tariff table
  bool checkTime = false;
  std::string tableFile;
  bool checkOut = false;
  bool checkIn = false;
  std::string extPercent = "0";  // 0-1000
  // Number masking
  bool showAsReceived = true;  // "Come ricevuta dal sistema"
  int maskDigits = 0;          // N, used when showAsReceived is off
  // Command pipe
  bool checkPipe = false;
  bool checkPipeLog = false;
  // Missed-call manager
  bool callHandler = false;
  std::string chIpAddress;  // dotted decimal or empty
  std::string chPort;       // 1-65535 or empty
  std::string chUser;
  std::string chPassword;
  std::string chSchema;
  // WiFi
  WifiService wifi = WifiService::None;
  std::string wifiIpAddress;  // dotted decimal or empty
  std::string wifiPassword;

  bool operator==(const SystemParameters&) const = default;
};

// The largest N of the masking field; the field also takes 0, which OK
// refuses while masking is on.
inline constexpr int kMaxMaskDigits = 15;
inline constexpr int kMaxExtPercent = 1000;

// The two fields of the unit price, as SystemParametersResult::field names
// them (the other fields go by their setting's name).
inline constexpr std::string_view kFieldChargeUnits = "ChargeUnits";
inline constexpr std::string_view kFieldChargeDecimals = "ChargeDecimals";

// Every setting the dialog edits, missing ones with their defaults. The
// units and decimals come from "ChargeValue" only when it is exactly five
// digits (the units digit, then the four decimals); otherwise both are "0".
SystemParameters LoadSystemParameters(const SettingsStore& store);

// "ChargeValue" of the two fields: the units digit and the decimals scaled
// to four digits ("5" 5000, "25" 2500, "025" 250), a missing part as 0.
// Nothing when a field is not digits or too long.
std::optional<std::string> FormatChargeValue(std::string_view units, std::string_view decimals);

struct [[nodiscard]] SystemParametersResult {
  // 0: everything stored and applied, the dialog closes. Otherwise the
  // message to show; the dialog stays open with what earlier steps stored:
  //   395                      a failed check (field: the field to fix)
  //   kStrInvalidSettingNamed  a text the setting cannot hold (field)
  //   kStrValueOutOfRange      a number outside its range (field, range)
  //   kStrTariffTableFailed    the tariff table did not load (tableCheck)
  //   103 / 106                a setting could not be written (writeFailure)
  int messageId = 0;
  // The field the message is about: its setting's name (or one of the two
  // unit-price fields above); empty for none.
  std::string field;
  int rangeLow = 0;
  int rangeHigh = 0;
  ChargingCheck tableCheck;
  SettingsWriteResult writeFailure;

  bool ok() const { return messageId == 0; }
  // The text to show in `language`; `fieldCaption` names the field (the
  // dialog's caption, or the setting name where there is no dialog).
  std::string Message(Language language, std::string_view fieldCaption) const;
};

// Stands for the table loader's own message (397, 399 or 401) in
// SystemParametersResult::messageId.
inline constexpr int kStrTariffTableFailed = -1;

// OK of the dialog, in this order, stopping at the first refusal:
//  1. the ranges of the numeric fields and the texts;
//  2. with pulse charging on, both parts of the unit price present;
//  3. with table charging on, a table and at least one direction;
//  4. with table charging on, the table loads (nothing of the charging
//     settings is stored when it does not, so the next login is not
//     refused over a table that was never accepted);
//  5. store "CheckCharge", "ChargeValue", "CheckTime", "CheckOut",
//     "CheckIn", "TableFile", "ExtPercent";
//  6. with masking on, N above 0;
//  7. the charging settings go live in `charge` (when given);
//  8. store "CheckDMD" and "MaskDigits" ("-1" while numbers are shown as
//     received) and set the mask length in `charge`;
//  9. store the pipe, database and "WifiEnable" settings;
// 10. with the WiFi service over the WAN, an address other than 0.0.0.0;
// 11. store "WifiIpAddress" and "WifiPassword".
// A write that fails stops the sequence there with its message.
SystemParametersResult SaveSystemParameters(SettingsStore& store, const SystemParameters& values,
                                            CChargeData* charge);

}  // namespace zy
