// The media path: the open sequence of a call, EncodeAndSend and
// ReceiveAndDecode over a scripted socket, and the voice-cycle guard.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "media/Alaw.h"
#include "media/MediaPath.h"
#include "media/MediaTestSupport.h"

namespace zy {
namespace {

using test::Be32;
using test::Datagram;
using test::FakeNet;
using test::FakeRtpSocket;
using test::RtpPacket;

using Frame = std::array<int16_t, 80>;

// The fields feed the session in order: the payload type that G.711 packets carry (the 0x08 at
// 475), the port and address the first datagram goes to (478), then the event payload type that
// OpenCallMedia hands to the session (501).
constexpr MediaPeer kG711Peer{8, 30000, 0x0A000105, 101};
// The same endpoint with G.729 and a different event payload type, so a reopen shows whose
// settings took effect.
constexpr MediaPeer kG729Peer{kCodecG729, 30000, 0x0A000105, 96};

class MediaPathTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the generator and the FakeNet exist before path
  // takes them; the test keeps its own share of the FakeNet to read what was sent and to script
  // what arrives after the socket has moved into the path.
  MediaPathTest()
      : net(std::make_shared<FakeNet>()), path(std::make_unique<FakeRtpSocket>(net), generator) {
    // Runs in the body, once every member including trace has been built, so every line the path
    // writes from its first open is captured.
    path.SetTrace(trace.Sink());
  }

  SsrcGenerator generator;
  std::shared_ptr<FakeNet> net;
  MediaPath path;
  test::TraceLog trace;
};

// The first G.711 packet of a run, through the encoder.
TEST_F(MediaPathTest, FirstG711PacketOfARun) {
  ASSERT_EQ(path.OpenCallMedia(kG711Peer, {}), kRtpOpened);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"\nRTP opened"});
  const std::vector<int16_t> speech = test::SpeechLike(160, 3);
  // Two 80-sample frames fill one G.711 packet, so only the second call produces a datagram.
  path.EncodeAndSend(speech.data(), 80);
  path.EncodeAndSend(speech.data() + 80, 80);
  ASSERT_EQ(net->sent.size(), 1u);
  const auto& p = net->sent[0].bytes;
  // A 12-byte header plus one A-law byte for each of the 160 samples.
  ASSERT_EQ(p.size(), 172u);
  const std::vector<uint8_t> header(p.begin(), p.begin() + 12);
  EXPECT_EQ(header, (std::vector<uint8_t>{0x80, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x7A,
                                          0x8E, 0x27, 0x1E}));
  for (size_t i = 0; i < 160; ++i) ASSERT_EQ(p[12 + i], AlawEncode(speech[i])) << i;
  EXPECT_EQ(net->sent[0].peer, (RtpEndpoint{0x0A000105, 30000}));
  // Default settings bind the socket to port 20000.
  EXPECT_EQ(net->boundPort, 20000);
}

TEST_F(MediaPathTest, OpenSequence) {
  // Leftovers of an earlier call: a filed frame and a lowered gain.
  path.Jitter().JitterPut(true, 0, std::vector<uint8_t>(80, 1).data(), 80);
  Frame loud, mic;
  // Twelve frames of loud far-end audio over a quiet microphone pull the suppressor's gain below
  // full.
  for (int f = 0; f < 12; ++f) {
    loud.fill(20000);
    mic.fill(50);
    path.Echo().Process(loud.data(), mic.data(), 80);
  }
  ASSERT_LT(path.Echo().Gain(), EchoSuppressor::kFullGain);

  MediaSettings settings;
  settings.rtpPort = 21000;
  settings.echoCanc = false;
  ASSERT_EQ(path.OpenCallMedia(kG711Peer, settings), kRtpOpened);
  EXPECT_EQ(path.Jitter().SlotLength(0), 0u) << "the jitter buffer is reset before each open";
  EXPECT_LT(path.Echo().Gain(), EchoSuppressor::kFullGain) << "EchoCanc off: no reset";
  EXPECT_FALSE(path.G729().Initialised()) << "no G.729 set-up for a G.711 call";
  EXPECT_EQ(net->boundPort, 21000);
  EXPECT_EQ(path.Session().EventPayloadType(), 101);

  // While a call is open, a second open returns kRtpAlreadyOpen and leaves everything as it was:
  // no G.729 set-up and no further trace line.
  EXPECT_EQ(path.OpenCallMedia(kG729Peer, settings), kRtpAlreadyOpen);
  EXPECT_FALSE(path.G729().Initialised());
  EXPECT_EQ(trace.lines.size(), 1u);

  path.CloseCallMedia();
  settings.echoCanc = true;
  settings.vadEnable = true;
  // After a close, an open with EchoCanc on brings the gain back to full, and the G.729 peer sets
  // up the codec and its own event payload type.
  ASSERT_EQ(path.OpenCallMedia(kG729Peer, settings), kRtpOpened);
  EXPECT_EQ(path.Echo().Gain(), EchoSuppressor::kFullGain);
  EXPECT_TRUE(path.G729().Initialised());
  EXPECT_TRUE(path.Session().IsG729());
  EXPECT_EQ(path.Session().EventPayloadType(), 96);
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"\nRTP opened", "\nRTP closed", "\nRTP opened"}));
}

