// The simulator's pieces that need no socket: the reader of the phone's
// frames, the scenario format and the scenario generator.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pbxsim/Frame.h"
#include "pbxsim/Scenario.h"

namespace pbxsim {
namespace {

using Bytes = std::vector<uint8_t>;

// Bytes of the string without a terminator.
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Bytes of the string plus one NUL, the form in which single-text records are stored.
Bytes Nul(const std::string& s) {
  Bytes b = Str(s);
  b.push_back(0);
  return b;
}

// ---------------------------------------------------------------- FrameReader

struct ReaderCase {
  const char* name;
  std::vector<Bytes> chunks;  // as they arrive from the socket
  std::vector<Bytes> frames;  // raw bytes of the frames expected out
  // Bytes skipped before an STX, as reported by GarbageBytes.
  uint64_t garbage;
  // Frames whose declared length was over the limit and were skipped, as reported by
  // OversizeFrames.
  uint64_t oversize;
  bool pending;  // a frame is left half read
};

// A frame is an STX followed by five big-endian 16-bit words (payload length, subject, code,
// param1, param2), 11 header bytes in all. kRead declares length 0 and has no payload.
const Bytes kRead = {0x02, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x11, 0x00, 0x10, 0x01, 0x03};
// kWrite declares a length of 3 and carries that many payload bytes, 14 bytes in total.
const Bytes kWrite = {0x02, 0x00, 0x03, 0x00, 0x00, 0xFE, 0x12,
                      0x00, 0x10, 0x01, 0x03, 0x02, 0x41, 0x00};  // payload 02 'A' 00

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Builds a header declaring the given payload length, followed by that many 0x02 bytes, so the
// total is 11 + length. Oversize(1019) is accepted, while Oversize(1020) is counted as oversize.
Bytes Oversize(uint16_t length) {
  Bytes b = {0x02,
             static_cast<uint8_t>(length >> 8),
             static_cast<uint8_t>(length),
             0,
             0,
             0xFE,
             0x12,
             0,
             0,
             0,
             0};
  b.resize(b.size() + length, 0x02);  // STX bytes inside must not start frames
  return b;
}

Bytes Slice(const Bytes& b, size_t from, size_t to) {
  return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(to));
}

// One chunk per byte, so the reader must keep its partial state across every Feed call.
std::vector<Bytes> Bytewise(const Bytes& b) {
  std::vector<Bytes> out;
  for (uint8_t x : b) out.push_back({x});
  return out;
}

// In split_across_header_and_payload, the first cut falls inside the 11-byte header and the second
// falls one byte into the payload; the last chunk finishes kWrite and carries all of kRead. In
// oversize_in_pieces, Oversize(4000) is 4011 bytes, so the two slices cover it exactly before
// kRead follows. The truncated cases stop 6 bytes into kRead's header and one byte short of
// kWrite's payload, which leaves a frame pending.
std::vector<ReaderCase> ReaderCases() {
  return {
      {"whole_frame", {kRead}, {kRead}, 0, 0, false},
      {"byte_by_byte", Bytewise(kWrite), {kWrite}, 0, 0, false},
      {"two_coalesced", {Cat({kRead, kWrite})}, {kRead, kWrite}, 0, 0, false},
      {"split_across_header_and_payload",
       {Slice(kWrite, 0, 5), Slice(kWrite, 5, 12), Cat({Slice(kWrite, 12, kWrite.size()), kRead})},
       {kWrite, kRead},
       0,
       0,
       false},
      {"garbage_before_stx", {Cat({{0x41, 0x42, 0x00}, kRead})}, {kRead}, 3, 0, false},
      {"oversize_skipped_to_its_end", {Cat({Oversize(1020), kRead})}, {kRead}, 0, 1, false},
      {"oversize_in_pieces",
       {Slice(Oversize(4000), 0, 100), Slice(Oversize(4000), 100, 4011), kRead},
       {kRead},
       0,
       1,
       false},
      {"largest_accepted_payload", {Oversize(1019)}, {Oversize(1019)}, 0, 0, false},
      {"truncated_header", {Slice(kRead, 0, 6)}, {}, 0, 0, true},
      {"truncated_payload", {Slice(kWrite, 0, kWrite.size() - 1)}, {}, 0, 0, true},
  };
}

class FrameReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// Chunks are fed in order to one reader, and every frame it completes is collected. The counters
// and the pending state are checked after the last chunk.
TEST_P(FrameReaderTest, CutsTheStream) {
  const ReaderCase& c = GetParam();
  FrameReader reader;
  std::vector<Frame> out;
  for (const auto& chunk : c.chunks) {
    // The sink gets each completed frame as an rvalue and moves it into out.
    reader.Feed(chunk.data(), chunk.size(), [&](Frame&& f) { out.push_back(std::move(f)); });
  }
  ASSERT_EQ(out.size(), c.frames.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].raw, c.frames[i]) << "frame " << i;
  EXPECT_EQ(reader.GarbageBytes(), c.garbage);
  EXPECT_EQ(reader.OversizeFrames(), c.oversize);
  EXPECT_EQ(reader.Pending(), c.pending);
  // Reset reports whether it dropped a half-read frame, so it must match Pending, and afterwards
  // nothing is pending.
  EXPECT_EQ(reader.Reset(), c.pending);
  EXPECT_FALSE(reader.Pending());
}

