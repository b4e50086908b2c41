/*
 * Holds the in-memory Scenario a simulated PBX serves: extensions, trunk lines and routes, groups,
 * a directory, raw records and generated test data. Setters and generators fill the members;
 * BuildDataMemory then flattens them into one map keyed by owner and parameter, with raw records
 * applied last so they override anything derived. Record values are NUL-terminated texts, and the
 * helpers here encode and decode directory entries and speed dials in that form, with numbers in
 * hex.
 */
#include "pbxsim/Scenario.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pbxsim/Frame.h"

namespace pbxsim {

// Uppercase hex without leading zeros: 255 gives "FF", 0 gives "0".
std::string FormatHex(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return buf;
}

namespace {

// Each text followed by a NUL: {"A", ""} gives 41 00 00.
std::vector<uint8_t> Texts(const std::vector<std::string>& texts) {
  std::vector<uint8_t> v;
  for (const auto& t : texts) {
    v.insert(v.end(), t.begin(), t.end());
    v.push_back(0);
  }
  return v;
}

// Lowercase hex, the form directory texts use.
std::string LowerHex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// The value's NUL-terminated texts; a last one without its NUL counts too.
std::vector<std::string> SplitTexts(const std::vector<uint8_t>& v) {
  // Empty texts between NULs are kept, but a trailing piece is added only when non-empty: 41 00 00
  // 42 gives ["A", "", "B"].
  std::vector<std::string> out;
  std::string cur;
  for (uint8_t c : v) {
    if (c == 0) {
      out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(c));
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

// One to 8 hex digits of either case and not above max; anything else gives nullopt.
std::optional<uint32_t> ReadHex(const std::string& s, uint32_t max) {
  if (s.empty() || s.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  if (v > max) return std::nullopt;
  return v;
}

}  // namespace

std::vector<uint8_t> EncodeDirectoryEntry(const DirectoryEntry& e) {
  // Texts in order: routing, area minus 1, number, name; areas 1..16 become one hex digit, area 16
  // written as "f".
  return Texts({LowerHex(e.routing), LowerHex(e.area > 0 ? e.area - 1u : 0u), e.number, e.name});
}

std::vector<uint8_t> EncodeSpeedDial(const DirectoryEntry& e) {
  return Texts({LowerHex(e.routing), e.number, e.name});
}

// Needs at least routing, area and number texts; a routing above 0xFFFF or an area text above f
// gives nullopt. The area is read back plus 1, and a missing fourth text leaves the name empty.
std::optional<DirectoryEntry> DecodeDirectoryEntry(uint16_t shortNumber,
                                                   const std::vector<uint8_t>& value) {
  const auto t = SplitTexts(value);
  if (t.size() < 3) return std::nullopt;
  const auto routing = ReadHex(t[0], 0xFFFF);
  const auto area = ReadHex(t[1], 15);
  if (!routing || !area) return std::nullopt;
  return DirectoryEntry{shortNumber, t.size() > 3 ? t[3] : std::string(), t[2],
                        static_cast<uint8_t>(*area + 1), static_cast<uint16_t>(*routing)};
}

// Speed dials have no area text: routing, number and an optional name, with area set to 0.
std::optional<DirectoryEntry> DecodeSpeedDial(uint16_t shortNumber,
                                              const std::vector<uint8_t>& value) {
  const auto t = SplitTexts(value);
  if (t.size() < 2) return std::nullopt;
  const auto routing = ReadHex(t[0], 0xFFFF);
  if (!routing) return std::nullopt;
  return DirectoryEntry{shortNumber, t.size() > 2 ? t[2] : std::string(), t[1], 0,
                        static_cast<uint16_t>(*routing)};
}

// Maps each reply to its frame code; the final return runs only for a value outside the enum.
uint16_t LoginReplyCode(LoginReply reply) {
  switch (reply) {
    case LoginReply::kGrant:
      return code::kLoginAccepted;
    case LoginReply::kOptionDisabled:
      return code::kOptionDisabled;
    case LoginReply::kNotConfigured:
      return code::kNotConfigured;
    case LoginReply::kNoPort:
      return code::kNoPort;
    case LoginReply::kAlreadyConnected:
      return code::kAlreadyConnected;
    case LoginReply::kPlainAck:
      return code::kAck;
  }
  return code::kAck;
}

// Seven bytes: bit 0 operator and bit 1 privileged, then versions, edition, a zero byte, event
// payload type and node. replyLength can only shorten it: 4 keeps flags through edition, and any
// value of 7 or more keeps all seven.
std::vector<uint8_t> Grants::Payload() const {
  std::vector<uint8_t> p = {
      static_cast<uint8_t>((operatorFlag ? 0x01 : 0) | (privileged ? 0x02 : 0)),
      minVersion,
      maxVersion,
      edition,
      0,
      eventPayloadType,
      node,
  };
  p.resize(std::min<size_t>(replyLength, p.size()));
  return p;
}

Scenario Scenario::Generate(int extensions) {
  Scenario s;
  s.SetKeepAlivePeriod(std::chrono::milliseconds(5000));
  s.SetSystemOptions(0);
  for (int i = 0; i < extensions && i < 0xFFFF - 0x10; ++i) {
    std::string number = std::to_string(200 + i);
    Extension& e = s.AddExtension(static_cast<uint16_t>(0x10 + i), number);
    e.name = "Interno " + number;
    e.password = "1234";
    e.flags = "0";
    if (i == 0) e.grants.operatorFlag = true;
  }
  for (uint16_t n = 1; n <= 4; ++n)
    s.AddTrunkLine(static_cast<uint16_t>(0x4000 | n), FormatHex(0x100u + n));
  for (uint16_t n = 1; n <= 3; ++n) s.AddTrunkRoute(static_cast<uint16_t>(0x6000 | n));
  return s;
}

// Extensions go to groups 1..groups in turn, and the first extension of each group gets the group
// operator bit: with 3 groups, extensions 0..5 get 1, 2, 3, 1, 2, 3 and extensions 0..2 become
// operators.
void Scenario::GenerateGroups(int groups) {
  if (groups <= 0) return;
  int i = 0;
  for (auto& e : extensions_) {
    const auto group = static_cast<uint32_t>(1 + i % groups);
    e.group = group;
    if (i < groups) {
      uint32_t word =
          e.flags ? static_cast<uint32_t>(std::strtoul(e.flags->c_str(), nullptr, 16)) : 0;
      e.flags = FormatHex(word | kGroupOperatorFlag);
    }
    ++i;
  }
}

void Scenario::GenerateDirectory(int entries, int speedDials) {
  // Short numbers are 16 bits, hence the cap at 0x10000 entries. Entry i gets "06" plus six digits
  // and area 1 + i % 16, so entry 17 has area 2.
  for (int i = 0; i < entries && i < 0x10000; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "06%06d", i);
    directory_.entries.push_back({static_cast<uint16_t>(i), "Voce " + std::to_string(i), number,
                                  static_cast<uint8_t>(1 + i % 16), 0x7FFF});
  }
  // Digits is set only when not given already: more than 10000 entries need 5, more than 1000 need
  // 4.
  if (entries > 1000 && !directory_.digits) directory_.digits = entries > 10000 ? 5 : 4;
  for (auto& e : extensions_) {
    // Up to 100 speed dials per extension; the number is "39", the id in four decimal digits and n
    // in two, so id 0x10 dial 3 gives "39001603".
    for (int n = 0; n < speedDials && n < 100; ++n) {
      char number[16];
      std::snprintf(number, sizeof number, "39%04d%02d", e.id, n);
      e.speedDials.push_back(
          {static_cast<uint16_t>(n), "Rapido " + std::to_string(n), number, 0, 0x7FFF});
    }
  }
}

void Scenario::SetRecord(uint16_t owner, uint16_t param, const std::string& text) {
  // Replaces any value already held for the same owner and parameter.
  records_[{owner, param}] = TextValue(text);
}

void Scenario::SetRecordTexts(uint16_t owner, uint16_t param,
                              const std::vector<std::string>& texts) {
  records_[{owner, param}] = Texts(texts);
}

void Scenario::SetRawRecord(uint16_t owner, uint16_t param, std::vector<uint8_t> value) {
  records_[{owner, param}] = std::move(value);
}

void Scenario::AddAuxCharge(uint16_t code, uint16_t priceCents, const std::string& description) {
  // Stored under owner code | 0x100 with the price in hex and the description: code 5 at 250 cents
  // gives owner 0x105 and texts "FA" and the description.
  SetRecordTexts(static_cast<uint16_t>(code | 0x100), param::kAuxCharge,
                 {FormatHex(priceCents), description});
}

void Scenario::EraseRecord(uint16_t owner, uint16_t param) { records_.erase({owner, param}); }

void Scenario::SetSystemOptions(uint32_t word) {
  SetRecord(param::kSystemOwner, param::kSystemOptions, FormatHex(word));
}

void Scenario::SetModeName(int mode, const std::string& name) {
  // Mode n goes to parameter kModeName + n of the system owner.
  SetRecord(param::kSystemOwner, static_cast<uint16_t>(param::kModeName + mode), name);
}

Extension& Scenario::AddExtension(uint16_t id, const std::string& number) {
  // Not checked for duplicates; FindExtension returns the first extension with a given number.
  Extension& e = extensions_.emplace_back();
  e.id = id;
  e.number = number;
  return e;
}

const Extension* Scenario::FindExtension(const std::string& number) const {
  for (const auto& e : extensions_) {
    if (e.number && *e.number == number) return &e;
  }
  return nullptr;
}

// A service with the same number replaces the old one in its place; otherwise it is appended.
void Scenario::AddMediaService(MediaService service) {
  for (auto& s : services_) {
    if (s.number == service.number) {
      s = std::move(service);
      return;
    }
  }
  services_.push_back(std::move(service));
}

const MediaService* Scenario::FindMediaService(const std::string& number) const {
  for (const auto& s : services_) {
    if (s.number == number) return &s;
  }
  return nullptr;
}

void Scenario::AddTrunkLine(uint16_t owner, const std::string& position) {
  lines_.push_back({owner, position});
}

void Scenario::AddTrunkRoute(uint16_t owner, const std::string& value) {
  routes_.push_back({owner, value});
}

// Order matters: each later write to a key replaces the earlier one, and records_ come last so an
// explicit record wins over any value built from the other members.
DataMemory Scenario::BuildDataMemory() const {
  DataMemory mem;
  for (const auto& e : extensions_) {
    if (e.marked) mem[{e.id, param::kExtensionMark}] = TextValue("1");
    if (e.number) mem[{e.id, param::kNumber}] = TextValue(*e.number);
    if (e.name) mem[{e.id, param::kName}] = TextValue(*e.name);
    if (e.password) mem[{e.id, param::kPassword}] = TextValue(*e.password);
    if (e.flags) mem[{e.id, param::kFlags}] = TextValue(*e.flags);
    // The group number is written in lowercase hex.
    if (e.group) {
      char text[16];
      std::snprintf(text, sizeof text, "%x", *e.group);
      mem[{e.id, param::kGroupNumber}] = TextValue(text);
    }
  }
  for (const auto& l : lines_) mem[{l.owner, param::kLinePosition}] = TextValue(l.position);
  for (const auto& r : routes_) mem[{r.owner, param::kRoute}] = TextValue(r.value);
  // Both service codes are always there, so every login loads its directories.
  mem[{param::kDirectoryPrefixOwner, param::kServiceCode}] = TextValue(directory_.prefix);
  mem[{param::kSpeedDialPrefixOwner, param::kServiceCode}] = TextValue(directory_.speedDialPrefix);
  // Directory digits go under owner 0, and only when set.
  if (directory_.digits)
    mem[{0, param::kDirectoryDigits}] = TextValue(std::to_string(*directory_.digits));
  for (const auto& d : directory_.entries)
    mem[{d.shortNumber, param::kDirectoryEntry}] = EncodeDirectoryEntry(d);
  for (const auto& e : extensions_) {
    for (const auto& d : e.speedDials) {
      // Speed dial n of an extension is parameter kSpeedDial + n on the extension's id.
      mem[{e.id, static_cast<uint16_t>(param::kSpeedDial + d.shortNumber)}] = EncodeSpeedDial(d);
    }
    // Key n is parameter kKey + n, for at most 2048 keys; empty texts are gaps and write nothing.
    for (size_t n = 0; n < e.keys.size() && n < 2048; ++n) {
      if (!e.keys[n].empty())
        mem[{e.id, static_cast<uint16_t>(param::kKey + n)}] = TextValue(e.keys[n]);
    }
  }
  for (const auto& g : groups_) {
    mem[{g.id, param::kGroupLabel}] = TextValue(g.label);
    if (!g.description.empty()) mem[{g.id, param::kGroupDescription}] = TextValue(g.description);
    // Each member id is written in lowercase hex with its own NUL; a group with no members gets an
    // empty value.
    std::vector<uint8_t> members;
    for (const uint16_t m : g.members) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(m));
      members.insert(members.end(), hex, hex + std::strlen(hex) + 1);
    }
    mem[{g.id, param::kGroupMembers}] = std::move(members);
  }
  for (const auto& [key, value] : records_) mem[key] = value;
  return mem;
}

// A group with the same id replaces the old one in its place.
void Scenario::AddGroup(Group group) {
  for (Group& g : groups_) {
    if (g.id == group.id) {
      g = std::move(group);
      return;
    }
  }
  groups_.push_back(std::move(group));
}

const Group* Scenario::FindGroup(uint16_t id) const {
  for (const Group& g : groups_) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

}  // namespace pbxsim

namespace pbxsim {

// Makes count records one minute apart, oldest first, the last at newest, in local time. Type
// cycles 1, 2, 3 and the number is "06" plus eight digits of i * 7919 mod 10^8, so record 1 gets
// "0600007919".
void Scenario::GenerateCallRecords(uint16_t extensionId, int count,
                                   std::chrono::system_clock::time_point newest) {
  for (int i = 0; i < count; ++i) {
    const std::time_t t =
        std::chrono::system_clock::to_time_t(newest - std::chrono::minutes(count - 1 - i));
    std::tm tm{};
    localtime_r(&t, &tm);
    CallRecord r;
    r.extensionId = extensionId;
    r.type = static_cast<uint8_t>(1 + i % 3);
    char number[16];
    std::snprintf(number, sizeof number, "06%08d", (i * 7919) % 100000000);
    r.number = number;
    r.year = tm.tm_year + 1900;
    r.month = tm.tm_mon + 1;
    r.day = tm.tm_mday;
    r.hour = tm.tm_hour;
    r.minute = tm.tm_min;
    callRecords_.push_back(std::move(r));
  }
}

}  // namespace pbxsim
