// Wake-up alarms of 500 rooms: the dialog's opening (1,000 reads and the
// merge) and OK (the writes and deletes and a read that sees them through),
// against 1,000 bare reads of a parameter the rooms do not have, in the
// same run on the same simulator.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hotel/WakeAlarm.h"
#include "link/LinkClient.h"
#include "pbxsim/Rooms.h"
#include "pbxsim/Simulator.h"
#include "phone/Session.h"

namespace {

constexpr int kRooms = 500;

struct Rig {
  Rig() : sim(MakeScenario()) {
    if (!sim.Start(0)) return;
    link.SetPbxAddress("127.0.0.1", sim.Port());
    if (!link.OpenLink()) return;
    zy::SessionFlags flags;
    zy::LoginParams p;
    p.extension = "200";
    p.password = "1234";
    if (!zy::Login(link, p, flags).ok) return;
    for (int r = 0; r < kRooms; ++r) ids.push_back(static_cast<uint16_t>(0x100 + r));
    ready = true;
  }
  ~Rig() {
    link.Close();
    sim.Stop();
  }
  static pbxsim::Scenario MakeScenario() {
    pbxsim::Scenario s = pbxsim::Scenario::Generate(10);
    for (auto& e : s.MutableExtensions()) e.grants.operatorFlag = true;
    for (int r = 0; r < kRooms; ++r) {
      const auto id = static_cast<uint16_t>(0x100 + r);
      auto& e = s.AddExtension(id, std::to_string(1000 + r));
      e.flags = "10";
      s.AddRoom(id, pbxsim::RoomState::kOccupied);
      // Half the rooms with a one-shot alarm, a third with a daily one.
      if (r % 2 == 0) s.SetRecord(id, 270, "700");
      if (r % 3 == 0) s.SetRecord(id, 271, "71e");
    }
    return s;
  }
  pbxsim::Simulator sim;
  zy::LinkClient link;
  std::vector<uint16_t> ids;
  bool ready = false;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

// Baseline: 1,000 reads one after the other, each answered "not there".
void BM_BareReads(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.ready) {
    state.SkipWithError("simulator not reached");
    return;
  }
  for (auto _ : state) {
    for (uint16_t id : rig.ids) {
      for (uint16_t param : {uint16_t{0x7FF0}, uint16_t{0x7FF1}}) {
        benchmark::DoNotOptimize(rig.link.ReadParameter(id, param));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kRooms * 2);
}

void BM_OpenAlarms500(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.ready) {
    state.SkipWithError("simulator not reached");
    return;
  }
  for (auto _ : state) {
    const zy::AlarmOpening o = zy::OpenAlarms(rig.link, rig.ids);
    if (!o.ok) state.SkipWithError("unanswered");
    benchmark::DoNotOptimize(o.alarms);
  }
  state.SetItemsProcessed(state.iterations() * kRooms * 2);
}

// OK with both alarms set (1,000 writes), then a read that the PBX answers
// after handling them.
void BM_OkAlarms500(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.ready) {
    state.SkipWithError("simulator not reached");
    return;
  }
  const zy::AlarmOpening o = zy::OpenAlarms(rig.link, rig.ids);
  const std::array<zy::AlarmSlot, 2> alarms = {zy::AlarmSlot{true, 0x0700},
                                               zy::AlarmSlot{true, 0x071e}};
  const auto sends = zy::PlanAlarmSends(o, alarms);
  for (auto _ : state) {
    if (!zy::ApplyAlarms(rig.link, sends).ok) state.SkipWithError("not sent");
    benchmark::DoNotOptimize(rig.link.ReadParameter(rig.ids.front(), 270));
  }
  state.SetItemsProcessed(state.iterations() * kRooms * 2);
}

}  // namespace

BENCHMARK(BM_BareReads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAlarms500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OkAlarms500)->Unit(benchmark::kMillisecond);
