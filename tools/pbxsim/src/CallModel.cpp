/*
 * Drives the phone of one logged-in extension through a call state machine. Keys, service
 * requests, timer ticks and outside events (ring-in, remote answer, remote hang-up) change the
 * state, the digits and the party fields, and each change ends in Show. Show composes the whole
 * screen and sends only the status stream, display lines and cursor that differ from what the
 * phone was last sent. Dialled numbers are resolved against the scenario's media services and
 * extensions, the data memory's directory and speed-dial entries, and the trunk prefix; calls that
 * go to talking ask the sink for media and pass its endpoint to the phone. Ending a call builds a
 * call record, charges it, keeps it per extension and sends it; timers are plain due times that
 * Tick checks and Deadline reports.
 */
#include "CallModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "pbxsim/Frame.h"

namespace pbxsim {

namespace {

// Display lines go out under kStatusCode; status streams, cursor streams and ring commands go out
// under kDisplayCode.
constexpr uint16_t kStatusCode = code::kStatusLine;  // display lines and status records
constexpr uint16_t kDisplayCode = code::kDisplay;    // display and indicator stream
constexpr uint16_t kMediaCode = code::kMediaControl;
constexpr uint16_t kCallRecordCode = code::kCallRecord;

// Attribute byte of the header and of page titles; in a line frame the attribute byte is the high
// byte of the subject.
constexpr uint8_t kInverse = 0x01;

// Both bits are ORed into the first byte of the status stream while the phone counts as busy.
constexpr uint8_t kStatusBusy = 0x01;
constexpr uint8_t kStatusSpeech = 0x02;

// Display stream commands.
constexpr uint8_t kRingStop = '(';
// Ring commands are sent alone as one-byte display streams: kRingExtension when the caller is an
// extension, kRingTrunk otherwise.
constexpr uint8_t kRingTrunk = ')';
constexpr uint8_t kRingExtension = '*';
// A cursor stream is kCursor followed by the position line * kDisplayColumns + column;
// kCursorHidden as the position hides the cursor.
constexpr uint8_t kCursor = 0x50;
constexpr uint8_t kCursorHidden = 0xFF;
// In the status stream each lamp takes two bytes: kLampOn or kLampOff, then the lamp number.
constexpr uint8_t kLampOff = 0x40;
constexpr uint8_t kLampOn = 0x41;
constexpr uint8_t kLampNd = 16, kLampMessages = 17, kLampCalls = 18, kLampUc = 19;

// Digits past this count are dropped, and each extension keeps at most kMaxRecords records, the
// oldest being dropped first.
constexpr size_t kMaxDigits = 24;
constexpr size_t kMaxRecords = 100;
constexpr int kDigitsLine = 3;

// Keypad keys of the phone and the digit each stands for.
constexpr std::pair<char, char> kKeypad[] = {
    {',', '1'}, {':', '2'}, {';', '3'}, {'[', '4'}, {']', '5'}, {'{', '6'},
    {'}', '7'}, {'(', '8'}, {')', '9'}, {'.', '0'}, {'!', '*'}, {'|', '#'},
};

// Characters typed on the PC keyboard while the display shows a cursor: blank
// to '@' arrive as these codes.
constexpr uint16_t kTypedBlank = 0x802A;
// The range covers typed ' ' through '@', which takes in '0'-'9', '*' and '#'.
constexpr uint16_t kTypedAt = kTypedBlank + ('@' - ' ');

bool IsDialChar(uint16_t c) { return (c >= '0' && c <= '9') || c == '*' || c == '#'; }

// The digit of a key; `keypad` tells a keypad key from a typed digit.
std::optional<char> KeyDigit(uint16_t key, bool& keypad) {
  // Plain ASCII dial characters are checked first, so '*' and '#' come back as typed rather than
  // through the keypad table.
  if (IsDialChar(key)) {
    keypad = false;
    return static_cast<char>(key);
  }
  // Example: a typed '5' arrives as 0x802A + ('5' - ' ') = 0x803F and gives '5' with keypad false.
  if (key >= kTypedBlank && key <= kTypedAt && IsDialChar(key - kTypedBlank + ' ')) {
    keypad = false;
    return static_cast<char>(key - kTypedBlank + ' ');
  }
  // Keypad keys: ']' gives '5' with keypad set to true; any other key yields nullopt.
  for (const auto& [k, d] : kKeypad) {
    if (key == static_cast<uint16_t>(k)) {
      keypad = true;
      return d;
    }
  }
  return std::nullopt;
}

// Truncates to the display width; shorter text is left as it is, with no padding.
std::string Fit(std::string s) {
  if (s.size() > kDisplayColumns) s.resize(kDisplayColumns);
  return s;
}

// Uppercase hex without leading zeros, e.g. 255 gives "FF".
std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return buf;
}

// localtime_r fills a local copy, so no static buffer is shared between calls.
std::tm LocalTime(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return tm;
}

// Any type other than missed or received gets the word for a call made.
const char* RecordWord(uint8_t type) {
  switch (type) {
    case calltype::kMissed:
      return "Persa";
    case calltype::kReceived:
      return "Ricevuta";
    default:
      return "Fatta";
  }
}

}  // namespace

