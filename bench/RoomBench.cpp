// Room status: 100 rooms with 100 logged events each, from the status query
// to the panel's rows (events parsed on arrival, credentials read, cells
// computed, the view sorted), against the same frames into a receiver that
// drops them; sorting those 10,000 rows by each column and exporting them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "accounting/ChargeData.h"
#include "accounting/ChargeInfo.h"
#include "hotel/RoomCommands.h"
#include "hotel/RoomEntry.h"
#include "hotel/RoomText.h"
#include "hotel/RoomView.h"
#include "link/FrameBuilders.h"
#include "link/LinkClient.h"
#include "model/ExtInfo.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace {

// 100 rooms x 100 events give the 10,000 events that the query must return and that the views sort
// and export.
constexpr int kRooms = 100;
constexpr int kEvents = 100;

pbxsim::Scenario MakeScenario() {
  pbxsim::Scenario s = pbxsim::Scenario::Generate(10);
  // Every generated extension is granted the operator flag, including 200, which the rig logs in
  // as.
  for (auto& e : s.MutableExtensions()) e.grants.operatorFlag = true;
  const uint16_t codes[] = {pbxsim::code::kRoomCheckIn, pbxsim::code::kRoomAlarm,
                            pbxsim::code::kRoomCheckOut, pbxsim::code::kRoomCheckInNoOut};
  for (int r = 0; r < kRooms; ++r) {
    // The rooms are ids 0x100 to 0x163 with numbers 1000 to 1099. Each room is occupied and has
    // credentials.
    const auto id = static_cast<uint16_t>(0x100 + r);
    auto& e = s.AddExtension(id, std::to_string(1000 + r));
    e.name = "Camera " + std::to_string(1000 + r);
    e.flags = "10";
    s.AddRoom(id, pbxsim::RoomState::kOccupied);
    s.SetRoomCredentials(id, "ospite", "segreto", "1");
    for (int i = 0; i < kEvents; ++i) {
      // The event codes cycle through the four codes by i % 4. The alarm's result runs 0 to 4 and
      // its attempt 0 to 2.
      const pbxsim::ChargeTime t{2026, 1 + i % 12, 1 + i % 28, i % 24, i % 60, r % 60};
      pbxsim::RoomAlarm alarm;
      alarm.result = static_cast<uint8_t>(i % 5);
      alarm.attempt = static_cast<uint8_t>(i % 3);
      alarm.hour = 7;
      alarm.minute = 30;
      alarm.actor = "Reception";
      s.AddRoomEvent(pbxsim::MakeRoomEvent(id, codes[i % 4], t, "", alarm));
    }
  }
  return s;
}

// Returns the same ids MakeScenario gives the rooms, in the same order.
std::vector<uint16_t> RoomIds() {
  std::vector<uint16_t> ids;
  for (int r = 0; r < kRooms; ++r) ids.push_back(static_cast<uint16_t>(0x100 + r));
  return ids;
}

struct Rig {
  // Without handlers, the frames answering the requests are dropped by the dispatcher, which makes
  // the baseline. The handlers are registered before the link opens.
  explicit Rig(bool withHandlers) : sim(MakeScenario()) {
    if (withHandlers && (!zy::RegisterRoomHandlers(link, rooms) ||
                         !zy::RegisterChargeHandlers(link, charges, charging, extensions))) {
      return;
    }
    if (!sim.Start(0)) return;
    link.SetPbxAddress("127.0.0.1", sim.Port());
    if (!link.OpenLink()) return;
    zy::SessionFlags flags;
    zy::LoginParams p;
    p.extension = "200";
    p.password = "1234";
    // ready becomes true only after the simulator, the link, the login and the extension load have
    // all succeeded.
    if (!zy::Login(link, p, flags).ok || !extensions.Load(link)) return;
    ready = true;
  }
  // The link is closed before the simulator stops.
  ~Rig() {
    link.Close();
    sim.Stop();
  }
  zy::CRoomInfo rooms;
  zy::CChargeInfo charges;
  zy::CChargeData charging;
  zy::CExtInfo extensions;
  zy::LinkClient link;
  pbxsim::Simulator sim;
  bool ready = false;
};

