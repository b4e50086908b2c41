/*
 * Login sends one login frame, checks the reply code and the protocol version range, then makes
 * three parameter reads (system options, the extension's flags, its password) and compares the
 * password. A refusal closes the link and carries a message, while a request left unanswered
 * returns noReply and leaves the link open. LoadModel runs the registered steps around the
 * extension load, and ReconnectSession chains close, connect, Login, LoadModel and the refresh
 * key. ConnectionErrorMessage and SessionMessageText turn a failure into the text the caller
 * shows.
 */
#include "phone/Session.h"

#include <cstdio>

#include "base/SettingsStore.h"
#include "base/StringTable.h"
#include "link/Codes.h"
#include "link/Frame.h"
#include "link/FrameBuilders.h"

namespace zy {

namespace {

// noReply stays false here because the PBX did answer, so the caller shows the message rather than
// the connection error.
LoginResult Refused(LinkClient& link, SessionMessage message) {
  link.Close();
  return LoginResult{false, false, std::move(message)};
}

// Only the three extension-specific refusals pass the extension as %1, and an unknown code gives
// the empty message, which SessionMessageText turns into an empty string.
SessionMessage RefusalMessage(uint16_t replyCode, const std::string& extension) {
  switch (replyCode) {
    case code::kOptionDisabled:
      return {kStrOptionDisabled, {}};
    case code::kNotConfigured:
      return {kStrNotConfigured, {extension}};
    case code::kNotExisting:
      return {kStrNotExisting, {extension}};
    case code::kNoPort:
      return {kStrNoPort, {extension}};
    case code::kAlreadyConnected:
      return {kStrAlreadyConnected, {}};
    default:
      return {0, {}};  // the empty message
  }
}

}  // namespace

LoginResult Login(LinkClient& link, const LoginParams& params, SessionFlags& flags) {
  LinkState& state = link.State();
  state.PresetForLogin();
  link.ClearCache();

  // Payload layout is one codec byte, the extension's bytes, then a NUL. For example, codec 16 and
  // "201" give the 5 bytes 0x10 '2' '0' '1' 0, and the reserve's +2 covers the codec byte and the
  // NUL.
  std::string payload;
  payload.reserve(params.extension.size() + 2);
  payload += static_cast<char>(params.codecCode);
  payload += params.extension;
  payload += '\0';
  if (!link.RequestAndWait(BuildFrame(params.rtpPort, code::kLogin, 0, 0, payload))) {
    return LoginResult{false, true, {}};
  }
  const uint16_t reply = state.lastReplyCode;
  if (reply != code::kLoginAccepted) return Refused(link, RefusalMessage(reply, params.extension));

  const int minVersion = state.minVersion;
  const int maxVersion = state.maxVersion;
  // Version 4 must lie within min..max. A PBX range of 2-3 is refused with "2-3" as %2, while an
  // inverted range such as 5-3 is shown with the not-available text instead.
  if (minVersion > kPhoneProtocolVersion || kPhoneProtocolVersion > maxVersion) {
    std::string range;
    if (minVersion > maxVersion) {
      range = LoadString(kStrNotAvailable);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%d-%d", minVersion, maxVersion);
      range = buf;
    }
    return Refused(link, {kStrIncompatible, {std::to_string(kPhoneProtocolVersion), range}});
  }

  // A read that went unanswered failed with the link (lost or silent): that
  // is reported as such, never as what a missing record would mean. Only a
  // PBX that answers without the record gets the fallback values.
  const uint16_t ownId = state.ownId;
  // The same flag is reset by each of the three reads, so every read is checked right after it is
  // made.
  bool answered = false;
  const auto options = link.ReadParameter(kSystemOwner, kParamSystemOptions, &answered);
  if (!answered) return LoginResult{false, true, {}};
  // Both bit 0x8 of the option word and the hotel edition bit are needed. A missing record leaves
  // the functions off.
  flags.hotelFunctions = options && (ParseHexNumber(ParameterText(*options)) & 0x8) != 0 &&
                         (state.edition & kEditionHotel) != 0;
  const auto extFlags = link.ReadParameter(ownId, kParamFlags, &answered);
  if (!answered) return LoginResult{false, true, {}};
  flags.mayAssignCharges =
      extFlags && (ParseHexNumber(ParameterText(*extFlags)) & 0x80000000u) != 0;

  // The comparison is numeric: "0042" and "42" are the same password.
  const auto stored = link.ReadParameter(ownId, kParamPassword, &answered);
  if (!answered) return LoginResult{false, true, {}};
  // With no password record, the typed password must equal kFallbackPassword numerically.
  const int expected = stored ? ParseDecimalNumber(ParameterText(*stored)) : kFallbackPassword;
  if (ParseDecimalNumber(params.password) != expected) {
    return Refused(link, {kStrBadPassword, {}});
  }
  return LoginResult{true, false, {}};
}

bool LoadModel(LinkClient& link, PbxModel& model, bool first) {
  constexpr int kExtensionsPlace = 2;
  auto it = model.steps.begin();
  // The multimap is ordered by place, so steps below place 2 run before the extensions. Steps
  // registered at place 2 itself run after them, in the second loop.
  for (; it != model.steps.end() && it->first < kExtensionsPlace; ++it) {
    if (!it->second(link, first)) return false;
  }
  // Only the first login clears the extensions. On a reconnection, Load works on what is already
  // held.
  if (first) model.extensions.Clear();
  if (!model.extensions.Load(link)) return false;
  for (; it != model.steps.end(); ++it) {
    if (!it->second(link, first)) return false;
  }
  return true;
}

ReconnectResult ReconnectSession(LinkClient& link, const LoginParams& params, SessionFlags& flags,
                                 PbxModel& model, const LinkClient::RetryDecision& askRetry) {
  link.Close();
  // A connection loop ended through askRetry is reported as gaveUp, with no message.
  if (!link.Connect(askRetry)) return ReconnectResult{false, true, {}};
  link.State().keepAliveDue = true;
  const LoginResult login = Login(link, params, flags);
  // Short-circuit order: the model loads only after a good login, and the refresh key is sent only
  // after a full load.
  if (login.ok && LoadModel(link, model, false) && SendKey(link, kKeyRefresh)) {
    return ReconnectResult{true, false, {}};
  }
  // What went wrong is read before the link closes.
  ReconnectResult failed{
      false, false, (!login.ok && !login.noReply) ? login.message : ConnectionErrorMessage(link)};
  link.Close();
  return failed;
}

// A recorded error id wins. A code of -1 adds no argument; any other code becomes 8 hex digits, so
// 10061 gives "0x0000274d".
SessionMessage ConnectionErrorMessage(const LinkClient& link) {
  if (const int id = link.LastErrorStringId(); id != 0) {
    const int64_t code = link.LastErrorCode();
    if (code == -1) return {id, {}};
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%.8x", static_cast<unsigned>(code));
    return {id, {hex}};
  }
  if (link.LastRequestTimedOut()) return {kStrNoReply, {}};
  return {kStrGenericConnectError, {}};
}

std::string SessionMessageText(const SessionMessage& message, Language language) {
  if (message.stringId == 0) return {};
  std::vector<std::string> args = message.args;
  // "non disponibile" stands in the arguments as an Italian text.
  if (message.stringId == kStrIncompatible && args.size() == 2 &&
      args[1] == LoadString(kStrNotAvailable, Language::Italian)) {
    args[1] = LoadString(kStrNotAvailable, language);
  }
  const std::string& pattern = LoadString(message.stringId, language);
  // Arguments beyond the second are ignored.
  switch (args.size()) {
    case 0:
      return pattern;
    case 1:
      return FormatString(pattern, {args[0]});
    default:
      return FormatString(pattern, {args[0], args[1]});
  }
}

}  // namespace zy