// ---------------------------------------------------------------- plain values

std::string MediaService::DisplayName() const {
  // An explicit name wins; otherwise the text depends on the mode, e.g. a tone of 425 Hz gives
  // "Tono 425 Hz".
  if (!name.empty()) return name;
  switch (mode) {
    case MediaMode::kEcho:
      return "Servizio eco";
    case MediaMode::kTone:
      return "Tono " + std::to_string(toneHz) + " Hz";
    case MediaMode::kWav:
      return "Messaggio";
  }
  return "";
}

// Lowercase name of each state; "?" covers values outside the enum.
const char* CallStateName(CallState state) {
  switch (state) {
    case CallState::kIdle:
      return "idle";
    case CallState::kDialing:
      return "dialing";
    case CallState::kRingback:
      return "ringback";
    case CallState::kTalking:
      return "talking";
    case CallState::kInvalid:
      return "invalid";
    case CallState::kRinging:
      return "ringing";
    case CallState::kEnded:
      return "ended";
  }
  return "?";
}

// Eight fields, each as text followed by a NUL byte. Month and day are packed into one hex value,
// as are hour and minute: 14:05 gives 14<<8|5 = 0xE05, so "E05". The year is stored relative to
// 2000, and the second field is always "1".
std::vector<uint8_t> CallRecord::Payload() const {
  const std::string texts[] = {
      Hex(type),
      "1",
      number,
      Hex(static_cast<uint8_t>(year - 2000)),
      Hex(static_cast<unsigned>(month << 8 | day)),
      Hex(static_cast<unsigned>(hour << 8 | minute)),
      Hex(partyId),
      Hex(callId),
  };
  std::vector<uint8_t> p;
  for (const auto& t : texts) {
    p.insert(p.end(), t.begin(), t.end());
    p.push_back(0);
  }
  return p;
}

// ---------------------------------------------------------------- the model

CallModel::CallModel(const Scenario& scenario, CallSink& sink, const DataMemory* memory)
    : scenario_(scenario),
      sink_(sink),
      memory_(memory),
      wall_([] { return std::chrono::system_clock::now(); }) {}

// Returns the bytes up to the first NUL, or empty when there is no memory or no entry for the key.
std::string CallModel::MemoryText(uint16_t owner, uint16_t param) const {
  if (!memory_) return {};
  auto it = memory_->find({owner, param});
  if (it == memory_->end()) return {};
  std::string text(it->second.begin(), it->second.end());
  return text.substr(0, text.find('\0'));
}

// Callers must set `partial` and `whole` to false first, because this only ever sets them to true.
std::optional<DirectoryEntry> CallModel::ShortNumberEntry(const std::string& digits, bool* partial,
                                                          bool* whole) const {
  if (!memory_) return std::nullopt;
  // The directory short number has 3 digits unless owner 0's kDirectoryDigits parameter holds a
  // value from 1 to 5.
  int systemDigits = 3;
  if (const std::string d = MemoryText(0, param::kDirectoryDigits); !d.empty()) {
    const int v = std::atoi(d.c_str());
    if (v >= 1 && v <= 5) systemDigits = v;
  }
  struct Kind {
    std::string prefix;
    size_t digits;
    bool speedDial;
  };
  // Two kinds of short number are tried in order: the directory, with systemDigits digits, then
  // speed dial, with 2 digits. A kind whose prefix is missing from memory is skipped.
  const Kind kinds[] = {
      {MemoryText(param::kDirectoryPrefixOwner, param::kServiceCode),
       static_cast<size_t>(systemDigits), false},
      {MemoryText(param::kSpeedDialPrefixOwner, param::kServiceCode), 2, true},
  };
  for (const Kind& k : kinds) {
    if (k.prefix.empty()) continue;
    const size_t length = k.prefix.size() + k.digits;
    const size_t common = std::min(digits.size(), k.prefix.size());
    // Only the common length is compared, so digits shorter than the prefix still match and count
    // as partial. Example with prefix "7" and 3 digits: "7" is partial, "7012" is whole, and
    // "70123" is too long and is skipped.
    if (digits.compare(0, common, k.prefix, 0, common) != 0 || digits.size() > length) continue;
    const std::string tail = digits.substr(common);
    if (tail.find_first_not_of("0123456789") != std::string::npos) continue;
    if (digits.size() < length) {
      if (partial) *partial = true;
      continue;
    }
    if (whole) *whole = true;
    // The tail holds exactly k.digits decimal digits here, so stoul cannot fail.
    const auto n = static_cast<uint16_t>(std::stoul(tail));
    if (k.speedDial) {
      // Speed-dial entries belong to the logged-in extension and sit at kSpeedDial + n; directory
      // entries use n itself as owner.
      auto it = memory_->find({extId_, static_cast<uint16_t>(param::kSpeedDial + n)});
      if (n < 100 && it != memory_->end()) return DecodeSpeedDial(n, it->second);
    } else {
      auto it = memory_->find({n, param::kDirectoryEntry});
      if (it != memory_->end()) return DecodeDirectoryEntry(n, it->second);
    }
  }
  return std::nullopt;
}

