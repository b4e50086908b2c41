// zyphone-cli: logs into the PBX with the phone's settings and core code,
// reads data memory, and shows what the PBX sends.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "AlarmCommand.h"
#include "AuxCommand.h"
#include "CheckinCommand.h"
#include "CliOptions.h"
#include "DbCommands.h"
#include "DirCommand.h"
#include "GroupsCommand.h"
#include "MissedCommand.h"
#include "ParametersCommand.h"
#include "ShortcutsCommand.h"
#include "SmsCommand.h"
#include "TariffCommands.h"
#include "WifiCommand.h"
#include "accounting/ChargeData.h"
#include "accounting/ChargeDocumentation.h"
#include "accounting/ChargeInfo.h"
#include "accounting/ChargeText.h"
#include "automation/PipeService.h"
#include "base/Cp1252.h"
#include "base/SettingsStore.h"
#include "base/StringIds.h"
#include "directory/DirectoryCopy.h"
#include "history/CallDisplay.h"
#include "history/CallHandlerDb.h"
#include "history/CallInfo.h"
#include "hotel/RoomCommands.h"
#include "hotel/RoomView.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "link/LinkEventQueue.h"
#include "link/LinkMessages.h"
#include "media/AudioEngine.h"
#include "media/DeviceSettings.h"
#include "messaging/MsgInfo.h"
#include "messaging/SmsInfo.h"
#include "operator/KeyInfo.h"
#include "operator/KeyLabels.h"
#include "operator/ProgKey.h"
#include "operator/QueueInfo.h"
#include "operator/ShortcutTable.h"
#include "phone/FirstLogin.h"
#include "phone/Phone.h"
#include "phone/PhoneAudio.h"
#include "phone/Session.h"
#include "platform/LocalCommandServer.h"
#include "platform/VirtualAudioDevice.h"
#if ZYPHONE_HAVE_QT
#include "platform/qt/QtAppPaths.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtUrlScheme.h"
#endif

namespace zy::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitLink = 2;
constexpr int kExitNotSaved = 3;  // calls --save: the store was not written

// Prints a Windows-1252 text on the UTF-8 terminal.
void PrintLine(FILE* out, const std::string& cp1252) {
  std::fprintf(out, "%s\n", Cp1252ToUtf8(cp1252).c_str());
}

// The link's events wait here for the main thread, the owner of the link
// and of the phone; a link failure is remembered.
class Events {
 public:
  LinkEventQueue& Queue() { return queue_; }
  // Takes events until `until`, handing each to `handle` (when set); true
  // as soon as the link has failed.
  bool WaitForFailure(std::chrono::steady_clock::time_point until,
                      const std::function<void(LinkEvent&)>& handle = {}) {
    while (errorId_ == 0) {
      std::optional<LinkEvent> event = queue_.Take(until);
      if (!event) return false;
      if (const auto* e = std::get_if<LinkErrorEvent>(&*event)) Failed(e->stringId, e->code);
      if (handle) handle(*event);
    }
    return true;
  }
  void Failed(int stringId, int64_t code) {
    if (errorId_ != 0) return;
    errorId_ = stringId;
    errorCode_ = code;
  }
  int errorId() const { return errorId_; }
  int64_t errorCode() const { return errorCode_; }

 private:
  LinkEventQueue queue_;
  int errorId_ = 0;
  int64_t errorCode_ = -1;
};

// What the phone shows, printed one line each: with `login --stay` the
// display, lamps, rings, mode and status as the phone window would show
// them; always the media commands as M|command.
class CliView : public PhoneView {
 public:
  CliView(Events& events, bool printDisplay, PhoneAudio* audio)
      : events_(events), printDisplay_(printDisplay), audio_(audio) {}

  void ShowLine(const DisplayLine& line) override {
    char head[8];
    std::snprintf(head, sizeof head, "L%02d|", line.line);
    Print(head + line.text);
  }
  void ShowLamp(PhoneLamp lamp, bool on) override {
    static const char* const kLamps[] = {"ND", "MESSAGES", "CALLS", "UC", "MUTE", "ALARM", "ID"};
    Print(std::string("LAMP ") + kLamps[static_cast<int>(lamp)] + (on ? " on" : " off"));
  }
  void RingStarted(RingSound sound) override {
    Print("RING " + std::to_string(static_cast<int>(sound)));
  }
  void RingStopped() override { Print("RING stop"); }
  void ShowMode(int mode, const std::string&) override { Print("MODE " + std::to_string(mode)); }
  void StatusChanged(uint8_t status) override {
    char line[16];
    std::snprintf(line, sizeof line, "STATUS 0x%02x", status);
    Print(line);
  }
  void MediaCommand(uint16_t command) override {
    PrintLine(stdout, "M|" + std::to_string(command));
    std::fflush(stdout);
  }
  void ShowMessage(int stringId) override {
    std::string text = LoadString(stringId);
    if (audio_) {
      text += " (" + std::string(AudioErrorText(audio_->Control().LastAudioError())) + ")";
    }
    PrintLine(stderr, text);
  }
  void ShowText(const std::string& text) override { PrintLine(stderr, text); }
  void ShowAudioStatus(int stringId) override {
    // The sound device of the call: lost and reconnecting, moved, back (0).
    if (stringId != 0) PrintLine(stderr, LoadString(stringId));
  }
  // A lost link ends the client: nothing is retried.
  bool AskRetry(int stringId, int64_t code) override {
    events_.Failed(stringId, code);
    return false;
  }
  void PhoneEnded() override { ended_ = true; }
  bool Ended() const { return ended_; }

 private:
  void Print(const std::string& cp1252) {
    if (!printDisplay_) return;
    PrintLine(stdout, cp1252);
    std::fflush(stdout);
  }
  Events& events_;
  bool printDisplay_;
  PhoneAudio* audio_;
  bool ended_ = false;
};

// Runs the phone on this thread until `until`, the end of the phone, or a
// lost link: its events, and its keep-alive timer every `tick`.
void Serve(Phone& phone, Events& events, const CliView& view,
           std::chrono::steady_clock::time_point until, std::chrono::milliseconds tick,
           std::chrono::steady_clock::time_point& nextTick) {
  while (!view.Ended() && events.errorId() == 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    if (now >= nextTick) {
      phone.KeepAliveTimer();
      nextTick += tick;
    }
    events.WaitForFailure(std::min(until, nextTick),
                          [&](LinkEvent& event) { phone.Handle(std::move(event)); });
  }
}

int LinkFailure(int stringId, int64_t code) {
  PrintLine(stderr, LinkErrorText(stringId, code));
  return kExitLink;
}

int NoAnswer(LinkClient& link, Events& events) {
  events.WaitForFailure(std::chrono::steady_clock::now());
  if (events.errorId() != 0) return LinkFailure(events.errorId(), events.errorCode());
  if (!link.LinkUp()) return LinkFailure(kErrClosedByServer, -1);
  std::fprintf(stderr, "zyphone-cli: no answer from the PBX\n");
  return kExitLink;
}

// "owner" and "parameter" arguments: 16-bit numbers.
bool TwoWords(const Options& o, uint16_t& a, uint16_t& b) {
  if (o.args.size() != 2) return false;
  auto x = ParseNumber(o.args[0], 0xFFFF);
  auto y = ParseNumber(o.args[1], 0xFFFF);
  if (!x || !y) return false;
  a = static_cast<uint16_t>(*x);
  b = static_cast<uint16_t>(*y);
  return true;
}

