// Reading and writing scenarios as JSON (format in tools/pbxsim/README.md).
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "pbxsim/Frame.h"
#include "pbxsim/Scenario.h"

namespace pbxsim {

using nlohmann::json;
using ojson = nlohmann::ordered_json;  // written scenarios keep a readable field order

namespace {

// Texts are UTF-8 in the JSON and Windows-1252 on the PBX.
const char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Code points below 0x80 and from 0xA0 to 0xFF keep their value as the byte. Others are looked up
// among the 32 code points that bytes 0x80..0x9F stand for and become byte 0x80 plus the index; a
// code point with no byte becomes '?'.
char ToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// The JSON parser has checked that the text is valid UTF-8.
std::string Utf8ToCp1252(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size();) {
    auto b = static_cast<unsigned char>(in[i]);
    // Decodes one UTF-8 sequence at a time; the lead byte gives its length, 0xC3 two bytes and
    // 0xE2 three.
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A sequence cut short at the end of the text is dropped.
    if (i + n > in.size()) break;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    // Example: "é" is C3 A9; 0x03 shifted left 6 and ORed with 0x29 gives 0xE9, which ToCp1252
    // keeps as byte 0xE9.
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
    out.push_back(ToCp1252(c));
    i += n;
  }
  return out;
}

std::string Cp1252ToUtf8(const std::string& in) {
  std::string out;
  for (char ch : in) {
    auto b = static_cast<unsigned char>(ch);
    // Bytes 0x80..0x9F take their code point from the table and every other byte is its own code
    // point; the result is then written as one, two or three UTF-8 bytes, so 0xE9 becomes C3 A9.
    char32_t c = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Every parse error goes through here, so messages read like "extensions[2].id: negative number".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw ScenarioError(where + ": " + what);
}

// A number: a JSON integer, a "0x.." string or a string of decimal digits.
uint64_t Number(const json& j, const std::string& where, uint64_t max) {
  // Accepts an unsigned JSON integer, "0x" followed by 1 to 16 hex digits, or 1 to 16 decimal
  // digits: "0x1F" gives 31, while "1F" fails because hex letters need the prefix. Negative
  // integers, floats, booleans and other types fail, and so does any result above max.
  uint64_t v = 0;
  if (j.is_number_unsigned()) {
    v = j.get<uint64_t>();
  } else if (j.is_number_integer()) {
    Fail(where, "negative number");
  } else if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    std::string digits = hex ? s.substr(2) : s;
    // A bare "0x" is not taken as hex because the prefix test needs a digit after it, so it fails
    // as a decimal text.
    if (digits.empty() || digits.size() > 16) Fail(where, "not a number: \"" + s + "\"");
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        Fail(where, "not a number: \"" + s + "\"");
      uint64_t base = hex ? 16 : 10;
      // Checked before multiplying, so v * base + d never wraps.
      if (v > (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(d)) / base) {
        Fail(where, "number too large: \"" + s + "\"");
      }
      v = v * base + static_cast<uint64_t>(d);
    }
  } else {
    Fail(where, "expected a number");
  }
  if (v > max) Fail(where, "number above " + std::to_string(max));
  return v;
}

// The range check in Number makes the cast exact: 0x10000 fails instead of wrapping to 0.
uint16_t Word(const json& j, const std::string& where) {
  return static_cast<uint16_t>(Number(j, where, 0xFFFF));
}

uint8_t Byte(const json& j, const std::string& where) {
  return static_cast<uint8_t>(Number(j, where, 0xFF));
}

// True only for a string starting "0x" or "0X" with at least one more character.
bool IsHexNumberText(const json& j) {
  if (!j.is_string()) return false;
  const std::string& s = j.get_ref<const std::string&>();
  return s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// A value the PBX holds as hexadecimal text: a string is taken as that text,
// a number (integer or "0x..") is written in hexadecimal.
std::string HexText(const json& j, const std::string& where) {
  // A plain string is kept as the hex text itself, only converted to Windows-1252 and not checked
  // for hex digits; a number or a "0x" string goes through FormatHex. So 255 and "0xff" both give
  // "FF", while "ff" stays "ff".
  if (j.is_string() && !IsHexNumberText(j)) return Utf8ToCp1252(j.get<std::string>());
  return FormatHex(Number(j, where, 0xFFFFFFFF));
}

std::string Text(const json& j, const std::string& where) {
  // Only strings are accepted, and the result is in Windows-1252 for the PBX.
  if (!j.is_string()) Fail(where, "expected a text");
  return Utf8ToCp1252(j.get<std::string>());
}

// A text kept as written: addresses and file names.
std::string PlainText(const json& j, const std::string& where) {
  // No conversion, so file names and addresses stay UTF-8.
  if (!j.is_string()) Fail(where, "expected a text");
  return j.get<std::string>();
}

std::string DecimalText(const json& j, const std::string& where) {
  // A string is kept as written so leading zeros survive ("0123" stays "0123", and "0x10" stays
  // "0x10"); a number is written in decimal.
  if (j.is_string()) return Utf8ToCp1252(j.get<std::string>());
  return std::to_string(Number(j, where, 0xFFFFFFFF));
}

bool Bool(const json& j, const std::string& where) {
  // Only JSON true or false; 0, 1 and "true" fail.
  if (!j.is_boolean()) Fail(where, "expected true or false");
  return j.get<bool>();
}

void CheckKeys(const json& obj, const std::string& where,
               std::initializer_list<const char*> allowed) {
  // Rejects anything but an object and any key not listed, so a misspelt field fails the load
  // instead of being ignored. It requires no key; callers check those.
  if (!obj.is_object()) Fail(where, "expected an object");
  for (const auto& item : obj.items()) {
    bool known =
        std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return item.key() == k; });
    if (!known) Fail(where, "unknown field \"" + item.key() + "\"");
  }
}

// Two hex digits per byte, either case; spaces, colons and dashes are skipped anywhere, even
// between the digits of one byte. "01:ff" gives 01 FF, and a leftover single digit fails.
std::vector<uint8_t> HexBytes(const std::string& s, const std::string& where) {
  std::vector<uint8_t> out;
  int high = -1;
  for (char c : s) {
    int d;
    if (c == ' ' || c == ':' || c == '-') continue;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      Fail(where, "not a hex digit in \"" + s + "\"");
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + d));
      high = -1;
    }
  }
  if (high >= 0) Fail(where, "odd number of hex digits in \"" + s + "\"");
  return out;
}

std::string HexString(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Uppercase pairs separated by single spaces, a form HexBytes reads back; no bytes give an
    // empty string.
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    s += buf;
  }
  return s;
}