// LoggedOut runs first, so a call of the previous login ends without frames and its timers are
// cleared. Resetting the shown picture and calling Show(true) sends the whole idle screen.
void CallModel::LoggedIn(const Extension& ext, uint8_t codecByte, Clock::time_point now) {
  LoggedOut();
  loggedIn_ = true;
  extId_ = ext.id;
  extNumber_ = ext.number.value_or("");
  extName_ = ext.name.value_or("");
  codecByte_ = codecByte;
  ToIdle();
  shown_.reset();
  shownStatus_.reset();
  shownCursor_.reset();
  Show(true);
  // The planned incoming call is timed from this login.
  if (const auto& plan = scenario_.RingIn()) ringInDue_ = now + plan->afterLogin;
  ScheduleClock(now);
}

void CallModel::LoggedOut() {
  // The call ends without frames to the phone; its record is still kept.
  if (loggedIn_ && state_ != CallState::kIdle) FinishCall(false);
  loggedIn_ = false;
  status_ = 0;
  ToIdle();
  dialDue_.reset();
  ringInDue_.reset();
  clockDue_.reset();
}

// Clears only the dialling and call flags. number_, name_, partyId_ and callId_ keep their last
// values until the next call sets them.
void CallModel::ToIdle() {
  state_ = CallState::kIdle;
  page_ = Page::kHome;
  digits_.clear();
  dialDue_.reset();
  incoming_ = answered_ = recordDue_ = false;
}

// ---------------------------------------------------------------- keys

void CallModel::Service(uint16_t serviceCode, Clock::time_point now) {
  if (!loggedIn_) return;
  (void)now;
  const bool inCall = state_ == CallState::kTalking || state_ == CallState::kRinging;
  switch (serviceCode) {
    case '.':
      serviceText_ = "Casella vocale: nessun messaggio";
      break;
    // Redial works only when idle and after an earlier call. It goes straight to PlaceCall, so
    // neither the completion check nor the dial pause applies.
    case 0x0A:
      if (state_ == CallState::kIdle && !lastDialled_.empty()) {
        sink_.Log("service redial " + lastDialled_);
        serviceText_.clear();
        StartDialing();
        digits_ = lastDialled_;
        PlaceCall();
        return;
      }
      serviceText_ = "Nessun numero da ripetere";
      break;
    case '9':
      serviceText_ = "Invio identit\xE0 abilitato";
      break;
    case ':':
      serviceText_ = "Invio identit\xE0 mascherato";
      break;
    case '?':
      serviceText_ = inCall ? "Chiamata accodata" : "Nessuna chiamata da accodare";
      break;
    default:
      serviceText_ = "Servizio non disponibile";
      break;
  }
  sink_.Log("service " + std::to_string(serviceCode) + ": " + serviceText_);
  Show();
}

void CallModel::Note(std::string text) {
  if (!loggedIn_) return;
  serviceText_ = std::move(text);
  Show();
}