// Each instance is named after its case. The names use only letters and underscores, as parameter
// names must.
INSTANTIATE_TEST_SUITE_P(Cases, FrameReaderTest, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Length 0x0002, subject 0x0FA0 = 4000, code 0xFE21 and both params are each read high byte first.
// The length 2 then takes the last two bytes as the payload.
TEST(FrameReaderFields, HeaderWordsAreBigEndian) {
  FrameReader reader;
  Bytes b = {0x02, 0x00, 0x02, 0x0F, 0xA0, 0xFE, 0x21, 0x12, 0x34, 0xAB, 0xCD, 0x08, 0x00};
  std::vector<Frame> out;
  reader.Feed(b.data(), b.size(), [&](Frame&& f) { out.push_back(std::move(f)); });
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].subject, 4000);
  EXPECT_EQ(out[0].code, 0xFE21);
  EXPECT_EQ(out[0].param1, 0x1234);
  EXPECT_EQ(out[0].param2, 0xABCD);
  EXPECT_EQ(out[0].payload, (Bytes{0x08, 0x00}));
}

// The first 8 bytes of kWrite end inside its header. The check that only kRead comes out, whole,
// holds only if Reset discards those bytes instead of reading kRead as the rest of that frame.
TEST(FrameReaderFields, AfterResetANewFrameStartsClean) {
  FrameReader reader;
  std::vector<Frame> out;
  auto sink = [&](Frame&& f) { out.push_back(std::move(f)); };
  reader.Feed(kWrite.data(), 8, sink);
  reader.Reset();
  reader.Feed(kRead.data(), kRead.size(), sink);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].raw, kRead);
}

// A reply header is STX, the payload length, then the two arguments as big-endian words: 7 bytes
// before the payload. The length here is 3, for 'A', 'b' and the NUL.
TEST(EncodeReply, SevenByteHeaderThenPayload) {
  EXPECT_EQ(EncodeReply(0x0010, 0x0103, Nul("Ab")),
            (Bytes{0x02, 0x00, 0x03, 0x00, 0x10, 0x01, 0x03, 'A', 'b', 0x00}));
  // An empty payload yields the bare 7-byte header with length 0.
  EXPECT_EQ(EncodeReply(0, 0xFE01, {}), (Bytes{0x02, 0, 0, 0, 0, 0xFE, 0x01}));
}

// ---------------------------------------------------------------- Grants

TEST(GrantsPayload, BytesInOrder) {
  // The payload is a flag byte, minVersion, maxVersion, edition, a zero byte, eventPayloadType and
  // node. Here kPro | kHotel comes out as 0x0A.
  Grants g;
  g.operatorFlag = true;
  g.privileged = true;
  g.minVersion = 2;
  g.maxVersion = 5;
  g.edition = edition::kPro | edition::kHotel;
  g.eventPayloadType = 96;
  g.node = 3;
  EXPECT_EQ(g.Payload(), (Bytes{0x03, 2, 5, 0x0A, 0, 96, 3}));
  // The flag byte carries operator as 0x01 and privileged as 0x02, so both together give 0x03.
  g.privileged = false;
  EXPECT_EQ(g.Payload()[0], 0x01);
  g.operatorFlag = false;
  g.privileged = true;
  EXPECT_EQ(g.Payload()[0], 0x02);
  // replyLength cuts the payload to its first five bytes, dropping eventPayloadType and node.
  g.replyLength = 5;
  EXPECT_EQ(g.Payload(), (Bytes{0x02, 2, 5, 0x0A, 0}));
}

// ---------------------------------------------------------------- JSON

const char* kFull = R"({
  "keepAliveMs": 250,
  "loginDefaults": {"edition": ["hotel"], "minVersion": 2},
  "systemOptions": "0x408",
  "modeNames": ["Festivo", null, "Notte"],
  "extensions": [
    {"id": "0x0010", "number": "200", "name": "Città", "password": 1234, "flags": "0x80000000",
     "login": {"operator": true, "privileged": true, "maxVersion": 6, "edition": ["pro", "basic"],
               "eventPayloadType": 96, "node": 7, "replyLength": 5}},
    {"id": 17, "number": 201, "password": "0042", "flags": 16},
    {"id": "18", "name": "Senza numero"},
    {"id": "0x13", "number": "203", "marked": false, "room": true, "flags": "80000000"},
    {"id": "0x14", "number": "204", "refuse": "noPort"}
  ],
  "lines": [{"owner": "0x4005", "position": "30A"}, {"owner": 16390, "position": 257}],
  "routes": ["0x6001", {"owner": "0x6002", "value": "R"}],
  "records": [
    {"owner": 1280, "param": "0x27A5", "text": "Cinque"},
    {"owner": "0x0010", "param": "0x2404", "texts": ["10", "", "1F"]},
    {"owner": 0, "param": 0, "hex": "00 ff:10-02"},
    {"owner": "0x0011", "param": 259, "text": "Sovrascritto"}
  ]
})";

// Parses kFull once per test and builds its data memory, the map from (owner, param) to record
// bytes that the tests query.
class ScenarioJson : public ::testing::Test {
 protected:
  void SetUp() override {
    scenario = Scenario::FromJson(kFull);
    mem = scenario.BuildDataMemory();
  }
  // Returns nullopt when no record exists, so tests can tell a missing record from one with any
  // content.
  std::optional<Bytes> At(uint16_t owner, uint16_t param) const {
    auto it = mem.find({owner, param});
    if (it == mem.end()) return std::nullopt;
    return it->second;
  }
  Scenario scenario;
  DataMemory mem;
};

