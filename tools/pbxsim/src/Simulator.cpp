/*
 * Simulates a PBX server for one phone client at a time over TCP, answering the client's frames
 * from in-memory state. A server thread accepts a connection, feeds its bytes through a
 * FrameReader and passes each frame to Impl::Handle. Handle answers from the data memory of
 * (owner, parameter) records, the charge records, the rooms and a CallModel. A writer thread
 * drains a queue of timed OutItems, sends keep-alive polls and drives the deadlines of the call
 * model, the generated queue, SMS busy time and the wake-up alarms. All state sits in Impl under
 * one mutex, mu, and changed is notified on every change for the writer and the public Wait
 * methods. Start must run before any traffic, and Stop wakes and joins both threads.
 */
#include "pbxsim/Simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "CallModel.h"

namespace pbxsim {

namespace {

using Clock = std::chrono::steady_clock;

// Formats one traffic log line as the direction character, then the code and subject as four hex
// digits each, then the payload length. For example, '>' with code 0x12, subject 3 and length 7
// gives "> 0012 0003 7". The widest possible line is 32 characters, so the 48-byte buffer always
// holds it.
std::string LogLine(char dir, uint16_t code, uint16_t subject, size_t length) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%c %04X %04X %zu", dir, code, subject, length);
  return buf;
}

// Requests the phone waits on that this PBX has nothing to answer with but
// the end of the reply.
bool IsBareRequest(uint16_t c) {
  // Only these three codes count. Handle's default branch answers them with a bare acknowledgement
  // and passes them to RoomCommandLocked.
  switch (c) {
    case 0xFE18:  // check-out
    case 0xFE19:  // check-in
    case 0xFE1B:  // room ready
      return true;
    default:
      return false;
  }
}

// Loops because send may write fewer bytes than asked, and each pass resumes at the offset reached
// so far. MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    // An interrupted send is retried from the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the reading side sees the connection end
    done += static_cast<size_t>(n);
  }
}