// Any key except 'p' clears the service text; 'p' redraws everything and keeps it.
void CallModel::Key(uint16_t key, Clock::time_point now) {
  if (!loggedIn_) return;
  if (key != 'p') serviceText_.clear();
  bool keypad = false;
  if (auto digit = KeyDigit(key, keypad)) {
    // When idle, a typed digit starts dialling, keypad keys 1-3 open pages and other keypad digits
    // are ignored. While dialling, every digit is added; in all other states digits are ignored.
    if (state_ == CallState::kIdle) {
      if (!keypad) {
        // A typed digit on hook dials hands-free, as a number handed to the
        // phone by another program arrives.
        StartDialing();
        AddDigit(*digit, now);
      } else if (*digit >= '1' && *digit <= '3') {
        page_ = *digit == '1' ? Page::kDirectory : *digit == '2' ? Page::kMessages : Page::kCalls;
        // Opening the calls page turns the missed-calls lamp off on the next Show.
        if (page_ == Page::kCalls) missedUnseen_[extId_] = false;
        Show();
      }
    } else if (state_ == CallState::kDialing) {
      AddDigit(*digit, now);
    }
    return;
  }
  switch (key) {
    case 'p':
      Show(true);
      break;
    // Off hook: idle starts dialling, and ringing answers with the scenario's media service for
    // the number, or with an echo when none exists.
    case 'X':
      if (state_ == CallState::kIdle) {
        StartDialing();
      } else if (state_ == CallState::kRinging) {
        SendRing(kRingStop);
        answered_ = true;
        const MediaService* s = scenario_.FindMediaService(number_);
        MediaService echo;
        echo.number = number_;
        StartTalking(s ? *s : echo);
      }
      break;
    case '$':
      HangUp();
      break;
    case 'C':
      if (state_ == CallState::kDialing && !digits_.empty()) {
        digits_.pop_back();
        // Without a digit to re-arm it, the pause no longer places the call after a backspace.
        dialDue_.reset();
        Show();
      } else if (state_ == CallState::kIdle && page_ != Page::kHome) {
        page_ = Page::kHome;
        Show();
      }
      break;
    case 'L':
      if (state_ == CallState::kIdle && page_ != Page::kHome) {
        page_ = Page::kHome;
        Show();
      }
      break;
    default:
      break;
  }
}

void CallModel::StartDialing() {
  // ToIdle first, so the page goes back to home and the flags of the last call are cleared.
  ToIdle();
  state_ = CallState::kDialing;
  Show();
}

void CallModel::AddDigit(char digit, Clock::time_point now) {
  // '#' places the digits at once; as the first digit it is stored like any other.
  if (digit == '#' && !digits_.empty()) {
    PlaceCall();
    return;
  }
  // At the cap further digits are dropped, but '#' still places the call.
  if (digits_.size() >= kMaxDigits) return;
  digits_.push_back(digit);
  Show();
  // Each digit restarts the pause timer. With a zero pause, only '#' or a complete number places
  // the call.
  if (CompletesAlone(digits_)) {
    PlaceCall();
  } else if (scenario_.DialPause().count() > 0) {
    dialDue_ = now + scenario_.DialPause();
  }
}

// True when the digits are a known number that no longer known number
// begins with: nothing more can follow.
bool CallModel::CompletesAlone(const std::string& digits) const {
  // Example: with a service "100" and an extension "1001", the digits "100" are exact but still a
  // prefix of "1001", so the call waits; "1001" completes alone.
  bool exact = false;
  auto check = [&](const std::string& n) {
    if (n == digits) exact = true;
    return n.size() > digits.size() && n.compare(0, digits.size(), digits) == 0;
  };
  for (const auto& s : scenario_.MediaServices()) {
    if (check(s.number)) return false;
  }
  for (const auto& e : scenario_.Extensions()) {
    if (e.number && check(*e.number)) return false;
  }
  // A prefix and a whole short number: nothing more can follow, whether the
  // entry exists or not.
  bool partial = false;
  bool whole = false;
  (void)ShortNumberEntry(digits, &partial, &whole);
  // A partial match of either short-number kind holds the call back, even when the digits are also
  // exact.
  return (exact || whole) && !partial;
}

// Each placed call gets a new call id and a wall-clock start, and every party field is reset.
void CallModel::PlaceCall() {
  dialDue_.reset();
  number_ = digits_;
  // Stores what was dialled, before any short-number substitution, so redial repeats the short
  // number.
  lastDialled_ = digits_;
  digits_.clear();
  name_.clear();
  partyId_ = 0;
  incoming_ = false;
  outside_ = false;
  talkStart_.reset();
  answered_ = false;
  callId_ = nextCallId_++;
  callStart_ = wall_();
  // A directory prefix and a short number: the entry's number is called.
  std::optional<DirectoryEntry> entry = ShortNumberEntry(number_, nullptr, nullptr);
  if (entry) {
    sink_.Log("call " + number_ + ": short number for " + entry->number);
    number_ = entry->number;
  }
  // Resolution order: media service, then another extension, then an outside number (a directory
  // entry or the trunk prefix), then invalid.
  if (const MediaService* s = scenario_.FindMediaService(number_)) {
    name_ = s->DisplayName();
    recordDue_ = true;
    answered_ = true;
    sink_.Log("call " + number_ + ": service");
    StartTalking(*s);
    return;
  }
  const Extension* e = scenario_.FindExtension(number_);
  // The caller's own number finds an extension but falls through to "Numero occupato".
  if (e && e->id != extId_) {
    name_ = e->name.value_or("");
    partyId_ = e->id;
    recordDue_ = true;
    // Ringback waits for RemoteAnswer; no media runs yet.
    state_ = CallState::kRingback;
    sink_.Log("call " + number_ + ": ringing");
  } else if (!e && (entry || IsTrunkNumber(number_))) {
    // An outside number (of the directory, or dialled with the trunk
    // prefix): the trunk answers with an echo.
    if (entry) name_ = entry->name;
    outside_ = true;
    recordDue_ = true;
    answered_ = true;
    sink_.Log("call " + number_ + ": outside");
    MediaService echo;
    echo.number = number_;
    echo.name = name_;
    StartTalking(echo);
    return;
  } else {
    // Invalid numbers leave no call record.
    invalidText_ = e ? "Numero occupato" : "Numero inesistente";
    recordDue_ = false;
    state_ = CallState::kInvalid;
    sink_.Log("call " + number_ + ": " + invalidText_);
  }
  Show();
}