// The NUL-terminated texts of a value; bytes after the last NUL count as one
// more text.
std::vector<std::string> SplitTexts(const std::string& value) {
  std::vector<std::string> texts;
  size_t start = 0;
  while (start < value.size()) {
    size_t nul = value.find('\0', start);
    if (nul == std::string::npos) nul = value.size();
    texts.push_back(value.substr(start, nul - start));
    start = nul + 1;
  }
  return texts;
}

int Param(LinkClient& link, Events& events, const Options& o) {
  uint16_t owner, parameter;
  if (!TwoWords(o, owner, parameter)) {
    std::fprintf(stderr, "zyphone-cli: param OWNER PARAM (16-bit numbers)\n");
    return kExitLink;
  }
  bool answered = false;
  auto value = link.ReadParameter(owner, parameter, &answered);
  if (!answered) return NoAnswer(link, events);
  if (!value) {
    std::fprintf(stderr, "zyphone-cli: no record 0x%04x 0x%04x\n", owner, parameter);
    return kExitNotFound;
  }
  for (const std::string& t : SplitTexts(*value)) PrintLine(stdout, t);
  return kExitOk;
}

int Range(LinkClient& link, Events& events, const Options& o) {
  uint16_t mask, value;
  if (!TwoWords(o, mask, value)) {
    std::fprintf(stderr, "zyphone-cli: range MASK VALUE (16-bit numbers)\n");
    return kExitLink;
  }
  if (!link.ReadParameterRange(mask, value)) return NoAnswer(link, events);
  uint64_t position = 0;
  uint16_t owner = 0, parameter = 0;
  std::string payload;
  while (link.Cache().Next(position, mask, value, owner, parameter, &payload)) {
    std::string joined;
    for (const std::string& t : SplitTexts(payload)) {
      if (!joined.empty()) joined += '|';
      joined += t;
    }
    char head[32];
    std::snprintf(head, sizeof head, "0x%04x 0x%04x ", owner, parameter);
    PrintLine(stdout, head + joined);
  }
  return kExitOk;
}

int Watch(LinkClient& link, Events& events, const Options& o) {
  auto seconds = o.args.size() == 1 ? ParseNumber(o.args[0], 86400 * 365) : std::nullopt;
  if (!seconds) {
    std::fprintf(stderr, "zyphone-cli: watch SECONDS\n");
    return kExitLink;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(*seconds);
  const auto tick = std::chrono::milliseconds(o.tickMs);
  for (auto next = std::chrono::steady_clock::now() + tick;; next += tick) {
    const auto until = next < end ? next : end;
    if (events.WaitForFailure(until)) return LinkFailure(events.errorId(), events.errorCode());
    if (until == end) return kExitOk;
    link.KeepAliveTick();
  }
}

// Keys typed on standard input: each character one key; the words "offhook"
// and "onhook" the hook keys.
void SendTypedLine(Phone& phone, const std::string& line) {
  if (line == "offhook") {
    phone.SendKey('X');
  } else if (line == "onhook") {
    phone.SendKey('$');
  } else {
    for (unsigned char c : line) phone.SendKey(c);
  }
}

// The stored login, with what the options give instead. Options are UTF-8
// from the terminal; stored settings are Windows-1252 already.
LoginParams LoginParamsFor(const Options& o, const StartupSettings& settings) {
  LoginParams params = LoginParamsOf(settings);
  if (o.extension) params.extension = Utf8ToCp1252(*o.extension);
  if (o.password) params.password = Utf8ToCp1252(*o.password);
  if (o.rtpPort) params.rtpPort = *o.rtpPort;
  if (o.codec) params.codecCode = CodecCode(*o.codec);
  return params;
}

// Logs a command's session in with the stored settings and the options. On
// failure: the exit status, the reason printed as every command prints it.
std::optional<int> LogInCommand(LinkClient& link, Events& events, const Options& o,
                                const StartupSettings& settings, AppSession& session) {
  session.settings = settings;
  const LoginResult login = zy::Login(link, LoginParamsFor(o, settings), session.flags);
  if (login.ok) return std::nullopt;
  if (login.noReply) return NoAnswer(link, events);
  PrintLine(stdout, SessionMessageText(login.message));
  return kExitNotFound;
}

int Login(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
          const SettingsStore* stored) {
  AppSession session;
  session.settings = settings;
  Directories directories;
  AttachDirectories(session.model, directories);
  // The call handler's database as the first login starts it: a failed
  // start ends the login; a failed login stops it; claims left over are
  // given back before the session runs and again at its end.
  DbSettings dbSettings(o, stored);
  CallHandlerDb callHandler(dbSettings, &link.State(), CliDbTimeouts(o));
  session.missedCalls = &callHandler;
  if (callHandler.Restart() < 0) {
    PrintLine(stdout, LoadString(kStrCallHandlerStartFailed));
    return kExitNotFound;
  }
  struct EndOfSession {
    CallHandlerDb& db;
    bool loggedIn = false;
    ~EndOfSession() {
      if (!db.Active()) return;
      if (loggedIn) db.ReleaseClaims();
      db.Stop();
    }
  } endOfSession{callHandler};
  const LoginResult login = zy::Login(link, LoginParamsFor(o, settings), session.flags);
  if (!login.ok) {
    if (login.noReply) {
      events.WaitForFailure(std::chrono::steady_clock::now());
      if (events.errorId() != 0) return LinkFailure(events.errorId(), events.errorCode());
      PrintLine(stdout, LoadString(kStrGenericConnectError));
    } else {
      PrintLine(stdout, SessionMessageText(login.message));
    }
    return kExitNotFound;
  }
  PbxModel& model = session.model;
  if (!LoadModel(link, model, true) || !LoadLinesAndRoutes(link, model.lines, model.routes)) {
    PrintLine(stdout, LoadString(kStrGenericConnectError));
    return kExitNotFound;
  }
  const LinkState& st = link.State();
  std::printf("ownId 0x%04x\noperator %d\nprivileged %d\nversions %d-%d\n", st.ownId.load(),
              st.isOperator ? 1 : 0, st.privileged ? 1 : 0, st.minVersion.load(),
              st.maxVersion.load());
  std::printf("extensions %zu\nlines %zu\nroutes %zu\n", model.extensions.Size(),
              model.lines.Size(), model.routes.Size());
  const auto system = directories.system.Snapshot();
  const auto personal = directories.personal.Snapshot();
  std::printf("directory %zu prefix %s digits %d\nspeed dials %zu prefix %s\n",
              system->Entries().size(), Cp1252ToUtf8(system->Prefix()).c_str(), system->Digits(),
              personal->Entries().size(), Cp1252ToUtf8(personal->Prefix()).c_str());
  endOfSession.loggedIn = true;
  if (callHandler.Active()) {
    callHandler.ReleaseClaims();
    std::printf("callhandler 1\n");
  }
  std::fflush(stdout);
  if (!o.stay) return kExitOk;

  // Stay logged in as the phone does (the same Phone the window runs): a
  // keep-alive within a tick of the login and of every poll, keys from
  // standard input, the display on standard output. Ends at the end of
  // input or when the link fails.
  CliView view(events, true, nullptr);
  Phone phone(PhoneParts{link, session, events.Queue(), nullptr}, view);
  (void)phone.Start();  // a failed send shows as the link's failure below

  // The command pipe, as the phone serves it: dials while the phone is idle
  // and saves the system directory (the charge documentation is the
  // window's: here it answers that the option is not active).
  PipeService pipe(link, model.extensions, directories.system);
  LocalCommandServer pipeServer(pipe);
  if (o.pipe) {
    pipe.SetPhone([&phone] { return (phone.SharedStatus() & 0x01) != 0; });
    if (o.pipeLog) pipe.SetLog(std::string(kPipeLogFile));
    const auto path = o.pipe->empty() ? LocalCommandPath(std::string(kPipeName)) : o.pipe;
    if (!path || pipeServer.Open(*path) != LocalCommandServer::OpenResult::kOk ||
        !pipeServer.Start()) {
      PrintLine(stdout, LoadString(kStrPipeStartFailed));
      return kExitLink;
    }
    std::printf("pipe %s\n", path->c_str());
    std::fflush(stdout);
  }
  // The reader shares its state by pointer: it is detached (a blocked read of
  // the terminal must not hold the exit) and may outlive this function.
  struct Input {
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::vector<std::string> lines;
  };
  auto input = std::make_shared<Input>();
  std::thread([input] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::lock_guard lock(input->mutex);
      input->lines.push_back(line);
    }
    input->done = true;
  }).detach();
  const auto tick = std::chrono::milliseconds(o.tickMs);
  const auto poll = std::chrono::milliseconds(20);
  auto nextTick = std::chrono::steady_clock::now();
  // The heartbeat as the phone window's timer 3 polls it (--poll-ms for
  // its first period): the read on the database thread, the step here.
  auto heartbeatPeriod = std::chrono::milliseconds(o.pollMs.value_or(kHeartbeatFirstMs));
  auto nextPoll = std::chrono::steady_clock::now() + heartbeatPeriod;
  bool pollPending = false;
  for (;;) {
    if (callHandler.Active() && !pollPending && std::chrono::steady_clock::now() >= nextPoll) {
      pollPending = true;
      callHandler.ReadSysTickLater([&](std::optional<uint32_t> value) {
        events.Queue().Post(OwnerCallEvent{[&, value] {
          pollPending = false;
          const PeriodRequest request = callHandler.PollStep(value);
          std::printf("HEARTBEAT %d %s\n", callHandler.Heartbeat().state,
                      std::string(PeriodText(request)).c_str());
          std::fflush(stdout);
          if (const int ms = PeriodMs(request)) heartbeatPeriod = std::chrono::milliseconds(ms);
          nextPoll = std::chrono::steady_clock::now() + heartbeatPeriod;
        }});
      });
    }
    std::vector<std::string> lines;
    const bool done = input->done;  // read before taking the lines
    {
      std::lock_guard lock(input->mutex);
      lines.swap(input->lines);
    }
    for (const auto& line : lines) SendTypedLine(phone, Utf8ToCp1252(line));
    if (done && lines.empty()) return kExitOk;
    Serve(phone, events, view, std::chrono::steady_clock::now() + poll, tick, nextTick);
    if (events.errorId() != 0) return LinkFailure(events.errorId(), events.errorCode());
  }
}

