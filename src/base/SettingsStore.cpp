/*
 * Implements the settings operations over an abstract SettingsStore backend. A static table gives
 * each setting name its root. ReadSetting and WriteSetting route a name through that table to its
 * text value, while the window helpers use numbers in the user root. The parsers turn stored text
 * into ports, addresses, flags and numbers with C-library-like rules. LoadStartupSettings drives
 * all of these once: StartupSettings holds the defaults, and only what is stored overwrites them.
 */
#include "base/SettingsStore.h"

#include "base/DebugTrace.h"
#include "base/StringTable.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <utility>

namespace zy {
namespace {

// Joined with a setting name by SettingsKeyPath to form the key path shown in failure messages.
constexpr std::string_view kProgramKey = "Software\\Corvane Applications\\";
constexpr std::string_view kProgramName = "Dalmo";

// Short aliases keep each table row on one line.
constexpr SettingsRoot M = SettingsRoot::Machine;
constexpr SettingsRoot U = SettingsRoot::User;

// The array size must equal the row count. A name left out of this table falls back to the user
// root in SettingRoot, so a machine setting missing here would be read from and written to the
// other root.
constexpr std::array<SettingInfo, 39> kSettings = {{
    {kSettingIpAddress, M},
    {kSettingConnectToIp, M},
    {kSettingPort, M},
    {kSettingRtpPort, M},
    {kSettingSymmetricRtp, M},
    {kSettingDevice, M},
    {kSettingExtension, U},
    {kSettingPassword, U},
    {kSettingLanguage, U},
    {kSettingInputDevice, U},
    {kSettingOutputDevice, U},
    {kSettingCheckCharge, M},
    {kSettingChargeValue, M},
    {kSettingCheckTime, M},
    {kSettingTableFile, M},
    {kSettingCheckOut, M},
    {kSettingCheckIn, M},
    {kSettingExtPercent, M},
    {kSettingCheckDmd, M},
    {kSettingMaskDigits, M},
    {kSettingCheckPipe, M},
    {kSettingCheckPipeLog, M},
    {kSettingEchoCanc, M},
    {kSettingVadEnable, M},
    {kSettingCodec, M},
    {kSettingCallHandler, M},
    {kSettingChIpAddress, M},
    {kSettingChUser, M},
    {kSettingChPassword, M},
    {kSettingChSchema, M},
    {kSettingNoForegroundOnCall, U},
    {kSettingVolumeLevel, U},
    {kSettingPrefix, U},
    {kSettingWifiEnable, M},
    {kSettingWifiIpAddress, M},
    {kSettingWifiPassword, M},
    {kSettingChPort, M},
    {kSettingWifiLanHost, M},
    {kSettingWifiPort, M},
}};

// The six characters isspace accepts in the C locale, tested directly so the result does not
// depend on the current locale.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// -1 marks a non-hexadecimal character, which callers treat as the end of the digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps absence distinguishable from an empty stored text, which the plain ReadSetting cannot do
// without a preset value.
std::optional<std::string> ReadSettingText(const SettingsStore& store, std::string_view name) {
  std::string value;
  if (!ReadSetting(store, name, value)) return std::nullopt;
  return value;
}

}  // namespace

// Example: the name "Port" gives the program key, the program name, a backslash and "Port".
std::string SettingsKeyPath(std::string_view name) {
  std::string path(kProgramKey);
  path += kProgramName;
  path += '\\';
  path += name;
  return path;
}

// The argument is the whole key path, while ValueSetFailed passes only the bare value name.
SettingsWriteResult KeyCreateFailed(std::string_view keyName) {
  return {kStringKeyCreateFailed, SettingsKeyPath(keyName)};
}

SettingsWriteResult ValueSetFailed(std::string_view valueName) {
  return {kStringValueSetFailed, std::string(valueName)};
}

std::span<const SettingInfo> SettingsTable() { return kSettings; }

// Exact, case-sensitive comparison over the table; "port" is not "Port" and lands in the user
// root.
SettingsRoot SettingRoot(std::string_view name) {
  for (const SettingInfo& info : kSettings) {
    if (info.name == name) return info.root;
  }
  return SettingsRoot::User;
}

// Example: stored "abc\0def" gives "abc". 300 bytes without a NUL, or with its first NUL beyond
// byte 255, give the first 255 bytes.
bool ReadSetting(const SettingsStore& store, std::string_view name, std::string& value) {
  std::optional<std::string> text = store.ReadText(SettingRoot(name), name, kTextValueName);
  if (!text) return false;
  // The program sees a NUL-terminated text of at most 255 bytes.
  std::size_t end = text->find('\0');
  if (end == std::string::npos || end > kMaxSettingLength)
    end = std::min(text->size(), kMaxSettingLength);
  text->resize(end);
  value = std::move(*text);
  return true;
}

SettingsWriteResult WriteSetting(SettingsStore& store, std::string_view name,
                                 std::string_view text) {
  return store.WriteText(SettingRoot(name), name, kTextValueName, text);
}

std::optional<WindowRect> ReadWindowRect(const SettingsStore& store, std::string_view window) {
  const auto top = store.ReadNumber(SettingsRoot::User, window, kWindowTop);
  const auto left = store.ReadNumber(SettingsRoot::User, window, kWindowLeft);
  const auto bottom = store.ReadNumber(SettingsRoot::User, window, kWindowBottom);
  const auto right = store.ReadNumber(SettingsRoot::User, window, kWindowRight);
  // All four reads happen first; any single missing value discards the whole rectangle.
  if (!top || !left || !bottom || !right) return std::nullopt;
  // Stored as 32-bit words; coordinates left of or above the primary screen
  // are negative.
  return WindowRect{static_cast<std::int32_t>(*left), static_cast<std::int32_t>(*top),
                    static_cast<std::int32_t>(*right), static_cast<std::int32_t>(*bottom)};
}

SettingsWriteResult WriteWindowRect(SettingsStore& store, std::string_view window,
                                    const WindowRect& rect) {
  const std::array<std::pair<std::string_view, std::int32_t>, 4> values = {{
      {kWindowTop, rect.top},
      {kWindowLeft, rect.left},
      {kWindowBottom, rect.bottom},
      {kWindowRight, rect.right},
  }};
  for (const auto& [valueName, value] : values) {
    // The cast keeps the bit pattern: -8 is stored as 0xFFFFFFF8, and ReadWindowRect casts it back
    // to -8.
    SettingsWriteResult result =
        store.WriteNumber(SettingsRoot::User, window, valueName, static_cast<std::uint32_t>(value));
    // Values written before a failure stay written, so a failed write can leave old and new
    // coordinates mixed.
    if (!result.ok()) return result;
  }
  return {};
}

std::optional<std::uint8_t> ReadWindowActive(const SettingsStore& store, std::string_view window) {
  const auto value = store.ReadNumber(SettingsRoot::User, window, kWindowActive);
  if (!value) return std::nullopt;
  // Example: a stored 0x101 reads as 1.
  return static_cast<std::uint8_t>(*value & 0xFF);
}

SettingsWriteResult WriteWindowActive(SettingsStore& store, std::string_view window,
                                      std::uint8_t active) {
  return store.WriteNumber(SettingsRoot::User, window, kWindowActive, active);
}

std::optional<std::uint32_t> ReadWindowNumber(const SettingsStore& store, std::string_view window,
                                              std::string_view valueName) {
  return store.ReadNumber(SettingsRoot::User, window, valueName);
}

SettingsWriteResult WriteWindowNumber(SettingsStore& store, std::string_view window,
                                      std::string_view valueName, std::uint32_t value) {
  return store.WriteNumber(SettingsRoot::User, window, valueName, value);
}

// Exact, case-sensitive match; "g711" or "G711 " falls through to 16.
std::uint8_t CodecCode(std::string_view codecSetting) {
  if (codecSetting == "G711") return 0;
  if (codecSetting == "G729") return 8;
  if (codecSetting == "G729/G711") return 24;
  return 16;  // "G711/G729", absent or unknown
}

// Example: "1040" or " +1040abc" parse as 1040, which is Italian. "", "0" or "2057" give English.
int LanguageId(const std::optional<std::string>& languageSetting) {
  if (!languageSetting) return kLanguageItalian;
  return ParseDecimalNumber(*languageSetting) == kLanguageItalian ? kLanguageItalian
                                                                  : kLanguageEnglish;
}

std::optional<int> ParsePort(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::size_t end = text.size();
  while (end > i && IsBlank(text[end - 1])) --end;
  // At most five digits bound the value to 99999, so the int cannot overflow before the range
  // check. "00080" is taken as 80, while "0" and "   " are rejected.
  if (i == end || end - i > 5) return std::nullopt;
  int value = 0;
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

int ReadPortSetting(const SettingsStore& store, std::string_view name, int fallback, bool* present,
                    std::optional<std::string>* unusable) {
  std::string text;
  const bool found = ReadSetting(store, name, text);
  if (present) *present = found;
  // Reset first, so a text left from an earlier call never survives a call that finds a usable or
  // missing value.
  if (unusable) unusable->reset();
  if (!found) return fallback;
  if (const auto port = ParsePort(text)) return *port;
  DebugTrace("setting \"" + std::string(name) + "\": stored value \"" + text +
             "\" is not a port (1-65535); " + std::to_string(fallback) + " is used");
  if (unusable) *unusable = text;
  return fallback;
}

// Example: "  0x1A" gives 26, "-1" gives 0xFFFFFFFF. "123456789" keeps only its low 32 bits,
// 0x23456789, because earlier digits are shifted out.
std::uint32_t ParseHexNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a hexadecimal digit follows, so "0x" or "0xg" reads the
  // leading '0' and stops at 'x', giving 0.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      HexDigit(text[i + 2]) >= 0) {
    i += 2;
  }
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  // Negation is done in unsigned arithmetic, so it wraps modulo 2^32 instead of overflowing.
  return negative ? 0u - value : value;
}

int ParseDecimalNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at INT_MAX + 1 on each digit keeps the long long from overflowing on any digit
    // count. The extra one lets "-2147483648" reach INT_MIN exactly, while "2147483648" and longer
    // inputs saturate to INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// "1", "10" and "1abc" are true; "0", "" and "yes" are false.
bool ParseFlag(std::string_view text) { return !text.empty() && text.front() == '1'; }

std::string FormatIpAddress(std::uint32_t address) {
  char buffer[16];
  // 16 bytes hold "0x", up to eight hex digits and the NUL.
  std::snprintf(buffer, sizeof buffer, "0x%lx", static_cast<unsigned long>(address));
  return buffer;
}

std::string FormatDottedQuad(std::uint32_t address) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", (address >> 24) & 0xFFu,
                (address >> 16) & 0xFFu, (address >> 8) & 0xFFu, address & 0xFFu);
  return buffer;
}

std::optional<std::uint32_t> ParseDottedQuad(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t i = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  if (i != text.size()) return std::nullopt;
  return address;
}

StartupSettings LoadStartupSettings(const SettingsStore& store) {
  StartupSettings s;
  std::string text;

  bool addressPresent = false;
  // Only the address of the chosen mode is read. When "Connect to IP" is absent, neither is read
  // and settingsComplete stays false.
  if (ReadSetting(store, kSettingConnectToIp, text)) {
    s.connectToIp = ParseFlag(text);
    if (*s.connectToIp) {
      if (ReadSetting(store, kSettingIpAddress, text)) {
        s.ipAddress = ParseHexNumber(text);
        addressPresent = true;
      }
    } else if (ReadSetting(store, kSettingDevice, text)) {
      s.device = text;
      addressPresent = true;
    }
  }
  // A stored port that is no port counts as present (the connection was
  // configured) but is replaced by the default.
  bool portPresent = false;
  bool rtpPortPresent = false;
  // A stored value that is not a port still sets the present flag, so it counts toward
  // settingsComplete while the default port is used.
  s.port = ReadPortSetting(store, kSettingPort, kDefaultPort, &portPresent);
  s.rtpPort = ReadPortSetting(store, kSettingRtpPort, kDefaultRtpPort, &rtpPortPresent);
  s.settingsComplete = addressPresent && portPresent && rtpPortPresent;

  if (ReadSetting(store, kSettingSymmetricRtp, text)) s.symmetricRtp = ParseFlag(text);
  // These reads leave their preset on absence: extension and prefix stay empty, and the password
  // keeps its default.
  ReadSetting(store, kSettingExtension, s.extension);
  ReadSetting(store, kSettingPassword, s.password);
  s.languageText = ReadSettingText(store, kSettingLanguage);
  s.languageId = LanguageId(s.languageText);
  ReadSetting(store, kSettingInputDevice, s.inputDevice);
  ReadSetting(store, kSettingOutputDevice, s.outputDevice);
  if (ReadSetting(store, kSettingEchoCanc, text)) s.echoCanc = ParseFlag(text);
  if (ReadSetting(store, kSettingVadEnable, text)) s.vadEnable = ParseFlag(text);
  ReadSetting(store, kSettingCodec, s.codec);
  // Derived from the text just read; an absent codec gives an empty text and so 16, the struct's
  // default.
  s.codecCode = CodecCode(s.codec);
  if (ReadSetting(store, kSettingNoForegroundOnCall, text)) s.noForegroundOnCall = ParseFlag(text);
  if (ReadSetting(store, kSettingVolumeLevel, text)) {
    const int level = ParseDecimalNumber(text);
    // Non-numeric text parses as 0 and so gives level 0. Only numbers outside 0-2, such as "5" or
    // "-1", fall back to the default.
    s.volumeLevel = (level >= 0 && level <= 2) ? level : kDefaultVolumeLevel;
  }
  ReadSetting(store, kSettingPrefix, s.prefix);
  return s;
}

std::string SettingsWriteText(const SettingsWriteResult& result, Language language) {
  // The single stored argument fills %1 of the message chosen by stringId.
  return LoadFormatted(result.stringId, {result.argument}, language);
}

}  // namespace zy
