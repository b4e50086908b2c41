// A simulated PBX: a TCP server that speaks the PBX side of the phone's link.
//
// It serves one phone at a time. It answers data-memory reads, range reads,
// writes and deletes from its own store, answers logins from the scenario's
// extensions, polls the phone with keep-alives, and records every frame the
// phone sends so that tests can inspect it. For the logged-in extension it
// plays calls: the keys the phone sends drive a call model that writes the
// display, the status and media control, runs a media peer on UDP for calls
// to media services, and reports each call with a call record (0xFE20 asks
// for the stored ones, 0xFE2E forgets them). The other requests the phone
// waits on (0xFE16-0xFE19, 0xFE1B) get a bare 0xFE01; keep-alives and
// everything else get no answer. When a phone goes away it accepts the next
// one with the same store (writes persist).
//
// Threading: every public member may be called from any thread. The server
// runs two threads of its own: one accepts and reads (and records and
// decides the answers), one writes (and runs the call model's timers), so a
// slow reply (spaced records) never stops the reading; a media call runs a
// third. The logger is called on those threads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pbxsim/Call.h"
#include "pbxsim/Frame.h"
#include "pbxsim/Media.h"
#include "pbxsim/Scenario.h"

namespace pbxsim {

// Where the last login stands.
struct LoginInfo {
  bool loggedIn = false;     // a login was granted on the current connection
  size_t attempts = 0;       // 0xFE21 frames seen since start
  std::string number;        // extension number of the last attempt
  uint16_t extensionId = 0;  // object id of the last granted login
  uint16_t rtpPort = 0;      // subject of the last attempt
  uint8_t codec = 0;         // codec byte of the last attempt
  uint16_t replyCode = 0;    // what the last attempt was answered (0 = silent)
};

// A call waiting in the queue.
struct QueuedCall {
  std::array<uint8_t, 4> reference{};
  bool external = true;
  std::string number;
  bool pickedUp = false;  // 0xFE1C came; the caller is put through on '$'
};

// Counters of bad input from the phone.
struct InputStats {
  uint64_t garbageBytes = 0;     // bytes skipped while looking for STX
  uint64_t oversizeFrames = 0;   // frames skipped for a too large length
  uint64_t truncatedFrames = 0;  // frames cut short by the end of a connection
};

class Simulator {
 public:
  explicit Simulator(Scenario scenario = {});
  ~Simulator();  // stops
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Listens on bindAddress (IPv4 text) and port; port 0 picks a free one.
  // False when the address cannot be bound or the server already runs.
  bool Start(uint16_t port = 0, const std::string& bindAddress = "127.0.0.1");
  uint16_t Port() const;
  bool Running() const;
  // Closes the client and the listener and joins the threads.
  void Stop();

  // Lines "< FE11 0000 0" (received: code, subject, payload length) and
  // "> 0102 0010 4" (sent), plus connection events. Set before Start.
  void SetLogger(std::function<void(const std::string&)> logger);
  // Hears every call record the simulator keeps from now on, on the thread
  // that keeps it and under the simulator's lock: it must only queue, never
  // call back into the simulator.
  void SetCallRecordObserver(std::function<void(const CallRecord&)> observer);

  // ---- clients
  bool ClientConnected() const;
  size_t ConnectionCount() const;  // connections accepted since Start
  bool WaitForClient(std::chrono::milliseconds timeout) const;
  // Waits until the n-th connection is accepted and still connected.
  bool WaitForConnection(size_t n, std::chrono::milliseconds timeout) const;
  bool WaitForDisconnect(std::chrono::milliseconds timeout) const;
  // Closes the current connection now.
  void DropClient();

  // ---- frames received from the phone, in arrival order
  std::vector<Frame> Received() const;
  size_t ReceivedCount() const;
  void ClearReceived();
  // Keeps at most this many frames, dropping the oldest (0 = no limit).
  void SetReceivedLimit(size_t limit);
  // The first recorded frame (already there or arriving) that matches.
  std::optional<Frame> WaitForFrame(const std::function<bool(const Frame&)>& match,
                                    std::chrono::milliseconds timeout) const;
  std::optional<Frame> WaitForCode(uint16_t code, std::chrono::milliseconds timeout) const;
  InputStats Stats() const;