// call NUMBER SECONDS: logs in, goes off hook, dials, and for SECONDS carries
// the call's audio as the phone does, with the virtual sound device (the
// microphone plays --capture, what is heard goes to --playback); then on
// hook. Media commands of the PBX print as M|command.
int Call(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings) {
  using namespace std::chrono_literals;
  const auto seconds = o.args.size() == 2 ? ParseNumber(o.args[1], 86400) : std::nullopt;
  if (!seconds || o.args[0].empty()) {
    std::fprintf(stderr, "zyphone-cli: call NUMBER SECONDS [--capture F] [--playback F]\n");
    return kExitLink;
  }
  VirtualAudioConfig virtualAudio;
  virtualAudio.captureFile = o.capture.value_or("");
  virtualAudio.playbackFile = o.playback.value_or("");
  virtualAudio.keepRecording = false;
  auto devices = std::make_unique<VirtualAudioSystem>(std::move(virtualAudio));
  if (!devices->Device(0).FileError().empty()) {
    std::fprintf(stderr, "zyphone-cli: %s\n", devices->Device(0).FileError().c_str());
    return kExitLink;
  }

  AppSession session;
  session.settings = settings;
  const LoginParams params = LoginParamsFor(o, settings);
  const LoginResult login = zy::Login(link, params, session.flags);
  if (!login.ok) {
    if (login.noReply) return NoAnswer(link, events);
    PrintLine(stdout, SessionMessageText(login.message));
    return kExitNotFound;
  }

  // The phone's sound side on the virtual device, with the default devices
  // and the RTP port of the login.
  PhoneAudio audio(std::move(devices), std::string());
  StartupSettings audioSettings = settings;
  audioSettings.rtpPort = params.rtpPort;
  audioSettings.inputDevice.clear();
  audioSettings.outputDevice.clear();
  audio.Configure(audioSettings);
  if (const int message = audio.CheckAvailable()) PrintLine(stderr, LoadString(message));

  // The same Phone the window runs, owned by this thread: media commands
  // are carried out here, keys go by the phone's rules.
  CliView view(events, false, &audio);
  Phone phone(PhoneParts{link, session, events.Queue(), &audio}, view);
  const auto tick = std::chrono::milliseconds(o.tickMs);
  auto nextTick = std::chrono::steady_clock::now() + tick;
  link.State().keepAliveDue = true;
  phone.SendKey('X');
  for (unsigned char c : Utf8ToCp1252(o.args[0])) phone.SendKey(c);
  Serve(phone, events, view, std::chrono::steady_clock::now() + std::chrono::seconds(*seconds),
        tick, nextTick);
  if (events.errorId() == 0) {
    phone.SendKey('$');
    Serve(phone, events, view, std::chrono::steady_clock::now() + 300ms, tick, nextTick);
  }
  audio.StopMedia();
  const AudioEngine::Stats stats = audio.Engine().RunStats();
  std::printf("audio cycles %llu\nworker cpu ms %.1f\n",
              static_cast<unsigned long long>(stats.cycles), stats.workerCpuNs / 1e6);
  std::fflush(stdout);
  if (events.errorId() != 0) return LinkFailure(events.errorId(), events.errorCode());
  return kExitOk;
}

// dir and pdir: log in, load the model with the directories, run the
// subcommand on the system directory (dir) or the speed dials (pdir).
int Dir(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings) {
  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  Directories directories;
  AttachDirectories(session.model, directories);
  if (!LoadModel(link, session.model, true)) {
    PrintLine(stdout, LoadString(kStrGenericConnectError));
    return kExitNotFound;
  }
  DirectoryCopy& copy = o.command == "dir" ? static_cast<DirectoryCopy&>(directories.system)
                                           : static_cast<DirectoryCopy&>(directories.personal);
  const int status = DirCommand(link, copy, o.args);
  std::fflush(stdout);
  // Writes and deletes are not answered: a last request makes sure they
  // reached the PBX before the link closes.
  (void)link.ReadParameter(kOwnerDirPrefix, kParamServiceCode);
  return status;
}

