/*
 * Sends and receives one call's RTP over a single socket. Voice frames gather in sendBuffer_ until
 * a packet's worth is pending (160 A-law or 40 G.729 bytes), then go out behind a header. The
 * window thread queues telephone events into a lock-free ring, which DtmfStep plays out one step
 * per audio cycle. Received datagrams are read in a bounded batch, filtered to the call's payload
 * types and checked against the current source. The source moves to a new sender only after an
 * in-sequence run while the old one is quiet. Accepted datagrams are cut into codec frames for the
 * jitter buffer. OpenRtp resets all per-call state before the socket opens.
 */
#include "media/RtpSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zy {
namespace {

void WriteBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void WriteBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t ReadBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Version 2, no padding, extension or contributing sources. The SSRC goes
// out in the processor's (little-endian) byte order, as peers have always
// seen it from this phone.
void WriteHeader(uint8_t* h, uint8_t payloadType, bool marker, uint16_t sequence,
                 uint32_t timestamp, uint32_t ssrc) {
  // 0x80 puts version 2 in the top two bits and leaves every other flag bit zero.
  h[0] = 0x80;
  // The marker bit sits above the 7-bit payload type.
  h[1] = static_cast<uint8_t>(payloadType | (marker ? 0x80 : 0x00));
  WriteBe16(h + 2, sequence);
  WriteBe32(h + 4, timestamp);
  h[8] = static_cast<uint8_t>(ssrc);
  h[9] = static_cast<uint8_t>(ssrc >> 8);
  h[10] = static_cast<uint8_t>(ssrc >> 16);
  h[11] = static_cast<uint8_t>(ssrc >> 24);
}

}  // namespace

SsrcGenerator& ProcessSsrcGenerator() {
  // A function-local static, so every session of the process draws from one generator, built on
  // first use.
  static SsrcGenerator generator;
  return generator;
}

