/*
 * Shows and changes the system parameters through a table of Field entries, each pairing a setting
 * name with how its value prints and how typed text sets it. RunParameters loads the parameters
 * from the store. It then either prints every field in table order, or applies each FIELD=VALUE in
 * turn to the loaded copy and saves it through SaveSystemParameters, which can refuse it. A name
 * or value refused before the save ends the command with usage.
 */
#include "ParametersCommand.h"

#include <cstdio>
#include <functional>
#include <optional>

#include "base/Cp1252.h"
#include "settings/SystemParameters.h"

namespace zy::cli {

// Printed on stdout for --help and on stderr for bad usage.
const char* const kParametersUsage =
    "usage: zyphone-cli parameters [set FIELD=VALUE...]\n"
    "  without set: the system parameters, FIELD=VALUE per line (passwords as *)\n"
    "  set: change the fields and confirm as \"Impostazioni...\" does; prints OK, or the\n"
    "       refusal's message and exits 1. Fields: CheckCharge ChargeUnits ChargeDecimals\n"
    "       CheckTime TableFile CheckOut CheckIn ExtPercent CheckDMD MaskDigits CheckPipe\n"
    "       CheckPipeLog CallHandler ChIpAddress ChPort ChUser ChPassword ChSchema\n"
    "       WifiEnable WifiIpAddress WifiPassword; on/off fields take 1 or 0\n";

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// One field: its name, how it prints and how a typed value sets it (false
// for a value it does not take).
struct Field {
  std::string_view name;
  std::function<std::string(const SystemParameters&)> print;
  std::function<bool(SystemParameters&, const std::string&)> set;
};

// On/off members print "1" or "0" and take only those two texts, so "yes" is refused.
Field Flag(std::string_view name, bool SystemParameters::*member) {
  return {name, [member](const SystemParameters& p) { return std::string(p.*member ? "1" : "0"); },
          [member](SystemParameters& p, const std::string& v) {
            if (v != "0" && v != "1") return false;
            p.*member = v == "1";
            return true;
          }};
}

// Text members take any value, empty too; hidden ones print eight stars when set and nothing when
// empty, so the length stays unknown.
Field Text(std::string_view name, std::string SystemParameters::*member, bool hidden = false) {
  return {name,
          [member, hidden](const SystemParameters& p) {
            return hidden ? std::string((p.*member).empty() ? 0 : 8, '*') : p.*member;
          },
          [member](SystemParameters& p, const std::string& v) {
            p.*member = v;
            return true;
          }};
}

// The order here is the printed order.
std::vector<Field> Fields() {
  using P = SystemParameters;
  return {
      Flag(kSettingCheckCharge, &P::checkCharge),
      Text(kFieldChargeUnits, &P::chargeUnits),
      Text(kFieldChargeDecimals, &P::chargeDecimals),
      Flag(kSettingCheckTime, &P::checkTime),
      Text(kSettingTableFile, &P::tableFile),
      Flag(kSettingCheckOut, &P::checkOut),
      Flag(kSettingCheckIn, &P::checkIn),
      Text(kSettingExtPercent, &P::extPercent),
      Flag(kSettingCheckDmd, &P::showAsReceived),
      {kSettingMaskDigits, [](const P& p) { return std::to_string(p.maskDigits); },
       [](P& p, const std::string& v) {
         // One to four digits only, so stoi cannot overflow: "0012" sets 12, while "12345" and
         // "-1" are refused.
         if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos) {
           return false;
         }
         p.maskDigits = std::stoi(v);
         return true;
       }},
      Flag(kSettingCheckPipe, &P::checkPipe),
      Flag(kSettingCheckPipeLog, &P::checkPipeLog),
      Flag(kSettingCallHandler, &P::callHandler),
      Text(kSettingChIpAddress, &P::chIpAddress),
      Text(kSettingChPort, &P::chPort),
      Text(kSettingChUser, &P::chUser),
      Text(kSettingChPassword, &P::chPassword, true),
      Text(kSettingChSchema, &P::chSchema),
      {kSettingWifiEnable, [](const P& p) { return std::to_string(static_cast<int>(p.wifi)); },
       [](P& p, const std::string& v) {
         // The digit becomes the WifiService value directly: "2" is WifiService 2.
         if (v != "0" && v != "1" && v != "2") return false;
         p.wifi = static_cast<WifiService>(v[0] - '0');
         return true;
       }},
      Text(kSettingWifiIpAddress, &P::wifiIpAddress),
      Text(kSettingWifiPassword, &P::wifiPassword, true),
  };
}

}  // namespace

int RunParameters(const std::vector<std::string>& args, SettingsStore* store) {
  // Help only when it is the sole argument.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kParametersUsage, stdout);
    return kExitOk;
  }
  const bool setting = !args.empty() && args[0] == "set";
  // Only no arguments, or set with at least one pair, pass: "parameters set" alone and "parameters
  // foo" are usage errors.
  if ((!args.empty() && !setting) || (setting && args.size() < 2)) {
    std::fputs(kParametersUsage, stderr);
    return kExitUsage;
  }
  // A null store means there are no settings to read or write.
  if (!store) {
    std::fprintf(stderr, "zyphone-cli: parameters: no settings in this build\n");
    return kExitUsage;
  }
  const std::vector<Field> fields = Fields();
  // Changes go onto the stored values, so fields not named keep theirs.
  SystemParameters p = LoadSystemParameters(*store);
  if (!setting) {
    for (const Field& f : fields) {
      std::printf("%.*s=%s\n", static_cast<int>(f.name.size()), f.name.data(), f.print(p).c_str());
    }
    return kExitOk;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const size_t eq = a.find('=');
    const Field* field = nullptr;
    for (const Field& f : fields) {
      // The name must be the whole text before '=': "ChPort=80" matches ChPort only, not a field
      // whose name merely starts the same way.
      if (eq != std::string::npos && a.compare(0, eq, f.name) == 0 && eq == f.name.size())
        field = &f;
    }
    if (!field) {
      std::fprintf(stderr, "zyphone-cli: parameters: no field %s\n%s", a.c_str(), kParametersUsage);
      return kExitUsage;
    }
    // Fields are applied in order, so a repeated field keeps its last value; the value is
    // everything after the first '='.
    if (!field->set(p, a.substr(eq + 1))) {
      std::fprintf(stderr, "zyphone-cli: parameters: %s does not take %s\n", field->name.data(),
                   a.substr(eq + 1).c_str());
      return kExitUsage;
    }
  }
  // No charge data live in this process: the next login applies them.
  const SystemParametersResult r = SaveSystemParameters(*store, p, nullptr);
  if (!r.ok()) {
    // The refusal's message is in Italian and names the field that was refused.
    std::printf("%s\n", Cp1252ToUtf8(r.Message(Language::Italian, r.field)).c_str());
    return kExitRefused;
  }
  std::printf("OK\n");
  return kExitOk;
}

}  // namespace zy::cli