std::string Dotted(uint32_t hostOrder) {
  in_addr a{};
  a.s_addr = htonl(hostOrder);
  char buf[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

// A number as a part of a file name.
std::string FileSafe(const std::string& s) {
  std::string out;
  // Digits, '*' and '#' are kept and every other character becomes '_', so "+39 06" gives
  // "_39_06". An empty number gives "_", so the file name keeps its field.
  for (char c : s) out.push_back((c >= '0' && c <= '9') || c == '*' || c == '#' ? c : '_');
  return out.empty() ? "_" : out;
}

}  // namespace

// The state and behaviour behind Simulator. Impl is also the CallSink through which the CallModel
// queues frames, starts and stops media, and reports charge and call records; every call into the
// model in this file is made with mu held.
struct Simulator::Impl final : CallSink {
  // Caps how many bytes of due items are batched into one send. The batch stops once it reaches 64
  // KiB, but an item that is larger than this on its own still goes out whole.
  static constexpr size_t kMaxWrite = 64 * 1024;

  // One piece of output; pieces due at the same time are written together.
  struct OutItem {
    // The fully encoded frame, including any garbage prefix.
    std::vector<uint8_t> bytes;
    std::chrono::milliseconds delay{0};  // after the item before it
    std::string log;                     // empty: not logged
  };

  // Guards everything below except the listener and wake pipe, which only
  // Start/Stop and the server thread touch.
  mutable std::mutex mu;
  mutable std::condition_variable changed;  // frames, clients, queue, stop

  // CallModel holds a reference to this scenario. It must therefore be declared before call, and
  // it is later move-assigned in place rather than replaced.
  Scenario scenario;
  // An ordered map keyed by (owner, parameter). UpdateLampsLocked relies on this order to walk one
  // owner's key parameters starting from lower_bound.
  DataMemory memory;
  std::function<void(const std::string&)> logger;
  std::function<void(const CallRecord&)> recordObserver;

  // Set by Start and cleared by Stop. While it is true, Start refuses to run again.
  bool running = false;
  // Tells WriterLoop to exit. It is checked at the top of each pass.
  bool stopping = false;
  // The port actually bound, read back with getsockname, so asking for port 0 reports the port the
  // kernel picked.
  uint16_t port = 0;
  int listenFd = -1;
  // The wake pipe. A byte written to wakeWrite by Wake makes both poll loops return.
  int wakeRead = -1;
  int wakeWrite = -1;
  std::thread server;
  std::thread writer;

  // -1 while no client is connected. Most output paths check this and drop or refuse output when
  // it is negative.
  int clientFd = -1;
  // Counts the clients accepted since the last Start, which resets it to zero.
  size_t connections = 0;
  FrameReader reader;  // server thread only
  InputStats stats;

  // Frames from the client in arrival order. When receivedLimit is nonzero, only the newest
  // receivedLimit frames are kept.
  std::vector<Frame> received;
  size_t receivedLimit = 0;
  LoginInfo login;

  std::deque<OutItem> queue;
  // The time at which the front item may be written. It is set when an item enters an empty queue
  // or becomes the new front, from that item's own delay.
  Clock::time_point frontReadyAt;
  std::chrono::milliseconds keepAlive{0};
  // When the next keep-alive poll is due. It is reset on connect, after each poll and by
  // SetKeepAlivePeriod.
  Clock::time_point nextPoll;

  bool silent = false;
  // Keyed by the param2 of a read request. Entries for kAnswer are never stored.
  std::map<uint16_t, Simulator::ReadFault> readFaults;
  // Parameters whose writes are logged and then discarded instead of being stored.
  std::set<uint16_t> droppedWrites;
  // Frame codes that are recorded and counted but otherwise ignored.
  std::set<uint16_t> unanswered;
  // Bytes prepended to every queued answer frame and every frame the call model sends.
  std::vector<uint8_t> garbage;
  std::vector<ChargeRecord> charges;
  std::map<uint16_t, RoomState> rooms;
  std::vector<RoomEvent> roomEvents;
  // Wake-up alarms: the clock they go by, the minute last looked at, and the
  // attempts made per room and alarm parameter.
  std::function<std::chrono::system_clock::time_point()> alarmClock = [] {
    return std::chrono::system_clock::now();
  };
  std::optional<int64_t> alarmMinute;
  // Counts attempts per (room, alarm parameter). An entry is removed when the alarm is set or
  // cancelled, when a call is answered, or when kWakeAttempts is reached.
  std::map<std::pair<uint16_t, uint16_t>, uint8_t> wakeAttempts;
  // The SMS the phone sent, and when the phone busy with one goes idle.
  std::vector<SmsMessage> outbox;
  std::function<void(const SmsMessage&)> smsObserver;
  // Present while a taken SMS keeps the phone busy. WriterLoop calls EndSmsLocked once this time
  // passes.
  std::optional<Clock::time_point> smsIdleDue;
  // Lamp states last sent for the logged-in extension's keys (absent: off).
  std::map<uint16_t, uint8_t> sentLamps;
  // Counts charge queries since the last SetChargeStallAfter. A chargeStallAfter of 0 means no
  // stall.
  size_t chargeRequests = 0;
  size_t chargeStallAfter = 0;
  // The number of extra records inserted before the final frame of each answer, and the delay
  // before each of them.
  int spacedCount = 0;
  std::chrono::milliseconds spacing{0};

  // Calls. The addresses of the connection are in host byte order.
  std::string bindAddress;
  uint32_t clientLocal = 0;
  uint32_t clientPeer = 0;
  // Defaults to 101. Each granted login resets it, taking the value from the grant only when the
  // reply is long enough to carry it.
  uint8_t eventPayloadType = 101;
  // Constructed with scenario, this object as its sink and the data memory. It is declared after
  // all three, so they exist before it does.
  CallModel call{scenario, *this, &memory};
  // The queue of waiting calls, its references and its generator.
  std::vector<QueuedCall> queued;
  // Each queued call takes the next value, sent most significant byte first as its 4-byte
  // reference.
  uint32_t nextReference = 0x51000001;
  std::chrono::milliseconds queueEvery{0};
  std::chrono::milliseconds queueStay{0};
  Clock::time_point nextQueued{};
  // Leave times of generated calls, each paired with its reference.
  std::vector<std::pair<Clock::time_point, std::array<uint8_t, 4>>> queueLeaves;
  // The count of generated calls. It drives the pattern of the generated numbers.
  uint32_t generated = 0;

  // ---- the queue (mu held)
  void SendQueueEventLocked(const QueuedCall& q, bool entered) {
    // The payload is the 4 reference bytes, an entered flag, an external flag, the number and a
    // NUL. The number "203" therefore gives a 10-byte payload.
    std::vector<uint8_t> payload(q.reference.begin(), q.reference.end());
    payload.push_back(entered ? 1 : 0);
    payload.push_back(q.external ? 1 : 0);
    payload.insert(payload.end(), q.number.begin(), q.number.end());
    payload.push_back(0);
    SendToPhone(login.extensionId, kQueuedCallCode, payload);
  }

  // Returns nullopt when no extension is logged in or no client is connected, because the event
  // goes to the logged-in extension. Otherwise it adds the call, sends the entered event and
  // returns the reference.
  std::optional<std::array<uint8_t, 4>> QueueInLocked(const std::string& number, bool external) {
    if (!login.loggedIn || clientFd < 0) return std::nullopt;
    QueuedCall q;
    const uint32_t r = nextReference++;
    // Most significant byte first: 0x51000001 gives {0x51, 0x00, 0x00, 0x01}.
    q.reference = {static_cast<uint8_t>(r >> 24), static_cast<uint8_t>(r >> 16),
                   static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r)};
    q.external = external;
    q.number = number;
    queued.push_back(q);
    SendQueueEventLocked(q, true);
    Log("queue in " + number);
    changed.notify_all();
    return q.reference;
  }

  bool QueueOutLocked(const std::array<uint8_t, 4>& reference) {
    const auto it = std::find_if(queued.begin(), queued.end(),
                                 [&](const QueuedCall& q) { return q.reference == reference; });
    // Returns false for an unknown reference or for a call already picked up. A picked-up call
    // stays in queued until PutThroughLocked removes it.
    if (it == queued.end() || it->pickedUp) return false;
    SendQueueEventLocked(*it, false);
    queued.erase(it);
    changed.notify_all();
    return true;
  }

  // 0xFE1C: the call leaves the queue now and is put through on '$'.
  void PickUpLocked(const std::vector<uint8_t>& payload) {
    // Any payload other than exactly four reference bytes is ignored.
    if (payload.size() != 4) return;
    std::array<uint8_t, 4> reference{};
    std::copy_n(payload.begin(), 4, reference.begin());
    const auto it = std::find_if(queued.begin(), queued.end(),
                                 [&](const QueuedCall& q) { return q.reference == reference; });
    if (it == queued.end() || it->pickedUp) return;
    SendQueueEventLocked(*it, false);
    // The entry is kept, marked as picked up, so that the phone's '$' can still find its number.
    it->pickedUp = true;
    Log("queue pick-up " + it->number);
  }

  // The phone's '$' after a pick-up: the caller rings the phone.
  void PutThroughLocked() {
    // Takes the first picked-up entry in queue order.
    const auto it =
        std::find_if(queued.begin(), queued.end(), [](const QueuedCall& q) { return q.pickedUp; });
    if (it == queued.end()) return;
    // The number is copied first because erasing the entry invalidates the iterator.
    const std::string number = it->number;
    queued.erase(it);
    // The call rings with an empty name. If the call model refuses it, the queued call is gone
    // anyway and only a log line remains.
    if (!call.RingIn(number, "")) Log("queued call not put through: busy");
  }

  void QueueTickLocked(Clock::time_point now) {
    if (queueEvery.count() > 0 && nextQueued <= now) {
      // The next call is timed from now rather than from the missed due time, so a late tick
      // produces one call, not a burst.
      nextQueued = now + queueEvery;
      ++generated;
      // Every third call is internal. Call 1 gives the external "065550001", call 3 the internal
      // "203", and call 12 the internal "202".
      const bool external = generated % 3 != 0;
      const std::string number = external ? "06" + std::to_string(5550000 + generated)
                                          : std::to_string(200 + generated % 10);
      // A leave time is recorded only when the call was queued and stay is positive. Otherwise the
      // call stays until QueueOut or a pick-up.
      if (auto ref = QueueInLocked(number, external); ref && queueStay.count() > 0) {
        queueLeaves.emplace_back(now + queueStay, *ref);
      }
    }
    for (auto it = queueLeaves.begin(); it != queueLeaves.end();) {
      if (it->first <= now) {
        (void)QueueOutLocked(it->second);
        it = queueLeaves.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Returns the earliest of the next generation time and every leave time, or nullopt when neither
  // exists. WriterLoop uses it both to tick and to bound its wait.
  std::optional<Clock::time_point> QueueDeadlineLocked() const {
    std::optional<Clock::time_point> due;
    if (queueEvery.count() > 0) due = nextQueued;
    for (const auto& [at, ref] : queueLeaves) {
      if (!due || at < *due) due = at;
    }
    return due;
  }

  // ---- mailboxes (mu held)
  std::optional<uint8_t> StoreMessageLocked(uint16_t addressee, uint16_t sender,
                                            const std::string& number, const std::string& text) {
    // Uses the first free slot among parameters 0x3000 to 0x30FF of the addressee. When all 256
    // are taken, it returns nullopt and stores nothing.
    for (int n = 0; n < 256; ++n) {
      const RecordKey key{addressee, static_cast<uint16_t>(0x3000 + n)};
      if (memory.count(key)) continue;
      const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
      std::tm tm{};
      localtime_r(&t, &tm);
      // Local month, day, hour and minute are packed one byte each, with the month in the top byte
      // and the minute in the lowest.
      const uint32_t when =
          static_cast<uint32_t>(tm.tm_mon + 1) << 24 | static_cast<uint32_t>(tm.tm_mday) << 16 |
          static_cast<uint32_t>(tm.tm_hour) << 8 | static_cast<uint32_t>(tm.tm_min);
      std::vector<uint8_t> value;
      // The value is four NUL-terminated strings: the sender id in hex, the packed time in hex,
      // the sender's number and the text.
      for (const std::string& part : {FormatHex(sender), FormatHex(when), number, text}) {
        value.insert(value.end(), part.begin(), part.end());
        value.push_back(0);
      }
      memory[key] = std::move(value);
      Log("message for " + std::to_string(addressee) + " in slot " + std::to_string(n));
      // The call model's status is refreshed only when the message is for the extension that is
      // logged in.
      if (login.loggedIn && addressee == login.extensionId) call.RefreshStatus();
      changed.notify_all();
      return static_cast<uint8_t>(n);
    }
    return std::nullopt;
  }
  // Shared with a test that waits on the running peer while the call ends.
  std::shared_ptr<MediaPeer> media;
  // Keeps the most recent peer after StopMedia, so Media() and WaitForMedia can still report on a
  // finished call.
  std::shared_ptr<MediaPeer> lastMedia;

  // Held across every send so that the server thread never closes (and the
  // kernel never reuses) a descriptor that the writer is writing to.
  std::mutex sendMu;

  // ---- output queue (mu held)
  void PushLocked(OutItem item) {
    // Only an item entering an empty queue sets frontReadyAt here. Later items get their time when
    // they reach the front in WriterLoop.
    if (queue.empty()) frontReadyAt = Clock::now() + item.delay;
    queue.push_back(std::move(item));
    changed.notify_all();
  }

  static OutItem FrameItem(uint16_t subject, uint16_t c, const std::vector<uint8_t>& payload,
                           std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    // The frame is encoded now, and its log line is marked '>' with the payload length.
    return {EncodeReply(subject, c, payload), delay, LogLine('>', c, subject, payload.size())};
  }

  // An answer: record frames, then the spaced records, then the final frame.
  void QueueAnswerLocked(std::vector<OutItem> items) {
    // Nothing is queued while silent or without a client. Every caller ends items with a final
    // frame, which is moved to the very end.
    if (silent || clientFd < 0) return;
    OutItem last = std::move(items.back());
    items.pop_back();
    // Spaced records go before the final frame. With count 2 and 100 ms, the records before them
    // go at once, "1" follows 100 ms later, "2" 100 ms after that, and the final frame goes with
    // "2" because its own delay is 0.
    for (int i = 1; i <= spacedCount; ++i) {
      items.push_back(FrameItem(kSpacedOwner, kSpacedParam, TextValue(std::to_string(i)), spacing));
    }
    items.push_back(std::move(last));
    for (auto& item : items) {
      // Garbage is prefixed to each item separately, so every frame of an answer is preceded by
      // it.
      if (!garbage.empty()) item.bytes.insert(item.bytes.begin(), garbage.begin(), garbage.end());
      PushLocked(std::move(item));
    }
  }

  // ---- the call model's side (mu held)
  void SendToPhone(uint16_t subject, uint16_t c, std::vector<uint8_t> payload) override {
    // Uses the same silent, client and garbage rules as answers, but adds no spaced records.
    if (silent || clientFd < 0) return;
    OutItem item = FrameItem(subject, c, payload);
    if (!garbage.empty()) item.bytes.insert(item.bytes.begin(), garbage.begin(), garbage.end());
    PushLocked(std::move(item));
  }

  std::optional<MediaEndpoint> StartMedia(const MediaService& service, uint8_t c,
                                          const CallInfo& info) override {
    // Any running peer is stopped first, so media never holds more than one.
    StopMedia();
    const MediaSettings& ms = scenario.Media();
    MediaPeerConfig cfg;
    cfg.mode = service.mode;
    cfg.codec = c;
    cfg.toneHz = service.toneHz;
    cfg.toneLevel = service.toneLevel;
    if (service.mode == MediaMode::kWav) {
      std::string error;
      // A WAV file that cannot be read is logged, and the peer plays no samples.
      if (!ReadWav(service.wavFile, cfg.playSamples, error)) Log("media: " + error + ": silence");
    }
    cfg.eventPayloadType = eventPayloadType;
    std::string address = ms.address.empty() ? bindAddress : ms.address;
    cfg.bindAddress = address;
    cfg.advertisedAddress = address == "0.0.0.0" ? Dotted(clientLocal) : address;
    cfg.bindPort = ms.port;
    cfg.phoneAddress = Dotted(clientPeer);
    cfg.phonePort = login.rtpPort;
    // With a record directory set, the file name carries a local timestamp, the call id and the
    // FileSafe caller number. A failure to create the directory is ignored here.
    if (!ms.recordDir.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(ms.recordDir, ec);
      std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
      std::tm tm{};
      localtime_r(&t, &tm);
      char stamp[32];
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
      cfg.recordFile = ms.recordDir + "/call-" + stamp + "-" + std::to_string(info.callId) + "-" +
                       FileSafe(info.number) + ".wav";
    }
    cfg.logger = logger;
    auto peer = std::make_shared<MediaPeer>(std::move(cfg));
    // nullopt tells the call model there is no media. A peer whose reported address is not IPv4
    // text is stopped again before returning.
    if (!peer->Start()) return std::nullopt;
    in_addr a{};
    if (::inet_pton(AF_INET, peer->Report().address.c_str(), &a) != 1) {
      peer->Stop();
      return std::nullopt;
    }
    media = peer;
    lastMedia = peer;
    changed.notify_all();
    // Returned in host byte order, like the connection addresses.
    return MediaEndpoint{ntohl(a.s_addr), peer->Port()};
  }

  void StopMedia() override {
    // Does nothing without a running peer. lastMedia still keeps the stopped one.
    if (!media) return;
    media->Stop();
    media.reset();
    changed.notify_all();
  }

  void AddChargeRecord(ChargeRecord record) override {
    // Called by the call model under mu.
    charges.push_back(std::move(record));
  }

  // The observer runs with mu held, so it must not call back into Simulator.
  void CallRecordKept(const CallRecord& record) override {
    // Called by the call model under mu.
    if (recordObserver) recordObserver(record);
  }

  // 0xFE16 (an extension's records) and 0xFE17 (an account code's): the
  // records in order, then the end of the reply; param2 3 removes them.
  void HandleChargeRequestLocked(uint16_t c, uint16_t subject, uint16_t p2) {
    ++chargeRequests;
    // Every request is counted, but once the count passes the limit no answer is queued. With a
    // limit of 2, requests 1 and 2 are answered and the third gets nothing.
    if (chargeStallAfter > 0 && chargeRequests > chargeStallAfter) {
      Log("charge request " + std::to_string(chargeRequests) + " stalled");
      return;
    }
    std::vector<OutItem> items;
    if (c == code::kChargesOfExtension) {
      // A room's log comes first.
      std::vector<RoomEvent> left;
      // A matching room event is sent and then dropped only when param2 is 3. Events that do not
      // match always stay, in their order.
      for (auto& e : roomEvents) {
        const bool match = e.room == subject;
        if (match) items.push_back(FrameItem(e.room, e.code, e.payload));
        if (!match || p2 != 3) left.push_back(std::move(e));
      }
      roomEvents = std::move(left);
    }
    std::vector<ChargeRecord> kept;
    for (auto& r : charges) {
      // The extension query matches a record's owner; the account query matches its account code.
      const bool match =
          c == code::kChargesOfExtension ? r.owner == subject : ChargeAccountCode(r) == subject;
      if (match) items.push_back(FrameItem(r.owner, r.code, r.payload));
      if (!match || p2 != 3) kept.push_back(std::move(r));
    }
    charges = std::move(kept);
    // The acknowledgement ends the reply, even when no record matched.
    items.push_back(FrameItem(0, code::kAck, {}));
    QueueAnswerLocked(std::move(items));
  }

  // 0xFE28: a charge (sign 1) or credit (sign 0) of quantity × price for
  // the extension `subject`, kept as a 0xFE34/0xFE35 record that its
  // charge query returns. Sent without an answer.
  void AssignChargeLocked(uint16_t subject, uint16_t chargeCode, uint16_t price,
                          const std::vector<uint8_t>& payload) {
    // payload[0] is the quantity and payload[1] the sign. Any bytes after them are ignored.
    if (payload.size() < 2) {
      Log("charge assignment without quantity and sign ignored");
      return;
    }
    std::string number;
    // If several extensions share the id, the last one with a number wins. Without a number, the
    // record gets an empty number and the log shows the id.
    for (const auto& e : scenario.Extensions()) {
      if (e.id == subject && e.number) number = *e.number;
    }
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    ::localtime_r(&now, &tm);
    const ChargeTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    charges.push_back(
        AssignedCharge(subject, t, number, chargeCode, price, payload[0], payload[1]));
    Log("charge " + std::string(payload[1] ? "" : "credit ") + "code " +
        std::to_string(chargeCode) + " " + std::to_string(payload[0]) + " x " +
        std::to_string(price) + " to " + (number.empty() ? std::to_string(subject) : number));
  }

  // The lamp an extension key shows: a room's state, or for the extension
  // in the call with the phone, rapid flashing while it rings and on while
  // it calls or talks; off otherwise.
  uint8_t LampOfLocked(uint16_t function) const {
    // A room's own state takes precedence and is sent as its numeric value.
    if (const auto room = rooms.find(function); room != rooms.end()) {
      return static_cast<uint8_t>(room->second);
    }
    const CallInfo info = call.Info();
    uint8_t busy = 0;
    // Ringback gives 3, ringing and talking give 1, and any other call state gives 0.
    switch (info.state) {
      case CallState::kRingback:
        busy = 3;
        break;
      case CallState::kRinging:
      case CallState::kTalking:
        busy = 1;
        break;
      default:
        return 0;
    }
    if (info.number.empty()) return 0;
    // The key's function is matched by extension id, and that extension's number must equal the
    // number in the call.
    for (const auto& e : scenario.Extensions()) {
      if (e.id == function && e.number && *e.number == info.number) return busy;
    }
    return 0;
  }

  // Sends the lamps of the logged-in extension's extension keys whose state
  // differs from what was sent last (0xFE04 lamp commands).
  void UpdateLampsLocked() {
    if (!login.loggedIn || clientFd < 0 || silent) return;
    const uint16_t owner = login.extensionId;
    // Walks the owner's parameters from kKey to kKey+1023 in map order. Only hex words with high
    // half 1 and function bit 0x8000, the extension keys in PressProgKeyLocked's terms, get lamps.
    for (auto it = memory.lower_bound({owner, param::kKey});
         it != memory.end() && it->first.first == owner && it->first.second < param::kKey + 1024;
         ++it) {
      const uint32_t value = ParseHexWord(it->second);
      if ((value >> 16) != 1 || (value & 0x8000) == 0) continue;
      const auto keyIndex = static_cast<uint16_t>(it->first.second - param::kKey);
      const uint8_t state = LampOfLocked(static_cast<uint16_t>(value & 0xFFFF));
      const auto sent = sentLamps.find(keyIndex);
      // An absent entry counts as 0, so a key whose lamp is off sends nothing until it first turns
      // on.
      if ((sent == sentLamps.end() ? 0 : sent->second) == state) continue;
      sentLamps[keyIndex] = state;
      // The command byte is 0xA0 with the state in bits 2 to 4 and bits 8 and 9 of the key index
      // in bits 0 and 1. Key 300 with state 1 gives 0xA5 followed by 0x2C.
      const auto command = static_cast<uint8_t>(0xA0 | (state << 2) | ((keyIndex >> 8) & 3));
      PushLocked(
          FrameItem(owner, code::kDisplay, {command, static_cast<uint8_t>(keyIndex & 0xFF)}));
      // Follows every lamp frame, as it follows every other display frame sent outside the call
      // model.
      call.ForgetStatus();
    }
  }

  // A room command: the new state and, for check-in and check-out, the
  // event in the room's log. False when the id is not a room.
  bool RoomCommandLocked(uint16_t c, uint16_t room) {
    const auto it = rooms.find(room);
    if (it == rooms.end()) return false;
    // Check-in and check-out also append an event to the room's log; room ready only changes the
    // state.
    switch (c) {
      case code::kCheckIn:
        it->second = RoomState::kOccupied;
        roomEvents.push_back(MakeRoomEvent(room, code::kRoomCheckIn, RoomTimeNow()));
        break;
      case code::kCheckOut:
        it->second = RoomState::kVacated;
        roomEvents.push_back(MakeRoomEvent(room, code::kRoomCheckOut, RoomTimeNow()));
        break;
      case code::kRoomReady:
        it->second = RoomState::kFree;
        break;
      default:
        return false;
    }
    Log("room " + std::to_string(room) + " " + RoomStateName(it->second));
    // Lamps can show room states, so they are compared again after any change.
    UpdateLampsLocked();
    changed.notify_all();
    return true;
  }

  static bool IsAlarmParam(uint16_t param) {
    return param == kOneShotAlarmParam || param == kDailyAlarmParam;
  }

  // A room's alarm was set (4) or cancelled (3) by the station logged in.
  void AlarmChangedLocked(uint16_t owner, uint16_t param, uint8_t result,
                          const std::vector<uint8_t>& value) {
    // Acts only on the alarm parameters of a known room; any other write or delete passes through
    // untouched. Any set or cancel restarts the attempt count.
    if (!IsAlarmParam(param) || !rooms.count(owner)) return;
    RoomAlarm alarm;
    alarm.result = result;
    // A value without a valid time still logs the event, with hour and minute left at their
    // defaults.
    if (const auto t = AlarmTimeOf(value)) {
      alarm.hour = t->first;
      alarm.minute = t->second;
    }
    alarm.actor = login.number;
    roomEvents.push_back(MakeRoomEvent(owner, code::kRoomAlarm, RoomTimeNow(), "", alarm));
    wakeAttempts.erase({owner, param});
    Log("alarm " + std::to_string(param) + " of room " + std::to_string(owner) +
        (result == 4 ? " set by " : " cancelled by ") + alarm.actor);
    changed.notify_all();
  }

  // The PBX calls the room for the alarm `param`; false when the room has no
  // such alarm with a valid time.
  bool WakeLocked(uint16_t room, uint16_t param, WakeOutcome outcome) {
    const auto it = memory.find({room, param});
    if (it == memory.end()) return false;
    const auto t = AlarmTimeOf(it->second);
    if (!t) return false;
    // The first attempt creates the counter at 0 before the increment.
    uint8_t& attempts = wakeAttempts[{room, param}];
    ++attempts;
    RoomAlarm alarm;
    alarm.result = static_cast<uint8_t>(outcome);
    alarm.attempt = attempts;
    alarm.hour = t->first;
    alarm.minute = t->second;
    roomEvents.push_back(MakeRoomEvent(room, code::kRoomAlarm, RoomTimeNow(), "", alarm));
    Log("wake room " + std::to_string(room) + " attempt " + std::to_string(attempts) + " " +
        (outcome == WakeOutcome::kAnswer ? "answered"
         : outcome == WakeOutcome::kBusy ? "busy"
                                         : "no answer"));
    // Counting ends with an answer or at kWakeAttempts tries. Two unanswered attempts followed by
    // an answer log attempts 1, 2 and 3, and the next wake starts again at 1.
    if (outcome == WakeOutcome::kAnswer || attempts >= kWakeAttempts) {
      wakeAttempts.erase({room, param});
      // A one-shot alarm is done; the daily one waits for tomorrow.
      if (param == kOneShotAlarmParam) memory.erase(it);
    }
    changed.notify_all();
    return true;
  }

  // Fires the alarms of the minute the clock has reached (answered), once
  // per minute; the first look only notes the minute.
  void RunAlarmClockLocked() {
    const auto now = alarmClock();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // This is minutes since the epoch. The alarm itself is compared with the local hour and minute
    // below.
    const int64_t minute = static_cast<int64_t>(t) / 60;
    // Runs once per change of minute. The first look only notes the minute, so an alarm whose
    // minute is already running does not fire, and any minutes skipped between looks are never
    // checked.
    if (alarmMinute && *alarmMinute == minute) return;
    const bool first = !alarmMinute;
    alarmMinute = minute;
    if (first) return;
    std::tm tm{};
    localtime_r(&t, &tm);
    for (const auto& entry : rooms) {
      const uint16_t room = entry.first;
      for (uint16_t param : {kOneShotAlarmParam, kDailyAlarmParam}) {
        const auto it = memory.find({room, param});
        if (it == memory.end()) continue;
        const auto at = AlarmTimeOf(it->second);
        if (at && at->first == tm.tm_hour && at->second == tm.tm_min) {
          (void)WakeLocked(room, param, WakeOutcome::kAnswer);
        }
      }
    }
  }

  void Log(const std::string& line) override {
    // Called both with and without mu held, so a logger must not call back into Simulator.
    if (logger) logger(line);
  }

  // 0xFE26: into the outbox; taken (the phone busy, idle after the plan's
  // busy time) unless its prefix is refused or the phone is not idle.
  void HandleSmsLocked(uint16_t sender, const std::vector<uint8_t>& payload) {
    SmsMessage sms = ParseSmsPayload(sender, payload);
    sms.at = std::chrono::system_clock::now();
    // Taken only when the SMS plan does not refuse the number, no call is in progress, no earlier
    // SMS is still busy, and an extension is logged in.
    sms.taken = !RefusedNumber(scenario.Sms(), sms.number) &&
                call.Info().state == CallState::kIdle && !smsIdleDue && login.loggedIn;
    if (sms.taken) {
      // The 0x81 display byte goes out now, and EndSmsLocked sends 0x80 once smsIdleDue passes.
      PushLocked(FrameItem(login.extensionId, code::kDisplay, {0x80 | 0x01}));
      call.ForgetStatus();
      smsIdleDue = Clock::now() + scenario.Sms().busy;
    }
    Log("sms " + SmsLine(sms));
    // The observer sees each message, taken or not, with mu held and before it enters the outbox.
    if (smsObserver) smsObserver(sms);
    outbox.push_back(std::move(sms));
    changed.notify_all();
  }

  // The PBX is done with the SMS: the phone is idle again.
  void EndSmsLocked() {
    smsIdleDue.reset();
    // The idle byte goes only to a connected client, but the status is forgotten either way.
    if (clientFd >= 0) PushLocked(FrameItem(login.extensionId, code::kDisplay, {0x80}));
    call.ForgetStatus();
    changed.notify_all();
  }

  // ---- handling of a received frame (server thread)
  void Handle(Frame&& f) {
    // Logged before mu is taken; every path through Handle after this holds mu.
    Log(LogLine('<', f.code, f.subject, f.payload.size()));
    const uint16_t c = f.code;
    const uint16_t subject = f.subject;
    const uint16_t p1 = f.param1;
    const uint16_t p2 = f.param2;
    // Copied because f is moved into received just below.
    std::vector<uint8_t> payload = f.payload;
    std::lock_guard lk(mu);
    UpdateStatsLocked();  // before the answer, so that a test that has it sees them
    received.push_back(std::move(f));
    // With a limit of 3, a fourth frame erases the oldest, so the newest three remain.
    if (receivedLimit && received.size() > receivedLimit) {
      received.erase(received.begin(), received.end() - static_cast<std::ptrdiff_t>(receivedLimit));
    }
    changed.notify_all();
    // Unanswered codes are still recorded and notified, but they return before the lamp update at
    // the end.
    if (unanswered.count(c)) {
      Log("request " + LogLine('=', c, subject, payload.size()).substr(2) + " left unanswered");
      return;
    }

    switch (c) {
      case code::kRead: {
        // A fault on this parameter either drops the link or leaves the read with no reply at all.
        if (const auto fault = readFaults.find(p2); fault != readFaults.end()) {
          if (fault->second == ReadFault::kDropLink) {
            // The server thread sees the end of the stream and closes.
            if (clientFd >= 0) ::shutdown(clientFd, SHUT_RDWR);
            break;
          }
          if (fault->second == ReadFault::kSilent) break;
        }
        std::vector<OutItem> items;
        // A missing record is answered with the acknowledgement alone.
        auto it = memory.find({p1, p2});
        if (it != memory.end()) items.push_back(FrameItem(p1, p2, it->second));
        items.push_back(FrameItem(0, code::kAck, {}));
        QueueAnswerLocked(std::move(items));
        break;
      }
      case code::kRangeRead: {
        std::vector<OutItem> items;
        for (const auto& [key, value] : memory) {
          // Matches every record whose parameter, masked with param1, equals param2. Mask 0xFF00
          // with value 0x3000 matches parameters 0x3000 to 0x30FF of every owner.
          if ((key.second & p1) == p2) items.push_back(FrameItem(key.first, key.second, value));
        }
        items.push_back(FrameItem(0, code::kAck, {}));
        QueueAnswerLocked(std::move(items));
        break;
      }
      case code::kWrite:
        if (droppedWrites.count(p2)) {
          Log("write of " + LogLine('=', p2, p1, payload.size()).substr(2) + " dropped");
          break;
        }
        // A write replaces the whole record. For a room's alarm parameter, it is also logged as
        // set (4).
        memory[{p1, p2}] = std::move(payload);
        AlarmChangedLocked(p1, p2, 4, memory[{p1, p2}]);
        break;
      case code::kDelete:
        // Deleting a missing record changes nothing here; the status check below runs regardless.
        if (auto old = memory.find({p1, p2}); old != memory.end()) {
          const std::vector<uint8_t> value = std::move(old->second);
          memory.erase(old);
          AlarmChangedLocked(p1, p2, 3, value);
        }
        // Deleting a parameter in the 0x3000 range of the logged-in extension, where
        // StoreMessageLocked puts messages, refreshes the status.
        if (login.loggedIn && p1 == login.extensionId && (p2 & 0xFF00) == 0x3000) {
          call.RefreshStatus();
        }
        break;
      case kPickUpQueuedCode:
        PickUpLocked(payload);
        break;
      case kTextMessageCode: {
        // Subject the sender, param1 the addressee, the text up to its NUL.
        const auto nul = std::find(payload.begin(), payload.end(), uint8_t{0});
        std::string number;
        for (const Extension& e : scenario.Extensions()) {
          if (e.id == subject && e.number) number = *e.number;
        }
        (void)StoreMessageLocked(p1, subject, number, std::string(payload.begin(), nul));
        break;
      }
      case code::kLogin:
        HandleLoginLocked(subject, payload);
        break;
      case code::kKey:
        // 0x8010-0x804F are also the characters typed while the display
        // shows a cursor: in a call they go to the call, on hook they are
        // the programmable keys 16-79.
        if ((subject & 0x8000) != 0 &&
            !(subject >= 0x8010 && subject <= 0x804F && call.Info().state != CallState::kIdle)) {
          // The low 11 bits of the subject are the key index, so 0x8010 is key 16.
          PressProgKeyLocked(static_cast<uint16_t>(subject & 0x7FF));
        } else {
          call.Key(subject, Clock::now());
          // '$' goes to the call model first and then puts through a picked-up queued call, if
          // any.
          if (subject == '$') PutThroughLocked();
        }
        changed.notify_all();
        break;
      case kServiceRequestCode:
        // Sent without waiting: the answer is on the display.
        call.Service(subject, Clock::now());
        changed.notify_all();
        break;
      case kHotelViewCode: {
        // Kept in bit 8 of the extension's parameter 274.
        uint32_t word = 0;
        if (auto it = memory.find({subject, param::kOwnFlags2}); it != memory.end()) {
          word = ParseHexWord(it->second);
        }
        // A nonzero p1 sets bit 0x100 and zero clears it, so the word 0x5 becomes 0x105.
        word = p1 ? (word | 0x100u) : (word & ~0x100u);
        // Stored back as hex text, keeping the record's other bits.
        memory[{subject, param::kOwnFlags2}] = TextValue(FormatHex(word));
        Log("hotel view " + std::string(p1 ? "on" : "off"));
        // The panel tells its view when it opens, with its lamps all off:
        // every lamp that is on goes out again.
        sentLamps.clear();
        break;
      }
      case code::kCallRecords: {
        std::vector<OutItem> items;
        // Sends one frame per call record of the subject extension, then the acknowledgement.
        for (const auto& r : call.Records(subject))
          items.push_back(FrameItem(subject, code::kCallRecord, r.Payload()));
        items.push_back(FrameItem(0, code::kAck, {}));
        QueueAnswerLocked(std::move(items));
        break;
      }
      case code::kChargesOfExtension:
      case code::kChargesOfAccount:
        HandleChargeRequestLocked(c, subject, p2);
        break;
      case code::kChargeAssignment:
        AssignChargeLocked(subject, p1, p2, payload);
        break;
      case code::kSendSms:
        HandleSmsLocked(subject, payload);
        break;
      case code::kDeleteCallRecords: {
        call.ClearRecords(subject);
        std::vector<OutItem> items;
        items.push_back(FrameItem(0, code::kAck, {}));
        QueueAnswerLocked(std::move(items));
        break;
      }
      default:
        if (IsBareRequest(c)) {
          // While silent, the room state is left unchanged, and QueueAnswerLocked sends nothing
          // either.
          if (!silent) (void)RoomCommandLocked(c, subject);
          std::vector<OutItem> items;
          items.push_back(FrameItem(0, code::kAck, {}));
          QueueAnswerLocked(std::move(items));
        }
        break;
    }
    // Runs after every request that was handled, since writes, key presses and room commands can
    // all change lamps.
    UpdateLampsLocked();
  }

  // Frame codes used by this class in Handle and SendQueueEventLocked.
  static constexpr uint16_t kHotelViewCode = 0xFE1A;
  static constexpr uint16_t kPickUpQueuedCode = 0xFE1C;
  static constexpr uint16_t kQueuedCallCode = 0xFE41;
  static constexpr uint16_t kTextMessageCode = 0xFE5E;
  static constexpr uint16_t kServiceRequestCode = 0xFE27;

  // Reads the text up to the first NUL as hexadecimal. "8123" gives 0x8123, and text with no hex
  // digits gives 0.
  static uint32_t ParseHexWord(const std::vector<uint8_t>& value) {
    std::string text;
    for (uint8_t b : value) {
      if (b == 0) break;
      text.push_back(static_cast<char>(b));
    }
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
  }

  // A programmable key of the logged-in extension was pressed: an
  // extension key calls that extension, a stored-number key dials its text,
  // a trunk key takes the line (the phone goes off hook for the number).
  // Any other key (not programmed, or a function the simulator does not
  // carry out) shows "Tasto P<n>" on the display.
  void PressProgKeyLocked(uint16_t index) {
    if (!login.loggedIn) return;
    // Key index 0 is shown as P1.
    const std::string name = "P" + std::to_string(index + 1);
    const auto it = memory.find({login.extensionId, static_cast<uint16_t>(param::kKey + index)});
    if (it == memory.end()) {
      Log("key " + name + " not programmed");
      call.Note("Tasto " + name);
      return;
    }
    const uint32_t value = ParseHexWord(it->second);
    // Only values with high half 1 are carried out. Any other value is reported like a key that is
    // not programmed.
    if ((value >> 16) != 1) {
      Log("key " + name + " pressed");
      call.Note("Tasto " + name);
      return;
    }
    const auto function = static_cast<uint16_t>(value & 0xFFFF);
    const auto now = Clock::now();
    std::string number;
    if (function & 0x8000) {
      for (const auto& e : scenario.Extensions()) {
        if (e.id == function && e.number) number = *e.number;
      }
    } else if (function & 0x4000) {
      Log("key " + name + " trunk " + std::to_string(function & 0x3FFF));
      call.Key('X', now);
      return;
    } else if (function & 0x2000) {
      // A stored-number key's text is the kStoredNumber record owned by the function code itself.
      if (auto t = memory.find({function, param::kStoredNumber}); t != memory.end()) {
        for (uint8_t b : t->second) {
          if (b == 0) break;
          number.push_back(static_cast<char>(b));
        }
      }
    }
    // An extension with no number, or a stored number that is missing or empty, is treated like an
    // unknown key.
    if (number.empty()) {
      Log("key " + name + " pressed");
      call.Note("Tasto " + name);
      return;
    }
    Log("key " + name + " dials " + number);
    // Each character goes to the call model as a key press with the same timestamp.
    for (char c : number) call.Key(static_cast<uint8_t>(c), now);
  }

  void HandleLoginLocked(uint16_t rtpPort, const std::vector<uint8_t>& payload) {
    // The frame's subject carries the phone's RTP port. The payload is a codec byte followed by
    // the NUL-terminated number.
    ++login.attempts;
    login.rtpPort = rtpPort;
    login.codec = payload.empty() ? 0 : payload[0];
    login.number.clear();
    for (size_t i = 1; i < payload.size() && payload[i] != 0; ++i)
      login.number.push_back(static_cast<char>(payload[i]));
    // Each attempt logs out first and clears the lamps already sent, so a failed attempt leaves no
    // extension logged in.
    login.loggedIn = false;
    sentLamps.clear();
    call.LoggedOut();
    std::vector<OutItem> items;
    const Extension* ext = scenario.FindExtension(login.number);
    if (!ext) {
      items.push_back(FrameItem(0, code::kNotExisting, {}));
    } else if (ext->reply == LoginReply::kGrant) {
      items.push_back(FrameItem(ext->id, code::kLoginAccepted, ext->grants.Payload()));
      login.loggedIn = true;
      login.extensionId = ext->id;
      // The phone keeps 101 unless the reply carries the byte.
      eventPayloadType = ext->grants.replyLength > 5 ? ext->grants.eventPayloadType : 101;
    } else {
      items.push_back(FrameItem(0, LoginReplyCode(ext->reply), {}));
    }
    // Read back from bytes 5 and 6 of the encoded final frame. It stays 0 while silent because no
    // reply is sent.
    login.replyCode = silent ? 0 : Word(items.back().bytes, 5);
    QueueAnswerLocked(std::move(items));
    // The idle screen follows the reply.
    if (login.loggedIn) call.LoggedIn(*ext, login.codec, Clock::now());
    changed.notify_all();
  }

  static uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
    // Reads a big-endian 16-bit value, so bytes 0x12 0x34 at the given offset give 0x1234. Both
    // bytes must exist.
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
  }

  // ---- threads
  void Wake() {
    // The byte is never read back, so the pipe stays readable and every later poll on wakeRead
    // returns at once. Both loops treat that as stop.
    if (wakeWrite >= 0) {
      uint8_t b = 1;
      ssize_t n = ::write(wakeWrite, &b, 1);
      (void)n;
    }
  }

  void ServerLoop() {
    while (true) {
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
      // Blocks until a connection arrives or Wake is called. A poll error other than EINTR ends
      // the thread.
      int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (fds[1].revents & POLLIN)) return;
      if (!(fds[0].revents & POLLIN)) continue;
      // Handles one client at a time: the next accept happens only after Serve returns.
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // The connection's local and peer addresses are saved for StartMedia.
      sockaddr_in local{}, peer{};
      socklen_t len = sizeof local;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
      len = sizeof peer;
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len);
      {
        std::lock_guard lk(mu);
        clientLocal = ntohl(local.sin_addr.s_addr);
        clientPeer = ntohl(peer.sin_addr.s_addr);
        clientFd = fd;
        ++connections;
        // Output still queued for an earlier client is discarded.
        queue.clear();
        nextPoll = Clock::now() + keepAlive;
        changed.notify_all();
      }
      Log("client connected");
      bool stop = Serve(fd);
      EndClient(fd);
      Log("client gone");
      // A client that simply goes away leads back to accept; only a stop ends the loop.
      if (stop) return;
    }
  }

  // Reads one client until it goes away; true when the simulator stops.
  bool Serve(int fd) {
    // Parsing state left from an earlier client is dropped before reading.
    reader.Reset();
    uint8_t buf[4096];
    while (true) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return true;
      // A wake byte means Stop was called.
      if (fds[1].revents & POLLIN) return true;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      // End of stream or an error means the client is gone, but the simulator keeps listening.
      if (n <= 0) return false;
      // Handle runs on this thread for each complete frame and takes mu itself, so mu must not be
      // held here.
      reader.Feed(buf, static_cast<size_t>(n), [this](Frame&& f) { Handle(std::move(f)); });
      std::lock_guard lk(mu);
      // Stats are refreshed after every read, which also catches bytes that never formed a frame.
      UpdateStatsLocked();
    }
  }

  // Server thread, mu held.
  void UpdateStatsLocked() {
    stats.garbageBytes = reader.GarbageBytes();
    stats.oversizeFrames = reader.OversizeFrames();
  }

  void EndClient(int fd) {
    // Reset reports whether a partial frame was pending, which is counted as a truncated frame.
    bool truncated = reader.Reset();
    {
      std::lock_guard lk(mu);
      if (truncated) ++stats.truncatedFrames;
      clientFd = -1;
      queue.clear();
      login.loggedIn = false;
      call.LoggedOut();  // a call ends with the connection
      smsIdleDue.reset();
      changed.notify_all();
    }
    ::shutdown(fd, SHUT_RDWR);  // frees a writer blocked in send
    // Closing waits for sendMu, so the writer has left WriteAll before the descriptor number can
    // be reused.
    std::lock_guard send(sendMu);
    ::close(fd);
  }

  void WriterLoop() {
    // Holds mu except while sending. Each pass does one kind of due work and loops, in this order:
    // alarm clock, end of SMS, call deadline, queue events, then output or a keep-alive poll.
    std::unique_lock lk(mu);
    while (!stopping) {
      RunAlarmClockLocked();
      if (clientFd < 0) {
        // Without a client, only the alarm clock runs, at least once a second.
        changed.wait_for(lk, std::chrono::seconds(1));
        continue;
      }
      auto now = Clock::now();
      if (smsIdleDue && *smsIdleDue <= now) {
        EndSmsLocked();
        continue;
      }
      if (auto due = call.Deadline(); due && *due <= now) {
        // The call model may change lamp-relevant state when it ticks, so lamps are compared right
        // after.
        call.Tick(now);
        UpdateLampsLocked();
        changed.notify_all();
        continue;
      }
      if (auto due = QueueDeadlineLocked(); due && *due <= now) {
        QueueTickLocked(now);
        continue;
      }
      std::vector<uint8_t> bytes;
      std::vector<std::string> logs;
      if (!queue.empty() && frontReadyAt <= now) {
        // Everything due now goes out in one write (a large range read is
        // many small frames).
        do {
          OutItem& item = queue.front();
          bytes.insert(bytes.end(), item.bytes.begin(), item.bytes.end());
          if (!item.log.empty()) logs.push_back(std::move(item.log));
          queue.pop_front();
        } while (!queue.empty() && queue.front().delay.count() == 0 && bytes.size() < kMaxWrite);
        // The new front's ready time counts its own delay from now, not from when it was queued.
        if (!queue.empty()) frontReadyAt = now + queue.front().delay;
      } else if (keepAlive.count() > 0 && nextPoll <= now) {
        OutItem poll = FrameItem(0, code::kPoll, {});
        bytes = std::move(poll.bytes);
        logs.push_back(std::move(poll.log));
        nextPoll = now + keepAlive;
      }
      if (!bytes.empty()) {
        // fd is copied under mu. mu is released during the send so the server thread can keep
        // handling frames, while sendMu stops EndClient from closing fd mid-write.
        int fd = clientFd;
        std::unique_lock send(sendMu);
        lk.unlock();
        WriteAll(fd, bytes);
        send.unlock();
        // Log lines go out after the send, without mu held.
        for (const auto& line : logs) Log(line);
        lk.lock();
        continue;
      }
      // Sleeps until the earliest pending time, and any notify on changed, such as a newly pushed
      // item, wakes it early.
      auto until = Clock::time_point::max();
      if (!queue.empty()) until = frontReadyAt;
      if (keepAlive.count() > 0) until = std::min(until, nextPoll);
      if (auto due = call.Deadline()) until = std::min(until, *due);
      if (auto due = QueueDeadlineLocked()) until = std::min(until, *due);
      if (smsIdleDue) until = std::min(until, *smsIdleDue);
      // The alarm clock is looked at every second.
      until = std::min(until, Clock::now() + std::chrono::seconds(1));
      changed.wait_until(lk, until);
    }
  }
};