// calls: logs in, loads the call list from the phone's store (or the call
// handler's database) and merges the PBX's records, as the phone does; then
// dials, deletes and saves as asked, and prints the list.
int Calls(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
          CCallInfo& calls, int maskLength) {
  AppSession session;
  session.settings = settings;
  AttachCallList(session.model, calls);
  calls.SetExpanded(o.expanded);
  const LoginResult login = zy::Login(link, LoginParamsFor(o, settings), session.flags);
  if (!login.ok) {
    if (login.noReply) {
      events.WaitForFailure(std::chrono::steady_clock::now());
      if (events.errorId() != 0) return LinkFailure(events.errorId(), events.errorCode());
      PrintLine(stdout, LoadString(kStrGenericConnectError));
    } else {
      PrintLine(stdout, SessionMessageText(login.message));
    }
    return kExitNotFound;
  }
  if (!LoadModel(link, session.model, true)) {
    PrintLine(stdout, LoadString(kStrGenericConnectError));
    return kExitNotFound;
  }
  // Records that come on their own (calls made meanwhile) are merged too.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(o.waitSeconds);
  while (std::chrono::steady_clock::now() < until) {
    link.KeepAliveTick();
    if (events.errorId() != 0) return LinkFailure(events.errorId(), events.errorCode());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (o.dial) {
    const auto list = calls.Snapshot();
    if (*o.dial > list.size() || !DialBack(link, list[*o.dial - 1])) {
      std::printf("not dialled\n");
      return kExitNotFound;
    }
  }
  if (o.deleteHistory) {
    if (!calls.DeleteCalls(link)) {
      std::printf("not deleted\n");
      return kExitNotFound;
    }
    calls.ClearCalls();
    if (!calls.RequestCallRecords(link)) {
      PrintLine(stdout, LoadString(kStrGenericConnectError));
      return kExitNotFound;
    }
  }
  const auto list = calls.Snapshot();
  if (o.save) {
    std::error_code ec;  // a folder that cannot be made fails the save below
    std::filesystem::create_directories(calls.StorePath(0).parent_path(), ec);
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const CCallEntry& e = list[i];
    std::printf("%zu|%u|%u|%s|%02u|0x%04x|%u|%s|%s\n", i + 1, e.type, e.occurrences,
                CallDateText(e).c_str(), e.year, e.partyId, e.callId,
                Cp1252ToUtf8(e.number).c_str(),
                Cp1252ToUtf8(MaskNumber(e.number, maskLength)).c_str());
  }
  std::fflush(stdout);
  if (o.save) {
    const CallStoreSave saved = calls.SaveCalls();
    if (saved == CallStoreSave::kFailed || saved == CallStoreSave::kKept) {
      std::fprintf(stderr, "zyphone-cli: the call list was not saved\n");
      return kExitNotSaved;
    }
  }
  return kExitOk;
}

// missed: logs in with the call handler's database started as the phone
// starts it, loads the groups with the model, then the missed calls; the
// claims this run made are given back at its end, as at the phone's.
int Missed(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
           const SettingsStore* stored) {
  DbSettings dbSettings(o, stored);
  CallHandlerDb callHandler(dbSettings, &link.State(), CliDbTimeouts(o));
  const int started = callHandler.Restart();
  if (started < 0) {
    PrintLine(stdout, LoadString(kStrCallHandlerStartFailed));
    return kExitLink;
  }
  if (started == 0) {
    PrintLine(stdout, LoadString(kStrMissedOff));
    return kExitNotFound;
  }
  AppSession session;
  session.settings = settings;
  session.missedCalls = &callHandler;
  MissedCalls missed(callHandler);
  if (o.checkMs) missed.SetCheckPeriod(std::chrono::milliseconds(*o.checkMs));
  AddMissedGroupsStep(session.model, missed);
  struct EndOfSession {
    CallHandlerDb& db;
    bool loggedIn = false;
    ~EndOfSession() {
      if (loggedIn) db.ReleaseClaims();
      db.Stop();
    }
  } endOfSession{callHandler};
  const LoginResult login = zy::Login(link, LoginParamsFor(o, settings), session.flags);
  if (!login.ok) {
    if (login.noReply) return NoAnswer(link, events);
    PrintLine(stdout, SessionMessageText(login.message));
    return kExitNotFound;
  }
  endOfSession.loggedIn = true;
  if (!LoadModel(link, session.model, true)) {
    PrintLine(stdout, LoadString(kStrGenericConnectError));
    return kExitNotFound;
  }
  return RunMissedCommand(link, missed, o, [&] {
    link.KeepAliveTick();
    return events.errorId() == 0;
  });
}

// What the charges command needs from before the link opens to its end:
// the handlers of the charge records point at these.
struct ChargeParts {
  CChargeInfo info;
  CChargeData charging;
  CExtInfo extensions;
};

// charges ext|code LIST [--clear] [--out FILE]: the charge records of
// extensions (by number) or account codes, as the lines of the charge
// documentation file; with --out written to FILE.
int Charges(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
            ChargeParts& parts, const SettingsStore* stored) {
  bool clear = false;
  std::optional<std::string> out;
  std::vector<std::string> words;
  for (size_t i = 0; i < o.args.size(); ++i) {
    if (o.args[i] == "--clear") {
      clear = true;
    } else if (o.args[i] == "--out" && i + 1 < o.args.size()) {
      out = o.args[++i];
    } else if (o.args[i].starts_with("--")) {
      std::fprintf(stderr, "zyphone-cli: charges: unknown option %s\n", o.args[i].c_str());
      return kExitLink;
    } else {
      words.push_back(o.args[i]);
    }
  }
  if (words.size() != 2 || (words[0] != "ext" && words[0] != "code")) {
    std::fprintf(stderr, "usage: zyphone-cli charges ext|code LIST [--clear] [--out FILE]\n");
    return kExitLink;
  }
  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  if (!parts.extensions.Load(link)) return NoAnswer(link, events);
  if (stored) (void)SetUpCharging(parts.charging, *stored);
  const bool perExtension = words[0] == "ext";
  std::vector<uint16_t> items;
  size_t at = 0;
  const std::string& list = words[1];
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = list.substr(at, comma - at);
    at = comma + 1;
    if (item.empty()) continue;
    if (perExtension) {
      const auto e = parts.extensions.FindByNumber(Utf8ToCp1252(item));
      if (!e) {
        std::fprintf(stderr, "zyphone-cli: charges: no extension %s\n", item.c_str());
        return kExitNotFound;
      }
      items.push_back(e->objectId);
    } else {
      const bool digits =
          std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
      const auto code = digits ? ParseNumber(item, 0xFFFF) : std::nullopt;
      if (!code) {
        std::fprintf(stderr, "zyphone-cli: charges: account codes are 0-65535, not %s\n",
                     item.c_str());
        return kExitLink;
      }
      items.push_back(static_cast<uint16_t>(*code));
    }
  }
  const ChargeMode mode = perExtension ? ChargeMode::kPerExtension : ChargeMode::kPerAccountCode;
  const int mask = parts.charging.MaskLength();
  if (out) {
    const ChargeFileResult r =
        SaveChargeDocumentation(link, parts.info, mode, items, clear, *out, parts.extensions, mask);
    std::printf("%s\n", ChargeFileResultText(r));
    return r == ChargeFileResult::kOk ? kExitOk : kExitNotFound;
  }
  std::vector<CChargeEntry> records;
  const bool ok = RequestChargeRecords(link, parts.info, mode, items, clear, records).ok;
  // What arrived is printed also after a failed request: with --clear it is
  // gone from the PBX.
  for (const auto& r : records) {
    std::fputs(Cp1252ToUtf8(ChargeDocumentationLine(r, parts.extensions, mask)).c_str(), stdout);
  }
  std::fflush(stdout);
  if (!ok) {
    PrintLine(stderr, LoadString(311));
    return kExitNotFound;
  }
  return kExitOk;
}