  // ---- login
  LoginInfo Login() const;

  // ---- data memory
  void SetRecord(uint16_t owner, uint16_t param, const std::string& text);  // NUL appended
  void SetRawRecord(uint16_t owner, uint16_t param, std::vector<uint8_t> value);
  void EraseRecord(uint16_t owner, uint16_t param);
  std::optional<std::vector<uint8_t>> Record(uint16_t owner, uint16_t param) const;
  // The record up to its first NUL.
  std::optional<std::string> RecordText(uint16_t owner, uint16_t param) const;
  DataMemory Records() const;

  // ---- the directories, read from and written to the data memory (another
  // station's changes, and what the phone's writes left there)
  // Entries in short-number order; records that do not decode are skipped.
  std::vector<DirectoryEntry> DirectoryEntries() const;
  std::vector<DirectoryEntry> SpeedDials(uint16_t extensionId) const;
  void SetDirectoryEntry(const DirectoryEntry& entry);
  void DeleteDirectoryEntry(uint16_t shortNumber);

  // ---- calls (README.md, "Calls")
  CallInfo Call() const;
  // Until `match` holds for the call (checked whenever the simulator changes
  // something); whether it did.
  bool WaitForCall(const std::function<bool(const CallInfo&)>& match,
                   std::chrono::milliseconds timeout) const;
  // An incoming call rings the idle phone; false when no extension is logged
  // in or the phone is not idle. An empty name takes the extension's or the
  // service's name.
  bool RingIn(const std::string& callerNumber, const std::string& name = "");
  // The called extension answers (the simulator plays it with an echo).
  bool AnswerCall();
  // The other party hangs up: a ringing call becomes a missed one, a call in
  // progress ends and waits for the phone to hang up.
  bool HangUpRemote();
  // Call records kept for an extension, oldest first.
  std::vector<CallRecord> CallRecords(uint16_t extensionId) const;
  // Keeps a record for its extension as if the call had happened, and sends
  // it when that extension is logged in; a call id of 0 takes the next one.
  // The record as kept.
  CallRecord AddCallRecord(CallRecord record);
  // Additions to the scenario's services and settings, for calls from now on.
  void AddMediaService(MediaService service);
  void SetMediaSettings(MediaSettings settings);
  void SetDialPause(std::chrono::milliseconds pause);
  // The time shown on the display and written into call records.
  void SetWallClock(std::function<std::chrono::system_clock::time_point()> clock);

  // ---- media of the running call, or of the last one (ran = false before
  // the first)
  MediaReport Media() const;
  // Waits on the running call's media peer (or the next one to start).
  MediaReport WaitForMedia(const std::function<bool(const MediaReport&)>& done,
                           std::chrono::milliseconds timeout) const;

  // ---- pushing to the phone (queued behind pending replies; false when no
  // phone is connected)
  bool SendFrame(uint16_t subject, uint16_t code, const std::vector<uint8_t>& payload = {});
  bool SendRaw(std::vector<uint8_t> bytes);
  // 0xFE76: the phone dials `number`.
  bool SendDialRequest(const std::string& number);
  // 0xFE04 with the given display stream.
  bool SendDisplay(const std::vector<uint8_t>& stream);
  // 0xFE3B display line: subject = attributes << 8 | line, the text as payload.
  bool SendStatusLine(uint8_t line, uint8_t attributes, const std::string& text);
  // The lamp of programmable key `keyIndex` (0..1023) shows `state` (0..7):
  // a display stream 0xA0-0xBF; false for values out of range.
  bool SendKeyLamp(uint16_t keyIndex, uint8_t state);
  // 0xFE60 with `text` as the label of the keys with that function code;
  // nothing sends 0xFE61, the clear.
  bool SendKeyLabel(uint16_t functionCode, const std::optional<std::string>& text);
  // ---- the queue of waiting calls (0xFE41): a call enters with a fresh
  // 4-byte reference (returned; nothing when no phone is logged in) and
  // leaves by reference (false when it is not queued). 0xFE1C from the
  // phone takes the call out of the queue at once (the leaving event goes
  // out) and connects the caller to the phone after its '$' key.
  std::optional<std::array<uint8_t, 4>> QueueIn(const std::string& number, bool external);
  bool QueueOut(const std::array<uint8_t, 4>& reference);
  std::vector<QueuedCall> QueuedCalls() const;
  // A call enters every `every` and leaves `stay` later (unless picked up);
  // zero `every` stops the generator.
  void SetQueueGenerator(std::chrono::milliseconds every, std::chrono::milliseconds stay);
  // ---- mailboxes: message n of an extension is its record 0x3000 + n
  // (sender id, time, sender number, text; NUL-terminated, hexadecimal
  // numbers). 0xFE5E from the phone stores in the addressee's mailbox.
  // The slot used; nothing when the mailbox is full (256).
  std::optional<uint8_t> StoreMessage(uint16_t addresseeId, uint16_t senderId,
                                      const std::string& senderNumber, const std::string& text);
  // 0 stops the polls; a new period starts counting now.
  void SetKeepAlivePeriod(std::chrono::milliseconds period);