// What the panel does at opening, up to its sorted rows.
void BM_RoomQueryToPanelRows(benchmark::State& state) {
  Rig rig(true);
  if (!rig.ready) return state.SkipWithError("no simulator session");
  const auto ids = RoomIds();
  for (auto _ : state) {
    // The query must return every one of the 10,000 events, or the benchmark skips.
    zy::RoomStatusResult r = zy::QueryRoomStatus(rig.link, rig.rooms, rig.charges, ids, false);
    if (!r.ok || r.events.size() != kRooms * kEvents) return state.SkipWithError("query failed");
    // The credentials, the column texts and the view are built inside timing because they are part
    // of what the panel does at opening. The events are moved into the view.
    const auto wifi = zy::ReadCheckInCredentials(rig.link, r.events);
    zy::ComputeRoomColumnTexts(r.events, rig.extensions, wifi, {}, zy::Language::Italian);
    zy::RoomView view(std::move(r.events));
    benchmark::DoNotOptimize(view.RowCount());
  }
  state.SetItemsProcessed(state.iterations() * kRooms * kEvents);
}
BENCHMARK(BM_RoomQueryToPanelRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the same 100 requests and frames, dropped by the dispatcher.
void BM_RoomQueryIntoBareReceiver(benchmark::State& state) {
  Rig rig(false);
  if (!rig.ready) return state.SkipWithError("no simulator session");
  const auto ids = RoomIds();
  for (auto _ : state) {
    for (uint16_t id : ids) {
      // Each iteration sends one request per room, 100 in all, with nothing registered to process
      // the answers.
      if (!zy::RequestStoredRecords(rig.link, id, false)) {
        return state.SkipWithError("request failed");
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRooms * kEvents);
}
BENCHMARK(BM_RoomQueryIntoBareReceiver)->Unit(benchmark::kMillisecond)->UseRealTime();

std::unique_ptr<zy::RoomView> MakeView() {
  // Builds the view without a simulator by parsing each scenario event's payload directly; events
  // that yield no entry are left out. Texts are computed with an empty extension model and no
  // credentials.
  const pbxsim::Scenario s = MakeScenario();
  std::vector<zy::CRoomEntry> events;
  for (const auto& e : s.RoomEvents()) {
    auto p = zy::ParseRoomEvent(e.code, e.room, e.payload.data(), e.payload.size());
    if (p.entry) events.push_back(std::move(*p.entry));
  }
  const zy::CExtInfo none;
  zy::ComputeRoomColumnTexts(events, none, {}, {}, zy::Language::Italian);
  return std::make_unique<zy::RoomView>(std::move(events));
}

void BM_RoomSort10k(benchmark::State& state) {
  auto view = MakeView();
  int column = 0;
  for (auto _ : state) {
    view->ClickColumn(column);  // each column in turn, the time column by time
    // The column cycles through every one of the kRoomColumns columns, one click per iteration.
    column = (column + 1) % static_cast<int>(zy::kRoomColumns);
    benchmark::DoNotOptimize(view->RowCount());
  }
}
BENCHMARK(BM_RoomSort10k)->Unit(benchmark::kMillisecond);

void BM_RoomExport10k(benchmark::State& state) {
  auto view = MakeView();
  const auto path = std::filesystem::temp_directory_path() /
                    ("zy-room-bench-" + std::to_string(::getpid()) + ".csv");
  for (auto _ : state) {
    // The header callback always answers yes. Every iteration writes to the same per-process path,
    // which is removed after the loop.
    if (view->Export(path.string(), zy::Language::Italian,
                     [] { return zy::ExportHeaderChoice::kYes; }) != zy::ChargeExportResult::kOk) {
      return state.SkipWithError("export failed");
    }
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * kRooms * kEvents);
}
BENCHMARK(BM_RoomExport10k)->Unit(benchmark::kMillisecond);

}  // namespace
