/*
 * Checks that MediaPeerOf copies the codec, peer port, peer address and event payload type from a
 * LinkState into a MediaPeer, field by field.
 */
#include <gtest/gtest.h>

#include "link/LinkState.h"
#include "phone/PhoneAudio.h"

namespace zy {
namespace {

TEST(MediaPeerTest, ReadFromTheLinkState) {
  LinkState state;
  state.mediaCodec = 1;
  state.mediaPeerPort = 31000;
  state.mediaPeerAddress = 0xC0A80001;
  state.eventPayloadType = 97;
  const MediaPeer peer = MediaPeerOf(state);
  EXPECT_EQ(peer.codec, 1);
  EXPECT_EQ(peer.port, 31000);
  EXPECT_EQ(peer.address, 0xC0A80001u);
  EXPECT_EQ(peer.eventPayloadType, 97);
}

}  // namespace
}  // namespace zy