// rooms [--clear] NUMBER...: the rooms' logged events as the lines of the
// status panel's export (then any charge records that came with them, each
// line after "charge "). room checkout|ready NUMBER...: the command per
// room; check-out prints the rooms' charge records (not cleared) and then
// deletes their WiFi credentials.
int Rooms(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
          ChargeParts& parts, CRoomInfo& rooms) {
  const bool command = o.command == "room";
  bool clear = false;
  std::vector<std::string> words;
  for (const std::string& a : o.args) {
    if (a == "--clear" && !command) {
      clear = true;
    } else if (a.starts_with("--")) {
      std::fprintf(stderr, "zyphone-cli: %s: unknown option %s\n", o.command.c_str(), a.c_str());
      return kExitLink;
    } else {
      words.push_back(a);
    }
  }
  const size_t first = command ? 1 : 0;
  if (words.size() <= first || (command && words[0] != "checkout" && words[0] != "ready")) {
    std::fprintf(stderr,
                 "usage: zyphone-cli rooms [--clear] NUMBER...\n"
                 "       zyphone-cli room checkout|ready NUMBER...\n");
    return kExitLink;
  }
  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  if (!parts.extensions.Load(link)) return NoAnswer(link, events);
  std::vector<uint16_t> ids;
  for (size_t i = first; i < words.size(); ++i) {
    const auto e = parts.extensions.FindByNumber(Utf8ToCp1252(words[i]));
    if (!e || !e->isRoom) {
      std::fprintf(stderr, "zyphone-cli: %s: no room %s\n", o.command.c_str(), words[i].c_str());
      return kExitNotFound;
    }
    ids.push_back(e->objectId);
  }
  const int mask = parts.charging.MaskLength();
  const auto printCharges = [&](const std::vector<CChargeEntry>& records) {
    for (const auto& r : records) {
      std::fputs(
          ("charge " + Cp1252ToUtf8(ChargeDocumentationLine(r, parts.extensions, mask))).c_str(),
          stdout);
    }
  };
  if (command) {
    bool failed = false;
    RoomCommandHooks hooks;
    hooks.failed = [&](std::span<const uint16_t> which) {
      failed = true;
      for (uint16_t id : which) {
        const auto e = parts.extensions.FindById(id);
        std::fprintf(stderr, "zyphone-cli: room %s: no answer\n",
                     e ? Cp1252ToUtf8(e->number).c_str() : "?");
      }
      PrintLine(stderr, LoadString(311));
    };
    hooks.showCharges = [&](std::span<const uint16_t> which) {
      std::vector<CChargeEntry> records;
      if (!RequestChargeRecords(link, parts.info, ChargeMode::kPerExtension, which, false, records)
               .ok) {
        PrintLine(stderr, LoadString(311));
      }
      printCharges(records);
    };
    const RoomCommandResult r =
        words[0] == "checkout" ? CheckOutRooms(link, ids, hooks) : MakeRoomsReady(link, ids, hooks);
    for (uint16_t id : r.done) {
      std::printf("%s %s\n", words[0].c_str(),
                  Cp1252ToUtf8(parts.extensions.FindById(id)->number).c_str());
    }
    std::fflush(stdout);
    return failed ? kExitNotFound : kExitOk;
  }
  RoomStatusResult r = QueryRoomStatus(link, rooms, parts.info, ids, clear);
  if (r.ok) {
    const auto wifi = ReadCheckInCredentials(link, r.events);
    ComputeRoomColumnTexts(r.events, parts.extensions, wifi, {}, Language::Italian);
    std::fputs(
        Cp1252ToUtf8(RoomView(std::move(r.events)).ExportText(false, Language::Italian)).c_str(),
        stdout);
  }
  // Charge records cleared with the rooms' logs are not lost; without
  // clearing they stay on the PBX for the charges command.
  if (clear) printCharges(r.charges);
  std::fflush(stdout);
  if (!r.ok) {
    PrintLine(stderr, LoadString(311));
    return kExitNotFound;
  }
  return kExitOk;
}

// checkin ROOM... / group EXT...: the check-in and group dialog
// (CheckinCommand.h) after the login and the extensions' load.
int RoomGroup(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
              const SettingsStore* stored, const std::string& folder) {
  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  CExtInfo extensions;
  if (!extensions.Load(link)) return NoAnswer(link, events);
  return RunRoomGroupCommand(link, extensions, o, stored, folder);
}

// What the keys command needs from before the link opens: the label
// handlers point at these.
struct KeyParts {
  CKeyInfo keys;
  CProgKeyList list;
  Directories directories;
  KeyLabelRoute route{list, &directories.system};
};

// The key panel's part of the phone's view: lamps and labels applied to the
// list and printed when they change what the panel shows.
class KeysView : public CliView {
 public:
  KeysView(Events& events, CProgKeyList& list) : CliView(events, false, nullptr), list_(list) {}
  void ShowKeyLamp(int key, int state) override {
    const auto index = static_cast<uint16_t>(key);
    if (!list_.SetLamp(index, static_cast<uint8_t>(state))) return;
    const auto k = list_.Find(index);
    std::printf("KEY %d %d %d\n", key, state, k ? k->Icon() : 0);
    std::fflush(stdout);
  }
  void ShowKeyLabel(uint16_t keyIndex, const std::optional<std::string>& label) override {
    if (!list_.SetLabel(keyIndex, label)) return;
    PrintLine(stdout, "LABEL " + std::to_string(keyIndex) + " " + label.value_or("-"));
    std::fflush(stdout);
  }

 private:
  CProgKeyList& list_;
};

// keys [--hotel] [--watch S]: logs in, loads the keys as the phone does and
// prints the rows of the key panel; with --watch stays and prints lamps and
// labels as a visible panel applies them.
int Keys(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
         KeyParts& parts) {
  bool hotel = false;
  std::optional<uint32_t> watch;
  for (size_t i = 0; i < o.args.size(); ++i) {
    if (o.args[i] == "--hotel") {
      hotel = true;
    } else if (o.args[i] == "--watch" && i + 1 < o.args.size()) {
      watch = ParseNumber(o.args[++i], 86400);
      if (!watch) break;
    } else {
      watch.reset();
      std::fprintf(stderr, "usage: zyphone-cli keys [--hotel] [--watch SECONDS]\n");
      return kExitLink;
    }
  }
  if (!o.args.empty() && o.args.back() == "--watch") {
    std::fprintf(stderr, "usage: zyphone-cli keys [--hotel] [--watch SECONDS]\n");
    return kExitLink;
  }
  AppSession session;
  session.settings = settings;
  AttachDirectories(session.model, parts.directories);
  AttachKeys(session.model, parts.keys);
  const LoginResult login = zy::Login(link, LoginParamsFor(o, settings), session.flags);
  if (!login.ok) {
    if (login.noReply) return NoAnswer(link, events);
    PrintLine(stdout, SessionMessageText(login.message));
    return kExitNotFound;
  }
  if (!LoadModel(link, session.model, true)) {
    PrintLine(stdout, LoadString(kStrGenericConnectError));
    return kExitNotFound;
  }
  parts.list.Build(parts.keys, session.model.extensions, LinkStoredNumberReader(link));
  // The hotel view as the panel opens it: only with the hotel functions,
  // and the PBX is told either way.
  const bool hotelView = hotel && session.flags.hotelFunctions;
  parts.list.SetHotelView(hotelView);
  (void)SendHotelView(link, hotelView);
  for (const KeyRow& row : parts.list.Rows()) {
    PrintLine(stdout,
              std::to_string(row.keyIndex) + "|" + std::to_string(row.icon) + "|" + row.text);
  }
  std::fflush(stdout);
  if (!watch) return kExitOk;
  KeysView view(events, parts.list);
  Phone phone(PhoneParts{link, session, events.Queue(), nullptr}, view);
  parts.route.SetPanelVisible(true);
  (void)phone.Start();  // 'p': the PBX sends the lamps again
  const auto tick = std::chrono::milliseconds(o.tickMs);
  auto nextTick = std::chrono::steady_clock::now() + tick;
  Serve(phone, events, view, std::chrono::steady_clock::now() + std::chrono::seconds(*watch), tick,
        nextTick);
  parts.route.SetPanelVisible(false);
  if (events.errorId() != 0) return LinkFailure(events.errorId(), events.errorCode());
  return kExitOk;
}