void CallModel::StartTalking(const MediaService& service) {
  // A service's own codec wins, with G729 only when it is exactly that. Otherwise codec bytes 8
  // and 24 choose G729 and all others G711.
  if (service.codec) {
    codec_ = *service.codec == codec::kG729 ? codec::kG729 : codec::kG711;
  } else {
    codec_ = codecByte_ == 8 || codecByte_ == 24 ? codec::kG729 : codec::kG711;
  }
  state_ = CallState::kTalking;
  // State and screen change before media starts, so the phone shows talking even when the sink
  // returns no endpoint.
  talkStart_ = wall_();
  Show();
  auto ep = sink_.StartMedia(service, codec_, Info());
  if (!ep) {
    sink_.Log("call " + number_ + ": no media");
    return;
  }
  media_ = true;
  mediaPort_ = ep->port;
  // Codec, port and then address, both big-endian; e.g. port 5004 = 0x138C gives 0x13, 0x8C.
  std::vector<uint8_t> p = {
      codec_,
      static_cast<uint8_t>(ep->port >> 8),
      static_cast<uint8_t>(ep->port),
      static_cast<uint8_t>(ep->address >> 24),
      static_cast<uint8_t>(ep->address >> 16),
      static_cast<uint8_t>(ep->address >> 8),
      static_cast<uint8_t>(ep->address),
  };
  sink_.SendToPhone(1, kMediaCode, std::move(p));
}

// Does nothing when no media runs. `send` decides whether the phone gets the empty stop frame.
void CallModel::StopMediaFrames(bool send) {
  if (!media_) return;
  sink_.StopMedia();
  media_ = false;
  mediaPort_ = 0;
  if (send) sink_.SendToPhone(0, kMediaCode, {});
}

// Dialing, ringback, talking, invalid and ended all go to FinishCall; only calls with recordDue_
// set leave a record.
void CallModel::HangUp() {
  switch (state_) {
    case CallState::kIdle:
      if (page_ != Page::kHome) {
        page_ = Page::kHome;
        Show();
      }
      break;
    case CallState::kRinging:
      // Rejecting a ringing call records it as missed, because answered_ is still false.
      SendRing(kRingStop);
      FinishCall(true);
      break;
    default:
      FinishCall(true);
      break;
  }
}

// Ends whatever call there is: media off, the phone idle, then the record.
void CallModel::FinishCall(bool send) {
  // The record is made before ToIdle, because ToIdle clears the flags MakeRecord reads.
  StopMediaFrames(send);
  std::optional<CallRecord> record;
  if (recordDue_) record = MakeRecord();
  ToIdle();
  if (record) Keep(*record);
  if (send) Show();
  // With send false the record is only kept in records_, not sent to the phone.
  if (record && send) sink_.SendToPhone(extId_, kCallRecordCode, record->Payload());
}

CallRecord CallModel::MakeRecord() const {
  CallRecord r;
  r.extensionId = extId_;
  // Outgoing calls are made; incoming calls are received when answered and missed otherwise.
  r.type = !incoming_ ? calltype::kMade : answered_ ? calltype::kReceived : calltype::kMissed;
  r.number = number_;
  std::tm tm = LocalTime(callStart_);
  r.year = tm.tm_year + 1900;
  r.month = tm.tm_mon + 1;
  r.day = tm.tm_mday;
  r.hour = tm.tm_hour;
  r.minute = tm.tm_min;
  r.partyId = partyId_;
  r.callId = callId_;
  return r;
}

bool CallModel::IsTrunkNumber(const std::string& number) const {
  const std::string& prefix = scenario_.Charging().trunkPrefix;
  // The number must be longer than the prefix: with prefix "0", "0" is not a trunk number but
  // "0123" is.
  return !prefix.empty() && number.size() > prefix.size() && number.starts_with(prefix);
}