// Names accepted by "refuse" and written back by ToJson; a granted login gets no "refuse" field,
// so the "grant" name is only read.
const struct {
  const char* name;
  LoginReply reply;
} kReplyNames[] = {
    {"grant", LoginReply::kGrant},
    {"optionDisabled", LoginReply::kOptionDisabled},
    {"notConfigured", LoginReply::kNotConfigured},
    {"noPort", LoginReply::kNoPort},
    {"alreadyConnected", LoginReply::kAlreadyConnected},
    {"plainAck", LoginReply::kPlainAck},
};

const struct {
  const char* name;
  uint8_t bit;
} kEditionNames[] = {
    {"pro", edition::kPro},
    {"basic", edition::kBasic},
    {"hotel", edition::kHotel},
};

// A plain number is the edition bits themselves; a list ORs the bits of its names, so ["pro",
// "hotel"] sets both, repeats do no harm and an empty list gives 0.
uint8_t Edition(const json& j, const std::string& where) {
  if (!j.is_array()) return Byte(j, where);
  uint8_t bits = 0;
  for (size_t i = 0; i < j.size(); ++i) {
    std::string w = where + "[" + std::to_string(i) + "]";
    std::string name = Text(j[i], w);
    auto it = std::find_if(std::begin(kEditionNames), std::end(kEditionNames),
                           [&](const auto& e) { return name == e.name; });
    if (it == std::end(kEditionNames)) Fail(w, "unknown edition \"" + name + "\"");
    bits |= it->bit;
  }
  return bits;
}

// Only fields present in the object change g, so the call lays them over what g already holds, for
// an extension the login defaults.
void ParseGrants(const json& j, const std::string& where, Grants& g) {
  CheckKeys(j, where,
            {"operator", "privileged", "minVersion", "maxVersion", "edition", "eventPayloadType",
             "node", "replyLength"});
  if (j.contains("operator")) g.operatorFlag = Bool(j["operator"], where + ".operator");
  if (j.contains("privileged")) g.privileged = Bool(j["privileged"], where + ".privileged");
  if (j.contains("minVersion")) g.minVersion = Byte(j["minVersion"], where + ".minVersion");
  if (j.contains("maxVersion")) g.maxVersion = Byte(j["maxVersion"], where + ".maxVersion");
  if (j.contains("edition")) g.edition = Edition(j["edition"], where + ".edition");
  if (j.contains("eventPayloadType"))
    g.eventPayloadType = Byte(j["eventPayloadType"], where + ".eventPayloadType");
  if (j.contains("node")) g.node = Byte(j["node"], where + ".node");
  if (j.contains("replyLength")) {
    // At most 7, the full length of Grants::Payload.
    g.replyLength = static_cast<uint8_t>(Number(j["replyLength"], where + ".replyLength", 7));
  }
}

// A directory entry or a speed dial: {"short", "name", "number", "area",
// "routing"}; speed dials have no area and short numbers 0..99.
DirectoryEntry ParseDirectoryEntry(const json& j, const std::string& where, bool speedDial) {
  // Speed dials reject an "area" field and allow short numbers 0..99; directory entries allow
  // short numbers up to 0xFFFF.
  if (speedDial) {
    CheckKeys(j, where, {"short", "name", "number", "routing"});
  } else {
    CheckKeys(j, where, {"short", "name", "number", "area", "routing"});
  }
  // Only "short" and "number" are required; name, area and routing otherwise keep DirectoryEntry's
  // defaults.
  if (!j.contains("short") || !j.contains("number")) Fail(where, "needs \"short\" and \"number\"");
  DirectoryEntry d;
  d.shortNumber =
      static_cast<uint16_t>(Number(j["short"], where + ".short", speedDial ? 99 : 0xFFFF));
  d.number = Text(j["number"], where + ".number");
  if (j.contains("name")) d.name = Text(j["name"], where + ".name");
  if (speedDial) {
    d.area = 0;
  } else if (j.contains("area")) {
    d.area = static_cast<uint8_t>(Number(j["area"], where + ".area", 16));
    // Area is 1..16, since it is stored as area minus 1 in one hex digit.
    if (d.area == 0) Fail(where + ".area", "must be 1 to 16");
  }
  if (j.contains("routing")) d.routing = Word(j["routing"], where + ".routing");
  return d;
}

void ParseExtension(const json& j, const std::string& where, const Grants& defaults, Scenario& s) {
  CheckKeys(j, where,
            {"id", "number", "name", "password", "flags", "room", "marked", "login", "refuse",
             "speedDials", "keys", "group", "groupOperator"});
  if (!j.contains("id")) Fail(where, "missing \"id\"");
  uint16_t id = Word(j["id"], where + ".id");
  // AddExtension is given an empty number and the number is then cleared, so an extension without
  // "number" has none at all rather than an empty one.
  Extension& e = s.AddExtension(id, "");
  e.number.reset();
  // Grants start from loginDefaults, and "login" below then overrides single fields.
  e.grants = defaults;
  if (j.contains("number")) e.number = DecimalText(j["number"], where + ".number");
  if (j.contains("name")) e.name = Text(j["name"], where + ".name");
  if (j.contains("password")) e.password = DecimalText(j["password"], where + ".password");
  if (j.contains("flags")) e.flags = HexText(j["flags"], where + ".flags");
  // The room bit is ORed into the hex word from "flags" (0 if none), so "flags" must be read
  // first; "groupOperator" below does the same with its bit.
  if (j.contains("room") && Bool(j["room"], where + ".room")) {
    uint32_t word = 0;
    if (e.flags) word = static_cast<uint32_t>(std::strtoul(e.flags->c_str(), nullptr, 16));
    e.flags = FormatHex(word | kRoomFlag);
  }
  if (j.contains("groupOperator") && Bool(j["groupOperator"], where + ".groupOperator")) {
    uint32_t word = 0;
    if (e.flags) word = static_cast<uint32_t>(std::strtoul(e.flags->c_str(), nullptr, 16));
    e.flags = FormatHex(word | kGroupOperatorFlag);
  }
  // The group is any 32-bit value and is kept as a number.
  if (j.contains("group"))
    e.group = static_cast<uint32_t>(Number(j["group"], where + ".group", 0xFFFFFFFF));
  if (j.contains("marked")) e.marked = Bool(j["marked"], where + ".marked");
  if (j.contains("login")) ParseGrants(j["login"], where + ".login", e.grants);
  if (j.contains("refuse")) {
    // The named reply replaces a granted login; the names are those in kReplyNames.
    std::string name = Text(j["refuse"], where + ".refuse");
    auto it = std::find_if(std::begin(kReplyNames), std::end(kReplyNames),
                           [&](const auto& r) { return name == r.name; });
    if (it == std::end(kReplyNames)) Fail(where + ".refuse", "unknown reply \"" + name + "\"");
    e.reply = it->reply;
  }
  if (j.contains("speedDials")) {
    const json& arr = j["speedDials"];
    if (!arr.is_array()) Fail(where + ".speedDials", "expected a list");
    for (size_t i = 0; i < arr.size(); ++i) {
      e.speedDials.push_back(
          ParseDirectoryEntry(arr[i], where + ".speedDials[" + std::to_string(i) + "]", true));
    }
  }
  if (j.contains("keys")) {
    // Key n is the n-th item: its stored text, or null for no key.
    const json& arr = j["keys"];
    if (!arr.is_array()) Fail(where + ".keys", "expected a list");
    // More than 2048 keys fails, the most BuildDataMemory writes.
    if (arr.size() > 2048) Fail(where + ".keys", "more than 2048 keys");
    for (size_t i = 0; i < arr.size(); ++i) {
      // null becomes an empty text, which writes no record, so later keys keep their index.
      e.keys.push_back(arr[i].is_null()
                           ? std::string()
                           : HexText(arr[i], where + ".keys[" + std::to_string(i) + "]"));
    }
  }
}

