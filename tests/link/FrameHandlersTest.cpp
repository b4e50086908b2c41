// The frame table: a subsystem takes a code over by registering it, a code
// has one owner, and nothing is registered once the link has been opened.
#include <gtest/gtest.h>

#include <vector>

#include "link/Codes.h"
#include "link/Frame.h"
#include "link/LinkClient.h"

namespace zy {
namespace {

// Builds a receive frame the way the link would read it (start byte, then big-endian payload
// length, subject and code, then the payload after kReceiveHeaderSize) and passes it straight to
// DispatchFrame, so no socket is needed.
void Feed(LinkClient& link, uint16_t subject, uint16_t code, std::vector<uint8_t> payload) {
  std::vector<uint8_t> buf(kReceiveHeaderSize + payload.size());
  buf[0] = kStx;
  WriteBe16(&buf[1], static_cast<uint16_t>(payload.size()));
  WriteBe16(&buf[3], subject);
  WriteBe16(&buf[5], code);
  std::copy(payload.begin(), payload.end(), buf.begin() + kReceiveHeaderSize);
  link.DispatchFrame(buf.data());
}

TEST(FrameHandlersTest, RegisteredCodesReachTheirHandlerAndAreNotCached) {
  LinkClient link;
  std::vector<uint16_t> seen;
  // 0xFE50 is a data-memory record until a subsystem claims it.
  ASSERT_TRUE(
      link.Handlers().Register(0xFE50, [&](const ReceivedFrame& f) { seen.push_back(f.subject); }));
  Feed(link, 0x0011, 0xFE50, {'x', 0});
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x0011}));
  // A code with a registered handler goes only to that handler: nothing enters the cache.
  EXPECT_EQ(link.Cache().Size(), 0u);
  // 0xFE51 has no handler, so the same kind of frame is cached as a record: size goes from 0 to 1.
  Feed(link, 0x0011, 0xFE51, {'y', 0});
  EXPECT_EQ(link.Cache().Size(), 1u);
}

TEST(FrameHandlersTest, AnIgnoredRecordCodeIsTakenOverOnceAndKeepsItsKind) {
  LinkClient link;
  std::vector<uint16_t> seen;
  auto handler = [&](const ReceivedFrame& f) { seen.push_back(f.subject); };
  // TakeOver succeeds only for a code that already has an ignored entry, with a non-empty handler,
  // and only once.
  EXPECT_FALSE(link.Handlers().TakeOver(code::kDisplay, handler)) << "a handled code";
  EXPECT_FALSE(link.Handlers().TakeOver(0xFE50, handler)) << "a code without an entry";
  EXPECT_FALSE(link.Handlers().TakeOver(code::kCharge07, nullptr)) << "an empty handler";
  ASSERT_TRUE(link.Handlers().TakeOver(code::kCharge07, handler));
  EXPECT_FALSE(link.Handlers().TakeOver(code::kCharge07, handler)) << "taken already";
  const FrameHandlers::Entry* e = link.Handlers().Find(code::kCharge07);
  ASSERT_NE(e, nullptr);
  // Taking a code over keeps the entry's kind rather than giving it a new one.
  EXPECT_EQ(e->kind, FrameKind::kReply) << "a record answers its request";
  Feed(link, 0x0012, code::kCharge07, {1});
  EXPECT_EQ(seen, (std::vector<uint16_t>{0x0012}));
  EXPECT_EQ(link.Cache().Size(), 0u);
  link.Handlers().Seal();
  EXPECT_FALSE(link.Handlers().TakeOver(code::kCharge08, handler)) << "sealed";
}

TEST(FrameHandlersTest, ACodeHasOneOwnerAndTheTableClosesWhenTheLinkOpens) {
  LinkClient link;
  auto none = [](const ReceivedFrame&) {};
  // Codes the protocol handles itself cannot be registered or ignored by a subsystem.
  EXPECT_FALSE(link.Handlers().Register(code::kDisplay, none)) << "the protocol's own";
  EXPECT_FALSE(link.Handlers().Ignore(code::kAck));
  EXPECT_FALSE(link.Handlers().Register(0xFE52, nullptr)) << "an empty handler";
  EXPECT_TRUE(link.Handlers().Register(0xFE52, none));
  EXPECT_FALSE(link.Handlers().Register(0xFE52, none));

  link.SetPbxAddress("127.0.0.1", 1);  // nothing listens: the open fails
  link.SetConnectTimeoutMs(200);
  EXPECT_FALSE(link.OpenLink());
  // OpenLink seals the table even when the connection fails, so late registrations are refused
  // whatever the outcome.
  EXPECT_TRUE(link.Handlers().Sealed());
  EXPECT_FALSE(link.Handlers().Register(0xFE53, none));
  EXPECT_FALSE(link.Handlers().Ignore(0xFE54));
}

}  // namespace
}  // namespace zy