void CallModel::Charge() {
  // Reads the model's current call fields, not any record.
  if (partyId_ == 0 && !outside_) return;  // a service of the PBX: not charged
  const auto now = wall_();
  // Durations are whole seconds, clamped to 0 if the wall clock went backwards.
  auto seconds = [](auto d) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    return static_cast<uint32_t>(s < 0 ? 0 : s);
  };
  const uint32_t talk = talkStart_ ? seconds(now - *talkStart_) : 0;
  const uint32_t total = seconds(now - callStart_);
  const std::tm tm = LocalTime(callStart_);
  const ChargeTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  const ChargePlan& plan = scenario_.Charging();
  if (!outside_) {
    sink_.AddChargeRecord(InternalCharge(extId_, t, number_, talk, total));
    return;
  }
  const uint32_t period = static_cast<uint32_t>(plan.pulsePeriodSec > 0 ? plan.pulsePeriodSec : 60);
  // Pulses are the talk time rounded up to whole periods: 61 s at 60 s gives 2 and 0 s gives 0.
  // Incoming outside calls are not charged pulses and carry "<" before the number.
  const uint32_t pulses = incoming_ ? 0 : (talk + period - 1) / period;
  sink_.AddChargeRecord(ExternalCharge(extId_, t, (incoming_ ? "<" : "") + number_, talk, total,
                                       pulses, 0, plan.trunkLine, plan.trunkName));
}

void CallModel::Keep(const CallRecord& r) {
  Charge();
  // A missed call turns the calls lamp on until the calls page is opened.
  if (r.type == calltype::kMissed) missedUnseen_[r.extensionId] = true;
  auto& list = records_[r.extensionId];
  list.push_back(r);
  if (list.size() > kMaxRecords) list.pop_front();
  sink_.CallRecordKept(r);
  sink_.Log("call record " + std::to_string(r.type) + " " + r.number);
}

// ---------------------------------------------------------------- from outside

bool CallModel::RingIn(const std::string& number, const std::string& name) {
  // Refused when not logged in, not idle or given an empty number. Returns true once the phone
  // rings.
  if (!loggedIn_ || state_ != CallState::kIdle || number.empty()) return false;
  ToIdle();
  number_ = number;
  name_ = name;
  partyId_ = 0;
  const Extension* e = scenario_.FindExtension(number);
  if (e) {
    partyId_ = e->id;
    // The given name wins, then the extension's name, then the service's display name.
    if (name_.empty()) name_ = e->name.value_or("");
  } else if (const MediaService* s = scenario_.FindMediaService(number); s && name_.empty()) {
    name_ = s->DisplayName();
  }
  incoming_ = true;
  // A caller that is neither an extension nor a service counts as outside, for charging.
  outside_ = e == nullptr && scenario_.FindMediaService(number) == nullptr;
  talkStart_.reset();
  answered_ = false;
  recordDue_ = true;
  callId_ = nextCallId_++;
  callStart_ = wall_();
  state_ = CallState::kRinging;
  sink_.Log("incoming call from " + number);
  Show();
  SendRing(e ? kRingExtension : kRingTrunk);
  return true;
}

bool CallModel::RemoteAnswer() {
  // Only a call in ringback can be answered; the media is an echo of the called number.
  if (state_ != CallState::kRingback) return false;
  answered_ = true;
  MediaService echo;
  echo.number = number_;
  StartTalking(echo);
  return true;
}

bool CallModel::RemoteHangUp() {
  switch (state_) {
    case CallState::kRinging:
      SendRing(kRingStop);
      FinishCall(true);
      return true;
    case CallState::kRingback:
    case CallState::kTalking:
      // The screen then stays on "Chiamata terminata" with the party shown. Clearing recordDue_
      // keeps a later local hang-up from making a second record.
      StopMediaFrames(true);
      if (recordDue_) {
        CallRecord r = MakeRecord();
        Keep(r);
        sink_.SendToPhone(extId_, kCallRecordCode, r.Payload());
      }
      recordDue_ = false;
      state_ = CallState::kEnded;
      Show();
      return true;
    default:
      return false;
  }
}

void CallModel::WriteLine(uint8_t line, uint8_t attributes, const std::string& text) {
  // Same subject layout as Show: attributes in the high byte, line number in the low byte.
  uint16_t subject = static_cast<uint16_t>(attributes << 8 | line);
  sink_.SendToPhone(subject, kStatusCode, std::vector<uint8_t>(text.begin(), text.end()));
  // The picture changes only for lines in range with attribute bit 0x04 clear, and only once a
  // picture exists, so the next Show compares against this text.
  if (shown_ && line < kDisplayLines && !(attributes & 0x04)) {
    (*shown_)[line] = {attributes, Fit(text)};
  }
}

void CallModel::ForgetStatus() {
  shownStatus_.reset();
  shownCursor_.reset();
}

// ---------------------------------------------------------------- time