// An odd "RTP port" makes the call silent; the open sequence still runs.
TEST_F(MediaPathTest, OddRtpPortGivesASilentCall) {
  MediaSettings settings;
  settings.rtpPort = 20001;
  // The open still runs and logs "RTP opened", but no socket is opened and no voice cycle can be
  // had.
  EXPECT_EQ(path.OpenCallMedia(kG711Peer, settings), kRtpOddPort);
  EXPECT_FALSE(path.IsRtpOpen());
  EXPECT_FALSE(path.TryVoiceCycle().has_value());
  EXPECT_EQ(net->openCalls, 0);
  EXPECT_EQ(trace.lines, std::vector<std::string>{"\nRTP opened"});
}

TEST_F(MediaPathTest, SymmetricSettingReachesTheSession) {
  MediaSettings settings;
  settings.symmetricRtp = false;
  ASSERT_EQ(path.OpenCallMedia(kG711Peer, settings), kRtpOpened);
  // A run that the session follows: with the setting off it plays the new
  // source but keeps sending where the PBX said.
  for (uint16_t seq = 0; seq < RtpSession::kLatchRun; ++seq) {
    // A full latch run from a new source {9, 9}. The session plays it as its Source, while Remote
    // stays the endpoint given at open.
    net->incoming.push_back(
        {RtpPacket(8, seq == 0, seq, 80u * seq, std::vector<uint8_t>(80, 0xD5)), {9, 9}});
  }
  path.Session().RtpReceiveAll();
  EXPECT_EQ(path.Session().Source(), (RtpEndpoint{9, 9}));
  EXPECT_EQ(path.Session().Remote(), (RtpEndpoint{0x0A000105, 30000}));
}

struct DecodeCase {
  const char* name;
  // The slot length decides the result: fewer than two bytes is not decoded, two or more is.
  size_t length;  // bytes filed; 0 = nothing filed
  bool decoded;
};

class ReceiveAndDecodeTest : public MediaPathTest,
                             public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(ReceiveAndDecodeTest, G711) {
  ASSERT_EQ(path.OpenCallMedia(kG711Peer, {}), kRtpOpened);
  std::vector<uint8_t> bytes(GetParam().length);
  // Bytes 0x80, 0x81, ... so each decoded sample can be matched to its byte; the frame is filed
  // with the marker.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x80 + i);
  if (!bytes.empty()) path.Jitter().JitterPut(true, 1000, bytes.data(), bytes.size());
  Frame out;
  // The filed frame needs twelve gets before it reaches the output; each of these returns false.
  for (int get = 0; get < 12; ++get) ASSERT_FALSE(path.ReceiveAndDecode(out.data()));
  // The 1234 marks samples the decoder leaves alone. For "half", samples 0..39 decode bytes
  // 0x80..0xA7 and samples 40..79 keep 1234; when nothing is decoded, all 80 samples must be zero.
  out.fill(1234);
  EXPECT_EQ(path.ReceiveAndDecode(out.data()), GetParam().decoded);
  for (size_t i = 0; i < 80; ++i) {
    int16_t expected = 0;
    if (GetParam().decoded) expected = i < bytes.size() ? AlawDecode(bytes[i]) : int16_t{1234};
    ASSERT_EQ(out[i], expected) << i;
  }
}