TEST_F(ScenarioJson, ExtensionRecords) {
  // Without "marked": false, an extension gets the mark record "1"; extension 0x13 below turns it
  // off.
  EXPECT_EQ(At(0x10, param::kExtensionMark), Nul("1"));
  EXPECT_EQ(At(0x10, param::kNumber), Nul("200"));
  EXPECT_EQ(At(0x10, param::kName), Nul("Citt\xE0"));  // held as Windows-1252
  EXPECT_EQ(At(0x10, param::kPassword), Nul("1234"));
  // The flags text "0x80000000" is stored as hex digits without the prefix.
  EXPECT_EQ(At(0x10, param::kFlags), Nul("80000000"));

  EXPECT_EQ(At(0x11, param::kNumber), Nul("201"));
  EXPECT_EQ(At(0x11, param::kPassword), Nul("0042"));  // kept as written
  EXPECT_EQ(At(0x11, param::kFlags), Nul("10"));       // integer written in hex

  // No number: 257 and 259 only.
  EXPECT_TRUE(At(18, param::kExtensionMark));
  EXPECT_FALSE(At(18, param::kNumber));
  EXPECT_FALSE(At(18, param::kPassword));
  EXPECT_FALSE(At(18, param::kFlags));
  EXPECT_EQ(At(18, param::kName), Nul("Senza numero"));

  // With flags "80000000" and room true, the room bit 0x10 is ORed in, giving "80000010".
  EXPECT_FALSE(At(0x13, param::kExtensionMark));
  EXPECT_EQ(At(0x13, param::kFlags), Nul("80000010"));  // room bit added to the flags
}

// systemOptions "0x408" lands at (1280, 9994) as "408", and mode name i lands at 0x27A0 + i, so
// the null at index 1 leaves 0x27A1 absent. A line's position goes to param 0x2001 of its owner;
// owner 16390 is 0x4006, and its integer 257 is written as hex "101".
TEST_F(ScenarioJson, SystemLinesRoutesAndGenericRecords) {
  EXPECT_EQ(At(1280, 9994), Nul("408"));
  EXPECT_EQ(At(1280, 0x27A0), Nul("Festivo"));
  EXPECT_FALSE(At(1280, 0x27A1));
  EXPECT_EQ(At(1280, 0x27A2), Nul("Notte"));
  EXPECT_EQ(At(1280, 0x27A5), Nul("Cinque"));
  EXPECT_EQ(At(0x4005, 0x2001), Nul("30A"));
  EXPECT_EQ(At(0x4006, 0x2001), Nul("101"));
  // A route given only as an owner gets the value "1".
  EXPECT_EQ(At(0x6001, 0x2301), Nul("1"));
  EXPECT_EQ(At(0x6002, 0x2301), Nul("R"));
  // "texts" are joined with a NUL after each one, so the empty middle text becomes a lone NUL.
  EXPECT_EQ(At(0x10, 0x2404), (Bytes{'1', '0', 0, 0, '1', 'F', 0}));
  // Spaces, colons and dashes between hex pairs are ignored.
  EXPECT_EQ(At(0, 0), (Bytes{0x00, 0xFF, 0x10, 0x02}));
  EXPECT_EQ(At(0x11, param::kName), Nul("Sovrascritto"));  // a record wins over the extension
  EXPECT_EQ(scenario.KeepAlivePeriod().count(), 250);
}

// Extension 200 has both flags (0x03), maxVersion 6 from its login and minVersion 2 from
// loginDefaults. Its replyLength 5 ends the payload after the zero byte.
TEST_F(ScenarioJson, LoginReplies) {
  const Extension* e = scenario.FindExtension("200");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id, 0x10);
  EXPECT_EQ(e->reply, LoginReply::kGrant);
  EXPECT_EQ(e->grants.Payload(), (Bytes{0x03, 2, 6, edition::kPro | edition::kBasic, 0}));

  const Extension* plain = scenario.FindExtension("201");
  ASSERT_NE(plain, nullptr);
  // Extension 201 has no login, so loginDefaults supply minVersion 2 and the hotel edition. The
  // remaining values are the built-in ones: maxVersion 4, eventPayloadType 101 and node 0.
  EXPECT_EQ(plain->grants.Payload(),
            (Bytes{0x00, 2, 4, edition::kHotel, 0, 101, 0}));  // the defaults

  const Extension* refused = scenario.FindExtension("204");
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(LoginReplyCode(refused->reply), 0xFE33);
  // Lookup matches the whole number: "20" is only a prefix of "200" and finds nothing.
  EXPECT_EQ(scenario.FindExtension("20"), nullptr);
}

// Every "refuse" name must map to its reply code, and "plainAck" is among them.
TEST(LoginReplyCodes, EveryRefusalName) {
  const std::pair<const char*, uint16_t> cases[] = {
      {"optionDisabled", 0xFE30},   {"notConfigured", 0xFE31}, {"noPort", 0xFE33},
      {"alreadyConnected", 0xFE4D}, {"plainAck", 0xFE01},
  };
  for (const auto& [name, c] : cases) {
    SCOPED_TRACE(name);
    // Splices the name into a one-extension scenario.
    Scenario s = Scenario::FromJson(
        std::string(R"({"extensions":[{"id":1,"number":"5","refuse":")") + name + "\"}]}");
    ASSERT_NE(s.FindExtension("5"), nullptr);
    EXPECT_EQ(LoginReplyCode(s.FindExtension("5")->reply), c);
  }
}