void ParseRecord(const json& j, const std::string& where, Scenario& s) {
  // Owner and parameter are required, plus exactly one value form: "text" for one text, "texts"
  // for several NUL-terminated texts, "hex" for raw bytes.
  CheckKeys(j, where, {"owner", "param", "text", "texts", "hex"});
  if (!j.contains("owner")) Fail(where, "missing \"owner\"");
  if (!j.contains("param")) Fail(where, "missing \"param\"");
  uint16_t owner = Word(j["owner"], where + ".owner");
  uint16_t param = Word(j["param"], where + ".param");
  // Counts the value forms present; none or more than one fails.
  int kinds = int(j.contains("text")) + int(j.contains("texts")) + int(j.contains("hex"));
  if (kinds != 1) Fail(where, "needs exactly one of \"text\", \"texts\", \"hex\"");
  if (j.contains("text")) {
    s.SetRecord(owner, param, Text(j["text"], where + ".text"));
  } else if (j.contains("texts")) {
    const json& arr = j["texts"];
    if (!arr.is_array()) Fail(where + ".texts", "expected a list of texts");
    std::vector<std::string> texts;
    for (size_t i = 0; i < arr.size(); ++i)
      texts.push_back(Text(arr[i], where + ".texts[" + std::to_string(i) + "]"));
    s.SetRecordTexts(owner, param, texts);
  } else {
    // The hex text goes through Text first, so it must be a JSON string.
    s.SetRawRecord(owner, param, HexBytes(Text(j["hex"], where + ".hex"), where + ".hex"));
  }
}

// Mode names for "mode", used when reading and when writing.
const struct {
  const char* name;
  MediaMode mode;
} kModeNames[] = {
    {"echo", MediaMode::kEcho},
    {"tone", MediaMode::kTone},
    {"wav", MediaMode::kWav},
};

// Falls back to "echo" for a mode not in the table.
const char* ModeName(MediaMode m) {
  for (const auto& n : kModeNames) {
    if (n.mode == m) return n.name;
  }
  return "echo";
}

void ParseMediaService(const json& j, const std::string& where, Scenario& s) {
  CheckKeys(j, where, {"number", "mode", "name", "frequency", "level", "file", "codec"});
  if (!j.contains("number")) Fail(where, "missing \"number\"");
  MediaService m;
  // The number is required, kept as decimal text and must not be empty; AddMediaService replaces
  // an earlier service with the same number.
  m.number = DecimalText(j["number"], where + ".number");
  if (m.number.empty()) Fail(where + ".number", "empty number");
  if (j.contains("mode")) {
    std::string name = Text(j["mode"], where + ".mode");
    auto it = std::find_if(std::begin(kModeNames), std::end(kModeNames),
                           [&](const auto& n) { return name == n.name; });
    if (it == std::end(kModeNames)) Fail(where + ".mode", "unknown mode \"" + name + "\"");
    m.mode = it->mode;
  }
  if (j.contains("name")) m.name = Text(j["name"], where + ".name");
  if (j.contains("frequency")) {
    // Frequency 1..3999 and level 0..32767; absent values keep MediaService's defaults, which
    // ToJson also leaves out.
    m.toneHz = static_cast<int>(Number(j["frequency"], where + ".frequency", 3999));
    if (m.toneHz == 0) Fail(where + ".frequency", "must be 1 to 3999");
  }
  if (j.contains("level"))
    m.toneLevel = static_cast<int>(Number(j["level"], where + ".level", 32767));
  if (j.contains("file")) m.wavFile = PlainText(j["file"], where + ".file");
  // Checked after both "mode" and "file" are read, so their order in the object does not matter.
  if (m.mode == MediaMode::kWav && m.wavFile.empty()) Fail(where, "mode \"wav\" needs \"file\"");
  if (j.contains("codec")) {
    std::string c = Text(j["codec"], where + ".codec");
    if (c == "g711") {
      m.codec = codec::kG711;
    } else if (c == "g729") {
      m.codec = codec::kG729;
    } else {
      Fail(where + ".codec", "expected \"g711\" or \"g729\"");
    }
  }
  s.AddMediaService(std::move(m));
}

// Returns the same node so the caller can index it.
const json& Array(const json& j, const std::string& where) {
  if (!j.is_array()) Fail(where, "expected a list");
  return j;
}

// Builds the path used in errors: At("charges", 3) is "charges[3]".
std::string At(const std::string& list, size_t i) { return list + "[" + std::to_string(i) + "]"; }

// Number in the JSON that is written back: small ids as "0x....".
std::string IdJson(uint16_t v) {
  // Always four uppercase digits after "0x": 0x10 becomes "0x0010", which Number reads back as
  // hex.
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

// A record value that is one or more printable NUL-terminated texts.
std::optional<std::vector<std::string>> AsTexts(const std::vector<uint8_t>& v) {
  // Takes a value only if it ends in NUL and has no byte below 0x20 or equal to 0x7F; each text is
  // converted to UTF-8. 41 00 00 gives ["A", ""], while an empty value or one without a final NUL
  // is written as hex.
  if (v.empty() || v.back() != 0) return std::nullopt;
  std::vector<std::string> texts;
  std::string cur;
  for (size_t i = 0; i < v.size(); ++i) {
    uint8_t c = v[i];
    if (c == 0) {
      texts.push_back(Cp1252ToUtf8(cur));
      cur.clear();
    } else if (c < 0x20 || c == 0x7F) {
      return std::nullopt;  // control bytes stay exact as hex
    } else {
      cur.push_back(static_cast<char>(c));
    }
  }
  return texts;
}

}  // namespace

