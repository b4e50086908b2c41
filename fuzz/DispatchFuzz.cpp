// Arbitrary frames handed whole to the dispatcher of a logged-in phone: the
// input is cut into (subject, code, payload) frames with consistent lengths,
// so every frame reaches DispatchFrame. The charge records go to their
// container, per account code as a plain extension (the own-id rule).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "hotel/RoomEntry.h"
#include "link/Frame.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "operator/KeyLabels.h"
#include "operator/QueueInfo.h"

namespace {

class Sink : public zy::LinkEventSink {
 public:
  void Post(zy::LinkEvent event) override {
    std::visit(zy::Overloaded{[&](const zy::DisplayEvent& e) { bytes += e.payload.size(); },
                              [&](const zy::StatusEvent& e) { bytes += e.payload.size(); },
                              [&](const zy::DialRequestEvent& e) { bytes += e.number.size(); },
                              [&](const zy::QueueEvent& e) { bytes += e.number.size(); },
                              [](const auto&) {}},
               event);
  }
  size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Sink sink;
  zy::CChargeInfo charges;
  zy::CChargeData charging;
  zy::CExtInfo extensions;
  zy::LinkClient link(&sink);
  if (!zy::RegisterChargeHandlers(link, charges, charging, extensions)) __builtin_trap();
  zy::CRoomInfo rooms;
  if (!zy::RegisterRoomHandlers(link, rooms)) __builtin_trap();
  // The key labels reach a visible panel's list of a few keys.
  zy::ProgrammableKeys keys(nullptr);
  keys.list.Build({{0, 0x18010}, {1, 0x12001}, {5, 0x10000}}, extensions, {});
  keys.route.SetPanelVisible(true);
  if (!zy::RegisterKeyHandlers(link, keys.route, sink)) __builtin_trap();
  // Queue events go to the queue container, each change to the sink.
  zy::CQueueInfo queue;
  if (!zy::RegisterQueueHandlers(link, queue, sink)) __builtin_trap();
  if (size > 0 && (data[0] & 1)) {
    // Per account code: the query stores the mode (no link: nothing sent).
    zy::ChargeQuery query(charges);
    (void)query.Request(link, zy::ChargeMode::kPerAccountCode, {}, false);
  }
  link.State().ownId = 0x0010;
  link.State().minVersion = 2;
  link.State().maxVersion = 4;
  std::vector<uint8_t> buffer(zy::kReceiveBufferSize);
  size_t at = 0;
  while (at + 5 <= size) {
    const uint16_t subject = zy::ReadBe16(data + at);
    const uint16_t code = static_cast<uint16_t>(0xFE00 | data[at + 2]) ^
                          static_cast<uint16_t>((data[at + 3] & 0x80) ? 0x0100 : 0);
    size_t length = data[at + 4];
    at += 5;
    if (length > size - at) length = size - at;
    buffer[0] = zy::kStx;
    zy::WriteBe16(&buffer[1], static_cast<uint16_t>(length));
    zy::WriteBe16(&buffer[3], subject);
    zy::WriteBe16(&buffer[5], code);
    std::copy(data + at, data + at + length, buffer.begin() + zy::kReceiveHeaderSize);
    at += length;
    link.DispatchFrame(buffer.data());
  }
  return 0;
}