void CallModel::Tick(Clock::time_point now) {
  // The pause places the call only if the phone is still dialling with digits.
  if (dialDue_ && now >= *dialDue_) {
    dialDue_.reset();
    if (state_ == CallState::kDialing && !digits_.empty()) PlaceCall();
  }
  // The planned call fires once; if the phone is busy it is logged and dropped.
  if (ringInDue_ && now >= *ringInDue_) {
    ringInDue_.reset();
    const auto& plan = scenario_.RingIn();
    if (plan && !RingIn(plan->number, plan->name)) sink_.Log("planned call not placed: busy");
  }
  if (clockDue_ && now >= *clockDue_) {
    ScheduleClock(now);
    // Show sends only lines that differ, so usually just the date line goes out.
    if (state_ == CallState::kIdle) Show();  // only the clock line changes
  }
}

void CallModel::ScheduleClock(Clock::time_point now) {
  std::tm tm = LocalTime(wall_());
  // The next due time is the start of the next wall-clock minute: at second 45 it comes 15 s
  // later. A leap second 60 is clamped to 59, giving 1 s.
  clockDue_ = now + std::chrono::seconds(60 - std::min(tm.tm_sec, 59));
}

std::optional<CallModel::Clock::time_point> CallModel::Deadline() const {
  std::optional<Clock::time_point> d;
  // The earliest of the three due times, or nullopt when none is set.
  for (const auto& t : {dialDue_, ringInDue_, clockDue_}) {
    if (t && (!d || *t < *d)) d = t;
  }
  return d;
}

// ---------------------------------------------------------------- the display

std::string CallModel::Header() const {
  std::string name = extName_;
  // The name is cut to leave room for the number plus one space. The padding then right-aligns the
  // number in the last columns.
  size_t room = kDisplayColumns - std::min(kDisplayColumns, extNumber_.size() + 1);
  if (name.size() > room) name.resize(room);
  std::string pad(kDisplayColumns - name.size() - std::min(kDisplayColumns, extNumber_.size()),
                  ' ');
  return Fit(name + pad + extNumber_);
}