// Each message must contain the given text, usually the path of the faulty field such as
// "extensions[0].id". An id of "0x10000" does not fit 16 bits, and replyLength 8 is refused.
TEST(ScenarioErrors, BadInputIsReportedWithItsPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"{", "not valid JSON"},
      {"[]", "expected an object"},
      {R"({"extension": []})", "unknown field \"extension\""},
      {R"({"extensions": [{"number": "200"}]})", "extensions[0]: missing \"id\""},
      {R"({"extensions": [{"id": "0x10000"}]})", "extensions[0].id"},
      {R"({"extensions": [{"id": -1}]})", "negative"},
      {R"({"extensions": [{"id": "12a"}]})", "not a number"},
      {R"({"extensions": [{"id": 1, "refuse": "busy"}]})", "unknown reply \"busy\""},
      {R"({"extensions": [{"id": 1, "login": {"replyLength": 8}}]})", "replyLength"},
      {R"({"extensions": [{"id": 1, "login": {"edition": ["gold"]}}]})", "unknown edition"},
      {R"({"records": [{"owner": 1, "param": 2, "hex": "0g"}]})", "records[0].hex"},
      {R"({"records": [{"owner": 1, "param": 2, "hex": "012"}]})", "odd number"},
      {R"({"records": [{"owner": 1, "param": 2, "text": "a", "hex": "00"}]})", "exactly one"},
      {R"({"records": [{"owner": 1, "text": "a"}]})", "missing \"param\""},
      {R"({"modeNames": {"10": "x"}})", "modeNames.10"},
      {R"({"lines": [{"owner": 1}]})", "lines[0]"},
      {R"({"callRecords": [{"extension": "201", "type": 1, "number": "5", "date": "2026-12-13 14:05"}]})",
       "callRecords[0].extension"},
      {R"({"extensions": [{"id": 18, "number": "201"}], "callRecords": [{"extension": "201", "type": 4,
          "number": "5", "date": "2026-12-13 14:05"}]})",
       "callRecords[0].type"},
      {R"({"extensions": [{"id": 18, "number": "201"}], "callRecords": [{"extension": "201", "type": 1,
          "number": "5", "date": "2026-13-13 14:05"}]})",
       "callRecords[0].date"},
      {R"({"extensions": [{"id": 18, "number": "201"}], "callRecords": [{"extension": "201", "type": 1,
          "number": "5"}]})",
       "missing \"date\""},
  };
  // Only ScenarioError is caught, so any other exception escapes and fails the test; acceptance is
  // reported as a failure.
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      Scenario::FromJson(text);
      ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST(ScenarioCallRecords, FromJsonAndGenerated) {
  // The extension is named by its number and resolved to id 18. partyId takes hex, and the date
  // text splits into year, month, day, hour and minute.
  Scenario s = Scenario::FromJson(R"({"extensions": [{"id": 18, "number": "201"}],
      "callRecords": [{"extension": "201", "type": 2, "number": "0612345678", "partyId": "0x305",
                       "callId": 7, "date": "2026-12-13 14:05"}]})");
  ASSERT_EQ(s.CallRecords().size(), 1u);
  const CallRecord& r = s.CallRecords()[0];
  EXPECT_EQ(r.extensionId, 18);
  EXPECT_EQ(r.type, 2);
  EXPECT_EQ(r.number, "0612345678");
  EXPECT_EQ(r.partyId, 0x305);
  EXPECT_EQ(r.callId, 7u);
  EXPECT_EQ(r.year, 2026);
  EXPECT_EQ(r.month, 12);
  EXPECT_EQ(r.day, 13);
  EXPECT_EQ(r.hour, 14);
  EXPECT_EQ(r.minute, 5);

  // Appends six generated records for extension 18 after the loaded one, giving seven.
  s.GenerateCallRecords(18, 6, std::chrono::system_clock::now());
  ASSERT_EQ(s.CallRecords().size(), 7u);
  for (size_t i = 1; i < 7; ++i) {
    // Types cycle 1, 2, 3 from the first generated record: i = 1 gives 1, and i = 4 gives 1 again.
    EXPECT_EQ(s.CallRecords()[i].type, 1 + (i - 1) % 3) << i;
    EXPECT_EQ(s.CallRecords()[i].number.size(), 10u) << i;
  }
}

// The error for a file that cannot be read must name its path.
TEST(ScenarioErrors, MissingFileNamesThePath) {
  try {
    Scenario::FromFile("/nonexistent/x.json");
    ADD_FAILURE() << "accepted";
  } catch (const ScenarioError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/x.json"), std::string::npos);
  }
}

// Texts with Windows-1252 bytes, raw bytes including 0x00 and 0x7F, and multi-text records must
// all survive ToJson and FromJson. So must each extension's reply and grants.
TEST(ScenarioRoundTrip, ToJsonLoadsBackTheSame) {
  Scenario s = Scenario::FromJson(kFull);
  s.SetRecord(0x20, 0x300, "Caff\xE8 \x80");  // Windows-1252 e-grave and euro sign
  s.SetRawRecord(0x20, 0x301, {0x01, 0x00, 0x7F});
  s.SetRecordTexts(0x20, 0x302, {"a", "b"});
  Scenario back = Scenario::FromJson(s.ToJson());
  EXPECT_EQ(back.BuildDataMemory(), s.BuildDataMemory());
  EXPECT_EQ(back.KeepAlivePeriod(), s.KeepAlivePeriod());
  ASSERT_EQ(back.Extensions().size(), s.Extensions().size());
  for (size_t i = 0; i < s.Extensions().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.Extensions()[i].reply, s.Extensions()[i].reply);
    EXPECT_EQ(back.Extensions()[i].grants.Payload(), s.Extensions()[i].grants.Payload());
  }
}

