#include "hotel/WifiRequests.h"

#include <cstdio>
#include <limits>

#include "base/Cp1252.h"

namespace zy {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs are trimmed; a CR or other whitespace stays part of the field.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A whole field as a signed 32-bit decimal number.
std::optional<int32_t> ParseId(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // The bound is one past the int32 maximum so that "-2147483648" still fits; "2147483648"
    // passes here but is refused once the sign has been applied.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

// Substitution with a value encoder.
template <typename Put>
std::string Substitute(std::string_view pattern, Put put) {
  std::string out;
  out.reserve(pattern.size() + 64);
  size_t i = 0;
  while (i < pattern.size()) {
    const size_t open = pattern.find('$', i);
    if (open == std::string_view::npos) break;
    const size_t close = pattern.find('$', open + 1);
    // An unclosed "$" ends the scan, and the rest from i, that "$" included, is copied unchanged
    // below.
    if (close == std::string_view::npos) break;
    out.append(pattern.substr(i, open - i));
    const std::string_view name = pattern.substr(open + 1, close - open - 1);
    // "$2$" puts value index 1; "$x$" or "$12$" puts nothing and both signs vanish, so "a$1$b$9$c"
    // with the values {"p"} gives "apbc".
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '5') put(out, name[0] - '1');
    i = close + 1;
  }
  // A closing "$" at the very end leaves i equal to the size; min keeps substr within range.
  out.append(pattern.substr(std::min(i, pattern.size())));
  return out;
}

}  // namespace

HttpEndpoint WifiConfig::Endpoint() const {
  HttpEndpoint e;
  // Every mode but WAN, 0 included, gets the LAN host with plain HTTP.
  if (mode == kWifiWan) {
    e.https = true;
    e.host = address;
    e.port = 443;
  } else {
    e.https = false;
    e.host = lanHost;
    e.port = 80;
  }
  if (port) e.port = *port;
  return e;
}

WifiConfig ReadWifiConfig(const SettingsStore& store) {
  WifiConfig c;
  std::string text;
  if (ReadSetting(store, kSettingWifiEnable, text)) {
    const int mode = ParseDecimalNumber(text);
    // Any other value leaves the mode at 0, the service off.
    if (mode == kWifiLan || mode == kWifiWan) c.mode = mode;
  }
  ReadSetting(store, kSettingWifiIpAddress, c.address);
  if (c.address.size() > 24) c.address.resize(24);
  ReadSetting(store, kSettingWifiPassword, c.password);
  std::string host;
  // An empty LanHost setting keeps the default host instead of clearing it.
  if (ReadSetting(store, kSettingWifiLanHost, host) && !host.empty()) c.lanHost = host;
  std::string port;
  if (ReadSetting(store, kSettingWifiPort, port)) c.port = ParsePort(port);
  return c;
}

std::string PercentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // The high nibble comes first, so "&" (0x26) becomes "%26" and a blank becomes "%20".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "%" that is not followed by two hex digits is copied as a plain character, so "%4g" stays
    // "%4g".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string SubstituteTemplate(std::string_view pattern,
                               std::initializer_list<std::string_view> values) {
  return Substitute(pattern, [&](std::string& out, int n) {
    // A place past the given values puts nothing, as "$3$" does when there are only two values.
    if (static_cast<size_t>(n) < values.size()) out += PercentEncode(values.begin()[n]);
  });
}

std::string MaskedPath(std::string_view pattern, std::initializer_list<std::string_view> values) {
  return Substitute(pattern, [&](std::string& out, int n) {
    // Index 0 is the API password, which is always hidden, even when no values are given.
    if (n == 0) {
      out += "***";
    } else if (static_cast<size_t>(n) < values.size()) {
      out += PercentEncode(values.begin()[n]);
    }
  });
}