// "charging": {"trunkPrefix", "pulsePeriodSec", "trunkLine", "trunkName"}.
static void ParseChargePlan(const json& c, Scenario& s) {
  // Only listed fields replace ChargePlan's defaults; the pulse period is 1 to 86400 seconds.
  CheckKeys(c, "charging", {"trunkPrefix", "pulsePeriodSec", "trunkLine", "trunkName"});
  ChargePlan plan;
  if (c.contains("trunkPrefix")) plan.trunkPrefix = Text(c["trunkPrefix"], "charging.trunkPrefix");
  if (c.contains("pulsePeriodSec")) {
    plan.pulsePeriodSec =
        static_cast<int>(Number(c["pulsePeriodSec"], "charging.pulsePeriodSec", 86400));
    if (plan.pulsePeriodSec == 0) Fail("charging.pulsePeriodSec", "must be above 0");
  }
  if (c.contains("trunkLine")) plan.trunkLine = Word(c["trunkLine"], "charging.trunkLine");
  if (c.contains("trunkName")) plan.trunkName = Text(c["trunkName"], "charging.trunkName");
  s.SetChargePlan(plan);
}

// "charges": [{"code", "owner", "start": "YYYY-MM-DD hh:mm:ss", "flags",
// "fields": [the texts after the 7 bytes]} or {"code", "owner", "hex"}].
static void ParseCharges(const json& c, Scenario& s) {
  // Each charge is either "hex", taken as the whole payload, or built by ChargePayload from
  // "start", "flags" and "fields". "hex" with "start" or "fields" fails; "flags" next to "hex" is
  // accepted and not read.
  const json& arr = Array(c, "charges");
  for (size_t i = 0; i < arr.size(); ++i) {
    const std::string w = At("charges", i);
    CheckKeys(arr[i], w, {"code", "owner", "start", "flags", "fields", "hex"});
    if (!arr[i].contains("code") || !arr[i].contains("owner")) {
      Fail(w, "needs \"code\" and \"owner\"");
    }
    ChargeRecord r;
    r.code = Word(arr[i]["code"], w + ".code");
    r.owner = Word(arr[i]["owner"], w + ".owner");
    if (arr[i].contains("hex")) {
      if (arr[i].contains("fields") || arr[i].contains("start")) {
        Fail(w, "\"hex\" goes alone");
      }
      r.payload = HexBytes(PlainText(arr[i]["hex"], w + ".hex"), w + ".hex");
    } else {
      ChargeTime t;
      if (arr[i].contains("start")) {
        const std::string st = PlainText(arr[i]["start"], w + ".start");
        // Years 1872..2127 are what the payload's signed byte of year minus 2000 holds; without
        // "start" the time keeps ChargeTime's defaults.
        if (std::sscanf(st.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour,
                        &t.minute, &t.second) != 6 ||
            t.year < 1872 || t.year > 2127) {
          Fail(w + ".start", "expected \"YYYY-MM-DD hh:mm:ss\"");
        }
      }
      const uint8_t flags = arr[i].contains("flags") ? Byte(arr[i]["flags"], w + ".flags") : 0;
      std::vector<std::string> fields;
      if (arr[i].contains("fields")) {
        const json& f = Array(arr[i]["fields"], w + ".fields");
        for (size_t k = 0; k < f.size(); ++k) fields.push_back(Text(f[k], At(w + ".fields", k)));
      }
      // The fields become the NUL-terminated texts after the 7-byte header.
      r.payload = ChargePayload(flags, t, fields);
    }
    s.AddCharge(std::move(r));
  }
}

// A room by "id" or by the "number" of its extension (the extensions come
// first), so a scenario keeps its rooms when the ids are renumbered.
static uint16_t RoomId(const json& e, const char* idKey, const std::string& w, const Scenario& s) {
  // Exactly one of the id key and "number" must be present. A number is looked up among extensions
  // already added, so FromJson reads "extensions" before any section that calls this.
  if (e.contains(idKey) == e.contains("number")) {
    Fail(w, std::string("needs \"") + idKey + "\" or \"number\"");
  }
  // The id is taken as given; it need not belong to an extension.
  if (e.contains(idKey)) return Word(e[idKey], w + "." + idKey);
  const std::string number = DecimalText(e["number"], w + ".number");
  const Extension* ext = s.FindExtension(number);
  if (!ext) Fail(w + ".number", "no extension \"" + number + "\"");
  return ext->id;
}

// "rooms": [{"id" or "number", "state": "free" | "occupied" | "vacated",
// "wifi": [user, password, plan], "alarm": "hh:mm" (one-shot wake-up),
// "dailyAlarm": "hh:mm"}].
static void ParseRooms(const json& c, Scenario& s) {
  // Each room is added with its state (free when absent), then its credentials and alarms are
  // stored under the room's id.
  const json& arr = Array(c, "rooms");
  for (size_t i = 0; i < arr.size(); ++i) {
    const std::string w = At("rooms", i);
    CheckKeys(arr[i], w, {"id", "number", "state", "wifi", "alarm", "dailyAlarm"});
    const uint16_t id = RoomId(arr[i], "id", w, s);
    RoomState state = RoomState::kFree;
    if (arr[i].contains("state")) {
      const auto named = RoomStateFromName(PlainText(arr[i]["state"], w + ".state"));
      if (!named) Fail(w + ".state", "expected \"free\", \"occupied\" or \"vacated\"");
      state = *named;
    }
    s.AddRoom(id, state);
    if (arr[i].contains("wifi")) {
      const json& wifi = Array(arr[i]["wifi"], w + ".wifi");
      // The list must hold exactly three texts, in the order user, password, plan.
      if (wifi.size() != 3) Fail(w + ".wifi", "expected [user, password, plan]");
      s.SetRoomCredentials(id, Text(wifi[0], w + ".wifi"), Text(wifi[1], w + ".wifi"),
                           Text(wifi[2], w + ".wifi"));
    }
    for (const auto& [key, param] : {std::pair<const char*, uint16_t>{"alarm", kOneShotAlarmParam},
                                     {"dailyAlarm", kDailyAlarmParam}}) {
      if (!arr[i].contains(key)) continue;
      const std::string where = w + "." + key;
      int h = -1, m = -1;
      char extra = 0;
      // sscanf must match exactly two numbers; a trailing character is caught by %c, so "7:30"
      // passes and "7:30x" fails.
      if (std::sscanf(PlainText(arr[i][key], where).c_str(), "%d:%d%c", &h, &m, &extra) != 2 ||
          h < 0 || h > 23 || m < 0 || m > 59) {
        Fail(where, "expected \"hh:mm\"");
      }
      const auto value = AlarmValue(static_cast<uint8_t>(h), static_cast<uint8_t>(m));
      // AlarmValue gives "71e" plus a NUL for 7:30; the NUL is cut off because SetRecord takes a
      // text.
      s.SetRecord(id, param, std::string(value.begin(), value.end() - 1));
    }
  }
}