// ---------------------------------------------------------------- calls

const char* kCalls = R"({
  "extensions": [{"id": 16, "number": "200"}],
  "mediaServices": [
    {"number": "600", "mode": "echo"},
    {"number": 601, "mode": "tone", "frequency": 425, "level": 4000, "name": "Tono di linea"},
    {"number": "602", "mode": "wav", "file": "/srv/saluto.wav", "codec": "g729"},
    {"number": "603", "codec": "g711"}
  ],
  "media": {"address": "127.0.0.2", "port": 40100, "recordDir": "registrazioni"},
  "dialPauseMs": 1500,
  "ringIn": {"number": "0612345", "name": "Città", "afterLoginMs": 250}
})";

// An echo service without "codec" leaves codec empty and gets a built-in display name, whereas a
// given "name" is what DisplayName returns.
TEST(ScenarioCalls, ServicesMediaDialPauseAndPlannedCall) {
  Scenario s = Scenario::FromJson(kCalls);
  ASSERT_EQ(s.MediaServices().size(), 4u);
  const MediaService* echo = s.FindMediaService("600");
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(echo->mode, MediaMode::kEcho);
  EXPECT_FALSE(echo->codec);
  EXPECT_EQ(echo->DisplayName(), "Servizio eco");
  const MediaService* tone = s.FindMediaService("601");
  ASSERT_NE(tone, nullptr);
  EXPECT_EQ(tone->mode, MediaMode::kTone);
  EXPECT_EQ(tone->toneHz, 425);
  EXPECT_EQ(tone->toneLevel, 4000);
  EXPECT_EQ(tone->DisplayName(), "Tono di linea");
  const MediaService* wav = s.FindMediaService("602");
  ASSERT_NE(wav, nullptr);
  EXPECT_EQ(wav->wavFile, "/srv/saluto.wav");
  EXPECT_EQ(wav->codec, codec::kG729);
  EXPECT_EQ(s.FindMediaService("603")->codec, codec::kG711);
  EXPECT_EQ(s.FindMediaService("604"), nullptr);
  EXPECT_EQ(s.Media().address, "127.0.0.2");
  EXPECT_EQ(s.Media().port, 40100);
  EXPECT_EQ(s.Media().recordDir, "registrazioni");
  EXPECT_EQ(s.DialPause().count(), 1500);
  ASSERT_TRUE(s.RingIn());
  EXPECT_EQ(s.RingIn()->number, "0612345");
  // Like extension names, the caller name is held as Windows-1252.
  EXPECT_EQ(s.RingIn()->name, "Citt\xE0");
  EXPECT_EQ(s.RingIn()->afterLogin.count(), 250);

  // Written back and read again, nothing is lost.
  Scenario back = Scenario::FromJson(s.ToJson());
  ASSERT_EQ(back.MediaServices().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const MediaService& a = s.MediaServices()[i];
    const MediaService& b = back.MediaServices()[i];
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.toneHz, b.toneHz);
    EXPECT_EQ(a.toneLevel, b.toneLevel);
    EXPECT_EQ(a.wavFile, b.wavFile);
    EXPECT_EQ(a.codec, b.codec);
  }
  EXPECT_EQ(back.Media().port, 40100);
  EXPECT_EQ(back.DialPause(), s.DialPause());
  ASSERT_TRUE(back.RingIn());
  EXPECT_EQ(back.RingIn()->name, s.RingIn()->name);
}

// Adding a service whose number is already present replaces the old one instead of adding a
// second. DialPause is 3000 ms when no dialPauseMs is given.
TEST(ScenarioCalls, AServiceReplacesOneOfTheSameNumber) {
  Scenario s;
  MediaService m;
  m.number = "600";
  s.AddMediaService(m);
  m.mode = MediaMode::kTone;
  s.AddMediaService(m);
  ASSERT_EQ(s.MediaServices().size(), 1u);
  EXPECT_EQ(s.FindMediaService("600")->mode, MediaMode::kTone);
  EXPECT_EQ(s.DialPause().count(), 3000) << "the default";
}

// A relative "file" is resolved against the scenario file's directory, while an absolute one is
// kept as written.
TEST(ScenarioCalls, AWavFileIsFoundNextToTheScenario) {
  namespace fs = std::filesystem;
  // The process id keeps this directory apart from other runs of this test.
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("pbxsim-scenario-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "calls.json").string();
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(R"({"mediaServices": [{"number": "602", "mode": "wav", "file": "saluto.wav"},
                                      {"number": "603", "mode": "wav", "file": "/abs.wav"}]})",
               f);
    std::fclose(f);
  }
  Scenario s = Scenario::FromFile(path);
  // The directory is gone before the checks, and saluto.wav is never written. So the path is
  // resolved at load time without the wav file having to exist.
  fs::remove_all(dir);
  EXPECT_EQ(s.FindMediaService("602")->wavFile, (dir / "saluto.wav").string());
  EXPECT_EQ(s.FindMediaService("603")->wavFile, "/abs.wav");
}