// Loads memory, keep-alive, call records, charges, rooms, room events and the queue generator from
// the scenario. The scenario is moved in last into the object CallModel already refers to.
Simulator::Simulator(Scenario scenario) : impl_(std::make_unique<Impl>()) {
  impl_->memory = scenario.BuildDataMemory();
  impl_->keepAlive = scenario.KeepAlivePeriod();
  for (const CallRecord& r : scenario.CallRecords()) (void)impl_->call.AddRecord(r);
  impl_->charges = scenario.Charges();
  for (const Room& r : scenario.Rooms()) impl_->rooms[r.id] = r.state;
  impl_->roomEvents = scenario.RoomEvents();
  // The generator runs only when a plan is present and its period is positive. The first call is
  // due one period after construction.
  if (const auto& plan = scenario.QueueGenerator(); plan && plan->every.count() > 0) {
    impl_->queueEvery = plan->every;
    impl_->queueStay = plan->stay;
    impl_->nextQueued = Clock::now() + plan->every;
  }
  impl_->scenario = std::move(scenario);
}

// Stop returns at once if the simulator was never started.
Simulator::~Simulator() { Stop(); }

// Returns false when already running, when the address is not IPv4 text, or when socket setup
// fails. Port 0 lets the kernel pick a port, which Port() then reports.
bool Simulator::Start(uint16_t port, const std::string& bindAddress) {
  Impl& d = *impl_;
  {
    std::lock_guard lk(d.mu);
    if (d.running) return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (::inet_pton(AF_INET, bindAddress.c_str(), &addr.sin_addr) != 1) return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return false;
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ::close(fd);
    return false;
  }
  {
    std::lock_guard lk(d.mu);
    d.bindAddress = bindAddress;
    d.listenFd = fd;
    d.wakeRead = pipeFds[0];
    d.wakeWrite = pipeFds[1];
    d.port = ntohs(addr.sin_port);
    d.running = true;
    d.stopping = false;
    d.connections = 0;
  }
  // Both threads hold a reference to Impl, which stays alive because Stop joins them and the
  // destructor calls Stop.
  d.server = std::thread([&d] { d.ServerLoop(); });
  d.writer = std::thread([&d] { d.WriterLoop(); });
  return true;
}