// Logs in and loads the model with the directories; the exit code on
// failure.
std::optional<int> LogInWithDirectories(LinkClient& link, Events& events, const Options& o,
                                        const StartupSettings& settings, AppSession& session,
                                        Directories& directories) {
  session.settings = settings;
  AttachDirectories(session.model, directories);
  const LoginResult login = zy::Login(link, LoginParamsFor(o, settings), session.flags);
  if (!login.ok) {
    if (login.noReply) return NoAnswer(link, events);
    PrintLine(stdout, SessionMessageText(login.message));
    return kExitNotFound;
  }
  if (!LoadModel(link, session.model, true)) {
    PrintLine(stdout, LoadString(kStrGenericConnectError));
    return kExitNotFound;
  }
  return std::nullopt;
}

// queue SECONDS: the queue's changes as the queue panel hears them.
int Queue(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
          int maskLength) {
  const auto seconds = o.args.size() == 1 ? ParseNumber(o.args[0], 86400) : std::nullopt;
  if (!seconds) {
    std::fprintf(stderr, "usage: zyphone-cli queue SECONDS\n");
    return kExitLink;
  }
  AppSession session;
  Directories directories;
  if (auto failed = LogInWithDirectories(link, events, o, settings, session, directories)) {
    return *failed;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(*seconds);
  while (std::chrono::steady_clock::now() < until) {
    const auto slice = std::min(until, std::chrono::steady_clock::now() + std::chrono::seconds(1));
    if (events.WaitForFailure(slice, [&](LinkEvent& event) {
          const auto* q = std::get_if<QueueEvent>(&event);
          if (!q) return;
          const std::string ref = QueueReferenceText(q->reference);
          if (q->entered) {
            PrintLine(stdout, "+ " + ref +
                                  ((q->origin & 0x0F) == kQueueOriginExternal ? " E " : " I ") +
                                  QueueRowText(q->number, &directories.system, maskLength));
          } else {
            PrintLine(stdout, "- " + ref);
          }
          std::fflush(stdout);
        })) {
      return LinkFailure(events.errorId(), events.errorCode());
    }
    link.KeepAliveTick();
  }
  return kExitOk;
}

// messages: the own messages in the panel's order.
int Messages(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings) {
  if (!o.args.empty()) {
    std::fprintf(stderr, "usage: zyphone-cli messages\n");
    return kExitLink;
  }
  AppSession session;
  Directories directories;
  if (auto failed = LogInWithDirectories(link, events, o, settings, session, directories)) {
    return *failed;
  }
  CMsgInfo messages;
  if (!messages.Load(link, link.State().ownId, &session.model.extensions, &directories.system)) {
    PrintLine(stdout, LoadString(kStrCannotLoadLists));
    return kExitNotFound;
  }
  std::vector<CMsgEntry> rows = messages.Snapshot();
  MsgSort().Apply(rows);
  PrintLine(stdout, LoadString(kStrMsgColumnFrom) + "|" + LoadString(kStrMsgColumnReceived) + "|" +
                        LoadString(kStrMsgColumnText));
  for (const CMsgEntry& m : rows) {
    PrintLine(stdout, m.senderLabel + "|" + MsgTimeText(m.time) + "|" + MsgListText(m.text));
  }
  return kExitOk;
}

// press N: logs in and presses programmable key N.
int Press(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings) {
  const auto index = o.args.size() == 1 ? ParseNumber(o.args[0], kMaxKeys - 1) : std::nullopt;
  if (!index) {
    std::fprintf(stderr, "usage: zyphone-cli press N (0-2047)\n");
    return kExitLink;
  }
  AppSession session;
  const LoginResult login = zy::Login(link, LoginParamsFor(o, settings), session.flags);
  if (!login.ok) {
    if (login.noReply) return NoAnswer(link, events);
    PrintLine(stdout, SessionMessageText(login.message));
    return kExitNotFound;
  }
  if (!SendKey(link, static_cast<uint16_t>(0x8000 | *index))) return NoAnswer(link, events);
  // The press is not answered: a last request makes sure it reached the PBX.
  bool answered = false;
  (void)link.ReadParameter(link.State().ownId, kParamName, &answered);
  if (!answered) return NoAnswer(link, events);
  return kExitOk;
}

// shortcuts [set ROW=SHORTCUT...]: logs in for the own extension and its
// programmable keys, then the keyboard shortcuts of the data folder's file.
int Shortcuts(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
              const std::string& folder) {
  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  CKeyInfo keys;
  if (!keys.Load(link)) return NoAnswer(link, events);
  const std::vector<CKeyEntry> entries = keys.Snapshot();
  return RunShortcuts(o.args, entries,
                      std::filesystem::path(folder) / ShortcutFileName(link.State().ownId.load()));
}

// aux EXT [+CODE|-CODE|+CODE=PRICE|-CODE=PRICE]...: the charge assignment
// dialog's steps and OK for the extension.
int Aux(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings) {
  if (o.args.empty()) {
    std::fputs(kAuxUsage, stderr);
    return kExitLink;
  }
  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  CExtInfo extensions;
  if (!extensions.Load(link)) return NoAnswer(link, events);
  CAuxchInfo table;
  const int status = AuxCommand(link, session.flags.mayAssignCharges, extensions, table, o.args[0],
                                std::vector<std::string>(o.args.begin() + 1, o.args.end()), stdout);
  // The frames go out without an answer: one request after them, so that
  // the PBX has taken them when the client leaves.
  if (status == kExitOk) (void)link.ReadParameter(link.State().ownId.load(), kParamFlags);
  return status;
}

// alarm EXT... [--once T|off] [--daily T|off] (AlarmCommand.h).
int Alarm(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings) {
  std::string error;
  const auto command = ParseAlarmArgs(o.args, error);
  if (!command) {
    std::fprintf(stderr, "zyphone-cli: alarm: %s\n", error.c_str());
    return kExitLink;
  }
  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  CExtInfo extensions;
  if (!extensions.Load(link)) return NoAnswer(link, events);
  return RunAlarm(link, extensions, link.State().isOperator.load(), *command, stdout);
}

// sms-run: the phone's SMS run as the window runs it: the run timer every
// 5 s, the attempt's end from the display stream's status byte, the report
// beside the list (or, for an area, in the phone's data folder). The list's
// question is answered Yes. Prints SMS NUMBER per attempt, then REPORT PATH.
class SmsRunView : public CliView {
 public:
  using CliView::CliView;
  void Attach(CSmsInfo* engine) { engine_ = engine; }
  void BusyChanged(bool busy) override {
    if (engine_) engine_->PhoneBusy(busy);
  }
  void PhoneIdle() override {
    if (engine_) engine_->PhoneIdle();
  }
  void LinkLost() override {
    if (engine_) engine_->LinkLost();
  }

 private:
  CSmsInfo* engine_ = nullptr;
};

class CliSmsSink : public SmsRunSink {
 public:
  explicit CliSmsSink(LinkClient& link) : link_(link) {}
  void SmsTimer(bool on) override { timerOn = on; }
  bool SendSms(std::string_view number, std::string_view text) override {
    PrintLine(stdout, "SMS " + std::string(number));
    std::fflush(stdout);
    return zy::SendSms(link_, number, text);
  }
  void RunFinished(const std::string& path, bool written) override {
    finished = true;
    reportPath = path;
    reportWritten = written;
  }
  bool timerOn = false;
  bool finished = false;
  bool reportWritten = false;
  std::string reportPath;

 private:
  LinkClient& link_;
};

int SmsRun(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
           const std::string& dataFolder) {
  std::optional<uint32_t> area;
  std::vector<std::string> rest;
  CSmsInfo::Periods periods;
  int smsTickMs = CSmsInfo::kTickMs;
  bool usage = false;
  for (size_t i = 0; i < o.args.size(); ++i) {
    const std::string& a = o.args[i];
    const bool valued =
        a == "--area" || a == "--sms-tick-ms" || a == "--retry-ms" || a == "--take-ms";
    if (!valued) {
      rest.push_back(a);
      continue;
    }
    const auto n = i + 1 < o.args.size() ? ParseNumber(o.args[++i], a == "--area" ? 16 : 3600000)
                                         : std::nullopt;
    if (!n || *n == 0) {
      usage = true;
      break;
    }
    if (a == "--area") area = *n - 1;  // shown as 1-16
    if (a == "--sms-tick-ms") smsTickMs = static_cast<int>(*n);
    if (a == "--retry-ms") periods.retryMs = static_cast<int>(*n);
    if (a == "--take-ms") periods.takeMs = static_cast<int>(*n);
  }
  const std::string text = rest.empty() ? std::string() : Utf8ToCp1252(rest.back());
  if (usage || rest.size() != (area ? 1u : 2u) || text.empty() || text.size() > kMaxSmsText) {
    std::fprintf(stderr,
                 "usage: zyphone-cli sms-run FILE|--area N TEXT (1-160 characters, areas 1-16)"
                 " [--sms-tick-ms N] [--retry-ms N] [--take-ms N]\n");
    return kExitLink;
  }

  std::vector<SmsRecipient> recipients;
  std::string report;
  if (!area) {
    std::string bytes;
    if (!ReadWholeFile(rest[0], bytes)) {
      PrintLine(stderr, LoadFormatted(kStrSmsCannotOpen, {Utf8ToCp1252(rest[0])}));
      return kExitNotFound;
    }
    SmsList list = ParseSmsList(bytes);
    for (size_t line : list.refusedLines)
      PrintLine(stderr, LoadFormatted(kStrSmsBadLine, {std::to_string(line)}));
    PrintLine(stdout, LoadFormatted(kStrSmsImported, {std::to_string(list.recipients.size()),
                                                      std::to_string(list.linesRead)}));
    if (list.recipients.empty()) return kExitOk;  // Yes with nobody: nothing is sent
    recipients = std::move(list.recipients);
    report = ListReportPath(rest[0]);
  }

  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  if (area) {
    Directories directories;
    AttachDirectories(session.model, directories);
    if (!LoadModel(link, session.model, true)) {
      PrintLine(stdout, LoadString(kStrGenericConnectError));
      return kExitNotFound;
    }
    recipients = AreaRecipients(*directories.system.Snapshot(), static_cast<uint8_t>(*area));
    report = AreaReportPath(dataFolder, static_cast<uint8_t>(*area));
    // The phone's data folder, made on first use as the phone makes it.
    std::error_code made;
    std::filesystem::create_directories(dataFolder, made);
    if (recipients.empty()) {
      PrintLine(stdout, "REPORT -");
      return kExitOk;
    }
  }

  SmsRunView view(events, false, nullptr);
  Phone phone(PhoneParts{link, session, events.Queue(), nullptr}, view);
  SystemSmsClock clock;
  CliSmsSink sink(link);
  CSmsInfo engine(clock, sink, periods);
  view.Attach(&engine);
  engine.StartRun(recipients, text, report);

  const auto keepAlive = std::chrono::milliseconds(o.tickMs);
  const auto smsTick = std::chrono::milliseconds(smsTickMs);
  auto nextKeep = std::chrono::steady_clock::now() + keepAlive;
  auto nextSms = std::chrono::steady_clock::now() + smsTick;
  link.State().keepAliveDue = true;
  while (!sink.finished && !view.Ended() && events.errorId() == 0) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextKeep) {
      phone.KeepAliveTimer();
      nextKeep += keepAlive;
    }
    if (now >= nextSms) {
      if (sink.timerOn) engine.Tick((phone.PhoneStatus() & kPhoneBusy) != 0);
      nextSms += smsTick;
    }
    events.WaitForFailure(std::min(nextKeep, nextSms),
                          [&](LinkEvent& event) { phone.Handle(std::move(event)); });
  }
  view.Attach(nullptr);
  if (events.errorId() != 0) return LinkFailure(events.errorId(), events.errorCode());
  if (!sink.reportWritten) {
    PrintLine(stderr, LoadFormatted(kStrSmsReportFailed, {sink.reportPath}));
    return kExitNotFound;
  }
  PrintLine(stdout, "REPORT " + sink.reportPath);
  return kExitOk;
}