// Each message must contain the field's path or reason. Frequencies 4000 and 0 are both refused,
// "localhost" is refused as an address, and port 70000 exceeds 16 bits.
TEST(ScenarioCalls, BadCallFieldsAreReportedWithTheirPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"mediaServices": [{"mode": "echo"}]})", "mediaServices[0]: missing \"number\""},
      {R"({"mediaServices": [{"number": "6", "mode": "music"}]})", "unknown mode \"music\""},
      {R"({"mediaServices": [{"number": "6", "mode": "wav"}]})", "needs \"file\""},
      {R"({"mediaServices": [{"number": "6", "codec": "g722"}]})", "mediaServices[0].codec"},
      {R"({"mediaServices": [{"number": "6", "frequency": 4000}]})", "frequency"},
      {R"({"mediaServices": [{"number": "6", "frequency": 0}]})", "frequency"},
      {R"({"mediaServices": [{"number": "6", "volume": 3}]})", "unknown field \"volume\""},
      {R"({"media": {"address": "localhost"}})", "media.address"},
      {R"({"media": {"port": 70000}})", "media.port"},
      {R"({"ringIn": {"name": "x"}})", "ringIn: missing \"number\""},
      {R"({"dialPauseMs": -5})", "dialPauseMs"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      Scenario::FromJson(text);
      ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------- generator and shipped scenario

TEST(ScenarioGenerate, ExtensionsLinesRoutesAndOneOperator) {
  // Generate(300) is written out and read back, so the generator's output must also be valid
  // scenario JSON. Ids start at 0x10 and numbers at 200, so the 300th extension is 0x10 + 299 with
  // number "499", and only "200" is an operator.
  Scenario s = Scenario::FromJson(Scenario::Generate(300).ToJson());
  ASSERT_EQ(s.Extensions().size(), 300u);
  DataMemory mem = s.BuildDataMemory();
  EXPECT_EQ(mem.at({0x10, param::kNumber}), Nul("200"));
  EXPECT_EQ(mem.at({0x10, param::kName}), Nul("Interno 200"));
  EXPECT_EQ(mem.at({0x10 + 299, param::kNumber}), Nul("499"));
  EXPECT_EQ(mem.at({0x10 + 299, param::kPassword}), Nul("1234"));
  EXPECT_EQ(mem.at({0x10 + 299, param::kFlags}), Nul("0"));
  EXPECT_TRUE(s.FindExtension("200")->grants.operatorFlag);
  EXPECT_FALSE(s.FindExtension("201")->grants.operatorFlag);
  EXPECT_GE(s.TrunkLines().size(), 2u);
  EXPECT_GE(s.TrunkRoutes().size(), 2u);
}

// Where the build put the program and the shipped scenarios.
std::string ProgramPath() {
#ifdef PBXSIM_PROGRAM
  return PBXSIM_PROGRAM;
#else
  // Without PBXSIM_PROGRAM, the path comes from ZY_BINARY_DIR. An empty result makes the tests
  // that need it skip.
  const char* d = std::getenv("ZY_BINARY_DIR");
  return d ? std::string(d) + "/tools/pbxsim/pbxsim" : "";
#endif
}

std::string ScenarioDir() {
#ifdef PBXSIM_SCENARIO_DIR
  return PBXSIM_SCENARIO_DIR;
#else
  // Same fallback for the shipped scenarios, taken from ZY_SOURCE_DIR.
  const char* d = std::getenv("ZY_SOURCE_DIR");
  return d ? std::string(d) + "/tools/pbxsim/scenarios" : "";
#endif
}

// Runs the built program to print a 40-extension scenario on stdout and loads it. Numbers run from
// 200 to 239, so "239" has id 0x10 + 39.
TEST(ScenarioGenerate, ProgramOutputLoads) {
  if (ProgramPath().empty()) GTEST_SKIP() << "no path of the program";
  std::string cmd = ProgramPath() + " --generate-extensions 40";
  // pclose is the deleter, so the pipe is closed on every way out of the test, including failed
  // assertions.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(p);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  Scenario s = Scenario::FromJson(out);
  EXPECT_EQ(s.Extensions().size(), 40u);
  ASSERT_NE(s.FindExtension("239"), nullptr);
  EXPECT_EQ(s.FindExtension("239")->id, 0x10 + 39);
}

// ---------------------------------------------------------------- directory

using namespace std::string_literals;

// Used with std::string literals (""s), so embedded NULs stay in the string.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// digits goes to (0, 0x2D10), while prefix and speedDialPrefix go to param 0x2501 of owners 15 and
// 19. An entry is a record at (short, 0x2D20) holding routing (default 7fff), area, number and
// name, each NUL-terminated. Area 16 is written "f", an absent area "0", and an absent name leaves
// a lone NUL. A speed dial is a record at (extension, 0x0300 + short) holding routing, number and
// name.
TEST(ScenarioDirectory, SectionAndSpeedDialsBecomeRecords) {
  Scenario s = Scenario::FromJson(R"({
    "extensions": [{"id": 16, "number": "200",
                    "speedDials": [{"short": 7, "name": "Casa", "number": "0611", "routing": "0x4105"}]}],
    "directory": {"digits": 4, "prefix": "8", "speedDialPrefix": "55",
                  "entries": [{"short": 5, "name": "Città", "number": "0612", "area": 16},
                              {"short": "0x10", "number": "0699"}]}
  })");
  const DataMemory mem = s.BuildDataMemory();
  EXPECT_EQ(mem.at({0, 0x2D10}), B("4\0"s));
  EXPECT_EQ(mem.at({15, 0x2501}), B("8\0"s));
  EXPECT_EQ(mem.at({19, 0x2501}), B("55\0"s));
  EXPECT_EQ(mem.at({5, 0x2D20}), B("7fff\0f\0"
                                   "0612\0Citt\xE0\0"s));
  EXPECT_EQ(mem.at({16, 0x2D20}), B("7fff\0"
                                    "0\0"
                                    "0699\0\0"s));
  EXPECT_EQ(mem.at({16, 0x0307}), B("4105\0"
                                    "0611\0Casa\0"s));
  // Decoding turns the record back into the entry, area 16 and routing 0x7FFF included. A non-hex
  // routing such as "zz" makes the result nullopt.
  EXPECT_EQ(DecodeDirectoryEntry(5, mem.at({5, 0x2D20})),
            (DirectoryEntry{5, "Citt\xE0", "0612", 16, 0x7FFF}));
  EXPECT_EQ(DecodeSpeedDial(7, mem.at({16, 0x0307})),
            (DirectoryEntry{7, "Casa", "0611", 0, 0x4105}));
  EXPECT_EQ(DecodeDirectoryEntry(1, B("zz\0"
                                      "0\0"
                                      "1\0"s)),
            std::nullopt);
  // The section and the speed dials must come back unchanged through JSON.
  Scenario back = Scenario::FromJson(s.ToJson());
  EXPECT_EQ(back.BuildDataMemory(), mem);

  // Without a section both service codes are still there (logins load
  // their directories), and no digits record: the phone takes 3.
  const DataMemory plain = Scenario::FromJson(R"({"extensions": [{"id": 16}]})").BuildDataMemory();
  EXPECT_EQ(plain.at({15, 0x2501}), B("7\0"s));
  EXPECT_EQ(plain.at({19, 0x2501}), B("66\0"s));
  EXPECT_EQ(plain.count({0, 0x2D10}), 0u);

  // Areas 0 and 17 are both refused, and an entry needs "short". A speed dial refuses short 100
  // and takes no "area".
  const std::pair<const char*, const char*> bad[] = {
      {R"({"directory": {"entries": [{"short": 1, "number": "1", "area": 0}]}})",
       "directory.entries[0].area"},
      {R"({"directory": {"entries": [{"short": 1, "number": "1", "area": 17}]}})",
       "directory.entries[0].area"},
      {R"({"directory": {"entries": [{"number": "1"}]}})", "needs \"short\""},
      {R"({"extensions": [{"id": 1, "speedDials": [{"short": 100, "number": "1"}]}]})",
       "speedDials[0].short"},
      {R"({"extensions": [{"id": 1, "speedDials": [{"short": 1, "number": "1", "area": 2}]}]})",
       "unknown field \"area\""},
  };
  for (const auto& [text, message] : bad) {
    SCOPED_TRACE(text);
    try {
      Scenario::FromJson(text);
      ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

// The 300 speed-dial records counted here equal the 3 generated extensions times the 100 passed to
// GenerateDirectory.
TEST(ScenarioDirectory, GeneratedDirectoryAndSpeedDials) {
  Scenario s = Scenario::Generate(3);
  s.GenerateDirectory(1200, 100);
  EXPECT_EQ(s.Directory().entries.size(), 1200u);
  EXPECT_EQ(s.Directory().digits, 4);
  const DataMemory mem = s.BuildDataMemory();
  size_t dials = 0;
  // Speed-dial params are 0x0300 + short, so their high byte picks them out.
  for (const auto& [key, value] : mem) dials += (key.second & 0xFF00) == 0x0300;
  EXPECT_EQ(dials, 300u);
  EXPECT_EQ(DecodeDirectoryEntry(17, mem.at({17, 0x2D20}))->area, 2);
}

// Checks the shipped demo.json: operator "200" with the hotel edition and a version range that
// includes 4, and systemOptions with bit 0x8 set. It also needs all ten mode names, at least three
// room extensions, trunk lines and routes, an echo and a tone service, and a directory.
TEST(DemoScenario, IsAHotelWithAnOperator) {
  if (ScenarioDir().empty()) GTEST_SKIP() << "no path of the scenarios";
  Scenario s = Scenario::FromFile(ScenarioDir() + "/demo.json");
  EXPECT_GE(s.Extensions().size(), 15u);
  const Extension* op = s.FindExtension("200");
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(op->grants.operatorFlag);
  EXPECT_TRUE(op->grants.edition & edition::kHotel);
  EXPECT_EQ(op->password, "1234");
  EXPECT_LE(op->grants.minVersion, 4);
  EXPECT_GE(op->grants.maxVersion, 4);
  DataMemory mem = s.BuildDataMemory();
  const Bytes& options = mem.at({1280, 9994});
  // The options record is NUL-terminated hex text, so strtoul reads it directly and stops at the
  // NUL.
  EXPECT_TRUE(std::strtoul(reinterpret_cast<const char*>(options.data()), nullptr, 16) & 0x8);
  for (uint16_t m = 0; m <= 9; ++m) EXPECT_TRUE(mem.count({1280, uint16_t(0x27A0 + m)})) << m;
  int rooms = 0;
  for (const auto& e : s.Extensions()) {
    // flags is optional; when present, it is hex text tested for kRoomFlag.
    if (e.flags && (std::strtoul(e.flags->c_str(), nullptr, 16) & kRoomFlag)) ++rooms;
  }
  EXPECT_GE(rooms, 3);
  EXPECT_FALSE(s.TrunkLines().empty());
  EXPECT_FALSE(s.TrunkRoutes().empty());
  // Services a newcomer can call: an echo and a tone.
  ASSERT_NE(s.FindMediaService("600"), nullptr);
  EXPECT_EQ(s.FindMediaService("600")->mode, MediaMode::kEcho);
  ASSERT_NE(s.FindMediaService("601"), nullptr);
  EXPECT_EQ(s.FindMediaService("601")->mode, MediaMode::kTone);
  EXPECT_EQ(s.FindExtension("600"), nullptr);
  EXPECT_EQ(s.FindExtension("601"), nullptr);
  // A directory whose entry 1 reaches the echo, and speed dials of the
  // operator.
  ASSERT_GE(s.Directory().entries.size(), 3u);
  EXPECT_EQ(s.Directory().entries[0].number, "600");
  EXPECT_FALSE(op->speedDials.empty());
}

}  // namespace
}  // namespace pbxsim

namespace pbxsim {
namespace {

// Key i becomes param 0x800 + i of the extension, written as hex without a prefix: null leaves its
// slot empty, and 65536 becomes "10000". A storedNumbers entry goes to param 9217 of the owner
// named by its key.
TEST(ScenarioKeys, KeysAndStoredNumbersLoadAndRoundTrip) {
  Scenario s = Scenario::FromJson(R"({"extensions": [
      {"id": "0x8010", "number": "200", "keys": ["18011", null, "0x12001", 65536]}],
      "storedNumbers": {"0x2001": "0612"}})");
  const DataMemory mem = s.BuildDataMemory();
  // Gives "-" for a missing record, otherwise the text without its trailing NUL.
  auto text = [&](uint16_t owner, uint16_t param) {
    const auto it = mem.find({owner, param});
    return it == mem.end() ? std::string("-")
                           : std::string(it->second.begin(), it->second.end() - 1);
  };
  EXPECT_EQ(text(0x8010, 0x800), "18011");
  EXPECT_EQ(text(0x8010, 0x801), "-");
  EXPECT_EQ(text(0x8010, 0x802), "12001");
  EXPECT_EQ(text(0x8010, 0x803), "10000");
  EXPECT_EQ(text(0x2001, 9217), "0612");
  EXPECT_EQ(Scenario::FromJson(s.ToJson()).BuildDataMemory(), mem);
  // "keys" must be an array; a single string is refused.
  EXPECT_THROW(Scenario::FromJson(R"({"extensions": [{"id": 1, "keys": "18011"}]})"),
               ScenarioError);
}

// Each demo operator key is a hex code whose upper 16 bits are 1. The low 16 bits are classed by
// bit 15, then bit 14, then bit 13, and otherwise by a high byte of 3. All five classes must
// occur.
TEST(ScenarioKeys, TheDemoOperatorHasKeysOfEveryClass) {
  if (ScenarioDir().empty()) GTEST_SKIP() << "no path of the scenarios";
  const Scenario s = Scenario::FromFile(ScenarioDir() + "/demo.json");
  const Extension* op = s.FindExtension("200");
  ASSERT_NE(op, nullptr);
  EXPECT_GE(op->keys.size(), 200u);
  std::set<std::string> classes;
  std::set<uint16_t> ids;
  for (const auto& e : s.Extensions()) ids.insert(e.id);
  for (const std::string& k : op->keys) {
    const auto code = static_cast<uint32_t>(std::strtoul(k.c_str(), nullptr, 16));
    ASSERT_EQ(code >> 16, 1u) << k;
    const uint16_t f = code & 0xFFFF;
    if (f & 0x8000) {
      EXPECT_TRUE(ids.count(f)) << k;  // extension ids have bit 15 set
      classes.insert("extension");
    } else if (f & 0x4000) {
      classes.insert("trunk");
    } else if (f & 0x2000) {
      // A stored-number key must point to an owner that has a record at param 9217.
      EXPECT_TRUE(s.BuildDataMemory().count({f, 9217})) << k;
      classes.insert("stored");
    } else {
      classes.insert((f >> 8) == 3 ? "numbered" : "other");
    }
  }
  EXPECT_EQ(classes.size(), 5u);
}

}  // namespace
}  // namespace pbxsim