// "auxCharges": [{"code", "price" (cents, 0 = free price), "description"}]:
// records 0x2E01 of owner code | 0x100.
static void ParseAuxCharges(const json& c, Scenario& s) {
  // Code and price are required; the price is 0..65535 cents and the description is optional.
  const json& arr = Array(c, "auxCharges");
  for (size_t i = 0; i < arr.size(); ++i) {
    const std::string w = At("auxCharges", i);
    CheckKeys(arr[i], w, {"code", "price", "description"});
    if (!arr[i].contains("code") || !arr[i].contains("price")) {
      Fail(w, "needs \"code\" and \"price\"");
    }
    const uint16_t code = Word(arr[i]["code"], w + ".code");
    // AddAuxCharge ORs 0x100 into the owner, so a code with that bit would share a record with the
    // code without it.
    if (code & 0x100) Fail(w + ".code", "bit 8 is the owner's mark");
    const uint16_t price = Word(arr[i]["price"], w + ".price");
    std::string description;
    if (arr[i].contains("description"))
      description = Text(arr[i]["description"], w + ".description");
    s.AddAuxCharge(code, price, description);
  }
}

// "roomEvents": [{"room" or "number", "code", "time": "YYYY-MM-DD hh:mm:ss", "text",
// "result", "attempt", "alarm": "hh:mm", "actor"} or {"room", "code", "hex"}].
static void ParseRoomEvents(const json& c, Scenario& s) {
  // Each event needs "code" and a room by "room" or "number". With "hex", the bytes are the whole
  // payload and the other fields are not read.
  const json& arr = Array(c, "roomEvents");
  for (size_t i = 0; i < arr.size(); ++i) {
    const std::string w = At("roomEvents", i);
    const json& e = arr[i];
    CheckKeys(
        e, w,
        {"room", "number", "code", "time", "text", "result", "attempt", "alarm", "actor", "hex"});
    if (!e.contains("code")) Fail(w, "needs \"code\"");
    RoomEvent ev;
    ev.room = RoomId(e, "room", w, s);
    ev.code = Word(e["code"], w + ".code");
    if (e.contains("hex")) {
      ev.payload = HexBytes(PlainText(e["hex"], w + ".hex"), w + ".hex");
      s.AddRoomEvent(std::move(ev));
      continue;
    }
    ChargeTime t;
    if (e.contains("time")) {
      const std::string st = PlainText(e["time"], w + ".time");
      // 2000..2255 is what the payload's unsigned byte of year minus 2000 holds.
      if (std::sscanf(st.c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour,
                      &t.minute, &t.second) != 6 ||
          t.year < 2000 || t.year > 2255) {
        Fail(w + ".time", "expected \"YYYY-MM-DD hh:mm:ss\"");
      }
    }
    RoomAlarm alarm;
    if (e.contains("result")) alarm.result = Byte(e["result"], w + ".result");
    if (e.contains("attempt")) alarm.attempt = Byte(e["attempt"], w + ".attempt");
    if (e.contains("alarm")) {
      int h = 0, m = 0;
      // Hour and minute each go into one payload byte, so any 0..255 is accepted, not only a clock
      // time; text after the minute is not checked.
      if (std::sscanf(PlainText(e["alarm"], w + ".alarm").c_str(), "%d:%d", &h, &m) != 2 || h < 0 ||
          h > 255 || m < 0 || m > 255) {
        Fail(w + ".alarm", "expected \"hh:mm\"");
      }
      alarm.hour = static_cast<uint8_t>(h);
      alarm.minute = static_cast<uint8_t>(m);
    }
    if (e.contains("actor")) alarm.actor = Text(e["actor"], w + ".actor");
    const std::string text = e.contains("text") ? Text(e["text"], w + ".text") : "";
    // The actor is written only for alarm codes; the text defaults to empty.
    ev.payload = RoomEventPayload(ev.code, t, text, alarm);
    s.AddRoomEvent(std::move(ev));
  }
}