uint16_t Simulator::Port() const {
  std::lock_guard lk(impl_->mu);
  return impl_->port;
}

bool Simulator::Running() const {
  std::lock_guard lk(impl_->mu);
  return impl_->running;
}

void Simulator::Stop() {
  Impl& d = *impl_;
  {
    std::lock_guard lk(d.mu);
    if (!d.running) return;
    d.stopping = true;
    d.changed.notify_all();
  }
  // Wake ends the server loop, leaving Serve and EndClient on the way out; stopping makes the
  // writer exit. The descriptors are closed only after both threads have been joined.
  d.Wake();
  d.server.join();  // ends the client, if any
  d.writer.join();
  ::close(d.listenFd);
  ::close(d.wakeRead);
  ::close(d.wakeWrite);
  std::lock_guard lk(d.mu);
  d.listenFd = d.wakeRead = d.wakeWrite = -1;
  d.running = false;
}

void Simulator::SetLogger(std::function<void(const std::string&)> logger) {
  std::lock_guard lk(impl_->mu);
  impl_->logger = std::move(logger);
}

void Simulator::SetCallRecordObserver(std::function<void(const CallRecord&)> observer) {
  std::lock_guard lk(impl_->mu);
  impl_->recordObserver = std::move(observer);
}

bool Simulator::ClientConnected() const {
  std::lock_guard lk(impl_->mu);
  return impl_->clientFd >= 0;
}