namespace pbxsim {
namespace {

// The demo's queue generator runs every 40 s with a 90 s stay, and both values are kept through
// JSON. The first queue record of extension 0x8010 is four NUL-terminated texts.
TEST(ScenarioQueue, TheQueueGeneratorAndTheDemoMailboxLoadAndRoundTrip) {
  const Scenario demo = Scenario::FromFile(ScenarioDir() + "/demo.json");
  ASSERT_TRUE(demo.QueueGenerator());
  EXPECT_EQ(demo.QueueGenerator()->every, std::chrono::seconds(40));
  EXPECT_EQ(demo.QueueGenerator()->stay, std::chrono::seconds(90));
  const DataMemory mem = demo.BuildDataMemory();
  const auto first = mem.find({0x8010, 0x3000});
  ASSERT_NE(first, mem.end());
  const std::string expected = std::string("8011") + '\0' + "0C0D0905" + '\0' + "201" + '\0' +
                               "Camera 104 chiede un taxi alle 10" + '\0';
  EXPECT_EQ(std::string(first->second.begin(), first->second.end()), expected);
  const Scenario again = Scenario::FromJson(demo.ToJson());
  ASSERT_TRUE(again.QueueGenerator());
  EXPECT_EQ(again.QueueGenerator()->every, std::chrono::seconds(40));
  EXPECT_EQ(again.QueueGenerator()->stay, std::chrono::seconds(90));
  // Any std::exception is accepted for this refused queueGenerator.
  EXPECT_THROW(Scenario::FromJson(R"({"queueGenerator": {"staySeconds": 3}})"), std::exception);
}

}  // namespace
}  // namespace pbxsim