void StandardErrorTrace(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

RtpSession::RtpSession(JitterBuffer& jitter, std::unique_ptr<RtpSocket> socket, SsrcGenerator& ssrc)
    : jitter_(jitter),
      socket_(socket ? std::move(socket) : MakeUdpRtpSocket()),
      ssrcGenerator_(ssrc) {
  ssrc_ = ssrcGenerator_.Next();  // set-up value, never sent
}

// Closes the socket whether or not a session is open.
RtpSession::~RtpSession() { socket_->Close(); }

void RtpSession::Trace(std::string_view line) const {
  if (trace_) trace_(line);
}

uint8_t RtpSession::OpenRtp(uint16_t localPort, uint16_t remotePort, uint32_t remoteAddress,
                            uint8_t codec, uint8_t eventPayloadType) {
  // Only an even local port is taken; 20001, for example, is refused before any state changes.
  if (localPort & 1) return kRtpOddPort;
  // A second open leaves the running session, with its sequence numbers and source, untouched.
  if (open_.load(std::memory_order_acquire)) return kRtpAlreadyOpen;

  // socketOpen_ goes false first, so the calls that check it return early while the per-call state
  // below is rewritten.
  socketOpen_.store(false, std::memory_order_release);
  sequence_ = 0;
  lastTimestamp_ = 0;
  mediaTimestamp_ = 0;
  pendingBytes_ = 0;
  markerPending_ = false;
  dtmfRead_.store(0, std::memory_order_relaxed);
  dtmfWrite_.store(0, std::memory_order_release);
  // A call that ended in the middle of a digit must not hand its progress
  // to the first digit of the next call.
  dtmfDuration_ = 0;
  // A fresh SSRC for each call.
  ssrc_ = ssrcGenerator_.Next();
  remote_ = RtpEndpoint{remoteAddress, remotePort};
  // The expected source starts as the endpoint the PBX gave. With sourceHeard_ false it counts as
  // quiet until its first packet arrives.
  source_ = remote_;
  sourceHeard_ = false;
  lastSourceCycle_ = 0;
  receiveCycle_ = 0;
  sourceChanges_ = 0;
  candidates_ = {};
  eventPayloadType_ = eventPayloadType;
  open_.store(true, std::memory_order_release);

  isG729_ = codec == kCodecG729;
  // 8 and 18 are the static payload types of A-law and G.729. A packet holds two 80-byte A-law
  // frames or four 10-byte G.729 frames.
  voicePayloadType_ = isG729_ ? 18 : 8;
  packetBytes_ = isG729_ ? 40 : 160;
  frameBytes_ = isG729_ ? 10 : 80;

  // On failure socketOpen_ stays false, so sending, receiving and digit queueing do nothing for
  // this call.
  if (!socket_->Open(localPort, kSocketReceiveBufferBytes)) {
    socket_->Close();
    return kRtpSocketFailed;
  }
  socketOpen_.store(true, std::memory_order_release);
  return kRtpOpened;
}

void RtpSession::CloseRtp() {
  if (!open_.load(std::memory_order_acquire)) return;
  // socketOpen_ drops before the socket closes, so the calls that check it stop using the socket.
  socketOpen_.store(false, std::memory_order_release);
  socket_->Close();
  open_.store(false, std::memory_order_release);
  Trace("\nRTP closed");
}

void RtpSession::RtpSendFrame(const uint8_t* bytes, size_t length) {
  if (!socketOpen_.load(std::memory_order_acquire)) return;
  // Frames of 0 to 2 bytes count as non-speech. The next speech packet after one carries the
  // marker bit.
  const bool speech = length > 2;
  if (!speech) markerPending_ = true;
  // Frames shorter than a full 10 ms could add up past the payload area:
  // what is pending goes out first, stamped with its own last frame.
  if (speech && pendingBytes_ > 0 && pendingBytes_ + length > kPayloadCapacity) {
    SendVoicePacket(true);
  }
  // The timestamp advances for every frame, sent or not.
  mediaTimestamp_ += kTimestampStep;
  // Length 0 only moves the clock; any pending speech keeps waiting.
  if (length == 0) return;
  const size_t n = std::min(length, kPayloadCapacity - pendingBytes_);
  std::memcpy(sendBuffer_.data() + kHeaderBytes + pendingBytes_, bytes, n);
  pendingBytes_ += n;
  // Speech waits for a full packet: with A-law, 80 bytes are pending after the first frame and 160
  // are sent after the second. A non-speech frame goes out at once, together with any speech that
  // was pending.
  if (pendingBytes_ < packetBytes_ && speech) return;
  SendVoicePacket(speech);
}

void RtpSession::SendVoicePacket(bool speech) {
  const bool marker = speech && markerPending_;
  if (marker) markerPending_ = false;
  // The header carries mediaTimestamp_ as it stands after the packet's last frame was counted. For
  // example, a call's first two A-law frames go out stamped 2 × kTimestampStep.
  WriteHeader(sendBuffer_.data(), voicePayloadType_, marker, sequence_, mediaTimestamp_, ssrc_);
  socket_->SendTo(std::span<const uint8_t>(sendBuffer_.data(), kHeaderBytes + pendingBytes_),
                  remote_);
  ++sequence_;
  pendingBytes_ = 0;
  lastTimestamp_ = mediaTimestamp_;
}

bool RtpSession::RtpSendEvent(const uint8_t payload[4], bool marker, uint32_t timestamp) {
  if (!socketOpen_.load(std::memory_order_acquire)) return false;
  // Built apart from sendBuffer_, whose pending voice payload stays intact.
  std::array<uint8_t, kHeaderBytes + 4> packet;
  WriteHeader(packet.data(), eventPayloadType_, marker, sequence_, timestamp, ssrc_);
  std::memcpy(packet.data() + kHeaderBytes, payload, 4);
  socket_->SendTo(packet, remote_);
  // Events share the voice sequence counter, so both kinds of packet form one numbering.
  ++sequence_;
  return true;
}

void RtpSession::RtpReceiveAll() {
  if (!socketOpen_.load(std::memory_order_acquire)) return;
  // receiveCycle_ counts calls here and serves as the clock for source quietness and candidate
  // age.
  ++receiveCycle_;
  // The read limit bounds one cycle's work; datagrams left over wait for the next cycle.
  for (int i = 0; i < kMaxDatagramsPerReceive; ++i) {
    RtpEndpoint from;
    const std::ptrdiff_t n = socket_->ReceiveFrom(receiveBuffer_, from);
    if (n <= 0) return;  // nothing waiting, an error or an empty datagram
    // A datagram larger than the buffer was cut by the read: dropped whole.
    if (static_cast<size_t>(n) > receiveBuffer_.size()) continue;
    if (!AcceptDatagram(receiveBuffer_.data(), static_cast<size_t>(n), from)) continue;
    FileDatagram(receiveBuffer_.data(), static_cast<size_t>(n));
  }
}

bool RtpSession::IsCallRtp(const uint8_t* d, size_t length) const {
  // Demands version 2 and room for the fixed header plus its CSRC list.
  if (length < kHeaderBytes || (d[0] >> 6) != 2) return false;
  const size_t contributing = d[0] & 0x0F;
  if (length < kHeaderBytes + 4 * contributing) return false;
  const uint8_t payloadType = d[1] & 0x7F;
  return payloadType == voicePayloadType_ || payloadType == eventPayloadType_;
}

bool RtpSession::AcceptDatagram(const uint8_t* d, size_t length, const RtpEndpoint& from) {
  // Anything but the call's own RTP neither plays nor moves the session.
  if (!IsCallRtp(d, length)) return false;
  // Packets from the current source are always taken and refresh its last-heard cycle.
  if (from == source_) {
    sourceHeard_ = true;
    lastSourceCycle_ = receiveCycle_;
    return true;
  }
  // Another source: count its run of consecutive packets of one SSRC.
  const uint32_t ssrc = ReadBe32(d + 8);
  const uint16_t sequence = ReadBe16(d + 2);
  Candidate* slot = nullptr;
  Candidate* victim = nullptr;  // a free slot, else the one heard longest ago
  // A slot with run 0 is free. The loop stops at the sender's own slot; otherwise it picks the
  // first free slot, else the one with the oldest lastCycle for reuse.
  for (Candidate& c : candidates_) {
    if (c.run > 0 && c.from == from) {
      slot = &c;
      break;
    }
    if (!victim || (victim->run != 0 && (c.run == 0 || c.lastCycle < victim->lastCycle))) {
      victim = &c;
    }
  }
  if (!slot) {
    slot = victim;
    *slot = Candidate{from, ssrc, sequence, 0, receiveCycle_};
  }
  // The run grows only for the same SSRC with the next sequence number, wrapping from 65535 to 0;
  // anything else restarts it at 1. For example, sequences 7, 8, 9 from one SSRC give runs 1, 2,
  // 3, capped at kLatchRun.
  const bool inSequence = slot->run > 0 && slot->ssrc == ssrc &&
                          sequence == static_cast<uint16_t>(slot->lastSequence + 1);
  slot->run = inSequence ? std::min(slot->run + 1, kLatchRun) : 1;
  slot->ssrc = ssrc;
  slot->lastSequence = sequence;
  slot->lastCycle = receiveCycle_;

  // Quiet means never heard, or silent for at least kQuietCycles receive cycles.
  const bool sourceQuiet = !sourceHeard_ || receiveCycle_ - lastSourceCycle_ >= kQuietCycles;
  // Until the switch happens, packets from another sender are not played.
  if (slot->run < kLatchRun || !sourceQuiet) return false;
  // The media have moved (or come through NAT from elsewhere): follow them.
  source_ = from;
  sourceHeard_ = true;
  lastSourceCycle_ = receiveCycle_;
  ++sourceChanges_;
  candidates_ = {};
  // Without symmetric RTP, sending stays on remote_ as it was.
  if (symmetric_.load(std::memory_order_relaxed)) remote_ = from;
  return true;
}

void RtpSession::FileDatagram(const uint8_t* datagram, size_t length) {
  // The header is taken to be exactly 12 bytes; CSRC lists and extensions
  // are not parsed, and only the payload type is checked.
  if (length < kHeaderBytes) return;
  // Only voice reaches the jitter buffer; received telephone events are dropped here.
  if ((datagram[1] & 0x7F) != voicePayloadType_) return;
  bool marker = (datagram[1] & 0x80) != 0;
  uint32_t timestamp = ReadBe32(datagram + 4);
  // The payload is cut into codec frames with their own timestamps. A 160-byte A-law payload at T
  // becomes 80-byte frames at T and T + kTimestampStep, with the marker only on the first. A
  // shorter tail is filed as it is.
  for (size_t at = kHeaderBytes; at < length;) {
    const size_t n = std::min(frameBytes_, length - at);
    jitter_.JitterPut(marker, timestamp, datagram + at, n);
    marker = false;
    timestamp += kTimestampStep;
    at += n;
  }
}

DtmfQueueResult RtpSession::QueueDtmfDigit(uint8_t code) {
  if (!socketOpen_.load(std::memory_order_acquire)) return DtmfQueueResult::kNoSocket;
  const uint32_t write = dtmfWrite_.load(std::memory_order_relaxed);
  const uint32_t read = dtmfRead_.load(std::memory_order_acquire);
  // The counters wrap at kDtmfCounterModulo, and this keeps queued the distance from read to write
  // across a wrap.
  const uint32_t queued = (write + kDtmfCounterModulo - read) % kDtmfCounterModulo;
  // Each digit takes two entries, itself and a pause, and both must fit.
  if (queued + 2 > kDtmfRingSize) return DtmfQueueResult::kRingFull;
  dtmfRing_[write % kDtmfRingSize] = code;
  dtmfRing_[(write + 1) % kDtmfRingSize] = kDtmfPause;
  // The release store publishes both ring entries before DtmfStep's acquire load can see the new
  // write index.
  dtmfWrite_.store((write + 2) % kDtmfCounterModulo, std::memory_order_release);
  return DtmfQueueResult::kQueued;
}

void RtpSession::DtmfStep() {
  const uint32_t read = dtmfRead_.load(std::memory_order_relaxed);
  if (read == dtmfWrite_.load(std::memory_order_acquire)) return;
  const uint8_t entry = dtmfRing_[read % kDtmfRingSize];
  const bool pause = entry == kDtmfPause;
  // Each entry lasts limit / kTimestampStep cycles. A digit sends one event packet per cycle with
  // a growing duration; a pause sends nothing.
  const uint16_t limit = pause ? kDtmfPauseDuration : kDtmfToneDuration;
  if (dtmfDuration_ < limit) {
    if (!pause) {
      // Every packet of one digit carries the timestamp of its start, and only the first has the
      // marker bit.
      if (dtmfDuration_ == 0) dtmfTimestamp_ = mediaTimestamp_;
      const uint8_t payload[4] = {entry, 0x00, static_cast<uint8_t>(dtmfDuration_ >> 8),
                                  static_cast<uint8_t>(dtmfDuration_)};
      RtpSendEvent(payload, dtmfDuration_ == 0, dtmfTimestamp_);
    }
    dtmfDuration_ = static_cast<uint16_t>(dtmfDuration_ + kTimestampStep);
    return;
  }
  if (!pause) {
    const uint8_t end[4] = {entry, 0x80, static_cast<uint8_t>(dtmfDuration_ >> 8),
                            static_cast<uint8_t>(dtmfDuration_)};
    // The end packet, with the end bit 0x80 in its second byte and the final duration, goes out
    // three times, so losing one or two still ends the digit at the peer.
    for (int i = 0; i < 3; ++i) RtpSendEvent(end, false, dtmfTimestamp_);
  }
  // The release store frees the slot for QueueDtmfDigit only after it has been read.
  dtmfRead_.store((read + 1) % kDtmfCounterModulo, std::memory_order_release);
  dtmfDuration_ = 0;
}

}  // namespace zy