size_t Simulator::ConnectionCount() const {
  std::lock_guard lk(impl_->mu);
  return impl_->connections;
}

bool Simulator::WaitForClient(std::chrono::milliseconds timeout) const {
  std::unique_lock lk(impl_->mu);
  // True when a client is connected within the timeout; the predicate is rechecked on each notify
  // of changed.
  return impl_->changed.wait_for(lk, timeout, [&] { return impl_->clientFd >= 0; });
}

// Needs both at least n accepted connections and one that is still open, so after one reconnect n
// is 2.
bool Simulator::WaitForConnection(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lk(impl_->mu);
  return impl_->changed.wait_for(lk, timeout,
                                 [&] { return impl_->connections >= n && impl_->clientFd >= 0; });
}

bool Simulator::WaitForDisconnect(std::chrono::milliseconds timeout) const {
  std::unique_lock lk(impl_->mu);
  return impl_->changed.wait_for(lk, timeout, [&] { return impl_->clientFd < 0; });
}

void Simulator::DropClient() {
  std::lock_guard lk(impl_->mu);
  // The server thread sees the end of the stream and closes the descriptor.
  if (impl_->clientFd >= 0) ::shutdown(impl_->clientFd, SHUT_RDWR);
}

std::vector<Frame> Simulator::Received() const {
  std::lock_guard lk(impl_->mu);
  return impl_->received;
}