// Parses the whole scenario or throws ScenarioError naming the first bad field. Sections are read
// in a fixed order, not the file's: login defaults before extensions, extensions before rooms,
// room events and call records that look them up, and records after the named settings they could
// override. "comment" is accepted and not read.
Scenario Scenario::FromJson(const std::string& text) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::exception& e) {
    // Parser exceptions become ScenarioError, so callers catch one type.
    throw ScenarioError(std::string("not valid JSON: ") + e.what());
  }
  Scenario s;
  CheckKeys(
      j, "scenario",
      {"comment",       "keepAliveMs", "loginDefaults",  "systemOptions", "modeNames",
       "extensions",    "lines",       "routes",         "records",       "mediaServices",
       "media",         "dialPauseMs", "ringIn",         "directory",     "callRecords",
       "charges",       "charging",    "groups",         "rooms",         "roomEvents",
       "storedNumbers", "auxCharges",  "queueGenerator", "smsBusyMs",     "smsRefusedPrefixes"});
  if (j.contains("keepAliveMs")) {
    // At most one day.
    s.SetKeepAlivePeriod(
        std::chrono::milliseconds(Number(j["keepAliveMs"], "keepAliveMs", 24u * 3600 * 1000)));
  }
  Grants defaults;
  // Read before "extensions", since each extension copies these defaults when it is parsed.
  if (j.contains("loginDefaults")) ParseGrants(j["loginDefaults"], "loginDefaults", defaults);
  if (j.contains("extensions")) {
    const json& arr = Array(j["extensions"], "extensions");
    for (size_t i = 0; i < arr.size(); ++i)
      ParseExtension(arr[i], At("extensions", i), defaults, s);
  }
  if (j.contains("lines")) {
    const json& arr = Array(j["lines"], "lines");
    for (size_t i = 0; i < arr.size(); ++i) {
      std::string w = At("lines", i);
      CheckKeys(arr[i], w, {"owner", "position"});
      if (!arr[i].contains("owner") || !arr[i].contains("position"))
        Fail(w, "needs \"owner\" and \"position\"");
      s.AddTrunkLine(Word(arr[i]["owner"], w + ".owner"),
                     HexText(arr[i]["position"], w + ".position"));
    }
  }
  if (j.contains("routes")) {
    const json& arr = Array(j["routes"], "routes");
    for (size_t i = 0; i < arr.size(); ++i) {
      std::string w = At("routes", i);
      // A route is either an object with an optional value ("1" if absent) or a bare owner id;
      // ToJson writes the bare form when the value is "1".
      if (arr[i].is_object()) {
        CheckKeys(arr[i], w, {"owner", "value"});
        if (!arr[i].contains("owner")) Fail(w, "missing \"owner\"");
        std::string value = arr[i].contains("value") ? Text(arr[i]["value"], w + ".value") : "1";
        s.AddTrunkRoute(Word(arr[i]["owner"], w + ".owner"), value);
      } else {
        s.AddTrunkRoute(Word(arr[i], w));
      }
    }
  }
  if (j.contains("groups")) {
    const json& arr = Array(j["groups"], "groups");
    for (size_t i = 0; i < arr.size(); ++i) {
      const std::string w = At("groups", i);
      CheckKeys(arr[i], w, {"id", "label", "description", "members"});
      if (!arr[i].contains("id")) Fail(w, "missing \"id\"");
      Group g;
      g.id = Word(arr[i]["id"], w + ".id");
      if (arr[i].contains("label")) g.label = Text(arr[i]["label"], w + ".label");
      if (arr[i].contains("description"))
        g.description = Text(arr[i]["description"], w + ".description");
      if (arr[i].contains("members")) {
        const json& members = Array(arr[i]["members"], w + ".members");
        for (size_t k = 0; k < members.size(); ++k)
          g.members.push_back(Word(members[k], At(w + ".members", k)));
      }
      // A later group with the same id replaces the earlier one.
      s.AddGroup(std::move(g));
    }
  }
  if (j.contains("directory")) {
    const json& d = j["directory"];
    CheckKeys(d, "directory", {"digits", "prefix", "speedDialPrefix", "entries"});
    DirectorySection dir;
    if (d.contains("digits")) {
      // Digits 0..255; without it, and without GenerateDirectory setting one, no digits record is
      // written.
      dir.digits = static_cast<uint8_t>(Number(d["digits"], "directory.digits", 0xFF));
    }
    if (d.contains("prefix")) dir.prefix = Text(d["prefix"], "directory.prefix");
    if (d.contains("speedDialPrefix"))
      dir.speedDialPrefix = Text(d["speedDialPrefix"], "directory.speedDialPrefix");
    if (d.contains("entries")) {
      const json& arr = Array(d["entries"], "directory.entries");
      for (size_t i = 0; i < arr.size(); ++i)
        dir.entries.push_back(ParseDirectoryEntry(arr[i], At("directory.entries", i), false));
    }
    s.SetDirectory(std::move(dir));
  }
  // Records after the named shortcuts so that an explicit record wins.
  if (j.contains("systemOptions")) {
    s.SetRecord(param::kSystemOwner, param::kSystemOptions,
                HexText(j["systemOptions"], "systemOptions"));
  }
  if (j.contains("modeNames")) {
    const json& m = j["modeNames"];
    // A null name leaves that mode unset.
    auto set = [&](uint64_t mode, const json& name, const std::string& w) {
      if (name.is_null()) return;
      s.SetModeName(static_cast<int>(mode), Text(name, w));
    };
    // Either a list of up to 10 names, the index being the mode, or an object keyed by mode "0" to
    // "9", in decimal or "0x" form.
    if (m.is_array()) {
      if (m.size() > 10) Fail("modeNames", "modes are 0 to 9");
      for (size_t i = 0; i < m.size(); ++i) set(i, m[i], At("modeNames", i));
    } else if (m.is_object()) {
      for (const auto& item : m.items()) {
        std::string w = "modeNames." + item.key();
        set(Number(json(item.key()), w, 9), item.value(), w);
      }
    } else {
      Fail("modeNames", "expected a list or an object");
    }
  }
  if (j.contains("storedNumbers")) {
    // The texts of stored-number keys: parameter 9217 of the function code.
    const json& m = j["storedNumbers"];
    if (!m.is_object()) Fail("storedNumbers", "expected an object");
    for (const auto& item : m.items()) {
      const std::string w = "storedNumbers." + item.key();
      // The key is the function code as text, "8193" or "0x2001", read by Word.
      s.SetRecord(Word(json(item.key()), w), param::kStoredNumber, Text(item.value(), w));
    }
  }
  if (j.contains("records")) {
    const json& arr = Array(j["records"], "records");
    // Records come after systemOptions, modeNames and storedNumbers, so an explicit record for the
    // same key replaces theirs.
    for (size_t i = 0; i < arr.size(); ++i) ParseRecord(arr[i], At("records", i), s);
  }
  if (j.contains("mediaServices")) {
    const json& arr = Array(j["mediaServices"], "mediaServices");
    for (size_t i = 0; i < arr.size(); ++i) ParseMediaService(arr[i], At("mediaServices", i), s);
  }
  if (j.contains("media")) {
    const json& m = j["media"];
    CheckKeys(m, "media", {"address", "port", "recordDir"});
    MediaSettings ms;
    if (m.contains("address")) {
      ms.address = PlainText(m["address"], "media.address");
      in_addr a{};
      // Only a dotted IPv4 address passes inet_pton.
      if (::inet_pton(AF_INET, ms.address.c_str(), &a) != 1)
        Fail("media.address", "not an IPv4 address: \"" + ms.address + "\"");
    }
    if (m.contains("port")) ms.port = Word(m["port"], "media.port");
    if (m.contains("recordDir")) ms.recordDir = PlainText(m["recordDir"], "media.recordDir");
    s.SetMediaSettings(std::move(ms));
  }
  if (j.contains("dialPauseMs")) {
    // Up to ten minutes.
    s.SetDialPause(std::chrono::milliseconds(Number(j["dialPauseMs"], "dialPauseMs", 600000)));
  }
  if (j.contains("charging")) ParseChargePlan(j["charging"], s);
  if (j.contains("charges")) ParseCharges(j["charges"], s);
  if (j.contains("rooms")) ParseRooms(j["rooms"], s);
  if (j.contains("auxCharges")) ParseAuxCharges(j["auxCharges"], s);
  // An SmsPlan is set only when one of its keys is present; the busy time is up to an hour and
  // prefixes are kept as written, without conversion.
  if (j.contains("smsBusyMs") || j.contains("smsRefusedPrefixes")) {
    SmsPlan plan;
    if (j.contains("smsBusyMs"))
      plan.busy = std::chrono::milliseconds(Number(j["smsBusyMs"], "smsBusyMs", 3600u * 1000));
    if (j.contains("smsRefusedPrefixes")) {
      const json& arr = Array(j["smsRefusedPrefixes"], "smsRefusedPrefixes");
      for (size_t i = 0; i < arr.size(); ++i) {
        if (!arr[i].is_string()) Fail(At("smsRefusedPrefixes", i), "must be a text");
        plan.refusedPrefixes.push_back(arr[i].get<std::string>());
      }
    }
    s.SetSmsPlan(std::move(plan));
  }
  if (j.contains("roomEvents")) ParseRoomEvents(j["roomEvents"], s);
  if (j.contains("queueGenerator")) {
    const json& q = j["queueGenerator"];
    CheckKeys(q, "queueGenerator", {"everySeconds", "staySeconds"});
    if (!q.contains("everySeconds")) Fail("queueGenerator", "missing \"everySeconds\"");
    Scenario::QueueGeneratorPlan plan;
    // everySeconds is required; both values are 0..86400 seconds.
    plan.every =
        std::chrono::seconds(Number(q["everySeconds"], "queueGenerator.everySeconds", 86400));
    if (q.contains("staySeconds")) {
      plan.stay =
          std::chrono::seconds(Number(q["staySeconds"], "queueGenerator.staySeconds", 86400));
    }
    s.SetQueueGenerator(plan);
  }
  if (j.contains("ringIn")) {
    const json& r = j["ringIn"];
    CheckKeys(r, "ringIn", {"number", "name", "afterLoginMs"});
    if (!r.contains("number")) Fail("ringIn", "missing \"number\"");
    RingInPlan plan;
    // The calling number is required; afterLoginMs is up to one day.
    plan.number = DecimalText(r["number"], "ringIn.number");
    if (r.contains("name")) plan.name = Text(r["name"], "ringIn.name");
    if (r.contains("afterLoginMs")) {
      plan.afterLogin =
          std::chrono::milliseconds(Number(r["afterLoginMs"], "ringIn.afterLoginMs", 86400000));
    }
    s.SetRingIn(plan);
  }
  if (j.contains("callRecords")) {
    const json& arr = Array(j["callRecords"], "callRecords");
    for (size_t i = 0; i < arr.size(); ++i) {
      const std::string where = At("callRecords", i);
      const json& r = arr[i];
      CheckKeys(r, where, {"extension", "type", "number", "partyId", "callId", "date"});
      for (const char* key : {"extension", "type", "number", "date"}) {
        if (!r.contains(key)) Fail(where, std::string("missing \"") + key + "\"");
      }
      // The extension is found by its number, so it must be listed in "extensions".
      const Extension* e = s.FindExtension(DecimalText(r["extension"], where + ".extension"));
      if (!e) Fail(where + ".extension", "no such extension");
      CallRecord c;
      c.extensionId = e->id;
      // Type 1 missed, 2 received, 3 made; 0 fails here and anything above 3 fails in Number.
      c.type = static_cast<uint8_t>(Number(r["type"], where + ".type", 3));
      if (c.type == 0) Fail(where + ".type", "1 missed, 2 received or 3 made");
      c.number = Text(r["number"], where + ".number");
      if (r.contains("partyId")) {
        c.partyId = static_cast<uint16_t>(Number(r["partyId"], where + ".partyId", 0xFFFF));
      }
      if (r.contains("callId")) {
        c.callId = static_cast<uint32_t>(Number(r["callId"], where + ".callId", 0xFFFFFFFFu));
      }
      const std::string date = Text(r["date"], where + ".date");
      char tail = 0;
      // sscanf must return exactly 5: a sixth match through %c means trailing text such as
      // seconds, which fails.
      if (std::sscanf(date.c_str(), "%4d-%2d-%2d %2d:%2d%c", &c.year, &c.month, &c.day, &c.hour,
                      &c.minute, &tail) != 5 ||
          c.year < 2000 || c.year > 2255 || c.month < 1 || c.month > 12 || c.day < 1 ||
          c.day > 31 || c.hour > 23 || c.minute > 59 || c.hour < 0 || c.minute < 0) {
        Fail(where + ".date", "\"YYYY-MM-DD HH:MM\"");
      }
      s.AddCallRecord(std::move(c));
    }
  }
  return s;
}