// The groups of extensions as the groups panel lists them, the description
// files read from `folder`.
int Groups(LinkClient& link, Events& events, const Options& o, const StartupSettings& settings,
           const std::string& folder) {
  if (!o.args.empty()) {
    std::fprintf(stderr, "usage: zyphone-cli groups\n");
    return kExitLink;
  }
  AppSession session;
  if (const auto failed = LogInCommand(link, events, o, settings, session)) return *failed;
  CExtInfo extensions;
  if (!extensions.Load(link)) return NoAnswer(link, events);
  if (!PrintGroups(link, extensions.Snapshot(), folder)) {
    PrintLine(stdout, LoadString(kStrCannotLoadLists));
    return NoAnswer(link, events);
  }
  return kExitOk;
}

#if ZYPHONE_HAVE_QT
// "url-scheme register [PROGRAM]" and "url-scheme remove": what the system
// parameters' "Registra" and "De-registra" do, for the user running it. The
// program registered is the phone installed next to this client.
int UrlScheme(const Options& o) {
  const bool registering = !o.args.empty() && o.args[0] == "register" && o.args.size() <= 2;
  const bool removing = o.args.size() == 1 && o.args[0] == "remove";
  if (!registering && !removing) {
    std::fprintf(stderr, "zyphone-cli: url-scheme register [PROGRAM] | url-scheme remove\n");
    return kExitLink;
  }
  UrlSchemeResult r;
  if (registering) {
    std::string program = o.args.size() == 2 ? o.args[1] : std::string();
    if (program.empty()) {
      std::error_code ec;
      program =
          (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "zyphone").string();
    }
    if (access(program.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "zyphone-cli: %s: no such program\n", program.c_str());
      return kExitNotFound;
    }
    r = RegisterUrlScheme(QString::fromStdString(program));
  } else {
    r = RemoveUrlScheme();
  }
  if (!r.ok) {
    std::fprintf(stderr, "zyphone-cli: %s\n", r.error.toLocal8Bit().constData());
    return kExitNotFound;
  }
  std::printf("%s\n", registering ? "registered" : "removed");
  return kExitOk;
}
#endif