size_t Simulator::ReceivedCount() const {
  std::lock_guard lk(impl_->mu);
  return impl_->received.size();
}

void Simulator::ClearReceived() {
  std::lock_guard lk(impl_->mu);
  impl_->received.clear();
}

// 0 means no limit. A lower limit takes effect on the next received frame.
void Simulator::SetReceivedLimit(size_t limit) {
  std::lock_guard lk(impl_->mu);
  impl_->receivedLimit = limit;
}

// Checks all received frames, oldest first, on each notify, and returns the first match, or
// nullopt on timeout. match runs with mu held.
std::optional<Frame> Simulator::WaitForFrame(const std::function<bool(const Frame&)>& match,
                                             std::chrono::milliseconds timeout) const {
  std::unique_lock lk(impl_->mu);
  std::optional<Frame> found;
  impl_->changed.wait_for(lk, timeout, [&] {
    for (const auto& f : impl_->received) {
      if (match(f)) {
        found = f;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<Frame> Simulator::WaitForCode(uint16_t c, std::chrono::milliseconds timeout) const {
  return WaitForFrame([c](const Frame& f) { return f.code == c; }, timeout);
}

InputStats Simulator::Stats() const {
  std::lock_guard lk(impl_->mu);
  return impl_->stats;
}

LoginInfo Simulator::Login() const {
  std::lock_guard lk(impl_->mu);
  return impl_->login;
}

void Simulator::SetRecord(uint16_t owner, uint16_t param, const std::string& text) {
  SetRawRecord(owner, param, TextValue(text));
}

// Stores directly: no lamp update, status refresh or alarm event follows.
void Simulator::SetRawRecord(uint16_t owner, uint16_t param, std::vector<uint8_t> value) {
  std::lock_guard lk(impl_->mu);
  impl_->memory[{owner, param}] = std::move(value);
}

void Simulator::EraseRecord(uint16_t owner, uint16_t param) {
  std::lock_guard lk(impl_->mu);
  impl_->memory.erase({owner, param});
}

std::optional<std::vector<uint8_t>> Simulator::Record(uint16_t owner, uint16_t param) const {
  std::lock_guard lk(impl_->mu);
  auto it = impl_->memory.find({owner, param});
  if (it == impl_->memory.end()) return std::nullopt;
  return it->second;
}

// Stops at the first NUL, or uses all bytes when there is none.
std::optional<std::string> Simulator::RecordText(uint16_t owner, uint16_t param) const {
  auto v = Record(owner, param);
  if (!v) return std::nullopt;
  auto end = std::find(v->begin(), v->end(), uint8_t{0});
  return std::string(v->begin(), end);
}

DataMemory Simulator::Records() const {
  std::lock_guard lk(impl_->mu);
  return impl_->memory;
}

// Pushed directly, so no garbage prefix is added and silent does not stop it. It still needs a
// connected client.
bool Simulator::SendFrame(uint16_t subject, uint16_t c, const std::vector<uint8_t>& payload) {
  std::lock_guard lk(impl_->mu);
  if (impl_->clientFd < 0) return false;
  impl_->PushLocked(Impl::FrameItem(subject, c, payload));
  return true;
}

void Simulator::AddCharge(ChargeRecord record) {
  std::lock_guard lk(impl_->mu);
  impl_->charges.push_back(std::move(record));
}

// Returns false when the scenario has no extension with this number. The record is timestamped
// with local time now.
bool Simulator::AddChargeFor(const std::string& number, bool credit, int64_t amount,
                             uint16_t accountCode) {
  std::lock_guard lk(impl_->mu);
  const Extension* e = impl_->scenario.FindExtension(number);
  if (e == nullptr) return false;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  ::localtime_r(&now, &tm);
  const ChargeTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  impl_->charges.push_back(ChargeOrCredit(e->id, t, credit, number, amount, accountCode));
  return true;
}

std::vector<Room> Simulator::Rooms() const {
  std::lock_guard lk(impl_->mu);
  std::vector<Room> out;
  for (const auto& [id, state] : impl_->rooms) out.push_back({id, state});
  return out;
}

std::optional<RoomState> Simulator::RoomStateOf(uint16_t room) const {
  std::lock_guard lk(impl_->mu);
  const auto it = impl_->rooms.find(room);
  if (it == impl_->rooms.end()) return std::nullopt;
  return it->second;
}

bool Simulator::RoomCommand(uint16_t commandCode, uint16_t room) {
  std::lock_guard lk(impl_->mu);
  return impl_->RoomCommandLocked(commandCode, room);
}

// Tries the one-shot alarm first; the daily one is used only when the room has no one-shot alarm
// with a valid time.
bool Simulator::WakeRoom(uint16_t room, WakeOutcome outcome) {
  std::lock_guard lk(impl_->mu);
  return impl_->WakeLocked(room, kOneShotAlarmParam, outcome) ||
         impl_->WakeLocked(room, kDailyAlarmParam, outcome);
}

void Simulator::SetAlarmClock(std::function<std::chrono::system_clock::time_point()> clock) {
  std::lock_guard lk(impl_->mu);
  // A null clock restores the system clock. Resetting alarmMinute makes the next look only note
  // the minute.
  impl_->alarmClock = clock ? std::move(clock) : [] { return std::chrono::system_clock::now(); };
  impl_->alarmMinute.reset();
}

void Simulator::RunAlarmClock() {
  std::lock_guard lk(impl_->mu);
  impl_->RunAlarmClockLocked();
}

void Simulator::AddRoomEvent(RoomEvent event) {
  std::lock_guard lk(impl_->mu);
  impl_->roomEvents.push_back(std::move(event));
}

std::vector<RoomEvent> Simulator::RoomEvents() const {
  std::lock_guard lk(impl_->mu);
  return impl_->roomEvents;
}

std::vector<ChargeRecord> Simulator::Charges() const {
  std::lock_guard lk(impl_->mu);
  return impl_->charges;
}

size_t Simulator::ChargeRequestCount() const {
  std::lock_guard lk(impl_->mu);
  return impl_->chargeRequests;
}

// Restarts the count, so the limit counts from this call onward. 0 disables the stall.
void Simulator::SetChargeStallAfter(size_t requests) {
  std::lock_guard lk(impl_->mu);
  impl_->chargeStallAfter = requests;
  impl_->chargeRequests = 0;
}

bool Simulator::SendDialRequest(const std::string& number) {
  std::lock_guard lk(impl_->mu);
  if (impl_->clientFd < 0) return false;
  // Addressed to the logged-in extension. It is sent even when no one is logged in, as long as a
  // client is connected.
  impl_->PushLocked(
      Impl::FrameItem(impl_->login.extensionId, code::kDialRequest, TextValue(number)));
  return true;
}

bool Simulator::SendDisplay(const std::vector<uint8_t>& stream) {
  std::lock_guard lk(impl_->mu);
  if (impl_->clientFd < 0) return false;
  impl_->PushLocked(Impl::FrameItem(impl_->login.extensionId, code::kDisplay, stream));
  // The display was changed outside the call model, so its status is forgotten.
  impl_->call.ForgetStatus();
  return true;
}

bool Simulator::SendKeyLamp(uint16_t keyIndex, uint8_t state) {
  // Key index (10 bits) and state (3 bits) must fit the command. Key 5 with state 2 gives 0xA8
  // 0x05. sentLamps is not updated by this.
  if (keyIndex > 1023 || state > 7) return false;
  const auto command = static_cast<uint8_t>(0xA0 | (state << 2) | ((keyIndex >> 8) & 3));
  return SendDisplay({command, static_cast<uint8_t>(keyIndex & 0xFF)});
}

bool Simulator::SendKeyLabel(uint16_t functionCode, const std::optional<std::string>& text) {
  // No text sends code 0xFE61 with an empty payload; text sends 0xFE60 with the text and a NUL.
  if (!text) return SendFrame(functionCode, 0xFE61, {});
  std::vector<uint8_t> payload(text->begin(), text->end());
  payload.push_back(0);
  return SendFrame(functionCode, 0xFE60, payload);
}

bool Simulator::SendStatusLine(uint8_t line, uint8_t attributes, const std::string& text) {
  std::lock_guard lk(impl_->mu);
  if (impl_->clientFd < 0) return false;
  impl_->call.WriteLine(line, attributes, text);
  return true;
}

bool Simulator::SendRaw(std::vector<uint8_t> bytes) {
  std::lock_guard lk(impl_->mu);
  if (impl_->clientFd < 0) return false;
  std::string log = "> raw " + std::to_string(bytes.size()) + " bytes";
  // The bytes go out as given, with no framing or garbage prefix.
  impl_->PushLocked({std::move(bytes), std::chrono::milliseconds(0), std::move(log)});
  return true;
}

CallInfo Simulator::Call() const {
  std::lock_guard lk(impl_->mu);
  return impl_->call.Info();
}

bool Simulator::WaitForCall(const std::function<bool(const CallInfo&)>& match,
                            std::chrono::milliseconds timeout) const {
  std::unique_lock lk(impl_->mu);
  return impl_->changed.wait_for(lk, timeout, [&] { return match(impl_->call.Info()); });
}

bool Simulator::RingIn(const std::string& callerNumber, const std::string& name) {
  std::lock_guard lk(impl_->mu);
  if (impl_->clientFd < 0) return false;
  // Lamps are compared again because a ringing call can light an extension key.
  bool ok = impl_->call.RingIn(callerNumber, name);
  impl_->UpdateLampsLocked();
  impl_->changed.notify_all();
  return ok;
}

bool Simulator::AnswerCall() {
  std::lock_guard lk(impl_->mu);
  // Unlike RingIn, this works without a client; the call model decides whether the answer applies.
  bool ok = impl_->call.RemoteAnswer();
  impl_->UpdateLampsLocked();
  impl_->changed.notify_all();
  return ok;
}

bool Simulator::HangUpRemote() {
  std::lock_guard lk(impl_->mu);
  bool ok = impl_->call.RemoteHangUp();
  impl_->UpdateLampsLocked();
  impl_->changed.notify_all();
  return ok;
}

CallRecord Simulator::AddCallRecord(CallRecord record) {
  std::lock_guard lk(impl_->mu);
  CallRecord kept = impl_->call.AddRecord(std::move(record));
  impl_->changed.notify_all();
  return kept;
}

std::vector<CallRecord> Simulator::CallRecords(uint16_t extensionId) const {
  std::lock_guard lk(impl_->mu);
  return impl_->call.Records(extensionId);
}

void Simulator::AddMediaService(MediaService service) {
  std::lock_guard lk(impl_->mu);
  impl_->scenario.AddMediaService(std::move(service));
}

void Simulator::SetMediaSettings(MediaSettings settings) {
  std::lock_guard lk(impl_->mu);
  impl_->scenario.SetMediaSettings(std::move(settings));
}

void Simulator::SetDialPause(std::chrono::milliseconds pause) {
  std::lock_guard lk(impl_->mu);
  // Negative pauses are clamped to zero.
  impl_->scenario.SetDialPause(std::max(pause, std::chrono::milliseconds(0)));
}

void Simulator::SetWallClock(std::function<std::chrono::system_clock::time_point()> clock) {
  std::lock_guard lk(impl_->mu);
  // A null clock is ignored, and the current one stays.
  if (clock) impl_->call.SetWallClock(std::move(clock));
}

MediaReport Simulator::Media() const {
  std::shared_ptr<MediaPeer> peer;
  {
    std::lock_guard lk(impl_->mu);
    // Prefers the running peer and falls back to the last one. With neither, it returns a default
    // report.
    peer = impl_->media ? impl_->media : impl_->lastMedia;
  }
  return peer ? peer->Report() : MediaReport{};
}

MediaReport Simulator::WaitForMedia(const std::function<bool(const MediaReport&)>& done,
                                    std::chrono::milliseconds timeout) const {
  // One deadline covers both phases. With a 1000 ms timeout and a peer that starts after 300 ms,
  // the peer's own wait gets about 700 ms, outside mu.
  const auto deadline = Clock::now() + timeout;
  std::shared_ptr<MediaPeer> peer;
  {
    std::unique_lock lk(impl_->mu);
    impl_->changed.wait_until(lk, deadline, [&] { return impl_->media != nullptr; });
    peer = impl_->media ? impl_->media : impl_->lastMedia;
  }
  if (!peer) return {};
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return peer->WaitFor(done, std::max(left, std::chrono::milliseconds(0)));
}

void Simulator::SetKeepAlivePeriod(std::chrono::milliseconds period) {
  std::lock_guard lk(impl_->mu);
  // 0 disables polls. The next poll is a full period from now.
  impl_->keepAlive = std::max(period, std::chrono::milliseconds(0));
  impl_->nextPoll = Clock::now() + impl_->keepAlive;
  impl_->changed.notify_all();
}

void Simulator::SetUnanswered(uint16_t code, bool unanswered) {
  std::lock_guard lk(impl_->mu);
  if (unanswered) {
    impl_->unanswered.insert(code);
  } else {
    impl_->unanswered.erase(code);
  }
}

void Simulator::SetSilent(bool silent) {
  std::lock_guard lk(impl_->mu);
  impl_->silent = silent;
}

void Simulator::SetGarbageBeforeReplies(std::vector<uint8_t> bytes) {
  std::lock_guard lk(impl_->mu);
  impl_->garbage = std::move(bytes);
}

bool Simulator::SendOversizeFrame(uint16_t declaredLength, uint16_t c, uint8_t fill) {
  // Builds a real payload of declaredLength fill bytes and encodes it like any other frame.
  std::vector<uint8_t> payload(declaredLength, fill);
  std::lock_guard lk(impl_->mu);
  if (impl_->clientFd < 0) return false;
  impl_->PushLocked(Impl::FrameItem(0, c, payload));
  return true;
}

void Simulator::SetDropWrites(uint16_t param, bool drop) {
  std::lock_guard lk(impl_->mu);
  if (drop) {
    impl_->droppedWrites.insert(param);
  } else {
    impl_->droppedWrites.erase(param);
  }
}

std::vector<DirectoryEntry> Simulator::DirectoryEntries() const {
  std::lock_guard lk(impl_->mu);
  std::vector<DirectoryEntry> out;
  for (const auto& [key, value] : impl_->memory) {
    // Only records of kDirectoryEntry that decode are listed, sorted by short number.
    if (key.second != param::kDirectoryEntry) continue;
    if (auto e = DecodeDirectoryEntry(key.first, value)) out.push_back(std::move(*e));
  }
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.shortNumber < b.shortNumber; });
  return out;
}

std::vector<DirectoryEntry> Simulator::SpeedDials(uint16_t extensionId) const {
  std::lock_guard lk(impl_->mu);
  std::vector<DirectoryEntry> out;
  // Looks at the 100 parameters from kSpeedDial upward; missing or undecodable ones are skipped.
  for (uint16_t n = 0; n < 100; ++n) {
    auto it = impl_->memory.find({extensionId, static_cast<uint16_t>(param::kSpeedDial + n)});
    if (it == impl_->memory.end()) continue;
    if (auto e = DecodeSpeedDial(n, it->second)) out.push_back(std::move(*e));
  }
  return out;
}

void Simulator::SetDirectoryEntry(const DirectoryEntry& entry) {
  std::lock_guard lk(impl_->mu);
  impl_->memory[{entry.shortNumber, param::kDirectoryEntry}] = EncodeDirectoryEntry(entry);
}

void Simulator::DeleteDirectoryEntry(uint16_t shortNumber) {
  std::lock_guard lk(impl_->mu);
  impl_->memory.erase({shortNumber, param::kDirectoryEntry});
}

void Simulator::SetReadFault(uint16_t param, ReadFault fault) {
  std::lock_guard lk(impl_->mu);
  // kAnswer removes the fault, so the parameter is read normally again.
  if (fault == ReadFault::kAnswer) {
    impl_->readFaults.erase(param);
  } else {
    impl_->readFaults[param] = fault;
  }
}

void Simulator::SetSpacedRecords(int count, std::chrono::milliseconds spacing) {
  std::lock_guard lk(impl_->mu);
  // Negative counts and spacings are clamped to zero.
  impl_->spacedCount = std::max(count, 0);
  impl_->spacing = std::max(spacing, std::chrono::milliseconds(0));
}

std::vector<SmsMessage> Simulator::Outbox() const {
  std::lock_guard lk(impl_->mu);
  return impl_->outbox;
}

void Simulator::SetSmsObserver(std::function<void(const SmsMessage&)> observer) {
  std::lock_guard lk(impl_->mu);
  impl_->smsObserver = std::move(observer);
}

void Simulator::SetSmsPlan(SmsPlan plan) {
  std::lock_guard lk(impl_->mu);
  impl_->scenario.SetSmsPlan(std::move(plan));
}

}  // namespace pbxsim

namespace pbxsim {

std::optional<std::array<uint8_t, 4>> Simulator::QueueIn(const std::string& number, bool external) {
  std::lock_guard lk(impl_->mu);
  return impl_->QueueInLocked(number, external);
}

bool Simulator::QueueOut(const std::array<uint8_t, 4>& reference) {
  std::lock_guard lk(impl_->mu);
  return impl_->QueueOutLocked(reference);
}

std::vector<QueuedCall> Simulator::QueuedCalls() const {
  std::lock_guard lk(impl_->mu);
  return impl_->queued;
}

void Simulator::SetQueueGenerator(std::chrono::milliseconds every, std::chrono::milliseconds stay) {
  std::lock_guard lk(impl_->mu);
  // A period of 0 stops generation, but leave times already set still run. The first new call is
  // due one period from now.
  impl_->queueEvery = every;
  impl_->queueStay = stay;
  impl_->nextQueued = Clock::now() + every;
  impl_->changed.notify_all();
}

std::optional<uint8_t> Simulator::StoreMessage(uint16_t addresseeId, uint16_t senderId,
                                               const std::string& senderNumber,
                                               const std::string& text) {
  std::lock_guard lk(impl_->mu);
  // Returns the slot used, or nullopt when all 256 are taken.
  return impl_->StoreMessageLocked(addresseeId, senderId, senderNumber, text);
}

}  // namespace pbxsim