std::optional<int32_t> ParsePriceCents(std::string_view text) {
  size_t i = 0;
  int64_t euros = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    euros = euros * 10 + (text[i] - '0');
    // Checked on every digit so that euros * 100 can't overflow later; the full total is checked
    // against 32 bits below.
    if (euros > std::numeric_limits<int32_t>::max() / 100) return std::nullopt;
    ++i;
  }
  if (i == 0) return std::nullopt;
  int64_t cents = 0;
  if (i < text.size()) {
    // Anything but "." after the euros refuses the price; "12." with no fraction reads as 1200.
    if (text[i] != '.') return std::nullopt;
    ++i;
    int digits = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      if (digits < 2) cents = cents * 10 + (text[i] - '0');
      ++digits;
    }
    // A single decimal digit counts as tenths: "4.5" gives cents 50 and a total of 450, while
    // "0.299" keeps only "29".
    if (digits == 1) cents *= 10;
  }
  const int64_t total = euros * 100 + cents;
  if (total > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(total);
}

std::vector<CPrototypeEntry> ParsePlans(std::string_view answer) {
  constexpr std::string_view kRecord = "record_";
  constexpr int kFields = 18;
  std::vector<CPrototypeEntry> plans;
  size_t pos = answer.find(kRecord);
  while (pos != std::string_view::npos) {
    size_t end = answer.find('\n', pos);
    if (end == std::string_view::npos) end = answer.size();
    std::string_view line = answer.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The next search starts at this line's end and runs before any continue, so a skipped record
    // still moves the loop on.
    pos = answer.find(kRecord, end);

    // Every "=" in a row and the blanks after them are skipped, so "record_1 = 7|…" starts at "7".
    size_t at = line.find('=');
    if (at == std::string_view::npos) continue;
    while (at < line.size() && line[at] == '=') ++at;
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::string_view rest = line.substr(at);
    std::string_view fields[kFields - 1];
    int n = 0;
    for (; n < kFields - 1; ++n) {
      const size_t bar = rest.find('|');
      if (bar == std::string_view::npos) break;
      fields[n] = rest.substr(0, bar);
      rest.remove_prefix(bar + 1);
    }
    // Seventeen fields, each ended by "|", are needed, with a non-empty name after the last one;
    // field 0 is the id and field 1 the price.
    if (n < kFields - 1 || rest.empty()) continue;
    const auto id = ParseId(fields[0]);
    const auto price = ParsePriceCents(Trim(fields[1]));
    if (!id || !price) continue;
    plans.push_back(CPrototypeEntry{*id, std::string(rest), *price});
  }
  return plans;
}

bool AnswerOk(std::string_view answer) { return answer.find("result = ok") != answer.npos; }

std::optional<std::string> ParseAccountPassword(std::string_view answer) {
  constexpr std::string_view kPasswords = "passwords = ";
  if (!AnswerOk(answer)) return std::nullopt;
  const size_t at = answer.find(kPasswords);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = answer.substr(at + kPasswords.size());
  // The password ends at the first CR or LF; a NUL inside it refuses the answer.
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  if (rest.empty() || rest.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(rest);
}

bool CredentialsFit(std::string_view user, std::string_view password, int planCode) {
  const std::string code = std::to_string(planCode);
  // The 3 is one NUL for each of the three strings: user "101", an 8-byte password and code 90
  // make 3 + 8 + 2 + 3 = 16 bytes.
  return user.size() + password.size() + code.size() + 3 <= kMaxRoomCredentialsBytes;
}

std::string PlanDisplayLine(int32_t priceCents, std::string_view name) {
  // A credit shows its sign before the euros, also below one euro.
  const int64_t cents = priceCents;
  // The sign is written apart from the magnitude, so -50 shows as "-0,50", which a plain division
  // of the euros would print without its sign; 450 shows as the euro byte, then " 4,50 - " and the
  // name.
  const int64_t magnitude = cents < 0 ? -cents : cents;
  char head[48];
  std::snprintf(head, sizeof head, "\x80 %s%lld,%02d - ", cents < 0 ? "-" : "",
                static_cast<long long>(magnitude / 100), static_cast<int>(magnitude % 100));
  return std::string(head) + std::string(name);
}

std::string PlanDisplayLineUtf8(int32_t priceCents, std::string_view name) {
  return Cp1252ToUtf8(PlanDisplayLine(priceCents, name));
}

}  // namespace zy