int Run(int argc, char** argv) {
  std::string error;
  auto options = ParseOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "zyphone-cli: %s\n%s", error.c_str(), kUsage);
    return kExitLink;
  }
  const Options& o = *options;
  if (o.command == "help") {
    std::fputs(kUsage, stdout);
    std::fputs(kWifiUsage, stdout);
    return kExitOk;
  }
  const SettingsStore* stored = nullptr;
  SettingsStore* writable = nullptr;
#if ZYPHONE_HAVE_QT
  QtSettingsStore store;
  stored = &store;
  writable = &store;
#endif
#if ZYPHONE_HAVE_QT
  if (o.command == "url-scheme") return UrlScheme(o);
#endif
  if (o.command == "tariff") return RunTariff(o.args, stored);
  if (o.command == "parameters") return RunParameters(o.args, writable);
  if (o.command == "db") return RunDbCommand(o, stored);
  if (o.command == "alarm-parse") return RunAlarmParse(o.args, stdout);
  if (o.command == "wifi") return RunWifi(o.args, stored);
  if (o.command == "sms-parse") return SmsParse(o.args);
  if (o.command == "shortcuts" && !ShortcutsArgsValid(o.args)) {
    std::fputs(kShortcutsUsage, stderr);
    return kExitLink;
  }
  if (o.command != "param" && o.command != "range" && o.command != "watch" &&
      o.command != "login" && o.command != "call" && o.command != "dir" && o.command != "pdir" &&
      o.command != "calls" && o.command != "charges" && o.command != "missed" &&
      o.command != "rooms" && o.command != "room" && o.command != "keys" && o.command != "press" &&
      o.command != "aux" && o.command != "alarm" && o.command != "checkin" &&
      o.command != "group" && o.command != "queue" && o.command != "messages" &&
      o.command != "sms-run" && o.command != "groups" && o.command != "shortcuts") {
    std::fprintf(stderr, "zyphone-cli: unknown command %s\n%s", o.command.c_str(), kUsage);
    return kExitLink;
  }

  StartupSettings settings;
  if (stored) settings = LoadStartupSettings(*stored);
  int maskLength = -1;
  // The call list's store: the phone's data folder (the current one
  // without the phone's settings).
  std::string callFolder = ".";
  CallHandlerDb* database = nullptr;
#if ZYPHONE_HAVE_QT
  maskLength = ReadMaskLength(store);
  callFolder = DataFolder().toStdString();
  // The missed-call manager's database, as the phone starts it.
  CallHandlerDb callHandler(store);
  database = &callHandler;
#endif
  std::string host;
  if (o.host) {
    host = *o.host;
  } else if (settings.connectToIp.value_or(false) && settings.ipAddress) {
    host = FormatDottedQuad(*settings.ipAddress);
  } else {
    std::fprintf(stderr, "zyphone-cli: no PBX address: configure the phone or give --host\n");
    return kExitLink;
  }
  const uint16_t port = o.port.value_or(static_cast<uint16_t>(settings.port));

  Events events;
  ChargeParts charges;  // outlives the link: its handlers point here
  CRoomInfo rooms;
  KeyParts keyParts;  // the same for the key labels
  CQueueInfo queue;   // the same for the queue events
  LinkClient link(&events.Queue());
  if (o.command == "queue" && !RegisterQueueHandlers(link, queue, events.Queue())) {
    return kExitLink;
  }
  if (o.command == "keys" && !RegisterKeyHandlers(link, keyParts.route, events.Queue())) {
    return kExitLink;
  }
  const bool roomCommand = o.command == "rooms" || o.command == "room";
  if ((o.command == "charges" || roomCommand) &&
      !RegisterChargeHandlers(link, charges.info, charges.charging, charges.extensions)) {
    return kExitLink;
  }
  if (roomCommand && !RegisterRoomHandlers(link, rooms)) return kExitLink;
  link.SetReplyTimeout(std::chrono::milliseconds(o.timeoutMs));
  link.SetPbxAddress(host, port);
  std::mutex printMutex;
  if (o.command == "watch") {
    link.SetFrameObserver([&](const ReceivedFrame& f) {
      std::lock_guard lock(printMutex);
      std::printf("0x%04x 0x%04x %u\n", f.code, f.subject, f.length);
      std::fflush(stdout);
    });
  }
  // The first login's charge step comes before anything reaches the PBX.
  if (o.command == "login" && !ChargingStepForLogin(stored)) return kExitNotFound;
  // The call list takes its records from the first frame on.
  CCallInfo calls(database);
  calls.SetStoreFolder(callFolder);
  if (o.command == "calls") {
    if (!calls.RegisterHandler(link)) return kExitLink;
    if (database && database->Restart() < 0) {
      PrintLine(stdout, LoadString(kStrCallHandlerStartFailed));
      return kExitLink;
    }
  }
  if (!link.OpenLink()) return LinkFailure(link.LastErrorStringId(), link.LastErrorCode());

  if (o.command == "param") return Param(link, events, o);
  if (o.command == "range") return Range(link, events, o);
  if (o.command == "login") return Login(link, events, o, settings, stored);
  if (o.command == "call") return Call(link, events, o, settings);
  if (o.command == "dir" || o.command == "pdir") return Dir(link, events, o, settings);
  if (o.command == "calls") return Calls(link, events, o, settings, calls, maskLength);
  if (o.command == "charges") return Charges(link, events, o, settings, charges, stored);
  if (o.command == "missed") return Missed(link, events, o, settings, stored);
  if (o.command == "keys") return Keys(link, events, o, settings, keyParts);
  if (o.command == "press") return Press(link, events, o, settings);
  if (o.command == "aux") return Aux(link, events, o, settings);
  if (o.command == "alarm") return Alarm(link, events, o, settings);
  if (o.command == "queue") return Queue(link, events, o, settings, maskLength);
  if (o.command == "messages") return Messages(link, events, o, settings);
  if (o.command == "sms-run") return SmsRun(link, events, o, settings, callFolder);
  if (o.command == "groups") return Groups(link, events, o, settings, callFolder);
  if (o.command == "shortcuts") return Shortcuts(link, events, o, settings, callFolder);
  if (roomCommand) {
    if (stored) (void)SetUpCharging(charges.charging, *stored);
    return Rooms(link, events, o, settings, charges, rooms);
  }
  if (o.command == "checkin" || o.command == "group") {
    return RoomGroup(link, events, o, settings, stored, callFolder);
  }
  return Watch(link, events, o);
}

}  // namespace
}  // namespace zy::cli

int main(int argc, char** argv) { return zy::cli::Run(argc, argv); }
