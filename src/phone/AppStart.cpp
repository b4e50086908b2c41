/*
 * Turns start-up inputs into plain values, with no shared state between the functions. Arguments
 * pass one by one through CMyCommandLineInfo, which builds a CommandLine. ForwardedNumber takes
 * the number out of that parameter, and EncodeForwardBlock and DecodeForwardBlock carry it between
 * a second copy and the first. The remaining functions make single decisions: the instance name,
 * the start language, the title string id, whether login is enabled, and the font list.
 */
#include "phone/AppStart.h"

#include <algorithm>
#include <array>

#include "link/LinkState.h"

namespace zy {

void CMyCommandLineInfo::ParseParam(std::string_view param) {
  // Only one marker is stripped, so "//x" keeps "/x", and a lone "-" becomes empty.
  if (!param.empty() && (param.front() == '/' || param.front() == '-')) param.remove_prefix(1);
  // The first parameter is kept and later ones only set invalid, so "a b" gives parameter "a" with
  // invalid true.
  if (result_.parameter || param.empty()) {
    result_.invalid = true;
    return;
  }
  result_.parameter = std::string(param);
}

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CMyCommandLineInfo info;
  for (const std::string& a : args) info.ParseParam(a);
  return info.Result();
}

std::optional<std::string> ForwardedNumber(std::string_view parameter) {
  const auto first = parameter.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  // The search starts past the first colon: "uri:zycall:101" gives colons at 3 and 10 and returns
  // "101". Later colons stay in the number, and a text ending in its second colon gives an empty
  // string, not nothing.
  const auto second = parameter.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return std::string(parameter.substr(second + 1));
}

namespace {

std::string SafeName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Explicit ASCII ranges also turn bytes of 0x80 and above into '_', whether char is signed or
    // not.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) c = '_';
  }
  return out;
}

}  // namespace

std::string SingleInstanceName(const DesktopSession& session) {
  std::string name = "zyphone-" + std::to_string(session.uid);
  // The first non-empty part wins: uid 1000, no session id, WAYLAND_DISPLAY "wayland-0" gives
  // "zyphone-1000-wayland-0"; DISPLAY ":0" alone gives "zyphone-1000-_0".
  for (const std::string* part : {&session.sessionId, &session.waylandDisplay, &session.display}) {
    if (!part->empty()) return name + "-" + SafeName(*part);
  }
  return name;
}

std::vector<uint8_t> EncodeForwardBlock(std::string_view number) {
  // One byte is kept for the NUL: a 250-character number gives 199 bytes plus NUL, 200 in all; an
  // empty number gives the NUL alone.
  const std::size_t n = std::min(number.size(), kForwardBlockSize - 1);
  std::vector<uint8_t> block(number.begin(), number.begin() + static_cast<std::ptrdiff_t>(n));
  block.push_back(0);
  return block;
}

std::optional<std::string> DecodeForwardBlock(std::span<const uint8_t> block) {
  if (block.empty() || block.size() > kForwardBlockSize) return std::nullopt;
  // Bytes after the first NUL are ignored.
  const auto nul = std::find(block.begin(), block.end(), uint8_t{0});
  if (nul == block.end()) return std::nullopt;
  return std::string(block.begin(), nul);
}

LanguageDecision DecideStartLanguage(int languageId, bool englishLoaded) {
  LanguageDecision d;
  // This id keeps every flag false.
  if (languageId == 1040) return d;
  if (englishLoaded) {
    d.english = true;
    return d;
  }
  d.showMissingMessage = true;
  d.rewriteSettingAfterLogin = true;
  return d;
}

int EditionTitleId(uint8_t edition) {
  // The tests run in this order, so flags with both the basic and Pro bits set give the basic
  // title.
  if (edition & kEditionBasic) return kStrTitleBasic;
  if (edition & kEditionPro) return kStrTitlePro;
  if (edition & kEditionHotel) return kStrTitleHotel;
  return kStrTitleBasic;
}

bool LoginEnabled(std::string_view extension, std::string_view password, bool settingsComplete) {
  return !extension.empty() && !password.empty() && settingsComplete;
}

std::span<const FontFile> DisplayFonts() {
  // Static storage, so the returned span stays valid for the whole program.
  static constexpr std::array<FontFile, 4> kFonts = {{
      {"ARIALNB.ttf", "Arial Narrow"},
      {"cour.ttf", "Courier New"},
      {"Tahoma.ttf", "Tahoma"},
      {"Tahomabd.ttf", "Tahoma Bold"},
  }};
  return kFonts;
}

}  // namespace zy
