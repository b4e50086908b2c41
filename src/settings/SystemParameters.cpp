/*
 * Reads and writes the system-parameters settings through a SettingsStore, converting the UTF-8
 * texts of SystemParameters to and from their stored Windows-1252 form. LoadSystemParameters keeps
 * each field's default when its setting is missing or malformed. SaveSystemParameters checks every
 * value, loads the tariff table through CheckCharging, and then writes the settings group by
 * group, applying the charging and the mask length to a CChargeData between the writes. It stops
 * at the first refusal or failed write and records the message id and field in a
 * SystemParametersResult, whose Message builds the text to show.
 */
#include "settings/SystemParameters.h"

#include <algorithm>
#include <optional>

#include "base/Cp1252.h"
#include "base/StringIds.h"
#include "settings/ConnectionSettings.h"

namespace zy {

namespace {

// Nothing when the setting is missing or unreadable, so callers can tell absence from an empty
// value.
std::optional<std::string> Read(const SettingsStore& store, std::string_view name) {
  std::string value;
  if (!ReadSetting(store, name, value)) return std::nullopt;
  return value;
}

// Only a missing setting yields `fallback`; any present text is decided by ParseFlag.
bool ReadFlag(const SettingsStore& store, std::string_view name, bool fallback) {
  const auto v = Read(store, name);
  return v ? ParseFlag(*v) : fallback;
}

std::string ReadText(const SettingsStore& store, std::string_view name) {
  return Cp1252ToUtf8(Read(store, name).value_or(""));
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole decimal number from `low` to `high`, digits only.
std::optional<int> InRange(std::string_view text, int low, int high) {
  // At most nine digits keeps the parsed value below 1,000,000,000, inside int range; a sign,
  // space or empty text is refused, so "080" gives 80 but "-1" and "" give nothing.
  if (text.empty() || text.size() > 9 || !AllDigits(text)) return std::nullopt;
  const int n = ParseDecimalNumber(text);
  if (n < low || n > high) return std::nullopt;
  return n;
}

const char* Flag(bool on) { return on ? "1" : "0"; }

// The stored form of a text field: Windows-1252 bytes, when every
// character has one and the setting can hold them all.
std::optional<std::string> StoredText(std::string_view utf8) {
  std::string bytes = Utf8ToCp1252(utf8);
  // Windows-1252 has one byte per character, so the limit counts characters; the round trip back
  // to UTF-8 catches any character the conversion could not keep.
  if (bytes.size() > kMaxSettingLength || Cp1252ToUtf8(bytes) != utf8) return std::nullopt;
  return bytes;
}

// An address field: empty, or four dotted octets.
bool IsAddressText(std::string_view text) { return text.empty() || ParseDottedQuad(text); }

}  // namespace

SystemParameters LoadSystemParameters(const SettingsStore& store) {
  SystemParameters p;
  p.checkCharge = ReadFlag(store, kSettingCheckCharge, false);
  // E.g. "12500" gives units "1" and decimals "2500"; "1250" or "1x500" leaves both at "0".
  if (const auto v = Read(store, kSettingChargeValue); v && v->size() == 5 && AllDigits(*v)) {
    p.chargeUnits = v->substr(0, 1);
    p.chargeDecimals = v->substr(1);
  }
  p.checkTime = ReadFlag(store, kSettingCheckTime, false);
  p.tableFile = ReadText(store, kSettingTableFile);
  p.checkOut = ReadFlag(store, kSettingCheckOut, false);
  p.checkIn = ReadFlag(store, kSettingCheckIn, false);
  if (const auto v = Read(store, kSettingExtPercent)) {
    // The text is re-rendered by std::to_string from the parsed number, so extPercent holds plain
    // digits the dialog and InRange can read.
    if (const auto n = ParseChargeNumber(*v); n && *n <= kMaxExtPercent) {
      p.extPercent = std::to_string(*n);
    }
  }
  p.showAsReceived = ReadFlag(store, kSettingCheckDmd, true);
  if (const auto v = Read(store, kSettingMaskDigits)) {
    // An out-of-range value, such as the "-1" stored while numbers are shown as received, leaves
    // maskDigits at 0.
    if (const auto n = InRange(*v, 0, kMaxMaskDigits)) p.maskDigits = *n;
  }
  p.checkPipe = ReadFlag(store, kSettingCheckPipe, false);
  p.checkPipeLog = ReadFlag(store, kSettingCheckPipeLog, false);
  p.callHandler = ReadFlag(store, kSettingCallHandler, false);
  p.chIpAddress = ReadText(store, kSettingChIpAddress);
  p.chPort = ReadText(store, kSettingChPort);
  p.chUser = ReadText(store, kSettingChUser);
  p.chPassword = ReadText(store, kSettingChPassword);
  p.chSchema = ReadText(store, kSettingChSchema);
  if (const auto v = Read(store, kSettingWifiEnable)) {
    // Any other value leaves the service at None.
    if (*v == "1") p.wifi = WifiService::Lan;
    if (*v == "2") p.wifi = WifiService::Wan;
  }
  p.wifiIpAddress = ReadText(store, kSettingWifiIpAddress);
  p.wifiPassword = ReadText(store, kSettingWifiPassword);
  return p;
}

std::optional<std::string> FormatChargeValue(std::string_view units, std::string_view decimals) {
  if (units.size() > 1 || decimals.size() > 4 || !AllDigits(units) || !AllDigits(decimals)) {
    return std::nullopt;
  }
  // The result is always five digits: "" and "25" give "02500", "3" and "" give "30000".
  std::string value = units.empty() ? std::string("0") : std::string(units);
  std::string scaled(decimals);
  scaled.resize(4, '0');  // "5" -> "5000", "025" -> "0250"
  return value + scaled;
}

std::string SystemParametersResult::Message(Language language,
                                            std::string_view fieldCaption) const {
  switch (messageId) {
    case 0:
      return {};
    case kStrTariffTableFailed:
      return tableCheck.LoaderMessage(language);
    case kStringKeyCreateFailed:
    case kStringValueSetFailed:
      return SettingsWriteText(writeFailure, language);
    case kStrInvalidSettingNamed:
      // Only these two messages take the field's caption, the second with the bounds too; the
      // default case, such as kStrInvalidSetting, loads a fixed string.
      return LoadFormatted(messageId, {fieldCaption}, language);
    case kStrValueOutOfRange:
      return LoadFormatted(
          messageId, {fieldCaption, std::to_string(rangeLow), std::to_string(rangeHigh)}, language);
    default:
      return LoadString(messageId, language);
  }
}

SystemParametersResult SaveSystemParameters(SettingsStore& store, const SystemParameters& v,
                                            CChargeData* charge) {
  SystemParametersResult result;
  auto refuse = [&](int messageId, std::string_view field) {
    result.messageId = messageId;
    result.field = std::string(field);
    return result;
  };
  auto outOfRange = [&](std::string_view field, int low, int high) {
    result.rangeLow = low;
    result.rangeHigh = high;
    return refuse(kStrValueOutOfRange, field);
  };
  // Each write stops the sequence at the first failure.
  auto write = [&](std::string_view name, const std::string& text) {
    // On failure the write's own string id becomes the message and the setting's name the field;
    // writes are chained with ||, so the first false skips the rest.
    const SettingsWriteResult w = WriteSetting(store, name, text);
    if (w.ok()) return true;
    result.messageId = w.stringId;
    result.writeFailure = w;
    result.field = std::string(name);
    return false;
  };

  // 1. Ranges and texts, before anything is stored.
  if (v.chargeUnits.size() > 1 || !AllDigits(v.chargeUnits)) {
    return outOfRange(kFieldChargeUnits, 0, 9);
  }
  if (v.chargeDecimals.size() > 4 || !AllDigits(v.chargeDecimals)) {
    return outOfRange(kFieldChargeDecimals, 0, 9999);
  }
  const auto percent = InRange(v.extPercent, 0, kMaxExtPercent);
  // Empty text is refused here as well, whatever the caller passes.
  if (!percent) return outOfRange(kSettingExtPercent, 0, kMaxExtPercent);
  if (v.maskDigits < 0 || v.maskDigits > kMaxMaskDigits) {
    return outOfRange(kSettingMaskDigits, 0, kMaxMaskDigits);
  }
  // An empty port is allowed and stored empty.
  if (!v.chPort.empty() && !InRange(v.chPort, kMinPort, kMaxPort)) {
    return outOfRange(kSettingChPort, kMinPort, kMaxPort);
  }
  if (!IsAddressText(v.chIpAddress)) return refuse(kStrInvalidSettingNamed, kSettingChIpAddress);
  if (!IsAddressText(v.wifiIpAddress)) {
    return refuse(kStrInvalidSettingNamed, kSettingWifiIpAddress);
  }
  // Each entry refers to a string in `v`, which outlives the array, and keeps its converted form
  // for the later writes.
  struct TextField {
    std::string_view name;
    const std::string& text;
    std::optional<std::string> stored;
  };
  // Later steps read these entries by index (0 table, 1 user, 2 password, 3 schema, 4 WiFi
  // password), so reordering the list changes which text goes to which setting.
  TextField texts[] = {
      {kSettingTableFile, v.tableFile, {}},       {kSettingChUser, v.chUser, {}},
      {kSettingChPassword, v.chPassword, {}},     {kSettingChSchema, v.chSchema, {}},
      {kSettingWifiPassword, v.wifiPassword, {}},
  };
  // All texts are converted before any write, so an unstorable text refuses OK with nothing
  // stored.
  for (TextField& t : texts) {
    t.stored = StoredText(t.text);
    if (!t.stored) return refuse(kStrInvalidSettingNamed, t.name);
  }
  // The same converted bytes go to the loader and to the store.
  const std::string& tableFile = *texts[0].stored;

  // 2. The unit price.
  if (v.checkCharge && (v.chargeUnits.empty() || v.chargeDecimals.empty())) {
    return refuse(kStrInvalidSetting,
                  v.chargeUnits.empty() ? kFieldChargeUnits : kFieldChargeDecimals);
  }
  // Step 1 already proved both parts are short digit strings, so this always has a value; it is
  // stored even with pulse charging off.
  const std::string chargeValue = *FormatChargeValue(v.chargeUnits, v.chargeDecimals);

  // 3. The table and its directions.
  if (v.checkTime && tableFile.empty()) return refuse(kStrInvalidSetting, kSettingTableFile);
  // With neither direction chosen, the outgoing check box is named.
  if (v.checkTime && !v.checkOut && !v.checkIn) return refuse(kStrInvalidSetting, kSettingCheckOut);

  // 4. The charging as the next login will read it, its table loaded now.
  ChargeSettings settings;
  settings.pulseCharging = v.checkCharge;
  if (v.checkCharge) settings.unitPrice = *ParseChargeNumber(chargeValue);
  if (v.checkTime) {
    settings.tableCharging = true;
    settings.outgoingByTable = v.checkOut;
    settings.incomingByTable = v.checkIn;
    settings.percent = *percent;
    settings.tableFile = tableFile;
  }
  // The state kept here is what step 7 applies.
  result.tableCheck = CheckCharging(settings);
  if (!result.tableCheck.ok()) {
    result.messageId = kStrTariffTableFailed;
    result.field = std::string(kSettingTableFile);
    return result;
  }

  // 5. Store the charging.
  if (!write(kSettingCheckCharge, Flag(v.checkCharge)) ||
      !write(kSettingChargeValue, chargeValue) || !write(kSettingCheckTime, Flag(v.checkTime)) ||
      !write(kSettingCheckOut, Flag(v.checkOut)) || !write(kSettingCheckIn, Flag(v.checkIn)) ||
      !write(kSettingTableFile, tableFile) ||
      !write(kSettingExtPercent, std::to_string(*percent))) {
    // A failed write leaves the earlier charging settings stored but nothing applied to `charge`.
    return result;
  }

  // 6. N.
  if (!v.showAsReceived && v.maskDigits <= 0) return refuse(kStrInvalidSetting, kSettingMaskDigits);

  // 7. The charging goes live.
  if (charge) charge->Apply(result.tableCheck.state);

  // 8. Masking.
  const int maskLength = v.showAsReceived ? -1 : v.maskDigits;
  if (!write(kSettingCheckDmd, Flag(v.showAsReceived)) ||
      !write(kSettingMaskDigits, std::to_string(maskLength))) {
    return result;
  }
  if (charge) charge->SetMaskLength(maskLength);

  // 9. Pipe, database, WiFi service.
  const std::string wifi = std::to_string(static_cast<int>(v.wifi));
  if (!write(kSettingCheckPipe, Flag(v.checkPipe)) ||
      !write(kSettingCheckPipeLog, Flag(v.checkPipeLog)) ||
      !write(kSettingCallHandler, Flag(v.callHandler)) ||
      !write(kSettingChIpAddress, v.chIpAddress) || !write(kSettingChPort, v.chPort) ||
      !write(kSettingChUser, *texts[1].stored) || !write(kSettingChPassword, *texts[2].stored) ||
      !write(kSettingChSchema, *texts[3].stored) || !write(kSettingWifiEnable, wifi)) {
    return result;
  }

  // 10. The gateway's address over the WAN.
  if (v.wifi == WifiService::Wan && ParseDottedQuad(v.wifiIpAddress).value_or(0) == 0) {
    return refuse(kStrInvalidSetting, kSettingWifiIpAddress);
  }

  // 11. The gateway's address and password.
  if (!write(kSettingWifiIpAddress, v.wifiIpAddress) ||
      !write(kSettingWifiPassword, *texts[4].stored)) {
    return result;
  }
  // Cleared on success so the result carries no loaded table state.
  result.tableCheck = {};
  return result;
}

}  // namespace zy