std::string CallModel::DateLine() const {
  static const char* const kDays[] = {"Dom", "Lun", "Mar", "Mer", "Gio", "Ven", "Sab"};
  std::tm tm = LocalTime(wall_());
  char buf[96];
  // Three-letter day, dd/mm/yyyy, two spaces, then hh:mm.
  std::snprintf(buf, sizeof buf, "%s %02d/%02d/%04d  %02d:%02d", kDays[tm.tm_wday % 7], tm.tm_mday,
                tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
  return buf;
}

CallModel::Screen CallModel::Compose() const {
  Screen s;
  s[0] = {kInverse, Header()};
  auto set = [&](int line, std::string text) { s[line].text = Fit(std::move(text)); };
  switch (state_) {
    case CallState::kIdle:
      switch (page_) {
        case Page::kHome:
          set(1, DateLine());
          set(3, "1. Rubrica");
          set(4, "2. Messaggi");
          set(5, "3. Chiamate");
          break;
        case Page::kDirectory: {
          s[1] = {kInverse, "Rubrica"};
          int line = 2;
          for (const auto& e : scenario_.Extensions()) {
            if (line > 10) break;
            if (!e.number || e.id == extId_) continue;
            set(line++, *e.number + " " + e.name.value_or(""));
          }
          set(11, "Cancella: indietro");
          break;
        }
        case Page::kMessages:
          s[1] = {kInverse, "Messaggi"};
          set(3, "Nessun messaggio");
          set(11, "Cancella: indietro");
          break;
        case Page::kCalls: {
          s[1] = {kInverse, "Chiamate"};
          auto it = records_.find(extId_);
          int line = 2;
          if (it == records_.end() || it->second.empty()) set(3, "Nessuna chiamata");
          if (it != records_.end()) {
            for (auto r = it->second.rbegin(); r != it->second.rend() && line <= 10; ++r) {
              char buf[96];
              std::snprintf(buf, sizeof buf, "%-8s %s %02d/%02d %02d:%02d", RecordWord(r->type),
                            r->number.substr(0, 12).c_str(), r->day, r->month, r->hour, r->minute);
              set(line++, buf);
            }
          }
          set(11, "Cancella: indietro");
          break;
        }
      }
      break;
    case CallState::kDialing:
      set(2, "Selezionare numero");
      set(kDigitsLine, digits_);
      break;
    case CallState::kRingback:
      set(2, "Chiamata in corso");
      set(3, number_);
      set(4, name_);
      break;
    case CallState::kTalking:
      set(2, "In conversazione");
      set(3, number_);
      set(4, name_);
      break;
    case CallState::kInvalid:
      set(2, invalidText_);
      set(3, number_);
      break;
    case CallState::kRinging:
      set(2, "Chiamata in arrivo");
      set(3, number_);
      set(4, name_);
      break;
    case CallState::kEnded:
      set(2, "Chiamata terminata");
      set(3, number_);
      set(4, name_);
      break;
  }
  if (!serviceText_.empty()) set(9, serviceText_);
  return s;
}

std::vector<uint8_t> CallModel::StatusStream() const {
  // Dialing, ringback, talking, invalid and ended all count as busy; only idle and ringing do not.
  const bool busy = state_ != CallState::kIdle && state_ != CallState::kRinging;
  const uint8_t status = busy ? (kStatusBusy | kStatusSpeech) : 0;
  auto missed = missedUnseen_.find(extId_);
  const bool calls = missed != missedUnseen_.end() && missed->second;
  // The messages lamp is on while the extension's mailbox (0x3000-0x30FF)
  // holds a message.
  bool messages = false;
  if (memory_) {
    // lower_bound finds this extension's first key at or above 0x3000; the lamp is on if that key
    // is still within 0x30FF.
    const auto it = memory_->lower_bound({extId_, 0x3000});
    messages = it != memory_->end() && it->first.first == extId_ && it->first.second <= 0x30FF;
  }
  return {static_cast<uint8_t>(0x80 | status),
          kLampOff,
          kLampNd,
          messages ? kLampOn : kLampOff,
          kLampMessages,
          calls ? kLampOn : kLampOff,
          kLampCalls,
          kLampOff,
          kLampUc};
}

std::vector<uint8_t> CallModel::CursorStream() const {
  // Hidden except while dialling; the column follows the digit count and is clamped to the last
  // column.
  if (state_ != CallState::kDialing) return {kCursor, kCursorHidden};
  auto column = static_cast<uint8_t>(std::min(digits_.size(), kDisplayColumns - 1));
  return {kCursor, static_cast<uint8_t>(kDigitsLine * kDisplayColumns + column)};
}

// Status first, then the lines that changed, then the cursor (placed on the
// text it follows).
void CallModel::Show(bool force) {
  if (!loggedIn_) return;
  std::vector<uint8_t> status = StatusStream();
  if (force || shownStatus_ != status) {
    sink_.SendToPhone(extId_, kDisplayCode, status);
    shownStatus_ = status;
    // status_ keeps the low five bits of the status byte for Info.
    status_ = status[0] & 0x1F;
  }
  Screen screen = Compose();
  for (int i = 0; i < kDisplayLines; ++i) {
    // Lines are compared one by one with the last picture; a missing picture or force sends all of
    // them.
    if (force || !shown_ || (*shown_)[i] != screen[i]) {
      const Line& l = screen[i];
      sink_.SendToPhone(static_cast<uint16_t>(l.attributes << 8 | i), kStatusCode,
                        std::vector<uint8_t>(l.text.begin(), l.text.end()));
    }
  }
  // The composed screen becomes the new picture even for lines that were not resent.
  shown_ = screen;
  std::vector<uint8_t> cursor = CursorStream();
  if (force || shownCursor_ != cursor) {
    sink_.SendToPhone(extId_, kDisplayCode, cursor);
    shownCursor_ = cursor;
  }
}

void CallModel::SendRing(uint8_t command) { sink_.SendToPhone(extId_, kDisplayCode, {command}); }

// ---------------------------------------------------------------- inspection

CallInfo CallModel::Info() const {
  // Display lines stay empty until the first Show has built a picture.
  CallInfo c;
  c.state = state_;
  c.loggedIn = loggedIn_;
  c.extensionId = extId_;
  c.digits = digits_;
  c.number = number_;
  c.name = name_;
  c.incoming = incoming_;
  c.mediaRunning = media_;
  c.codec = codec_;
  c.mediaPort = mediaPort_;
  c.callId = callId_;
  c.phoneStatus = status_;
  if (shown_) {
    for (int i = 0; i < kDisplayLines; ++i) c.lines[i] = (*shown_)[i].text;
  }
  return c;
}

std::vector<CallRecord> CallModel::Records(uint16_t extensionId) const {
  auto it = records_.find(extensionId);
  if (it == records_.end()) return {};
  // A copy, oldest first.
  return {it->second.begin(), it->second.end()};
}

void CallModel::ClearRecords(uint16_t extensionId) { records_.erase(extensionId); }

CallRecord CallModel::AddRecord(CallRecord record) {
  // Ids 0 take the next number from the same counter as calls, so they never clash with the
  // model's own calls.
  if (record.callId == 0) record.callId = nextCallId_++;
  Keep(record);
  // Sent only when its extension is the one logged in; otherwise it waits in records_.
  if (loggedIn_ && extId_ == record.extensionId) {
    sink_.SendToPhone(extId_, kCallRecordCode, record.Payload());
  }
  return record;
}

}  // namespace pbxsim