Scenario Scenario::FromFile(const std::string& path) {
  // Read as raw bytes; the JSON parser checks the encoding.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot open");
  std::stringstream ss;
  ss << in.rdbuf();
  Scenario s;
  try {
    s = FromJson(ss.str());
  } catch (const ScenarioError& e) {
    // Errors gain the file path in front.
    throw ScenarioError(path + ": " + e.what());
  }
  // A WAV file named in the scenario is found next to it.
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  // A relative WAV path is taken relative to the scenario's directory; absolute paths, and every
  // path when the scenario path has no directory part, stay as written.
  for (auto& m : s.services_) {
    if (!m.wavFile.empty() && std::filesystem::path(m.wavFile).is_relative() && !dir.empty())
      m.wavFile = (dir / m.wavFile).string();
  }
  return s;
}

// Writes JSON that FromJson reads back, leaving out values equal to their defaults. Charges and
// room events are written in their "hex" form and room alarms come back as plain records, so the
// text does not keep the form it was read in.
std::string Scenario::ToJson() const {
  ojson j = ojson::object();
  // keepAliveMs is always written.
  j["keepAliveMs"] = keepAlive_.count();
  // Compared with a fresh SmsPlan, so the default busy time is left out.
  if (sms_.busy != SmsPlan{}.busy) j["smsBusyMs"] = sms_.busy.count();
  if (!sms_.refusedPrefixes.empty()) j["smsRefusedPrefixes"] = sms_.refusedPrefixes;
  ojson exts = ojson::array();
  const Grants defaults;
  for (const auto& e : extensions_) {
    ojson x = ojson::object();
    x["id"] = IdJson(e.id);
    if (e.number) x["number"] = Cp1252ToUtf8(*e.number);
    if (e.name) x["name"] = Cp1252ToUtf8(*e.name);
    if (e.password) x["password"] = Cp1252ToUtf8(*e.password);
    if (e.flags) x["flags"] = Cp1252ToUtf8(*e.flags);
    if (e.group) x["group"] = *e.group;
    // Only a false mark is written.
    if (!e.marked) x["marked"] = false;
    ojson g = ojson::object();
    const Grants& gr = e.grants;
    // Grants are compared with a default Grants, not with the loginDefaults read in, which are not
    // written; on read-back these differences alone rebuild each extension's grants.
    if (gr.operatorFlag != defaults.operatorFlag) g["operator"] = gr.operatorFlag;
    if (gr.privileged != defaults.privileged) g["privileged"] = gr.privileged;
    if (gr.minVersion != defaults.minVersion) g["minVersion"] = gr.minVersion;
    if (gr.maxVersion != defaults.maxVersion) g["maxVersion"] = gr.maxVersion;
    // The edition is written as its bit value, which Edition reads back as a number.
    if (gr.edition != defaults.edition) g["edition"] = gr.edition;
    if (gr.eventPayloadType != defaults.eventPayloadType)
      g["eventPayloadType"] = gr.eventPayloadType;
    if (gr.node != defaults.node) g["node"] = gr.node;
    if (gr.replyLength != defaults.replyLength) g["replyLength"] = gr.replyLength;
    if (!g.empty()) x["login"] = g;
    if (!e.speedDials.empty()) {
      ojson dials = ojson::array();
      for (const auto& d : e.speedDials) {
        ojson y = {{"short", d.shortNumber},
                   {"name", Cp1252ToUtf8(d.name)},
                   {"number", Cp1252ToUtf8(d.number)}};
        // A routing of 0x7FFF is not written.
        if (d.routing != 0x7FFF) y["routing"] = IdJson(d.routing);
        dials.push_back(y);
      }
      x["speedDials"] = dials;
    }
    if (!e.keys.empty()) {
      ojson keys = ojson::array();
      // Empty key texts become null, the gap form ParseExtension reads.
      for (const auto& k : e.keys) keys.push_back(k.empty() ? ojson() : ojson(Cp1252ToUtf8(k)));
      x["keys"] = keys;
    }
    if (e.reply != LoginReply::kGrant) {
      for (const auto& r : kReplyNames) {
        // Writes the name kReplyNames gives this reply.
        if (r.reply == e.reply) x["refuse"] = r.name;
      }
    }
    exts.push_back(x);
  }
  j["extensions"] = exts;
  ojson lines = ojson::array();
  for (const auto& l : lines_)
    lines.push_back({{"owner", IdJson(l.owner)}, {"position", Cp1252ToUtf8(l.position)}});
  j["lines"] = lines;
  ojson routes = ojson::array();
  for (const auto& r : routes_) {
    if (r.value == "1") {
      routes.push_back(IdJson(r.owner));
    } else {
      routes.push_back({{"owner", IdJson(r.owner)}, {"value", Cp1252ToUtf8(r.value)}});
    }
  }
  j["routes"] = routes;
  if (!groups_.empty()) {
    ojson groups = ojson::array();
    for (const auto& g : groups_) {
      ojson members = ojson::array();
      for (const uint16_t m : g.members) members.push_back(IdJson(m));
      groups.push_back({{"id", IdJson(g.id)},
                        {"label", Cp1252ToUtf8(g.label)},
                        {"description", Cp1252ToUtf8(g.description)},
                        {"members", members}});
    }
    j["groups"] = groups;
  }
  ojson recs = ojson::array();
  // A record holding one printable text is written as "text", several as "texts", anything else as
  // spaced hex.
  for (const auto& [key, value] : records_) {
    ojson r = {{"owner", IdJson(key.first)}, {"param", IdJson(key.second)}};
    auto texts = AsTexts(value);
    if (texts && texts->size() == 1) {
      r["text"] = texts->front();
    } else if (texts) {
      r["texts"] = *texts;
    } else {
      r["hex"] = HexString(value);
    }
    recs.push_back(r);
  }
  j["records"] = recs;
  {
    ojson d = ojson::object();
    // The directory object is written even when empty, with both prefixes.
    if (directory_.digits) d["digits"] = *directory_.digits;
    d["prefix"] = Cp1252ToUtf8(directory_.prefix);
    d["speedDialPrefix"] = Cp1252ToUtf8(directory_.speedDialPrefix);
    ojson entries = ojson::array();
    for (const auto& e : directory_.entries) {
      ojson y = {{"short", e.shortNumber},
                 {"name", Cp1252ToUtf8(e.name)},
                 {"number", Cp1252ToUtf8(e.number)},
                 {"area", e.area}};
      if (e.routing != 0x7FFF) y["routing"] = IdJson(e.routing);
      entries.push_back(y);
    }
    d["entries"] = entries;
    j["directory"] = d;
  }
  if (!services_.empty()) {
    ojson arr = ojson::array();
    const MediaService plain;
    for (const auto& m : services_) {
      ojson x = {{"number", Cp1252ToUtf8(m.number)}, {"mode", ModeName(m.mode)}};
      if (!m.name.empty()) x["name"] = Cp1252ToUtf8(m.name);
      if (m.toneHz != plain.toneHz) x["frequency"] = m.toneHz;
      if (m.toneLevel != plain.toneLevel) x["level"] = m.toneLevel;
      if (!m.wavFile.empty()) x["file"] = m.wavFile;
      // Written only when set; any codec other than G.729 is written as "g711".
      if (m.codec) x["codec"] = *m.codec == codec::kG729 ? "g729" : "g711";
      arr.push_back(x);
    }
    j["mediaServices"] = arr;
  }
  if (!media_.address.empty() || media_.port != 0 || !media_.recordDir.empty()) {
    ojson m = ojson::object();
    if (!media_.address.empty()) m["address"] = media_.address;
    if (media_.port != 0) m["port"] = media_.port;
    if (!media_.recordDir.empty()) m["recordDir"] = media_.recordDir;
    j["media"] = m;
  }
  // Compared with a new Scenario's value, so the default pause is left out.
  if (dialPause_ != Scenario().dialPause_) j["dialPauseMs"] = dialPause_.count();
  {
    const ChargePlan plain;
    // If any charging field differs from a default ChargePlan, all four are written.
    if (chargePlan_.trunkPrefix != plain.trunkPrefix ||
        chargePlan_.pulsePeriodSec != plain.pulsePeriodSec ||
        chargePlan_.trunkLine != plain.trunkLine || chargePlan_.trunkName != plain.trunkName) {
      j["charging"] = {{"trunkPrefix", Cp1252ToUtf8(chargePlan_.trunkPrefix)},
                       {"pulsePeriodSec", chargePlan_.pulsePeriodSec},
                       {"trunkLine", chargePlan_.trunkLine},
                       {"trunkName", Cp1252ToUtf8(chargePlan_.trunkName)}};
    }
  }
  if (!charges_.empty()) {
    ojson arr = ojson::array();
    for (const auto& r : charges_) {
      arr.push_back(
          {{"code", IdJson(r.code)}, {"owner", IdJson(r.owner)}, {"hex", HexString(r.payload)}});
    }
    j["charges"] = arr;
  }
  if (!rooms_.empty()) {
    ojson arr = ojson::array();
    for (const auto& r : rooms_)
      arr.push_back({{"id", IdJson(r.id)}, {"state", RoomStateName(r.state)}});
    j["rooms"] = arr;
  }
  if (!roomEvents_.empty()) {
    ojson arr = ojson::array();
    for (const auto& e : roomEvents_) {
      arr.push_back(
          {{"room", IdJson(e.room)}, {"code", IdJson(e.code)}, {"hex", HexString(e.payload)}});
    }
    j["roomEvents"] = arr;
  }
  if (ringIn_) {
    j["ringIn"] = {{"number", Cp1252ToUtf8(ringIn_->number)},
                   {"name", Cp1252ToUtf8(ringIn_->name)},
                   {"afterLoginMs", ringIn_->afterLogin.count()}};
  }
  if (queueGenerator_) {
    // Both durations are written in whole seconds.
    j["queueGenerator"] = {
        {"everySeconds",
         std::chrono::duration_cast<std::chrono::seconds>(queueGenerator_->every).count()},
        {"staySeconds",
         std::chrono::duration_cast<std::chrono::seconds>(queueGenerator_->stay).count()}};
  }
  // Two-space indent and a final newline.
  return j.dump(2) + "\n";
}

}  // namespace pbxsim