// Each case is named after its name field, so a failure names the slot that broke.
INSTANTIATE_TEST_SUITE_P(Slots, ReceiveAndDecodeTest,
                         ::testing::Values(DecodeCase{"empty", 0, false},
                                           DecodeCase{"oneByte", 1, false},
                                           DecodeCase{"twoBytes", 2, true},
                                           DecodeCase{"half", 40, true},
                                           DecodeCase{"full", 80, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaPathTest, G729SlotOfTenZeroBytesIsDecodedAsErased) {
  ASSERT_EQ(path.OpenCallMedia(kG729Peer, {}), kRtpOpened);
  const std::vector<uint8_t> zeros(10, 0);
  // Ten zero bytes, filed with the marker, still count as a frame: the thirteenth get returns
  // true.
  path.Jitter().JitterPut(true, 0, zeros.data(), zeros.size());
  Frame out;
  for (int get = 0; get < 12; ++get) path.ReceiveAndDecode(out.data());
  EXPECT_TRUE(path.ReceiveAndDecode(out.data()));
}

TEST_F(MediaPathTest, EmptyCaptureAdvancesTheTimestampOnly) {
  ASSERT_EQ(path.OpenCallMedia(kG711Peer, {}), kRtpOpened);
  // No samples send nothing, but the timestamp still advances by one 80-sample frame.
  path.EncodeAndSend(nullptr, 0);
  EXPECT_TRUE(net->sent.empty());
  EXPECT_EQ(path.Session().MediaTimestamp(), 80u);
  const Frame f{};
  // Only 80 of the 200 samples are taken, which leaves 80 A-law bytes pending.
  path.EncodeAndSend(f.data(), 200);  // more than a frame: 80 samples taken
  EXPECT_EQ(path.Session().PendingBytes(), 80u);
}

// G.729 with voice activity detection over the session: silence sends
// nothing while the timestamp runs on, a 2-byte silence description goes
// out at once without marker, the next speech packet has the marker.
TEST_F(MediaPathTest, G729SilenceSuppressionOnTheWire) {
  MediaSettings settings;
  settings.vadEnable = true;
  ASSERT_EQ(path.OpenCallMedia(kG729Peer, settings), kRtpOpened);
  const std::vector<int16_t> speech = test::SpeechLike(8000, 4);
  const Frame silence{};
  // Forty frames taken from the middle of the signal, starting at sample 4000, where the swell
  // makes the speech loud.
  for (size_t f = 0; f < 40; ++f) path.EncodeAndSend(&speech[4000 + f * 80], 80);
  const size_t afterSpeech = net->sent.size();
  for (int f = 0; f < 100; ++f) path.EncodeAndSend(silence.data(), 80);
  // 40 speech frames plus 100 silent frames is 140 frames of 80 samples each.
  EXPECT_EQ(path.Session().MediaTimestamp(), 140u * 80);
  std::vector<Datagram> quiet(net->sent.begin() + static_cast<long>(afterSpeech), net->sent.end());
  ASSERT_FALSE(quiet.empty());
  const auto& last = quiet.back().bytes;
  // G.729 frames are 10 bytes each, so a payload whose length leaves 2 over ends with the short
  // description.
  EXPECT_EQ((last.size() - 12) % 10, 2u) << "ends with a 2-byte silence description";
  EXPECT_EQ(last[1], 18) << "no marker";
  EXPECT_LT(quiet.size(), 6u) << "silence sends almost nothing";
  const uint32_t sidTimestamp = Be32(last, 4);

  for (size_t f = 0; f < 8; ++f) path.EncodeAndSend(&speech[4000 + f * 80], 80);
  ASSERT_GT(net->sent.size(), afterSpeech + quiet.size());
  const auto& next = net->sent[afterSpeech + quiet.size()].bytes;
  EXPECT_EQ(next[1], 0x80 | 18) << "the first speech packet after silence has the marker";
  // More than four frames past the description, which shows the timestamp kept running through the
  // silence.
  EXPECT_GT(Be32(next, 4), sidTimestamp + 80 * 4);
}

// Encoded speech through packets and the jitter buffer of a second path
// decodes to the same speech (delayed by the buffer and the codec).
TEST(MediaPathLoopTest, G729SpeechSurvivesTheTrip) {
  SsrcGenerator g;
  auto txNet = std::make_shared<FakeNet>();
  auto rxNet = std::make_shared<FakeNet>();
  MediaPath tx(std::make_unique<FakeRtpSocket>(txNet), g);
  MediaPath rx(std::make_unique<FakeRtpSocket>(rxNet), g);
  tx.SetTrace({});
  rx.SetTrace({});
  ASSERT_EQ(tx.OpenCallMedia(kG729Peer, {}), kRtpOpened);
  ASSERT_EQ(rx.OpenCallMedia(kG729Peer, {}), kRtpOpened);
  const std::vector<int16_t> speech = test::SpeechLike(16000, 8);
  std::vector<int16_t> heard;
  for (size_t f = 0; f < speech.size() / 80; ++f) {
    tx.EncodeAndSend(&speech[f * 80], 80);
    // Datagrams are moved across one frame at a time, so rx receives and decodes in step with tx.
    for (auto& d : txNet->sent) rxNet->incoming.push_back(std::move(d));
    txNet->sent.clear();
    rx.Session().RtpReceiveAll();
    Frame out;
    rx.ReceiveAndDecode(out.data());
    heard.insert(heard.end(), out.begin(), out.end());
  }
  // Best alignment within 12..20 frames of delay.
  double best = 0;
  // The lag runs over 960..1600 samples. Each step computes a normalised correlation from sample
  // 4000 on, and the +1 keeps the square root nonzero when the signal is silent.
  for (size_t lag = 12 * 80; lag <= 20 * 80; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t n = 4000; n + lag < heard.size(); ++n) {
      const double x = speech[n], y = heard[n + lag];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
    best = std::max(best, xy / std::sqrt(xx * yy + 1));
  }
  EXPECT_GT(best, 0.6) << best;  // about 0.77; a misplaced or mangled frame gives near 0
}

TEST_F(MediaPathTest, VoiceCycleOnlyWithASocketAndOnlyOneAtATime) {
  EXPECT_FALSE(path.TryVoiceCycle().has_value());
  ASSERT_EQ(path.OpenCallMedia(kG711Peer, {}), kRtpOpened);
  auto cycle = path.TryVoiceCycle();
  ASSERT_TRUE(cycle.has_value());
  bool otherGotOne = true;
  // While the first cycle is held, a cycle asked for on another thread gets nothing.
  std::thread other([&] { otherGotOne = path.TryVoiceCycle().has_value(); });
  other.join();
  EXPECT_FALSE(otherGotOne);
  const std::vector<int16_t> speech = test::SpeechLike(160, 3);
  cycle->DtmfStep();
  cycle->RtpReceiveAll();
  Frame out;
  EXPECT_FALSE(cycle->ReceiveAndDecode(out.data()));
  cycle->EncodeAndSend(speech.data(), 80);
  cycle->EncodeAndSend(speech.data() + 80, 80);
  EXPECT_EQ(net->sent.size(), 1u);
  // The held cycle is released before CloseCallMedia. After the close, no cycle can be had.
  cycle.reset();
  path.CloseCallMedia();
  EXPECT_FALSE(path.TryVoiceCycle().has_value());
}

TEST_F(MediaPathTest, DigitsGoInBandOnlyWithASocket) {
  // Without an open socket the digit is refused rather than queued.
  EXPECT_EQ(path.QueueDtmfDigit(5), DtmfQueueResult::kNoSocket);
  ASSERT_EQ(path.OpenCallMedia(kG711Peer, {}), kRtpOpened);
  EXPECT_EQ(path.QueueDtmfDigit(5), DtmfQueueResult::kQueued);
}

}  // namespace
}  // namespace zy
