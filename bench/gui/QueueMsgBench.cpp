// The queue and the messages, each with a baseline measured in the same
// run:
// - 1,000 queue events from the simulator through the receive thread, the
//   queue container, the posted copies and the queue panel's model, until
//   the model shows the last one; vs 1,000 cached record frames of the
//   same size until the cache holds the last one;
// - loading 256 own messages (among another extension's 256) with their
//   sender labels; vs the bare range read of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "link/LinkClient.h"
#include "link/LinkEventQueue.h"
#include "messaging/MsgInfo.h"
#include "model/ExtInfo.h"
#include "operator/QueueInfo.h"
#include "operator/gui/QueueListModel.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace {

// The logged-in operator's extension; frames the simulator sends with this subject reach the
// phone's link, and extension 0x8011's records name it as "8010".
constexpr uint16_t kOwnId = 0x8010;
constexpr int kEvents = 1000;

// Starts a simulator with two extensions and 256 records each on parameters 0x3000 to 0x30FF, then
// connects, registers the queue handlers, logs in as "200" and loads the extensions. Each step
// runs only if the previous ones succeeded, and a false ok makes both benchmarks skip.
struct Pbx {
  Pbx() {
    pbxsim::Scenario s;
    auto& op = s.AddExtension(kOwnId, "200");
    op.password = "1";
    op.grants.operatorFlag = true;
    auto& other = s.AddExtension(0x8011, "201");
    other.name = "Rossi";
    for (int n = 0; n < 256; ++n) {
      const auto param = static_cast<uint16_t>(0x3000 + n);
      s.SetRecordTexts(
          kOwnId, param,
          {n % 2 ? "7FFF" : "8011", "C0D0905", "06" + std::to_string(5550000 + n),
           "Messaggio numero " + std::to_string(n) + " con un testo di media lunghezza"});
      s.SetRecordTexts(0x8011, param, {"8010", "1010101", "200", "altro"});
    }
    sim = std::make_unique<pbxsim::Simulator>(std::move(s));
    sim->SetReceivedLimit(64);
    ok = sim->Start(0);
    link.SetPbxAddress("127.0.0.1", sim->Port());
    ok = ok && zy::RegisterQueueHandlers(link, queue, events);
    ok = ok && link.OpenLink();
    zy::SessionFlags flags;
    ok = ok && zy::Login(link, zy::LoginParams{"200", "1", 20000, 16}, flags).ok;
    ok = ok && extensions.Load(link);
  }
  // Members are built in declaration order, so events exists before link takes its address and is
  // destroyed after it.
  zy::LinkEventQueue events;
  zy::CQueueInfo queue;
  std::unique_ptr<pbxsim::Simulator> sim;
  zy::LinkClient link{&events};
  zy::CExtInfo extensions;
  bool ok = false;
};

// A 17-byte queue payload: the reference big-endian (258 gives 0, 0, 1, 2), the enter flag, a 1,
// eight digit characters and a closing NUL.
std::vector<uint8_t> QueuePayload(uint32_t ref, bool enter) {
  return {static_cast<uint8_t>(ref >> 24),
          static_cast<uint8_t>(ref >> 16),
          static_cast<uint8_t>(ref >> 8),
          static_cast<uint8_t>(ref),
          static_cast<uint8_t>(enter),
          1,
          '0',
          '6',
          '1',
          '2',
          '3',
          '4',
          '5',
          '6',
          '7',
          '8',
          0};
}

// Arg 1 is the cached-frame baseline and Arg 0 the queue events. Runs alternate entering and
// leaving, so the model grows to 1,000 rows and then empties again. A 30-second deadline per
// iteration turns a stall into a skip.
void BM_QueueEventsToTheModel(benchmark::State& state) {
  const bool bare = state.range(0) != 0;
  Pbx pbx;
  if (!pbx.ok) return state.SkipWithError("simulator");
  zy::QueueListModel model(pbx.queue, nullptr, 3);
  model.SetFilter(zy::QueueFilter::kExternal, true);
  bool enter = true;
  for (auto _ : state) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    if (bare) {
      // Record frames the cache keeps; the last one tells all arrived.
      pbx.link.DropCachedRange(0xF000, 0x5000);
      for (int i = 0; i < kEvents; ++i) {
        (void)pbx.sim->SendFrame(0x7000, static_cast<uint16_t>(0x5000 + i),
                                 QueuePayload(static_cast<uint32_t>(i), true));
      }
      // Polls without sleeping until the last frame code, 0x53E7, is in the cache.
      while (!pbx.link.Cache().Find(0x7000, static_cast<uint16_t>(0x5000 + kEvents - 1))) {
        if (std::chrono::steady_clock::now() > until) return state.SkipWithError("records");
      }
    } else {
      for (int i = 0; i < kEvents; ++i) {
        (void)pbx.sim->SendFrame(kOwnId, 0xFE41, QueuePayload(static_cast<uint32_t>(i), enter));
      }
      const int want = enter ? kEvents : 0;
      int applied = 0;
      // Both conditions are needed: on a leaving pass the row count already equals 0 before any
      // event has been applied.
      while (model.rowCount() != want || applied < kEvents) {
        auto event = pbx.events.Take(until);
        if (!event) return state.SkipWithError("events");
        // Other event kinds taken from the queue are dropped and not counted.
        if (const auto* q = std::get_if<zy::QueueEvent>(&*event)) {
          model.OnChange(*q);
          ++applied;
        }
      }
      enter = !enter;
    }
  }
  state.SetLabel(bare ? "1,000 cached record frames" : "1,000 queue events to the model");
}
BENCHMARK(BM_QueueEventsToTheModel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadMessages(benchmark::State& state) {
  const bool bare = state.range(0) != 0;
  Pbx pbx;
  if (!pbx.ok) return state.SkipWithError("simulator");
  zy::CMsgInfo messages;
  for (auto _ : state) {
    if (bare) {
      // Empties the cached message range first, so every iteration starts from the same empty
      // cache.
      pbx.link.DropCachedRange(zy::kMsgParameterMask, zy::kMsgParameterBase);
      if (!pbx.link.ReadParameterRange(zy::kMsgParameterMask, zy::kMsgParameterBase)) {
        return state.SkipWithError("read");
      }
    } else if (!messages.Load(pbx.link, kOwnId, &pbx.extensions, nullptr)) {
      return state.SkipWithError("load");
    }
  }
  // In the bare run Load is never called, so this counter stays at 0.
  state.counters["messages"] = static_cast<double>(messages.Size());
  state.SetLabel(bare ? "bare range read" : "256 messages loaded");
}
BENCHMARK(BM_LoadMessages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
