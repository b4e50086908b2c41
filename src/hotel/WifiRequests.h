// The requests to the hotspot gateway and the reading of its answers: the
// path templates with their "$1$".."$5$" places, the encoding of the values
// put there, the plan records of the plan list and the password of a new
// account. Also the settings that say where the gateway is.
//
// Values are encoded for the URL: every byte but the unreserved ones
// (letters, digits, "-", ".", "_", "~") becomes "%XX", so a password with
// "&" or a plan name with blanks reaches the gateway as it is, byte for
// byte.
//
// Threading: pure functions, callable from any thread; ReadWifiConfig reads
// the settings store and runs where the store may be read (the window
// thread, or the thread that owns the store).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/HttpClient.h"
#include "base/SettingsStore.h"
#include "hotel/PrototypeInfo.h"

namespace zy {

// Texts of the WiFi service.
inline constexpr int kStrWifiError = 62010;     // "Errore %1-%2": code and detail
inline constexpr int kStrWifiOff = 62011;       // the service is not configured
inline constexpr int kStrWifiNoAnswer = 62012;  // the start-up check failed
inline constexpr int kStrWifiNoPlan = 62013;    // no plan of that id is offered

// The four requests ($1$ is always the API password).
inline constexpr std::string_view kWifiCheckTemplate =
    "/api/?op=api_module&api_password=$1$&module=device_status";
inline constexpr std::string_view kWifiPlansTemplate = "/api/?op=plan_get_all&api_password=$1$";
inline constexpr std::string_view kWifiDeleteTemplate =
    "/api/?op=account_delete&api_password=$1$&userid=$2$";
inline constexpr std::string_view kWifiAddTemplate =
    "/api/?op=account_add&api_password=$1$&creator=$2$&plan_name=$3$&userid=$4$";
// The creator of every account made here.
inline constexpr std::string_view kWifiCreator = "ruvov";

// The gateway's host name on the local network when "WifiLanHost" is absent.
inline constexpr std::string_view kDefaultWifiLanHost = "hotspot.local";

// The WiFi modes of "WifiEnable".
inline constexpr int kWifiOff = 0;
inline constexpr int kWifiLan = 1;
inline constexpr int kWifiWan = 2;

// What one start-up or account creation works with, read from the settings
// in one go.
struct WifiConfig {
  int mode = kWifiOff;   // 0 when "WifiEnable" is absent or not 1 or 2
  std::string address;   // "WifiIpAddress", at most 24 bytes
  std::string password;  // "WifiPassword"
  std::string lanHost{kDefaultWifiLanHost};
  std::optional<int> port;  // "WifiPort" when it is a port number
  HttpEndpoint Endpoint() const;
};
WifiConfig ReadWifiConfig(const SettingsStore& store);

// "%XX" (upper-case hexadecimal) for every byte but the unreserved ones.
std::string PercentEncode(std::string_view value);
// The reverse: "%XX" back to its byte; anything else as it is.
std::string PercentDecode(std::string_view text);

// The template with every "$n$" (n 1 to 5) replaced by value n encoded
// (empty when there is no value n); any other text between two "$" is
// dropped with both signs; a "$" without a closing one stays as it is.
std::string SubstituteTemplate(std::string_view pattern,
                               std::initializer_list<std::string_view> values);
// The same path with the API password (value 1) shown as "***", for traces.
std::string MaskedPath(std::string_view pattern, std::initializer_list<std::string_view> values);

// A price of the plan list in cents: decimal digits with an optional "."
// and fraction, read as text (never through a floating-point number or the
// locale): "0.29" is 29, "4.5" is 450, digits after the second decimal are
// cut. Nothing for anything else or a price beyond 32 bits.
std::optional<int32_t> ParsePriceCents(std::string_view text);

// The plans of a plan-list answer, in order. A record runs from "record_" to
// its line's end (a CR before the LF is dropped): after "=" and the blanks
// that follow it come the plan id, the price, fifteen ignored fields, each
// ended by "|", and the name up to the line's end. Records with a bad id or
// price or too few fields are skipped.
std::vector<CPrototypeEntry> ParsePlans(std::string_view answer);

// Whether an answer reports success ("result = ok").
bool AnswerOk(std::string_view answer);

// The password of an add-account answer: the text after "passwords = " up
// to the line's end (CR and LF are not part of it). Nothing when the answer
// does not report success, has no "passwords = " or the password is empty.
std::optional<std::string> ParseAccountPassword(std::string_view answer);

// Parameter 1073 of a room holds user, password and plan code, each
// NUL-terminated; this many bytes at most.
inline constexpr size_t kMaxRoomCredentialsBytes = 255;
bool CredentialsFit(std::string_view user, std::string_view password, int planCode);

// The check-in dialog's line of a plan: "€ %d,%02.2d - %s" (the euro sign is
// Windows-1252 byte 0x80) with a price in cents.
std::string PlanDisplayLine(int32_t priceCents, std::string_view name);
// The same as UTF-8 (0x80 shown as "€"; the name's other bytes read as
// Windows-1252).
std::string PlanDisplayLineUtf8(int32_t priceCents, std::string_view name);

}  // namespace zy