  // ---- charge records (Charges.h): 0xFE16 per extension, 0xFE17 per
  // account code, param2 3 removes what was sent; finished calls add theirs
  void AddCharge(ChargeRecord record);
  // A charge (or credit) in hundredths for the extension with that number,
  // dated now; false when there is no such extension.
  bool AddChargeFor(const std::string& number, bool credit, int64_t amount,
                    uint16_t accountCode = 0);
  std::vector<ChargeRecord> Charges() const;
  size_t ChargeRequestCount() const;
  // The charge requests after the first `requests` get no answer at all
  // (0: all are answered); counting starts again now.
  void SetChargeStallAfter(size_t requests);
  // ---- hotel rooms (Rooms.h): 0xFE19, 0xFE18 and 0xFE1B change a room's
  // state (check-in and check-out log an event); 0xFE16 sends a room's log
  // before its charge records, param2 3 clears both
  std::vector<Room> Rooms() const;
  std::optional<RoomState> RoomStateOf(uint16_t room) const;
  // What the PBX does on a room command (0xFE19, 0xFE18, 0xFE1B), as if
  // another station sent it; false for an id that is not a room.
  bool RoomCommand(uint16_t commandCode, uint16_t room);
  void AddRoomEvent(RoomEvent event);
  std::vector<RoomEvent> RoomEvents() const;
  // ---- SMS (Sms.h): every 0xFE26 in arrival order
  std::vector<SmsMessage> Outbox() const;
  // Hears every SMS as it lands, under the simulator's lock: it must only
  // queue or write, never call back into the simulator.
  void SetSmsObserver(std::function<void(const SmsMessage&)> observer);
  // Busy time and refused prefixes for the SMS from now on.
  void SetSmsPlan(SmsPlan plan);

  // ---- fault injection
  // Record requests but send no answers (keep-alive polls go on).
  void SetSilent(bool silent);
  // Requests of `code` are recorded and neither answered nor acted on; false
  // undoes it.
  void SetUnanswered(uint16_t code, bool unanswered);
  // These bytes go before every frame of every answer.
  void SetGarbageBeforeReplies(std::vector<uint8_t> bytes);
  // A frame whose header declares `declaredLength` payload bytes, followed by
  // that many `fill` bytes.
  bool SendOversizeFrame(uint16_t declaredLength, uint16_t code = code::kDisplay,
                         uint8_t fill = kStx);
  // What the PBX does when the phone reads `param` (of any owner): close the
  // connection at once, or never answer that read (other requests are still
  // answered and polls go on). kAnswer undoes it.
  enum class ReadFault { kAnswer, kDropLink, kSilent };
  void SetReadFault(uint16_t param, ReadFault fault);
  // Writes (0xFE12) of `param` (any owner) are recorded but not stored: the
  // PBX loses them. False undoes it.
  void SetDropWrites(uint16_t param, bool drop);
  // Before the end of every answer, `count` extra records (owner 0x7FFE,
  // parameter 0x7777, value the decimal index from 1) are sent, the first
  // `spacing` after the request and the rest `spacing` apart.
  void SetSpacedRecords(int count, std::chrono::milliseconds spacing);

  static constexpr uint16_t kSpacedOwner = 0x7FFE;
  static constexpr uint16_t kSpacedParam = 0x7777;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pbxsim
